#pragma once
// The stream channels' linear ramp (StreamLevelRamp): the master, volume,
// pitch, pause and group-level ramps of a stream channel and the in-memory
// stream manager's master. It follows the sound-effect scheduler's linear
// fade ramp (duration, start, from, to, current, start pending; evaluate and
// hold alike). Times are milliseconds of the platform clock (timeGetTime).

#include <cstdint>

namespace hxsl {

struct StreamLevelRamp {
  uint32_t duration = 0;  // ms, 0 = not running
  uint32_t startTime = 0;
  float from = 1.0f;
  float to = 1.0f;
  float current = 1.0f;
  uint8_t startPending = 1;

  // Advances to `now`; nothing while not running or while the start is
  // pending. True when the value changed.
  static bool Evaluate(StreamLevelRamp* ramp, uint32_t now);
  // Freezes a running ramp at `now`: the rest of it runs from the next
  // start.
  static void Hold(StreamLevelRamp* ramp, uint32_t now);
  // Starts a pending ramp at `now`.
  static void StartPending(StreamLevelRamp* ramp, uint32_t now);
  // Holds `value` at once (from, to and current).
  static void SetNow(StreamLevelRamp* ramp, float value);
  // Runs from the current value to `target` over `ms` (at once for 0),
  // starting at `now`.
  static void FadeTo(StreamLevelRamp* ramp, float target, uint32_t ms, uint32_t now);
  // Ends a running ramp at its target.
  static void Finish(StreamLevelRamp* ramp);
};

}  // namespace hxsl
