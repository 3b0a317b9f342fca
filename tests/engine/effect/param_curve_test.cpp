#include "engine/effect/param_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace hxgl {
namespace {

ParamCurve CurveOfKind(int32_t kind, float a, float b, float c, float d, float e = 0, float f = 0, float g = 0) {
  ParamCurve curve{};
  curve.header.kind = kind;
  curve.A = a, curve.B = b, curve.C = c, curve.D = d, curve.E = e, curve.F = f, curve.G = g;
  return curve;
}
float CurveEval(const ParamCurve& c, float prev, float t, float dt) { return CurveRow(&c).Evaluate(&c, prev, t, dt); }
bool CurveActive(const ParamCurve& c, float t) { return CurveRow(&c).IsActive(&c, t); }

TEST(ParamCurveTest, DelayedApproachStartsAtItsLevelAndApproachesOnlyPastTheStart) {
  // Kind 1: start A = 1 at level C = 5, towards D = 0 at rate B = 2.
  const ParamCurve curve = CurveOfKind(1, 1.0f, 2.0f, 5.0f, 0.0f);
  EXPECT_FLOAT_EQ(CurveEval(curve, 123.0f, 0.5f, 0.1f), 5.0f);  // before A: C whatever prev
  EXPECT_FLOAT_EQ(CurveEval(curve, -7.0f, 1.0f, 0.5f), 5.0f);   // s = 0: not started
  // The step from 0.75 to 1.25 crosses A: from C over 0.25 only.
  EXPECT_FLOAT_EQ(CurveEval(curve, 99.0f, 1.25f, 0.5f), 5.0f / (2.0f * 0.25f + 1.0f));
  // Started earlier: the previous value over the whole step.
  EXPECT_FLOAT_EQ(CurveEval(curve, 2.0f, 3.0f, 0.5f), 2.0f / (2.0f * 0.5f + 1.0f));
}

TEST(ParamCurveTest, RateZeroKeepsTheValueAndStaysActive) {
  const ParamCurve curve = CurveOfKind(1, 0.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(CurveEval(curve, 0.7f, 10.0f, 0.5f), 0.7f);
  EXPECT_TRUE(CurveActive(curve, 1e30f));
}

TEST(ParamCurveTest, LinearRampWithoutSlopeAndAlphaRampActivity) {
  // B = 0: C + D clamp01(A) at every time.
  const ParamCurve flat = CurveOfKind(0, 0.25f, 0.0f, 1.0f, 2.0f);
  for (float t : {0.0f, 5.0f, 100.0f}) EXPECT_FLOAT_EQ(CurveEval(flat, 0.0f, t, 0.1f), 1.5f);
  EXPECT_TRUE(CurveActive(flat, 100.0f));
  // Alpha from 1 to 0 over t = 0..0.5 (B = 2, A = 0): inactive exactly when
  // B t + A reaches 1.
  const ParamCurve alpha = CurveOfKind(0, 0.0f, 2.0f, 1.0f, -1.0f);
  EXPECT_FLOAT_EQ(CurveEval(alpha, 0.0f, 0.25f, 0.1f), 0.5f);
  EXPECT_TRUE(CurveActive(alpha, 0.49f));
  EXPECT_FALSE(CurveActive(alpha, 0.5f));
}

TEST(ParamCurveTest, TwoApproachesPastTheSecondStartApplyOnlyTheSecond) {
  // Kind 7: first towards F = 10 from A = 0 at rate B = 1, second towards
  // G = 0 from C = 1 at rate D = 3.
  const ParamCurve curve = CurveOfKind(7, 0.0f, 1.0f, 1.0f, 3.0f, 0.0f, 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(CurveEval(curve, 4.0f, 2.0f, 0.5f), 4.0f / (3.0f * 0.5f + 1.0f));
  // The step that contains C: the first approach, then the second over t - C.
  const float first = 10.0f + (2.0f - 10.0f) / (1.0f * 0.5f + 1.0f);
  EXPECT_FLOAT_EQ(CurveEval(curve, 2.0f, 1.25f, 0.5f), first / (3.0f * 0.25f + 1.0f));
}

TEST(ParamCurveTest, EvaluateScaledScalesLevelsNotThePreviousValue) {
  const ParamCurve ramp = CurveOfKind(0, 0.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(CurveRow(&ramp).EvaluateScaled(&ramp, 9.0f, 0.5f, 3.0f, 0.1f), 4.5f);
  // Kind 1 after its start: prev 2 approaches D x scale = 8 at rate 1 over 1.
  const ParamCurve approach = CurveOfKind(1, 0.0f, 1.0f, 1.0f, 4.0f);
  EXPECT_FLOAT_EQ(CurveRow(&approach).EvaluateScaled(&approach, 2.0f, 5.0f, 2.0f, 1.0f), 8.0f + (2.0f - 8.0f) / 2.0f);
}

TEST(ParamCurveTest, EveryRampKindReachesItsFinalLevelAndReportsFadeOut) {
  struct Case {
    int32_t kind;
    float final;
  };
  // A = 0, B = 1, C = 0, D = 1: both ramps end at t = 1; E, F, G = 0, 1, -1.
  for (const Case& c : {Case{3, 0.0f}, Case{5, 0.0f}, Case{9, 0.0f}, Case{11, 0.0f}}) {
    const ParamCurve curve = CurveOfKind(c.kind, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f);
    EXPECT_FLOAT_EQ(CurveEval(curve, 0.0f, 2.0f, 0.1f), c.final) << c.kind;
    EXPECT_FLOAT_EQ(CurveEval(curve, 0.0f, 0.0f, 0.1f), 0.0f) << c.kind;
    EXPECT_TRUE(CurveActive(curve, 0.5f)) << c.kind;
    EXPECT_FALSE(CurveActive(curve, 1.0f)) << c.kind;
  }
  // Smoothstep of 0.5 is 0.5; of 0.25 is 0.15625.
  const ParamCurve smooth = CurveOfKind(2, 0.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(CurveEval(smooth, 0.0f, 0.25f, 0.1f), 0.15625f);
}

struct CurveCase {
  const char* name;
  int32_t kind;
  float a, b, c, d, e, f, g;
  float prev, t, dt;
  float value;
  bool active;
};

void ExpectCurveCases(std::span<const CurveCase> cases) {
  for (const CurveCase& c : cases) {
    const ParamCurve curve = CurveOfKind(c.kind, c.a, c.b, c.c, c.d, c.e, c.f, c.g);
    EXPECT_FLOAT_EQ(CurveEval(curve, c.prev, c.t, c.dt), c.value) << c.name;
    EXPECT_EQ(CurveActive(curve, c.t), c.active) << c.name;
  }
}

// One shape per parameter set, read before the range, inside it, at its
// end and beyond it. Ramps: A = 0, B = 0.5 runs 0..2 (kinds 0, 2); the
// first ramp 0..1 and the second 1..2 (kinds 3, 5, 9, 11) with levels
// E 0.5, F 2, G -2.5, so the final level is 0 and the curve fades out.
TEST(ParamCurveTest, RampKindsBeforeInsideAtTheEndAndBeyondTheirRange) {
  const CurveCase cases[] = {
      {"linear before", 0, 0, 0.5f, 1, 3, 0, 0, 0, 9, -1.0f, 0.1f, 1.0f, true},
      {"linear middle", 0, 0, 0.5f, 1, 3, 0, 0, 0, 9, 1.0f, 0.1f, 2.5f, true},
      {"linear end", 0, 0, 0.5f, 1, 3, 0, 0, 0, 9, 2.0f, 0.1f, 4.0f, true},
      {"linear beyond", 0, 0, 0.5f, 1, 3, 0, 0, 0, 9, 5.0f, 0.1f, 4.0f, true},
      {"smooth before", 2, 0, 0.5f, 1, 3, 0, 0, 0, 9, -1.0f, 0.1f, 1.0f, true},
      {"smooth quarter", 2, 0, 0.5f, 1, 3, 0, 0, 0, 9, 0.5f, 0.1f, 1.46875f, true},
      {"smooth middle", 2, 0, 0.5f, 1, 3, 0, 0, 0, 9, 1.0f, 0.1f, 2.5f, true},
      {"smooth beyond", 2, 0, 0.5f, 1, 3, 0, 0, 0, 9, 3.0f, 0.1f, 4.0f, true},
      {"two linear before", 3, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, -1.0f, 0.1f, 0.5f, true},
      {"two linear first half", 3, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 0.5f, 0.1f, 1.5f, true},
      {"two linear between", 3, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 1.0f, 0.1f, 2.5f, true},
      {"two linear second half", 3, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 1.5f, 0.1f, 1.25f, true},
      {"two linear end", 3, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 2.0f, 0.1f, 0.0f, false},
      {"two linear beyond", 3, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 3.0f, 0.1f, 0.0f, false},
      {"linear, smooth: first half", 5, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 0.5f, 0.1f, 1.5f, true},
      {"linear, smooth: second quarter", 5, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 1.25f, 0.1f, 2.109375f, true},
      {"linear, smooth: end", 5, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 2.0f, 0.1f, 0.0f, false},
      {"smooth, linear: first quarter", 9, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 0.25f, 0.1f, 0.8125f, true},
      {"smooth, linear: second quarter", 9, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 1.25f, 0.1f, 1.875f, true},
      {"smooth, linear: beyond", 9, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 4.0f, 0.1f, 0.0f, false},
      {"two smooth: first quarter", 11, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 0.25f, 0.1f, 0.8125f, true},
      {"two smooth: second quarter", 11, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 1.25f, 0.1f, 2.109375f, true},
      {"two smooth: end", 11, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 2.0f, 0.1f, 0.0f, false},
  };
  ExpectCurveCases(cases);
}

// The approach kinds step from the previous value; each case is one step
// of dt ending at t. Every final level is 0, so activity ends with the
// settling time (start + 8 / rate), except for kinds 6 and 8, whose test
// sums E, F and G although their final level is F + G.
TEST(ParamCurveTest, ApproachKindsStepFromThePreviousValueAndSettle) {
  const CurveCase cases[] = {
      // Kind 1: from 4 at t = 1 towards 0 at rate 2; settled at 5.
      {"delayed: before", 1, 1, 2, 4, 0, 0, 0, 0, 9, 0.5f, 0.5f, 4.0f, true},
      {"delayed: step over the start", 1, 1, 2, 4, 0, 0, 0, 0, 9, 1.25f, 0.5f, 4.0f / 1.5f, true},
      {"delayed: running", 1, 1, 2, 4, 0, 0, 0, 0, 2, 3.0f, 0.5f, 1.0f, true},
      {"delayed: settled", 1, 1, 2, 4, 0, 0, 0, 0, 1, 5.0f, 0.5f, 0.5f, false},
      // Kind 4: ramp 1 + 3 x (0..1) over t 0..1, then from t = 2 towards 0
      // at rate 4; settled at 4.
      {"ramp, approach: before", 4, 0, 1, 2, 4, 1, 3, 0, 9, -1.0f, 0.5f, 1.0f, true},
      {"ramp, approach: ramp middle", 4, 0, 1, 2, 4, 1, 3, 0, 9, 0.5f, 0.1f, 2.5f, true},
      {"ramp, approach: ramp end", 4, 0, 1, 2, 4, 1, 3, 0, 9, 1.5f, 0.1f, 4.0f, true},
      {"ramp, approach: step over the start", 4, 0, 1, 2, 4, 1, 3, 0, 9, 2.25f, 0.5f, 2.0f, true},
      {"ramp, approach: running", 4, 0, 1, 2, 4, 1, 3, 0, 2, 3.0f, 0.5f, 2.0f / 3.0f, true},
      {"ramp, approach: settled", 4, 0, 1, 2, 4, 1, 3, 0, 1, 4.0f, 0.5f, 1.0f / 3.0f, false},
      {"smooth, approach: ramp quarter", 10, 0, 1, 2, 4, 1, 3, 0, 9, 0.25f, 0.1f, 1.46875f, true},
      {"smooth, approach: ramp middle", 10, 0, 1, 2, 4, 1, 3, 0, 9, 0.5f, 0.1f, 2.5f, true},
      {"smooth, approach: step over the start", 10, 0, 1, 2, 4, 1, 3, 0, 9, 2.25f, 0.5f, 2.0f, true},
      {"smooth, approach: settled", 10, 0, 1, 2, 4, 1, 3, 0, 1, 4.0f, 0.5f, 1.0f / 3.0f, false},
      // Kind 6: from 4 at t = 0 towards 2 at rate 1, then from t = 2 the
      // ramp 2 - 2 x (0..1) up to t = 3.
      {"approach, ramp: before", 6, 0, 1, -2, 1, 4, 2, -2, 9, -0.5f, 0.5f, 4.0f, true},
      {"approach, ramp: step over the start", 6, 0, 1, -2, 1, 4, 2, -2, 9, 0.5f, 0.5f, 2.0f + 2.0f / 1.5f, true},
      {"approach, ramp: running", 6, 0, 1, -2, 1, 4, 2, -2, 3, 1.5f, 0.5f, 2.0f + 1.0f / 1.5f, true},
      {"approach, ramp: ramp middle", 6, 0, 1, -2, 1, 4, 2, -2, 9, 2.5f, 0.5f, 1.0f, true},
      {"approach, ramp: ramp end", 6, 0, 1, -2, 1, 4, 2, -2, 9, 3.0f, 0.5f, 0.0f, true},
      {"approach, ramp: beyond", 6, 0, 1, -2, 1, 4, 2, -2, 9, 4.0f, 0.5f, 0.0f, true},
      {"approach, smooth: ramp quarter", 8, 0, 1, -2, 1, 4, 2, -2, 9, 2.25f, 0.5f, 1.6875f, true},
      {"approach, smooth: ramp middle", 8, 0, 1, -2, 1, 4, 2, -2, 9, 2.5f, 0.5f, 1.0f, true},
      {"approach, smooth: beyond", 8, 0, 1, -2, 1, 4, 2, -2, 9, 4.0f, 0.5f, 0.0f, true},
      // Kind 7: from 4 at t = 0 towards 2 at rate 1, then from t = 2
      // towards 0 at rate 3; settled at 2 + 8 / 3.
      {"two approaches: before", 7, 0, 1, 2, 3, 4, 2, 0, 9, -1.0f, 0.5f, 4.0f, true},
      {"two approaches: first start", 7, 0, 1, 2, 3, 4, 2, 0, 9, 0.5f, 0.5f, 2.0f + 2.0f / 1.5f, true},
      {"two approaches: first running", 7, 0, 1, 2, 3, 4, 2, 0, 3, 1.5f, 0.5f, 2.0f + 1.0f / 1.5f, true},
      // The step over the second start runs the first approach over the
      // whole step, then the second over the part past its start.
      {"two approaches: second start", 7, 0, 1, 2, 3, 4, 2, 0, 2.5f, 2.25f, 0.5f, (2.0f + 0.5f / 1.5f) / 1.75f,
       true},
      {"two approaches: second running", 7, 0, 1, 2, 3, 4, 2, 0, 1, 3.0f, 0.5f, 0.4f, true},
      {"two approaches: settled", 7, 0, 1, 2, 3, 4, 2, 0, 0.4f, 5.0f, 0.5f, 0.16f, false},
  };
  ExpectCurveCases(cases);
}

// Scale 2: the ramp kinds double their result; the approach kinds double
// every level they start from or approach, but not the previous value.
TEST(ParamCurveTest, EvaluateScaledDoublesEveryLevelOfEachKind) {
  const CurveCase cases[] = {
      {"two linear", 3, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 1.5f, 0.1f, 2.5f, true},
      {"smooth, linear", 9, 0, 1, -1, 1, 0.5f, 2, -2.5f, 9, 0.25f, 0.1f, 1.625f, true},
      {"ramp, approach: ramp", 4, 0, 1, 2, 4, 1, 3, 1, 9, 0.5f, 0.1f, 5.0f, true},
      {"ramp, approach: approach", 4, 0, 1, 2, 4, 1, 3, 1, 5, 3.0f, 0.5f, 2.0f + 3.0f / 3.0f, true},
      {"smooth, approach: ramp", 10, 0, 1, 2, 4, 1, 3, 1, 9, 0.25f, 0.1f, 2.9375f, true},
      {"approach, ramp: before", 6, 0, 1, -2, 1, 4, 2, -2, 9, -0.5f, 0.5f, 8.0f, true},
      {"approach, ramp: approach", 6, 0, 1, -2, 1, 4, 2, -2, 3, 1.5f, 0.5f, 4.0f - 1.0f / 1.5f, true},
      {"approach, ramp: ramp", 6, 0, 1, -2, 1, 4, 2, -2, 9, 2.5f, 0.5f, 2.0f, true},
      {"approach, smooth: ramp", 8, 0, 1, -2, 1, 4, 2, -2, 9, 2.25f, 0.5f, 3.375f, true},
      {"two approaches: second start", 7, 0, 1, 2, 3, 4, 2, 0, 2.5f, 2.25f, 0.5f, (4.0f - 1.5f / 1.5f) / 1.75f,
       true},
  };
  for (const CurveCase& c : cases) {
    const ParamCurve curve = CurveOfKind(c.kind, c.a, c.b, c.c, c.d, c.e, c.f, c.g);
    EXPECT_FLOAT_EQ(CurveRow(&curve).EvaluateScaled(&curve, c.prev, c.t, 2.0f, c.dt), c.value) << c.name;
  }
}

// The settling time is a single-precision sum: with A = 0.1 and B = 3 it
// is 2.76666665f, below the exact 2.7666666682, so at that very time the
// curve has settled.
TEST(ParamCurveTest, TheSettlingTimeIsSummedInSinglePrecision) {
  const float a = 0.1f;
  const float settled = a + 8.0f / 3.0f;
  const ParamCurve curve = CurveOfKind(1, a, 3.0f, 1.0f, 0.0f);
  EXPECT_TRUE(CurveActive(curve, std::nextafter(settled, 0.0f)));
  EXPECT_FALSE(CurveActive(curve, settled));
}

}  // namespace
}  // namespace hxgl
