#pragma once
// The game's time base and frame pacing: a clock of 1/60-second ticks, where
// a frame lasts one tick at 60 frames per second or two at 30.
//
// Sections: time samples, the frame wait, the frame-rate globals, sleeps.
//
// A time sample is a signed 64-bit count. When the system object has a
// high-resolution timer it is the performance counter and the system
// object's frequency gives counts per second; otherwise it is the wall
// millisecond clock sign-extended from 32 bits, with frequency 1000. Timing
// before the system object exists (or after it is gone) runs on the
// millisecond clock too, so the frame loop keeps its pace either way; both
// fallbacks are reported once to the debugger output when they begin.

#include <cstdint>

inline constexpr int32_t kTicksPerSecond = 60;
// Counts per second of the millisecond clock used without a counter.
inline constexpr int64_t kMillisecondTimerFrequency = 1000;

// ------------------------------------------------------------ time samples ---

// Which clock the time samples come from at this moment.
struct TimeBase {
  bool highResolution;
  int64_t frequency;  // counts per second, always above 0
};
TimeBase GetTimeBase();

// The current sample of `base`'s clock.
int64_t SampleTime(const TimeBase& base);
// The current sample, also stored at `record` when it is not null (the start
// or the end field of a profile sample, or a frame's last-time word).
int64_t SampleTime(int64_t* record);

// ---------------------------------------------------------- the frame wait ---

// last + trunc(frequency x ticks / 60), computed in floating point; saturates
// instead of wrapping for absurd inputs.
int64_t NextTickTarget(int64_t last, int32_t ticks, int64_t frequency);

// Waits until *last + ticks/60 s and stores the time actually reached (not
// the target) in *last. It sleeps whole milliseconds and then yields with
// Sleep(0) until the target passes. A target already passed returns at once
// and stores now: lost time is not caught up. A last time lying in the future
// (a damaged record, or the millisecond clock wrapping) never makes it wait
// longer than the ticks asked for. A null record is ignored.
void WaitForNextTick(int64_t* last, int32_t ticks);

// ---------------------------------------------------- the frame-rate globals ---
//
// Two pairs, each ticks per frame with frames per second as an integer and a
// float: the base pair (the configured rate) and the current pair (what the
// frame step waits for; some screens change it for a while and restore it
// from the base pair). Ticks are 0 and frames per second 60 until set. They
// are read from the stepping thread and the main thread, so each value is a
// relaxed atomic.

// Base and current ticks := ticks, frames per second := 60 / ticks (integer
// division) and its float copy. False, changing nothing, for ticks below 1.
bool SetFrameRate(int32_t ticks);
// The same for the current pair only.
bool SetCurrentFrameRate(int32_t ticks);

int32_t GetBaseTicksPerFrame();
int32_t GetBaseFramesPerSecond();
float GetBaseFramesPerSecondF();
int32_t GetCurrentTicksPerFrame();
int32_t GetCurrentFramesPerSecond();
float GetCurrentFramesPerSecondF();

// ------------------------------------------------------------------ sleeps ---

void SleepYield();  // Sleep(0)
void SleepOne();    // Sleep(1)
