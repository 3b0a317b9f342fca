#include "game/actor/effect/act_module_effect_arms.h"

#include "game/actor/core/actor_services.h"
#include "game/actor/effect/motion_effect_events.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectArms::~CActModuleEffectArms() = default;

void CActModuleEffectArms::Stop() {
  const bool ended = StopEndsOwnEffects();
  CActModuleEffectVehicle::Stop();
  // As the vehicle's slot: released only where the base ended the entries.
  if (ended) {
    for (ActorEffectSlot& armsSlot : armsSlots) ReleaseEffectSlot(&armsSlot, 0);
  }
  if (soundId != -1) GetActorServices().stopLoopingSound(soundHandle);
  soundId = -1;
}

ActorEffectSlot* CActModuleEffectArms::FindFreeEffectSlot() { return FirstFreeEffectSlot(armsSlots); }
