// The battle's small record tables built from their constructors: the
// object slots with their free list, the position records with their
// rings, the six slot rings, the field-object settings, the side set-up
// copy and the player carry record. Each table starts from a dirty byte
// pattern, so a value the constructor forgets shows.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "game/battle/mode/battle_object_slots.h"
#include "game/battle/mode/field_object_settings.h"
#include "game/battle/mode/player_carry_record.h"
#include "game/battle/mode/position_record_table.h"
#include "game/battle/mode/side_setup_block.h"
#include "game/battle/mode/slot_list_table.h"

namespace {

// Every byte of the new object is overwritten after construction, so T must be a plain record that
// tolerates this. The default 0x5A differs from the 0, -1 and 1.0f that the constructors write, so
// an untouched field cannot pass for a set one.
template <typename T>
std::unique_ptr<T> DirtyTable(int value = 0x5A) {
  auto record = std::make_unique<T>();
  std::memset(static_cast<void*>(record.get()), value, sizeof(T));
  return record;
}

TEST(BattleRecordTablesTest, ObjectSlotsResetAndTheirFreeListCoversEveryPlaceOnce) {
  auto table = DirtyTable<BattleObjectSlotTable>();
  ResetObjectSlots(table.get());
  // ASSERT ends the test at the first bad slot, where EXPECT would report every slot of the table.
  for (const BattleObjectSlot& slot : table->slots) {
    ASSERT_EQ(slot.ids[0], -1);
    ASSERT_EQ(slot.ids[1], -1);
    ASSERT_EQ(slot.words[0], 0);
    ASSERT_EQ(slot.words[1], 0);
  }
  EXPECT_EQ(table->freeList.count, kBattleObjectSlotCount);
  // Remembers the places already visited. A repeated place fails the insert and ends the test, so
  // a list that loops cannot keep the walk running forever.
  std::set<int32_t> seen;
  for (int32_t place = table->freeList.head; place != -1; place = table->freeList.next[place]) {
    // The range is checked before the place is used as an index into next.
    ASSERT_TRUE(place >= 0 && place < kBattleObjectSlotCount);
    ASSERT_TRUE(seen.insert(place).second) << "place " << place << " listed twice";
  }
  // Every place seen is in range and unique, so a matching size proves that no place is missing
  // from the list.
  EXPECT_EQ(static_cast<int32_t>(seen.size()), kBattleObjectSlotCount);
  // The list alone is built again over a used table; the slots stay.
  table->slots[9].ids[0] = 4;
  // Head and count are spoiled to look like an exhausted list, and slot 9 carries a mark. The
  // rebuild must restore the list from place 0 to the final -1 without touching the mark.
  table->freeList.head = -1;
  table->freeList.count = 0;
  InitObjectSlotList(table.get());
  EXPECT_EQ(table->slots[9].ids[0], 4);
  EXPECT_EQ(table->freeList.head, 0);
  EXPECT_EQ(table->freeList.next[kBattleObjectSlotCount - 1], -1);
  ResetObjectSlots(nullptr);
  InitObjectSlotList(nullptr);
}

TEST(BattleRecordTablesTest, PositionRecordsResetWithAFullFreeRingAndEmptyLists) {
  auto table = DirtyTable<PositionRecordTable>();
  ConstructPositionRecordTable(table.get());
  for (const PositionRecord& record : table->records) {
    ASSERT_EQ(record.first, -1);
    ASSERT_EQ(record.ids[2], -1);
    ASSERT_EQ(record.kind, kPositionRecordResetKind);
    ASSERT_EQ(record.points[0][0], 0.0f);
    ASSERT_EQ(record.points[1][2], 0.0f);
    // The fourth component of each point starts at 1 while the sampled others start at 0, so a
    // reset that simply zeroed the record would fail here.
    ASSERT_EQ(record.points[0][3], 1.0f);
    ASSERT_EQ(record.points[1][3], 1.0f);
  }
  EXPECT_EQ(table->freeRing.count, kPositionRecordCount);
  EXPECT_EQ(table->freeRing.capacity, kPositionRecordCount);
  EXPECT_EQ(table->freeRing.head, 0);
  // Entry i holds i: every record starts out free, in index order.
  for (int32_t i = 0; i < kPositionRecordCount; ++i) ASSERT_EQ(table->freeRing.entries[i], i);
  // The list and the byte ring start empty but already know their capacity. Only the free ring
  // starts full.
  EXPECT_EQ(table->list.count, 0);
  EXPECT_EQ(table->list.capacity, kPositionRecordListCapacity);
  EXPECT_EQ(table->byteRing.count, 0);
  EXPECT_EQ(table->byteRing.capacity, kPositionRecordByteRingCapacity);
  // Destroying resets counts and capacities but does not free the table, which the unique_ptr
  // still owns. That is why its fields can be read afterwards.
  DestroyPositionRecordTable(table.get());
  EXPECT_EQ(table->freeRing.count, 0);
  EXPECT_EQ(table->freeRing.capacity, 0);
  EXPECT_EQ(table->list.capacity, 0);
  EXPECT_EQ(table->byteRing.capacity, 0);
  ConstructPositionRecordTable(nullptr);
  DestroyPositionRecordTable(nullptr);
}

TEST(BattleRecordTablesTest, SlotListRingsCloseOnThemselves) {
  auto table = DirtyTable<SlotListTable>();
  ConstructSlotListTable(table.get());
  for (int32_t r = 0; r < kSlotListRings; ++r) {
    SCOPED_TRACE(r);
    ASSERT_EQ(table->heads[r], &table->rings[r][0]);
    // Follows the next pointers and compares each slot's address with its array position. This
    // proves that the links run in array order and that the walk is back at the head after
    // kSlotListRingSlots steps.
    const SlotListSlot* slot = table->heads[r];
    for (int32_t step = 0; step < kSlotListRingSlots; ++step) {
      for (int32_t b = 0; b < kSlotListSlotBytes; ++b) {
        // These four byte positions are set to kSlotListNone and the rest of the slot's bytes to
        // zero.
        const bool none = b == 0 || b == 20 || b == 21 || b == 24;
        ASSERT_EQ(slot->bytes[b], none ? kSlotListNone : 0) << "byte " << b;
      }
      ASSERT_EQ(slot, &table->rings[r][step]);
      slot = slot->next;
    }
    EXPECT_EQ(slot, table->heads[r]) << "the last slot links back to the first";
  }
  ConstructSlotListTable(nullptr);
}

TEST(BattleRecordTablesTest, FieldObjectSettingsStartWithEveryRateOne) {
  auto settings = DirtyTable<FieldObjectSettings>();
  ConstructFieldObjectSettings(settings.get());
  for (const FieldObjectTypeEntry& entry : settings->types) {
    for (float rate : entry.rates) ASSERT_EQ(rate, 1.0f);
  }
  // Describes one byte array and the value that should fill it. The name goes into the failure
  // message, since the arrays share a single checking loop.
  struct Run {
    const char* name;
    const uint8_t* bytes;
    size_t size;
    uint8_t value;
  };
  const Run runs[] = {
      {"head", settings->head, sizeof(settings->head), 0},
      {"cleared A", settings->clearedA, sizeof(settings->clearedA), 0},
      {"cleared B", settings->clearedB, sizeof(settings->clearedB), 0},
      {"cleared C", settings->clearedC, sizeof(settings->clearedC), 0},
      {"marks A", settings->marksA, sizeof(settings->marksA), 0xFF},
      {"marks B", settings->marksB, sizeof(settings->marksB), 0xFF},
      {"marks C", settings->marksC, sizeof(settings->marksC), 0xFF},
      {"tail", settings->tail, sizeof(settings->tail), 0},
  };
  for (const Run& run : runs) {
    for (size_t i = 0; i < run.size; ++i) ASSERT_EQ(run.bytes[i], run.value) << run.name << " byte " << i;
  }
  // The valid type indexes are 0 to 15. Index 16, a negative index and null settings all give null
  // instead of an address outside the table.
  EXPECT_EQ(GetFieldObjectTypeEntry(settings.get(), 15), &settings->types[15]);
  EXPECT_EQ(GetFieldObjectTypeEntry(settings.get(), 16), nullptr);
  EXPECT_EQ(GetFieldObjectTypeEntry(settings.get(), -1), nullptr);
  EXPECT_EQ(GetFieldObjectTypeEntry(nullptr, 0), nullptr);
  ConstructFieldObjectSettings(nullptr);
}

TEST(BattleRecordTablesTest, SideSetupCopiesEveryPart) {
  // Source and target start with different bytes throughout, so a part that is not copied keeps
  // its 0x00. The separate marks sit deep inside each part and catch a copy that stops early.
  auto source = DirtyTable<SideSetupBlock>(0x21);
  source->smallBlocks[5][63] = 7;
  source->middle[119] = 8;
  source->word = -12345;
  source->largeBlocks[1][191] = 9;
  auto target = DirtyTable<SideSetupBlock>(0x00);
  EXPECT_TRUE(CopySideSetup(source.get(), target.get()));
  EXPECT_EQ(target->smallBlocks[0][0], 0x21);
  EXPECT_EQ(target->smallBlocks[5][63], 7);
  EXPECT_EQ(target->middle[119], 8);
  EXPECT_EQ(target->word, -12345);
  EXPECT_EQ(target->largeBlocks[1][191], 9);
  // Source and target may be the same block, in which case the contents must come through
  // unchanged.
  EXPECT_TRUE(CopySideSetup(target.get(), target.get()));
  EXPECT_EQ(target->word, -12345);
  // A marker value: both refused copies must leave the target as it is.
  target->word = 1;
  EXPECT_FALSE(CopySideSetup(nullptr, target.get()));
  EXPECT_FALSE(CopySideSetup(source.get(), nullptr));
  EXPECT_EQ(target->word, 1);
}

// The state of an unused half, shared by the tests for construction and for carrying. EXPECT lets
// one run list all the fields that differ. The army value 250 is one past 249, the highest index
// that the army flag tests accept.
void ExpectHalfDefaults(const PlayerCarryHalf& half) {
  EXPECT_EQ(half.state, 0);
  EXPECT_EQ(half.word, 0);
  EXPECT_EQ(half.id, -1);
  EXPECT_EQ(half.value, 3);
  EXPECT_EQ(half.ids[0], -1);
  EXPECT_EQ(half.ids[1], -1);
  EXPECT_EQ(half.lastWord, 0);
  EXPECT_EQ(half.data[0], 0);
  EXPECT_EQ(half.data[kCarryHalfDataBytes - 1], 0);
  EXPECT_EQ(half.army, 250);
}

TEST(BattleRecordTablesTest, CarryRecordStartsEmpty) {
  auto record = DirtyTable<PlayerCarryRecord>();
  ConstructPlayerCarryRecord(record.get());
  EXPECT_EQ(record->first, 0);
  for (const PlayerCarryHalf& half : record->halves) ExpectHalfDefaults(half);
  EXPECT_EQ(record->word, 0);
  EXPECT_EQ(record->total, 0);
  EXPECT_EQ(record->army, 250);
  EXPECT_EQ(record->id, -1);
  // Like army 250, this is one past the highest index that the unit flag test accepts, 149.
  EXPECT_EQ(record->unit, 150);
  EXPECT_EQ(record->ids[0], -1);
  EXPECT_EQ(record->ids[1], -1);
  EXPECT_EQ(record->lastWord, 0);
  EXPECT_EQ(record->blocks[kCarryBlocks - 1][kCarryBlockBytes - 1], 0);
  ConstructPlayerCarryRecord(nullptr);
}

// A half is carried only from state 1 or 2 (and then reads 1); any other
// state, a stray value included, gives the next battle a fresh half.
TEST(BattleRecordTablesTest, CarryKeepsOnlyHalvesInStateOneOrTwo) {
  struct Case {
    int32_t state;
    bool kept;
  };
  // 0 and 3 lie just outside the kept range, -1 covers a negative state, and the last value is the
  // dirty fill pattern.
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {-1, false}, {0x5A5A5A5A, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    auto source = DirtyTable<PlayerCarryRecord>();
    ConstructPlayerCarryRecord(source.get());
    source->first = 77;
    source->total = 900;
    source->blocks[2][5] = 6;
    source->halves[0].state = c.state;
    source->halves[0].id = 41;
    source->halves[0].data[10] = 3;
    source->halves[0].army = 12;
    // The second half qualifies in every case, so the checks at the end show that dropping the
    // first half does not affect it.
    source->halves[1].state = 2;
    source->halves[1].value = 8;
    // The target starts dirty, so a dropped half has to be written out with its defaults and not
    // merely skipped.
    auto record = DirtyTable<PlayerCarryRecord>();
    ASSERT_TRUE(CarryPlayerRecord(record.get(), source.get()));
    // What is outside the halves is copied as it is.
    EXPECT_EQ(record->first, 77);
    EXPECT_EQ(record->total, 900);
    EXPECT_EQ(record->blocks[2][5], 6);
    if (c.kept) {
      EXPECT_EQ(record->halves[0].state, 1);
      EXPECT_EQ(record->halves[0].id, 41);
      EXPECT_EQ(record->halves[0].data[10], 3);
      EXPECT_EQ(record->halves[0].army, 12);
    } else {
      ExpectHalfDefaults(record->halves[0]);
    }
    EXPECT_EQ(record->halves[1].state, 1);
    EXPECT_EQ(record->halves[1].value, 8);
  }
}

TEST(BattleRecordTablesTest, CarryOntoItselfAndWithoutASourceIsSafe) {
  auto record = DirtyTable<PlayerCarryRecord>();
  ConstructPlayerCarryRecord(record.get());
  record->halves[0].state = 2;
  record->halves[0].id = 5;
  record->halves[1].state = 4;
  record->halves[1].id = 6;
  // Carrying in place reads and writes the same halves. Half 0 keeps id 5 while its state goes
  // from 2 to 1; half 1 is in state 4, so its id 6 is replaced by -1.
  ASSERT_TRUE(CarryPlayerRecord(record.get(), record.get()));
  EXPECT_EQ(record->halves[0].state, 1);
  EXPECT_EQ(record->halves[0].id, 5);
  ExpectHalfDefaults(record->halves[1]);
  record->total = 3;
  EXPECT_FALSE(CarryPlayerRecord(record.get(), nullptr));
  EXPECT_FALSE(CarryPlayerRecord(nullptr, record.get()));
  EXPECT_EQ(record->total, 3);
}

}  // namespace
