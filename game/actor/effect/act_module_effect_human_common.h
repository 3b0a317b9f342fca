#pragma once
// CActModuleEffectHumanCommon: the base of the human and talking human
// effect modules. Its frame step runs the derived module's state step and
// then its talk step.

#include "game/actor/core/act_module_effect_base.h"

class CActModuleEffectHumanCommon : public CActModuleEffectBase {
 public:
  CActModuleEffectHumanCommon() = default;
  ~CActModuleEffectHumanCommon() override;

  void Update() override;             // 3
  virtual void UpdateStates() = 0;    // 11
  virtual void UpdateTalk() = 0;      // 12
};
