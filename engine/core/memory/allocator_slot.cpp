#include "engine/core/memory/allocator_slot.h"

#include <new>

#include "engine/core/memory/block_heap.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"

using hxgl::CExclusiveSafeMemoryAllocator;

bool AllocatorSlot::Setup(void* workArena, CBlockHeap* heap) {
  if (allocator != nullptr || workArena == nullptr) return false;
  if (heap == nullptr) heap = &GetProgramHeap().heap;
  mode = 2;
  arena = workArena;

  lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  if (lock == nullptr) return false;
  void* block = heap->AllocObject(sizeof(CExclusiveSafeMemoryAllocator));
  if (block == nullptr) {
    ReleaseAndClear(&lock);
    return false;
  }
  allocator = new (block) CExclusiveSafeMemoryAllocator(lock);
  storage = block;
  blockHeap = heap;
  // Reset lays the allocator over the arena, under its own lock.
  Reset();
  return true;
}

void AllocatorSlot::Reset() {
  if (allocator == nullptr) return;
  if (mode == 1) allocator->Detach();
  mode = 0;
  allocator->InitOver(arena, kWorkArenaSize);
}

void AllocatorSlot::Release() {
  if (allocator != nullptr) {
    allocator->Detach();
    allocator->~CExclusiveSafeMemoryAllocator();
    allocator = nullptr;
  }
  if (storage != nullptr && blockHeap != nullptr) blockHeap->Free(storage);
  storage = nullptr;
  ReleaseAndClear(&lock);
}
