#pragma once
// ProgramHeap: the block heap that holds every game object, table and
// singleton, with the work allocator beside it; and the helpers that create
// and delete objects on it.

#include <cstdint>
#include <new>
#include <utility>

#include "engine/core/memory/allocator_slot.h"
#include "engine/core/memory/block_heap.h"

struct ProgramHeap {
  CBlockHeap heap;
  AllocatorSlot slot;

  // Releases the slot (nothing when shutdown did so already).
  ~ProgramHeap() { slot.Release(); }
};

// The process's program heap, built on first call with no arena yet.
ProgramHeap& GetProgramHeap();

// Constructs a T in a 16-aligned block of the program heap; null when the
// heap has no room (the caller then leaves its object unmade).
template <typename T, typename... Args>
T* NewOnProgramHeap(Args&&... args) {
  static_assert(alignof(T) <= 16, "program heap blocks are 16-byte aligned");
  void* memory = GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(sizeof(T)));
  if (memory == nullptr) return nullptr;
  return new (memory) T(std::forward<Args>(args)...);
}

// A 16-aligned block of `bytes` from the program heap with `allocator` laid
// over it; null, the block given back, when the heap has no room or the
// allocator refuses it. The owner returns the block to the heap when done.
template <typename Allocator>
void* TakeArenaOnProgramHeap(Allocator* allocator, uint32_t bytes) {
  void* arena = GetProgramHeap().heap.AllocAligned(bytes, 16);
  if (arena == nullptr) return nullptr;
  if (!allocator->InitOver(arena, bytes)) {
    GetProgramHeap().heap.Free(arena);
    return nullptr;
  }
  return arena;
}

// Destroys an object made by NewOnProgramHeap and returns its block.
template <typename T>
void DeleteOnProgramHeap(T* object) {
  if (object == nullptr) return;
  object->~T();
  GetProgramHeap().heap.Free(object);
}
