/*
 * Finds the closest points of a segment and a box, or a pair of push-out points when they overlap.
 * MakeSegmentBoxContext first moves the segment into the box's frame; ClosestPointsSegmentBox then
 * solves it there and takes both points back to world space. OverlapSegmentAabb fills the shared
 * S_CE_SEGAABB_SAT record, which ChooseSegmentAabbAxis and PushOutPointsSegmentAabb rely on, so it
 * must run before them. A segment that stays clear is treated as a ray, and the ray's answer is
 * kept only if it falls within the segment's length.
 */
#include "engine/collision/pairs/segment_box.h"

#include <bit>
#include <cmath>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/collision/pairs/ray_casts.h"

namespace hxgl {

namespace {

using namespace ce;

// Bounds on one component of a unit direction: 0.9 means within about 26 degrees of that axis, and
// the upper bound leaves room for rounding above 1.
constexpr float kNearOneLow = std::bit_cast<float>(uint32_t{0x3F666666});   // 0.9
constexpr float kNearOneHigh = std::bit_cast<float>(uint32_t{0x3F8CCCCD});  // 1.1
// Bounds on a cosine: directions within about 2.8 degrees of each other count as aligned.
constexpr float kAlignedLow = 0.9988079f;
constexpr float kAlignedHigh = 1.0011921f;

float Component(const S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

S_VECTOR4 UnitAxis(int32_t k, float sign) {
  S_VECTOR4 a = {0.0f, 0.0f, 0.0f, 0.0f};
  (k == 0 ? a.x : (k == 1 ? a.y : a.z)) = sign;
  return a;
}

S_VECTOR4 BoundsCentre(const S_CE_AABB& b) { return Mul(Add(b.max, b.min), 0.5f); }

// The ray's point nearest p, its parameter clamped at the origin.
S_VECTOR4 RayPointNearest(const S_CE_RAY& ray, const S_VECTOR4& p) {
  // This is a distance along the ray only because dir has unit length.
  float t = Dot(Sub(p, ray.origin), ray.dir);
  if (t < 0.0f) t = 0.0f;
  return Add(ray.origin, Mul(ray.dir, t));
}

}  // namespace

// The context keeps both pointers, and ClosestPointsSegmentBox reads the box again through its
// own, so the box must outlive the context and stay unchanged.
S_CE_SEGBOX* MakeSegmentBoxContext(const S_ORIENTED_BOX* box, S_CE_SEGBOX* out,
                                   const S_CE_SEGMENT* segment) {
  const S_VECTOR4& e = box->half_extents;
  S_CE_AABB bounds = {{e.x, e.y, e.z, 0.0f}, {-e.x, -e.y, -e.z, 0.0f}};
  SeparateBoxCorners(&bounds);
  out->boundsMax = bounds.max;
  out->boundsMin = bounds.min;
  // The bounds are centred on zero, so the ends are taken relative to the box's centre before they
  // are turned into its frame.
  const S_VECTOR4 start = Sub(segment->start, box->centre);
  const S_VECTOR4 end = Sub(segment->end, box->centre);
  BoxToLocal(&out->localStart, box, &start);
  BoxToLocal(&out->localEnd, box, &end);
  out->box = box;
  out->segment = segment;
  return out;
}

// For a box of half extents 1 at the origin and a segment from (2,0,0) to (4,0,0), mid is (3,0,0)
// and half is (1,0,0), so sep[0] = 3 - (1 + 1) = 1 and they are apart.
bool OverlapSegmentAabb(S_CE_SEGAABB_SAT* sat) {
  const S_CE_AABB& b = *sat->bounds;
  const S_CE_SEGMENT& s = *sat->segment;
  const S_VECTOR4 c = BoundsCentre(b);
  const S_VECTOR4 e = Sub(b.max, c);
  const S_VECTOR4 middle = Mul(Add(s.start, s.end), 0.5f);
  sat->mid = Sub(middle, c);
  sat->half = Sub(s.end, middle);
  const S_VECTOR4& m = sat->mid;
  const S_VECTOR4& h = sat->half;
  const float ax = std::fabs(h.x), ay = std::fabs(h.y), az = std::fabs(h.z);
  sat->sep[0] = std::fabs(m.x) - (e.x + ax);
  sat->sep[1] = std::fabs(m.y) - (e.y + ay);
  sat->sep[2] = std::fabs(m.z) - (e.z + az);
  // These axes are not unit length: the values carry the length of h as a factor. That leaves
  // their sign right for this test, but they can't be compared with the face values until
  // ChooseSegmentAabbAxis divides them.
  sat->sep[3] = std::fabs(m.y * h.z - m.z * h.y) - (e.y * az + e.z * ay);
  sat->sep[4] = std::fabs(m.z * h.x - m.x * h.z) - (e.x * az + e.z * ax);
  sat->sep[5] = std::fabs(m.x * h.y - m.y * h.x) - (e.x * ay + e.y * ax);
  for (float v : sat->sep) {
    if (v > 0.0f) return false;
  }
  return true;
}

// Rescales sep in place, so it must run just once for each OverlapSegmentAabb.
int32_t ChooseSegmentAabbAxis(S_CE_SEGAABB_SAT* sat, S_VECTOR4* axis) {
  const float length = std::sqrt(Dot(sat->half, sat->half));
  S_VECTOR4 d = {0.0f, 0.0f, 0.0f, 0.0f};
  if (length > 0.0f) {
    d = Mul(sat->half, 1.0f / length);
    for (int32_t i = 3; i < 6; ++i) sat->sep[i] /= length;
    // A segment almost along a box axis has no useful cross axis with it.
    for (int32_t i = 0; i < 3; ++i) {
      const float a = std::fabs(Component(d, i));
      // At most one component of a unit vector can reach 0.9, since two would give squares summing
      // to 1.62, so the loop can stop at the first.
      if (a >= kNearOneLow && a <= kNearOneHigh) {
        sat->sep[3 + i] = -kCeHuge;
        break;
      }
    }
  } else {
    // A point has no cross axes at all.
    for (int32_t i = 3; i < 6; ++i) sat->sep[i] = -kCeHuge;
  }
  int32_t best = 6;
  float bestSep = -kCeHuge;
  if (sat->sep[0] > -kCeHuge) {
    best = 0;
    bestSep = sat->sep[0];
  }
  for (int32_t i = 1; i < 6; ++i) {
    // The largest separation is the shallowest overlap: -0.5, -0.2, -0.9 picks axis 1 with depth
    // 0.2. On a tie the earlier axis stays, so faces win over cross axes.
    if (sat->sep[i] > bestSep) {
      best = i;
      bestSep = sat->sep[i];
    }
  }
  if (best == 6) best = 0;  // nothing finite: the first face axis
  sat->depth = -bestSep;
  if (best < 3) {
    *axis = UnitAxis(best, Component(sat->mid, best) > 0.0f ? 1.0f : -1.0f);
  } else {
    S_VECTOR4 n = ce::UnitOrZero(Cross(d, UnitAxis(best - 3, 1.0f)));
    // A cross product's sign is arbitrary; this turns n from the box's centre towards the segment.
    if (Dot(n, sat->mid) < 0.0f) n = Mul(n, -1.0f);
    *axis = n;
  }
  return best;
}

void PushOutPointsSegmentAabb(S_CE_SEGAABB_SAT* sat, S_VECTOR4* onBox, S_VECTOR4* onSegment) {
  S_VECTOR4 n;
  const int32_t k = ChooseSegmentAabbAxis(sat, &n);
  const S_CE_AABB& b = *sat->bounds;
  const S_CE_SEGMENT& s = *sat->segment;
  const S_VECTOR4 diagonal = Sub(b.max, b.min);
  // No box is wider than its diagonal in any direction, so a shift of L along n is enough to clear
  // it.
  const float L = std::sqrt(Dot(diagonal, diagonal));
  // With bounds -1..1 and a segment from x 0.8 to 1.6, sep[0] is 1.2 - 1.4 = -0.2; the deepest
  // end, 0.8, plus the depth 0.2 lands on the face at 1.
  if (k < 3) {
    // The end deepest against n (the first on a tie), kept inside the box.
    const S_VECTOR4 end = Dot(n, s.end) < Dot(n, s.start) ? s.end : s.start;
    S_VECTOR4 p = Point(end);
    if (!PointInAabb(&b, &p)) AabbClosestPoint(&p, &b, &end);
    *onSegment = Point(p);
    *onBox = Point(Add(p, Mul(n, sat->depth)));
    return;
  }
  // Cross axis: the box point nearest a copy moved clear of the box, and
  // the segment's point nearest that.
  const S_VECTOR4 shift = Mul(n, L);
  const S_CE_SEGMENT moved = {Add(s.start, shift), Add(s.end, shift)};
  S_VECTOR4 boxPoint, ignored;
  ClosestPointsSegmentAabb(&boxPoint, &ignored, &b, &moved);
  S_VECTOR4 segmentPoint;
  SegmentPointAt(&segmentPoint, &s, SegmentClosestParam(&s, &boxPoint));
  *onBox = Point(boxPoint);
  *onSegment = Point(segmentPoint);
}

// Chooses the one face that looks towards the ray, then keeps the nearer result of its two
// triangles.
void ClosestPointRayBox(S_VECTOR4* onBox, float* t, const S_ORIENTED_BOX* box,
                        const S_CE_RAY* ray) {
  const S_VECTOR4& u = ray->dir;
  const bool inside = BoxContainsPoint(box, &ray->origin);
  S_CE_RAY start = *ray;
  S_VECTOR4 a, b;
  if (!inside && !RayHitsBox(box, ray)) {
    a = RayPointNearest(start, box->centre);
    BoxClosestPoint(&b, box, &a);
  } else {
    if (inside) {
      // Twice the centre-to-corner distance is the full diagonal, so the new origin lies outside:
      // half extents (1,2,2) give 6.
      const float back = 2.0f * Vec3Length(&box->half_extents);
      start.origin = Sub(ray->origin, Mul(u, back));
    }
    BoxClosestPoint(&b, box, &start.origin);
    a = RayPointNearest(start, b);
  }
  S_VECTOR4 v = Sub(b, a);
  // The two points coincide when the ray meets the surface there, which leaves no direction; the
  // way to the centre stands in.
  if (std::fabs(v.x) < kCeEpsilon && std::fabs(v.y) < kCeEpsilon && std::fabs(v.z) < kCeEpsilon) {
    v = Sub(box->centre, a);
  }
  v = ce::UnitOrZero(v);
  const float along = std::fabs(Dot(v, u));
  if (along >= kAlignedLow && along <= kAlignedHigh) {
    // Looking straight down the ray: the face across the thinnest axis.
    int32_t k = 0;
    // On ties z wins over both others and x over y, so a cube gives axis 2.
    if (BoxHalfExtent(*box, 1) < BoxHalfExtent(*box, 0)) k = 1;
    if (BoxHalfExtent(*box, 2) <= BoxHalfExtent(*box, k)) k = 2;
    v = BoxAxis(*box, k);
  }
  // v runs from the ray towards the box: the face that looks back at the
  // ray is the support face against v.
  const S_VECTOR4 facing = Mul(v, -1.0f);
  S_CE_FEATURE face;
  BoxFaceFeature(&face, box, &facing);
  S_PLANE_TRIANGLE halves[2];
  // The halves share the diagonal between corners 0 and 2.
  TriangleSetWithPlane(&halves[0], &face.point[0], &face.point[1], &face.point[2]);
  TriangleSetWithPlane(&halves[1], &face.point[2], &face.point[3], &face.point[0]);
  S_VECTOR4 best = {};
  float bestT = 0.0f;
  float bestDistSq = kCeHuge;
  for (const S_PLANE_TRIANGLE& tri : halves) {
    S_VECTOR4 p;
    float pt = 0.0f;
    ClosestPointRayTriangle(&p, &pt, &tri, &start);
    // pt counts from start, which may have been moved back, so the gap must be measured from there
    // too.
    const S_VECTOR4 gap = Sub(p, Add(start.origin, Mul(u, pt)));
    const float distSq = Dot(gap, gap);
    if (distSq <= bestDistSq) {
      best = p;
      bestT = pt;
      bestDistSq = distSq;
    }
  }
  *onBox = Point(best);
  // Measured again from the caller's origin; a point behind it comes out negative and is clamped
  // to 0 below.
  if (inside) bestT = Dot(Sub(best, ray->origin), u);
  *t = bestT < 0.0f ? 0.0f : bestT;
}

void ClosestPointsSegmentAabb(S_VECTOR4* onBox, S_VECTOR4* onSegment, const S_CE_AABB* bounds,
                              const S_CE_SEGMENT* segment) {
  const S_VECTOR4 along = Sub(segment->end, segment->start);
  const float length = std::sqrt(Dot(along, along));
  float t = 0.0f;
  S_VECTOR4 boxPoint = {};
  if (length > 0.0f) {
    S_ORIENTED_BOX box;
    BoundsToBox(&box, bounds);
    // The unit direction makes t a distance, directly comparable with length.
    const S_CE_RAY ray = {ce::Direction(segment->start), Mul(along, 1.0f / length)};
    ClosestPointRayBox(&boxPoint, &t, &box, &ray);
    // With length 4, t = 5 falls through to the end and t = 0 to the start.
    if (t > 0.0f && t <= length) {
      *onBox = Point(boxPoint);
      *onSegment = Point(Add(segment->start, Mul(ray.dir, t)));
      return;
    }
  }
  // The nearest point is an end of the segment (a point segment: its start).
  const S_VECTOR4& end = t > length ? segment->end : segment->start;
  AabbClosestPoint(&boxPoint, bounds, &end);
  *onBox = Point(boxPoint);
  *onSegment = Point(end);
}

bool ClosestPointsSegmentAabbLocal(S_VECTOR4* onBox, S_VECTOR4* onSegment,
                                   const S_CE_AABB* bounds, const S_CE_SEGMENT* segment) {
  S_CE_SEGAABB_SAT sat;
  sat.bounds = bounds;
  sat.segment = segment;
  // The test fills the mid, half and sep values that the push-out reads.
  if (OverlapSegmentAabb(&sat)) {
    PushOutPointsSegmentAabb(&sat, onBox, onSegment);
    return false;
  }
  ClosestPointsSegmentAabb(onBox, onSegment, bounds, segment);
  return true;
}

bool ClosestPointsSegmentBox(const S_CE_SEGBOX* context, S_VECTOR4* onBox, S_VECTOR4* onSegment) {
  const S_CE_AABB bounds = {context->boundsMax, context->boundsMin};
  const S_CE_SEGMENT local = {context->localStart, context->localEnd};
  S_VECTOR4 boxPoint, segmentPoint;
  const bool apart = ClosestPointsSegmentAabbLocal(&boxPoint, &segmentPoint, &bounds, &local);
  BoxToWorldPoint(onBox, context->box, &boxPoint);
  BoxToWorldPoint(onSegment, context->box, &segmentPoint);
  return apart;
}

}  // namespace hxgl
