// The built-in text generator: the committed source never drifts from the
// committed list, the list format refuses what it cannot store, and the
// images it builds read back through the table reader.

#include "tools/builtin_text_gen/builtin_text_generator.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/tables/xls_binary.h"

namespace {

using builtin_text_gen::BuildBuiltinTextImage;
using builtin_text_gen::BuiltinTextList;
using builtin_text_gen::GenerateBuiltinTextImagesSource;
using builtin_text_gen::ParseBuiltinTextList;

// Both paths hang off the source root that the build defines, so the tests find the committed
// files whatever directory they run from.
const std::string kListPath = std::string(PROJECT_SOURCE_ROOT) + "/game/data/tables/builtin_texts.txt";
const std::string kSourcePath =
    std::string(PROJECT_SOURCE_ROOT) + "/game/data/tables/builtin_text_images.cpp";

// A file that cannot be opened reads as the empty text, not as an error, so a caller that must
// tell the two apart checks for empty itself. Binary mode keeps line ends as they are on disk,
// which the byte-for-byte comparisons need.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The stream closes on return, so the whole text is on disk before a generator started next opens
// it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Gives the program's exit code, or -1 when it did not exit by itself, such as when a signal ended
// it. The single quotes let the paths hold spaces, but a path must not hold a single quote.
int RunGenerator(const std::string& list, const std::string& output) {
  const std::string command = std::string(BUILTIN_TEXT_GEN_PROGRAM) + " '" + list + "' '" +
                              output + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ------------------------------------------------------------ drift ---

TEST(BuiltinTextGeneratorDrift, CommittedSourceIsWhatTheListGives) {
  const std::string list = ReadFile(kListPath);
  const std::string committed = ReadFile(kSourcePath);
  // Without these two checks an unreadable file would pass for an empty one and show up as a
  // confusing mismatch further down.
  ASSERT_FALSE(list.empty());
  ASSERT_FALSE(committed.empty());
  std::string source, error;
  ASSERT_TRUE(GenerateBuiltinTextImagesSource(list, &source, &error)) << error;
  // On failure: run builtin_text_gen on the list and commit its output.
  EXPECT_TRUE(source == committed) << "game/data/tables/builtin_text_images.cpp is out of date";
}

TEST(BuiltinTextGeneratorDrift, ProgramWritesTheCommittedSourceAndKeepsItOnABadList) {
  const std::string dir = testing::TempDir();
  const std::string output = dir + "builtin_text_images_out.cpp";
  // An output left by an earlier run could otherwise satisfy the comparison without the program
  // writing anything.
  std::remove(output.c_str());
  ASSERT_EQ(RunGenerator(kListPath, output), 0);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both whole files. The output
  // then stays in place as the content the bad list has to leave alone.
  EXPECT_TRUE(ReadFile(output) == ReadFile(kSourcePath));

  const std::string badList = dir + "builtin_texts_bad.txt";
  // Row 5 is good and comes first, so the failure arrives after a row was accepted. Table B has
  // 200 rows, 0 to 199, which makes 200 the first number refused.
  WriteFile(badList, "B 5 title\nB 200 one past the end\n");
  EXPECT_EQ(RunGenerator(badList, output), 1);
  EXPECT_TRUE(ReadFile(output) == ReadFile(kSourcePath)) << "a bad list must not touch the output";

  EXPECT_EQ(RunGenerator(dir + "no_such_list.txt", output), 1);
  std::remove(badList.c_str());
  std::remove(output.c_str());
}

// ------------------------------------------------------- list format ---

TEST(BuiltinTextListFormat, ReadsRowsEscapesAndLineEnds) {
  // The doubled backslashes reach the parser as two-character sequences, while \r, \t and \n here
  // are real characters. Row 007 is decimal 7; blanks before the table letter and after the text
  // are dropped, but those between words stay.
  const std::string list =
      "# comment\r\n"
      "\n"
      "A 0 plain\r\n"
      "  B\t007   two  words  \n"
      "B 199 a\\nb\\tc\\\\d\n"
      "A 49 \xe8\xa6\x81%d";  // UTF-8, no final line break
  BuiltinTextList parsed;
  std::string error;
  ASSERT_TRUE(ParseBuiltinTextList(list, &parsed, &error)) << error;
  // Both tables have their full size however few rows are listed, and an unlisted row stays empty,
  // as row 1 of table A shows below.
  ASSERT_EQ(parsed.tableA.size(), 50u);
  ASSERT_EQ(parsed.tableB.size(), 200u);
  EXPECT_EQ(parsed.tableA[0], "plain");
  EXPECT_EQ(parsed.tableB[7], "two  words");
  EXPECT_EQ(parsed.tableB[199], "a\nb\tc\\d");
  EXPECT_EQ(parsed.tableA[49], "\xad\x6e%d");  // the same character in code page 950
  EXPECT_EQ(parsed.tableA[1], "");
}

TEST(BuiltinTextListFormat, RefusesWhatItCannotStore) {
  struct Case {
    const char* name;
    const char* list;
    const char* error;  // the message starts with this
  };
  const Case cases[] = {
      {"UnknownTable", "C 1 text\n", "line 1: unknown table"},
      {"LowerCaseTable", "a 1 text\n", "line 1: unknown table"},
      {"RowNotANumber", "A x text\n", "line 1: row \"x\" is not a number"},
      {"NegativeRow", "A -1 text\n", "line 1: row \"-1\" is not a number"},
      {"HugeRow", "A 99999999999 text\n", "line 1: row \"99999999999\" is not a number"},
      {"RowPastTableA", "A 50 text\n", "line 1: row 50 is past table A's 50 rows"},
      {"RowPastTableB", "# c\nB 214 text %d\n", "line 2: row 214 is past table B's 200 rows"},
      {"Duplicate", "B 5 one\nB 005 two\n", "line 2: row 5 of table B is listed twice"},
      {"NoText", "A 3\n", "line 1: no text"},
      {"NoTextAfterBlanks", "A 3 \t \n", "line 1: no text"},
      {"UnknownEscape", "A 3 a\\q\n", "line 1: unknown sequence \\q"},
      {"LoneBackslash", "A 3 a\\\n", "line 1: the text ends in a lone backslash"},
      {"ControlCharacter", "A 3 a\x01" "b\n", "line 1: control character"},
      {"InvalidUtf8", "A 3 \xff\xfe\n", "line 1: the text is not UTF-8"},
      {"NotInCodePage950", "A 3 \xed\x95\x9c\n", "line 1: the text is not UTF-8"},
  };
  for (const Case& c : cases) {
    BuiltinTextList parsed;
    std::string error;
    EXPECT_FALSE(ParseBuiltinTextList(c.list, &parsed, &error)) << c.name;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
}

// ---------------------------------------------------------- images ---

TEST(BuiltinTextImage, LayoutAndReadBack) {
  // Empty rows stand before and between the filled ones, so a wrong offset for an empty text would
  // shift the rows after it. The offsets start at 16, past the four row cells, and grow by text
  // length plus 4: 16 + 0 + 4 = 20, 20 + 2 + 4 = 26, 26 + 0 + 4 = 30.
  const std::vector<std::string> rows = {"", "ab", "", "\xa6\xc7"};
  const std::vector<uint8_t> image = BuildBuiltinTextImage(rows);
  // 20 header and kinds + 4 rows of 4 + texts (0 + 2 + 0 + 2) + 4 x 4 zeros.
  ASSERT_EQ(image.size(), 20u + 16u + 4u + 16u);
  const std::vector<uint8_t> head = {0x58, 0x4C, 19, 0, 56, 0, 1, 0, 4, 0, 4, 0, 20, 0, 0, 0,
                                     0x00, 0xFF, 0xFF, 0xFF,
                                     // row offsets, counted from the first row
                                     16, 0, 0, 0, 20, 0, 0, 0, 26, 0, 0, 0, 30, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 36), head);
  const std::vector<uint8_t> texts = {0, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0,
                                      0xa6, 0xc7, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 36, image.end()), texts);

  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_EQ(table.GetRowCount(), 4u);
  EXPECT_EQ(table.GetColumnKind(0), XL_KIND_TEXT);
  for (uint32_t row = 0; row < rows.size(); ++row) {
    // The string built here ends at the first zero byte, so the zeros after each text are what
    // keep one row from running into the next.
    EXPECT_EQ(std::string(table.GetString(0, row)), rows[row]) << row;
  }
}

TEST(BuiltinTextImage, FullSizeTablesOfEmptyRows) {
  // A list that was never parsed already holds both tables at full size with empty rows. The cases
  // point into it, so it has to outlive them.
  const BuiltinTextList empty;
  struct Case {
    const std::vector<std::string>* rows;
    uint32_t size;
  };
  // Header and kinds, the row cells, and four zero bytes per empty text.
  const Case cases[] = {{&empty.tableA, 20 + 50 * 4 + 50 * 4},
                        {&empty.tableB, 20 + 200 * 4 + 200 * 4}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> image = BuildBuiltinTextImage(*c.rows);
    ASSERT_EQ(image.size(), c.size);
    // The image stores its own size in bytes 4 and 5, low byte first. Table B's 1620 needs both:
    // 84 + 6 * 256.
    EXPECT_EQ(image[4] | (image[5] << 8), static_cast<int>(c.size));
    CXLSBinary table;
    ASSERT_TRUE(table.Attach(image.data(), c.size));
    // The last row has the largest offset. In table B it is 800 + 199 * 4 = 1596 from the first
    // row, or byte 1616, leaving just its four zeros before the end at 1620.
    EXPECT_STREQ(table.GetString(0, static_cast<uint32_t>(c.rows->size() - 1)), "");
  }
}

}  // namespace
