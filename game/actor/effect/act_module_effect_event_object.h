#pragma once
// CActModuleEffectEventObject: the effect module of the event objects. Its
// effects are the event scene's requests addressed to the object, played
// on its model while the model has a draw object. Actor kinds hold it by
// value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_effect_base.h"

class CActModuleEffectEventObject : public CActModuleEffectBase {
 public:
  CActModuleEffectEventObject() = default;
  ~CActModuleEffectEventObject() override;

  void Update() override;  // 3: the event scene's requests for this actor
};

// The event scene's pending effect requests addressed to the module's
// actor, played on its model's draw object and marked done; nothing
// without a draw object or an actor index.
void PlayEventRequestsOnModel(const CActModuleEffectBase* module);
