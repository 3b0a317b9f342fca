#include "engine/core/pooled_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/core/program_heap_arena.h"

namespace {

constexpr uint32_t kCapacity = 4;

struct ListFixture {
  PooledListNode nodes[kCapacity];
  uint32_t ring[kCapacity];
  PooledList list;

  ListFixture() { list.Init(nodes, ring, kCapacity); }

  // Values from head to tail, checking both directions of every link.
  std::vector<uintptr_t> Values() const {
    std::vector<uintptr_t> out;
    const PooledListNode* end = list.End();
    const PooledListNode* previous = end;
    for (const PooledListNode* n = end->next; n != end; n = n->next) {
      EXPECT_EQ(n->previous, previous);
      out.push_back(n->value);
      previous = n;
      if (out.size() > kCapacity) break;  // a loop would never reach the end
    }
    EXPECT_EQ(end->previous, previous);
    return out;
  }
};

TEST(PooledListTest, PushBackLinksAtTheTailInRingOrder) {
  ListFixture f;
  EXPECT_EQ(f.list.Front(), nullptr);
  EXPECT_EQ(f.list.cursor, nullptr);
  // The sentinel is the list object itself.
  EXPECT_EQ(static_cast<const void*>(f.list.End()), static_cast<const void*>(&f.list));

  PooledListNode* first = f.list.PushBack(10);
  ASSERT_EQ(first, &f.nodes[0]);
  EXPECT_EQ(f.list.cursor, first);
  EXPECT_EQ(first->next, f.list.End());
  PooledListNode* second = f.list.PushBack(20);
  ASSERT_EQ(second, &f.nodes[1]);
  // The cursor is only set when the list was empty.
  EXPECT_EQ(f.list.cursor, first);
  EXPECT_EQ(f.list.Tail(), second);
  EXPECT_EQ(f.list.count, 2u);
  EXPECT_EQ(f.list.freeRing.size, 2u);
  EXPECT_EQ(f.list.freeRing.head, 2u);
  EXPECT_EQ(f.Values(), (std::vector<uintptr_t>{10, 20}));
}

TEST(PooledListTest, IndicesComeFromTheRingStartAndWrap) {
  ListFixture f;
  // A ring whose start sits at its last entry, as after earlier use.
  f.list.freeRing.buffer[0] = 2;
  f.list.freeRing.buffer[1] = 0;
  f.list.freeRing.buffer[2] = 1;
  f.list.freeRing.buffer[3] = 3;
  f.list.freeRing.head = 3;
  EXPECT_EQ(f.list.PushBack(1), &f.nodes[3]);
  EXPECT_EQ(f.list.freeRing.head, 0u);
  EXPECT_EQ(f.list.PushBack(2), &f.nodes[2]);
  EXPECT_EQ(f.list.PushBack(3), &f.nodes[0]);
  EXPECT_EQ(f.Values(), (std::vector<uintptr_t>{1, 2, 3}));
}

TEST(PooledListTest, FullListIsRefusedWithoutTouchingTheRing) {
  ListFixture f;
  for (uintptr_t v = 1; v <= kCapacity; ++v) ASSERT_NE(f.list.PushBack(v), nullptr);
  const uint32_t start = f.list.freeRing.head;
  EXPECT_EQ(f.list.PushBack(99), nullptr);
  EXPECT_EQ(f.list.count, kCapacity);
  EXPECT_EQ(f.list.freeRing.head, start);
  EXPECT_EQ(f.list.freeRing.size, 0u);
  EXPECT_EQ(f.Values(), (std::vector<uintptr_t>{1, 2, 3, 4}));
}

// A ring that has run dry while the list still has room (or that hands out
// an index outside the pool) must not give out a node that may be linked
// already: linking it twice would loop the list.
TEST(PooledListTest, InconsistentRingIsRefused) {
  ListFixture f;
  ASSERT_NE(f.list.PushBack(1), nullptr);
  ASSERT_NE(f.list.PushBack(2), nullptr);
  f.list.freeRing.size = 0;
  f.list.freeRing.head = 0;  // entry 0 names node 0, which is linked
  EXPECT_EQ(f.list.PushBack(3), nullptr);

  f.list.freeRing.size = 1;
  f.list.freeRing.buffer[0] = kCapacity;
  EXPECT_EQ(f.list.PushBack(3), nullptr);
  EXPECT_EQ(f.list.freeRing.size, 1u);
  EXPECT_EQ(f.Values(), (std::vector<uintptr_t>{1, 2}));

  PooledList unset;
  EXPECT_EQ(unset.PushBack(1), nullptr);
  PooledList noStorage;
  noStorage.Init(nullptr, f.ring, 8);
  EXPECT_EQ(noStorage.capacity, 0u);
  EXPECT_EQ(noStorage.PushBack(1), nullptr);
}

TEST(PooledListTest, PopFrontUnlinksTheHeadAndReturnsItsIndexToTheRing) {
  ListFixture f;
  EXPECT_EQ(f.list.PopFront(), 0u);  // empty: nothing changes
  EXPECT_EQ(f.list.freeRing.size, kCapacity);
  EXPECT_EQ(f.list.Front(), nullptr);

  f.list.PushBack(10);
  PooledListNode* second = f.list.PushBack(20);
  f.list.PushBack(30);
  f.list.cursor = f.list.Front();
  EXPECT_EQ(f.list.PopFront(), 10u);
  EXPECT_EQ(f.list.cursor, second);  // the cursor's node went: it moves on
  EXPECT_EQ(f.list.Front(), second);
  EXPECT_EQ(f.Values(), (std::vector<uintptr_t>{20, 30}));
  // Index 0 queued behind the one free index left (3).
  EXPECT_EQ(f.list.freeRing.size, 2u);
  EXPECT_EQ(f.list.freeRing.buffer[(f.list.freeRing.head + 1) % kCapacity], 0u);
  f.list.PushBack(40);  // takes index 3
  EXPECT_EQ(f.list.PushBack(50), &f.nodes[0]);

  f.list.cursor = f.list.Tail();  // a cursor elsewhere stays
  EXPECT_EQ(f.list.PopFront(), 20u);
  EXPECT_EQ(f.list.cursor, &f.nodes[0]);
  while (f.list.count > 0) f.list.PopFront();
  EXPECT_EQ(f.list.cursor, nullptr);
  EXPECT_EQ(f.list.End()->next, f.list.End());
  EXPECT_EQ(f.list.freeRing.size, kCapacity);
}

TEST(PooledListTest, RemoveMovesTheCursorAndFreesTheIndex) {
  ListFixture f;
  PooledListNode* a = f.list.PushBack(10);
  f.list.PushBack(11);
  PooledListNode* c = f.list.PushBack(12);
  // The cursor on the last node wraps to the first.
  f.list.cursor = c;
  EXPECT_EQ(f.list.Remove(c), 12u);
  EXPECT_EQ(f.list.cursor, a);
  EXPECT_EQ(f.Values(), (std::vector<uintptr_t>{10, 11}));
  EXPECT_EQ(f.list.freeRing.size, 2u);
  // A node not linked (already removed, or foreign) is refused.
  EXPECT_EQ(f.list.Remove(c), 0u);
  PooledListNode foreign{5, nullptr, nullptr};
  EXPECT_EQ(f.list.Remove(&foreign), 0u);
  EXPECT_EQ(f.list.Remove(nullptr), 0u);
  EXPECT_EQ(f.list.count, 2u);
  f.list.Remove(f.list.Front());
  f.list.Remove(f.list.Front());
  EXPECT_EQ(f.list.cursor, nullptr);
  EXPECT_EQ(f.list.count, 0u);
}

TEST(PooledListTest, GetAtIndexOfAndInsertBefore) {
  ListFixture f;
  EXPECT_EQ(f.list.GetAt(0), 0u);
  EXPECT_EQ(f.list.IndexOf(3), 0u);
  PooledListNode* a = f.list.PushBack(1);
  f.list.PushBack(3);
  ASSERT_NE(f.list.InsertBefore(f.list.Front()->next, 2), nullptr);
  ASSERT_NE(f.list.InsertBefore(a, 0), nullptr);
  EXPECT_EQ(f.Values(), (std::vector<uintptr_t>{0, 1, 2, 3}));
  EXPECT_EQ(f.list.GetAt(2), 2u);
  EXPECT_EQ(f.list.GetAt(4), 0u);
  EXPECT_EQ(f.list.IndexOf(3), 3u);
  EXPECT_EQ(f.list.IndexOf(0), 0u);  // the first node and "none" read alike
  EXPECT_EQ(f.list.InsertBefore(a, 9), nullptr);  // full
}

TEST(PooledListTest, ResetLinkedPoolRefillsTheRingInNodeOrder) {
  ListFixture f;
  for (uintptr_t v = 1; v <= 3; ++v) f.list.PushBack(v);
  f.list.PopFront();
  f.list.PushBack(9);  // the ring is now out of order
  ResetLinkedPool(&f.list);
  EXPECT_EQ(f.list.count, 0u);
  EXPECT_EQ(f.list.cursor, nullptr);
  EXPECT_EQ(f.list.freeRing.head, 0u);
  EXPECT_EQ(f.list.freeRing.size, kCapacity);
  for (uint32_t i = 0; i < kCapacity; ++i) {
    EXPECT_EQ(f.list.PushBack(100 + i), &f.nodes[i]) << i;
  }
}

using PooledListHeapTest = ProgramHeapArenaTest;

TEST_F(PooledListHeapTest, AllocZeroedVec4ArrayOwnsItsBlockOrUsesTheCallers) {
  const uint32_t baseline = Heap().GetFreeBytes();
  PooledList owned;
  ASSERT_TRUE(AllocZeroedVec4Array(5, &owned, nullptr));
  EXPECT_LT(Heap().GetFreeBytes(), baseline);
  EXPECT_EQ(owned.capacity, 5u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(owned.nodes) % 16, 0u);
  // The ring lies right behind the nodes: one element is a node and 4 bytes.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(owned.freeRing.buffer),
            reinterpret_cast<uint8_t*>(owned.nodes + 5));
  for (uintptr_t v = 1; v <= 5; ++v) ASSERT_NE(owned.PushBack(v), nullptr);
  EXPECT_EQ(owned.PushBack(6), nullptr);
  FreeLinkedPool(&owned);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline);
  EXPECT_EQ(owned.capacity, 0u);

  alignas(16) uint8_t storage[3 * kPooledListElementBytes];
  memset(storage, 0xAB, sizeof storage);
  PooledList borrowed;
  ASSERT_TRUE(AllocZeroedVec4Array(3, &borrowed, storage));
  EXPECT_EQ(Heap().GetFreeBytes(), baseline);
  EXPECT_EQ(borrowed.PushBack(7), reinterpret_cast<PooledListNode*>(storage));
  FreeLinkedPool(&borrowed);
  EXPECT_EQ(Heap().GetFreeBytes(), baseline);

  PooledList tooLarge;
  EXPECT_FALSE(AllocZeroedVec4Array(1u << 30, &tooLarge, nullptr));
  EXPECT_EQ(tooLarge.capacity, 0u);
}

}  // namespace
