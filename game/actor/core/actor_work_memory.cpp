/*
 * Fills and empties the memory that the actors' model objects and value tables live in.
 * Construction only writes empty values; the set-up then takes blocks from the program heap and
 * skips a block it already holds, so a repeated set-up fills in what is missing. While the memory
 * is live, the pool's free blocks belong to the manager's release queue, so the queue must stop
 * before the pool's buffer goes. The reset keeps that order, and the work buffers have a start and
 * stop pair of their own.
 */
#include "game/actor/core/actor_work_memory.h"

#include <cstring>

#include "engine/core/memory/block_heap.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/model_object_release_queue.h"

namespace {

constexpr ActorValueCell kEmptyValueCell{{0.0f, 0.0f, 0.0f, 1.0f}};
constexpr ActorScaleGroup kEmptyScaleGroup{-1, 100, -1, 0};
// The scales the groups hold, in percent; 100 needs no group.
constexpr int32_t kScaleGroupValues[] = {60, 70, 80, 90, 110, 120, 130, 140, 150};

void EmptyCellsAndGroups(ActorWorkMemory* block) {
  for (ActorValueCell& cell : block->valueCells) cell = kEmptyValueCell;
  for (hxgl::S_VECTOR4& cell : block->scaleCells) cell = {1.0f, 1.0f, 1.0f, 1.0f};
  for (ActorScaleGroup& group : block->scaleGroups) group = kEmptyScaleGroup;
  block->scaleCellsInUse = 0;
  block->scaleGroupCount = 0;
}

// Each group takes the next 110 cells: 60 percent starts at cell 0 with cells of 0.6, 70 percent
// at cell 110, and the ninth, 150 percent, at cell 880, which brings the cells in use to 990 of
// 1150.
void AddScaleGroups(ActorWorkMemory* block) {
  for (int32_t value : kScaleGroupValues) {
    if (block->scaleGroupCount >= kActorScaleGroupLimit) break;
    if (block->scaleCellsInUse + kActorScaleGroupCells >= kActorScaleCellCount) break;
    ActorScaleGroup& group = block->scaleGroups[block->scaleGroupCount++];
    group = {block->scaleCellsInUse, value, 0, kActorScaleGroupRecordSize};
    const float scale = static_cast<float>(value) * 0.01f;
    for (int32_t i = 0; i < kActorScaleGroupCells; ++i) {
      block->scaleCells[block->scaleCellsInUse + i] = {scale, scale, scale, scale};
    }
    block->scaleCellsInUse += kActorScaleGroupCells;
  }
}

}  // namespace

void ConstructActorWorkMemory(ActorWorkMemory* block) {
  EmptyCellsAndGroups(block);
  for (int32_t& word : block->frameWords) word = -1;
}

uint32_t ActorBlockSize() {
  uint32_t size = GetActorServices().largestModelObjectSize();
  if (size < kLargestRenderObjectSize) size = kLargestRenderObjectSize;
  if (size < kActorBlockBytes) size = kActorBlockBytes;
  // Adding 15 and clearing the low four bits rounds up: 112 stays 112 and 113 becomes 128. Above
  // 0xFFFFFFF0 the sum would wrap to a tiny size, so 0 is answered and the set-up builds no pool.
  return size > 0xFFFFFFF0u ? 0 : (size + 15u) & ~15u;
}

bool SetUpActorWorkMemory(ActorManager* manager) {
  ActorWorkMemory& block = manager->workMemory;
  CBlockHeap& heap = GetProgramHeap().heap;
  bool complete = true;

  // 1, 2: the arena and the allocator over it.
  if (block.arenaBlock == nullptr) {
    block.arenaBlock = heap.GetFreeBytes() >= kActorWorkArenaBytes
                           ? static_cast<uint8_t*>(heap.AllocAligned(kActorWorkArenaBytes, 16))
                           : nullptr;
    if (block.arenaBlock != nullptr) {
      // 2340896 less 64 and 32 leaves 2340800 bytes for the allocator to manage.
      const uint32_t managed = kActorWorkArenaBytes - kActorWorkArenaHead - kActorWorkArenaTail;
      if (!block.allocator.InitOver(block.arenaBlock + kActorWorkArenaHead, managed)) block.allocator.Detach();
    }
  }
  complete &= block.arenaBlock != nullptr;

  // 3: the model objects' blocks; the release queue takes them as its free
  // list, so a released object's block is the next one handed out.
  if (block.blockPool.buffer == nullptr) {
    block.blockSize = ActorBlockSize();
    if (block.blockSize != 0 && BuildActorPool(&block.blockPool, kActorBlockPoolCount, block.blockSize)) {
      // The free blocks change hands here: the queue gives them out, while the pool keeps the
      // buffer they lie in, which ReleaseActorPool frees at the reset.
      manager->releaseQueue.freeList = block.blockPool.head;
      block.blockPool.head = nullptr;
      StartRscReleaseQueue(&manager->releaseQueue);
    } else {
      complete = false;
    }
  }
  block.active = 1;

  // 4, 5: the value-cell table and the scale groups.
  for (int32_t i = 0; i < kActorValueCellCount; ++i) block.valueCellTable[i] = &block.valueCells[i];
  // Emptying first puts both counts back to 0, so a repeated set-up writes the nine groups again
  // instead of adding nine more.
  EmptyCellsAndGroups(&block);
  AddScaleGroups(&block);

  // 6: the value records.
  if (block.valueRecords == nullptr && block.valueRecordCount != 0) {
    // The product is taken in 64 bits: 0x10000000 records of 16 bytes would come out as 0 in 32
    // bits and pass the size test.
    const uint64_t bytes = uint64_t{block.valueRecordCount} * sizeof(ActorValueCell);
    if (bytes <= 0xFFFFFFF0u && heap.GetFreeBytes() >= bytes) {
      block.valueRecords = static_cast<ActorValueCell*>(heap.AllocAligned(static_cast<uint32_t>(bytes), 16));
    }
    if (block.valueRecords != nullptr) {
      std::memset(static_cast<void*>(block.valueRecords), 0, static_cast<size_t>(bytes));
    } else {
      complete = false;
    }
  }

  // 7: the render state's frame slots.
  GetActorServices().resetRenderFrameSlots();
  return complete;
}

void ResetActorWorkMemory(ActorManager* manager) {
  ActorWorkMemory& block = manager->workMemory;
  CBlockHeap& heap = GetProgramHeap().heap;
  // Queued model objects live in the pool: they go before it does, and the
  // queue forgets the pool's blocks.
  StopActorRscRelease(&manager->releaseQueue);
  // A fresh queue drops the free list, whose blocks are freed with the pool on the next line.
  manager->releaseQueue = ModelObjectReleaseQueue();
  ReleaseActorPool(&block.blockPool);
  block.blockSize = 0;
  block.active = 0;

  if (block.valueRecords != nullptr) heap.Free(block.valueRecords);
  block.valueRecords = nullptr;
  // With the count at 0 the next set-up makes no records unless their user sets it again.
  block.valueRecordCount = 0;
  // The allocator manages a range inside the arena, so it lets go before the arena is freed.
  block.allocator.Detach();
  if (block.arenaBlock != nullptr) heap.Free(block.arenaBlock);
  block.arenaBlock = nullptr;

  ClearActorOperationPool(&manager->operations);
  std::memset(manager->operations.values, 0, sizeof manager->operations.values);
  EmptyCellsAndGroups(&block);
  for (ActorValueCell*& entry : block.valueCellTable) entry = nullptr;
  for (int32_t& word : block.frameWords) word = -1;
  for (CActModuleModelBase*& entry : manager->frame.drawables) entry = nullptr;
}

bool StartActorWorkBuffers(ActorManager* manager) {
  const bool complete = InitActorWorkBuffers(&manager->workMemory.workBuffers);
  // This runs for an incomplete set too: the scheduler then gets the channels before the first
  // missing one.
  AttachActorWorkBuffers(&manager->frame.scheduler, &manager->workMemory.workBuffers);
  return complete;
}

void StopActorWorkBuffers(ActorManager* manager) {
  ReleaseActorWorkBuffers(&manager->workMemory.workBuffers);
  // A released set holds only null channels, so attaching it leaves the scheduler with no channel
  // and null save buffers rather than pointers to what was just freed.
  AttachActorWorkBuffers(&manager->frame.scheduler, &manager->workMemory.workBuffers);
}

bool HasModelMemoryRoom(ActorManager* manager) {
  if (manager == nullptr) return false;
  hxgl::CMemoryAllocator& allocator = manager->workMemory.allocator;
  const uint32_t heap = allocator.GetHeapSize();
  const uint32_t used = allocator.GetUsedSize();
  // Testing heap > used first keeps the unsigned difference from wrapping to a huge amount of
  // room.
  return heap > used && heap - used > kModelMemoryRoom;
}
