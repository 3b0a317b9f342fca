/*
 * Computes a float property over time from up to seven coefficients, with one table row per curve
 * kind. Ramps depend on t alone, so they are written unscaled and multiplied by the scale
 * afterwards. Approaches step on from the previous result by dt, so they are written with scaled
 * levels and run with a scale of 1 for the plain form. The activity tests look at the unscaled
 * coefficients and report whether a curve still moves or ends at a level above the epsilon.
 */
#include "engine/effect/param_curve.h"

namespace hxgl {

namespace {

float Clamp01(float x) {
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  return x;
}

// Expects u within 0..1, hence the clamp at its callers: 0.25 gives 0.15625, but 1.5 would fall
// back to 0.
float Smooth(float u) { return (3.0f - 2.0f * u) * u * u; }

// An implicit step: with a positive rate it closes in on the target without overshooting, however
// long h is. From 0 towards 10 at rate 1, h = 1 gives 5 and h = 9 gives 9.
float Approach(float v, float target, float rate, float h) { return target + (v - target) / (rate * h + 1.0f); }

// The delayed start of an approach phase that begins at T0 from L0. True
// when the phase has not begun by t: the result is then L0. Otherwise `v`
// is the value the phase starts this step from and `h` the part of the
// step it covers.
bool DelayedStart(float prev, float t, float dt, float t0, float l0, float* v, float* h) {
  // With t0 = 1 and dt = 0.1: at t = 0.9 the phase has not begun; at t = 1.04 it starts from l0
  // and covers 0.04; at t = 1.2 it goes on from prev over the whole 0.1.
  const float s = t - t0;
  if (dt >= s) {
    *v = l0;
    // h stays unset on this path, so callers must return before using it.
    if (s <= 0.0f) return true;
    *h = s;
  } else {
    *v = prev;
    *h = dt;
  }
  return false;
}

// True while the level is above the epsilon: 0.01 gives true, while 0.001 and negative levels give
// false.
bool Faded(float level) { return static_cast<double>(level) > ParamCurveEpsilon; }
// In single precision like every other step of a curve: the settling time
// decides the very step in which a particle may die.
bool Settling(float start, float rate, float t) {
  // A phase that starts at 1 with rate 4 counts as moving until t = 3.
  return start + static_cast<float>(ParamCurveSettleFactor) / rate > t;
}

// The ramp kinds: levels scale with the result.
float LinearRamp(const ParamCurve* c, float, float t, float) { return c->C + c->D * Clamp01(c->B * t + c->A); }
float SmoothRamp(const ParamCurve* c, float, float t, float) {
  return c->C + c->D * Smooth(Clamp01(c->B * t + c->A));
}
float TwoLinearRamps(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Clamp01(c->B * t + c->A) + c->G * Clamp01(c->D * t + c->C);
}
float LinearAndSmoothRamps(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Clamp01(c->B * t + c->A) + c->G * Smooth(Clamp01(c->D * t + c->C));
}
float SmoothAndLinearRamps(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Smooth(Clamp01(c->B * t + c->A)) + c->G * Clamp01(c->D * t + c->C);
}
float TwoSmoothRamps(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Smooth(Clamp01(c->B * t + c->A)) + c->G * Smooth(Clamp01(c->D * t + c->C));
}

template <float (*Kind)(const ParamCurve*, float, float, float)>
float ScaledRamp(const ParamCurve* c, float prev, float t, float scale, float dt) {
  return Kind(c, prev, t, dt) * scale;
}

// The approach kinds: every level is scaled before use, prev is not.
float DelayedApproach(const ParamCurve* c, float prev, float t, float scale, float dt) {
  // prev is the last result and so already scaled; scaling it again would compound the factor on
  // every step.
  float v, h;
  if (DelayedStart(prev, t, dt, c->A, c->C * scale, &v, &h)) return c->C * scale;
  return Approach(v, c->D * scale, c->B, h);
}

template <bool kSmooth>
float RampThenApproach(const ParamCurve* c, float prev, float t, float scale, float dt) {
  const float u = Clamp01(c->B * t + c->A);
  // The start level is the ramp's value at the current t. If the ramp is still running when the
  // approach begins, the approach leaves from wherever the ramp stands in that step.
  const float l0 = (c->E + c->F * (kSmooth ? Smooth(u) : u)) * scale;
  float v, h;
  if (DelayedStart(prev, t, dt, c->C, l0, &v, &h)) return l0;
  return Approach(v, c->G * scale, c->D, h);
}

template <bool kSmooth>
float ApproachThenRamp(const ParamCurve* c, float prev, float t, float scale, float dt) {
  float v, h;
  if (DelayedStart(prev, t, dt, c->A, c->E * scale, &v, &h)) return c->E * scale;
  const float l = c->D * t + c->C;
  // Until the ramp begins, the approach supplies the value. From then on prev is ignored and the
  // result is computed from F upwards, so the two join smoothly when the approach has settled at
  // F.
  if (l <= 0.0f) return Approach(v, c->F * scale, c->B, h);
  const float u = l < 1.0f ? l : 1.0f;
  return (c->F + c->G * (kSmooth ? Smooth(u) : u)) * scale;
}

float TwoApproaches(const ParamCurve* c, float prev, float t, float scale, float dt) {
  float v, h;
  if (DelayedStart(prev, t, dt, c->A, c->E * scale, &v, &h)) return c->E * scale;
  // s2 is the time since the second approach began. With h = 0.1 and s2 = 0.04, the first approach
  // steps over 0.1 and the second goes on from its result over 0.04; once s2 exceeds h, only the
  // second runs.
  const float s2 = t - c->C;
  if (h >= s2) {
    v = Approach(v, c->F * scale, c->B, h);
    if (s2 <= 0.0f) return v;
    h = s2;
  }
  return Approach(v, c->G * scale, c->D, h);
}

float LinearRampThenApproach(const ParamCurve* c, float prev, float t, float scale, float dt) {
  return RampThenApproach<false>(c, prev, t, scale, dt);
}
float SmoothRampThenApproach(const ParamCurve* c, float prev, float t, float scale, float dt) {
  return RampThenApproach<true>(c, prev, t, scale, dt);
}
float ApproachThenLinearRamp(const ParamCurve* c, float prev, float t, float scale, float dt) {
  return ApproachThenRamp<false>(c, prev, t, scale, dt);
}
float ApproachThenSmoothRamp(const ParamCurve* c, float prev, float t, float scale, float dt) {
  return ApproachThenRamp<true>(c, prev, t, scale, dt);
}

template <float (*Kind)(const ParamCurve*, float, float, float, float)>
float UnscaledApproach(const ParamCurve* c, float prev, float t, float dt) {
  return Kind(c, prev, t, 1.0f, dt);
}

// C + D is the level at the ramp's end. A curve ending above the epsilon stays active for good,
// while one ramping from 1 to 0 becomes inactive when its ramp completes.
bool ActiveFirstRamp(const ParamCurve* c, float t) { return c->B * t + c->A < 1.0f || Faded(c->C + c->D); }
bool ActiveSecondRamp(const ParamCurve* c, float t) { return c->D * t + c->C < 1.0f || Faded(c->E + c->F + c->G); }
bool ActiveFirstApproach(const ParamCurve* c, float t) { return Settling(c->A, c->B, t) || Faded(c->D); }
bool ActiveSecondApproach(const ParamCurve* c, float t) { return Settling(c->C, c->D, t) || Faded(c->G); }

// No kind keeps state between Begin and End.
void NoHook(ParamCurve*) {}

}  // namespace

// Rows in the order of PARAM_CURVE_KIND_ID.
const ParamCurveRow ParamCurveTable[kParamCurveKinds] = {
    {LinearRamp, ScaledRamp<LinearRamp>, ActiveFirstRamp, NoHook, NoHook},
    {UnscaledApproach<DelayedApproach>, DelayedApproach, ActiveFirstApproach, NoHook, NoHook},
    {SmoothRamp, ScaledRamp<SmoothRamp>, ActiveFirstRamp, NoHook, NoHook},
    {TwoLinearRamps, ScaledRamp<TwoLinearRamps>, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<LinearRampThenApproach>, LinearRampThenApproach, ActiveSecondApproach, NoHook, NoHook},
    {LinearAndSmoothRamps, ScaledRamp<LinearAndSmoothRamps>, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<ApproachThenLinearRamp>, ApproachThenLinearRamp, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<TwoApproaches>, TwoApproaches, ActiveSecondApproach, NoHook, NoHook},
    {UnscaledApproach<ApproachThenSmoothRamp>, ApproachThenSmoothRamp, ActiveSecondRamp, NoHook, NoHook},
    {SmoothAndLinearRamps, ScaledRamp<SmoothAndLinearRamps>, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<SmoothRampThenApproach>, SmoothRampThenApproach, ActiveSecondApproach, NoHook, NoHook},
    {TwoSmoothRamps, ScaledRamp<TwoSmoothRamps>, ActiveSecondRamp, NoHook, NoHook},
};

}  // namespace hxgl
