#pragma once
// Whether a point lands in the shadow map's unit cube (x and y in -1..1,
// depth in 0..1, after the division by w) under a light matrix.

#include "engine/core/math/matrix44.h"

namespace hxgl::test {

inline bool InShadowUnitCube(const S_MATRIX44& m, const S_VECTOR4& p) {
  S_VECTOR4 q;
  Vec4Transform(&q, &m, &p);
  if (!(q.w > 0.0f)) return false;
  const float e = 1e-3f;
  const float x = q.x / q.w, y = q.y / q.w, z = q.z / q.w;
  return x >= -1 - e && x <= 1 + e && y >= -1 - e && y <= 1 + e && z >= -e && z <= 1 + e;
}

}  // namespace hxgl::test
