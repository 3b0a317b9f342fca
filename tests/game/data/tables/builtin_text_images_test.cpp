// The program's own built-in text images: they pass the start-up check and
// hold the texts the shell and the settings key rely on.

#include "game/data/tables/builtin_text_images.h"

#include <gtest/gtest.h>

#include <string>

#include "game/data/tables/builtin_text_tables.h"
#include "tests/game/data/tables/builtin_text_fixture.h"

namespace {

using BuiltinTextImagesTest = BuiltinTextFixture;

TEST_F(BuiltinTextImagesTest, PassTheStartUpCheck) {
  EXPECT_FALSE(ValidateBuiltinTextTables());
  RegisterBuiltinTextImages();
  ASSERT_TRUE(ValidateBuiltinTextTables());
  const BuiltinTextTables& tables = GetBuiltinTextTables();
  struct Case {
    const char* name;
    const CXLSBinary* table;
    uint32_t rows;
    BuiltinTextImage image;
  };
  const Case cases[] = {{"A", &tables.tableA[0], 50, GetBuiltinTextImageA(0)},
                        {"B", &tables.tableB[0], 200, GetBuiltinTextImageB(0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.table->GetRowCount(), c.rows) << c.name;
    EXPECT_EQ(c.table->GetColumnCount(), 1u) << c.name;
    EXPECT_EQ(c.table->GetColumnKind(0), XL_KIND_TEXT) << c.name;
    EXPECT_EQ(c.table->GetRowSize(), 4u) << c.name;
    EXPECT_EQ(c.table->GetDataOffset(), 20u) << c.name;
    // The length field ends after the last text's four zero bytes.
    ASSERT_GE(c.image.size, 24u) << c.name;
    EXPECT_EQ(uint32_t{c.image.image[4]} | (uint32_t{c.image.image[5]} << 8), c.image.size)
        << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.image.image) + c.image.size - 4, 4),
              std::string(4, '\0'))
        << c.name;
  }
}

TEST_F(BuiltinTextImagesTest, RowsHoldTheirTextsInCodePage950) {
  RegisterBuiltinTextImages();
  ASSERT_TRUE(ValidateBuiltinTextTables());
  const BuiltinTextTables& tables = GetBuiltinTextTables();
  const CXLSBinary& a = tables.tableA[0];
  const CXLSBinary& b = tables.tableB[0];
  // The window title, also the caption of the close question.
  const std::string title = "\xa6\xc7\xab\x61\xbe\xd4\xb0\x4f";
  struct Case {
    const CXLSBinary* table;
    uint32_t row;
    std::string text;
  };
  const Case cases[] = {
      {&a, 1, title},
      {&b, 5, title},
      // The folder words name folders and a settings key: plain ASCII.
      {&b, 17, "Brenmarch"},
      {&b, 41, "Ashcrown"},
      // "Quit the game?" with a full-width question mark.
      {&b, 95, "\xad\x6e\xb5\xb2\xa7\xf4\xb9\x43\xc0\xb8\xb6\xdc\xa1\x48"},
      // Rows without a meaning stay empty.
      {&a, 0, ""},
      {&a, 5, ""},
      {&a, 49, ""},
      {&b, 0, ""},
      {&b, 199, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.table->GetString(0, c.row)), c.text)
        << (c.table == &a ? "A" : "B") << " row " << c.row;
  }
}

}  // namespace
