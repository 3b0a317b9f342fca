#pragma once
// Comparisons of float4 values for the collision tests: within four units
// in the last place per component (1e-6 absolute near zero), so that
// hand-computed values hold whatever order the code rounds in.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/pairs/geometry_records.h"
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

// Within an absolute tolerance per component, for values computed by hand
// to a few digits.
inline testing::AssertionResult VecClose(const hxgl::S_VECTOR4& got, const Vec& want,
                                        float tolerance = 1e-4f) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float e[4] = {want.x, want.y, want.z, want.w};
  for (int i = 0; i < 4; ++i) {
    const float diff = g[i] > e[i] ? g[i] - e[i] : e[i] - g[i];
    if (!(diff <= tolerance)) {
      return testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z
                                         << ", " << got.w << ") want (" << want.x << ", "
                                         << want.y << ", " << want.z << ", " << want.w << ")";
    }
  }
  return testing::AssertionSuccess();
}

// A ray from o (w 1) along d made unit.
inline hxgl::S_CE_RAY UnitRay(hxgl::S_VECTOR4 o, hxgl::S_VECTOR4 d) {
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {V(o.x, o.y, o.z, 1), V(d.x / len, d.y / len, d.z / len)};
}
