#pragma once
// A view's fade timers: six timers with alpha values, used by the mini-map
// layers.

#include <cstdint>

#include "game/ui/prim_sprt.h"

inline constexpr int32_t kFadeTimerCount = 6;
inline constexpr int32_t kFadeTimerTicks = 150;

struct FadeTimers {
  CPrimSprt prims[kFadeTimerCount];
  uint8_t splitView = 0;
  int32_t words[2] = {0, -1};
  int32_t ticks[kFadeTimerCount] = {};
  uint8_t alpha[kFadeTimerCount] = {};
  uint8_t on[kFadeTimerCount] = {};
};

// Both words 0 and -1, the six timers 150 ticks and opaque, the primitives
// hidden.
inline void ResetFadeTimers(FadeTimers* timers) {
  if (timers == nullptr) return;
  timers->words[0] = 0;
  timers->words[1] = -1;
  for (int32_t i = 0; i < kFadeTimerCount; ++i) {
    timers->ticks[i] = kFadeTimerTicks;
    timers->alpha[i] = 255;
    timers->on[i] = 1;
    timers->prims[i].SetHidden(true);
  }
}
