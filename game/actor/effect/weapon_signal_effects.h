#pragma once
// The signal effects of a held weapon: the holder's running motion node
// fires signal events (recorded by its human effect module); those whose
// kind matches the weapon's holder node open or refresh effect slots of
// the weapon's effect module, played on the weapon's model, and the
// weapon's slots then run down against the holder's motion as the
// holder's own slots do. The weapon pair steps them every frame through
// the actor services (stepWeaponSignalEffects).

#include <cstdint>

#include "engine/core/math/matrix44.h"

class CActDataBase;
class CActModuleEffectBase;
struct ActorEffectSlot;
struct ActorServices;

// What a resolved signal event asks of the weapon.
struct WeaponSignalRequest {
  int32_t effect = -1;
  int32_t secondEffect = -1;
  int32_t node = -1;       // the weapon model's node the effect sits at
  int32_t eventKind = -1;  // the holder node the event is meant for
  float remaining = 0.0f;
  int16_t endKeyA = 32767;  // an end event: the pair keys of the slot it closes
  int16_t endKeyB = 32767;
  hxgl::S_MATRIX44 placement{{{1.0f, 0.0f, 0.0f, 0.0f},
                              {0.0f, 1.0f, 0.0f, 0.0f},
                              {0.0f, 0.0f, 1.0f, 0.0f},
                              {0.0f, 0.0f, 0.0f, 1.0f}}};
};

// Event `index` of the holder's running node (the owner of `ownerEffect`)
// when it is of kind `attribute` and due this frame: the request and the
// slot template filled from it. False, both untouched, without the
// holder's model, events or such an event.
bool ResolveWeaponSignalEvent(int32_t index, CActModuleEffectBase* ownerEffect, WeaponSignalRequest* request,
                              ActorEffectSlot* slotTemplate, int32_t attribute);
// Starts effect `effect` for the weapon into `slot` when the weapon's node
// (its model attribute, at most 109) is the request's: a one-shot effect
// free at the weapon node's placement (the slot emptied), else attached to
// the weapon's model with its handle in the slot (emptied when refused).
void StartWeaponSlotEffect(CActModuleEffectBase* weaponEffect, int32_t effect, ActorEffectSlot* slot,
                           const WeaponSignalRequest& request, float scale);
// This frame's signal effects of the weapon, then its slot step.
void StepWeaponSignalEffects(CActDataBase* holder, CActDataBase* weapon);

void InstallWeaponSignalEffectServices(ActorServices* services);
