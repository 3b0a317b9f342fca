#pragma once
// CActModuleActionMirrorClone: the action of a mirror clone, a copy with a
// lifetime that the mirror pair places around its master and restarts
// when the master starts another action. Actor kinds hold it by value, so
// its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_action_base.h"

// Its flag in the low word of actionFlags: the effect notices are due
// (set by the pair on a restart).
inline constexpr uint64_t kMirrorRestart = 0x4;

class CActModuleActionMirrorClone : public CActModuleActionBase {
 public:
  CActModuleActionMirrorClone() = default;
  ~CActModuleActionMirrorClone() override;

  // Action time 0 and the frame step of the current frame.
  void Setup() override;                                      // 1
  // The start value, the life and the stored action number cleared; the
  // effect record stays.
  void Reset() override;                                      // 2
  // The clone leaves play once its life is not above 0.
  void AfterTime() override;                                  // 11
  // The action time runs on; the life runs down, not below 0.
  void AdvanceMotion(CActModuleMotionBase* motion) override;  // 12

  uint32_t mirrorParam = 0;   // set with the action time; the module does not read it
  float life = 0.0f;          // the clone is removed once this is not above 0
  const void* effectRecord = nullptr;
  // The master's action number the clone last restarted on; -1 none yet.
  int32_t storedActionNumber = -1;
};

// The start value and the action time the clone begins with.
void SetMirrorClone(CActModuleActionMirrorClone* mirror, uint32_t param, float time);
