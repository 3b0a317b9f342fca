// Fast sine and cosine.
//
//   1. Polynomials.
//   2. Range reduction.
//   3. SinCos, FastSin, FastCos.

#include "engine/core/math/fast_trig.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/math/math_constants.h"

namespace hxgl {
namespace {

// --- 1. Polynomials ---

// Below these the Taylor sine (resp. cosine) is used; above them the other
// polynomial at pi/2 - r, so neither sees large arguments.
constexpr float kSinSplit = std::bit_cast<float>(uint32_t{0x3F2B16EC});  // 0.6683185
constexpr float kCosSplit = std::bit_cast<float>(uint32_t{0x3F688790});  // 0.9083185
constexpr float kOneOver120 = std::bit_cast<float>(uint32_t{0x3C088889});
constexpr float kOneOver720 = std::bit_cast<float>(uint32_t{0x3AB60B61});

// t - t^3/6 + t^5/120.
float PolySin(float t) {
  const float t2 = t * t;
  const float t4 = t2 * t2;
  return t * ((6.0f - t2) * 20.0f + t4) * kOneOver120;
}

// 1 - t^2/2 + t^4/24 - t^6/720.
float PolyCos(float t) {
  const float t2 = t * t;
  const float t4 = t2 * t2;
  return ((t4 + 360.0f) * (30.0f - t2) - 10080.0f) * kOneOver720;
}

// --- 2. Range reduction ---

constexpr float kExactReductionLimit = 16777216.0f;  // 2^24

// r minus 2pi, repeated while r >= 2pi, each difference rounded to single
// precision: the engine's reduction, whose results callers depend on.
//
// Done literally that takes millions of steps near 2^24, so the steps that
// stay inside one binade [2^k, 2^(k+1)) are taken in bulk: there r is a
// multiple of the binade's unit u and r - 2pi rounds to r - P', P' being 2pi
// rounded to a multiple of u (for k >= 4 2pi/u is never half-way between
// two integers, so P' does not depend on r). The last steps before each
// binade boundary are done one at a time, so the result is the same as the
// literal loop.
//
// At 2^24 and above the literal loop yields noise and, from 2^27 on, never
// ends (2pi is less than half a unit); an exact remainder is used there.
float ReduceTurns(float r) {
  if (!(r >= kTwoPi)) return r;  // also NaN
  if (r >= kExactReductionLimit) return std::fmod(r, kTwoPi);
  while (r >= kTwoPi) {
    int exponent = 0;
    std::frexp(r, &exponent);  // r in [2^(exponent-1), 2^exponent)
    const int k = exponent - 1;
    if (k >= 5) {
      const double unit = std::ldexp(1.0, k - 23);
      const int64_t units = static_cast<int64_t>(static_cast<double>(r) / unit);
      const int64_t step = std::llround(static_cast<double>(kTwoPi) / unit);
      const int64_t binade_floor = int64_t{1} << 23;
      // Leave two steps of margin above the binade floor for the exact loop.
      const int64_t bulk = (units - binade_floor) / step - 2;
      if (bulk > 0) {
        r = static_cast<float>(static_cast<double>(units - bulk * step) * unit);
      }
    }
    r = r - kTwoPi;
  }
  return r;
}

// Folds |a| into [0, pi/2] and says which signs the results take.
struct Folded {
  float r;
  bool sin_negative;
  bool cos_negative;
};

Folded Fold(float a) {
  Folded f = {ReduceTurns(std::fabs(a)), a < 0.0f, false};
  if (f.r >= kPi) {
    f.r = f.r - kPi;
    f.sin_negative = !f.sin_negative;
    f.cos_negative = true;
  }
  if (f.r >= kHalfPi) {
    f.r = kPi - f.r;
    f.cos_negative = !f.cos_negative;
  }
  return f;
}

float FoldedSin(const Folded& f) {
  const float v = f.r < kSinSplit ? PolySin(f.r) : PolyCos(kHalfPi - f.r);
  return f.sin_negative ? -v : v;
}

float FoldedCos(const Folded& f) {
  const float v = f.r < kCosSplit ? PolyCos(f.r) : PolySin(kHalfPi - f.r);
  return f.cos_negative ? -v : v;
}

}  // namespace

// --- 3. SinCos, FastSin, FastCos ---

void SinCos(float a, float* sin_out, float* cos_out) {
  if (a == 0.0f) {
    *sin_out = 0.0f;
    *cos_out = 1.0f;
    return;
  }
  const Folded f = Fold(a);
  *sin_out = FoldedSin(f);
  *cos_out = FoldedCos(f);
}

float FastSin(float a) {
  if (a == 0.0f) return 0.0f;
  return FoldedSin(Fold(a));
}

float FastCos(float a) {
  if (a == 0.0f) return 1.0f;
  return FoldedCos(Fold(a));
}

}  // namespace hxgl
