// Officer records: the 23-byte row and the 92-byte state block in every
// archive mode, the field rules, the table's resets and state copies, and
// the values derived from other tables (weapons, weapon types, the growth
// curve).

#include "game/data/state/officer_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/game_state_catalogue.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

// Construction fills every part of the records, then the reset overwrites the master parts and
// live blocks only. The saved blocks therefore still hold constructor values (link 0, where the
// live link is -1), and each index reads as -1 until rows are loaded.
std::unique_ptr<OfficerTable> MakeTable() {
  auto table = std::make_unique<OfficerTable>();
  ConstructOfficerTable(table.get());
  ResetOfficerTable(table.get());
  return table;
}

// Writes `value` of `width` bytes at `at`, little- or big-endian.
void PutField(uint8_t* at, uint32_t width, uint32_t value, bool swapped) {
  for (uint32_t i = 0; i < width; ++i) {
    // The shift picks which byte of the value lands at position i. For 0x8001 in two bytes, the
    // swapped form starts with shift 8 and stores 0x80, 0x01; the plain form starts with shift 0
    // and stores 0x01, 0x80.
    const uint32_t shift = 8 * (swapped ? width - 1 - i : i);
    at[i] = static_cast<uint8_t>(value >> shift);
  }
}

// The inverse of PutField. The result is not sign-extended, so a negative field has to be compared
// with its raw bit pattern: a 16-bit -20000 comes back as 45536.
uint32_t GetFieldBytes(const uint8_t* at, uint32_t width, bool swapped) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < width; ++i) {
    const uint32_t shift = 8 * (swapped ? width - 1 - i : i);
    value |= static_cast<uint32_t>(at[i]) << shift;
  }
  return value;
}

// One byte order with the archive modes that read and write it. The flag must agree with both
// modes, because the tests build and check their bytes with it, independently of the archive.
struct ModePair {
  const char* name;
  int32_t readMode;
  int32_t writeMode;
  bool swapped;
};

const ModePair kModePairs[] = {
    {"Plain", ARCHIVE_MODE_READ, ARCHIVE_MODE_WRITE, false},
    {"Swapped", ARCHIVE_MODE_READ_SWAPPED, ARCHIVE_MODE_WRITE_SWAPPED, true},
};

// Test name suffixes may hold only letters, digits and underscores and must be unique within a
// suite, which the names in kModePairs must respect.
std::string ModeName(const ::testing::TestParamInfo<ModePair>& info) { return info.param.name; }

// ------------------------------------------------------------ the master row

// One row whose every field differs, 16-bit fields in the given order.
std::vector<uint8_t> ProbeRow(bool swapped) {
  // The fields below fill the row without gaps: 3 single bytes, 3 bytes, two words, 2 bytes, 4
  // bytes, 1 byte, 4 bytes and a last word make 23. Several values have the top bit set, so a
  // field read as unsigned would show up.
  std::vector<uint8_t> row(kOfficerRowBytes);
  row[0] = 1;                      // byte D
  row[1] = 23;                     // byte E
  row[2] = 0xF9;                   // byte F, -7
  row[3] = 0x80;                   // byte group 3
  row[4] = 0x7F;
  row[5] = 0x05;
  PutField(&row[6], 2, 0xFFFE, swapped);  // word A -2
  PutField(&row[8], 2, 998, swapped);     // word B
  row[10] = 0x11;                  // byte group 2
  row[11] = 0xFF;
  row[12] = 0x21;                  // byte group 1
  row[13] = 0x22;
  row[14] = 0x23;
  row[15] = 0x24;
  row[16] = 99;                    // byte G
  row[17] = 0;                     // value group
  row[18] = 33;
  row[19] = 34;
  row[20] = 100;
  PutField(&row[21], 2, 0x8001, swapped);  // word C
  return row;
}

// Checks the row through the getters, so it covers both the placing of each field and its sign:
// 0x80 must read as -128, 0xFF as -1 and 0x8001 as -32767.
void ExpectProbeMaster(const OfficerRecord* record) {
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_D), 1);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_E), 23);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_F), -7);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_GROUP_3, 0), -128);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_GROUP_3, 2), 5);
  EXPECT_EQ(GetOfficerField(record, OFFICER_WORD_A), -2);
  EXPECT_EQ(GetOfficerField(record, OFFICER_WORD_B), 998);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_GROUP_2, 0), 0x11);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_GROUP_2, 1), -1);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_GROUP_1, 0), 0x21);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_GROUP_1, 3), 0x24);
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_G), 99);
  EXPECT_EQ(GetOfficerField(record, OFFICER_VALUE_GROUP, 1), 33);
  EXPECT_EQ(GetOfficerField(record, OFFICER_VALUE_GROUP, 3), 100);
  EXPECT_EQ(GetOfficerField(record, OFFICER_WORD_C), -32767);
  // Byte F is -7 here, and a value outside 0..3 gives soldier type 4.
  EXPECT_EQ(GetSoldierType(record), 4);
}

class OfficerRowTest : public ::testing::TestWithParam<ModePair> {};

// Reads a row into a record and writes it out again. The second half would miss a field that is
// misplaced the same way in both directions, which is why the getters check the record in between.
TEST_P(OfficerRowTest, RowRoundTripsThroughTheMasterPart) {
  const ModePair& m = GetParam();
  std::vector<uint8_t> row = ProbeRow(m.swapped);
  OfficerRecord record{};
  InitOfficerMasterPart(&record.master);
  ResetOfficerStateBlock(&record.live);
  // Byte H belongs to the master part but not to the row, so this marker must survive the read.
  record.master.byteH = 0x5A;
  const OfficerRecord before = record;

  CArchive archive;
  ASSERT_TRUE(archive.Open(row.data(), kOfficerRowBytes, m.readMode));
  ASSERT_TRUE(SerializeOfficerRow(archive, &record));
  EXPECT_EQ(archive.GetPosition(), kOfficerRowBytes);
  ExpectProbeMaster(&record);
  // Byte H, the state blocks and the index are not in the row.
  EXPECT_EQ(record.master.byteH, 0x5A);
  EXPECT_EQ(std::memcmp(&record.live, &before.live, sizeof(OfficerStateBlock)), 0);
  EXPECT_EQ(record.index, before.index);

  // The filler makes a byte that the writer skips differ from the expected row, where a zeroed
  // buffer could hide it behind a field that is 0.
  std::vector<uint8_t> written(kOfficerRowBytes, 0xCC);
  ASSERT_TRUE(archive.Open(written.data(), kOfficerRowBytes, m.writeMode));
  ASSERT_TRUE(SerializeOfficerRow(archive, &record));
  EXPECT_EQ(written, ProbeRow(m.swapped));
}

// The row itself carries no index, so the table has to set each record's index from its position
// while reading. The test also fixes what a truncated read leaves behind.
TEST_P(OfficerRowTest, TableSetsIndexesAndStopsCleanlyOnShortData) {
  const ModePair& m = GetParam();
  std::vector<uint8_t> rows;
  for (int32_t i = 0; i < kOfficerCount; ++i) {
    std::vector<uint8_t> row = ProbeRow(m.swapped);
    // The remainder keeps byte G inside its accepted range 0..99; officer 2102, for example, gets
    // 2.
    row[16] = static_cast<uint8_t>(i % 100);  // byte G tells the rows apart
    rows.insert(rows.end(), row.begin(), row.end());
  }
  auto table = MakeTable();
  // Set before the load, so that the later check proves that reading rows leaves the state blocks
  // alone.
  OfficerStateBlock* live = GetOfficerStateBlock(GetOfficerRecord(table.get(), 7));
  SetOfficerStateField(live, OFFICER_STATE_LEVEL, 44);

  CArchive archive;
  ASSERT_TRUE(archive.Open(rows.data(), static_cast<uint32_t>(rows.size()), m.readMode));
  ASSERT_TRUE(SerializeOfficerTable(archive, table.get()));
  EXPECT_EQ(archive.GetPosition(), rows.size());
  for (int32_t i : {0, 7, 2102}) {
    const OfficerRecord* record = GetOfficerRecord(table.get(), i);
    EXPECT_EQ(GetOfficerIndex(record), i);
    EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_G), i % 100);
  }
  EXPECT_EQ(GetOfficerStateField(live, OFFICER_STATE_LEVEL), 44);  // state untouched

  std::vector<uint8_t> written(rows.size());
  ASSERT_TRUE(archive.Open(written.data(), static_cast<uint32_t>(written.size()), m.writeMode));
  ASSERT_TRUE(SerializeOfficerTable(archive, table.get()));
  EXPECT_EQ(written, rows);

  // Row 10 is cut: rows 0..9 are read, row 10 and later keep all they held.
  auto cut = MakeTable();
  // This gives 242 bytes: ten full rows and 12 of the 23 bytes of row 10. Rows are taken over one
  // at a time, so the ones before the cut stay loaded although the call as a whole fails.
  ASSERT_TRUE(archive.Open(rows.data(), 10 * kOfficerRowBytes + 12, m.readMode));
  EXPECT_FALSE(SerializeOfficerTable(archive, cut.get()));
  EXPECT_EQ(GetOfficerIndex(GetOfficerRecord(cut.get(), 9)), 9);
  EXPECT_EQ(GetOfficerField(GetOfficerRecord(cut.get(), 9), OFFICER_BYTE_G), 9);
  // An untouched table built by the same steps is the reference. Comparing whole records also
  // shows that row 10 got no index and none of its 12 available bytes.
  auto fresh = MakeTable();
  for (int32_t i : {10, 11, 2102}) {
    EXPECT_EQ(std::memcmp(GetOfficerRecord(cut.get(), i), GetOfficerRecord(fresh.get(), i),
                          sizeof(OfficerRecord)),
              0)
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, OfficerRowTest, ::testing::ValuesIn(kModePairs), ModeName);

// This plain test can share the suite name with the parameterised ones because those are
// registered with the prefix Modes/, as a separate suite.
TEST(OfficerRowTest, NullAndFailedArchiveAreRefused) {
  OfficerRecord record{};
  std::vector<uint8_t> row = ProbeRow(false);
  CArchive archive;
  ASSERT_TRUE(archive.Open(row.data(), kOfficerRowBytes, ARCHIVE_MODE_READ));
  EXPECT_FALSE(SerializeOfficerRow(archive, nullptr));
  EXPECT_FALSE(SerializeOfficerTable(archive, nullptr));
  EXPECT_FALSE(SerializeOfficerStateBlock(archive, nullptr));
  // Five bytes end inside the row's first byte group. The record must not take over even the
  // fields that did arrive, so a caller can go on using it after a failure.
  ASSERT_TRUE(archive.Open(row.data(), 5, ARCHIVE_MODE_READ));
  const OfficerRecord before = record;
  EXPECT_FALSE(SerializeOfficerRow(archive, &record));
  EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
}

// -------------------------------------------------------- the state block

// A block whose every field holds its own value.
OfficerStateBlock ProbeBlock() {
  // Zeroing first gives any byte not assigned below a known value, which the memcmp checks rely
  // on. Members are written directly because some values, such as weapon -1 and score -20000
  // together with full flag words, describe a saved state rather than the result of setter calls.
  OfficerStateBlock b{};
  b.counters = {-999999, 123456, -42};
  // Flag bit n sits in word n / 32 at position n % 32. These words set bit 31 (top of word 0) and
  // bit 127 (top of word 3), while word 2 is 0, so bit 64 is clear.
  b.flagSet[0] = 0x80000001u;
  b.flagSet[1] = 0x12345678u;
  b.flagSet[2] = 0;
  b.flagSet[3] = 0xF00000F0u;
  b.weapons[0] = 4943;
  b.weapons[1] = -1;
  b.total = 999999;
  b.counterA = 111111;
  b.counterB = 222222;
  b.sumA = 333333;
  b.sumB = 444444;
  b.statW1 = 0;
  b.statW2 = 1000;
  b.statW3 = 0x0102;
  b.statW4 = 0x0304;
  b.link = 2102;
  b.score = -20000;
  const uint8_t percentages[4] = {0, 33, 99, 100};
  std::memcpy(b.percentages, percentages, 4);
  const int8_t group[6] = {-1, 0, 1, 2, 3, 127};
  std::memcpy(b.byteGroup, group, 6);
  b.rank = 10;
  b.level = 98;
  b.state = -3;
  b.officerClass = 4;
  b.influence = 39;
  b.extra = -128;
  b.styles[0] = 41;
  b.styles[1] = -5;
  b.styles[2] = 6;
  b.weaponSlots[0] = 80;
  b.weaponSlots[1] = 52;
  b.weaponSlots[2] = -1;
  b.byte25 = 4;
  b.flags = 0xA5;
  b.byte27 = 63;
  b.band = 255;
  b.reserved[0] = 0xDE;
  b.reserved[1] = 0xAD;
  return b;
}

// Where the saved form holds each field of ProbeBlock.
struct SavedField {
  // Counted in bytes from the start of the saved form, which is not the order of the members in
  // memory: the three counters are saved as 0, 2, 1.
  uint32_t offset;
  uint32_t width;
  // The raw bits, cut to the field's width, since GetFieldBytes does not extend signs. State -3 is
  // therefore listed as 0xFD and score -20000 goes through uint16_t.
  uint32_t value;
};

// Fields are packed with no padding: the weapons at 34 and 36 are followed directly by the 4-byte
// total at 38. Longer groups are sampled at their ends, as the six bytes from 28 to 33 are; the
// elements between them are covered by reading the block back. An entry that changes here means
// that existing saves no longer load correctly.
const SavedField kSavedFields[] = {
    {0, 4, static_cast<uint32_t>(-999999)},  // counter 0
    {4, 4, static_cast<uint32_t>(-42)},      // counter 2 comes second
    {8, 4, 123456},                          // counter 1
    {12, 4, 0x80000001u},
    {16, 4, 0x12345678u},
    {24, 4, 0xF00000F0u},
    {28, 1, 0xFF},  // byte group
    {33, 1, 127},
    {34, 2, 4943},  // weapons
    {36, 2, 0xFFFF},
    {38, 4, 999999},  // total, counters, sums
    {42, 4, 111111},
    {46, 4, 222222},
    {50, 4, 333333},
    {54, 4, 444444},
    {58, 2, 0},  // stats W1..W4, link, score
    {60, 2, 1000},
    {62, 2, 0x0102},
    {64, 2, 0x0304},
    {66, 2, 2102},
    {68, 2, static_cast<uint16_t>(-20000)},
    {70, 1, 0},  // percentages
    {73, 1, 100},
    {74, 1, 10},  // rank, level, state, class, influence, extra
    {75, 1, 98},
    {76, 1, 0xFD},
    {77, 1, 4},
    {78, 1, 39},
    {79, 1, 0x80},
    {80, 1, 41},  // styles
    {81, 1, 0xFB},
    {83, 1, 80},  // weapon slots
    {85, 1, 0xFF},
    {86, 1, 4},  // byte 25, flags, byte 27, band
    {87, 1, 0xA5},
    {88, 1, 63},
    {89, 1, 255},
    {90, 1, 0xDE},  // reserved, as held
    {91, 1, 0xAD},
};

class OfficerStateBlockTest : public ::testing::TestWithParam<ModePair> {};

// The fixed offsets guard the saved layout, which a round trip alone cannot do: a writer and
// reader that both swapped two fields would still agree with each other.
TEST_P(OfficerStateBlockTest, SavedFormHoldsEveryFieldAndReadsBack) {
  const ModePair& m = GetParam();
  OfficerStateBlock block = ProbeBlock();
  // The four spare bytes let the position check tell a form of exactly 92 bytes from one that
  // merely filled the buffer.
  std::vector<uint8_t> bytes(kOfficerStateBlockBytes + 4, 0xCC);
  CArchive archive;
  ASSERT_TRUE(archive.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), m.writeMode));
  ASSERT_TRUE(SerializeOfficerStateBlock(archive, &block));
  EXPECT_EQ(archive.GetPosition(), kOfficerStateBlockBytes);
  for (const SavedField& f : kSavedFields) {
    EXPECT_EQ(GetFieldBytes(&bytes[f.offset], f.width, m.swapped), f.value) << f.offset;
  }

  OfficerStateBlock back{};
  // The target starts from reset values, which differ from the probe, so a field the reader leaves
  // out fails the comparison.
  ResetOfficerStateBlock(&back);
  ASSERT_TRUE(archive.Open(bytes.data(), kOfficerStateBlockBytes, m.readMode));
  ASSERT_TRUE(SerializeOfficerStateBlock(archive, &back));
  EXPECT_EQ(std::memcmp(&back, &block, sizeof(block)), 0);
  // After a swapped read, these bits are right only if each flag word was swapped as a whole
  // 32-bit value.
  EXPECT_TRUE(TestOfficerFlag128(&back, 31));
  EXPECT_TRUE(TestOfficerFlag128(&back, 127));
  EXPECT_FALSE(TestOfficerFlag128(&back, 64));
}

// With one byte missing, only the last reserved byte is out of reach, yet none of the 91 others
// may reach the block. A reader that stored fields as it went would fail here.
TEST_P(OfficerStateBlockTest, ShortBufferLeavesTheBlockAsItWas) {
  const ModePair& m = GetParam();
  OfficerStateBlock source = ProbeBlock();
  std::vector<uint8_t> bytes(kOfficerStateBlockBytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(bytes.data(), kOfficerStateBlockBytes, m.writeMode));
  ASSERT_TRUE(SerializeOfficerStateBlock(archive, &source));

  OfficerStateBlock block{};
  ResetOfficerStateBlock(&block);
  const OfficerStateBlock before = block;
  ASSERT_TRUE(archive.Open(bytes.data(), kOfficerStateBlockBytes - 1, m.readMode));
  EXPECT_FALSE(SerializeOfficerStateBlock(archive, &block));
  EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, OfficerStateBlockTest, ::testing::ValuesIn(kModePairs),
                         ModeName);

// ---------------------------------------------------------------- field rules

// A field is set to `first`, then to `second`; the getter must then read
// `expected` (first when the second value is refused).
struct FieldCase {
  const char* name;
  // Chooses the setter and getter pair, and with it the enum that the id belongs to.
  bool master;
  // Held as a plain integer because it may come from either of two enums; the test casts it back
  // according to the flag above.
  int32_t id;
  // The position inside a group, or 0 for a field with a single value. Some cases go one past the
  // end on purpose.
  int32_t element;
  int32_t first;
  int32_t second;
  int32_t expected;
};

// Most setters refuse a value outside their range and keep the old one: level 98 then 99 leaves
// 98. A percentage is capped instead, so 250 is stored as 100, though a negative one is refused.
// Where both values are refused, the getter shows the starting value: word A stays -1 and word C
// stays 0. An element past the end is never stored and reads as -1, or as 0 for the value group
// and the percentages.
const FieldCase kFieldCases[] = {
    {"word A takes only -1", true, OFFICER_WORD_A, 0, 5, 7, -1},
    {"word B up to 999", true, OFFICER_WORD_B, 0, 999, 1000, 999},
    {"word C has no setter", true, OFFICER_WORD_C, 0, 5, 6, 0},
    {"byte group 1 refuses 128", true, OFFICER_BYTE_GROUP_1, 3, 127, 128, 127},
    {"byte group 1 takes -1", true, OFFICER_BYTE_GROUP_1, 0, 3, -1, -1},
    {"byte group 1 element 4", true, OFFICER_BYTE_GROUP_1, 4, 3, 3, -1},
    {"value group up to 100", true, OFFICER_VALUE_GROUP, 3, 100, 101, 100},
    {"value group element 4", true, OFFICER_VALUE_GROUP, 4, 5, 5, 0},
    {"byte group 2 element 2", true, OFFICER_BYTE_GROUP_2, 2, 5, 5, -1},
    {"byte group 3 any value", true, OFFICER_BYTE_GROUP_3, 2, 7, -128, -128},
    {"byte D 0..1", true, OFFICER_BYTE_D, 0, 1, 2, 1},
    {"byte E 0..23", true, OFFICER_BYTE_E, 0, 23, 24, 23},
    {"byte F below 13", true, OFFICER_BYTE_F, 0, 12, 13, 12},
    {"byte F stores negatives", true, OFFICER_BYTE_F, 0, 12, -7, -7},
    {"byte G 0..99", true, OFFICER_BYTE_G, 0, 99, 100, 99},
    {"weapon 0..4943", false, OFFICER_STATE_WEAPON, 1, 4943, 4944, 4943},
    {"weapon setter refuses -1", false, OFFICER_STATE_WEAPON, 0, 12, -1, 12},
    {"weapon element 2", false, OFFICER_STATE_WEAPON, 2, 12, 12, -1},
    {"total up to 999,999", false, OFFICER_STATE_TOTAL, 0, 999999, 1000000, 999999},
    {"sum B up to 999,999", false, OFFICER_STATE_SUM_B, 0, 5, -1, 5},
    {"stat W1 accepts 0", false, OFFICER_STATE_STAT_W1, 0, 7, 0, 0},
    {"stat W2 refuses 0", false, OFFICER_STATE_STAT_W2, 0, 7, 0, 7},
    {"stat W3 refuses 1,001", false, OFFICER_STATE_STAT_W3, 0, 1000, 1001, 1000},
    {"stat W4 accepts 0", false, OFFICER_STATE_STAT_W4, 0, 7, 0, 0},
    {"link refuses 2,103", false, OFFICER_STATE_LINK, 0, 5, 2103, 5},
    {"link refuses -2", false, OFFICER_STATE_LINK, 0, 5, -2, 5},
    {"link takes -1", false, OFFICER_STATE_LINK, 0, 5, -1, -1},
    {"score stores -20,000", false, OFFICER_STATE_SCORE, 0, 5, -20000, -20000},
    {"score refuses 10,000", false, OFFICER_STATE_SCORE, 0, 9999, 10000, 9999},
    {"percentage 250 stores 100", false, OFFICER_STATE_PERCENTAGE, 2, 5, 250, 100},
    {"percentage refuses negatives", false, OFFICER_STATE_PERCENTAGE, 1, 5, -1, 5},
    {"percentage element 4", false, OFFICER_STATE_PERCENTAGE, 4, 5, 5, 0},
    {"byte group refuses 128", false, OFFICER_STATE_BYTE_GROUP, 5, 127, 128, 127},
    {"byte group element 6", false, OFFICER_STATE_BYTE_GROUP, 6, 1, 1, -1},
    {"rank up to 10", false, OFFICER_STATE_RANK, 0, 10, 11, 10},
    {"level up to 98", false, OFFICER_STATE_LEVEL, 0, 98, 99, 98},
    {"state any value", false, OFFICER_STATE_STATE, 0, 5, -128, -128},
    {"class any value", false, OFFICER_STATE_CLASS, 0, 5, 127, 127},
    {"influence refuses 40", false, OFFICER_STATE_INFLUENCE, 0, 3, 40, 3},
    {"influence takes -1", false, OFFICER_STATE_INFLUENCE, 0, 3, -1, -1},
    {"extra any value", false, OFFICER_STATE_EXTRA, 0, 5, -9, -9},
    {"style below 42", false, OFFICER_STATE_STYLE, 2, 41, 42, 41},
    {"style stores negatives", false, OFFICER_STATE_STYLE, 0, 41, -100, -100},
    {"style element 3", false, OFFICER_STATE_STYLE, 3, 1, 1, -1},
    {"weapon slot 0..80", false, OFFICER_STATE_WEAPON_SLOT, 2, 80, 81, 80},
    {"weapon slot takes -1", false, OFFICER_STATE_WEAPON_SLOT, 0, 52, -1, -1},
    {"byte 25 0..4", false, OFFICER_STATE_BYTE_25, 0, 4, 5, 4},
    {"byte 27 0..63", false, OFFICER_STATE_BYTE_27, 0, 63, 64, 63},
    {"band 0..255", false, OFFICER_STATE_BAND, 0, 255, 256, 255},
};

class OfficerFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Two values are needed per case: the first shows that the limit itself is accepted, the second
// that the value beyond it changes nothing.
TEST_P(OfficerFieldTest, SetterKeepsItsAcceptedSet) {
  const FieldCase& c = GetParam();
  OfficerRecord record{};
  // These starting values matter to the cases in which neither value is accepted.
  InitOfficerMasterPart(&record.master);
  ResetOfficerStateBlock(&record.live);
  if (c.master) {
    const auto id = static_cast<OFFICER_FIELD_ID>(c.id);
    SetOfficerField(&record, id, c.first, c.element);
    SetOfficerField(&record, id, c.second, c.element);
    EXPECT_EQ(GetOfficerField(&record, id, c.element), c.expected);
    // A null record reads as the same default as an element out of range: 0 for the value group,
    // -1 for the other master fields.
    EXPECT_EQ(GetOfficerField(nullptr, id, c.element), c.id == OFFICER_VALUE_GROUP ? 0 : -1);
  } else {
    const auto id = static_cast<OFFICER_STATE_FIELD_ID>(c.id);
    SetOfficerStateField(&record.live, id, c.first, c.element);
    SetOfficerStateField(&record.live, id, c.second, c.element);
    EXPECT_EQ(GetOfficerStateField(&record.live, id, c.element), c.expected);
  }
  // Nothing outside the live block and the master part moved.
  EXPECT_EQ(record.index, 0);
  // The record was zeroed and only the live block was reset, so the saved block must still be all
  // zero. A setter writing past the end of its group could show up here.
  OfficerStateBlock zero{};
  EXPECT_EQ(std::memcmp(&record.saved, &zero, sizeof(zero)), 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, OfficerFieldTest, ::testing::ValuesIn(kFieldCases));

TEST(OfficerFieldTest, BoundedReadsAndUnsignedCounters) {
  OfficerStateBlock block{};
  ResetOfficerStateBlock(&block);
  // Written directly, since the setter stops at 63. The getter checks the range as well and
  // answers -1 rather than pass on a stored 100.
  block.byte27 = 100;  // only a save could hold it
  EXPECT_EQ(GetOfficerStateField(&block, OFFICER_STATE_BYTE_27), -1);
  // As a signed number this would be -16, so the counter getter must return it unsigned. Asked for
  // a field that is no counter, such as the link, or given no block, it returns 0.
  block.sumA = 0xFFFFFFF0u;
  EXPECT_EQ(GetOfficerStateCounter(&block, OFFICER_STATE_SUM_A), 0xFFFFFFF0u);
  EXPECT_EQ(GetOfficerStateCounter(&block, OFFICER_STATE_LINK), 0u);
  EXPECT_EQ(GetOfficerStateCounter(nullptr, OFFICER_STATE_TOTAL), 0u);
  SetOfficerLink(&block, 17);
  EXPECT_EQ(GetOfficerLink(&block), 17);
  EXPECT_EQ(GetOfficerLink(nullptr), -1);
  // The getter hands out the address of the counters inside the block, so writing through it
  // changes the block itself.
  EXPECT_EQ(GetOfficerCounters(&block), &block.counters);
  EXPECT_EQ(GetOfficerCounters(static_cast<OfficerStateBlock*>(nullptr)), nullptr);
  // Null blocks and records are ignored by every setter.
  SetOfficerStateField(nullptr, OFFICER_STATE_RANK, 3);
  SetOfficerField(nullptr, OFFICER_WORD_B, 3);
  SetOfficerLink(nullptr, 3);
  SetOfficerFlag128(nullptr, 3, true);
}

TEST(OfficerFieldTest, FlagBitsOutsideTheirSetAreIgnored) {
  OfficerStateBlock block{};
  ResetOfficerStateBlock(&block);
  struct BitCase {
    int32_t bit;
    bool kept;
  };
  // Bits 0 and 31 are the ends of the first word, 32 starts the second and 127 ends the last. The
  // rest lie outside the 128 flags.
  const BitCase kBits[] = {{0, true}, {31, true}, {32, true}, {127, true}, {128, false},
                           {-1, false}, {1000, false}};
  for (const BitCase& c : kBits) {
    const OfficerStateBlock before = block;
    SetOfficerFlag128(&block, c.bit, true);
    EXPECT_EQ(TestOfficerFlag128(&block, c.bit), c.kept) << c.bit;
    if (!c.kept) {
      // Reading the bit as clear is not enough: a set of bit 128 or -1 could have written to a
      // neighbouring member, so the whole block is compared.
      EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0) << c.bit;
    }
  }
  // All accepted bits are still set together, which shows that setting one keeps the others in its
  // word: bits 0 and 31 give 0x80000001.
  EXPECT_EQ(block.flagSet[0], 0x80000001u);
  EXPECT_EQ(block.flagSet[1], 0x00000001u);
  EXPECT_EQ(block.flagSet[3], 0x80000000u);
  SetOfficerFlag128(&block, 31, false);
  EXPECT_FALSE(TestOfficerFlag128(&block, 31));

  SetOfficerStateFlag(&block, 7, true);
  SetOfficerStateFlag(&block, 8, true);
  SetOfficerStateFlag(&block, -1, true);
  // The state flags are a single byte, so bit 7 gives 0x80, and bits 8 and -1 must leave no trace.
  EXPECT_EQ(block.flags, 0x80);
  EXPECT_TRUE(TestOfficerStateFlag(&block, 7));
  EXPECT_FALSE(TestOfficerStateFlag(&block, 8));
  EXPECT_FALSE(TestOfficerStateFlag(nullptr, 7));
}

// -------------------------------------------------- resets and state copies

TEST(OfficerTableTest, ConstructionAndResetGiveTheirOwnValues) {
  auto table = std::make_unique<OfficerTable>();
  // The pattern makes sure that the zeros checked below come from the constructor and not from
  // fresh memory.
  std::memset(table.get(), 0x5C, sizeof(OfficerTable));
  ConstructOfficerTable(table.get());
  for (int32_t i : {0, 1051, 2102}) {
    const OfficerRecord* record = GetOfficerRecord(table.get(), i);
    EXPECT_EQ(GetOfficerIndex(record), -1);
    EXPECT_EQ(GetOfficerField(record, OFFICER_WORD_A), -1);
    EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_GROUP_3, 1), -1);
    EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_F), -1);
    EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_G), 0);
    EXPECT_EQ(record->master.byteH, 0);
    for (const OfficerStateBlock* block : {&record->live, &record->saved}) {
      // The constructor leaves link, class, influence and extra at 0.
      EXPECT_EQ(block->rank, 5);
      EXPECT_EQ(block->link, 0);
      EXPECT_EQ(block->officerClass, 0);
      EXPECT_EQ(block->influence, 0);
      EXPECT_EQ(block->byteGroup[5], -1);
      EXPECT_EQ(block->weaponSlots[2], -1);
      EXPECT_EQ(block->reserved[1], 0);
    }
  }

  OfficerRecord* record = GetOfficerRecord(table.get(), 300);
  record->index = 300;
  SetOfficerField(record, OFFICER_BYTE_G, 12);
  SetOfficerStateField(&record->live, OFFICER_STATE_LEVEL, 40);
  SetOfficerStateField(&record->saved, OFFICER_STATE_LEVEL, 41);
  // The reset restores the master part and the live block. The index and the saved block are
  // outside its reach, so a later revert can still bring back saved progress.
  ResetOfficerTable(table.get());
  EXPECT_EQ(GetOfficerField(record, OFFICER_BYTE_G), 0);
  EXPECT_EQ(record->live.level, 0);
  // Here the reset differs from the constructor: link, class and extra become -1, where
  // construction left 0. Code that needs "none" in these fields must therefore run the reset after
  // constructing.
  EXPECT_EQ(record->live.link, -1);
  EXPECT_EQ(record->live.officerClass, -1);
  EXPECT_EQ(record->live.extra, -1);
  EXPECT_EQ(record->live.weapons[0], 0);
  EXPECT_EQ(record->live.styles[0], 0);
  EXPECT_EQ(record->index, 300);       // kept
  EXPECT_EQ(record->saved.level, 41);  // kept
}

TEST(OfficerTableTest, ResetOfficerStatesTouchesOnlyLiveBlocks) {
  auto table = MakeTable();
  for (int32_t i = 0; i < kOfficerCount; ++i) {
    OfficerRecord* record = GetOfficerRecord(table.get(), i);
    record->index = i;
    // Written directly because the setter of word A accepts only -1. The values run up to 2102 and
    // fit in 16 bits.
    record->master.wordA = static_cast<int16_t>(i);
    record->live.rank = 1;
    record->live.link = static_cast<int16_t>(i);
    record->saved.rank = 9;
  }
  ResetOfficerStates(table.get());
  // Every record is checked, so a loop that stops early or skips a record is caught, and the
  // message names the first bad index.
  for (int32_t i = 0; i < kOfficerCount; ++i) {
    const OfficerRecord* record = GetOfficerRecord(table.get(), i);
    ASSERT_EQ(GetOfficerStateField(&record->live, OFFICER_STATE_RANK), 5) << i;
    ASSERT_EQ(GetOfficerLink(&record->live), -1) << i;
    ASSERT_EQ(GetOfficerField(record, OFFICER_WORD_A), i) << i;
    ASSERT_EQ(record->saved.rank, 9) << i;
    ASSERT_EQ(GetOfficerIndex(record), i) << i;
  }
  ResetOfficerStates(nullptr);
}

// Covers saving and reverting first for the whole table, then for one record, then with a block
// outside the table. In each, whole blocks are copied, so nothing depends on which fields had
// changed.
TEST(OfficerTableTest, SaveThenRevertBringsEveryLiveBlockBack) {
  auto table = MakeTable();
  for (int32_t i = 0; i < kOfficerCount; i += 101) {
    OfficerStateBlock* live = GetOfficerStateBlock(GetOfficerRecord(table.get(), i));
    *live = ProbeBlock();
    // The remainder keeps the level within 0..98; officer 101 gets 2.
    live->level = static_cast<uint8_t>(i % 99);
  }
  SaveOfficerStates(table.get());
  // A step of 7 against 101 changes mostly records that still hold reset values, and a few probe
  // blocks too, such as officer 707. Both kinds have to come back.
  for (int32_t i = 0; i < kOfficerCount; i += 7) {
    OfficerStateBlock* live = GetOfficerStateBlock(GetOfficerRecord(table.get(), i));
    SetOfficerStateField(live, OFFICER_STATE_RANK, 2);
    SetOfficerFlag128(live, 100, true);
  }
  RevertOfficerStates(table.get());
  for (int32_t i = 0; i < kOfficerCount; ++i) {
    const OfficerRecord* record = GetOfficerRecord(table.get(), i);
    ASSERT_EQ(std::memcmp(&record->live, &record->saved, sizeof(OfficerStateBlock)), 0) << i;
  }
  // The loop above only shows that live and saved agree. This shows that they agree on the data
  // that was saved.
  EXPECT_EQ(GetOfficerRecord(table.get(), 101)->live.level, 2);

  // One record at a time, and the 92-byte copy to and from a loose block.
  OfficerRecord* record = GetOfficerRecord(table.get(), 5);
  record->live.score = 77;
  SaveOfficerRecordState(record);
  record->live.score = 1;
  RevertOfficerRecordState(record);
  EXPECT_EQ(record->live.score, 77);
  SaveOfficerRecordState(nullptr);
  RevertOfficerRecordState(nullptr);

  OfficerStateBlock loose = ProbeBlock();
  // With true the loose block is copied into the record's live block, with false the live block is
  // copied out. The scores after each call tell the two directions apart.
  TransferOfficerStateBlock(record, &loose, true);
  EXPECT_EQ(std::memcmp(&record->live, &loose, sizeof(loose)), 0);
  record->live.score = 3;
  TransferOfficerStateBlock(record, &loose, false);
  EXPECT_EQ(loose.score, 3);
  // A record's own live block may be the source, and a null on either side makes the call do
  // nothing; the last check shows that the loose block kept its 3.
  TransferOfficerStateBlock(record, &record->live, true);
  TransferOfficerStateBlock(nullptr, &loose, true);
  TransferOfficerStateBlock(record, nullptr, false);
  EXPECT_EQ(loose.score, 3);
}

TEST(OfficerTableTest, TransferOfficerBlockMovesTheMasterPartOneWay) {
  auto table = MakeTable();
  OfficerRecord* a = GetOfficerRecord(table.get(), 850);
  OfficerRecord* b = GetOfficerRecord(table.get(), 851);
  b->master.byteH = 9;
  b->master.wordC = 1234;
  b->live.level = 50;
  // True copies the master part from the second record to the first, false from the first to the
  // second. Byte H travels too, although a row does not carry it.
  TransferOfficerBlock(a, b, true);
  EXPECT_EQ(a->master.byteH, 9);
  EXPECT_EQ(a->master.wordC, 1234);
  EXPECT_EQ(a->live.level, 0);  // the state block stays
  a->master.wordB = 7;
  TransferOfficerBlock(a, b, false);
  EXPECT_EQ(b->master.wordB, 7);
  TransferOfficerBlock(a, nullptr, true);
  TransferOfficerBlock(nullptr, b, false);
  // Copying a record onto itself has to leave it intact, as the check of word B confirms.
  TransferOfficerBlock(a, a, true);
  EXPECT_EQ(a->master.wordB, 7);
}

TEST(OfficerTableTest, RangeInitialisersAndLevelCopy) {
  auto table = MakeTable();
  for (OfficerRecord& record : table->records) {
    record.live = ProbeBlock();
    // The probe's link is replaced with a plain small number, so an untouched record reads 3 and a
    // cleared one -1.
    record.live.link = 3;
  }
  InitCreatedOfficerStates(table.get());
  InitRegularOfficerStates(table.get());
  struct RangeCase {
    int32_t officer;
    bool cleared;
    int8_t style;
  };
  // The two initialisers together clear officers 0 to 2049, and 2050 keeps everything. The styles
  // split that range: up to 849 they keep the probe's 41, from 850 on they become -1. The cases
  // sit on both sides of each border, where an off-by-one would show.
  const RangeCase kRanges[] = {
      {0, true, 41}, {849, true, 41}, {850, true, -1}, {2049, true, -1}, {2050, false, 41}};
  for (const RangeCase& c : kRanges) {
    const OfficerStateBlock& block = table->records[c.officer].live;
    EXPECT_EQ(block.link, c.cleared ? -1 : 3) << c.officer;
    EXPECT_EQ(block.state, c.cleared ? -1 : -3) << c.officer;
    EXPECT_EQ(block.officerClass, c.cleared ? -1 : 4) << c.officer;
    EXPECT_EQ(block.influence, c.cleared ? -1 : 39) << c.officer;
    EXPECT_EQ(block.level, c.cleared ? 0 : 98) << c.officer;
    EXPECT_EQ(block.score, c.cleared ? 0 : -20000) << c.officer;
    EXPECT_EQ(block.flags, c.cleared ? 0 : 0xA5) << c.officer;
    EXPECT_EQ(block.styles[0], c.style) << c.officer;
    EXPECT_EQ(block.rank, 10) << c.officer;  // not part of either initialiser
  }

  OfficerStateBlock block = ProbeBlock();
  // A refused level, here one above 98 and one below 0, must also leave the percentages alone,
  // since an accepted one clears all four.
  EXPECT_FALSE(CopyOfficerLevel(&block, 99));
  EXPECT_FALSE(CopyOfficerLevel(&block, -1));
  EXPECT_EQ(block.level, 98);
  EXPECT_EQ(block.percentages[3], 100);
  EXPECT_TRUE(CopyOfficerLevel(&block, 12));
  EXPECT_EQ(block.level, 12);
  for (uint8_t percentage : block.percentages) EXPECT_EQ(percentage, 0);
  EXPECT_FALSE(CopyOfficerLevel(nullptr, 12));
}

// --------------------------------------------------------- derived values

TEST(OfficerDerivedTest, SoldierTypeAndBandStat) {
  struct SoldierCase {
    int8_t byteF;
    int32_t type;
  };
  // 0, 2 and 3 stand for themselves, while larger values and -1 all fall into type 4, the same
  // answer a null record gets.
  const SoldierCase kSoldiers[] = {{0, 0}, {2, 2}, {3, 3}, {4, 4}, {7, 4}, {12, 4}, {-1, 4}};
  OfficerRecord record{};
  for (const SoldierCase& c : kSoldiers) {
    record.master.byteF = c.byteF;
    EXPECT_EQ(GetSoldierType(&record), c.type) << int{c.byteF};
  }
  EXPECT_EQ(GetSoldierType(nullptr), 4);

  OfficerStateBlock block{};
  block.statW4 = 1000;
  // With band 0 the result is stat W4 times 100, so 1000 gives 100000. Below, a stat of 10 would
  // give 1000 and band 50 lowers that to 995. These whole numbers are exact in a float, so
  // comparing for equality works.
  EXPECT_EQ(GetOfficerBandStat(&block), 100000.0f);
  block.band = 50;
  block.statW4 = 10;
  EXPECT_EQ(GetOfficerBandStat(&block), 995.0f);
  EXPECT_EQ(GetOfficerBandStat(nullptr), 0.0f);
}

TEST(OfficerDerivedTest, StyleTiersFollowTheThresholds) {
  struct TierCase {
    int32_t x;
    int32_t tier;
  };
  // A new tier starts at 34, 67 and 100, and each border is tested from both sides. Only a full
  // 100 reaches tier 4, and a byte above that stays there.
  const TierCase kTiers[] = {{0, 1}, {33, 1}, {34, 2}, {66, 2}, {67, 3}, {99, 3}, {100, 4},
                             {255, 4}};
  OfficerRecord record{};
  ResetOfficerStateBlock(&record.live);
  for (const TierCase& c : kTiers) {
    EXPECT_EQ(GetStyleTier(c.x), c.tier) << c.x;
    record.master.valueGroup[1] = static_cast<uint8_t>(c.x);
    // Gives the percentage another tier than the value in most cases, so mixing up the two results
    // is noticed. Value 33 gives percentage 67, tier 3 against tier 1. The remainder keeps the
    // subtraction from going below 0: 255 becomes 53, hence percentage 47.
    record.live.percentages[1] = static_cast<uint8_t>(100 - c.x % 101);
    int32_t mastery = 0;
    EXPECT_EQ(GetOfficerStyleTiers(&record, 1, &mastery), c.tier) << c.x;
    EXPECT_EQ(mastery, GetStyleTier(100 - c.x % 101)) << c.x;
  }
  // A style outside 0..3 counts as value 0 and percentage 0.
  record.live.percentages[0] = 100;
  for (int32_t style : {-1, 4}) {
    int32_t mastery = 0;
    // The value 100 and a full percentage in element 0 would both give tier 4, so two results of 1
    // prove that neither was used.
    EXPECT_EQ(ComputeStyleTiers(style, 100, &record.live, &mastery), 1);
    EXPECT_EQ(mastery, 1);
  }
  int32_t mastery = 0;
  // Without a state block the value still counts, 50 being tier 2, and the percentage is taken as
  // 0. The output for the percentage tier is optional.
  EXPECT_EQ(ComputeStyleTiers(0, 50, nullptr, &mastery), 2);
  EXPECT_EQ(mastery, 1);
  EXPECT_EQ(ComputeStyleTiers(0, 50, &record.live, nullptr), 2);
}

// The global tables the derived values read, on a program heap of their own.
class OfficerGlobalTest : public SingletonHeapTest {
 protected:
  // A fatal failure in the base SetUp only leaves that function, so it has to be passed on here;
  // otherwise the tables would be allocated on a heap that may not be there.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SingletonHeapTest::SetUp());
    ASSERT_TRUE(AllocateOfficerTable());
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(AllocateWeaponTypeTable());
    ASSERT_TRUE(AllocateGrowthCurveBlock());
  }
  // Releases run in the reverse order of allocation. Some tests have already released the weapon
  // or officer table by then, so releasing an absent table must do nothing.
  void TearDown() override {
    ReleaseGrowthCurveBlock();
    ReleaseWeaponTypeTable();
    ReleaseWeaponTable();
    ReleaseOfficerTable();
  }
};

TEST_F(OfficerGlobalTest, FirstWeaponTypeReadsTheWeaponTable) {
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 10);
  weapon->type = 17;
  // 125 is not an accepted weapon type, so a weapon that holds it must report -1 and not the
  // stored number.
  GetWeaponRecord(GetWeaponTable(), 11)->type = 125;
  OfficerStateBlock block{};
  ResetOfficerStateBlock(&block);
  struct WeaponCase {
    int16_t word;
    int32_t type;
  };
  // Besides the two prepared weapons, this covers an empty slot (-1), weapon 12, whose type was
  // never set, and 4944, one past the last weapon.
  const WeaponCase kWeapons[] = {{-1, -1}, {10, 17}, {11, -1}, {12, -1}, {4944, -1}};
  for (const WeaponCase& c : kWeapons) {
    block.weapons[0] = c.word;
    EXPECT_EQ(GetFirstWeaponType(&block), c.type) << c.word;
  }
  EXPECT_EQ(GetFirstWeaponType(nullptr), -1);
  block.weapons[0] = 10;
  // The lookup goes through the global table at each call, so a valid weapon number gives -1 once
  // that table is gone.
  ReleaseWeaponTable();
  EXPECT_EQ(GetFirstWeaponType(&block), -1);
}

TEST_F(OfficerGlobalTest, WeaponStyleMasteryByRecordAndByNumber) {
  // A weapon type's group is the style that indexes the officer's values and percentages. Type 7
  // leads to element 2, while type 8 has no style.
  SetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), 7), 2);
  SetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), 8), -1);
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), 42);
  // The value comes before the element in these calls: 70 goes into element 2, which is tier 3,
  // and the percentage of 100 there is tier 4.
  SetOfficerField(officer, OFFICER_VALUE_GROUP, 70, 2);
  SetOfficerStateField(GetOfficerStateBlock(officer), OFFICER_STATE_PERCENTAGE, 100, 2);
  // Style -1 must not fall back on another element.
  SetOfficerStateField(GetOfficerStateBlock(officer), OFFICER_STATE_PERCENTAGE, 100, 0);
  SetOfficerField(officer, OFFICER_VALUE_GROUP, 100, 0);

  struct MasteryCase {
    int32_t type;
    int32_t officer;
    bool mastered;
    int32_t valueTier;
    int32_t masteryTier;
  };
  // Type 7 counts as mastered with a value of only tier 3, because its percentage is full. Officer
  // 43 has a style but only zeros, hence tiers 1 and 1. A type without a style, a type out of
  // range and an officer out of range all end with the same answer, and both outputs are still
  // written.
  const MasteryCase kCases[] = {
      {7, 42, true, 3, 4},  {8, 42, false, 1, 1},   {125, 42, false, 1, 1},
      {7, 43, false, 1, 1}, {7, 2103, false, 1, 1}, {7, -1, false, 1, 1},
  };
  for (const MasteryCase& c : kCases) {
    int32_t valueTier = 0;
    int32_t masteryTier = 0;
    EXPECT_EQ(IsWeaponStyleMastered(c.type, c.officer, &valueTier, &masteryTier), c.mastered)
        << c.type << "/" << c.officer;
    EXPECT_EQ(valueTier, c.valueTier) << c.type << "/" << c.officer;
    EXPECT_EQ(masteryTier, c.masteryTier) << c.type << "/" << c.officer;
    // For officers 2103 and -1 this is null, so the form that takes a record must also accept a
    // missing officer and report no mastery.
    const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), c.officer);
    EXPECT_EQ(IsWeaponStyleMastered(c.type, record), c.mastered);
  }
  int32_t mastery = 0;
  EXPECT_EQ(GetOfficerStyleTiers(42, 2, &mastery), 3);
  EXPECT_EQ(mastery, 4);
  EXPECT_TRUE(IsOfficerPercentageFull(GetOfficerStateBlock(officer), 2));
  // Style 1 has percentage 0 and style 4 does not exist; neither counts as full.
  EXPECT_FALSE(IsOfficerPercentageFull(GetOfficerStateBlock(officer), 1));
  EXPECT_FALSE(IsOfficerPercentageFull(GetOfficerStateBlock(officer), 4));
}

TEST_F(OfficerGlobalTest, LevelLookupsReadTheGrowthCurve) {
  GrowthCurveBlock* curve = GetGrowthCurveBlock();
  // Two of these entries exceed what the lookups return: c[5] is 9 but reads as 8, and b[98] is 7
  // but reads as 3.
  curve->b[5] = 2;
  curve->c[5] = 9;
  curve->b[98] = 7;
  curve->c[98] = 3;
  struct LevelCase {
    uint8_t level;
    int32_t c;
    int32_t rank;
    int32_t points;
  };
  // The rank comes from array b and the points are 500 for each rank, so level 5 gives 2 and 1000.
  // Level 0 reads entries that were left at zero. Levels 99 and 255 lie past the curve and give 1,
  // 1 and 500 rather than reading beyond the arrays.
  const LevelCase kLevels[] = {{5, 8, 2, 1000}, {98, 3, 3, 1500}, {0, 0, 0, 0},
                               {99, 1, 1, 500}, {255, 1, 1, 500}};
  OfficerStateBlock block{};
  for (const LevelCase& c : kLevels) {
    block.level = c.level;
    EXPECT_EQ(GetOfficerLevelC(&block), c.c) << int{c.level};
    EXPECT_EQ(GetOfficerLevelRank(&block), c.rank) << int{c.level};
    EXPECT_EQ(GetOfficerLevelRankPoints(&block), c.points) << int{c.level};
  }
}

// Runs a table's whole life through the catalogue's function pointers, the way generic code that
// does not know the table's type would. The order matters: each step checks the state that the one
// before it left.
TEST_F(OfficerGlobalTest, TheCatalogueRowDrivesTheTable) {
  const GameStateTableOps* ops = GetGameStateCatalogueRow(GAME_STATE_TABLE_OFFICER)->ops;
  ASSERT_EQ(ops, &kOfficerTableOps);
  OfficerTable* table = GetOfficerTable();
  OfficerRecord* record = GetOfficerRecord(table, 2102);
  // A new table already holds the reset values.
  EXPECT_EQ(GetOfficerLink(&record->live), -1);
  // The saved block still has the constructor's 0, because the reset on allocation touches only
  // the live block. Reverting before a first save would therefore bring in link 0.
  EXPECT_EQ(record->saved.link, 0);
  // Allocating again succeeds and keeps the existing table, so pointers to it remain valid.
  EXPECT_TRUE(ops->allocate());
  EXPECT_EQ(GetOfficerTable(), table);

  SetOfficerStateField(&record->live, OFFICER_STATE_LEVEL, 30);
  ops->saveState();
  EXPECT_EQ(record->saved.level, 30);
  SetOfficerStateField(&record->live, OFFICER_STATE_LEVEL, 31);
  ops->revertState();
  EXPECT_EQ(record->live.level, 30);
  // Only the live level returns to 0; the saved 30 stays available for another revert.
  ops->reset();
  EXPECT_EQ(record->live.level, 0);
  EXPECT_EQ(record->saved.level, 30);

  // From here on the local table and record pointers are dangling, so the checks below ask for the
  // table again.
  ops->release();
  EXPECT_EQ(GetOfficerTable(), nullptr);
  ops->reset();  // nothing without a table
  ops->saveState();
  // The record getter accepts the null that an absent table gives, so lookups can be chained
  // without testing each step.
  EXPECT_EQ(GetOfficerRecord(GetOfficerTable(), 0), nullptr);
  EXPECT_EQ(GetOfficerStateBlock(static_cast<OfficerRecord*>(nullptr)), nullptr);
  EXPECT_EQ(GetOfficerIndex(nullptr), -1);
}

using OfficerHeapTest = SingletonHeapTest;

TEST_F(OfficerHeapTest, NoRoomLeavesTheTableAbsent) {
  // The state blocks alone need far more than this: 2103 officers with two blocks of 92 bytes each
  // come to 386,952 bytes, against 65,536 left.
  ShrinkHeap(64 * 1024);
  EXPECT_FALSE(AllocateOfficerTable());
  EXPECT_EQ(GetOfficerTable(), nullptr);
  // A failed allocation must also leave the heap's own structure consistent for whoever allocates
  // next.
  EXPECT_TRUE(GetProgramHeap().heap.Verify());
}

TEST(OfficerAccessTest, RecordGetterChecksTheRange) {
  auto table = MakeTable();
  EXPECT_EQ(GetOfficerRecord(table.get(), -1), nullptr);
  // The last valid number is 2102, so a check that used "greater than" with the count would let
  // this one through.
  EXPECT_EQ(GetOfficerRecord(table.get(), 2103), nullptr);
  EXPECT_EQ(GetOfficerRecord(table.get(), 2102), &table->records[2102]);
  const OfficerTable* constTable = table.get();
  EXPECT_EQ(GetOfficerRecord(constTable, 0), &table->records[0]);
  OfficerRecord* record = GetOfficerRecord(table.get(), 3);
  EXPECT_EQ(GetOfficerSavedStateBlock(record), &record->saved);
  // The index getter checks the range too and hides a stored number that no record has. The stored
  // value itself is not corrected, so callers that read the member directly still see 2103.
  record->index = 2103;
  EXPECT_EQ(GetOfficerIndex(record), -1);
  record->index = 3;
  EXPECT_EQ(GetOfficerIndex(record), 3);
}

}  // namespace
