#pragma once
// Ray casts against the three shapes that share resources: the convex hull
// and the mesh, cast in their own frame, and the height field, marched
// cell by cell along the ray. The entries of shape operation 8 for types
// 5 to 7. A hit writes the world point (w 1) and the unit normal (w 0);
// a miss writes nothing.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

struct S_CE_HULLCAST {
  S_VECTOR4 hit;
  S_VECTOR4 normal;
  S_CE_RAY ray;  // in the hull's frame
  const S_CE_CONVEX_DATA* hull;
  uint8_t originInside;
};

struct S_CE_MESHCAST {
  S_VECTOR4 hit;
  S_VECTOR4 normal;
  const S_CE_RAY* ray;  // in the mesh's frame
  uint8_t hitFound;
  float best;  // squared distance, starts at kCeHuge
  uint8_t cullBackFaces;
};

struct S_CE_HFCAST {
  S_VECTOR4 hit;
  S_VECTOR4 normal;
  S_CE_RAY ray;  // in the grid's frame
  float limit;   // <= 0: none
  const CHeightFieldResource* field;
};

// From outside the entry face, from inside the face the ray leaves by.
bool RayCastHull(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_CONVEX_DATA* hull,
                 const S_CE_RAY* ray);
// The nearest triangle hit; with cullBackFaces, triangles facing away from
// the ray are passed through.
bool RayCastMesh(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_MESH_DATA* mesh,
                 const S_CE_RAY* ray, bool cullBackFaces);
// The surface crossing within the grid's bounds (and within `limit` of the
// entry into them, when limit > 0). The ray is marched in steps of one
// cell of travel across the grid; the cells between the last two points
// (where the side of the surface changed, or the exit) are tested.
bool RayCastHeightField(S_VECTOR4* hit, S_VECTOR4* normal, const CHeightFieldResource* field,
                        const S_CE_RAY* ray, float limit);

}  // namespace hxgl
