#include "engine/effect/param_curve.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hxgl
