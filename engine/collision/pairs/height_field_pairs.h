#pragma once
// The overlap and push-out tests of a height field with a box, sphere,
// cylinder, capsule, triangle, convex body or triangle mesh. The terrain is
// never tested whole: the 18 triangles of the 3 x 3 cells under the
// partner's lowest point are cut out and the partner meets each with its
// own triangle routine.
//
//   1. The partner in a frame local to its reference point.
//   2. The patch under the partner.
//   3. Overlap and push-out.
//   4. Dispatch entries (the partner first, the height field second).
//
// Everything runs in the local frame, so that single-precision
// coordinates keep their precision far out on a large stage; only the
// results go back to world coordinates. No allocation, no locks.

#include <cstdint>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class CHeightFieldResource;

inline constexpr int32_t kCePatchTriangles = 18;

// --- 1. The partner in the local frame ---

struct S_CE_LOCAL_SHAPE {
  S_CE_SHAPE_DATA shape;  // the partner's data, its reference point at the origin
  // The negated reference point (w 0): world + offset = local.
  S_VECTOR4 offset;
  const CHeightFieldResource* heightField;  // not owned
};

// Reference points: a box's, sphere's, cylinder's or capsule's centre
// (its w kept), a triangle's centroid, a convex body's or mesh's matrix
// translation (which becomes (0, 0, 0, 1)).
void BuildLocalBox(S_CE_LOCAL_SHAPE* out, const S_ORIENTED_BOX* box, const CHeightFieldResource* field);
void BuildLocalSphere(S_CE_LOCAL_SHAPE* out, const S_CE_SPHERE* sphere, const CHeightFieldResource* field);
// Cylinders and capsules share their record.
void BuildLocalCylinder(S_CE_LOCAL_SHAPE* out, const S_CE_CYLINDER* cylinder, const CHeightFieldResource* field);
void BuildLocalTriangle(S_CE_LOCAL_SHAPE* out, const S_PLANE_TRIANGLE* triangle, const CHeightFieldResource* field);
void BuildLocalConvex(S_CE_LOCAL_SHAPE* out, const S_CE_CONVEX_DATA* convex, const CHeightFieldResource* field);
void BuildLocalMesh(S_CE_LOCAL_SHAPE* out, const S_CE_MESH_DATA* mesh, const CHeightFieldResource* field);
// By shape type; false for a type that is no partner of a height field.
bool BuildLocalShape(S_CE_LOCAL_SHAPE* out, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                     const CHeightFieldResource* field);

// --- 2. The patch ---

// The mesh triangle holding the mesh's support point in `dir`, its three
// corners in world space (w 0), count 3.
S_CE_FEATURE* GetMeshSupportFeature(S_CE_FEATURE* out, const S_CE_MESH_DATA* mesh, const S_VECTOR4* dir);
// The partner's support feature straight down (world, w 0): a box's face,
// edge or corner, a sphere's lowest point, a cylinder's side line or its
// support point, a capsule's feature, a triangle's three corners, a convex
// body's lowest face, a mesh's triangle. Count 0 when a hull has no faces
// to offer.
S_CE_FEATURE* GetDownwardFeature(S_CE_FEATURE* out, uint8_t partnerType, const S_CE_SHAPE_DATA* partner);

// The 18 triangles of the 3 x 3 cells around the cell under the lowest
// point of the partner's downward feature (earlier point on equal y), in
// the local frame. The partner data is in world coordinates.
void BuildPatchForBox(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local,
                      const S_ORIENTED_BOX* box);
void BuildPatchForSphere(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local,
                         const S_CE_SPHERE* sphere);
void BuildPatchForCylinder(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local,
                           const S_CE_CYLINDER* cylinder);
void BuildPatchForCapsule(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local,
                          const S_CE_CAPSULE* capsule);
void BuildPatchForTriangle(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local,
                           const S_PLANE_TRIANGLE* triangle);
void BuildPatchForConvex(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local,
                         const S_CE_CONVEX_DATA* convex);
void BuildPatchForMesh(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local,
                       const S_CE_MESH_DATA* mesh);
void BuildPatch(S_PLANE_TRIANGLE out[kCePatchTriangles], uint8_t partnerType, const S_CE_LOCAL_SHAPE* local,
                const S_CE_SHAPE_DATA* partner);

// Whether the local partner reaches down to a patch triangle's plane:
// its support point along -n satisfies n.s + d <= 0 (a NaN does not).
bool PartnerReachesPlane(uint8_t partnerType, const S_CE_LOCAL_SHAPE* local, const S_VECTOR4& plane);

// --- 3. Overlap and push-out ---

// True when a patch triangle that the partner reaches confirms the
// overlap with the partner's triangle test.
bool OverlapPartnerHeightField(uint8_t partnerType, const S_CE_LOCAL_SHAPE* local, const S_CE_SHAPE_DATA* partner);
// The patch triangle with the greatest |A - B|^2 (the earlier on a tie):
// a point on the partner and one on the terrain (world, w 1) and, when
// `normal` is given, the triangle's normal negated (w 0), from the partner
// into the terrain. A partner point above its triangle point is replaced by
// the partner's contact with the triangle's plane, so the push never lifts
// a partner into the air. False, nothing written, when no triangle
// answers.
bool PushOutPartnerHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, uint8_t partnerType,
                               const S_CE_LOCAL_SHAPE* local, const S_CE_SHAPE_DATA* partner, S_VECTOR4* normal);

bool OverlapBoxHeightField(const S_CE_LOCAL_SHAPE* local, const S_ORIENTED_BOX* box);
bool OverlapSphereHeightField(const S_CE_LOCAL_SHAPE* local, const S_CE_SPHERE* sphere);
bool OverlapCylinderHeightField(const S_CE_LOCAL_SHAPE* local, const S_CE_CYLINDER* cylinder);
bool OverlapCapsuleHeightField(const S_CE_LOCAL_SHAPE* local, const S_CE_CAPSULE* capsule);
bool OverlapTriangleHeightField(const S_CE_LOCAL_SHAPE* local, const S_PLANE_TRIANGLE* triangle);
bool OverlapConvexHeightField(const S_CE_LOCAL_SHAPE* local, const S_CE_CONVEX_DATA* convex);
bool OverlapMeshHeightField(const S_CE_LOCAL_SHAPE* local, const S_CE_MESH_DATA* mesh);

bool PushOutBoxHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local,
                           const S_ORIENTED_BOX* box, S_VECTOR4* normal);
bool PushOutSphereHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local,
                              const S_CE_SPHERE* sphere, S_VECTOR4* normal);
bool PushOutCylinderHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local,
                                const S_CE_CYLINDER* cylinder, S_VECTOR4* normal);
bool PushOutCapsuleHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local,
                               const S_CE_CAPSULE* capsule, S_VECTOR4* normal);
bool PushOutTriangleHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local,
                                const S_PLANE_TRIANGLE* triangle, S_VECTOR4* normal);
bool PushOutConvexHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local,
                              const S_CE_CONVEX_DATA* convex, S_VECTOR4* normal);
bool PushOutMeshHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local,
                            const S_CE_MESH_DATA* mesh, S_VECTOR4* normal);

// --- 4. Dispatch entries ---

int32_t HeightFieldPairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
int32_t HeightFieldPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                                    const S_CE_OBJECT* second, S_VECTOR4* vector);

}  // namespace hxgl
