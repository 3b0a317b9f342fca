#pragma once
// CActModuleBehaviorBase: the base of every behaviour module; many kinds use the base itself.
// Slots 0-2 are here; the issue that completes the role adds its further
// slots and bodies to this base.

#include <cstdint>

class CActModuleStatusBase;

class CActModuleBehaviorBase {
 public:
  CActModuleBehaviorBase() = default;
  CActModuleBehaviorBase(const CActModuleBehaviorBase&) = delete;
  CActModuleBehaviorBase& operator=(const CActModuleBehaviorBase&) = delete;

  virtual ~CActModuleBehaviorBase() = default;  // 0
  virtual void Start() {}  // 1
  virtual void Reset() {}  // 2

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
};
