/*
 * Sets up and tears down an allocator that lives inside the memory it manages.
 */
#include "game/actor/collision/collision_arena.h"

#include <new>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"

namespace {

constexpr uint32_t kAllocatorBytes = (sizeof(hxgl::CExclusiveSafeMemoryAllocator) + 15u) & ~15u;

}  // namespace

bool PlaceArenaAllocator(void* arena, uint32_t heapEnd, hxgl::CDX9CriticalSection* lock,
                         hxgl::CExclusiveSafeMemoryAllocator** allocator) {
  auto* base = static_cast<uint8_t*>(arena);
  *allocator = new (base) hxgl::CExclusiveSafeMemoryAllocator(lock);
  // `heapEnd` counts from the arena's start, so the allocator's own bytes are subtracted.
  return (*allocator)->InitOver(base + kAllocatorBytes, heapEnd - kAllocatorBytes);
}

void FreeArena(void* arena, hxgl::CExclusiveSafeMemoryAllocator* allocator) {
  if (allocator != nullptr) {
    // The allocator lies inside the arena, so it must be destroyed before that memory is freed.
    allocator->Detach();
    allocator->~CExclusiveSafeMemoryAllocator();
  }
  if (arena != nullptr) GetProgramHeap().heap.Free(arena);
}
