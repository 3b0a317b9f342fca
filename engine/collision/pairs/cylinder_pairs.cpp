/*
 * Answers cylinder pairs by wrapping each shape in a support mapping and running the portal solver
 * on the two. The push-outs go through SolverPushOut, which copies the solver's contact points out
 * on a hit, while the plain overlap test calls Intersect and gets no points.
 * CylinderPairPushOutEntry picks the push-out by the second object's shape type.
 */
#include "engine/collision/pairs/cylinder_pairs.h"

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/support_mappings.h"

namespace hxgl {

namespace {

using ce::Point;

// The solver's contact query on (A, B): contactA to outA, contactB to
// outB; nothing is written without an overlap.
bool SolverPushOut(const ISupportMapping& a, const ISupportMapping& b, S_VECTOR4* outA,
                   S_VECTOR4* outB, S_VECTOR4* normal) {
  // The record keeps only pointers to the mappings. Callers may pass temporaries, since these live
  // until the full call expression ends.
  S_CE_PORTAL portal;
  portal.Setup(&a, &b);
  if (!portal.GetContact(normal)) return false;
  *outA = Point(portal.contactA);
  *outB = Point(portal.contactB);
  return true;
}

}  // namespace

bool PushOutCylinderCylinder(S_VECTOR4* onFirst, S_VECTOR4* onSecond, const S_CE_CYLINDER* first,
                             const S_CE_CYLINDER* second, S_VECTOR4* normal) {
  return SolverPushOut(CCylinderSupport(first), CCylinderSupport(second), onFirst, onSecond, normal);
}

bool PushOutCylinderCapsule(S_VECTOR4* onCylinder, S_VECTOR4* onCapsule,
                            const S_CE_CYLINDER* cylinder, const S_CE_CAPSULE* capsule,
                            S_VECTOR4* normal) {
  return SolverPushOut(CCylinderSupport(cylinder), CCapsuleSupport(capsule), onCylinder, onCapsule,
                       normal);
}

bool PushOutCylinderTriangle(S_VECTOR4* onCylinder, S_VECTOR4* onTriangle,
                             const S_CE_CYLINDER* cylinder, const S_PLANE_TRIANGLE* triangle,
                             S_VECTOR4* normal) {
  // The triangle is A, so its output comes first and the solver's normal runs from triangle to
  // cylinder. For a cylinder resting on a triangle that is (0, 1, 0), and the caller gets (0, -1,
  // 0).
  const bool hit = SolverPushOut(CTriangleSupport(triangle), CCylinderSupport(cylinder), onTriangle,
                                 onCylinder, normal);
  if (normal != nullptr) {
    normal->x = -normal->x;
    normal->y = -normal->y;
    normal->z = -normal->z;
  }
  return hit;
}

bool PushOutCylinderTriangleDirect(S_VECTOR4* onCylinder, S_VECTOR4* onTriangle,
                                   const S_CE_CYLINDER* cylinder,
                                   const S_PLANE_TRIANGLE* triangle, S_VECTOR4* normal) {
  return PushOutCylinderTriangle(onCylinder, onTriangle, cylinder, triangle, normal);
}

bool OverlapCylinderTriangle(const S_CE_CYLINDER* cylinder, const S_PLANE_TRIANGLE* triangle) {
  const CCylinderSupport a(cylinder);
  const CTriangleSupport b(triangle);
  S_CE_PORTAL portal;
  // The cylinder is A here, unlike in the push-out. Swapping the shapes only mirrors the
  // difference through the origin, so the answer is the same.
  portal.Setup(&a, &b);
  return portal.Intersect();
}

int32_t CylinderPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                 const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                 S_VECTOR4* vector) {
  // Read without a type check: the first object must hold a cylinder.
  const S_CE_CYLINDER* cylinder = &first->data.cylinder;
  switch (second->shapeType) {
    case CE_SHAPE_CYLINDER:
      return PushOutCylinderCylinder(pointFirst, pointSecond, cylinder, &second->data.cylinder,
                                     vector);
    case CE_SHAPE_CAPSULE:
      return PushOutCylinderCapsule(pointFirst, pointSecond, cylinder, &second->data.capsule,
                                    vector);
    case CE_SHAPE_TRIANGLE:
      return PushOutCylinderTriangle(pointFirst, pointSecond, cylinder, &second->data.triangle,
                                     vector);
    // Other shape types report no overlap and leave the outputs untouched.
    default:
      return 0;
  }
}

}  // namespace hxgl
