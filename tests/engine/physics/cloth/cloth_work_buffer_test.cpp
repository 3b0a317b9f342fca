/*
 * Exercises the cloth scratch buffer as a stack over one allocator block: binding and reserving
 * decide which block it has, pushes and pops move its top, and a reference count governs release.
 * Most tests start from an empty buffer with one reference and check the block through the
 * allocator's own size and live-block counts. The last one uses the shared default buffer instead.
 */
#include "engine/physics/cloth/cloth_work_buffer.h"

#include <gtest/gtest.h>

#include "tests/support/test_allocator.h"

namespace {

using hxgl::ClothWorkBuffer;

ClothWorkBuffer WorkBufferEmpty() { return ClothWorkBuffer{nullptr, nullptr, nullptr, 0, 1}; }

TEST(ClothWorkBuffer, ReserveStartsAt64KiBAndReallocatesWhenTooSmall) {
  TestAllocator allocator;
  ClothWorkBuffer buffer = WorkBufferEmpty();
  EXPECT_FALSE(buffer.Reserve(100));  // unbound: nowhere to allocate from
  // A zero size still takes the allocator but makes no block, hence false; the Reserve after it
  // can then succeed.
  EXPECT_FALSE(buffer.Bind(&allocator, 0));
  ASSERT_TRUE(buffer.Reserve(100));
  EXPECT_EQ(buffer.size, 65536u);
  EXPECT_EQ(allocator.GetBlockSize(buffer.base), 65536u);
  EXPECT_EQ(buffer.top, buffer.base);
  uint8_t* first = buffer.base;
  EXPECT_TRUE(buffer.Reserve(65536));
  EXPECT_EQ(buffer.base, first);
  // Above the 64 KiB minimum the block gets exactly the requested size, and the single live block
  // below shows that the old one was freed.
  ASSERT_TRUE(buffer.Reserve(70000));
  EXPECT_EQ(buffer.size, 70000u);
  EXPECT_EQ(allocator.GetBlockSize(buffer.base), 70000u);
  EXPECT_EQ(allocator.LiveBlocks(), 1);
  // A refused allocation leaves the buffer without a block.
  allocator.RefuseAllocation(1);
  EXPECT_FALSE(buffer.Reserve(80000));
  EXPECT_EQ(buffer.base, nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(buffer.Release(), 0);
}

TEST(ClothWorkBuffer, BindKeepsTheBlockForTheSameAllocatorAndMovesForAnother) {
  TestAllocator first, second;
  ClothWorkBuffer buffer = WorkBufferEmpty();
  ASSERT_TRUE(buffer.Bind(&first, 4096));
  uint8_t* block = buffer.base;
  // Size 0 keeps the current size, so neither this call nor the equal-size one may move the block.
  EXPECT_TRUE(buffer.Bind(&first, 0));
  EXPECT_TRUE(buffer.Bind(&first, 4096));
  EXPECT_EQ(buffer.base, block);
  // Another allocator: the block goes back, the size stays.
  ASSERT_TRUE(buffer.Bind(&second, 0));
  EXPECT_EQ(first.LiveBlocks(), 0);
  EXPECT_EQ(second.GetBlockSize(buffer.base), 4096u);
  EXPECT_EQ(buffer.allocator, &second);
  // Unbinding frees it too.
  EXPECT_FALSE(buffer.Bind(nullptr, 0));
  EXPECT_EQ(second.LiveBlocks(), 0);
  EXPECT_EQ(buffer.base, nullptr);
}

TEST(ClothWorkBuffer, NestedPushesPopBackToEachTopAndAPushPastTheEndIsRefused) {
  TestAllocator allocator;
  ClothWorkBuffer buffer = WorkBufferEmpty();
  EXPECT_EQ(buffer.Push(16), nullptr);  // no block
  ASSERT_TRUE(buffer.Bind(&allocator, 256));
  uint8_t* a = static_cast<uint8_t*>(buffer.Push(13));
  ASSERT_EQ(a, buffer.base);
  uint8_t* afterA = buffer.top;
  // 13 bytes round up to 16, and each push takes 16 more: 32.
  EXPECT_EQ(afterA - buffer.base, 32);
  uint8_t* b = static_cast<uint8_t*>(buffer.Push(64));
  ASSERT_EQ(b, afterA);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
  uint8_t* afterB = buffer.top;
  // 256 - 32 - 80 = 144 left: 129 bytes would need 160.
  EXPECT_EQ(buffer.Push(129), nullptr);
  EXPECT_EQ(buffer.top, afterB);
  // 128 + 16 = 144 fills the block exactly.
  void* c = buffer.Push(128);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(buffer.top, buffer.base + 256);
  EXPECT_EQ(buffer.Push(0), nullptr);
  // Three pops match the three successful pushes; refused pushes leave nothing to pop.
  buffer.Pop();
  EXPECT_EQ(buffer.top, afterB);
  buffer.Pop();
  EXPECT_EQ(buffer.top, afterA);
  buffer.Pop();
  EXPECT_EQ(buffer.top, buffer.base);
  buffer.Pop();  // nothing pushed: stays
  EXPECT_EQ(buffer.top, buffer.base);
  EXPECT_EQ(buffer.Release(), 0);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(ClothWorkBuffer, TheDefaultBufferIsSharedAndCounted) {
  ClothWorkBuffer* first = ClothWorkBuffer::AcquireDefault();
  // Counts are compared with this value because other holders may exist in the process.
  const int32_t base = first->references;
  ClothWorkBuffer* second = ClothWorkBuffer::AcquireDefault();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->references, base + 1);
  EXPECT_EQ(second->Release(), base);
  EXPECT_EQ(first->Release(), base - 1);
}

}  // namespace
