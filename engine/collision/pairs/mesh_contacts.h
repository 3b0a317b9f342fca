#pragma once
// The contact sets of a triangle mesh with a box, sphere, cylinder,
// capsule, triangle or convex body: one candidate per penetrated triangle
// (mesh frame), then up to four distinct feature pairs, nearest first.
//
//   1. Mesh feature ids.
//   2. The query record and the reductions.
//   3. The queries, one per partner.
//   4. The dispatch entry.
//
// Mesh feature ids: bits 0-2 the kind, then face and off-plane (kind 5)
// the triangle index in bits 3-31, an edge its two vertex indices (smaller
// first, bits 3-16 and 17-31), a vertex its index in bits 3-16.
//
// Bad geometry gives no contact rather than a NaN: a mesh triangle without
// a usable plane (two corners on one point, three on one line) is passed
// over, and a partner with a zero-length axis or a flat triangle has no
// contacts at all.

#include <cstdint>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/mesh_adapters.h"
#include "engine/collision/shape_data.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/shape_records.h"

namespace hxgl {

// --- 1. Mesh feature ids ---

inline constexpr uint32_t kCeMeshOffPlane = 5;

struct S_CE_FEATURE_RECORD {
  uint32_t featureA;
  uint32_t featureB;
  int32_t candidate;
};

// The id of a point on the candidate's triangle; vertexIndex[k] names the
// triangle's vertex[k].
uint32_t MeshFeatureId(const S_CE_MESH_CANDIDATE* candidate, const S_VECTOR4* point);
// A box feature against a mesh feature: makes the pair agree where the
// box's and the mesh's views of the contact differ.
void ReconcileFeatureIds(uint32_t* featureA, uint32_t* featureB, const S_CE_MESH_CANDIDATE* candidate);
// Stable, by |pointA - pointB|^2 of their candidates, smallest first.
void SortFeatureRecords(S_CE_FEATURE_RECORD* records, int32_t count, const S_CE_MESH_CANDIDATES* candidates);

// --- 2. The query record and the reductions ---

// One contact query, on the caller's stack: the partner moved into the
// mesh frame and the candidates its walk collected.
struct S_CE_MESH_CONTACT_QUERY {
  uint8_t partnerType;
  S_CE_SHAPE_DATA partner;  // mesh frame
  const S_CE_MESH_DATA* mesh;
  S_CE_MESH_CANDIDATES candidates;
};

// The candidates turned into the set: distinct feature pairs of the
// candidates whose partner point lies behind the face, the four nearest
// (world, w 1, normal from the partner into the mesh). False, the set
// untouched, without candidates; true otherwise, with the count stored
// (0 when every candidate was passed over).
bool ReduceContactsBox(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set);
bool ReduceContactsSphere(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set);
bool ReduceContactsCylinder(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set);
bool ReduceContactsCapsule(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set);
bool ReduceContactsTriangle(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set);
bool ReduceContactsConvex(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set);

// --- 3. The queries ---

// The partner in world space (the sphere too). Each returns the number of
// contacts written (0..4); a singular mesh matrix gives 0 and leaves the
// set alone.
int32_t ContactsBoxMesh(S_CE_CONTACT_SET* set, const S_ORIENTED_BOX* box, const S_CE_MESH_DATA* mesh);
int32_t ContactsSphereMesh(S_CE_CONTACT_SET* set, const S_CE_SPHERE* sphere, const S_CE_MESH_DATA* mesh);
int32_t ContactsCylinderMesh(S_CE_CONTACT_SET* set, const S_CE_CYLINDER* cylinder, const S_CE_MESH_DATA* mesh);
int32_t ContactsCapsuleMesh(S_CE_CONTACT_SET* set, const S_CE_CAPSULE* capsule, const S_CE_MESH_DATA* mesh);
int32_t ContactsTriangleMesh(S_CE_CONTACT_SET* set, const S_PLANE_TRIANGLE* triangle, const S_CE_MESH_DATA* mesh);
int32_t ContactsConvexMesh(S_CE_CONTACT_SET* set, const S_CE_CONVEX_DATA* convex, const S_CE_MESH_DATA* mesh);

// The query of the partner's type; 0 for a type that is no mesh partner.
int32_t ContactsMeshPartner(S_CE_CONTACT_SET* set, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                            const S_CE_MESH_DATA* mesh);

// --- 4. The dispatch entry ---

// The partner first, the mesh second; the marker byte 1.
int32_t MeshPairContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                              int32_t swapped);

}  // namespace hxgl
