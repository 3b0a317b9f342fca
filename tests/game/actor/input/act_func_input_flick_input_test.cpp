/*
 * Drives the stick flick recogniser with one position per frame and reads back its flags and
 * timer. An enabled recogniser arms when the stick leaves the centre, notes a direction at the rim
 * and completes the flick on the way back to the centre, with a separate time limit for each leg.
 * Enabling has to come first, and a stick found tilted at that point must come back near the
 * middle before anything counts.
 */
#include "game/actor/input/act_func_input_flick_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Flick = CActFuncInputFlickInput;

struct FlickSample {
  int32_t x;
  int32_t y;
};

constexpr FlickSample kAtRest{0, 0};
constexpr FlickSample kCentreEdge{30, 0};  // g = 900: still inside the centre
constexpr FlickSample kLeftRim{-127, 0};
constexpr FlickSample kRightRim{127, 0};
constexpr FlickSample kDownRim{0, 127};
constexpr FlickSample kUpRim{0, -127};

// The recogniser is enabled before the test body runs, so the first sample fed is the one checked
// for a tilted stick. A test that wants a flick right away therefore starts its feed at rest.
class FlickTest : public ::testing::Test {
 protected:
  FlickTest() { flick_.EnableFlick(); }
  // One sample a frame at 60 frames per second unless told otherwise.
  void Feed(const std::vector<FlickSample>& samples, float step = 1.0f) {
    for (const FlickSample& s : samples) flick_.StepFlick(s.x, s.y, step);
  }
  // Spends frames * step of time at one position: 6 samples at a step of 2 are 12 frames.
  void Hold(FlickSample s, int32_t frames, float step = 1.0f) {
    for (int32_t i = 0; i < frames; ++i) flick_.StepFlick(s.x, s.y, step);
  }

  Flick flick_;
};

TEST_F(FlickTest, AQuickOutAndBackCompletesInItsDirection) {
  struct Case {
    const char* name;
    FlickSample rim;
    uint8_t direction;
  };
  const Case cases[] = {
      {"left", kLeftRim, Flick::kFlickLeft},
      {"right", kRightRim, Flick::kFlickRight},
      {"down", kDownRim, Flick::kFlickDown},
      {"down-left within 60 degrees of the side", {-120, 60}, Flick::kFlickLeft},
  };
  for (const Case& c : cases) {
    // A new recogniser for each case, because a finished flick stays until disabled and would hide
    // the next direction.
    Flick flick;
    flick.EnableFlick();
    // The second sample is already outside the centre: 127 / 3 gives 42, and 42 * 42 = 1764 is
    // above 900. The diagonal case gives (-40, 20), which is 2000.
    for (const FlickSample& s : {kAtRest, FlickSample{c.rim.x / 3, c.rim.y / 3}, c.rim, kAtRest}) flick.StepFlick(s.x, s.y, 1.0f);
    EXPECT_TRUE(flick.HasFlick(c.direction)) << c.name;
    for (uint8_t other : {Flick::kFlickLeft, Flick::kFlickRight, Flick::kFlickDown}) {
      if (other != c.direction) {
        EXPECT_FALSE(flick.HasFlick(other)) << c.name;
      }
    }
  }
}

TEST_F(FlickTest, UpwardFlicksAreNotRecognised) {
  Feed({kAtRest, kUpRim, kAtRest});
  EXPECT_EQ(flick_.flickFlags & (Flick::kFlickDirections | Flick::kFlickComplete), 0);
}

TEST_F(FlickTest, HoldingAtTheRimNeverCompletes) {
  Feed({kAtRest, kLeftRim});
  // With the sample at rest that follows, the return falls on the 16th frame after the rim, past
  // the limit of 14.
  Hold(kLeftRim, 15);
  Feed({kAtRest});
  EXPECT_FALSE(flick_.HasFlick(Flick::kFlickLeft));
  EXPECT_NE(flick_.flickFlags & Flick::kFlickLeft, 0);  // seen, but too late back
}

TEST_F(FlickTest, ReturnTimeLimitIsFourteenFramesInclusive) {
  Feed({kAtRest, kLeftRim});
  Hold(kLeftRim, 13);
  Feed({kCentreEdge});  // the 14th frame after reaching the rim
  EXPECT_TRUE(flick_.HasFlick(Flick::kFlickLeft));
}

TEST_F(FlickTest, ReachTimeLimitIsTenFramesFromLeavingTheCentre) {
  Flick slow;
  slow.EnableFlick();
  for (const FlickSample& s : {kAtRest, FlickSample{-31, 0}}) slow.StepFlick(s.x, s.y, 1.0f);
  // At -100 the stick is outside the centre but short of the rim, so these samples only use up the
  // time allowed for reaching it.
  for (int32_t i = 0; i < 11; ++i) slow.StepFlick(-100, 0, 1.0f);
  slow.StepFlick(kLeftRim.x, kLeftRim.y, 1.0f);  // frame 12 after arming
  EXPECT_EQ(slow.flickFlags & Flick::kFlickDirections, 0);

  Feed({kAtRest, FlickSample{-31, 0}});
  Hold(FlickSample{-100, 0}, 9);
  Feed({kLeftRim, kAtRest});  // the rim on frame 10
  EXPECT_TRUE(flick_.HasFlick(Flick::kFlickLeft));
}

TEST_F(FlickTest, AtThirtyFramesASecondEachSampleCountsDouble) {
  Feed({kAtRest, kLeftRim}, 2.0f);
  // 6 samples of 2 and the returning sample's 2 add up to 14, which still counts because the limit
  // is inclusive.
  Hold(kLeftRim, 6, 2.0f);
  Feed({kAtRest}, 2.0f);  // 14 frames of time
  EXPECT_TRUE(flick_.HasFlick(Flick::kFlickLeft));

  Flick late;
  late.EnableFlick();
  for (const FlickSample& s : {kAtRest, kLeftRim}) late.StepFlick(s.x, s.y, 2.0f);
  for (int32_t i = 0; i < 7; ++i) late.StepFlick(kLeftRim.x, kLeftRim.y, 2.0f);
  late.StepFlick(0, 0, 2.0f);  // 16 frames of time
  EXPECT_FALSE(late.HasFlick(Flick::kFlickLeft));
}

TEST_F(FlickTest, AStickAlreadyTiltedIsIgnoredUntilItReturnsWithinFifty) {
  // Tilted when enabled: a swing to the other rim and back to 51 is ignored.
  Feed({kRightRim, kLeftRim, FlickSample{-51, 0}});
  EXPECT_NE(flick_.flickFlags & Flick::kFlickWaitNeutral, 0);
  EXPECT_EQ(flick_.flickFlags & Flick::kFlickDirections, 0);

  Feed({FlickSample{-50, 0}});  // back within 50 ends the wait
  EXPECT_EQ(flick_.flickFlags & Flick::kFlickWaitNeutral, 0);
  Feed({kLeftRim, kAtRest});
  EXPECT_TRUE(flick_.HasFlick(Flick::kFlickLeft));

  // A tilt of 40 when enabled is no reason to wait.
  Flick slight;
  // 40 lies outside the centre's 30 but within 50, so it is the wider limit that decides the wait.
  slight.EnableFlick();
  slight.StepFlick(40, 0, 1.0f);
  EXPECT_EQ(slight.flickFlags & Flick::kFlickWaitNeutral, 0);
}

TEST_F(FlickTest, ACompleteFlickStaysUntilDisabled) {
  Feed({kAtRest, kRightRim, kAtRest});
  ASSERT_TRUE(flick_.HasFlick(Flick::kFlickRight));
  // A later flick to the other side neither replaces the finished one nor adds its own direction.
  Feed({kLeftRim, kAtRest});
  EXPECT_TRUE(flick_.HasFlick(Flick::kFlickRight));
  EXPECT_FALSE(flick_.HasFlick(Flick::kFlickLeft));

  flick_.DisableFlick();
  EXPECT_EQ(flick_.flickFlags, 0);
  EXPECT_EQ(flick_.flickTimer, 0.0f);
  EXPECT_FALSE(flick_.HasFlick(Flick::kFlickRight));
}

TEST(FlickDisabledTest, DisabledItIgnoresTheStickAndDisableKeepsItsState) {
  Flick flick;
  for (const FlickSample& s : {kAtRest, kLeftRim, kAtRest}) flick.StepFlick(s.x, s.y, 1.0f);
  EXPECT_EQ(flick.flickFlags, 0);
  EXPECT_EQ(flick.flickTimer, 0.0f);

  // A value set by hand shows that disabling leaves the timer alone when the recogniser was not
  // enabled.
  flick.flickTimer = 3.0f;
  flick.DisableFlick();
  EXPECT_EQ(flick.flickTimer, 3.0f);
}

}  // namespace
