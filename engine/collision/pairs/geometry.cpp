/*
 * Answers closest-point, containment, support, bounds and contact-feature queries for simple
 * convex shapes, and moves those shapes between frames. Oriented boxes are turned into their own
 * axes so that the axis-aligned routines do the clamping and testing, and the result is turned
 * back. Cylinders and capsules are built up from their two end points, with the offset from the
 * axis split off by a dot product. Triangles carry their plane beside their vertices, and the
 * frame, containment and closest-point routines read that plane, so it must match the vertices
 * before they are called. No state is kept between calls.
 */
#include "engine/collision/pairs/geometry.h"

#include <cmath>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar_math.h"

namespace hxgl {

namespace {

using namespace ce;

S_VECTOR4 Max3(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, 1.0f};
}
S_VECTOR4 Min3(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, 1.0f};
}
// Selects x for 0, y for 1 and z for any other k, so callers keep k within 0 to 2.
float Component(const S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float& Component(S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// Stands in for p - centre when p lies on an axis: any perpendicular
// serves, and this one is fixed for a given axis.
S_VECTOR4 FixedPerpendicular(const S_VECTOR4& axis) {
  S_VECTOR4 out;
  Vec3AnyPerpendicular(&out, &axis);
  return out;
}

// The bounds of a convex shape from its support points along +-x, +-y, +-z.
template <typename Support>
S_CE_AABB* SupportBounds(S_CE_AABB* out, Support support) {
  S_CE_AABB r;
  // Only coordinate k of each support point is kept, since the other two say nothing about the
  // extent along axis k. The directions are unit length, as the cylinder's support mapping
  // requires.
  for (int32_t k = 0; k < 3; ++k) {
    S_VECTOR4 d = {0.0f, 0.0f, 0.0f, 0.0f};
    Component(d, k) = 1.0f;
    S_VECTOR4 hi, lo;
    support(&hi, &d);
    Component(d, k) = -1.0f;
    support(&lo, &d);
    Component(r.max, k) = Component(hi, k);
    Component(r.min, k) = Component(lo, k);
  }
  r.max.w = 1.0f;
  r.min.w = 1.0f;
  *out = r;
  return out;
}

// Points are row vectors here, so a row is the image of one coordinate axis and its length is the
// scale along that axis.
float MatrixRowLength(const S_MATRIX44& m, int32_t row) {
  return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] +
                   m.m[row][2] * m.m[row][2]);
}

}  // namespace

// --- 1. Oriented boxes ---

const S_VECTOR4& BoxAxis(const S_ORIENTED_BOX& box, int32_t k) {
  return k == 0 ? box.axis_x : (k == 1 ? box.axis_y : box.axis_z);
}

float BoxHalfExtent(const S_ORIENTED_BOX& box, int32_t k) { return Component(box.half_extents, k); }

S_VECTOR4* BoxToLocal(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* v) {
  *out = {Dot(box->axis_x, *v), Dot(box->axis_y, *v), Dot(box->axis_z, *v), 0.0f};
  return out;
}

S_VECTOR4* BoxToWorldDirection(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* v) {
  const S_VECTOR4 r = Add(Add(Mul(box->axis_x, v->x), Mul(box->axis_y, v->y)), Mul(box->axis_z, v->z));
  *out = r;
  return out;
}

S_VECTOR4* BoxToWorldPoint(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* v) {
  S_VECTOR4 d;
  BoxToWorldDirection(&d, box, v);
  *out = Point(Add(box->centre, d));
  return out;
}

// Only the sign of each dot product matters, so d may have any length. With the centre at the
// origin, world-aligned axes, half extents (1, 2, 3) and d = (1, 0, -1), the corner is (1, -2,
// -3).
S_VECTOR4* BoxSupport(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* d) {
  S_VECTOR4 r = box->centre;
  for (int32_t k = 0; k < 3; ++k) {
    const S_VECTOR4& a = BoxAxis(*box, k);
    const float s = Dot(*d, a) > 0.0f ? 1.0f : -1.0f;
    r = Add(r, Mul(a, s * BoxHalfExtent(*box, k)));
  }
  *out = Point(r);
  return out;
}

bool BoxContainsPoint(const S_ORIENTED_BOX* box, const S_VECTOR4* p) {
  const S_VECTOR4 rel = Sub(*p, box->centre);
  S_VECTOR4 local;
  BoxToLocal(&local, box, &rel);
  const S_VECTOR4& e = box->half_extents;
  // The record holds the maximum corner first, then the minimum. In the box's own frame the centre
  // is the origin, so the corners are plus and minus the half extents.
  const S_CE_AABB bounds = {{e.x, e.y, e.z, 0.0f}, {-e.x, -e.y, -e.z, 0.0f}};
  return PointInAabb(&bounds, &local);
}

int32_t BoxClosestPoint(S_VECTOR4* out, const S_ORIENTED_BOX* box, const S_VECTOR4* p) {
  const S_VECTOR4 rel = Sub(*p, box->centre);
  S_VECTOR4 local;
  BoxToLocal(&local, box, &rel);
  const S_VECTOR4& e = box->half_extents;
  const S_CE_AABB bounds = {{e.x, e.y, e.z, 0.0f}, {-e.x, -e.y, -e.z, 0.0f}};
  S_VECTOR4 clamped;
  // The bits refer to the box's own axes, not the world's, because the point was turned into the
  // box's frame first.
  const int32_t bits = AabbClosestPoint(&clamped, &bounds, &local);
  BoxToWorldPoint(out, box, &clamped);
  return bits;
}

S_CE_AABB* BoxAabb(S_CE_AABB* out, const S_ORIENTED_BOX* box) {
  return SupportBounds(out, [box](S_VECTOR4* p, const S_VECTOR4* d) { BoxSupport(p, box, d); });
}

S_CE_FEATURE* BoxFaceFeature(S_CE_FEATURE* out, const S_ORIENTED_BOX* box, const S_VECTOR4* d) {
  int32_t best = 0;
  float bestAlign = -kCeHuge;
  float side = 1.0f;
  for (int32_t k = 0; k < 3; ++k) {
    const float dk = Dot(*d, BoxAxis(*box, k));
    // The larger of dk and -dk is its absolute value, so opposite faces compete equally and the
    // sign is kept apart in side.
    const float align = dk > -dk ? dk : -dk;
    if (align > bestAlign) {
      bestAlign = align;
      best = k;
      side = dk >= 0.0f ? 1.0f : -1.0f;
    }
  }
  // Taking the other two axes in cyclic order makes i cross j point along +best when the box's
  // axes are right-handed. For best = 1 they are 2 and 0, and z cross x is y.
  const int32_t i = (best + 1) % 3;
  const int32_t j = (best + 2) % 3;
  const S_VECTOR4 face = Add(box->centre, Mul(BoxAxis(*box, best), side * BoxHalfExtent(*box, best)));
  const S_VECTOR4 ei = Mul(BoxAxis(*box, i), BoxHalfExtent(*box, i));
  const S_VECTOR4 ej = Mul(BoxAxis(*box, j), BoxHalfExtent(*box, j));
  // Counter-clockwise seen from outside the face.
  const float signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
  for (int32_t c = 0; c < 4; ++c) {
    // Seen from the opposite side the same corner order runs clockwise, so the negative face reads
    // the table backwards as 3, 2, 1, 0.
    const int32_t o = side > 0.0f ? c : 3 - c;
    out->point[c] = Point(Add(face, Add(Mul(ei, signs[o][0]), Mul(ej, signs[o][1]))));
  }
  out->count = 4;
  return out;
}

// The result is built in a local record, so out may be the same box as the input.
S_ORIENTED_BOX* BoxIntoFrame(S_ORIENTED_BOX* out, const S_MATRIX44* m, const S_ORIENTED_BOX* box) {
  S_ORIENTED_BOX r;
  S_VECTOR4 centre;
  TransformPoint(m, &box->centre, &centre);
  r.centre = Direction(centre);
  float lengths[3];
  for (int32_t k = 0; k < 3; ++k) {
    S_VECTOR4 a;
    Vec3TransformNormal(&a, m, &BoxAxis(*box, k));
    // Each axis keeps its own length so that scale moves from the axes into the half extents: an
    // axis that comes out 1.5 long turns a half extent of 2 into 3. The division needs m to leave
    // each axis with a non-zero length.
    lengths[k] = Vec3Length(&a);
    a = Mul(a, 1.0f / lengths[k]);
    (k == 0 ? r.axis_x : (k == 1 ? r.axis_y : r.axis_z)) = a;
  }
  const S_VECTOR4& e = box->half_extents;
  r.half_extents = {e.x * lengths[0], e.y * lengths[1], e.z * lengths[2], 0.0f};
  *out = r;
  return out;
}

S_ORIENTED_BOX* BoundsToBox(S_ORIENTED_BOX* out, const S_CE_AABB* bounds) {
  // Bounds from -1 to 3 on an axis give centre 1 and half extent 2.
  const S_VECTOR4 centre = Mul(Add(bounds->max, bounds->min), 0.5f);
  *out = {centre,
          {1.0f, 0.0f, 0.0f, 0.0f},
          {0.0f, 1.0f, 0.0f, 0.0f},
          {0.0f, 0.0f, 1.0f, 0.0f},
          Sub(bounds->max, centre)};
  return out;
}

// --- 2. Axis-aligned bounds ---

S_CE_AABB* SeparateBoxCorners(S_CE_AABB* box) {
  for (int32_t k = 0; k < 3; ++k) {
    // Two flat boxes lying in the same plane would fail the strict comparison in AabbOverlap.
    // Giving each a little thickness below its maximum lets them meet.
    if (Component(box->min, k) == Component(box->max, k)) Component(box->min, k) -= kCeEpsilon;
  }
  return box;
}

S_VECTOR4* AabbSupport(S_VECTOR4* out, const S_CE_AABB* box, const S_VECTOR4* d) {
  S_VECTOR4 r = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int32_t k = 0; k < 3; ++k) {
    Component(r, k) = Component(*d, k) > 0.0f ? Component(box->max, k) : Component(box->min, k);
  }
  *out = r;
  return out;
}

// For a box from (-1, -2, -3) to (1, 2, 3), the point (5, 0, 0) clamps to (1, 0, 0) with bits 6,
// as y and z lay inside. The point (0.5, 0, 0) gives bits 7 and is pushed out to (1, 0, 0), its x
// face being 0.5 away against 2 and 3.
int32_t AabbClosestPoint(S_VECTOR4* out, const S_CE_AABB* box, const S_VECTOR4* p) {
  S_VECTOR4 r = {p->x, p->y, p->z, 1.0f};
  int32_t bits = 0;
  for (int32_t k = 0; k < 3; ++k) {
    const float lo = Component(box->min, k);
    const float hi = Component(box->max, k);
    float& c = Component(r, k);
    if (c < lo) {
      c = lo;
    } else if (c > hi) {
      c = hi;
    } else {
      bits |= 1 << k;
    }
  }
  // Nothing was clamped, so r still equals p and the distances below are measured from the
  // original point. The bits stay 7 after the move, which is how a caller can tell that p was
  // inside.
  if (bits == 7) {
    float distance[3];
    float face[3];
    for (int32_t k = 0; k < 3; ++k) {
      const float toMax = Component(box->max, k) - Component(r, k);
      const float toMin = Component(r, k) - Component(box->min, k);
      const bool maxFace = toMax <= toMin;
      distance[k] = maxFace ? toMax : toMin;
      face[k] = maxFace ? Component(box->max, k) : Component(box->min, k);
    }
    int32_t axis = 0;
    if (distance[1] < distance[0]) axis = 1;
    // The comparison is against the winner of x and y, so z needs only one test to be the nearest
    // of the three.
    if (distance[2] <= distance[axis]) axis = 2;
    Component(r, axis) = face[axis];
  }
  *out = r;
  return bits;
}

bool PointInAabb(const S_CE_AABB* box, const S_VECTOR4* p) {
  for (int32_t k = 0; k < 3; ++k) {
    const float c = Component(*p, k);
    // The test is written as a negated success, so a NaN coordinate counts as outside.
    if (!(Component(box->min, k) - kCeEpsilon < c && c < Component(box->max, k) + kCeEpsilon)) {
      return false;
    }
  }
  return true;
}

bool AabbOverlap(const S_CE_AABB* a, const S_CE_AABB* b) {
  for (int32_t k = 0; k < 3; ++k) {
    if (!(Component(a->min, k) < Component(b->max, k) && Component(b->min, k) < Component(a->max, k))) {
      return false;
    }
  }
  return true;
}

// A component of exactly zero falls on the negative side, as it does in AabbSupport. For example,
// (1, -1, 2) gives 1 + 4 = 5.
int32_t VectorOctant(const S_VECTOR4* v) {
  return (v->x > 0.0f ? 1 : 0) | (v->y > 0.0f ? 2 : 0) | (v->z > 0.0f ? 4 : 0);
}

// --- 3. Spheres ---

bool SphereContainsPoint(const S_CE_SPHERE* sphere, const S_VECTOR4* p) {
  const S_VECTOR4 d = Sub(*p, sphere->centre);
  // Comparing squares avoids a square root, and a point exactly on the surface counts as inside.
  // No tolerance is added, unlike the box tests.
  return Dot(d, d) <= sphere->radius * sphere->radius;
}

S_VECTOR4* SphereSupport(S_VECTOR4* out, const S_CE_SPHERE* sphere, const S_VECTOR4* d) {
  *out = Point(Add(sphere->centre, Mul(*d, sphere->radius)));
  return out;
}

S_VECTOR4* SphereSurfacePoint(S_VECTOR4* out, const S_CE_SPHERE* sphere, const S_VECTOR4* p) {
  S_VECTOR4 u = Sub(*p, sphere->centre);
  // The length decides, not each axis alone: a short offset along a
  // diagonal still names its direction.
  if (Vec3Length(&u) < kCeTiny) {
    u = {1.0f, 0.0f, 0.0f, 0.0f};
  } else {
    Vec3NormalizeInPlace(&u);
  }
  *out = Point(Add(sphere->centre, Mul(u, sphere->radius)));
  return out;
}

S_CE_SPHERE* SphereIntoFrame(S_CE_SPHERE* out, const S_MATRIX44* m, const S_CE_SPHERE* sphere) {
  S_CE_SPHERE r;
  TransformPoint(m, &sphere->centre, &r.centre);
  // One row stands for all three, since a sphere can only stay a sphere under uniform scale.
  r.radius = sphere->radius * MatrixRowLength(*m, 0);
  *out = r;
  return out;
}

// --- 4. Cylinders and capsules ---

S_VECTOR4* CapsuleEndPoint(S_VECTOR4* out, const S_CE_CYLINDER* shape, int32_t end) {
  // Only the value 1 selects the +axis end; any other number gives the opposite one.
  const float h = end == 1 ? shape->halfHeight : -shape->halfHeight;
  *out = Point(Add(shape->centre, Mul(shape->axis, h)));
  return out;
}

S_CE_SPHERE* CapsuleEndSphere(S_CE_SPHERE* out, const S_CE_CYLINDER* shape, int32_t end) {
  CapsuleEndPoint(&out->centre, shape, end);
  out->radius = shape->radius;
  return out;
}

S_VECTOR4* CapsuleEndPlane(S_VECTOR4* out, const S_CE_CYLINDER* shape, int32_t end) {
  S_VECTOR4 p;
  CapsuleEndPoint(&p, shape, end);
  const S_VECTOR4 n = end == 1 ? Direction(shape->axis) : Mul(shape->axis, -1.0f);
  return PlaneFromNormalPoint(out, &n, &p);
}

// The start is end 0, so a parameter along the segment grows in the direction of the axis.
S_CE_SEGMENT* CapsuleSegment(S_CE_SEGMENT* out, const S_CE_CYLINDER* shape) {
  S_CE_SEGMENT r;
  CapsuleEndPoint(&r.start, shape, 0);
  CapsuleEndPoint(&r.end, shape, 1);
  *out = r;
  return out;
}

bool CylinderContainsPoint(const S_CE_CYLINDER* shape, const S_VECTOR4* p) {
  const S_VECTOR4 rel = Sub(*p, shape->centre);
  // With a unit axis, t is the signed height above the centre and q is what remains across the
  // axis. The two limits are then checked separately, both inclusive.
  const float t = Dot(shape->axis, rel);
  const S_VECTOR4 q = Sub(rel, Mul(shape->axis, t));
  return std::fabs(t) <= shape->halfHeight && Dot(q, q) <= shape->radius * shape->radius;
}

// The capsule is treated as the union of the cylinder and a sphere at each end, so the hemispheres
// buried in the cylinder need no special case.
bool CapsuleContainsPoint(const S_CE_CYLINDER* shape, const S_VECTOR4* p) {
  if (CylinderContainsPoint(shape, p)) return true;
  for (int32_t end = 0; end < 2; ++end) {
    S_CE_SPHERE s;
    CapsuleEndSphere(&s, shape, end);
    if (SphereContainsPoint(&s, p)) return true;
  }
  return false;
}

S_VECTOR4* CylinderSupport(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* d) {
  const float k = Dot(shape->axis, *d);
  const int32_t end = k > 0.0f ? 1 : 0;
  // When d runs along the axis, nothing is left across it to normalise. The whole cap is then
  // equally far along d, and its centre serves as the representative point.
  if (std::fabs(std::fabs(k) - 1.0f) <= kCeTiny) return CapsuleEndPoint(out, shape, end);
  // Removing the axial part of d leaves the direction in which the rim reaches furthest.
  S_VECTOR4 radial = Sub(*d, Mul(shape->axis, k));
  Vec3NormalizeInPlace(&radial);
  S_VECTOR4 rim;
  CapsuleEndPoint(&rim, shape, end);
  *out = Point(Add(rim, Mul(radial, shape->radius)));
  return out;
}

// A capsule is its segment swept by a sphere, so its support is the segment's support plus the
// sphere's. No parallel case is needed because d is not split.
S_VECTOR4* CapsuleSupport(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* d) {
  S_VECTOR4 end;
  CapsuleEndPoint(&end, shape, Dot(shape->axis, *d) > 0.0f ? 1 : 0);
  *out = Point(Add(end, Mul(*d, shape->radius)));
  return out;
}

S_VECTOR4* CylinderClosestPoint(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* p) {
  const S_VECTOR4& c = shape->centre;
  const S_VECTOR4& a = shape->axis;
  const float h = shape->halfHeight;
  const float r = shape->radius;
  const S_VECTOR4 rel = Sub(*p, c);
  const float t = Dot(a, rel);
  const S_VECTOR4 q = Sub(rel, Mul(a, t));
  // Positive between the two cap planes, where it is the distance to the nearer cap; zero or
  // negative at or beyond a cap.
  const float g = h - std::fabs(t);
  S_VECTOR4 end;
  CapsuleEndPoint(&end, shape, t >= 0.0f ? 1 : 0);
  // This must come before the divisions by the length of q, which has no usable direction here.
  if (IsNearZero(&q)) {
    // On the axis: the cap centre is nearest while p is beyond the cap or
    // closer to it than to the side.
    if (g < r) {
      *out = end;
    } else {
      *out = Point(Add(Add(c, Mul(a, t)), Mul(FixedPerpendicular(a), r)));
    }
    return out;
  }
  const float length = Vec3Length(&q);
  if (g > 0.0f) {
    const S_VECTOR4 side = Point(Add(Add(c, Mul(a, t)), Mul(q, r / length)));
    // The cap can only compete when the point is within the radius. Outside it, between the cap
    // planes, the side is always nearer. Beyond a cap plane, the point either drops straight onto
    // the cap or, when wider than the radius, goes to the rim.
    if (length < r) {
      const S_VECTOR4 cap = Point(Add(end, q));
      const S_VECTOR4 toCap = Sub(cap, *p);
      const S_VECTOR4 toSide = Sub(side, *p);
      if (Dot(toCap, toCap) < Dot(toSide, toSide)) {
        *out = cap;
        return out;
      }
    }
    *out = side;
    return out;
  }
  *out = Point(length <= r ? Add(end, q) : Add(end, Mul(q, r / length)));
  return out;
}

S_VECTOR4* CapsuleClosestPoint(S_VECTOR4* out, const S_CE_CYLINDER* shape, const S_VECTOR4* p) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, shape);
  S_VECTOR4 s;
  // The surface lies one radius from the segment, so stepping that far from the nearest segment
  // point toward p reaches it. This holds for p inside the capsule as well, where the step goes
  // past p.
  SegmentPointAt(&s, &segment, SegmentClosestParam(&segment, p));
  const S_VECTOR4 toP = Sub(*p, s);
  S_VECTOR4 u;
  if (Vec3Length(&toP) < kCeTiny) {
    u = FixedPerpendicular(shape->axis);
  } else {
    Vec3NormalizeW(&u, &toP);
  }
  *out = Point(Add(s, Mul(u, shape->radius)));
  return out;
}

S_CE_AABB* CylinderAabb(S_CE_AABB* out, const S_CE_CYLINDER* shape) {
  return SupportBounds(out, [shape](S_VECTOR4* p, const S_VECTOR4* d) { CylinderSupport(p, shape, d); });
}

// A sphere reaches exactly r along each world axis, so the bounds of the end points widened by r
// are exact.
S_CE_AABB* CapsuleAabb(S_CE_AABB* out, const S_CE_CYLINDER* shape) {
  S_VECTOR4 e0, e1;
  CapsuleEndPoint(&e0, shape, 0);
  CapsuleEndPoint(&e1, shape, 1);
  const float r = shape->radius;
  S_CE_AABB box = {Max3(e0, e1), Min3(e0, e1)};
  box.max = {box.max.x + r, box.max.y + r, box.max.z + r, 1.0f};
  box.min = {box.min.x - r, box.min.y - r, box.min.z - r, 1.0f};
  *out = box;
  return out;
}

namespace {

// 0.034899: sin of 2 degrees; over 2 h it bounds how far from perpendicular
// a direction may be for the side to count as the feature.
constexpr float kSideFeatureSine = 0.034899f;

bool SideLineApplies(const S_CE_CYLINDER* shape, const S_VECTOR4* d, float* k) {
  *k = Dot(shape->axis, *d);
  // Long, thin shapes need d closer to perpendicular. With radius 0.5 and half height 1 the limit
  // is 0.5 * 0.034899 / 2, about 0.0087.
  return std::fabs(*k) < shape->radius * kSideFeatureSine / (2.0f * shape->halfHeight);
}

// k must be the dot product of the axis and d as found by SideLineApplies; removing that part
// leaves the offset from the axis to the side. The points follow the end numbering, 0 then 1.
void SideLine(S_CE_FEATURE* out, const S_CE_CYLINDER* shape, const S_VECTOR4* d, float k) {
  S_VECTOR4 offset = Sub(*d, Mul(shape->axis, k));
  Vec3NormalizeInPlace(&offset);
  offset = Mul(offset, shape->radius);
  S_VECTOR4 e0, e1;
  CapsuleEndPoint(&e0, shape, 0);
  CapsuleEndPoint(&e1, shape, 1);
  out->point[0] = Point(Add(e0, offset));
  out->point[1] = Point(Add(e1, offset));
  out->count = 2;
}

}  // namespace

bool CylinderSideFeature(S_CE_FEATURE* out, float* k, const S_CE_CYLINDER* shape,
                         const S_VECTOR4* d) {
  // k is written even when the side does not apply, so the caller can use its sign to pick a cap
  // without computing it again.
  if (!SideLineApplies(shape, d, k)) return false;
  SideLine(out, shape, d, *k);
  return true;
}

S_CE_FEATURE* CapsuleFeature(S_CE_FEATURE* out, const S_CE_CYLINDER* shape, const S_VECTOR4* d) {
  float k = 0.0f;
  if (SideLineApplies(shape, d, &k)) {
    SideLine(out, shape, d, k);
  } else {
    CapsuleSupport(&out->point[0], shape, d);
    out->count = 1;
  }
  return out;
}

S_VECTOR4* CylinderAxisFromOrientation(S_VECTOR4* out, const S_VECTOR4* q) {
  S_MATRIX44 m;
  QuatToMatrix(&m, q);
  *out = {m.m[1][0], m.m[1][1], m.m[1][2], 0.0f};
  return out;
}

S_CE_CYLINDER* CylinderIntoFrame(S_CE_CYLINDER* out, const S_MATRIX44* m,
                                 const S_CE_CYLINDER* shape) {
  S_CE_CYLINDER r;
  TransformPoint(m, &shape->centre, &r.centre);
  Vec3TransformNormal(&r.axis, m, &shape->axis);
  r.axis = Direction(r.axis);
  Vec3NormalizeInPlace(&r.axis);
  // Radius and half height share one factor, so m must scale uniformly for the shape to remain a
  // true cylinder.
  const float scale = MatrixRowLength(*m, 0);
  r.halfHeight = shape->halfHeight * scale;
  r.radius = shape->radius * scale;
  *out = r;
  return out;
}

// --- 5. Triangles ---

S_VECTOR4* TriangleCentroid(S_VECTOR4* out, const S_PLANE_TRIANGLE* tri) {
  const S_VECTOR4 sum = Add(Add(tri->vertex[0], tri->vertex[1]), tri->vertex[2]);
  *out = {sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f, 1.0f};
  return out;
}

S_PLANE_TRIANGLE* TriangleUpdatePlane(S_PLANE_TRIANGLE* tri) {
  // The triangle is both source and destination, so the vertices are copied out before the call
  // starts writing to it.
  const S_PLANE_TRIANGLE copy = *tri;
  return TriangleSetWithPlane(tri, &copy.vertex[0], &copy.vertex[1], &copy.vertex[2]);
}

S_PLANE_TRIANGLE* TriangleSetCentroid(S_PLANE_TRIANGLE* tri, const S_VECTOR4* p) {
  S_VECTOR4 centroid;
  TriangleCentroid(&centroid, tri);
  const S_VECTOR4 offset = Sub(*p, centroid);
  for (S_VECTOR4& v : tri->vertex) v = Add(v, offset);
  return TriangleUpdatePlane(tri);
}

S_PLANE_TRIANGLE* TriangleScale(S_PLANE_TRIANGLE* tri, const S_VECTOR4* s) {
  // The centroid is taken once before the loop, because it would drift as vertices were
  // overwritten. Equal positive factors leave the stored plane valid; unequal ones can tilt the
  // triangle, and the caller must then run TriangleUpdatePlane before using the plane.
  S_VECTOR4 g;
  TriangleCentroid(&g, tri);
  for (S_VECTOR4& v : tri->vertex) {
    v = {g.x + (v.x - g.x) * s->x, g.y + (v.y - g.y) * s->y, g.z + (v.z - g.z) * s->z, 0.0f};
  }
  return tri;
}

S_MATRIX44* TriangleFrame(S_MATRIX44* out, const S_PLANE_TRIANGLE* tri) {
  S_VECTOR4 g;
  TriangleCentroid(&g, tri);
  // This vector lies in the triangle's plane and so is perpendicular to the normal, which makes
  // the cross product below unit length without normalising. It relies on the stored plane being
  // current.
  S_VECTOR4 x = Sub(tri->vertex[0], g);
  Vec3NormalizeInPlace(&x);
  const S_VECTOR4 z = Direction(tri->plane);
  S_VECTOR4 y;
  Vec3Cross(&y, &z, &x);
  *out = {{{x.x, x.y, x.z, 0.0f}, {y.x, y.y, y.z, 0.0f}, {z.x, z.y, z.z, 0.0f}, {g.x, g.y, g.z, 1.0f}}};
  return out;
}

S_VECTOR4* TriangleOrientation(S_VECTOR4* out, const S_PLANE_TRIANGLE* tri) {
  S_MATRIX44 m;
  TriangleFrame(&m, tri);
  S_POSE_ROWS rows;
  rows.position = {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
  for (int32_t k = 0; k < 3; ++k) rows.row[k] = {m.m[k][0], m.m[k][1], m.m[k][2], 0.0f};
  return PoseRowsToQuat(out, &rows);
}

S_PLANE_TRIANGLE* TriangleRotate(S_PLANE_TRIANGLE* tri, const S_VECTOR4* q) {
  S_VECTOR4 current, turn, g;
  // The present orientation is read from the vertices and plane, so it must be taken before any
  // vertex is turned.
  TriangleOrientation(&current, tri);
  QuatDifference(&current, q, &turn);
  // Normalised so that turning to the current orientation leaves the
  // vertices exactly where they are.
  Vec4NormalizeInPlace(&turn);
  TriangleCentroid(&g, tri);
  for (S_VECTOR4& v : tri->vertex) {
    // Turning the offset from the centroid rather than the position itself keeps the centroid
    // fixed.
    S_VECTOR4 rel = Sub(v, g);
    QuatRotateVec3(&rel, &rel, &turn);
    v = Direction(Add(g, rel));
  }
  return TriangleUpdatePlane(tri);
}

S_PLANE_TRIANGLE* TriangleTranslate(S_PLANE_TRIANGLE* tri, const S_VECTOR4* offset) {
  for (S_VECTOR4& v : tri->vertex) v = {v.x + offset->x, v.y + offset->y, v.z + offset->z, v.w};
  // A translation leaves the normal unchanged, so only the constant needs correcting. For normal
  // (0, 1, 0) and w = -2, an offset of (0, 3, 0) gives w = -5, matching the plane's move from y =
  // 2 to y = 5.
  tri->plane.w -= Dot(tri->plane, *offset);
  return tri;
}

S_PLANE_TRIANGLE* TriangleIntoFrame(S_PLANE_TRIANGLE* out, const S_MATRIX44* m,
                                    const S_PLANE_TRIANGLE* tri) {
  // All three vertices are transformed before out is written, so out may be tri. The plane is
  // rebuilt from them, which keeps its normal unit length even when m scales.
  S_VECTOR4 v[3];
  for (int32_t k = 0; k < 3; ++k) TransformPoint(m, &tri->vertex[k], &v[k]);
  return TriangleSetWithPlane(out, &v[0], &v[1], &v[2]);
}

int32_t TriangleSupportVertex(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* d) {
  const float d0 = Dot(tri->vertex[0], *d);
  const float d1 = Dot(tri->vertex[1], *d);
  const float d2 = Dot(tri->vertex[2], *d);
  int32_t best = 0;
  float bestDot = d0;
  if (d1 > d0) {
    best = 1;
    bestDot = d1;
  }
  // When all three dot products are equal this returns 2, since the earlier winner must be
  // strictly ahead.
  return bestDot > d2 ? best : 2;
}

S_CE_SEGMENT* TriangleEdge(S_CE_SEGMENT* out, const S_PLANE_TRIANGLE* tri, int32_t k) {
  *out = {Direction(tri->vertex[k]), Direction(tri->vertex[(k + 1) % 3])};
  return out;
}

// For each edge, edge cross normal points out of the triangle, and a positive distance that way
// rules the point out. Those vectors are perpendicular to the normal, so height above the plane
// has no effect and PointOnTriangle has to check it separately.
bool PointInTriangle(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* p) {
  const S_VECTOR4 n = Direction(tri->plane);
  for (int32_t k = 0; k < 3; ++k) {
    const S_VECTOR4& v = tri->vertex[k];
    const S_VECTOR4 edge = Sub(tri->vertex[(k + 1) % 3], v);
    S_VECTOR4 outward;
    Vec3Cross(&outward, &edge, &n);
    if (Dot(outward, Sub(*p, v)) > 0.0f) return false;
  }
  return true;
}

bool PointOnTriangle(const S_PLANE_TRIANGLE* tri, const S_VECTOR4* p) {
  return std::fabs(PlaneDistance(&tri->plane, p)) <= kCeEpsilon && PointInTriangle(tri, p);
}

S_VECTOR4* TriangleClosestPoint(S_VECTOR4* out, const S_PLANE_TRIANGLE* tri, const S_VECTOR4* p) {
  S_VECTOR4 projected;
  ProjectOntoPlane(&projected, &tri->plane, p);
  // If the projection falls inside, no other point of the triangle can be closer. Otherwise the
  // nearest point is on the boundary, and testing the three edges covers the corners too.
  if (PointInTriangle(tri, &projected)) {
    *out = Point(projected);
    return out;
  }
  S_VECTOR4 best = {0.0f, 0.0f, 0.0f, 1.0f};
  float bestDistance = kCeHuge;
  for (int32_t k = 0; k < 3; ++k) {
    S_CE_SEGMENT edge;
    TriangleEdge(&edge, tri, k);
    S_VECTOR4 q;
    SegmentPointAt(&q, &edge, SegmentClosestParam(&edge, p));
    const S_VECTOR4 diff = Sub(q, *p);
    const float distance = Dot(diff, diff);
    if (distance < bestDistance) {
      bestDistance = distance;
      // Edge end points carry w 0, so the result is made a point again here.
      best = Point(q);
    }
  }
  *out = best;
  return out;
}

S_CE_AABB* TriangleAabb(S_CE_AABB* out, const S_PLANE_TRIANGLE* tri) {
  *out = {Max3(Max3(tri->vertex[0], tri->vertex[1]), tri->vertex[2]),
          Min3(Min3(tri->vertex[0], tri->vertex[1]), tri->vertex[2])};
  return out;
}

// --- 6. Planes, segments, points and matrices ---

float PlaneDistance(const S_VECTOR4* plane, const S_VECTOR4* p) { return Dot(*plane, *p) + plane->w; }

S_VECTOR4* ProjectOntoPlane(S_VECTOR4* out, const S_VECTOR4* plane, const S_VECTOR4* p) {
  // The distance is signed, so the same subtraction works from either side. The plane's normal
  // must be unit length for the result to land on the plane.
  const float s = PlaneDistance(plane, p);
  *out = {p->x - plane->x * s, p->y - plane->y * s, p->z - plane->z * s, p->w};
  return out;
}

S_VECTOR4* PlaneFromNormalPoint(S_VECTOR4* out, const S_VECTOR4* n, const S_VECTOR4* p) {
  *out = {n->x, n->y, n->z, -Dot(*n, *p)};
  return out;
}

// Moves the plane along with a translation by p, just as TriangleTranslate does for its stored
// plane.
S_VECTOR4* PlaneShift(S_VECTOR4* plane, const S_VECTOR4* p) {
  plane->w -= Dot(*plane, *p);
  return plane;
}

// Each component is tested alone, so the accepted region is a small cube and a diagonal vector may
// be somewhat longer than kCeEpsilon.
bool IsNearZero(const S_VECTOR4* v) {
  return IsWithinRange(v->x, kCeEpsilon) && IsWithinRange(v->y, kCeEpsilon) &&
         IsWithinRange(v->z, kCeEpsilon);
}

S_VECTOR4* SegmentPointAt(S_VECTOR4* out, const S_CE_SEGMENT* segment, float t) {
  if (t < 0.0f) {
    *out = segment->start;
  } else if (t > 1.0f) {
    *out = segment->end;
  } else {
    const S_VECTOR4& a = segment->start;
    const S_VECTOR4& b = segment->end;
    *out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w};
  }
  return out;
}

float SegmentClosestParam(const S_CE_SEGMENT* segment, const S_VECTOR4* p) {
  const S_VECTOR4 d = Sub(segment->end, segment->start);
  const float squared = Dot(d, d);
  // Only an exact zero is caught, which is enough to avoid dividing by zero.
  if (squared == 0.0f) return 0.0f;
  // Projects p onto the segment as a fraction of its length. From (0, 0, 0) to (4, 0, 0), the
  // point (1, 5, 0) gives 4 / 16 = 0.25.
  const float t = Dot(Sub(*p, segment->start), d) / squared;
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

S_VECTOR4* MakePoint(S_VECTOR4* out, const S_VECTOR4* v) {
  *out = Point(*v);
  return out;
}

S_MATRIX44* ScaleMatrix(S_MATRIX44* out, const S_VECTOR4* v) {
  *out = {{{v->x, 0.0f, 0.0f, 0.0f}, {0.0f, v->y, 0.0f, 0.0f}, {0.0f, 0.0f, v->z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
  return out;
}

S_VECTOR4* MatrixGetTranslation(S_VECTOR4* out, const S_MATRIX44* m) {
  *out = {m->m[3][0], m->m[3][1], m->m[3][2], 0.0f};
  return out;
}

// Only the fourth row changes, so rotation and scale in the upper rows are kept.
S_MATRIX44* MatrixSetTranslation(S_MATRIX44* m, const S_VECTOR4* v) {
  m->m[3][0] = v->x;
  m->m[3][1] = v->y;
  m->m[3][2] = v->z;
  m->m[3][3] = 1.0f;
  return m;
}

}  // namespace hxgl
