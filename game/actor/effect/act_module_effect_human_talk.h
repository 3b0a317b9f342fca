#pragma once
// CActModuleEffectHumanTalk: built on the effect role base with the base's answers; its
// own state and slots arrive with the effect modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_effect_base.h"

class CActModuleEffectHumanTalk : public CActModuleEffectBase {
 public:
  CActModuleEffectHumanTalk() = default;
  ~CActModuleEffectHumanTalk() override;
};
