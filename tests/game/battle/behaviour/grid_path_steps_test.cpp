/*
 * Checks movement over the cell grid, from a single step inside an area up to the exit cell that
 * leads to the next area, and the rings that remember such exits. The early tests mark cells and
 * ask for steps, straight lines and runs that must avoid them. The exit tests run the fresh search
 * first and then hold both cached searches to the same answers. Remembered answers live in the
 * block's crossing cache, which outlasts changes to the cells, so the cache has to be reset before
 * a test relies on what it holds.
 */
#include "game/battle/behaviour/grid_path_steps.h"

#include <gtest/gtest.h>

#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/battle_waypoint_fixture.h"

namespace {

using GridPathStepsTest = BattleWaypointTest;

TEST_F(GridPathStepsTest, SingleStepsStayInTheAreaAndTheGrid) {
  BattleRouteMap map(data_.get());
  // Area 4 is a strip two cells wide, x 0 to 1 and z 3 to 7, lying against the grid's edge.
  for (int32_t z = 3; z <= 7; ++z) map.Cell(0, z, 4, 4).Cell(1, z, 4, 4);
  // Values no search would give, so the checks below show that the outputs were written.
  int32_t x = -9;
  int32_t z = -9;
  // At the grid's edge x - 1 is never tried; (1, 5) and (0, 6) are as near
  // to (1, 6): the earlier in the order wins.
  EXPECT_TRUE(StepTowardCellInArea(*block_, &x, &z, 0, 5, 1, 6, 4, true));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(z, 5);
  // The start cell does not belong to area 4, so the step is refused and the outputs name the
  // start cell itself.
  EXPECT_FALSE(StepTowardCellInArea(*block_, &x, &z, 60, 60, 61, 60, 4, true));
  EXPECT_EQ(x, 60);
  EXPECT_EQ(z, 60);

  EXPECT_FALSE(IsBlockedTowardTarget(*block_, 11, 11, 11, 11, 1, true));
  EXPECT_FALSE(IsBlockedTowardTarget(*block_, 11, 11, 13, 11, 1, true));
  MarkCell(12, 11);
  EXPECT_TRUE(IsBlockedTowardTarget(*block_, 11, 11, 13, 11, 1, true));
  // The mark at (12, 11) closes the way straight along x, but a target one row further on can
  // still be approached.
  EXPECT_FALSE(IsBlockedTowardTarget(*block_, 11, 11, 13, 12, 1, true));
}

TEST_F(GridPathStepsTest, StraightLinesVisitTheCellsAlongTheSlope) {
  BattleRouteMap map(data_.get());
  for (int32_t z = 0; z <= 8; ++z) {
    for (int32_t x = 0; x <= 8; ++x) map.Cell(x, z, 4, 4);
  }
  // The slope is 2 / 5 = 0.4, so z runs 2.4, 2.8, 3.2, 3.6 for x 3 to 6 and is rounded to the
  // nearest cell: 2, 3, 3, 4. That is why a mark on (5, 4) does no harm below and one on (5, 3)
  // does.
  EXPECT_TRUE(IsStraightLineInArea(*block_, 2, 2, 7, 4, 4, true));
  // From (2, 2) to (7, 4) the line passes (3, 2) (4, 3) (5, 3) (6, 4).
  MarkCell(5, 4);
  EXPECT_TRUE(IsStraightLineInArea(*block_, 2, 2, 7, 4, 4, true));
  MarkCell(5, 3);
  EXPECT_FALSE(IsStraightLineInArea(*block_, 2, 2, 7, 4, 4, true));
  // Ends one cell apart need only the ends.
  EXPECT_TRUE(IsStraightLineInArea(*block_, 4, 4, 5, 5, 4, true));
  // The marked cell (5, 4) is now an end of the line, and ends are tested even when no cell lies
  // between them.
  EXPECT_FALSE(IsStraightLineInArea(*block_, 4, 4, 5, 4, 4, true));
  EXPECT_FALSE(IsStraightLineInArea(*block_, -1, 0, 3, 0, 4, true));
}

TEST_F(GridPathStepsTest, RunsFindTheFarCornerOfAnOpenRectangle) {
  // Area 1 spans x 10..14, z 10..12; a marked cell at (13, 12).
  MarkCell(13, 12);
  int32_t x = 0;
  int32_t z = 0;
  // Row 12 is open only up to x 12, so the full rectangle to (14, 12) is not free. The plan keeps
  // the whole width and gives up the last row, ending at (14, 11).
  PlanStepInArea(*block_, &x, &z, 10, 10, 14, 12, 1, true);
  EXPECT_EQ(x, 14);
  EXPECT_EQ(z, 11);
  EXPECT_EQ(RunAlongX(*block_, 10, 12, 14, 1, true), 12);
  // The moving coordinate comes first: from z 10 in column 14 toward z 15, the run ends at 12, the
  // last row of the area.
  EXPECT_EQ(RunAlongZ(*block_, 10, 14, 15, 1, true), 12);

  EXPECT_TRUE(NextCellTowardInArea(*block_, &x, &z, 10, 10, 1, 14, 11, true));
  EXPECT_EQ(x, 14);
  EXPECT_EQ(z, 11);
  EXPECT_TRUE(NextCellTowardInArea(*block_, &x, &z, 12, 11, 1, 12, 11, true));
  // Not in the area, or walled off toward the target: stays, false.
  EXPECT_FALSE(NextCellTowardInArea(*block_, &x, &z, 30, 30, 1, 12, 11, true));
  EXPECT_EQ(x, 30);
  // These marks close both straight neighbours of (10, 10). The diagonal cell (11, 11) is still
  // open but offers no way out.
  MarkCell(11, 10);
  MarkCell(10, 11);
  EXPECT_FALSE(NextCellTowardInArea(*block_, &x, &z, 10, 10, 1, 14, 11, true));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(z, 10);
}

TEST_F(GridPathStepsTest, ExitCellsLeadIntoTheNextArea) {
  struct Case {
    const char* name;
    int32_t x, z, area;
    int32_t targetX, targetZ, targetArea;
    bool result;
    int32_t outX, outZ, outArea;
  };
  // Inside the target's area the answer is the target itself. Elsewhere it is the exit cell, and
  // from the exit the first cell across, such as (14, 11) to (15, 11). A failure returns the
  // target cell together with the area the search came from.
  const Case cases[] = {
      {"in the target's area", 11, 11, 1, 13, 10, 1, true, 13, 10, 1},
      {"to the exit of its area", 11, 10, 1, 17, 11, 2, true, 14, 11, 1},
      {"in the exit: across", 14, 11, 1, 17, 11, 2, true, 15, 11, 2},
      {"two areas on", 16, 11, 2, 21, 11, 3, true, 19, 11, 2},
      {"no way to the target's area", 11, 11, 1, 40, 40, 7, false, 40, 40, 1},
      {"from no area", 11, 11, 128, 17, 11, 2, false, 17, 11, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridStepCell out{};
    EXPECT_EQ(NextExitCell(*block_, c.x, c.z, c.area, c.targetX, c.targetZ, c.targetArea, false, true, &out),
              c.result);
    EXPECT_EQ(out.x, c.outX);
    EXPECT_EQ(out.z, c.outZ);
    EXPECT_EQ(out.area, c.outArea);
  }
}

TEST_F(GridPathStepsTest, TheCachedSearchesAnswerAsTheFreshOne) {
  struct Case {
    const char* name;
    int32_t x, z, area;
    int32_t targetX, targetZ, targetArea;
  };
  const Case cases[] = {
      {"in the target's area", 11, 11, 1, 13, 10, 1},
      {"to the exit of its area", 11, 10, 1, 17, 11, 2},
      {"in the exit: across", 14, 11, 1, 17, 11, 2},
      {"two areas on", 16, 11, 2, 21, 11, 3},
      {"no way to the target's area", 11, 11, 1, 40, 40, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, answers remembered for an earlier case could stand in for a search.
    ResetCrossingCellCache(&block_->crossingCells);
    GridStepCell fresh{};
    const bool expected =
        NextExitCell(*block_, c.x, c.z, c.area, c.targetX, c.targetZ, c.targetArea, false, true, &fresh);
    for (const auto search : {&NextWaypointCached, &NextWaypointQuartered}) {
      // Twice: the second answer comes from the ring.
      for (int32_t round = 0; round < 2; ++round) {
        GridStepCell out{};
        EXPECT_EQ(search(&block_->crossingCells, *block_, c.x, c.z, c.area, c.targetX, c.targetZ, c.targetArea,
                         false, true, &out),
                  expected);
        EXPECT_EQ(out.x, fresh.x);
        EXPECT_EQ(out.z, fresh.z);
        EXPECT_EQ(out.area, fresh.area);
      }
    }
  }
}

TEST_F(GridPathStepsTest, CrossingRingsKeepTheLastSixteenSearches) {
  ResetCrossingCellCache(&block_->crossingCells);
  CrossingCellRing* ring = &block_->crossingCells.first;
  int32_t x = 0;
  int32_t z = 0;
  int32_t area = 0;
  // Seventeen searches from different cells of area 1 toward area 2.
  for (int32_t i = 0; i < 17; ++i) {
    const CrossingCellKey key{i, 11, 17, 11, 1, 2, false, true, 2, false};
    ASSERT_TRUE(FindCrossingCellCached(*block_, ring, &x, &z, &area, key)) << i;
    EXPECT_EQ(x, 14);
    EXPECT_EQ(z, 11);
    EXPECT_EQ(area, 1);
  }
  // The ring has 16 nodes, so the seventeenth search overwrites node 0, where the search from x 0
  // was kept. The cursor has wrapped round to 17 - 16 = 1.
  int32_t kept = 0;
  for (const CrossingCellNode& node : ring->nodes) kept += node.firstKey[0] == 0 && node.fromArea == 1 ? 1 : 0;
  EXPECT_EQ(kept, 0);
  EXPECT_EQ(ring->cursor, 1);

  // A remembered answer outlives a change of the cells it came from; a key
  // with another flag misses and searches afresh.
  CellList(1, {});
  ASSERT_TRUE(FindCrossingCellCached(*block_, ring, &x, &z, &area, CrossingCellKey{16, 11, 17, 11, 1, 2, false, true,
                                                                                    2, false}));
  EXPECT_EQ(x, 14);
  EXPECT_FALSE(FindCrossingCellCached(*block_, ring, &x, &z, &area, CrossingCellKey{16, 11, 17, 11, 1, 2, true, true,
                                                                                     2, false}));
  EXPECT_EQ(x, 16);
  // The miss took the node under the cursor, so the search from x 1 is forgotten. Having failed,
  // it leaves that node empty and does not move the cursor on.
  EXPECT_EQ(ring->nodes[1].fromArea, kCrossingCacheEmptyArea);
  EXPECT_EQ(ring->cursor, 1);
  // The exits are put back, because the first grouped search has to succeed before there is
  // anything to remember.
  CellList(1, {{14, 11}, {14, 10}});

  // The quartered rings key cells by fives: (12, 11) shares (10, 10)'s
  // group; a failed search leaves its node empty and answers the key cell.
  CrossingCellRing* quarter = &block_->crossingCells.quarters[0];
  const CrossingCellKey grouped{10, 10, 17, 11, 1, 2, false, true, 2, true};
  ASSERT_TRUE(FindCrossingCellCached(*block_, quarter, &x, &z, &area, grouped));
  CellList(1, {});
  CrossingCellKey near = grouped;
  // 12 / 5 and 10 / 5 are both 2, as is 11 / 5 for z, so this key finds the remembered answer
  // although the exit list is now empty. With x 15 the group is 3, and the fresh search finds no
  // exit.
  near.x = 12;
  near.z = 11;
  EXPECT_TRUE(FindCrossingCellCached(*block_, quarter, &x, &z, &area, near));
  EXPECT_EQ(x, 14);
  near.x = 15;
  EXPECT_FALSE(FindCrossingCellCached(*block_, quarter, &x, &z, &area, near));
  EXPECT_EQ(x, 15);
  EXPECT_EQ(z, 11);
  EXPECT_EQ(quarter->cursor, 1);
}

}  // namespace
