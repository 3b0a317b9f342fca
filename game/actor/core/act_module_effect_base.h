#pragma once
// CActModuleEffectBase: the base of every effect module; many kinds use the base itself.
// Slots 0-2 are here; the issue that completes the role adds its further
// slots and bodies to this base.

#include <cstdint>

class CActModuleStatusBase;

class CActModuleEffectBase {
 public:
  CActModuleEffectBase() = default;
  CActModuleEffectBase(const CActModuleEffectBase&) = delete;
  CActModuleEffectBase& operator=(const CActModuleEffectBase&) = delete;

  virtual ~CActModuleEffectBase() = default;  // 0
  virtual void Start() {}  // 1
  virtual void Stop() {  // 2
    // The action effects keyed to the owner are stopped by the effect
    // modules that start them.
    effectFlags = 0;
    effectFlags2 = 0;
  }

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
  uint32_t effectFlags = 0;
  uint32_t effectFlags2 = 0;
};
