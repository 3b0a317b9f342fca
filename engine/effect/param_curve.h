#pragma once
// ParamCurve: a small record of the effect data that drives one float
// property over a particle's life. Twelve kinds, each a closed formula of
// clamped ramps and exponential approaches; a curve is evaluated from the
// property's previous value, so the approaches need no other history.
//
// The owner selects the row of ParamCurveTable by the kind word on every
// call; the record stores no row.

#include <cstddef>
#include <cstdint>

#include "engine/effect/effect_node.h"

namespace hxgl {

struct ParamCurve {
  EffectNodeHeader header;  // kind 0..11; begun kept by the owner
  float A, B, C, D, E, F, G;
};
static_assert(sizeof(ParamCurve) == 44);
static_assert(offsetof(ParamCurve, A) == 16);
static_assert(offsetof(ParamCurve, G) == 40);

// Ten thousand times the single-precision epsilon: a final level at most
// this counts as faded out.
inline constexpr double ParamCurveEpsilon = 0.0011920928955078125;
// An approach counts as settled this many 1/rate time units after it began.
inline constexpr double ParamCurveSettleFactor = 8.0;

inline constexpr uint32_t kParamCurveKinds = 12;

enum PARAM_CURVE_KIND_ID : int32_t {
  PARAM_CURVE_LINEAR_RAMP,
  PARAM_CURVE_DELAYED_APPROACH,
  PARAM_CURVE_SMOOTH_RAMP,
  PARAM_CURVE_TWO_LINEAR_RAMPS,
  PARAM_CURVE_LINEAR_RAMP_THEN_APPROACH,
  PARAM_CURVE_LINEAR_AND_SMOOTH_RAMPS,
  PARAM_CURVE_APPROACH_THEN_LINEAR_RAMP,
  PARAM_CURVE_TWO_APPROACHES,
  PARAM_CURVE_APPROACH_THEN_SMOOTH_RAMP,
  PARAM_CURVE_SMOOTH_AND_LINEAR_RAMPS,
  PARAM_CURVE_SMOOTH_RAMP_THEN_APPROACH,
  PARAM_CURVE_TWO_SMOOTH_RAMPS,
};
// One table row per kind.
static_assert(PARAM_CURVE_TWO_SMOOTH_RAMPS + 1 == kParamCurveKinds);

struct ParamCurveRow {
  float (*Evaluate)(const ParamCurve* curve, float prev, float t, float dt);
  float (*EvaluateScaled)(const ParamCurve* curve, float prev, float t, float scale, float dt);
  bool (*IsActive)(const ParamCurve* curve, float t);
  void (*Begin)(ParamCurve* curve);
  void (*End)(ParamCurve* curve);
};

extern const ParamCurveRow ParamCurveTable[kParamCurveKinds];

inline const ParamCurveRow& CurveRow(const ParamCurve* curve) { return ParamCurveTable[curve->header.kind]; }

}  // namespace hxgl
