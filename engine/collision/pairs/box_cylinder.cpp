/*
 * Decides whether a box overlaps a cylinder or a capsule, and finds the points and the normal that
 * push them apart. The entries at the end branch on the second object's type. For a cylinder,
 * SeparatedBoxCylinder measures candidate axes with GapBoxCylinder, then projects back and forth
 * when apart or works on a shifted copy when overlapping. For a capsule, the closest points
 * between box and axis segment decide. SeparatedBoxCylinder returns true for apart, the opposite
 * of the overlap and push-out functions, so its callers negate it or branch on it.
 */
#include "engine/collision/pairs/box_cylinder.h"

#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/capsule_pairs.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/collision/pairs/segment_box.h"

namespace hxgl {

namespace {

using namespace ce;

// A cap is needed because the distance may keep changing in its last digits.
constexpr int32_t kProjectionPasses = 8;

void Put(S_VECTOR4* out, const S_VECTOR4& v) {
  if (out != nullptr) *out = v;
}

}  // namespace

// The axis must be unit length for the result to be a distance. Centres 5 apart with reaches of 2
// and 1.5 give a gap of 1.5; centres 3 apart give -0.5.
float GapBoxCylinder(const S_ORIENTED_BOX* box, const S_CE_CYLINDER* cylinder, S_VECTOR4* axis) {
  if (Dot(Sub(box->centre, cylinder->centre), *axis) < 0.0f) *axis = Mul(*axis, -1.0f);
  const S_VECTOR4 back = Mul(*axis, -1.0f);
  S_VECTOR4 boxSupport, cylinderSupport;
  BoxSupport(&boxSupport, box, &back);
  CylinderSupport(&cylinderSupport, cylinder, axis);
  return std::fabs(Dot(Sub(cylinder->centre, box->centre), *axis)) -
         (std::fabs(Dot(Sub(box->centre, boxSupport), *axis)) +
          std::fabs(Dot(Sub(cylinder->centre, cylinderSupport), *axis)));
}

// The box point must hold a starting guess on entry, while the cylinder point is output only. Each
// pass projects onto one convex shape and then the other, so the distance does not grow, apart
// from rounding.
int32_t RefineBoxCylinderPoints(S_VECTOR4* onBox, S_VECTOR4* onCylinder, const S_ORIENTED_BOX* box,
                                const S_CE_CYLINDER* cylinder) {
  float previous = 0.0f;
  int32_t passes = 0;
  while (passes < kProjectionPasses) {
    ++passes;
    CylinderClosestPoint(onCylinder, cylinder, onBox);
    BoxClosestPoint(onBox, box, onCylinder);
    const S_VECTOR4 gap = Sub(*onBox, *onCylinder);
    const float distSq = Dot(gap, gap);
    // Starting from 0 lets touching points stop after the first pass.
    if (distSq == previous) break;
    previous = distSq;
  }
  return passes;
}

bool SeparatedBoxCylinder(S_VECTOR4* onCylinder, S_VECTOR4* normal, const S_ORIENTED_BOX* box,
                          const S_CE_CYLINDER* cylinder, S_VECTOR4* onBox) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, cylinder);
  S_CE_SEGBOX context;
  MakeSegmentBoxContext(box, &context, &segment);
  S_VECTOR4 b, s;
  const bool segmentApart = ClosestPointsSegmentBox(&context, &b, &s);

  S_VECTOR4 candidates[5];
  int32_t count = 0;
  const S_VECTOR4 between = ce::UnitOrZero(Sub(b, s));
  // Coinciding points give no direction; the other four axes remain.
  if (!IsNearZero(&between)) candidates[count++] = segmentApart ? between : Mul(between, -1.0f);
  candidates[count++] = ce::Direction(cylinder->axis);
  for (int32_t k = 0; k < 3; ++k) candidates[count++] = ce::Direction(BoxAxis(*box, k));

  // One positive gap is enough to prove the shapes apart. Otherwise the gap nearest zero is the
  // shallowest way out: of -0.4, -0.1 and -0.9 the second is chosen. GapBoxCylinder has turned
  // each candidate from cylinder to box by then.
  int32_t apartAxis = -1;
  float apartGap = kCeHuge;
  int32_t deepAxis = -1;
  float deepGap = -kCeHuge;
  for (int32_t i = 0; i < count; ++i) {
    const float gap = GapBoxCylinder(box, cylinder, &candidates[i]);
    if (gap > 0.0f) {
      if (apartAxis < 0 || gap < apartGap) {
        apartAxis = i;
        apartGap = gap;
      }
    } else if (gap <= 0.0f) {
      if (deepAxis < 0 || gap > deepGap) {
        deepAxis = i;
        deepGap = gap;
      }
    }
  }

  if (apartAxis >= 0) {
    const S_VECTOR4 d = candidates[apartAxis];
    S_VECTOR4 c, boxPoint;
    // The cylinder's point furthest towards the box only seeds the box point; the first pass of
    // the refinement replaces it.
    CylinderSupport(&c, cylinder, &d);
    BoxClosestPoint(&boxPoint, box, &c);
    RefineBoxCylinderPoints(&boxPoint, &c, box, cylinder);
    Put(onBox, Point(boxPoint));
    Put(onCylinder, Point(c));
    return true;
  }
  // Non-finite input decides no axis: no overlap either.
  if (deepAxis < 0) return true;

  const S_VECTOR4 L = candidates[deepAxis];
  const float g = deepGap;
  S_CE_CYLINDER moved = *cylinder;
  // The gap is zero or negative, so the copy moves away from the box by three times the depth. At
  // -0.2 it moves 0.6 and stands 0.4 clear along L, where closest points are well defined; carried
  // back 0.6, its point ends 0.2 past the box point.
  moved.centre = Add(cylinder->centre, Mul(L, 3.0f * g));
  S_VECTOR4 boxPoint, c;
  BoxClosestPoint(&boxPoint, box, &moved.centre);
  CylinderClosestPoint(&c, &moved, &boxPoint);
  BoxClosestPoint(&boxPoint, box, &c);
  // The copy's point carried back with the copy lies on the cylinder at
  // about the depth inside the box. (Carrying the box point a depth along
  // L instead leaves the cylinder whenever L is not a face normal.)
  const S_VECTOR4 cylinderPoint = Point(Sub(c, Mul(L, 3.0f * g)));
  Put(onBox, Point(boxPoint));
  Put(onCylinder, cylinderPoint);
  if (normal != nullptr) {
    // L points to the box, but the normal must point to the cylinder, as the difference of the
    // points does. Coinciding points leave the centres to settle the sign.
    S_VECTOR4 diff = Sub(boxPoint, cylinderPoint);
    if (PointsCoincide(&boxPoint, &cylinderPoint)) diff = Sub(cylinder->centre, box->centre);
    *normal = Dot(L, diff) < 0.0f ? Mul(L, -1.0f) : L;
  }
  return false;
}

// A segment that meets the box settles it. Otherwise the shapes overlap when the box point nearest
// to the segment lies inside the capsule.
bool OverlapBoxCapsule(const S_ORIENTED_BOX* box, const S_CE_CAPSULE* capsule) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, capsule);
  S_CE_SEGBOX context;
  MakeSegmentBoxContext(box, &context, &segment);
  S_VECTOR4 b, s;
  if (!ClosestPointsSegmentBox(&context, &b, &s)) return true;
  return CapsuleContainsPoint(capsule, &b);
}

bool PushOutBoxCapsule(S_VECTOR4* onBox, S_VECTOR4* onCapsule, const S_ORIENTED_BOX* box,
                       const S_CE_CAPSULE* capsule, const S_CE_SEGMENT* segment,
                       S_VECTOR4* normal) {
  S_CE_SEGBOX context;
  MakeSegmentBoxContext(box, &context, segment);
  S_VECTOR4 b, s;
  const bool apart = ClosestPointsSegmentBox(&context, &b, &s);
  return PushOutCapsuleFromClosest(onBox, onCapsule, normal, &b, &s, apart, &box->centre, capsule,
                                   segment, false);
}

bool OverlapAabbCylinder(const S_CE_AABB* bounds, const S_CE_CYLINDER* cylinder) {
  S_ORIENTED_BOX box;
  BoundsToBox(&box, bounds);
  return !SeparatedBoxCylinder(nullptr, nullptr, &box, cylinder, nullptr);
}

// Works on the bounds directly, without building an oriented box as OverlapAabbCylinder does.
bool OverlapAabbCapsule(const S_CE_CAPSULE* capsule, const S_CE_AABB* bounds) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, capsule);
  S_VECTOR4 b, s;
  if (!ClosestPointsSegmentAabbLocal(&b, &s, bounds, &segment)) return true;
  return CapsuleContainsPoint(capsule, &b);
}

// A second shape other than a cylinder is read as a capsule, so the dispatch must send only these
// two types here.
int32_t BoxRoundOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  if (second->shapeType == CE_SHAPE_CYLINDER) {
    return !SeparatedBoxCylinder(nullptr, nullptr, &first->data.box, &second->data.cylinder,
                                 nullptr);
  }
  return OverlapBoxCapsule(&first->data.box, &second->data.capsule);
}

int32_t BoxRoundPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                             const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                             S_VECTOR4* vector) {
  if (second->shapeType == CE_SHAPE_CYLINDER) {
    // Local points keep the caller's outputs unchanged when the shapes are apart.
    S_VECTOR4 b, c;
    if (SeparatedBoxCylinder(&c, vector, &first->data.box, &second->data.cylinder, &b)) return 0;
    *pointFirst = b;
    *pointSecond = c;
    return 1;
  }
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, &second->data.capsule);
  return PushOutBoxCapsule(pointFirst, pointSecond, &first->data.box, &second->data.capsule,
                           &segment, vector);
}

}  // namespace hxgl
