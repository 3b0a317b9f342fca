/*
 * Exercises four kinds of rate controller, which differ in when their countdown begins and in
 * which of Update's two steps they count. Start sets the length and the rate, or a byte record for
 * the push-button kind, and Update lowers the remaining time. ReadRate can change state as well as
 * answer: it releases the damage countdown and moves the push-button rate, so the order of reads
 * and updates matters.
 */
#include "game/actor/action/f_rate_controller.h"

#include <gtest/gtest.h>

namespace {

TEST(RateControllerTest, PlainControllerSkipsItsFirstUpdate) {
  CFRateController controller;
  controller.Start(3.0f, 2.0f, nullptr);
  // Three updates take off just 2, because the first one is skipped: 3 - 2 = 1.
  for (int i = 0; i < 3; ++i) controller.Update(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(controller.remaining, 1.0f);
  EXPECT_TRUE(controller.IsActive());
  controller.Update(1.0f, 1.0f);
  EXPECT_FALSE(controller.IsActive());
  EXPECT_FLOAT_EQ(controller.GetRate(), 2.0f) << "the rate outlives the countdown";
  controller.Stop();
  EXPECT_FLOAT_EQ(controller.GetRate(), 0.0f);
}

TEST(RateControllerTest, DamageControllerAnswersOneOnItsFirstReadAndWaitsForIt) {
  CDamageFRateController controller;
  controller.Start(5.0f, 0.2f, nullptr);
  controller.Update(1.0f, 1.0f);
  controller.Update(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(controller.remaining, 5.0f) << "no countdown before the first read";
  EXPECT_FLOAT_EQ(controller.ReadRate(false), 1.0f);
  // The first read used up the neutral answer of 1; from here the started rate applies and updates
  // count.
  EXPECT_FLOAT_EQ(controller.ReadRate(false), 0.2f);
  controller.Update(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(controller.remaining, 4.0f);
}

TEST(RateControllerTest, ValueAndPushButtonControllersCountDownFromTheirFirstUpdate) {
  CValueRateController value;
  EXPECT_FLOAT_EQ(value.GetRate(), 1.0f);
  value.Start(2.0f, 3.0f, nullptr);
  // The second step of 9 is ignored: 2 - 1.5 = 0.5.
  value.Update(1.5f, 9.0f);
  EXPECT_FLOAT_EQ(value.remaining, 0.5f);
  value.Update(4.0f, 0.0f);
  EXPECT_EQ(value.remaining, 0.0f) << "a step past the end stops at exactly 0";
  value.Stop();
  EXPECT_FLOAT_EQ(value.GetRate(), 1.0f);

  const uint8_t record[12] = {0, 0, 0, 0, 0, 0, 0, 10, 5, 100, 15, 20};
  CPushButtonFRateController push;
  push.Start(10.0f, 7.0f, record);
  EXPECT_FLOAT_EQ(push.GetRate(), 1.0f) << "the start rate comes from the record";
  push.Update(9.0f, 2.0f);
  EXPECT_FLOAT_EQ(push.remaining, 8.0f) << "the push-button class counts with the second step";
}

struct PushCase {
  float rate;
  bool held;
  float expected;
};

TEST(RateControllerTest, PushButtonRateGrowsByTheNearStepUpToTheKneeThenTheFarStep) {
  // Near 10 %, far 5 %, start 1.0, knee 1.5, limit 2.0.
  const uint8_t record[12] = {0, 0, 0, 0, 0, 0, 0, 10, 5, 100, 15, 20};
  // Below the knee 1.0 gains 0.1, above it 1.8 gains 0.05, and 1.98 + 0.05 = 2.03 is held at the
  // limit 2.0. A released button leaves 1.3 alone.
  const PushCase cases[] = {{1.0f, true, 1.1f}, {1.8f, true, 1.85f}, {1.98f, true, 2.0f}, {1.3f, false, 1.3f}};
  for (const PushCase& c : cases) {
    CPushButtonFRateController push;
    push.Start(10.0f, 0.0f, record);
    push.rate = c.rate;
    EXPECT_FLOAT_EQ(push.ReadRate(c.held), c.expected) << "rate " << c.rate;
  }
  // Limit below the start: the rate falls, by the near step while the knee
  // is not above it, and stops at the limit.
  const uint8_t falling[12] = {0, 0, 0, 0, 0, 0, 0, 10, 5, 200, 15, 10};
  CPushButtonFRateController down;
  down.Start(10.0f, 0.0f, falling);
  EXPECT_FLOAT_EQ(down.ReadRate(true), 1.9f);
  down.rate = 1.02f;
  // From 1.02 either step, 0.1 or 0.05, would pass below 1.0, so the limit decides.
  EXPECT_FLOAT_EQ(down.ReadRate(true), 1.0f);
}

}  // namespace
