#include "engine/core/pooled_list.h"

#include <gtest/gtest.h>

#include <vector>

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
  EXPECT_EQ(f.list.Head(), nullptr);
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

}  // namespace
