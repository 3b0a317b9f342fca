#pragma once
// An oriented box against a triangle by separating axes in the box's own
// frame, where the box is axis-aligned bounds: the nine crossings of the
// bounds' axes with the triangle's edges, the three bounds axes and the
// triangle's normal. Touching counts as overlapping. The contact form
// keeps a separation for each side of each axis, takes the shallowest and
// builds a point on each shape for it. Reentrant; no allocation.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

inline constexpr int32_t kTriBoxAxisCount = 13;

// The contact test's working record. Axes in the order box x, y, z, then
// x, y, z each crossed with e0, e1, e2, then the triangle's normal.
struct S_CE_TRIBOX {
  const S_CE_AABB* bounds;
  const S_PLANE_TRIANGLE* triangle;
  float sep[kTriBoxAxisCount][2];  // (negative side, positive side); <= 0 when overlapping
  S_VECTOR4 edge[3];  // e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2
};

// The bare axis test for a triangle and bounds in one frame.
bool OverlapTriangleAabb(const S_PLANE_TRIANGLE* triangle, const S_CE_AABB* bounds);
// The axis test that also fills the record; false as soon as an axis
// separates. An edge axis of (nearly) zero length gets -kCeHuge on both
// sides so that it is never chosen.
bool RunTriangleAabbSat(S_CE_TRIBOX* record);
// After an overlap: the chosen axis' index (0-12, a nearly axial axis
// snapped to its bounds axis), its side (+1 or -1), its depth (<= 0) and
// its vector pointing from the bounds towards the triangle (unnormalised
// for an edge axis). False when no axis could be chosen (non-finite input).
bool ChooseTriangleAabbAxis(S_CE_TRIBOX* record, int32_t* index, int32_t* side, float* depth,
                            S_VECTOR4* axis);

// The pair dispatch's overlap query; the triangle comes first.
bool OverlapBoxTriangle(const S_PLANE_TRIANGLE* triangle, const S_ORIENTED_BOX* box);
// Points on the box and on the triangle (w 1) and the unit normal from the
// box towards the triangle (may be null); onBox - onTriangle = normal *
// depth.
bool PushOutBoxTriangle(S_VECTOR4* onBox, S_VECTOR4* onTriangle, const S_ORIENTED_BOX* box,
                        const S_PLANE_TRIANGLE* triangle, S_VECTOR4* normal);

// The pair dispatch's box + triangle entries.
int32_t BoxTriangleOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t BoxTrianglePushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                S_VECTOR4* vector);

}  // namespace hxgl
