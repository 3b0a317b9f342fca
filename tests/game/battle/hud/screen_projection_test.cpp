// Projection of battle points onto the screen and the screen-height scale.

#include "game/battle/hud/screen_projection.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScreenProjectionTest, PointsAreDividedByWAndTestedAgainstTheRect) {
  // x and y doubled, z kept, w taken from z (a plain perspective).
  hxgl::S_MATRIX44 view{};
  view.m[0][0] = 2.0f;
  view.m[1][1] = 2.0f;
  view.m[2][2] = 1.0f;
  // This moves the point's z into w, while m[3][3] stays 0 so the point's own w adds nothing. The
  // point {1, 0, 2, 1} becomes x 2, z 2, w 2, and the division leaves x 1 and z 1, right on the
  // edge.
  view.m[2][3] = 1.0f;
  const ScreenRect rect{-1.0f, -1.0f, 1.0f, 1.0f};
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 point;
    bool onScreen;
    hxgl::S_VECTOR4 out;
  };
  // Ordered comparisons with NaN are false, so a rect test written as a list of rejections would
  // let such a point through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"centre", {0.0f, 0.0f, 1.0f, 1.0f}, true, {0.0f, 0.0f, 1.0f, 1.0f}},
      {"on the right edge", {1.0f, 0.0f, 2.0f, 1.0f}, true, {1.0f, 0.0f, 1.0f, 1.0f}},
      {"past the right edge", {1.5f, 0.0f, 2.0f, 1.0f}, false, {1.5f, 0.0f, 1.0f, 1.0f}},
      {"past the top", {0.0f, -1.5f, 2.0f, 1.0f}, false, {0.0f, -1.5f, 1.0f, 1.0f}},
      {"not a number", {nan, 0.0f, 1.0f, 1.0f}, false, {nan, 0.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    hxgl::S_VECTOR4 out{};
    EXPECT_EQ(ProjectToScreen(c.point, &out, rect, view), c.onScreen) << c.name;
    // False for NaN alone: EXPECT_FLOAT_EQ cannot hold for it, so that case checks just the result
    // and w.
    if (c.point.x == c.point.x) {
      EXPECT_FLOAT_EQ(out.x, c.out.x) << c.name;
      EXPECT_FLOAT_EQ(out.y, c.out.y) << c.name;
      EXPECT_FLOAT_EQ(out.z, c.out.z) << c.name;
    }
    EXPECT_EQ(out.w, 1.0f) << c.name;
  }
  // Depth outside 0..1 is off the screen: z kept, w 1, so depth = z.
  hxgl::S_MATRIX44 flat{};
  flat.m[0][0] = flat.m[1][1] = flat.m[2][2] = flat.m[3][3] = 1.0f;
  hxgl::S_VECTOR4 out{};
  EXPECT_FALSE(ProjectToScreen({0.0f, 0.0f, 1.5f, 1.0f}, &out, rect, flat));
  EXPECT_FALSE(ProjectToScreen({0.0f, 0.0f, -0.5f, 1.0f}, &out, rect, flat));
  EXPECT_TRUE(ProjectToScreen({0.0f, 0.0f, 0.0f, 1.0f}, &out, rect, flat));
  // A w of 0 divides by a small number instead of 0.
  EXPECT_FALSE(ProjectToScreen({1.0f, 0.0f, 0.0f, 0.0f}, &out, rect, flat));
  // The point is written even when the result is false, and x is 1 divided by the small number,
  // which therefore has to be below 0.001.
  EXPECT_GT(out.x, 1000.0f);
  // The same point passed above with an output, so the null pointer is what makes this false.
  EXPECT_FALSE(ProjectToScreen({0.0f, 0.0f, 0.0f, 1.0f}, nullptr, rect, flat));
}

TEST(ScreenProjectionTest, SizesScaleTo720Rows) {
  struct Case {
    float size;
    bool scaled;
    int32_t height;
    float expected;
  };
  // The factor is 720 / height: 1440 rows turn 100 into 50 and 360 rows into 200. A height of 0 or
  // less leaves the size as it is.
  const Case cases[] = {
      {100.0f, true, 1440, 50.0f}, {100.0f, true, 720, 100.0f}, {100.0f, true, 360, 200.0f},
      {100.0f, false, 1440, 100.0f}, {100.0f, true, 0, 100.0f},  {100.0f, true, -5, 100.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ScaleToScreenHeight(c.size, c.scaled, c.height), c.expected) << c.height;
  }
  EXPECT_EQ(ScaleToScreen(42.0f, false), 42.0f);
}

}  // namespace
