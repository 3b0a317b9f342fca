#pragma once
// Small helpers shared by the math tests: literals, component comparisons
// and a reference matrix product.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace math_test {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

inline S_VECTOR4 V(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }

inline constexpr S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// a * b in double, rounded once: an independent reference for products.
inline S_MATRIX44 Product(const S_MATRIX44& a, const S_MATRIX44& b) {
  S_MATRIX44 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += static_cast<double>(a.m[i][k]) * b.m[k][j];
      r.m[i][j] = static_cast<float>(s);
    }
  }
  return r;
}

inline void ExpectVecNear(const S_VECTOR4& expected, const S_VECTOR4& actual, float tolerance,
                          bool check_w = true) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
  if (check_w) {
    EXPECT_NEAR(expected.w, actual.w, tolerance);
  }
}

// Same bits, so -0 differs from +0 and a NaN can be expected.
inline void ExpectVecBits(const S_VECTOR4& expected, const S_VECTOR4& actual) {
  EXPECT_EQ(Bits(expected.x), Bits(actual.x)) << expected.x << " vs " << actual.x;
  EXPECT_EQ(Bits(expected.y), Bits(actual.y)) << expected.y << " vs " << actual.y;
  EXPECT_EQ(Bits(expected.z), Bits(actual.z)) << expected.z << " vs " << actual.z;
  EXPECT_EQ(Bits(expected.w), Bits(actual.w)) << expected.w << " vs " << actual.w;
}

inline void ExpectMatrixNear(const S_MATRIX44& expected, const S_MATRIX44& actual,
                             float tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tolerance) << "at [" << r << "][" << c << "]";
    }
  }
}

}  // namespace math_test
