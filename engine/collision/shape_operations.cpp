// The shape operation table: rows 0 to 8 for the eight shape types.

#include <cstring>

#include "engine/collision/collision_object.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/ray_casts.h"
#include "engine/collision/pairs/resource_ray_casts.h"
#include "engine/collision/pairs/shape_record_functions.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

namespace {

using ce::Direction;
using ce::Point;

// --- 0. GetCentre ---

S_VECTOR4* BoxGetCentre(S_VECTOR4* out, const S_CE_OBJECT* o) {
  *out = Point(o->data.box.centre);
  return out;
}
S_VECTOR4* SphereGetCentre(S_VECTOR4* out, const S_CE_OBJECT* o) {
  *out = Point(o->data.sphere.centre);
  return out;
}
// Capsules use this entry too, as well as the cylinder's SetCentre, GetHalfExtents, SetSize and
// ApplyOrientation. These read a capsule object through data.cylinder, so the two records must
// keep centre, axis, radius and half height in the same places.
S_VECTOR4* CylinderGetCentre(S_VECTOR4* out, const S_CE_OBJECT* o) {
  *out = Point(o->data.cylinder.centre);
  return out;
}
S_VECTOR4* TriangleGetCentre(S_VECTOR4* out, const S_CE_OBJECT* o) {
  return TriangleCentroid(out, &o->data.triangle);
}

// The hull and the mesh keep their placement in the world matrix.
template <typename Data>
S_VECTOR4* PlacedGetCentre(S_VECTOR4* out, const Data& d) {
  *out = {d.matrix[3][0], d.matrix[3][1], d.matrix[3][2], 1.0f};
  return out;
}
S_VECTOR4* ConvexGetCentre(S_VECTOR4* out, const S_CE_OBJECT* o) {
  return PlacedGetCentre(out, o->data.convex);
}
S_VECTOR4* MeshGetCentre(S_VECTOR4* out, const S_CE_OBJECT* o) {
  return PlacedGetCentre(out, o->data.mesh);
}

// The field's box centre: (extent x / 2, (max + min) / 2, extent z / 2) - offset.
S_VECTOR4* FieldGetCentre(S_VECTOR4* out, const S_CE_OBJECT* o) {
  // The field spans from -offset to extent - offset, so its centre is half the extent less the
  // offset. With extentX 200 and offsetX 50 it covers -50 to 150 and the centre is 50.
  const S_CE_HEIGHTFIELD_DATA& d = o->data.heightField;
  *out = {d.extentX * 0.5f - d.offsetX, (d.maxHeight + d.minHeight) * 0.5f - d.offsetY,
          d.extentZ * 0.5f - d.offsetZ, 1.0f};
  return out;
}

// --- 1. SetCentre ---

void BoxSetCentre(S_CE_OBJECT* o, const S_VECTOR4* v) { o->data.box.centre = Direction(*v); }
void SphereSetCentre(S_CE_OBJECT* o, const S_VECTOR4* v) { o->data.sphere.centre = Direction(*v); }
void CylinderSetCentre(S_CE_OBJECT* o, const S_VECTOR4* v) {
  o->data.cylinder.centre = Direction(*v);
}
void TriangleSetCentre(S_CE_OBJECT* o, const S_VECTOR4* v) { TriangleSetCentroid(&o->data.triangle, v); }

// Recomputes the cached world box that PlacedGetAabb hands out, so it must run after every change
// to the matrix. Any type other than the hull is treated as a mesh, so only those two may be
// passed.
void RefreshBounds(S_CE_OBJECT* o) {
  if (o->shapeType == CE_SHAPE_CONVEX) {
    GetHullWorldBounds(&o->data.convex, &o->data.convex.bounds);
  } else {
    GetMeshWorldBounds(&o->data.mesh, &o->data.mesh.bounds);
  }
}
template <typename Data>
void PlacedSetCentre(Data* d, const S_VECTOR4* v) {
  d->matrix[3][0] = v->x;
  d->matrix[3][1] = v->y;
  d->matrix[3][2] = v->z;
  d->matrix[3][3] = 1.0f;
}
void ConvexSetCentre(S_CE_OBJECT* o, const S_VECTOR4* v) {
  PlacedSetCentre(&o->data.convex, v);
  RefreshBounds(o);
}
void MeshSetCentre(S_CE_OBJECT* o, const S_VECTOR4* v) {
  PlacedSetCentre(&o->data.mesh, v);
  RefreshBounds(o);
}

// Moves the shared field's origin: every object on the field moves.
void FieldSetCentre(S_CE_OBJECT* o, const S_VECTOR4* v) {
  CHeightFieldResource* f = o->data.heightField.field;
  // Solves FieldGetCentre for the offset: an extentX of 200 and a wanted centre of 50 give 100 -
  // 50 = 50.
  f->offsetX = f->extentX * 0.5f - v->x;
  f->offsetY = (f->MaxHeight() + f->MinHeight()) * 0.5f - v->y;
  f->offsetZ = f->extentZ * 0.5f - v->z;
  // The centre, extent and bounds getters read this object's own record and not the resource, so
  // the record is brought up to date once all three offsets are set.
  RefreshHeightFieldData(&o->data.heightField);
}

// --- 2. GetHalfExtents ---

S_VECTOR4* BoxGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* o) {
  *out = o->data.box.half_extents;
  return out;
}
S_VECTOR4* SphereGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* o) {
  return ShapeExtentRRR(out, &o->data.sphere);
}
S_VECTOR4* CylinderGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* o) {
  return ShapeExtentBAB(out, &o->data.cylinder);
}
// A triangle's nominal size is (1, 1, 1) whatever its vertices, so that
// SetSize scales it relative to what it is.
S_VECTOR4* TriangleGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT*) {
  *out = {1.0f, 1.0f, 1.0f, 0.0f};
  return out;
}

S_VECTOR4* ConvexGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* o) {
  return GetHullHalfExtents(&o->data.convex, out);
}
S_VECTOR4* MeshGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* o) {
  S_CE_AABB b;
  // Half the size of the world box, computed afresh into a local, so the stored bounds are neither
  // read nor changed. A box from -1 to 3 along x gives 2.
  GetMeshWorldBounds(&o->data.mesh, &b);
  *out = {(b.max.x - b.min.x) * 0.5f, (b.max.y - b.min.y) * 0.5f, (b.max.z - b.min.z) * 0.5f, 0.0f};
  return out;
}

S_VECTOR4* FieldGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* o) {
  const S_CE_HEIGHTFIELD_DATA& d = o->data.heightField;
  *out = {d.extentX * 0.5f, (d.maxHeight - d.minHeight) * 0.5f, d.extentZ * 0.5f, 0.0f};
  return out;
}

// --- 3. SetSize ---

void BoxSetSize(S_CE_OBJECT* o, const S_VECTOR4* v) { o->data.box.half_extents = Direction(*v); }
// The first of x, y, z that is not exactly 1 is the radius: callers pass a
// uniform scale with one component changed.
void SphereSetSize(S_CE_OBJECT* o, const S_VECTOR4* v) {
  // Exact comparison picks the changed component: (1, 2.5, 1) sets the radius to 2.5, and x wins
  // when several differ. (1, 1, 1) counts as no change and keeps the radius.
  if (v->x != 1.0f) {
    o->data.sphere.radius = v->x;
  } else if (v->y != 1.0f) {
    o->data.sphere.radius = v->y;
  } else if (v->z != 1.0f) {
    o->data.sphere.radius = v->z;
  }
}
void CylinderSetSize(S_CE_OBJECT* o, const S_VECTOR4* v) {
  // x gives the radius unless it is exactly 1, in which case z does: (1, 4, 2) makes radius 2 and
  // half height 4. The values are stored as they are, not multiplied with the old size.
  o->data.cylinder.radius = v->x != 1.0f ? v->x : v->z;
  o->data.cylinder.halfHeight = v->y;
}
void TriangleSetSize(S_CE_OBJECT* o, const S_VECTOR4* v) {
  TriangleScale(&o->data.triangle, v);
  // The plane depends on the vertices, so it is recomputed after they are scaled.
  TriangleUpdatePlane(&o->data.triangle);
}

// --- 4 and 6. Unused ---

void NoOperation(S_CE_OBJECT*) {}

// --- 5. ApplyOrientation ---

void BoxApplyOrientation(const S_VECTOR4* q, S_CE_OBJECT* o) {
  // The centre and the three axes have the layout of a pose's rows.
  S_POSE_ROWS rows;
  // Copies only the centre and axes, which must stay the leading members of the box in that order;
  // the half extents lie outside the copy and keep their value. memcpy avoids reading the box
  // through an unrelated struct type, which the aliasing rules forbid.
  std::memcpy(&rows, &o->data.box, sizeof(rows));
  SetTransformRotation(q, &rows);
  std::memcpy(&o->data.box, &rows, sizeof(rows));
}
void CylinderApplyOrientation(const S_VECTOR4* q, S_CE_OBJECT* o) {
  CylinderAxisFromOrientation(&o->data.cylinder.axis, q);
}
void TriangleApplyOrientation(const S_VECTOR4* q, S_CE_OBJECT* o) { TriangleRotate(&o->data.triangle, q); }

// matrix = scale x rotation(q) x the current translation.
template <typename Data>
void PlacedApplyOrientation(Data* d, const S_VECTOR4* q) {
  // The matrix holds scale and rotation multiplied together, so it is rebuilt from the separately
  // stored uniform scale. q replaces the old rotation, and repeated calls do not pile up rotation
  // or rounding error.
  const S_VECTOR4 scale = {d->scale, d->scale, d->scale, 0.0f};
  const S_VECTOR4 t = {d->matrix[3][0], d->matrix[3][1], d->matrix[3][2], 0.0f};
  S_MATRIX44 m;
  MatrixFromScaleQuatTrans(&m, &scale, q, &t);
  SetShapeMatrix(d->matrix, m);
}
void ConvexApplyOrientation(const S_VECTOR4* q, S_CE_OBJECT* o) {
  PlacedApplyOrientation(&o->data.convex, q);
  RefreshBounds(o);
}
void MeshApplyOrientation(const S_VECTOR4* q, S_CE_OBJECT* o) {
  // Normalises a copy, as q belongs to the caller. The hull's version passes q on as it comes.
  S_VECTOR4 unit = *q;
  Vec4NormalizeInPlace(&unit);
  PlacedApplyOrientation(&o->data.mesh, &unit);
  RefreshBounds(o);
}

// --- 7. GetAABB ---

S_CE_AABB* BoxGetAabb(S_CE_AABB* out, const S_CE_OBJECT* o) { return BoxAabb(out, &o->data.box); }
S_CE_AABB* SphereGetAabb(S_CE_AABB* out, const S_CE_OBJECT* o) {
  const S_CE_SPHERE& s = o->data.sphere;
  *out = {{s.centre.x + s.radius, s.centre.y + s.radius, s.centre.z + s.radius, 1.0f},
          {s.centre.x - s.radius, s.centre.y - s.radius, s.centre.z - s.radius, 1.0f}};
  return out;
}
S_CE_AABB* CylinderGetAabb(S_CE_AABB* out, const S_CE_OBJECT* o) {
  return CylinderAabb(out, &o->data.cylinder);
}
// A capsule has rounded ends, so its bounds and its ray cast are the two operations it does not
// share with the cylinder.
S_CE_AABB* CapsuleGetAabb(S_CE_AABB* out, const S_CE_OBJECT* o) {
  return CapsuleAabb(out, &o->data.capsule);
}
S_CE_AABB* TriangleGetAabb(S_CE_AABB* out, const S_CE_OBJECT* o) {
  return TriangleAabb(out, &o->data.triangle);
}

// Returns the stored box without computing anything, which relies on every setter of the matrix
// having called RefreshBounds.
S_CE_AABB* PlacedGetAabb(S_CE_AABB* out, const S_CE_OBJECT* o) {
  *out = o->shapeType == CE_SHAPE_CONVEX ? o->data.convex.bounds : o->data.mesh.bounds;
  return out;
}

S_CE_AABB* FieldGetAabb(S_CE_AABB* out, const S_CE_OBJECT* o) {
  // Before the offset x and z run from 0 to the extent. Only a shift is applied, as a height field
  // has no orientation entry in the table.
  const S_CE_HEIGHTFIELD_DATA& d = o->data.heightField;
  *out = {{d.extentX - d.offsetX, d.maxHeight - d.offsetY, d.extentZ - d.offsetZ, 1.0f},
          {-d.offsetX, d.minHeight - d.offsetY, -d.offsetZ, 1.0f}};
  return out;
}

// --- 8. RayCast ---
// The primitive shapes read no ray options: the world query applies its
// own distance limits.

int32_t BoxRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o, const S_CE_RAY* ray,
                   const S_CE_RAY_OPTIONS*) {
  return RayCastBox(hit, normal, &o->data.box, ray) ? 1 : 0;
}
int32_t SphereRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o,
                      const S_CE_RAY* ray, const S_CE_RAY_OPTIONS*) {
  return RayCastSphere(hit, normal, &o->data.sphere, ray) ? 1 : 0;
}
int32_t CylinderRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o,
                        const S_CE_RAY* ray, const S_CE_RAY_OPTIONS*) {
  return RayCastCylinder(hit, normal, &o->data.cylinder, ray) ? 1 : 0;
}
int32_t CapsuleRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o,
                       const S_CE_RAY* ray, const S_CE_RAY_OPTIONS*) {
  return RayCastCapsule(hit, normal, &o->data.capsule, ray) ? 1 : 0;
}
int32_t TriangleRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o,
                        const S_CE_RAY* ray, const S_CE_RAY_OPTIONS*) {
  return RayCastTriangle(hit, normal, &o->data.triangle, ray) ? 1 : 0;
}

// The hull ignores the options; the mesh reads the back-face flag, the
// height field the length limit.
int32_t ConvexRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o,
                      const S_CE_RAY* ray, const S_CE_RAY_OPTIONS*) {
  return RayCastHull(hit, normal, &o->data.convex, ray) ? 1 : 0;
}
int32_t MeshRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o, const S_CE_RAY* ray,
                    const S_CE_RAY_OPTIONS* options) {
  const bool cull = options != nullptr && options->cullBackFaces != 0;
  return RayCastMesh(hit, normal, &o->data.mesh, ray, cull) ? 1 : 0;
}
int32_t FieldRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* o,
                     const S_CE_RAY* ray, const S_CE_RAY_OPTIONS* options) {
  // Null options count as a length limit of 0. The ray is cast against the shared resource and not
  // this object's record, so it follows FieldSetCentre calls made through any object on the field.
  const float limit = options != nullptr ? options->lengthLimit : 0.0f;
  return RayCastHeightField(hit, normal, o->data.heightField.field, ray, limit) ? 1 : 0;
}

// Filled by position: each inner list is one operation in the member order of
// S_CE_SHAPE_OPERATIONS, and each column is one shape type, with cylinder and capsule third and
// fourth. A new shape type needs a column in every row. A null marks an operation the shape lacks:
// SetSize for hull, mesh and field, ApplyOrientation for sphere and field.
constexpr S_CE_SHAPE_OPERATIONS kOperations = {
    {BoxGetCentre, SphereGetCentre, CylinderGetCentre, CylinderGetCentre, TriangleGetCentre,
     ConvexGetCentre, MeshGetCentre, FieldGetCentre},
    {BoxSetCentre, SphereSetCentre, CylinderSetCentre, CylinderSetCentre, TriangleSetCentre,
     ConvexSetCentre, MeshSetCentre, FieldSetCentre},
    {BoxGetHalfExtents, SphereGetHalfExtents, CylinderGetHalfExtents, CylinderGetHalfExtents,
     TriangleGetHalfExtents, ConvexGetHalfExtents, MeshGetHalfExtents, FieldGetHalfExtents},
    {BoxSetSize, SphereSetSize, CylinderSetSize, CylinderSetSize, TriangleSetSize, nullptr,
     nullptr, nullptr},
    {NoOperation, NoOperation, NoOperation, NoOperation, NoOperation, NoOperation, NoOperation,
     NoOperation},
    {BoxApplyOrientation, nullptr, CylinderApplyOrientation, CylinderApplyOrientation,
     TriangleApplyOrientation, ConvexApplyOrientation, MeshApplyOrientation, nullptr},
    {NoOperation, NoOperation, NoOperation, NoOperation, NoOperation, NoOperation, NoOperation,
     NoOperation},
    {BoxGetAabb, SphereGetAabb, CylinderGetAabb, CapsuleGetAabb, TriangleGetAabb, PlacedGetAabb,
     PlacedGetAabb, FieldGetAabb},
    {BoxRayCast, SphereRayCast, CylinderRayCast, CapsuleRayCast, TriangleRayCast, ConvexRayCast,
     MeshRayCast, FieldRayCast},
};

}  // namespace

const S_CE_SHAPE_OPERATIONS& ShapeOperations() { return kOperations; }

S_VECTOR4* ShapeGetCentre(S_VECTOR4* out, const S_CE_OBJECT* object) {
  // The type indexes the row unchecked, here and in the wrappers below, so it must be from 0 to 7.
  const CeGetCentreFn f = kOperations.getCentre[object->shapeType];
  return f != nullptr ? f(out, object) : nullptr;
}

void ShapeSetCentre(S_CE_OBJECT* object, const S_VECTOR4* v) {
  const CeSetCentreFn f = kOperations.setCentre[object->shapeType];
  if (f != nullptr) f(object, v);
}

S_VECTOR4* ShapeGetHalfExtents(S_VECTOR4* out, const S_CE_OBJECT* object) {
  const CeGetHalfExtentsFn f = kOperations.getHalfExtents[object->shapeType];
  return f != nullptr ? f(out, object) : nullptr;
}

void ShapeSetSize(S_CE_OBJECT* object, const S_VECTOR4* v) {
  const CeSetSizeFn f = kOperations.setSize[object->shapeType];
  // Hulls, meshes and height fields have no entry, so a resize request leaves them unchanged and
  // reports nothing back.
  if (f != nullptr) f(object, v);
}

void ShapeApplyOrientation(const S_VECTOR4* q, S_CE_OBJECT* object) {
  const CeApplyOrientationFn f = kOperations.applyOrientation[object->shapeType];
  // Spheres and height fields have no entry: the call returns with the object unchanged.
  if (f != nullptr) f(q, object);
}

S_CE_AABB* ShapeGetAabb(S_CE_AABB* out, const S_CE_OBJECT* object) {
  const CeGetAabbFn f = kOperations.getAabb[object->shapeType];
  return f != nullptr ? f(out, object) : nullptr;
}

int32_t ShapeRayCast(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_OBJECT* object,
                     const S_CE_RAY* ray, const S_CE_RAY_OPTIONS* options) {
  const CeRayCastFn f = kOperations.rayCast[object->shapeType];
  // A missing entry would count as a miss, with hit and normal left unwritten.
  return f != nullptr ? f(hit, normal, object, ray, options) : 0;
}

}  // namespace hxgl
