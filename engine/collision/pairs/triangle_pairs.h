#pragma once
// Two triangles: an intersect test by plane straddling and the crossing
// segment against the first triangle's edges, and a contact test by
// separating axes over eleven candidates (both normals, then the nine
// crossings of their edges). Reentrant; no allocation.

#include <cstdint>

#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

// The intersect test's record: each triangle's corners measured from the
// other's plane.
struct S_CE_TRISTRADDLE {
  const S_PLANE_TRIANGLE* a;
  const S_PLANE_TRIANGLE* b;
  float distA[3];  // A's corners from B's plane
  float distB[3];  // B's corners from A's plane
};

// False when either triangle lies wholly (strictly) on one side of the
// other's plane; the distances are kept.
bool StraddleTriangles(S_CE_TRISTRADDLE* record);
bool OverlapTriangleTriangle(const S_PLANE_TRIANGLE* a, const S_PLANE_TRIANGLE* b);
// A point on A and on B (w 1) and the unit normal from A towards B (may
// be null); outA - outB lies along the normal.
bool PushOutTriangleTriangle(S_VECTOR4* outA, S_VECTOR4* outB, const S_PLANE_TRIANGLE* a,
                             const S_PLANE_TRIANGLE* b, S_VECTOR4* normal);

// The pair dispatch's triangle + triangle entries.
int32_t TrianglePairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t TrianglePairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                 const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                 S_VECTOR4* vector);

}  // namespace hxgl
