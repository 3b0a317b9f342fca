#pragma once
// The physics code's growable arrays and the allocator behind them.
//
// Growable arrays, key maps and queues take their memory from the array
// allocator that scene creation installs (the engine's exclusive
// allocator), every block tagged as physics. Nothing here locks: the scene
// and its graph are used from one thread at a time.

#include <cstdint>
#include <type_traits>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

inline constexpr AllocTag kPhysicsTag = MakeAllocTag(ALLOC_KIND_PHYSICS);

// The allocator every growable physics array uses; a new scene replaces it.
IMemoryAllocator* GetPhysArrayAllocator();
void SetPhysArrayAllocator(IMemoryAllocator* allocator);

// Moves *block to `bytes` bytes of the array allocator (a first block when
// null). False, with *block untouched, when there is no allocator or it
// refuses.
bool PhysReallocate(void** block, uint32_t bytes);
void PhysFreeBlock(void* block);

// Count, capacity and items of a trivially copyable value; grows by
// reallocation, doubling from 64.
template <typename T>
struct PhysArray {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr int32_t kFirstCapacity = 64;

  int32_t count = 0;
  int32_t capacity = 0;
  T* items = nullptr;

  // Capacity at least n, doubling from the current capacity (64 when none).
  bool Reserve(int32_t n) {
    if (capacity >= n) return true;
    int32_t grown = capacity == 0 ? kFirstCapacity : capacity;
    while (grown < n) grown *= 2;
    void* block = items;
    if (!PhysReallocate(&block, static_cast<uint32_t>(grown) * sizeof(T))) return false;
    items = static_cast<T*>(block);
    capacity = grown;
    return true;
  }
  bool Push(const T& value) {
    if (count == capacity && !Reserve(count + 1)) return false;
    items[count++] = value;
    return true;
  }
  void Free() {
    PhysFreeBlock(items);
    items = nullptr;
    count = capacity = 0;
  }
};

}  // namespace hxgl
