/*
 * Checks how a part type, body row and part number become the position of a 16-byte cell in one
 * flat table, and how that cell is copied out. It also checks where those numbers come from: an
 * officer's appearance words, filtered by type and body row, or two bytes of a soldier design. A
 * number the cell lookup does not accept yields offset -1 and no cell.
 */
#include "game/data/state/edit_part_cells.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"

namespace {

TEST(EditPartCellsTest, CellsLieInTheirTypesAndBodyRowsSubTable) {
  struct Case {
    int32_t type, bodyRow, number, offset;
  };
  // The offsets show the sub-table sizes. Type 0 has 10 cells per body row, so row 1 starts at 10
  // * 16 = 160, type 1 at 320, and number 10 is already refused.
  const Case cases[] = {
      {0, 0, 0, 0},         {0, 1, 0, 160},       {1, 0, 91, 320 + 91 * 16}, {1, 1, 0, 1792},
      {5, 1, 0, 13920},     {9, 0, 199, 36320 + 199 * 16}, {17, 1, 9, 52864 + 9 * 16},
      {0, 0, 10, -1},       {4, 2, 0, -1},        {18, 0, 0, -1},            {3, 0, -1, -1},
  };
  std::vector<uint8_t> table(kEditPartCellTableBytes, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 1000 + c.number);
    EXPECT_EQ(GetEditPartCellOffset(c.type, c.bodyRow, c.number), c.offset);
    EditPartCell cell{};
    if (c.offset < 0) {
      EXPECT_EQ(BuildAtlasOffsets(&cell, c.number, table.data(), c.bodyRow, c.type), nullptr);
      continue;
    }
    // Low byte first, 0x34 and 0x92 make 0x9234, which is negative as a signed word. Byte 15 shows
    // that the copy reaches the cell's end.
    table[c.offset] = 0x34;
    table[c.offset + 1] = 0x92;
    table[c.offset + 15] = 7;
    ASSERT_EQ(BuildAtlasOffsets(&cell, c.number, table.data(), c.bodyRow, c.type), &cell);
    EXPECT_EQ(cell.Word(0), static_cast<int16_t>(0x9234));
    EXPECT_EQ(cell.bytes[15], 7);
  }
  EditPartCell cell{};
  EXPECT_EQ(BuildAtlasOffsets(&cell, 0, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetEditPartCellOffset(17, 1, 9) + kEditPartCellBytes, static_cast<int32_t>(kEditPartCellTableBytes));
}

TEST(EditPartCellsTest, PartNumbersFollowTheirTypesRules) {
  EditOfficerRecord record;
  std::memset(static_cast<void*>(&record), 0, sizeof(record));
  record.data.appearanceWords[2] = -3;   // types 0..4 as stored
  record.data.appearanceWords[5] = 66;   // body row 0 may not use 66
  record.data.appearanceWords[6] = 200;  // outside 0..199
  record.data.appearanceWords[7] = 67;
  record.data.appearanceWords[11] = 250;
  EXPECT_EQ(GetBodyPartModelId(&record, 2), -3);
  EXPECT_EQ(GetBodyPartModelId(&record, 5), 0);
  EXPECT_EQ(GetBodyPartModelId(&record, 6), 0);
  EXPECT_EQ(GetBodyPartModelId(&record, 11), 250);
  EXPECT_EQ(GetBodyPartModelId(&record, 14), 0);
  // Bit 1 of the flags selects body row 1, where the same stored 66 is accepted instead of
  // becoming 0.
  record.data.flags = 0x2;
  EXPECT_EQ(GetEditOfficerBodyRow(&record), 1);
  EXPECT_EQ(GetBodyPartModelId(&record, 5), 66);
  EXPECT_EQ(GetBodyPartModelId(&record, 7), 67);
  EXPECT_EQ(GetBodyPartModelId(nullptr, 0), -1);

  EditSoldierRecord soldier{};
  // The array begins after the record's two-byte word, so bytes[5] is record byte 7.
  soldier.bytes[5] = 0xF0;  // byte 7, signed
  soldier.bytes[6] = 12;    // byte 8
  EXPECT_EQ(GetEditPartIfAvailable(&soldier), -16);
  EXPECT_EQ(GetEditSoldierCostume(&soldier), 12);
  EXPECT_EQ(GetEditPartIfAvailable(nullptr), -1);
}

}  // namespace
