// A circle swept through the stage walls: stops at a crossing and within
// the radius, one-sided and two-sided walls, a corner, and the battle-stage
// gate of the queries on the active layout.

#include "game/stage/stage_wall_sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/stage/stage_walls.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

using hxgl::S_VECTOR4;

// A 4 x 3 grid: cell (1, 0) solid below (its left side is the wall
// x = 500 facing -x), cell (0, 1) solid below (the wall z = 500 facing -z
// above cell (0, 0)), upper kinds solid. Cell (2, 2) has a shaped right
// edge x = 1500 facing -x: one-sided, or two-sided.
class StageWallSweepTest : public ::testing::Test {
 protected:
  // Makes the grid, then the walls from it, so the cells must be set before BuildWalls. The
  // attribute decides the shaped edge: 0 makes it one-sided, 1 two-sided. The default stage number
  // 0 is one the battle-stage gate lets through.
  void Build(uint8_t shapedAttribute, int32_t stageNumber = 0) {
    ASSERT_TRUE(stage_.Make(4, 3, stageNumber));
    stage_.FillKinds(0, 1);
    stage_.SetLowerKind(1, 0, 1);
    stage_.SetLowerKind(0, 1, 1);
    stage_.SetShape(2, 2, 2, 0, shapedAttribute);
    stage_.BuildWalls();
  }
  // The results go to members that are not cleared between calls, so a test can seed them and see
  // whether a sweep wrote to them.
  bool Sweep(const S_VECTOR4& start, const S_VECTOR4& end, float radius, uint32_t mask) {
    return SweepStageWalls(stage_.layout.wallIndex, &start, &end, radius, &position_, &kind_, &type_, mask,
                           &normal_);
  }
  StageLayoutFixture stage_;
  S_VECTOR4 position_{};
  S_VECTOR4 normal_{};
  // The tests expect no sweep to report -1 as kind or type, so a -1 still here means that nothing
  // was written.
  int32_t kind_ = -1;
  int32_t type_ = -1;
};

TEST_F(StageWallSweepTest, AMoveStopsAtTheRadiusFromTheWallItMeets) {
  Build(0);
  struct Case {
    const char* name;
    S_VECTOR4 start, end;
    uint32_t mask;
    bool hit;
    float x, z;
    S_VECTOR4 normal;
    int32_t kind, type;
  };
  // With radius 50 the wall x = 500 stops the centre at 500 - 50 = 450, whether the move crosses
  // it or ends at 480, only 20 short. Ending at exactly 450 is no hit, and a start already within
  // the radius may move away freely. A miss gives the end point, a zero normal, kind 8 and type 0.
  const Case cases[] = {
      {"crossing the wall", {250, 0, 250, 1}, {750, 70, 250, 1}, 4, true, 450, 250, {-1, 0, 0, 0}, 3, 6},
      {"ending within the radius", {250, 0, 250, 1}, {480, 70, 250, 1}, 4, true, 450, 250, {-1, 0, 0, 0}, 3, 6},
      {"ending exactly at the radius", {250, 0, 250, 1}, {450, 70, 250, 1}, 4, false, 450, 250, {}, 8, 0},
      {"moving away from the wall's open side", {480, 0, 250, 1}, {300, 70, 250, 1}, 4, false, 300, 250, {}, 8,
       0},
      {"a wall outside the mask", {250, 0, 250, 1}, {750, 70, 250, 1}, 8, false, 750, 250, {}, 8, 0},
      {"a one-sided shaped wall stops a move from its open side", {1300, 0, 1250, 1}, {1700, 70, 1250, 1}, 8,
       true, 1450, 1250, {-1, 0, 0, 0}, 3, 8},
      {"and lets a move out of its solid side pass", {1700, 0, 1250, 1}, {1300, 70, 1250, 1}, 8, false, 1300,
       1250, {}, 8, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Sweep(c.start, c.end, 50.0f, c.mask), c.hit) << c.name;
    EXPECT_NEAR(position_.x, c.x, 1e-2f) << c.name;
    EXPECT_NEAR(position_.z, c.z, 1e-2f) << c.name;
    EXPECT_EQ(position_.y, c.end.y) << c.name;  // the end point's height is kept
    // The rows share the result members, so the zero normal expected after a hit also shows that a
    // miss overwrites the previous normal.
    EXPECT_NEAR(normal_.x, c.normal.x, 1e-5f) << c.name;
    EXPECT_NEAR(normal_.z, c.normal.z, 1e-5f) << c.name;
    EXPECT_EQ(kind_, c.kind) << c.name;
    EXPECT_EQ(type_, c.type) << c.name;
  }
}

TEST_F(StageWallSweepTest, ATwoSidedWallStopsMovesFromEitherSideFacingTheMover) {
  Build(1);
  // The mask 0x18 is 8 | 16. The one-sided form of this edge answered to 8 with type 8; the
  // two-sided one reports type 16.
  ASSERT_TRUE(Sweep({1300, 0, 1250, 1}, {1700, 0, 1250, 1}, 50.0f, 0x18));
  EXPECT_NEAR(position_.x, 1450.0f, 1e-2f);
  EXPECT_NEAR(normal_.x, -1.0f, 1e-5f);
  ASSERT_TRUE(Sweep({1700, 0, 1250, 1}, {1300, 0, 1250, 1}, 50.0f, 0x18));
  // Coming from the right the circle stops on its own side, at 1500 + 50, and the normal turns to
  // face it.
  EXPECT_NEAR(position_.x, 1550.0f, 1e-2f);
  EXPECT_NEAR(normal_.x, 1.0f, 1e-5f);
  EXPECT_EQ(type_, 16);
}

TEST_F(StageWallSweepTest, AMoveIntoACornerEndsOnTheOpenSideOfBothWalls) {
  Build(0);
  // The diagonal runs at both x = 500 and z = 500. The checks are bounds instead of exact points:
  // x stays a radius away, with one unit of slack, z stays short of its wall, and both have moved
  // on from 250.
  ASSERT_TRUE(Sweep({250, 0, 250, 1}, {700, 0, 700, 1}, 50.0f, 4));
  EXPECT_LT(position_.x, 500.0f - 49.0f);
  EXPECT_LT(position_.z, 500.0f);
  EXPECT_GT(position_.x, 250.0f);
  EXPECT_GT(position_.z, 250.0f);
  // The last wall met faces back into the open cell.
  EXPECT_LT(normal_.x, 0.0f);
}

TEST_F(StageWallSweepTest, PointsOutsideTheSquareOrNoMoveMeetNothing) {
  Build(0);
  // Seeded so that an untouched result can be told from a written one. A start outside the square
  // returns before any output is set.
  position_ = S_VECTOR4{1, 2, 3, 4};
  EXPECT_FALSE(Sweep({-1, 0, 250, 1}, {750, 0, 250, 1}, 50.0f, 4));
  EXPECT_EQ(position_.x, 1.0f);  // nothing written
  // Start and end differ only in height, which does not count as a move. Unlike the refused start
  // above, this writes its results: the end point, with its height of 9, and no edge.
  EXPECT_FALSE(Sweep({250, 0, 250, 1}, {250, 9, 250, 1}, 50.0f, 4));
  EXPECT_EQ(position_.y, 9.0f);  // the end point
  EXPECT_EQ(kind_, STAGE_WALL_NO_EDGE);
  EXPECT_FALSE(SweepStageWalls(nullptr, &position_, &position_, 50.0f, nullptr, nullptr, nullptr, 4));
}

TEST_F(StageWallSweepTest, TheQueriesAnswerOnlyOnABattleStageWithTheirMasks) {
  const S_VECTOR4 start{250, 0, 250, 1};
  const S_VECTOR4 end{750, 0, 250, 1};
  struct Case {
    int32_t stage;
    bool hit;
  };
  Build(0);
  // The rows sit at the edges of what the gate accepts: 32 passes and 33 does not, 140 and 149
  // pass and 150 does not. The walls are not rebuilt between rows, so the stage number alone
  // changes the answer.
  for (const Case& c : {Case{0, true}, Case{32, true}, Case{33, false}, Case{140, true}, Case{149, true},
                        Case{150, false}, Case{120, false}}) {
    stage_.root.stageNumber[0] = c.stage;
    S_VECTOR4 stop{};
    S_VECTOR4 normal{};
    EXPECT_EQ(QueryStageCameraWalls(&start, &end, 50.0f, &stop, &normal), c.hit) << c.stage;
    EXPECT_EQ(QueryStageZoneAt(&start, &end, 50.0f, &stop, &normal), c.hit) << c.stage;
    EXPECT_EQ(SweepActiveStageCameraSphere(&start, &end, 50.0f, &stop), c.hit) << c.stage;
    if (c.hit) {
      EXPECT_NEAR(stop.x, 450.0f, 1e-2f) << c.stage;
    }
  }
  // The one-way query meets only the shaped walls; a move from the open
  // side into the solid side is blocked.
  stage_.root.stageNumber[0] = 0;
  S_VECTOR4 stop{};
  S_VECTOR4 normal{};
  bool blocked = false;
  const S_VECTOR4 openSide{1300, 0, 1250, 1};
  const S_VECTOR4 solidSide{1700, 0, 1250, 1};
  EXPECT_TRUE(QueryStageOneWayWalls(&openSide, &solidSide, 50.0f, &stop, &normal, &blocked));
  EXPECT_TRUE(blocked);
  // The same path stopped the camera query at x = 450, but the wall there is a plain one, which
  // this query passes by.
  EXPECT_FALSE(QueryStageOneWayWalls(&start, &end, 50.0f, &stop, &normal, &blocked));

  // Without a root there is no active layout, so the query fails and leaves the stop point as it
  // was.
  InstallStageRoot(nullptr);
  S_VECTOR4 untouched{7, 7, 7, 7};
  EXPECT_FALSE(QueryStageCameraWalls(&start, &end, 50.0f, &untouched, &normal));
  EXPECT_EQ(untouched.x, 7.0f);
}

TEST_F(StageWallSweepTest, TheActorTraceUsesItsModeAsTheWallMask) {
  Build(0);
  const S_VECTOR4 start{250, 0, 250, 1};
  const S_VECTOR4 end{750, 0, 250, 1};
  // The two calls differ only in the fourth argument, the mask: 4 meets the plain wall at x = 500
  // and 8 does not.
  EXPECT_TRUE(IsActiveStageSegmentBlocked(&start, &end, 8, 4, kStageTraceTolerance));
  EXPECT_FALSE(IsActiveStageSegmentBlocked(&start, &end, 8, 8, kStageTraceTolerance));
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  ASSERT_TRUE(TraceActiveStageCameraWalls(&start, &end, &hit, &normal));
  // The trace is a line without a radius, so it ends on the wall itself at 500, where the sweep
  // with radius 50 stops at 450.
  EXPECT_NEAR(hit.x, 500.0f, 1e-2f);
  EXPECT_EQ(normal.x, -1.0f);
  InstallStageRoot(nullptr);
  EXPECT_FALSE(IsActiveStageSegmentBlocked(&start, &end, 8, 4, kStageTraceTolerance));
  EXPECT_FALSE(TraceActiveStageCameraWalls(&start, &end, &hit, &normal));
}

}  // namespace
