// Arena poisoning under AddressSanitizer: the program heap and the binned
// heap open exactly the bytes handed out, so that a read past a block into
// slack, a header or free space inside the arena is reported. Without the
// sanitizer there is nothing to see and the tests are skipped.

#include "engine/core/memory/arena_poison.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/block_heap.h"
#include "engine/core/memory/memory_allocator.h"
#include "tests/engine/core/memory/page_arena.h"

namespace {

bool Poisoned([[maybe_unused]] const void* p) {
#if defined(HX_ARENA_POISONING)
  return __asan_address_is_poisoned(p) != 0;
#else
  return false;
#endif
}

// First poisoned byte of [p, p + bytes), or -1.
int FirstPoisoned(const uint8_t* p, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) {
    if (Poisoned(p + i)) return static_cast<int>(i);
  }
  return -1;
}

struct HeapCase {
  const char* name;
  void* (*alloc)(CBlockHeap& heap);
  uint32_t bytes;  // asked for
};

// Each case is the first allocation of a fresh heap, so every address
// below is on an 8-byte boundary and the sanitizer's granules are exact.
const HeapCase kHeapCases[] = {
    {"aligned", [](CBlockHeap& h) { return h.AllocAligned(100, 16); }, 100},
    {"aligned 128", [](CBlockHeap& h) { return h.AllocAligned(1, 128); }, 1},
    {"object", [](CBlockHeap& h) { return h.AllocObject(40); }, 40},
    {"array", [](CBlockHeap& h) { return h.AllocArray(10, 12); }, 120},
    {"raw block", [](CBlockHeap& h) { return static_cast<void*>(static_cast<uint8_t*>(h.AllocBlock(88)) + 16); }, 72},
};

TEST(ArenaPoison, ProgramHeapOpensExactlyTheBytesAskedFor) {
  if (!hxgl::kArenaPoisoning) GTEST_SKIP() << "needs AddressSanitizer";
  for (const HeapCase& c : kHeapCases) {
    SCOPED_TRACE(c.name);
    PageArena arena(64 * 1024);
    CBlockHeap heap;
    ASSERT_TRUE(heap.Init(arena.data(), 64 * 1024));
    EXPECT_TRUE(Poisoned(arena.data() + 4096));  // free space
    auto* p = static_cast<uint8_t*>(c.alloc(heap));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(FirstPoisoned(p, c.bytes), -1);
    EXPECT_TRUE(Poisoned(p + c.bytes));  // slack or the next header
    EXPECT_TRUE(Poisoned(p - 1));        // header or alignment padding
    EXPECT_TRUE(Poisoned(arena.data()));  // the block's header
    uint8_t* tail = static_cast<uint8_t*>(heap.GetTail());
    EXPECT_TRUE(Poisoned(tail) && Poisoned(tail + 16) && Poisoned(tail + 1000));
    heap.Free(p);
    EXPECT_TRUE(Poisoned(p));
    // The heap still reads its own headers: the block merged back.
    EXPECT_EQ(heap.GetFreeBytes(), 64u * 1024 - 16);
    EXPECT_TRUE(heap.Verify());
  }
}

TEST(ArenaPoison, BinnedHeapOpensTagAndPayloadAndGivesTheArenaBackOnDetach) {
  if (!hxgl::kArenaPoisoning) GTEST_SKIP() << "needs AddressSanitizer";
  PageArena arena(16 * 1024);
  hxgl::CMemoryAllocator heap;
  ASSERT_TRUE(heap.InitOver(arena.data(), 16 * 1024));
  EXPECT_TRUE(Poisoned(arena.data()));  // the bin table
  auto* p = static_cast<uint8_t*>(heap.Alloc(40, AllocTag{7, 1}));
  auto* q = static_cast<uint8_t*>(heap.Alloc(40, AllocTag{7, 2}));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(FirstPoisoned(p, heap.GetBlockSize(p)), -1);
  EXPECT_EQ(heap.GetBlockSize(p), 48u);
  EXPECT_TRUE(Poisoned(p + 48));  // the next block's links
  EXPECT_TRUE(Poisoned(p - 16));
  EXPECT_FALSE(Poisoned(p - 8));  // the tag, which GetBlockTag hands out
  EXPECT_EQ(heap.GetBlockTag(p)->detail, 1u);
  EXPECT_TRUE(Poisoned(q + 48 + 16));  // free space above
  heap.Free(p);
  EXPECT_TRUE(Poisoned(p) && Poisoned(p - 8));
  EXPECT_EQ(heap.Realloc(q, 400, AllocTag{7, 3}) != nullptr, true);
  EXPECT_TRUE(heap.Verify());
  heap.Detach();
  EXPECT_EQ(FirstPoisoned(arena.data(), 16 * 1024), -1);
}

TEST(ArenaPoisonDeathTest, AReadPastAProgramHeapBlockIsReported) {
  if (!hxgl::kArenaPoisoning) GTEST_SKIP() << "needs AddressSanitizer";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        PageArena arena(4096);
        CBlockHeap heap;
        heap.Init(arena.data(), 4096);
        auto* p = static_cast<uint8_t*>(heap.AllocAligned(24, 16));
        heap.AllocAligned(24, 16);
        volatile uint8_t byte = p[24];
        (void)byte;
      },
      "use-after-poison");
}

}  // namespace
