#include "engine/physics/rigid/phys_array.h"

#include <atomic>

namespace hxgl {

namespace {
// Written by scene creation, read by every array operation of the scene's
// thread; an atomic so a scene made on another thread is seen whole.
std::atomic<IMemoryAllocator*> g_arrayAllocator{nullptr};
}  // namespace

IMemoryAllocator* GetPhysArrayAllocator() { return g_arrayAllocator.load(std::memory_order_acquire); }

void SetPhysArrayAllocator(IMemoryAllocator* allocator) {
  g_arrayAllocator.store(allocator, std::memory_order_release);
}

bool PhysReallocate(void** block, uint32_t bytes) {
  IMemoryAllocator* allocator = GetPhysArrayAllocator();
  if (allocator == nullptr) return false;
  void* moved = *block == nullptr ? allocator->Alloc(bytes, kPhysicsTag)
                                  : allocator->Realloc(*block, bytes, kPhysicsTag);
  if (moved == nullptr) return false;
  *block = moved;
  return true;
}

void PhysFreeBlock(void* block) {
  if (block == nullptr) return;
  IMemoryAllocator* allocator = GetPhysArrayAllocator();
  if (allocator != nullptr) allocator->Free(block);
}

}  // namespace hxgl
