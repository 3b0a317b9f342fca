#pragma once
// AllocatorSlot: the program heap's work allocator, a lock-owning binned
// heap over the 0xf00000-byte work arena whose object lives in a block of
// the block heap.

#include <cstdint>

class CBlockHeap;

namespace hxgl {
class CDX9CriticalSection;
class CExclusiveSafeMemoryAllocator;
}  // namespace hxgl

struct AllocatorSlot {
  // 2 after construction and during set-up, 0 once set up; 1 marks an
  // allocator that Reset must detach first.
  int32_t mode = 2;
  void* arena = nullptr;
  hxgl::CExclusiveSafeMemoryAllocator* allocator = nullptr;
  hxgl::CDX9CriticalSection* lock = nullptr;
  void* storage = nullptr;
  // Where the allocator object was taken from.
  CBlockHeap* blockHeap = nullptr;

  // Creates a lock (from the global system object), builds the allocator
  // over it in a block of `heap` (the program heap when null) and sets it up
  // over `workArena`. False, with nothing kept, when the lock or the block
  // cannot be had, or the slot is set up already.
  bool Setup(void* workArena, CBlockHeap* heap = nullptr);
  // Empties the allocator: a fresh binned heap over the whole work arena.
  void Reset();
  // Detaches and destroys the allocator, returns its block and drops the
  // slot's lock reference. Does nothing when nothing is set up.
  void Release();
};
