#pragma once
// Comparisons of float4 values for the collision tests: within four units
// in the last place per component (1e-6 absolute near zero), so that
// hand-computed values hold whatever order the code rounds in.

#include <gtest/gtest.h>

#include "engine/core/math/vector4.h"

struct Vec {
  float x, y, z, w;
};

inline testing::AssertionResult VecEq(const hxgl::S_VECTOR4& got, const Vec& want) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float e[4] = {want.x, want.y, want.z, want.w};
  for (int i = 0; i < 4; ++i) {
    const testing::internal::FloatingPoint<float> a(g[i]), b(e[i]);
    const float diff = g[i] > e[i] ? g[i] - e[i] : e[i] - g[i];
    if (!a.AlmostEquals(b) && !(diff <= 1e-6f)) {
      return testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z
                                         << ", " << got.w << ") want (" << want.x << ", "
                                         << want.y << ", " << want.z << ", " << want.w << ")";
    }
  }
  return testing::AssertionSuccess();
}

inline hxgl::S_VECTOR4 V(float x, float y, float z, float w = 0.0f) { return {x, y, z, w}; }
