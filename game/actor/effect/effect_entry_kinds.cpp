/*
 * Starts and stops continuous effects by entry kind, using one bit in the caller's flag word as
 * the record of what runs. KeepEffectKind picks start or stop from a condition, and both act only
 * when the bit has to change. ActorEffectRequest builds the placement and owner key for a start;
 * the stop finds the entry again by that same key and the kind, so both take the key from KeyOf.
 */
#include "game/actor/effect/effect_entry_kinds.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"

namespace {

// Stands in for the side of an actor without a player slot, since the request's side is an
// unsigned byte and cannot hold -1.
constexpr uint8_t kNoSide = 255;
constexpr int32_t kStateWading = 0;
constexpr int32_t kStateClimbBlocked = 2;

int32_t KeyOf(const CActModuleEffectBase* module) {
  return module->status != nullptr ? module->status->index : -1;
}

}  // namespace

int32_t EffectPlayerSlot(const CActModuleStatusBase* status) {
  return status != nullptr ? status->PlayerSlotFromFlags() : -1;
}

CActDataBase* PlayerActor(int32_t player) {
  ActorBattlePlayerRecord record;
  if (!GetActorServices().battlePlayerRecord(player, &record)) return nullptr;
  return ActorAtIndex(GetActorManager(), record.actor);
}

// States 0 and 2 rule out mounting before the sides are looked at; after that one matching side is
// enough.
bool MountSideReady(CActModuleBehaviorBase* behaviour, CActModuleActionBase* action) {
  if (action->TestActionState(kStateWading) || action->TestActionState(kStateClimbBlocked)) return false;
  return behaviour->IsPlainMountSide() || behaviour->IsTypeBMountSide() || behaviour->IsTypeAMountSide();
}

ActionEffectRequest ActorEffectRequest(const CActModuleEffectBase* module) {
  ActionEffectRequest request;
  request.ownerKey = KeyOf(module);
  request.scale = 1.0f;
  request.attach = 1;
  const int32_t slot = EffectPlayerSlot(module->status);
  request.side = slot >= 0 ? static_cast<uint8_t>(slot) : kNoSide;
  CActDataBase* actor = module->status != nullptr ? module->status->owner : nullptr;
  // Without an owner there is no position or model to read, so the request is placed at the world
  // origin and returned before the draw object is set.
  if (actor == nullptr) {
    const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    hxgl::MatrixTranslation(&request.placement, &origin);
    return request;
  }
  CActModulePositionBase* position = actor->GetPosition();
  hxgl::MatrixFromEulerPosUnscaled(&request.placement, &position->Position, &position->Rotation);
  request.drawObject = actor->GetModel()->GetDrawModelObject();
  return request;
}

void StartEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind,
                     const ActionEffectRequest& request, int32_t bone) {
  if ((*flags & bit) != 0) return;
  PlayKind(module, kind, request, bone);
  *flags |= bit;
}

void StartEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind) {
  if ((*flags & bit) != 0) return;
  // The overload called here tests the bit again and sets it; the test above only saves building
  // the request.
  StartEffectKind(module, flags, bit, kind, ActorEffectRequest(module));
}

void StopEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind, int32_t fade) {
  // With the bit clear no stop is sent, so calling this each frame while the condition is off
  // costs nothing.
  if ((*flags & bit) == 0) return;
  GetActorServices().stopActionEffectKindOfKey(KeyOf(module), kind, fade);
  *flags &= ~bit;
}

void KeepEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind, bool on,
                    int32_t fade) {
  if (on) {
    StartEffectKind(module, flags, bit, kind);
  } else {
    StopEffectKind(module, flags, bit, kind, fade);
  }
}

void PlayKind(const CActModuleEffectBase*, int32_t kind, const ActionEffectRequest& request, int32_t bone) {
  // The request carries the owner key; a free effect names no bone.
  if (request.drawObject == nullptr) bone = -1;
  GetActorServices().requestActionEffectKind(kind, &request, bone);
}
