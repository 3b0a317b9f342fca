/*
 * Forwards the template's lock hooks to the system object's allocator lock, fetched per call.
 */
#include "engine/core/memory/safe_memory_allocator.h"

#include "engine/core/memory/dx9_system.h"

namespace hxgl {

void CSafeMemoryAllocator::EnterLock() { GetAllocatorLock().Enter(); }
void CSafeMemoryAllocator::LeaveLock() { GetAllocatorLock().Leave(); }

}  // namespace hxgl
