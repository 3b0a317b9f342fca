#pragma once
// hxgl::CDX9CriticalSection: the engine's lock object, a reference-counted
// recursive critical section taken from the system allocator; and the lock
// helpers built on it.

#include "engine/core/memory/resource.h"
#include "pf/os/sync.h"

namespace hxgl {

class CDX9System;
class IMemoryAllocator;

class CDX9CriticalSection : public CSafeResource {
 public:
  // A lock with one reference, taken zeroed from `system`'s allocator with
  // the tag {2, 0}; null when there is no system or no memory.
  static CDX9CriticalSection* Create(CDX9System* system);

  void Destroy() override;

  void Enter() { section_.Enter(); }
  bool TryEnter() { return section_.TryEnter(); }
  void Leave() { section_.Leave(); }

 private:
  explicit CDX9CriticalSection(IMemoryAllocator* allocator) : allocator_(allocator) {}
  ~CDX9CriticalSection() override = default;

  pf::os::CCriticalSection section_;
  // Where Destroy returns the object: the allocator it came from, even if
  // the system's allocator has changed since.
  IMemoryAllocator* allocator_;
};

}  // namespace hxgl

// Creates a lock at *lock (from the global system object) when it is null.
// True when *lock holds a lock afterwards.
bool EnsureLock(hxgl::CDX9CriticalSection** lock);

// Code that may run without a lock object of its own takes the object's
// lock when there is one and the global resource lock otherwise.
void EnterLockOrGlobal(hxgl::CDX9CriticalSection* lock);
void LeaveLockOrGlobal(hxgl::CDX9CriticalSection* lock);

// Holds `lock` (the global resource lock when it is null) for one scope.
class LockOrGlobalScope {
 public:
  explicit LockOrGlobalScope(hxgl::CDX9CriticalSection* lock) : lock_(lock) { EnterLockOrGlobal(lock_); }
  ~LockOrGlobalScope() { LeaveLockOrGlobal(lock_); }
  LockOrGlobalScope(const LockOrGlobalScope&) = delete;
  LockOrGlobalScope& operator=(const LockOrGlobalScope&) = delete;

 private:
  hxgl::CDX9CriticalSection* lock_;
};
