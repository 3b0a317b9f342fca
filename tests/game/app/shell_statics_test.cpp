#include "game/app/shell_statics.h"

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"
#include "game/app/game_settings.h"

namespace {

TEST(ShellStaticsTest, ResolutionScaleOfFog) {
  struct Case {
    int32_t fog;
    float scale;
  } cases[] = {{0, 1.0f}, {1, 0.5f}, {2, 0.25f}, {3, 1.0f}, {-1, 1.0f}};
  for (const Case& c : cases) EXPECT_EQ(ResolutionScaleOfFog(c.fog), c.scale) << c.fog;
}

// The distance constant is fixed from the defaults: a stored "Fog" of 2
// changes the live scale but not the constant.
TEST(ShellStaticsTest, DistanceConstantIgnoresTheStoredFog) {
  const int32_t saved = GetGameSettings().fog.load();
  SetFogSetting(2);
  EXPECT_EQ(GetResolutionScale(), 0.25f);
  EXPECT_EQ(GetFogDistanceConstant(), 30000.0f);
  SetFogSetting(saved);
}

TEST(ShellStaticsTest, FrameTimingStartsAtOneTick) {
  ASSERT_TRUE(SetFrameRate(2));
  InitShellStatics();
  EXPECT_EQ(GetBaseTicksPerFrame(), 1);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 1);
  EXPECT_EQ(GetBaseFramesPerSecond(), 60);
}

}  // namespace
