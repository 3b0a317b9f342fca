/*
 * Exercises a ring of effect requests whose buffer comes from a sandboxed program heap. Push
 * writes behind the last request, Take removes the oldest, and head and count alone describe what
 * is stored. A full ring refuses new requests instead of overwriting old ones. Each test creates
 * the heap before the ring, so the ring's destructor can still return its buffer.
 */
#include "game/effect/effect_request_ring.h"

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Only the addresses matter: they serve as distinct actors to recognise requests by.
const int kActors[8] = {};

TEST(EffectRequestRingTest, InitTakesAClearedBufferAndReleaseGivesItBack) {
  ScopedProgramHeap heap(1 << 20);
  ASSERT_TRUE(heap.ok());
  const uint32_t freeBefore = GetProgramHeap().heap.GetFreeBytes();
  {
    // The inner scope makes the destructor run before the last comparison of free bytes.
    EffectRequestRing ring;
    ASSERT_TRUE(ring.Init(900));
    EXPECT_EQ(ring.capacity, 900u);
    EXPECT_EQ(ring.head, 0u);
    EXPECT_EQ(ring.count, 0u);
    EXPECT_TRUE(ring.owned);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ring.buffer) % 16, 0u);
    for (uint32_t i = 0; i < ring.capacity; ++i) {
      ASSERT_EQ(ring.buffer[i].actor, nullptr) << i;
      ASSERT_EQ(ring.buffer[i].kind, 0) << i;
    }
    // A second set-up gives the first buffer back before it takes one.
    ASSERT_TRUE(ring.Init(4));
    ring.Release();
    EXPECT_EQ(ring.buffer, nullptr);
    EXPECT_EQ(ring.capacity, 0u);
    EXPECT_FALSE(ring.owned);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore);
    ASSERT_TRUE(ring.Init(16));
  }  // the destructor gives it back too
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore);
}

TEST(EffectRequestRingTest, InitFailsWithoutRoomOrWithoutSlots) {
  ScopedProgramHeap heap(4096);
  ASSERT_TRUE(heap.ok());
  EffectRequestRing ring;
  // No slots at all, more than the 4096-byte heap can hold, and a count whose size in bytes does
  // not fit in 32 bits.
  for (uint32_t n : {0u, 100000u, UINT32_MAX}) {
    EXPECT_FALSE(ring.Init(n)) << n;
    EXPECT_EQ(ring.buffer, nullptr) << n;
    EXPECT_EQ(ring.capacity, 0u) << n;
    EXPECT_FALSE(ring.owned) << n;
    // A ring without a buffer stores and yields nothing.
    EXPECT_EQ(ring.Push(&kActors[0], 1, 2), nullptr) << n;
    BattleFxRequest r{};
    EXPECT_FALSE(ring.Take(&r)) << n;
  }
}

TEST(EffectRequestRingTest, PushWritesBehindTheLastRequestModuloTheCapacity) {
  ScopedProgramHeap heap(1 << 16);
  ASSERT_TRUE(heap.ok());
  // The slot is (head + count) % 4: head 3 with 2 stored gives 5 % 4 = 1. The head itself must not
  // move on a push.
  const struct Case {
    uint32_t head, count, slot;
  } cases[] = {{0, 0, 0}, {3, 2, 1}, {3, 0, 3}, {1, 2, 3}, {2, 3, 1}};
  for (const Case& c : cases) {
    EffectRequestRing ring;
    ASSERT_TRUE(ring.Init(4));
    ring.head = c.head;
    ring.count = c.count;
    BattleFxRequest* slot = ring.Push(&kActors[1], 0x55, 3);
    ASSERT_EQ(slot, &ring.buffer[c.slot]) << c.head << "/" << c.count;
    EXPECT_EQ(slot->actor, &kActors[1]);
    EXPECT_EQ(slot->parameter, 0x55u);
    EXPECT_EQ(slot->kind, 3);
    EXPECT_EQ(ring.count, c.count + 1);
    EXPECT_EQ(ring.head, c.head);
  }
}

TEST(EffectRequestRingTest, AFullRingDropsAndTheRestComeOutInOrder) {
  ScopedProgramHeap heap(1 << 16);
  ASSERT_TRUE(heap.ok());
  EffectRequestRing ring;
  ASSERT_TRUE(ring.Init(4));
  // Starting at 2 makes the four requests fill slots 2, 3, 0 and 1, so both writing and taking
  // cross the end of the buffer.
  ring.head = 2;
  for (int32_t k = 0; k < 4; ++k) ASSERT_NE(ring.Push(&kActors[k], static_cast<uintptr_t>(k), k), nullptr);
  const BattleFxRequest before = ring.buffer[2];
  EXPECT_EQ(ring.Push(&kActors[7], 7, 7), nullptr);
  EXPECT_EQ(ring.count, 4u);
  // The refused request must not have reached any slot, not even one about to be reused.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_NE(ring.buffer[i].kind, 7) << i;
  EXPECT_EQ(ring.buffer[2].actor, before.actor);

  BattleFxRequest r{};
  for (int32_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(ring.Take(&r)) << k;
    EXPECT_EQ(r.actor, &kActors[k]);
    EXPECT_EQ(r.kind, k);
  }
  EXPECT_FALSE(ring.Take(&r));
  EXPECT_EQ(ring.head, 2u);  // around once

  ASSERT_NE(ring.Push(&kActors[5], 5, 5), nullptr);
  ring.Clear();
  EXPECT_EQ(ring.count, 0u);
  EXPECT_EQ(ring.head, 0u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ring.buffer[i].actor, nullptr) << i;
    // Clear marks slots with kind -1, whereas a buffer fresh from Init has kind 0, so 0 does not
    // identify an empty slot.
    EXPECT_EQ(ring.buffer[i].kind, -1) << i;
  }
  EXPECT_FALSE(ring.Take(&r));
}

}  // namespace
