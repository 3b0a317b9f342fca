#pragma once
// CActModulePositionBase: the base of every position module: where the actor stands and faces.
// Slots 0-2 are here; the issue that completes the role adds its further
// slots and bodies to this base.

#include <cstdint>

class CActModuleStatusBase;

class CActModulePositionBase {
 public:
  CActModulePositionBase() = default;
  CActModulePositionBase(const CActModulePositionBase&) = delete;
  CActModulePositionBase& operator=(const CActModulePositionBase&) = delete;

  virtual ~CActModulePositionBase() = default;  // 0
  virtual void BeginStep() {}  // 1
  virtual void Reset() {  // 2
    for (float& v : position) v = 0.0f;
    position[3] = 1.0f;
    for (uint32_t& w : orientation) w = 0;
  }

  // The spawn position and orientation words (word 1: facing angle bits).
  virtual void SetPosition(const float* p) {
    for (int i = 0; i < 4; ++i) position[i] = p[i];
  }

  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t orientation[4] = {0, 0, 0, 0};
};
