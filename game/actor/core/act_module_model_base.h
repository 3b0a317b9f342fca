#pragma once
// CActModuleModelBase: the base of every model module; the base draws nothing.
// Slots 0-2 are here; the issue that completes the role adds its further
// slots and bodies to this base.

#include <cstdint>

class CActModuleStatusBase;
class CActModuleMotionBase;
class CActModuleModelBase {
 public:
  CActModuleModelBase() = default;
  CActModuleModelBase(const CActModuleModelBase&) = delete;
  CActModuleModelBase& operator=(const CActModuleModelBase&) = delete;

  virtual ~CActModuleModelBase() = default;  // 0
  virtual void Setup() {}  // 1
  virtual void Shutdown() {  // 2
    motion = nullptr;
    passLink = nullptr;
    status = nullptr;
    master = nullptr;
    masterNode = -1;
    flags = 0;
  }

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
  CActModuleMotionBase* motion = nullptr;   // wired by the spawn
  CActModuleModelBase* passLink = nullptr;  // next module of the hierarchy pass
  CActModuleModelBase* master = nullptr;
  int32_t masterNode = -1;
  uint32_t flags = 0;
};
