// Stage timing: elapsed microseconds on either clock and the running
// statistics of a profile sample.

#include "engine/core/profile_sample.h"

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"
#include "pf/os/system.h"
#include "pf/os/time.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

class ProfileSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousMode_ = pf::os::GetClockMode();
    pf::os::SetClockMode(pf::ClockMode::kManual);
  }
  void TearDown() override {
    pf::os::SetHighResolutionAvailable(true);
    pf::os::SetClockMode(previousMode_);
  }

 private:
  pf::ClockMode previousMode_ = pf::ClockMode::kReal;
};

TEST_F(ProfileSampleTest, ElapsedMicrosecondsOnEitherClock) {
  struct Case {
    bool counter;
    int64_t start, end;
    float micros;
  };
  const Case cases[] = {
      {true, 0, 25, 2.5f},  // 10 counts a microsecond
      {true, 1000, 1000 + 166'666, 16'666.6f},
      {true, 100, 99, -0.1f},
      // A millisecond is 1000 us: the counts are scaled up, never divided by
      // a divisor of 0.
      {false, 0, 3, 3000.0f},
      {false, 10, 26, 16'000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.counter << " " << c.start << ".." << c.end);
    pf::os::SetHighResolutionAvailable(c.counter);
    SystemArena system;
    ProfileSample sample{};
    sample.start = c.start;
    sample.end = c.end;
    EXPECT_FLOAT_EQ(ElapsedMicroseconds(&sample), c.micros);
    EXPECT_EQ(ElapsedMicrosecondsInt(&sample), static_cast<int64_t>(c.micros));
  }
  EXPECT_EQ(ElapsedMicroseconds(nullptr), 0.0f);
}

TEST_F(ProfileSampleTest, EndKeepsLastLongestTotalAndCount) {
  SystemArena system;
  ProfileSample sample{};
  struct Step {
    uint64_t micros;
    uint64_t longest, total;
  };
  const Step steps[] = {{1500, 1500, 1500}, {700, 1500, 2200}, {2500, 2500, 4700}};
  uint64_t count = 0;
  for (const Step& s : steps) {
    const int64_t start = BeginProfileSample(&sample);
    EXPECT_EQ(sample.start, start);
    pf::os::AdvanceClock(s.micros);
    EndProfileSample(&sample);
    EXPECT_EQ(sample.end, pf::os::QpcNow());
    EXPECT_EQ(sample.last, s.micros);
    EXPECT_EQ(sample.longest, s.longest);
    EXPECT_EQ(sample.total, s.total);
    EXPECT_EQ(sample.count, ++count);
  }

  // A start after the end (a sample begun on a later clock) measures 0
  // rather than a huge unsigned duration.
  sample.start = pf::os::QpcNow() + 1000;
  EndProfileSample(&sample);
  EXPECT_EQ(sample.last, 0u);
  EXPECT_EQ(sample.total, 4700u);
  EXPECT_EQ(sample.count, 4u);
  EndProfileSample(nullptr);
}

}  // namespace
