// The sorted key lists: insertion order by the two halves, a full list,
// removal of the first equal key, and storage taken from the engine
// allocator.

#include "game/battle/sim/key_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/release_buffer.h"
#include "game/battle/sim/sim_list.h"
#include "tests/support/test_allocator.h"

namespace {

// The tests put 32-bit keys into a KeyList, check the position that InsertKey returns, and compare
// the live part of the array with the expected order. Lists run on caller storage or on memory
// taken through a test allocator. That allocator is local to its test, so it is uninstalled again
// before the test returns.
std::vector<uint32_t> Keys(const KeyList& list) { return {list.keys, list.keys + list.count}; }

TEST(KeyListTest, InsertKeepsHighHalvesDescendingAndLowHalvesAscending) {
  struct Case {
    std::initializer_list<uint32_t> listed;
    uint32_t key;
    int32_t position;
    std::vector<uint32_t> after;
  };
  // Key 0x00020001 has high half 2, so it lands between high halves 3 and 1, at position 1. Key
  // 0x00030001 ties with 0x00030000 on the high half and follows it because its low half is
  // larger.
  const Case cases[] = {
      {{}, 0x00020001u, 0, {0x00020001u}},
      {{0x00030000u, 0x00010005u}, 0x00020001u, 1, {0x00030000u, 0x00020001u, 0x00010005u}},
      {{0x00030000u, 0x00010005u}, 0x00030001u, 1, {0x00030000u, 0x00030001u, 0x00010005u}},
      // Halves are unsigned: 0xFFFF is the highest high half.
      {{0x00030000u}, 0xFFFF0000u, 0, {0xFFFF0000u, 0x00030000u}},
      {{0x00030000u}, 0x0003FFFFu, 1, {0x00030000u, 0x0003FFFFu}},
      // An equal key goes after the one listed.
      {{0x00030002u, 0x00010000u}, 0x00030002u, 1, {0x00030002u, 0x00030002u, 0x00010000u}},
  };
  for (const Case& c : cases) {
    uint32_t storage[8];
    KeyList list;
    ASSERT_TRUE(InitKeyList(&list, storage, 8));
    // The starting keys also go in through InsertKey, so the list is in valid order before the key
    // under test arrives.
    for (uint32_t k : c.listed) InsertKey(&list, k);
    EXPECT_EQ(InsertKey(&list, c.key), c.position) << std::hex << c.key;
    EXPECT_EQ(Keys(list), c.after) << std::hex << c.key;
  }
}

TEST(KeyListTest, FullListRefusesAndRemoveTakesTheFirstEqualKey) {
  uint32_t storage[3];
  KeyList list;
  ASSERT_TRUE(CreateKeyList(&list, storage, 3));
  EXPECT_EQ(list.setting, 0x30096u);
  EXPECT_EQ(InsertKey(&list, 0x10u), 0);
  EXPECT_EQ(InsertKey(&list, 0x10u), 1);
  // High half 2 beats the 0 of both earlier keys, so this key goes to the front and fills the
  // third and last slot.
  EXPECT_EQ(InsertKey(&list, 0x20000u), 0);
  // Position 0 is a valid result, so refusal has to be -1. The count stays at 3.
  EXPECT_EQ(InsertKey(&list, 0x5u), -1);
  EXPECT_EQ(list.count, 3);
  // One call removes one key, so the second 0x10 stays listed.
  EXPECT_TRUE(RemoveKey(&list, 0x10u));
  EXPECT_EQ(Keys(list), (std::vector<uint32_t>{0x20000u, 0x10u}));
  EXPECT_FALSE(RemoveKey(&list, 0x7u));
  EXPECT_EQ(InsertKey(nullptr, 1u), -1);
  EXPECT_FALSE(RemoveKey(nullptr, 1u));
  // A count damaged past the capacity is refused, never walked.
  list.count = 99;
  EXPECT_FALSE(RemoveKey(&list, 0x20000u));
  EXPECT_EQ(InsertKey(&list, 1u), -1);
}

TEST(KeyListTest, StorageIsTakenAsGameWorkMemoryWhenNoneIsGiven) {
  TestAllocator engine;
  hxgl::SetCurrentAllocator(&engine);
  KeyList list;
  ASSERT_TRUE(InitKeyList(&list, nullptr, 250));
  // The owned mark separates memory the list took itself from caller storage. After ReleaseKeyList
  // the allocator must hold no live block.
  EXPECT_EQ(list.owned, 1);
  ASSERT_EQ(engine.Tags().size(), 1u);
  EXPECT_EQ(engine.Tags()[0].kind, static_cast<uint32_t>(ALLOC_KIND_GAME_WORK));
  // All these keys have high half 0 and rising low halves, so key k ends up at index k and the
  // list is exactly full.
  for (uint32_t k = 0; k < 250; ++k) EXPECT_GE(InsertKey(&list, k), 0);
  EXPECT_EQ(InsertKey(&list, 7u), -1);
  EXPECT_EQ(list.keys[0], 0u);
  EXPECT_EQ(list.keys[249], 249u);
  ReleaseKeyList(&list);
  EXPECT_EQ(list.keys, nullptr);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(engine.LiveBlocks(), 0);
  EXPECT_FALSE(InitKeyList(&list, nullptr, -1));
  hxgl::SetCurrentAllocator(nullptr);
}

TEST(KeyListTest, CapacityPastThirtyTwoBitsOfBytesIsRefusedNotTakenShort) {
  TestAllocator engine;
  hxgl::SetCurrentAllocator(&engine);
  KeyList list;
  // At four bytes a key, 0x40000001 keys need 0x100000004 bytes. Cut to 32 bits that is 4, which
  // would give room for one key under a huge capacity.
  EXPECT_FALSE(InitKeyList(&list, nullptr, 0x40000001));
  EXPECT_EQ(list.capacity, 0);
  SimList elements{};
  ClearSimList(&elements);
  // The element list must refuse the same count, and freeing it after the refusal must leave
  // nothing allocated.
  EXPECT_FALSE(AllocSimListElements(&elements, 0x40000001));
  EXPECT_EQ(elements.capacity, 0);
  FreeSimList(&elements);
  EXPECT_EQ(engine.LiveBlocks(), 0);
  hxgl::SetCurrentAllocator(nullptr);
}

}  // namespace
