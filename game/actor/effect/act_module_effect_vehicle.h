#pragma once
// CActModuleEffectVehicle: the effect module of the mount and vehicle
// kinds. So far it holds its one effect slot for the motion effect events
// and its water height; its frame step (mount marker, water, events)
// arrives with the rest of the module. Actor kinds hold it by value, so
// its size is part of their pool's block size.

#include "game/actor/core/act_module_effect_base.h"

class CActModuleEffectVehicle : public CActModuleEffectBase {
 public:
  CActModuleEffectVehicle() = default;
  ~CActModuleEffectVehicle() override;

  // 2. The base's (everything the actor keys stops), and the slot is
  // released; in the gallery, where the base leaves the actor's effects
  // running, the slot keeps its entry.
  void Stop() override;
  ActorEffectSlot* FindFreeEffectSlot() override;  // 9: the one slot when free

  ActorEffectSlot slot;
  float waterHeight = -1.0f;  // negative: not wading
};
