/*
 * Converts the window's placement between screen coordinates and the work-area edges kept in the
 * profile. Saving subtracts the work area's origin and restoring adds it back, so both must treat
 * it alike.
 */
#include "app/frame_placement.h"

#include <algorithm>

namespace wizard {

namespace {

constexpr const wchar_t* kSection = L"MainFrame";
constexpr int32_t kMinimised = 2;
constexpr int32_t kNormal = 1;

}  // namespace

FramePlacementValues FramePlacement::restore(const ScreenGeometry& screen) const {
  FramePlacementValues values;
  const int32_t status = store_.readInt(kSection, L"Status", -1);
  const int32_t top = store_.readInt(kSection, L"Top", -1);
  const int32_t left = store_.readInt(kSection, L"Left", -1);
  const int32_t bottom = store_.readInt(kSection, L"Bottom", -1);
  const int32_t right = store_.readInt(kSection, L"Right", -1);
  // One missing value discards the whole placement, and the defaults are returned with positioned
  // still false.
  if (status == -1 || top == -1 || left == -1 || bottom == -1 || right == -1) return values;
  values.positioned = true;
  values.showCommand = status == kMinimised ? kNormal : status;
  values.width = clampWidth(right - left);
  values.height = clampHeight(bottom - top);
  // Keeps an icon's width inside the right edge: on a 1920 wide screen with a 32 wide icon, x is
  // at most 1888.
  values.x = std::min(left + screen.workLeft, screen.screenWidth - screen.iconWidth);
  values.y = std::min(top + screen.workTop, screen.screenHeight - screen.iconHeight);
  return values;
}

void FramePlacement::save(const FramePlacementValues& values, const ScreenGeometry& screen) const {
  const int32_t left = values.x - screen.workLeft;
  const int32_t top = values.y - screen.workTop;
  store_.writeInt(kSection, L"Status", values.showCommand);
  store_.writeInt(kSection, L"Top", top);
  store_.writeInt(kSection, L"Left", left);
  // Edges are stored, not sizes: top 40 and height 200 give Bottom 240, and restore subtracts them
  // again.
  store_.writeInt(kSection, L"Bottom", top + values.height);
  store_.writeInt(kSection, L"Right", left + values.width);
}

int32_t FramePlacement::clampWidth(int32_t width) { return std::max(width, kMinimumWidth); }
int32_t FramePlacement::clampHeight(int32_t height) { return std::max(height, kMinimumHeight); }

}  // namespace wizard
