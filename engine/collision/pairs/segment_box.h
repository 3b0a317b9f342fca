#pragma once
// A segment against a box: closest points when they are apart, a pair of
// penetration points when the segment cuts into the box. The box-cylinder
// and box-capsule pairs stand on it (a capsule is its axis segment grown
// by its radius), and the mesh walk asks the same of node bounds.
//
// The decision is a separating-axis test of the segment against the box
// as axis-aligned bounds in its own frame: three face axes and the three
// cross products of the segment with them. Pure functions; no allocation.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// One segment-box question, on the caller's stack.
struct S_CE_SEGBOX {
  S_VECTOR4 boundsMax;  // +half extents
  S_VECTOR4 boundsMin;  // -half extents; a flat axis opened by kCeEpsilon
  S_VECTOR4 localStart;  // the segment in the box's frame, w 0
  S_VECTOR4 localEnd;
  const S_ORIENTED_BOX* box;
  const S_CE_SEGMENT* segment;  // world space
};

// The separating-axis test's working record. The caller sets `bounds` and
// `segment`; the test fills the rest.
struct S_CE_SEGAABB_SAT {
  S_VECTOR4 mid;   // segment midpoint relative to the bounds' centre
  S_VECTOR4 half;  // half the segment vector
  const S_CE_AABB* bounds;
  const S_CE_SEGMENT* segment;
  float sep[6];  // three face axes, then the segment crossed with each
  float depth;   // the chosen push axis' penetration (>= 0)
};

S_CE_SEGBOX* MakeSegmentBoxContext(const S_ORIENTED_BOX* box, S_CE_SEGBOX* out,
                                   const S_CE_SEGMENT* segment);
// True when no separation is positive (touching overlaps).
bool OverlapSegmentAabb(S_CE_SEGAABB_SAT* sat);
// After an overlap: chooses the axis of least penetration (the cross axis
// of a segment nearly along a box axis is passed over), sets `depth` and
// returns the axis' index (0-5) with its unit vector pointing from the
// bounds' centre towards the segment.
int32_t ChooseSegmentAabbAxis(S_CE_SEGAABB_SAT* sat, S_VECTOR4* axis);
// After an overlap: a point on the box surface and the segment's point
// deepest against it; boxPoint - segmentPoint = axis * depth.
void PushOutPointsSegmentAabb(S_CE_SEGAABB_SAT* sat, S_VECTOR4* onBox, S_VECTOR4* onSegment);
void ClosestPointsSegmentAabb(S_VECTOR4* onBox, S_VECTOR4* onSegment, const S_CE_AABB* bounds,
                              const S_CE_SEGMENT* segment);
// The box point nearest the ray and its ray parameter (>= 0). A ray
// starting inside is started 2|e| further back so that it enters the box.
void ClosestPointRayBox(S_VECTOR4* onBox, float* t, const S_ORIENTED_BOX* box,
                        const S_CE_RAY* ray);
// True when apart (closest points), false when the segment cuts the box
// (penetration points); world points, w 1.
bool ClosestPointsSegmentBox(const S_CE_SEGBOX* context, S_VECTOR4* onBox, S_VECTOR4* onSegment);
// The same for bounds and a segment already in one frame.
bool ClosestPointsSegmentAabbLocal(S_VECTOR4* onBox, S_VECTOR4* onSegment,
                                   const S_CE_AABB* bounds, const S_CE_SEGMENT* segment);

}  // namespace hxgl
