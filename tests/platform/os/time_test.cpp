/*
 * Checks the pf clocks in real, manual and fast mode, the sleeps and timed waits that depend on
 * them, and the conversions between file time, calendar fields and local time. Clock mode, tick
 * start and pinned system time are shared by all threads, so the fixture resets them around each
 * test that uses it. For blocking calls, a Runner thread blocks while the test thread moves the
 * clock, and the test first makes sure that the block has begun. AdvanceClock counts in
 * microseconds, QpcNow and file times in 100 ns ticks, and the internal wait in nanoseconds.
 */
#include "pf/os/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>

#include "pf/os/sync.h"
#include "pf/os/wait.h"
#include "platform/os/wait_internal.h"
#include "tests/platform/os/thread_helpers.h"

namespace pf::os {
namespace {

using test::RealClockTest;
using test::Runner;
using test::SpinUntil;

// A counter at 10 MHz and a file time both have ticks of 100 ns, so this one factor serves for
// both.
constexpr int64_t kTicksPerMs = 10'000;

using TimeTest = RealClockTest;

// --- counters ---

TEST_F(TimeTest, CounterRunsAtTheFixedFrequencyAndNeverGoesBack) {
  EXPECT_EQ(QpcFrequency(), 10'000'000);
  EXPECT_TRUE(HasQpc());
  int64_t last = QpcNow();
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = QpcNow();
    // Two reads may fall into the same tick, so equal values are allowed.
    ASSERT_GE(now, last);
    last = now;
  }
  // A real sleep never ends early.
  Sleep(2);
  EXPECT_GE(QpcNow() - last, 2 * kTicksPerMs);

  // The switch changes only what HasQpc reports; the frequency stays the same.
  SetHighResolutionAvailable(false);
  EXPECT_FALSE(HasQpc());
  EXPECT_EQ(QpcFrequency(), 10'000'000);
}

TEST_F(TimeTest, ManualClockMovesOnlyWithAdvance) {
  // A full reset is used instead of SetClockMode because the next line needs Clock to start from
  // 0.
  internal::ResetClock(ClockMode::kManual);
  EXPECT_EQ(Clock(), 0u);
  const int64_t qpc = QpcNow();
  const uint32_t ticks = TimeGetTime();
  const FileTime wall = GetSystemTimeAsFileTime();

  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(QpcNow(), qpc);
  EXPECT_EQ(TimeGetTime(), ticks);
  EXPECT_EQ(GetSystemTimeAsFileTime(), wall);

  // 1'500'000 microseconds are 1500 ms, or 15'000'000 ticks. Every clock below must move by the
  // same span, each in its own unit.
  AdvanceClock(1'500'000);
  EXPECT_EQ(QpcNow() - qpc, 1500 * kTicksPerMs);
  EXPECT_EQ(TimeGetTime() - ticks, 1500u);
  // The baseline comes from TimeGetTime, so this also shows that both calls read the same
  // millisecond counter.
  EXPECT_EQ(TickCount() - ticks, 1500u);
  EXPECT_EQ(Clock(), 1500u);
  EXPECT_EQ(GetSystemTimeAsFileTime() - wall, 1500u * kTicksPerMs);
}

TEST_F(TimeTest, MillisecondCountersWrapAround) {
  SetClockMode(ClockMode::kManual);
  // This start lies 5 ms before the 32-bit wrap. Advancing by 10 ms uses up those 5 and leaves the
  // counter at 5.
  SetTickStart(0xFFFFFFFBu);
  const uint32_t before = TimeGetTime();
  EXPECT_EQ(before, 0xFFFFFFFBu);
  EXPECT_EQ(TickCount(), 0xFFFFFFFBu);
  AdvanceClock(10'000);
  EXPECT_EQ(TimeGetTime(), 5u);
  // Unsigned subtraction works modulo 2^32, so 5 - 0xFFFFFFFB is still the true 10 ms.
  EXPECT_EQ(static_cast<uint32_t>(TimeGetTime() - before), 10u);
}

TEST_F(TimeTest, ModeSwitchesKeepTheCounterContinuous) {
  const ClockMode modes[] = {ClockMode::kManual, ClockMode::kFast, ClockMode::kManual,
                             ClockMode::kReal,   ClockMode::kFast, ClockMode::kReal};
  int64_t last = QpcNow();
  for (ClockMode mode : modes) {
    SetClockMode(mode);
    EXPECT_EQ(GetClockMode(), mode);
    AdvanceClock(1000);
    const int64_t now = QpcNow();
    // The previous value was read in the previous mode, so a switch that set the counter back
    // would show here. 1000 microseconds are 10'000 ticks; real and fast mode may add host time on
    // top.
    EXPECT_GE(now - last, 1000 * 10) << static_cast<int>(mode);
    last = now;
  }
}

TEST_F(TimeTest, FastSleepReturnsAtOnceAndMovesEveryClock) {
  SetClockMode(ClockMode::kFast);
  const int64_t qpc = QpcNow();
  const uint32_t ticks = TimeGetTime();
  const uint32_t clock = Clock();
  const FileTime wall = GetSystemTimeAsFileTime();
  // 100 minutes of sleeping; a sleep that really slept would hit the test
  // time-out long before the end.
  for (int i = 0; i < 100; ++i) Sleep(60'000);
  SleepMicro(250);

  // 100 sleeps of 60'000 ms make 6'000'000 ms, and the 250 microseconds add 2'500 ticks.
  const int64_t slept = 6'000'000 * kTicksPerMs + 2'500;
  // Host time passes as well, so the clocks moved at least that far; the
  // upper bounds only say that the sleeps did not wait for real.
  const int64_t slack = 60'000 * kTicksPerMs;
  EXPECT_GE(QpcNow() - qpc, slept);
  EXPECT_LT(QpcNow() - qpc, slept + slack);
  EXPECT_GE(TimeGetTime() - ticks, 6'000'000u);
  // This is the same 60-second slack, in milliseconds: 6'000'000 + 60'000.
  EXPECT_LT(TimeGetTime() - ticks, 6'060'000u);
  EXPECT_GE(Clock() - clock, 6'000'000u);
  EXPECT_GE(static_cast<int64_t>(GetSystemTimeAsFileTime() - wall), slept);
}

// --- manual clock: sleepers and timed waits ---

struct ManualCase {
  const char* name;
  // Blocks for 100 ms of pf time; returns the wait result (0 for a sleep).
  uint32_t (*block)(CEvent* never);
  // The test also reads this as a marker: 0 means a sleep, which is detected through
  // IsThreadSleeping, while the waits are detected through the event's waiter count.
  uint32_t expected;
};

// The lambdas capture nothing, since block is a plain function pointer; the event therefore comes
// in as an argument.
const ManualCase kManualCases[] = {
    {"Sleep", [](CEvent*) -> uint32_t { Sleep(100); return 0; }, 0},
    {"SleepMicro", [](CEvent*) -> uint32_t { SleepMicro(100'000); return 0; }, 0},
    {"WaitOne", [](CEvent* e) { return WaitOne(e, 100); }, kWaitTimeout},
    {"WaitMany",
     [](CEvent* e) {
       CWaitable* list[] = {e};
       return WaitMany(list, 1, false, 100);
     },
     kWaitTimeout},
};

class ManualClockBlockTest : public RealClockTest,
                             public ::testing::WithParamInterface<ManualCase> {};

TEST_P(ManualClockBlockTest, EndsOnlyWhenAdvancePassesTheDeadline) {
  SetClockMode(ClockMode::kManual);
  CEvent never(true, false);
  // -1 stands for not reached yet, which the polling below relies on.
  std::atomic<int64_t> before{-1}, after{-1};
  std::atomic<uint32_t> result{0xDEAD};
  std::atomic<uint32_t> id{0};
  const ManualCase& c = GetParam();
  Runner runner([&] {
    id = CurrentThreadId();
    before = QpcNow();
    result = c.block(&never);
    after = QpcNow();
    return 0u;
  });
  ASSERT_TRUE(SpinUntil([&] { return before >= 0; }));
  // Only a sleep shows as sleeping, and only once it has blocked.
  const bool sleep = c.expected == 0;
  if (sleep) {
    // The body stores before ahead of the blocking call, so that value does not prove that the
    // thread sleeps. Moving the clock too soon would let the sleep begin at a later time and push
    // its deadline out.
    ASSERT_TRUE(SpinUntil([&] { return IsThreadSleeping(id); }));
  } else {
    ASSERT_TRUE(SpinUntil([&] { return never.Waiters() == 1; }));
    EXPECT_FALSE(IsThreadSleeping(id));
  }
  EXPECT_FALSE(IsThreadSleeping(CurrentThreadId()));

  // Host time alone never ends it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(runner.Thread()->Wait(0), kWaitTimeout);
  // Nor does pf time short of the deadline.
  for (int i = 0; i < 9; ++i) {
    // Nine steps of 10 ms bring the clock to 90 ms of the 100, so each check must still find the
    // thread blocked.
    AdvanceClock(10'000);
    EXPECT_EQ(runner.Thread()->Wait(0), kWaitTimeout) << "after " << (i + 1) * 10 << " ms";
  }
  // Past it, the sleeper wakes (the bound only guards against a hang).
  for (int i = 0; i < 100'000 && runner.Thread()->Wait(0) != kWaitObject0; ++i) {
    // Small steps with a yield let the woken thread run and end. The clock keeps moving until that
    // end is seen, so it may go past the deadline.
    AdvanceClock(1000);
    std::this_thread::yield();
  }
  ASSERT_TRUE(runner.Join());
  EXPECT_FALSE(IsThreadSleeping(id));
  EXPECT_EQ(result.load(), c.expected);
  // Only a lower bound holds: a thread woken at 100 ms may read the clock after the loop has moved
  // it on, at 103 ms for instance.
  EXPECT_GE(after - before, 100 * kTicksPerMs);
}

// Each test takes its suffix from the case name. Googletest needs these suffixes to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, ManualClockBlockTest, ::testing::ValuesIn(kManualCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The manual clock is never advanced here, so the 100 ms cannot run out and only the signal can
// end the wait.
TEST_F(TimeTest, ManualTimedWaitEndsAtOnceWhenSignalled) {
  SetClockMode(ClockMode::kManual);
  CEvent event(false, false);
  std::atomic<uint32_t> result{0xDEAD};
  Runner runner([&] {
    result = WaitOne(&event, 100);
    return 0u;
  });
  ASSERT_TRUE(SpinUntil([&] { return event.Waiters() == 1; }));
  event.Set();
  ASSERT_TRUE(runner.Join());
  EXPECT_EQ(result.load(), kWaitObject0);
}

// A wait with a fixed end keeps it when the clock moves before the waiter
// blocks: the end neither restarts from the moment of blocking nor is missed
// when it has passed already.
TEST_F(TimeTest, ManualWaitUntilKeepsItsEndAcrossAStepBeforeBlocking) {
  SetClockMode(ClockMode::kManual);
  CEvent never(true, false);
  CWaitable* list[] = {&never};
  const int64_t start = internal::ClockNowNs();
  // The end equals the current time and so counts as reached. The wait must return at once, since
  // nobody would move the clock for it.
  EXPECT_EQ(internal::WaitCoreUntil(list, 1, false, start), kWaitTimeout);

  AdvanceClock(29'000);  // before the waiter runs
  std::atomic<uint32_t> result{0xDEAD};
  Runner runner([&] {
    result = internal::WaitCoreUntil(list, 1, false, start + 30'000'000);
    return 0u;
  });
  ASSERT_TRUE(SpinUntil([&] { return never.Waiters() == 1; }));
  EXPECT_EQ(runner.Thread()->Wait(0), kWaitTimeout);
  // The end is 30 ms after start and 29 ms have gone, so this last millisecond reaches it exactly.
  // A wait that counted 30 ms from the moment of blocking would need 59 ms and fail the Join.
  AdvanceClock(1000);
  ASSERT_TRUE(runner.Join());
  EXPECT_EQ(result.load(), kWaitTimeout);
}

// --- calendar ---

SystemTime Make(uint16_t y, uint16_t mo, uint16_t dow, uint16_t d, uint16_t h = 0,
                uint16_t mi = 0, uint16_t s = 0, uint16_t ms = 0) {
  // The arguments follow the field order of SystemTime, with the day of week between the month and
  // the day.
  return SystemTime{y, mo, dow, d, h, mi, s, ms};
}

// Compares field by field, so that a failure names the field that differs.
void ExpectSame(const SystemTime& a, const SystemTime& b) {
  EXPECT_EQ(a.year, b.year);
  EXPECT_EQ(a.month, b.month);
  EXPECT_EQ(a.dayOfWeek, b.dayOfWeek);
  EXPECT_EQ(a.day, b.day);
  EXPECT_EQ(a.hour, b.hour);
  EXPECT_EQ(a.minute, b.minute);
  EXPECT_EQ(a.second, b.second);
  EXPECT_EQ(a.milliseconds, b.milliseconds);
}

struct DateCase {
  FileTime ft;
  SystemTime st;
};

// Expected values from an independent calendar; day of week 0 = Sunday.
const DateCase kDates[] = {
    {0, Make(1601, 1, 1, 1)},
    {315'359'999'990'000, Make(1601, 12, 1, 31, 23, 59, 59, 999)},
    {kFileTimeUnixEpoch, Make(1970, 1, 4, 1)},
    {94'405'824'000'000'000, Make(1900, 3, 4, 1)},
    {125'963'012'967'890'000, Make(2000, 2, 2, 29, 12, 34, 56, 789)},
    {157'519'512'000'010'000, Make(2100, 2, 0, 28, 6, 0, 0, 1)},
    {133'594'528'890'100'000, Make(2024, 5, 1, 6, 7, 8, 9, 10)},
    {9'223'149'887'999'990'000ull, Make(30827, 12, 5, 31, 23, 59, 59, 999)},
};

TEST(TimeCalendarTest, FileTimeAndSystemTimeRoundTrip) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(c.ft);
    SystemTime st{};
    ASSERT_TRUE(FileTimeToSystemTime(c.ft, &st));
    ExpectSame(st, c.st);
    // The first date expects 0, so the variable starts at another value to show that the result
    // was really written.
    FileTime ft = 1;
    ASSERT_TRUE(SystemTimeToFileTime(c.st, &ft));
    EXPECT_EQ(ft, c.ft);
    // Below a millisecond is cut off, not rounded.
    ASSERT_TRUE(FileTimeToSystemTime(c.ft + 9'999, &st));
    // 9'999 ticks are the largest remainder that still belongs to the same millisecond; one more
    // would change the fields.
    ExpectSame(st, c.st);
  }
}

TEST(TimeCalendarTest, DayOfWeekIsIgnoredOnInput) {
  // 1 January 1970 was a Thursday, day 4, so the 6 given here contradicts the date on purpose.
  SystemTime st = Make(1970, 1, 6, 1);
  FileTime ft = 0;
  ASSERT_TRUE(SystemTimeToFileTime(st, &ft));
  EXPECT_EQ(ft, kFileTimeUnixEpoch);
}

TEST(TimeCalendarTest, InvalidFieldsAreRefused) {
  // The years lie just outside the accepted 1601 to 30827. 1900 has no 29 February because a
  // century year is a leap year only when divisible by 400; 2000 is one, so its first bad day is
  // the 30th.
  const SystemTime bad[] = {
      Make(1600, 12, 0, 31), Make(30828, 1, 0, 1),  Make(2000, 0, 0, 1),
      Make(2000, 13, 0, 1),  Make(2000, 1, 0, 0),   Make(2000, 1, 0, 32),
      Make(1900, 2, 0, 29),  Make(2000, 2, 0, 30),  Make(2023, 2, 0, 29),
      Make(2000, 4, 0, 31),  Make(2000, 1, 0, 1, 24), Make(2000, 1, 0, 1, 0, 60),
      Make(2000, 1, 0, 1, 0, 0, 60), Make(2000, 1, 0, 1, 0, 0, 0, 1000),
  };
  for (const SystemTime& st : bad) {
    FileTime ft = 12345;
    EXPECT_FALSE(SystemTimeToFileTime(st, &ft))
        << st.year << "-" << st.month << "-" << st.day << " " << st.hour << ":" << st.minute
        << ":" << st.second << "." << st.milliseconds;
    // A refused date must leave the output as it was.
    EXPECT_EQ(ft, 12345u);
  }
  SystemTime st{};
  // This is the first value with the top bit set, a little above the last date in kDates.
  EXPECT_FALSE(FileTimeToSystemTime(0x8000'0000'0000'0000ull, &st));
}

// --- system and local time ---

// Sets TZ for one test and puts the previous value back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // The text is copied because the setenv below may invalidate the pointer from getenv.
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    // The C library has to be told to read TZ again, both here and after the restore.
    tzset();
  }
  ~ZoneGuard() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Tells a TZ that was set from one that was not, so the destructor knows whether to restore it
  // or remove it.
  bool had_ = false;
  std::string old_;
};

constexpr FileTime kPinned = 133'594'528'890'100'000;  // 2024-05-06 07:08:09.010 UTC

TEST_F(TimeTest, PinnedSystemTimeMovesWithTheClock) {
  ZoneGuard zone("UTC0");
  SetClockMode(ClockMode::kManual);
  SetFixedSystemTime(kPinned);
  EXPECT_EQ(GetSystemTimeAsFileTime(), kPinned);
  // The pinned time less kFileTimeUnixEpoch is 17'149'792'890'100'000 ticks, or 1'714'979'289.01
  // seconds, and the fraction is cut off.
  EXPECT_EQ(UnixTime(), 1'714'979'289);
  SystemTime st{};
  GetSystemTime(&st);
  ExpectSame(st, Make(2024, 5, 1, 6, 7, 8, 9, 10));

  AdvanceClock(2'000'000);
  EXPECT_EQ(GetSystemTimeAsFileTime(), kPinned + 2'000 * kTicksPerMs);
  EXPECT_EQ(UnixTime(), 1'714'979'291);
  SystemTime local{};
  GetLocalTime(&local);
  // The zone is UTC0, so local time equals system time: second 9 plus the 2 seconds advanced gives
  // 11.
  ExpectSame(local, Make(2024, 5, 1, 6, 7, 8, 11, 10));

  // Zero removes the pin. The check after it holds on a host whose date is later than the pinned
  // one.
  SetFixedSystemTime(0);
  EXPECT_GT(UnixTime(), 1'714'979'291);  // host time again
}

TEST_F(TimeTest, LocalTimeUsesTheProcessZone) {
  struct Case {
    const char* zone;
    int hours;
    SystemTime local;
  };
  // POSIX zone strings count hours west of UTC, so JST-9 is 9 hours ahead and the hours field has
  // the opposite sign. XYZ+11 takes 07:08 back to 20:08 on the day before, Sunday the 5th.
  const Case cases[] = {
      {"UTC0", 0, Make(2024, 5, 1, 6, 7, 8, 9, 10)},
      {"JST-9", 9, Make(2024, 5, 1, 6, 16, 8, 9, 10)},
      {"EST5", -5, Make(2024, 5, 1, 6, 2, 8, 9, 10)},
      {"XYZ+11", -11, Make(2024, 5, 0, 5, 20, 8, 9, 10)},
  };
  SetClockMode(ClockMode::kManual);
  SetFixedSystemTime(kPinned);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // The guard lives for one round, so TZ is restored before the next case sets its own.
    ZoneGuard zone(c.zone);
    FileTime local = 0;
    ASSERT_TRUE(FileTimeToLocalFileTime(kPinned, &local));
    // West of UTC the unsigned difference wraps, and the cast turns it back into a negative
    // offset.
    EXPECT_EQ(static_cast<int64_t>(local - kPinned), c.hours * 3600 * 1000 * kTicksPerMs);
    SystemTime st{};
    GetLocalTime(&st);
    ExpectSame(st, c.local);
    // Only western zones move file time 0 backwards; an eastern zone would give a valid later
    // time.
    if (c.hours < 0) {
      // Before 1601 there is no file time.
      EXPECT_FALSE(FileTimeToLocalFileTime(0, &local));
    }
  }
}

}  // namespace
}  // namespace pf::os
