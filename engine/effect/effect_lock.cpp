#include "engine/effect/effect_lock.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"

namespace hxgl {

namespace {

CDX9CriticalSection* g_effectLock = nullptr;  // under the global resource lock

}  // namespace

bool AcquireEffectLock() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  CDX9CriticalSection* lock = g_effectLock;
  global.Leave();
  if (lock != nullptr) {
    lock->AddRef();
    return true;
  }
  // Effect systems are created on the device's thread, one at a time.
  lock = CDX9CriticalSection::Create(GetGlobalSystem());
  if (lock == nullptr) return false;
  global.Enter();
  g_effectLock = lock;
  global.Leave();
  return true;
}

void ReleaseEffectLock() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  CDX9CriticalSection* lock = g_effectLock;
  const bool last = lock != nullptr && lock->GetRefCount() == 1;
  if (last) g_effectLock = nullptr;
  global.Leave();
  if (lock != nullptr) lock->Release();
}

CDX9CriticalSection* GetEffectLock() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  CDX9CriticalSection* lock = g_effectLock;
  global.Leave();
  return lock;
}

}  // namespace hxgl
