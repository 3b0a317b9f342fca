// The kinds' shared helpers: the perpendicular axes of a direction and the
// close-ups' lowest eye.

#include "game/render/view/view_module_helpers.h"

#include <gtest/gtest.h>

#include "game/render/view/view_services.h"
#include "tests/support/scoped_services.h"

namespace {

TEST(ViewHelpersTest, PerpendicularAxesAreUnitAndOrthogonal) {
  // One direction for each of the three branches, and mixed ones.
  const hxgl::S_VECTOR4 cases[] = {
      {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
      {1.0f, 2.0f, 3.0f, 0.0f}, {-3.0f, 0.5f, 1.0f, 0.0f}, {0.2f, -5.0f, 0.1f, 0.0f},
  };
  const auto dot = [](const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  };
  for (const hxgl::S_VECTOR4& v : cases) {
    hxgl::S_VECTOR4 a;
    hxgl::S_VECTOR4 b;
    BuildPerpendicularAxes(v, &a, &b);
    EXPECT_NEAR(dot(a, a), 1.0f, 1e-5f) << v.x << " " << v.y << " " << v.z;
    EXPECT_NEAR(dot(b, b), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(a, v), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(b, v), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(a, b), 0.0f, 1e-5f);
    EXPECT_EQ(a.w, 0.0f);
    EXPECT_EQ(b.w, 0.0f);
  }
}

TEST(ViewHelpersTest, TheLowestEyeIsAHundredAboveTheTerrain) {
  ScopedServices<&GetViewServices, &InstallViewServices> services;
  services->terrainHeightAt = [](const hxgl::S_VECTOR4* p) { return p->x; };
  struct Case {
    float terrain, y, raised;
  };
  const Case cases[] = {{0.0f, 50.0f, 100.0f}, {0.0f, 150.0f, 150.0f}, {300.0f, 50.0f, 400.0f}};
  for (const Case& c : cases) {
    hxgl::S_VECTOR4 eye{c.terrain, c.y, 0.0f, 1.0f};
    RaiseAboveTerrain(&eye);
    EXPECT_EQ(eye.y, c.raised) << c.terrain << " " << c.y;
  }
}

}  // namespace
