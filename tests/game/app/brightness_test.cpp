// The brightness option, the stored value and the gamma ramp built from it.

#include "game/app/brightness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/memory/program_heap.h"
#include "game/app/game_system.h"
#include "game/data/state/system_option_record.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

namespace g = pf::gfx;

// The cases fit value = 8 - option / 2 for options 0 to 15, and step = 188 - 16 x value: option 9
// gives 3.5, then 188 - 56 = 132. The out-of-range 16, -1 and 127 give the same result as option
// 0.
TEST(BrightnessTest, OptionBytesGiveTheirValueAndStep) {
  struct Case {
    int32_t option;
    float value;
    int32_t step;
  };
  for (const Case c : {Case{0, 8.0f, 60}, Case{8, 4.0f, 124}, Case{9, 3.5f, 132}, Case{15, 0.5f, 180},
                       Case{16, 8.0f, 60}, Case{-1, 8.0f, 60}, Case{127, 8.0f, 60}}) {
    EXPECT_EQ(BrightnessOfOption(c.option), c.value) << c.option;
    EXPECT_EQ(GammaStepOfBrightness(BrightnessOfOption(c.option)), c.step) << c.option;
  }
}

TEST(BrightnessTest, TheSettingReadsTheOptionRecordAndRaisesTheFlag) {
  // Static, because the program heap is shared by the whole process and its memory must outlive
  // this test body.
  alignas(16) static uint8_t arena[1 << 16];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  GameSystem* system = GetGameSystem();
  InitGameSystem(system);
  // Without a record: the default option, 4.0.
  system->brightness = 1.0f;
  ApplyBrightnessSetting();
  EXPECT_EQ(system->brightness.load(), 4.0f);
  EXPECT_EQ(system->brightnessPending.load(), 1);

  ASSERT_TRUE(AllocateSystemOptionRecord());
  SetSystemOption(GetSystemOptionRecord(), 9, 15);
  // Cleared by hand so that the 1 below can only come from the second call.
  system->brightnessPending = 0;
  ApplyBrightnessSetting();
  EXPECT_EQ(system->brightness.load(), 0.5f);
  EXPECT_EQ(system->brightnessPending.load(), 1);
  ReleaseSystemOptionRecord();

  // SetBrightness keeps what it is given.
  system->brightnessPending = 0;
  SetBrightness(20.0f);
  EXPECT_EQ(system->brightness.load(), 20.0f);
  EXPECT_EQ(system->brightnessPending.load(), 1);
  InitGameSystem(system);
}

// 3.75 gives step 188 - 60 = 128, half of 256, so the angle is pi / 4, its tangent 1 and the
// exponent 1. Level i is then i / 255 x 65535 = 257 x i.
TEST(BrightnessTest, ThreePointSevenFiveIsTheExactLinearRamp) {
  g::GammaRamp ramp;
  ComputeGammaRamp(3.75f, &ramp);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(ramp.red[i], 257 * i) << i;
    ASSERT_EQ(ramp.green[i], ramp.red[i]);
    ASSERT_EQ(ramp.blue[i], ramp.red[i]);
  }
}

TEST(BrightnessTest, TheDefaultIsSlightlyDarkerAndNineSlightlyBrighter) {
  g::GammaRamp darker;
  g::GammaRamp brighter;
  ComputeGammaRamp(4.0f, &darker);
  ComputeGammaRamp(3.5f, &brighter);
  // Step 124 has a tangent of about 0.952, so the exponent is about 1.05 and the middle levels
  // sink. For 3.5 the step is 132 and the exponent about 0.952, which lifts them.
  EXPECT_LT(darker.red[128], 257 * 128);
  EXPECT_GT(brighter.red[128], 257 * 128);
  // Level 128 of exponent 1 / tan(124 / 256 x pi / 2), rounded.
  const double exponent = 1.0 / static_cast<float>(std::tan(124.0 / 256.0 * 1.5707963705062866));
  EXPECT_EQ(darker.red[128], std::lround(std::pow(128.0 / 255.0, static_cast<float>(exponent)) * 65535.0));
}

TEST(BrightnessTest, AnyValueGivesAFiniteRampFromBlackToWhite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float b : {0.0f, 8.0f, 20.0f, -20.0f, nan, inf, -inf, 4.0f}) {
    g::GammaRamp ramp;
    ComputeGammaRamp(b, &ramp);
    EXPECT_EQ(ramp.red[0], 0) << b;
    EXPECT_EQ(ramp.red[255], 65535) << b;
    for (int i = 1; i < 256; ++i) ASSERT_GE(ramp.red[i], ramp.red[i - 1]) << b << " at " << i;
  }
  // Out of range is clamped inside the computation only.
  EXPECT_EQ(GammaStepOfBrightness(20.0f), 1);
  // The formula gives 188 + 320 = 508 here and 188 - 320 = -132 for 20.0, held to 255 and 1. At
  // step 0 the tangent would be 0 and the exponent infinite. NaN takes step 60, the same as 8.0.
  EXPECT_EQ(GammaStepOfBrightness(-20.0f), 255);
  EXPECT_EQ(GammaStepOfBrightness(nan), 60);
}

class BrightnessDeviceTest : public hxgl::test::GfxDeviceTest {};

TEST_F(BrightnessDeviceTest, ThePendingBrightnessReachesSwapChainZeroOnce) {
  GameSystem* system = GetGameSystem();
  InitGameSystem(system);
  // Without a device the ramp is only computed.
  SetBrightness(3.75f);
  // The request is used up even with no device, so a device made later needs a new SetBrightness.
  ApplyPendingBrightness(system);
  EXPECT_EQ(system->brightnessPending.load(), 0);
  EXPECT_FALSE(capture_.GammaRamp().has_value());

  MakeDevice();
  SetBrightness(3.75f);
  ApplyPendingBrightness(system);
  EXPECT_EQ(system->brightnessPending.load(), 0);
  ASSERT_TRUE(capture_.GammaRamp().has_value());
  EXPECT_EQ(capture_.GammaRamp()->blue[1], 257);
  EXPECT_EQ(capture_.Calls("SetGammaRamp").size(), 1u);
  // The flag is already 0, so a second call must not upload again and the count stays at 1.
  ApplyPendingBrightness(system);
  EXPECT_EQ(capture_.Calls("SetGammaRamp").size(), 1u);
  InitGameSystem(system);
}

}  // namespace
