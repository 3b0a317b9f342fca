/*
 * Checks a pool of equal-sized blocks carved from one heap buffer, whose free blocks are chained
 * through link words stored in the blocks themselves. Each test sets the pool up on the fixture's
 * heap, drains it with PopFree and, where set-up succeeded, gives the buffer back with
 * ReleaseFixedBlockPool. An emptied pool is the main probe: once each block is out, a wrongly
 * accepted PushFree would show up in the next PopFree.
 */
#include "engine/core/fixed_block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/engine/core/program_heap_arena.h"

namespace {

using FixedBlockPoolTest = ProgramHeapArenaTest;

uint8_t* At(const FixedBlockPool& pool, uint32_t index) {
  return static_cast<uint8_t*>(pool.buffer) + index * pool.elementSize;
}

TEST_F(FixedBlockPoolTest, HandsOutEveryBlockInAddressOrderThenNull) {
  const uint32_t freeBefore = Heap().GetFreeBytes();
  FixedBlockPool pool{};
  ASSERT_TRUE(InitFixedBlockPool(&pool, 3));
  EXPECT_EQ(pool.elementSize, 80u);
  EXPECT_EQ(pool.count, 3u);
  EXPECT_EQ(pool.head, pool.buffer);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.buffer) % 16, 0u);

  for (uint32_t i = 0; i < 3; ++i) {
    void* block = PopFree(&pool);
    EXPECT_EQ(block, At(pool, i));
    // Overwriting the block also destroys its old link word, so PopFree must have moved the head
    // on before returning it; the next pop would otherwise follow 0xCD bytes.
    memset(block, 0xCD, pool.elementSize);  // the whole block is the caller's
  }
  EXPECT_EQ(PopFree(&pool), nullptr);
  EXPECT_EQ(PopFree(&pool), nullptr);

  // Returned blocks come back last in, first out.
  PushFree(&pool, At(pool, 1));
  PushFree(&pool, At(pool, 2));
  EXPECT_EQ(PopFree(&pool), At(pool, 2));
  EXPECT_EQ(PopFree(&pool), At(pool, 1));
  EXPECT_EQ(PopFree(&pool), nullptr);

  ReleaseFixedBlockPool(&pool);
  EXPECT_EQ(pool.buffer, nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(FixedBlockPoolTest, PushFreeIgnoresWhatIsNotABlockOfThePool) {
  FixedBlockPool pool{};
  ASSERT_TRUE(InitFixedBlockPool(&pool, 2));
  void* first = PopFree(&pool);
  void* second = PopFree(&pool);
  ASSERT_NE(second, nullptr);

  uint8_t outside[80];
  PushFree(&pool, nullptr);
  PushFree(&pool, outside);
  PushFree(&pool, static_cast<uint8_t*>(first) + 8);    // inside, not a block start
  // A fresh pool hands out ascending addresses, so second is block 1 and this is buffer + 160.
  // That is a multiple of 80, so only the range check can refuse it.
  PushFree(&pool, static_cast<uint8_t*>(second) + 80);  // just past the end
  EXPECT_EQ(PopFree(&pool), nullptr);
  PushFree(nullptr, first);
  EXPECT_EQ(PopFree(nullptr), nullptr);
  ReleaseFixedBlockPool(&pool);
}

TEST_F(FixedBlockPoolTest, RefusedSetUpLeavesThePoolAlone) {
  const struct {
    uint32_t count;
    // For the second row, 0x08000000 * 80 is 0x280000000, which a 32-bit product would cut to
    // 0x80000000.
    uint32_t elementSize;
  } cases[] = {
      {kArenaBytes / 80, 80},  // more than the arena holds
      {0x08000000u, 80},       // byte count past 32 bits
      {0, 80},
      {4, 4},   // too small for the link word
      {4, 20},  // link word would be misaligned
  };
  for (const auto& c : cases) {
    FixedBlockPool pool{};
    EXPECT_FALSE(InitFixedBlockPool(&pool, c.count, c.elementSize)) << c.count;
    EXPECT_EQ(pool.buffer, nullptr);
    EXPECT_EQ(pool.head, nullptr);
    EXPECT_EQ(pool.elementSize, 0u);
    EXPECT_EQ(PopFree(&pool), nullptr);
  }
  EXPECT_FALSE(InitFixedBlockPool(nullptr, 1));
}

TEST_F(FixedBlockPoolTest, OtherElementSizes) {
  FixedBlockPool pool{};
  ASSERT_TRUE(InitFixedBlockPool(&pool, 50, 24));
  std::set<void*> seen;
  // The blocks are never pushed back: release frees the buffer as a whole, whatever is still
  // handed out.
  for (void* p = PopFree(&pool); p != nullptr; p = PopFree(&pool)) {
    EXPECT_TRUE(seen.insert(p).second);
  }
  EXPECT_EQ(seen.size(), 50u);
  ReleaseFixedBlockPool(&pool);
  EXPECT_TRUE(Heap().Verify());
}

}  // namespace
