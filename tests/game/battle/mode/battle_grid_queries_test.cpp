// The battle grid's queries: which cell a position reads, which part of a
// split cell it lies in (by diagonal or by a surface under it), the cell's
// two nodes and split, the coarse-cell test, the gate tests around a cell,
// and which base a cell gives one of its nodes.

#include "game/battle/mode/battle_grid_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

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
      {"kind 5 outside surface mode", 5, 5999.0f, 7999.0f, 4},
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

// ----------------------------------------------- surface-split cells (kind 5)

// A stage whose only walkable surface lies over x of 5,000 and more (a
// deck), seen through the game-mode services; the height each probe came
// from is kept.
class GridSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probes_.clear();
    services_->collisionHitGroupAt = [](const hxgl::S_VECTOR4* point) {
      probes_.push_back(point->y);
      return point->x >= 5000.0f ? 7 : -1;
    };
    saved_ = GetGameModeState()->flagsA.load();
  }
  void TearDown() override { GetGameModeState()->flagsA.store(saved_); }
  static void SetSurfaceMode(bool on) {
    GameModeState* state = GetGameModeState();
    state->flagsA.store(on ? state->flagsA.load() | 0x10000u : state->flagsA.load() & ~0x10000u);
  }
  static inline std::vector<float> probes_;
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services_;
  ScopedBattleData battle_;
  uint32_t saved_ = 0;
};

TEST_F(GridSurfaceTest, ASurfaceSplitCellGivesTheSurfaceToByteZeroOnlyInSurfaceMode) {
  const BattleGridCell cell = SplitCell(5);
  const hxgl::S_VECTOR4 onDeck{5500.0f, 120.0f, 7500.0f, 1.0f};
  const hxgl::S_VECTOR4 offDeck{4500.0f, 120.0f, 7500.0f, 1.0f};
  SetSurfaceMode(false);
  EXPECT_FALSE(HasCollisionSurfaceAt(onDeck));
  EXPECT_EQ(TestGridCellAt(onDeck, cell), 4) << "without the mode nothing is probed";
  EXPECT_TRUE(probes_.empty());
  SetSurfaceMode(true);
  EXPECT_TRUE(HasCollisionSurfaceAt(onDeck));
  EXPECT_EQ(TestGridCellAt(onDeck, cell), 9) << "over the surface: byte 0";
  EXPECT_EQ(TestGridCellAt(offDeck, cell), 4) << "no surface under it: byte 1";
  ASSERT_FALSE(probes_.empty());
  EXPECT_EQ(probes_.back(), 120.0f) << "probed at the position's own height";
  // Other kinds never probe.
  probes_.clear();
  EXPECT_EQ(TestGridCellAt(onDeck, SplitCell(1)), 9);
  EXPECT_EQ(TestGridCellAt(onDeck, SplitCell(6)), 4);
  EXPECT_TRUE(probes_.empty());
}

TEST_F(GridSurfaceTest, PointAndOptionalQueriesProbeFromAbove) {
  SetSurfaceMode(true);
  battle_->grid[7 * kBattleGridSide + 5] = SplitCell(5);
  battle_->grid[7 * kBattleGridSide + 4] = SplitCell(5);
  const hxgl::S_VECTOR4 onDeck{5500.0f, 0.0f, 7500.0f, 1.0f};
  EXPECT_EQ(TestGridCellAtPoint(onDeck), 9);
  EXPECT_EQ(probes_.back(), kGridProbeHeight);
  EXPECT_EQ(TestGridCellAtPoint(hxgl::S_VECTOR4{4500.0f, 0.0f, 7500.0f, 1.0f}), 4);
  // The optional test: without the test byte 1 and no probe.
  probes_.clear();
  EXPECT_EQ(TestGridCellAtOptional(onDeck, SplitCell(5), false), 4);
  EXPECT_TRUE(probes_.empty());
  EXPECT_EQ(TestGridCellAtOptional(onDeck, SplitCell(5), true), 9);
  EXPECT_EQ(probes_.back(), kGridProbeHeight);
  SetBattleDataBlock(nullptr);
  EXPECT_EQ(TestGridCellAtPoint(onDeck), kBattleNoRouteNode);
}

TEST_F(GridSurfaceTest, SplitInfoTellsTheKindAndThePartOnlyInsideTheWorld) {
  SetSurfaceMode(true);
  battle_->grid[7 * kBattleGridSide + 5] = SplitCell(5);
  battle_->grid[7 * kBattleGridSide + 2] = SplitCell(1);
  struct Case {
    const char* name;
    hxgl::S_VECTOR4 position;
    bool result;
    bool kind5;
    bool second;
  };
  const Case cases[] = {
      {"over the surface", {5500.0f, 10.0f, 7500.0f, 1.0f}, true, true, false},
      {"a diagonal cell, byte 1's half", {2100.0f, 0.0f, 7100.0f, 1.0f}, true, false, true},
      {"a diagonal cell, byte 0's half", {2900.0f, 0.0f, 7900.0f, 1.0f}, true, false, false},
      {"below the ground", {5500.0f, -1.0f, 7500.0f, 1.0f}, false, true, true},
      {"past the world's end", {128000.0f, 0.0f, 7500.0f, 1.0f}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Untouched outputs keep the opposite of what a write would give.
    bool kind5 = !c.kind5;
    bool second = !c.second;
    EXPECT_EQ(GetGridCellSplitInfo(c.position, &kind5, &second), c.result);
    if (c.result) {
      EXPECT_EQ(kind5, c.kind5);
      EXPECT_EQ(second, c.second);
    } else {
      EXPECT_EQ(kind5, !c.kind5);
      EXPECT_EQ(second, !c.second);
    }
  }
  // Either output may be absent.
  bool kind5 = false;
  EXPECT_TRUE(GetGridCellSplitInfo(hxgl::S_VECTOR4{5500.0f, 0.0f, 7500.0f, 1.0f}, &kind5, nullptr));
  EXPECT_TRUE(kind5);
  EXPECT_TRUE(GetGridCellSplitInfo(hxgl::S_VECTOR4{5500.0f, 0.0f, 7500.0f, 1.0f}, nullptr, nullptr));
}

// ------------------------------------------------- a cell's nodes and cells

TEST(BattleGridQueriesTest, ACellsKindsAndCoarseCellsReadTheCellOfTheirIndexes) {
  ScopedBattleData battle;
  BattleRouteMap(battle.get()).Cell(3, 5, 9, 4);
  BattleRouteMap(battle.get()).Cell(127, 127, 11, 12);
  BattleRouteMap(battle.get()).Cell(0, 127, 13, 14);
  BattleRouteMap(battle.get()).Cell(0, 0, 15, 16);
  int32_t byte1 = -1;
  int32_t byte0 = -1;
  GetGridCellKinds(3, 5, &byte1, &byte0);
  EXPECT_EQ(byte1, 4);
  EXPECT_EQ(byte0, 9);
  GetGridCellKinds(128, -1, &byte1, &byte0);
  EXPECT_EQ(byte1, 16) << "indexes past the grid read cell (0, 0)";
  EXPECT_EQ(byte0, 15);
  struct Case {
    int32_t c;
    int32_t r;
    int32_t node;
    bool named;
  };
  const Case cases[] = {
      {12, 20, 4, true},     {15, 23, 9, true},  {16, 20, 4, false},  // x index 4 is another cell
      {511, 511, 12, true},  {511, 511, 11, true},
      {512, 511, 14, true},  // c = 512 reads x index 0
      {512, 511, 12, false}, {-4, 0, 16, true},  // a wrapped negative index reads 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c << "," << c.r << " node " << c.node);
    EXPECT_EQ(TestGridCellKindCoarse(c.c, c.r, c.node), c.named);
  }
  int32_t x = -1;
  int32_t z = -1;
  WorldToGridCell(hxgl::S_VECTOR4{5999.0f, 0.0f, 127999.0f, 1.0f}, &x, &z);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(z, 127);
  // Off the field the indices are not folded: the caller tells them from
  // cells on it. Truncation toward zero keeps -0.5 in column 0.
  WorldToGridCell(hxgl::S_VECTOR4{-1.0f, 0.0f, 128000.0f, 1.0f}, &x, &z);
  EXPECT_EQ(x, 4294967);
  EXPECT_EQ(z, 128);
  WorldToGridCell(hxgl::S_VECTOR4{-0.5f, 0.0f, 999.9f, 1.0f}, &x, &z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 0);
  WorldToGridCell(hxgl::S_VECTOR4{127999.9f, 0.0f, 1000.0f, 1.0f}, &x, &z);
  EXPECT_EQ(x, 127);
  EXPECT_EQ(z, 1);
  int32_t pair[2] = {-1, -1};
  const float off[4] = {-1.0f, 0.0f, 5000.0f, 1.0f};
  WorldToGridCellPair(pair, off);
  EXPECT_EQ(pair[0], 4294967);
  EXPECT_EQ(pair[1], 5);
  SetBattleDataBlock(nullptr);
  GetGridCellKinds(3, 5, &byte1, &byte0);
  EXPECT_EQ(byte1, 0);
  EXPECT_EQ(byte0, 0);
  EXPECT_FALSE(TestGridCellKindCoarse(12, 20, 4));
}

// Node 20's gate record (zone 2) is active with a hostile level; node 21's
// (zone 3) is active with level 3 (none); node 22's zone byte 5 names no
// record.
TEST(BattleGridQueriesTest, AClosedGateBlocksTheCellsThatNameItsNodeButTheExcusedOne) {
  ScopedBattleData battle;
  battle->routeZones[2].active = 1;
  battle->routeZones[2].value = 1;
  battle->routeZones[3].active = 1;
  battle->routeZones[3].value = 3;
  battle->routeNodes[20].zone = 2;
  battle->routeNodes[21].zone = 3;
  battle->routeNodes[22].zone = 5;
  battle->routeNodes[23].zone = 2;
  EXPECT_TRUE(IsRouteNodeGateClosed(20));
  EXPECT_FALSE(IsRouteNodeGateClosed(21));
  EXPECT_FALSE(IsRouteNodeGateClosed(22));
  battle->routeZones[2].active = 0;
  EXPECT_FALSE(IsRouteNodeGateClosed(20)) << "an inactive record closes nothing";
  battle->routeZones[2].active = 1;
  struct Case {
    const char* name;
    int32_t byte0;
    int32_t byte1;
    int32_t node;
    bool blocked;
  };
  const Case cases[] = {
      {"byte 1 closed", 21, 20, 128, true},
      {"byte 0 closed", 20, 21, 128, true},
      {"the excused node", 21, 20, 20, false},
      {"excused on byte 0", 20, 21, 20, false},
      {"both closed, one excused", 23, 20, 20, true},
      {"one node named twice, excused", 20, 20, 20, false},
      {"no closed gate", 21, 22, 128, false},
      {"node 0 is no node", 0, 0, 128, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleRouteMap(battle.get()).Cell(40, 41, c.byte0, c.byte1);
    EXPECT_EQ(IsGridCellRegionBlocked(40, 41, c.node), c.blocked);
  }
  battle->routeNodes[0].zone = 2;
  BattleRouteMap(battle.get()).Cell(0, 0, 0, 0);
  EXPECT_FALSE(IsGridCellRegionBlocked(0, 0, 128)) << "node 0 is never a cell's node";
  BattleRouteMap(battle.get()).Cell(0, 0, 21, 20);
  EXPECT_TRUE(IsGridCellRegionBlocked(-1, 300, 128)) << "indexes past the grid read cell (0, 0)";
  SetBattleDataBlock(nullptr);
  EXPECT_FALSE(IsGridCellRegionBlocked(0, 0, 128));
  EXPECT_FALSE(IsRouteNodeGateClosed(20));
}

}  // namespace
