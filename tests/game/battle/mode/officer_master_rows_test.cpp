// The battle's row queries over the officer master table: officer id
// ranges, type codes, kind words and flag bits, with rows and stored
// values out of range.

#include "game/battle/mode/officer_master_rows.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/character_record.h"
#include "tests/support/character_table_fixture.h"

namespace {

// The queries take only a row number and look it up in the current character table, so a test
// writes fields through Row and then asks by number. Row resets the index word alone; other fields
// keep what an earlier line of the test stored.
class OfficerMasterRowsTest : public CharacterTableFixture {
 protected:
  // Row `row` as a load leaves it: its own index, then the fields given.
  static CharacterRecord* Row(int32_t row) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
    record->index = row;
    return record;
  }
};

TEST_F(OfficerMasterRowsTest, OfficerIdRanges) {
  struct Case {
    int16_t officer;
    bool officerRow;
    bool playable;
    bool low;
  };
  // The cases sit on both sides of each limit: an officer id is 0..2102, a low one 0..99, and a
  // playable one 100..837 or 2053..2102. Ids 838 and 2052 are the ends of the gap that holds
  // officers who are not playable.
  const Case cases[] = {
      {-1, false, false, false},  {0, true, false, true},     {99, true, false, true},
      {100, true, true, false},   {837, true, true, false},   {838, true, false, false},
      {2052, true, false, false}, {2053, true, true, false},  {2102, true, true, false},
      {2103, false, false, false}, {-300, false, false, false},
  };
  for (const Case& c : cases) {
    Row(10)->officer = c.officer;
    EXPECT_EQ(IsOfficerRow(10), c.officerRow) << c.officer;
    EXPECT_EQ(IsOfficerRowB(10), c.officerRow) << c.officer;
    EXPECT_EQ(IsPlayableOfficerRow(10), c.playable) << c.officer;
    EXPECT_EQ(IsLowOfficerIdRow(10), c.low) << c.officer;
    EXPECT_EQ(GetCharacterOfficerIndex(10), c.officerRow ? c.officer : -1) << c.officer;
  }
}

TEST_F(OfficerMasterRowsTest, RowsOutOfRangeAnswerNone) {
  // Row 2359 is the last row, which makes 2360 the first one outside. It answers true here, so the
  // false after the release below comes from the missing table.
  Row(2359)->officer = 5;
  EXPECT_TRUE(IsOfficerRow(2359));
  for (int32_t row : {-1, 2360, 100000}) {
    EXPECT_FALSE(IsOfficerRow(row)) << row;
    EXPECT_FALSE(IsMasterRowKind2050(row)) << row;
    EXPECT_FALSE(IsOfficerRowFlag7(row)) << row;
    EXPECT_EQ(GetCharacterOfficerIndex(row), -1) << row;
    EXPECT_EQ(GetMasterRowPersonId(row), -1) << row;
    EXPECT_EQ(GetMasterRowByte54(row), -1) << row;
  }
  // Without a table every row reads as none.
  ReleaseCharacterTable();
  EXPECT_FALSE(IsOfficerRow(2359));
  EXPECT_EQ(GetMasterRowByte53(2359), -1);
}

TEST_F(OfficerMasterRowsTest, ValueGettersReportOnlyValidValues) {
  CharacterRecord* row = Row(3);
  // These are the largest values reported: 2269 for the person, 23 and 49 for the bytes. One more,
  // or a negative value, reads as -1. The getters named Byte53 and Byte54 read the fields byte31
  // and byte32.
  row->person = 2269;
  row->byte31 = 23;
  row->byte32 = 49;
  EXPECT_EQ(GetMasterRowPersonId(3), 2269);
  EXPECT_EQ(GetMasterRowByte53(3), 23);
  EXPECT_EQ(GetMasterRowByte54(3), 49);
  row->person = 2270;
  row->byte31 = 24;
  row->byte32 = -1;
  EXPECT_EQ(GetMasterRowPersonId(3), -1);
  EXPECT_EQ(GetMasterRowByte53(3), -1);
  EXPECT_EQ(GetMasterRowByte54(3), -1);
}

TEST_F(OfficerMasterRowsTest, TypeCodes) {
  struct Case {
    int16_t code;
    bool type16;
    bool type189;
    bool arms;   // 184..197
    bool beast;  // 198..204, 208..217
  };
  // Code 189 counts both as its own type and as one of 184..197. The second range has a hole, so
  // 204 and 208 are in it but 205 and 207 are not.
  const Case cases[] = {
      {16, true, false, false, false},   {189, false, true, true, false}, {183, false, false, false, false},
      {184, false, false, true, false},  {197, false, false, true, false}, {198, false, false, false, true},
      {204, false, false, false, true},  {205, false, false, false, false}, {207, false, false, false, false},
      {208, false, false, false, true},  {217, false, false, false, true}, {218, false, false, false, false},
      {300, false, false, false, false}, {-1, false, false, false, false},
  };
  for (const Case& c : cases) {
    Row(7)->typeCode = c.code;
    EXPECT_EQ(IsMasterRowType16(7), c.type16) << c.code;
    EXPECT_EQ(IsMasterRowType189(7), c.type189) << c.code;
    EXPECT_EQ(IsRowTypeCode184To197(7), c.arms) << c.code;
    EXPECT_EQ(IsRowTypeCode198To204Or208To217(7), c.beast) << c.code;
  }
}

TEST_F(OfficerMasterRowsTest, KindWordsAndSpecialOfficers) {
  // The kind word is the row's index word: rows 2308 and 2309 are the
  // special characters, and count as special officers only with an
  // officer id.
  Row(2308)->officer = 40;
  Row(2309)->officer = 41;
  EXPECT_TRUE(IsSpecialOfficerRow(2308));
  EXPECT_TRUE(IsKind2308OfficerRow(2308));
  EXPECT_FALSE(IsKind2309OfficerRow(2308));
  EXPECT_TRUE(IsKind2309OfficerRow(2309));
  Row(2309)->officer = -1;
  EXPECT_FALSE(IsSpecialOfficerRow(2309));
  // The kind word decides, not the row number.
  CharacterRecord* other = Row(100);
  other->index = 2309;
  other->officer = 7;
  EXPECT_TRUE(IsKind2309OfficerRow(100));
  EXPECT_TRUE(IsSpecialOfficerRow(100));
  EXPECT_FALSE(IsKind2308OfficerRow(100));
  // Only the index word changes here; the officer id 40 stays, so the false answer comes from the
  // kind word alone.
  GetCharacterRecord(GetCharacterTable(), 2308)->index = 2050;
  EXPECT_FALSE(IsSpecialOfficerRow(2308));
  // Called for its side effect: it stores 2050 as the row's index word, which the query reads.
  Row(2050);
  EXPECT_TRUE(IsMasterRowKind2050(2050));
  // A stored kind word outside 0..2359 is none, not "above 2050".
  GetCharacterRecord(GetCharacterTable(), 2050)->index = 2360;
  EXPECT_FALSE(IsMasterRowKind2050(2050));
}

TEST_F(OfficerMasterRowsTest, FlagBitsAndHolders) {
  CharacterRecord* row = Row(12);
  // Each value sets a single bit, so the other query must answer false: Flag7 is the top bit of
  // the 32-bit word (bit 7 of its highest byte), FlagB3 is bit 3.
  row->flags = 0x80000000u;
  EXPECT_TRUE(IsOfficerRowFlag7(12));
  EXPECT_FALSE(IsMasterRowFlagB3(12));
  row->flags = 0x8u;
  EXPECT_FALSE(IsOfficerRowFlag7(12));
  EXPECT_TRUE(IsMasterRowFlagB3(12));

  row->officer = 200;
  BattleArmyRecord army{};
  army.masterRow = 12;
  EXPECT_TRUE(IsHolderOfficerRow(army));
  // An army with no master row, -1, has no holder even though row 12 still carries an officer id.
  army.masterRow = -1;
  EXPECT_FALSE(IsHolderOfficerRow(army));
}

}  // namespace
