#pragma once
// The heading of a route segment of a segment table.

#include <cstddef>
#include <cstdint>

// One segment as the table stores it: start (x, z) in words 1 and 3, end
// (x, z) in words 5 and 7, and the count of what blocks it at byte 40.
struct RouteSegmentRecord {
  float word0;
  float startX;
  float word2;
  float startZ;
  float word4;
  float endX;
  float word6;
  float endZ;
  uint32_t words8[2];
  int16_t blockCount;
  uint16_t tail;
};
static_assert(sizeof(RouteSegmentRecord) == 44);
static_assert(offsetof(RouteSegmentRecord, startX) == 4);
static_assert(offsetof(RouteSegmentRecord, startZ) == 12);
static_assert(offsetof(RouteSegmentRecord, endX) == 20);
static_assert(offsetof(RouteSegmentRecord, endZ) == 28);
static_assert(offsetof(RouteSegmentRecord, blockCount) == 40);

// A segment table: its index list maps a segment number to a record.
struct RouteSegmentTable {
  const int32_t* indexList = nullptr;
  int32_t indexCount = 0;
  const RouteSegmentRecord* segments = nullptr;
  int32_t segmentCount = 0;
};

// Below this |dx| a segment counts as running along z.
inline constexpr float kSegmentAlongZ = 0.0000119f;

// The heading of segment `index` from its start towards its end: 0 for a
// blocked segment (count above 0) or an index the table does not map.
float SegmentHeading(int32_t index, const RouteSegmentTable& table);
// The same from a record.
float SegmentRecordHeading(const RouteSegmentRecord& segment);
