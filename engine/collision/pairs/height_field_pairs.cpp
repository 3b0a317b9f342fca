/*
 * Tests a partner shape against a small patch of terrain triangles and finds either whether they
 * overlap or the pair of points that best pushes them apart. A dispatch entry first builds a copy
 * of the partner moved to the origin, then passes both that copy and the original world data on.
 * The world data locates the patch in the height field, the copy meets the triangles, and the
 * stored offset links the two frames. Both must therefore describe the same partner in the same
 * pose. Each triangle goes through a plane test before the costlier triangle routine of the
 * partner's type.
 */
#include "engine/collision/pairs/height_field_pairs.h"

#include <cmath>
#include <cstring>

#include "engine/collision/height_field.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/mesh_adapters.h"
#include "engine/collision/pairs/mesh_pairs.h"
#include "engine/collision/pairs/plane_tests.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

using ce::Add;
using ce::Direction;
using ce::Dot;
using ce::Mul;
using ce::Sub;

namespace {

constexpr S_VECTOR4 kDown = {0.0f, -1.0f, 0.0f, 0.0f};

// Leaves out w, so negating a plane gives only its reversed normal without the distance.
S_VECTOR4 Negated(const S_VECTOR4& v) { return {-v.x, -v.y, -v.z, 0.0f}; }

// Only x, y and z move; the shape's own w stays.
void Shift(S_VECTOR4* p, const S_VECTOR4& offset) {
  p->x += offset.x;
  p->y += offset.y;
  p->z += offset.z;
}

void BeginLocal(S_CE_LOCAL_SHAPE* out, const S_VECTOR4& reference, const CHeightFieldResource* field) {
  out->offset = {-reference.x, -reference.y, -reference.z, 0.0f};
  out->heightField = field;
}

// A convex body's or mesh's matrix with its translation at the origin; its
// bounds move with it.
void CentreMatrix(float (&matrix)[4][4], S_CE_AABB* bounds, const S_VECTOR4& offset) {
  // The translation is written as exact constants, leaving no rounding residue. The other rows
  // stay as they are, so directions turn the same way in both frames.
  matrix[3][0] = 0.0f;
  matrix[3][1] = 0.0f;
  matrix[3][2] = 0.0f;
  matrix[3][3] = 1.0f;
  Shift(&bounds->max, offset);
  Shift(&bounds->min, offset);
}

S_VECTOR4 MatrixTranslation(const float (&matrix)[4][4]) { return {matrix[3][0], matrix[3][1], matrix[3][2], 0.0f}; }

// The partner's contact with a triangle's plane (the plane contact of its
// pair family); the points stay as they were when the partner does not
// reach the plane.
void PlaneContact(S_VECTOR4* a, S_VECTOR4* b, uint8_t type, const S_CE_SHAPE_DATA* p, const S_VECTOR4* plane) {
  switch (type) {
    case CE_SHAPE_BOX:
      PushOutBoxPlane(a, b, &p->box, plane, nullptr);
      break;
    case CE_SHAPE_SPHERE:
      PushOutSpherePlane(a, b, &p->sphere, plane, nullptr);
      break;
    case CE_SHAPE_CYLINDER:
      PushOutCylinderPlane(a, b, &p->cylinder, plane, nullptr);
      break;
    case CE_SHAPE_CAPSULE:
      PushOutCapsulePlane(a, b, &p->capsule, plane, nullptr);
      break;
    case CE_SHAPE_TRIANGLE:
      PushOutTrianglePlane(a, b, &p->triangle, plane, nullptr);
      break;
    case CE_SHAPE_CONVEX:
      PushOutConvexPlane(a, b, &p->convex, plane, nullptr);
      break;
    case CE_SHAPE_MESH:
      PushOutMeshPlane(a, b, &p->mesh, plane, nullptr);
      break;
    default:
      break;
  }
}

bool TriangleOverlap(uint8_t type, const S_CE_LOCAL_SHAPE* local, const S_PLANE_TRIANGLE& tri) {
  // Meshes have their own routine, which takes the triangle first.
  if (type == CE_SHAPE_MESH) return OverlapTriangleMesh(&tri, &local->shape.mesh);
  return PartnerTriangleOverlap(type, &local->shape, tri);
}

// A on the partner, B on the patch triangle, local frame.
bool TrianglePushOut(S_VECTOR4* a, S_VECTOR4* b, uint8_t type, const S_CE_LOCAL_SHAPE* local,
                     const S_PLANE_TRIANGLE& tri) {
  // The mesh routine takes the triangle first and so reports the triangle's point first. Passing b
  // before a keeps A on the partner, as for the other types.
  if (type == CE_SHAPE_MESH) return PushOutTriangleMesh(b, a, &tri, &local->shape.mesh, nullptr);
  return PartnerTriangleContact(a, b, type, &local->shape, &tri);
}

// A convex body or mesh record without its resource has nothing to test.
bool Testable(uint8_t type, const S_CE_SHAPE_DATA* p) {
  if (type == CE_SHAPE_CONVEX) return p->convex.hull != nullptr;
  if (type == CE_SHAPE_MESH) return p->mesh.mesh != nullptr;
  return true;
}


}  // namespace

// --- 1. The partner in the local frame ---

void BuildLocalBox(S_CE_LOCAL_SHAPE* out, const S_ORIENTED_BOX* box, const CHeightFieldResource* field) {
  // Must come first, because the offset it stores is what moves the copied centre. A centre at
  // (100, 5, -40) gives the offset (-100, -5, 40) and a local centre of (0, 0, 0).
  BeginLocal(out, box->centre, field);
  out->shape.box = *box;
  Shift(&out->shape.box.centre, out->offset);
}

void BuildLocalSphere(S_CE_LOCAL_SHAPE* out, const S_CE_SPHERE* sphere, const CHeightFieldResource* field) {
  BeginLocal(out, sphere->centre, field);
  out->shape.sphere = *sphere;
  Shift(&out->shape.sphere.centre, out->offset);
}

void BuildLocalCylinder(S_CE_LOCAL_SHAPE* out, const S_CE_CYLINDER* cylinder, const CHeightFieldResource* field) {
  BeginLocal(out, cylinder->centre, field);
  out->shape.cylinder = *cylinder;
  Shift(&out->shape.cylinder.centre, out->offset);
}

void BuildLocalTriangle(S_CE_LOCAL_SHAPE* out, const S_PLANE_TRIANGLE* triangle, const CHeightFieldResource* field) {
  S_VECTOR4 centroid;
  TriangleCentroid(&centroid, triangle);
  BeginLocal(out, centroid, field);
  out->shape.triangle = *triangle;
  // A triangle also carries its plane, whose w depends on position, so shifting the three vertices
  // alone would not be enough.
  TriangleTranslate(&out->shape.triangle, &out->offset);
}

void BuildLocalConvex(S_CE_LOCAL_SHAPE* out, const S_CE_CONVEX_DATA* convex, const CHeightFieldResource* field) {
  // The translation is read from the caller's matrix, before the copy's own translation is
  // cleared.
  BeginLocal(out, MatrixTranslation(convex->matrix), field);
  out->shape.convex = *convex;
  CentreMatrix(out->shape.convex.matrix, &out->shape.convex.bounds, out->offset);
}

void BuildLocalMesh(S_CE_LOCAL_SHAPE* out, const S_CE_MESH_DATA* mesh, const CHeightFieldResource* field) {
  BeginLocal(out, MatrixTranslation(mesh->matrix), field);
  out->shape.mesh = *mesh;
  CentreMatrix(out->shape.mesh.matrix, &out->shape.mesh.bounds, out->offset);
}

bool BuildLocalShape(S_CE_LOCAL_SHAPE* out, uint8_t type, const S_CE_SHAPE_DATA* p,
                     const CHeightFieldResource* field) {
  switch (type) {
    case CE_SHAPE_BOX:
      BuildLocalBox(out, &p->box, field);
      return true;
    case CE_SHAPE_SPHERE:
      BuildLocalSphere(out, &p->sphere, field);
      return true;
    case CE_SHAPE_CYLINDER:
    // A capsule is copied through the cylinder member and later read back through the capsule
    // member. This relies on both records having the same layout.
    case CE_SHAPE_CAPSULE:
      BuildLocalCylinder(out, &p->cylinder, field);
      return true;
    case CE_SHAPE_TRIANGLE:
      BuildLocalTriangle(out, &p->triangle, field);
      return true;
    case CE_SHAPE_CONVEX:
      BuildLocalConvex(out, &p->convex, field);
      return true;
    case CE_SHAPE_MESH:
      BuildLocalMesh(out, &p->mesh, field);
      return true;
    default:
      // Nothing has been written to the output here, so a caller must not go on to use it.
      return false;
  }
}

// --- 2. The patch ---

S_CE_FEATURE* GetMeshSupportFeature(S_CE_FEATURE* out, const S_CE_MESH_DATA* mesh, const S_VECTOR4* dir) {
  S_VECTOR4 point;
  S_PLANE_TRIANGLE triangle;
  GetMeshSupportPointAndTriangle(mesh, dir, &point, &triangle);
  const S_MATRIX44 world = ShapeMatrix(mesh->matrix);
  for (int32_t k = 0; k < 3; ++k) {
    // The triangle comes in the mesh's own space. Its corners need w 1 for the matrix translation
    // to count; w is cleared again after the transform.
    const S_VECTOR4 v = ce::Point(triangle.vertex[k]);
    TransformPoint(&world, &v, &out->point[k]);
    out->point[k].w = 0.0f;
  }
  out->count = 3;
  return out;
}

S_CE_FEATURE* GetDownwardFeature(S_CE_FEATURE* out, uint8_t type, const S_CE_SHAPE_DATA* p) {
  // Set first so that a missing hull or mesh, or an unknown type, leaves an empty feature instead
  // of a stale count.
  out->count = 0;
  switch (type) {
    case CE_SHAPE_BOX: {
      S_CE_BOX_FEATURE feature = {0, 0, &p->box};
      ClassifyBoxFeature(&feature, &kDown);
      uint32_t masks[4];
      out->count = GetBoxFeaturePoints(&feature, out->point, masks);
      break;
    }
    case CE_SHAPE_SPHERE:
      out->point[0] = Add(p->sphere.centre, Mul(kDown, p->sphere.radius));
      out->count = 1;
      break;
    case CE_SHAPE_CYLINDER: {
      float k = 0.0f;
      // Without a side line facing down, a single support point stands in for the feature.
      if (!CylinderSideFeature(out, &k, &p->cylinder, &kDown)) {
        CylinderSupport(&out->point[0], &p->cylinder, &kDown);
        out->count = 1;
      }
      break;
    }
    case CE_SHAPE_CAPSULE:
      CapsuleFeature(out, &p->capsule, &kDown);
      break;
    case CE_SHAPE_TRIANGLE:
      for (int32_t k = 0; k < 3; ++k) out->point[k] = Direction(p->triangle.vertex[k]);
      out->count = 3;
      break;
    case CE_SHAPE_CONVEX: {
      if (p->convex.hull == nullptr) break;
      S_CE_HULLFACES faces;
      S_VECTOR4 local;
      // The face search runs in the hull's own space, so the downward direction is turned into it
      // and brought back to unit length.
      ShapeDirectionToLocal(p->convex.matrix, &kDown, &local);
      faces.dir = ce::UnitOrZero(local);
      // Count and best are the starting state of the search and must be set before the call; the
      // lowest possible best lets the first real candidate win.
      faces.count = 0;
      faces.best = -kCeHuge;
      GetHullSupportFaces(&faces, &faces.dir, p->convex.hull);
      if (faces.count > 0) GetHullSupportFeature(&faces, out, &p->convex);
      break;
    }
    case CE_SHAPE_MESH:
      if (p->mesh.mesh != nullptr) GetMeshSupportFeature(out, &p->mesh, &kDown);
      break;
    default:
      break;
  }
  for (int32_t k = 0; k < out->count; ++k) out->point[k].w = 0.0f;
  return out;
}

void BuildPatch(S_PLANE_TRIANGLE out[kCePatchTriangles], uint8_t type, const S_CE_LOCAL_SHAPE* local,
                const S_CE_SHAPE_DATA* partner) {
  S_CE_FEATURE feature;
  // Uses the world data, not the local copy, because the height field is searched by world x and
  // z.
  GetDownwardFeature(&feature, type, partner);
  // A hull without a face list offers no face: its lowest vertex places the
  // patch instead.
  S_VECTOR4 lowest = feature.count > 0 ? feature.point[0] : PartnerSupportPoint(type, partner, kDown);
  // Only the lowest point places the patch. A level box face has four points at the same height,
  // so the patch is centred under the first of them and not under the middle of the box.
  for (int32_t k = 1; k < feature.count; ++k) {
    if (feature.point[k].y < lowest.y) lowest = feature.point[k];
  }
  S_CE_HF_CURSOR cursor;
  LocateOnHeightField(&cursor, local->heightField, lowest.x, lowest.z);
  GetPatchTriangles(&cursor, out);
  // Up to here the triangles are in world coordinates; the partner's own offset brings them into
  // the frame of the local shape.
  for (int32_t i = 0; i < kCePatchTriangles; ++i) TriangleTranslate(&out[i], &local->offset);
}

bool PartnerReachesPlane(uint8_t type, const S_CE_LOCAL_SHAPE* local, const S_VECTOR4& plane) {
  // The hull's plane test answers the same question from its own vertex.
  if (type == CE_SHAPE_CONVEX) return OverlapConvexPlane(&local->shape.convex, &plane);
  // The support point against the normal is the partner's deepest point relative to the plane: if
  // it stays above, the whole partner does. For the plane (0, 1, 0) with w 3, a sphere of radius 2
  // at the origin gives -2 + 3 = 1 and does not reach it, while radius 4 gives -1 and does.
  const S_VECTOR4 inward = Negated(plane);
  S_VECTOR4 s;
  if (type == CE_SHAPE_MESH) {
    GetMeshSupportPoint(&local->shape.mesh, &inward, &s);
  } else {
    s = PartnerSupportPoint(type, &local->shape, inward);
  }
  return Dot(s, plane) + plane.w <= 0.0f;
}

// --- 3. Overlap and push-out ---

bool OverlapPartnerHeightField(uint8_t type, const S_CE_LOCAL_SHAPE* local, const S_CE_SHAPE_DATA* partner) {
  // Comes before the patch is built, since placing the patch already asks the partner for its
  // lowest points.
  if (!Testable(type, partner)) return false;
  S_PLANE_TRIANGLE patch[kCePatchTriangles];
  BuildPatch(patch, type, local, partner);
  for (const S_PLANE_TRIANGLE& tri : patch) {
    // The plane test is one support query and spares the triangle routine for triangles out of
    // reach. It cannot confirm an overlap alone, because a plane extends beyond its triangle.
    if (PartnerReachesPlane(type, local, tri.plane) && TriangleOverlap(type, local, tri)) return true;
  }
  return false;
}

bool PushOutPartnerHeightField(S_VECTOR4* onPartner, S_VECTOR4* onField, uint8_t type,
                               const S_CE_LOCAL_SHAPE* local, const S_CE_SHAPE_DATA* partner, S_VECTOR4* normal) {
  if (!Testable(type, partner)) return false;
  S_PLANE_TRIANGLE patch[kCePatchTriangles];
  BuildPatch(patch, type, local, partner);
  // Starts below zero so that a triangle whose two points coincide, with a squared distance of 0,
  // can still be chosen. A NaN distance never wins.
  float best = -kCeHuge;
  int32_t bestIndex = -1;
  S_VECTOR4 bestA = {0, 0, 0, 0}, bestB = {0, 0, 0, 0};
  for (int32_t i = 0; i < kCePatchTriangles; ++i) {
    const S_PLANE_TRIANGLE& tri = patch[i];
    // A triangle out of reach must not compete: its points could lie far apart without any
    // penetration and win the search for the greatest distance.
    if (!PartnerReachesPlane(type, local, tri.plane)) continue;
    S_VECTOR4 a, b;
    if (!TrianglePushOut(&a, &b, type, local, tri)) continue;
    // A partner point above the terrain point would pull the partner up
    // into the air: the contact with the triangle's plane replaces it.
    if (a.y - b.y > 0.0f) PlaneContact(&a, &b, type, &local->shape, &tri.plane);
    // Measured after the replacement above, so triangles compete with the points that would really
    // be returned. Gaps of 0.5 and 1 give 0.25 and 1, and the second wins.
    const S_VECTOR4 d = Sub(a, b);
    const float q = Dot(d, d);
    if (q > best) {
      best = q;
      bestIndex = i;
      bestA = a;
      bestB = b;
    }
  }
  // The index doubles as the found flag; leaving here keeps all outputs as the caller had them.
  if (bestIndex < 0) return false;
  // Local is world plus offset, so the way back subtracts it: with a reference x of 100 the offset
  // is -100, and a local x of 2 becomes 102.
  const S_VECTOR4& o = local->offset;
  *onPartner = {bestA.x - o.x, bestA.y - o.y, bestA.z - o.z, 1.0f};
  *onField = {bestB.x - o.x, bestB.y - o.y, bestB.z - o.z, 1.0f};
  // Taken from the winning triangle's plane, not from the line between the two points, which can
  // run in another direction. The local frame is only shifted, never turned, so the normal needs
  // no conversion.
  if (normal != nullptr) *normal = Negated(patch[bestIndex].plane);
  return true;
}

// Generates three typed wrappers for a shape: patch, overlap and push-out. Each presents its
// record as general shape data and calls the shared routine, so the behaviour lives in one place.
// The local shape passed in must have been built from the same partner.
#define HXGL_FIELD_PAIR(Patch, Overlap, PushOut, Shape, Type)                                                 \
  void Patch(S_PLANE_TRIANGLE out[kCePatchTriangles], const S_CE_LOCAL_SHAPE* local, const Shape* partner) {  \
    S_CE_SHAPE_DATA storage;                                                                                  \
    BuildPatch(out, Type, local, AsShapeData(partner, &storage));                                             \
  }                                                                                                           \
  bool Overlap(const S_CE_LOCAL_SHAPE* local, const Shape* partner) {                                         \
    S_CE_SHAPE_DATA storage;                                                                                  \
    return OverlapPartnerHeightField(Type, local, AsShapeData(partner, &storage));                            \
  }                                                                                                           \
  bool PushOut(S_VECTOR4* onPartner, S_VECTOR4* onField, const S_CE_LOCAL_SHAPE* local, const Shape* partner, \
               S_VECTOR4* normal) {                                                                           \
    S_CE_SHAPE_DATA storage;                                                                                  \
    return PushOutPartnerHeightField(onPartner, onField, Type, local, AsShapeData(partner, &storage), normal); \
  }
// The record and the type constant on each line must match, because the constant alone decides
// which member of the shape data the shared code reads.
HXGL_FIELD_PAIR(BuildPatchForBox, OverlapBoxHeightField, PushOutBoxHeightField, S_ORIENTED_BOX, CE_SHAPE_BOX)
HXGL_FIELD_PAIR(BuildPatchForSphere, OverlapSphereHeightField, PushOutSphereHeightField, S_CE_SPHERE, CE_SHAPE_SPHERE)
HXGL_FIELD_PAIR(BuildPatchForCylinder, OverlapCylinderHeightField, PushOutCylinderHeightField, S_CE_CYLINDER, CE_SHAPE_CYLINDER)
HXGL_FIELD_PAIR(BuildPatchForCapsule, OverlapCapsuleHeightField, PushOutCapsuleHeightField, S_CE_CAPSULE, CE_SHAPE_CAPSULE)
HXGL_FIELD_PAIR(BuildPatchForTriangle, OverlapTriangleHeightField, PushOutTriangleHeightField, S_PLANE_TRIANGLE, CE_SHAPE_TRIANGLE)
HXGL_FIELD_PAIR(BuildPatchForConvex, OverlapConvexHeightField, PushOutConvexHeightField, S_CE_CONVEX_DATA, CE_SHAPE_CONVEX)
HXGL_FIELD_PAIR(BuildPatchForMesh, OverlapMeshHeightField, PushOutMeshHeightField, S_CE_MESH_DATA, CE_SHAPE_MESH)
#undef HXGL_FIELD_PAIR

// --- 4. Dispatch entries ---

int32_t HeightFieldPairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  S_CE_LOCAL_SHAPE local;
  const CHeightFieldResource* field = second->data.heightField.field;
  // The null check stands first, so no local shape is built for a height field without its
  // resource. An unsupported partner type also counts as no overlap.
  if (field == nullptr || !BuildLocalShape(&local, first->shapeType, &first->data, field)) return 0;
  return OverlapPartnerHeightField(first->shapeType, &local, &first->data) ? 1 : 0;
}

// The first point lies on the partner and the second on the terrain. The vector receives the
// reversed triangle normal, not the distance between the points, and may be null. When the result
// is 0, none of the three outputs has been written.
int32_t HeightFieldPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                                    const S_CE_OBJECT* second, S_VECTOR4* vector) {
  S_CE_LOCAL_SHAPE local;
  const CHeightFieldResource* field = second->data.heightField.field;
  if (field == nullptr || !BuildLocalShape(&local, first->shapeType, &first->data, field)) return 0;
  return PushOutPartnerHeightField(pointFirst, pointSecond, first->shapeType, &local, &first->data, vector) ? 1
                                                                                                           : 0;
}

}  // namespace hxgl
