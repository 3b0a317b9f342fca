/*
 * Checks that the battle's records get their start values and that the small helpers beside them
 * handle bad input. A record is typically filled with 0x5A bytes, passed once to its initialiser
 * and read back, so a checked field that was skipped shows up as garbage. Empty often does not
 * mean zero here: ids and references start at values such as -1, 150, 250 or 600 that name
 * nothing. The last test instead creates a holder on a program heap of its own, releases it, and
 * tries again with the heap full.
 */
#include "game/battle/mode/record_initialisers.h"

#include <gtest/gtest.h>

#include "game/battle/mode/battle_xl_holder.h"
#include "tests/support/scoped_program_heap.h"

#include <cstring>

namespace {

TEST(RecordInitialisersTest, DefaultsStartAtTheirNoneValues) {
  TargetWorkRecordA a;
  std::memset(&a, 0x5A, sizeof(a));
  InitTargetWorkRecordA(&a);
  EXPECT_EQ(a.army, 250);
  EXPECT_EQ(a.group, 600);
  EXPECT_EQ(a.point[3], 1.0f);
  EXPECT_EQ(a.direction[2], 1.0f);
  EXPECT_EQ(a.kept0, 0x5A5A5A5A);  // words the initialiser does not own stay
  UnitSlotsRecord slots;
  InitUnitSlotsRecord(&slots);
  // The last row is read to show that the fill reaches the end of the table; the eight and six
  // entry tables below are checked the same way.
  EXPECT_EQ(slots.entries[8][2], 250);
  EXPECT_EQ(slots.entries[8][3], 2);
  EightEntryTableEntry eight[8];
  InitEightEntryTable(eight);
  EXPECT_EQ(eight[7].kind, 19);
  EXPECT_EQ(eight[7].slot, 255);
  EXPECT_EQ(eight[7].id, -1);
  FormationDefaults f;
  // Zeroed rather than filled with 0x5A, so gap[0] reads 0 below whether or not the initialiser
  // writes it.
  std::memset(&f, 0, sizeof(f));
  InitFormationDefaults(&f);
  EXPECT_EQ(f.slots[15], 0x80);
  EXPECT_EQ(f.gap[0], 0);
  EXPECT_EQ(f.kind, 2);
  SixEntryTable six;
  InitSixEntryTable(&six);
  EXPECT_STREQ(six.name, "");
  EXPECT_EQ(six.entries[5][2], -1);
}

// The scene's slot, header, window and 64-entry records start at their
// listed values in every field, whatever the memory held before.
TEST(RecordInitialisersTest, SceneSlotHeaderAndWindowRecordsStartAtTheirValues) {
  BattleSlotRecord slot;
  std::memset(&slot, 0x5A, sizeof(slot));
  InitBattleSlotRecord(&slot);
  EXPECT_EQ(slot.id, -1);
  EXPECT_EQ(slot.words[0], 0);
  EXPECT_EQ(slot.words[2], 0);
  EXPECT_EQ(slot.secondId, -1);
  EXPECT_EQ(slot.count, 20);
  EXPECT_EQ(slot.references[0], 250);
  EXPECT_EQ(slot.references[1], 250);
  EXPECT_EQ(slot.values[2], 0);
  EXPECT_EQ(slot.scale, 1.0f);

  BattleSlotRecord open;
  std::memset(&open, 0x5A, sizeof(open));
  // The open form differs from the plain one in its words: the first is -1 instead of 0, and the
  // last is the largest int32_t instead of 0.
  InitBattleSlotRecordOpen(&open);
  EXPECT_EQ(open.id, -1);
  EXPECT_EQ(open.words[0], -1);
  EXPECT_EQ(open.words[1], 2147483647);
  EXPECT_EQ(open.words[2], 2147483647);
  EXPECT_EQ(open.secondId, -1);
  EXPECT_EQ(open.count, 20);
  EXPECT_EQ(open.references[1], 250);
  EXPECT_EQ(open.values[0], 0);
  EXPECT_EQ(open.scale, 1.0f);

  BattleSlotHeader header;
  std::memset(&header, 0x5A, sizeof(header));
  InitBattleSlotHeader(&header);
  EXPECT_EQ(header.used, 1);
  EXPECT_EQ(header.count, 20);
  EXPECT_EQ(header.id, -1);
  EXPECT_EQ(header.kind, 3);
  EXPECT_EQ(header.words[1], 0);

  BattleListHeader list;
  std::memset(&list, 0x5A, sizeof(list));
  InitBattleListHeader(&list);
  EXPECT_EQ(list.head, -1);
  EXPECT_EQ(list.tail, -1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.step, 1);
  EXPECT_EQ(list.word, 0);

  BattleWindowRecord window;
  std::memset(&window, 0x5A, sizeof(window));
  InitBattleWindowRecord(&window);
  EXPECT_EQ(window.size, 64);
  EXPECT_EQ(window.count, 20);
  EXPECT_EQ(window.shade, 128);
  EXPECT_EQ(window.scale, 1.0f);
  for (uint8_t b : window.bytes) EXPECT_EQ(b, 0);
  EXPECT_EQ(window.secondShade, 128);
  EXPECT_EQ(window.word, 0);

  BattleSixtyFourEntry table[kBattleSixtyFourEntries];
  std::memset(table, 0x5A, sizeof(table));
  InitBattleSixtyFourTable(table);
  for (const BattleSixtyFourEntry& e : {table[0], table[63]}) {
    EXPECT_EQ(e.first, 0);
    EXPECT_EQ(e.firstId, -1);
    EXPECT_EQ(e.firstWord, 0);
    EXPECT_EQ(e.secondId, -1);
    EXPECT_EQ(e.half, 0);
    EXPECT_EQ(e.byte, 0);
    EXPECT_EQ(e.word, 0);
  }
  // Null records are passed over.
  InitBattleSlotRecord(nullptr);
  InitBattleSlotRecordOpen(nullptr);
  InitBattleSlotHeader(nullptr);
  InitBattleListHeader(nullptr);
  InitBattleWindowRecord(nullptr);
  InitBattleSixtyFourTable(nullptr);
}

TEST(RecordInitialisersTest, EntryRefChecksItsIds) {
  int32_t thing = 0;
  // Kind 2 drops the pointer, while kind 1 further down keeps it. Person id 3000 is refused and
  // becomes -1, and indexA 200 becomes 0; indexB 5 passes through.
  EntryRefSource source{2, &thing, 3000, 200, 5};
  EntryRef out{};
  ConvertEntryRef(&source, &out);
  EXPECT_EQ(out.kind, 2);
  EXPECT_EQ(out.pointer, nullptr);
  EXPECT_EQ(out.personId, -1);
  EXPECT_EQ(out.indexA, 0);
  // The index is corrected in the source as well, so a caller that reuses its source sees the
  // changed value.
  EXPECT_EQ(source.indexA, 0);
  EXPECT_EQ(out.indexB, 5);
  source = {1, &thing, 12, 9, 9};
  ConvertEntryRef(&source, &out);
  EXPECT_EQ(out.pointer, &thing);
  EXPECT_EQ(out.personId, 12);
  EXPECT_EQ(out.indexA, 0);
  source.kind = -1;
  // A marker: with kind -1 the result gets kind 3 but its person id is not written, so the 77
  // survives the call.
  out.personId = 77;
  ConvertEntryRef(&source, &out);
  EXPECT_EQ(out.kind, 3);
  EXPECT_EQ(out.personId, 77);

  // Packing keeps the low byte of each number without clamping: 0x101 becomes 1 and 0x1FF becomes
  // 0xFF.
  int32_t pairs[10][2] = {{0x101, 2}};
  int32_t values[10] = {0x1FF};
  PackedPairs packed{};
  PackPairsToBytes(&packed, pairs, values, 4);
  EXPECT_EQ(packed.word, 4);
  EXPECT_EQ(packed.pairBytes[0], 1);
  EXPECT_EQ(packed.pairBytes[1], 2);
  EXPECT_EQ(packed.valueBytes[0], 0xFF);
}

TEST(RecordInitialisersTest, EntryListsAreEmptiedThroughTheirTable) {
  EntryListRecord lists[2];
  std::memset(lists, 0x5A, sizeof(lists));
  // Null places are skipped, not taken as the end: the second list sits at index 3 behind two
  // nulls and still has to be emptied.
  EntryListRecord* const table[kEntryListTableSize] = {&lists[0], nullptr, nullptr, &lists[1], nullptr};
  ResetFiveEntryLists(table);
  for (const EntryListRecord& list : lists) {
    EXPECT_EQ(list.count, 0);
    for (const EntryListRecord::Entry& entry : list.entries) {
      ASSERT_EQ(entry.first, -1);
      ASSERT_EQ(entry.second, -1);
      ASSERT_EQ(entry.value, 0);
      ASSERT_EQ(entry.third, -1);
    }
  }
  ResetFiveEntryLists(nullptr);  // a scene without the table
}

TEST(RecordInitialisersTest, IdListsStartEmpty) {
  IdListRecord record;
  std::memset(&record, 0x5A, sizeof(record));
  InitIdListRecord(&record);
  for (const auto& list : record.lists) {
    for (const IdListRecord::Pair& pair : list) {
      ASSERT_EQ(pair.id, -1);
      ASSERT_EQ(pair.value, 0);
    }
  }
  InitIdListRecord(nullptr);
}

TEST(RecordInitialisersTest, UnitParamFormsGiveTheSameStartValues) {
  using Init = void (*)(UnitParamRecord*);
  // Both initialisers run through the same checks, each on a freshly filled record, so a checked
  // start value changed in one form only fails here.
  for (const Init init : {&InitUnitParamDefaults, &InitUnitParamDefaultsB}) {
    UnitParamRecord record;
    std::memset(&record, 0x5A, sizeof(record));
    init(&record);
    // The position starts at the origin with a fourth component of 1, the usual form of a point.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(record.position[i], i == 3 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(record.army, 250);
    EXPECT_EQ(record.valueA, 10);
    EXPECT_EQ(record.valueB, 40);
    EXPECT_EQ(record.secondArmy, 250);
    EXPECT_EQ(record.mode, 3);
    EXPECT_EQ(record.word, 0);
    EXPECT_EQ(record.bytes[0], 2);
    EXPECT_EQ(record.bytes[1], 20);
    EXPECT_EQ(record.bytes[2], 128);
    for (const int32_t word : record.spare) EXPECT_EQ(word, 0);
    init(nullptr);
  }
}

// A reused formation keeps nothing of its last battle: every slot empty,
// no side, group or leader, the spacing back at its start value.
TEST(RecordInitialisersTest, FormationRecordStartsEmpty) {
  FormationRecord record;
  std::memset(&record, 0x5A, sizeof(record));
  InitFormationRecord(&record);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(record.position[i], i == 3 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(record.side, 2);
  EXPECT_EQ(record.group, 600);
  for (int32_t i = 0; i < kFormationRecordSlots; ++i) {
    EXPECT_EQ(record.units[i], 150) << i;
    EXPECT_EQ(record.unitBytes[i], 0) << i;
  }
  EXPECT_EQ(record.leader, 150);
  EXPECT_EQ(record.spacing, 512);
  EXPECT_EQ(record.word0, 0);
  EXPECT_EQ(record.word1, 0);
  EXPECT_EQ(record.word2, 0);
  InitFormationRecord(nullptr);
}

TEST(RecordInitialisersTest, WorkTablesStartEmptyAndRefuseBadIndices) {
  BattleWorkTables tables;
  std::memset(&tables, 0x5A, sizeof(tables));
  InitBattleWorkTables(&tables);
  for (const auto& row : tables.rows) {
    for (const int32_t word : row) ASSERT_EQ(word, -1);
  }
  for (int32_t e = 0; e < kWorkKindEntries; ++e) {
    for (int32_t w = 0; w < kWorkKindEntryWords; ++w) {
      // A kind entry starts with 2 in word 0 and -1 in word 2, the rest 0; an id entry, below,
      // with -1 in words 0..3 and 0 in words 4..6.
      ASSERT_EQ(*GetWorkKindWord(&tables, e, w), w == 0 ? 2 : (w == 2 ? -1 : 0)) << e << " " << w;
    }
  }
  for (int32_t e = 0; e < kWorkIdEntries; ++e) {
    for (int32_t w = 0; w < kWorkIdEntryWords; ++w) {
      ASSERT_EQ(*GetWorkIdWord(&tables, e, w), w < 4 ? -1 : 0) << e << " " << w;
    }
  }
  struct Case {
    int32_t entry;
    int32_t word;
    bool kindValid;
    bool idValid;
  };
  // The two tables have different shapes, 20 entries of 15 words and 120 entries of 7, and a
  // getter returns null when either the entry or the word is outside its own table. Entry 0 word 7
  // is thus valid only as a kind word, and entry 20 word 0 only as an id word.
  const Case cases[] = {
      {0, 0, true, true},     {19, 14, true, false},  {20, 0, false, true}, {119, 6, false, true},
      {120, 0, false, false}, {-1, 0, false, false},  {0, -1, false, false}, {0, 7, true, false},
      {0, 15, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetWorkKindWord(&tables, c.entry, c.word) != nullptr, c.kindValid) << c.entry << " " << c.word;
    EXPECT_EQ(GetWorkIdWord(&tables, c.entry, c.word) != nullptr, c.idValid) << c.entry << " " << c.word;
  }
  EXPECT_EQ(GetWorkKindWord(nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetWorkIdWord(nullptr, 0, 0), nullptr);
  InitBattleWorkTables(nullptr);
}

}  // namespace

TEST(RecordInitialisersTest, XlHolderStartsEmptyOrStaysNullWithoutRoom) {
  ScopedProgramHeap heap(1u << 16);
  ASSERT_TRUE(heap.ok());
  BattleXlHolder* holder = CreateBattleXlHolder();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(GetBattleXlHolder(), holder);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(holder) % 16, 0u);
  EXPECT_EQ(holder->words[0], 0);
  EXPECT_EQ(holder->words[2], 0);
  EXPECT_EQ(holder->selected, -1);
  EXPECT_EQ(holder->count, 0);
  EXPECT_EQ(holder->shortValue, 0);
  EXPECT_EQ(holder->byteValue, 0);
  EXPECT_EQ(holder->firstWord, 0);
  EXPECT_EQ(holder->secondWord, 0);
  // The holder goes before the heap is filled, so the null pointer checked at the end is not
  // confused with a holder made earlier.
  ReleaseBattleXlHolder();
  EXPECT_EQ(GetBattleXlHolder(), nullptr);
  ReleaseBattleXlHolder();  // a second release does nothing

  // The heap filled up: the holder is not made and the pointer stays null.
  while (GetProgramHeap().heap.AllocObject(16) != nullptr) {
  }
  // The loop takes 16-byte objects until none is left and gives none back, so the holder's own
  // request has to fail.
  EXPECT_EQ(CreateBattleXlHolder(), nullptr);
  EXPECT_EQ(GetBattleXlHolder(), nullptr);
}
