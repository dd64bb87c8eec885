/*
 * Looks controls up by id and turns dialog units into pixel rectangles; layout converts the
 * controls in template order and fits an up-down into the rectangle just before it.
 */
#include "atl_utils/dialog_template.h"

namespace atlu {

namespace {

constexpr int kCharWidth = 6;
constexpr int kCharHeight = 13;

// units * base / divisor, rounded half away from zero.
int scale(int units, int base, int divisor) {
  // Adding half the divisor makes the truncating division round to nearest: 3 units at base 6 over
  // 4 give (18 + 2) / 4 = 5.
  const int product = units * base;
  return product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
}

}  // namespace

const ControlTemplate* DialogTemplate::find(int controlId) const {
  if (controlId == kNoId) return nullptr;
  for (const ControlTemplate& control : controls) {
    if (control.id == controlId) return &control;
  }
  return nullptr;
}

std::vector<plat::ui::Rect> DialogTemplate::layout() const {
  std::vector<plat::ui::Rect> places;
  for (const ControlTemplate& c : controls) {
    places.push_back(toPixels(c.x, c.y, c.width, c.height));
    // An up-down that comes first has no buddy and keeps its own place.
    if (c.kind != ControlKind::UpDown || places.size() < 2) continue;
    plat::ui::Rect& buddy = places[places.size() - 2];
    plat::ui::Rect& upDown = places.back();
    // Narrow first: the up-down's x is taken from the buddy's new width.
    buddy.width -= upDown.width;
    upDown = {buddy.x + buddy.width, buddy.y, upDown.width, buddy.height};
  }
  return places;
}

plat::ui::Rect DialogTemplate::toPixels(int x, int y, int width, int height) {
  return {scale(x, kCharWidth, 4), scale(y, kCharHeight, 8), scale(width, kCharWidth, 4),
          scale(height, kCharHeight, 8)};
}

}  // namespace atlu
