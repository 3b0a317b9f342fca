// The record forms of the officer name: an officer record's own index and a
// growth record's owner, named through the officer-to-person map over
// loaded text tables.

#include "game/data/state/record_text_getters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/officer_record.h"
#include "tests/game/data/tables/text_table_fixture.h"

namespace {

// Person 40 is main row 552, person 100 row 612; person -1 (none) row 511.
int32_t OfficerPerson(int32_t officer) {
  switch (officer) {
    case 1: return 40;
    case 2: return 2300;  // past the persons: none
    case 2102: return 100;
    case 2103: return 100;  // never asked: there is no officer 2,103
    default: return -1;
  }
}

class RecordTextGettersTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({1, 1, 1, 1, 1, 700, 1, 1, 1});
    tablesServices_->officerPerson = OfficerPerson;
  }
};

TEST_F(RecordTextGettersTest, RecordFormsNameTheOfficerTheRecordHolds) {
  struct Case {
    int32_t index;
    const char* expected;
  };
  const Case cases[] = {
      {1, "M552"},     {2102, "M612"}, {2, "M511"},  // a person of 2,270 or more is none
      {3, "M511"},     {2103, "M511"}, {-1, "M511"},  // a record never loaded
  };
  for (const Case& c : cases) {
    OfficerRecord officer{};
    officer.index = c.index;
    EXPECT_STREQ(GetOfficerName(&officer), c.expected) << c.index;
    GrowthRecord growth{};
    growth.index = c.index;
    EXPECT_STREQ(GetOfficerNameByField(&growth), c.expected) << c.index;
  }
  EXPECT_STREQ(GetOfficerName(nullptr), "M511");
  EXPECT_STREQ(GetOfficerNameByField(nullptr), "M511");
}

// A created officer that copies a character is shown by that character's
// person; one that copies nothing by its own name.
TEST_F(RecordTextGettersTest, ACreatedOfficerIsNamedByTheCharacterItCopiesOrByItsOwnName) {
  EXPECT_STREQ(GetEditOfficerName(850), "") << "no created-officer table";
  constexpr uint32_t kArenaBytes = 4u << 20;
  alignas(16) static uint8_t arena[kArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  ASSERT_TRUE(AllocateCharacterTable());
  ASSERT_TRUE(AllocateEditOfficerTable());
  GetCharacterRecord(GetCharacterTable(), 7)->person = 40;
  GetCharacterRecord(GetCharacterTable(), 8)->person = 2300;  // past the persons
  GetCharacterRecord(GetCharacterTable(), 9)->person = -7;    // a damaged record
  struct Case {
    int32_t officer;
    int16_t reference;
    const char* expected;
  };
  const Case cases[] = {
      {850, -1, "OWN"},   {851, 7, "M552"},  {852, 8, "M511"}, {854, 9, "M511"},
      {1699, 2360, "OWN"},  // no such character: its own name
  };
  for (const Case& c : cases) {
    EditOfficerData* data = GetEditOfficerEntryOfPerson(GetEditOfficerTable(), c.officer);
    ASSERT_NE(data, nullptr) << c.officer;
    data->reference = c.reference;
    ASSERT_TRUE(SetEditOfficerName(data, "OWN"));
    EXPECT_STREQ(GetEditOfficerName(c.officer), c.expected) << c.officer;
  }
  EditOfficerData* unterminated = GetEditOfficerEntryOfPerson(GetEditOfficerTable(), 853);
  unterminated->reference = -1;
  std::memset(unterminated->name, 'A', sizeof(unterminated->name));
  EXPECT_STREQ(GetEditOfficerName(853), "") << "a name without its terminator is not read past its field";
  EXPECT_STREQ(GetEditOfficerName(849), "");
  EXPECT_STREQ(GetEditOfficerName(2050), "");
  ReleaseEditOfficerTable();
  ReleaseCharacterTable();
}

}  // namespace
