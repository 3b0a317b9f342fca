// Scalar helpers and special functions.
//
//   1. Square roots, absolute values, range and finiteness tests.
//   2. Erfc and what is built on it.

#include "engine/core/math/scalar_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace hxgl {

// --- 1. Square roots, absolute values, range and finiteness tests ---

float SqrtF(float x) { return std::sqrt(x); }

float RecipSqrtF(float x) { return 1.0f / std::sqrt(x); }

float AbsF(float x) { return std::fabs(x); }

float AbsFCopy(float x) { return std::fabs(x); }

bool FloatNearlyEqual(float a, float b, float eps) {
  return b - eps <= a && a <= b + eps;
}

bool FloatIsFinite(float x) {
  return (std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu) < 0x7F800000u;
}

// --- 2. Erfc and what is built on it ---

namespace {

// Chebyshev coefficients of erfc(z) = t * exp(-z^2 + P(4t - 2)), t = 2 / (2 + z),
// for z >= 0 (the published 28-term expansion; single precision).
constexpr float kErfcCoefficients[28] = {
    -1.3026537f,        6.4196979235649026e-1f, 1.9476473204185836e-2f,
    -9.561514786808631e-3f, -9.46595344482036e-4f, 3.66839497852761e-4f,
    4.2523324806907e-5f, -2.0278578112534e-5f, -1.624290004647e-6f,
    1.303655835580e-6f, 1.5626441722e-8f,     -8.5238095915e-8f,
    6.529054439e-9f,    5.059343495e-9f,      -9.91364156e-10f,
    -2.27365122e-10f,   9.6467911e-11f,       2.394038e-12f,
    -6.886027e-12f,     8.94487e-13f,         3.13092e-13f,
    -1.12708e-13f,      3.81e-16f,            7.106e-15f,
    -1.523e-15f,        -9.4e-17f,            1.21e-16f,
    -2.8e-17f,
};

float ErfcNonNegative(float z) {
  const float t = 2.0f / (2.0f + z);
  const float y = 4.0f * t - 2.0f;
  // Clenshaw's recurrence from the last coefficient down to the first.
  float d = 0.0f;
  float dd = 0.0f;
  for (int j = 27; j > 0; --j) {
    const float previous = d;
    d = y * d - dd + kErfcCoefficients[j];
    dd = previous;
  }
  const float exponent = -z * z + 0.5f * (kErfcCoefficients[0] + y * d) - dd;
  return t * std::exp(exponent);
}

float Erf(float x) { return x >= 0.0f ? 1.0f - Erfc(x) : Erfc(-x) - 1.0f; }

}  // namespace

float Erfc(float z) {
  // The expansion holds for z >= 0 only (t = 2 / (2 + z) has a pole at -2);
  // the reflection erfc(-z) = 2 - erfc(z) covers the other half.
  if (z < 0.0f) return 2.0f - ErfcNonNegative(-z);
  return ErfcNonNegative(z);
}

float NormalProbabilityBetween(float lo, float hi, float mean, float sigma) {
  const float scale = 1.4142135f * sigma;
  return (Erf((hi - mean) / scale) - Erf((lo - mean) / scale)) * 0.5f;
}

float RemapAboveThreshold(float a, float b, float c, float d) {
  const float q = (b - a) / (1.0f - a);
  return c + (d - c) * q;
}

}  // namespace hxgl

bool IsOutOfRange(float a, float r) { return a < -r || a > r; }

bool IsWithinRange(float a, float r) { return -r <= a && a <= r; }
