/*
 * Checks the routines that turn raw set-up data into the battle's own records: placement rows,
 * area layout bytes, nine-value slot settings and each side's header pairs. The tests build an
 * input, run the copy, and look both at what changed and at what had to stay as it was. The slot
 * and side tests also use shared tables that outlive a single call, so they set up a program heap,
 * create the table or singleton, copy, and then release it.
 */
#include "game/battle/mode/battle_record_copies.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Kinds 0 and 1 are scaled: coordinates are multiplied by 100 and held to 0 through 127999, so
// 1280 gives 127999 and -3 gives 0. Directions count 45-degree steps, are clamped, then wrapped,
// so 5 makes 225 and ends as -135. Kind 2 passes through unchanged.
TEST(BattleRecordCopiesTest, PlacementRowsScalePlacedKindsOnly) {
  struct Case {
    int32_t kind, x, z, direction;
    int32_t wantX, wantZ, wantDirection;
  } cases[] = {
      {0, 1280, 5, 5, 127999, 500, -135},
      {1, -3, 0, 4, 0, 0, 180},
      {1, 10, 10, 9, 1000, 1000, 0},  // 405 degrees clamps to 360, i.e. 0
      {0, 0, 0, -1, 0, 0, 0},
      {2, 1280, 5, 5, 1280, 5, 5},
  };
  for (const Case& c : cases) {
    int32_t row[kPlacementRowValues] = {};
    row[0] = 77;
    row[kPlacementRowKind] = c.kind;
    row[kPlacementRowX] = c.x;
    row[kPlacementRowZ] = c.z;
    row[kPlacementRowDirection] = c.direction;
    PlacementRecord record{};
    ConvertPlacementRow(row, &record);
    EXPECT_EQ(record.values[kPlacementRowX], c.wantX);
    EXPECT_EQ(record.values[kPlacementRowZ], c.wantZ);
    EXPECT_EQ(record.values[kPlacementRowDirection], c.wantDirection);
    // State, index and id are filled alike for scaled and unscaled kinds; the id is the row's
    // first value.
    EXPECT_EQ(record.state, 2);
    EXPECT_EQ(record.index, -1);
    EXPECT_EQ(record.id, 77);
  }
  int32_t rows[kPlacementRows][kPlacementRowValues] = {};
  rows[15][0] = 9;
  rows[15][kPlacementRowKind] = 3;
  ConvertRowsToPlacementTable(rows);
  EXPECT_EQ(GetPlacementTable()[15].id, 9);
}

TEST(BattleRecordCopiesTest, LayoutBytesBecomeTheAreaCodes) {
  auto block = std::make_unique<BattleDataBlock>();
  ConstructBattleData(block.get());
  block->areas[3].base = 7;
  block->areas[3].bytes[1] = 9;
  uint8_t layout[24];
  // The values 1 to 24 are distinct and nonzero, so area 3 holds 4 only if it took the byte at its
  // own index.
  for (int32_t i = 0; i < 24; ++i) layout[i] = static_cast<uint8_t>(i + 1);
  SetByteEntriesFromLayout(block.get(), layout);
  EXPECT_EQ(block->areas[3].code, 4);
  EXPECT_EQ(block->areas[3].base, 7);
  EXPECT_EQ(block->areas[3].bytes[1], 0);
}

class SlotSettingCopyTest : public ProgramHeapArenaTest {};

// Only the first three values are range-checked, each against its own limits: -1 passes as a none
// value, while -2 is refused. A refused value does not stop the copy, so the other values still
// arrive and the result is still true.
TEST_F(SlotSettingCopyTest, CopiesCheckedValuesOnly) {
  ASSERT_TRUE(AllocateBattlePurposeTable());
  GetBattlePurposeRecord(GetBattlePurposeTable(), 7)->words[1] = 2;
  struct Case {
    int32_t source[9];
    int32_t want[9];
  } cases[] = {
      // In range: copied; purpose 7 has kind 2, so value 5 takes value 4.
      {{7, 2, 2102, 3, 44, 55, 6, 7, 8}, {7, 2, 2102, 3, 44, 44, 6, 7, 8}},
      // Out of range: the destination keeps its own id, mode and officer.
      {{100, 3, 2103, 3, 44, 55, 6, 7, 8}, {1, 1, 1, 3, 44, 55, 6, 7, 8}},
      {{-1, -1, -1, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, 0, 0, 0, 0, 0, 0}},
      {{-2, -2, -2, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t destination[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_TRUE(CopyCheckedSlotSetting(c.source, destination));
    for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(destination[k], c.want[k]) << k;
  }
  EXPECT_FALSE(CopyCheckedSlotSetting(nullptr, cases[0].want));
  ReleaseBattlePurposeTable();
}

// Each side takes its own header's six values, pair by pair in order; a
// battle without a set-up keeps the values it has.
TEST(BattleRecordCopiesTest, SetupSidePairsComeFromEachSidesHeaderInOrder) {
  ScopedProgramHeap heap(64 * 1024);
  ASSERT_TRUE(heap.ok());
  auto block = std::make_unique<BattleDataBlock>();
  ConstructBattleData(block.get());
  // Drops any set-up left by earlier code, so the first copy meets none and the -1 from
  // construction must survive.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  CopySetupSidePairs(block.get());
  EXPECT_EQ(block->sides[0].setupValues[0], -1) << "no set-up: nothing copied";

  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  for (int32_t s = 0; s < 2; ++s) {
    for (int32_t i = 0; i < 6; ++i) {
      GetBattleSetup()->sides[s].header.idPairs[i / 2][i % 2] = static_cast<int16_t>(100 * (s + 1) + i);
    }
  }
  // A negative in the last place (i = 5 is pair 2, second value) shows that the sign survives
  // widening from 16 bits.
  GetBattleSetup()->sides[1].header.idPairs[2][1] = -300;
  CopySetupSidePairs(block.get());
  for (int32_t s = 0; s < 2; ++s) {
    for (int32_t i = 0; i < 6; ++i) {
      const int32_t want = s == 1 && i == 5 ? -300 : 100 * (s + 1) + i;
      EXPECT_EQ(block->sides[s].setupValues[i], want) << s << " " << i;
    }
  }
  CopySetupSidePairs(nullptr);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

}  // namespace
