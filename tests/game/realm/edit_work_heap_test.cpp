/*
 * Checks that the edit work heap is carved from the program heap once, serves blocks and returns
 * all its bytes on release. Each test first calls Start, which lays the program heap over a local
 * arena and notes its free bytes as the yardstick for later checks.
 */
#include "game/realm/edit_work_heap.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"

namespace {

class EditWorkHeapTest : public ::testing::Test {
 protected:
  void Start(uint32_t bytes) {
    arena_.assign(bytes + 16, 0);
    // Moves the base up to the next multiple of 16, by at most 15 bytes, which the 16 extra bytes
    // of the arena cover.
    void* base = arena_.data() + (16 - reinterpret_cast<uintptr_t>(arena_.data()) % 16) % 16;
    ASSERT_TRUE(GetProgramHeap().heap.Init(base, bytes, true));
    free_ = GetProgramHeap().heap.GetFreeBytes();
  }
  void TearDown() override {
    ReleaseEditWorkHeap();
    // The arena goes with the fixture: no later test may find the heap over it.
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  std::vector<uint8_t> arena_;
  uint32_t free_ = 0;
};

TEST_F(EditWorkHeapTest, MadeOnceServesBlocksAndGivesEveryByteBack) {
  Start(1u << 20);
  hxgl::CMemoryAllocator* heap = CreateEditWorkHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(GetEditWorkHeap(), heap);
  EXPECT_LE(free_ - GetProgramHeap().heap.GetFreeBytes(), kEditWorkHeapBytes + 4096u);
  EXPECT_GE(free_ - GetProgramHeap().heap.GetFreeBytes(), kEditWorkHeapBytes);
  void* block = heap->Alloc(1000, AllocTag{});
  ASSERT_NE(block, nullptr);
  // A second set-up keeps the heap and what was taken from it.
  EXPECT_EQ(CreateEditWorkHeap(), heap);
  EXPECT_EQ(heap->GetUsedBlockCount(), 1);
  // The block is still held here, so releasing the heap must give back its bytes too.
  ReleaseEditWorkHeap();
  EXPECT_EQ(GetEditWorkHeap(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
  ReleaseEditWorkHeap();  // twice: nothing
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
}

TEST_F(EditWorkHeapTest, AProgramHeapWithoutRoomMakesNothingAndKeepsItsBytes) {
  Start(kEditWorkHeapBytes / 2);
  EXPECT_EQ(CreateEditWorkHeap(), nullptr);
  EXPECT_EQ(GetEditWorkHeap(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), free_);
}

}  // namespace
