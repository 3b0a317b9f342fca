#pragma once
// A box against a cylinder and against a capsule; the box is always the
// first shape. The capsule stands on the segment-box routines (a capsule
// is its axis segment grown by its radius); the cylinder on a five-axis
// gap test and an alternating closest-point search. The bounds variants
// serve the mesh walk's node tests.
//
// Push-out points carry w 1; the normal points from the box towards the
// other shape, with boxPoint - otherPoint = normal * depth.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

// The gap along `axis`, which is turned in place to point from the
// cylinder towards the box: positive when apart, else minus the depth.
float GapBoxCylinder(const S_ORIENTED_BOX* box, const S_CE_CYLINDER* cylinder, S_VECTOR4* axis);
// True when apart. Apart: the closest points (the normal is not written).
// Overlapping: the push-out points and, when asked for, the normal. Every
// output may be null.
bool SeparatedBoxCylinder(S_VECTOR4* onCylinder, S_VECTOR4* normal, const S_ORIENTED_BOX* box,
                          const S_CE_CYLINDER* cylinder, S_VECTOR4* onBox);
// The apart case's projection passes: cylinder point from box point and
// back, at most 8 times, until |b - c|^2 repeats exactly (0 before the
// first pass). Returns the number of passes run.
int32_t RefineBoxCylinderPoints(S_VECTOR4* onBox, S_VECTOR4* onCylinder, const S_ORIENTED_BOX* box,
                                const S_CE_CYLINDER* cylinder);
bool OverlapBoxCapsule(const S_ORIENTED_BOX* box, const S_CE_CAPSULE* capsule);
// `segment` is the capsule's axis segment (CapsuleSegment).
bool PushOutBoxCapsule(S_VECTOR4* onBox, S_VECTOR4* onCapsule, const S_ORIENTED_BOX* box,
                       const S_CE_CAPSULE* capsule, const S_CE_SEGMENT* segment,
                       S_VECTOR4* normal);
bool OverlapAabbCylinder(const S_CE_AABB* bounds, const S_CE_CYLINDER* cylinder);
// `bounds` in the capsule's frame.
bool OverlapAabbCapsule(const S_CE_CAPSULE* capsule, const S_CE_AABB* bounds);

// The pair dispatch's box + cylinder and box + capsule entries.
int32_t BoxRoundOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t BoxRoundPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                             const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                             S_VECTOR4* vector);

}  // namespace hxgl
