#pragma once
// A box, cylinder, capsule, triangle or hull against a convex hull H, by
// the portal solver in H's own frame: a copy of the other shape is moved
// there, H is seen unmoved through its shared data, and the answers are
// carried back into the world. H's stored vertices are never transformed.
//
// Push-out: a point on the first shape and one on H (w 1) and the unit
// normal from the first shape towards H (may be null); nothing is written
// but the solver's normal when they do not overlap. A hull whose matrix
// has no inverse overlaps nothing.

#include <cstdint>

#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

bool OverlapBoxConvex(const S_ORIENTED_BOX* box, const S_CE_CONVEX_DATA* hull);
bool PushOutBoxConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_ORIENTED_BOX* box,
                      const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal);
bool OverlapCylinderConvex(const S_CE_CYLINDER* cylinder, const S_CE_CONVEX_DATA* hull);
bool PushOutCylinderConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_CE_CYLINDER* cylinder,
                           const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal);
bool OverlapCapsuleConvex(const S_CE_CAPSULE* capsule, const S_CE_CONVEX_DATA* hull);
bool PushOutCapsuleConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_CE_CAPSULE* capsule,
                          const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal);
bool OverlapTriangleConvex(const S_PLANE_TRIANGLE* triangle, const S_CE_CONVEX_DATA* hull);
bool PushOutTriangleConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_PLANE_TRIANGLE* triangle,
                           const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal);
bool OverlapConvexConvex(const S_CE_CONVEX_DATA* first, const S_CE_CONVEX_DATA* hull);
bool PushOutConvexConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_CE_CONVEX_DATA* first,
                         const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal);

// The pair dispatch's entries of every pair whose second shape is a hull
// (the sphere's excepted).
int32_t HullPairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t HullPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                             const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                             S_VECTOR4* vector);

}  // namespace hxgl
