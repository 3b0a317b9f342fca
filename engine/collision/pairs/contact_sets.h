#pragma once
// The contact sets of the pairs without a mesh or a height field (box-box
// has its own builder): at most one contact, made from the pair's push-out
// points and normal, with a feature id for each shape so that the physics
// can recognise a contact from one step to the next.
//
//   1. The hull feature search.
//   2. The contact routines, one per pair, lower shape type first.
//   3. The dispatch entry.
//
// Each routine writes the first record of the set only: the point on the
// first shape, the point on the second (w 1), the normal from the first
// towards the second, and the two feature ids; a corner word keeps only
// bits 0-16. It returns 1, or 0 without an overlap.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;
struct S_CE_CONTACT;
struct S_CE_CONTACT_SET;

// --- 1. The hull feature search ---

// Which vertex, edge or face of a hull a contact lies on. Words of kind 5
// are not determined. A face word holds its face index; an edge its two
// vertex indices, the smaller first; a vertex its index and the next
// corner of the face it was found on.
struct S_CE_FEATURE_SEARCH {
  S_VECTOR4 point;  // the contact point in the hull's frame, w 0
  S_VECTOR4 dir;    // unit, out of the hull at the contact, hull frame
  const S_CE_CONVEX_DATA* hull;
  uint32_t partnerFeature;  // the other shape's word
  uint32_t hullFeature;     // the result
  uint32_t faceFace;
  uint32_t faceVertex;
  uint32_t edgePair;
  uint32_t faceEdge;
  uint32_t faceOnly;
};

// `point` and `dir` in world space; `partnerFeature` may be null.
void HullFeatureSearch(S_CE_FEATURE_SEARCH* search, const S_VECTOR4* point,
                       const S_CE_CONVEX_DATA* hull, const S_VECTOR4* dir,
                       const uint32_t* partnerFeature);
// The faces of the point's octant (or all faces facing the point) until
// one settles the feature.
void ScanHullFaces(S_CE_FEATURE_SEARCH* search);
// With a partner: the best candidate in the order face-face, face-vertex,
// edge pair, face-edge, then the face alone, then the nearest face.
void FinishHullFeature(S_CE_FEATURE_SEARCH* search);

// --- 2. The contact routines ---

// The box's feature id at a contact point (world) for the direction `out`
// pointing out of the box.
uint32_t BoxFeature(const S_ORIENTED_BOX* box, const S_VECTOR4& point, const S_VECTOR4& out);
// The hull's feature at a world contact point, `out` pointing out of the
// hull; a partner word the search changed is written back (may be null).
uint32_t HullFeature(const S_CE_CONVEX_DATA* hull, const S_VECTOR4& point, const S_VECTOR4& out,
                     uint32_t* partner);

int32_t ContactsBoxSphere(S_CE_CONTACT* contact, const S_ORIENTED_BOX* box,
                          const S_CE_SPHERE* sphere);
int32_t ContactsBoxCylinder(S_CE_CONTACT* contact, const S_ORIENTED_BOX* box,
                            const S_CE_CYLINDER* cylinder);
int32_t ContactsBoxCapsule(S_CE_CONTACT* contact, const S_ORIENTED_BOX* box,
                           const S_CE_CAPSULE* capsule);
int32_t ContactsBoxTriangle(S_CE_CONTACT* contact, const S_ORIENTED_BOX* box,
                            const S_PLANE_TRIANGLE* triangle);
int32_t ContactsBoxConvex(S_CE_CONTACT* contact, const S_ORIENTED_BOX* box,
                          const S_CE_CONVEX_DATA* hull);
int32_t ContactsSphereSphere(S_CE_CONTACT* contact, const S_CE_SPHERE* first,
                             const S_CE_SPHERE* second);
int32_t ContactsSphereCylinder(S_CE_CONTACT* contact, const S_CE_SPHERE* sphere,
                               const S_CE_CYLINDER* cylinder);
int32_t ContactsSphereCapsule(S_CE_CONTACT* contact, const S_CE_SPHERE* sphere,
                              const S_CE_CAPSULE* capsule);
int32_t ContactsSphereTriangle(S_CE_CONTACT* contact, const S_CE_SPHERE* sphere,
                               const S_PLANE_TRIANGLE* triangle);
int32_t ContactsSphereConvex(S_CE_CONTACT* contact, const S_CE_SPHERE* sphere,
                             const S_CE_CONVEX_DATA* hull);
int32_t ContactsCylinderCylinder(S_CE_CONTACT* contact, const S_CE_CYLINDER* first,
                                 const S_CE_CYLINDER* second);
int32_t ContactsCylinderCapsule(S_CE_CONTACT* contact, const S_CE_CYLINDER* cylinder,
                                const S_CE_CAPSULE* capsule);
int32_t ContactsCylinderTriangle(S_CE_CONTACT* contact, const S_CE_CYLINDER* cylinder,
                                 const S_PLANE_TRIANGLE* triangle);
int32_t ContactsCylinderConvex(S_CE_CONTACT* contact, const S_CE_CYLINDER* cylinder,
                               const S_CE_CONVEX_DATA* hull);
int32_t ContactsCapsuleCapsule(S_CE_CONTACT* contact, const S_CE_CAPSULE* first,
                               const S_CE_CAPSULE* second);
int32_t ContactsCapsuleTriangle(S_CE_CONTACT* contact, const S_CE_CAPSULE* capsule,
                                const S_PLANE_TRIANGLE* triangle);
int32_t ContactsCapsuleConvex(S_CE_CONTACT* contact, const S_CE_CAPSULE* capsule,
                              const S_CE_CONVEX_DATA* hull);
int32_t ContactsTriangleTriangle(S_CE_CONTACT* contact, const S_PLANE_TRIANGLE* first,
                                 const S_PLANE_TRIANGLE* second);
int32_t ContactsTriangleConvex(S_CE_CONTACT* contact, const S_PLANE_TRIANGLE* triangle,
                               const S_CE_CONVEX_DATA* hull);
int32_t ContactsConvexConvex(S_CE_CONTACT* contact, const S_CE_CONVEX_DATA* first,
                             const S_CE_CONVEX_DATA* second);

// --- 3. The dispatch entry ---

// The contacts entry of every pair above: marker 0, the pair's routine,
// then the set finished (and turned round when swapped).
int32_t ConvexContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first,
                            const S_CE_OBJECT* second, int32_t swapped);

}  // namespace hxgl
