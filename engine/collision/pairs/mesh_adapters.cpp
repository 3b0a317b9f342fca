/*
 * Turns one mesh triangle and one partner shape into at most one contact candidate. Both walk
 * callbacks get their points from TriangleContact, which calls the partner's direct pair routine
 * and turns to the convex solver with a prism when the push follows the face normal. They differ
 * in what they accept and store: the contact callback also checks the plane and records indices.
 * Results collect in the buffer the context points to, so its count must be zero before a walk
 * starts, and partner and buffer must outlive the walk.
 */
#include "engine/collision/pairs/mesh_adapters.h"

#include <cmath>

#include "engine/collision/pairs/capsule_pairs.h"
#include "engine/collision/pairs/convex_solver.h"
#include "engine/collision/pairs/cylinder_pairs.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_pairs.h"
#include "engine/collision/pairs/sphere_pairs.h"
#include "engine/collision/pairs/triangle_box.h"
#include "engine/collision/pairs/triangle_pairs.h"

namespace hxgl {

using ce::Direction;
using ce::Point;
using ce::Sub;
using ce::UnitOrZero;

namespace {

// Serves both as a per-component difference of unit directions and as a distance from the
// triangle's plane.
constexpr float kFaceTolerance = 0.0011920929f;

template <typename Mapping, typename Shape>
bool PrismContact(const S_CE_TRIANGLE_PRISM* prism, S_VECTOR4* outPartner, S_VECTOR4* outTri,
                  const Shape* shape) {
  const Mapping a(shape);
  const CTrianglePrismSupport b(prism);
  S_CE_PORTAL portal;
  // The portal is given the addresses of both mappings, so they must live as long as it does. The
  // partner goes in as A and the prism as B, which decides whose point contactA is.
  portal.Setup(&a, &b);
  // Returning before the outputs are written lets the caller keep the points it already has.
  if (!portal.GetContact(nullptr)) return false;
  *outPartner = Point(portal.contactA);
  *outTri = Point(portal.contactB);
  return true;
}

bool WithinFace(const S_VECTOR4& a, const S_VECTOR4& b) {
  return std::fabs(a.x - b.x) <= kFaceTolerance && std::fabs(a.y - b.y) <= kFaceTolerance &&
         std::fabs(a.z - b.z) <= kFaceTolerance;
}

}  // namespace

bool PartnerTriangleContact(S_VECTOR4* onPartner, S_VECTOR4* onTriangle, uint8_t type, const S_CE_SHAPE_DATA* p,
                            const S_PLANE_TRIANGLE* triangle) {
  // Scratch for the cylinder and capsule routines, whose normal is dropped; the push direction is
  // derived from the two points instead.
  S_VECTOR4 normal;
  switch (type) {
    case CE_SHAPE_BOX:
      return PushOutBoxTriangle(onPartner, onTriangle, &p->box, triangle, nullptr);
    case CE_SHAPE_SPHERE:
      return PushOutSphereMeshTriangle(onPartner, onTriangle, &p->sphere, triangle, nullptr);
    case CE_SHAPE_CYLINDER:
      return PushOutCylinderTriangleDirect(onPartner, onTriangle, &p->cylinder, triangle, &normal);
    case CE_SHAPE_CAPSULE:
      // The capsule routine takes its normal before the points and the triangle last, unlike its
      // neighbours.
      return PushOutCapsuleTriangleDirect(&p->capsule, &normal, onPartner, onTriangle, triangle);
    case CE_SHAPE_TRIANGLE:
      return PushOutTriangleTriangle(onPartner, onTriangle, &p->triangle, triangle, nullptr);
    case CE_SHAPE_CONVEX:
      // The hull routine writes the triangle's point first, so the two outputs change places here.
      return PushOutTriangleConvexForMesh(onTriangle, onPartner, triangle, &p->convex);
    default:
      return false;
  }
}

void AddMeshCandidate(S_CE_MESH_CANDIDATES* buffer, const S_PLANE_TRIANGLE* triangle,
                      const S_VECTOR4* onPartner, const S_VECTOR4* onTriangle) {
  // At 64 the count stays put and index 63 is written again, so the index below never leaves the
  // array.
  if (buffer->count < kCeMeshCandidateCapacity) ++buffer->count;
  S_CE_MESH_CANDIDATE& slot = buffer->items[buffer->count - 1];
  slot.triangle = *triangle;
  slot.pointA = Direction(*onPartner);
  slot.pointB = Direction(*onTriangle);
  // Push-out walks have no indices to give; zeros keep the slot defined until AddContactCandidate
  // replaces them.
  slot.vertexIndex[0] = slot.vertexIndex[1] = slot.vertexIndex[2] = 0;
  slot.triangleIndex = 0;
}

void AddContactCandidate(S_CE_MESH_CANDIDATES* buffer, const S_PLANE_TRIANGLE* triangle,
                         const S_VECTOR4* onPartner, const S_VECTOR4* onTriangle, const S_CE_INDEX_TRIPLE* triple,
                         uint32_t triangleIndex) {
  AddMeshCandidate(buffer, triangle, onPartner, onTriangle);
  // AddMeshCandidate has already raised the count, or left it at capacity, so count - 1 is the
  // slot just filled in both cases.
  S_CE_MESH_CANDIDATE& slot = buffer->items[buffer->count - 1];
  for (int k = 0; k < 3; ++k) slot.vertexIndex[k] = triple->index[k];
  slot.triangleIndex = triangleIndex;
}

S_CE_MESH_TRIANGLE_CONTEXT BoxCollectorContext(const S_ORIENTED_BOX* box, S_CE_MESH_CANDIDATES* candidates) {
  const S_VECTOR4& h = box->half_extents;
  const float t = std::fmax(h.x, std::fmax(h.y, h.z));
  // The pointer refers to a bare box, so the type must stay CE_SHAPE_BOX for readers to touch only
  // that member. The box is borrowed, not copied. Half extents 1, 4, 2 give t = 4.
  return {CE_SHAPE_BOX, reinterpret_cast<const S_CE_SHAPE_DATA*>(box), candidates, t};
}

bool PushOutPrism(const S_CE_TRIANGLE_PRISM* prism, S_VECTOR4* outPartner, S_VECTOR4* outTri,
                  uint8_t partnerType, const S_CE_SHAPE_DATA* p) {
  // The type picks the support mapping that presents the shape to the solver; a type without one
  // counts as a miss.
  switch (partnerType) {
    case CE_SHAPE_BOX:
      return PrismContact<CBoxSupport>(prism, outPartner, outTri, &p->box);
    case CE_SHAPE_SPHERE:
      return PrismContact<CSphereSupport>(prism, outPartner, outTri, &p->sphere);
    case CE_SHAPE_CYLINDER:
      return PrismContact<CCylinderSupport>(prism, outPartner, outTri, &p->cylinder);
    case CE_SHAPE_CAPSULE:
      return PrismContact<CCapsuleSupport>(prism, outPartner, outTri, &p->capsule);
    case CE_SHAPE_TRIANGLE:
      return PrismContact<CTriangleSupport>(prism, outPartner, outTri, &p->triangle);
    case CE_SHAPE_CONVEX:
      return PrismContact<CHullSupport>(prism, outPartner, outTri, &p->convex);
    default:
      return false;
  }
}

namespace {

// The direct contact, or the slab's where the direct one pushes along the
// face normal.
bool TriangleContact(const S_CE_MESH_TRIANGLE_CONTEXT* context, const S_PLANE_TRIANGLE* triangle,
                     S_VECTOR4* partnerPoint, S_VECTOR4* trianglePoint) {
  S_VECTOR4 onPartner = {0, 0, 0, 0};
  S_VECTOR4 onTriangle = {0, 0, 0, 0};
  if (!PartnerTriangleContact(&onPartner, &onTriangle, context->partnerType, context->partner, triangle)) return false;
  // A push along the face normal drives the partner through the mesh: the
  // slab behind the face gives the way back out.
  const S_VECTOR4 e = UnitOrZero(Sub(onPartner, onTriangle));
  // With a face normal of +z, a partner point at z = 0.2 and a triangle point at z = 0 give e =
  // +z, which matches. A sideways or opposite push fails the comparison and keeps the direct
  // contact.
  if (WithinFace(e, Direction(triangle->plane))) {
    S_CE_TRIANGLE_PRISM prism;
    prism.triangle = *triangle;
    // Done on the prism's own copy, so the caller's triangle keeps its plane.
    TriangleUpdatePlane(&prism.triangle);
    // Twice the largest half extent: a box with t = 4 gets a slab 8 deep.
    prism.thickness = 2.0f * context->thickness;
    S_VECTOR4 a, b;
    // If the solver finds nothing, the direct contact stands.
    if (PushOutPrism(&prism, &a, &b, context->partnerType, context->partner)) {
      onPartner = a;
      onTriangle = b;
    }
  }
  *partnerPoint = onPartner;
  *trianglePoint = onTriangle;
  return true;
}

}  // namespace

bool OnTrianglePushOut(const S_CE_MESH_TRIANGLE_CONTEXT* context, const S_PLANE_TRIANGLE* triangle) {
  S_VECTOR4 onPartner, onTriangle;
  // Points off the triangle's plane are kept here, unlike in the contact walk.
  if (TriangleContact(context, triangle, &onPartner, &onTriangle)) {
    AddMeshCandidate(context->candidates, triangle, &onPartner, &onTriangle);
  }
  return false;
}

bool OnTriangleContact(const S_CE_MESH_TRIANGLE_CONTEXT* context, const S_PLANE_TRIANGLE* triangle,
                       const S_CE_INDEX_TRIPLE* triple, uint32_t triangleIndex) {
  S_VECTOR4 onPartner, onTriangle;
  if (!TriangleContact(context, triangle, &onPartner, &onTriangle)) return false;
  // A slab point inside the mesh names no feature of the face.
  const float dist = ce::Dot(triangle->plane, onTriangle) + triangle->plane.w;
  // Both sides are cut off: a point on the back of a slab 8 deep has dist = -8 and is dropped,
  // although the partner does touch the prism.
  if (dist < -kFaceTolerance || dist > kFaceTolerance) return false;
  AddContactCandidate(context->candidates, triangle, &onPartner, &onTriangle, triple, triangleIndex);
  return false;
}

bool CollectBoxTriangleCandidate(const S_CE_MESH_TRIANGLE_CONTEXT* context, const S_PLANE_TRIANGLE* triangle) {
  // The partner type still comes from the context, which BoxCollectorContext fills for this use.
  return OnTrianglePushOut(context, triangle);
}

bool OverlapNodeBoxConvex(const S_CE_AABB* nodeBounds, const S_CE_CONVEX_DATA* hull) {
  S_ORIENTED_BOX box;
  // The node becomes an oriented box so that the box and hull test can be reused; the hull must
  // already be in the mesh frame, as the node bounds are.
  BoundsToBox(&box, nodeBounds);
  return OverlapBoxConvex(&box, hull);
}

bool PushOutTriangleConvexForMesh(S_VECTOR4* outTri, S_VECTOR4* outHull, const S_PLANE_TRIANGLE* triangle,
                                  const S_CE_CONVEX_DATA* hull) {
  return PushOutTriangleConvex(outTri, outHull, triangle, hull, nullptr);
}

}  // namespace hxgl
