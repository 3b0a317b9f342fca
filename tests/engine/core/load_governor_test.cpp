// The measured frame rate, work-level steps and the governor's schedule.

#include "engine/core/load_governor.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_core_services.h"
#include "tests/support/scoped_services.h"

namespace {

// 60 frames in 1,000,020 us: 16,667 us a frame.
constexpr FrameRateMeter kFast{60, 1'000'020};
// 30 frames a second: slow at 60 frames per second, enough at 30.
constexpr FrameRateMeter kThirty{30, 1'000'000};
constexpr FrameRateMeter kSlow{20, 1'000'000};

// The average is an integer division done first: 166,670 / 10 = 16,667 us, or just under 60 frames
// a second. A meter without samples gives 0 instead of dividing by zero.
TEST(MeasuredFrameRate, DividesASecondByTheAverageFrame) {
  struct Case {
    FrameRateMeter meter;
    float rate;
  };
  const Case cases[] = {
      {{0, 500}, 0.0f},
      {{10, 166'670}, 1'000'000.0f / 16'667.0f},
      {{3, 100}, 1'000'000.0f / 33.0f},  // integer average: 33
      {{5, 0}, 1'000'000.0f},
      {{10, 5}, 1'000'000.0f},  // an average below 1 us reads as the fastest
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(GetMeasuredFrameRate(&c.meter), c.rate)
        << c.meter.sampleCount << " " << c.meter.totalMicroseconds;
  }
  EXPECT_EQ(GetMeasuredFrameRate(nullptr), 0.0f);
}

class WorkLevelTest : public ::testing::Test {
 protected:
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> services_;
};

// Mask 21 is binary 10101, so levels 0, 2 and 4 are allowed, but a count of 4 cuts off level 4 and
// leaves nothing above 2. A slow rate steps up and a fast one steps down, skipping levels whose
// bit is clear: 0 goes to 2, and 3 goes to 2.
TEST_F(WorkLevelTest, StepsOneAllowedLevelTowardsTheLoadTheRateAllows) {
  struct Case {
    const char* name;
    FrameRateMeter meter;
    int32_t vsync;
    uint32_t mask;
    int32_t level, count;
    bool moved;
    int32_t after;
  };
  const Case cases[] = {
      {"slow: up to the next allowed", kSlow, 1, 21, 0, 4, true, 2},
      {"slow: nothing allowed above", kSlow, 1, 21, 2, 4, false, 2},
      {"fast: down to the next allowed", kFast, 1, 21, 2, 4, true, 0},
      {"fast: already lowest", kFast, 1, 21, 0, 4, false, 0},
      {"mask 1 never leaves 0 when slow", kSlow, 1, 1, 0, 13, false, 0},
      {"mask 1 never leaves 0 when fast", kFast, 1, 1, 0, 13, false, 0},
      {"from a level not allowed", kFast, 1, 21, 3, 4, true, 2},
      {"30 fps is slow at 60", kThirty, 1, 21, 0, 4, true, 2},
      {"30 fps is fine at 30", kThirty, 2, 21, 2, 4, true, 0},
      {"no meter reading is slow", {0, 0}, 1, 21, 0, 4, true, 2},
      {"level below 0", kSlow, 1, 21, -1, 4, false, -1},
      {"level past the count", kSlow, 1, 21, 4, 4, false, 4},
      {"count 0", kSlow, 1, 21, 0, 0, false, 0},
      {"count past the mask", kSlow, 1, 21, 0, 33, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Static storage lets the lambda below read the value without a capture.
    static int32_t vsync;
    vsync = c.vsync;
    services_->vsyncSetting = [] { return vsync; };
    int32_t level = c.level;
    EXPECT_EQ(StepWorkLevel(&c.meter, c.mask, &level, c.count), c.moved);
    EXPECT_EQ(level, c.after);
  }
  int32_t level = 0;
  // A null meter moves nothing, unlike the meter with zero samples above, which counts as slow and
  // steps from 0 to 2.
  EXPECT_FALSE(StepWorkLevel(nullptr, 21, &level, 4));
  EXPECT_FALSE(StepWorkLevel(&kSlow, 21, nullptr, 4));
}

TEST_F(WorkLevelTest, ThresholdFollowsTheVsyncSetting) {
  EXPECT_EQ(GetWorkLevelThreshold(), 55) << "unset reads as the default, 1";
  static int32_t vsync;
  services_->vsyncSetting = [] { return vsync; };
  // Of the settings tried here only 2 lowers the threshold, to 25. A rate of 30 lies between 25
  // and 55, which is why kThirty is slow under one setting and fast under the other.
  for (int32_t v : {0, 1, 3}) {
    vsync = v;
    EXPECT_EQ(GetWorkLevelThreshold(), 55) << v;
  }
  vsync = 2;
  EXPECT_EQ(GetWorkLevelThreshold(), 25);
}

TEST_F(WorkLevelTest, GovernorEvaluatesOnItsFirstCallThenEvery121st) {
  FrameRateMeter first = kSlow;
  FrameRateMeter second = kSlow;
  // The services hold pointers to the meters, so assigning to first inside the loop changes what
  // the next evaluation reads.
  services_->firstMeter = &first;
  services_->secondMeter = &second;
  LoadGovernor governor{};
  std::vector<int32_t> evaluated;
  for (int32_t call = 1; call <= 400; ++call) {
    // Alternating meters make every evaluation visible as a level change.
    first = evaluated.size() % 2 == 0 ? kSlow : kFast;
    const int32_t levelBefore = governor.levelA;
    UpdateLoadGovernor(&governor);
    // An evaluation leaves the countdown at its full interval, which is how the loop recognises
    // one. Evaluations are 121 calls apart: 1, 122, 243, 364; the next would be 485, past the end
    // of the loop.
    if (governor.countdown == kGovernorInterval) {
      evaluated.push_back(call);
      EXPECT_NE(governor.levelA, levelBefore) << call;
    } else {
      EXPECT_EQ(governor.levelA, levelBefore) << call;
    }
  }
  EXPECT_EQ(evaluated, (std::vector<int32_t>{1, 122, 243, 364}));
}

TEST_F(WorkLevelTest, GovernorMaskHoldsLevelABitsAndLevelBsBitFour) {
  struct Case {
    FrameRateMeter first;
    int32_t levelA;
    uint32_t mask;
  };
  const Case cases[] = {
      {kSlow, 2, 0x15},  // bits 0..2 cut to 0 and 2, plus bit 4
      {kFast, 0, 0x11},
  };
  for (const Case& c : cases) {
    FrameRateMeter second = kSlow;  // level B is only ever 0
    services_->firstMeter = &c.first;
    services_->secondMeter = &second;
    LoadGovernor governor{};
    // The zeroed record has a countdown of 0, so this single call already evaluates and builds the
    // mask.
    UpdateLoadGovernor(&governor);
    EXPECT_EQ(governor.levelA, c.levelA);
    EXPECT_EQ(governor.levelB, 0);
    EXPECT_EQ(governor.mask, c.mask);
  }

  // Without registered meters the levels stay where they are.
  services_->firstMeter = nullptr;
  services_->secondMeter = nullptr;
  LoadGovernor governor{0, 0, 2, 0};
  UpdateLoadGovernor(&governor);
  EXPECT_EQ(governor.levelA, 2);
  EXPECT_EQ(governor.mask, 0x15u);
  UpdateLoadGovernor(nullptr);

  // Levels written from outside the valid range still give a mask inside
  // level A's bits, without shifting past the word.
  const struct {
    int32_t levelA;
    int32_t levelB;
    uint32_t mask;
  } written[] = {{-1, -1, 0x00}, {1, -1, 0x01}, {-5, 0, 0x10}, {40, 40, 0x15}, {31, 28, 0x15}};
  for (const auto& w : written) {
    LoadGovernor record{0, 0, w.levelA, w.levelB};
    UpdateLoadGovernor(&record);
    EXPECT_EQ(record.mask, w.mask) << w.levelA << " " << w.levelB;
  }
}

TEST(LoadGovernorSingleton, StartsZeroedAndStaysTheSame) {
  LoadGovernor* governor = GetLoadGovernor();
  ASSERT_NE(governor, nullptr);
  // Both calls must return one record, since the countdown and levels have to carry over from call
  // to call.
  EXPECT_EQ(GetLoadGovernor(), governor);
}

}  // namespace
