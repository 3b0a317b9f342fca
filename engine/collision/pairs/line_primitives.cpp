/*
 * Solves closest points between rays, segments, spheres and triangles, and intersects rays with
 * planes, triangles and boxes. Segment queries build on the ray pair solver: the segment becomes a
 * unit ray, the pair is solved, and the result is cut back to the segment's ends. Triangle queries
 * go through the plane first and then look at corners or edges. The two box tests feed one
 * interval accumulator, axis by axis. Results go out through pointers only, and most comparisons
 * use the one absolute tolerance kCeEpsilon.
 */
#include "engine/collision/pairs/line_primitives.h"

#include <cmath>
#include <utility>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/plane_tests.h"

namespace hxgl {

namespace {

using namespace ce;

S_VECTOR4 Unit(const S_VECTOR4& v) {
  S_VECTOR4 r = {v.x, v.y, v.z, 0.0f};
  return *Vec3NormalizeInPlace(&r);
}

// The ray parameter of p's projection; a ray clamps at its origin.
float RayParam(const S_CE_RAY& ray, const S_VECTOR4& p) {
  // The projection is not divided by the direction's length, so t is a distance only for a unit
  // dir.
  const float t = Dot(ray.dir, Sub(p, ray.origin));
  return t > 0.0f ? t : 0.0f;
}

bool IsZeroVector(const S_VECTOR4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

// --- 1. Record helpers ---

S_CE_RAYHIT* RayHitClearW(S_CE_RAYHIT* hit) {
  hit->normal.w = 0.0f;
  return hit;
}

S_VECTOR4* PointMarkW(S_VECTOR4* p) {
  p->w = 1.0f;
  return p;
}

S_CE_SEGMENT* SegmentMarkW(S_CE_SEGMENT* segment) {
  segment->start.w = 1.0f;
  segment->end.w = 1.0f;
  return segment;
}

// --- 2. Closest points ---

bool PointsCoincide(const S_VECTOR4* a, const S_VECTOR4* b) {
  // The tolerance is per axis, so the accepted region is a cube around a. A NaN coordinate fails
  // the comparisons and the points count as apart.
  return a->x - kCeEpsilon <= b->x && b->x <= a->x + kCeEpsilon && a->y - kCeEpsilon <= b->y &&
         b->y <= a->y + kCeEpsilon && a->z - kCeEpsilon <= b->z && b->z <= a->z + kCeEpsilon;
}

S_CE_RAY* SegmentToRay(S_CE_RAY* out, const S_CE_SEGMENT* segment) {
  const S_VECTOR4 d = Sub(segment->end, segment->start);
  const float length = Vec3Length(&d);
  const S_VECTOR4 origin = {segment->start.x, segment->start.y, segment->start.z, 0.0f};
  // A zero direction makes every projection onto this ray 0, so a degenerate segment behaves as
  // its start point.
  out->dir = length > 0.0f ? Mul(d, 1.0f / length) : S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  out->origin = origin;
  return out;
}

void ClosestParamsRayRay(const S_CE_RAY* r1, const S_CE_RAY* r2, float* s, float* t) {
  const S_VECTOR4 w = Sub(r2->origin, r1->origin);
  const S_VECTOR4 n = Cross(r1->dir, r2->dir);
  float ps = 0.0f;
  float pt = 0.0f;
  // Parallel directions, or a zero one, have no single closest pair, so r2's origin is projected
  // onto r1. With both rays along +x from x = 0 and x = -3, ps is -3: r1 keeps its origin and pt
  // becomes 3. For opposed rays a negative ps means they run apart, and both origins are used.
  if (IsZeroVector(n)) {
    ps = Dot(r1->dir, w);
    if (Dot(r2->dir, r1->dir) > 0.0f) {
      if (ps < 0.0f) {
        pt = -ps;
        ps = 0.0f;
      }
    } else if (ps < 0.0f) {
      ps = 0.0f;
    }
  } else {
    const float k = 1.0f / Dot(n, n);
    // Closest parameters of the two unbounded lines, from triple products with their common normal
    // n. A negative value lies behind that ray's origin and is handled next.
    ps = Dot(n, Cross(w, r2->dir)) * k;
    pt = Dot(n, Cross(w, r1->dir)) * k;
  }
  // The more negative parameter is pinned first. With ps = -3 and pt = -1, pinning t could raise s
  // to -2 at most, still behind r1's origin, while pinning s may leave a positive t on r2.
  if (ps < 0.0f && ps < pt) {
    ps = 0.0f;
    pt = RayParam(*r2, r1->origin);
  } else if (pt < 0.0f) {
    pt = 0.0f;
    ps = RayParam(*r1, r2->origin);
  }
  *s = ps;
  *t = pt;
}

void ClosestParamsSegmentRay(const S_CE_SEGMENT* segment, const S_CE_RAY* ray, float* s,
                             float* t) {
  const S_VECTOR4 d = Sub(segment->end, segment->start);
  const float length = Vec3Length(&d);
  // Leaves before the division by length below.
  if (length == 0.0f) {
    *s = 0.0f;
    *t = RayParam(*ray, segment->start);
    return;
  }
  S_CE_RAY asRay;
  SegmentToRay(&asRay, segment);
  float ps = 0.0f;
  float pt = 0.0f;
  ClosestParamsRayRay(&asRay, ray, &ps, &pt);
  // asRay has a unit direction, so ps is a distance; callers scale the whole edge by s and need a
  // fraction. A ps of 3 on a length of 4 becomes 0.75.
  ps /= length;
  if (ps == 0.0f) {
    pt = RayParam(*ray, segment->start);
  } else if (ps > 1.0f) {
    // The solved pt belongs to a point beyond the segment, so it is taken again from the end that
    // is kept.
    ps = 1.0f;
    pt = RayParam(*ray, segment->end);
  }
  *s = ps;
  *t = pt;
}

void ClosestPointOnRayToSphere(const S_CE_SPHERE* sphere, S_VECTOR4* point, float* t,
                               const S_CE_RAY* ray) {
  const float along = Dot(ray->dir, Sub(sphere->centre, ray->origin));
  // A centre behind the origin leaves the origin as the nearest point of the ray.
  const S_VECTOR4 q = along <= 0.0f ? ray->origin : Add(ray->origin, Mul(ray->dir, along));
  SphereSurfacePoint(point, sphere, &q);
  // Measured from the clamped point, so t is 0 when the centre lies behind the origin.
  const S_VECTOR4 travelled = Sub(q, ray->origin);
  *t = Vec3Length(&travelled);
  point->w = 1.0f;
}

bool ClosestPointsSegmentSegment(const S_CE_SEGMENT* const pair[2], S_VECTOR4* onSecond,
                                 S_VECTOR4* onFirst, S_VECTOR4* normal) {
  const S_CE_SEGMENT& s1 = *pair[0];
  const S_CE_SEGMENT& s2 = *pair[1];
  const S_VECTOR4 d1 = Sub(s1.end, s1.start);
  const S_VECTOR4 d2 = Sub(s2.end, s2.start);
  const float length = Vec3Length(&d2);
  S_VECTOR4 p1, p2;
  // Stays zero when the second segment is a point; the cross product below is then zero and the
  // perpendicular branch is taken.
  S_VECTOR4 u = {0.0f, 0.0f, 0.0f, 0.0f};
  if (length == 0.0f) {
    // The second segment is a point (a capsule of half height 0): the
    // nearest point of the first one to it.
    p2 = Point(s2.start);
    SegmentPointAt(&p1, &s1, SegmentClosestParam(&s1, &s2.start));
    p1 = Point(p1);
  } else {
    u = Mul(d2, 1.0f / length);
    // Treating the second segment as a ray lets the solver clamp its start; only the far end
    // remains to be checked here.
    const S_CE_RAY ray2 = {s2.start, u};
    float s = 0.0f;
    float t = 0.0f;
    ClosestParamsSegmentRay(&s1, &ray2, &s, &t);
    p1 = Point(Add(s1.start, Mul(d1, s)));
    if (t == 0.0f) {
      p2 = Point(s2.start);
    } else if (t > length) {
      // The ray ran past the segment, say t = 5 on a length of 3. The end is used, and the first
      // segment is solved again because its s belonged to the point at 5.
      p2 = Point(s2.end);
      SegmentPointAt(&p1, &s1, SegmentClosestParam(&s1, &s2.end));
      p1 = Point(p1);
    } else {
      p2 = Point(Add(s2.start, Mul(u, t)));
    }
  }
  *onFirst = p1;
  *onSecond = p2;
  if (!PointsCoincide(&p1, &p2)) return true;
  if (normal != nullptr) {
    const S_VECTOR4 cross = Cross(d1, u);
    if (Vec3IsWithin(&cross, kCeEpsilon)) {
      // Parallel (or a point): any perpendicular of the second direction,
      // of the first when the second has none.
      const S_VECTOR4 along = length == 0.0f ? d1 : u;
      Vec3AnyPerpendicular(normal, &along);
    } else {
      *normal = Unit(cross);
    }
  }
  return false;
}

// --- 3. Ray hits ---

bool IntersectRayPlane(S_VECTOR4* hit, S_VECTOR4* normal, const S_VECTOR4* plane,
                       const S_CE_RAY* ray) {
  const float distance = PlaneDistance(plane, &ray->origin);
  S_VECTOR4 at = ray->origin;
  // Within the tolerance the direction is not looked at, so even a ray running along the plane
  // hits at its origin.
  if (std::fabs(distance) > kCeEpsilon) {
    const float c = Dot(ray->dir, *plane);
    if (std::fabs(c) <= kCeEpsilon) return false;
    // Equal signs mean the ray moves away from the plane. An origin 6 in front with c = -0.5 gives
    // -3 and passes; the hit is then 12 along the ray.
    if (c * distance >= 0.0f) return false;
    at = Add(ray->origin, Mul(ray->dir, std::fabs(distance / c)));
  }
  *hit = Point(at);
  *normal = {plane->x, plane->y, plane->z, 0.0f};
  return true;
}

void ProjectRayOnPlane(const S_VECTOR4* plane, float* t, S_VECTOR4* point, const S_CE_RAY* ray) {
  S_VECTOR4 hit, normal;
  // A miss means the ray runs parallel to the plane or away from it, so no later point is nearer
  // than the origin and its foot will do. The foot needs a unit plane normal.
  if (IntersectRayPlane(&hit, &normal, plane, ray)) {
    const S_VECTOR4 travelled = Sub(hit, ray->origin);
    *point = hit;
    *t = Vec3Length(&travelled);
    return;
  }
  *point = Point(Sub(ray->origin, Mul(*plane, PlaneDistance(plane, &ray->origin))));
  *t = 0.0f;
}

bool IsOutsideTriangleEdge(const S_VECTOR4* a, const S_VECTOR4* p, const S_VECTOR4* n,
                           const S_VECTOR4* b) {
  // With both sides normalised the result is the sine of the angle at b, so the tolerance is
  // angular. For b at 0, a on +x and n on +z, a p on -y gives -1 and is outside.
  const S_VECTOR4 u = Unit(Sub(*a, *b));
  const S_VECTOR4 v = Unit(Sub(*p, *b));
  return Dot(*n, Cross(u, v)) < -kCeEpsilon;
}

bool IntersectRayTriangle(S_VECTOR4* hit, const S_PLANE_TRIANGLE* tri, const S_CE_RAY* ray) {
  S_VECTOR4 p, n;
  if (!IntersectRayPlane(&p, &n, &tri->plane, ray)) return false;
  *hit = p;
  // The hit is already stored, so a false return from here on leaves the plane point in it.
  const S_VECTOR4* v = tri->vertex;
  // Corners come first because a point on b gives the edge test no direction to measure.
  if (PointsCoincide(&p, &v[0]) || PointsCoincide(&p, &v[1]) || PointsCoincide(&p, &v[2])) {
    return true;
  }
  return !(IsOutsideTriangleEdge(&v[1], &p, &n, &v[0]) || IsOutsideTriangleEdge(&v[2], &p, &n, &v[1]) ||
           IsOutsideTriangleEdge(&v[0], &p, &n, &v[2]));
}

void ClosestPointRayTriangle(S_VECTOR4* point, float* t, const S_PLANE_TRIANGLE* tri,
                             const S_CE_RAY* ray) {
  S_VECTOR4 q;
  float tq = 0.0f;
  ProjectRayOnPlane(&tri->plane, &tq, &q, ray);
  // Otherwise the nearest point lies on the boundary, and the three edges are compared.
  if (std::fabs(PlaneDistance(&tri->plane, &q)) <= kCeEpsilon && PointInTriangle(tri, &q)) {
    *point = q;
    *t = tq;
    return;
  }
  S_VECTOR4 bestPoint = {0.0f, 0.0f, 0.0f, 1.0f};
  float bestT = 0.0f;
  float bestDistance = 0.0f;
  for (int32_t k = 0; k < 3; ++k) {
    const S_CE_SEGMENT edge = {tri->vertex[k], tri->vertex[(k + 1) % 3]};
    float s = 0.0f;
    float te = 0.0f;
    ClosestParamsSegmentRay(&edge, ray, &s, &te);
    S_VECTOR4 onEdge;
    SegmentPointAt(&onEdge, &edge, s);
    onEdge = Point(onEdge);
    // Distance between the two partners of this edge's solution, compared squared to save the
    // root.
    const S_VECTOR4 gap = Sub(Add(ray->origin, Mul(ray->dir, te)), onEdge);
    const float distance = Dot(gap, gap);
    // Edge 1 must be strictly nearer than edge 0; edge 2 wins a tie.
    const bool better = k == 0 || (k == 1 ? distance < bestDistance : distance <= bestDistance);
    if (better) {
      bestPoint = onEdge;
      bestT = te;
      bestDistance = distance;
    }
  }
  *point = bestPoint;
  *t = bestT;
}

namespace {

// Running intersection of the parameter intervals in which the ray lies between two opposite
// faces. tNear only grows and tFar only shrinks; once tFar is below tNear the ray misses.
struct Slab {
  float tNear = -kCeHuge;
  S_VECTOR4 nearNormal = {0.0f, 0.0f, 0.0f, 0.0f};
  float tFar = kCeHuge;
  S_VECTOR4 farNormal = {0.0f, 0.0f, 0.0f, 0.0f};

  // The two face crossings of one slab, t1 with normal n1 and t2 with n2.
  void Cross(float t1, S_VECTOR4 n1, float t2, S_VECTOR4 n2) {
    // A negative direction meets the faces in reverse. From x = 3 along -x, a box from -1 to 1
    // gives 4 and 2, swapped to 2 and 4 together with their normals.
    if (t1 > t2) {
      std::swap(t1, t2);
      std::swap(n1, n2);
    }
    if (t1 > tNear) {
      tNear = t1;
      nearNormal = n1;
    }
    if (t2 < tFar) {
      tFar = t2;
      farNormal = n2;
    }
  }

  void Result(S_CE_RAYHIT* hit) const {
    // A start exactly on an entry face has tNear = 0 and therefore reports the exit.
    if (tNear > 0.0f) {
      hit->t = tNear;
      hit->normal = nearNormal;
    } else {
      hit->t = tFar;
      hit->normal = farNormal;
    }
  }
};

}  // namespace

bool IntersectRayBox(const S_ORIENTED_BOX* box, S_CE_RAYHIT* hit, const S_CE_RAY* ray) {
  const S_VECTOR4 offset = Sub(ray->origin, box->centre);
  Slab slab;
  for (int32_t i = 0; i < 3; ++i) {
    const S_VECTOR4 axis = {BoxAxis(*box, i).x, BoxAxis(*box, i).y, BoxAxis(*box, i).z, 0.0f};
    const float e = BoxHalfExtent(*box, i);
    const float p = Dot(offset, axis);
    const float c = Dot(ray->dir, axis);
    // Outside this pair of faces and not approaching them: no later t can bring the ray between
    // them.
    if (p < -e && c < kCeEpsilon) return false;
    if (p > e && c > -kCeEpsilon) return false;
    // A ray almost parallel to the faces skips the division and sets no bound on t.
    if (std::fabs(c) > kCeEpsilon) {
      slab.Cross((e - p) / c, axis, (-e - p) / c, Mul(axis, -1.0f));
      if (slab.tFar < slab.tNear || slab.tFar < 0.0f) return false;
    }
  }
  slab.Result(hit);
  return true;
}

bool IntersectRayAabb(const S_CE_RAY* ray, S_CE_RAYHIT* hit, const S_CE_AABB* bounds) {
  const float origin[3] = {ray->origin.x, ray->origin.y, ray->origin.z};
  const float dir[3] = {ray->dir.x, ray->dir.y, ray->dir.z};
  const float lo[3] = {bounds->min.x, bounds->min.y, bounds->min.z};
  const float hi[3] = {bounds->max.x, bounds->max.y, bounds->max.z};
  Slab slab;
  for (int32_t i = 0; i < 3; ++i) {
    const float c = dir[i];
    if (origin[i] < lo[i] && c < kCeEpsilon) return false;
    if (origin[i] > hi[i] && c > -kCeEpsilon) return false;
    if (std::fabs(c) > kCeEpsilon) {
      S_VECTOR4 plus = {0.0f, 0.0f, 0.0f, 0.0f};
      (i == 0 ? plus.x : (i == 1 ? plus.y : plus.z)) = 1.0f;
      slab.Cross((lo[i] - origin[i]) / c, Mul(plus, -1.0f), (hi[i] - origin[i]) / c, plus);
      // tFar needs no comparison with zero: a ray starting between the faces or approaching them
      // leaves them at t >= 0.
      if (slab.tFar < slab.tNear) return false;
    }
  }
  slab.Result(hit);
  return true;
}

bool TriangleInsidePlanes(const S_VECTOR4 planes[6], const S_PLANE_TRIANGLE* tri) {
  static constexpr int32_t kOrder[6] = {0, 1, 4, 2, 3, 5};
  for (int32_t k : kOrder) {
    // Passing means that no single plane rejects the triangle; one lying beyond a corner of the
    // volume can still pass.
    if (!OverlapTrianglePlane(tri, &planes[k])) return false;
  }
  return true;
}

}  // namespace hxgl
