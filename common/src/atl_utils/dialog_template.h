#pragma once
// atlu::DialogTemplate: a dialog resource as data: its id, its size in dialog units, its font,
// and its controls (id, kind, position and size in dialog units, caption). Controls without an
// id of their own (labels, group boxes) carry kNoId. The page models take their controls'
// places from it; a front end lays its windows out from it.

#include <string>
#include <vector>

#include "platform/ui/control_state.h"

namespace atlu {

enum class ControlKind {
  GroupBox,
  Label,         // left-aligned static text
  CentredLabel,  // centred static text
  Edit,          // bordered, scrolls horizontally, right-aligned text
  DigitsEdit,    // as Edit, accepting digits only
  DropDownList,  // a drop-down list with a vertical scroll bar; its height is that of the open list
  SortedDropDownList,
  CheckBox,  // an automatic check box
  UpDown,    // attached to the edit before it, at that edit's right edge
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  int x;
  int y;
  int width;
  int height;
  std::wstring text;
};

struct DialogTemplate {
  static constexpr int kNoId = -1;

  int id;
  int width;
  int height;
  std::wstring font;
  int pointSize;
  std::vector<ControlTemplate> controls;

  // The control with `controlId`, or null.
  const ControlTemplate* find(int controlId) const;
  // The size in pixels.
  plat::ui::Rect pixelSize() const { return toPixels(0, 0, width, height); }
  // The place in pixels of each control, in the order of `controls`. An up-down control takes
  // the control before it as its buddy and sits inside the buddy's right edge, the buddy
  // narrowed by the up-down's width (its own position in the template does not count).
  std::vector<plat::ui::Rect> layout() const;

  // Dialog units in pixels of the 8-point dialog font, whose average character is 6 pixels
  // wide and 13 high: a horizontal unit is a quarter of the width, a vertical one an eighth of
  // the height (rounded to the nearest pixel).
  static plat::ui::Rect toPixels(int x, int y, int width, int height);
};

}  // namespace atlu
