/*
 * Carves the demo's private memory out of one program-heap block and hands each demo table an
 * arena from it. InitDemoHeap has to run on gDemoHeap before the InitDemoArena overloads, which
 * share TakeArena and differ only in size. Rebuilding or releasing the heap leaves earlier arenas
 * dangling, so tables must be initialised again after each rebuild.
 */
#include "game/event/scene/demo_heap.h"

#include <cstdint>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_step_helpers.h"

DemoHeap* gDemoHeap = nullptr;

namespace {

// The binned heap's settings over the demo's blocks.
constexpr uint32_t kDemoHeapAlignmentShift = 4;
constexpr uint32_t kDemoHeapBinShift = 4;
constexpr uint32_t kDemoHeapBinCount = 16;

template <class Table>
void TakeArena(Table* table, uint32_t bytes) {
  if (table == nullptr) return;
  // Cleared ahead of the early returns, so a table that gets no new arena keeps no pointer into an
  // earlier demo heap.
  table->arena.Detach();
  table->block = nullptr;
  hxgl::IMemoryAllocator* heap = DemoHeapAllocator(gDemoHeap);
  if (heap == nullptr) return;
  void* block = heap->AllocAligned(bytes, 16, kGameWorkTag);
  if (block == nullptr) return;
  if (!table->arena.InitOver(block, bytes)) {
    heap->Free(block);
    return;
  }
  table->block = block;
}

}  // namespace

uint32_t DemoHeapBytes() {
  // Tested first: with 0x800 and 0x1000 both set the size is 0x294000, not the larger 0x488000.
  if (TestGameModeFlags(kModeEventScene | kModeEventSceneB, 0)) return kDemoHeapEventSceneBytes;
  if (TestGameModeFlags(kModeRealmEventPlayer, 0)) return kDemoHeapRealmEventBytes;
  return kDemoHeapIdleBytes;
}

void InitDemoHeap(DemoHeap* holder) {
  if (holder == nullptr) return;
  // A demo that was never released would otherwise keep its block for good.
  ReleaseDemoHeap(holder);
  const uint32_t bytes = DemoHeapBytes();
  void* block = GetProgramHeap().heap.AllocObject(bytes);
  if (block == nullptr) return;
  if (!hxgl::InitBinnedHeap(block, kDemoHeapAlignmentShift, &holder->heap, bytes, kDemoHeapBinShift,
                            kDemoHeapBinCount)) {
    GetProgramHeap().heap.Free(block);
    return;
  }
  // Recorded only on success; after a failure it stays null, which makes DemoHeapAllocator answer
  // null.
  holder->block = block;
}

hxgl::IMemoryAllocator* DemoHeapAllocator(DemoHeap* holder) {
  if (holder == nullptr || holder->block == nullptr || !holder->heap.IsSetUp()) return nullptr;
  return &holder->heap;
}

void ReleaseDemoHeap(DemoHeap* holder) {
  if (holder == nullptr) return;
  holder->state = 0;
  // Detached before the free, while the memory under the heap still exists.
  holder->heap.Detach();
  if (holder->block != nullptr) GetProgramHeap().heap.Free(holder->block);
  holder->block = nullptr;
}

void InitDemoArena(DemoActorTable* table) { TakeArena(table, kDemoActorTableArenaBytes); }

void InitDemoArena(DemoPropTable* table) { TakeArena(table, kDemoPropTableArenaBytes); }

void InitDemoArena(DemoEventObjectList* table) { TakeArena(table, kDemoWorkTableArenaBytes); }
