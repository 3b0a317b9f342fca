#pragma once
// CActModuleActionMotNodeTalk: built on the action role base with the base's answers; its
// own state and slots arrive with the action modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_action_base.h"

class CActModuleActionMotNodeTalk : public CActModuleActionBase {
 public:
  CActModuleActionMotNodeTalk() = default;
  ~CActModuleActionMotNodeTalk() override;
};
