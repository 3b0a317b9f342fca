#include "engine/effect/effect_lock.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"

namespace hxgl {

namespace {

CDX9CriticalSection* g_effectLock = nullptr;  // under the global resource lock

}  // namespace

// Every count change of a published lock happens under the global resource
// lock, so a release can never free the lock between another thread's read
// of the pointer and its AddRef.
bool AcquireEffectLock() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  if (g_effectLock != nullptr) {
    g_effectLock->AddRef();
    global.Leave();
    return true;
  }
  global.Leave();
  CDX9CriticalSection* made = CDX9CriticalSection::Create(GetGlobalSystem());
  if (made == nullptr) return false;
  global.Enter();
  CDX9CriticalSection* spare = nullptr;
  if (g_effectLock == nullptr) {
    g_effectLock = made;
  } else {
    // Another first caller published its lock meanwhile: share that one.
    g_effectLock->AddRef();
    spare = made;
  }
  global.Leave();
  if (spare != nullptr) spare->Release();
  return true;
}

void ReleaseEffectLock() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  CDX9CriticalSection* last = nullptr;
  if (g_effectLock != nullptr) {
    if (g_effectLock->GetRefCount() == 1) {
      last = g_effectLock;
      g_effectLock = nullptr;
    } else {
      g_effectLock->Release();
    }
  }
  global.Leave();
  if (last != nullptr) last->Release();
}

CDX9CriticalSection* GetEffectLock() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  CDX9CriticalSection* lock = g_effectLock;
  global.Leave();
  return lock;
}

}  // namespace hxgl
