#pragma once
// Where the controls of each preference page sit: one entry per control with its id (-1 for
// labels and group boxes that the page never changes), its kind, its fixed text and its
// place in pixels inside the page.

#include <vector>

namespace wizard {

enum class ControlKind {
  Group,        // a group box around other controls
  Label,        // static text; with an id, its text comes from the page
  Edit,
  Password,     // an edit that hides what is typed
  ReadOnly,     // a read-only edit of one line
  LogText,      // a read-only edit of many lines
  Check,
  RadioFirst,   // the first radio button of a group
  Radio,        // a further radio button of the group begun before it
  Choice,       // a drop-down list
  List,         // a list box of single selection
  MultiList,    // a list box of multiple selection
  Button,
  Link,         // a hyperlink whose address is the page's text
};

struct ControlSpec {
  int id;
  ControlKind kind;
  const wchar_t* label;
  int x;
  int y;
  int width;
  int height;
};

// The size of every page, in pixels.
constexpr int kPageWidth = 440;
constexpr int kPageHeight = 380;

// The controls of the page `templateId`; none for an unknown page.
const std::vector<ControlSpec>& pageLayout(int templateId);

}  // namespace wizard
