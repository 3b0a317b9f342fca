// Motion module playback: frame wrapping and clamping, the engine time of
// a frame, play ranges, cross-fades and blend-ins with their follow
// motions.

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"
#include "game/actor/motion/act_module_motion_inter.h"
#include "game/actor/motion/act_module_motion_simple_inter.h"
#include "game/actor/motion/motion_sampling.h"
#include "tests/game/actor/motion/motion_test_fixture.h"

namespace {

// A motion of 11 frames is slightly shorter than 10, so whole steps of 1.0 pass its end on the
// tenth step and do not land on it.
constexpr float kElevenFrameLength = 9.999285f;

TEST(MotionFrameTest, WrapAndClampFrames) {
  struct Case {
    float frame, length;
    bool loop;
    float expected;
  };
  // Looping removes whole lengths: 25.5 holds two, and 25.5 - 2 x 9.999285 leaves about 5.50143.
  // Without looping, only the upper end is clamped. A length of zero or less gives 0 in both
  // modes, which also keeps the division away from zero.
  const Case cases[] = {
      {25.5f, kElevenFrameLength, true, 5.5014305f},  // two whole lengths removed
      {25.5f, kElevenFrameLength, false, kElevenFrameLength},
      {-3.0f, kElevenFrameLength, true, -3.0f},
      {-25.0f, kElevenFrameLength, true, -25.0f},  // a negative count keeps the frame
      {4.0f, kElevenFrameLength, true, 4.0f},
      {-3.0f, kElevenFrameLength, false, -3.0f},  // no lower clamp
      {5.0f, 0.0f, true, 0.0f},
      {5.0f, -1.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(WrapFrame(c.frame, c.length, c.loop), c.expected) << c.frame << " " << c.loop;
  }

  MotionTestKit kit;
  const ActorMotionData* m = kit.Motion(11);
  EXPECT_FLOAT_EQ(MotionLength(m), kElevenFrameLength);
  // A negative frame means the end here, unlike in WrapFrame, which lets -3 through. This is what
  // lets callers pass -1 for a full play range.
  EXPECT_FLOAT_EQ(ClampFrame(m, -1.0f), kElevenFrameLength);
  EXPECT_FLOAT_EQ(ClampFrame(m, 12.0f), kElevenFrameLength);
  EXPECT_FLOAT_EQ(ClampFrame(m, 3.0f), 3.0f);
  const ActorMotionData unloaded{};
  EXPECT_FALSE(IsMotionLoaded(&unloaded));
  EXPECT_FALSE(IsMotionLoaded(nullptr));
}

TEST(MotionFrameTest, FrameStepSlowsOnlyInDemoTypesSixAndSeven) {
  MotionTestKit kit;
  ASSERT_TRUE(SetFrameRate(2));
  // At rate 2 an engine time of 30 becomes half a frame. In demo types 6 and 7 the same input
  // gives 1.0, the half multiplied by the 2 ticks of a frame.
  EXPECT_FLOAT_EQ(ScaleByFrameStep(30.0f), 0.5f);
  for (int32_t type : {6, 7, 5}) {
    static int32_t demo;
    demo = type;
    kit.services->demoEventType = [] { return demo; };
    EXPECT_FLOAT_EQ(ScaleByFrameStep(30.0f), type == 5 ? 0.5f : 1.0f) << type;
  }
  // The frame rate outlives this test, so it goes back to 1 for those that run later.
  SetFrameRate(1);
}

TEST(MotionPlaybackTest, PlayWrapsAndPlayRangeStopsAtItsEnd) {
  MotionTestKit kit;
  const ActorMotionData* m = kit.Motion(11);
  auto actor = MakeMotionTestActor<CActModuleMotionInter>();
  CActModuleMotionInter& motion = actor->motion;
  motion.Play(m, 25.5f, true);
  EXPECT_FLOAT_EQ(motion.frame, 5.5014305f);
  motion.Play(m, 25.5f, false);
  EXPECT_FLOAT_EQ(motion.frame, kElevenFrameLength);

  motion.PlayRange(m, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(motion.GetEndFrame(), kElevenFrameLength);
  // Counts only the steps that returned false. Frames 1 to 9 lie below the end; the tenth step
  // would reach 10, is held at 9.999285 and returns true, so the count is 9.
  int steps = 0;
  while (!motion.Step(1.0f)) ++steps;
  EXPECT_EQ(steps, 9) << "true exactly once the frame reaches the end";
  EXPECT_FLOAT_EQ(motion.GetFrame(false), kElevenFrameLength);
  EXPECT_TRUE(motion.Step(1.0f));
  EXPECT_FLOAT_EQ(motion.GetFrame(false), kElevenFrameLength) << "the frame stays";
}

TEST(MotionPlaybackTest, CrossFadeMovesOnlyTheWeightThenRunsOnWithTheOvershoot) {
  MotionTestKit kit;
  const ActorMotionData* a = kit.Motion(30);
  const ActorMotionData* b = kit.Motion(30);
  auto actor = MakeMotionTestActor<CActModuleMotionInter>();
  CActModuleMotionInter& motion = actor->motion;

  motion.PlayRange(a, 3.0f, -1.0f);
  motion.CrossFadeTo(b, 10.0f, 0.0f, 5.0f, -1.0f);
  EXPECT_TRUE(motion.IsCrossFading());
  // Steps advance the fade's elapsed time and leave the target at frame 5. The tenth step ends the
  // fade with nothing left over, and the ratio is not checked there because no fade remains.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_FALSE(motion.Step(1.0f));
    if (i < 10) {
      EXPECT_NEAR(motion.GetBlendRatio(), 0.1f * i, 1e-6f) << i;
    }
  }
  EXPECT_FALSE(motion.IsCrossFading());
  EXPECT_EQ(motion.GetMotion(), b);
  EXPECT_FLOAT_EQ(motion.GetFrame(false), 5.0f);

  motion.PlayRange(a, 3.0f, -1.0f);
  motion.CrossFadeTo(b, 10.0f, 0.0f, 5.0f, -1.0f);
  for (int i = 0; i < 9; ++i) motion.Step(1.0f);
  // After 9 of 10 one unit of the fade is left, so the adjusted frame is 5 - 1 = 4. The step of 2
  // then reaches 11, one past the duration, and the target runs on to 5 + 1 = 6.
  EXPECT_FLOAT_EQ(motion.GetFrame(true), 4.0f) << "adjusted: the frame the target would be at";
  motion.Step(2.0f);
  EXPECT_FLOAT_EQ(motion.GetFrame(false), 6.0f) << "an overshoot of 1.0 carries over";

  // An elapsed time of 6 exceeds the duration of 4, so the duration is raised to 6 and the ratio
  // becomes 6 / 6, not 1.5.
  motion.CrossFadeTo(a, 4.0f, 6.0f, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(motion.GetBlendRatio(), 1.0f) << "elapsed past the duration: ratio 1 at once";
  EXPECT_FLOAT_EQ(motion.blendDuration, 6.0f);

  motion.PlayRange(a, 3.0f, -1.0f);
  motion.CrossFadeTo(b, 0.0f, 0.0f, 5.0f, -1.0f);
  EXPECT_FLOAT_EQ(motion.GetBlendRatio(), 1.0f) << "a fade of no length is done";
  // The fade is already at ratio 1, but it takes a step, even one of length zero, to make the
  // target the current motion.
  motion.Step(0.0f);
  EXPECT_FALSE(motion.IsCrossFading());
  EXPECT_EQ(motion.GetMotion(), b);
}

TEST(MotionPlaybackTest, CancelBlendAndFollowMotions) {
  MotionTestKit kit;
  const ActorMotionData* a = kit.Motion(30);
  const ActorMotionData* b = kit.Motion(30);
  const ActorMotionData* c = kit.Motion(30);
  auto actor = MakeMotionTestActor<CActModuleMotionInter>();
  CActModuleMotionInter& motion = actor->motion;

  motion.PlayRange(a, 3.0f, -1.0f);
  motion.CrossFadeTo(b, 10.0f, 0.0f, 5.0f, -1.0f);
  motion.Step(4.0f);
  // The fade moved only the weight, so the old motion still stands at frame 3 and can be restored
  // as it was.
  motion.CancelBlend();
  EXPECT_EQ(motion.blendState, CActModuleMotionInter::kBlendNone);
  EXPECT_EQ(motion.GetMotion(), a) << "a cancelled fade restores the old motion";
  EXPECT_FLOAT_EQ(motion.GetFrame(false), 3.0f);

  // A blend-in asked for during a fade waits for the fade's end.
  motion.CrossFadeTo(b, 4.0f, 0.0f, 5.0f, 15.0f);
  motion.BlendInTo(c, 2.0f, 6.0f);
  EXPECT_TRUE(motion.IsCrossFading());
  EXPECT_EQ(motion.target.followMotion, c);
  // This step completes the fade, and the stored follow motion turns into a blend-in: b moves to
  // the previous track and c becomes the target.
  motion.Step(4.0f);
  EXPECT_TRUE(motion.IsBlendingIn());
  EXPECT_EQ(motion.previous.motion, b);
  EXPECT_EQ(motion.target.motion, c);
  EXPECT_FLOAT_EQ(motion.GetFrame(false), 2.0f);
  EXPECT_FLOAT_EQ(motion.GetBlendRatio(), 0.5f) << "from 2 of a blend of 4";

  // The blend-in ends when either track reaches its end; the target stays.
  while (motion.IsBlendingIn()) motion.Step(1.0f);
  EXPECT_EQ(motion.GetMotion(), c);
  // From frame 2, c needs four steps to reach its blend end at 6, while b goes from 5 to 9 and
  // stays below its end of 15. So c ends the blend, and its end frame then widens to the full
  // motion.
  EXPECT_FLOAT_EQ(motion.GetFrame(false), 6.0f);
  EXPECT_FLOAT_EQ(motion.GetEndFrame(), MotionLength(c));
}

TEST(MotionPlaybackTest, OverlayFramesAreClampedAndTheOverlayHoldsTheEnding) {
  MotionTestKit kit;
  const ActorMotionData* m = kit.Motion(11);
  auto actor = MakeMotionTestActor<CActModuleMotionSimpleInter>();
  CActModuleMotionSimpleInter& motion = actor->motion;
  motion.Play(m, 9.9f, false);
  // A negative overlay frame becomes 0, while ClampFrame would turn it into the motion's end.
  motion.SetOverlayMotion(m, -5.0f, 0.5f);
  EXPECT_FLOAT_EQ(motion.overlayFrame, 0.0f);
  motion.SetOverlayMotion(m, 1000.0f, 0.5f);
  EXPECT_FLOAT_EQ(motion.overlayFrame, kElevenFrameLength);
  EXPECT_TRUE(motion.IsCrossFading());
  EXPECT_FLOAT_EQ(motion.GetBlendRatio(), 0.5f);
  // Frame 9.9 is within 1.0 of the end, so the motion would count as ending if the overlay did not
  // hold it back. The same frame without the overlay does so below.
  EXPECT_FALSE(motion.IsEnding(1.0f));
  motion.Play(m, 9.9f, false);
  EXPECT_FALSE(motion.IsCrossFading()) << "Play cancels the overlay";
  EXPECT_TRUE(motion.IsEnding(1.0f));
}

}  // namespace

namespace {

// One copy receives two hand-overs in a row, so the second must replace the motion, the frame and
// the flag left by the first.
TEST(MotionCopyTest, CopyToMotionHandsOverTheShownMotionItsFrameAndTheModelFlag) {
  MotionTestKit kit;
  const ActorMotionData* walk = kit.Motion(11);
  const ActorMotionData* run = kit.Motion(21);
  auto source = MakeMotionTestActor<CActModuleMotionInter>();
  auto copy = MakeMotionTestActor<CActModuleMotionInter>();
  source->motion.Play(walk, 3.0f, true);
  source->motion.SetModelFlag(true);
  source->motion.CopyToMotion(&copy->motion);
  EXPECT_EQ(copy->motion.motion, walk);
  EXPECT_FLOAT_EQ(copy->motion.frame, 3.0f);
  EXPECT_NE(copy->motion.flags & CActModuleMotionBase::kModelFlag, 0u);

  // While a blend-in runs, the motion coming in is what the copy plays.
  source->motion.BlendInTo(run, 4.0f, 12.0f);
  ASSERT_TRUE(source->motion.IsBlendingIn());
  // The copy still has the flag from the first hand-over, so clearing it at the source checks that
  // the bit is taken away as well as added.
  source->motion.SetModelFlag(false);
  source->motion.CopyToMotion(&copy->motion);
  EXPECT_EQ(copy->motion.motion, run);
  EXPECT_FLOAT_EQ(copy->motion.frame, 4.0f);
  EXPECT_EQ(copy->motion.flags & CActModuleMotionBase::kModelFlag, 0u);
  EXPECT_FALSE(copy->motion.IsBlendingIn()) << "the copy plays plainly";
}

}  // namespace
