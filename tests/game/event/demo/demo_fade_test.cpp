#include "game/event/demo/demo_fade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/support/scoped_program_heap.h"

namespace {

class DemoFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(DemoFade::Create(), nullptr);
  }
  void TearDown() override { DemoFade::Release(); }

  static DemoFade& Fade() { return *DemoFade::Get(); }

  ScopedProgramHeap heap_{1u << 16};
};

TEST(DemoFadeWithoutObjectTest, EveryOperationDoesNothing) {
  ASSERT_EQ(DemoFade::Get(), nullptr);
  DemoFade::Start(1.0f);
  DemoFade::StartFadeIn(1.0f);
  DemoFade::Update(2);
  EXPECT_FALSE(DemoFade::IsShown());
}

TEST_F(DemoFadeTest, FadeOutThenInRunsTheWholeCycle) {
  EXPECT_EQ(Fade().sprites[0].x1, 1280.0f);
  EXPECT_EQ(Fade().sprites[1].y1, 720.0f);
  DemoFade::Start(0.05f);  // 3 frames
  EXPECT_TRUE(DemoFade::IsShown());
  EXPECT_EQ(Fade().direction, DemoFade::kFadeOut);
  EXPECT_EQ(Fade().frameCount, 3);
  DemoFade::Start(1.0f);
  EXPECT_EQ(Fade().frameCount, 3) << "a second start is refused";
  DemoFade::Update(2);
  EXPECT_EQ(Fade().framesLeft, 1u);
  DemoFade::Update(2);
  EXPECT_EQ(Fade().framesLeft, 0u) << "two frames a step do not wrap the last one";
  EXPECT_EQ(Fade().state, DemoFade::kFadeOut);
  EXPECT_EQ(Fade().direction, DemoFade::kNone);
  EXPECT_TRUE(DemoFade::IsShown()) << "black stays drawn";
  DemoFade::Start(1.0f);
  EXPECT_EQ(Fade().direction, DemoFade::kNone) << "no fade out from black";

  DemoFade::StartFadeIn(1.0f / 60.0f + 0.001f);
  EXPECT_EQ(Fade().direction, DemoFade::kFadeIn);
  DemoFade::Update(1);
  EXPECT_EQ(Fade().state, DemoFade::kFadeIn);
  EXPECT_FALSE(DemoFade::IsShown());
  DemoFade::StartFadeIn(1.0f);
  EXPECT_EQ(Fade().direction, DemoFade::kNone) << "no fade in from clear";
}

TEST_F(DemoFadeTest, FadeInTakesOverARunningFadeOut) {
  DemoFade::Start(1.0f);
  DemoFade::Update(1);
  DemoFade::StartFadeIn(0.5f);
  EXPECT_EQ(Fade().direction, DemoFade::kFadeIn);
  EXPECT_EQ(Fade().framesLeft, 30u);
}

TEST_F(DemoFadeTest, ZeroSecondFades) {
  DemoFade::Start(0.0f);
  EXPECT_EQ(Fade().frameCount, 1);
  EXPECT_EQ(Fade().framesLeft, 0u);
  DemoFade::Update(1);
  EXPECT_TRUE(DemoFade::IsShown()) << "black at once and kept";
  DemoFade::StartFadeIn(0.0f);
  EXPECT_FALSE(DemoFade::IsShown()) << "clear at once";
  EXPECT_EQ(Fade().frameCount, 1);
}

// Fade lengths come from scene keys, so they can be anything a float holds.
TEST_F(DemoFadeTest, LengthsPastTheFrameCounterRunAtTheLongestAndNotANumberIsAtOnce) {
  DemoFade::Start(1.0e30f);
  EXPECT_EQ(Fade().frameCount, INT32_MAX);
  DemoFade::Update(2);
  EXPECT_EQ(Fade().direction, DemoFade::kFadeOut) << "the fade still runs";
  DemoFade::StartFadeIn(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Fade().frameCount, 1);
  EXPECT_FALSE(DemoFade::IsShown()) << "clear at once";
}

TEST_F(DemoFadeTest, SecondTimerEndsAtItsTarget) {
  Fade().timerState = 1;
  Fade().timerTarget = 3;
  DemoFade::Update(2);
  EXPECT_EQ(Fade().timerState, 1);
  DemoFade::Update(2);
  EXPECT_EQ(Fade().timerState, 3);
  Fade().timerState = 2;
  DemoFade::Update(1);
  EXPECT_EQ(Fade().timerState, 0);
}

}  // namespace
