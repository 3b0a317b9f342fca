#pragma once
// CActModuleMotionBase: the base of every motion module; the base plays no motion.
// Slots 0-2 are here; the issue that completes the role adds its further
// slots and bodies to this base.

#include <cstdint>

class CActModuleStatusBase;

class CActModuleMotionBase {
 public:
  CActModuleMotionBase() = default;
  CActModuleMotionBase(const CActModuleMotionBase&) = delete;
  CActModuleMotionBase& operator=(const CActModuleMotionBase&) = delete;

  virtual ~CActModuleMotionBase() = default;  // 0
  virtual void Setup() {}  // 1
  virtual void Reset() {  // 2
    status = nullptr;
    flags = 0;
  }

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
  uint32_t flags = 0;
};
