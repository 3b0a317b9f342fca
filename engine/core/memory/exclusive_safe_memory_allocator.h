#pragma once
// hxgl::CExclusiveSafeMemoryAllocator: a binned heap serialised by a lock
// object of its own, on which it holds a reference.

#include "engine/core/memory/locked_allocator_tmpl.h"

namespace hxgl {

class CDX9CriticalSection;

class CExclusiveSafeMemoryAllocator : public CLockedAllocatorTmpl<CExclusiveSafeMemoryAllocator> {
 public:
  // Not set up; takes a reference on `lock`. Without a lock the global
  // resource lock serialises it instead.
  explicit CExclusiveSafeMemoryAllocator(CDX9CriticalSection* lock);
  // Drops the reference (the lock is destroyed with its last one). Does not
  // free the object: its owner returns the memory.
  ~CExclusiveSafeMemoryAllocator() override;

  CDX9CriticalSection* GetLock() const { return lock_; }

 private:
  friend class CLockedAllocatorTmpl<CExclusiveSafeMemoryAllocator>;
  void EnterLock();
  void LeaveLock();

  CDX9CriticalSection* lock_;
};

}  // namespace hxgl
