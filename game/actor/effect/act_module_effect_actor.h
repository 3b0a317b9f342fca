#pragma once
// CActModuleEffectActor: the effect module of the event actors: the event
// scene's requests addressed to the actor, played on its model, and the
// weather on its body while it is shown. Actor kinds hold it by value, so
// its size is part of their pool's block size.

#include "game/actor/core/act_module_effect_base.h"

class CActModuleEffectActor : public CActModuleEffectBase {
 public:
  CActModuleEffectActor() = default;
  ~CActModuleEffectActor() override;

  void Update() override;  // 3: the requests, then the weather
};
