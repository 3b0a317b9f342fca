#pragma once
// The pair tests of a triangle mesh with a box, sphere, cylinder, capsule,
// triangle or convex body. The partner is moved once into the mesh's own
// frame and the mesh's tree is walked there.
//
//   1. The partner in the mesh frame.
//   2. Overlap.
//   3. Push-out: one candidate per touched triangle, reduced to one contact.
//   4. Dispatch entries (the partner first, the mesh second).
//
// A mesh whose world matrix cannot be inverted overlaps nothing and pushes
// nothing out.

#include <cstdint>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/mesh_adapters.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"

namespace hxgl {

// --- 1. The partner in the mesh frame ---

// The partner's shape data moved by the inverse of the mesh's world matrix
// (a convex body's matrix multiplied by it). False, `out` untouched, when
// the mesh matrix is singular, the type is not a partner of a mesh or a
// convex body has no hull.
bool MeshShapeInMeshFrame(S_CE_SHAPE_DATA* out, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                          const S_CE_MESH_DATA* mesh);

// The partner's test of a tree node's box (both in the mesh frame).
bool MeshPartnerTouchesNode(uint8_t partnerType, const S_CE_SHAPE_DATA* partner, const S_CE_AABB& node);
// The largest of the partner's half extents (a triangle 1): half the depth
// of the slab behind a triangle's face.
float MeshPartnerThickness(uint8_t partnerType, const S_CE_SHAPE_DATA* partner);

// The partner's own overlap test with one triangle (same frame).
bool PartnerTriangleOverlap(uint8_t partnerType, const S_CE_SHAPE_DATA* partner, const S_PLANE_TRIANGLE& triangle);
// The partner's support point in the unit direction d, w 0.
S_VECTOR4 PartnerSupportPoint(uint8_t partnerType, const S_CE_SHAPE_DATA* partner, const S_VECTOR4& d);
// False for a mesh triangle whose corners span no plane (two on one point,
// three on one line): its normal is zero or not a number, so it gives no
// push-out and no contact.
bool MeshTriangleHasPlane(const S_PLANE_TRIANGLE& triangle);

// --- 2. Overlap ---

// True when some mesh triangle overlaps the partner; the walk stops at the
// first such triangle.
bool OverlapBoxMesh(const S_ORIENTED_BOX* box, const S_CE_MESH_DATA* mesh);
// The sphere is already in the mesh frame (MeshShapeInMeshFrame).
bool OverlapSphereMesh(const S_CE_SPHERE* sphereInMeshFrame, const S_CE_MESH_DATA* mesh);
bool OverlapCylinderMesh(const S_CE_CYLINDER* cylinder, const S_CE_MESH_DATA* mesh);
bool OverlapCapsuleMesh(const S_CE_CAPSULE* capsule, const S_CE_MESH_DATA* mesh);
bool OverlapTriangleMesh(const S_PLANE_TRIANGLE* triangle, const S_CE_MESH_DATA* mesh);
bool OverlapConvexMesh(const S_CE_CONVEX_DATA* convex, const S_CE_MESH_DATA* mesh);

// --- 3. Push-out ---

// On true: a point on the partner and one on the mesh, world, w 1, and the
// unit normal (may be null) from the partner into the mesh.
bool PushOutBoxMesh(S_VECTOR4* onPartner, S_VECTOR4* onMesh, const S_ORIENTED_BOX* box,
                    const S_CE_MESH_DATA* mesh, S_VECTOR4* normal);
bool PushOutSphereMesh(S_VECTOR4* onPartner, S_VECTOR4* onMesh, const S_CE_SPHERE* sphere,
                       const S_CE_MESH_DATA* mesh, S_VECTOR4* normal);
bool PushOutCylinderMesh(S_VECTOR4* onPartner, S_VECTOR4* onMesh, const S_CE_CYLINDER* cylinder,
                         const S_CE_MESH_DATA* mesh, S_VECTOR4* normal);
bool PushOutCapsuleMesh(S_VECTOR4* onPartner, S_VECTOR4* onMesh, const S_CE_CAPSULE* capsule,
                        const S_CE_MESH_DATA* mesh, S_VECTOR4* normal);
bool PushOutTriangleMesh(S_VECTOR4* onPartner, S_VECTOR4* onMesh, const S_PLANE_TRIANGLE* triangle,
                         const S_CE_MESH_DATA* mesh, S_VECTOR4* normal);
bool PushOutConvexMesh(S_VECTOR4* onPartner, S_VECTOR4* onMesh, const S_CE_CONVEX_DATA* convex,
                       const S_CE_MESH_DATA* mesh, S_VECTOR4* normal);

// The candidates (mesh frame) reduced to one contact: the depth direction
// `dir` (from the partner into the mesh), a point on the partner and one on
// the mesh (w 0). Summed face normals decide the direction where the depth
// directions disagree with them (a concave corner); the partner's own
// support and closest points then place its point. False without
// candidates or without a usable direction, nothing written.
bool ReducePushOutBox(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dir, const S_ORIENTED_BOX* box,
                      const S_CE_MESH_CANDIDATES* candidates);
bool ReducePushOutSphere(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dir, const S_CE_SPHERE* sphere,
                         const S_CE_MESH_CANDIDATES* candidates);
bool ReducePushOutCylinder(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dir, const S_CE_CYLINDER* cylinder,
                           const S_CE_MESH_CANDIDATES* candidates);
bool ReducePushOutCapsule(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dir, const S_CE_CAPSULE* capsule,
                          const S_CE_MESH_CANDIDATES* candidates);
bool ReducePushOutTriangle(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dir,
                           const S_PLANE_TRIANGLE* triangle, const S_CE_MESH_CANDIDATES* candidates);
bool ReducePushOutConvex(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dir, const S_CE_CONVEX_DATA* convex,
                         const S_CE_MESH_CANDIDATES* candidates);

// --- 4. Dispatch entries ---

int32_t MeshPairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t MeshPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                             const S_CE_OBJECT* second, S_VECTOR4* vector);

}  // namespace hxgl
