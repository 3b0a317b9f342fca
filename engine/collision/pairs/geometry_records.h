#pragma once
// The small records of the collision geometry: features, spheres, segments,
// rays, ray hits and world bounds; and the tolerances every routine shares.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

// Coinciding points, points on planes and edges, near-zero vectors.
inline constexpr float kCeEpsilon = std::bit_cast<float>(uint32_t{0x3A9C4000});  // 0.0011920929
// Below this a direction counts as zero.
inline constexpr float kCeTiny = std::bit_cast<float>(uint32_t{0x37480000});  // 1.1920929e-05
// Where best-value searches start.
inline constexpr float kCeHuge = std::bit_cast<float>(uint32_t{0x7F7FFFFF});  // 3.4028235e38

// Up to four points of a shape facing a direction: 1 a vertex, 2 an edge,
// 4 a face.
struct S_CE_FEATURE {
  S_VECTOR4 point[4];
  int32_t count;
};

// The sphere shape data (the first 20 bytes are what a sphere stores).
struct S_CE_SPHERE {
  S_VECTOR4 centre;
  float radius;
};
static_assert(offsetof(S_CE_SPHERE, radius) == 16);

struct S_CE_SEGMENT {
  S_VECTOR4 start;
  S_VECTOR4 end;
};

// `dir` is a unit direction; the ray covers t >= 0 only.
struct S_CE_RAY {
  S_VECTOR4 origin;
  S_VECTOR4 dir;
};

// What a shape's ray test may be asked besides the ray; a null pointer
// means neither.
struct S_CE_RAY_OPTIONS {
  uint8_t cullBackFaces;  // the mesh cast skips triangles facing away from the ray
  uint8_t reserved[3];
  float lengthLimit;  // the height-field walk's greatest length; <= 0: none
};

struct S_CE_RAYHIT {
  float t;
  S_VECTOR4 normal;
};

// Axis-aligned bounds in the collision world's order: maximum corner first.
struct S_CE_AABB {
  S_VECTOR4 max;
  S_VECTOR4 min;
};
static_assert(sizeof(S_CE_AABB) == 32);

}  // namespace hxgl
