// Places designed for one font stretched to the room the screen's controls need.

#include <gtest/gtest.h>

#include "platform/ui/fit_layout.h"

namespace {

using plat::ui::FitNeed;
using plat::ui::fitLayout;
using plat::ui::Rect;

TEST(FitLayoutTest, ControlsThatFitKeepTheirDesignedPlaces) {
  const std::vector<Rect> places{{10, 10, 50, 20}, {70, 10, 40, 20}};
  const auto fitted = fitLayout(places, {{30, 15}, {0, 0}}, 200, 100);
  EXPECT_EQ(fitted.places, places);
  EXPECT_EQ(fitted.width, 200);
  EXPECT_EQ(fitted.height, 100);
}

TEST(FitLayoutTest, AWideLabelPushesTheEditBesideItAndTheDialogEdge) {
  // A label, the edit to its right, and a group box around both.
  const std::vector<Rect> places{{10, 10, 50, 20}, {70, 10, 40, 20}, {5, 0, 110, 40}};
  const auto fitted = fitLayout(places, {{80, 0}, {0, 0}, {0, 0}}, 200, 100);
  EXPECT_EQ(fitted.places[0], (Rect{10, 10, 80, 20}));
  EXPECT_EQ(fitted.places[1], (Rect{100, 10, 40, 20}));  // its designed gap of 10 and width kept
  EXPECT_EQ(fitted.places[2], (Rect{5, 0, 140, 40}));    // the box still holds both
  EXPECT_EQ(fitted.width, 230);
}

TEST(FitLayoutTest, TallControlsPushTheRowsBelowThemDown) {
  // Two rows of 12 with a gap of 5, each needing 30, then a control under both.
  const std::vector<Rect> places{{0, 0, 40, 12}, {0, 17, 40, 12}, {0, 40, 40, 10}};
  const auto fitted = fitLayout(places, {{0, 30}, {0, 30}, {0, 0}}, 40, 60);
  EXPECT_EQ(fitted.places[0], (Rect{0, 0, 40, 30}));
  EXPECT_EQ(fitted.places[1], (Rect{0, 35, 40, 30}));
  EXPECT_EQ(fitted.places[2], (Rect{0, 76, 40, 10}));
  EXPECT_EQ(fitted.height, 96);
}

TEST(FitLayoutTest, ControlsApartInTheDesignStayApart) {
  // Side by side and one above the other, each needing far more than designed.
  const std::vector<Rect> places{{0, 0, 10, 10}, {12, 0, 10, 10}, {0, 11, 22, 10}};
  const std::vector<FitNeed> needs{{50, 30}, {60, 25}, {0, 40}};
  const auto fitted = fitLayout(places, needs, 30, 30);
  for (std::size_t a = 0; a < places.size(); ++a) {
    EXPECT_GE(fitted.places[a].width, needs[a].width);
    EXPECT_GE(fitted.places[a].height, needs[a].height);
    for (std::size_t b = a + 1; b < places.size(); ++b) {
      const Rect& p = fitted.places[a];
      const Rect& q = fitted.places[b];
      const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y ||
                         q.y + q.height <= p.y;
      EXPECT_TRUE(apart) << a << " and " << b;
    }
  }
}

}  // namespace
