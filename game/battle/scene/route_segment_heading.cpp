/*
 * Turns a segment's two end points into an angle in radians, reaching the record through the
 * table's index list once both lookups have passed their range checks.
 */
#include "game/battle/scene/route_segment_heading.h"

#include <cmath>
#include <numbers>

float SegmentRecordHeading(const RouteSegmentRecord& segment) {
  if (segment.blockCount > 0) return 0.0f;
  constexpr float kPi = std::numbers::pi_v<float>;
  const float dx = segment.endX - segment.startX;
  // z is turned so that the heading is measured the way the map draws it.
  const float dz = -(segment.endZ - segment.startZ);
  if (std::fabs(dx) <= kSegmentAlongZ) return dz > 0.0f ? kPi : 0.0f;
  // atan alone spans half a turn, and the sign of dx picks the other half: a step (x, z) of (1, 1)
  // gives pi/4, (-1, 1) gives -pi/4.
  const float heading = std::atan(dz / dx) + kPi / 2.0f;
  return dx < 0.0f ? heading - kPi : heading;
}

float SegmentHeading(int32_t index, const RouteSegmentTable& table) {
  if (table.indexList == nullptr || table.segments == nullptr || index < 0 || index >= table.indexCount) return 0.0f;
  const int32_t record = table.indexList[index];
  if (record < 0 || record >= table.segmentCount) return 0.0f;
  return SegmentRecordHeading(table.segments[record]);
}
