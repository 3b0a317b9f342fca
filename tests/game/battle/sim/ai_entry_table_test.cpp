// The AI entry table: the value word of a side's listed entry, the search
// for an army's keyed entry with its fall-back to a full side list, and
// the once-a-second entry timer.

#include "game/battle/sim/ai_entry_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "tests/support/scoped_battle_data.h"

namespace {

// A table whose entries carry no key and whose value words are 1000 + the
// entry number, so an answer shows which entry it came from.
std::unique_ptr<AiEntryTable> MakeTable() {
  auto table = std::make_unique<AiEntryTable>();
  for (int32_t i = 0; i < kAiEntries; ++i) {
    table->entries[i].key = kAiEntryNoKey;
    table->entries[i].army = 250;
    table->entries[i].value = 1000 + i;
  }
  return table;
}

void SetList(AiEntrySideList* list, std::initializer_list<uint8_t> entries, int32_t capacity) {
  list->count = 0;
  for (uint8_t e : entries) list->entries[list->count++] = e;
  list->capacity = capacity;
}

TEST(AiEntryTableTest, ASidesListedEntryGivesItsValueWordAndAnythingElseEntryZeros) {
  auto table = MakeTable();
  SetList(&table->sides[0], {7, 12, 3}, 10);
  SetList(&table->sides[1], {40, 200}, 10);
  struct Case {
    int32_t side;
    int32_t position;
    int32_t value;
  };
  const Case cases[] = {
      {0, 0, 1007}, {0, 2, 1003}, {1, 0, 1040},
      // Past the count, before the list, or a byte naming no entry.
      {0, 3, 1000}, {0, 79, 1000}, {0, -1, 1000}, {1, 1, 1000},
  };
  for (const Case& c : cases) {
    int32_t* value = GetSideListEntryValue(table.get(), c.side, c.position);
    ASSERT_NE(value, nullptr) << c.side << " " << c.position;
    EXPECT_EQ(*value, c.value) << c.side << " " << c.position;
  }
  // The answer is the entry's own word: writing through it changes the entry.
  *GetSideListEntryValue(table.get(), 0, 1) = 5;
  EXPECT_EQ(table->entries[12].value, 5);
  EXPECT_EQ(GetSideListEntryValue(table.get(), 2, 0), nullptr);
  EXPECT_EQ(GetSideListEntryValue(table.get(), -1, 0), nullptr);
  EXPECT_EQ(GetSideListEntryValue(nullptr, 0, 0), nullptr);
}

TEST(AiEntryTableTest, AnArmysKeyedEntryIsFoundElseAFullSideListGivesItsFirstEntry) {
  ScopedBattleData data;
  data->armies[4].side = 0;
  data->armies[5].side = 1;
  data->armies[6].side = 2;
  auto table = MakeTable();
  table->entries[9].key = 33;
  table->entries[9].army = 4;
  table->entries[20].key = 33;
  table->entries[20].army = 4;
  table->entries[30].key = 33;
  table->entries[30].army = 5;
  table->entries[2].army = 4;  // free: its key word is -1
  SetList(&table->sides[0], {14, 15}, 2);  // full
  SetList(&table->sides[1], {16}, 3);      // has room
  struct Case {
    const char* name;
    int32_t army;
    int32_t skipped;
    int32_t key;
    bool found;
    int32_t out;
  };
  const Case cases[] = {
      {"the first keyed entry of the army", 4, -1, 33, true, 9},
      {"the skipped entry passed over", 4, 9, 33, true, 20},
      {"another army's entry with the key", 5, -1, 33, true, 30},
      {"no entry: side 0's list is full", 4, -1, 34, true, 14},
      {"no entry and side 1's list has room", 5, 30, 33, false, -5},
      {"-1 never matches a free key word", 4, -1, kAiEntryNoKey, true, 14},
      {"an army without a side", 6, -1, 34, false, -5},
      {"no army", 250, -1, 34, false, -5},
  };
  for (const Case& c : cases) {
    int32_t out = -5;
    EXPECT_EQ(FindEntryByKeyOrFullSideList(table.get(), c.army, c.skipped, c.key, &out), c.found) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
  // A full list of capacity 0 gives entry 0; one whose first byte names no
  // entry gives entry 0 too.
  SetList(&table->sides[1], {}, 0);
  int32_t out = -5;
  EXPECT_TRUE(FindEntryByKeyOrFullSideList(table.get(), 5, 30, 33, &out));
  EXPECT_EQ(out, 0);
  SetList(&table->sides[1], {90}, 1);
  out = -5;
  EXPECT_TRUE(FindEntryByKeyOrFullSideList(table.get(), 5, 30, 33, &out));
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(FindEntryByKeyOrFullSideList(nullptr, 4, -1, 33, &out));
  EXPECT_FALSE(FindEntryByKeyOrFullSideList(table.get(), 4, -1, 33, nullptr));
}

TEST(AiEntryTableTest, TheEntryTimerCountsDownReloadsASecondAndRaisesTheFlagOnce) {
  struct Case {
    const char* name;
    int32_t timer;
    int32_t flag;
    int32_t step;
    int32_t timerAfter;
    int32_t flagAfter;
  };
  const Case cases[] = {
      {"running, one tick", 10, 0, 1, 9, 0},
      {"running, two ticks", 10, 0, 2, 8, 0},
      {"the last tick reaches 0 without reloading", 1, 0, 1, 0, 0},
      {"a step past what is left stops at 0", 1, 0, 2, 0, 0},
      {"at 0: a second reloads and the flag rises", 0, 0, 2, 60, 1},
      {"at 0 with the flag up: it stays", 0, 1, 1, 60, 1},
      {"at 0 with another flag value: it is kept", 0, 2, 1, 60, 2},
      {"a damaged negative timer comes back to 0", -3, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    auto table = MakeTable();
    table->entries[5].timer = c.timer;
    table->entries[5].secondFlag = c.flag;
    TickEntryTimer(table.get(), 5, c.step);
    EXPECT_EQ(table->entries[5].timer, c.timerAfter) << c.name;
    EXPECT_EQ(table->entries[5].secondFlag, c.flagAfter) << c.name;
  }
  // At 30 frames a second the flag rises once every 31 calls: 30 to run
  // the second down, one to reload it.
  auto table = MakeTable();
  int32_t raised = 0;
  for (int32_t call = 0; call < 1 + 3 * 31; ++call) {
    TickEntryTimer(table.get(), 0, 2);
    if (table->entries[0].secondFlag == 1) {
      ++raised;
      table->entries[0].secondFlag = 0;
    }
  }
  EXPECT_EQ(raised, 4);
  // Out of range: nothing.
  TickEntryTimer(table.get(), kAiEntries, 1);
  TickEntryTimer(table.get(), -1, 1);
  TickEntryTimer(nullptr, 0, 1);
}

}  // namespace
