/*
 * Finds, copies and reads the data behind a held weapon's effects, and passes the holder's event
 * effects on to the actor services. The slot functions work on slots the caller hands in and keep
 * no state. The added-state functions start from the record that FindWeaponEffectStateRecord
 * returns, and the readers turn its null into fallback values. The last two functions go from an
 * effect module through its status to the owner, then address the services by the owner's status
 * index.
 */
#include "game/actor/pairs/weapon_pair_effects.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/shared_random.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

int32_t FindEffectSlotByKeys(int16_t keyA, int16_t keyB, std::span<const ActorEffectSlot> slots) {
  if (keyA == kEffectSlotNoKey || keyB == kEffectSlotNoKey) return kWeaponEffectSlotCount;
  // A shorter span ends the search at its own size, and slots past the tenth are not looked at, so
  // the result 10 means no match.
  const size_t searched = std::min(slots.size(), static_cast<size_t>(kWeaponEffectSlotCount));
  for (size_t i = 0; i < searched; ++i) {
    const ActorEffectSlot& slot = slots[i];
    if (!slot.IsFree() && slot.pairKeyA == keyA && slot.pairKeyB == keyB) return static_cast<int32_t>(i);
  }
  return kWeaponEffectSlotCount;
}

void CopyEffectSlot(ActorEffectSlot* to, const ActorEffectSlot* from) {
  if (to == nullptr || from == nullptr) return;
  *to = *from;
}

int32_t PickRandomSetBit(uint8_t bits) {
  int32_t set[8];
  uint32_t count = 0;
  // Collects the bit numbers in ascending order: bits 0x26 gives {1, 2, 5} with count 3, and the
  // random number indexes that list.
  for (int32_t bit = 0; bit < 8; ++bit) {
    if ((bits & (1u << bit)) != 0) set[count++] = bit;
  }
  if (count == 0) return -1;
  // RandomInt leaves the seed alone for a single candidate.
  return set[RandomInt(count)];
}

const uint8_t* FindWeaponEffectStateRecord(CActModuleActionBase* action) {
  auto* node = dynamic_cast<CActModuleActionMotNode*>(action);
  if (node == nullptr || node->addedStateCount[kWeaponEffectStateKind] == 0) return nullptr;
  for (CActAddStateBase* s = node->actionRequest.addedStates; s != nullptr; s = s->next) {
    if (s->kind != kWeaponEffectStateKind) continue;
    const uint8_t* record = s->GetRecord();
    // A state of the right kind whose byte 9 is not 1 does not end the search, as a later one in
    // the list may still match.
    if (record != nullptr && record[9] == 1) return record;
  }
  return nullptr;
}

bool HasWeaponEffectState(CActModuleActionBase* action) { return FindWeaponEffectStateRecord(action) != nullptr; }

int32_t WeaponEffectStateEffect(const uint8_t* record) {
  // Bytes 7 and 8 holding 3 and 25 give effect 325.
  return record != nullptr ? 100 * record[7] + record[8] : -1;
}

int32_t WeaponEffectStateNode(const uint8_t* record) {
  // The byte is signed, so 0xFF reads as -1, the same answer as no record.
  return record != nullptr ? static_cast<int8_t>(record[10]) : -1;
}

float WeaponEffectStateScale(const uint8_t* record) {
  return record != nullptr ? static_cast<float>(record[11]) / 100.0f : 1.0f;
}

namespace {

CActDataBase* EffectOwner(CActModuleEffectBase* module) {
  return module != nullptr && module->status != nullptr ? module->status->owner : nullptr;
}

}  // namespace

void PlayWeaponEventEffects(CActModuleEffectBase* ownerEffect, CActModelObjectBase* drawObject) {
  CActDataBase* holder = EffectOwner(ownerEffect);
  if (holder == nullptr || drawObject == nullptr || !holder->GetModel()->IsLoaded()) return;
  GetActorServices().playEventEffectsOnModel(holder->GetStatus()->index, drawObject);
}

void StopOwnerEventEffects(CActModuleEffectBase* ownerEffect) {
  CActDataBase* holder = EffectOwner(ownerEffect);
  if (holder == nullptr) return;
  GetActorServices().stopEventEffectsOfOwner(holder->GetStatus()->index);
}

