// The running frame-time average: a ring of the last 120 stopwatch spans.

#include "engine/core/frame_time_average.h"

#include <gtest/gtest.h>

#include <memory>

#include "pf/os/system.h"
#include "pf/os/time.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

// Puts the clock in manual mode so that a span lasts exactly as long as the test says, and
// restores the earlier mode afterwards because the setting outlives the test.
class FrameTimeAverageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousMode_ = pf::os::GetClockMode();
    pf::os::SetClockMode(pf::ClockMode::kManual);
  }
  void TearDown() override { pf::os::SetClockMode(previousMode_); }

  // One span of `micros` measured the way the frame runner measures it.
  static void Span(FrameTimeAverage* record, uint64_t micros) {
    // The order matters: the start is stamped first, the clock then moves, and AddSample closes
    // the span and stores its length in microseconds.
    BeginProfileSample(&record->stopwatch);
    pf::os::AdvanceClock(micros);
    FrameTimeAverage::AddSample(record);
  }

 private:
  pf::ClockMode previousMode_ = pf::ClockMode::kReal;
};

TEST_F(FrameTimeAverageTest, TheSumKeepsTheLast120Samples) {
  SystemArena system;
  auto record = std::make_unique<FrameTimeAverage>();
  // With no samples yet the average is 0 rather than a division by a zero count.
  EXPECT_EQ(FrameTimeAverage::Average(record.get()), 0u);
  uint64_t sum = 0;
  for (uint64_t n = 1; n <= 121; ++n) {
    Span(record.get(), n * 10);
    if (n <= 120) sum += n * 10;
    if (n == 120) {
      EXPECT_EQ(record->count, 120);
      EXPECT_EQ(record->sum, sum);
      EXPECT_EQ(record->index, 0) << "the ring wrapped";
    }
  }
  // Sample 1 (10 us) left, sample 121 (1210 us) came in.
  EXPECT_EQ(record->count, 120);
  EXPECT_EQ(record->sum, sum - 10 + 1210);
  EXPECT_EQ(record->samples[0], 1210u);
  EXPECT_EQ(record->index, 1);
  // The first 120 samples add up to 10 * 7260 = 72600, so the sum is now 73800 and the average
  // 615.
  EXPECT_EQ(FrameTimeAverage::Average(record.get()), (sum - 10 + 1210) / 120);
  // The stopwatch keeps its own totals, so it counts all 121 spans while the ring's count stays at
  // 120.
  EXPECT_EQ(record->stopwatch.count, 121u);
  EXPECT_EQ(record->stopwatch.longest, 1210u);
}

TEST_F(FrameTimeAverageTest, ResetClearsTheStatisticsButNotTheCounts) {
  SystemArena system;
  auto record = std::make_unique<FrameTimeAverage>();
  Span(record.get(), 500);
  Span(record.get(), 700);
  const int64_t start = record->stopwatch.start;
  const int64_t end = record->stopwatch.end;
  FrameTimeAverage::Reset(record.get());
  EXPECT_EQ(record->stopwatch.start, start);
  EXPECT_EQ(record->stopwatch.end, end);
  EXPECT_EQ(record->stopwatch.last + record->stopwatch.longest + record->stopwatch.total, 0u);
  EXPECT_EQ(record->stopwatch.count, 0u);
  EXPECT_EQ(record->count, 0);
  EXPECT_EQ(record->index, 0);
  EXPECT_EQ(record->sum, 0u);
  EXPECT_EQ(record->samples[1], 0u);
  // The average of exactly 300 shows that neither the 500 nor the 700 from before the reset still
  // weighs in.
  Span(record.get(), 300);
  EXPECT_EQ(FrameTimeAverage::Average(record.get()), 300u);

  // A span begun after its end measures 0, not a wrapped huge value.
  record->stopwatch.start = pf::os::QpcNow() + 1000;
  // AddSample takes the end from the clock, which stands 1000 counts before the start set above,
  // so the difference is negative and has to be clamped before it reaches the unsigned sum.
  FrameTimeAverage::AddSample(record.get());
  EXPECT_EQ(record->samples[1], 0u);
  EXPECT_EQ(record->sum, 300u);
  FrameTimeAverage::Reset(nullptr);
  FrameTimeAverage::AddSample(nullptr);
}

}  // namespace
