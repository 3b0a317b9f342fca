/*
 * Decides whether a sphere overlaps one other shape and, if so, finds a contact point on each and
 * the direction that parts them. Two templates do the arithmetic; a small adapter per shape
 * supplies Contains, Closest and, for the push-out, Reference. The named Overlap and PushOut
 * functions bind one adapter to a template. The two dispatch entries choose among those functions
 * by shape type and put points and direction back into first-to-second order. No state is kept
 * between calls, and the adapters only point at the caller's shape data.
 */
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

// Each member: contains(p), closest(p) (the nearest point of S) and the
// reference point used when the nearest point sits on the centre.
template <typename Member>
bool OverlapWith(const Member& s, const S_CE_SPHERE* sphere) {
  const S_VECTOR4& c = sphere->centre;
  // Asked before the distance because Closest may answer with a surface point: a centre 5 deep in
  // a solid with radius 1 would fail the test below, 25 < 1.
  if (s.Contains(c)) return true;
  const S_VECTOR4 d = Sub(s.Closest(c), c);
  // Squares are compared to save the root. With radius 0 this cannot hold, so Contains alone
  // decides.
  return Dot(d, d) < sphere->radius * sphere->radius;
}

// d ends up as the unit direction from the sphere's centre to its deepest point, and the normal is
// its opposite. Example with the centre at the origin, radius 2 and an outside nearest point q of
// (1,0,0): d is (1,0,0), outS (1,0,0), outP (2,0,0) and the normal (-1,0,0), so moving by 1 along
// the normal brings outP onto outS. When it returns false, none of the outputs has been written.
template <typename Member>
bool PushOutWith(S_VECTOR4* outS, S_VECTOR4* outP, const Member& s, const S_CE_SPHERE* sphere,
                 S_VECTOR4* normal) {
  const S_VECTOR4& c = sphere->centre;
  const float r = sphere->radius;
  const S_VECTOR4 q = s.Closest(c);
  S_VECTOR4 d = Sub(q, c);
  // Same numbers with the centre inside S: d becomes (-1,0,0), outP (-2,0,0) and the normal
  // (1,0,0). The sphere leaves through the nearest surface point and has to travel 3, the depth of
  // the centre plus the radius.
  if (s.Contains(c)) {
    // The centre is inside S: the push goes the other way.
    d = Sub(c, q);
  } else if (Dot(d, d) >= r * r) {
    // Mirrors the strict < in OverlapWith, so the overlap test and the push-out agree at exactly
    // the radius.
    return false;
  }
  // With the centre practically on q the difference is too short to give a usable direction.
  // Pointing d at the reference point instead makes the normal lead from there outwards through
  // the centre.
  if (IsNearZero(&d)) d = Sub(s.Reference(), c);
  // Taken after the possible replacement, so it belongs to the d that gets normalised. The > 0
  // test on it prevents a division by zero.
  const float lengthSq = Dot(d, d);
  // The centre sits on S's reference point as well as on its nearest
  // point: any direction will do, so take a fixed one.
  d = lengthSq > 0.0f ? Mul(d, 1.0f / std::sqrt(lengthSq)) : S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
  *outS = Point(q);
  *outP = Point(Add(c, Mul(d, r)));
  if (normal != nullptr) *normal = Mul(d, -1.0f);
  return true;
}

// The adapters are built as temporaries in the call to a template and hold one borrowed pointer.
// The calls are resolved at compile time, so a further shape needs just these member functions and
// no common base class.
struct BoxMember {
  const S_ORIENTED_BOX* box;
  bool Contains(const S_VECTOR4& p) const { return BoxContainsPoint(box, &p); }
  S_VECTOR4 Closest(const S_VECTOR4& p) const {
    S_VECTOR4 q;
    BoxClosestPoint(&q, box, &p);
    return q;
  }
  S_VECTOR4 Reference() const { return box->centre; }
};

struct SphereMember {
  const S_CE_SPHERE* x;
  bool Contains(const S_VECTOR4& p) const {
    const S_VECTOR4 d = Sub(p, x->centre);
    // The bound is included, so a centre exactly on X's surface counts as inside. For radii 3 and
    // 1 with centres 3.5 apart, 12.25 <= 9 fails, and the surface point 0.5 away then decides:
    // 0.25 < 1 is an overlap.
    return Dot(d, d) <= x->radius * x->radius;
  }
  S_VECTOR4 Closest(const S_VECTOR4& p) const {
    S_VECTOR4 q;
    SphereSurfacePoint(&q, x, &p);
    return q;
  }
  S_VECTOR4 Reference() const { return x->centre; }
};

struct CylinderMember {
  const S_CE_CYLINDER* shape;
  bool Contains(const S_VECTOR4& p) const { return CylinderContainsPoint(shape, &p); }
  S_VECTOR4 Closest(const S_VECTOR4& p) const {
    S_VECTOR4 q;
    CylinderClosestPoint(&q, shape, &p);
    return q;
  }
  S_VECTOR4 Reference() const { return shape->centre; }
};

struct CapsuleMember {
  const S_CE_CAPSULE* shape;
  bool Contains(const S_VECTOR4& p) const { return CapsuleContainsPoint(shape, &p); }
  S_VECTOR4 Closest(const S_VECTOR4& p) const {
    S_VECTOR4 q;
    CapsuleClosestPoint(&q, shape, &p);
    return q;
  }
  S_VECTOR4 Reference() const { return shape->centre; }
};

struct TriangleMember {
  const S_PLANE_TRIANGLE* tri;
  bool Contains(const S_VECTOR4& p) const { return PointOnTriangle(tri, &p); }
  S_VECTOR4 Closest(const S_VECTOR4& p) const {
    S_VECTOR4 q;
    TriangleClosestPoint(&q, tri, &p);
    return q;
  }
  // Needed when the sphere's centre lies on the triangle, where the direction to the nearest point
  // vanishes.
  S_VECTOR4 Reference() const {
    S_VECTOR4 centroid;
    TriangleCentroid(&centroid, tri);
    return centroid;
  }
};

struct ConvexMember {
  const S_CE_CONVEX_DATA* convex;
  bool Contains(const S_VECTOR4& p) const {
    S_VECTOR4 local;
    // Both containment routines take the point in the hull's own frame. The hull itself tells
    // which of them applies, by whether it has face octants.
    HullPointToLocal(&p, &local, convex);
    return convex->hull->HasFaceOctants() ? HullContainsOctant(&local, convex->hull)
                                          : HullContainsAll(&local, convex->hull);
  }
  // Found in the hull's frame, then back into the world; w 0.
  S_VECTOR4 Closest(const S_VECTOR4& p) const {
    S_VECTOR4 world;
    // The result is copied out through the returned pointer while `world` is still alive, so the
    // caller never holds a pointer to the local.
    return *GetHullClosestPoint(convex, &p, &world);
  }
  S_VECTOR4 Reference() const {
    // Row 3 holds the translation, so this is the hull's origin in the world. Nothing here makes
    // that the middle of its vertices.
    return {convex->matrix[3][0], convex->matrix[3][1], convex->matrix[3][2], 0.0f};
  }
};

// Has no Reference, so it fits OverlapWith only; using it with PushOutWith would not compile.
struct AabbMember {
  const S_CE_AABB* box;
  bool Contains(const S_VECTOR4& p) const { return PointInAabb(box, &p); }
  S_VECTOR4 Closest(const S_VECTOR4& p) const {
    S_VECTOR4 q;
    AabbClosestPoint(&q, box, &p);
    return q;
  }
};

}  // namespace

bool OverlapBoxSphere(const S_ORIENTED_BOX* box, const S_CE_SPHERE* sphere) {
  return OverlapWith(BoxMember{box}, sphere);
}
bool PushOutBoxSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_ORIENTED_BOX* box,
                      const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(outS, outP, BoxMember{box}, sphere, normal);
}

bool OverlapSphereSphere(const S_CE_SPHERE* x, const S_CE_SPHERE* sphere) {
  return OverlapWith(SphereMember{x}, sphere);
}
bool PushOutSphereSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_SPHERE* x,
                         const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(outS, outP, SphereMember{x}, sphere, normal);
}

bool OverlapCylinderSphere(const S_CE_CYLINDER* cylinder, const S_CE_SPHERE* sphere) {
  return OverlapWith(CylinderMember{cylinder}, sphere);
}
bool PushOutCylinderSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CYLINDER* cylinder,
                           const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(outS, outP, CylinderMember{cylinder}, sphere, normal);
}

bool OverlapCapsuleSphere(const S_CE_CAPSULE* capsule, const S_CE_SPHERE* sphere) {
  return OverlapWith(CapsuleMember{capsule}, sphere);
}
bool PushOutCapsuleSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CAPSULE* capsule,
                          const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(outS, outP, CapsuleMember{capsule}, sphere, normal);
}

bool OverlapTriangleSphere(const S_PLANE_TRIANGLE* triangle, const S_CE_SPHERE* sphere) {
  return OverlapWith(TriangleMember{triangle}, sphere);
}
// For a centre off the triangle the normal runs from the nearest point to the centre. It therefore
// follows the side the sphere is on, not the direction of the triangle's plane.
bool PushOutTriangleSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_PLANE_TRIANGLE* triangle,
                           const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(outS, outP, TriangleMember{triangle}, sphere, normal);
}

bool PushOutSphereMeshTriangle(S_VECTOR4* outSphere, S_VECTOR4* outTriangle,
                               const S_CE_SPHERE* sphere, const S_PLANE_TRIANGLE* triangle,
                               S_VECTOR4* normal) {
  // The triangle plays S, so its output pointer goes first. A miss returns before the flip and
  // leaves the caller's normal as it was.
  if (!PushOutTriangleSphere(outTriangle, outSphere, triangle, sphere, normal)) return false;
  if (normal != nullptr) *normal = Mul(*normal, -1.0f);
  return true;
}

bool OverlapConvexSphere(const S_CE_CONVEX_DATA* convex, const S_CE_SPHERE* sphere) {
  return OverlapWith(ConvexMember{convex}, sphere);
}
bool PushOutConvexSphere(S_VECTOR4* outS, S_VECTOR4* outP, const S_CE_CONVEX_DATA* convex,
                         const S_CE_SPHERE* sphere, S_VECTOR4* normal) {
  return PushOutWith(outS, outP, ConvexMember{convex}, sphere, normal);
}

bool OverlapAabbSphere(const S_CE_AABB* box, const S_CE_SPHERE* sphere) {
  return OverlapWith(AabbMember{box}, sphere);
}

// --- The dispatch entries ---

int32_t SpherePairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  // A box in first place implies a sphere in second; otherwise the first object is read as the
  // sphere. Neither is checked, so the caller must send only such pairs. The box has to come
  // first: a sphere followed by a box reaches the default and reports 0.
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
  // The box is both S and the first object, so the points and the direction from box to sphere are
  // already in the order wanted.
  if (first->shapeType == CE_SHAPE_BOX) {
    return PushOutBoxSphere(pointFirst, pointSecond, &first->data.box, &second->data.sphere, vector);
  }
  const S_CE_SPHERE* sphere = &first->data.sphere;
  const S_CE_SHAPE_DATA& other = second->data;
  // Set by the cases where the second object plays S: they cross the two point pointers and break
  // to reach the sign flip. Sphere against sphere returns directly, since there the first object
  // is S. The flip depends on a hit so that a miss does not negate whatever the caller had in
  // `vector`.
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
