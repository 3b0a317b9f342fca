#include "engine/effect/param_curve.h"

namespace hxgl {

namespace {

float Clamp01(float x) {
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  return x;
}

float Smooth(float u) { return (3.0f - 2.0f * u) * u * u; }

float Approach(float v, float target, float rate, float h) { return target + (v - target) / (rate * h + 1.0f); }

// The delayed start of an approach phase that begins at T0 from L0. True
// when the phase has not begun by t: the result is then L0. Otherwise `v`
// is the value the phase starts this step from and `h` the part of the
// step it covers.
bool DelayedStart(float prev, float t, float dt, float t0, float l0, float* v, float* h) {
  const float s = t - t0;
  if (dt >= s) {
    *v = l0;
    if (s <= 0.0f) return true;
    *h = s;
  } else {
    *v = prev;
    *h = dt;
  }
  return false;
}

bool Faded(float level) { return static_cast<double>(level) > ParamCurveEpsilon; }
// In single precision like every other step of a curve: the settling time
// decides the very step in which a particle may die.
bool Settling(float start, float rate, float t) {
  return start + static_cast<float>(ParamCurveSettleFactor) / rate > t;
}

// The ramp kinds: levels scale with the result.
float Ramp0(const ParamCurve* c, float, float t, float) { return c->C + c->D * Clamp01(c->B * t + c->A); }
float Ramp2(const ParamCurve* c, float, float t, float) { return c->C + c->D * Smooth(Clamp01(c->B * t + c->A)); }
float Ramp3(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Clamp01(c->B * t + c->A) + c->G * Clamp01(c->D * t + c->C);
}
float Ramp5(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Clamp01(c->B * t + c->A) + c->G * Smooth(Clamp01(c->D * t + c->C));
}
float Ramp9(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Smooth(Clamp01(c->B * t + c->A)) + c->G * Clamp01(c->D * t + c->C);
}
float Ramp11(const ParamCurve* c, float, float t, float) {
  return c->E + c->F * Smooth(Clamp01(c->B * t + c->A)) + c->G * Smooth(Clamp01(c->D * t + c->C));
}

template <float (*Kind)(const ParamCurve*, float, float, float)>
float ScaledRamp(const ParamCurve* c, float prev, float t, float scale, float dt) {
  return Kind(c, prev, t, dt) * scale;
}

// The approach kinds: every level is scaled before use, prev is not.
float Approach1(const ParamCurve* c, float prev, float t, float scale, float dt) {
  float v, h;
  if (DelayedStart(prev, t, dt, c->A, c->C * scale, &v, &h)) return c->C * scale;
  return Approach(v, c->D * scale, c->B, h);
}

template <bool kSmooth>
float Approach4(const ParamCurve* c, float prev, float t, float scale, float dt) {
  const float u = Clamp01(c->B * t + c->A);
  const float l0 = (c->E + c->F * (kSmooth ? Smooth(u) : u)) * scale;
  float v, h;
  if (DelayedStart(prev, t, dt, c->C, l0, &v, &h)) return l0;
  return Approach(v, c->G * scale, c->D, h);
}

template <bool kSmooth>
float Approach6(const ParamCurve* c, float prev, float t, float scale, float dt) {
  float v, h;
  if (DelayedStart(prev, t, dt, c->A, c->E * scale, &v, &h)) return c->E * scale;
  const float l = c->D * t + c->C;
  if (l <= 0.0f) return Approach(v, c->F * scale, c->B, h);
  const float u = l < 1.0f ? l : 1.0f;
  return (c->F + c->G * (kSmooth ? Smooth(u) : u)) * scale;
}

float Approach7(const ParamCurve* c, float prev, float t, float scale, float dt) {
  float v, h;
  if (DelayedStart(prev, t, dt, c->A, c->E * scale, &v, &h)) return c->E * scale;
  const float s2 = t - c->C;
  if (h >= s2) {
    v = Approach(v, c->F * scale, c->B, h);
    if (s2 <= 0.0f) return v;
    h = s2;
  }
  return Approach(v, c->G * scale, c->D, h);
}

template <float (*Kind)(const ParamCurve*, float, float, float, float)>
float UnscaledApproach(const ParamCurve* c, float prev, float t, float dt) {
  return Kind(c, prev, t, 1.0f, dt);
}

bool ActiveFirstRamp(const ParamCurve* c, float t) { return c->B * t + c->A < 1.0f || Faded(c->C + c->D); }
bool ActiveSecondRamp(const ParamCurve* c, float t) { return c->D * t + c->C < 1.0f || Faded(c->E + c->F + c->G); }
bool ActiveFirstApproach(const ParamCurve* c, float t) { return Settling(c->A, c->B, t) || Faded(c->D); }
bool ActiveSecondApproach(const ParamCurve* c, float t) { return Settling(c->C, c->D, t) || Faded(c->G); }

// No kind keeps state between Begin and End.
void NoHook(ParamCurve*) {}

}  // namespace

const ParamCurveRow ParamCurveTable[kParamCurveKinds] = {
    {Ramp0, ScaledRamp<Ramp0>, ActiveFirstRamp, NoHook, NoHook},
    {UnscaledApproach<Approach1>, Approach1, ActiveFirstApproach, NoHook, NoHook},
    {Ramp2, ScaledRamp<Ramp2>, ActiveFirstRamp, NoHook, NoHook},
    {Ramp3, ScaledRamp<Ramp3>, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<Approach4<false>>, Approach4<false>, ActiveSecondApproach, NoHook, NoHook},
    {Ramp5, ScaledRamp<Ramp5>, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<Approach6<false>>, Approach6<false>, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<Approach7>, Approach7, ActiveSecondApproach, NoHook, NoHook},
    {UnscaledApproach<Approach6<true>>, Approach6<true>, ActiveSecondRamp, NoHook, NoHook},
    {Ramp9, ScaledRamp<Ramp9>, ActiveSecondRamp, NoHook, NoHook},
    {UnscaledApproach<Approach4<true>>, Approach4<true>, ActiveSecondApproach, NoHook, NoHook},
    {Ramp11, ScaledRamp<Ramp11>, ActiveSecondRamp, NoHook, NoHook},
};

}  // namespace hxgl
