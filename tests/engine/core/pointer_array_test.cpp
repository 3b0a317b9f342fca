/*
 * Checks how InitPointerArray and ReleasePointerArray handle the two sources of slots, a buffer
 * the caller supplies and a block from the program heap. The fixture points the heap at a fresh
 * arena, so free-byte counts taken before and after show whether memory was drawn and given back.
 * A successful init clears the slots and sets the fields, while a refused one must leave buffer,
 * capacity and size as they were.
 */
#include "engine/core/pointer_array.h"

#include <gtest/gtest.h>

#include "tests/engine/core/program_heap_arena.h"

namespace {

using PointerArrayTest = ProgramHeapArenaTest;

TEST_F(PointerArrayTest, CallerBufferIsZeroedAndNotOwned) {
  void* slots[6];
  // Non-null filler makes the zeroing visible, and the sixth slot stands guard behind the count of
  // 5.
  for (void*& s : slots) s = &slots;
  PointerArray<> array{};
  // A stale size shows that init resets it to 0.
  array.size = 9;
  const uint32_t freeBefore = Heap().GetFreeBytes();
  ASSERT_TRUE(InitPointerArray(slots, &array, 5));
  EXPECT_EQ(array.buffer, slots);
  EXPECT_EQ(array.capacity, 5u);
  EXPECT_EQ(array.size, 0u);
  EXPECT_FALSE(array.ownsBuffer);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(slots[i], nullptr) << i;
  EXPECT_EQ(slots[5], static_cast<void*>(&slots));  // past the count: untouched
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);

  ReleasePointerArray(&array);
  EXPECT_EQ(array.buffer, nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(PointerArrayTest, NullBufferTakesZeroedProgramHeapBlock) {
  const uint32_t freeBefore = Heap().GetFreeBytes();
  PointerArray<uint32_t> ring{};
  ASSERT_TRUE(InitPointerArray(nullptr, &ring, 10));
  EXPECT_TRUE(ring.ownsBuffer);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ring.buffer) % 16, 0u);
  // 40 bytes of 32-bit slots: (40 + 16 + 30) rounded down to 16 = 80.
  EXPECT_EQ(freeBefore - Heap().GetFreeBytes(), 80u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ring.buffer[i], 0u);

  PointerArray<> pointers{};
  ASSERT_TRUE(InitPointerArray(nullptr, &pointers, 10));
  EXPECT_EQ(pointers.capacity, 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(pointers.buffer[i], nullptr);

  ReleasePointerArray(&ring);
  ReleasePointerArray(&pointers);
  EXPECT_FALSE(ring.ownsBuffer);
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
  EXPECT_TRUE(Heap().Verify());
}

TEST_F(PointerArrayTest, FailedAllocationLeavesTheArrayAlone) {
  void* sentinel[1];
  const struct {
    uint32_t count;
  } cases[] = {
      {kArenaBytes},  // more than the arena holds
      {0x20000000u},  // 2^29 pointers: the byte count passes 32 bits
      {0},            // nothing to allocate
  };
  for (const auto& c : cases) {
    // Distinct non-zero starting values let a field overwritten by a refused init show up in the
    // checks below.
    PointerArray<> array{sentinel, 7, 3, 1, false};
    EXPECT_FALSE(InitPointerArray(nullptr, &array, c.count)) << c.count;
    EXPECT_EQ(array.buffer, static_cast<void**>(sentinel));
    EXPECT_EQ(array.capacity, 7u);
    EXPECT_EQ(array.size, 3u);
  }
  // A usable buffer does not help when there is no array to fill.
  EXPECT_FALSE(InitPointerArray<void*>(sentinel, nullptr, 1));
  EXPECT_TRUE(Heap().Verify());
}

}  // namespace
