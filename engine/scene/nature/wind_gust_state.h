#pragma once
// WindGustState: the stage's wind. A small state machine makes gusts:
// calm, a smooth rise to a random strength, a hold, a smooth fall and a
// random pause; the direction turns gradually to a new target. The stage
// steps it once a frame; CWind and GrassWindParams take their values from
// it. Gust strengths and pauses are drawn from the effect system's shared
// generator.

#include <cstdint>

#include "engine/core/math/vector4.h"

enum WIND_GUST_STATE_ID : int32_t { WIND_CALM = 0, WIND_RISING = 1, WIND_HOLDING = 2, WIND_FALLING = 3 };

struct WindGustState {
  // Copies the eight values, then keeps the calm strength at or below the
  // weakest gust (base - range/2) and, when it is below that, not below 0.
  void SetGustParameters(float base, float range, float rise, float fall, float hold, float calm, float pauseBase,
                         float pauseRange);
  // Turns towards `direction` (normalised, w 0) over `duration` seconds;
  // 0 or less turns at once. A zero vector keeps the current target.
  void SetDirection(const hxgl::S_VECTOR4& direction, float duration);
  // Steps the gusts and the turn by dt seconds. Returns true.
  bool Update(float dt);

  // --- fields, in order ---
  float baseStrength = 0.0f;
  float strengthRange = 0.0f;
  float riseTime = 0.0f;
  float fallTime = 0.0f;
  float holdTime = 0.0f;
  float calmStrength = 0.0f;
  float pauseBase = 0.0f;
  float pauseRange = 0.0f;
  float phase = 0.0f;      // radians: rise 0..pi, fall pi..2 pi
  float stateTime = 0.0f;  // seconds in calm or hold
  float pause = 0.0f;
  float gustStrength = 0.0f;
  float strength = 0.0f;   // output, never below 0
  float frameTime = 0.0f;
  float turnDuration = 0.0f;
  float turnElapsed = 0.0f;
  float totalTime = 0.0f;
  hxgl::S_VECTOR4 direction{1.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 targetDirection{1.0f, 0.0f, 0.0f, 0.0f};
  int32_t state = WIND_CALM;

  // The strongest gust the parameters allow (base + range/2).
  float StrongestGust() const { return baseStrength + strengthRange * 0.5f; }
};
