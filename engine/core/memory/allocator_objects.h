#pragma once
// Objects made on an allocator the owner names (a set's or a record's own
// heap): a T constructed in a 16-aligned block, and a T destroyed with its
// block given back.

#include <cstdint>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

// Constructs a T in a 16-aligned block of `allocator`, zero-filled first
// when `zeroed` (members a constructor leaves alone then read 0); null when
// the allocator has no room.
template <typename T>
T* NewOnAllocator(hxgl::IMemoryAllocator* allocator, AllocTag tag, bool zeroed = false) {
  static_assert(alignof(T) <= 16, "the blocks are 16-byte aligned");
  const auto size = static_cast<uint32_t>(sizeof(T));
  void* memory = zeroed ? allocator->AllocAlignedZeroed(size, 16, tag) : allocator->AllocAligned(size, 16, tag);
  return memory != nullptr ? new (memory) T() : nullptr;
}

// Destroys *holder (made by NewOnAllocator on `allocator`), gives its block
// back and clears the holder; nothing when it holds none.
template <typename T>
void DeleteOnAllocator(hxgl::IMemoryAllocator* allocator, T** holder) {
  if (*holder == nullptr) return;
  (*holder)->~T();
  allocator->Free(*holder);
  *holder = nullptr;
}
