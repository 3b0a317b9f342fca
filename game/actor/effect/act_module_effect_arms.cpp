#include "game/actor/effect/act_module_effect_arms.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectArms::~CActModuleEffectArms() = default;

ActorEffectSlot* CActModuleEffectArms::FindFreeEffectSlot() {
  for (ActorEffectSlot& armsSlot : armsSlots) {
    if (armsSlot.IsFree()) return &armsSlot;
  }
  return nullptr;
}
