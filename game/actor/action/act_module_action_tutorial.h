#pragma once
// CActModuleActionTutorial: for now the whole node machine of its base; the
// variant's own state and overrides come on top of it. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/action/act_module_action_mot_node.h"

class CActModuleActionTutorial : public CActModuleActionMotNode {
 public:
  CActModuleActionTutorial() = default;
  ~CActModuleActionTutorial() override;
};
