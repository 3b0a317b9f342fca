// The event commands' slot table: built free on the program heap, one per
// battle, given back at release; its slots read as stage entries only
// below the free value.

#include "game/battle/event/event_slot_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "tests/support/scoped_program_heap.h"

namespace {

constexpr uint32_t kSlotHeapBytes = 256 * 1024;

class EventSlotTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(heap_.ok()); }
  void TearDown() override { ReleaseEventSlotTable(); }
  ScopedProgramHeap heap_{kSlotHeapBytes};
};

TEST_F(EventSlotTableTest, TheBattlesTableIsBuiltFreeOnceAndGivenBack) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  EventSlotTable* table = AllocEventSlotTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 16, 0u);
  EXPECT_EQ(GetEventSlotTable(), table);
  for (const EventSlot& slot : table->slots) {
    ASSERT_EQ(slot.value, kEventSlotFree);
    ASSERT_EQ(slot.pair[1], 0xFF);
    ASSERT_EQ(slot.bytes[kEventSlotBytes - 1], 0xFF);
  }
  EXPECT_EQ(table->words[kEventSlotTableWords - 1], 0);
  // A second call keeps the table and what the commands wrote into it.
  table->slots[3].value = 12;
  EXPECT_EQ(AllocEventSlotTable(), table);
  EXPECT_EQ(table->slots[3].value, 12);

  ReleaseEventSlotTable();
  EXPECT_EQ(GetEventSlotTable(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  ReleaseEventSlotTable();  // nothing left to give back
}

TEST_F(EventSlotTableTest, ConstructionFreesAUsedTable) {
  auto* table = static_cast<EventSlotTable*>(std::malloc(sizeof(EventSlotTable)));
  ASSERT_NE(table, nullptr);
  std::memset(static_cast<void*>(table), 0x11, sizeof(EventSlotTable));
  ConstructEventSlotTable(table);
  EXPECT_EQ(table->slots[599].value, kEventSlotFree);
  EXPECT_EQ(table->slots[0].pair[0], 0xFF);
  EXPECT_EQ(table->slots[0].bytes[0], 0xFF);
  EXPECT_EQ(table->words[0], 0);
  ConstructEventSlotTable(nullptr);
  std::free(table);
}

TEST_F(EventSlotTableTest, OnlyASlotWhoseFirstByteIsBelow200NamesAStageEntry) {
  EventSlotTable* table = AllocEventSlotTable();
  ASSERT_NE(table, nullptr);
  struct Case {
    int32_t slot;
    uint16_t value;
    bool names;
  };
  const Case cases[] = {
      {0, 0, true},        {1, 199, true},  {2, 200, false}, {3, 255, false},
      {4, 0x0105, true},   // the first byte alone counts
      {5, 0x00C8, false},  {599, 7, true},
  };
  for (const Case& c : cases) {
    table->slots[c.slot].value = c.value;
    EXPECT_EQ(EventSlotNamesStageEntry(table, c.slot), c.names) << c.slot;
  }
  EXPECT_FALSE(EventSlotNamesStageEntry(table, 600));
  EXPECT_FALSE(EventSlotNamesStageEntry(table, -1));
  EXPECT_FALSE(EventSlotNamesStageEntry(nullptr, 0));
}

}  // namespace
