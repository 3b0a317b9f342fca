/*
 * Collides a capsule with another capsule or a triangle by reducing each capsule to its axis
 * segment and radius. The closest points between the segment and the other shape come first; the
 * radius then moves the capsule's point to its surface. For triangles the push-out runs through
 * ClosestPointsSegmentTriangle and PushOutCapsuleFromClosest, and PushOutCapsuleTriangleDirect
 * turns the normal round at the end. The two entry functions read any second shape that is not a
 * capsule as a triangle, so they must be given only those two types.
 */
#include "engine/collision/pairs/capsule_pairs.h"

#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"

namespace hxgl {

namespace {

using namespace ce;

bool WithinTiny(const S_VECTOR4& v) {
  return std::fabs(v.x) < kCeTiny && std::fabs(v.y) < kCeTiny && std::fabs(v.z) < kCeTiny;
}

// The capsule-side normal when the two push-out points coincide: from the
// point towards the axis (the end sphere's centre beyond an end).
S_VECTOR4 TowardsAxis(const S_CE_SEGMENT& segment, const S_VECTOR4& p) {
  const S_VECTOR4 along = Sub(segment.end, segment.start);
  const float lengthSq = Dot(along, along);
  // k is the position of p's foot along the segment, 0 at start and 1 at end. For a segment from
  // (0,0,0) to (0,4,0) and p (1,1,0), k is 4/16 = 0.25, the target (0,1,0) and the result
  // (-1,0,0). A segment of no length uses its start.
  const float k = lengthSq > 0.0f ? Dot(Sub(p, segment.start), along) / lengthSq : 0.0f;
  S_VECTOR4 target;
  if (k > 1.0f) {
    target = segment.end;
  } else if (k < 0.0f) {
    target = segment.start;
  } else {
    target = Add(segment.start, Mul(along, k));
  }
  return ce::UnitOrZero(Sub(target, p));
}

}  // namespace

bool SeparatedCapsuleCapsule(S_VECTOR4* onSecond, S_VECTOR4* normal, const S_CE_CAPSULE* first,
                             const S_CE_CAPSULE* second, S_VECTOR4* onFirst) {
  S_CE_SEGMENT s1, s2;
  CapsuleSegment(&s1, first);
  CapsuleSegment(&s2, second);
  const S_CE_SEGMENT* pair[2] = {&s1, &s2};
  S_VECTOR4 p, q;
  // The output for the second segment comes first in the argument list, so q lies on the second
  // axis and p on the first; v runs from second to first.
  ClosestPointsSegmentSegment(pair, &q, &p, nullptr);
  S_VECTOR4 v = Sub(p, q);
  // Taken before v may be replaced below, because the final test needs the true distance between
  // the axes.
  const float dist = std::sqrt(Dot(v, v));
  if (WithinTiny(v)) {
    // The axes meet: any direction across the first axis will do. Parallel
    // axes of either sense have no cross product to take.
    const S_VECTOR4 across = Cross(first->axis, second->axis);
    if (PointsCoincide(&first->axis, &second->axis) || IsNearZero(&across)) {
      Vec3AnyPerpendicular(&v, &first->axis);
    } else {
      v = across;
    }
  }
  v = ce::UnitOrZero(v);
  // Each point moves from its axis towards the other capsule. With p at x = 3, q at x = 0 and
  // radii of 2, onFirst is x = 1 and onSecond x = 2, an overlap of 1.
  if (onFirst != nullptr) *onFirst = Point(Sub(p, Mul(v, first->radius)));
  if (onSecond != nullptr) *onSecond = Point(Add(q, Mul(v, second->radius)));
  // Both surface points are already written here; the normal is written only on overlap.
  if (first->radius + second->radius < dist) return true;
  if (normal != nullptr) *normal = Mul(v, -1.0f);
  return false;
}

bool ClosestPointsSegmentTriangle(S_VECTOR4* onTriangle, S_CE_SEGTRI* record,
                                  S_VECTOR4* onSegment) {
  const S_PLANE_TRIANGLE& tri = *record->triangle;
  const S_CE_SEGMENT& segment = *record->segment;
  // For a segment that does not cross the triangle, the nearest pair involves either a triangle
  // edge or a segment end above the interior. The three edges are tried first, then the two ends.
  float best = kCeHuge;
  for (int32_t k = 0; k < 3; ++k) {
    S_CE_SEGMENT edge;
    TriangleEdge(&edge, &tri, k);
    const S_CE_SEGMENT* pair[2] = {&edge, &segment};
    S_VECTOR4 onEdge, onSeg;
    ClosestPointsSegmentSegment(pair, &onSeg, &onEdge, nullptr);
    const S_VECTOR4 gap = Sub(onEdge, onSeg);
    const float distSq = Dot(gap, gap);
    if (distSq < best) {
      best = distSq;
      *onTriangle = Point(onEdge);
      *onSegment = Point(onSeg);
    }
  }
  const S_VECTOR4 n = ce::Direction(tri.plane);
  const float d0 = PlaneDistance(&tri.plane, &segment.start);
  const float d1 = PlaneDistance(&tri.plane, &segment.end);
  for (int32_t e = 0; e < 2; ++e) {
    const S_VECTOR4& s = e == 0 ? segment.start : segment.end;
    // Stepping back along the normal by the signed distance gives the end's foot on the plane.
    const S_VECTOR4 foot = Sub(s, Mul(n, e == 0 ? d0 : d1));
    // A foot outside the triangle is no candidate; the edge loop has covered that case.
    if (!PointInTriangle(&tri, &foot)) continue;
    const S_VECTOR4 gap = Sub(foot, s);
    const float distSq = Dot(gap, gap);
    if (distSq < best) {
      best = distSq;
      *onTriangle = Point(foot);
      *onSegment = Point(s);
    }
  }
  // A positive product puts both ends strictly on one side, so no crossing is possible. An end on
  // the plane gives zero and goes on to the ray test.
  if (d0 * d1 > 0.0f) return true;
  S_CE_RAY ray;
  SegmentToRay(&ray, &segment);
  S_VECTOR4 hit;
  if (!IntersectRayTriangle(&hit, &tri, &ray)) return true;
  record->pierce = Point(hit);
  // On a crossing the outputs still hold the best edge or end candidate, which the push-out uses
  // to choose the way out.
  return false;
}

bool OverlapCapsuleTriangle(const S_CE_CAPSULE* capsule, const S_PLANE_TRIANGLE* triangle) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, capsule);
  S_CE_SEGTRI record = {{}, triangle, &segment};
  S_VECTOR4 t, s;
  if (!ClosestPointsSegmentTriangle(&t, &record, &s)) return true;
  // When there is no crossing, the shapes overlap exactly when the capsule reaches the triangle's
  // nearest point.
  return CapsuleContainsPoint(capsule, &t);
}

bool PushOutCapsuleFromClosest(S_VECTOR4* onOther, S_VECTOR4* onCapsule, S_VECTOR4* normal,
                               const S_VECTOR4* t, const S_VECTOR4* s, bool apart,
                               const S_VECTOR4* reference, const S_CE_CAPSULE* capsule,
                               const S_CE_SEGMENT* segment, bool turnAtCapsulePoint) {
  S_VECTOR4 d = Sub(*t, *s);
  if (PointsCoincide(t, s)) {
    S_VECTOR4 nearest;
    SegmentPointAt(&nearest, segment, SegmentClosestParam(segment, reference));
    d = Sub(nearest, *reference);
    // With t on the axis there is no direction between them, so the case is handled as a
    // penetration and can no longer be rejected below.
    apart = false;
  }
  d = UnitOrZero(d);
  const S_VECTOR4 otherOut = Point(*t);
  // Take s at x = 0, t at x = 1 and radius 2. Apart, the capsule's point is x = 2, just past t;
  // when crossing it is x = -2, on the far side, so the whole capsule has to pass t.
  const S_VECTOR4 capsuleOut = Point(Add(*s, Mul(d, apart ? capsule->radius : -capsule->radius)));
  // This exit comes before any output is written, so a miss leaves all three untouched.
  if (apart && !CapsuleContainsPoint(capsule, t)) return false;
  *onOther = otherOut;
  *onCapsule = capsuleOut;
  if (normal != nullptr) {
    S_VECTOR4 n;
    if (!PointsCoincide(&otherOut, &capsuleOut)) {
      n = apart ? Mul(d, -1.0f) : d;
      // The normal must agree with the move that carries the capsule's point onto the other
      // shape's point.
      if (Dot(Sub(otherOut, capsuleOut), n) < 0.0f) n = Mul(n, -1.0f);
    } else {
      n = TowardsAxis(*segment, turnAtCapsulePoint ? capsuleOut : otherOut);
    }
    *normal = n;
  }
  return true;
}

bool PushOutCapsuleTriangle(S_VECTOR4* onCapsule, const S_PLANE_TRIANGLE* triangle,
                            const S_CE_CAPSULE* capsule, const S_CE_SEGMENT* segment,
                            S_VECTOR4* onTriangle, S_VECTOR4* normal) {
  S_CE_SEGTRI record = {{}, triangle, segment};
  S_VECTOR4 t, s, centroid;
  const bool apart = ClosestPointsSegmentTriangle(&t, &record, &s);
  // The centroid matters only when t and s coincide.
  TriangleCentroid(&centroid, triangle);
  return PushOutCapsuleFromClosest(onTriangle, onCapsule, normal, &t, &s, apart, &centroid, capsule,
                                   segment, true);
}

bool PushOutCapsuleTriangleDirect(const S_CE_CAPSULE* capsule, S_VECTOR4* normal,
                                  S_VECTOR4* onCapsule, S_VECTOR4* onTriangle,
                                  const S_PLANE_TRIANGLE* triangle) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, capsule);
  // A miss has not written the normal, so it is turned round only after a hit.
  if (!PushOutCapsuleTriangle(onCapsule, triangle, capsule, &segment, onTriangle, normal)) {
    return false;
  }
  if (normal != nullptr) *normal = Mul(*normal, -1.0f);
  return true;
}

int32_t CapsulePairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  if (second->shapeType == CE_SHAPE_CAPSULE) {
    // Null outputs skip the points and the normal, leaving just the overlap test.
    return !SeparatedCapsuleCapsule(nullptr, nullptr, &first->data.capsule, &second->data.capsule,
                                    nullptr);
  }
  return OverlapCapsuleTriangle(&first->data.capsule, &second->data.triangle);
}

int32_t CapsulePairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                S_VECTOR4* vector) {
  if (second->shapeType == CE_SHAPE_CAPSULE) {
    S_VECTOR4 a, b;
    // The points go through locals, so a miss leaves the caller's outputs as they were.
    if (SeparatedCapsuleCapsule(&b, vector, &first->data.capsule, &second->data.capsule, &a)) {
      return 0;
    }
    *pointFirst = a;
    *pointSecond = b;
    return 1;
  }
  return PushOutCapsuleTriangleDirect(&first->data.capsule, vector, pointFirst, pointSecond,
                                      &second->data.triangle);
}

}  // namespace hxgl
