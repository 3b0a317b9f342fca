#pragma once
// The contact sets of a triangle mesh with a box, sphere, cylinder,
// capsule, triangle or convex body: one candidate per penetrated triangle
// (mesh frame), then up to four distinct feature pairs, nearest first.
//
// Mesh feature ids: bits 0-2 the kind, then face and off-plane (kind 5)
// the triangle index in bits 3-31, an edge its two vertex indices (smaller
// first, bits 3-16 and 17-31), a vertex its index in bits 3-16.

#include <cstdint>

#include "engine/collision/pairs/mesh_adapters.h"
#include "engine/collision/shape_dispatch.h"

namespace hxgl {

inline constexpr uint32_t kCeMeshOffPlane = 5;

struct S_CE_FEATURE_RECORD {
  uint32_t featureA;
  uint32_t featureB;
  int32_t candidate;
};

// The id of a point on the candidate's triangle.
uint32_t MeshFeatureId(const S_CE_MESH_CANDIDATE* candidate, const S_VECTOR4* point);
// A box feature against a mesh feature: makes the pair agree where the
// box's and the mesh's views of the contact differ.
void ReconcileFeatureIds(uint32_t* featureA, uint32_t* featureB, const S_CE_MESH_CANDIDATE* candidate);
// Stable, by |pointA - pointB|^2 of their candidates, smallest first.
void SortFeatureRecords(S_CE_FEATURE_RECORD* records, int32_t count, const S_CE_MESH_CANDIDATES* candidates);

// The number of contacts written (0..4); a singular mesh matrix gives 0.
int32_t ContactsMeshPartner(S_CE_CONTACT_SET* set, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                            const S_CE_MESH_DATA* mesh);

// The dispatch's contact entry: the partner first, the mesh second.
int32_t MeshPairContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                              int32_t swapped);

}  // namespace hxgl
