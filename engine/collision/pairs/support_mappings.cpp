/*
 * Answers two questions for each convex shape kind, where its centre is and which of its points
 * lies farthest along a direction, and runs an overlap query on those answers. SolverOverlapEntry
 * builds one mapping per object on its stack, hands both to a portal and asks it for an
 * intersection. The portal is given only the mappings, so the kinds can be paired freely. Mappings
 * read shape data through borrowed pointers, which must stay valid for the whole query;
 * CHullCopySupport instead fills a record of its own.
 */
#include "engine/collision/pairs/support_mappings.h"

#include <new>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

using ce::Add;
using ce::Dot;
using ce::Mul;
using ce::Sub;

void CBoxSupport::Centre(S_VECTOR4* out) const { *out = box_->centre; }
void CBoxSupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const { BoxSupport(out, box_, dir); }

void CSphereSupport::Centre(S_VECTOR4* out) const { *out = sphere_->centre; }
// dir is used as it comes, so it must be a unit vector for the result to lie on the surface:
// radius 2 about the origin and (0,1,0) give (0,2,0).
void CSphereSupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const {
  const S_VECTOR4& c = sphere_->centre;
  const float r = sphere_->radius;
  *out = {c.x + dir->x * r, c.y + dir->y * r, c.z + dir->z * r, c.w + dir->w * r};
}

void CCylinderSupport::Centre(S_VECTOR4* out) const { *out = cylinder_->centre; }
void CCylinderSupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const {
  CylinderSupport(out, cylinder_, dir);
}

void CCapsuleSupport::Centre(S_VECTOR4* out) const { *out = capsule_->centre; }
void CCapsuleSupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const {
  CapsuleSupport(out, capsule_, dir);
}

void CTriangleSupport::Centre(S_VECTOR4* out) const {
  const S_VECTOR4* v = triangle_->vertex;
  *out = Mul(Add(Add(v[0], v[1]), v[2]), 1.0f / 3.0f);
}
// A corner is enough, because the extent along a direction is greatest at a corner of a flat
// triangle.
void CTriangleSupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const {
  *out = triangle_->vertex[TriangleSupportVertex(triangle_, dir)];
}

void CTrianglePrismSupport::Centre(S_VECTOR4* out) const {
  const S_VECTOR4* v = prism_->triangle.vertex;
  const S_VECTOR4 centroid = Mul(Add(Add(v[0], v[1]), v[2]), 1.0f / 3.0f);
  *out = Sub(centroid, Mul(prism_->triangle.plane, prism_->thickness));
}
// Front and back face have the same outline, so the corner is chosen once and then moved if the
// back face lies farther along dir. With normal (0,1,0), thickness 0.5 and dir (0,-1,0), a corner
// at y 0 moves to y -1.
void CTrianglePrismSupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const {
  const S_PLANE_TRIANGLE& tri = prism_->triangle;
  *out = tri.vertex[TriangleSupportVertex(&tri, dir)];
  // Strict, so a dir parallel to the face stays on the front. Only x, y and z move; the corner
  // keeps its w.
  if (-Dot(tri.plane, *dir) > 0.0f) {
    const S_VECTOR4 back = Mul(tri.plane, -2.0f * prism_->thickness);
    *out = {out->x + back.x, out->y + back.y, out->z + back.z, out->w};
  }
}

void CHullSupport::Centre(S_VECTOR4* out) const {
  const S_MATRIX44 m = ShapeMatrix(data_->matrix);
  MatrixGetTranslation(out, &m);
}
// Takes the direction into the hull's frame, picks the vertex there and brings that one vertex
// back to the world, so the other vertices need no transforming.
void CHullSupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const {
  S_VECTOR4 local;
  ShapeDirectionToLocal(data_->matrix, dir, &local);
  S_VECTOR4 vertex;
  GetHullSupportVertex(data_, &vertex, &local);
  const S_MATRIX44 m = ShapeMatrix(data_->matrix);
  TransformPoint(&m, &vertex, out);
  out->w = 0.0f;
}

CHullCopySupport::CHullCopySupport(CConvexHull* hull) {
  // Must come first: it clears the bounds that the next line computes from the finished record.
  InitHullRecord(&record_, hull);
  GetHullWorldBounds(&record_, &record_.bounds);
}
void CHullCopySupport::Centre(S_VECTOR4* out) const {
  *out = {record_.matrix[3][0], record_.matrix[3][1], record_.matrix[3][2], 0.0f};
}
void CHullCopySupport::Support(S_VECTOR4* out, const S_VECTOR4* dir) const {
  // The record's matrix is the identity, so neither dir nor the vertex needs converting; dir has
  // to be given in the hull's frame.
  GetHullSupportVertex(&record_, out, dir);
}

// Bounds are only cleared here, so a caller that needs them has to compute them afterwards.
// Returns its argument for use within an expression.
S_CE_CONVEX_DATA* InitHullRecord(S_CE_CONVEX_DATA* record, CConvexHull* hull) {
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t col = 0; col < 4; ++col) record->matrix[row][col] = row == col ? 1.0f : 0.0f;
  }
  record->bounds = {};
  record->scale = 1.0f;
  record->hull = hull;
  return record;
}

namespace {

// Room for any one mapping on the stack.
union MappingSlot {
  // The members have constructors of their own, so the union needs these two written out. Neither
  // starts or ends a member's life; that is left to whoever uses the slot.
  MappingSlot() {}
  ~MappingSlot() {}
  CBoxSupport box;
  CSphereSupport sphere;
  CCylinderSupport cylinder;
  CCapsuleSupport capsule;
  CTriangleSupport triangle;
  CHullSupport hull;
};

// Constructs in the slot without touching the heap. The result is valid as long as both the slot
// and the object's data are, and is null for a shape type not listed.
const ISupportMapping* MakeMapping(MappingSlot* slot, const S_CE_OBJECT* object) {
  const S_CE_SHAPE_DATA& data = object->data;
  switch (object->shapeType) {
    case CE_SHAPE_BOX:
      return new (&slot->box) CBoxSupport(&data.box);
    case CE_SHAPE_SPHERE:
      return new (&slot->sphere) CSphereSupport(&data.sphere);
    case CE_SHAPE_CYLINDER:
      return new (&slot->cylinder) CCylinderSupport(&data.cylinder);
    case CE_SHAPE_CAPSULE:
      return new (&slot->capsule) CCapsuleSupport(&data.capsule);
    case CE_SHAPE_TRIANGLE:
      return new (&slot->triangle) CTriangleSupport(&data.triangle);
    case CE_SHAPE_CONVEX:
      return new (&slot->hull) CHullSupport(&data.convex);
    default:
      return nullptr;
  }
}

}  // namespace

int32_t SolverOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  MappingSlot slotA;
  MappingSlot slotB;
  const ISupportMapping* a = MakeMapping(&slotA, first);
  const ISupportMapping* b = MakeMapping(&slotB, second);
  int32_t hit = 0;
  // A shape without a mapping makes the answer 0, the same as no overlap.
  if (a != nullptr && b != nullptr) {
    S_CE_PORTAL portal;
    portal.Setup(a, b);
    hit = portal.Intersect() ? 1 : 0;
  }
  // Destroyed by hand because the slot's destructor does nothing, and not deleted because the
  // storage is on the stack. The portal has already gone out of scope here.
  if (a != nullptr) a->~ISupportMapping();
  if (b != nullptr) b->~ISupportMapping();
  return hit;
}

}  // namespace hxgl
