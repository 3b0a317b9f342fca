// The officer standing words: which system text row each friendship
// value reads.

#include "game/realm/screens/realm_text_lookups.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/game/data/tables/text_table_fixture.h"

namespace {

// System rows read "S" + their number, so the text names the row taken.
class StandingText : public TextTableFixture {};

TEST_F(StandingText, EachFriendshipReadsItsRow) {
  EXPECT_STREQ(GetOfficerStandingText(10), "") << "tables not loaded";
  LoadNumberedTextTables({4, 4, 4, 4, kSystemTextRows, 4, 4, 4, 4});
  struct Case {
    int32_t value;
    const char* row;
  };
  const Case cases[] = {
      {0, "S966"}, {1, "S967"}, {2, "S966"}, {3, "S966"}, {4, "S965"},  {5, "S965"},
      {6, "S964"}, {7, "S964"}, {8, "S963"}, {9, "S963"}, {10, "S962"}, {255, "S962"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetOfficerStandingText(c.value), c.row) << c.value;
}

}  // namespace
