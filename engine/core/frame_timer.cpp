#include "engine/core/frame_timer.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "engine/core/memory/dx9_system.h"
#include "pf/os/system.h"
#include "pf/os/time.h"

namespace {

// Which fallback was last reported, so that each is reported once when it
// begins rather than on every sample; going back to the counter re-arms it.
enum FallbackReport : int32_t { kReportedNone = 0, kReportedNoSystem = 1, kReportedNoCounter = 2 };
std::atomic<int32_t> g_reported{kReportedNone};

void ReportFallback(FallbackReport kind) {
  if (g_reported.exchange(kind, std::memory_order_relaxed) == kind) return;
  pf::os::DebugOutput(kind == kReportedNoSystem ? "PCTimer class not initialised.\n"
                                                : "System does not support high resolution timers\n");
}

struct FrameRatePair {
  std::atomic<int32_t> ticks{0};
  std::atomic<int32_t> framesPerSecond{kTicksPerSecond};
  std::atomic<float> framesPerSecondF{static_cast<float>(kTicksPerSecond)};

  void Set(int32_t n) {
    const int32_t fps = kTicksPerSecond / n;
    ticks.store(n, std::memory_order_relaxed);
    framesPerSecond.store(fps, std::memory_order_relaxed);
    framesPerSecondF.store(static_cast<float>(fps), std::memory_order_relaxed);
  }
};

FrameRatePair g_base;
FrameRatePair g_current;

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// trunc(counts x 1000 / frequency) as a sleep length; only called with
// counts > 0.
uint32_t MillisecondsOf(int64_t counts, int64_t frequency) {
  const double ms = std::trunc(static_cast<double>(counts) * 1000.0 / static_cast<double>(frequency));
  // Stay below the infinite sleep; the caller bounds the wait anyway.
  constexpr double kLongest = 0xFFFFFFFEu;
  return ms >= kLongest ? 0xFFFFFFFEu : static_cast<uint32_t>(ms);
}

}  // namespace

// ------------------------------------------------------------ time samples ---

TimeBase GetTimeBase() {
  const hxgl::CDX9System* system = hxgl::GetGlobalSystem();
  if (system == nullptr) {
    ReportFallback(kReportedNoSystem);
    return {false, kMillisecondTimerFrequency};
  }
  if (!system->HasHighResolutionTimer() || system->GetTimerFrequency() <= 0) {
    ReportFallback(kReportedNoCounter);
    return {false, kMillisecondTimerFrequency};
  }
  g_reported.store(kReportedNone, std::memory_order_relaxed);
  return {true, system->GetTimerFrequency()};
}

int64_t SampleTime(const TimeBase& base) {
  if (base.highResolution) return pf::os::QpcNow();
  // The C runtime's clock value is a signed 32-bit count, sign-extended.
  return static_cast<int64_t>(static_cast<int32_t>(pf::os::Clock()));
}

int64_t SampleTime(int64_t* record) {
  const int64_t now = SampleTime(GetTimeBase());
  if (record != nullptr) *record = now;
  return now;
}

// ---------------------------------------------------------- the frame wait ---

int64_t NextTickTarget(int64_t last, int32_t ticks, int64_t frequency) {
  const double span = std::trunc(static_cast<double>(frequency < 0 ? 0 : frequency) *
                                 static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond));
  constexpr double kLimit = 9.0e18;  // inside int64_t either way
  const int64_t counts = span >= kLimit ? static_cast<int64_t>(kLimit)
                         : span <= -kLimit ? -static_cast<int64_t>(kLimit)
                                           : static_cast<int64_t>(span);
  return SaturatingAdd(last, counts);
}

void WaitForNextTick(int64_t* last, int32_t ticks) {
  if (last == nullptr) return;
  const TimeBase base = GetTimeBase();
  int64_t now = SampleTime(base);
  int64_t target = NextTickTarget(*last, ticks, base.frequency);
  // However far in the future the record claims to be, one wait lasts at
  // most the ticks asked for from now.
  const int64_t latest = NextTickTarget(now, ticks, base.frequency);
  if (target > latest) target = latest;

  while (now < target) {
    pf::os::Sleep(MillisecondsOf(target - now, base.frequency));
    now = SampleTime(base);
  }
  *last = now;
}

// ---------------------------------------------------- the frame-rate globals ---

bool SetFrameRate(int32_t ticks) {
  if (ticks < 1) return false;
  g_base.Set(ticks);
  g_current.Set(ticks);
  return true;
}

bool SetCurrentFrameRate(int32_t ticks) {
  if (ticks < 1) return false;
  g_current.Set(ticks);
  return true;
}

int32_t GetBaseTicksPerFrame() { return g_base.ticks.load(std::memory_order_relaxed); }
int32_t GetBaseFramesPerSecond() { return g_base.framesPerSecond.load(std::memory_order_relaxed); }
float GetBaseFramesPerSecondF() { return g_base.framesPerSecondF.load(std::memory_order_relaxed); }
int32_t GetCurrentTicksPerFrame() { return g_current.ticks.load(std::memory_order_relaxed); }
int32_t GetCurrentFramesPerSecond() {
  return g_current.framesPerSecond.load(std::memory_order_relaxed);
}
float GetCurrentFramesPerSecondF() {
  return g_current.framesPerSecondF.load(std::memory_order_relaxed);
}

// ------------------------------------------------------------------ sleeps ---

void SleepYield() { pf::os::Sleep(0); }
void SleepOne() { pf::os::Sleep(1); }
