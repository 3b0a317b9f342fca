#pragma once
// CActModuleInputBase: the base of every input module; the base reads no pad.
// Slots 0-2 are here; the issue that completes the role adds its further
// slots and bodies to this base.

#include <cstdint>

class CActModuleStatusBase;

class CActModuleInputBase {
 public:
  CActModuleInputBase() = default;
  CActModuleInputBase(const CActModuleInputBase&) = delete;
  CActModuleInputBase& operator=(const CActModuleInputBase&) = delete;

  virtual ~CActModuleInputBase() = default;  // 0
  virtual void Start() {}  // 1
  virtual void Reset() {}  // 2

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
};
