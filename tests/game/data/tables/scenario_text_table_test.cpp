// The realm's scenario text table: a private copy of the table it is
// given, refused when the table is not whole, dropped on release.

#include "game/data/tables/scenario_text_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/data/tables/xls_binary.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::XLTableWriter;

class ScenarioTextTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseScenarioTextTable(); }
  void TearDown() override { ReleaseScenarioTextTable(); }
};

TEST_F(ScenarioTextTableTest, TheTableIsACopyThatOutlivesItsSource) {
  std::vector<uint8_t> image = XLTableWriter({0, 2}).AddRow({"first", 5}).AddRow({"second", 6}).Build();
  {
    CXLSBinary source;
    ASSERT_TRUE(source.Attach(image.data(), static_cast<uint32_t>(image.size())));
    ASSERT_TRUE(SetScenarioTextTable(source));
  }
  // The source image changes and goes away; the realm's table does not.
  std::fill(image.begin(), image.end(), uint8_t{0});
  image.clear();
  image.shrink_to_fit();
  const CXLSBinary* table = GetScenarioTextTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRowCount(), 2u);
  EXPECT_STREQ(table->GetString(0, 1), "second");
  EXPECT_EQ(table->GetInt16(1, 0), 5);
  ReleaseScenarioTextTable();
  EXPECT_EQ(GetScenarioTextTable(), nullptr);
}

TEST_F(ScenarioTextTableTest, TheTableGivenAgainStays) {
  const std::vector<uint8_t> image = XLTableWriter({2}).AddRow({7}).Build();
  CXLSBinary source;
  ASSERT_TRUE(source.Attach(image.data(), static_cast<uint32_t>(image.size())));
  ASSERT_TRUE(SetScenarioTextTable(source));
  // Its own copy is the image given: it is copied before the old one goes.
  EXPECT_TRUE(SetScenarioTextTable(*GetScenarioTextTable()));
  const CXLSBinary* table = GetScenarioTextTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetInt16(0, 0), 7);
}

TEST_F(ScenarioTextTableTest, ATableWithoutAWholeImageLeavesNone) {
  const std::vector<uint8_t> good = XLTableWriter({2}).AddRow({1}).Build();
  std::vector<uint8_t> cut = XLTableWriter({2}).AddRow({1}).AddRow({2}).Build();
  cut.resize(cut.size() - 1);
  CXLSBinary goodTable;
  ASSERT_TRUE(goodTable.Attach(good.data(), static_cast<uint32_t>(good.size())));
  CXLSBinary cutTable;
  cutTable.SetImage(cut.data(), static_cast<uint32_t>(cut.size()));
  const CXLSBinary empty;
  const CXLSBinary* const badTables[] = {&cutTable, &empty};
  for (const CXLSBinary* bad : badTables) {
    ASSERT_TRUE(SetScenarioTextTable(goodTable));
    // The previous scenario's table goes too: its texts are not this one's.
    EXPECT_FALSE(SetScenarioTextTable(*bad));
    EXPECT_EQ(GetScenarioTextTable(), nullptr);
  }
}

}  // namespace
