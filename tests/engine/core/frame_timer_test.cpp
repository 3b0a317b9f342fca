// The time base and the frame wait, driven by the manual clock, and the
// frame-rate globals.

#include "engine/core/frame_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pf/os/system.h"
#include "pf/os/thread.h"
#include "pf/os/time.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

// Time only moves when a test moves it. Every test ends without a system
// object, with the counter available and the debug output off.
class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousMode_ = pf::os::GetClockMode();
    pf::os::SetClockMode(pf::ClockMode::kManual);
    pf::os::SetDebugSink([this](std::string_view text) {
      std::lock_guard<std::mutex> lock(mutex_);
      debug_.emplace_back(text);
    });
  }
  void TearDown() override {
    pf::os::SetDebugSink(nullptr);
    pf::os::SetHighResolutionAvailable(true);
    pf::os::SetClockMode(previousMode_);
  }

  std::vector<std::string> TakeDebugOutput() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(debug_, {});
  }

  // Runs WaitForNextTick on a thread and, once the wait has fixed its
  // wake-up time (the waiter sleeps) or has returned without sleeping, lets
  // `drive` move the clock; returns the time the wait stored. Moving the
  // clock earlier would let a waiter that starts late read the moved clock
  // and sleep past every advance. Each phase is bounded by 10 s of real
  // time; a wait that never sleeps or never returns is a failure, and the
  // clock is then moved far ahead to let it go.
  static int64_t WaitOnThread(int64_t last, int32_t ticks, const std::function<void()>& drive) {
    std::atomic<bool> done{false};
    std::atomic<uint32_t> waiterId{0};
    int64_t stored = last;
    std::thread waiter([&] {
      waiterId.store(pf::os::CurrentThreadId());
      WaitForNextTick(&stored, ticks);
      done.store(true);
    });
    const auto inWait = [&] {
      const uint32_t id = waiterId.load();
      return done.load() || (id != 0 && pf::os::IsThreadSleeping(id));
    };
    const bool ready = Poll(inWait);
    if (ready) drive();
    const bool returned = ready && Poll([&] { return done.load(); });
    if (!returned) {
      ADD_FAILURE() << (ready ? "the wait did not return" : "the waiter never went to sleep");
      pf::os::AdvanceClock(3'600'000'000ull);
    }
    waiter.join();
    return stored;
  }

  // Polls `holds` every millisecond for up to 10 s of real time.
  template <typename Pred>
  static bool Poll(Pred holds) {
    for (int i = 0; i < 10'000 && !holds(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return holds();
  }

 private:
  pf::ClockMode previousMode_ = pf::ClockMode::kReal;
  std::mutex mutex_;
  std::vector<std::string> debug_;
};

// ------------------------------------------------------------ tick target ---

TEST(NextTickTarget, AddsTheTicksInCountsRoundedTowardZero) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t last;
    int32_t ticks;
    int64_t frequency;
    int64_t target;
  };
  const Case cases[] = {
      {1000, 2, 10'000'000, 1000 + 333'333},  // 333,333.3 counts
      {1000, 1, 10'000'000, 1000 + 166'666},
      {-5, 1, 10'000'000, -5 + 166'666},
      {1000, 2, 1000, 1033},  // the millisecond clock
      {1000, 1, 1000, 1016},
      {1000, 0, 10'000'000, 1000},
      {1000, -1, 10'000'000, 1000 - 166'666},
      {kMax - 5, 2, 10'000'000, kMax},  // saturates, never wraps
      {1000, 2, -1, 1000},              // no frequency: no span
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextTickTarget(c.last, c.ticks, c.frequency), c.target)
        << c.last << " " << c.ticks << " " << c.frequency;
  }
}

// -------------------------------------------------- waiting on the counter ---

TEST_F(ManualClockTest, WaitReturnsAtTheFirstTimePastTheTargetAndStoresIt) {
  SystemArena system;
  ASSERT_TRUE(system.system()->HasHighResolutionTimer());
  ASSERT_EQ(GetTimeBase().frequency, 10'000'000);
  struct Case {
    int32_t ticks;
    uint64_t shortOfTargetUs;  // leaves the clock just below the target
  };
  // 166,666 and 333,333 counts; the clock moves in whole microseconds (10
  // counts), so the first time past the target is 4 or 7 counts beyond it.
  const Case cases[] = {{1, 16'666}, {2, 33'333}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    const int64_t last = pf::os::QpcNow();
    const int64_t stored = WaitOnThread(last, c.ticks, [&] {
      pf::os::AdvanceClock(c.shortOfTargetUs);
      pf::os::AdvanceClock(1);
    });
    EXPECT_EQ(stored, last + static_cast<int64_t>(c.shortOfTargetUs + 1) * 10);
    EXPECT_EQ(stored, pf::os::QpcNow());
  }
  EXPECT_TRUE(TakeDebugOutput().empty());
}

TEST_F(ManualClockTest, LateWaitReturnsAtOnceWithoutCatchingUp) {
  SystemArena system;
  struct Case {
    int64_t age;  // counts since the last frame
    int32_t ticks;
  };
  const Case cases[] = {{400'000, 2}, {333'333, 2}, {10'000'000'000, 1}, {0, 0}, {5, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    const int64_t now = pf::os::QpcNow();
    EXPECT_EQ(WaitOnThread(now - c.age, c.ticks, [] {}), now);
  }
}

TEST_F(ManualClockTest, LastTimeInTheFutureWaitsNoLongerThanTheTicks) {
  SystemArena system;
  // The fast clock: sleeps move time at once, so an uncapped wait would end
  // a day later on the clock rather than hang the test.
  pf::os::SetClockMode(pf::ClockMode::kFast);
  const int64_t before = pf::os::QpcNow();
  int64_t last = before + 1'000'000'000'000;  // a day ahead
  WaitForNextTick(&last, 1);
  EXPECT_GE(last, before + 166'666);
  EXPECT_LT(last, before + 10'000'000) << "waited past one tick";
  EXPECT_LE(last, pf::os::QpcNow());
}

TEST_F(ManualClockTest, NullRecordIsIgnored) {
  WaitForNextTick(nullptr, 2);
  EXPECT_EQ(SampleTime(static_cast<int64_t*>(nullptr)), SampleTime(GetTimeBase()));
}

// --------------------------------------------------------------- fallbacks ---

TEST_F(ManualClockTest, WithoutACounterTimeIsInMillisecondsAndReportedOnce) {
  { SystemArena rearm; SampleTime(static_cast<int64_t*>(nullptr)); }
  TakeDebugOutput();

  pf::os::SetHighResolutionAvailable(false);
  SystemArena system;
  ASSERT_FALSE(system.system()->HasHighResolutionTimer());
  EXPECT_EQ(GetTimeBase().frequency, kMillisecondTimerFrequency);
  int64_t last = 0;
  SampleTime(&last);
  EXPECT_EQ(last, static_cast<int32_t>(pf::os::Clock()));

  const int64_t stored = WaitOnThread(last, 2, [] {
    pf::os::AdvanceClock(32'999);  // 32 ms: still short of 33
    pf::os::AdvanceClock(1);
  });
  EXPECT_EQ(stored, last + 33);
  EXPECT_EQ(TakeDebugOutput(),
            std::vector<std::string>{"System does not support high resolution timers\n"});
}

TEST_F(ManualClockTest, WithoutASystemObjectTimingRunsOnMillisecondsAndIsReportedOnce) {
  { SystemArena rearm; SampleTime(static_cast<int64_t*>(nullptr)); }
  TakeDebugOutput();

  ASSERT_EQ(hxgl::GetGlobalSystem(), nullptr);
  const TimeBase base = GetTimeBase();
  EXPECT_FALSE(base.highResolution);
  EXPECT_EQ(base.frequency, kMillisecondTimerFrequency);
  int64_t last = SampleTime(static_cast<int64_t*>(nullptr));
  EXPECT_EQ(WaitOnThread(last, 1, [] { pf::os::AdvanceClock(16'000); }), last + 16);
  EXPECT_EQ(TakeDebugOutput(), std::vector<std::string>{"PCTimer class not initialised.\n"});

  // Back on the counter the report is re-armed.
  { SystemArena system; SampleTime(static_cast<int64_t*>(nullptr)); }
  SampleTime(static_cast<int64_t*>(nullptr));
  EXPECT_EQ(TakeDebugOutput(), std::vector<std::string>{"PCTimer class not initialised.\n"});
}

// ------------------------------------------------------ frame-rate globals ---

TEST(FrameRateGlobals, SetFrameRateSetsBothPairsAndCurrentOnlyTheCurrent) {
  ASSERT_TRUE(SetFrameRate(2));
  EXPECT_EQ(GetBaseTicksPerFrame(), 2);
  EXPECT_EQ(GetBaseFramesPerSecond(), 30);
  EXPECT_EQ(GetBaseFramesPerSecondF(), 30.0f);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 2);
  EXPECT_EQ(GetCurrentFramesPerSecond(), 30);
  EXPECT_EQ(GetCurrentFramesPerSecondF(), 30.0f);

  ASSERT_TRUE(SetCurrentFrameRate(1));
  EXPECT_EQ(GetCurrentTicksPerFrame(), 1);
  EXPECT_EQ(GetCurrentFramesPerSecond(), 60);
  EXPECT_EQ(GetCurrentFramesPerSecondF(), 60.0f);
  EXPECT_EQ(GetBaseTicksPerFrame(), 2);
  EXPECT_EQ(GetBaseFramesPerSecond(), 30);

  ASSERT_TRUE(SetFrameRate(7));  // 60 / 7 with an integer quotient
  EXPECT_EQ(GetBaseFramesPerSecond(), 8);
  EXPECT_EQ(GetCurrentFramesPerSecondF(), 8.0f);

  // No rate has zero or fewer ticks a frame: refused, nothing changes.
  for (int32_t ticks : {0, -1, std::numeric_limits<int32_t>::min()}) {
    EXPECT_FALSE(SetFrameRate(ticks));
    EXPECT_FALSE(SetCurrentFrameRate(ticks));
  }
  EXPECT_EQ(GetBaseTicksPerFrame(), 7);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 7);
  SetFrameRate(1);
}

}  // namespace
