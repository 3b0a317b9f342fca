/*
 * Keeps the lock behind an atomic pointer that LockRender and UnlockRender each load afresh.
 * Create or destroy it only while no thread is between those two calls, or an Enter and its Leave
 * will not pair up.
 */
#include "engine/core/memory/render_lock.h"

#include <atomic>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"

namespace {

// Drawing threads read it while the main thread creates and destroys it.
std::atomic<hxgl::CDX9CriticalSection*> g_renderLock{nullptr};

}  // namespace

bool CreateRenderLock() {
  if (g_renderLock.load() != nullptr) return true;
  hxgl::CDX9CriticalSection* lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  g_renderLock.store(lock);
  return lock != nullptr;
}

void DestroyRenderLock() {
  // The exchange empties the global before the release, so later callers find null.
  hxgl::CDX9CriticalSection* lock = g_renderLock.exchange(nullptr);
  ReleaseAndClear(&lock);
}

void LockRender() {
  if (hxgl::CDX9CriticalSection* lock = g_renderLock.load()) lock->Enter();
}

void UnlockRender() {
  if (hxgl::CDX9CriticalSection* lock = g_renderLock.load()) lock->Leave();
}
