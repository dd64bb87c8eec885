#pragma once
// Where the controls of each preference page sit, in the form of the dialog layouts
// (dialog_layout.h): one entry per control with its id (0 for labels and group boxes that the
// page never changes), its kind, its place in pixels inside the page and its fixed text.

#include <vector>

#include "dialog_layout.h"

namespace wizard {

// The size of every page, in pixels.
constexpr int kPageWidth = 440;
constexpr int kPageHeight = 380;

// The controls of the page `templateId`; none for an unknown page.
const std::vector<ControlLayout>& pageLayout(int templateId);

}  // namespace wizard
