/*
 * Builds lock objects in memory from the system allocator and hands that memory back on
 * destruction. The helpers fall back to the global resource lock when given no lock, and since
 * entering and leaving each test the pointer afresh, both calls of a pair need the same argument.
 */
#include "engine/core/memory/dx9_critical_section.h"

#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

CDX9CriticalSection* CDX9CriticalSection::Create(CDX9System* system) {
  if (system == nullptr) return nullptr;
  IMemoryAllocator* allocator = system->GetAllocator();
  if (allocator == nullptr) return nullptr;
  void* memory = allocator->AllocZeroed(sizeof(CDX9CriticalSection), kSystemObjectTag);
  if (memory == nullptr) return nullptr;
  CDX9CriticalSection* lock = new (memory) CDX9CriticalSection(allocator);
  lock->SetRefCount(1);
  return lock;
}

void CDX9CriticalSection::Destroy() {
  // Copied out first, because the destructor ends the life of the member that says where the
  // memory goes.
  IMemoryAllocator* allocator = allocator_;
  this->~CDX9CriticalSection();
  allocator->Free(this);
}

}  // namespace hxgl

bool EnsureLock(hxgl::CDX9CriticalSection** lock) {
  if (*lock == nullptr) *lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  return *lock != nullptr;
}

void EnterLockOrGlobal(hxgl::CDX9CriticalSection* lock) {
  if (lock != nullptr) lock->Enter(); else hxgl::GetGlobalResourceLock().Enter();
}

void LeaveLockOrGlobal(hxgl::CDX9CriticalSection* lock) {
  if (lock != nullptr) lock->Leave(); else hxgl::GetGlobalResourceLock().Leave();
}
