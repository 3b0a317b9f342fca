#pragma once
// One mesh triangle against a convex partner, for the mesh walks: the
// partner's direct contact with the bare triangle, redone against the
// triangle extruded behind its face (a prism) when the direct contact would
// push the partner straight along the face normal, i.e. through the mesh.
// Everything is in the mesh frame. At most one candidate per triangle.

#include <cstdint>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/pairs/support_mappings.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"

namespace hxgl {

inline constexpr int32_t kCeMeshCandidateCapacity = 64;

struct S_CE_MESH_CANDIDATE {
  S_PLANE_TRIANGLE triangle;  // mesh frame, with its plane
  S_VECTOR4 pointA;           // on the partner, w 0
  S_VECTOR4 pointB;           // on the triangle, w 0
  uint32_t vertexIndex[3];    // stored order (contact walks only)
  uint32_t triangleIndex;     // in the mesh's triangle array (contact walks only)
};

struct S_CE_MESH_CANDIDATES {
  S_CE_MESH_CANDIDATE items[kCeMeshCandidateCapacity];
  int32_t count;
};

// Once the buffer is full every further candidate overwrites the last slot.
void AddMeshCandidate(S_CE_MESH_CANDIDATES* buffer, const S_PLANE_TRIANGLE* triangle,
                      const S_VECTOR4* onPartner, const S_VECTOR4* onTriangle);

// The same with the triangle's indices, for the contact walks.
void AddContactCandidate(S_CE_MESH_CANDIDATES* buffer, const S_PLANE_TRIANGLE* triangle,
                         const S_VECTOR4* onPartner, const S_VECTOR4* onTriangle, const S_CE_INDEX_TRIPLE* triple,
                         uint32_t triangleIndex);

// The partner's contact with one bare triangle, each with its own pair
// routine: a point on the partner and one on the triangle. Nothing is
// moved between frames.
bool PartnerTriangleContact(S_VECTOR4* onPartner, S_VECTOR4* onTriangle, uint8_t partnerType,
                            const S_CE_SHAPE_DATA* partner, const S_PLANE_TRIANGLE* triangle);

// The partner (in the mesh frame), the collector and the thickness t, the
// largest of the partner's half extents.
struct S_CE_MESH_TRIANGLE_CONTEXT {
  uint8_t partnerType;
  const S_CE_SHAPE_DATA* partner;
  S_CE_MESH_CANDIDATES* candidates;
  float thickness;
};

// The context of a box partner: t = its largest half extent.
S_CE_MESH_TRIANGLE_CONTEXT BoxCollectorContext(const S_ORIENTED_BOX* box, S_CE_MESH_CANDIDATES* candidates);

// The solver's contact of the partner (A) and the prism (B); on a hit the
// partner's point and the prism's point, w 1; nothing written on a miss.
bool PushOutPrism(const S_CE_TRIANGLE_PRISM* prism, S_VECTOR4* outPartner, S_VECTOR4* outTri,
                  uint8_t partnerType, const S_CE_SHAPE_DATA* partner);

// The push-out walk's callback: adds the triangle's candidate when the
// partner and the triangle penetrate. Always false (the walk goes on).
bool OnTrianglePushOut(const S_CE_MESH_TRIANGLE_CONTEXT* context, const S_PLANE_TRIANGLE* triangle);
// The contact walk's callback: the same contact, collected only when its
// triangle point lies on the triangle's plane. Always false.
bool OnTriangleContact(const S_CE_MESH_TRIANGLE_CONTEXT* context, const S_PLANE_TRIANGLE* triangle,
                       const S_CE_INDEX_TRIPLE* triple, uint32_t triangleIndex);
bool CollectBoxTriangleCandidate(const S_CE_MESH_TRIANGLE_CONTEXT* context, const S_PLANE_TRIANGLE* triangle);

// The tree node test of a hull partner.
bool OverlapNodeBoxConvex(const S_CE_AABB* nodeBounds, const S_CE_CONVEX_DATA* hull);
// PushOutTriangleConvex without a normal, triangle point first.
bool PushOutTriangleConvexForMesh(S_VECTOR4* outTri, S_VECTOR4* outHull, const S_PLANE_TRIANGLE* triangle,
                                  const S_CE_CONVEX_DATA* hull);

}  // namespace hxgl
