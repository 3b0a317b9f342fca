#include "game/battle/behaviour/waypoint_steering.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/crossing_cell_cache.h"
#include "tests/support/battle_waypoint_fixture.h"

namespace {

using WaypointSteeringTest = BattleWaypointTest;

hxgl::S_VECTOR4 WaypointAt(float x, float z) { return hxgl::S_VECTOR4{x, 0.0f, z, 1.0f}; }

TEST_F(WaypointSteeringTest, WaypointsLeadThroughAreaExitsAndCrossings) {
  struct Case {
    const char* name;
    float unitX, unitZ;
    float goalX, goalZ;
    int32_t goalArea;
    float wayX, wayZ;
    int32_t wayArea;
  };
  const Case cases[] = {
      {"to its area's exit cell", 11500.0f, 11500.0f, 17500.0f, 11500.0f, 2, 14500.0f, 11500.0f, 1},
      {"across from the exit cell", 14500.0f, 11500.0f, 17500.0f, 11500.0f, 2, 15500.0f, 11500.0f, 2},
      {"two areas on: the first exit", 11500.0f, 11500.0f, 21500.0f, 11500.0f, 3, 14500.0f, 11500.0f, 1},
      {"in its area: the goal's cell", 11500.0f, 11500.0f, 13200.0f, 10700.0f, 1, 13500.0f, 10500.0f, 1},
      {"in the goal's cell: the goal", 13100.0f, 10100.0f, 13700.0f, 10900.0f, 1, 13700.0f, 10900.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceUnit(c.unitX, c.unitZ);
    unit_->flags = kUnitRuntimeActive;
    UnitWaypoint out{};
    EXPECT_FALSE(ComputeNextWaypoint(&context_, WaypointAt(c.goalX, c.goalZ), c.goalArea, &out));
    EXPECT_FLOAT_EQ(out.point.x, c.wayX);
    EXPECT_FLOAT_EQ(out.point.z, c.wayZ);
    EXPECT_EQ(out.area, c.wayArea);
    EXPECT_EQ(unit_->flags & kUnitNoWayFound, 0u);
  }
}

TEST_F(WaypointSteeringTest, WithoutARouteTheUnitStaysWhereItIs) {
  struct Case {
    const char* name;
    int32_t goalArea;
    int32_t unitArea;
  };
  const Case cases[] = {
      {"an area no link reaches", 7, 1},
      {"an area out of range", 200, 1},
      {"the unit off every area", 2, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit_->node = static_cast<uint8_t>(c.unitArea);
    UnitWaypoint out{};
    EXPECT_FALSE(ComputeNextWaypoint(&context_, WaypointAt(40500.0f, 40500.0f), c.goalArea, &out));
    EXPECT_FLOAT_EQ(out.point.x, 11500.0f);
    EXPECT_FLOAT_EQ(out.point.z, 11500.0f);
    EXPECT_EQ(out.area, c.unitArea);
  }
  // A closed link takes the way away in both tables.
  unit_->node = 1;
  for (auto& link : data_->routeNodes[1].links) {
    if (link[0] == 2) link[2] = link[3] = 0;
  }
  EXPECT_TRUE(IsLinkClosedBetween(1, 2));
  UnitWaypoint out{};
  ComputeNextWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out);
  EXPECT_FLOAT_EQ(out.point.x, 11500.0f);
  EXPECT_EQ(out.area, 1);
}

TEST_F(WaypointSteeringTest, AUnitWithNoWayAtAllIsFlaggedAndStays) {
  // In its area's middle cell, the column of cells toward the exit blocked
  // (no cell between either).
  PlaceUnit(12500.0f, 11500.0f);
  MarkCell(13, 10);
  MarkCell(13, 11);
  MarkCell(13, 12);
  UnitWaypoint out{};
  bool closed = true;
  EXPECT_TRUE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_FALSE(closed);
  EXPECT_NE(unit_->flags & kUnitNoWayFound, 0u);
  EXPECT_FLOAT_EQ(out.point.x, 12500.0f);
  EXPECT_EQ(out.area, 1);
  // Elsewhere in the area it is sent to the middle cell first.
  unit_->flags &= ~kUnitNoWayFound;
  PlaceUnit(11500.0f, 10500.0f);
  MarkCell(12, 10);
  MarkCell(11, 11);
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_NE(unit_->flags & kUnitKindDestinationFine, 0u);
  EXPECT_EQ(unit_->destinationCell[0], 12);
  EXPECT_EQ(unit_->destinationCell[1], 11);
  EXPECT_FLOAT_EQ(out.point.x, 11500.0f);
}

TEST_F(WaypointSteeringTest, TheGridStepFallsBackOnNearnessAndTheStrictLine) {
  // In the goal's own cell, a wall of occupied coarse cells across the way
  // to the goal: the cell is its own exit, so nearness alone lets the unit
  // head for the goal (the coarse scans then lead it round) instead of
  // walking back to the cell's middle.
  PlaceUnit(13100.0f, 10100.0f);
  for (int32_t column = 51; column <= 55; ++column) {
    Occupy(column, 41);
    Occupy(column, 42);
  }
  UnitWaypoint out{};
  bool closed = true;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(13700.0f, 10900.0f), 1, &out, &closed));
  EXPECT_FALSE(closed);
  EXPECT_FLOAT_EQ(out.point.x, 13700.0f);
  EXPECT_FLOAT_EQ(out.point.z, 10900.0f);
  EXPECT_EQ(out.area, 1);
  EXPECT_EQ(unit_->flags & (kUnitNoWayFound | kUnitKindDestinationFine), 0u);

  // Two cells short of the exit, the cell between shared by its area's two
  // parts and marked: the plain grid line fails there, the strict one
  // passes, so the exit cell's middle is the waypoint rather than the
  // cell between.
  PlaceUnit(11500.0f, 11500.0f);
  BattleGridCell& between = data_->grid[11 * kBattleGridSide + 12];
  between.kind = 5;
  MarkCell(12, 11);
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_FLOAT_EQ(out.point.x, 14500.0f);
  EXPECT_FLOAT_EQ(out.point.z, 11500.0f);
  EXPECT_EQ(out.area, 1);
  EXPECT_FALSE(ComputeNextWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out));
  EXPECT_FLOAT_EQ(out.point.x, 14500.0f);
  EXPECT_EQ(out.area, 1);
}

TEST_F(WaypointSteeringTest, AWalledUnitTakesTheCellBetweenAsItsFineDestination) {
  // In its area's middle cell, the cell toward the exit (14, 11) blocked:
  // the straight and run steps fail, and the between-cells search finds
  // (14, 10), reached round the block along row 10.
  PlaceUnit(12500.0f, 11500.0f);
  MarkCell(13, 11);
  UnitWaypoint out{};
  bool closed = true;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_FALSE(closed);
  EXPECT_NE(unit_->flags & kUnitKindDestinationFine, 0u);
  EXPECT_EQ(unit_->flags & (kUnitKindDestinationCoarse | kUnitNoWayFound), 0u);
  EXPECT_EQ(unit_->destinationCell[0], 14);
  EXPECT_EQ(unit_->destinationCell[1], 10);
  EXPECT_FLOAT_EQ(out.point.x, 12500.0f);
  EXPECT_EQ(out.area, 1);
  // The search is remembered: the ring answers after the cell list changed.
  CellList(1, {{14, 11}});
  unit_->flags &= ~kUnitKindDestinationFine;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_EQ(unit_->destinationCell[1], 10);
}

TEST_F(WaypointSteeringTest, ARelaxedBetweenCellDoesNotAnswerTheStrictSearch) {
  // The ring holds a relaxed search's answer (12, 12) for the same cells
  // and area; the strict search of the walled unit makes its own and finds
  // (14, 10).
  PlaceUnit(12500.0f, 11500.0f);
  MarkCell(13, 11);
  ResetCrossingCellCache(&block_->crossingCells);
  block_->crossingCells.betweenCells.nodes[0] = CrossingCellNode{12, 12, 1, {12, 11}, {14, 11}, 1, 1, 0, 0, 0};
  block_->crossingCells.betweenCells.cursor = 1;
  UnitWaypoint out{};
  bool closed = true;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_NE(unit_->flags & kUnitKindDestinationFine, 0u);
  EXPECT_EQ(unit_->destinationCell[0], 14);
  EXPECT_EQ(unit_->destinationCell[1], 10);
}

TEST_F(WaypointSteeringTest, AUnitFarOffTheWorldIsSteeredBackOntoIt) {
  // A position no grid cell holds (a corrupt or runaway record) is read as
  // the edge cell of its axis, not as a wrapped integer: a goal in the
  // unit's own area gives a waypoint on the battle world.
  const float kInfinity = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float unitX;
    float unitZ;
  };
  const Case cases[] = {
      {"huge x", 3.0e12f, 11500.0f},
      {"infinite x", kInfinity, 11500.0f},
      {"huge z", 11500.0f, 3.0e12f},
      {"not a number", kNaN, 11500.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceUnit(c.unitX, c.unitZ);
    unit_->flags = kUnitRuntimeActive;
    UnitWaypoint out{};
    ComputeNextWaypoint(&context_, WaypointAt(13500.0f, 10500.0f), 1, &out);
    EXPECT_GE(out.point.x, 0.0f);
    EXPECT_LE(out.point.x, kBehaviourPointMost);
    EXPECT_GE(out.point.z, 0.0f);
    EXPECT_LE(out.point.z, kBehaviourPointMost);
    EXPECT_EQ(out.area, 1);
  }
}

TEST_F(WaypointSteeringTest, StoredDestinationsAndClosedCrossings) {
  UnitWaypoint out{};
  bool closed = false;
  // A coarse destination holds until a later step clears it.
  unit_->flags |= kUnitKindDestinationCoarse;
  unit_->destinationCell[0] = 50;
  unit_->destinationCell[1] = 45;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_FLOAT_EQ(out.point.x, 12625.0f);
  EXPECT_FLOAT_EQ(out.point.z, 11375.0f);
  EXPECT_EQ(out.area, 1);
  // A fine destination is the exit: from it, across into area 2.
  unit_->flags = kUnitRuntimeActive | kUnitKindDestinationFine;
  unit_->destinationCell[0] = 15;
  unit_->destinationCell[1] = 11;
  unit_->destinationArea = 2;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_FALSE(closed);
  EXPECT_FLOAT_EQ(out.point.x, 15500.0f);
  EXPECT_EQ(out.area, 2);
  // The crossing cell's mask lacks area 2's link back: reported closed.
  data_->grid[11 * kBattleGridSide + 15].baseBytes[0] = data_->grid[11 * kBattleGridSide + 15].baseBytes[1] = 0;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_TRUE(closed);
  EXPECT_EQ(out.area, 2);
}

TEST_F(WaypointSteeringTest, ACrossingPlaceOffsetLeavingTheCellIsDropped) {
  // Unit 5 takes place slot 2 of its group's type (hundreds along x); the
  // moved crossing point is kept only inside the crossing cell, also in the
  // last column of the grid, where outside means off the world.
  constexpr int32_t kPlaceType = 5;
  constexpr int32_t kPlaceSlot = 2;
  GroupTypeRow& type = GetBattleTables().groupTypes[kPlaceType];
  const GroupTypeRow saved = type;
  type = GroupTypeRow{};
  data_->groups[7].weaponClass = kPlaceType;
  data_->units[kSteeredUnit].word30 = kPlaceSlot;
  unit_->group->heading = 0.0f;
  unit_->destinationArea = 2;
  unit_->destinationCell[1] = 11;
  struct Case {
    const char* name;
    int32_t column;
    int32_t place;
    float wayX;
  };
  const Case cases[] = {
      {"an offset inside the cell", 15, 4, 15900.0f},
      {"an offset into the next cell", 15, 6, 15500.0f},
      {"an offset off the far edge", 127, 6, 127500.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    type.words[kGroupTypeFirstSmall + kPlaceSlot] = c.place;
    unit_->flags = kUnitRuntimeActive | kUnitKindDestinationFine;
    unit_->destinationCell[0] = c.column;
    UnitWaypoint out{};
    bool closed = false;
    EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
    EXPECT_FLOAT_EQ(out.point.x, c.wayX);
    EXPECT_FLOAT_EQ(out.point.z, 11500.0f);
    EXPECT_EQ(out.area, 2);
  }
  type = saved;
}

TEST_F(WaypointSteeringTest, SpotsBetweenAreasAndSurfaces) {
  SpawnSpot& spot = block_->spawnSpots[3];
  spot.position = WaypointAt(14200.0f, 12200.0f);
  spot.area = 1;
  spot.workByte = 2;
  spot.lastByte = 1;
  spot.stageObject = 4;
  simServices_->isStageObjectLive = [](int32_t object) { return object == 4; };
  UnitWaypoint out{};
  bool closed = false;
  EXPECT_TRUE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  EXPECT_FLOAT_EQ(out.point.x, 14200.0f);
  EXPECT_EQ(out.area, 1);
  EXPECT_NE(unit_->flags & kUnitPassingSpot, 0u);
  EXPECT_EQ(unit_->kindParameter, 3);
  // Not for a unit that skips spots, nor for an unflagged or dead spot.
  hxgl::S_VECTOR4 found{};
  EXPECT_EQ(FindSpotBetweenAreas(block_->spawnSpots, &found, 1, 2), 3);
  EXPECT_EQ(FindSpotBetweenAreas(block_->spawnSpots, &found, 2, 1), -1);
  unit_->flags2 |= kUnitSkipsSpots;
  EXPECT_FALSE(PlanRouteWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out, &closed));
  unit_->flags2 = 0;
  spot.lastByte = 0;
  EXPECT_EQ(FindSpotBetweenAreas(block_->spawnSpots, &found, 1, 2), -1);
  spot.lastByte = 1;
  spot.stageObject = 5;
  EXPECT_EQ(FindSpotBetweenAreas(block_->spawnSpots, &found, 1, 2), -1);

  // On a kind-2 surface: no move toward another area or off the surfaces.
  static int32_t surfaceAt;
  surfaceAt = 6;
  simServices_->surfaceUnder = [](const hxgl::S_VECTOR4& p) { return p.x < 13000.0f ? surfaceAt : 999; };
  simServices_->surfaceKind = [](int32_t s) { return s == 6 ? 2 : 0; };
  unit_->flags = kUnitRuntimeActive | kUnitOnSurface;
  EXPECT_FALSE(ComputeNextWaypoint(&context_, WaypointAt(17500.0f, 11500.0f), 2, &out));
  EXPECT_FLOAT_EQ(out.point.x, 11500.0f);
  EXPECT_FALSE(ComputeNextWaypoint(&context_, WaypointAt(13500.0f, 10500.0f), 1, &out));
  EXPECT_FLOAT_EQ(out.point.x, 11500.0f);
  EXPECT_FALSE(ComputeNextWaypoint(&context_, WaypointAt(12500.0f, 10500.0f), 1, &out));
  EXPECT_FLOAT_EQ(out.point.x, 12500.0f);
}

TEST_F(WaypointSteeringTest, DirectWaysGoAroundBlockedCoarseCells) {
  // The unit at coarse (46, 46), the goal at (54, 46), all in area 1.
  static bool wall[512];
  for (bool& w : wall) w = false;
  simServices_->isStageCellBlocked = [](int32_t x, int32_t z) { return x == 50 && wall[z]; };
  const hxgl::S_VECTOR4 goal = WaypointAt(13600.0f, 11600.0f);
  UnitWaypoint out{};
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, goal, 1, true));
  EXPECT_FLOAT_EQ(out.point.x, 13600.0f);

  // The relaxed way keeps to the unit's own area: a goal across in area 2
  // is no straight way, and the next open cell of area 1 on the line is.
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, WaypointAt(15600.0f, 11600.0f), 2, false));
  EXPECT_NE(unit_->flags & kUnitKindDestinationCoarse, 0u);
  EXPECT_EQ(unit_->destinationCell[0], 47);
  EXPECT_FLOAT_EQ(out.point.x, 11500.0f);
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, WaypointAt(12600.0f, 11600.0f), 1, false));
  EXPECT_FLOAT_EQ(out.point.x, 12600.0f);
  unit_->flags &= ~kUnitKindDestinationCoarse;

  // A wall across the line, open three cells up: the place of unit 5 in
  // coarse cell (50, 49).
  for (int32_t z = 44; z <= 48; ++z) wall[z] = true;
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, goal, 1, true));
  EXPECT_FLOAT_EQ(out.point.x, 12675.0f);
  EXPECT_FLOAT_EQ(out.point.z, 12300.0f);
  EXPECT_EQ(out.area, 1);

  // Walled off from edge to edge of the lattice: the next free cell on the
  // line becomes the coarse destination.
  for (bool& w : wall) w = true;
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, goal, 1, true));
  EXPECT_NE(unit_->flags & kUnitKindDestinationCoarse, 0u);
  EXPECT_EQ(unit_->destinationCell[0], 47);
  EXPECT_EQ(unit_->destinationCell[1], 46);
  EXPECT_FLOAT_EQ(out.point.x, 11500.0f);
  // It is kept by the destinations' upkeep until reached, whatever area an
  // earlier destination left.
  unit_->destinationArea = 7;
  unit_->flags &= ~kUnitKindDestinationCoarse;
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, goal, 1, true));
  UpdateUnitDestinationFlags(&context_);
  EXPECT_NE(unit_->flags & kUnitKindDestinationCoarse, 0u);

  // Nothing open ahead: the goal itself, destinations cleared.
  for (int32_t z = 0; z < kSimOccupancySide; ++z) Occupy(47, z);
  EXPECT_TRUE(ChooseDirectWaypoint(&context_, &out, goal, 1, true));
  EXPECT_EQ(unit_->flags & (kUnitKindDestinationCoarse | kUnitKindDestinationFine), 0u);
  EXPECT_FLOAT_EQ(out.point.x, 13600.0f);

  // A unit on a closed cell heads for the goal, unless the link from the
  // goal's area back to its own is closed.
  Occupy(46, 46);
  EXPECT_TRUE(ChooseDirectWaypoint(&context_, &out, goal, 1, true));
  const hxgl::S_VECTOR4 across = WaypointAt(15600.0f, 11600.0f);
  EXPECT_TRUE(ChooseDirectWaypoint(&context_, &out, across, 2, true));
  for (auto& link : data_->routeNodes[2].links) {
    if (link[0] == 1) link[2] = 0;
  }
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, across, 2, true));
  EXPECT_EQ(out.area, 2);
}

TEST_F(WaypointSteeringTest, AWallTooLongToSeeRoundIsFollowedAlongItsEdge) {
  // The unit at coarse (46, 46), the goal at (54, 46); a wall in column 50
  // over rows 38..51, beyond five cells of the line either side.
  static bool edgeWall[512];
  for (bool& w : edgeWall) w = false;
  for (int32_t z = 38; z <= 51; ++z) edgeWall[z] = true;
  simServices_->isStageCellBlocked = [](int32_t x, int32_t z) { return x == 50 && edgeWall[z]; };
  int32_t column = -1;
  int32_t row = -1;
  // The run's nearer end lies past row 51: along column 49 to row 52.
  EXPECT_TRUE(FollowBlockEdge(46, 46, 54, 46, 1, 1, &column, &row));
  EXPECT_EQ(column, 49);
  EXPECT_EQ(row, 52);
  EXPECT_EQ(MarchBlockRows(49, 50, 46, 1, 1, 1, true), 52);
  EXPECT_EQ(MarchBlockRows(49, 50, 46, -1, 1, 1, true), 37);
  // The relaxed form keeps to the unit's area (rows 40..51): its edge ends
  // before the wall does.
  EXPECT_FALSE(FollowBlockEdgeRelaxed(46, 46, 54, 46, 1, &column, &row));
  EXPECT_EQ(MarchBlockRows(49, 50, 46, 1, 1, 1, false), -1);

  // The goal at a lower row: the run's end on that side is the nearer one.
  EXPECT_TRUE(FollowBlockEdge(46, 46, 54, 40, 1, 1, &column, &row));
  EXPECT_EQ(row, 37);
  // Along a row, the same march over the columns.
  for (int32_t x = 40; x <= 52; ++x) Occupy(x, 30);
  EXPECT_TRUE(FollowBlockEdge(47, 26, 47, 34, 1, 1, &column, &row));
  EXPECT_EQ(column, 53);
  EXPECT_EQ(row, 29);
  EXPECT_EQ(MarchBlockColumns(29, 30, 47, -1, 1, 1, true), 39);

  // The direct way takes the followed edge: the place of unit 5 in (49, 52).
  UnitWaypoint out{};
  EXPECT_FALSE(ChooseDirectWaypoint(&context_, &out, WaypointAt(13600.0f, 11600.0f), 1, true));
  EXPECT_FLOAT_EQ(out.point.x, 12425.0f);
  EXPECT_FLOAT_EQ(out.point.z, 13050.0f);
  EXPECT_EQ(unit_->flags & (kUnitKindDestinationCoarse | kUnitKindDestinationFine), 0u);
  // An edge closed on the way ends the follow on that side.
  Occupy(49, 50);
  EXPECT_FALSE(FollowBlockEdge(46, 46, 54, 46, 1, 1, &column, &row));
  EXPECT_EQ(MarchBlockRows(49, 50, 46, 1, 1, 1, true), -1);
}

TEST_F(WaypointSteeringTest, CellAndLineTests) {
  EXPECT_TRUE(IsLineWalkable(40, 46, 56, 46, 1, 1));
  EXPECT_TRUE(IsLineWalkable(46, 46, 47, 46, 1, 1));
  Occupy(50, 46);
  EXPECT_FALSE(IsLineWalkable(40, 46, 56, 46, 1, 1));
  EXPECT_TRUE(IsLineWalkable(40, 47, 56, 47, 1, 1));
  EXPECT_FALSE(IsLineWalkable(-1, 46, 4, 46, 1, 1));

  // A cell areas 4 and 5 share (kind 5) is closed to other areas only.
  BattleRouteMap(data_.get()).Cell(30, 30, 4, 5, 5);
  EXPECT_TRUE(IsCoarseCellBlockedForAreas(121, 121, 1, 2));
  EXPECT_FALSE(IsCoarseCellBlockedForAreas(121, 121, 1, 4));
  EXPECT_FALSE(IsCoarseCellBlockedForAreas(121, 121, 5, 2));
  EXPECT_TRUE(IsCoarseCellBlockedForAreas(512, 0, 1, 1));

  struct PlaceCase {
    int32_t unit;
    float dx, dz;
    int32_t result;
  };
  const PlaceCase places[] = {{0, -75.0f, -75.0f, 0}, {24, 0.0f, 0.0f, 0}, {48, 75.0f, 75.0f, 0},
                              {49, -75.0f, -75.0f, 1}, {55, 75.0f, -75.0f, 1}};
  for (const PlaceCase& c : places) {
    hxgl::S_VECTOR4 p{};
    EXPECT_EQ(CellPlacePoint(10, 20, c.unit, &p), c.result) << c.unit;
    EXPECT_FLOAT_EQ(p.x, 2625.0f + c.dx) << c.unit;
    EXPECT_FLOAT_EQ(p.z, 5125.0f + c.dz) << c.unit;
  }

  EXPECT_FALSE(IsLinkClosedBetween(1, 2));
  EXPECT_TRUE(IsLinkClosedBetween(1, 3));
  EXPECT_TRUE(IsLinkClosedBetween(128, 1));
  EXPECT_TRUE(IsPointInArea(WaypointAt(11500.0f, 11500.0f), 1));
  EXPECT_FALSE(IsPointInArea(WaypointAt(11500.0f, 11500.0f), 2));
  EXPECT_FALSE(IsPointInArea(WaypointAt(-5.0f, 11500.0f), 1));
  EXPECT_FALSE(IsPointInArea(WaypointAt(11500.0f, 11500.0f), 0));
}

TEST_F(WaypointSteeringTest, RowAndColumnScansFindTheFirstFreeCell) {
  // Coarse row 46 lies in grid row 11: columns 40..59 in area 1, 60..79 in
  // area 2.
  Occupy(44, 46);
  Occupy(45, 46);
  struct Case {
    const char* name;
    int32_t from, to;
    bool relaxed;
    int32_t expected;
  };
  const Case cases[] = {
      {"the first cell free", 43, 50, false, 43},
      {"past occupied cells", 44, 50, false, 46},
      {"backwards", 45, 40, false, 43},
      {"all occupied", 44, 45, false, -1},
      {"both areas' cells count", 60, 70, false, 60},
      {"relaxed: past occupied cells", 44, 50, true, 46},
      {"relaxed: stops at another area's cell", 60, 70, true, -1},
      {"off the lattice", 510, 515, false, 510},
      {"starting off the lattice", 512, 515, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.relaxed ? ScanRowForFreeRelaxed(46, c.from, c.to, 1) : ScanRowForFree(46, c.from, c.to, 1, 2),
              c.expected);
  }
  // Along column 46 (grid column 11), rows 40..51 in area 1, 52 and on out
  // of every area.
  Occupy(46, 41);
  EXPECT_EQ(ScanColumnForFree(46, 41, 50, 1, 1), 42);
  EXPECT_EQ(ScanColumnForFreeRelaxed(46, 41, 50, 1), 42);
  EXPECT_EQ(ScanColumnForFreeRelaxed(46, 52, 60, 1), -1);

  // A wall across the line from (46, 46) to (54, 46) in column 50, rows
  // 44..48: rows 43 and 49 are as near; the goal's side (rows from 46 on)
  // first.
  for (int32_t r = 44; r <= 48; ++r) Occupy(50, r);
  int32_t column = 0;
  int32_t row = 0;
  ASSERT_TRUE(FindColumnOpening(46, 46, 54, 46, 1, 1, true, &column, &row));
  EXPECT_EQ(column, 50);
  EXPECT_EQ(row, 49);
  // A wall across the line from (47, 40) to (47, 50) in row 45, columns
  // 44..48: the row opening at column 49, nearer than 43.
  for (int32_t c = 44; c <= 48; ++c) Occupy(c, 45);
  ASSERT_TRUE(FindRowOpening(47, 40, 47, 50, 1, 1, true, &column, &row));
  EXPECT_EQ(column, 49);
  EXPECT_EQ(row, 45);
  // A free line has no opening to find.
  EXPECT_FALSE(FindRowOpening(46, 50, 54, 50, 1, 1, true, &column, &row));
}

TEST_F(WaypointSteeringTest, StageSurfacesOpenClosedAreasAndTheirCrossings) {
  data_->routeNodes[2].state = 5;
  simServices_->isStageCellBlocked = [](int32_t, int32_t) { return true; };
  struct Case {
    const char* name;
    int32_t column, row;
    bool blocked;
  };
  const Case cases[] = {
      {"inside area 1", 52, 44, true},
      {"the crossing into closed area 2", 56, 44, false},
      {"inside closed area 2", 66, 44, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetModeFlags(0x4000u, 0);
    EXPECT_EQ(IsCoarseCellBlocked(c.column, c.row), c.blocked);
    SetModeFlags(0, 0);
    EXPECT_TRUE(IsCoarseCellBlocked(c.column, c.row));
  }
  SetModeFlags(0x4000u, 0);
  EXPECT_TRUE(IsCellInState5Area(16, 11));
  EXPECT_FALSE(IsCellInState5Area(12, 11));
  EXPECT_FALSE(IsCellInState5Area(128, 11));
  SetModeFlags(0, 0);
  EXPECT_FALSE(IsCellInState5Area(16, 11));

  EXPECT_TRUE(IsAreaCrossingAtCell(14, 11, 1, 1, false));
  EXPECT_TRUE(IsAreaCrossingAtCell(14, 11, 1, 2, false));
  EXPECT_FALSE(IsAreaCrossingAtCell(13, 11, 1, 2, true));
  EXPECT_FALSE(IsAreaCrossingAtCell(14, 10, 1, 2, true));
  Crossing(15, 10, 0);
  EXPECT_TRUE(IsAreaCrossingAtCell(14, 10, 1, 2, true));
  EXPECT_FALSE(IsAreaCrossingAtCell(14, 10, 1, 2, false));
  EXPECT_FALSE(IsAreaCrossingAtCell(128, 0, 1, 2, true));
  EXPECT_FALSE(IsAreaCrossingAtCell(14, 11, 1, 128, true));
}

// The neighbour search also takes a crossing in the cell beside: (14, 11)
// beside (13, 11) along x; beside (14, 10) the cell (15, 10) of area 2,
// whose way back along z is the crossing (15, 11). Cells with no crossing
// around stay refused.
TEST_F(WaypointSteeringTest, TheNeighbourSearchTakesACrossingInACellBeside) {
  struct Case {
    const char* name;
    int32_t x, z;
    bool plain, searched;
  };
  const Case cases[] = {
      {"the crossing beside along x", 13, 11, false, true},
      {"the way back beside the cell beside", 14, 10, false, true},
      {"no crossing around", 12, 11, false, false},
      {"the crossing itself", 14, 11, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsAreaCrossingAtCell(c.x, c.z, 1, 2, true, false), c.plain);
    EXPECT_EQ(IsAreaCrossingAtCell(c.x, c.z, 1, 2, true, true), c.searched);
  }
  EXPECT_FALSE(IsAreaCrossingAtCell(13, 11, 1, 3, true, true)) << "areas 1 and 3 share no link";
  EXPECT_FALSE(IsAreaCrossingAtCell(0, 0, 1, 2, true, true)) << "the grid's corner, beside nothing of either";

  // A way back that is no shared link ends a both-ways test at once: the
  // crossing beside is not looked for then, only without both ways.
  data_->routeNodes[2].links[0][kRouteLinkOpenByte] = 1;
  EXPECT_FALSE(IsAreaCrossingAtCell(13, 11, 1, 2, true, true));
  EXPECT_TRUE(IsAreaCrossingAtCell(13, 11, 1, 2, false, true));
  EXPECT_TRUE(IsAreaCrossingAtCell(14, 11, 1, 2, true, true)) << "the crossing itself needs no way back";

  // A cell off the grid is none, though the cell beside it at the edge is
  // a crossing.
  for (const int32_t x : {0, kBattleGridSide - 1}) {
    BattleGridCell& edge = data_->grid[11 * kBattleGridSide + x];
    edge.routeNodes[0] = edge.routeNodes[1] = 1;
    Crossing(x, 11, 0);
    EXPECT_TRUE(IsAreaCrossingAtCell(x, 11, 1, 2, false, true)) << x;
  }
  EXPECT_FALSE(IsAreaCrossingAtCell(-1, 11, 1, 2, false, true));
  EXPECT_FALSE(IsAreaCrossingAtCell(kBattleGridSide, 11, 1, 2, false, true));
}

// One cell of the neighbour search: the way back into area 1 is the
// crossing (15, 11) of area 2. Cell (15, 10) has it beside along z,
// (16, 11) beside along x; each kind looks only across its own step.
TEST_F(WaypointSteeringTest, ACellBesideLooksForTheWayBackAcrossItsOwnStepOnly) {
  struct Case {
    const char* name;
    int32_t x, z;
    CrossingNextKind kind;
    bool bothWays, crossing;
  };
  const Case cases[] = {
      {"beside along x, looking along z", 15, 10, CrossingNextKind::kBesideAlongX, true, true},
      {"beside along z, looking along x", 15, 10, CrossingNextKind::kBesideAlongZ, true, false},
      {"beside along z, the way back along x", 16, 11, CrossingNextKind::kBesideAlongZ, true, true},
      {"beside along x, the way back along x", 16, 11, CrossingNextKind::kBesideAlongX, true, false},
      {"no way back asked for", 15, 10, CrossingNextKind::kBesideAlongX, false, false},
      {"the crossing cell itself", 14, 11, CrossingNextKind::kBesideAlongZ, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsAreaCrossingNextToCell(1, c.x, c.z, 2, c.bothWays, c.kind), c.crossing);
  }
  EXPECT_TRUE(IsAreaCrossingNextToCell(2, 40, 40, 2, false, CrossingNextKind::kBesideAlongX)) << "an area into itself";
  EXPECT_FALSE(IsAreaCrossingNextToCell(1, 15, 10, 128, true, CrossingNextKind::kBesideAlongX));
  EXPECT_FALSE(IsAreaCrossingNextToCell(1, 15, -1, 2, true, CrossingNextKind::kBesideAlongX));
}

}  // namespace
