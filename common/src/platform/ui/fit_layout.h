#pragma once
// plat::ui::fitLayout: control places designed for one font and one set of widgets, stretched
// so that each control gets the room that the toolkit on the screen needs for it. Along each
// axis the edges of all controls (and of the dialog) are sorted; every edge keeps at least its
// designed distance from the edge before it, and the far edge of each control lies at least
// the control's needed length beyond its near edge. Edges only ever move apart, so controls
// that were apart stay apart, a control inside a group box stays inside it, and a control that
// needs no more than its designed room keeps its designed size.

#include <vector>

#include "platform/ui/control_state.h"

namespace plat {
namespace ui {

struct FitNeed {
  int width = 0;
  int height = 0;
};

struct FitResult {
  std::vector<Rect> places;  // the stretched place of each control, in the order given
  int width = 0;             // the stretched size of the dialog
  int height = 0;
};

// `places`: the designed places inside a dialog of `width` by `height`; `needs`: the least size
// of each (0 where the designed length is enough). Both lists have the same length.
FitResult fitLayout(const std::vector<Rect>& places, const std::vector<FitNeed>& needs, int width, int height);

}  // namespace ui
}  // namespace plat
