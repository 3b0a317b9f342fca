/*
 * Computes a level that moves in a straight line between two values, worked out from the clock on
 * each call. FadeTo arms a ramp that runs at once, and Evaluate writes its value until the
 * duration drops to 0. Hold keeps the unfinished part for StartPending to run later.
 */
#include "sound/hxsl/hxsl_stream_level_ramp.h"

namespace hxsl {

bool StreamLevelRamp::Evaluate(StreamLevelRamp* ramp, uint32_t now) {
  if (ramp == nullptr || ramp->duration == 0 || ramp->startPending != 0) return false;
  // Unsigned subtraction stays right when the millisecond clock wraps between the start and now.
  const uint32_t elapsed = now - ramp->startTime;
  const float previous = ramp->current;
  if (elapsed < ramp->duration) {
    ramp->current = ramp->from + (ramp->to - ramp->from) * static_cast<float>(elapsed) / static_cast<float>(ramp->duration);
  } else {
    ramp->current = ramp->to;
    ramp->duration = 0;
  }
  return ramp->current != previous;
}

void StreamLevelRamp::Hold(StreamLevelRamp* ramp, uint32_t now) {
  if (ramp == nullptr || ramp->startPending != 0) return;
  ramp->startPending = 1;
  const uint32_t elapsed = now - ramp->startTime;
  if (elapsed < ramp->duration) {
    const float value =
        ramp->from + (ramp->to - ramp->from) * static_cast<float>(elapsed) / static_cast<float>(ramp->duration);
    ramp->from = ramp->current = value;
    // From 0 to 1 over 1000 ms, held at 400, leaves from 0.4 and 600 ms, so the slope is
    // unchanged.
    ramp->duration -= elapsed;
  } else {
    ramp->duration = 0;
    ramp->current = ramp->to;
  }
}

void StreamLevelRamp::StartPending(StreamLevelRamp* ramp, uint32_t now) {
  if (ramp == nullptr || ramp->startPending == 0) return;
  ramp->startTime = now;
  ramp->startPending = 0;
}

void StreamLevelRamp::SetNow(StreamLevelRamp* ramp, float value) {
  ramp->from = ramp->to = ramp->current = value;
  ramp->duration = 0;
}

void StreamLevelRamp::FadeTo(StreamLevelRamp* ramp, float target, uint32_t ms, uint32_t now) {
  if (ms == 0) {
    SetNow(ramp, target);
    return;
  }
  ramp->from = ramp->current;
  ramp->to = target;
  ramp->duration = ms;
  ramp->startTime = now;
  ramp->startPending = 0;
}

void StreamLevelRamp::Finish(StreamLevelRamp* ramp) {
  ramp->current = ramp->from = ramp->to;
  ramp->duration = 0;
}

}  // namespace hxsl
