#pragma once
// Two oriented boxes by the separating-axis test over fifteen candidate
// axes: the three face normals of each box, then the nine cross products
// of their edges. Touching (zero overlap) counts as overlapping.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;
struct S_CE_CONTACT;
struct S_CE_CONTACT_SET;

inline constexpr int32_t kObbSatAxisCount = 15;

// One test's working record, filled lazily in axis order: a test that
// stops at a separating axis leaves the later entries unset.
struct S_CE_OBB_SAT {
  const S_ORIENTED_BOX* boxA;
  const S_ORIENTED_BOX* boxB;
  // rot[j] component i = A.axis_i . B.axis_j; rot[3] = (T . A.axis_i),
  // T = B.centre - A.centre.
  S_VECTOR4 rot[4];
  S_VECTOR4 absRot[4];
  // Overlap depth per axis; a degenerate edge axis holds the largest float.
  float overlap[kObbSatAxisCount];
  uint32_t axis;
  S_VECTOR4 normal;
};

// Runs the axis tests; true when none separates.
bool RunObbSat(S_CE_OBB_SAT* sat, const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b);
// After an overlap: normalises the edge overlaps (biased by 1.0005 so an
// edge wins only when clearly better) and stores the smallest one's index
// in `axis`; ties keep the lower index.
uint32_t ChooseObbSatAxis(S_CE_OBB_SAT* sat);

bool OverlapBoxBox(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b);
// Points on A and on B (w 1) and the unit normal from A towards B (may be
// null); pointA - pointB along the normal is the depth.
bool PushOutBoxBox(S_VECTOR4* pointA, S_VECTOR4* pointB, const S_ORIENTED_BOX* a,
                   const S_ORIENTED_BOX* b, S_VECTOR4* normal);
bool OverlapAabbBox(const S_CE_AABB* bounds, const S_ORIENTED_BOX* box);
// 1 with one contact written when the boxes overlap, else 0.
int32_t ContactsBoxBox(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b, S_CE_CONTACT* contact);
// After an overlap with its axis chosen: the two points, the feature ids
// and the normal, oriented so that (pointA - pointB) . normal >= 0. `t` is
// B.centre - A.centre.
void BuildBoxBoxContact(const S_CE_OBB_SAT* sat, S_CE_CONTACT* contact, const S_VECTOR4* t);

// The pair dispatch's box + box entries.
int32_t BoxBoxOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t BoxBoxPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                           const S_CE_OBJECT* second, S_VECTOR4* vector);
int32_t BoxBoxContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                            int32_t swapped);

}  // namespace hxgl
