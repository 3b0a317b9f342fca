#pragma once
// CActModuleMotionSimple: built on the motion role base with the base's answers; its
// own state and slots arrive with the motion modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_motion_base.h"

class CActModuleMotionSimple : public CActModuleMotionBase {
 public:
  CActModuleMotionSimple() = default;
  ~CActModuleMotionSimple() override;
};
