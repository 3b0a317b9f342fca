// The kinds' shared helpers: the close-ups' lowest eye.

#include "game/render/view/view_module_helpers.h"

#include <gtest/gtest.h>

#include "game/render/view/view_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks that RaiseAboveTerrain lifts an eye to 100 above the ground and leaves a higher one
// alone. The faked terrain height is the point's own x, so an eye at x 300, y 50 comes out at 400.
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
