// Custom influence names: look-up by name id, the 12-byte limit, and the
// scenario's name table.

#include "game/data/state/influence_name_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/tables/xls_binary.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

TEST(InfluenceNameTest, NameIdsMapToRecordsFrom16) {
  InfluenceNameTable table{};
  // The record number is the id minus 16, so the 40 records cover ids 16 to 55; the ids tested
  // around that range give null.
  EXPECT_EQ(GetInfluenceNameRecord(&table, 16), &table.records[0]);
  EXPECT_EQ(GetInfluenceNameRecord(&table, 55), &table.records[39]);
  for (int32_t id : {-1, 0, 15, 56, 1000}) EXPECT_EQ(GetInfluenceNameRecord(&table, id), nullptr);
  EXPECT_EQ(GetInfluenceNameRecord(nullptr, 20), nullptr);
}

TEST(InfluenceNameTest, NamesNeverLeaveTheirArea) {
  InfluenceNameTable table{};
  // A nonzero fill makes a missing terminator or a write past the name visible, which zeroed
  // memory would hide.
  std::memset(&table, 0x41, sizeof table);
  InfluenceNameRecord* record = &table.records[1];
  // The limit counts bytes, not characters: each Big5 character takes two, so this name uses 4 of
  // the 12.
  EXPECT_TRUE(TrySetInfluenceName(record, "\xb1\x69\xa4\x48"));  // two Big5 characters
  EXPECT_STREQ(GetInfluenceName(record), "\xb1\x69\xa4\x48");
  EXPECT_EQ(record->name[12], 0);
  EXPECT_EQ(record->spare[0], 0x41);  // the bytes after the name are not touched
  EXPECT_TRUE(TrySetInfluenceName(record, "123456789012"));
  // A name of 13 bytes is refused as a whole and the previous one stays, unlike SetInfluenceName
  // below, which cuts.
  EXPECT_FALSE(TrySetInfluenceName(record, "1234567890123"));
  EXPECT_STREQ(GetInfluenceName(record), "123456789012");
  SetInfluenceName(record, "a name that is far too long");  // cut at 12
  EXPECT_STREQ(GetInfluenceName(record), "a name that ");
  ClearInfluenceName(record);
  EXPECT_STREQ(GetInfluenceName(record), "");
  // An unterminated name from a save reads as empty.
  std::memset(record->name, 'x', sizeof record->name);
  EXPECT_STREQ(GetInfluenceName(record), "");
  // Terminates the names without clearing the bytes behind them, so the fill is still there in the
  // last record.
  InitInfluenceNames(&table);
  EXPECT_EQ(table.records[39].name[12], 0);
  EXPECT_EQ(table.records[39].spare[2], 0x41);
}

// Builds a one-column table. Row 5 of a text table holds 13 bytes, one more than a name can take;
// other kinds hold the row number.
std::vector<uint8_t> NameTable(uint32_t rows, uint8_t kind) {
  datawriters::XLTableWriter writer({kind});
  for (uint32_t i = 0; i < rows; ++i) {
    if (kind != XL_KIND_TEXT) {
      writer.AddRow({static_cast<int>(i)});
    } else if (i == 5) {
      writer.AddRow({"thirteen byte"});
    } else {
      writer.AddRow({"name " + std::to_string(i)});
    }
  }
  return writer.Build();
}

TEST(InfluenceNameTest, ReadInfluenceNamesCopiesRowsThatFit) {
  std::vector<uint8_t> image = NameTable(40, XL_KIND_TEXT);
  CXLSBinary names;
  ASSERT_TRUE(names.Attach(image.data(), static_cast<uint32_t>(image.size())));
  InfluenceNameTable table{};
  // Row 5 is too long to be copied, so this earlier name must survive while the rows around it are
  // replaced.
  SetInfluenceName(&table.records[5], "old");
  ASSERT_TRUE(ReadInfluenceNames(&table, &names));
  EXPECT_STREQ(GetInfluenceName(&table.records[0]), "name 0");
  EXPECT_STREQ(GetInfluenceName(&table.records[5]), "old");
  EXPECT_STREQ(GetInfluenceName(&table.records[39]), "name 39");
}

TEST(InfluenceNameTest, ReadInfluenceNamesRefusesShortTablesAndBlanksOtherColumns) {
  InfluenceNameTable table{};
  SetInfluenceName(&table.records[0], "kept");
  // One row short of the 40 records. The reader must refuse before copying anything, or record 0
  // would lose "kept".
  std::vector<uint8_t> shortImage = NameTable(39, XL_KIND_TEXT);
  CXLSBinary names;
  ASSERT_TRUE(names.Attach(shortImage.data(), static_cast<uint32_t>(shortImage.size())));
  EXPECT_FALSE(ReadInfluenceNames(&table, &names));
  CXLSBinary empty;
  EXPECT_FALSE(ReadInfluenceNames(&table, &empty));
  EXPECT_FALSE(ReadInfluenceNames(&table, nullptr));
  EXPECT_STREQ(GetInfluenceName(&table.records[0]), "kept");
  // A number column has no text: every name becomes the empty text.
  std::vector<uint8_t> numbers = NameTable(40, XL_KIND_INT32);
  // The row count is right this time, so the read succeeds, and "kept" is overwritten although the
  // column has no text.
  ASSERT_TRUE(names.Attach(numbers.data(), static_cast<uint32_t>(numbers.size())));
  EXPECT_TRUE(ReadInfluenceNames(&table, &names));
  EXPECT_STREQ(GetInfluenceName(&table.records[0]), "");
}

}  // namespace
