// Character records: the 92-byte row in all four stream modes, the
// bounded accessors and their accepted sets, copies between records, the
// defaults copy through load, reset and revert, the whole-table operations
// and the predicates.

#include "game/data/state/character_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/game_state_arena_fixture.h"

namespace {

// The short-read test also cuts its data in the middle of this row.
constexpr int32_t kCharacterProbe = 5;  // the row filled by hand

// Keeps the low 16 bits, so -1 becomes FF FF. The copy is in host byte order, which has to be
// little-endian for the result to count as the plain, unswapped row. memcpy avoids any need for p
// to be aligned.
void PutCharacter16(uint8_t* p, int32_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  std::memcpy(p, &u, 2);
}

// Kept on the heap because a table holds two full sets of 2360 records, the live ones and the
// defaults.
std::unique_ptr<CharacterTable> NewTable() {
  auto table = std::make_unique<CharacterTable>();
  ConstructCharacterTable(table.get());
  return table;
}

// Compares raw bytes, so the marker and the index count as well as the fields that come from the
// stream.
bool SameRecord(const CharacterRecord& a, const CharacterRecord& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// ------------------------------------------------------------ the row

// Row offsets of the 16-bit fields; every other byte is a field of its own.
bool IsWordStart(uint32_t column) {
  // True at columns 0 to 6 and 14 to 50, even ones only: 4 + 19 = 23 words, or 46 bytes. With the
  // 6 look bytes, the 8 single bytes from 52 and the 32 flag bytes from 60 this makes the 92 bytes
  // of a row.
  return (column < 8 && column % 2 == 0) || (column >= 14 && column < 52 && column % 2 == 0);
}
// A row spends a whole byte on each of the 32 flags, while the record packs them into one 32-bit
// word, with column 60 + n as bit n.
bool IsFlagByte(uint32_t column) { return column >= 60; }

// Every byte differs from its neighbours; flag bytes are 0 or 1.
std::vector<uint8_t> SyntheticCharacterRows() {
  std::vector<uint8_t> rows(kCharacterRowBytes * kCharacterCount);
  // Neighbours differ by 37 modulo 256: byte 0 is 11, byte 1 is 48, byte 7 is 270 - 256 = 14. Many
  // words fall outside their field's range, such as the first person, 11 + 48 * 256 = 12299, so
  // the round trip also shows that loading and writing do not clamp. Flag bytes must stay 0 or 1,
  // as any other non-zero value is written back as 1 and the bytes would differ.
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const uint32_t column = i % kCharacterRowBytes;
    const uint32_t row = i / kCharacterRowBytes;
    rows[i] = static_cast<uint8_t>(IsFlagByte(column) ? (row + column) & 1 : i * 37 + 11);
  }
  // The probe row mixes values on a limit with values past it, so that CheckProbe can tell a
  // bounded read from a raw one.
  uint8_t* probe = rows.data() + kCharacterProbe * kCharacterRowBytes;
  PutCharacter16(probe + 0, 2269);   // person
  PutCharacter16(probe + 2, 4);      // rank, out of range
  PutCharacter16(probe + 4, 238);    // model
  PutCharacter16(probe + 6, -1);     // kind: none
  // Each look byte has its own limit: 79 and 24 are read back from bytes 1 and 3, while 45 in byte
  // 2 and 25 in byte 6 read as -1.
  const int8_t looks[6] = {79, 45, 24, -1, 0, 25};
  std::memcpy(probe + 8, looks, 6);
  PutCharacter16(probe + 14, 254);   // type code
  PutCharacter16(probe + 16, 467);   // look word 1
  PutCharacter16(probe + 22, 468);   // look word 4, out of range
  PutCharacter16(probe + 24, 124);   // weapon type
  PutCharacter16(probe + 26, 4944);  // weapon, out of range
  PutCharacter16(probe + 28, -12345);  // value 18
  // The stats become 101, 201 and so on up to 801, so a stat read from the wrong column shows
  // which one it came from.
  for (int32_t s = 0; s < 8; ++s) PutCharacter16(probe + 30 + 2 * s, 100 * (s + 1) + 1);
  PutCharacter16(probe + 46, 0x7FFF);  // value 27
  PutCharacter16(probe + 48, 2102);    // officer
  PutCharacter16(probe + 50, -2);      // value 29
  // The 24 and the 10 are one past the ranges of bytes 31 and 36, which end at 23 and 9.
  const int8_t bytes[8] = {126, 24, 49, static_cast<int8_t>(0xC8), 7, 12, 10, -5};
  std::memcpy(probe + 52, bytes, 8);
  // The loop above left alternating flags here, so they are cleared before three are set. Bits 0,
  // 11 and 31 give 0x1 + 0x800 + 0x80000000 = 0x80000801.
  std::memset(probe + 60, 0, 32);
  probe[60 + 0] = 1;
  probe[60 + 11] = 1;
  probe[60 + 31] = 1;
  return rows;
}

// The same rows as the byte-swapped modes expect them.
std::vector<uint8_t> SwapWords(std::vector<uint8_t> rows) {
  // A pair is swapped once, since its second byte sits in an odd column and is no word start. The
  // last word starts at column 50, so i + 1 stays inside the row. The rows come in by value, which
  // leaves the caller's copy alone.
  for (uint32_t i = 0; i < rows.size(); ++i) {
    if (IsWordStart(i % kCharacterRowBytes)) std::swap(rows[i], rows[i + 1]);
  }
  return rows;
}

// Reads the hand-filled row back through the accessors. An out-of-range value comes back as -1
// from the getter although the record still holds the raw number, which is why the later write can
// reproduce the row. A failed ASSERT leaves this helper, not the test that called it.
void CheckProbe(const CharacterTable& table) {
  const CharacterRecord* c = GetCharacterRecord(&table, kCharacterProbe);
  ASSERT_NE(c, nullptr);
  // The index is not in the row: loading sets it from the row's position.
  EXPECT_EQ(GetCharacterIndex(c), kCharacterProbe);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_PERSON), 2269);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_RANK), -1);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_MODEL), 238);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_KIND), -1);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_LOOK_BYTE1), 79);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_LOOK_BYTE2), -1);  // 45 is past 0..44
  EXPECT_EQ(GetCharacterField(c, CHARACTER_LOOK_BYTE3), 24);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_LOOK_BYTE6), -1);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_TYPE_CODE), 254);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_LOOK_WORD, 0), 467);
  // Elements count from 0, so this is look word 4, which holds 468, one past the limit.
  EXPECT_EQ(GetCharacterField(c, CHARACTER_LOOK_WORD, 3), -1);
  EXPECT_EQ(GetWeaponTypeOf(c), 124);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_WEAPON), -1);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_VALUE18), -12345);
  // Stats are read without an upper bound: stat 7 gives 701 here, although its setter refuses 501.
  for (int32_t s = 1; s <= 8; ++s) EXPECT_EQ(GetCharacterStat(c, s), 100 * s + 1) << s;
  EXPECT_EQ(GetCharacterField(c, CHARACTER_VALUE27), 0x7FFF);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_OFFICER), 2102);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_VALUE29), -2);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_BYTE30), 126);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_BYTE31), -1);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_BYTE32), 49);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_ANIMAL), -1);  // 200 comes back as -56
  EXPECT_EQ(GetCharacterField(c, CHARACTER_BYTE34), 7);
  EXPECT_EQ(GetCharacterField(c, CHARACTER_BYTE36), -1);
  // Negative costumes are values of their own, so -5 is returned and not folded into -1.
  EXPECT_EQ(GetCharacterField(c, CHARACTER_COSTUME), -5);
  EXPECT_EQ(c->flags, 0x80000801u);
}

// Ties a byte layout to the two stream modes that use it. Both modes of a case must have the same
// byte order, or the written bytes could not match the source. The name becomes the test's suffix,
// so it may hold only characters that are legal there.
struct ModeCase {
  const char* name;
  bool swapped;
  int32_t readMode;
  int32_t writeMode;
};

const ModeCase kModes[] = {
    {"LittleEndian", false, ARCHIVE_MODE_READ, ARCHIVE_MODE_WRITE},
    {"ByteSwapped", true, ARCHIVE_MODE_READ_SWAPPED, ARCHIVE_MODE_WRITE_SWAPPED},
};

class CharacterRowTest : public ::testing::TestWithParam<ModeCase> {
 protected:
  // Gives the source bytes in the order this mode expects, so that both modes should load the same
  // records.
  std::vector<uint8_t> Rows() const {
    return GetParam().swapped ? SwapWords(SyntheticCharacterRows()) : SyntheticCharacterRows();
  }
};

TEST_P(CharacterRowTest, ReadsEveryRowFillsTheDefaultsAndWritesTheSameBytes) {
  std::vector<uint8_t> rows = Rows();
  auto table = NewTable();
  // The marker has no place in the row, so a load has to clear it by itself. Starting from 1 makes
  // that visible.
  table->records[9].marker = 1;
  CArchive archive;
  ASSERT_TRUE(archive.Open(rows.data(), static_cast<uint32_t>(rows.size()), GetParam().readMode));
  ASSERT_TRUE(SerializeCharacterTable(archive, table.get()));
  // The end position shows that each row took its 92 bytes, with nothing skipped or left over.
  EXPECT_EQ(archive.GetPosition(), rows.size());
  CheckProbe(*table);
  EXPECT_EQ(table->records[9].marker, 0);
  // After a full load each record carries its row number, and the defaults are a byte-for-byte
  // copy of the records, index included.
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    ASSERT_EQ(GetCharacterIndex(&table->records[i]), i);
    ASSERT_TRUE(SameRecord(table->records[i], table->defaults[i])) << i;
  }

  // The fill makes a skipped byte stand out, because a column the writer missed would keep 0xCC.
  std::vector<uint8_t> written(rows.size(), 0xCC);
  ASSERT_TRUE(archive.Open(written.data(), static_cast<uint32_t>(written.size()),
                           GetParam().writeMode));
  ASSERT_TRUE(SerializeCharacterTable(archive, table.get()));
  EXPECT_EQ(written, rows);
}

TEST_P(CharacterRowTest, BothByteOrdersGiveTheSameRecords) {
  std::vector<uint8_t> plain = SyntheticCharacterRows();
  std::vector<uint8_t> rows = Rows();
  auto fromPlain = NewTable();
  auto fromMode = NewTable();
  CArchive archive;
  // OpenTable reads plain little-endian rows and serves as the reference. In the unswapped case
  // the source bytes are identical, so the test then compares two ways of opening the stream.
  ASSERT_TRUE(archive.OpenTable(plain.data(), static_cast<uint32_t>(plain.size())));
  ASSERT_TRUE(SerializeCharacterTable(archive, fromPlain.get()));
  ASSERT_TRUE(archive.Open(rows.data(), static_cast<uint32_t>(rows.size()), GetParam().readMode));
  ASSERT_TRUE(SerializeCharacterTable(archive, fromMode.get()));
  // Covers the records and the defaults in one comparison.
  EXPECT_EQ(std::memcmp(fromPlain.get(), fromMode.get(), sizeof(CharacterTable)), 0);
}

TEST_P(CharacterRowTest, NonZeroFlagByteSetsItsBitAndIsWrittenAsOne) {
  std::vector<uint8_t> row(kCharacterRowBytes, 0);
  // Neither 2 nor 0xFF is a normal flag byte. Both must count as set, and a reader that kept just
  // the lowest bit would lose the 2.
  row[60 + 3] = 2;
  row[60 + 30] = 0xFF;
  CharacterRecord record{};
  record.flags = 0x00000010;  // bit 4, cleared by the zero byte
  CArchive archive;
  ASSERT_TRUE(archive.Open(row.data(), kCharacterRowBytes, GetParam().readMode));
  ASSERT_TRUE(SerializeCharacterRecord(archive, &record));
  EXPECT_EQ(record.flags, (1u << 3) | (1u << 30));

  std::vector<uint8_t> written(kCharacterRowBytes);
  ASSERT_TRUE(archive.Open(written.data(), kCharacterRowBytes, GetParam().writeMode));
  ASSERT_TRUE(SerializeCharacterRecord(archive, &record));
  // The original 2 and 0xFF are gone after the load, so a row comes back byte for byte only if its
  // flags were 0 or 1.
  EXPECT_EQ(written[60 + 3], 1);
  EXPECT_EQ(written[60 + 30], 1);
  EXPECT_EQ(written[60 + 4], 0);
}

TEST_P(CharacterRowTest, ShortDataKeepsRowsReadAndLeavesTheRestAndTheDefaults) {
  std::vector<uint8_t> rows = Rows();
  auto table = NewTable();
  // A mark in the defaults. A load that copied the records over before it knew that all rows had
  // arrived would wipe it.
  GetCharacterDefaultRecord(table.get(), 0)->stats[0] = 77;
  const auto untouched = NewTable();
  CArchive archive;
  // Cuts at 5 * 92 + 46 = 506 bytes: rows 0 to 4 are complete and row 5 ends halfway.
  const uint32_t cut = kCharacterProbe * kCharacterRowBytes + kCharacterRowBytes / 2;
  ASSERT_TRUE(archive.Open(rows.data(), cut, GetParam().readMode));
  EXPECT_FALSE(SerializeCharacterTable(archive, table.get()));

  auto full = NewTable();
  ASSERT_TRUE(archive.Open(rows.data(), static_cast<uint32_t>(rows.size()), GetParam().readMode));
  ASSERT_TRUE(SerializeCharacterTable(archive, full.get()));
  for (int32_t i = 0; i < kCharacterCount; ++i) {
    // Row 5 belongs to the untouched side. Half of its bytes were there, yet none may reach the
    // record, and its index stays -1 as after construction.
    const CharacterRecord& expected = i < kCharacterProbe ? full->records[i] : untouched->records[i];
    ASSERT_TRUE(SameRecord(table->records[i], expected)) << i;
  }
  EXPECT_EQ(table->defaults[0].stats[0], 77);
  // The defaults did not get the loaded rows either, for record 1 was read in full and would have
  // brought index 1 with it.
  EXPECT_EQ(GetCharacterIndex(&table->defaults[1]), -1);
}

TEST_P(CharacterRowTest, WritingLeavesTheTableAsItWas) {
  auto table = NewTable();
  // A load clears markers and copies records over the defaults. The marker and the two different
  // stats make it show if a write did either.
  table->records[3].marker = 9;
  table->records[3].stats[2] = 55;
  table->defaults[3].stats[2] = 11;
  const auto before = std::make_unique<CharacterTable>(*table);
  std::vector<uint8_t> written(kCharacterRowBytes * kCharacterCount);
  CArchive archive;
  ASSERT_TRUE(archive.Open(written.data(), static_cast<uint32_t>(written.size()),
                           GetParam().writeMode));
  ASSERT_TRUE(SerializeCharacterTable(archive, table.get()));
  EXPECT_EQ(std::memcmp(before.get(), table.get(), sizeof(CharacterTable)), 0);

  // One byte short: the stream fails and says so.
  ASSERT_TRUE(archive.Open(written.data(), static_cast<uint32_t>(written.size()) - 1,
                           GetParam().writeMode));
  // The buffer holds one byte less than the table needs, so the failure comes at the very last
  // flag byte.
  EXPECT_FALSE(SerializeCharacterTable(archive, table.get()));
}

INSTANTIATE_TEST_SUITE_P(Modes, CharacterRowTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can use this suite name because the parameterised tests are registered with the
// prefix, as Modes/CharacterRowTest.
TEST(CharacterRowTest, NullArgumentsFail) {
  std::vector<uint8_t> row(kCharacterRowBytes, 0);
  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(row.data(), kCharacterRowBytes));
  EXPECT_FALSE(SerializeCharacterRecord(archive, nullptr));
  EXPECT_FALSE(SerializeCharacterTable(archive, nullptr));
  // The null check comes before any read, so the stream has not moved and the caller could still
  // use it from the start.
  EXPECT_EQ(archive.GetPosition(), 0u);
}

// ------------------------------------------------------------- setters

struct SetterCase {
  // One field, a first value that sets the scene and a second value under test. Their difference
  // tells a stored value from an ignored one.
  const char* name;
  CHARACTER_FIELD_ID field;
  // Matters for fields that are arrays, such as the look words. Other fields use 0.
  int32_t element;
  int32_t start;     // an accepted value set first
  int32_t value;     // then this one
  int32_t expected;  // what the getter reads afterwards
};

// An out-of-range value leaves the old one in place: person 12 followed by 2270 still reads 12.
// Whether -1 is accepted depends on the field: rank takes it as "none", person ignores it. Values
// too wide for the storage are refused, not cut down: 40000 would become -25536 in 16 bits, and
// -129 would become 127 in a byte. For look word element 4 the expected -1 comes from the getter,
// as there is no such element.
const SetterCase kSetterCases[] = {
    {"PersonNoneIgnored", CHARACTER_PERSON, 0, 12, -1, 12},
    {"PersonLast", CHARACTER_PERSON, 0, 12, 2269, 2269},
    {"PersonPastLastIgnored", CHARACTER_PERSON, 0, 12, 2270, 12},
    {"RankNone", CHARACTER_RANK, 0, 2, -1, -1},
    {"RankPastIgnored", CHARACTER_RANK, 0, 2, 4, 2},
    {"ModelNone", CHARACTER_MODEL, 0, 238, -1, -1},
    {"ModelPastIgnored", CHARACTER_MODEL, 0, 7, 239, 7},
    {"KindLast", CHARACTER_KIND, 0, 1, 2917, 2917},
    {"KindMinusTwoIgnored", CHARACTER_KIND, 0, 1, -2, 1},
    {"LookBytesHaveNoSetter", CHARACTER_LOOK_BYTE1, 0, 0, 5, 0},
    {"TypeCodePastIgnored", CHARACTER_TYPE_CODE, 0, 205, 255, 205},
    {"LookWordLastElement", CHARACTER_LOOK_WORD, 3, 1, 467, 467},
    {"LookWordPastIgnored", CHARACTER_LOOK_WORD, 3, 1, 468, 1},
    {"LookWordElementPastIgnored", CHARACTER_LOOK_WORD, 4, -1, 5, -1},
    {"WeaponTypeNone", CHARACTER_WEAPON_TYPE, 0, 124, -1, -1},
    {"WeaponPastIgnored", CHARACTER_WEAPON, 0, 4943, 4944, 4943},
    {"Value18Negative", CHARACTER_VALUE18, 0, 0, -32768, -32768},
    {"Value18WiderThanFieldIgnored", CHARACTER_VALUE18, 0, 3, 40000, 3},
    {"Stat1Top", CHARACTER_STAT1, 0, 5, 1000, 1000},
    {"Stat1NegativeIgnored", CHARACTER_STAT1, 0, 5, -1, 5},
    {"Stat4Top", CHARACTER_STAT4, 0, 5, 1500, 1500},
    {"Stat4PastIgnored", CHARACTER_STAT4, 0, 5, 1501, 5},
    {"Stat5PastIgnored", CHARACTER_STAT5, 0, 5, 801, 5},
    {"Stat7PastIgnored", CHARACTER_STAT7, 0, 5, 501, 5},
    {"Stat8ZeroIgnored", CHARACTER_STAT8, 0, 5, 0, 5},
    {"Stat8One", CHARACTER_STAT8, 0, 5, 1, 1},
    {"OfficerNone", CHARACTER_OFFICER, 0, 2102, -1, -1},
    {"OfficerPastIgnored", CHARACTER_OFFICER, 0, 3, 2103, 3},
    {"Byte30PastIgnored", CHARACTER_BYTE30, 0, 126, 127, 126},
    {"Byte31PastIgnored", CHARACTER_BYTE31, 0, 23, 24, 23},
    {"Byte34None", CHARACTER_BYTE34, 0, 7, -1, -1},
    {"Byte36PastIgnored", CHARACTER_BYTE36, 0, 9, 10, 9},
    {"AnimalLastThatFits", CHARACTER_ANIMAL, 0, 3, 127, 127},
    {"AnimalThatDoesNotFitIgnored", CHARACTER_ANIMAL, 0, 3, 128, 3},
    {"AnimalLastIdIgnored", CHARACTER_ANIMAL, 0, 3, 279, 3},
    {"AnimalNone", CHARACTER_ANIMAL, 0, 3, -1, -1},
    {"CostumeNegativeKept", CHARACTER_COSTUME, 0, 0, -5, -5},
    {"CostumeTop", CHARACTER_COSTUME, 0, 0, 63, 63},
    {"Costume64Ignored", CHARACTER_COSTUME, 0, -5, 64, -5},
    {"CostumeBelowByteIgnored", CHARACTER_COSTUME, 0, 1, -129, 1},
};

class CharacterSetterTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(CharacterSetterTest, StoresOnlyAcceptedValues) {
  const SetterCase& c = GetParam();
  // Starts all zero, which gives the index and marker checks below a known value.
  CharacterRecord record{};
  SetCharacterField(&record, c.field, c.start, c.element);
  SetCharacterField(&record, c.field, c.value, c.element);
  EXPECT_EQ(GetCharacterField(&record, c.field, c.element), c.expected);
  EXPECT_EQ(record.index, 0);  // a stray store past the field would show here or below
  EXPECT_EQ(record.marker, 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, CharacterSetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The accessors accept null and ids outside the table, so callers may pass on a failed lookup
// without testing it first.
TEST(CharacterAccessTest, NullRecordsAndBadIdsAreHarmless) {
  auto table = NewTable();
  EXPECT_EQ(GetCharacterRecord(table.get(), -1), nullptr);
  EXPECT_EQ(GetCharacterRecord(table.get(), kCharacterCount), nullptr);
  EXPECT_EQ(GetCharacterDefaultRecord(table.get(), kCharacterCount), nullptr);
  EXPECT_EQ(GetCharacterRecord(static_cast<CharacterTable*>(nullptr), 0), nullptr);
  EXPECT_EQ(GetCharacterRecord(table.get(), 2359), &table->records[2359]);
  EXPECT_EQ(GetCharacterDefaultRecord(table.get(), 0), &table->defaults[0]);

  EXPECT_EQ(GetCharacterField(nullptr, CHARACTER_PERSON), -1);
  // Value 18 can hold negative numbers as real data, so its -1 for a null record does not by
  // itself prove that the record is missing.
  EXPECT_EQ(GetCharacterField(nullptr, CHARACTER_VALUE18), -1);
  // The count is one past the last field id and is treated as an unknown field.
  EXPECT_EQ(GetCharacterField(&table->records[0], CHARACTER_FIELD_COUNT), -1);
  // Stats are numbered from 1 to 8, so 0 is as wrong as 9.
  EXPECT_EQ(GetCharacterStat(&table->records[0], 0), -1);
  EXPECT_EQ(GetCharacterStat(&table->records[0], 9), -1);
  EXPECT_EQ(GetCharacterIndex(nullptr), -1);
  EXPECT_FALSE(TestCharacterFlag(nullptr, 0));
  // The calls from here on have no result to check. The test passes if they return without
  // touching memory.
  SetCharacterField(nullptr, CHARACTER_PERSON, 1);
  SetCharacterStat(nullptr, 1, 1);
  SetCharacterFlag(nullptr, 0, true);
  SetCharacterIndex(nullptr, 0);
  ResetCharacterLookByte(nullptr, 0);
  InitCharacterRecord(nullptr);
  ClearAppearanceBlock(nullptr);
}

TEST(CharacterAccessTest, StatsByNumberFollowTheirFields) {
  CharacterRecord record{};
  // Stat n lives in stats[n - 1], so stat 8 lands in stats[7]. Its range includes 500, while 501
  // is refused for stat 6 and stats[5] keeps its 0.
  SetCharacterStat(&record, 8, 500);
  SetCharacterStat(&record, 6, 501);
  SetCharacterStat(&record, 9, 5);
  EXPECT_EQ(record.stats[7], 500);
  EXPECT_EQ(record.stats[5], 0);
  record.stats[0] = -7;  // stored by the data, read as stored
  EXPECT_EQ(GetCharacterStat(&record, 1), -7);
}

TEST(CharacterAccessTest, LookByteResetStoresNone) {
  CharacterRecord record{};
  for (int8_t& look : record.lookBytes) look = 3;
  // This index counts from 0 while the field names count from 1, so index 4 clears look byte 5 and
  // leaves look byte 4 alone.
  ResetCharacterLookByte(&record, 4);
  // There are six look bytes, so 6 and -1 are outside and must be ignored. A store at 6 would
  // spill into the type code.
  ResetCharacterLookByte(&record, 6);
  ResetCharacterLookByte(&record, -1);
  EXPECT_EQ(static_cast<uint8_t>(record.lookBytes[4]), 0xFF);
  EXPECT_EQ(GetCharacterField(&record, CHARACTER_LOOK_BYTE5), -1);
  EXPECT_EQ(GetCharacterField(&record, CHARACTER_LOOK_BYTE4), 3);
  EXPECT_EQ(GetCharacterField(&record, CHARACTER_LOOK_BYTE6), 3);
  EXPECT_EQ(record.typeCode, 0);  // the byte after the look bytes
}

TEST(CharacterAccessTest, IndexAndFlagBits) {
  CharacterRecord record{};
  SetCharacterIndex(&record, 2359);
  EXPECT_EQ(GetCharacterIndex(&record), 2359);
  // Refused, so the record keeps 2359. The -1 below is accepted, since it means "no index".
  SetCharacterIndex(&record, 2360);
  EXPECT_EQ(GetCharacterIndex(&record), 2359);
  SetCharacterIndex(&record, -1);
  EXPECT_EQ(GetCharacterIndex(&record), -1);
  // Written past the setter, as damaged data might be. The getter checks the range again and
  // reports -1.
  record.index = 5000;
  EXPECT_EQ(GetCharacterIndex(&record), -1);

  SetCharacterFlag(&record, 31, true);
  SetCharacterFlag(&record, 9, true);
  // Bits 32 and -1 must be refused before the shift, as shifting a 32-bit value by such an amount
  // is undefined in C++.
  SetCharacterFlag(&record, 32, true);
  SetCharacterFlag(&record, -1, true);
  // Bit 31 gives 0x80000000 and bit 9 gives 0x200. The two refused bits leave no trace.
  EXPECT_EQ(record.flags, 0x80000200u);
  uint8_t bytes[4];
  std::memcpy(bytes, &record.flags, 4);
  EXPECT_EQ(bytes[1], 0x02);  // bit 9 is bit 1 of byte 1
  EXPECT_TRUE(TestCharacterFlag(&record, 31));
  EXPECT_FALSE(TestCharacterFlag(&record, 32));
  // Clearing takes away this one bit and leaves bit 9 set.
  SetCharacterFlag(&record, 31, false);
  EXPECT_EQ(record.flags, 0x00000200u);
  EXPECT_EQ(record.marker, 0);
}

// ------------------------------------------------------------- copies

TEST(CharacterCopyTest, CopyKeepsTheDestinationsIndex) {
  auto table = NewTable();
  // Gives each record its own number, so a copy that carried the index along would show.
  for (int32_t i = 0; i < kCharacterCount; ++i) table->records[i].index = i;
  CharacterRecord* five = &table->records[5];
  CharacterRecord* seven = &table->records[7];
  five->person = 33;
  five->marker = 1;
  five->flags = 0xF0F0;
  // The source comes first. Everything but the index is taken over, the marker included, so record
  // 7 gets new content and stays number 7.
  CopyCharacterRecord(five, seven);
  EXPECT_EQ(GetCharacterIndex(seven), 7);
  EXPECT_EQ(seven->person, 33);
  EXPECT_EQ(seven->marker, 1);
  EXPECT_EQ(seven->flags, 0xF0F0u);

  seven->index = 9999;  // read as -1, and put back as -1
  CopyCharacterRecord(five, seven);
  EXPECT_EQ(seven->index, -1);

  const CharacterRecord before = *five;
  // Copying a record onto itself, from null or to null changes nothing.
  CopyCharacterRecord(five, five);
  CopyCharacterRecord(nullptr, five);
  CopyCharacterRecord(five, nullptr);
  EXPECT_TRUE(SameRecord(*five, before));
}

// Describes one transfer function in one direction. Both functions take the two records in fixed
// places, and the flag says which of them is overwritten.
struct TransferCase {
  const char* name;
  void (*transfer)(CharacterRecord*, CharacterRecord*, bool);
  // True copies b into a, false copies a into b.
  bool toA;
  // True when the marker and the index move too. The appearance transfer leaves both with the
  // target.
  bool wholeRecord;
};

const TransferCase kTransferCases[] = {
    {"RecordIntoA", TransferCharacterRecord, true, true},
    {"RecordIntoB", TransferCharacterRecord, false, true},
    {"AppearanceIntoA", TransferAppearanceBlock, true, false},
    {"AppearanceIntoB", TransferAppearanceBlock, false, false},
};

class CharacterTransferTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(CharacterTransferTest, MovesItsPartInTheGivenDirection) {
  const TransferCase& c = GetParam();
  CharacterRecord a{};
  CharacterRecord b{};
  // Two different fills let each byte show which record it came from.
  std::memset(&a, 0x11, sizeof(a));
  std::memset(&b, 0x22, sizeof(b));
  // Both snapshots are taken before the call, because the transfer overwrites one of the two
  // records.
  const CharacterRecord source = c.toA ? b : a;
  const CharacterRecord target = c.toA ? a : b;
  c.transfer(&a, &b, c.toA);
  const CharacterRecord& moved = c.toA ? a : b;
  // The leading appearance bytes come from the source in both kinds of transfer. The kinds differ
  // in the tail, checked next.
  EXPECT_EQ(std::memcmp(&moved, &source, kCharacterAppearanceBytes), 0);
  const CharacterRecord& tailFrom = c.wholeRecord ? source : target;
  EXPECT_EQ(moved.marker, tailFrom.marker);
  EXPECT_EQ(moved.index, tailFrom.index);
  // The other record is untouched.
  const CharacterRecord& other = c.toA ? b : a;
  EXPECT_TRUE(SameRecord(other, source));

  // The same record twice, or null on either side, must leave the data as it is, whichever way the
  // flag points.
  const CharacterRecord kept = a;
  c.transfer(&a, &a, c.toA);
  c.transfer(&a, nullptr, c.toA);
  c.transfer(nullptr, &a, c.toA);
  EXPECT_TRUE(SameRecord(a, kept));
}

INSTANTIATE_TEST_SUITE_P(Directions, CharacterTransferTest, ::testing::ValuesIn(kTransferCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CharacterCopyTest, RecordInitAndClears) {
  CharacterRecord record{};
  std::memset(&record, 0x5A, sizeof(record));
  // Zeroes the flags but not the marker, so the marker lies outside the block it clears.
  ClearAppearanceBlock(&record);
  EXPECT_EQ(record.flags, 0u);
  EXPECT_EQ(record.marker, 0x5A);
  InitCharacterRecord(&record);
  EXPECT_EQ(record.marker, 0);
  // Init and clear differ in the index. Init leaves -1, "no index", while a cleared record has 0
  // and so reads as character 0.
  EXPECT_EQ(record.index, -1);
  ClearCharacterRecord(&record);
  EXPECT_EQ(record.index, 0);
}

// ---------------------------------------------------- whole-table rules

class CharacterTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records get person 1 and defaults person 2, so the person alone tells later which set a row
    // was copied from. The parameterised stats tests build on the same state.
    table_ = NewTable();
    for (int32_t i = 0; i < kCharacterCount; ++i) {
      table_->records[i].index = i;
      table_->records[i].person = 1;
      table_->defaults[i].index = i;
      table_->defaults[i].person = 2;
    }
  }
  std::unique_ptr<CharacterTable> table_;
};

TEST_F(CharacterTableTest, RestoreDefaultsSkipsTheCreatedOfficerRange) {
  // Copies defaults over records except for rows 850 to 2049, the 1200 created ones, which keep
  // what they hold.
  Character::RestoreDefaults(table_.get());
  struct Probe {
    int32_t i;
    int16_t person;
  };
  // The probes sit on both sides of each edge: 849 and 2050 are restored, 850 and 2049 are not.
  const Probe probes[] = {{0, 2}, {849, 2}, {850, 1}, {1500, 1}, {2049, 1}, {2050, 2}, {2359, 2}};
  for (const Probe& p : probes) EXPECT_EQ(table_->records[p.i].person, p.person) << p.i;
  Character::RestoreDefaults(nullptr);
}

TEST_F(CharacterTableTest, SaveCreatedDefaultsCopiesOnlyTheCreatedRange) {
  // Goes the other way from RestoreDefaults and covers just the rows that one skips: the records
  // of 850 to 2049 become their own defaults.
  Character::SaveCreatedDefaults(table_.get());
  EXPECT_EQ(table_->defaults[849].person, 2);
  EXPECT_EQ(table_->defaults[850].person, 1);
  EXPECT_EQ(table_->defaults[2049].person, 1);
  EXPECT_EQ(table_->defaults[2050].person, 2);
}

TEST_F(CharacterTableTest, EditLinksAndPersonsCoverTheFirst850Created) {
  // In rows 850 to 1699 the officer link becomes the row's own index and the person becomes the
  // index plus 170. The rest of the created range, from 1700, is left alone.
  Character::InitEditLinks(table_.get());
  Character::InitEditPersons(table_.get());
  struct Probe {
    int32_t i;
    int32_t officer;
    int32_t person;
  };
  // Row 850 gets person 850 + 170 = 1020, and row 1699 gets 1869. Rows 849 and 1700 keep officer 0
  // and the person 1 from SetUp.
  const Probe probes[] = {{849, 0, 1}, {850, 850, 1020}, {1699, 1699, 1869}, {1700, 0, 1}};
  for (const Probe& p : probes) {
    EXPECT_EQ(GetCharacterField(&table_->records[p.i], CHARACTER_OFFICER), p.officer) << p.i;
    EXPECT_EQ(GetCharacterField(&table_->records[p.i], CHARACTER_PERSON), p.person) << p.i;
  }
}

struct StatsCase {
  const char* name;
  // Row in the table. Rows 2308 and 2309 are the special ones that the officer link can exclude.
  int32_t character;
  int16_t officer;
  int16_t defaults[3];
  int16_t expected[3];  // starting from 50, 60, 70
};

// Each default is judged alone, so one bad value does not stop the others. A zero default is
// skipped for stat 1 and stat 2 but copied for stat 3: defaults 3, 0, 5 over 50, 60, 70 give 3,
// 60, 5. Rows 2308 and 2309 are skipped as a whole while they have a valid officer link. With
// officer -1 they take part like the rest.
const StatsCase kStatsCases[] = {
    {"TakesDefaults", 10, -1, {1, 1000, 0}, {1, 1000, 0}},
    {"ZeroStat1DefaultKeepsStat1", 10, -1, {0, 8, 9}, {50, 8, 9}},
    {"OutOfRangeDefaultsKeepTheirStats", 10, -1, {1001, -1, 1001}, {50, 60, 70}},
    {"CreatedCharactersTakePart", 900, 900, {3, 4, 5}, {3, 4, 5}},
    {"LinkedSpecialCharacterSkipped", 2308, 5, {3, 4, 5}, {50, 60, 70}},
    {"LinkedSecondSpecialCharacterSkipped", 2309, 2102, {3, 4, 5}, {50, 60, 70}},
    {"UnlinkedSpecialCharacterTakesDefaults", 2308, -1, {3, 0, 5}, {3, 60, 5}},
    {"OrdinaryLinkedCharacterTakesDefaults", 2307, 5, {3, 4, 5}, {3, 4, 5}},
};

// Uses WithParamInterface and not TestWithParam because CharacterTableTest already derives from
// testing::Test, and a second such base would make it ambiguous.
class CharacterStatsTest : public CharacterTableTest,
                           public ::testing::WithParamInterface<StatsCase> {};

TEST_P(CharacterStatsTest, RestoreDefaultStatsCopiesEachStatInRange) {
  const StatsCase& c = GetParam();
  CharacterRecord* record = &table_->records[c.character];
  CharacterRecord* defaults = &table_->defaults[c.character];
  record->officer = c.officer;
  record->stats[0] = 50;
  record->stats[1] = 60;
  record->stats[2] = 70;
  record->stats[3] = 80;
  for (int32_t s = 0; s < 3; ++s) defaults->stats[s] = c.defaults[s];
  // A usable value that differs from the record's 80, so a loop that ran one stat too far would be
  // caught.
  defaults->stats[3] = 99;
  Character::RestoreDefaultStats(table_.get());
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(record->stats[s], c.expected[s]) << s;
  EXPECT_EQ(record->stats[3], 80);  // only stats 1..3
  // The defaults hold person 2, so a restore of the whole record would show here.
  EXPECT_EQ(record->person, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterStatsTest, ::testing::ValuesIn(kStatsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------- predicates

struct PredicateCase {
  const char* name;
  bool (*predicate)(const CharacterRecord*);
  void (*shape)(CharacterRecord&);
  bool expected;
};

// These fix the second argument so that the check fits the table's pointer type. Number 0 asks for
// row 2308 and 1 for row 2309. With 7 a linked 2308 passes and 2307 does not.
bool LinkedSpecial0(const CharacterRecord* r) { return Character::IsLinkedSpecialCharacter(r, 0); }
bool LinkedSpecial1(const CharacterRecord* r) { return Character::IsLinkedSpecialCharacter(r, 1); }
bool LinkedSpecial7(const CharacterRecord* r) { return Character::IsLinkedSpecialCharacter(r, 7); }

// Several cases turn on how the getters read bad data. Kind 2918 is one past the last and counts
// as unset, look byte 80 is past 79 and counts as none, and rank 4 is no rank. A record without a
// valid index fails even when the field matches: type code 205 with index -1 is false, and so is
// rank 0 with index 2360.
const PredicateCase kPredicateCases[] = {
    {"Type205", Character::IsTypeCode205, [](CharacterRecord& r) { r.typeCode = 205; }, true},
    {"Type205Unplaced", Character::IsTypeCode205,
     [](CharacterRecord& r) { r.typeCode = 205, r.index = -1; }, false},
    {"Type183", Character::IsTypeCode183, [](CharacterRecord& r) { r.typeCode = 183; }, true},
    {"Type16", Character::IsTypeCode16, [](CharacterRecord& r) { r.typeCode = 16; }, true},
    {"Type16Not17", Character::IsTypeCode16, [](CharacterRecord& r) { r.typeCode = 17; }, false},
    {"Type185", Character::IsTypeCode185, [](CharacterRecord& r) { r.typeCode = 185; }, true},
    {"Type189", Character::IsTypeCode189, [](CharacterRecord& r) { r.typeCode = 189; }, true},
    {"Type192", Character::IsTypeCode192, [](CharacterRecord& r) { r.typeCode = 192; }, true},
    {"Type191", Character::IsTypeCode191, [](CharacterRecord& r) { r.typeCode = 191; }, true},
    {"Type191Or192", Character::IsTypeCode191Or192, [](CharacterRecord& r) { r.typeCode = 192; },
     true},
    {"Type191Or192Not190", Character::IsTypeCode191Or192,
     [](CharacterRecord& r) { r.typeCode = 190; }, false},
    {"Type184To197Low", Character::IsTypeCode184To197,
     [](CharacterRecord& r) { r.typeCode = 184; }, true},
    {"Type184To197Past", Character::IsTypeCode184To197,
     [](CharacterRecord& r) { r.typeCode = 198; }, false},
    {"TypeGroup204", Character::IsTypeCode198To204Or208To217,
     [](CharacterRecord& r) { r.typeCode = 204; }, true},
    {"TypeGroupGap", Character::IsTypeCode198To204Or208To217,
     [](CharacterRecord& r) { r.typeCode = 205; }, false},
    {"TypeGroup217", Character::IsTypeCode198To204Or208To217,
     [](CharacterRecord& r) { r.typeCode = 217; }, true},
    {"KindSpecial130", Character::IsKindSpecial, [](CharacterRecord& r) { r.kind = 130; }, true},
    {"KindSpecialNot129", Character::IsKindSpecial, [](CharacterRecord& r) { r.kind = 129; },
     false},
    {"KindUnset", Character::IsKindUnsetOrLookByte5Set,
     [](CharacterRecord& r) { r.kind = 2918, r.lookBytes[4] = -1; }, true},
    {"KindSetLook5Set", Character::IsKindUnsetOrLookByte5Set,
     [](CharacterRecord& r) { r.kind = 4, r.lookBytes[4] = 79; }, true},
    {"KindSetLook5None", Character::IsKindUnsetOrLookByte5Set,
     [](CharacterRecord& r) { r.kind = 4, r.lookBytes[4] = 80; }, false},
    {"Flag11", Character::IsFlag11Set, [](CharacterRecord& r) { r.flags = 1u << 11; }, true},
    {"Flag11Clear", Character::IsFlag11Set, [](CharacterRecord& r) { r.flags = 1u << 12; },
     false},
    {"Flag1Unmarked", Character::IsFlag1SetUnmarked, [](CharacterRecord& r) { r.flags = 2; },
     true},
    {"Flag1Marked", Character::IsFlag1SetUnmarked,
     [](CharacterRecord& r) { r.flags = 2, r.marker = 1; }, false},
    {"Index2050", Character::IsIndex2050, [](CharacterRecord& r) { r.index = 2050; }, true},
    {"Index2051", Character::IsIndex2050, [](CharacterRecord& r) { r.index = 2051; }, false},
    {"LinkValid", Character::HasOfficerLink, [](CharacterRecord& r) { r.officer = 2102; }, true},
    {"LinkNone", Character::HasOfficerLink, [](CharacterRecord& r) { r.officer = -1; }, false},
    {"LinkMainRange837", Character::IsLinkIn100To837Or2053To2102,
     [](CharacterRecord& r) { r.officer = 837; }, true},
    {"LinkMainRange838", Character::IsLinkIn100To837Or2053To2102,
     [](CharacterRecord& r) { r.officer = 838; }, false},
    {"LinkMainRange2053", Character::IsLinkIn100To837Or2053To2102,
     [](CharacterRecord& r) { r.officer = 2053; }, true},
    {"LinkBelow100", Character::IsLinkBelow100, [](CharacterRecord& r) { r.officer = 99; }, true},
    {"LinkNoneIsNotBelow100", Character::IsLinkBelow100,
     [](CharacterRecord& r) { r.officer = -1; }, false},
    {"Special0Linked", LinkedSpecial0, [](CharacterRecord& r) { r.index = 2308, r.officer = 5; },
     true},
    {"Special0WrongCharacter", LinkedSpecial0,
     [](CharacterRecord& r) { r.index = 2309, r.officer = 5; }, false},
    {"Special1Linked", LinkedSpecial1, [](CharacterRecord& r) { r.index = 2309, r.officer = 5; },
     true},
    {"Special1Unlinked", LinkedSpecial1,
     [](CharacterRecord& r) { r.index = 2309, r.officer = -1; }, false},
    {"SpecialAnyLinked", LinkedSpecial7, [](CharacterRecord& r) { r.index = 2308, r.officer = 0; },
     true},
    {"SpecialAnyOtherCharacter", LinkedSpecial7,
     [](CharacterRecord& r) { r.index = 2307, r.officer = 0; }, false},
    {"SpecialGroupByIndex", Character::IsSpecialGroup,
     [](CharacterRecord& r) { r.index = 2309, r.rank = -1; }, true},
    {"SpecialGroupByRank", Character::IsSpecialGroup,
     [](CharacterRecord& r) { r.rank = 3; }, true},
    {"SpecialGroupNoRank", Character::IsSpecialGroup, [](CharacterRecord& r) { r.rank = 4; },
     false},
    {"SpecialGroupUnplaced", Character::IsSpecialGroup,
     [](CharacterRecord& r) { r.rank = 0, r.index = 2360; }, false},
    {"DefaultStats", Character::HasDefaultStats,
     [](CharacterRecord& r) {
       // The 77 in stat 8 does not spoil the match, so the comparison covers just the first seven
       // stats.
       const int16_t s[8] = {1, 1, 0, 0, 0, 1, 1, 77};
       std::memcpy(r.stats, s, sizeof(s));
     },
     true},
    {"ChangedStats", Character::HasDefaultStats,
     [](CharacterRecord& r) {
       // Stat 5 is 40 where the default pattern has 0, and this one difference is enough.
       const int16_t s[8] = {1, 1, 0, 0, 40, 1, 1, 1};
       std::memcpy(r.stats, s, sizeof(s));
     },
     false},
    {"Stat1Three", Character::IsStat1TwoOrThree, [](CharacterRecord& r) { r.stats[0] = 3; },
     true},
    {"Stat1Four", Character::IsStat1TwoOrThree, [](CharacterRecord& r) { r.stats[0] = 4; },
     false},
};

class CharacterPredicateTest : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(CharacterPredicateTest, AnswersOnTheShapedRecord) {
  const PredicateCase& c = GetParam();
  CharacterRecord record{};
  // A valid index away from the special rows 2308 and 2309, since predicates such as the type code
  // checks reject an unplaced record. A shape that needs another index sets it afterwards.
  record.index = 100;
  c.shape(record);
  EXPECT_EQ(c.predicate(&record), c.expected);
  // Run for each case, so each predicate in the table is also shown to answer false for null.
  EXPECT_FALSE(c.predicate(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Predicates, CharacterPredicateTest, ::testing::ValuesIn(kPredicateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With flag 31 set the number is the officer link minus 850, so 2049 gives 1199. Without the flag
// it is -1. An officer out of range is first read as -1, so both -1 and 2103 give -1 - 850 = -851.
// The result is not limited to the created range: 849 gives -1, the same as a missing flag, and
// 2102 gives 1252.
TEST(CharacterPredicateTest, CreatedOfficerNumber) {
  struct Case {
    uint32_t flags;
    int16_t officer;
    int32_t expected;
  };
  const Case cases[] = {
      {1u << 31, 850, 0},     {1u << 31, 2049, 1199}, {0, 900, -1},
      {0, -1, -1},            {1u << 31, -1, -851},   {1u << 31, 2103, -851},
      {1u << 31, 849, -1},    {1u << 31, 0, -850},    {1u << 31, 2050, 1200},
      {1u << 31, 2102, 1252},
  };
  for (const Case& c : cases) {
    CharacterRecord record{};
    record.flags = c.flags;
    record.officer = c.officer;
    EXPECT_EQ(Character::GetCreatedOfficerNumber(&record), c.expected) << c.officer;
  }
  EXPECT_EQ(Character::GetCreatedOfficerNumber(nullptr), -1);
}

// ------------------------------------------------------ the game state

using CharacterGameStateTest = GameStateArenaTest;

TEST_F(CharacterGameStateTest, InitLoadResetAndRevert) {
  ASSERT_TRUE(InitGameState());
  CharacterTable* table = GetCharacterTable();
  ASSERT_NE(table, nullptr);
  // Construction sets the index to -1; the reset then zeroes the first copy.
  EXPECT_EQ(GetCharacterIndex(GetCharacterRecord(table, 5)), 0);
  // The defaults still carry the -1 from construction, which shows that the reset does not reach
  // them.
  EXPECT_EQ(GetCharacterIndex(GetCharacterDefaultRecord(table, 5)), -1);

  std::vector<uint8_t> rows = SyntheticCharacterRows();
  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  ASSERT_TRUE(SerializeCharacterTable(archive, table));
  // Taken right after the load, when records and defaults are equal, so it can stand for either in
  // the checks below.
  const auto loaded = std::make_unique<CharacterTable>(*table);

  // Saving the game state leaves the characters alone.
  table->records[10].person = 7;
  // Row 900 lies in the created range and row 10 does not. The revert below has to treat the two
  // differently.
  table->records[900].person = 7;
  SaveCurrentState();
  EXPECT_TRUE(SameRecord(table->defaults[10], loaded->defaults[10]));
  // Reverting copies the defaults back outside the created range: row 10 loses its 7 and row 900
  // keeps it.
  RevertToSavedState();
  EXPECT_TRUE(SameRecord(table->records[10], loaded->records[10]));
  EXPECT_EQ(table->records[900].person, 7);

  // Resetting, unlike reverting, also zeroes the created rows, so row 900 ends with person 0. The
  // defaults stay as loaded, ready for a later revert.
  ResetGameState();
  EXPECT_EQ(GetCharacterIndex(GetCharacterRecord(table, 5)), 0);
  EXPECT_EQ(table->records[900].person, 0);
  EXPECT_EQ(std::memcmp(table->defaults, loaded->defaults, sizeof(table->defaults)), 0);

  ASSERT_TRUE(InitGameState());
  // A second init keeps the table it finds, so pointers taken earlier stay valid.
  EXPECT_EQ(GetCharacterTable(), table);
  ReleaseGameState();
  EXPECT_EQ(GetCharacterTable(), nullptr);
  kCharacterTableOps.revertState();  // nothing to restore: no crash
}

TEST_F(CharacterGameStateTest, NoRoomLeavesThePointerNull) {
  // Too small for a table: its 2 * 2360 = 4720 records need at least 64 bytes each for fields and
  // flags, or 302080 bytes, against 262144 here.
  ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), 256 * 1024));
  EXPECT_FALSE(kCharacterTableOps.allocate());
  EXPECT_EQ(GetCharacterTable(), nullptr);
  // The full arena is handed over again to show that a failed allocation does not block a later
  // one.
  ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
  ASSERT_TRUE(kCharacterTableOps.allocate());
  EXPECT_NE(GetCharacterTable(), nullptr);
  // Release must also null the global pointer, as callers test it to learn whether a table exists.
  kCharacterTableOps.release();
  EXPECT_EQ(GetCharacterTable(), nullptr);
}

}  // namespace
