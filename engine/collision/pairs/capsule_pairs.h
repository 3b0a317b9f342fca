#pragma once
// A capsule against a capsule and against a triangle: each capsule is its
// axis segment and its radius. The capsule-triangle routines also serve
// the height-field and mesh walks, which call them per triangle.
//
// Points carry w 1. The capsule pair's normal points from the first
// capsule towards the second.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

// One segment-triangle question.
struct S_CE_SEGTRI {
  S_VECTOR4 pierce;  // where the segment crosses the triangle, when it does
  const S_PLANE_TRIANGLE* triangle;
  const S_CE_SEGMENT* segment;
};

// True when apart (the closest points); when they overlap the surface
// points facing each other and, when asked for, the normal. Exactly
// r1 + r2 apart counts as overlapping.
bool SeparatedCapsuleCapsule(S_VECTOR4* onSecond, S_VECTOR4* normal, const S_CE_CAPSULE* first,
                             const S_CE_CAPSULE* second, S_VECTOR4* onFirst);
// True when apart (closest points); false when the segment crosses the
// triangle (`pierce` set). Equal distances keep the earlier edge.
bool ClosestPointsSegmentTriangle(S_VECTOR4* onTriangle, S_CE_SEGTRI* record,
                                  S_VECTOR4* onSegment);
bool OverlapCapsuleTriangle(const S_CE_CAPSULE* capsule, const S_PLANE_TRIANGLE* triangle);
// The push-out of a capsule and another shape S from the closest points of
// S (t) and of the capsule's axis segment (s), `apart` as found: S's point
// and the capsule's deepest or nearest surface point, w 1, and the normal
// from S towards the capsule. Where t and s coincide the push runs from
// `reference` (S's centre) towards the axis; where the outputs coincide
// the normal runs from the capsule's point (else S's) towards the axis.
// False when they are apart and t lies outside the capsule.
bool PushOutCapsuleFromClosest(S_VECTOR4* onOther, S_VECTOR4* onCapsule, S_VECTOR4* normal,
                               const S_VECTOR4* t, const S_VECTOR4* s, bool apart,
                               const S_VECTOR4* reference, const S_CE_CAPSULE* capsule,
                               const S_CE_SEGMENT* segment, bool turnAtCapsulePoint);
// `segment` is the capsule's axis segment. The normal written here points
// from the triangle towards the capsule; the callers below turn it round.
bool PushOutCapsuleTriangle(S_VECTOR4* onCapsule, const S_PLANE_TRIANGLE* triangle,
                            const S_CE_CAPSULE* capsule, const S_CE_SEGMENT* segment,
                            S_VECTOR4* onTriangle, S_VECTOR4* normal);
// For the walks: the normal from the capsule towards the triangle.
bool PushOutCapsuleTriangleDirect(const S_CE_CAPSULE* capsule, S_VECTOR4* normal,
                                  S_VECTOR4* onCapsule, S_VECTOR4* onTriangle,
                                  const S_PLANE_TRIANGLE* triangle);

// The pair dispatch's capsule + capsule and capsule + triangle entries.
int32_t CapsulePairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t CapsulePairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                S_VECTOR4* vector);

}  // namespace hxgl
