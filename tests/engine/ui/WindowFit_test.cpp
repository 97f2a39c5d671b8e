#include "engine/ui/WindowFit.h"

#include <gtest/gtest.h>

#include <cmath>

using eng::ui::fitScale;
using eng::ui::Rect;
using eng::ui::Vec2;

TEST(WindowFit, TheLauncherWindowKeepsItsScaleWhereItFitsAndShrinksWhereItDoesNot) {
  struct Row {
    Vec2 available;
    float scale;
  } rows[] = {
      {{1920, 1040}, 1.f},   // a full-HD desktop with a panel
      {{1344, 642}, 1.f},    // exactly the window
      {{1280, 688}, 0.95f},  // 1920 x 1080 at a desktop scale of 1.5, a 32-pixel panel
      {{1366, 600}, 0.93f},  // too low, wide enough
      {{0, 0}, 1.f},         // no screen known
      {{100, 50}, 0.25f},    // never below the minimum
  };
  for (const Row& r : rows) {
    const float s = fitScale(Vec2{1344, 642}, r.available);
    EXPECT_FLOAT_EQ(s, r.scale) << r.available.x << "x" << r.available.y;
    if (s > 0.25f) {
      EXPECT_LE(std::lround(1344 * s), r.available.x > 0 ? r.available.x : 1e9);
      EXPECT_LE(std::lround(642 * s), r.available.y > 0 ? r.available.y : 1e9);
    }
  }
}

TEST(WindowFit, TheWindowIsCentredInTheAvailableAreaAndNeverLeftOfOrAboveIt) {
  EXPECT_EQ(eng::ui::centredOrigin(Vec2{1277, 610}, Rect{0, 32, 1280, 688}), (Vec2{1, 71}));
  EXPECT_EQ(eng::ui::centredOrigin(Vec2{1344, 642}, Rect{10, 20, 1280, 600}), (Vec2{10, 20}));
}
