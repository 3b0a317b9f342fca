#include "game/actor/effect/act_module_effect_vehicle.h"

#include "game/actor/effect/motion_effect_events.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectVehicle::~CActModuleEffectVehicle() = default;

void CActModuleEffectVehicle::Stop() {
  const bool ended = StopEndsOwnEffects();
  CActModuleEffectBase::Stop();
  // A handle kept past the stop of its entry would name a manager entry
  // that may be reused. Where the base leaves the actor's effects running
  // (the gallery), the slot keeps its entry so the slot step still fades
  // and releases it.
  if (ended) ReleaseEffectSlot(&slot, 0);
}

ActorEffectSlot* CActModuleEffectVehicle::FindFreeEffectSlot() { return slot.IsFree() ? &slot : nullptr; }
