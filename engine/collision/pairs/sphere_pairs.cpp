#include "engine/collision/pairs/sphere_pairs.h"

#include <cmath>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;

template <typename Contains, typename Closest>
bool OverlapWith(const S_CE_SPHERE* sphere, Contains contains, Closest closest) {
  const S_VECTOR4& c = sphere->centre;
  if (contains(c)) return true;
  const S_VECTOR4 q = closest(c);
  const S_VECTOR4 d = Sub(q, c);
  return Dot(d, d) < sphere->radius * sphere->radius;
}

template <typename Contains, typename Closest>
bool PushOutWith(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_SPHERE* sphere, S_VECTOR4* normal,
                 Contains contains, Closest closest, const S_VECTOR4& reference) {
  const S_VECTOR4& c = sphere->centre;
  const float r = sphere->radius;
  const S_VECTOR4 q = closest(c);
  S_VECTOR4 d = Sub(q, c);
  if (contains(c)) {
    // The centre is inside S: the push goes the other way.
    d = Sub(c, q);
  } else if (Dot(d, d) >= r * r) {
    return false;
  }
  if (IsNearZero(&d)) d = Sub(reference, c);
  const float lengthSq = Dot(d, d);
  // The centre sits on S's reference point as well as on its nearest
  // point: any direction will do, so take a fixed one.
  d = lengthSq > 0.0f ? Mul(d, 1.0f / std::sqrt(lengthSq)) : S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
  *outS = Point(q);
  *outP = Point(Add(c, Mul(d, r)));
  if (normal != nullptr) *normal = Mul(d, -1.0f);
  return true;
}

// The hull's point nearest p (world), w 0.
S_VECTOR4 HullClosest(const S_CE_CONVEX_DATA* convex, const S_VECTOR4& p) {
  S_CE_HULLPOINT record;
  BeginHullClosestPoint(&record, convex, &p);
  record.point = record.query;
  if (convex->hull->HasFaceOctants()) {
    HullClosestPointOctant(&record, convex->hull);
  } else {
    HullClosestPointAll(&record, convex->hull);
  }
  const S_MATRIX44 m = ShapeMatrix(convex->matrix);
  S_VECTOR4 world;
  TransformPoint(&m, &record.point, &world);
  world.w = 0.0f;
  return world;
}

bool HullContains(const S_CE_CONVEX_DATA* convex, const S_VECTOR4& p) {
  S_VECTOR4 local;
  HullPointToLocal(&p, &local, convex);
  return convex->hull->HasFaceOctants() ? HullContainsOctant(&local, convex->hull)
                                        : HullContainsAll(&local, convex->hull);
}

S_VECTOR4 Translation(const float (&matrix)[4][4]) {
  return {matrix[3][0], matrix[3][1], matrix[3][2], 0.0f};
}

}  // namespace

// --- Box ---

bool OverlapBoxSphere(const S_ORIENTED_BOX* box, const S_CE_SPHERE* sphere) {
  return OverlapWith(
      sphere, [box](const S_VECTOR4& p) { return BoxContainsPoint(box, &p); },
      [box](const S_VECTOR4& p) {
        S_VECTOR4 q;
        BoxClosestPoint(&q, box, &p);
        return q;
      });
}

bool PushOutBoxSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_ORIENTED_BOX* box,
                      const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(
      outS, outP, sphere, normal, [box](const S_VECTOR4& p) { return BoxContainsPoint(box, &p); },
      [box](const S_VECTOR4& p) {
        S_VECTOR4 q;
        BoxClosestPoint(&q, box, &p);
        return q;
      },
      box->centre);
}

// --- Sphere ---

namespace {
bool InsideSphere(const S_CE_SPHERE* x, const S_VECTOR4& p) {
  const S_VECTOR4 d = Sub(p, x->centre);
  return Dot(d, d) <= x->radius * x->radius;
}
S_VECTOR4 SphereClosest(const S_CE_SPHERE* x, const S_VECTOR4& p) {
  S_VECTOR4 q;
  SphereSurfacePoint(&q, x, &p);
  return q;
}
}  // namespace

bool OverlapSphereSphere(const S_CE_SPHERE* x, const S_CE_SPHERE* sphere) {
  return OverlapWith(
      sphere, [x](const S_VECTOR4& p) { return InsideSphere(x, p); },
      [x](const S_VECTOR4& p) { return SphereClosest(x, p); });
}

bool PushOutSphereSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_SPHERE* x,
                         const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(
      outS, outP, sphere, normal, [x](const S_VECTOR4& p) { return InsideSphere(x, p); },
      [x](const S_VECTOR4& p) { return SphereClosest(x, p); }, x->centre);
}

// --- Cylinder and capsule ---

bool OverlapCylinderSphere(const S_CE_CYLINDER* cylinder, const S_CE_SPHERE* sphere) {
  return OverlapWith(
      sphere, [cylinder](const S_VECTOR4& p) { return CylinderContainsPoint(cylinder, &p); },
      [cylinder](const S_VECTOR4& p) {
        S_VECTOR4 q;
        CylinderClosestPoint(&q, cylinder, &p);
        return q;
      });
}

bool PushOutCylinderSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CYLINDER* cylinder,
                           const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(
      outS, outP, sphere, normal,
      [cylinder](const S_VECTOR4& p) { return CylinderContainsPoint(cylinder, &p); },
      [cylinder](const S_VECTOR4& p) {
        S_VECTOR4 q;
        CylinderClosestPoint(&q, cylinder, &p);
        return q;
      },
      cylinder->centre);
}

bool OverlapCapsuleSphere(const S_CE_CAPSULE* capsule, const S_CE_SPHERE* sphere) {
  return OverlapWith(
      sphere, [capsule](const S_VECTOR4& p) { return CapsuleContainsPoint(capsule, &p); },
      [capsule](const S_VECTOR4& p) {
        S_VECTOR4 q;
        CapsuleClosestPoint(&q, capsule, &p);
        return q;
      });
}

bool PushOutCapsuleSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CAPSULE* capsule,
                          const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(
      outS, outP, sphere, normal,
      [capsule](const S_VECTOR4& p) { return CapsuleContainsPoint(capsule, &p); },
      [capsule](const S_VECTOR4& p) {
        S_VECTOR4 q;
        CapsuleClosestPoint(&q, capsule, &p);
        return q;
      },
      capsule->centre);
}

// --- Triangle ---

bool OverlapTriangleSphere(const S_PLANE_TRIANGLE* triangle, const S_CE_SPHERE* sphere) {
  return OverlapWith(
      sphere, [triangle](const S_VECTOR4& p) { return PointOnTriangle(triangle, &p); },
      [triangle](const S_VECTOR4& p) {
        S_VECTOR4 q;
        TriangleClosestPoint(&q, triangle, &p);
        return q;
      });
}

bool PushOutTriangleSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_PLANE_TRIANGLE* triangle,
                           const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  S_VECTOR4 centroid;
  TriangleCentroid(&centroid, triangle);
  return PushOutWith(
      outS, outP, sphere, normal,
      [triangle](const S_VECTOR4& p) { return PointOnTriangle(triangle, &p); },
      [triangle](const S_VECTOR4& p) {
        S_VECTOR4 q;
        TriangleClosestPoint(&q, triangle, &p);
        return q;
      },
      centroid);
}

bool PushOutSphereMeshTriangle(S_VECTOR4* outSphere, S_VECTOR4* outTriangle,
                               const S_CE_SPHERE* sphere, const S_PLANE_TRIANGLE* triangle,
                               S_VECTOR4* normal) {
  if (!PushOutTriangleSphere(outTriangle, outSphere, triangle, sphere, normal)) return false;
  if (normal != nullptr) *normal = Mul(*normal, -1.0f);
  return true;
}

// --- Convex hull record ---

bool OverlapConvexSphere(const S_CE_CONVEX_DATA* convex, const S_CE_SPHERE* sphere) {
  return OverlapWith(
      sphere, [convex](const S_VECTOR4& p) { return HullContains(convex, p); },
      [convex](const S_VECTOR4& p) { return HullClosest(convex, p); });
}

bool PushOutConvexSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CONVEX_DATA* convex,
                         const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(
      outS, outP, sphere, normal, [convex](const S_VECTOR4& p) { return HullContains(convex, p); },
      [convex](const S_VECTOR4& p) { return HullClosest(convex, p); }, Translation(convex->matrix));
}

// --- Axis-aligned box ---

bool OverlapAabbSphere(const S_CE_AABB* box, const S_CE_SPHERE* sphere) {
  return OverlapWith(
      sphere, [box](const S_VECTOR4& p) { return PointInAabb(box, &p); },
      [box](const S_VECTOR4& p) {
        S_VECTOR4 q;
        AabbClosestPoint(&q, box, &p);
        return q;
      });
}

// --- The dispatch entries ---

int32_t SpherePairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  if (first->shapeType == CE_SHAPE_BOX) return OverlapBoxSphere(&first->data.box, &second->data.sphere);
  const S_CE_SPHERE* sphere = &first->data.sphere;
  const S_CE_SHAPE_DATA& other = second->data;
  switch (second->shapeType) {
    case CE_SHAPE_SPHERE:
      return OverlapSphereSphere(sphere, &other.sphere);
    case CE_SHAPE_CYLINDER:
      return OverlapCylinderSphere(&other.cylinder, sphere);
    case CE_SHAPE_CAPSULE:
      return OverlapCapsuleSphere(&other.capsule, sphere);
    case CE_SHAPE_TRIANGLE:
      return OverlapTriangleSphere(&other.triangle, sphere);
    case CE_SHAPE_CONVEX:
      return OverlapConvexSphere(&other.convex, sphere);
    default:
      return 0;
  }
}

int32_t SpherePairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                               const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                               S_VECTOR4* vector) {
  if (first->shapeType == CE_SHAPE_BOX) {
    return PushOutBoxSphere(pointFirst, pointSecond, &first->data.box, &second->data.sphere, vector);
  }
  const S_CE_SPHERE* sphere = &first->data.sphere;
  const S_CE_SHAPE_DATA& other = second->data;
  bool hit = false;
  switch (second->shapeType) {
    case CE_SHAPE_SPHERE:
      return PushOutSphereSphere(pointFirst, pointSecond, sphere, &other.sphere, vector);
    case CE_SHAPE_CYLINDER:
      hit = PushOutCylinderSphere(pointSecond, pointFirst, &other.cylinder, sphere, vector);
      break;
    case CE_SHAPE_CAPSULE:
      hit = PushOutCapsuleSphere(pointSecond, pointFirst, &other.capsule, sphere, vector);
      break;
    case CE_SHAPE_TRIANGLE:
      hit = PushOutTriangleSphere(pointSecond, pointFirst, &other.triangle, sphere, vector);
      break;
    case CE_SHAPE_CONVEX:
      hit = PushOutConvexSphere(pointSecond, pointFirst, &other.convex, sphere, vector);
      break;
    default:
      return 0;
  }
  // The routines push the sphere away from S; the dispatch wants the
  // direction from the first object (the sphere) to the second.
  if (hit && vector != nullptr) *vector = Mul(*vector, -1.0f);
  return hit;
}

}  // namespace hxgl
