/*
 * Changes reference counts under one global lock shared by all resources, and destroys an object
 * when its count reaches 0.
 */
#include "engine/core/memory/resource.h"

#include "engine/core/memory/dx9_system.h"
#include "pf/os/interlocked.h"

namespace hxgl {

int32_t CResource::GetRefCount() const { return pf::os::Load(refCount_); }

int32_t CResource::AddRefUnderGlobalLock() {
  pf::os::CCriticalSection& lock = GetGlobalResourceLock();
  lock.Enter();
  const int32_t count = refCount_ + 1;
  pf::os::Store(refCount_, count);
  lock.Leave();
  return count;
}

int32_t CResource::ReleaseUnderGlobalLock() {
  pf::os::CCriticalSection& lock = GetGlobalResourceLock();
  lock.Enter();
  const int32_t count = refCount_ - 1;
  pf::os::Store(refCount_, count);
  lock.Leave();
  // Tests the local copy: once the lock is left, another thread may change the count or destroy
  // the object.
  if (count == 0) Destroy();
  return count;
}

int32_t CSafeResource::AddRef() { return AddRefUnderGlobalLock(); }

int32_t CSafeResource::Release() { return ReleaseUnderGlobalLock(); }

}  // namespace hxgl
