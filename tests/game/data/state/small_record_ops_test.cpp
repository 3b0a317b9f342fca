// Sections: category tabs, slot tables, id records, 12-byte records and
// names.

#include "game/data/state/small_record_ops.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// ----------------------------------------------------------- category tabs

template <typename Block>
void ExpectAllCategories(void (*init)(Block*), int32_t n) {
  // Block is deduced from the init function passed in, so one body checks all three block types.
  Block block;
  // The nonzero fill makes any field that init skips fail, including the spare entries expected to
  // be 0.
  std::memset(&block, 0x5A, sizeof(block));
  init(&block);
  EXPECT_EQ(block.count, n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(block.enabled[i], 1) << i;
    EXPECT_EQ(block.spare[i], 0) << i;
    EXPECT_EQ(block.categories[i], i) << i;
  }
}

TEST(CategoryTabsTest, EveryCategoryInOrder) {
  ExpectAllCategories(InitCategoryTabs4, 4);
  ExpectAllCategories(InitCategoryTabs5, 5);
  ExpectAllCategories(InitCategoryTabs6, 6);
  // No result to check: the call only has to return on null.
  InitCategoryTabs6(nullptr);
}

// ------------------------------------------------------------- slot tables

TEST(SlotTableTest, EntriesTakeTheFirstFreeSlot) {
  RealmSlotTable table{};
  // 7 is a value neither add function writes, so the checks can tell a flag that was set from one
  // left alone.
  for (uint32_t& flag : table.flags) flag = 7;
  int32_t entries[3] = {};
  // Slot 0 is occupied by hand, which makes slot 1 the first free one. A slot is free while its
  // entry is null.
  table.entries[0] = &entries[2];
  EXPECT_EQ(AddSlotEntry(&table, &entries[0]), 1);
  EXPECT_EQ(AddFlaggedSlotEntry(&table, &entries[1]), 2);
  EXPECT_EQ(table.entries[1], &entries[0]);
  // The plain add overwrites the old 7 with 0, while the flagged add stores 1.
  EXPECT_EQ(table.flags[1], 0u);
  EXPECT_EQ(table.entries[2], &entries[1]);
  EXPECT_EQ(table.flags[2], 1u);
  EXPECT_EQ(table.flags[0], 7u);
  // A null entry would leave the slot free while reporting it taken.
  EXPECT_EQ(AddSlotEntry(&table, nullptr), kSlotTableSlots);
  EXPECT_EQ(table.entries[3], nullptr);
  // The slot count, one past the last index, is the result for every refusal: null entry, null
  // table or full table.
  EXPECT_EQ(AddSlotEntry(nullptr, &entries[0]), kSlotTableSlots);
}

TEST(SlotTableTest, FullTableTakesNothing) {
  RealmSlotTable table{};
  // One entry more than the slots, so the refused adds use an address the table does not hold yet.
  int32_t entries[kSlotTableSlots + 1] = {};
  for (int32_t i = 0; i < kSlotTableSlots; ++i) {
    EXPECT_EQ(AddFlaggedSlotEntry(&table, &entries[i]), i);
  }
  // The snapshot covers entries and flags, so a refused add that still changed a flag would show.
  const RealmSlotTable before = table;
  EXPECT_EQ(AddSlotEntry(&table, &entries[kSlotTableSlots]), kSlotTableSlots);
  EXPECT_EQ(AddFlaggedSlotEntry(&table, &entries[kSlotTableSlots]), kSlotTableSlots);
  EXPECT_EQ(std::memcmp(&table, &before, sizeof(table)), 0);
}

// ------------------------------------------------- id records, 12 bytes, names

TEST(SmallRecordTest, IdRecordResetsToItsByteImage) {
  IdRecord record;
  // 0x33 occurs nowhere in the expected image, so both the FF and the zero bytes must really be
  // written.
  std::memset(&record, 0x33, sizeof(record));
  ResetIdRecord(&record);
  const uint8_t expected[20] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(std::memcmp(&record, expected, sizeof(expected)), 0);
  ResetIdRecord(nullptr);
}

TEST(SmallRecordTest, TwelveByteRecordCopiesEveryField) {
  // The values are all different and nonzero, so a field that is skipped or copied to the wrong
  // place shows against the zeroed destination.
  const TwelveByteRecord source = {{-2, 300}, {1, 2, 3, 4, 5, 6, 7, 8}};
  TwelveByteRecord destination{};
  CopyTwelveByteRecord(&destination, &source);
  EXPECT_EQ(std::memcmp(&destination, &source, sizeof(source)), 0);
  CopyTwelveByteRecord(nullptr, &source);
  CopyTwelveByteRecord(&destination, nullptr);
}

TEST(SmallRecordTest, ClearName13ClearsThirteenBytesOnly) {
  // Three bytes longer than the name: the byte at index 13 must keep its 'x', which catches a
  // clear that runs one too far.
  char name[16];
  std::memset(name, 'x', sizeof(name));
  ClearName13(name);
  for (int32_t i = 0; i < kName13Bytes; ++i) EXPECT_EQ(name[i], 0) << i;
  EXPECT_EQ(name[kName13Bytes], 'x');
  ClearName13(nullptr);
}

}  // namespace
