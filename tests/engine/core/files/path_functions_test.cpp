/*
 * Checks the path helpers on Big5 byte strings held in fixed-size buffers. A table drives JoinPath
 * through dots, separators and control characters, and a separate test probes its length limit;
 * the search, copy, replace and concatenate helpers are called directly. Two rules run through the
 * cases: a 0x5C that is the second byte of a Big5 character is not a separator, and a control
 * character ends a search or makes a join or copy fail.
 */
#include "engine/core/files/path_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/files/file_device_error.h"

namespace hxgl {
namespace {

// A null `output` marks a row that must fail; the buffer is then not compared. The label becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct JoinCase {
  const char* label;
  const char* base;
  const char* relative;
  char separator;
  int32_t result;
  const char* output;
};

// Each `..` removes one folder: /Games/Data with ../Save/a.dat gives /Games/Save/a.dat. Climbing
// above the root fails, and so does an empty name between two separators.
const JoinCase kJoinCases[] = {
    {"plain", "/Games/Data", "index.bin", '/', 0, "/Games/Data/index.bin"},
    {"dot", "/Games/Data", "./index.bin", '/', 0, "/Games/Data/index.bin"},
    {"dot_dot", "/Games/Data", "../Save/a.dat", '/', 0, "/Games/Save/a.dat"},
    {"above_root", "/Games", "../../..", '/', kFileUnresolvable, nullptr},
    {"double_separator", "/Games", "a//b", '/', kFileUnresolvable, nullptr},
    {"dot_inside", "/Games", "a/./b", '/', 0, "/Games/a/b"},
    {"trailing_separator_kept", "/Games", "a\\", '\\', 0, "\\Games\\a\\"},
    {"base_separators_turned", "/Games\\Data", "x", '\\', 0, "\\Games\\Data\\x"},
    {"empty_relative", "/Games", "", '/', 0, "/Games"},
    {"control_in_relative", "/Games", "a\tb", '/', kFileUnresolvable, nullptr},
    {"control_in_base", "/Ga\x01mes", "a", '/', kFileUnresolvable, nullptr},
    // A Big5 character whose trail byte is 0x5C stays whole and is not a
    // separator, in the relative part and in the base.
    {"big5_trail_backslash", "/\xA5\x5C", "\xB3\x5C\\x", '/', 0, "/\xA5\x5C/\xB3\x5C/x"},
    {"big5_dot_dot", "/Games/\xA5\x5C", "..", '/', 0, "/Games"},
};

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, Joins) {
  const JoinCase& c = GetParam();
  char output[kPathBytes];
  EXPECT_EQ(JoinPath(c.base, c.relative, output, c.separator), c.result);
  if (c.output != nullptr) {
    EXPECT_STREQ(output, c.output);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest, ::testing::ValuesIn(kJoinCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(JoinPathLength, FailsWhenTheResultReaches1023Bytes) {
  const std::string base = "/" + std::string(1000, 'a');  // 1,001 bytes
  char output[kPathBytes];
  // 1,001 + 21 + separator = 1,023 bytes: the longest that fits.
  EXPECT_EQ(JoinPath(base.c_str(), std::string(21, 'b').c_str(), output, '/'), 0);
  EXPECT_EQ(std::string(output).size(), 1023u);
  EXPECT_EQ(JoinPath(base.c_str(), std::string(22, 'b').c_str(), output, '/'), kFileNameTooLong);
  // A trailing separator on a full output has no room either.
  const std::string full = "/" + std::string(1022, 'a');
  EXPECT_EQ(JoinPath(full.c_str(), "./", output, '/'), kFileNameTooLong);
}

TEST(PathSearch, SkipsTrailBytesAndStopsAtControlCharacters) {
  // 0xA5 0x5C is one character; the backslash after it is the separator.
  const char* name = "\xA5\x5C\\b";
  EXPECT_EQ(FindLastChar(name, '\\'), name + 2);
  EXPECT_EQ(FindLastChar("\xA5\x5C", '\\'), nullptr);
  const char* drive = "G:\\x:y";
  // The first colon is the one returned, not the later one in `x:y`.
  EXPECT_EQ(FindDriveColon(drive), drive + 1);
  EXPECT_EQ(FindDriveColon("ab\ncd:"), nullptr);
  EXPECT_EQ(FindLastChar("a\x01/c", '/'), nullptr);
  // The literal is split because the letters d, e and f would otherwise be read as more hex digits
  // of the escape.
  EXPECT_EQ(PathLength("abc\x1F" "def"), 3u);
  EXPECT_EQ(PathLength(nullptr), 0u);
  EXPECT_EQ(PathLength("\xA5\x5C"), 2u);
}

TEST(CopyPathChars, CopiesExactlyOrRefusesACutCharacter) {
  char out[8];
  EXPECT_EQ(CopyPathChars("G:\\abc", out, 2), 0);
  EXPECT_STREQ(out, "G:");
  // A length of 1 would cut the two-byte character in half, so the copy is refused.
  EXPECT_EQ(CopyPathChars("\xA5\x5C" "b", out, 1), kFileBadArgument);
  EXPECT_EQ(CopyPathChars("a\tb", out, 3), kFileBadArgument);
}

TEST(CopyPathWithSeparator, TurnsSeparatorsAndChecksRoom) {
  char out[8];
  EXPECT_EQ(CopyPathWithSeparator("a\\b/\xA5\x5C", out, sizeof(out), '/'), 0);
  EXPECT_STREQ(out, "a/b/\xA5\x5C");
  // Eight characters need nine bytes with the terminator.
  EXPECT_EQ(CopyPathWithSeparator("abcdefgh", out, sizeof(out), '/'), kFileNameTooLong);
  // Here a control character gives kFileNameTooLong, unlike in JoinPath, where it gives
  // kFileUnresolvable.
  EXPECT_EQ(CopyPathWithSeparator("ab\rc", out, sizeof(out), '/'), kFileNameTooLong);
}

TEST(ReplacePathChar, LeavesTrailBytesAlone) {
  char name[] = "\\\xA5\x5C\\x";
  ReplacePathChar(name, '\\', '/');
  EXPECT_STREQ(name, "/\xA5\x5C/x");
}

TEST(ConcatNames, CutsToFit) {
  char out[6];
  EXPECT_TRUE(ConcatNames("G:", "/ab", out, sizeof(out)));
  EXPECT_STREQ(out, "G:/ab");
  // Six characters and a terminator do not fit in six bytes: the result is cut to five, still
  // terminated, and false reports the loss.
  EXPECT_FALSE(ConcatNames("G:", "/abc", out, sizeof(out)));
  EXPECT_STREQ(out, "G:/ab");
}

}  // namespace
}  // namespace hxgl
