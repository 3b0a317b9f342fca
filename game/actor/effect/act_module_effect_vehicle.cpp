#include "game/actor/effect/act_module_effect_vehicle.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectVehicle::~CActModuleEffectVehicle() = default;

void CActModuleEffectVehicle::Stop() {
  CActModuleEffectBase::Stop();
  // The base stopped the slot's entry with the rest of the actor's (or, in
  // the gallery, leaves it running on purpose): only the handle goes.
  slot.Clear();
}

ActorEffectSlot* CActModuleEffectVehicle::FindFreeEffectSlot() { return slot.IsFree() ? &slot : nullptr; }
