// The engine's sine and cosine: exact values at the folds, accuracy over a
// turn, agreement of the three entry points, and the range reduction.

#include "engine/core/math/fast_trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/math/math_constants.h"

namespace {

using hxgl::FastCos;
using hxgl::FastSin;
using hxgl::SinCos;

uint32_t TrigBits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(FastTrig, ZeroAndTheFoldPointsAreExact) {
  float s = 1.0f, c = 0.0f;
  SinCos(0.0f, &s, &c);
  EXPECT_EQ(TrigBits(0.0f), TrigBits(s));
  EXPECT_EQ(1.0f, c);
  SinCos(-0.0f, &s, &c);
  EXPECT_EQ(TrigBits(0.0f), TrigBits(s));
  EXPECT_EQ(1.0f, c);
  EXPECT_EQ(TrigBits(0.0f), TrigBits(FastSin(-0.0f)));  // +0, not -0
  EXPECT_EQ(1.0f, FastCos(-0.0f));

  EXPECT_EQ(1.0f, FastSin(hxgl::kHalfPi));
  EXPECT_EQ(-1.0f, FastSin(-hxgl::kHalfPi));
  EXPECT_EQ(-1.0f, FastCos(hxgl::kPi));
  EXPECT_EQ(0.0f, FastSin(hxgl::kPi));
  EXPECT_EQ(0.0f, FastCos(hxgl::kHalfPi));
  EXPECT_EQ(1.0f, FastCos(hxgl::kTwoPi));
  EXPECT_EQ(-1.0f, FastSin(hxgl::kPi + hxgl::kHalfPi));
}

TEST(FastTrig, SineIsOddAndCosineEven) {
  const float angles[] = {0.3f, 0.6683185f, 0.9083185f, 2.0f, 4.0f, 7.0f, 20.5f, 1000.25f};
  for (float a : angles) {
    EXPECT_EQ(TrigBits(-FastSin(a)), TrigBits(FastSin(-a))) << a;
    EXPECT_EQ(TrigBits(FastCos(a)), TrigBits(FastCos(-a))) << a;
  }
}

TEST(FastTrig, SevenFoldsOnceAndUsesTheCosinePolynomial) {
  // 7 - 2pi = 0.716815 lies above the sine split, so sin(7) is computed as
  // C(pi/2 - r); that is still the sine of 7 to the stated accuracy.
  EXPECT_NEAR(std::sin(7.0), FastSin(7.0f), 1.3e-5);
  EXPECT_EQ(TrigBits(-FastSin(7.0f)), TrigBits(FastSin(-7.0f)));
}

TEST(FastTrig, ErrorStaysWithinBoundOverTwoTurns) {
  double worst_sin = 0.0, worst_cos = 0.0;
  const int steps = 200000;
  for (int i = 0; i <= steps; ++i) {
    const float a = -hxgl::kTwoPi + 2.0f * hxgl::kTwoPi * static_cast<float>(i) / steps;
    worst_sin = std::fmax(worst_sin, std::fabs(FastSin(a) - std::sin(static_cast<double>(a))));
    worst_cos = std::fmax(worst_cos, std::fabs(FastCos(a) - std::cos(static_cast<double>(a))));
  }
  EXPECT_LE(worst_sin, 1.3e-5);
  EXPECT_LE(worst_cos, 1.3e-5);
  // The approximation really is the short one, not the platform's sine.
  EXPECT_GT(worst_sin, 1e-6);
}

TEST(FastTrig, SinCosAgreesWithFastSinAndFastCosBitForBit) {
  for (int i = -5000; i <= 5000; ++i) {
    const float a = static_cast<float>(i) * 0.0123f;
    float s = 0.0f, c = 0.0f;
    SinCos(a, &s, &c);
    ASSERT_EQ(TrigBits(FastSin(a)), TrigBits(s)) << a;
    ASSERT_EQ(TrigBits(FastCos(a)), TrigBits(c)) << a;
  }
}

// The engine's reduction done literally: subtract 2pi while r >= 2pi,
// rounding after every step.
float LiteralReduction(float r) {
  while (r >= hxgl::kTwoPi) r = r - hxgl::kTwoPi;
  return r;
}

TEST(FastTrig, LargeAnglesBelow2To24MatchTheLiteralReduction) {
  // Every result must equal the one a step-by-step reduction gives; the
  // angles cover each binade from 8 up to just below 2^24, including the
  // binade [8, 16), where 2pi is half-way between two multiples of the unit.
  uint32_t seed = 12345u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (int k = 3; k < 24; ++k) {
    for (int i = 0; i < (k < 20 ? 24 : 4); ++i) {
      const float base = std::ldexp(1.0f, k);
      const float a = base + static_cast<float>(next() >> 9) * std::ldexp(1.0f, k - 23);
      const float r = LiteralReduction(a);
      ASSERT_EQ(TrigBits(FastSin(r)), TrigBits(FastSin(a))) << "a = " << a;
      ASSERT_EQ(TrigBits(FastCos(r)), TrigBits(FastCos(a))) << "a = " << a;
    }
  }
  const float edge = std::nextafter(16777216.0f, 0.0f);
  EXPECT_EQ(TrigBits(FastSin(LiteralReduction(edge))), TrigBits(FastSin(edge)));
}

TEST(FastTrig, HugeAndInfiniteAnglesFinish) {
  // Beyond 2^27 the literal reduction never ends; these must return.
  const float huge[] = {16777216.0f, 3.0e8f, 1.0e20f, std::numeric_limits<float>::max()};
  for (float a : huge) {
    float s = 0.0f, c = 0.0f;
    SinCos(a, &s, &c);
    EXPECT_LE(std::fabs(s), 1.0f) << a;
    EXPECT_LE(std::fabs(c), 1.0f) << a;
    EXPECT_NEAR(1.0f, s * s + c * c, 1e-4f) << a;
    EXPECT_EQ(TrigBits(-FastSin(a)), TrigBits(FastSin(-a))) << a;
  }
  const float inf = std::numeric_limits<float>::infinity();
  float s = 0.0f, c = 0.0f;
  SinCos(inf, &s, &c);
  EXPECT_TRUE(std::isnan(s));
  EXPECT_TRUE(std::isnan(c));
  EXPECT_TRUE(std::isnan(FastSin(-inf)));
  EXPECT_TRUE(std::isnan(FastCos(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
