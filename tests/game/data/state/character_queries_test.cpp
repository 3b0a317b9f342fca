/*
 * Checks the queries that take a character id and look its record up in the global character
 * table. Each test starts with a program heap set up anew and a newly allocated table, writes
 * fields straight into one row, and then asks the query by id. The table's rows run from 0 to
 * 2359, so -1 and 2360 have no record and must give the query's fallback: 0, false or -1.
 */
#include "game/data/state/character_queries.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/character_record.h"

namespace {

class CharacterQueriesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kCharaQueryArenaBytes = 1024 * 1024;

  void SetUp() override {
    // Static, because the heap goes on handing out this memory after SetUp returns, and a megabyte
    // is a lot for a stack frame.
    alignas(16) static uint8_t arena[kCharaQueryArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kCharaQueryArenaBytes));
    ASSERT_TRUE(AllocateCharacterTable());
  }
  void TearDown() override { ReleaseCharacterTable(); }

  static CharacterRecord* Row(int32_t chara) { return GetCharacterRecord(GetCharacterTable(), chara); }
};

TEST_F(CharacterQueriesTest, SoldierClassFromTheClassFlags) {
  // With two class bits set the lower bit decides: 0x10 with 0x40 gives 1, not 3, and 0x80 with
  // 0x800 gives 4, not 5.
  struct Case {
    uint32_t flags;
    int32_t soldierClass;
  } const cases[] = {
      {0x0, 0},    {0x8, 0},     {0x10, 1},    {0x10 | 0x40, 1}, {0x20, 2}, {0x40, 3},
      {0x80, 4},   {0x800, 5},   {0x80 | 0x800, 4}, {0x1, 0},
  };
  for (const Case& c : cases) {
    Row(100)->flags = c.flags;
    EXPECT_EQ(GetCharaClassFromFlags(100), c.soldierClass) << std::hex << c.flags;
  }
  EXPECT_EQ(GetCharaClassFromFlags(2360), 0);
  EXPECT_EQ(GetCharaClassFromFlags(-1), 0);
}

TEST_F(CharacterQueriesTest, SpecialOfficers) {
  CharacterRecord* row = Row(200);
  row->officer = -1;
  row->flags = 0;
  EXPECT_FALSE(IsSpecialOfficerChara(200));
  row->officer = 2102;
  EXPECT_TRUE(IsSpecialOfficerChara(200));
  // One past the last officer, so the link no longer counts and the flags alone decide the checks
  // below.
  row->officer = 2103;
  EXPECT_FALSE(IsSpecialOfficerChara(200));
  row->flags = 0x1;
  EXPECT_TRUE(IsSpecialOfficerChara(200));
  row->flags = 0x20000000u;  // high flag 0x20
  EXPECT_TRUE(IsSpecialOfficerChara(200));
  EXPECT_FALSE(IsSpecialOfficerChara(2360));
}

}  // namespace

namespace {

TEST_F(CharacterQueriesTest, TheModelIndexOnlyWithinTheBodyModels) {
  struct Case {
    int16_t model;
    int32_t index;
  } const cases[] = {{0, 0}, {238, 238}, {239, -1}, {-1, -1}, {150, 150}};
  for (const Case& c : cases) {
    Row(40)->model = c.model;
    EXPECT_EQ(GetCharacterModelIndex(40), c.index) << c.model;
  }
  EXPECT_EQ(GetCharacterModelIndex(2360), -1) << "no record";
  EXPECT_EQ(GetCharacterModelIndex(-1), -1);
}

}  // namespace

namespace {

TEST_F(CharacterQueriesTest, SpecialCharacterKinds) {
  struct Case {
    int16_t kind;
    bool special;
  } const cases[] = {
      {123, true},  {126, true},  {127, true},  {128, true},  {130, true},  {0, false},  {122, false},
      {124, false}, {125, false}, {129, false}, {131, false}, {-1, false}, {2917, false},
  };
  for (const Case& c : cases) {
    Row(2359)->kind = c.kind;
    EXPECT_EQ(IsCharacterKindSpecial(2359), c.special) << c.kind;
  }
  // Ids without a record read nothing, whatever the table holds.
  EXPECT_FALSE(IsCharacterKindSpecial(2360));
  EXPECT_FALSE(IsCharacterKindSpecial(-1));
  // Id 0 is in range, so the missing table alone makes the answer false. TearDown releases once
  // more after this.
  ReleaseCharacterTable();
  EXPECT_FALSE(IsCharacterKindSpecial(0)) << "no table";
}

}  // namespace
