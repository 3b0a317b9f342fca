/*
 * Tests one partner shape against a triangle mesh, either for plain overlap or for a single
 * push-out contact. Except in OverlapSphereMesh, the partner is first moved into the mesh frame;
 * MeshWalkTree then drives a small query object that offers a node test and a triangle test. The
 * overlap route reads the query's hit flag afterwards. The push-out route reduces the candidates
 * gathered during the walk to one direction and two points, and carries those back to world space.
 * The shape type selects which member of S_CE_SHAPE_DATA is read, so type and data must match
 * throughout.
 */
#include "engine/collision/pairs/mesh_pairs.h"

#include <cmath>
#include <cstring>

#include "engine/collision/pairs/box_box.h"
#include "engine/collision/pairs/box_cylinder.h"
#include "engine/collision/pairs/capsule_pairs.h"
#include "engine/collision/pairs/cylinder_pairs.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/hull_pairs.h"
#include "engine/collision/pairs/mesh_adapters.h"
#include "engine/collision/pairs/mesh_walk.h"
#include "engine/collision/pairs/sphere_pairs.h"
#include "engine/collision/pairs/support_mappings.h"
#include "engine/collision/pairs/triangle_box.h"
#include "engine/collision/pairs/triangle_pairs.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"

namespace hxgl {

using ce::Add;
using ce::Direction;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;
using ce::UnitOrZero;

namespace {

// Applied in ReduceCandidates to sums of depth vectors before they are normalised, so it is a
// length in mesh-frame units. A lone candidate only 0.0005 deep makes both sums count as zero and
// yields no contact.
constexpr float kNearZero = 0.0011920929f;
// Guards the division in PartnerClosest when the query point sits on the sphere's centre.
constexpr float kSphereTiny = 1.1920929e-05f;

}  // namespace

// Serves as the node test of both query types. The argument order differs from one overlap
// function to the next, so check it when adding a shape. A type without a case touches no node.
bool MeshPartnerTouchesNode(uint8_t type, const S_CE_SHAPE_DATA* p, const S_CE_AABB& node) {
  switch (type) {
    case CE_SHAPE_BOX:
      return OverlapAabbBox(&node, &p->box);
    case CE_SHAPE_SPHERE:
      return OverlapAabbSphere(&node, &p->sphere);
    case CE_SHAPE_CYLINDER:
      return OverlapAabbCylinder(&node, &p->cylinder);
    case CE_SHAPE_CAPSULE:
      return OverlapAabbCapsule(&p->capsule, &node);
    case CE_SHAPE_TRIANGLE:
      return OverlapTriangleAabb(&p->triangle, &node);
    case CE_SHAPE_CONVEX:
      return OverlapNodeBoxConvex(&node, &p->convex);
    default:
      return false;
  }
}

bool PartnerTriangleOverlap(uint8_t type, const S_CE_SHAPE_DATA* p, const S_PLANE_TRIANGLE& tri) {
  switch (type) {
    case CE_SHAPE_BOX:
      return OverlapBoxTriangle(&tri, &p->box);
    case CE_SHAPE_SPHERE:
      return OverlapTriangleSphere(&tri, &p->sphere);
    case CE_SHAPE_CYLINDER:
      return OverlapCylinderTriangle(&p->cylinder, &tri);
    case CE_SHAPE_CAPSULE:
      return OverlapCapsuleTriangle(&p->capsule, &tri);
    case CE_SHAPE_TRIANGLE:
      return OverlapTriangleTriangle(&p->triangle, &tri);
    case CE_SHAPE_CONVEX:
      return OverlapTriangleConvex(&tri, &p->convex);
    default:
      return false;
  }
}

// ReduceCandidates calls this with the reversed push-out direction to find the partner's deepest
// point. A type without a case gives the zero vector, which a caller can't tell from a real point
// at the origin.
S_VECTOR4 PartnerSupportPoint(uint8_t type, const S_CE_SHAPE_DATA* p, const S_VECTOR4& d) {
  S_VECTOR4 out = {0, 0, 0, 0};
  switch (type) {
    case CE_SHAPE_BOX:
      BoxSupport(&out, &p->box, &d);
      break;
    case CE_SHAPE_SPHERE:
      // Relies on d having unit length: with radius 2, a d of length 0.5 would give a point only 1
      // from the centre, inside the sphere.
      out = Add(p->sphere.centre, Mul(d, p->sphere.radius));
      break;
    case CE_SHAPE_CYLINDER:
      CylinderSupport(&out, &p->cylinder, &d);
      break;
    case CE_SHAPE_CAPSULE:
      CapsuleSupport(&out, &p->capsule, &d);
      break;
    case CE_SHAPE_TRIANGLE:
      out = p->triangle.vertex[TriangleSupportVertex(&p->triangle, &d)];
      break;
    case CE_SHAPE_CONVEX: {
      const CHullSupport hull(&p->convex);
      hull.Support(&out, &d);
      break;
    }
    default:
      break;
  }
  return Direction(out);
}

bool MeshTriangleHasPlane(const S_PLANE_TRIANGLE& t) {
  const S_VECTOR4 n = Direction(t.plane);
  // A unit normal gives 1 and a zero normal gives 0, so 0.5 separates them with room for rounding.
  // A NaN normal fails too, because a comparison with NaN is false; the plane's w needs its own
  // check, as the dot product leaves it out.
  return Dot(n, n) > 0.5f && std::isfinite(t.plane.w);
}

namespace {

// Both test methods are const and only report, so it is the walk that raises hit. The partner is
// held by pointer and must outlive the walk.
struct OverlapQuery {
  uint8_t type;
  const S_CE_SHAPE_DATA* partner;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const { return MeshPartnerTouchesNode(type, partner, node); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    return PartnerTriangleOverlap(type, partner, tri);
  }
};

struct PushOutQuery {
  S_CE_MESH_TRIANGLE_CONTEXT context;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const { return MeshPartnerTouchesNode(context.partnerType, context.partner, node); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    // The plane test must come first: the short circuit keeps a triangle without a usable normal
    // away from OnTrianglePushOut, where it could otherwise become a candidate and spoil the sums
    // in ReduceCandidates. OverlapQuery makes no such check.
    return MeshTriangleHasPlane(tri) && OnTrianglePushOut(&context, &tri);
  }
};

template <typename Query>
bool RunOverlap(Query query, const S_CE_MESH_DATA* mesh) {
  // The query is a by-value copy, so the flag has to be read from this same object after the walk.
  MeshWalkTree(mesh, &query);
  return query.hit;
}

// The partner of `type` in the mesh frame, then its overlap walk.
bool OverlapInMeshFrame(uint8_t type, const S_CE_SHAPE_DATA* partner, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA local;
  // A partner that can't be moved counts as no overlap, and the walk is skipped.
  if (!MeshShapeInMeshFrame(&local, type, partner, mesh)) return false;
  return RunOverlap(OverlapQuery{type, &local}, mesh);
}

}  // namespace

// PushOutInMeshFrame passes the partner already moved into the mesh frame, so the result is in
// mesh units. A box with half extents 1, 2 and 0.5 gives 2.
float MeshPartnerThickness(uint8_t type, const S_CE_SHAPE_DATA* p) {
  switch (type) {
    case CE_SHAPE_BOX: {
      const S_VECTOR4& h = p->box.half_extents;
      return std::fmax(h.x, std::fmax(h.y, h.z));
    }
    case CE_SHAPE_SPHERE:
      return p->sphere.radius;
    case CE_SHAPE_CYLINDER:
    case CE_SHAPE_CAPSULE:
      // A capsule is read through the cylinder member here, which relies on both records keeping
      // radius and half height in the same place.
      return std::fmax(p->cylinder.radius, p->cylinder.halfHeight);
    case CE_SHAPE_CONVEX: {
      S_VECTOR4 h;
      GetHullHalfExtents(&p->convex, &h);
      return std::fmax(h.x, std::fmax(h.y, h.z));
    }
    default:
      return 1.0f;
  }
}

namespace {

// The partner's point nearest to q (mesh frame, w 0).
S_VECTOR4 PartnerClosest(uint8_t type, const S_CE_SHAPE_DATA* p, const S_VECTOR4& q) {
  S_VECTOR4 out = {0, 0, 0, 0};
  switch (type) {
    case CE_SHAPE_BOX:
      BoxClosestPoint(&out, &p->box, &q);
      break;
    case CE_SHAPE_SPHERE: {
      S_VECTOR4 v = Sub(q, p->sphere.centre);
      // At the centre every surface point is equally near, so the x axis is picked to avoid
      // dividing by zero.
      if (Vec3IsWithin(&v, kSphereTiny)) v = {1, 0, 0, 0};
      // Gives a point on the surface even when q lies inside. With the centre at the origin,
      // radius 2 and q at (0, 0.5, 0), v is scaled by 4 and the result is (0, 2, 0).
      out = Add(p->sphere.centre, Mul(v, p->sphere.radius / std::sqrt(Dot(v, v))));
      break;
    }
    case CE_SHAPE_CYLINDER:
      CylinderClosestPoint(&out, &p->cylinder, &q);
      break;
    case CE_SHAPE_CAPSULE:
      CapsuleClosestPoint(&out, &p->capsule, &q);
      break;
    case CE_SHAPE_TRIANGLE:
      TriangleClosestPoint(&out, &p->triangle, &q);
      break;
    case CE_SHAPE_CONVEX:
      GetHullClosestPoint(&p->convex, &q, &out);
      break;
    default:
      break;
  }
  return Direction(out);
}

// Works in two passes: the first sums the candidates into one unit direction, the second finds the
// extreme points along it. The outputs are written only once a direction is certain, so a false
// return leaves them untouched.
bool ReduceCandidates(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dirOut, uint8_t partnerType,
                      const S_CE_SHAPE_DATA* partner, const S_CE_MESH_CANDIDATES* candidates) {
  const int32_t count = candidates->count;
  if (count <= 0) return false;
  S_VECTOR4 sumN = {0, 0, 0, 0};
  S_VECTOR4 sumD = {0, 0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    const S_CE_MESH_CANDIDATE& c = candidates->items[i];
    const S_VECTOR4 d = Sub(c.pointB, c.pointA);
    // Each face normal is weighted by its candidate's depth, so a triangle 0.3 deep counts three
    // times as much as one 0.1 deep and grazing contacts hardly turn the result.
    sumN = Add(sumN, Mul(Direction(c.triangle.plane), std::sqrt(Dot(d, d))));
    sumD = Add(sumD, d);
  }
  const bool zeroN = Vec3IsWithin(&sumN, kNearZero);
  const bool zeroD = Vec3IsWithin(&sumD, kNearZero);
  if (!zeroN) sumN = UnitOrZero(sumN);
  if (!zeroD) sumD = UnitOrZero(sumD);
  // Depth directions that disagree with the faces (a concave corner): follow
  // the faces alone.
  const bool normalsMode = Dot(sumD, sumN) < 0.3f;
  // A sum that counts as zero also ends up in normals mode, since its tiny dot product is below
  // 0.3. Outside that mode two unit vectors with a dot product of at least 0.3 are added, so the
  // result is at least about 1.6 long and can't vanish.
  S_VECTOR4 dir = normalsMode ? sumN : Add(sumD, sumN);
  if (Vec3IsWithin(&dir, kNearZero)) {
    // Reached when the face normals cancel out or are too small; the depth direction then takes
    // over if it is usable. The mode stays as it was, so the partner's point is still placed by
    // its support point.
    dir = zeroN ? sumD : sumN;
    if (Vec3IsWithin(&dir, kNearZero)) return false;
  }
  dir = UnitOrZero(dir);
  // Looks for the partner point lowest along dir and the mesh point highest along it. They may
  // come from different candidates: with A at -0.2 and -0.5 and B at 0 and 0.1, the distance is
  // 0.6. On a tie the earlier mesh point stays.
  float minA = Dot(candidates->items[0].pointA, dir);
  float maxB = Dot(candidates->items[0].pointB, dir);
  int32_t h = 0;
  for (int32_t i = 1; i < count; ++i) {
    minA = std::fmin(minA, Dot(candidates->items[i].pointA, dir));
    const float b = Dot(candidates->items[i].pointB, dir);
    if (b > maxB) {
      maxB = b;
      h = i;
    }
  }
  const S_VECTOR4 onB = candidates->items[h].pointB;
  *onMesh = onB;
  if (normalsMode) {
    // The candidates' depths aren't used here. The partner's deepest point s sets the depth, p is
    // the mesh point shifted along dir to that depth, and the partner point closest to p is the
    // answer, which keeps it beside the mesh point.
    const S_VECTOR4 s = PartnerSupportPoint(partnerType, partner, Mul(dir, -1.0f));
    const S_VECTOR4 p = Add(onB, Mul(dir, Dot(Sub(s, onB), dir)));
    *onPartner = PartnerClosest(partnerType, partner, p);
  } else {
    *onPartner = Add(onB, Mul(dir, minA - maxB));
  }
  *dirOut = dir;
  return true;
}

bool PushOutInMeshFrame(S_VECTOR4* onPartner, S_VECTOR4* onMesh, uint8_t type, const S_CE_SHAPE_DATA* partner,
                        const S_CE_MESH_DATA* mesh, S_VECTOR4* normal) {
  S_CE_SHAPE_DATA local;
  if (!MeshShapeInMeshFrame(&local, type, partner, mesh)) return false;
  S_CE_MESH_CANDIDATES candidates;
  // The count must be zero before the walk, because ReduceCandidates takes it as the number of
  // valid items.
  candidates.count = 0;
  PushOutQuery query{{type, &local, &candidates, MeshPartnerThickness(type, &local)}};
  MeshWalkTree(mesh, &query);
  S_VECTOR4 a, b, dir;
  if (!ReduceCandidates(&a, &b, &dir, type, &local, &candidates)) return false;
  const S_MATRIX44 world = ShapeMatrix(mesh->matrix);
  // Point sets w to 1 so that the mesh's translation applies; the reduced points carry w 0.
  const S_VECTOR4 pa = Point(a), pb = Point(b);
  TransformPoint(&world, &pa, onPartner);
  TransformPoint(&world, &pb, onMesh);
  onPartner->w = 1.0f;
  onMesh->w = 1.0f;
  if (normal != nullptr) {
    // dir runs from the partner's deep point out to the mesh surface, so it is reversed to point
    // into the mesh. It is transformed as a direction and made unit length again, since the matrix
    // may change its length.
    const S_VECTOR4 back = Mul(dir, -1.0f);
    S_VECTOR4 n;
    Vec3TransformNormal(&n, &world, &back);
    *normal = UnitOrZero(n);
  }
  return true;
}

}  // namespace

// --- 1. The partner in the mesh frame ---

bool MeshShapeInMeshFrame(S_CE_SHAPE_DATA* out, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                          const S_CE_MESH_DATA* mesh) {
  const S_MATRIX44 world = ShapeMatrix(mesh->matrix);
  S_MATRIX44 inverse;
  if (MatrixInverseAffine(&world, &inverse) == nullptr) return false;
  switch (partnerType) {
    case CE_SHAPE_BOX:
      BoxIntoFrame(&out->box, &inverse, &partner->box);
      return true;
    case CE_SHAPE_SPHERE:
      SphereIntoFrame(&out->sphere, &inverse, &partner->sphere);
      return true;
    case CE_SHAPE_CYLINDER:
    case CE_SHAPE_CAPSULE:
      // A capsule goes through the cylinder member on both sides, and later tests read it back as
      // a capsule, so the two records must share one layout.
      CylinderIntoFrame(&out->cylinder, &inverse, &partner->cylinder);
      return true;
    case CE_SHAPE_TRIANGLE:
      TriangleIntoFrame(&out->triangle, &inverse, &partner->triangle);
      return true;
    case CE_SHAPE_CONVEX: {
      if (partner->convex.hull == nullptr) return false;  // nothing to test
      out->convex = partner->convex;
      // Only the matrix changes: hull space to world, then world to mesh. The hull itself is
      // neither moved nor rebuilt.
      SetShapeMatrix(out->convex.matrix, MatrixProductOf(ShapeMatrix(partner->convex.matrix), inverse));
      return true;
    }
    default:
      return false;
  }
}

// --- 2. Overlap ---

bool OverlapBoxMesh(const S_ORIENTED_BOX* box, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_BOX, AsShapeData(box, &storage), mesh);
}

// Unlike its siblings this skips the frame change, so a world-space sphere would be tested in the
// wrong place unless the mesh matrix is the identity.
bool OverlapSphereMesh(const S_CE_SPHERE* sphereInMeshFrame, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return RunOverlap(OverlapQuery{CE_SHAPE_SPHERE, AsShapeData(sphereInMeshFrame, &storage)}, mesh);
}

bool OverlapCylinderMesh(const S_CE_CYLINDER* cylinder, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_CYLINDER, AsShapeData(cylinder, &storage), mesh);
}

bool OverlapCapsuleMesh(const S_CE_CAPSULE* capsule, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_CAPSULE, AsShapeData(capsule, &storage), mesh);
}

bool OverlapTriangleMesh(const S_PLANE_TRIANGLE* triangle, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_TRIANGLE, AsShapeData(triangle, &storage), mesh);
}

bool OverlapConvexMesh(const S_CE_CONVEX_DATA* convex, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_CONVEX, AsShapeData(convex, &storage), mesh);
}

// --- 3. Push-out ---

#define HXGL_MESH_PUSHOUT(Name, Shape, Type)                                                          \
  bool Name(S_VECTOR4* onPartner, S_VECTOR4* onMesh, const Shape* partner, const S_CE_MESH_DATA* mesh, \
            S_VECTOR4* normal) {                                                                      \
    S_CE_SHAPE_DATA storage;                                                                          \
    return PushOutInMeshFrame(onPartner, onMesh, Type, AsShapeData(partner, &storage), mesh, normal);  \
  }
// Each expansion wraps its shape as S_CE_SHAPE_DATA and calls PushOutInMeshFrame, which does the
// frame change. PushOutSphereMesh therefore takes a world-space sphere, while OverlapSphereMesh
// doesn't.
HXGL_MESH_PUSHOUT(PushOutBoxMesh, S_ORIENTED_BOX, CE_SHAPE_BOX)
HXGL_MESH_PUSHOUT(PushOutSphereMesh, S_CE_SPHERE, CE_SHAPE_SPHERE)
HXGL_MESH_PUSHOUT(PushOutCylinderMesh, S_CE_CYLINDER, CE_SHAPE_CYLINDER)
HXGL_MESH_PUSHOUT(PushOutCapsuleMesh, S_CE_CAPSULE, CE_SHAPE_CAPSULE)
HXGL_MESH_PUSHOUT(PushOutTriangleMesh, S_PLANE_TRIANGLE, CE_SHAPE_TRIANGLE)
HXGL_MESH_PUSHOUT(PushOutConvexMesh, S_CE_CONVEX_DATA, CE_SHAPE_CONVEX)
#undef HXGL_MESH_PUSHOUT

#define HXGL_MESH_REDUCTION(Name, Shape, Type)                                                      \
  bool Name(S_VECTOR4* onPartner, S_VECTOR4* onMesh, S_VECTOR4* dir, const Shape* partner,            \
            const S_CE_MESH_CANDIDATES* candidates) {                                                 \
    S_CE_SHAPE_DATA storage;                                                                          \
    return ReduceCandidates(onPartner, onMesh, dir, Type, AsShapeData(partner, &storage), candidates); \
  }
HXGL_MESH_REDUCTION(ReducePushOutBox, S_ORIENTED_BOX, CE_SHAPE_BOX)
HXGL_MESH_REDUCTION(ReducePushOutSphere, S_CE_SPHERE, CE_SHAPE_SPHERE)
HXGL_MESH_REDUCTION(ReducePushOutCylinder, S_CE_CYLINDER, CE_SHAPE_CYLINDER)
HXGL_MESH_REDUCTION(ReducePushOutCapsule, S_CE_CAPSULE, CE_SHAPE_CAPSULE)
HXGL_MESH_REDUCTION(ReducePushOutTriangle, S_PLANE_TRIANGLE, CE_SHAPE_TRIANGLE)
HXGL_MESH_REDUCTION(ReducePushOutConvex, S_CE_CONVEX_DATA, CE_SHAPE_CONVEX)
#undef HXGL_MESH_REDUCTION

// --- 4. Dispatch entries ---

int32_t MeshPairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  // The second object is read as a mesh without a look at its type, so the caller must keep the
  // order. A sphere is moved into the mesh frame here like any other partner.
  return OverlapInMeshFrame(first->shapeType, &first->data, &second->data.mesh) ? 1 : 0;
}

int32_t MeshPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                             const S_CE_OBJECT* second, S_VECTOR4* vector) {
  // On 0 neither the points nor the vector are written, so the caller must check the result before
  // using them. The vector may be null.
  return PushOutInMeshFrame(pointFirst, pointSecond, first->shapeType, &first->data, &second->data.mesh, vector)
             ? 1
             : 0;
}

}  // namespace hxgl
