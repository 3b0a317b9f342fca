#pragma once
// The graphics device lock held for one scope: every stream, texture,
// context and model the actor resource managers create is made under it.

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/gfx/dx9_graphics_device.h"

class ActGraphicsLockScope {
 public:
  explicit ActGraphicsLockScope(hxgl::CDX9GraphicsDevice* device) : lock_(device->GetLock()) {
    EnterLockOrGlobal(lock_);
  }
  ~ActGraphicsLockScope() { LeaveLockOrGlobal(lock_); }
  ActGraphicsLockScope(const ActGraphicsLockScope&) = delete;
  ActGraphicsLockScope& operator=(const ActGraphicsLockScope&) = delete;

 private:
  hxgl::CDX9CriticalSection* lock_;
};
