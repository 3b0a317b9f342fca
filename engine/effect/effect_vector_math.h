#pragma once
// The small vector and matrix steps the effect nodes share, in the value
// form they compute with: rows of a row-major matrix, the three-component
// dot and cross products, four-component sums and scales, and turning a
// direction by a matrix's 3x3 part. Each rounds exactly as the one
// arithmetic expression it names.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

inline constexpr S_MATRIX44 kEffectIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline S_MATRIX44 IdentityMatrix() { return kEffectIdentity; }

inline float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return Vec3Dot(&a, &b); }
inline float Length3(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// x, y, z of a x b; w 0.
inline S_VECTOR4 Cross3(const S_VECTOR4& a, const S_VECTOR4& b) {
  S_VECTOR4 r;
  Vec3Cross(&r, &a, &b);
  return r;
}
// x, y, z over their length, w kept.
inline S_VECTOR4 Normalised3(const S_VECTOR4& v) {
  S_VECTOR4 r;
  Vec3NormalizeW(&r, &v);
  return r;
}
// v (x, y, z) turned by m's 3x3 part, w kept.
inline S_VECTOR4 Turn(const S_VECTOR4& v, const S_MATRIX44& m) {
  S_VECTOR4 r;
  Vec3TransformNormal(&r, &m, &v);
  return r;
}

inline S_VECTOR4 Add4(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline S_VECTOR4 Sub4(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline S_VECTOR4 Scale4(const S_VECTOR4& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }

// Four floats at a record's bytes, as they lie.
inline S_VECTOR4 LoadVector4(const uint8_t* at) {
  S_VECTOR4 v;
  std::memcpy(&v, at, sizeof(v));
  return v;
}
inline void StoreVector4(uint8_t* at, const S_VECTOR4& v) { std::memcpy(at, &v, sizeof(v)); }

// A box of clip-space half extents `e` around the clip-space centre `c`
// against the view volume (its near side by the box's nearest w). `depth`
// gets the box's farthest w.
inline bool ClipBoxVisible(const S_VECTOR4& c, const S_VECTOR4& e, float* depth) {
  const float w = std::fabs(c.w) + e.w;
  const float k = std::fabs(c.w - e.w);
  *depth = w;
  return -k < c.z + e.z && c.z - e.z < w && -w < c.x + e.x && c.x - e.x < w && -w < c.y + e.y && c.y - e.y < w;
}

}  // namespace hxgl
