// The geometry beneath the mounts' waypoint steps: the cells a coarse line
// visits, the open coarse cell of a grid cell, the stand points of cut,
// open and blocked cells.

#include "game/battle/behaviour/mount_waypoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "engine/core/math/math_constants.h"
#include "tests/support/battle_mount_fixture.h"

namespace {

// The fixture stands in for the stage's walls with a set of coarse cells that each test fills, so
// a test decides exactly which cells are closed.
class MountWaypointsTest : public BattleMountTest {
 protected:
  void SetUp() override {
    BattleMountTest::SetUp();
    BlockedCoarse().clear();
    // The lambda captures nothing and reads the set at call time, so a test can change the blocked
    // cells after SetUp and the next query sees it.
    simServices_->isStageCellBlocked = [](int32_t x, int32_t z) { return BlockedCoarse().count({x, z}) != 0; };
  }
  // The set is a function static and outlives a single test, which is why SetUp has to clear it
  // before anything else runs.
  static std::set<std::pair<int32_t, int32_t>>& BlockedCoarse() {
    static std::set<std::pair<int32_t, int32_t>> cells;
    return cells;
  }
};

// Each case blocks one coarse cell: false means the line visits it, true that it does not. On the
// straight run along z = 5 the minor value is 5.5, giving rows 5 and 6 but not 4.
TEST_F(MountWaypointsTest, ACoarseLineVisitsBothRoundingsOfItsMinorAxis) {
  struct Case {
    const char* name;
    int32_t x0, z0, x1, z1;
    std::pair<int32_t, int32_t> blocked;
    bool expected;
  };
  const Case cases[] = {
      // (0, 0) to (3, 1): minor 0.83 and 1.17 visit (1, 0), (1, 1), (2, 1), (2, 2).
      {"visits (1, 0)", 0, 0, 3, 1, {1, 0}, false},
      {"visits (1, 1)", 0, 0, 3, 1, {1, 1}, false},
      {"visits (2, 1)", 0, 0, 3, 1, {2, 1}, false},
      {"visits (2, 2)", 0, 0, 3, 1, {2, 2}, false},
      {"passes (2, 0) by", 0, 0, 3, 1, {2, 0}, true},
      {"ends are not visited", 0, 0, 3, 1, {3, 1}, true},
      {"the same both ways", 3, 1, 0, 0, {2, 2}, false},
      // A straight run visits the row of the ends and the one above.
      {"straight run, its row", 10, 5, 14, 5, {12, 5}, false},
      {"straight run, the row above", 10, 5, 14, 5, {12, 6}, false},
      {"straight run, the row below", 10, 5, 14, 5, {12, 4}, true},
      {"equal differences walk along z", 0, 0, 2, 2, {1, 1}, false},
      {"one step apart passes at once", 0, 0, 1, 1, {0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockedCoarse() = {c.blocked};
    EXPECT_EQ(IsCoarseLineInArea(c.x0, c.z0, c.x1, c.z1, kArea), c.expected);
  }
  // With no stage cell blocked, the next two refusals can come only from the grid cell's areas and
  // from the occupancy bit.
  BlockedCoarse().clear();
  // A cell whose grid cell belongs to another area ends the line.
  data_->grid[0 * 128 + 0].routeNodes[0] = data_->grid[0 * 128 + 0].routeNodes[1] = 9;
  EXPECT_FALSE(IsCoarseLineInArea(0, 0, 3, 1, kArea)) << "(1, 0) lies in grid cell (0, 0)";
  // An occupied cell is unavailable.
  block_->workArea[20 * 64 + 40 / 8] |= 1u << (40 % 8);
  EXPECT_FALSE(IsCoarseLineInArea(38, 20, 42, 20, kArea));
  // Coarse cells are 250 units wide, so these points fall in cells (38, 20) and (42, 20), and the
  // passage crosses the occupied (40, 20).
  EXPECT_FALSE(HasFreePassage(hxgl::S_VECTOR4{9500.0f, 0.0f, 5100.0f, 1.0f},
                              hxgl::S_VECTOR4{10600.0f, 0.0f, 5100.0f, 1.0f}, kArea));
}

TEST_F(MountWaypointsTest, TheOpenCoarseCellOfAGridCell) {
  int32_t c = -1;
  int32_t r = -1;
  // Grid cell (2, 3) covers coarse columns 8 to 11 and rows 12 to 15; its inner four are columns 9
  // and 10 of rows 13 and 14.
  PickOpenCoarseCell(2, 3, &c, &r);
  EXPECT_EQ(c, 9) << "the first inner cell";
  EXPECT_EQ(r, 13);
  BlockedCoarse() = {{9, 13}, {10, 13}, {9, 14}, {10, 14}};
  PickOpenCoarseCell(2, 3, &c, &r);
  EXPECT_EQ(c, 8) << "inner four blocked: the corner (0, 0)";
  EXPECT_EQ(r, 12);
  for (int32_t j = 0; j < 4; ++j) {
    for (int32_t i = 0; i < 4; ++i) BlockedCoarse().insert({8 + i, 12 + j});
  }
  // The fallback equals the first inner cell, so the result alone does not tell a caller whether
  // the cell is open.
  PickOpenCoarseCell(2, 3, &c, &r);
  EXPECT_EQ(c, 9) << "all blocked: (4x + 1, 4z + 1)";
  EXPECT_EQ(r, 13);
}

// On a cut cell the stand point moves 250 units from the centre along both axes, toward the side
// that belongs to the asked area.
TEST_F(MountWaypointsTest, StandPointsOfCutOpenAndBlockedCells) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint8_t first;  // the cell's first area
    bool blockOne;  // one coarse cell of the grid cell blocked
    float x, z;
  };
  // Grid cell (2, 3): centre (2500, 3500).
  const Case cases[] = {
      {"kind 1, first side", 1, kArea, false, 2750.0f, 3750.0f},
      {"kind 1, other side", 1, 9, false, 2250.0f, 3250.0f},
      {"kind 2, first side", 2, kArea, false, 2750.0f, 3250.0f},
      {"kind 3, first side", 3, kArea, false, 2250.0f, 3250.0f},
      {"kind 4, other side", 4, 9, false, 2750.0f, 3250.0f},
      {"open cell: its centre", 0, kArea, false, 2500.0f, 3500.0f},
      {"split cell of the area: its centre", 5, kArea, true, 2500.0f, 3500.0f},
      {"blocked coarse cell: the next inner one", 0, kArea, true, 2625.0f, 3375.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleGridCell& cell = data_->grid[3 * 128 + 2];
    cell.kind = c.kind;
    // Only the first area changes per case; the second keeps the fixture's value.
    cell.routeNodes[0] = c.first;
    BlockedCoarse().clear();
    if (c.blockOne) BlockedCoarse() = {{9, 13}};
    const hxgl::S_VECTOR4 point = GridCellStandPoint(2, 3, kArea);
    EXPECT_FLOAT_EQ(point.x, c.x);
    EXPECT_FLOAT_EQ(point.z, c.z);
    EXPECT_FLOAT_EQ(point.w, 1.0f);
  }
  // Coarse (9, 13) lies in grid cell (2, 3), which the last case left at kind 0 with kArea first.
  EXPECT_TRUE(TestGridCellKindCoarse(9, 13, kArea));
  EXPECT_TRUE(TestGridCellKindCoarse(600, 600, kArea)) << "indices past the grid read cell 0";
  EXPECT_FALSE(TestGridCellKindCoarse(9, 13, 9));
}

TEST_F(MountWaypointsTest, HeadingsTurnByQuarterTurnsUntilOnePasses) {
  MountRecord& odd = Mount(3, 20500.0f, 20500.0f);
  MountStepOps ops{};
  // Every heading but west (-pi/2) is barred.
  ops.isRayBlocked = [](const hxgl::S_VECTOR4&, float angle, float) {
    // The angle must arrive wrapped: three quarter turns from 0 make 3pi/2, which passes here only
    // as -pi/2.
    return std::fabs(angle + hxgl::kHalfPi) > 1e-4f;
  };
  EXPECT_NEAR(ChooseMountHeading(odd, 0.0f, ops), -hxgl::kHalfPi, 1e-5f) << "odd: +pi/2 steps, three turns";
  MountRecord& even = Mount(4, 20500.0f, 20500.0f);
  EXPECT_NEAR(ChooseMountHeading(even, 0.0f, ops), -hxgl::kHalfPi, 1e-5f) << "even: -pi/2, one turn";
  EXPECT_FLOAT_EQ(ChooseMountHeading(even, -hxgl::kHalfPi, ops), -hxgl::kHalfPi) << "the wanted heading passes";

  // All barred: a random heading from one draw.
  ops.isRayBlocked = [](const hxgl::S_VECTOR4&, float, float) { return true; };
  SetRandomSeed(1234);
  // The unsigned product wraps at 32 bits and the upper half is kept: seed 1234 gives draw 3558, a
  // heading of about -2.80 within [-pi, pi).
  const uint32_t draw = (1234u * 1103515245u + 12345u) >> 16;
  const float expected = static_cast<float>(draw) * hxgl::kTwoPi / 65536.0f - hxgl::kPi;
  EXPECT_FLOAT_EQ(ChooseMountHeading(even, 0.0f, ops), expected);
  EXPECT_EQ(GetRandomSeed(), 1234u * 1103515245u + 12345u) << "one draw, after 7 turned tries";
}

}  // namespace
