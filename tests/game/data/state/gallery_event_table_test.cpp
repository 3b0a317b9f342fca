// The gallery event table: its life, accessors and the readers fed from
// the rows of XL tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/gallery_event_table.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/xls_binary.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// An XL table of one int16 column whose value n is base + n.
std::vector<uint8_t> ValueTable(uint32_t count, int32_t base) {
  // The one column is two bytes wide, so a row's value has to fit 16 bits. ValueTable(486, 0) ends
  // with 485 in its last row.
  datawriters::XLTableWriter writer({2});
  for (uint32_t n = 0; n < count; ++n) writer.AddRow({base + static_cast<int32_t>(n)});
  return writer.Build();
}

// Keeps the image alive beside the archive over its rows.
struct TableArchive {
  // The reader object is local and ends with the constructor, while the archive is used long after
  // it. What the archive reads must therefore live in the image member, which is set before the
  // body runs.
  explicit TableArchive(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
    CXLSBinary xls;
    xls.Attach(image.data(), static_cast<uint32_t>(image.size()));
    opened = xls.OpenRows(&archive);
  }
  std::vector<uint8_t> image;
  CArchive archive;
  // A constructor cannot return a failure, so the result is kept here and the tests assert it
  // before they read.
  bool opened = false;
};

class GalleryEventTableTest : public ::testing::Test {
 protected:
  // The table is held outside the fixture. Releasing it here gives the next test a fresh one, even
  // when an ASSERT has left the test body early.
  void TearDown() override { ReleaseGalleryEventTable(); }
};

// The group B id is 1500 plus the stored value, with no special case for none: a fresh -1 comes
// out as 1499, whereas -1 from that accessor means a bad index or record.
TEST_F(GalleryEventTableTest, ConstructionSetsGroupsBAndCToMinusOne) {
  GalleryEventTable* table = CreateGalleryEventTable();
  ASSERT_NE(table, nullptr);
  for (int32_t r = 0; r < 27; ++r) {
    const GalleryEventRecord* record = GetGalleryEventRecord(table, r);
    ASSERT_NE(record, nullptr);
    for (int32_t i = 0; i < 9; ++i) {
      ASSERT_EQ(record->groupB[i], -1);
      ASSERT_EQ(GetGalleryGroupC(record, i), -1);
      ASSERT_EQ(GetGalleryGroupBId(record, i), 1499);
    }
  }
}

// The 77 is a marker. The second creation must hand back the same pointer and must also leave the
// contents alone, so the marker is read again through the global getter.
TEST_F(GalleryEventTableTest, CreatingTwiceKeepsTheFirstTableAndReleaseClearsIt) {
  GalleryEventTable* first = CreateGalleryEventTable();
  ASSERT_NE(first, nullptr);
  first->records[3].groupA[2] = 77;
  EXPECT_EQ(CreateGalleryEventTable(), first);
  EXPECT_EQ(GetGalleryGroupA(GetGalleryEventRecord(GetGalleryEventTable(), 3), 2), 77);

  ReleaseGalleryEventTable();
  EXPECT_EQ(GetGalleryEventTable(), nullptr);
  ReleaseGalleryEventTable();  // nothing held: nothing to do
  EXPECT_EQ(GetGalleryEventTable(), nullptr);
}

TEST_F(GalleryEventTableTest, AccessorsReadTheirGroupAndRefuseOtherIndices) {
  GalleryEventTable* table = CreateGalleryEventTable();
  ASSERT_NE(table, nullptr);
  GalleryEventRecord* record = GetGalleryEventRecord(table, 26);
  ASSERT_NE(record, nullptr);
  record->groupA[8] = 12;
  record->groupB[0] = 20;
  record->groupC[4] = -3;
  record->groupD[1] = 1;
  record->groupD[2] = 2;
  // Element 0 gets a value of its own because the closing accessor falls back to it. With 0 here,
  // the fallback would look the same as the answer given without a table.
  table->closing[0] = 5;
  table->closing[14] = -9;

  EXPECT_EQ(GetGalleryGroupA(record, 8), 12);
  // 1500 + 20, the same offset that turns -1 into 1499.
  EXPECT_EQ(GetGalleryGroupBId(record, 0), 1520);
  EXPECT_EQ(GetGalleryGroupC(record, 4), -3);
  EXPECT_TRUE(IsGalleryGroupDSet(record, 1));
  EXPECT_FALSE(IsGalleryGroupDSet(record, 2));  // set means exactly 1
  EXPECT_EQ(GetGalleryClosingValue(table, 14), -9);

  struct Case {
    const char* name;
    int32_t got;
    int32_t want;
  };
  // Null checks are folded into 0 or 1 so that all refusals fit one integer table. Refusals differ
  // by accessor: groups A, B and C answer -1, group D answers false, a closing index outside 0..14
  // reads element 0 (here 5), and a missing table gives 0.
  const Case cases[] = {
      {"record 27", GetGalleryEventRecord(table, 27) == nullptr, 1},
      {"record -1", GetGalleryEventRecord(table, -1) == nullptr, 1},
      {"record without a table", GetGalleryEventRecord(nullptr, 0) == nullptr, 1},
      {"group A value 9", GetGalleryGroupA(record, 9), -1},
      {"group C value -1", GetGalleryGroupC(record, -1), -1},
      {"group B of no record", GetGalleryGroupBId(nullptr, 0), -1},
      {"group D value 9", IsGalleryGroupDSet(record, 9), 0},
      {"closing 15", GetGalleryClosingValue(table, 15), 5},
      {"closing -1", GetGalleryClosingValue(table, -1), 5},
      {"closing without a table", GetGalleryClosingValue(nullptr, 3), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// The load order of the gallery: per record, groups A and B from one
// table, C from a second and D from a third, each archive keeping its
// cursor; the closing list from a fourth after all records.
TEST_F(GalleryEventTableTest, ReadersWalkEachTableInRecordOrder) {
  // Each record takes 18 rows here, nine for A and then nine for B, 486 in total. The bases 0,
  // 1000, 2000 and 3000 keep the value ranges apart, so a value from the wrong table is
  // recognisable.
  TableArchive ab(ValueTable(27 * 18, 0));
  TableArchive c(ValueTable(27 * 9, 1000));
  TableArchive d(ValueTable(27 * 9, 2000));
  TableArchive closing([&] {
    datawriters::XLTableWriter writer({2});
    for (int32_t n = 0; n < 15; ++n) writer.AddRow({n == 14 ? 0xFFFF : 3000 + n});
    return writer.Build();
  }());
  ASSERT_TRUE(ab.opened && c.opened && d.opened && closing.opened);

  GalleryEventTable* table = CreateGalleryEventTable();
  ASSERT_NE(table, nullptr);
  // The three archives advance independently, so their calls may interleave, but the records must
  // come in ascending order because a reader takes whatever rows are next.
  for (uint32_t r = 0; r < 27; ++r) {
    ASSERT_TRUE(ReadGalleryGroupsAB(&ab.archive, &table->records[r]));
    ASSERT_TRUE(ReadGalleryGroupC(&c.archive, &table->records[r]));
    ASSERT_TRUE(ReadGalleryGroupD(&d.archive, &table->records[r]));
  }
  ASSERT_TRUE(ReadGalleryClosingList(&closing.archive, table));

  // The last record stands for all of them, since a row skipped or read twice earlier would shift
  // its values. Group A starts at 26 * 18 = 468, B at 477, C at 1234 and D at 2234.
  const GalleryEventRecord& last = table->records[26];
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(last.groupA[i], 26 * 18 + i);
    EXPECT_EQ(last.groupB[i], 26 * 18 + 9 + i);
    EXPECT_EQ(last.groupC[i], 1000 + 26 * 9 + i);
    EXPECT_EQ(last.groupD[i], 2000 + 234 + i);
  }
  for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(table->closing[i], 3000 + i);
  EXPECT_EQ(table->closing[14], -1);  // stored 0xFFFF, sign-extended
}

TEST_F(GalleryEventTableTest, ShortTableLeavesTheGroupAsItWas) {
  // 23 rows: record 0 uses 18 and leaves five for record 1. A reader that stored values as they
  // arrived would have put 58..62 into the first five places of group A, where the test expects
  // the initial 0.
  TableArchive ab(ValueTable(18 + 5, 40));  // one record and a half
  ASSERT_TRUE(ab.opened);
  GalleryEventTable* table = CreateGalleryEventTable();
  ASSERT_NE(table, nullptr);

  ASSERT_TRUE(ReadGalleryGroupsAB(&ab.archive, &table->records[0]));
  EXPECT_FALSE(ReadGalleryGroupsAB(&ab.archive, &table->records[1]));
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(table->records[1].groupB[i], -1);
    EXPECT_EQ(table->records[1].groupA[i], 0);
  }

  // One row short of the 15 needed. Stored row by row, element 13 would become 14, so the
  // surviving 99 shows that nothing is written until the whole list has been read.
  TableArchive shortClosing(ValueTable(14, 1));
  table->closing[13] = 99;
  EXPECT_FALSE(ReadGalleryClosingList(&shortClosing.archive, table));
  EXPECT_EQ(table->closing[13], 99);
}

TEST_F(GalleryEventTableTest, ReadersRefuseArchivesThatAreNotReading) {
  GalleryEventTable* table = CreateGalleryEventTable();
  ASSERT_NE(table, nullptr);
  table->records[0].groupC[0] = 5;

  // A routine that served both directions would write the group into this buffer. The position
  // staying at 0 and the 5 staying in the record show that the reader checks the mode before it
  // moves any data.
  uint8_t buffer[64] = {};
  CArchive writing;
  ASSERT_TRUE(writing.Open(buffer, sizeof(buffer), ARCHIVE_MODE_WRITE));
  EXPECT_FALSE(ReadGalleryGroupC(&writing, &table->records[0]));
  EXPECT_EQ(writing.GetPosition(), 0u);  // nothing written into the buffer
  EXPECT_EQ(table->records[0].groupC[0], 5);

  // An archive that was not opened has no reading mode and is refused like a writing one.
  CArchive none;
  EXPECT_FALSE(ReadGalleryGroupD(&none, &table->records[0]));
  EXPECT_FALSE(ReadGalleryGroupsAB(nullptr, &table->records[0]));
  // 18 rows are enough for one A and B pair and for the 15 closing values, so these refusals come
  // from the null target and not from a short stream.
  TableArchive ab(ValueTable(18, 0));
  EXPECT_FALSE(ReadGalleryGroupsAB(&ab.archive, nullptr));
  EXPECT_FALSE(ReadGalleryClosingList(&ab.archive, nullptr));
}

}  // namespace
