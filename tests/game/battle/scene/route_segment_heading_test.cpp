// The heading of a route segment.

#include "game/battle/scene/route_segment_heading.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Builds segment records from two end points and checks the headings computed from them, first
// from a record directly and then through an index list. Fields not set here are zeroed by the
// braces, and a segment is unblocked unless a case passes a count.
RouteSegmentRecord Segment(float x0, float z0, float x1, float z1, int16_t blocked = 0) {
  RouteSegmentRecord s{};
  s.startX = x0;
  s.startZ = z0;
  s.endX = x1;
  s.endZ = z1;
  s.blockCount = blocked;
  return s;
}

TEST(RouteSegmentHeadingTest, HeadingsOfSegments) {
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    RouteSegmentRecord segment;
    float heading;
  };
  // The expected angles match atan2(dx, dz), so 0 points along +z and +x is a quarter turn.
  // Towards +x, -z has dx 100 and dz -100, which gives 3 pi / 4.
  const Case cases[] = {
      {"towards -z", Segment(0, 100, 0, 0), kPi},
      {"towards +z", Segment(0, 0, 0, 100), 0.0f},
      {"almost along z", Segment(0, 100, 0.00001f, 0), kPi},
      {"towards +x", Segment(0, 0, 100, 0), kPi / 2},
      {"towards -x", Segment(100, 0, 0, 0), -kPi / 2},
      {"towards +x, -z", Segment(0, 100, 100, 0), 3 * kPi / 4},
      {"towards -x, +z", Segment(100, 0, 0, 100), -kPi / 4},
      {"blocked", Segment(0, 0, 100, 0, 1), 0.0f},
      {"a negative count is not blocked", Segment(0, 0, 100, 0, -1), kPi / 2},
      {"no length", Segment(5, 5, 5, 5), 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(SegmentRecordHeading(c.segment), c.heading, 1e-6f) << c.name;
}

TEST(RouteSegmentHeadingTest, TheIndexListPicksTheRecord) {
  const RouteSegmentRecord segments[2] = {Segment(0, 0, 100, 0), Segment(100, 0, 0, 0)};
  const int32_t indices[4] = {1, 0, 2, -1};
  const RouteSegmentTable table{indices, 4, segments, 2};
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    int32_t index;
    float heading;
  };
  // Slot 0 holds 1, the record running towards -x. Slots 2 and 3 hold 2 and -1, which name no
  // record, and 4 and -1 miss the list itself.
  const Case cases[] = {{0, -kPi / 2}, {1, kPi / 2}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}, {-1, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(SegmentHeading(c.index, table), c.heading, 1e-6f) << c.index;
  EXPECT_EQ(SegmentHeading(0, RouteSegmentTable{}), 0.0f);
}

}  // namespace
