#pragma once
// The render lock: one process-wide engine lock taken by the drawing and
// presenting code. While it does not exist, taking it does nothing.

// Creates the lock from the global system object; false (and no lock) when
// that fails. Does nothing when the lock exists already.
bool CreateRenderLock();
// Releases the lock and clears the global.
void DestroyRenderLock();
void LockRender();
void UnlockRender();

// Holds the render lock for a scope.
class RenderLockScope {
 public:
  RenderLockScope() { LockRender(); }
  ~RenderLockScope() { UnlockRender(); }
  RenderLockScope(const RenderLockScope&) = delete;
  RenderLockScope& operator=(const RenderLockScope&) = delete;
};
