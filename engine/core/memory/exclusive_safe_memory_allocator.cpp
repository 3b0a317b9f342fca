/*
 * Supplies the EnterLock and LeaveLock pair that the base template's Scope calls around heap
 * operations; both choose by lock_, which stays fixed from constructor to destructor.
 */
#include "engine/core/memory/exclusive_safe_memory_allocator.h"

#include "engine/core/memory/dx9_critical_section.h"

namespace hxgl {

CExclusiveSafeMemoryAllocator::CExclusiveSafeMemoryAllocator(CDX9CriticalSection* lock) : lock_(lock) {
  if (lock_ != nullptr) lock_->AddRef();
}

CExclusiveSafeMemoryAllocator::~CExclusiveSafeMemoryAllocator() { ReleaseAndClear(&lock_); }

void CExclusiveSafeMemoryAllocator::EnterLock() { EnterLockOrGlobal(lock_); }
void CExclusiveSafeMemoryAllocator::LeaveLock() { LeaveLockOrGlobal(lock_); }

}  // namespace hxgl
