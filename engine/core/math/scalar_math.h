#pragma once
// Scalar helpers that travel with the vector math: square roots, absolute
// values, range and finiteness tests, and the special functions used by the
// full-body inverse kinematics (complementary error function, normal
// probability, threshold remap), and the saturating float-to-integer
// conversion.

#include <cstdint>

namespace hxgl {

// The platform's square root.
float SqrtF(float x);
// 1 / sqrt(x), rounded to single precision.
float RecipSqrtF(float x);
float AbsF(float x);
float AbsFCopy(float x);

// b - eps <= a <= b + eps.
bool FloatNearlyEqual(float a, float b, float eps);
// Neither an infinity nor a NaN (decided on the bit pattern).
bool FloatIsFinite(float x);

// The complementary error function, Chebyshev expansion in single
// precision. Negative z gives 2 - Erfc(-z).
float Erfc(float z);
// Probability that a normal variable of the given mean and sigma lies
// between lo and hi.
float NormalProbabilityBetween(float lo, float hi, float mean, float sigma);
// c + (d - c) * ((b - a) / (1 - a)): maps b from [a, 1] onto [c, d].
float RemapAboveThreshold(float a, float b, float c, float d);

// `value` truncated toward zero into 32 bits. Past the range it saturates
// and NaN gives 0, so a value from outside data never reaches a conversion
// without a result.
inline int32_t SaturateToInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The largest float below 2^31, the most a count from a float may be.
inline constexpr float kLongestFloatCount = 2147483520.0f;
// `value` truncated toward zero as a count (frames, milliseconds, points):
// 0 for NaN and for anything not above 0, and never more than
// kLongestFloatCount, so the count also goes back into a float unchanged.
inline int32_t TruncateToCount(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= kLongestFloatCount) return static_cast<int32_t>(kLongestFloatCount);
  return static_cast<int32_t>(value);
}

}  // namespace hxgl

// a < -r or a > r.
bool IsOutOfRange(float a, float r);
// -r <= a <= r.
bool IsWithinRange(float a, float r);
