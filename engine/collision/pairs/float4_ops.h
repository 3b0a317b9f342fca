#pragma once
// Three-component arithmetic on float4 values by value, for the collision
// geometry's own sources: results are directions (w 0) unless made points.

#include <cmath>

#include "engine/core/math/vector4.h"

namespace hxgl::ce {

inline S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
inline S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
inline S_VECTOR4 Mul(const S_VECTOR4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
inline float Dot(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
  S_VECTOR4 r;
  return *Vec3Cross(&r, &a, &b);
}
inline S_VECTOR4 Point(const S_VECTOR4& v) { return {v.x, v.y, v.z, 1.0f}; }
// v made unit length; the zero vector stays zero.
inline S_VECTOR4 UnitOrZero(const S_VECTOR4& v) {
  const float length = std::sqrt(Dot(v, v));
  return length > 0.0f ? Mul(v, 1.0f / length) : S_VECTOR4{v.x, v.y, v.z, 0.0f};
}
inline S_VECTOR4 Direction(const S_VECTOR4& v) { return {v.x, v.y, v.z, 0.0f}; }

}  // namespace hxgl::ce
