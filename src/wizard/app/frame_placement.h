#pragma once
// Where the main window opens and how big it may be: the placement is kept in the profile
// section "MainFrame" ("Status", "Top", "Left", "Bottom", "Right"; normal position in
// work-area coordinates) when the window closes and restored when it opens.

#include <cstdint>

#include "preferences/profile_store.h"

namespace wizard {

struct ScreenGeometry {
  int32_t screenWidth = 0, screenHeight = 0;
  int32_t workLeft = 0, workTop = 0;
  int32_t iconWidth = 32, iconHeight = 32;
};

struct FramePlacementValues {
  bool positioned = false;  // false: the system chooses the position
  int32_t showCommand = 1;  // 1 normal, 2 minimised, 3 maximised
  int32_t x = 0, y = 0;
  int32_t width = 300, height = 200;
};

class FramePlacement {
 public:
  static constexpr int32_t kDefaultWidth = 300, kDefaultHeight = 200;
  static constexpr int32_t kMinimumWidth = 250, kMinimumHeight = 150;

  explicit FramePlacement(const ProfileStore& store) : store_(store) {}

  // The saved placement when all five values exist (minimised opens normal; a position off
  // screen is pulled back so that an icon's size stays visible), else 300 by 200 where the
  // system puts it.
  FramePlacementValues restore(const ScreenGeometry& screen) const;
  // Writes the five values; `values` holds the normal position in screen coordinates.
  void save(const FramePlacementValues& values, const ScreenGeometry& screen) const;

  // A size never below 250 by 150.
  static int32_t clampWidth(int32_t width);
  static int32_t clampHeight(int32_t height);

 private:
  const ProfileStore& store_;
};

}  // namespace wizard
