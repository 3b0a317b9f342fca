#pragma once
// CActModuleActionTutorial: runs its base's node machine; the tutorial variant's own
// state and overrides are not built yet. Actor kinds hold it by value, so
// its size is part of their pool's block size.

#include "game/actor/action/act_module_action_mot_node.h"

class CActModuleActionTutorial : public CActModuleActionMotNode {
 public:
  CActModuleActionTutorial() = default;
  ~CActModuleActionTutorial() override;
};
