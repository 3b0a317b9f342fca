// The mounts' waypoint steps on the waypoint route map: the area-level
// steps toward the next cell, the coarse steps toward the area-level
// waypoint, and the between-cells search with its ring.

#include <gtest/gtest.h>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/grid_path_steps.h"
#include "game/battle/behaviour/mount_moves.h"
#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"
#include "tests/support/battle_waypoint_fixture.h"

namespace {

class MountWaypointStepsTest : public BattleWaypointTest {
 protected:
  void SetUp() override {
    BattleWaypointTest::SetUp();
    mount_ = &block_->mounts[4];
    InitMountRecord(4, mount_);
    PlaceMount(11500.0f, 11500.0f);
  }
  void PlaceMount(float x, float z) { mount_->position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f}; }

  MountRecord* mount_ = nullptr;
};

hxgl::S_VECTOR4 At(float x, float z) { return hxgl::S_VECTOR4{x, 0.0f, z, 1.0f}; }

TEST_F(MountWaypointStepsTest, WaypointsLeadThroughExitsAndCrossings) {
  struct Case {
    const char* name;
    float mountX, mountZ;
    float targetX, targetZ;
    int32_t targetArea;
    float wayX, wayZ;
    int32_t wayArea;
  };
  const Case cases[] = {
      {"to its area's exit cell", 11500.0f, 11500.0f, 17500.0f, 11500.0f, 2, 14500.0f, 11500.0f, 1},
      {"across from the exit cell", 14500.0f, 11500.0f, 17500.0f, 11500.0f, 2, 15500.0f, 11500.0f, 2},
      // The next cell is the target's own: the target itself.
      {"in its area: the target", 11500.0f, 11500.0f, 13200.0f, 10700.0f, 1, 13200.0f, 10700.0f, 1},
      {"in the target's cell: the target", 13100.0f, 10100.0f, 13700.0f, 10900.0f, 1, 13700.0f, 10900.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceMount(c.mountX, c.mountZ);
    mount_->flags = 0;
    hxgl::S_VECTOR4 point{};
    int32_t area = -1;
    EXPECT_FALSE(MountNextWaypoint(mount_, &point, &area, At(c.targetX, c.targetZ), c.targetArea));
    EXPECT_FLOAT_EQ(point.x, c.wayX);
    EXPECT_FLOAT_EQ(point.z, c.wayZ);
    EXPECT_EQ(area, c.wayArea);
    EXPECT_EQ(mount_->flags & kMountRequestState13, 0u);
  }
}

TEST_F(MountWaypointStepsTest, AClosedCrossingDropsTheAnswer) {
  // In the exit cell on an occupied coarse cell, the crossing's waypoint is
  // taken regardless (true), unless the crossing cell of area 2 lacks its
  // link back to area 1 (false).
  PlaceMount(14500.0f, 11500.0f);
  Occupy(58, 46);
  hxgl::S_VECTOR4 point{};
  int32_t area = -1;
  EXPECT_TRUE(MountNextWaypoint(mount_, &point, &area, At(17500.0f, 11500.0f), 2));
  EXPECT_FLOAT_EQ(point.x, 15500.0f);
  EXPECT_EQ(area, 2);
  data_->grid[11 * kBattleGridSide + 15].baseBytes[0] = 0;
  EXPECT_FALSE(MountNextWaypoint(mount_, &point, &area, At(17500.0f, 11500.0f), 2));
  EXPECT_FLOAT_EQ(point.x, 15500.0f);
  EXPECT_EQ(area, 2);
}

TEST_F(MountWaypointStepsTest, StoredDestinationsAndNoWay) {
  hxgl::S_VECTOR4 point{};
  int32_t area = -1;
  bool crossing = true;
  bool blocked = true;
  // A coarse destination is walked to until a later step clears it.
  mount_->flags = kMountCoarseDestination;
  mount_->destinationCell[0] = 47;
  mount_->destinationCell[1] = 45;
  EXPECT_FALSE(MountStepThroughAreas(mount_, &point, &area, &crossing, &blocked, At(17500.0f, 11500.0f), 2));
  EXPECT_FALSE(crossing);
  EXPECT_FALSE(blocked);
  EXPECT_FLOAT_EQ(point.x, 11875.0f);
  EXPECT_FLOAT_EQ(point.z, 11375.0f);
  EXPECT_EQ(area, 1);

  // Walled off from the exit in its area's centre cell, no cell between:
  // flags cleared, state 13 asked, the mount stays.
  mount_->flags = 0;
  PlaceMount(12500.0f, 11500.0f);
  MarkCell(13, 10);
  MarkCell(13, 11);
  MarkCell(13, 12);
  EXPECT_FALSE(MountNextWaypoint(mount_, &point, &area, At(17500.0f, 11500.0f), 2));
  EXPECT_NE(mount_->flags & kMountRequestState13, 0u);
  EXPECT_EQ(mount_->flags & (kMountFineDestination | kMountCoarseDestination), 0u);
  EXPECT_FLOAT_EQ(point.x, 12500.0f);
  EXPECT_EQ(area, 1);

  // With (14, 10) reachable round the block, it becomes the fine
  // destination; the next step walks to it as its next cell.
  mount_->flags = 0;
  block_->cellSets[0][(10 * kBattleGridSide + 13) / 8] &= static_cast<uint8_t>(~(1u << ((10 * 128 + 13) % 8)));
  EXPECT_FALSE(MountNextWaypoint(mount_, &point, &area, At(17500.0f, 11500.0f), 2));
  EXPECT_NE(mount_->flags & kMountFineDestination, 0u);
  EXPECT_EQ(mount_->destinationCell[0], 14);
  EXPECT_EQ(mount_->destinationCell[1], 10);
  EXPECT_FLOAT_EQ(point.x, 12500.0f);
  GridStepCell next{};
  EXPECT_TRUE(MountNextCell(mount_, block_, &next, At(17500.0f, 11500.0f), 2));
  EXPECT_EQ(next.x, 14);
  EXPECT_EQ(next.z, 10);
  EXPECT_EQ(next.area, 1);
}

TEST_F(MountWaypointStepsTest, OnAKindTwoSurfaceAMountKeepsToItsArea) {
  simServices_->surfaceUnder = [](const hxgl::S_VECTOR4& p) -> int32_t { return p.x < 13000.0f ? 4 : 999; };
  simServices_->surfaceKind = [](int32_t) -> int32_t { return 2; };
  mount_->flags = kMountOnSurface;
  hxgl::S_VECTOR4 point{};
  int32_t area = -1;
  // Another area, or a target off every surface: it stays.
  EXPECT_FALSE(MountNextWaypoint(mount_, &point, &area, At(17500.0f, 11500.0f), 2));
  EXPECT_FLOAT_EQ(point.x, 11500.0f);
  EXPECT_FALSE(MountNextWaypoint(mount_, &point, &area, At(13500.0f, 11500.0f), 1));
  EXPECT_FLOAT_EQ(point.x, 11500.0f);
  // On the surface in its own area it walks.
  EXPECT_FALSE(MountNextWaypoint(mount_, &point, &area, At(12500.0f, 11500.0f), 1));
  EXPECT_FLOAT_EQ(point.x, 12500.0f);
}

TEST_F(MountWaypointStepsTest, TheCellBetweenIsTheCheapestReachableOne) {
  MarkCell(13, 11);
  // (14, 10) is reached round the block; (14, 11) straight along x is not.
  EXPECT_TRUE(IsReachableByRuns(*block_, 12, 11, 14, 10, 1, true));
  EXPECT_FALSE(IsReachableByRuns(*block_, 12, 11, 14, 11, 1, true));
  EXPECT_TRUE(IsReachableByRuns(*block_, 12, 11, 12, 11, 1, true));

  // (13, 10) and (13, 12) cost the same: the one listed first wins.
  int32_t x = 0;
  int32_t z = 0;
  CellList(1, {{13, 12}, {13, 10}, {14, 11}});
  EXPECT_TRUE(FindCellBetween(*block_, &x, &z, 1, 12, 11, 14, 11, true));
  EXPECT_EQ(z, 12);
  CellList(1, {{13, 10}, {13, 12}});
  EXPECT_TRUE(FindCellBetween(*block_, &x, &z, 1, 12, 11, 14, 11, true));
  EXPECT_EQ(z, 10);
  // None: the from cell, false (the from cell itself and an entry past the
  // grid's last row are no candidates); an area out of range finds nothing.
  CellList(1, {{12, 11}, {14, 11}, {13, 138}});
  EXPECT_FALSE(FindCellBetween(*block_, &x, &z, 1, 12, 11, 14, 11, true));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(z, 11);
  EXPECT_FALSE(FindCellBetween(*block_, &x, &z, 200, 12, 11, 14, 11, true));

  // The ring answers a repeated search with the same flag, after the list
  // changed; another flag searches afresh; a failed search empties the
  // node at the cursor.
  ResetCrossingCellCache(&block_->crossingCells);
  BetweenCellCache* ring = &block_->crossingCells.betweenCells;
  int32_t area = -1;
  CellList(1, {{13, 10}});
  ASSERT_TRUE(FindCellBetweenCached(ring, *block_, &x, &z, &area, true, 12, 11, 14, 11, 1, false));
  EXPECT_EQ(area, 1);
  EXPECT_EQ(ring->cursor, 1);
  CellList(1, {});
  EXPECT_TRUE(FindCellBetweenCached(ring, *block_, &x, &z, &area, true, 12, 11, 14, 11, 1, false));
  EXPECT_EQ(z, 10);
  EXPECT_FALSE(FindCellBetweenCached(ring, *block_, &x, &z, &area, true, 12, 11, 14, 11, 1, true));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(ring->cursor, 1);
  EXPECT_EQ(ring->nodes[1].fromArea, kCrossingCacheEmptyArea);
}

TEST_F(MountWaypointStepsTest, TheMoversHeadForTheWaypointNotStraightForTheGoal) {
  // The goal lies in area 2 up and to the right; the way leads first to
  // area 1's exit cell straight along +x.
  GetMountMoveOps() = MountMoveOps{};
  mount_->facing = 0.0f;
  EXPECT_TRUE(MoveFreeActorTowardPlain(mount_, At(17500.0f, 12500.0f), 2, kMountArrive));
  EXPECT_NEAR(mount_->turnTarget, hxgl::kHalfPi, 1e-5f);
}

}  // namespace
