// The actor manager's work memory (set-up numbers, render objects taken
// from its model-object blocks and released late, a short heap, the reset
// giving everything back) and the work-buffer set with its channel
// threads.

#include "game/actor/core/actor_work_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>
#include <chrono>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/threads/model_object_channel.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_frame_block.h"
#include "game/actor/core/model_object_release_queue.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

class ActorWorkMemoryTest : public ActorCoreTest {};

TEST_F(ActorWorkMemoryTest, SetUpNumbers) {
  const ActorWorkMemory& block = manager_->workMemory;
  ASSERT_NE(block.arenaBlock, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block.arenaBlock) % 16, 0u);
  // The allocator manages the arena from 64 bytes in to 32 before its end.
  hxgl::CMemoryAllocator& allocator = manager_->workMemory.allocator;
  EXPECT_EQ(allocator.GetArena(), block.arenaBlock + 64);
  EXPECT_EQ(allocator.GetArenaBytes(), 2340800u);
  void* p = allocator.Alloc(1000, {41, 0});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  allocator.Free(p);

  EXPECT_EQ(block.active, 1);
  EXPECT_EQ(block.blockPool.count, kActorBlockPoolCount);
  EXPECT_EQ(block.blockSize, ActorBlockSize());
  EXPECT_GE(block.blockSize, kActorBlockBytes);
  EXPECT_GE(block.blockSize, kLargestRenderObjectSize);
  EXPECT_EQ(manager_->releaseQueue.queueState, 1);
  EXPECT_NE(manager_->releaseQueue.freeList, nullptr);
  for (int32_t i = 0; i < kActorValueCellCount; ++i) ASSERT_EQ(block.valueCellTable[i], &block.valueCells[i]);

  ASSERT_EQ(block.scaleGroupCount, 9);
  EXPECT_EQ(block.scaleCellsInUse, 990);
  const int32_t values[] = {60, 70, 80, 90, 110, 120, 130, 140, 150};
  for (int32_t g = 0; g < 9; ++g) {
    const ActorScaleGroup& group = block.scaleGroups[g];
    EXPECT_EQ(group.firstCell, g * 110) << g;
    EXPECT_EQ(group.value, values[g]) << g;
    EXPECT_EQ(group.word, 0) << g;
    EXPECT_EQ(group.recordSize, 366) << g;
    EXPECT_FLOAT_EQ(block.scaleCells[g * 110].x, values[g] * 0.01f) << g;
    EXPECT_FLOAT_EQ(block.scaleCells[g * 110 + 109].w, values[g] * 0.01f) << g;
  }
  EXPECT_EQ(block.scaleGroups[9].firstCell, -1);
  EXPECT_FLOAT_EQ(block.scaleCells[990].x, 1.0f);
}

TEST_F(ActorWorkMemoryTest, ModelObjectsReleasedGoBackToThePool) {
  ModelObjectReleaseQueue& queue = manager_->releaseQueue;
  void* first = queue.freeList;
  ASSERT_NE(first, nullptr);
  // Take a block as the model code does, build an object in it and release
  // it at once (no frame stamp yet): the block heads the free list again.
  void* next = nullptr;
  std::memcpy(&next, first, sizeof next);
  queue.freeList = next;
  auto* object = new (first) CActModelObjectBase();
  ReleaseModelObject(&queue, object);
  EXPECT_EQ(queue.freeList, first);
}

TEST_F(ActorWorkMemoryTest, RenderObjectsComeFromThePoolAndADeferredReleaseGivesTheirPartsBackLater) {
  ModelObjectReleaseQueue& queue = manager_->releaseQueue;
  void* first = queue.freeList;
  CActMainModelObject* object = TakeRenderObject(&queue, true);
  ASSERT_EQ(static_cast<void*>(object), first);
  TestAllocator allocator;
  hxgl::CDX9TexContext* dirt = hxgl::CDX9TexContext::Create(&allocator, 1);
  ASSERT_NE(dirt, nullptr);
  object->SetDirtSource(dirt);
  object->SetStencilTag(3);
  EXPECT_EQ(dirt->GetRefCount(), 2);
  // Frames in flight may still draw it: queued at frame 10, it keeps its
  // dirt source until the flush five frames on.
  StampRscReleaseQueue(&queue, 10);
  ReleaseModelObject(&queue, object);
  StampRscReleaseQueue(&queue, 14);
  FlushRscReleaseQueue(&queue, false);
  EXPECT_EQ(dirt->GetRefCount(), 2);
  StampRscReleaseQueue(&queue, 15);
  FlushRscReleaseQueue(&queue, false);
  EXPECT_EQ(dirt->GetRefCount(), 1);
  EXPECT_EQ(queue.freeList, first);
  CActMainModelObject* again = TakeRenderObject(&queue, false);
  ASSERT_EQ(static_cast<void*>(again), first);
  EXPECT_EQ(again->stencilTag[0], 0);
  EXPECT_FALSE(again->HasDirt());
  ReleaseModelObject(&queue, again);
  FlushRscReleaseQueue(&queue, true);
  dirt->Destroy();
}

TEST_F(ActorWorkMemoryTest, ResetGivesEverythingBackAndAShortHeapLeavesNoArena) {
  const uint32_t withBlock = Heap().GetFreeBytes();
  ResetActorWorkMemory(manager_);
  const ActorWorkMemory& block = manager_->workMemory;
  EXPECT_EQ(block.arenaBlock, nullptr);
  EXPECT_EQ(block.blockPool.buffer, nullptr);
  EXPECT_EQ(block.active, 0);
  EXPECT_EQ(block.scaleGroupCount, 0);
  EXPECT_EQ(block.scaleCellsInUse, 0);
  EXPECT_FLOAT_EQ(block.scaleCells[0].x, 1.0f);
  EXPECT_EQ(block.scaleGroups[0].value, 100);
  EXPECT_EQ(manager_->releaseQueue.freeList, nullptr);
  EXPECT_EQ(manager_->releaseQueue.queueState, -1);
  const uint32_t without = Heap().GetFreeBytes();
  EXPECT_GT(without, withBlock + kActorWorkArenaBytes);

  // Set up again: the same bytes; reset again: all back.
  manager_->workMemory.valueRecordCount = 40;
  EXPECT_TRUE(SetUpActorWorkMemory(manager_));
  ASSERT_NE(block.valueRecords, nullptr);
  EXPECT_EQ(block.valueRecords[39].values[3], 0.0f);
  ResetActorWorkMemory(manager_);
  EXPECT_EQ(Heap().GetFreeBytes(), without);
  EXPECT_EQ(block.valueRecordCount, 0u);

  // A heap with less than the arena free: no arena, the rest is built.
  // Eaten in pieces: one block cannot span the whole heap.
  std::vector<void*> eaten;
  while (Heap().GetFreeBytes() > kActorWorkArenaBytes - 4096) {
    const uint32_t over = Heap().GetFreeBytes() - (kActorWorkArenaBytes - 4096);
    eaten.push_back(Heap().AllocAligned(std::min<uint32_t>(over, 1u << 20), 16));
    ASSERT_NE(eaten.back(), nullptr);
  }
  EXPECT_FALSE(SetUpActorWorkMemory(manager_));
  EXPECT_EQ(block.arenaBlock, nullptr);
  EXPECT_FALSE(manager_->workMemory.allocator.IsSetUp());
  EXPECT_EQ(block.scaleGroupCount, 9);
  EXPECT_EQ(block.active, 1);
  ResetActorWorkMemory(manager_);
  for (void* p : eaten) Heap().Free(p);
  EXPECT_EQ(Heap().GetFreeBytes(), without);
}

TEST(ActorWorkMemoryConstruction, ConstructedValues) {
  auto block = std::make_unique<ActorWorkMemory>();
  ConstructActorWorkMemory(block.get());
  EXPECT_EQ(block->valueCells[599].values[3], 1.0f);
  EXPECT_EQ(block->valueCells[599].values[0], 0.0f);
  EXPECT_FLOAT_EQ(block->scaleCells[1149].y, 1.0f);
  EXPECT_EQ(block->scaleGroups[19].firstCell, -1);
  EXPECT_EQ(block->scaleGroups[19].value, 100);
  EXPECT_EQ(block->scaleGroups[19].word, -1);
  EXPECT_EQ(block->scaleGroups[19].recordSize, 0);
  EXPECT_EQ(block->workBuffers.channelCount, 0u);
  EXPECT_EQ(block->workBuffers.channels[0], nullptr);
  EXPECT_EQ(block->frameWords[0], -1);
}

// ------------------------------------------------------------- work buffers

int32_t WorkMemoryThreadCountNow() {
  int32_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The process's thread count once threads of earlier tests that are still
// ending have gone (the same count five times 10 ms apart).
int32_t WorkMemoryThreadCount() {
  int32_t last = WorkMemoryThreadCountNow();
  for (int32_t same = 0, tries = 0; same < 5 && tries < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int32_t now = WorkMemoryThreadCountNow();
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return last;
}

class ActorWorkBuffersTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 4 * 1024 * 1024;
  void SetUp() override {
    ASSERT_NE(system_.system(), nullptr);
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kHeapBytes));
    workArena_ = std::calloc(1, kWorkArenaSize);
    ASSERT_TRUE(GetProgramHeap().slot.Setup(workArena_));
  }
  void TearDown() override {
    GetProgramHeap().slot.Release();
    std::free(workArena_);
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }
  SystemArena system_;
  void* workArena_ = nullptr;
};

TEST_F(ActorWorkBuffersTest, InitStartsTheChannelsAndReleasingTwiceStopsThemOnce) {
  hxgl::CExclusiveSafeMemoryAllocator* work = GetProgramHeap().slot.allocator;
  const uint32_t usedBefore = work->GetUsedSize();
  // A first thread makes a sanitizer start its own helper thread: counted
  // before, not as a channel's.
  std::thread([] {}).join();
  const int32_t threadsBefore = WorkMemoryThreadCount();
  ActorWorkBufferSet set;
  ASSERT_TRUE(InitActorWorkBuffers(&set));
  // Four cloth workers and one thread per model-object channel.
  EXPECT_EQ(WorkMemoryThreadCount(), threadsBefore + 4 + 3);
  EXPECT_EQ(set.channelCount, 3u);
  EXPECT_EQ(set.bufferCount, 3u);
  EXPECT_EQ(set.listCount, 3u);
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(set.channels[i], nullptr) << i;
    ASSERT_NE(set.buffers[i], nullptr) << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(set.buffers[i]) % 16, 0u) << i;
    EXPECT_GE(work->GetBlockSize(set.buffers[i]), kActorWorkBufferBytes) << i;
  }
  EXPECT_EQ(set.channels[3], nullptr);
  EXPECT_GT(work->GetUsedSize(), usedBefore);

  // The scheduler takes the channels and their save buffers.
  auto scheduler = std::make_unique<ModelCommandScheduler>();
  AttachActorWorkBuffers(scheduler.get(), &set);
  EXPECT_EQ(scheduler->context.channels[2], set.channels[2]);
  EXPECT_EQ(scheduler->context.saveBuffers[1], set.buffers[1]);

  ReleaseActorWorkBuffers(&set);
  EXPECT_EQ(WorkMemoryThreadCount(), threadsBefore);
  EXPECT_EQ(work->GetUsedSize(), usedBefore);
  EXPECT_EQ(set.channelCount, 0u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(set.buffers[i], nullptr);
  ReleaseActorWorkBuffers(&set);  // released already: nothing happens
  EXPECT_EQ(WorkMemoryThreadCount(), threadsBefore);
  EXPECT_EQ(work->GetUsedSize(), usedBefore);
  AttachActorWorkBuffers(scheduler.get(), &set);
  EXPECT_EQ(scheduler->context.channels[0], nullptr);
  EXPECT_EQ(scheduler->context.saveBuffers[0], nullptr);
}

// Each cloth worker gets room for a whole cloth's particles, colliders and
// contacts, not a pose save buffer's.
TEST_F(ActorWorkBuffersTest, ClothWorkersGetTheirOwnLargeWorkBuffers) {
  hxgl::IMemoryAllocator* clothAllocator = system_.system()->GetAllocator();
  ASSERT_NE(clothAllocator, nullptr);
  const uint32_t before = clothAllocator->GetUsedSize();
  ActorWorkBufferSet set;
  ASSERT_TRUE(InitActorWorkBuffers(&set));
  EXPECT_GE(clothAllocator->GetUsedSize() - before, kActorClothWorkers * kActorClothWorkBufferBytes);
  ReleaseActorWorkBuffers(&set);
  EXPECT_EQ(clothAllocator->GetUsedSize(), before);
}

TEST_F(ActorWorkBuffersTest, WithoutAWorkAllocatorTheBuffersStayNull) {
  GetProgramHeap().slot.Release();
  ActorWorkBufferSet set;
  EXPECT_FALSE(InitActorWorkBuffers(&set));
  EXPECT_NE(set.channels[0], nullptr);
  EXPECT_EQ(set.buffers[0], nullptr);
  auto scheduler = std::make_unique<ModelCommandScheduler>();
  AttachActorWorkBuffers(scheduler.get(), &set);
  EXPECT_EQ(scheduler->context.channels[0], nullptr);  // a channel without its buffer is not used
  ReleaseActorWorkBuffers(&set);
  EXPECT_EQ(set.channels[0], nullptr);
}

}  // namespace
