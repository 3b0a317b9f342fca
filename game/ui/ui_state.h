#pragma once
// The state numbering that the message windows, the indicators and the
// shared UI records share, and their animation lengths in ticks of 1/60 s.

#include <cstdint>

#include "engine/core/frame_timer.h"

inline constexpr int32_t kUiHidden = 0;
inline constexpr int32_t kUiOpening = 1;
inline constexpr int32_t kUiClosing = 2;
inline constexpr int32_t kUiShown = 3;

inline constexpr int32_t kUiOpenTicks = 12;
inline constexpr int32_t kUiCloseTicks = 8;
inline constexpr int32_t kUiBlinkTicks = 120;

// The ticks one step of a screen advances its timers by: the frame's ticks
// (1, or 2 at 30 frames per second), at least 1 before the rate is set.
inline int32_t GetStepTicks() {
  const int32_t ticks = GetCurrentTicksPerFrame();
  return ticks > 0 ? ticks : 1;
}

// A looping phase of `period` ticks moved on by one step of the screen.
// The interval is reduced first, so no interval overflows the sum.
inline int32_t StepPhase(int32_t phase, int32_t period) { return (phase + GetStepTicks() % period) % period; }

// States 1, 2, 5, 6, 8 and 9 move; 3, 4 and 7 (and 0) are settled.
constexpr bool IsUiInTransition(int32_t state) {
  return state == 1 || state == 2 || state == 5 || state == 6 || state == 8 || state == 9;
}

// One opening/closing step of a record with the shared numbering: opening
// reaches shown after 12 ticks, closing reaches hidden after 8. Returns true
// when the record became hidden in this step.
inline bool StepUiOpenClose(int32_t* state, int32_t* counter, int32_t ticks) {
  if (*state == kUiOpening) {
    *counter += ticks;
    if (*counter >= kUiOpenTicks) *state = kUiShown;
  } else if (*state == kUiClosing) {
    *counter += ticks;
    if (*counter >= kUiCloseTicks) {
      *state = kUiHidden;
      return true;
    }
  }
  return false;
}

// Open (show, instant) of the windows with the settings contract: whatever
// the state was, shown or hidden at once when instant, else opening or
// closing; the counter restarts.
inline void OpenUiRecord(int32_t* state, int32_t* counter, bool show, bool instant) {
  if (show) {
    *state = instant ? kUiShown : kUiOpening;
  } else {
    *state = instant ? kUiHidden : kUiClosing;
  }
  *counter = 0;
}

// "Show" as the speaker panel and the indicators do it: at once shown, else
// opening unless it is shown already; the counter restarts.
inline void ShowUiRecord(int32_t* state, int32_t* counter, bool immediate) {
  *counter = 0;
  if (immediate) {
    *state = kUiShown;
  } else if (*state != kUiShown) {
    *state = kUiOpening;
  }
}
