// The vision markers: a marker's delay, age and expiry at 60 and 30
// frames per second, the mark a first-list marker leaves and the
// second list's quiet expiry, the recycling of the oldest marker, and the
// battle's pool stepped by a running frame.

#include "game/battle/scene/vision_marker_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace {

struct MarkerMark {
  float x;
  float radius;
  uint32_t flags;
  int32_t lifetime;
};
std::vector<MarkerMark> g_markerMarks;
std::vector<std::vector<int32_t>> g_markerEffects;  // effect, x, a, b

VisionMarkerOps RecordingMarkerOps() {
  VisionMarkerOps ops;
  ops.addInfluenceObject = [](const hxgl::S_VECTOR4& p, float radius, uint32_t flags, int32_t lifetime) {
    g_markerMarks.push_back({p.x, radius, flags, lifetime});
  };
  ops.spawnEffect = [](int32_t effect, const hxgl::S_VECTOR4& p, int32_t a, int32_t b) {
    g_markerEffects.push_back({effect, static_cast<int32_t>(p.x), a, b});
  };
  return ops;
}

VisionMarkerShot MarkerShot(float x, int16_t duration, bool sideFlag) {
  return VisionMarkerShot{hxgl::S_VECTOR4{x, 0.0f, 500.0f, 1.0f}, 1500.0f, duration, sideFlag};
}

class VisionMarkerPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitVisionMarkerPool(&pool_);
    g_markerMarks.clear();
    g_markerEffects.clear();
  }
  VisionMarkerPool pool_{};
};

TEST_F(VisionMarkerPoolTest, AMarkerWaitsAgesThenMarksTheInfluenceLayer) {
  struct Case {
    int32_t ticks;
    int32_t framesBefore;  // frames that leave the marker in its list
    int32_t lifetime;
  };
  // 24 ticks of delay, 5 of age, then it leaves on the next frame.
  const Case cases[] = {{1, 29, 60}, {2, 15, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    SetUp();
    ASSERT_GE(AddVisionMarker(&pool_, 0, MarkerShot(7000.0f, 5, true)), 0);
    EXPECT_EQ(pool_.freeCount, kVisionMarkers - 1);
    for (int32_t f = 0; f < c.framesBefore; ++f) UpdateVisionMarkers(&pool_, c.ticks, RecordingMarkerOps());
    EXPECT_EQ(pool_.lists[0].count, 1);
    EXPECT_EQ(pool_.markers[pool_.lists[0].entries[0]].age, 5);
    EXPECT_TRUE(g_markerMarks.empty());
    UpdateVisionMarkers(&pool_, c.ticks, RecordingMarkerOps());
    EXPECT_EQ(pool_.lists[0].count, 0);
    EXPECT_EQ(pool_.freeCount, kVisionMarkers);
    ASSERT_EQ(g_markerMarks.size(), 1u);
    EXPECT_EQ(g_markerMarks[0].x, 7000.0f);
    EXPECT_EQ(g_markerMarks[0].radius, 1500.0f);
    EXPECT_EQ(g_markerMarks[0].flags, kVisionMarkerFlagsSet);
    EXPECT_EQ(g_markerMarks[0].lifetime, c.lifetime);
    EXPECT_EQ(g_markerEffects, (std::vector<std::vector<int32_t>>{{67, 7000, 3, 100}}));
  }
}

TEST_F(VisionMarkerPoolTest, TheSecondListExpiresQuietlyAndTheSideFlagPicksTheFlags) {
  AddVisionMarker(&pool_, 1, MarkerShot(1000.0f, 0, true));
  AddVisionMarker(&pool_, 0, MarkerShot(2000.0f, 0, false));
  for (int32_t f = 0; f < 25; ++f) UpdateVisionMarkers(&pool_, 1, RecordingMarkerOps());
  EXPECT_EQ(pool_.lists[0].count, 0);
  EXPECT_EQ(pool_.lists[1].count, 0);
  EXPECT_EQ(pool_.freeCount, kVisionMarkers);
  ASSERT_EQ(g_markerMarks.size(), 1u);
  EXPECT_EQ(g_markerMarks[0].x, 2000.0f);
  EXPECT_EQ(g_markerMarks[0].flags, kVisionMarkerFlagsClear);
  EXPECT_EQ(g_markerEffects.size(), 1u);
  // Without its operations a marker still expires and frees its place.
  AddVisionMarker(&pool_, 0, MarkerShot(2000.0f, 0, false));
  for (int32_t f = 0; f < 25; ++f) UpdateVisionMarkers(&pool_, 1, VisionMarkerOps{});
  EXPECT_EQ(pool_.freeCount, kVisionMarkers);
  EXPECT_EQ(g_markerMarks.size(), 1u);
}

TEST_F(VisionMarkerPoolTest, AFullListOrPoolRecyclesTheListsOldestMarker) {
  for (int32_t i = 0; i < kVisionMarkerListCapacity; ++i) {
    ASSERT_GE(AddVisionMarker(&pool_, 0, MarkerShot(static_cast<float>(i), 100, true)), 0);
  }
  const int32_t oldest = pool_.lists[0].entries[0];
  const int32_t next = pool_.lists[0].entries[1];
  // The 41st: the oldest leaves without a mark.
  const int32_t added = AddVisionMarker(&pool_, 0, MarkerShot(40.0f, 100, true));
  EXPECT_EQ(pool_.lists[0].count, kVisionMarkerListCapacity);
  EXPECT_EQ(pool_.lists[0].entries[0], next);
  EXPECT_EQ(pool_.lists[0].entries[kVisionMarkerListCapacity - 1], added);
  EXPECT_NE(added, oldest);  // the ring hands out the free markers first
  EXPECT_TRUE(g_markerMarks.empty());

  // Twenty on the second list use the pool up; the next one there drops
  // that list's oldest, not the first list's.
  for (int32_t i = 0; i < 20; ++i) ASSERT_GE(AddVisionMarker(&pool_, 1, MarkerShot(100.0f + i, 100, true)), 0);
  EXPECT_EQ(pool_.freeCount, 0);
  const int32_t secondOldest = pool_.lists[1].entries[0];
  EXPECT_EQ(AddVisionMarker(&pool_, 1, MarkerShot(200.0f, 100, true)), secondOldest);
  EXPECT_EQ(pool_.lists[1].count, 20);
  EXPECT_EQ(pool_.lists[0].count, kVisionMarkerListCapacity);
  EXPECT_EQ(pool_.markers[secondOldest].position[0], 200.0f);
  EXPECT_EQ(pool_.markers[secondOldest].delay, kVisionMarkerDelay);

  EXPECT_EQ(AddVisionMarker(&pool_, 2, MarkerShot(0.0f, 1, true)), -1);
  EXPECT_EQ(AddVisionMarker(nullptr, 0, MarkerShot(0.0f, 1, true)), -1);
  UpdateVisionMarkers(nullptr, 1, RecordingMarkerOps());
}

TEST(VisionMarkerPoolLifeTest, TheBattlesPoolLivesOnTheProgramHeap) {
  SystemArena system;
  constexpr uint32_t kHeapBytes = 1u << 20;
  ScopedProgramHeap heap(kHeapBytes);
  ASSERT_TRUE(heap.ok());
  EXPECT_EQ(GetVisionMarkerPool(), nullptr);
  VisionMarkerPool* pool = AllocVisionMarkerPool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(GetVisionMarkerPool(), pool);
  EXPECT_EQ(pool->freeCount, kVisionMarkers);
  EXPECT_EQ(AllocVisionMarkerPool(), pool);
  ReleaseMarkerPool();
  EXPECT_EQ(GetVisionMarkerPool(), nullptr);
  ReleaseMarkerPool();
}

}  // namespace
