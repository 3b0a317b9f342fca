#pragma once
// CActModuleCollisionBase: the base of every collision module; many still kinds use the base itself.
// Slots 0-2 are here; the issue that completes the role adds its further
// slots and bodies to this base.

#include <cstdint>

class CActModuleStatusBase;

class CActModuleCollisionBase {
 public:
  CActModuleCollisionBase() = default;
  CActModuleCollisionBase(const CActModuleCollisionBase&) = delete;
  CActModuleCollisionBase& operator=(const CActModuleCollisionBase&) = delete;

  virtual ~CActModuleCollisionBase() = default;  // 0
  virtual void Setup() {}  // 1
  virtual void Reset() {  // 2
    flags = 0;
  }

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
  uint32_t flags = 0;
};
