// The record forms of the officer name: an officer record's own index and a
// growth record's owner, named through the officer-to-person map over
// loaded text tables.

#include "game/data/state/record_text_getters.h"

#include <gtest/gtest.h>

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

}  // namespace
