// The moving sphere against each shape.
//
//   1. Entry distances of a ray into a sphere, a capsule and a box.
//   2. The start overlap and the finishing of a hit.
//   3. Conservative advancement (cylinder and convex hull).
//   4. The triangle cast and what the triangle sets (mesh, height field)
//      walk with.
//   5. The casts per shape, and the dispatch by shape type.
//
// A rounded shape (the points within the radius of the shape) is entered
// by the sphere's centre exactly when the sphere first touches the shape,
// so the closed-form casts are rays against the rounded shape, which is
// the union of simple pieces: a box's faces pushed out by the radius, one
// axis at a time, with a capsule along each edge; a triangle's slab of
// twice the radius with a capsule along each edge. The earliest entry into
// any piece is the entry into the union.

#include "engine/collision/pairs/sphere_casts.h"

#include <cmath>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/mesh_walk.h"
#include "engine/collision/pairs/sphere_pairs.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Direction;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;

// Conservative advancement stops this close to the surface, and gives up
// after this many steps (a grazing pass closes in slowly; the sphere is
// then within the last gap of touching, which counts as a touch).
constexpr float kAdvanceTolerance = kCeEpsilon * 0.1f;
constexpr int32_t kAdvanceSteps = 96;

S_VECTOR4 CentreAt(const S_CE_SPHERE_CAST* cast, float s) { return Add(cast->origin, Mul(cast->dir, s)); }

// --- 1. Entry distances ---

// The first s in [0, limit] with |o + u s - c| < R; an origin inside gives
// 0. A ray that only touches (from the surface outwards or along it) does
// not enter: touching is no overlap.
bool RayEnterSphere(const S_VECTOR4& o, const S_VECTOR4& u, const S_VECTOR4& c, float R, float limit, float* s) {
  const S_VECTOR4 m = Sub(o, c);
  const float b = Dot(m, u);
  const float cc = Dot(m, m) - R * R;
  if (cc < 0.0f) {
    *s = 0.0f;
    return true;
  }
  if (b >= 0.0f) return false;  // outside or on it, and not moving in
  const float disc = b * b - cc;
  if (!(disc > 0.0f)) return false;  // passes by, or only grazes
  const float t = -b - std::sqrt(disc);
  if (t > limit) return false;
  *s = t > 0.0f ? t : 0.0f;
  return true;
}

// The first s in [0, limit] at which the ray comes within R of the segment
// a..b.
bool RayEnterCapsule(const S_VECTOR4& o, const S_VECTOR4& u, const S_VECTOR4& a, const S_VECTOR4& b, float R,
                     float limit, float* s) {
  float best = limit;
  bool found = false;
  float t;
  if (RayEnterSphere(o, u, a, R, best, &t)) best = t, found = true;
  if (RayEnterSphere(o, u, b, R, best, &t)) best = t, found = true;
  const S_VECTOR4 d = Sub(b, a);
  const float height = std::sqrt(Dot(d, d));
  if (height > kCeTiny) {
    const S_VECTOR4 axis = Mul(d, 1.0f / height);
    const S_VECTOR4 m = Sub(o, a);
    const S_VECTOR4 up = Sub(u, Mul(axis, Dot(u, axis)));
    const S_VECTOR4 mp = Sub(m, Mul(axis, Dot(m, axis)));
    const float A = Dot(up, up);
    const float B = Dot(mp, up);
    const float C = Dot(mp, mp) - R * R;
    // Already within the side's reach the capsule is entered through an
    // end sphere, which the tests above found. However slowly the ray
    // closes in on the axis, a long enough side is still reached: the
    // root is taken in the form that stays exact for a tiny A.
    if (A > 0.0f && C >= 0.0f && B < 0.0f) {
      const float disc = B * B - A * C;
      if (disc > 0.0f) {
        t = C / (std::sqrt(disc) - B);
        if (t >= 0.0f && t <= best) {
          const float y = Dot(Add(m, Mul(u, t)), axis);
          if (y >= 0.0f && y <= height) best = t, found = true;
        }
      }
    }
  }
  if (found) *s = best;
  return found;
}

// The first s in [0, limit] inside the axis-aligned box lo..hi (local
// coordinates), with the axis and side of the face entered (-1 when the
// origin is inside). Inside means strictly: a ray along a face, or
// leaving from it, does not enter.
bool RayEnterAabb(const S_VECTOR4& o, const S_VECTOR4& u, const S_VECTOR4& lo, const S_VECTOR4& hi, float limit,
                  float* s, int32_t* face) {
  float enter = 0.0f;
  float leave = limit;
  int32_t entered = -1;
  const float* po = &o.x;
  const float* pu = &u.x;
  const float* plo = &lo.x;
  const float* phi = &hi.x;
  for (int32_t k = 0; k < 3; ++k) {
    if (pu[k] == 0.0f) {
      if (!(po[k] > plo[k] && po[k] < phi[k])) return false;
      continue;
    }
    float t0 = (plo[k] - po[k]) / pu[k];
    float t1 = (phi[k] - po[k]) / pu[k];
    int32_t side = 2 * k;  // the low face
    if (t0 > t1) {
      const float swap = t0;
      t0 = t1;
      t1 = swap;
      side = 2 * k + 1;
    }
    if (t0 > enter) enter = t0, entered = side;
    if (t1 < leave) leave = t1;
    if (!(enter < leave)) return false;
  }
  *s = enter;
  *face = entered;
  return true;
}

// --- 2. Start overlap and finishing ---

bool Leaving(const S_CE_SPHERE_CAST* cast, const S_VECTOR4& wayOut) {
  return cast->skipLeaving != 0 && cast->length > 0.0f && Dot(cast->dir, wayOut) >= -kCeEpsilon;
}

// The overlap where the sphere starts, through the shape's push-out
// routine (the point of S and the direction the sphere must move to get
// clear). 1 an overlap reported, 0 none, -1 an overlap that does not count.
template <typename Shape>
using PushOutFn = bool (*)(S_VECTOR4* outS, S_VECTOR4* outP, const Shape* shape, const S_CE_SPHERE* sphere,
                           S_VECTOR4* normal);

template <typename Shape>
int32_t StartOverlap(S_CE_SPHERE_HIT* hit, const S_CE_SPHERE_CAST* cast, PushOutFn<Shape> pushOut,
                     const Shape* shape) {
  const S_CE_SPHERE sphere = {Point(cast->origin), cast->radius};
  S_VECTOR4 onShape, onSphere, wayOut;
  if (!pushOut(&onShape, &onSphere, shape, &sphere, &wayOut)) return 0;
  if (Leaving(cast, wayOut)) return -1;
  hit->point = Point(onShape);
  hit->normal = Direction(wayOut);
  hit->distance = 0.0f;
  hit->startOverlap = 1;
  return 1;
}

// A hit at distance s touching the shape's point q; `fallback` is the
// normal of the piece entered, used when the sphere has no size to tell
// the direction by.
void FinishHit(S_CE_SPHERE_HIT* hit, const S_CE_SPHERE_CAST* cast, float s, const S_VECTOR4& q,
               const S_VECTOR4& fallback) {
  const S_VECTOR4 c = CentreAt(cast, s);
  const S_VECTOR4 d = Sub(c, q);
  const float len = std::sqrt(Dot(d, d));
  hit->normal = len > kCeTiny ? Mul(d, 1.0f / len) : Direction(fallback);
  hit->point = Point(q);
  hit->distance = s;
  hit->startOverlap = 0;
}

// A hit whose contact is the centre moved back by the radius along the
// normal.
void FinishHitByNormal(S_CE_SPHERE_HIT* hit, const S_CE_SPHERE_CAST* cast, float s, const S_VECTOR4& normal) {
  const S_VECTOR4 c = CentreAt(cast, s);
  hit->point = Point(Sub(c, Mul(normal, cast->radius)));
  hit->normal = Direction(normal);
  hit->distance = s;
  hit->startOverlap = 0;
}

S_VECTOR4 UnitOr(const S_VECTOR4& v, const S_VECTOR4& otherwise) {
  const float len = std::sqrt(Dot(v, v));
  return len > kCeTiny ? Mul(v, 1.0f / len) : Direction(otherwise);
}

S_VECTOR4 Backwards(const S_CE_SPHERE_CAST* cast) { return Mul(cast->dir, -1.0f); }

// --- 3. Conservative advancement ---

// Member: Closest(p), the shape's nearest point to a point outside it.
// Along a line the distance to a convex shape is convex, and its rate of
// change is the cosine between the motion and the way from the nearest
// point to the centre. A convex function lies above its tangents, so the
// point where the tangent reaches the radius is never past the touch: the
// centre can move there without passing the surface. Striding by the gap
// alone would be safe too, but closes in on a side met at a shallow angle
// by only a sliver of the gap per stride. Once the nearest point no longer
// lies ahead the distance only grows.
template <typename Closest>
bool Advance(S_CE_SPHERE_HIT* hit, const S_CE_SPHERE_CAST* cast, Closest closest) {
  if (!(cast->length > 0.0f)) return false;
  float s = 0.0f;
  for (int32_t step = 0; step < kAdvanceSteps; ++step) {
    const S_VECTOR4 c = CentreAt(cast, s);
    const S_VECTOR4 q = closest(c);
    const S_VECTOR4 d = Sub(c, q);
    const float distance = std::sqrt(Dot(d, d));
    const float gap = distance - cast->radius;
    if (!std::isfinite(gap)) return false;
    const float closing = -Dot(d, cast->dir);
    if (!(closing > 0.0f)) return false;  // the nearest point is not ahead
    if (gap <= kAdvanceTolerance) {
      FinishHit(hit, cast, s, q, Backwards(cast));
      return true;
    }
    s += std::fmax(gap, gap * distance / closing);
    if (!(s <= cast->length)) return false;
  }
  const S_VECTOR4 c = CentreAt(cast, s);
  FinishHit(hit, cast, s, closest(c), Backwards(cast));
  return true;
}

// --- 4. The triangle cast and the triangle sets ---

bool CastTriangle(S_CE_SPHERE_HIT* hit, const S_PLANE_TRIANGLE* tri, const S_CE_SPHERE_CAST* cast, float limit) {
  const int32_t overlap = StartOverlap(hit, cast, PushOutTriangleSphere, tri);
  if (overlap != 0) return overlap > 0;
  if (!(limit > 0.0f)) return false;
  const S_VECTOR4 n = Direction(tri->plane);
  const bool hasFace = Dot(n, n) > 0.5f;  // collinear corners have only their edges
  const float r = cast->radius;
  const S_VECTOR4& o = cast->origin;
  const S_VECTOR4& u = cast->dir;
  float best = limit;
  bool found = false;
  S_VECTOR4 faceNormal = n;
  // The face, pushed out by the radius towards the side the centre is on.
  const float side = PlaneDistance(&tri->plane, &o);
  const float towards = Dot(n, u) * (side >= 0.0f ? -1.0f : 1.0f);
  if (hasFace && towards > 0.0f && std::fabs(side) >= r) {
    const float t = (std::fabs(side) - r) / towards;
    if (t <= best) {
      const S_VECTOR4 c = Add(o, Mul(u, t));
      S_VECTOR4 onPlane;
      ProjectOntoPlane(&onPlane, &tri->plane, &c);
      if (PointInTriangle(tri, &onPlane)) {
        best = t;
        found = true;
        faceNormal = side >= 0.0f ? n : Mul(n, -1.0f);
      }
    }
  }
  if (r > 0.0f) {
    for (int32_t k = 0; k < 3; ++k) {
      float t;
      if (RayEnterCapsule(o, u, tri->vertex[k], tri->vertex[(k + 1) % 3], r, best, &t)) best = t, found = true;
    }
  }
  if (!found) return false;
  const S_VECTOR4 c = Add(o, Mul(u, best));
  S_VECTOR4 q;
  TriangleClosestPoint(&q, tri, &c);
  FinishHit(hit, cast, best, q, faceNormal);
  return true;
}

// The nearest of several triangle hits. Among triangles the sphere starts
// in, the one it sinks deepest into gives the way out.
struct NearestTriangle {
  const S_CE_SPHERE_CAST* cast;
  float limit;
  S_CE_SPHERE_HIT best;
  bool found;

  static float Depth(const S_CE_SPHERE_CAST* cast, const S_CE_SPHERE_HIT& hit) {
    const S_VECTOR4 d = Sub(CentreAt(cast, hit.distance), hit.point);
    return Dot(d, d);
  }
  void Test(const S_PLANE_TRIANGLE& tri) {
    S_CE_SPHERE_HIT candidate;
    if (!CastTriangle(&candidate, &tri, cast, limit)) return;
    if (found) {
      if (candidate.distance > best.distance) return;
      if (candidate.distance == best.distance && !(Depth(cast, candidate) < Depth(cast, best))) return;
    }
    best = candidate;
    found = true;
    limit = candidate.distance;
  }
};

// The swept volume's bounds, opened a little so that a touch on a face
// still overlaps.
S_CE_AABB SweptBounds(const S_CE_SPHERE_CAST* cast) {
  const S_VECTOR4 end = CentreAt(cast, cast->length);
  const float r = cast->radius + kCeEpsilon;
  const S_VECTOR4& o = cast->origin;
  return S_CE_AABB{{std::fmax(o.x, end.x) + r, std::fmax(o.y, end.y) + r, std::fmax(o.z, end.z) + r, 1.0f},
                   {std::fmin(o.x, end.x) - r, std::fmin(o.y, end.y) - r, std::fmin(o.z, end.z) - r, 1.0f}};
}

struct MeshSweepQuery {
  NearestTriangle* nearest;
  S_CE_AABB swept;
  bool hit;
  bool Touches(const S_CE_AABB& box) const { return AabbOverlap(&box, &swept); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) {
    nearest->Test(tri);
    return false;  // every reached triangle is looked at
  }
};

// The cells of one row a sweep reaches: the span of the centre's x while
// its z lies within the radius of the row, widened by the radius.
bool RowSpan(const S_CE_SPHERE_CAST* cast, float zLo, float zHi, float* xLo, float* xHi) {
  float s0 = 0.0f;
  float s1 = cast->length;
  const float uz = cast->dir.z;
  // Any drift along z counts: over a long sweep even a slight one carries
  // the sphere into a row it starts out of reach of.
  if (!ClipToSlab(cast->origin.z, uz, zLo - cast->radius, zHi + cast->radius, &s0, &s1)) return false;
  const float x0 = cast->origin.x + cast->dir.x * s0;
  const float x1 = cast->origin.x + cast->dir.x * s1;
  *xLo = std::fmin(x0, x1) - cast->radius - kCeEpsilon;
  *xHi = std::fmax(x0, x1) + cast->radius + kCeEpsilon;
  return true;
}

}  // namespace

// --- 5. The casts per shape ---

bool SphereCastSphere(S_CE_SPHERE_HIT* hit, const S_CE_SPHERE* sphere, const S_CE_SPHERE_CAST* cast) {
  const int32_t overlap = StartOverlap(hit, cast, PushOutSphereSphere, sphere);
  if (overlap != 0) return overlap > 0;
  if (!(cast->length > 0.0f)) return false;
  float s;
  if (!RayEnterSphere(cast->origin, cast->dir, sphere->centre, sphere->radius + cast->radius, cast->length, &s)) {
    return false;
  }
  const S_VECTOR4 n = UnitOr(Sub(CentreAt(cast, s), sphere->centre), Backwards(cast));
  FinishHitByNormal(hit, cast, s, n);
  hit->point = Point(Add(sphere->centre, Mul(n, sphere->radius)));
  return true;
}

bool SphereCastCapsule(S_CE_SPHERE_HIT* hit, const S_CE_CAPSULE* capsule, const S_CE_SPHERE_CAST* cast) {
  const int32_t overlap = StartOverlap(hit, cast, PushOutCapsuleSphere, capsule);
  if (overlap != 0) return overlap > 0;
  if (!(cast->length > 0.0f)) return false;
  S_CE_SEGMENT axis;
  CapsuleSegment(&axis, capsule);
  float s;
  if (!RayEnterCapsule(cast->origin, cast->dir, axis.start, axis.end, capsule->radius + cast->radius, cast->length,
                       &s)) {
    return false;
  }
  const S_VECTOR4 c = CentreAt(cast, s);
  S_VECTOR4 onAxis;
  SegmentPointAt(&onAxis, &axis, SegmentClosestParam(&axis, &c));
  const S_VECTOR4 n = UnitOr(Sub(c, onAxis), Backwards(cast));
  FinishHitByNormal(hit, cast, s, n);
  hit->point = Point(Add(onAxis, Mul(n, capsule->radius)));
  return true;
}

bool SphereCastBox(S_CE_SPHERE_HIT* hit, const S_ORIENTED_BOX* box, const S_CE_SPHERE_CAST* cast) {
  const int32_t overlap = StartOverlap(hit, cast, PushOutBoxSphere, box);
  if (overlap != 0) return overlap > 0;
  if (!(cast->length > 0.0f)) return false;
  // In the box's frame: the box is -e..e.
  const S_VECTOR4 rel = Sub(cast->origin, box->centre);
  S_VECTOR4 o, u;
  BoxToLocal(&o, box, &rel);
  BoxToLocal(&u, box, &cast->dir);
  const S_VECTOR4 e = Direction(box->half_extents);
  const float r = cast->radius;
  float best = cast->length;
  bool found = false;
  int32_t face = -1;
  for (int32_t k = 0; k < 3; ++k) {
    S_VECTOR4 grown = e;
    (&grown.x)[k] += r;
    float t;
    int32_t entered;
    if (RayEnterAabb(o, u, Mul(grown, -1.0f), grown, best, &t, &entered) && (!found || t < best)) {
      best = t, found = true, face = entered;
    }
  }
  if (r > 0.0f) {
    // The twelve edges: along axis k, at the four sign pairs of the others.
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t i = (k + 1) % 3;
      const int32_t j = (k + 2) % 3;
      for (int32_t corner = 0; corner < 4; ++corner) {
        S_VECTOR4 a = {0.0f, 0.0f, 0.0f, 0.0f};
        (&a.x)[i] = (corner & 1) ? (&e.x)[i] : -(&e.x)[i];
        (&a.x)[j] = (corner & 2) ? (&e.x)[j] : -(&e.x)[j];
        S_VECTOR4 b = a;
        (&a.x)[k] = -(&e.x)[k];
        (&b.x)[k] = (&e.x)[k];
        float t;
        if (RayEnterCapsule(o, u, a, b, r, best, &t) && (!found || t < best)) best = t, found = true, face = -1;
      }
    }
  }
  if (!found) return false;
  S_VECTOR4 faceNormal = Backwards(cast);
  if (face >= 0) {
    S_VECTOR4 local = {0.0f, 0.0f, 0.0f, 0.0f};
    (&local.x)[face / 2] = (face & 1) ? 1.0f : -1.0f;
    BoxToWorldDirection(&faceNormal, box, &local);
  }
  const S_VECTOR4 c = CentreAt(cast, best);
  S_VECTOR4 q;
  BoxClosestPoint(&q, box, &c);
  FinishHit(hit, cast, best, q, faceNormal);
  return true;
}

bool SphereCastTriangle(S_CE_SPHERE_HIT* hit, const S_PLANE_TRIANGLE* triangle, const S_CE_SPHERE_CAST* cast) {
  return CastTriangle(hit, triangle, cast, cast->length);
}

bool SphereCastCylinder(S_CE_SPHERE_HIT* hit, const S_CE_CYLINDER* cylinder, const S_CE_SPHERE_CAST* cast) {
  const int32_t overlap = StartOverlap(hit, cast, PushOutCylinderSphere, cylinder);
  if (overlap != 0) return overlap > 0;
  return Advance(hit, cast, [cylinder](const S_VECTOR4& p) {
    S_VECTOR4 q;
    CylinderClosestPoint(&q, cylinder, &p);
    return q;
  });
}

bool SphereCastHull(S_CE_SPHERE_HIT* hit, const S_CE_CONVEX_DATA* hull, const S_CE_SPHERE_CAST* cast) {
  if (hull->hull == nullptr) return false;
  // Without an inverse the hull has no frame to find its points in.
  const S_MATRIX44 m = ShapeMatrix(hull->matrix);
  S_MATRIX44 inverse;
  if (MatrixInverseAffine(&m, &inverse) == nullptr) return false;
  const int32_t overlap = StartOverlap(hit, cast, PushOutConvexSphere, hull);
  if (overlap != 0) return overlap > 0;
  return Advance(hit, cast, [hull](const S_VECTOR4& p) {
    S_VECTOR4 q;
    return *GetHullClosestPoint(hull, &p, &q);
  });
}

bool SphereCastMesh(S_CE_SPHERE_HIT* hit, const S_CE_MESH_DATA* data, const S_CE_SPHERE_CAST* cast) {
  if (data->mesh == nullptr) return false;
  const S_MATRIX44 m = ShapeMatrix(data->matrix);
  S_MATRIX44 inverse;
  if (MatrixInverseAffine(&m, &inverse) == nullptr) return false;
  // Into the mesh's frame. Its scale is uniform: lengths there are the
  // world's times k.
  S_CE_SPHERE_CAST local = *cast;
  TransformPoint(&inverse, &cast->origin, &local.origin);
  local.origin = Point(local.origin);
  const S_VECTOR4 unitX = {1.0f, 0.0f, 0.0f, 0.0f};
  const S_VECTOR4 along = cast->length > 0.0f ? Direction(cast->dir) : unitX;
  S_VECTOR4 turned;
  Vec3TransformNormal(&turned, &inverse, &along);
  const float k = std::sqrt(Dot(turned, turned));
  if (!(k > 0.0f) || !std::isfinite(k)) return false;
  local.dir = Mul(turned, 1.0f / k);
  local.length = cast->length * k;
  local.radius = cast->radius * k;
  NearestTriangle nearest = {&local, local.length, {}, false};
  MeshSweepQuery query = {&nearest, SweptBounds(&local), false};
  MeshWalkTree(data, &query);
  if (!nearest.found) return false;
  TransformPoint(&m, &nearest.best.point, &hit->point);
  hit->point = Point(hit->point);
  S_VECTOR4 n;
  Vec3TransformNormal(&n, &m, &nearest.best.normal);
  hit->normal = UnitOr(n, Backwards(cast));
  hit->distance = nearest.best.distance / k;
  hit->startOverlap = nearest.best.startOverlap;
  return true;
}

bool SphereCastHeightField(S_CE_SPHERE_HIT* hit, const CHeightFieldResource* f, const S_CE_SPHERE_CAST* cast) {
  if (f == nullptr) return false;
  // Into the grid's frame, where cell (i, j) spans i..i+1, j..j+1 cells.
  const S_VECTOR4 offset = {f->offsetX, f->offsetY, f->offsetZ, 0.0f};
  S_CE_SPHERE_CAST local = *cast;
  local.origin = Point(Add(cast->origin, offset));
  if (!(local.length > 0.0f)) local.length = 0.0f;
  const S_CE_AABB swept = SweptBounds(&local);
  if (swept.max.y < f->MinHeight() || swept.min.y > f->MaxHeight()) return false;
  const float cell = f->CellSize();
  const int32_t w = static_cast<int32_t>(f->Width());
  const int32_t d = static_cast<int32_t>(f->Depth());
  if (!(cell > 0.0f) || w <= 0 || d <= 0) return false;
  if (swept.max.x < 0.0f || swept.min.x > cell * static_cast<float>(w) || swept.max.z < 0.0f ||
      swept.min.z > cell * static_cast<float>(d)) {
    return false;
  }
  NearestTriangle nearest = {&local, local.length, {}, false};
  const int32_t j0 = GridCellOf(swept.min.z, cell, d);
  const int32_t j1 = GridCellOf(swept.max.z, cell, d);
  for (int32_t j = j0; j <= j1; ++j) {
    float xLo, xHi;
    if (!RowSpan(&local, cell * static_cast<float>(j), cell * static_cast<float>(j + 1), &xLo, &xHi)) continue;
    if (xHi < 0.0f || xLo > cell * static_cast<float>(w)) continue;
    const int32_t i0 = GridCellOf(xLo, cell, w);
    const int32_t i1 = GridCellOf(xHi, cell, w);
    for (int32_t i = i0; i <= i1; ++i) {
      S_PLANE_TRIANGLE tris[2];
      if (!GetCellTriangles(f, static_cast<uint32_t>(i), static_cast<uint32_t>(j), tris)) continue;
      for (const S_PLANE_TRIANGLE& tri : tris) {
        S_CE_AABB box;
        TriangleAabb(&box, &tri);
        if (AabbOverlap(&box, &swept)) nearest.Test(tri);
      }
    }
  }
  if (!nearest.found) return false;
  *hit = nearest.best;
  hit->point = Point(Sub(nearest.best.point, offset));
  return true;
}

bool ShapeSphereCast(S_CE_SPHERE_HIT* hit, const S_CE_OBJECT* object, const S_CE_SPHERE_CAST* cast) {
  const S_CE_SHAPE_DATA& data = object->data;
  switch (object->shapeType) {
    case CE_SHAPE_BOX:
      return SphereCastBox(hit, &data.box, cast);
    case CE_SHAPE_SPHERE:
      return SphereCastSphere(hit, &data.sphere, cast);
    case CE_SHAPE_CYLINDER:
      return SphereCastCylinder(hit, &data.cylinder, cast);
    case CE_SHAPE_CAPSULE:
      return SphereCastCapsule(hit, &data.capsule, cast);
    case CE_SHAPE_TRIANGLE:
      return SphereCastTriangle(hit, &data.triangle, cast);
    case CE_SHAPE_CONVEX:
      return SphereCastHull(hit, &data.convex, cast);
    case CE_SHAPE_MESH:
      return SphereCastMesh(hit, &data.mesh, cast);
    case CE_SHAPE_HEIGHTFIELD:
      return SphereCastHeightField(hit, data.heightField.field, cast);
    default:
      return false;
  }
}

}  // namespace hxgl
