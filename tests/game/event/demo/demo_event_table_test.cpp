/*
 * Checks how the demo event table is read from file bytes and loaded from the archive. A writer
 * fills three tables with values worked out from their position (27 demos of 4 records, 40 rows,
 * 239 model variants), so a test can compute what the getters must return. The damage cases show
 * that the tables are read independently: a fault in one fails the call as a whole but leaves the
 * others filled. Whatever is not read keeps its default. The archive cases write an archive, start
 * the file system and then load, in that order.
 */
#include "game/event/demo/demo_event_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/demo_tables_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::DemoEventTableWriter;

// Every value distinct and some negative, so a misplaced or zero-extended
// value shows.
DemoEventTableWriter FilledWriter() {
  DemoEventTableWriter writer;
  for (uint32_t demo = 0; demo < 27; ++demo) {
    for (uint32_t k = 0; k < 4; ++k) {
      auto& record = writer.Record(demo, k);
      record[0] = 999;  // skipped by the reader
      // The value spells its place: word 1 of record 2 of demo 5 is 521. The largest, 2638, still
      // fits in 16 bits.
      for (uint32_t i = 1; i < 9; ++i) record[i] = static_cast<int16_t>(demo * 100 + k * 10 + i);
    }
  }
  // Row 39 becomes 777, -40, 2, 1, 4. The 777 is not kept, as the table stores the row's own index
  // there, so values[0] is the second word, -40.
  for (uint32_t r = 0; r < 40; ++r) writer.Row(r) = {777, static_cast<int16_t>(-1 - r), 2, static_cast<int16_t>(r % 2), 4};
  for (uint32_t m = 0; m < 239; ++m) writer.Variant(m) = static_cast<int16_t>(m % 5);
  return writer;
}

// An empty vector is passed as a null pointer with size 0, so the empty case also covers a null
// image.
bool Read(const std::vector<uint8_t>& file, DemoEventTable* table) {
  return ReadDemoEventTableFile(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), table);
}

TEST(DemoEventTableTest, FilledFilePlacesEveryValue) {
  DemoEventTableWriter writer = FilledWriter();
  // Words 2, 6 and 8 land in values[1], scaled[0] and value8, so a negative number passes through
  // each kind of field.
  writer.Record(26, 3)[2] = -300;
  writer.Record(26, 3)[6] = -5;
  writer.Record(26, 3)[8] = -2;
  auto table = std::make_unique<DemoEventTable>();
  ASSERT_TRUE(Read(writer.Build(), table.get()));

  EXPECT_EQ(table->leading, 0);
  const DemoEventRecord* record = GetDemoEventRecord(table.get(), 5, 2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->demoId, 5) << "the record's first word is its demo id, not the skipped value";
  EXPECT_EQ(record->values[0], 521);
  EXPECT_EQ(record->values[4], 525);
  EXPECT_FLOAT_EQ(record->scaled[0], 526.0f);
  EXPECT_FLOAT_EQ(record->scaled[1], 527.0f);
  EXPECT_EQ(record->value8, 528);
  const DemoEventRecord* last = GetDemoEventRecord(table.get(), 26, 3);
  EXPECT_EQ(last->values[1], -300) << "sign-extended";
  EXPECT_FLOAT_EQ(last->scaled[0], -5.0f);
  EXPECT_EQ(last->value8, -2);

  const DemoEventRow* row = GetDemoEventRow(table.get(), 39);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row, 39);
  EXPECT_EQ(row->values[0], -40);
  EXPECT_EQ(row->values[2], 1) << "the actor switch";
  EXPECT_EQ(GetDemoEventRow(table.get(), 38)->values[2], 0);
  EXPECT_EQ(GetDemoModelVariant(table.get(), 238), 238 % 5);

  // One past each bound gives null, or -1 for a variant. An unread variant is -1 as well, so
  // callers cannot tell the two apart.
  EXPECT_EQ(GetDemoEventRecord(table.get(), 27, 0), nullptr);
  EXPECT_EQ(GetDemoEventRecord(table.get(), 0, 4), nullptr);
  EXPECT_EQ(GetDemoEventRow(table.get(), 40), nullptr);
  EXPECT_EQ(GetDemoModelVariant(table.get(), 239), -1);
  EXPECT_EQ(GetDemoModelVariant(nullptr, 0), -1);
}

// What a damaged file leaves: the tables that could be read are read, a
// short one up to its last whole record, the rest keep the defaults.
TEST(DemoEventTableTest, DamagedFilesKeepTheDefaultsOfWhatWasNotRead) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool recordsRead;    // record 0 of demo 0 read
    bool lastRecordRead; // record 3 of demo 26 read
    bool rowsRead;
    bool variantsRead;
  };
  auto shortRecords = FilledWriter();
  // Fifty records end at index 49, which is record 1 of demo 12 (12 * 4 + 1).
  shortRecords.recordRows = 50;
  auto twoTables = FilledWriter();
  twoTables.tables = 2;
  std::vector<uint8_t> whole = FilledWriter().Build();
  // The cut falls inside the variant table, the last in the file, whose 239 values take 478 bytes.
  // The records and rows before it stay whole.
  std::vector<uint8_t> truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 100));
  // The record table's magic and row count spoiled in place.
  std::vector<uint8_t> badMagic = whole;
  // A container of three one-byte items has the same header as the real file, so its first offset
  // is where the record table starts.
  const uint32_t first = datawriters::LinkDataContainerWriter(0).SetAlignment(16).Add({0}).Add({0}).Add({0}).Offset(0);
  badMagic[first] = 'Q';
  std::vector<uint8_t> hugeCount = whole;
  hugeCount[first + 8] = 0xFF;
  hugeCount[first + 9] = 0xFF;

  const Case cases[] = {
      {"empty", {}, false, false, false, false},
      {"short record table", shortRecords.Build(), true, false, true, true},
      {"variant table missing", twoTables.Build(), true, true, true, false},
      {"truncated", truncated, true, true, true, false},
      {"wrong magic", badMagic, false, false, true, true},
      {"row count past the image", hugeCount, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = std::make_unique<DemoEventTable>();
    // The result is false in every case, even when only one table is bad, so a caller must not
    // take false to mean that the table is empty.
    EXPECT_FALSE(Read(c.file, table.get()));
    EXPECT_EQ(table->records[0].demoId, c.recordsRead ? 0 : -1);
    // Index 107 is record 3 of demo 26, whose first value is 2600 + 30 + 1.
    EXPECT_EQ(table->records[107].values[0], c.lastRecordRead ? 2631 : -1);
    if (c.recordsRead && !c.lastRecordRead) {
      EXPECT_EQ(table->records[49].demoId, 12) << "the last whole record is kept";
      EXPECT_EQ(table->records[50].demoId, -1);
    }
    // 2 comes from the file and 850 is the default.
    EXPECT_EQ(table->rows[0].values[1], c.rowsRead ? 2 : 850);
    EXPECT_EQ(table->variants[3], c.variantsRead ? 3 : -1);
  }
}

class DemoEventTableLoadTest : public ArchiveFixture {
 protected:
  void TearDown() override { ShutdownFileSystem(); }
};

TEST_F(DemoEventTableLoadTest, LoadsTheArchiveFileAndGivesTheBufferBack) {
  datawriters::LinkDataArchiveWriter archive;
  archive.AddStored(kDemoEventTableFile, FilledWriter().Build());
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  // Taken after the file system has started, so only what the load itself allocates and gives back
  // is measured.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  auto table = std::make_unique<DemoEventTable>();
  ASSERT_TRUE(LoadDemoEventTable(table.get()));
  EXPECT_EQ(table->rows[1].values[0], -2);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(DemoEventTableLoadTest, MissingFileFailsAndLeavesTheDefaults) {
  datawriters::LinkDataArchiveWriter archive;
  // The archive opens normally but holds only the next file number, so it is the lookup that
  // fails.
  archive.AddStored(kDemoEventTableFile + 1, {1, 2, 3, 4});
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  auto table = std::make_unique<DemoEventTable>();
  EXPECT_FALSE(LoadDemoEventTable(table.get()));
  EXPECT_EQ(table->leading, 0);
  EXPECT_EQ(table->records[0].demoId, -1);
  EXPECT_EQ(table->records[0].value8, 0);
  EXPECT_EQ(table->rows[39].values[1], 850);
  EXPECT_EQ(table->variants[238], -1);
}

}  // namespace
