/*
 * Casts rays against convex hulls, triangle meshes and height fields. For a hull or a mesh the ray
 * is moved into the shape's own frame, tested against triangles there, and the winning point and
 * normal are moved back to world space. A height field needs only an offset: the ray is clipped to
 * the field's bounds, marched until it changes sides of the surface, and tested exactly against
 * the triangles of the cells around that step. The outputs are written only once a hit is certain,
 * so a miss leaves them untouched.
 */
#include "engine/collision/pairs/resource_ray_casts.h"

#include <cmath>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/collision/pairs/ray_casts.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Direction;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;

// The ray in the frame of a world matrix, its direction made unit again
// (a scaled frame shortens it). False when the matrix cannot be inverted.
bool RayIntoFrame(const float (&matrix)[4][4], const S_CE_RAY* ray, S_CE_RAY* out) {
  const S_MATRIX44 m = ShapeMatrix(matrix);
  S_MATRIX44 inverse;
  if (MatrixInverseAffine(&m, &inverse) == nullptr) return false;
  TransformPoint(&inverse, &ray->origin, &out->origin);
  const S_VECTOR4 d = Direction(ray->dir);
  S_VECTOR4 local;
  // The origin takes the full transform but the direction must not pick up the translation, so it
  // goes through the normal transform instead.
  Vec3TransformNormal(&local, &inverse, &d);
  // In a frame scaled by 2 the inverse cuts a unit direction to length 0.5, hence the rescaling.
  out->dir = ce::UnitOrZero(local);
  return std::isfinite(out->dir.x) && std::isfinite(out->origin.x);
}

// Inverse step of RayIntoFrame for a result: the point takes the translation, the normal does not,
// and the normal is made unit again because a scaled matrix changes its length.
void ResultToWorld(const float (&matrix)[4][4], const S_VECTOR4& point, const S_VECTOR4& n,
                   S_VECTOR4* hit, S_VECTOR4* normal) {
  const S_MATRIX44 m = ShapeMatrix(matrix);
  TransformPoint(&m, &point, hit);
  hit->w = 1.0f;
  const S_VECTOR4 d = Direction(n);
  S_VECTOR4 turned;
  Vec3TransformNormal(&turned, &m, &d);
  *normal = ce::UnitOrZero(turned);
}

// Tests a leaf's triangles and keeps the nearest hit in the cast record. The record is shared by
// all leaves of one cast, so the outcome does not depend on the order in which the tree is walked.
void TestLeaf(S_CE_MESHCAST* cast, const S_CE_MESH_DATA* data, const S_CE_MESH_NODE& leaf) {
  const CTriangleMesh* mesh = data->mesh;
  for (uint32_t t = 0; t < leaf.triangleCount; ++t) {
    const S_CE_INDEX_TRIPLE triple = mesh->Triangle(leaf.firstTriangle + t);
    S_PLANE_TRIANGLE tri;
    GetMeshTriangle(mesh, &triple, &tri, data->winding);
    // A positive dot product means the ray runs with the normal and would meet the back. For a
    // normal of (0, 1, 0), a ray going straight up gives 1 and is skipped, while one going down
    // gives -1 and is tested.
    if (cast->cullBackFaces != 0 && Dot(cast->ray->dir, tri.plane) > 0.0f) continue;
    S_VECTOR4 p, n;
    if (!RayCastTriangle(&p, &n, &tri, cast->ray)) continue;
    cast->hitFound = 1;
    const S_VECTOR4 d = Sub(p, cast->ray->origin);
    const float d2 = Dot(d, d);
    // Distances are compared squared and in the mesh frame, which is enough for ranking; they are
    // not handed out as world distances.
    if (d2 < cast->best) {
      cast->best = d2;
      cast->hit = p;
      cast->normal = n;
    }
  }
}

S_CE_AABB NodeBounds(const S_CE_MESH_NODE& node) { return {node.max, node.min}; }

// Surface height under a grid-frame point, in the grid frame.
float GridHeight(const CHeightFieldResource* f, float x, float z) {
  // The offsets come off the position for the lookup and go back onto the height. With offsetX 10,
  // grid x 12 is looked up at x 2.
  return GetHeightAt(f, x - f->offsetX, z - f->offsetZ) + f->offsetY;
}

}  // namespace

bool RayCastHull(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_CONVEX_DATA* data,
                 const S_CE_RAY* ray) {
  S_CE_HULLCAST cast;
  cast.hull = data;
  if (!RayIntoFrame(data->matrix, ray, &cast.ray)) return false;
  const CConvexHull* hull = data->hull;
  const S_VECTOR4 origin = Direction(cast.ray.origin);
  cast.originInside = (hull->HasFaceOctants() ? HullContainsOctant(&origin, hull)
                                              : HullContainsAll(&origin, hull))
                          ? 1
                          : 0;
  for (uint32_t f = 0; f < hull->FaceCount(); ++f) {
    const S_PLANE_TRIANGLE tri = hull->FaceTriangle(f);
    const bool leaving = Dot(cast.ray.dir, tri.plane) > 0.0f;
    // From outside only faces turned towards the ray can be the entry, and from inside only faces
    // turned along it can be the exit. A convex surface is entered or left at one place, so the
    // first triangle hit is the answer and no nearest-hit search is needed.
    if (leaving != (cast.originInside != 0)) continue;
    S_VECTOR4 p;
    if (!IntersectRayTriangle(&p, &tri, &cast.ray)) continue;
    cast.hit = p;
    cast.normal = Direction(tri.plane);
    ResultToWorld(data->matrix, cast.hit, cast.normal, hit, normal);
    return true;
  }
  return false;
}

bool RayCastMesh(S_VECTOR4* hit, S_VECTOR4* normal, const S_CE_MESH_DATA* data,
                 const S_CE_RAY* ray, bool cullBackFaces) {
  S_CE_RAY local;
  if (!RayIntoFrame(data->matrix, ray, &local)) return false;
  S_CE_MESHCAST cast;
  cast.ray = &local;
  cast.hitFound = 0;
  cast.best = kCeHuge;
  cast.cullBackFaces = cullBackFaces ? 1 : 0;
  const CTriangleMesh* mesh = data->mesh;
  const uint32_t rootOffset = mesh->RootOffset();
  const S_CE_MESH_NODE root = mesh->Node(rootOffset);
  // A root that is itself a leaf has no children to walk, so its triangles are tested at once,
  // without a box test.
  if (root.childCount == 0) {
    TestLeaf(&cast, data, root);
  } else {
    const S_CE_AABB bounds = NodeBounds(root);
    if (!RayHitsAabb(&bounds, &local)) return false;
    // One frame per level: the inner children whose boxes the ray hits,
    // walked after the node's leaves. The loader keeps trees within 64
    // levels.
    struct Frame {
      uint32_t pending[kCeMaxMeshChildren];
      int32_t count;
      int32_t next;
    };
    Frame stack[kCeMaxMeshDepth];
    int32_t depth = 0;
    // Opening a node tests its leaf children immediately and queues the inner ones. It fills
    // stack[depth], so callers must make sure that depth is below kCeMaxMeshDepth.
    auto open = [&](uint32_t offset, const S_CE_MESH_NODE& node) {
      Frame& frame = stack[depth++];
      frame.count = 0;
      frame.next = 0;
      for (uint32_t k = 0; k < node.childCount; ++k) {
        const uint32_t childOffset = mesh->ChildOffset(offset, node, k);
        const S_CE_MESH_NODE child = mesh->Node(childOffset);
        const S_CE_AABB childBounds = NodeBounds(child);
        if (!RayHitsAabb(&childBounds, &local)) continue;
        if (child.childCount == 0) {
          TestLeaf(&cast, data, child);
        } else {
          frame.pending[frame.count++] = childOffset;
        }
      }
    };
    open(rootOffset, root);
    while (depth > 0) {
      Frame& frame = stack[depth - 1];
      if (frame.next == frame.count) {
        --depth;
        continue;
      }
      // The cursor moves on before the child is opened, so when the walk returns to this frame it
      // continues with the next sibling.
      const uint32_t offset = frame.pending[frame.next++];
      if (depth < kCeMaxMeshDepth) open(offset, mesh->Node(offset));
    }
  }
  if (cast.hitFound == 0) return false;
  ResultToWorld(data->matrix, cast.hit, cast.normal, hit, normal);
  return true;
}

bool RayCastHeightField(S_VECTOR4* hit, S_VECTOR4* normal, const CHeightFieldResource* f,
                        const S_CE_RAY* ray, float limit) {
  S_CE_HFCAST cast;
  cast.field = f;
  cast.limit = limit;
  const S_VECTOR4 offset = {f->offsetX, f->offsetY, f->offsetZ, 0.0f};
  cast.ray = {Point(Add(ray->origin, offset)), Direction(ray->dir)};
  // The floor is lowered by 1 so that a completely flat field still has a box with some height.
  const S_CE_AABB bounds = {{f->extentX, f->MaxHeight(), f->extentZ, 1.0f},
                            {0.0f, f->MinHeight() - 1.0f, 0.0f, 1.0f}};
  const S_VECTOR4& o = cast.ray.origin;
  const bool inside = o.x >= bounds.min.x && o.x <= bounds.max.x && o.y >= bounds.min.y &&
                      o.y <= bounds.max.y && o.z >= bounds.min.z && o.z <= bounds.max.z;
  S_VECTOR4 entry, exit, n;
  if (inside) {
    entry = o;
  } else if (!RayCastAabb(&entry, &n, &bounds, &cast.ray)) {
    return false;
  }
  // The exit: back along the ray from beyond the bounds' far side.
  const S_VECTOR4 size = Sub(bounds.max, bounds.min);
  const float across = std::sqrt(Dot(size, size)) + 1.0f;
  // The start lies further from the entry than the box's diagonal, so it is outside, and the first
  // face met on the way back is the exit. A box of 2 by 1 by 2 has diagonal 3, so the start is 4
  // away.
  const S_CE_RAY back = {Point(Add(entry, Mul(cast.ray.dir, across))),
                         Mul(cast.ray.dir, -1.0f)};
  if (!RayCastAabb(&exit, &n, &bounds, &back)) exit = entry;
  float length = std::sqrt(Dot(Sub(exit, entry), Sub(exit, entry)));
  // A limit of zero or less leaves the length uncut.
  if (cast.limit > 0.0f && length > cast.limit) length = cast.limit;
  // March until the side of the surface changes, in steps that move one
  // cell across the grid: a steep ray takes no more steps than the cells it
  // crosses, however tall the field (one step when it falls straight).
  const float cell = f->CellSize();
  const float across2 = cast.ray.dir.x * cast.ray.dir.x + cast.ray.dir.z * cast.ray.dir.z;
  // With cell size 2 and a horizontal direction part of 0.5 the stride is 4. A length of 10 then
  // gives floor(2.5) + 1 = 3 steps, at 4, 8 and, clamped, 10.
  const float stride = across2 > kCeTiny * kCeTiny ? cell / std::sqrt(across2) : length;
  const float steps = stride > 0.0f ? std::floor(length / stride) + 1.0f : 1.0f;
  // This must come before the conversion to int32_t below, which is undefined for a non-finite
  // value.
  if (!std::isfinite(steps) || !std::isfinite(length)) return false;
  // Within the bounds a ray crosses at most w + d cells; rounding on rays
  // from very far away must not make the march longer than that.
  const float most = static_cast<float>(f->Width() + f->Depth() + 4);
  const int32_t count = static_cast<int32_t>(std::fmin(steps, most));
  auto at = [&](int32_t k) {
    const float t = std::fmin(static_cast<float>(k) * stride, length);
    return Add(entry, Mul(cast.ray.dir, t));
  };
  // Only a change of side matters, so rays coming from below the surface are marched the same way
  // as rays from above.
  const bool above = entry.y > GridHeight(f, entry.x, entry.z);
  S_VECTOR4 last = entry, current = entry;
  for (int32_t k = 1; k <= count; ++k) {
    last = current;
    current = at(k);
    if ((current.y > GridHeight(f, current.x, current.z)) != above) break;
  }
  // The cells between the last two points.
  const int32_t w = static_cast<int32_t>(f->Width()), d = static_cast<int32_t>(f->Depth());
  // The ray may run towards smaller x or z, so the two points are sorted to give ascending cell
  // ranges.
  const int32_t i0 = GridCellOf(std::fmin(last.x, current.x), cell, w);
  const int32_t i1 = GridCellOf(std::fmax(last.x, current.x), cell, w);
  const int32_t j0 = GridCellOf(std::fmin(last.z, current.z), cell, d);
  const int32_t j1 = GridCellOf(std::fmax(last.z, current.z), cell, d);
  bool found = false;
  float best = kCeHuge;
  for (int32_t j = j0; j <= j1; ++j) {
    for (int32_t i = i0; i <= i1; ++i) {
      S_PLANE_TRIANGLE tris[2];
      GetCellTriangles(f, static_cast<uint32_t>(i), static_cast<uint32_t>(j), tris);
      for (const S_PLANE_TRIANGLE& tri : tris) {
        S_VECTOR4 p;
        if (!IntersectRayTriangle(&p, &tri, &cast.ray)) continue;
        const S_VECTOR4 dist = Sub(p, cast.ray.origin);
        const float d2 = Dot(dist, dist);
        // Beyond the limit or the bounds the ray does not reach.
        const S_VECTOR4 fromEntry = Sub(p, entry);
        if (std::sqrt(Dot(fromEntry, fromEntry)) > length + kCeEpsilon) continue;
        // Several triangles in these cells can be hit, so the one nearest the ray origin is kept.
        if (d2 < best) {
          best = d2;
          cast.hit = p;
          cast.normal = Direction(tri.plane);
          found = true;
        }
      }
    }
  }
  if (!found) return false;
  *hit = Point(Sub(cast.hit, offset));
  *normal = cast.normal;
  return true;
}

}  // namespace hxgl
