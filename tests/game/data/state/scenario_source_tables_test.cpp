// The scenario's source tables: the file readers in both byte orders,
// short and misdirected archives, and the accessors' bounds.

#include "game/data/state/scenario_source_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/tables/serial_stream.h"

namespace {

// Appends a u16 in the given byte order.
void PutU16(std::vector<uint8_t>* out, int32_t value, bool bigEndian) {
  // Masking before the cast lets negative values through as two's complement: -1 gives the bytes
  // FF FF in either order.
  const uint8_t lo = static_cast<uint8_t>(value & 0xFF);
  const uint8_t hi = static_cast<uint8_t>((value >> 8) & 0xFF);
  out->push_back(bigEndian ? hi : lo);
  out->push_back(bigEndian ? lo : hi);
}

// The influence table of a scenario file: influence i leads with officer
// 3000 + i (unchecked by the reader), its relation towards j is i - j.
std::vector<uint8_t> InfluenceRows(bool bigEndian) {
  // Each influence takes 64 bytes: 12 words (24 bytes), then 40 relation bytes. Word w holds w *
  // 100 + i, so a value read back tells both its column and its row.
  std::vector<uint8_t> rows;
  for (int32_t i = 0; i < kScenarioInfluenceCount; ++i) {
    for (int32_t w = 0; w < 12; ++w) PutU16(&rows, w == 0 ? 3000 + i : w * 100 + i, bigEndian);
    // Differences run from -39 to 39 and are stored as signed bytes; 3 - 10 = -7 becomes 0xF9.
    for (int32_t j = 0; j < kScenarioInfluenceCount; ++j) {
      rows.push_back(static_cast<uint8_t>(i - j));
    }
  }
  return rows;
}

// Pairs an archive mode with the byte order the test data is written in. The two must agree, or
// every multi-byte value would come back with its bytes exchanged.
struct ScenarioModeCase {
  int32_t mode;
  bool bigEndian;
};

class ScenarioReaderTest : public ::testing::TestWithParam<ScenarioModeCase> {};

// Runs once per mode with the same expected values, so byte order must not show in the results.
// Each buffer is exactly as long as its table.
TEST_P(ScenarioReaderTest, ReadersCopyEveryTableAsStored) {
  const ScenarioModeCase& c = GetParam();
  CArchive archive;

  std::vector<uint8_t> rows = InfluenceRows(c.bigEndian);
  // 40 influences x 64 bytes = 2560; the short-archive test relies on this size too.
  ASSERT_EQ(rows.size(), 2560u);
  ScenarioInfluenceTable influences{};
  ASSERT_TRUE(archive.Open(rows.data(), static_cast<uint32_t>(rows.size()), c.mode));
  ASSERT_TRUE(ReadScenarioInfluences(&archive, &influences));
  EXPECT_EQ(GetScenarioLeader(&influences, 7), 3007);
  // Members start at word 3: member 4 is word 7, hence 7 * 100 + 7 = 707. The value on the next
  // line is the last word, 11 * 100 + 39 = 1139.
  EXPECT_EQ(GetScenarioMember(&influences, 7, 4), 707);
  EXPECT_EQ(GetScenarioValue(&influences, 39), 1139);
  EXPECT_EQ(GetScenarioRelation(&influences, 3, 10), -7);

  std::vector<uint8_t> lead;
  PutU16(&lead, 0xBEEF, c.bigEndian);
  // The upper half is preset because the reader replaces only the low 16 bits and must keep the
  // rest.
  uint32_t leadWord = 0x12340000;
  ASSERT_TRUE(archive.Open(lead.data(), 2, c.mode));
  ASSERT_TRUE(ReadScenarioLeadWord(&archive, &leadWord));
  EXPECT_EQ(leadWord, 0x1234BEEFu);

  std::vector<uint8_t> slotRows;
  for (int32_t i = 0; i < kScenarioOfficerSlotCount; ++i) {
    // Slot 3 stores FF FF, which has to read back as -1 and not 65535.
    PutU16(&slotRows, i == 3 ? -1 : 50 + i, c.bigEndian);
  }
  ScenarioOfficerSlots slots{};
  ASSERT_TRUE(archive.Open(slotRows.data(), 40, c.mode));
  ASSERT_TRUE(ReadScenarioOfficerSlots(&archive, &slots));
  EXPECT_EQ(GetScenarioSlotOfficer(&slots, 3), -1);
  EXPECT_EQ(GetScenarioSlotOfficer(&slots, 19), 69);

  std::vector<uint8_t> landRows;
  for (int32_t i = 0; i < kScenarioLandCount; ++i) {
    PutU16(&landRows, 400 + i, c.bigEndian);
    // A land is 4 bytes, a ruler word and two state bytes, so 24 lands fill the 96 bytes opened
    // below.
    landRows.push_back(static_cast<uint8_t>(i));
    landRows.push_back(200);  // not a state; kept as read
  }
  ScenarioLandTable lands{};
  ASSERT_TRUE(archive.Open(landRows.data(), 96, c.mode));
  ASSERT_TRUE(ReadScenarioLands(&archive, &lands));
  EXPECT_EQ(GetScenarioLandRuler(&lands, 23), 423);
  EXPECT_EQ(GetScenarioLandState(&lands, 5, 0), 5);
  // 200 shows that the state byte is read unsigned; as a signed byte it would be -56. The reader
  // does no range check, unlike the setter.
  EXPECT_EQ(GetScenarioLandState(&lands, 5, 1), 200);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScenarioReaderTest,
                         ::testing::Values(ScenarioModeCase{ARCHIVE_MODE_READ, false},
                                           ScenarioModeCase{ARCHIVE_MODE_READ_SWAPPED, true}));

TEST(ScenarioReaderFailureTest, ShortOrWritingArchivesLeaveTheDestination) {
  std::vector<uint8_t> rows = InfluenceRows(false);
  CArchive archive;
  ScenarioInfluenceTable influences{};
  // One byte short of the table. The reader must refuse it as a whole: a partial copy would
  // already have put 3000 into leader 0.
  ASSERT_TRUE(archive.Open(rows.data(), 2559, ARCHIVE_MODE_READ));
  EXPECT_FALSE(ReadScenarioInfluences(&archive, &influences));
  EXPECT_EQ(GetScenarioLeader(&influences, 0), 0);
  ScenarioLandTable lands{};
  // The influence rows serve as filler here. Their first word is 3000, so a ruler of 0 proves that
  // nothing was copied from the 95 bytes.
  ASSERT_TRUE(archive.Open(rows.data(), 95, ARCHIVE_MODE_READ));
  EXPECT_FALSE(ReadScenarioLands(&archive, &lands));
  EXPECT_EQ(GetScenarioLandRuler(&lands, 0), 0);
  ScenarioOfficerSlots slots{};
  ASSERT_TRUE(archive.Open(rows.data(), 39, ARCHIVE_MODE_READ));
  EXPECT_FALSE(ReadScenarioOfficerSlots(&archive, &slots));
  // A nonzero start value shows that the failed read neither stores the one byte present nor
  // clears the word.
  uint32_t lead = 9;
  ASSERT_TRUE(archive.Open(rows.data(), 1, ARCHIVE_MODE_READ));
  EXPECT_FALSE(ReadScenarioLeadWord(&archive, &lead));
  EXPECT_EQ(lead, 9u);
  // A writing archive would store the destination into the buffer.
  ASSERT_TRUE(archive.Open(rows.data(), 2560, ARCHIVE_MODE_WRITE));
  // The buffer has its full length this time, so the mode alone is the reason for refusal.
  EXPECT_FALSE(ReadScenarioInfluences(&archive, &influences));
  EXPECT_FALSE(ReadScenarioInfluences(nullptr, &influences));
}

TEST(ScenarioAccessorTest, SettersKeepIdsInRange) {
  ScenarioInfluenceTable influences{};
  // 2102 is the highest officer id accepted; a rejected id leaves the earlier value in place.
  SetScenarioLeader(&influences, 0, 2102);
  SetScenarioLeader(&influences, 0, 2103);  // ignored
  SetScenarioSecond(&influences, 0, -1);
  SetScenarioMember(&influences, 0, 5, 10);  // no sixth member
  SetScenarioNameId(&influences, 0, 58);
  SetScenarioHomeLand(&influences, 0, 23);
  SetScenarioColour(&influences, 0, 13);
  SetScenarioRelation(&influences, 0, 40, 5);  // ignored
  SetScenarioLeader(&influences, 40, 1);     // ignored
  EXPECT_EQ(GetScenarioLeader(&influences, 0), 2102);
  EXPECT_EQ(GetScenarioSecond(&influences, 0), -1);
  // The table started at zero, so -1 here differs from an ignored write: a name id of 58 ends up
  // reading as none. Colour 13 behaves the same way.
  EXPECT_EQ(GetScenarioNameId(&influences, 0), -1);
  EXPECT_EQ(GetScenarioHomeLand(&influences, 0), 23);
  EXPECT_EQ(GetScenarioColour(&influences, 0), -1);
  EXPECT_EQ(GetScenarioLeader(&influences, 40), -1);

  ScenarioLandTable lands{};
  SetScenarioLandRuler(&lands, 2, 2200);
  // 15 is the highest state taken. 16 is dropped, which leaves state 1 at its initial 0.
  SetScenarioLandState(&lands, 2, 1, 16);
  SetScenarioLandState(&lands, 2, 0, 15);
  SetScenarioLandState(&lands, 24, 0, 1);
  EXPECT_EQ(GetScenarioLandRuler(&lands, 2), 0);
  EXPECT_EQ(GetScenarioLandState(&lands, 2, 0), 15);
  EXPECT_EQ(GetScenarioLandState(&lands, 2, 1), 0);

  ScenarioOfficerSlots slots{};
  SetScenarioSlotOfficer(&slots, 19, 2102);
  SetScenarioSlotOfficer(&slots, 20, 1);
  EXPECT_EQ(GetScenarioSlotOfficer(&slots, 19), 2102);

  // The fill gives the clear something to erase. The lands and slots still hold values set above.
  std::memset(&influences, 0x77, sizeof influences);
  ClearScenarioInfluences(&influences);
  ClearScenarioLands(&lands);
  ClearScenarioOfficerSlots(&slots);
  // Relation 39, 39 is the last byte of the table, so a clear that stops early is caught.
  EXPECT_EQ(GetScenarioRelation(&influences, 39, 39), 0);
  // A cleared slot reads 0, not the -1 that a slot can also hold.
  EXPECT_EQ(GetScenarioSlotOfficer(&slots, 19), 0);
}

}  // namespace
