// The readers of the realm master file's twenty tables and of the scenario
// files' officer entry tables: what each moves and consumes, the bytes it
// leaves alone, where reordered fields land in the stream, both byte
// orders, and short or unusable archives.

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "game/data/state/game_singletons.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/scenario_table_readers.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/realm_reader_cases.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {
// The reader cases' names are used unqualified in this file only: batched
// into one unit with other test files, a using-directive in the anonymous
// namespace would reach into theirs.
namespace readers {

using namespace realmcases;

constexpr uint8_t kUntouched = 0xEE;

bool IsMoved(const ReaderCase& c, uint32_t at) {
  if (at >= c.records * c.recordBytes) return false;
  const uint32_t inRecord = at % c.recordBytes;
  for (uint32_t skip : c.skipped) {
    if (skip == inRecord) return false;
  }
  return true;
}

// The table rows a reader writes from `source` in `mode`.
Bytes WriteRows(Reader read, const Bytes& source, uint32_t size, int32_t mode) {
  Bytes rows(size);
  Bytes copy = source;
  CArchive archive;
  EXPECT_TRUE(archive.Open(rows.data(), size, mode));
  EXPECT_TRUE(read(&archive, copy.data()));
  EXPECT_EQ(archive.GetPosition(), size);
  return rows;
}

class ReaderTableTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTableTest, RoundTripMovesEveryStreamByteAndNoOther) {
  const ReaderCase& c = GetParam();
  const Bytes source = Pattern(c.destinationBytes);
  for (const auto& [write, read] :
       {std::pair{ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ},
        std::pair{ARCHIVE_MODE_WRITE_SWAPPED, ARCHIVE_MODE_READ_SWAPPED}}) {
    SCOPED_TRACE(write);
    Bytes rows = WriteRows(c.read, source, c.consumed, write);

    Bytes destination(c.destinationBytes, kUntouched);
    CArchive archive;
    ASSERT_TRUE(archive.Open(rows.data(), c.consumed, read));
    ASSERT_TRUE(c.read(&archive, destination.data()));
    EXPECT_EQ(archive.GetPosition(), c.consumed);

    uint32_t wrong = 0;
    for (uint32_t i = 0; i < c.destinationBytes; ++i) {
      const uint8_t expected = IsMoved(c, i) ? source[i] : kUntouched;
      if (destination[i] != expected && wrong++ < 4) {
        ADD_FAILURE() << "destination byte " << i << " is " << int{destination[i]} << ", expected "
                      << int{expected};
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_P(ReaderTableTest, TableRowsAreReadFromALongerDataAreaToo) {
  // The rows of an XL table may hold more bytes than the reader takes.
  const ReaderCase& c = GetParam();
  Bytes rows = Pattern(c.consumed + 7);
  Bytes destination(c.destinationBytes, kUntouched);
  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  EXPECT_TRUE(c.read(&archive, destination.data()));
  EXPECT_EQ(archive.GetPosition(), c.consumed);
}

TEST_P(ReaderTableTest, ShortOrUnusableArchiveLeavesTheDestinationAlone) {
  const ReaderCase& c = GetParam();
  Bytes rows = Pattern(c.consumed);
  const Bytes before(c.destinationBytes, kUntouched);
  Bytes destination = before;

  CArchive shortTable;
  ASSERT_TRUE(shortTable.OpenTable(rows.data(), c.consumed - 1));
  EXPECT_FALSE(c.read(&shortTable, destination.data()));
  EXPECT_EQ(shortTable.GetPosition(), 0u);
  EXPECT_FALSE(shortTable.HasFailed());

  // Part of the table already consumed by an earlier reader.
  CArchive late;
  ASSERT_TRUE(late.OpenTable(rows.data(), c.consumed));
  uint8_t first = 0;
  late.SerializeByte(&first);
  EXPECT_FALSE(c.read(&late, destination.data()));
  EXPECT_EQ(late.GetPosition(), 1u);

  CArchive closed;
  EXPECT_FALSE(c.read(&closed, destination.data()));
  EXPECT_FALSE(c.read(nullptr, destination.data()));
  EXPECT_EQ(destination, before);

  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), c.consumed));
  EXPECT_FALSE(c.read(&archive, nullptr));
  EXPECT_EQ(archive.GetPosition(), 0u);

  // Writing into rows too short for the table writes nothing.
  Bytes out(c.consumed - 1, 0x33);
  CArchive writer;
  ASSERT_TRUE(writer.Open(out.data(), c.consumed - 1, ARCHIVE_MODE_WRITE));
  EXPECT_FALSE(c.read(&writer, destination.data()));
  EXPECT_EQ(writer.GetPosition(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderTableTest, ::testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param.name); });

// Reordered fields: where a record's bytes land in the stream (mode 0).
TEST(ReaderStreamOrderTest, ReorderedFieldsLandWhereTheFileHoldsThem) {
  struct Case {
    const char* reader;
    uint32_t recordOffset;
    uint32_t streamOffset;
    uint32_t width;
  } const kCases[] = {
      // The 12-byte group: its bytes, then the word at 8, then the word at 4.
      {"Table19", 0, 0, 4},
      {"Table19", 8, 4, 4},
      {"Table19", 4, 8, 4},
      {"Table19", 20, 16, 4},
      // A scenario entry: bytes 6..10 first, then the three words.
      {"ScenarioEntries", 6, 0, 5},
      {"ScenarioEntries", 0, 5, 2},
      {"ScenarioEntries", 2, 7, 2},
      {"ScenarioEntries", 4, 9, 2},
      {"ScenarioEntries", 11, 11, 7},
      {"ScenarioEntries", 26, 18, 5},
      // Table 1: two groups between the words; record 1 follows at 34.
      {"Table1", 4, 2, 4},
      {"Table1", 12, 6, 4},
      {"Table1", 8, 10, 4},
      {"Table1", 16, 14, 4},
      {"Table1", 32, 30, 4},
      {"Table1", 36, 34, 2},
      // Table 6: the word at 40 comes before the group at 28.
      {"Table6", 20, 18, 1},
      {"Table6", 24, 19, 4},
      {"Table6", 40, 23, 4},
      {"Table6", 28, 27, 4},
      {"Table6", 36, 31, 4},
      {"Table6", 32, 35, 4},
      {"Table6", 44, 39, 16},
      {"Table6", 60, 55, 6},
      {"Table6", 66, 61, 13},
      {"Table6", 80, 74, 4},
      // WorkRecord220: the group at 8, the sub-entries, the group at 120.
      {"WorkRecord220", 4, 2, 2},
      {"WorkRecord220", 16, 8, 4},
      {"WorkRecord220", 12, 12, 4},
      {"WorkRecord220", 40, 34, 8},
      {"WorkRecord220", 56, 50, 3},
      {"WorkRecord220", 60, 53, 8},
      {"WorkRecord220", 80, 72, 8},
      {"WorkRecord220", 108, 99, 7},
      {"WorkRecord220", 128, 114, 4},
      {"WorkRecord220", 124, 118, 4},
      {"WorkRecord220", 168, 158, 18},
      {"WorkRecord220", 188, 176, 1},
      {"WorkRecord220", 192, 177, 4},
      {"WorkRecord220", 212, 197, 8},
      // Table 11: the second 12-byte entry of a record.
      {"Table11", 12, 10, 3},
      {"Table11", 16, 13, 6},
      {"Table11", 22, 19, 1},
      {"Table11", 96, 80, 3},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::string(k.reader) + " record byte " + std::to_string(k.recordOffset));
    const ReaderCase* c = nullptr;
    for (const ReaderCase& r : kReaders) {
      if (std::string(r.name) == k.reader) c = &r;
    }
    ASSERT_NE(c, nullptr);
    const Bytes source = Pattern(c->destinationBytes);
    const Bytes rows = WriteRows(c->read, source, c->consumed, ARCHIVE_MODE_WRITE);
    EXPECT_EQ(0,
              std::memcmp(rows.data() + k.streamOffset, source.data() + k.recordOffset, k.width));
  }
}

TEST(ReaderStreamOrderTest, GroupInTheSwappedModesReversesItsBytesAsOneUnit) {
  WorkGroup12 group{{1, 2, 3, 4}, {0x11223344u, 0x55667788u}};
  uint8_t rows[12] = {};
  CArchive out;
  ASSERT_TRUE(out.Open(rows, sizeof rows, ARCHIVE_MODE_WRITE_SWAPPED));
  ASSERT_TRUE(SerializeWorkGroup12(&out, &group));
  const uint8_t expected[12] = {4, 3, 2, 1, 0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(0, std::memcmp(rows, expected, sizeof rows));

  WorkGroup12 back{};
  CArchive in;
  ASSERT_TRUE(in.Open(rows, sizeof rows, ARCHIVE_MODE_READ_SWAPPED));
  ASSERT_TRUE(SerializeWorkGroup12(&in, &back));
  EXPECT_EQ(0, std::memcmp(&back, &group, sizeof group));
}

TEST(ReaderStreamOrderTest, ScenarioRowDecodesIntoTheEntryFields) {
  // state 1, level 98, class 2, influence -1, extra 4; link 2102, word 7,
  // score -5; slots 0, 80, -1; style bytes 1, 3, 2 = 10, 11, 12; flags.
  std::vector<uint8_t> rows = {1,    98,   2, 0xFF, 4,    0x36, 0x08, 7,  0,
                               0xFB, 0xFF, 0, 80,   0xFF, 10,   11,   12, 0xA5};
  rows.resize(850 * 18);
  std::vector<ScenarioOfficerEntry> entries(850);
  entries[0].tail[0] = 0x42;
  entries[0].tail[1] = 0x43;
  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  ASSERT_TRUE(ReadScenarioOfficerEntries(&archive, entries));

  const ScenarioOfficerEntry& e = entries[0];
  EXPECT_EQ(e.state, 1);
  EXPECT_EQ(e.level, 98);
  EXPECT_EQ(e.officerClass, 2);
  EXPECT_EQ(e.influence, -1);
  EXPECT_EQ(e.extra, 4);
  EXPECT_EQ(e.link, 2102);
  EXPECT_EQ(e.word2, 7);
  EXPECT_EQ(e.score, -5);
  EXPECT_EQ(e.weaponSlots[0], 0);
  EXPECT_EQ(e.weaponSlots[1], 80);
  EXPECT_EQ(e.weaponSlots[2], -1);
  EXPECT_EQ(e.style1, 10);
  EXPECT_EQ(e.style3, 11);
  EXPECT_EQ(e.style2, 12);
  EXPECT_EQ(e.flags, 0xA5);
  EXPECT_EQ(e.tail[0], 0x42);
  EXPECT_EQ(e.tail[1], 0x43);
}

TEST(ReaderStreamOrderTest, EntryReadersRefuseAnAreaShorterThanTheirTable) {
  Bytes rows = Pattern(850 * 18);
  std::vector<ScenarioOfficerEntry> entries(849);
  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  EXPECT_FALSE(ReadScenarioOfficerEntries(&archive, entries));
  EXPECT_FALSE(ReadScenarioLateOfficerEntries(&archive, std::span(entries).first(325)));
  EXPECT_EQ(archive.GetPosition(), 0u);
}

using ScenarioAreaTest = SingletonHeapTest;

TEST_F(ScenarioAreaTest, EntryAreasFollowTheHeadOfTheEditScenarioBlock) {
  EXPECT_EQ(GetEditScenarioOfficerAreas(), nullptr);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_EDIT_SCENARIO));
  auto* block = static_cast<uint8_t*>(GetGameSingleton(GAME_SINGLETON_EDIT_SCENARIO));
  EditScenarioOfficerAreas* areas = GetEditScenarioOfficerAreas();
  ASSERT_NE(areas, nullptr);
  // A 32-bit word, the influences, officer slots and lands come first; the
  // late-start area closes the block.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(areas), block + 4 + 2560 + 40 + 96);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(areas + 1),
            block + GetGameSingletonSize(GAME_SINGLETON_EDIT_SCENARIO));

  Bytes rows = Pattern(326 * 18);
  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  EXPECT_TRUE(ReadScenarioLateOfficerEntries(&archive, areas->late));
  EXPECT_EQ(areas->late[325].flags, rows[325 * 18 + 17]);
  ReleaseGameSingleton(GAME_SINGLETON_EDIT_SCENARIO);
  EXPECT_EQ(GetEditScenarioOfficerAreas(), nullptr);
}

}  // namespace readers
}  // namespace
