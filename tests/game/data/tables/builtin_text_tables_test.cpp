// The start-up check of the built-in text tables and the language index.

#include "game/data/tables/builtin_text_tables.h"
#include "tests/game/data/tables/builtin_text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/tables/language_index.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::XLTableWriter;

// A single text column whose rows read "text 0", "text 1" and so on, so an expected string names
// its row. Version 19 passes the check; the failing cases use 20 and 18 to miss it on either side.
std::vector<uint8_t> TextTable(int rows, uint16_t version = 19) {
  XLTableWriter writer({0});
  for (int row = 0; row < rows; ++row) writer.AddRow({"text " + std::to_string(row)});
  return writer.SetVersion(version).Build();
}

// Holds only a pointer and a size into the vector, and the tables keep that pointer, as the
// GetImage checks show, so the vector has to outlive them.
BuiltinTextImage ImageOf(const std::vector<uint8_t>& image) {
  return {image.data(), static_cast<uint32_t>(image.size())};
}

class BuiltinTextTablesTest : public BuiltinTextFixture {
 protected:
  const std::vector<uint8_t> a_ = TextTable(50);
  const std::vector<uint8_t> b_ = TextTable(200);
};

TEST_F(BuiltinTextTablesTest, ValidWhenBothTablesPass) {
  SetBuiltinTextImages(0, ImageOf(a_), ImageOf(b_));
  EXPECT_FALSE(IsBuiltinTextValid());
  EXPECT_TRUE(ValidateBuiltinTextTables());
  EXPECT_TRUE(IsBuiltinTextValid());
  const BuiltinTextTables& tables = GetBuiltinTextTables();
  EXPECT_EQ(tables.tableA[0].GetRowCount(), 50u);
  EXPECT_EQ(tables.tableA[0].GetDataOffset(), 20u);
  EXPECT_EQ(tables.tableB[0].GetRowSize(), 4u);
  EXPECT_STREQ(tables.tableB[0].GetString(0, 199), "text 199");

  // tables refers to the module's own object, so the release shows through it.
  ReleaseBuiltinTextTables();
  EXPECT_FALSE(IsBuiltinTextValid());
  EXPECT_EQ(tables.tableA[0].GetImage(), nullptr);
}

TEST_F(BuiltinTextTablesTest, ASecondCallDoesNotTouchTheTables) {
  SetBuiltinTextImages(0, ImageOf(a_), ImageOf(b_));
  ASSERT_TRUE(ValidateBuiltinTextTables());
  // With the images taken away a new check would fail, as the NoImages case shows, so a true
  // result here comes from the flag already set.
  SetBuiltinTextImages(0, {}, {});
  EXPECT_TRUE(ValidateBuiltinTextTables());
  EXPECT_EQ(GetBuiltinTextTables().tableA[0].GetImage(), a_.data());
}

TEST_F(BuiltinTextTablesTest, AnyFailingTableLeavesTheFlagClearAndIsTestedAgain) {
  const std::vector<uint8_t> badA = TextTable(50, 20);
  const std::vector<uint8_t> badB = TextTable(200, 18);
  struct Case {
    const char* name;
    BuiltinTextImage a, b;
  };
  // TruncatedA keeps 100 bytes: with rows from offset 20 and 4 bytes a row, it ends after row 19
  // of 50.
  const Case cases[] = {
      {"NoImages", {}, {}},
      {"NoTableB", ImageOf(a_), {}},
      {"WrongVersionA", ImageOf(badA), ImageOf(b_)},
      {"WrongVersionB", ImageOf(a_), ImageOf(badB)},
      {"TruncatedA", {a_.data(), 100}, ImageOf(b_)},
  };
  for (const Case& c : cases) {
    Clear();
    SetBuiltinTextImages(0, c.a, c.b);
    EXPECT_FALSE(ValidateBuiltinTextTables()) << c.name;
    EXPECT_FALSE(IsBuiltinTextValid()) << c.name;
  }
  // Table B is still tested after table A failed.
  EXPECT_EQ(GetBuiltinTextTables().tableB[0].GetImage(), b_.data());

  // There is no Clear() in between: a failed check is not remembered, so good images pass at once.
  SetBuiltinTextImages(0, ImageOf(a_), ImageOf(b_));
  EXPECT_TRUE(ValidateBuiltinTextTables());
}

TEST_F(BuiltinTextTablesTest, OnlyLanguageZeroExists) {
  EXPECT_EQ(GetLanguageIndex(), 0u);
  // Images for language 1 are dropped, and the second check shows that they do not land in
  // language 0 either.
  SetBuiltinTextImages(1, ImageOf(a_), ImageOf(b_));
  EXPECT_EQ(GetBuiltinTextImageA(1).image, nullptr);
  EXPECT_EQ(GetBuiltinTextImageA(0).image, nullptr);
}

}  // namespace
