// The realm-save serialisers of the influence, name, land, force slot and
// realm officer slot tables: byte layout, all four archive modes, and short
// buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/data/state/force_slot_record.h"
#include "game/data/state/influence_name_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/tables/serial_stream.h"

namespace {

// One row of the test parameters. Each serialiser takes its table as void*, so that five
// differently typed functions fit one pointer type, and bytes is the table's size in memory as
// well as its size in the archive.
struct RealmTableCase {
  const char* name;
  uint32_t bytes;
  bool (*serialise)(CArchive*, void*);
  // Offsets of the fields that are wider than a byte, with their width, in
  // the serialised order; every other byte travels as it is.
  std::vector<std::pair<uint32_t, uint32_t>> (*wideFields)();
};

// A record's layout repeated `count` times.
std::vector<std::pair<uint32_t, uint32_t>> Repeat(
    uint32_t count, uint32_t stride, const std::vector<std::pair<uint32_t, uint32_t>>& one) {
  std::vector<std::pair<uint32_t, uint32_t>> all;
  for (uint32_t i = 0; i < count; ++i) {
    // Record i begins at i * stride: the land field {0, 2} with stride 8 becomes {16, 2} for i =
    // 2.
    for (const auto& [offset, width] : one) all.emplace_back(i * stride + offset, width);
  }
  return all;
}

// Lists adjacent fields of one width. The start is a byte offset and the step is the width, so
// Words(24, 3, 4) gives the offsets 24, 28 and 32.
std::vector<std::pair<uint32_t, uint32_t>> Words(uint32_t from, uint32_t count, uint32_t width) {
  std::vector<std::pair<uint32_t, uint32_t>> fields;
  for (uint32_t i = 0; i < count; ++i) fields.emplace_back(from + i * width, width);
  return fields;
}

// Influence: 12 words, three counters, 12 words, the value; the rest bytes.
std::vector<std::pair<uint32_t, uint32_t>> InfluenceFields() {
  // The first 12 words fill bytes 0 to 23, the counters 24 to 35, the next 12 words 36 to 59 and
  // the value 60 to 63; bytes 64 to 227 are never swapped.
  auto one = Words(0, 12, 2);
  for (auto f : Words(24, 3, 4)) one.push_back(f);
  for (auto f : Words(36, 12, 2)) one.push_back(f);
  one.emplace_back(60, 4);
  return Repeat(kInfluenceCount, 228, one);
}
std::vector<std::pair<uint32_t, uint32_t>> NoFields() { return {}; }
std::vector<std::pair<uint32_t, uint32_t>> LandFields() { return Repeat(24, 8, {{0, 2}}); }
std::vector<std::pair<uint32_t, uint32_t>> ForceSlotFields() {
  return Repeat(kForceSlotCount, 44, Words(0, 19, 2));
}
std::vector<std::pair<uint32_t, uint32_t>> OfficerSlotFields() { return Repeat(20, 4, {{0, 2}}); }

// The lambdas capture nothing and so convert to the plain function pointer in the case. The names
// become test name suffixes, so they must be unique and keep to letters, digits and underscores.
const RealmTableCase kRealmTables[] = {
    {"InfluenceRecord", sizeof(InfluenceTable),
     [](CArchive* a, void* t) { return SerializeInfluenceTable(a, static_cast<InfluenceTable*>(t)); },
     InfluenceFields},
    {"InfluenceNameRecord", sizeof(InfluenceNameTable),
     [](CArchive* a, void* t) {
       return SerializeInfluenceNameTable(a, static_cast<InfluenceNameTable*>(t));
     },
     NoFields},
    {"LandRecord", sizeof(LandTable),
     [](CArchive* a, void* t) { return SerializeLandTable(a, static_cast<LandTable*>(t)); },
     LandFields},
    {"ForceSlotRecord", sizeof(ForceSlotTable),
     [](CArchive* a, void* t) { return SerializeForceSlotTable(a, static_cast<ForceSlotTable*>(t)); },
     ForceSlotFields},
    {"RealmOfficerSlots", sizeof(RealmOfficerSlots),
     [](CArchive* a, void* t) {
       return SerializeRealmOfficerSlots(a, static_cast<RealmOfficerSlots*>(t));
     },
     OfficerSlotFields},
};

std::vector<uint8_t> TablePattern(uint32_t bytes) {
  std::vector<uint8_t> table(bytes);
  // Adjacent bytes differ by 7 or 8 modulo 256, which makes a swap visible. The i / 251 term
  // breaks the 256-byte period of i * 7: byte 0 is 3 but byte 256 is 4, so data moved by 256 bytes
  // shows too.
  for (uint32_t i = 0; i < bytes; ++i) table[i] = static_cast<uint8_t>(i * 7 + 3 + i / 251);
  return table;
}

// What the serialiser writes in mode 0 for `table`: the memory image, with
// an influence's counters in the order 0, 2, 1.
std::vector<uint8_t> Expected(const RealmTableCase& c, const std::vector<uint8_t>& table) {
  std::vector<uint8_t> out = table;
  // The influence table is recognised by its size alone, so a new table of equal size would get
  // the exchange as well.
  if (c.bytes == sizeof(InfluenceTable)) {
    for (uint32_t r = 0; r < kInfluenceCount; ++r) {
      // Both copies read from table and not from out, where the first copy has already overwritten
      // the counter that the second one needs.
      std::memcpy(&out[r * 228 + 28], &table[r * 228 + 32], 4);
      std::memcpy(&out[r * 228 + 32], &table[r * 228 + 28], 4);
    }
  }
  return out;
}

class RealmTableArchiveTest : public ::testing::TestWithParam<RealmTableCase> {};

TEST_P(RealmTableArchiveTest, PlainModesWriteTheLayoutAndReadItBack) {
  const RealmTableCase& c = GetParam();
  std::vector<uint8_t> table = TablePattern(c.bytes);
  std::vector<uint8_t> out(c.bytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(out.data(), c.bytes, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(c.serialise(&archive, table.data()));
  EXPECT_EQ(archive.GetPosition(), c.bytes);
  EXPECT_EQ(out, Expected(c, table));
  std::vector<uint8_t> back(c.bytes, 0);
  ASSERT_TRUE(archive.Open(out.data(), c.bytes, ARCHIVE_MODE_READ));
  // The reader has to undo the counter order, since back is compared with the memory image and not
  // with the archive bytes.
  ASSERT_TRUE(c.serialise(&archive, back.data()));
  EXPECT_EQ(back, table);
}

TEST_P(RealmTableArchiveTest, SwappedModesReverseEveryWideFieldAndReadItBack) {
  const RealmTableCase& c = GetParam();
  std::vector<uint8_t> table = TablePattern(c.bytes);
  std::vector<uint8_t> out(c.bytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(out.data(), c.bytes, ARCHIVE_MODE_WRITE_SWAPPED));
  ASSERT_TRUE(c.serialise(&archive, table.data()));
  std::vector<uint8_t> expected = Expected(c, table);
  for (const auto& [offset, width] : c.wideFields()) {
    // The pattern bytes 3 and 10 at the start of the land table come out as 10 and 3. The counter
    // exchange was done before and moves whole 4-byte fields, so the offsets still fit.
    std::reverse(expected.begin() + offset, expected.begin() + offset + width);
  }
  EXPECT_EQ(out, expected);
  std::vector<uint8_t> back(c.bytes, 0);
  ASSERT_TRUE(archive.Open(out.data(), c.bytes, ARCHIVE_MODE_READ_SWAPPED));
  ASSERT_TRUE(c.serialise(&archive, back.data()));
  EXPECT_EQ(back, table);
}

TEST_P(RealmTableArchiveTest, AShortBufferLeavesTheTableAsItWas) {
  const RealmTableCase& c = GetParam();
  std::vector<uint8_t> source = TablePattern(c.bytes);
  std::vector<uint8_t> table(c.bytes, 0x44);
  CArchive archive;
  // One byte short: a serialiser that read field by field before checking the length would already
  // have changed most of the table when it failed.
  ASSERT_TRUE(archive.Open(source.data(), c.bytes - 1, ARCHIVE_MODE_READ));
  EXPECT_FALSE(c.serialise(&archive, table.data()));
  EXPECT_EQ(table, std::vector<uint8_t>(c.bytes, 0x44));
  std::vector<uint8_t> out(c.bytes - 1);
  ASSERT_TRUE(archive.Open(out.data(), c.bytes - 1, ARCHIVE_MODE_WRITE));
  EXPECT_FALSE(c.serialise(&archive, table.data()));
  EXPECT_FALSE(c.serialise(nullptr, table.data()));
  EXPECT_FALSE(c.serialise(&archive, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Tables, RealmTableArchiveTest, ::testing::ValuesIn(kRealmTables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InfluenceArchiveTest, ResourcesTravelAsCounterZeroTwoOne) {
  InfluenceRecord record{};
  // Each counter repeats one byte, so a single byte identifies it whatever the byte order: offset
  // 28 holds 3, the third counter.
  SetCounterBlock(&record.resources, 0x01010101, 0x02020202, 0x03030303);
  uint8_t out[kInfluenceRecordBytes] = {};
  CArchive archive;
  ASSERT_TRUE(archive.Open(out, sizeof out, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeInfluenceRecord(&archive, &record));
  EXPECT_EQ(out[24], 0x01);
  EXPECT_EQ(out[28], 0x03);
  EXPECT_EQ(out[32], 0x02);
}

}  // namespace
