#include "atl_utils/dialog_template.h"

namespace atlu {

namespace {

constexpr int kCharWidth = 6;
constexpr int kCharHeight = 13;

// units * base / divisor, rounded half away from zero.
int scale(int units, int base, int divisor) {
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

plat::ui::Rect DialogTemplate::toPixels(int x, int y, int width, int height) {
  return {scale(x, kCharWidth, 4), scale(y, kCharHeight, 8), scale(width, kCharWidth, 4),
          scale(height, kCharHeight, 8)};
}

}  // namespace atlu
