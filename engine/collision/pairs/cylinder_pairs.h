#pragma once
// A cylinder against a cylinder, a capsule or a triangle: no closed form,
// so these wrap the portal solver round the two shapes' support mappings.
// Each wrapper fixes which shape the solver sees as A, where its points go
// and which way the normal is turned: every push-out hands back points in
// the dispatch's order (cylinder first, w 1) and the normal from the
// cylinder towards the other shape. The normal output may be null.

#include <cstdint>

#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

bool PushOutCylinderCylinder(S_VECTOR4* onFirst, S_VECTOR4* onSecond, const S_CE_CYLINDER* first,
                             const S_CE_CYLINDER* second, S_VECTOR4* normal);
bool PushOutCylinderCapsule(S_VECTOR4* onCylinder, S_VECTOR4* onCapsule,
                            const S_CE_CYLINDER* cylinder, const S_CE_CAPSULE* capsule,
                            S_VECTOR4* normal);
// The solver runs with the triangle as A; the normal is turned round
// afterwards (also when there is no overlap).
bool PushOutCylinderTriangle(S_VECTOR4* onCylinder, S_VECTOR4* onTriangle,
                             const S_CE_CYLINDER* cylinder, const S_PLANE_TRIANGLE* triangle,
                             S_VECTOR4* normal);
// For the height-field and mesh walks.
bool OverlapCylinderTriangle(const S_CE_CYLINDER* cylinder, const S_PLANE_TRIANGLE* triangle);
bool PushOutCylinderTriangleDirect(S_VECTOR4* onCylinder, S_VECTOR4* onTriangle,
                                   const S_CE_CYLINDER* cylinder,
                                   const S_PLANE_TRIANGLE* triangle, S_VECTOR4* normal);

// The pair dispatch's push-out entry of cylinder + cylinder, capsule and
// triangle.
int32_t CylinderPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                 const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                 S_VECTOR4* vector);

}  // namespace hxgl
