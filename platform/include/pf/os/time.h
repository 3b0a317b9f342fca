#pragma once
// Time: the only source of time for the whole program.
//
// Counter ticks are 100 ns (frequency fixed at 10,000,000); millisecond
// clocks are 32-bit and wrap; file times count 100 ns since 1601-01-01 UTC.
// The clock mode (pf::Config::clock) makes time fast or manual for tests.

#include <cstdint>

#include "pf/pf.h"

namespace pf::os {

inline constexpr int64_t kQpcFrequency = 10'000'000;

int64_t QpcNow();
int64_t QpcFrequency();
// False only under the test switch SetHighResolutionAvailable(false).
bool HasQpc();

// Wall milliseconds since the process (or the last Init) started.
uint32_t Clock();
// 32-bit millisecond counters that wrap (timeGetTime, GetTickCount); both
// read the same value. They count host milliseconds since boot, moved like
// every other clock by the clock mode; SetTickStart sets where they stand.
uint32_t TimeGetTime();
uint32_t TickCount();

// Sleep(0) yields the processor. In fast mode a positive sleep returns at
// once and moves the clock; in manual mode it blocks until AdvanceClock has
// moved the clock past the wake-up time. Sleep(kInfinite) never returns.
// Every sleep is a point where a suspended pf thread stops until resumed.
void Sleep(uint32_t ms);
void SleepMicro(uint32_t us);

// FILETIME as one 64-bit count of 100 ns since 1601-01-01 00:00 UTC.
using FileTime = uint64_t;

struct SystemTime {
  uint16_t year;
  uint16_t month;      // 1..12
  uint16_t dayOfWeek;  // 0 = Sunday
  uint16_t day;        // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
static_assert(sizeof(SystemTime) == 16);

FileTime GetSystemTimeAsFileTime();
void GetSystemTime(SystemTime* out);  // UTC
void GetLocalTime(SystemTime* out);   // process time zone
bool FileTimeToSystemTime(FileTime ft, SystemTime* out);
bool SystemTimeToFileTime(const SystemTime& st, FileTime* out);
bool FileTimeToLocalFileTime(FileTime utc, FileTime* local);
// Seconds since 1970-01-01 UTC.
int64_t UnixTime();

inline constexpr FileTime kFileTimeUnixEpoch = 116'444'736'000'000'000ull;

// --- test switches (the test kit's Clock drives these) ---
// pf::Init resets all of them: real or configured mode, clocks restarted,
// high resolution available, no pinned time, default tick start.
//
// Changes the mode; the clocks go on from where they stand.
void SetClockMode(ClockMode mode);
ClockMode GetClockMode();
// Moves every clock forward by `us` microseconds (meant for the manual and
// fast modes; in real mode it adds to the offset too) and wakes sleepers and
// timed waits whose time has come.
void AdvanceClock(uint64_t us);
// True while thread `threadId` (its CurrentThreadId) is blocked in a
// manual-mode Sleep or SleepMicro: its wake-up time is fixed from then on.
// A test that moves the clock for a sleeper waits for this first, so that
// the advance cannot come before the sleep has read the clock.
bool IsThreadSleeping(uint32_t threadId);
void SetHighResolutionAvailable(bool available);
// Pins the wall clock (system time) to `ft`; it then moves only with the
// counter's progress. 0 releases the pin.
void SetFixedSystemTime(FileTime ft);
// Makes TimeGetTime and TickCount read `ms` now; they go on from there
// (tests start them just below 2^32 to check wrap-around arithmetic).
void SetTickStart(uint32_t ms);

}  // namespace pf::os
