#include "game/actor/effect/act_module_effect_vehicle.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectVehicle::~CActModuleEffectVehicle() = default;

ActorEffectSlot* CActModuleEffectVehicle::FindFreeEffectSlot() { return slot.IsFree() ? &slot : nullptr; }
