// The battle grid's queries: which cell a position reads, which part of a
// split cell it lies in, and which base a cell gives one of its nodes.

#include "game/battle/mode/battle_grid_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/scoped_battle_data.h"

namespace {

constexpr float kGridNan = std::numeric_limits<float>::quiet_NaN();

BattleGridCell SplitCell(uint8_t kind) {
  BattleGridCell cell{};
  cell.routeNodes[0] = 9;  // the first route node: the cell's half
  cell.routeNodes[1] = 4;  // the second: the rest, or the whole cell
  cell.kind = kind;
  return cell;
}

TEST(BattleGridQueriesTest, APositionReadsItsPartOfASplitCell) {
  struct Case {
    const char* name;
    uint8_t kind;
    float x;
    float z;
    uint8_t node;
  };
  const Case cases[] = {
      {"kind 1 below the diagonal", 1, 5500.0f, 7499.0f, 4},
      {"kind 1 on the diagonal", 1, 5500.0f, 7500.0f, 9},
      {"kind 2 on x = z", 2, 5300.0f, 7300.0f, 9},
      {"kind 2 with x below z", 2, 5200.0f, 7300.0f, 4},
      {"kind 3 on the diagonal", 3, 5500.0f, 7500.0f, 4},
      {"kind 3 below it", 3, 5500.0f, 7499.0f, 9},
      {"kind 4 on x = z", 4, 5300.0f, 7300.0f, 4},
      {"kind 4 with x below z", 4, 5200.0f, 7300.0f, 9},
      {"kind 0 is whole", 0, 5999.0f, 7999.0f, 4},
      {"kind 5 without a surface probe", 5, 5999.0f, 7999.0f, 4},
      {"kind 6 is whole", 6, 5100.0f, 7900.0f, 4},
      {"a fraction is cut before the test", 1, 5500.9f, 7499.9f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TestGridCellAt(hxgl::S_VECTOR4{c.x, 0.0f, c.z, 1.0f}, SplitCell(c.kind)), c.node);
  }
}

TEST(BattleGridQueriesTest, PositionsOutsideTheWorldReadIndexZeroOfTheirAxis) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float x;
    float z;
    int32_t cell;
  };
  const Case cases[] = {
      {"inside", 5500.0f, 7500.0f, 7 * 128 + 5},
      {"the last cell", 127999.0f, 127999.0f, 127 * 128 + 127},
      {"x at the world's end", 128000.0f, 7500.0f, 7 * 128},
      {"negative z", 5500.0f, -1.0f, 5},
      {"huge x", 3.0e10f, 7500.0f, 7 * 128},
      {"not a number", kNan, kNan, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GridCellNumberAt(hxgl::S_VECTOR4{c.x, 0.0f, c.z, 1.0f}), c.cell);
  }
  // Split tests of such positions stay defined.
  EXPECT_EQ(TestGridCellAt(hxgl::S_VECTOR4{kNan, 0.0f, -3.0e10f, 1.0f}, SplitCell(1)), 4);
}

TEST(BattleGridQueriesTest, ACellGivesEachOfItsNodesABasePerSide) {
  BattleGridCell cell = SplitCell(1);
  // First route node (9): side 0 base 3, side 1 none; second route node
  // (4): side 0 base 11, side 1 base 2.
  cell.spread[0] = 3;
  cell.spread[1] = kBattleNoBase;
  cell.spread[2] = 11;
  cell.spread[3] = 2;
  struct Case {
    int32_t node;
    int32_t side;
    uint8_t base;
  };
  const Case cases[] = {{9, 0, 3}, {9, 1, 20}, {4, 0, 11}, {4, 1, 2}, {5, 0, 20}, {4, 2, 20},
                        {4, -1, 20}, {0, 0, 20}, {128, 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.node << "/" << c.side);
    EXPECT_EQ(GridCellBaseOf(cell, c.node, c.side), c.base);
  }
  // A cell that names one node twice gives it the second node's bases.
  cell.routeNodes[0] = 4;
  EXPECT_EQ(GridCellBaseOf(cell, 4, 0), 11);
  EXPECT_EQ(GridCellBaseOf(cell, 4, 1), 2);
}

// The route node under a position on the current block's grid: the part
// of the position's cell it lies in; no node without a block.
TEST(BattleGridQueriesTest, TheGridValueIsTheNodeOfThePartUnderThePosition) {
  ScopedBattleData battle;
  battle->grid[3 * kBattleGridSide + 2] = SplitCell(4);
  battle->grid[0] = SplitCell(0);
  struct Case {
    const char* name;
    float x;
    float z;
    int32_t node;
  };
  const Case cases[] = {
      {"the cell's half", 2600.0f, 3400.0f, 4},
      {"the rest", 2400.0f, 3600.0f, 9},
      {"outside the world reads cell 0", -5.0f, 200000.0f, 4},
      {"not a number reads cell 0", kGridNan, 0.0f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetGridCellInfluence(hxgl::S_VECTOR4{c.x, 0.0f, c.z, 1.0f}), c.node);
  }
  SetBattleDataBlock(nullptr);
  EXPECT_EQ(GetGridCellInfluence(hxgl::S_VECTOR4{2600.0f, 0.0f, 3400.0f, 1.0f}), kBattleNoRouteNode);
}

}  // namespace
