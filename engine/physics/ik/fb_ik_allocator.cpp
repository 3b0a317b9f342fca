/*
 * Holds one process-wide allocator pointer, stored with release and loaded with acquire order, so
 * a reader sees everything written before registration.
 */
#include "engine/physics/ik/fb_ik_allocator.h"

#include <atomic>

namespace hxgl {

namespace {

std::atomic<IMemoryAllocator*> g_ikAllocator{nullptr};

}  // namespace

void SetFbIkAllocator(IMemoryAllocator* allocator) { g_ikAllocator.store(allocator, std::memory_order_release); }

IMemoryAllocator* GetFbIkAllocator() { return g_ikAllocator.load(std::memory_order_acquire); }

}  // namespace hxgl
