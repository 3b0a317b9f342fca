#pragma once
// The eight shape types of a collision object and their shape data.
//
// Boxes are hxgl::S_ORIENTED_BOX (centre, the three rotation rows as unit
// axes, half extents) and triangles hxgl::S_PLANE_TRIANGLE (three vertices,
// then the plane n.p + d = 0); spheres are hxgl::S_CE_SPHERE. Positions and
// directions are in world space. The records of types 5 to 7 hold a pointer
// to their shared resource, so on this build they are larger than their
// 32-bit sizes (104, 108, 32 bytes): copy them by sizeof, never by a fixed
// byte count.

#include <cstddef>
#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

enum CE_SHAPE_ID : uint8_t {
  CE_SHAPE_BOX = 0,
  CE_SHAPE_SPHERE = 1,
  CE_SHAPE_CYLINDER = 2,
  CE_SHAPE_CAPSULE = 3,
  CE_SHAPE_TRIANGLE = 4,
  CE_SHAPE_CONVEX = 5,
  CE_SHAPE_MESH = 6,
  CE_SHAPE_HEIGHTFIELD = 7,
};
inline constexpr int32_t kCeShapeTypeCount = 8;

// Cylinder and capsule: `axis` is the object's local y axis rotated by its
// orientation; the capsule's end spheres sit at centre +- axis * halfHeight.
struct S_CE_CYLINDER {
  S_VECTOR4 centre;
  S_VECTOR4 axis;
  float halfHeight;
  float radius;
};
static_assert(offsetof(S_CE_CYLINDER, halfHeight) == 32);
static_assert(offsetof(S_CE_CYLINDER, radius) == 36);
using S_CE_CAPSULE = S_CE_CYLINDER;

// The shared resources of types 5 to 7 (reference counted; each object
// holds one reference).
class CConvexHull;
class CTriangleMesh;
class CHeightFieldResource;

struct S_CE_CONVEX_DATA {
  float matrix[4][4];  // world matrix, translation in the fourth row
  S_CE_AABB bounds;
  float scale;  // uniform, 1.0 at creation
  CConvexHull* hull;
};

struct S_CE_MESH_DATA {
  float matrix[4][4];
  S_CE_AABB bounds;
  float scale;
  uint8_t winding;  // non-zero reverses every assembled triangle
  uint8_t reserved[3];
  CTriangleMesh* mesh;
};

struct S_CE_HEIGHTFIELD_DATA {
  CHeightFieldResource* field;
  float offsetX;
  float offsetY;
  float offsetZ;
  float extentX;
  float extentZ;
  float maxHeight;
  float minHeight;
};

static_assert(sizeof(S_CE_CONVEX_DATA) == 112);
static_assert(sizeof(S_CE_MESH_DATA) == 112);
static_assert(sizeof(S_CE_HEIGHTFIELD_DATA) == 40);

// Bytes of shape data each type stores (its record's sizeof).
uint32_t ShapeDataSize(uint8_t shapeType);

// The largest shape data, which every object slot has room for.
inline constexpr size_t kCeMaxShapeData = sizeof(S_CE_MESH_DATA) > sizeof(S_CE_CONVEX_DATA)
                                              ? sizeof(S_CE_MESH_DATA)
                                              : sizeof(S_CE_CONVEX_DATA);
static_assert(kCeMaxShapeData >= sizeof(S_ORIENTED_BOX));
static_assert(kCeMaxShapeData >= sizeof(S_PLANE_TRIANGLE));

}  // namespace hxgl
