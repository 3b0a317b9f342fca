/*
 * Steps a gust cycle and a slow turn of the wind direction, leaving the results in strength and
 * direction. Each Update first pulls the gust strength into the current band, then runs one state
 * of calm, rise, hold and fall, then moves the turn on. Rise and fall share one phase angle, while
 * calm and hold share stateTime, so each change of state has to leave the next one the right start
 * values. Parameters and targets may change in mid-gust, as Update reads them afresh.
 */
#include "engine/scene/nature/wind_gust_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/fast_trig.h"
#include "engine/effect/effect_random.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// calm + (1 + sin(phase - pi/2)) (gust - calm) / 2: calm at phase 0, the
// gust at pi, calm again at 2 pi.
float Swell(float calm, float gust, float phase) {
  return calm + (1.0f + hxgl::FastSin(phase - kPi * 0.5f)) * (gust - calm) * 0.5f;
}

// A phase step of dt over a phase of `length` seconds; a phase of no
// length ends at once (dt = 0 too).
float PhaseStep(float dt, float length) { return length > 0.0f ? dt * kPi / length : 2.0f * kPi; }

// False for a zero, infinite or NaN length, with *out left as it was; w is dropped either way.
bool Normalised(const hxgl::S_VECTOR4& v, hxgl::S_VECTOR4* out) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  *out = {v.x / length, v.y / length, v.z / length, 0.0f};
  return true;
}

}  // namespace

void WindGustState::SetGustParameters(float base, float range, float rise, float fall, float hold, float calm,
                                      float pauseBaseSeconds, float pauseRangeSeconds) {
  baseStrength = base;
  strengthRange = range;
  riseTime = rise;
  fallTime = fall;
  holdTime = hold;
  calmStrength = calm;
  pauseBase = pauseBaseSeconds;
  pauseRange = pauseRangeSeconds;
  // With base 10 and range 4 the weakest gust is 8, so a calm of 9 becomes 8 and a calm of 5
  // stays.
  const float weakest = base - range * 0.5f;
  if (!(weakest > calmStrength)) {
    calmStrength = weakest;
  } else if (calmStrength < 0.0f) {
    calmStrength = 0.0f;
  }
}

void WindGustState::SetDirection(const hxgl::S_VECTOR4& to, float duration) {
  hxgl::S_VECTOR4 unit;
  // A rejected target leaves a running turn untouched, its elapsed time included.
  if (!Normalised(to, &unit)) return;
  targetDirection = unit;
  if (duration <= 0.0f) {
    direction = targetDirection;
    turnDuration = 0.0f;
  } else {
    turnDuration = duration;
  }
  turnElapsed = 0.0f;
}

bool WindGustState::Update(float dt) {
  frameTime = dt;
  totalTime += dt;
  const float half = strengthRange * 0.5f;
  // Brings a gust under way into a band changed since it was drawn. The max keeps the bounds in
  // order for a negative range, which std::clamp requires.
  gustStrength = std::clamp(gustStrength, baseStrength - half, std::max(baseStrength - half, baseStrength + half));
  switch (state) {
    case WIND_CALM:
      strength = calmStrength;
      stateTime += dt;
      if (stateTime > pause) {
        state = WIND_RISING;
        // The draw is centred on the base: base 10, range 4 and a draw of 0.25 give 11.
        gustStrength = baseStrength + (0.5f - hxgl::EffectRandom01()) * strengthRange;
        phase = 0.0f;
      }
      break;
    case WIND_RISING:
      phase += PhaseStep(dt, riseTime);
      if (phase > kPi) {
        state = WIND_HOLDING;
        // Drops the overshoot, so this step's Swell yields the full gust and the fall starts from
        // exactly pi.
        phase = kPi;
        stateTime = 0.0f;
      }
      strength = Swell(calmStrength, gustStrength, phase);
      break;
    case WIND_HOLDING:
      stateTime += dt;
      if (holdTime < stateTime) {
        state = WIND_FALLING;
        stateTime = 0.0f;
      }
      strength = gustStrength;
      break;
    case WIND_FALLING:
      phase += PhaseStep(dt, fallTime);
      if (phase > 2.0f * kPi) {
        state = WIND_CALM;
        pause = pauseBase + (0.5f - hxgl::EffectRandom01()) * pauseRange;
        // Back to 0 before Swell runs, so the last step of the fall already gives the calm
        // strength.
        phase = 0.0f;
        stateTime = 0.0f;
      }
      strength = Swell(calmStrength, gustStrength, phase);
      break;
    default:
      break;
  }
  if (strength < 0.0f) strength = 0.0f;

  if (turnDuration > 0.0f && turnElapsed < turnDuration) {
    turnElapsed = std::min(turnElapsed + dt, turnDuration);
    if (turnElapsed >= turnDuration) {
      // The last step lands on the target itself, not on a rounding of it.
      direction = targetDirection;
    } else {
      // The blend starts from the direction already turned, not from where the turn began. With
      // quarter steps t is 0.25, 0.5, 0.75, and 0.75, 0.375, then about 0.09 of the way is left
      // before normalising.
      const float t = turnElapsed / turnDuration;
      const hxgl::S_VECTOR4 mixed{direction.x + (targetDirection.x - direction.x) * t,
                                  direction.y + (targetDirection.y - direction.y) * t,
                                  direction.z + (targetDirection.z - direction.z) * t,
                                  direction.w + (targetDirection.w - direction.w) * t};
      if (!Normalised(mixed, &direction)) direction = mixed;
    }
  }
  return true;
}
