/*
 * Answers shape-against-half-space queries by reducing the shape to the one point that lies
 * furthest against the plane normal. DeepestPoint, overloaded by shape, or DeepestRound for
 * cylinders and capsules, gets that point from the shape's support routine. The overlap entries
 * then compare its signed distance with zero, while the push-out entries pass it to the shared
 * PushOut, which decides and writes the results. Nothing here keeps state between calls.
 */
#include "engine/collision/pairs/plane_tests.h"

#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

namespace {

// The w is 0 because this is a direction, so the plane's distance term stays out of the support
// search. The point furthest along -n has the smallest n.p, which makes it the deepest.
S_VECTOR4 Inward(const S_VECTOR4* plane) { return {-plane->x, -plane->y, -plane->z, 0.0f}; }

S_VECTOR4 DeepestPoint(const S_ORIENTED_BOX* box, const S_VECTOR4* plane) {
  const S_VECTOR4 d = Inward(plane);
  S_VECTOR4 p;
  // The result is copied out through the returned pointer before the local p goes out of scope.
  return *BoxSupport(&p, box, &d);
}

S_VECTOR4 DeepestPoint(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* plane) {
  const S_VECTOR4 d = Inward(plane);
  const S_VECTOR4& v = tri->vertex[TriangleSupportVertex(tri, &d)];
  return {v.x, v.y, v.z, 1.0f};
}

S_VECTOR4 DeepestPoint(const S_CE_SPHERE* sphere, const S_VECTOR4* plane) {
  const S_VECTOR4 d = Inward(plane);
  S_VECTOR4 p;
  return *SphereSupport(&p, sphere, &d);
}

// Cylinders and capsules share their record; the support routine decides.
S_VECTOR4 DeepestRound(S_VECTOR4* (*support)(S_VECTOR4*, const S_CE_CYLINDER*, const S_VECTOR4*),
                       const S_CE_CYLINDER* shape, const S_VECTOR4* plane) {
  const S_VECTOR4 d = Inward(plane);
  S_VECTOR4 p;
  return *support(&p, shape, &d);
}

// The hull's support vertex for -n, found in its own frame and moved back.
S_VECTOR4 DeepestPoint(const S_CE_CONVEX_DATA* hull, const S_VECTOR4* plane) {
  const S_VECTOR4 d = Inward(plane);
  S_VECTOR4 local, vertex, world;
  // The hull's vertices are searched in its own frame, so the direction must go there first; the
  // plane is not in that frame, so the vertex must come back before its distance is measured.
  ShapeDirectionToLocal(hull->matrix, &d, &local);
  GetHullSupportVertex(hull, &vertex, &local);
  const S_MATRIX44 m = ShapeMatrix(hull->matrix);
  vertex.w = 1.0f;
  TransformPoint(&m, &vertex, &world);
  return {world.x, world.y, world.z, 1.0f};
}

S_VECTOR4 DeepestPoint(const S_CE_MESH_DATA* mesh, const S_VECTOR4* plane) {
  const S_VECTOR4 d = Inward(plane);
  S_VECTOR4 p;
  // Unlike the hull, no transform follows: the service's point is used as one already in the
  // plane's frame.
  GetMeshSupportPoint(mesh, &d, &p);
  return {p.x, p.y, p.z, 1.0f};
}

// Stepping back by s along the normal lands on the plane only if the normal has unit length. A
// sphere of radius 2 centred at (0, 1, 0) against the plane y = 0 has its deepest point at (0, -1,
// 0), so s is -1 and outPlane becomes (0, 0, 0).
bool PushOut(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_VECTOR4& deepest,
             const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  const float s = PlaneDistance(plane, &deepest);
  // Touching counts as contact: at s = 0 both points coincide and the answer is true, in step with
  // the overlap tests.
  if (s > 0.0f) return false;
  *outShape = {deepest.x, deepest.y, deepest.z, 1.0f};
  *outPlane = {deepest.x - plane->x * s, deepest.y - plane->y * s, deepest.z - plane->z * s, 1.0f};
  if (normalOut != nullptr) *normalOut = {plane->x, plane->y, plane->z, 0.0f};
  return true;
}

}  // namespace

bool OverlapBoxPlane(const S_ORIENTED_BOX* box, const S_VECTOR4* plane) {
  const S_VECTOR4 p = DeepestPoint(box, plane);
  return PlaneDistance(plane, &p) <= 0.0f;
}

bool OverlapTrianglePlane(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* plane) {
  const S_VECTOR4 p = DeepestPoint(tri, plane);
  return PlaneDistance(plane, &p) <= 0.0f;
}

bool OverlapConvexPlane(const S_CE_CONVEX_DATA* hull, const S_VECTOR4* plane) {
  const S_VECTOR4 p = DeepestPoint(hull, plane);
  return PlaneDistance(plane, &p) <= 0.0f;
}

bool PushOutBoxPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_ORIENTED_BOX* box,
                     const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  return PushOut(outShape, outPlane, DeepestPoint(box, plane), plane, normalOut);
}

bool PushOutSpherePlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_SPHERE* sphere,
                        const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  return PushOut(outShape, outPlane, DeepestPoint(sphere, plane), plane, normalOut);
}

bool PushOutCylinderPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_CYLINDER* cylinder,
                          const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  return PushOut(outShape, outPlane, DeepestRound(CylinderSupport, cylinder, plane), plane, normalOut);
}

bool PushOutCapsulePlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_CAPSULE* capsule,
                         const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  // The record type cannot tell a capsule from a cylinder, so the routine named here is what
  // selects the rounded ends.
  return PushOut(outShape, outPlane, DeepestRound(CapsuleSupport, capsule, plane), plane, normalOut);
}

bool PushOutTrianglePlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_PLANE_TRIANGLE* tri,
                          const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  return PushOut(outShape, outPlane, DeepestPoint(tri, plane), plane, normalOut);
}

bool PushOutConvexPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_CONVEX_DATA* hull,
                        const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  return PushOut(outShape, outPlane, DeepestPoint(hull, plane), plane, normalOut);
}

bool PushOutMeshPlane(S_VECTOR4* outShape, S_VECTOR4* outPlane, const S_CE_MESH_DATA* mesh,
                      const S_VECTOR4* plane, S_VECTOR4* normalOut) {
  return PushOut(outShape, outPlane, DeepestPoint(mesh, plane), plane, normalOut);
}

}  // namespace hxgl
