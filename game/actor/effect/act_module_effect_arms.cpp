#include "game/actor/effect/act_module_effect_arms.h"

#include "game/actor/core/actor_services.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectArms::~CActModuleEffectArms() = default;

void CActModuleEffectArms::Stop() {
  CActModuleEffectVehicle::Stop();
  for (ActorEffectSlot& armsSlot : armsSlots) armsSlot.Clear();
  if (soundId != -1) GetActorServices().stopLoopingSound(soundHandle);
  soundId = -1;
}

ActorEffectSlot* CActModuleEffectArms::FindFreeEffectSlot() { return FirstFreeEffectSlot(armsSlots); }
