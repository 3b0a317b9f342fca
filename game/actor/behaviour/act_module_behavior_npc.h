#pragma once
// CActModuleBehaviorNpc: built on the behavior role base with the base's answers; its
// own state and slots arrive with the behavior modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_behavior_base.h"

class CActModuleBehaviorNpc : public CActModuleBehaviorBase {
 public:
  CActModuleBehaviorNpc() = default;
  ~CActModuleBehaviorNpc() override;
};
