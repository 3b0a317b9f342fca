// Time: the pf clock, sleeps, system and local time, FILETIME conversions.
//
//   1. Clock state and the three modes.
//   2. Counters: QPC, Clock, timeGetTime / GetTickCount.
//   3. Sleeps.
//   4. Calendar arithmetic and FILETIME / SYSTEMTIME.
//   5. Test switches and ResetClock.
//
// Every clock derives from one nanosecond value, ClockNowNs(): monotonic
// host time plus an offset in the real and fast modes, a value that only
// AdvanceClock moves in manual mode. Switching modes keeps it continuous.
// The state is a set of atomics so that QpcNow stays lock-free; mode
// switches and pins are test set-up, made while no other thread reads.

#include "pf/os/time.h"
#include "pf/os/wait.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/os/internal.h"
#include "platform/os/wait_internal.h"

namespace pf::os {

// --- 1. Clock state ---

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerTick = 100;  // QPC and FILETIME units

int64_t HostNs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t MonotonicNs() { return HostNs(CLOCK_MONOTONIC); }

// Host wall time (Unix ns), shifted as far as fast sleeps and AdvanceClock
// have moved the pf clock reading `clockNs` away from host time.
int64_t ShiftedWallNs(int64_t clockNs) { return HostNs(CLOCK_REALTIME) + (clockNs - MonotonicNs()); }

struct ClockState {
  std::atomic<ClockMode> mode{ClockMode::kReal};
  // Real and fast modes: added to monotonic time.
  std::atomic<int64_t> offsetNs{0};
  // Manual mode: the clock itself, and the wall time (Unix ns) minus the
  // clock, fixed when manual mode began so that the wall clock stands still
  // with it.
  std::atomic<int64_t> manualNs{0};
  std::atomic<int64_t> manualWallShiftNs{0};
  // Clock() counts from here.
  std::atomic<int64_t> originNs{0};
  // Added to the millisecond counters (SetTickStart).
  std::atomic<uint32_t> tickAdjust{0};
  std::atomic<bool> hasQpc{true};
  // Pinned system time (0: none) and the clock reading when pinned.
  std::atomic<uint64_t> fixedFileTime{0};
  std::atomic<int64_t> fixedAtNs{0};
  // Serialises the writers (mode switches, pins, resets).
  std::mutex writeLock;

  ClockState() { originNs.store(MonotonicNs(), std::memory_order_relaxed); }
};

ClockState& State() {
  static ClockState state;
  return state;
}

// Under writeLock. Moves to `next`, keeping the clock continuous.
void SwitchMode(ClockState& s, ClockMode next) {
  const int64_t now = internal::ClockNowNs();
  if (next == ClockMode::kManual) {
    s.manualNs.store(now, std::memory_order_relaxed);
    s.manualWallShiftNs.store(ShiftedWallNs(now) - now, std::memory_order_relaxed);
  } else {
    s.offsetNs.store(now - MonotonicNs(), std::memory_order_relaxed);
  }
  s.mode.store(next, std::memory_order_release);
}

void AddNs(int64_t ns) {
  ClockState& s = State();
  if (s.mode.load(std::memory_order_acquire) == ClockMode::kManual) {
    s.manualNs.fetch_add(ns, std::memory_order_relaxed);
  } else {
    s.offsetNs.fetch_add(ns, std::memory_order_relaxed);
  }
}

}  // namespace

namespace internal {

int64_t ClockNowNs() {
  ClockState& s = State();
  if (s.mode.load(std::memory_order_acquire) == ClockMode::kManual) {
    return s.manualNs.load(std::memory_order_relaxed);
  }
  return MonotonicNs() + s.offsetNs.load(std::memory_order_relaxed);
}

ClockMode CurrentClockMode() { return State().mode.load(std::memory_order_acquire); }

}  // namespace internal

// --- 2. Counters ---

namespace {

uint32_t MillisecondCounter() {
  // Modular: the counter wraps every 2^32 ms, as the callers expect.
  const uint64_t ms = static_cast<uint64_t>(internal::ClockNowNs() / kNsPerMs);
  return static_cast<uint32_t>(ms) + State().tickAdjust.load(std::memory_order_relaxed);
}

}  // namespace

int64_t QpcNow() { return internal::ClockNowNs() / kNsPerTick; }
int64_t QpcFrequency() { return kQpcFrequency; }
bool HasQpc() { return State().hasQpc.load(std::memory_order_relaxed); }

uint32_t Clock() {
  const int64_t elapsed = internal::ClockNowNs() - State().originNs.load(std::memory_order_relaxed);
  return static_cast<uint32_t>(static_cast<uint64_t>(elapsed / kNsPerMs));
}

uint32_t TimeGetTime() { return MillisecondCounter(); }
uint32_t TickCount() { return MillisecondCounter(); }

// --- 3. Sleeps ---

namespace {

void HostSleepNs(int64_t ns) {
  timespec until{};
  const int64_t end = MonotonicNs() + ns;
  until.tv_sec = static_cast<time_t>(end / 1'000'000'000);
  until.tv_nsec = static_cast<decltype(until.tv_nsec)>(end % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void SleepNs(int64_t ns) {
  switch (internal::CurrentClockMode()) {
    case ClockMode::kReal:
      internal::SuspendPoint();
      HostSleepNs(ns);
      break;
    case ClockMode::kFast:
      internal::SuspendPoint();
      AddNs(ns);
      // Returning at once must still let the other threads run.
      sched_yield();
      break;
    case ClockMode::kManual:
      internal::WaitCore(nullptr, 0, false, ns);
      break;
  }
}

}  // namespace

void Sleep(uint32_t ms) {
  if (ms == 0) {
    internal::SuspendPoint();
    sched_yield();
    return;
  }
  if (ms == kInfinite) {  // never returns
    internal::WaitCore(nullptr, 0, false, internal::kNoTimeout);
    return;
  }
  SleepNs(static_cast<int64_t>(ms) * kNsPerMs);
}

void SleepMicro(uint32_t us) {
  if (us == 0) {
    Sleep(0);
    return;
  }
  SleepNs(static_cast<int64_t>(us) * 1000);
}

// --- 4. Calendar ---

namespace {

constexpr int64_t kDaysFrom1601To1970 = 134'774;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// SystemTimeToFileTime accepts years up to here, as the original did.
constexpr int kLastYear = 30827;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// era-based algorithms: 400-year eras of 146,097 days, March-based years).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719'468;
  const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const int64_t doe = z - era * 146'097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The offset of local time from UTC, in seconds, at the given moment.
int64_t LocalOffsetSeconds(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

FileTime GetSystemTimeAsFileTime() {
  ClockState& s = State();
  const uint64_t fixed = s.fixedFileTime.load(std::memory_order_relaxed);
  const int64_t now = internal::ClockNowNs();
  if (fixed != 0) {
    const int64_t moved = now - s.fixedAtNs.load(std::memory_order_relaxed);
    return fixed + static_cast<uint64_t>(FloorDiv(moved, kNsPerTick));
  }
  int64_t unixNs = 0;
  if (internal::CurrentClockMode() == ClockMode::kManual) {
    unixNs = now + s.manualWallShiftNs.load(std::memory_order_relaxed);
  } else {
    unixNs = ShiftedWallNs(now);
  }
  return kFileTimeUnixEpoch + static_cast<uint64_t>(FloorDiv(unixNs, kNsPerTick));
}

bool FileTimeToSystemTime(FileTime ft, SystemTime* out) {
  if (!out || ft > static_cast<FileTime>(INT64_MAX)) return false;
  const int64_t days = static_cast<int64_t>(ft / kTicksPerDay);
  const int64_t inDay = static_cast<int64_t>(ft % kTicksPerDay);
  int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days - kDaysFrom1601To1970, &year, &month, &day);
  const int64_t seconds = inDay / kTicksPerSecond;
  out->year = static_cast<uint16_t>(year);
  out->month = static_cast<uint16_t>(month);
  // 1601-01-01 was a Monday.
  out->dayOfWeek = static_cast<uint16_t>((days + 1) % 7);
  out->day = static_cast<uint16_t>(day);
  out->hour = static_cast<uint16_t>(seconds / 3600);
  out->minute = static_cast<uint16_t>(seconds / 60 % 60);
  out->second = static_cast<uint16_t>(seconds % 60);
  out->milliseconds = static_cast<uint16_t>(inDay % kTicksPerSecond / 10'000);
  return true;
}

bool SystemTimeToFileTime(const SystemTime& st, FileTime* out) {
  if (!out) return false;
  if (st.year < 1601 || st.year > kLastYear || st.month < 1 || st.month > 12 || st.day < 1 ||
      st.day > DaysInMonth(st.year, st.month) || st.hour > 23 || st.minute > 59 ||
      st.second > 59 || st.milliseconds > 999) {
    return false;
  }
  const int64_t days = DaysFromCivil(st.year, st.month, st.day) + kDaysFrom1601To1970;
  const int64_t seconds = days * 86'400 + st.hour * 3600 + st.minute * 60 + st.second;
  *out = static_cast<FileTime>(seconds * kTicksPerSecond + st.milliseconds * 10'000);
  return true;
}

void GetSystemTime(SystemTime* out) {
  if (!out) return;
  *out = SystemTime{};
  FileTimeToSystemTime(GetSystemTimeAsFileTime(), out);
}

void GetLocalTime(SystemTime* out) {
  if (!out) return;
  *out = SystemTime{};
  const FileTime utc = GetSystemTimeAsFileTime();
  const int64_t unixTicks = static_cast<int64_t>(utc - kFileTimeUnixEpoch);
  const int64_t offset = LocalOffsetSeconds(FloorDiv(unixTicks, kTicksPerSecond));
  FileTimeToSystemTime(utc + static_cast<uint64_t>(offset * kTicksPerSecond), out);
}

// Like the original call, this applies the offset in force now (daylight
// saving included), not the one in force at `utc`.
bool FileTimeToLocalFileTime(FileTime utc, FileTime* local) {
  if (!local || utc > static_cast<FileTime>(INT64_MAX)) return false;
  const int64_t offsetTicks = LocalOffsetSeconds(UnixTime()) * kTicksPerSecond;
  int64_t result = 0;
  if (__builtin_add_overflow(static_cast<int64_t>(utc), offsetTicks, &result) || result < 0) {
    return false;
  }
  *local = static_cast<FileTime>(result);
  return true;
}

int64_t UnixTime() {
  const int64_t ticks = static_cast<int64_t>(GetSystemTimeAsFileTime() - kFileTimeUnixEpoch);
  return FloorDiv(ticks, kTicksPerSecond);
}

// --- 5. Test switches ---

void SetClockMode(ClockMode mode) {
  ClockState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.writeLock);
    SwitchMode(s, mode);
  }
  internal::NotifyClockChanged();
}

ClockMode GetClockMode() { return internal::CurrentClockMode(); }

void AdvanceClock(uint64_t us) {
  AddNs(static_cast<int64_t>(us) * 1000);
  internal::NotifyClockChanged();
}

void SetHighResolutionAvailable(bool available) {
  State().hasQpc.store(available, std::memory_order_relaxed);
}

void SetFixedSystemTime(FileTime ft) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.writeLock);
  s.fixedAtNs.store(internal::ClockNowNs(), std::memory_order_relaxed);
  s.fixedFileTime.store(ft, std::memory_order_relaxed);
}

void SetTickStart(uint32_t ms) {
  ClockState& s = State();
  std::lock_guard<std::mutex> lock(s.writeLock);
  const uint64_t now = static_cast<uint64_t>(internal::ClockNowNs() / kNsPerMs);
  s.tickAdjust.store(ms - static_cast<uint32_t>(now), std::memory_order_relaxed);
}

namespace internal {

void ResetClock(ClockMode mode) {
  ClockState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.writeLock);
    s.offsetNs.store(0, std::memory_order_relaxed);
    s.mode.store(ClockMode::kReal, std::memory_order_release);
    s.originNs.store(MonotonicNs(), std::memory_order_relaxed);
    if (mode != ClockMode::kReal) SwitchMode(s, mode);
    s.tickAdjust.store(0, std::memory_order_relaxed);
    s.hasQpc.store(true, std::memory_order_relaxed);
    s.fixedFileTime.store(0, std::memory_order_relaxed);
    s.fixedAtNs.store(0, std::memory_order_relaxed);
  }
  // localtime_r reads TZ only when the zone is (re)loaded.
  tzset();
  NotifyClockChanged();
}

}  // namespace internal

}  // namespace pf::os
