// The stage's areas given to the grid cells and the bases: a cell takes
// the area entry of either of its codes, unused entries give nothing, and
// the first base in index order wins an area while the others lose theirs.

#include "game/battle/scene/battle_request_setup.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_battle_data.h"

namespace {

void PlaceBase(BattleDataBlock* block, int32_t b, uint8_t area, bool inWorld) {
  BattleBaseRecord& base = block->bases[b];
  base.position[0] = base.position[2] = inWorld ? 4000.0f : kBattleRecordWorldExtent;
  base.position[1] = 0.0f;
  base.area = area;
}

TEST(BattleRequestSetupTest, CellsTakeTheAreaEntryOfEitherCode) {
  ScopedBattleData block;
  block->areas[2].code = 7;
  block->areas[5].code = 9;
  block->areas[6].code = 0x80 | 7;  // unused: gives no cell
  block->grid[10].routeNodes[0] = 7;
  block->grid[11].routeNodes[1] = 9;
  block->grid[12].routeNodes[0] = 7;
  block->grid[12].routeNodes[1] = 9;  // both: the later entry wins
  block->grid[13].routeNodes[0] = 8;
  AssignAreaCells(block.get());
  EXPECT_EQ(block->grid[10].value, 2);
  EXPECT_EQ(block->grid[11].value, 5);
  EXPECT_EQ(block->grid[12].value, 5);
  EXPECT_EQ(block->grid[13].value, kBattleAreas);
  EXPECT_EQ(block->grid[0].value, kBattleAreas);
  AssignAreaCells(nullptr);
}

TEST(BattleRequestSetupTest, TheFirstBaseInIndexOrderWinsItsArea) {
  ScopedBattleData block;
  block->areas[3].code = 4;
  block->areas[8].code = 0x80;  // unused
  struct Case {
    int32_t base;
    uint8_t area;
    bool inWorld;
    uint8_t expectedArea;
  };
  const Case cases[] = {
      {1, 3, true, 3},             // claims entry 3
      {4, 3, true, kBattleAreas},  // entry 3 is taken: none
      {5, 8, true, kBattleAreas},  // an unused entry: none
      {6, 3, false, 3},            // outside the world: kept, claims nothing
      {7, kBattleAreas, true, kBattleAreas},
  };
  for (const Case& c : cases) PlaceBase(block.get(), c.base, c.area, c.inWorld);
  ClaimAreaBases(block.get());
  for (const Case& c : cases) EXPECT_EQ(block->bases[c.base].area, c.expectedArea) << "base " << c.base;
  EXPECT_EQ(block->areas[3].base, 1);
  EXPECT_EQ(block->areas[8].base, kBattleNoBase);
  ClaimAreaBases(nullptr);
}

}  // namespace
