#pragma once
// The library's linear fade ramp (SeFadeRamp): the master volumes and the
// stream channels' volume, pitch, pause and group-level ramps. Times are
// milliseconds of the platform clock (timeGetTime).

#include <cstdint>

namespace hxsl {

struct SeFadeRamp {
  uint32_t duration = 0;  // ms, 0 = not running
  uint32_t startTime = 0;
  float from = 1.0f;
  float to = 1.0f;
  float current = 1.0f;
  uint8_t startPending = 1;

  // Advances to `now`; nothing while not running or while the start is
  // pending. True when the value changed.
  static bool Evaluate(SeFadeRamp* ramp, uint32_t now);
  // Freezes a running ramp at `now`: the rest of it runs from the next
  // start.
  static void Hold(SeFadeRamp* ramp, uint32_t now);
  // Starts a pending ramp at `now`.
  static void StartPending(SeFadeRamp* ramp, uint32_t now);
  // Holds `value` at once (from, to and current).
  static void SetNow(SeFadeRamp* ramp, float value);
  // Runs from the current value to `target` over `ms` (at once for 0),
  // starting at `now`.
  static void FadeTo(SeFadeRamp* ramp, float target, uint32_t ms, uint32_t now);
  // Ends a running ramp at its target.
  static void Finish(SeFadeRamp* ramp);
};

}  // namespace hxsl
