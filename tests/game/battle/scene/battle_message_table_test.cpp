#include "game/battle/scene/battle_message_table.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/scoped_engine_allocator.h"

namespace {

constexpr int32_t kTableWords = kBattleMessageTableCapacity * kBattleMessageEntryValues;

// A table of `capacity` entries taken from the engine allocator, as a
// table grown past the static buffer stands.
BattleMessageTable OwnedTable(ScopedEngineAllocator& allocator, int32_t capacity) {
  const uint32_t bytes = uint32_t(capacity) * kBattleMessageEntryValues * sizeof(int32_t);
  auto* entries = static_cast<int32_t*>(allocator->Alloc(bytes, {}));
  return BattleMessageTable{entries, capacity, 3, 1};
}

void ExpectStaticAndCleared(const BattleMessageTable& table) {
  EXPECT_EQ(table.entries, BattleMessageTableStaticBuffer());
  EXPECT_EQ(table.capacity, kBattleMessageTableCapacity);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.owned, 0);
  for (int32_t w = 0; w < kTableWords; ++w) ASSERT_EQ(table.entries[w], 0) << w;
}

}  // namespace

TEST(BattleMessageTableTest, TheTableIsBuiltOnceOverTheClearedStaticBuffer) {
  BattleMessageTable* table = GetBattleMessageTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(GetBattleMessageTable(), table);
  ResetBattleMessageTable(table);
  ExpectStaticAndCleared(*table);
}

// The reset gives an owned table back and stands on the static buffer
// again, cleared; a table on the static buffer is only cleared.
TEST(BattleMessageTableTest, TheResetReturnsAnOwnedTableAndClearsTheStaticBuffer) {
  ScopedEngineAllocator allocator;
  BattleMessageTable owned = OwnedTable(allocator, 1024);
  ASSERT_NE(owned.entries, nullptr);
  ASSERT_EQ(allocator->LiveBlocks(), 1);
  ResetBattleMessageTable(&owned);
  EXPECT_EQ(allocator->LiveBlocks(), 0);
  ExpectStaticAndCleared(owned);

  BattleMessageTable onStatic{};
  ResetBattleMessageTable(&onStatic);
  onStatic.entries[kTableWords - 1] = 77;
  onStatic.count = 9;
  ResetBattleMessageTable(&onStatic);
  ExpectStaticAndCleared(onStatic);
  EXPECT_EQ(allocator->LiveBlocks(), 0);
  ResetBattleMessageTable(nullptr);
}

// The release frees only what the table owns: the static buffer and what
// was written into it stay for the battle records' reset to clear.
TEST(BattleMessageTableTest, TheReleaseFreesAnOwnedTableOnlyAndOnce) {
  ScopedEngineAllocator allocator;
  BattleMessageTable owned = OwnedTable(allocator, 600);
  ReleaseBattleMessageTable(&owned);
  EXPECT_EQ(allocator->LiveBlocks(), 0);
  EXPECT_EQ(owned.entries, nullptr);
  EXPECT_EQ(owned.capacity, 0);
  EXPECT_EQ(owned.count, 0);
  EXPECT_EQ(owned.owned, 0);
  // A second release finds nothing to free.
  ReleaseBattleMessageTable(&owned);
  EXPECT_EQ(allocator->LiveBlocks(), 0);

  BattleMessageTable onStatic{};
  ResetBattleMessageTable(&onStatic);
  onStatic.entries[5] = 40;
  onStatic.count = 2;
  ReleaseBattleMessageTable(&onStatic);
  EXPECT_EQ(onStatic.entries, BattleMessageTableStaticBuffer());
  EXPECT_EQ(onStatic.entries[5], 40);
  EXPECT_EQ(onStatic.count, 2);
  // An owned flag over no entries frees nothing.
  BattleMessageTable empty{nullptr, 0, 0, 1};
  ReleaseBattleMessageTable(&empty);
  EXPECT_EQ(empty.owned, 0);
  ReleaseBattleMessageTable(nullptr);
}
