#pragma once
// Shapes against a solid half-space: p is inside the plane (n, d) when
// n.p + d <= 0. Each test takes the shape's deepest point along -n and
// looks at its signed distance s.
//
// Overlap: s <= 0. Push-out: false and nothing written when s > 0; else
// outShape = the deepest point, outPlane = that point projected onto the
// plane (both w 1) and, when given, normalOut = n (w 0), which points out
// of the half-space towards the shape's side.
//
// The hull and the mesh find their deepest point with their services.

#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

bool OverlapBoxPlane(const S_ORIENTED_BOX* box, const S_VECTOR4* plane);
bool OverlapTrianglePlane(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* plane);
bool OverlapConvexPlane(const S_CE_CONVEX_DATA* hull, const S_VECTOR4* plane);

bool PushOutBoxPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_ORIENTED_BOX* box,
                     const S_VECTOR4* plane, S_VECTOR4* normalOut);
bool PushOutSpherePlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_SPHERE* sphere,
                        const S_VECTOR4* plane, S_VECTOR4* normalOut);
bool PushOutCylinderPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_CYLINDER* cylinder,
                          const S_VECTOR4* plane, S_VECTOR4* normalOut);
bool PushOutCapsulePlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_CAPSULE* capsule,
                         const S_VECTOR4* plane, S_VECTOR4* normalOut);
bool PushOutTrianglePlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_PLANE_TRIANGLE* tri,
                          const S_VECTOR4* plane, S_VECTOR4* normalOut);
bool PushOutConvexPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_CONVEX_DATA* hull,
                        const S_VECTOR4* plane, S_VECTOR4* normalOut);
bool PushOutMeshPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_MESH_DATA* mesh,
                      const S_VECTOR4* plane, S_VECTOR4* normalOut);

}  // namespace hxgl
