/*
 * Checks the copying of battle records to flat byte images and, for the entry table and the
 * eight-slot queue, back again. The tests fill a record with values that tell its parts apart, run
 * the copy, then read the image at offsets worked out by hand, so the stored layout is pinned down
 * as well as the contents. Refused input is tried against a destination holding known values,
 * which must still be there afterwards. The two queue fixtures own both the record and the ring
 * array its queue is set up on, and taking a snapshot must leave that queue as it was.
 */
#include "game/battle/mode/battle_snapshot_copies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/battle/mode/fixed_containers.h"
#include "tests/support/layout_entries_image.h"

namespace {

// Copies the four bytes out, so the offset need not be aligned. Nothing checks the range: offset +
// 4 must stay within the vector.
int32_t WordAt(const std::vector<uint8_t>& bytes, uint32_t offset) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// Gives the fields of an entry different ranges, so a field stored in another's place shows up:
// entry 2 has mode 2, row 125, key 302 and key2 -2.
BattleWorkEntryTable PatternedEntryTable() {
  BattleWorkEntryTable table{};
  for (int32_t i = 0; i < kWorkEntries; ++i) {
    BattleWorkEntry& e = table.entries[i];
    e.mode = i % 3;
    // Entry 4 carries the no-row value, so the round trip also proves that restoring accepts it
    // among ordinary rows.
    e.row = i == 4 ? kWorkEntryNoRow : 127 - i;
    e.key = 300 + i;
    e.key2 = -i;
    // The cast wraps at 256, so entries four apart share the same data bytes; their keys still
    // tell them apart.
    for (int32_t b = 0; b < 64; ++b) e.data[b] = static_cast<uint8_t>(i * 64 + b);
  }
  table.words[0] = 11;
  table.words[1] = -22;
  table.words[2] = 0x7FFFFFFF;
  return table;
}

TEST(EntryTableSnapshotTest, RoundTripKeepsEveryEntryAndTheTrailingWords) {
  const BattleWorkEntryTable table = PatternedEntryTable();
  // The 0xCD fill makes a byte the snapshot skips differ from the table, unless the table holds
  // 0xCD there too.
  std::vector<uint8_t> image(kEntryTableSnapshotBytes, 0xCD);
  ASSERT_TRUE(SnapshotEntryTable(&table, image.data(), kEntryTableSnapshotBytes));
  // Stored as the entries lie in memory: entry 2's key at 2 * 80 + 8, the
  // first trailing word after the twenty entries.
  EXPECT_EQ(WordAt(image, 2 * 80 + 8), 302);
  EXPECT_EQ(WordAt(image, 1600), 11);
  // Third trailing word: 20 * 80 + 2 * 4 = 1608.
  EXPECT_EQ(WordAt(image, 1608), 0x7FFFFFFF);

  BattleWorkEntryTable restored{};
  ASSERT_TRUE(RestoreEntryTable(&restored, image.data(), kEntryTableSnapshotBytes));
  EXPECT_EQ(std::memcmp(&restored, &table, sizeof table), 0);
}

// Rows and length must be checked before anything is stored. The bad row sits in entry 7 or 19, so
// a restore that copied as it checked would already have changed earlier entries.
TEST(EntryTableSnapshotTest, DamagedOrShortImagesLeaveTheTableAsItWas) {
  const BattleWorkEntryTable table = PatternedEntryTable();
  std::vector<uint8_t> good(kEntryTableSnapshotBytes);
  ASSERT_TRUE(SnapshotEntryTable(&table, good.data(), kEntryTableSnapshotBytes));
  struct Case {
    const char* what;
    int32_t entry;
    int32_t row;
    uint32_t bytes;
  } cases[] = {
      {"row past the master table", 7, kWorkEntryMasterRows, kEntryTableSnapshotBytes},
      {"negative row that is not none", 19, -2, kEntryTableSnapshotBytes},
      {"image one byte short", 0, 5, kEntryTableSnapshotBytes - 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    // The row is the second word of an 80-byte entry, so entry 7's lies at 7 * 80 + 4 = 564. The
    // short-image case writes the valid row 5, leaving the length as the one reason to refuse.
    std::memcpy(image.data() + c.entry * 80 + 4, &c.row, 4);
    BattleWorkEntryTable target{};
    // The image holds 11 in this word, so 99 surviving shows that the trailing words were not
    // copied.
    target.words[0] = 99;
    EXPECT_FALSE(RestoreEntryTable(&target, image.data(), c.bytes)) << c.what;
    EXPECT_EQ(target.words[0], 99) << c.what;
    EXPECT_EQ(target.entries[c.entry].row, 0) << c.what;
  }
  BattleWorkEntryTable target{};
  EXPECT_FALSE(RestoreEntryTable(&target, nullptr, kEntryTableSnapshotBytes));
  EXPECT_FALSE(RestoreEntryTable(nullptr, good.data(), kEntryTableSnapshotBytes));
  EXPECT_FALSE(SnapshotEntryTable(&table, good.data(), kEntryTableSnapshotBytes - 1));
}

// Sets up a record of eight 76-byte slots with an empty queue. In the image the slots fill bytes 0
// to 607 and the queue follows as eight 32-bit words.
class SlotQueue8Test : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = std::make_unique<SlotQueueRecord8>();
    std::memset(record_->slots, 0, sizeof record_->slots);
    // Marks the last byte of each slot with its number plus one, so a slot cut short or put in
    // another's place is noticed.
    for (int32_t s = 0; s < kQueueSlots8; ++s) record_->slots[s][75] = static_cast<uint8_t>(s + 1);
    ASSERT_TRUE(InitPointerArray<int32_t>(ring_, &record_->queue, kQueueSlots8));
  }
  // Uses EXPECT_TRUE because the ASSERT macros need a function that returns void; after a failure
  // the caller still gets the 0xAA-filled image.
  std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> image(kSlotQueue8SnapshotBytes, 0xAA);
    EXPECT_TRUE(SnapshotSlotQueue8(record_.get(), image.data(), kSlotQueue8SnapshotBytes));
    return image;
  }
  // Reads the stored queue words, the first at 8 * 76 = 608, with end values included.
  std::vector<int32_t> Queue(const std::vector<uint8_t>& image) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kQueueSlots8; ++i) out.push_back(WordAt(image, kQueueSlots8 * kQueueSlot8Bytes + i * 4));
    return out;
  }
  std::unique_ptr<SlotQueueRecord8> record_;
  int32_t ring_[kQueueSlots8];
};

// Slots are numbered 0 to 7, so 8 can mark the end of the list without being mistaken for a slot.
TEST_F(SlotQueue8Test, EmptyQueueWritesEightEndValuesAndStaysEmpty) {
  const std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(Queue(image), std::vector<int32_t>(8, 8));
  EXPECT_EQ(image[75], 1);
  EXPECT_EQ(image[7 * 76 + 75], 8);
  EXPECT_EQ(record_->queue.size, 0u);
}

TEST_F(SlotQueue8Test, WrappedQueueIsWrittenOldestFirstAndKeptWhole) {
  // Head at 6 so the queue wraps round the ring's end.
  for (int32_t i = 0; i < 6; ++i) RingPush(&record_->queue, 0);
  for (int32_t i = 0; i < 6; ++i) RingPop(&record_->queue);
  // With the head at 6 these land in ring places 6, 7, 0 and 1, so copying the ring array from its
  // start would give the wrong order.
  for (int32_t slot : {5, 2, 7, 0}) RingPush(&record_->queue, slot);
  // Keeps the head and size for comparison, not the ring's contents. Those are checked by the pops
  // at the end, which come last because they empty the queue.
  const PointerArray<int32_t> before = record_->queue;
  EXPECT_EQ(Queue(Snapshot()), (std::vector<int32_t>{5, 2, 7, 0, 8, 8, 8, 8}));
  EXPECT_EQ(record_->queue.head, before.head);
  EXPECT_EQ(record_->queue.size, before.size);
  for (int32_t want : {5, 2, 7, 0}) EXPECT_EQ(RingPop(&record_->queue), want);
}

// The numbers 8 and -1 name no slot, so they are left out and 4 moves up next to 3. The queue
// itself keeps its four entries, since only the image is filtered.
TEST_F(SlotQueue8Test, NumbersOutsideTheSlotsAreNotWritten) {
  for (int32_t slot : {3, 8, -1, 4}) RingPush(&record_->queue, slot);
  EXPECT_EQ(Queue(Snapshot()), (std::vector<int32_t>{3, 4, 8, 8, 8, 8, 8, 8}));
  EXPECT_EQ(record_->queue.size, 4u);
  std::vector<uint8_t> image(kSlotQueue8SnapshotBytes);
  EXPECT_FALSE(SnapshotSlotQueue8(record_.get(), image.data(), kSlotQueue8SnapshotBytes - 1));
  EXPECT_FALSE(SnapshotSlotQueue8(nullptr, image.data(), kSlotQueue8SnapshotBytes));
}

TEST_F(SlotQueue8Test, RestoreGivesBackTheSlotsAndTheQueueInOrder) {
  for (int32_t slot : {6, 1, 3}) RingPush(&record_->queue, slot);
  const std::vector<uint8_t> image = Snapshot();

  auto restored = std::make_unique<SlotQueueRecord8>();
  std::memset(restored->slots, 0, sizeof restored->slots);
  // A second ring, so that filling and popping the restored queue cannot disturb the one the image
  // was taken from.
  int32_t ring[kQueueSlots8];
  ASSERT_TRUE(InitPointerArray<int32_t>(ring, &restored->queue, kQueueSlots8));
  RingPush(&restored->queue, 4);  // what the record held before is replaced
  ASSERT_TRUE(RestoreSlotQueue8(restored.get(), image.data(), kSlotQueue8SnapshotBytes));
  EXPECT_EQ(std::memcmp(restored->slots, record_->slots, sizeof record_->slots), 0);
  ASSERT_EQ(restored->queue.size, 3u);
  for (int32_t want : {6, 1, 3}) EXPECT_EQ(RingPop(&restored->queue), want);
}

// The queue list must be checked as a whole before the slots or the queue are touched. A valid
// list holds different slot numbers and, once an 8 appears, nothing but 8 after it.
TEST_F(SlotQueue8Test, DamagedQueueListsTakeNothing) {
  struct Case {
    const char* what;
    std::vector<int32_t> list;
  } cases[] = {
      {"slot past the record", {2, 9, 8, 8, 8, 8, 8, 8}},
      {"negative slot", {-1, 8, 8, 8, 8, 8, 8, 8}},
      {"slot queued twice", {2, 5, 2, 8, 8, 8, 8, 8}},
      {"slot after the end value", {2, 8, 5, 8, 8, 8, 8, 8}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = Snapshot();
    // The record's own byte here is 0, so finding 0xEE in it later would mean the slots were
    // copied before the list was refused.
    image[0] = 0xEE;
    for (int32_t i = 0; i < kQueueSlots8; ++i) {
      std::memcpy(image.data() + kQueueSlots8 * kQueueSlot8Bytes + i * 4, &c.list[i], 4);
    }
    // Pushed after the snapshot and popped at the end of the round, so it shows that the queue was
    // not replaced and leaves it empty for the next case.
    RingPush(&record_->queue, 7);
    EXPECT_FALSE(RestoreSlotQueue8(record_.get(), image.data(), kSlotQueue8SnapshotBytes)) << c.what;
    EXPECT_EQ(record_->slots[0][0], 0) << c.what;
    EXPECT_EQ(RingPop(&record_->queue), 7) << c.what;
  }
  const std::vector<uint8_t> good = Snapshot();
  EXPECT_FALSE(RestoreSlotQueue8(record_.get(), good.data(), kSlotQueue8SnapshotBytes - 1));
  PointerArray<int32_t> small{};
  int32_t four[4];
  ASSERT_TRUE(InitPointerArray<int32_t>(four, &small, 4));
  // The good image holds an empty queue, so the refusal comes from the ring having room for four
  // rather than eight, not from the number of entries to restore.
  record_->queue = small;
  EXPECT_FALSE(RestoreSlotQueue8(record_.get(), good.data(), kSlotQueue8SnapshotBytes));
}

TEST(SixPartRecordTest, EveryPartIsCopied) {
  auto src = std::make_unique<SixPartRecord>();
  auto dst = std::make_unique<SixPartRecord>();
  auto* bytes = reinterpret_cast<uint8_t*>(src.get());
  // As 31 is odd, any 256 bytes in a row all differ, which exposes a part that is left out or
  // shifted a little.
  for (size_t i = 0; i < sizeof(SixPartRecord); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  std::memset(dst.get(), 0, sizeof(SixPartRecord));
  CopySixPartRecord(dst.get(), src.get());
  EXPECT_EQ(std::memcmp(dst.get(), src.get(), sizeof(SixPartRecord)), 0);
  // A null source must leave the destination as the first copy made it.
  CopySixPartRecord(dst.get(), nullptr);
  EXPECT_EQ(std::memcmp(dst.get(), src.get(), sizeof(SixPartRecord)), 0);
}

TEST(LayoutEntriesTest, EntriesAreTakenFromTheOffsetTheImageGives) {
  const LayoutEntryTable30 want = PatternedLayoutTable();
  // The different gaps catch a copy that takes the entries from a fixed place instead of reading
  // the offset in the image.
  for (uint32_t gap : {0u, 3u, 100u}) {
    const std::vector<uint8_t> image = BuildLayoutEntriesImage(want, gap);
    LayoutEntryTable30 got{};
    ASSERT_TRUE(CopyLayoutEntries30(image.data(), static_cast<uint32_t>(image.size()), &got)) << gap;
    // Compares field by field, so padding inside an entry cannot affect the result.
    for (int32_t i = 0; i < kLayoutEntries; ++i) {
      for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(got.entries[i].values[v], want.entries[i].values[v]);
      EXPECT_EQ(got.entries[i].value16, want.entries[i].value16);
    }
  }
}

// The offset 0xFFFFFFF0 matters because adding the size of the entries in 32 bits would wrap to a
// small number and pass a plain end check. The last two cases keep a usable offset and shorten the
// image instead.
TEST(LayoutEntriesTest, BadOffsetsAndShortImagesTakeNothing) {
  const std::vector<uint8_t> good = BuildLayoutEntriesImage(PatternedLayoutTable(), 8);
  const uint32_t size = static_cast<uint32_t>(good.size());
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t bytes;
  } cases[] = {
      {"offset inside the header", 4, size},
      {"offset past the image", size + 1, size},
      {"offset near the 32-bit end", 0xFFFFFFF0u, size},
      {"entries cut by the image's end", 24, size - 1},
      {"image shorter than its header", 24, 15},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    std::memcpy(image.data() + kLayoutEntriesOffsetWord, &c.offset, 4);
    LayoutEntryTable30 got{};
    got.entries[0].values[0] = 5;
    EXPECT_FALSE(CopyLayoutEntries30(image.data(), c.bytes, &got)) << c.what;
    EXPECT_EQ(got.entries[0].values[0], 5) << c.what;
  }
}

TEST(LoadedTableCopiesTest, NodeRowsAndTheSixBySixTableAreCopiedWhole) {
  auto record = std::make_unique<NodeRowTable64>();
  int32_t rows[kNodeRows][4];
  for (int32_t r = 0; r < kNodeRows; ++r) {
    for (int32_t c = 0; c < 4; ++c) rows[r][c] = r * 4 + c - 100;
  }
  CopyNodeRows64(record.get(), rows);
  EXPECT_EQ(record->rows[0][0], -100);
  EXPECT_EQ(record->rows[63][3], 155);

  // The cells tell row from column: [0][1] is 1, while a transposed copy would give 10. The
  // destination is not passed in but read back through GetTable6x6, and a null source must leave
  // it alone.
  int32_t table[6][6];
  for (int32_t r = 0; r < 6; ++r) {
    for (int32_t c = 0; c < 6; ++c) table[r][c] = r * 10 + c;
  }
  CopyTable6x6(table);
  EXPECT_EQ(GetTable6x6()[5][4], 54);
  EXPECT_EQ(GetTable6x6()[0][1], 1);
  CopyTable6x6(nullptr);
  EXPECT_EQ(GetTable6x6()[5][4], 54);
}

}  // namespace

// Sets up a record of 80 slots of 96 bytes, a queue and two byte lists. Unlike the eight-slot
// image, this one stores a queue entry in one byte.
class SlotQueue80Test : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = std::make_unique<SlotQueueRecord80>();
    std::memset(record_->slots, 0, sizeof record_->slots);
    for (int32_t s = 0; s < kQueueSlots80; ++s) record_->slots[s][95] = static_cast<uint8_t>(s + 1);
    record_->lists[0] = SlotQueueByteList{};
    record_->lists[1] = SlotQueueByteList{};
    ASSERT_TRUE(InitPointerArray<int32_t>(ring_, &record_->queue, kQueueSlots80));
  }
  std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> image(kSlotQueue80SnapshotBytes, 0xAA);
    EXPECT_TRUE(SnapshotSlotQueue80(record_.get(), image.data(), kSlotQueue80SnapshotBytes));
    return image;
  }
  // 80 * 96 = 7680; the queue's 80 bytes follow.
  static constexpr uint32_t kQueueAt = kQueueSlots80 * kQueueSlot80Bytes;
  // 7680 + 80 = 7760; two lists of 20 bytes bring the image to 7800.
  static constexpr uint32_t kListsAt = kQueueAt + kQueueSlots80;
  std::unique_ptr<SlotQueueRecord80> record_;
  int32_t ring_[kQueueSlots80];
};

TEST_F(SlotQueue80Test, EmptyRecordWritesEndValuesEverywhere) {
  const std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(kSlotQueue80SnapshotBytes, 7800u);
  EXPECT_EQ(image[95], 1);
  EXPECT_EQ(image[79 * 96 + 95], 80);
  for (uint32_t i = 0; i < 80; ++i) EXPECT_EQ(image[kQueueAt + i], 80) << i;
  // Lists end with 40, not with the queue's 80.
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(image[kListsAt + i], 40) << i;
  EXPECT_EQ(record_->queue.size, 0u);
}

TEST_F(SlotQueue80Test, WrappedQueueAndListsAreWrittenInOrderAndTheRingKept) {
  // Head at 78 so the queue wraps round the ring's end.
  for (int32_t i = 0; i < 78; ++i) RingPush(&record_->queue, 0);
  for (int32_t i = 0; i < 78; ++i) RingPop(&record_->queue);
  // These take ring places 78, 79, 0, 1 and 2.
  for (int32_t slot : {79, 3, 80, 44, -2}) RingPush(&record_->queue, slot);
  record_->lists[0] = SlotQueueByteList{{7, 9, 11}, 3};
  record_->lists[1] = SlotQueueByteList{{1, 2}, 25};  // a count past the area reads as full
  const PointerArray<int32_t> before = record_->queue;
  const std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(image[kQueueAt + 0], 79);
  EXPECT_EQ(image[kQueueAt + 1], 3);
  EXPECT_EQ(image[kQueueAt + 2], 44);  // 80 and -2 name no slot
  EXPECT_EQ(image[kQueueAt + 3], 80);
  EXPECT_EQ(image[kQueueAt + 79], 80);
  EXPECT_EQ(image[kListsAt + 0], 7);
  EXPECT_EQ(image[kListsAt + 2], 11);
  EXPECT_EQ(image[kListsAt + 3], 40);
  EXPECT_EQ(image[kListsAt + 19], 40);
  EXPECT_EQ(image[kListsAt + 20], 1);
  // With the count of 25 cut to 20, the bytes after 1 and 2 are list values, hence 0 and not the
  // end value 40.
  EXPECT_EQ(image[kListsAt + 22], 0);
  EXPECT_EQ(image[kListsAt + 39], 0);
  EXPECT_EQ(record_->queue.head, before.head);
  EXPECT_EQ(record_->queue.size, before.size);
  // The entries 80 and -2 are still queued, though the image left them out.
  for (int32_t want : {79, 3, 80, 44, -2}) EXPECT_EQ(RingPop(&record_->queue), want);

  std::vector<uint8_t> small(kSlotQueue80SnapshotBytes);
  EXPECT_FALSE(SnapshotSlotQueue80(record_.get(), small.data(), kSlotQueue80SnapshotBytes - 1));
  EXPECT_FALSE(SnapshotSlotQueue80(nullptr, small.data(), kSlotQueue80SnapshotBytes));
}

TEST(SnapshotWordBlockTest, BothBlocksCopyFiftyOneWords) {
  int32_t words[kSnapshotBlockWords];
  for (int32_t i = 0; i < kSnapshotBlockWords; ++i) words[i] = i * 1000 - 7;
  for (auto* copy : {&SnapshotWordBlockA, &SnapshotWordBlockB}) {
    // Four spare bytes catch a write past the block.
    std::vector<uint8_t> image(kSnapshotWordBlockBytes + 4, 0xAA);
    ASSERT_TRUE(copy(words, image.data(), kSnapshotWordBlockBytes));
    EXPECT_EQ(WordAt(image, 0), -7);
    // Word 50 is the last of 51: 50 * 1000 - 7.
    EXPECT_EQ(WordAt(image, 50 * 4), 49993);
    EXPECT_EQ(image[kSnapshotWordBlockBytes], 0xAA);  // nothing past the block
    EXPECT_FALSE(copy(words, image.data(), kSnapshotWordBlockBytes - 1));
    EXPECT_FALSE(copy(nullptr, image.data(), kSnapshotWordBlockBytes));
  }
}
