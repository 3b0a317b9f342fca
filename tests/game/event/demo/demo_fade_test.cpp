// The demo fade: which starts are refused, the zero-length fades, and the
// count at two frames a step.

#include "game/event/demo/demo_fade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/support/scoped_program_heap.h"

namespace {

// A fade counts 60 frames to the second. The direction tells what is running and the state which
// end was reached last, so a finished fade has direction none and a new start towards the same end
// is refused.
TEST(DemoFadeTest, AFadeOutRunsToBlackAndAFadeInBackToClear) {
  DemoFade fade;
  fade.Start(0.05f);  // 3 frames
  EXPECT_EQ(fade.direction, kDemoFadeOut);
  EXPECT_EQ(fade.frameCount, 3);
  EXPECT_EQ(fade.shown, 1);
  fade.Start(1.0f);  // a second start in the same frame is refused
  EXPECT_EQ(fade.frameCount, 3);
  fade.Update(1);
  // One of three frames is done, so the darkness is 1/3; the next step of two completes it.
  EXPECT_FLOAT_EQ(fade.Darkness(), 1.0f / 3.0f);
  fade.Update(2);
  EXPECT_EQ(fade.state, kDemoFadeOut);
  EXPECT_EQ(fade.direction, kDemoFadeNone);
  EXPECT_EQ(fade.shown, 1);
  EXPECT_FLOAT_EQ(fade.Darkness(), 1.0f);
  fade.Start(1.0f);  // already black
  EXPECT_EQ(fade.direction, kDemoFadeNone);

  fade.StartFadeIn(1.0f / 60.0f);
  fade.Update(2);  // two frames a step: a fade of one frame ends at once
  // One frame is left and two are taken. The counter is unsigned, so it has to stop at 0 rather
  // than wrap to a huge count.
  EXPECT_EQ(fade.framesLeft, 0u);
  EXPECT_EQ(fade.state, kDemoFadeIn);
  EXPECT_EQ(fade.shown, 0);
  fade.StartFadeIn(1.0f);  // already clear
  EXPECT_EQ(fade.direction, kDemoFadeNone);
}

TEST(DemoFadeTest, AFadeInTakesOverARunningFadeOut) {
  DemoFade fade;
  fade.Start(1.0f);
  fade.Update(2);
  fade.StartFadeIn(0.5f);
  EXPECT_EQ(fade.direction, kDemoFadeIn);
  // The new fade gets its own full length, 0.5 * 60 = 30 frames, whatever the interrupted fade had
  // left.
  EXPECT_EQ(fade.framesLeft, 30u);
  EXPECT_EQ(fade.frameCount, 30);
}

TEST(DemoFadeTest, ZeroSecondFadesActAtOnce) {
  DemoFade fade;
  fade.Start(0.0f);
  EXPECT_EQ(fade.framesLeft, 0u);
  // No frames are left to run, yet the count is 1, which keeps a division by it defined.
  EXPECT_EQ(fade.frameCount, 1);
  EXPECT_EQ(fade.shown, 1);
  fade.Update(1);
  EXPECT_EQ(fade.shown, 1);
  EXPECT_FLOAT_EQ(fade.Darkness(), 1.0f);
  fade.StartFadeIn(0.0f);
  // A zero-length fade in clears the picture in the call itself, without waiting for an update.
  EXPECT_EQ(fade.shown, 0);
  EXPECT_FLOAT_EQ(fade.Darkness(), 0.0f);
  // A negative length is none, not a count that wraps.
  DemoFade negative;
  negative.Start(-3.0f);
  EXPECT_EQ(negative.frameCount, 1);
  EXPECT_EQ(negative.framesLeft, 0u);
}

TEST(DemoFadeTest, WithoutTheFadeNothingIsShown) {
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  EXPECT_FALSE(IsDemoFadeActive());
  ASSERT_NE(CreateDemoFade(), nullptr);
  // A second create returns the existing fade rather than making another.
  EXPECT_EQ(CreateDemoFade(), gDemoFade);
  EXPECT_EQ(gDemoFade->sprites[1].x1, 1280.0f);
  EXPECT_EQ(gDemoFade->sprites[1].y1, 720.0f);
  gDemoFade->Start(0.5f);
  EXPECT_TRUE(IsDemoFadeActive());
  DestroyDemoFade();
  // The fade was still running when destroyed; with no fade object the query answers false.
  EXPECT_FALSE(IsDemoFadeActive());
}

TEST(DemoFadeTest, LengthsPastTheFrameCounterRunAtTheLongestAndNotANumberIsAtOnce) {
  DemoFade fade;
  fade.Start(1.0e30f);
  // 2147483520 is the largest float below 2^31. Converting anything greater to a 32-bit integer
  // would be undefined, so longer lengths are held there.
  EXPECT_EQ(fade.frameCount, 2147483520);
  fade.Update(2);
  EXPECT_EQ(fade.direction, kDemoFadeOut) << "the fade still runs";
  fade.StartFadeIn(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(fade.frameCount, 1);
  EXPECT_EQ(fade.shown, 0) << "clear at once";
}

// In state 1 the timer counts by the step: 2 is below the target of 3, and 4 passes it. The end
// test must therefore accept an overshoot. State 2 falls to 0 at the next update.
TEST(DemoFadeTest, SecondTimerEndsAtItsTarget) {
  DemoFade fade;
  fade.timerState = 1;
  fade.timerTarget = 3;
  fade.Update(2);
  EXPECT_EQ(fade.timerState, 1);
  fade.Update(2);
  EXPECT_EQ(fade.timerState, 3);
  fade.timerState = 2;
  fade.Update(1);
  EXPECT_EQ(fade.timerState, 0);
}


// The common start of both directions, from a clear picture, a black one
// and a running fade.
TEST(DemoFadeTest, BeginStartsEitherDirectionUnlessAlreadyThere) {
  struct Case {
    const char* name;
    int32_t direction;  // the fade before
    int32_t state;
    int32_t to;
    int32_t frames;
    bool started;
    uint8_t shown;
    int32_t frameCount;
  };
  // A start is refused when the picture is already at the wanted end or already moving there. The
  // last two columns are not checked for refused starts.
  const Case cases[] = {
      {"cut to clear from black", kDemoFadeNone, kDemoFadeOut, kDemoFadeIn, 0, true, 0, 1},
      {"cut to black stays shown", kDemoFadeNone, kDemoFadeIn, kDemoFadeOut, 0, true, 1, 1},
      {"fade out from clear", kDemoFadeNone, kDemoFadeIn, kDemoFadeOut, 30, true, 1, 30},
      {"negative frames are a cut", kDemoFadeNone, kDemoFadeNone, kDemoFadeOut, -5, true, 1, 1},
      {"already black", kDemoFadeNone, kDemoFadeOut, kDemoFadeOut, 30, false, 0, 0},
      {"already fading out", kDemoFadeOut, kDemoFadeNone, kDemoFadeOut, 30, false, 0, 0},
      {"already clear", kDemoFadeNone, kDemoFadeIn, kDemoFadeIn, 30, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoFade fade;
    fade.direction = c.direction;
    fade.state = c.state;
    // A marker: an accepted start clears it to 0, while a refused one must leave it at 9 along
    // with everything else.
    fade.spareWord = 9;
    fade.Begin(c.to, c.frames);
    if (!c.started) {
      EXPECT_EQ(fade.direction, c.direction);
      EXPECT_EQ(fade.state, c.state);
      EXPECT_EQ(fade.spareWord, 9);
      continue;
    }
    EXPECT_EQ(fade.direction, c.to);
    EXPECT_EQ(fade.state, kDemoFadeNone);
    EXPECT_EQ(fade.spareWord, 0);
    EXPECT_EQ(fade.shown, c.shown);
    EXPECT_EQ(fade.frameCount, c.frameCount);
    // A negative length such as -5 leaves 0 frames, not a wrapped unsigned count.
    EXPECT_EQ(fade.framesLeft, static_cast<uint32_t>(c.frames > 0 ? c.frames : 0));
    EXPECT_EQ(fade.sprites[0].colour.a, 0);
  }
}

TEST(DemoFadeTest, BeginSecondsTruncatesTheFrames) {
  DemoFade fade;
  // 0.99 * 60 is 59.4, which becomes 59 rather than being rounded.
  fade.BeginSeconds(kDemoFadeOut, 0.99f);
  EXPECT_EQ(fade.frameCount, 59);
  EXPECT_EQ(fade.framesLeft, 59u);
}

}  // namespace
