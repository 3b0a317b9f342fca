// The shared text routines: the one-value formatter and the officer
// standing words (which system text row each friendship value reads).

#include "game/realm/screens/realm_text_lookups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/data/tables/text_table_fixture.h"

namespace {

// Full-width Big5 digits, as "%w" writes them.
#define FW1 "\xA2\xB0"
#define FW2 "\xA2\xB1"

// The formats are text table rows: every conversion of the program's
// formatter works, and none reads past the one value.
TEST(FormatTextTo, FormatsTheOneValueWithTheProgramsFormatterAndCutsToFit) {
  struct Case {
    const char* format;
    int32_t value, size;
    const char* out;
  };
  const Case cases[] = {
      {"Slot %d", 7, 16, "Slot 7"},
      {"%3d|", 7, 16, "  7|"},
      {"%w", 12, 16, FW1 FW2},
      {"Design %d", 123, 9, "Design 1"},
      {"%d/%d", 12, 16, "12/0"},    // a second number reads 0
      {"%s:%d", 5, 16, ":5"},       // a text conversion reads the empty text
      {"100%%", 1, 16, "100%"},
      {"%d", -40, 16, "-40"},
      {"", 5, 16, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    const int32_t written = FormatTextTo(out, c.size, c.format, c.value);
    EXPECT_EQ(std::string(out), c.out) << c.format;
    EXPECT_EQ(written, static_cast<int32_t>(std::string(c.out).size())) << c.format;
  }
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(FormatTextTo(nullptr, 4, "x", 0), 0);
  EXPECT_EQ(FormatTextTo(out, 0, "abc", 0), 0) << "a size of 0 is no room, not no limit";
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(FormatTextTo(out, 1, "abc", 0), 0);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(FormatTextTo(out, 4, nullptr, 3), 0);
  EXPECT_EQ(out[0], '\0');
}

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
