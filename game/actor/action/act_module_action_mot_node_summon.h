#pragma once
// CActModuleActionMotNodeSummon: runs its base's node machine; the summon variant's own
// state and overrides are not built yet. Actor kinds hold it by value, so
// its size is part of their pool's block size.

#include "game/actor/action/act_module_action_mot_node.h"

class CActModuleActionMotNodeSummon : public CActModuleActionMotNode {
 public:
  CActModuleActionMotNodeSummon() = default;
  ~CActModuleActionMotNodeSummon() override;

  // A summoned actor keeps no charge level.
  void UpdateChargeLevel() override {}  // 93
};
