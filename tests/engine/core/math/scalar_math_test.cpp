// Scalar helpers: range and finiteness tests, Erfc and the functions on it.

#include "engine/core/math/scalar_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ScalarRange, BoundsAreInclusiveOrExclusiveAsEachTestSays) {
  struct Case {
    float a, r;
    bool out_of_range, within_range;
  };
  const Case cases[] = {
      {0.0f, 1.0f, false, true},  {1.0f, 1.0f, false, true},  {-1.0f, 1.0f, false, true},
      {1.5f, 1.0f, true, false},  {-1.5f, 1.0f, true, false}, {kNaN, 1.0f, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out_of_range, IsOutOfRange(c.a, c.r)) << c.a;
    EXPECT_EQ(c.within_range, IsWithinRange(c.a, c.r)) << c.a;
  }
  EXPECT_TRUE(hxgl::FloatNearlyEqual(1.25f, 1.0f, 0.25f));
  EXPECT_TRUE(hxgl::FloatNearlyEqual(0.75f, 1.0f, 0.25f));
  EXPECT_FALSE(hxgl::FloatNearlyEqual(1.5f, 1.0f, 0.25f));
  EXPECT_FALSE(hxgl::FloatNearlyEqual(kNaN, 1.0f, 0.25f));
}

TEST(ScalarFinite, DecidesOnTheBitPattern) {
  EXPECT_TRUE(hxgl::FloatIsFinite(std::numeric_limits<float>::max()));
  EXPECT_TRUE(hxgl::FloatIsFinite(-std::numeric_limits<float>::denorm_min()));
  EXPECT_FALSE(hxgl::FloatIsFinite(kInf));
  EXPECT_FALSE(hxgl::FloatIsFinite(-kInf));
  EXPECT_FALSE(hxgl::FloatIsFinite(kNaN));
  EXPECT_FALSE(hxgl::FloatIsFinite(-kNaN));
}

TEST(ScalarRoots, ReciprocalSquareRootIsOneRoundedDivision) {
  EXPECT_EQ(0.5f, hxgl::RecipSqrtF(4.0f));
  EXPECT_EQ(1.0f / std::sqrt(3.0f), hxgl::RecipSqrtF(3.0f));
  EXPECT_EQ(3.0f, hxgl::SqrtF(9.0f));
  EXPECT_EQ(2.5f, hxgl::AbsF(-2.5f));
  EXPECT_EQ(0.0f, hxgl::AbsFCopy(-0.0f));
  EXPECT_FALSE(std::signbit(hxgl::AbsFCopy(-0.0f)));
}

TEST(Erfc, MatchesTheComplementaryErrorFunction) {
  // std::erfc in double is the reference. Single precision limits the
  // relative error to a few units in the last place, and far out to the
  // rounding of the exponent (about -z^2) before exp.
  const float points[] = {0.0f, 0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.5f, 7.0f, 9.0f};
  for (float z : points) {
    const double expected = std::erfc(static_cast<double>(z));
    EXPECT_NEAR(expected, hxgl::Erfc(z), expected * (z < 3.0f ? 2e-6 : 2e-5)) << "z = " << z;
  }
  EXPECT_NEAR(1.0f, hxgl::Erfc(0.0f), 1e-7f);
}

TEST(Erfc, NegativeArgumentsUseTheReflection) {
  // The expansion alone has a pole at z = -2 and is wrong on the way there.
  const float points[] = {-0.3f, -1.0f, -2.0f, -2.5f, -6.0f};
  for (float z : points) {
    EXPECT_NEAR(std::erfc(static_cast<double>(z)), hxgl::Erfc(z), 4e-7) << "z = " << z;
  }
  EXPECT_TRUE(std::isnan(hxgl::Erfc(kNaN)));
  EXPECT_EQ(0.0f, hxgl::Erfc(kInf));
  EXPECT_EQ(2.0f, hxgl::Erfc(-kInf));
}

TEST(NormalProbabilityBetween, GivesTheMassOfTheInterval) {
  struct Case {
    float lo, hi, mean, sigma;
    double expected;
  };
  const Case cases[] = {
      {-1.0f, 1.0f, 0.0f, 1.0f, 0.6826894921},   // one sigma
      {6.0f, 14.0f, 10.0f, 2.0f, 0.9544997361},  // two sigma, shifted and scaled
      {0.0f, 3.0f, 0.0f, 1.0f, 0.4986501020},    // one-sided
      {1.0f, 2.0f, 0.0f, 1.0f, 0.1359051220},    // both ends on the same side
      {2.0f, 1.0f, 0.0f, 1.0f, -0.1359051220},   // reversed interval
      {-kInf, kInf, 3.0f, 0.5f, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.expected, hxgl::NormalProbabilityBetween(c.lo, c.hi, c.mean, c.sigma), 1e-6)
        << c.lo << ".." << c.hi;
  }
}

TEST(RemapAboveThreshold, MapsTheUpperIntervalOntoTheTarget) {
  EXPECT_FLOAT_EQ(15.0f, hxgl::RemapAboveThreshold(0.5f, 0.75f, 10.0f, 20.0f));
  EXPECT_FLOAT_EQ(10.0f, hxgl::RemapAboveThreshold(0.5f, 0.5f, 10.0f, 20.0f));
  EXPECT_FLOAT_EQ(20.0f, hxgl::RemapAboveThreshold(0.5f, 1.0f, 10.0f, 20.0f));
  EXPECT_FLOAT_EQ(1.0f, hxgl::RemapAboveThreshold(0.0f, 0.25f, 2.0f, -2.0f));
}

TEST(SaturateToInt, TruncatesInsideTheRangeAndHoldsItsEndsOutside) {
  struct Case {
    float value;
    int32_t expected;
  } const cases[] = {
      {0.0f, 0},
      {2.9f, 2},
      {-2.9f, -2},
      // The largest float below 2^31 is still a plain truncation.
      {2147483520.0f, 2147483520},
      {-2147483520.0f, -2147483520},
      {2147483648.0f, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {3e9f, INT32_MAX},
      {-3e9f, INT32_MIN},
      {kInf, INT32_MAX},
      {-kInf, INT32_MIN},
      {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hxgl::SaturateToInt(c.value), c.expected) << c.value;
}

TEST(TruncateToCount, IsNeverNegativeAndStaysAFloatsWorth) {
  struct Case {
    float value;
    int32_t expected;
  } const cases[] = {
      {0.0f, 0},        {-1.0f, 0},           {-kInf, 0},
      {kNaN, 0},        {0.9f, 0},            {59.99f, 59},
      {2147483520.0f, 2147483520}, {2147483648.0f, 2147483520}, {kInf, 2147483520},
  };
  for (const Case& c : cases) EXPECT_EQ(hxgl::TruncateToCount(c.value), c.expected) << c.value;
  // The longest count goes back into a float unchanged.
  EXPECT_EQ(static_cast<float>(hxgl::TruncateToCount(1e12f)), hxgl::kLongestFloatCount);
}

}  // namespace
