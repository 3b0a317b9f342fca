/*
 * Checks how body shapes and head parts in the edit table become per-bone scales, and which pose
 * block receives them. The fixture fills the table with easily recognised numbers: a scale of 2, 3
 * or 4 shows that shape 2 was applied, a scale of 1 that the bone was reset or kept neutral.
 * PoseCharaModel picks its target block from its arguments and the cache, while PoseCountedModel
 * works on cached entries and reports whether it found one. The heap, edit table and id cache are
 * shared by the process, so SetUp and TearDown put them back around each test.
 */
#include "game/app/chara_posing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/memory/program_heap.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_unit_models.h"
#include "tests/support/scoped_battle_data.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/appearance/counted_id_table.h"

namespace {

// Empties the entries without counting references down, whatever a test left behind. The pose
// blocks are not touched, so a freed entry can still hold old scales.
void FreePosingCache() {
  for (auto& list : GetCountedIdTable()->lists) {
    for (CountedIdEntry& entry : list) {
      entry.id = -1;
      entry.inUse = 0;
      entry.count = 0;
    }
  }
}

uint8_t* RawBytes(void* record) { return static_cast<uint8_t*>(record); }

// The edit table with body shape 2 scaling every bone (2, 3, 4) and moving
// bone 5 by (0, 1, 0); every proportion end and size record 1. Soldier 3
// and officer 6 use that shape at neutral proportions.
class CharaPosingTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 2u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(CreateEditTable());
    FreePosingCache();
    GetGameModeState()->flagsA.store(0);
    CAllEditBodyShapeData* data = GetEditBodyShapeData();
    ASSERT_NE(data, nullptr);
    for (auto& row : data->shape[2].rows) {
      std::fill(std::begin(row), std::end(row), 0.0f);
      row[0] = 2.0f;
      row[1] = 3.0f;
      row[2] = 4.0f;
    }
    // Columns 0 to 2 of a row are the scale and column 4 is the y part of the move.
    data->shape[2].rows[5][4] = 1.0f;
    for (auto& size : data->size) {
      for (auto& row : size.rows) std::fill(std::begin(row), std::end(row), 1.0f);
    }
    for (auto& row : data->partsSize.rows) std::fill(std::begin(row), std::end(row), 1.0f);
    for (auto& row : data->extra) {
      std::fill(std::begin(row), std::end(row), 0.0f);
      row[0] = row[1] = row[2] = 1.0f;
    }
    // The two tens are the neutral proportions and the last byte, record byte 9, is the body
    // shape. An officer keeps the same values in bytes 98, 99 and 15.
    const uint8_t soldier[8] = {0, 10, 10, 0, 0, 0, 0, 2};  // bytes 2..9
    std::memcpy(RawBytes(GetEditTableSoldier(3)) + 2, soldier, sizeof soldier);
    uint8_t* officer = RawBytes(GetEditTableOfficer(6));
    officer[15] = 2;
    officer[98] = officer[99] = 10;
  }
  void TearDown() override {
    DestroyEditSystems();
    FreePosingCache();
    GetGameModeState()->flagsA.store(0);
  }
};

TEST_F(CharaPosingTest, ASoldierCachedAtTheSceneStartIsPosed) {
  ScopedBattleData battle;
  battle.SetUnits(0, 3, -1, -1, -1);
  PreloadEditUnitModels(GetCountedIdTable());
  const CharaPoseBlock* pose = GetCountedIdPose(kCountedIdSoldiers, GetCountedIdTable(), 3);
  // An uncached pose lands in the first block, so a different address shows that soldier 3 has an
  // entry of its own.
  ASSERT_NE(pose, &GetCountedIdTable()->lists[kCountedIdSoldiers][0].pose);  // 40 holds the first entry
  EXPECT_FLOAT_EQ(pose->scale[40][0], 2.0f);
  EXPECT_FLOAT_EQ(pose->scale[40][2], 4.0f);
  EXPECT_EQ(pose->scale[40][3], 1.0f);
  EXPECT_EQ(pose->moved[5], 1);
  EXPECT_EQ(pose->moved[4], 0);
}

TEST_F(CharaPosingTest, PosingGoesToTheGivenBlockTheCachedOneOrTheListsFirst) {
  CountedIdTable* table = GetCountedIdTable();
  // Officer 9 goes in first to take entry 0. Officer 6 then sits in entry 1, which lets the test
  // tell the cached block from the first one.
  ASSERT_TRUE(AddCountedId(9, table, kCountedIdOfficers));
  ASSERT_TRUE(AddCountedId(6, table, kCountedIdOfficers));
  CharaPoseBlock* first = &table->lists[kCountedIdOfficers][0].pose;
  CharaPoseBlock* cached = &table->lists[kCountedIdOfficers][1].pose;

  PoseCharaModel(table, kCharaPoseKindOfficer, 6, nullptr);
  EXPECT_FLOAT_EQ(cached->scale[0][1], 3.0f);
  EXPECT_EQ(first->scale[0][1], 1.0f);

  // Not cached: the list's first block is overwritten.
  PoseCharaModel(table, kCharaPoseKindOfficer, 7, nullptr);
  // Officer 7's empty record takes body shape 0, whose rows are zero.
  EXPECT_EQ(first->scale[0][0], 0.0f);
  EXPECT_EQ(first->scale[0][3], 1.0f);
  // Soldier 3 is not cached either, and the fallback is the first block of the soldiers' list, not
  // of the officers' list used above.
  PoseCharaModel(table, kCharaPoseKindSoldier, 3, nullptr);
  EXPECT_FLOAT_EQ(table->lists[kCountedIdSoldiers][0].pose.scale[0][0], 2.0f);

  // A given block needs no table.
  CharaPoseBlock own{};
  PoseEditOfficerInto(&own, 6, nullptr);
  EXPECT_FLOAT_EQ(own.scale[100][2], 4.0f);
  PoseCharaModel(nullptr, kCharaPoseKindSoldier, 3, &own);
  EXPECT_FLOAT_EQ(own.scale[100][2], 4.0f);

  // Another kind, or a record that does not exist, only resets.
  PoseCharaModel(table, 2, 6, &own);
  EXPECT_EQ(own.scale[100][2], 1.0f);
  // A value that neither a reset nor shape 2 gives, so the 1.0 below proves that the block was
  // written.
  own.scale[0][0] = 5.0f;
  PoseCharaModel(table, kCharaPoseKindOfficer, 1200, &own);
  EXPECT_EQ(own.scale[0][0], 1.0f);
  PoseCharaModel(table, kCharaPoseKindSoldier, 100, &own);
  EXPECT_EQ(own.scale[0][0], 1.0f);
  // Nothing is checked afterwards; the call only has to return for a negative number.
  PoseCharaModel(table, kCharaPoseKindSoldier, -1, nullptr);  // the first block
}

TEST_F(CharaPosingTest, TheHeadOfTheOfficerWithTheSameNumberDecides) {
  // Officer 3 wears part 5 number 4, whose male cell has the neutral-head
  // bit; soldier 3 reads that officer record too.
  GetEditTableOfficer(3)->data.appearanceWords[5] = 4;
  uint8_t* cells = reinterpret_cast<uint8_t*>(GetEditTable()->block.partCells);
  // Part 5's cells start at byte 10720 and take 16 bytes each, so number 4 starts at 10784 and its
  // flag byte is 10798.
  cells[10720 + 16 * 4 + 14] = 0x10;
  EXPECT_TRUE(IsHeadFixedByPart5(3));
  EXPECT_FALSE(IsHeadFixedByPart0(3));
  EXPECT_FALSE(IsHeadFixedByPart5(2));
  EXPECT_FALSE(IsHeadFixedByPart5(1200));
  CharaPoseBlock pose{};
  PoseCharaModel(nullptr, kCharaPoseKindSoldier, 3, &pose);
  // These bones stay at scale 1 with a fourth component of 0, where a normally posed bone has 1.
  // Bone 62 is outside the group and still takes the 2.0 of the shape.
  for (int32_t bone : {12, 59, 60, 61}) {
    EXPECT_EQ(pose.scale[bone][0], 1.0f) << bone;
    EXPECT_EQ(pose.scale[bone][3], 0.0f) << bone;
  }
  EXPECT_FLOAT_EQ(pose.scale[62][0], 2.0f);
}

TEST_F(CharaPosingTest, OnlyACachedModelIsPosedByNumber) {
  CountedIdTable* table = GetCountedIdTable();
  // A marker value: unlike PoseCharaModel, PoseCountedModel must not fall back to the first block
  // when the model is not cached.
  table->lists[kCountedIdSoldiers][0].pose.scale[0][0] = 7.0f;
  EXPECT_FALSE(PoseCountedModel(3, table, kCountedIdSoldiers));
  EXPECT_EQ(table->lists[kCountedIdSoldiers][0].pose.scale[0][0], 7.0f);  // untouched
  ASSERT_TRUE(AddCountedId(3, table, kCountedIdSoldiers));
  // Adding a cached id again raises its count, so two releases are needed before the entry is
  // free.
  ASSERT_TRUE(AddCountedId(3, table, kCountedIdSoldiers));  // a second viewer
  EXPECT_TRUE(PoseCountedModel(3, table, kCountedIdSoldiers));
  EXPECT_FLOAT_EQ(table->lists[kCountedIdSoldiers][0].pose.scale[0][0], 2.0f);
  // One release leaves the model cached; the second frees it.
  ReleaseCountedId(3, table, kCountedIdSoldiers);
  EXPECT_TRUE(PoseCountedModel(3, table, kCountedIdSoldiers));
  ReleaseCountedId(3, table, kCountedIdSoldiers);
  EXPECT_FALSE(PoseCountedModel(3, table, kCountedIdSoldiers));
  EXPECT_FALSE(PoseCountedModel(3, table, 3));
  EXPECT_FALSE(PoseCountedModel(3, nullptr, kCountedIdSoldiers));

  // A horse goes through the horse tables.
  RawBytes(GetEditTableHorse(8))[16] = 4;
  ASSERT_TRUE(AddCountedId(8, table, kCountedIdHorses));
  EXPECT_TRUE(PoseCountedModel(8, table, kCountedIdHorses));
  // The fixture's body shape data holds no 1.25, so this scale cannot come from the tables used
  // for soldiers and officers.
  EXPECT_FLOAT_EQ(GetCountedIdPose(kCountedIdHorses, table, 8)->scale[3][1], 1.25f);
  EXPECT_FLOAT_EQ(GetCountedIdSlot(kCountedIdHorses, table, 8)[3][1], 1.25f);
}

}  // namespace
