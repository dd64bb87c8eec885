#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
namespace ui {

// A position and size in pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const Rect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

// One entry of a list or combo box: its text, the number the program keeps with it, and
// whether it is selected (list boxes of multiple selection only).
struct ListItem {
  std::wstring text;
  std::intptr_t data = 0;
  bool selected = false;
};

// Everything a dialog model knows of one control. Each kind of control uses the fields that
// fit it: edits and labels their text, buttons their text and check, lists their items and
// selection (-1 for none; the caret in a list of multiple selection), progress bars their range and position.
struct ControlState {
  std::wstring text;
  bool enabled = true;
  bool shown = true;
  bool checked = false;
  std::vector<ListItem> items;
  int selection = -1;
  int rangeLow = 0;
  int rangeHigh = 100;
  int position = 0;
  std::wstring tooltip;
  Rect rect;
};

}  // namespace ui
}  // namespace plat
