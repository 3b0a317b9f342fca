/*
 * Builds the zeroed variants on the virtual Alloc and AllocAligned, so a locked allocator has
 * already left its lock when the bytes are cleared.
 */
#include "engine/core/memory/i_memory_allocator.h"

#include <cstring>

namespace hxgl {

void* IMemoryAllocator::AllocZeroed(uint32_t size, AllocTag tag) {
  void* p = Alloc(size, tag);
  // Clears the requested size only, not what rounding added.
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

void* IMemoryAllocator::AllocAlignedZeroed(uint32_t size, uint32_t alignment, AllocTag tag) {
  void* p = AllocAligned(size, alignment, tag);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

IMemoryAllocator* IMemoryAllocator::GetBaseAllocator() { return nullptr; }

}  // namespace hxgl
