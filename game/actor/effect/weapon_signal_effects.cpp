/*
 * Plays a holder's signal events on the weapon it holds. Each recorded event index is resolved
 * against the holder's motion into a request and a slot template; an end event then updates the
 * slot its keys name, and other events open slots in the weapon's effect module. The slot step
 * comes last and spares slots marked as started in the same call. Weapon type and motion id in the
 * slots are the holder's, so the step has to be given the holder's module too.
 */
#include "game/actor/effect/weapon_signal_effects.h"

#include <span>

#include "engine/core/math/matrix_product.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/act_module_effect_human.h"
#include "game/actor/effect/act_module_effect_weapon.h"
#include "game/actor/effect/motion_effect_events.h"
#include "game/actor/pairs/weapon_pair_effects.h"

namespace {

// Inclusive: indices 0 to 24, so at most 25 recorded events are handled per call.
constexpr int32_t kLastWeaponSignalIndex = 24;
constexpr int32_t kLastWeaponNode = 109;
constexpr uint8_t kWeaponNoSide = 255;
// The trail effects an element replaces.
constexpr int32_t kElementTrailA = 13;
constexpr int32_t kElementTrailB = 23;
// The key search answers an index below its slot count, or that count for
// none: it must be the module's own.
static_assert(kWeaponEffectSlotCount == kWeaponEffectModuleSlots);

CActDataBase* WeaponModuleActor(CActModuleEffectBase* module) {
  return module != nullptr && module->status != nullptr ? module->status->owner : nullptr;
}

// Both keys must be set; an event with only one of them is handled as an ordinary start.
bool HasWeaponEndKeys(const WeaponSignalRequest& request) {
  return request.endKeyA != kEffectSlotNoKey && request.endKeyB != kEffectSlotNoKey;
}

void OpenWeaponSlot(CActModuleEffectWeapon* weapon, const ActorEffectSlot& slotTemplate, int32_t effect,
              const WeaponSignalRequest& request) {
  ActorEffectSlot* slot = weapon->FindFreeEffectSlot();
  if (slot == nullptr) return;  // no free slot: the effect is skipped
  // The template goes in before the start, which then adds the handle or empties the slot.
  CopyEffectSlot(slot, &slotTemplate);
  StartWeaponSlotEffect(weapon, effect, slot, request, 1.0f);
  // Set after the start, since that may clear the slot. The mark keeps the slot step of the same
  // frame from ageing or releasing the new entry.
  slot->started = 1;
}

}  // namespace

bool ResolveWeaponSignalEvent(int32_t index, CActModuleEffectBase* ownerEffect, WeaponSignalRequest* request,
                              ActorEffectSlot* slotTemplate, int32_t attribute) {
  CActDataBase* owner = WeaponModuleActor(ownerEffect);
  if (owner == nullptr || request == nullptr || slotTemplate == nullptr || index < 0) return false;
  if (!owner->GetModel()->IsLoaded()) return false;
  MotionEffectEventSource source;
  if (!GetMotionEffectEventSource(owner, &source)) return false;
  MotionEffectEvent event;
  if (!ReadMotionEffectEvent(source.events, static_cast<uint32_t>(index), &event)) return false;
  if (event.kind != attribute) return false;
  const MotionEffectWindow window = MakeMotionEffectWindow(source.frame, source.step, source.flags);
  // The window is half open: with t 10 and s 1, an event starting at frame 10 is due and one at 11
  // is not.
  if (!IsInEffectWindow(window, static_cast<float>(event.startFrame))) return false;

  // Nothing below returns false, so the outputs are written only for an event that is due. Keep
  // new checks above this point.
  request->effect = GetActorServices().remapEffectId(event.effect);
  MotionEffectEventLocalMatrix(event, &request->placement);
  // The caller reuses one request for all its events; without this reset, the second effect of an
  // earlier element pair would play again with a later event.
  request->secondEffect = -1;
  // An attack that carries an element turns the plain trails into that
  // element's pair; the pick steps the shared seed even for other effects.
  CActModuleActionBase* action = owner->GetAction();
  // Byte 1 takes precedence and byte 0 is the fallback; the attack has no element only when both
  // are 0.
  const uint8_t element = action->elementBytes[1] != 0 ? action->elementBytes[1] : action->elementBytes[0];
  if (element != 0) {
    const int32_t type = PickRandomSetBit(element);
    if (request->effect == kElementTrailA || request->effect == kElementTrailB) {
      GetActorServices().elementEffectPair(type, &request->effect, &request->secondEffect);
    }
  }
  request->node = event.node;
  request->eventKind = event.kind;
  // End frame 40 at motion frame 28.5 leaves 11.5 frames, which the slot step then counts down.
  const float remaining = static_cast<float>(event.endFrame) - source.frame;
  // Weapon type and motion id come from the holder, because the slot step compares them with the
  // holder's current ones to notice a change.
  slotTemplate->weaponType = owner->GetStatus()->GetWeaponTypeId();
  slotTemplate->motionId = owner->GetAction()->GetNodeId();
  slotTemplate->fade = MotionEffectEventFade(event);
  slotTemplate->pairKeyA = event.pairKeyA;
  slotTemplate->pairKeyB = event.pairKeyB;
  slotTemplate->remaining = remaining;
  // Other event types leave the end keys as they were, so whoever reuses a request must reset them
  // before calling.
  if (event.type == kEffectEventEnd) {
    request->endKeyA = event.endKeyA;
    request->endKeyB = event.endKeyB;
    request->remaining = remaining;
  }
  return true;
}

void StartWeaponSlotEffect(CActModuleEffectBase* weaponEffect, int32_t effect, ActorEffectSlot* slot,
                           const WeaponSignalRequest& request, float scale) {
  CActDataBase* weapon = WeaponModuleActor(weaponEffect);
  if (weapon == nullptr || slot == nullptr) return;
  const int32_t attribute = weapon->GetStatus()->GetModelAttribute();
  if (attribute > kLastWeaponNode || attribute != request.eventKind) return;
  const ActorServices& services = GetActorServices();
  CActModuleModelBase* model = weapon->GetModel();
  ActionEffectRequest start;
  start.ownerKey = weapon->GetStatus()->index;
  start.side = kWeaponNoSide;
  start.scale = 1.0f;
  // A free effect doesn't follow the model, so its placement is multiplied out with the node's
  // matrix here. No handle is kept, and the slot is emptied for the next effect.
  if (services.isEffectRootLoaded(effect)) {
    hxgl::MatrixProduct(&start.placement, &request.placement, model->GetNodeMatrix(request.node));
    services.requestActionEffect(&start, effect, -1);
    slot->Clear();
    return;
  }
  start.drawObject = model->GetModelObject();
  // The placement stays relative to the node, because the node is passed along with the request.
  // Only this attached path uses the `scale` argument; the free one keeps 1.0.
  start.placement = request.placement;
  start.scale = scale;
  uint32_t* handle = services.requestActionEffect(&start, effect, request.node);
  // Only the low 16 bits count: a handle value of 0x00030A79 has id 2681 and is live, 0x00030A7A
  // has 2682 and is dead.
  if (handle == nullptr || EffectHandleId(handle) > kLastLiveEffectId) {
    slot->Clear();
    return;
  }
  slot->effect = handle;
}

void StepWeaponSignalEffects(CActDataBase* holder, CActDataBase* weapon) {
  if (holder == nullptr || weapon == nullptr) return;
  auto* holderEffect = dynamic_cast<CActModuleEffectHuman*>(holder->GetEffect());
  auto* weaponEffect = dynamic_cast<CActModuleEffectWeapon*>(weapon->GetEffect());
  if (holderEffect == nullptr || weaponEffect == nullptr) return;
  const int32_t attribute = weapon->GetStatus()->GetModelAttribute();
  WeaponSignalRequest request;
  ActorEffectSlot slotTemplate;
  const int32_t count = holderEffect->CountSignalEvents();
  for (int32_t i = 0; i < count && i <= kLastWeaponSignalIndex; ++i) {
    const int32_t v = holderEffect->GetSignalEvent(i);
    // A negative entry ends the list, even below the count.
    if (v < 0) break;
    // An end event's keys belong to that event: a later event of the same
    // frame that is no end event must open its own slot.
    request.endKeyA = kEffectSlotNoKey;
    request.endKeyB = kEffectSlotNoKey;
    if (!ResolveWeaponSignalEvent(v, holderEffect, &request, &slotTemplate, attribute)) continue;
    if (HasWeaponEndKeys(request)) {
      const int32_t k = FindEffectSlotByKeys(request.endKeyA, request.endKeyB, weaponEffect->slots);
      if (k < kWeaponEffectSlotCount) {
        ActorEffectSlot& slot = weaponEffect->slots[k];
        // The slot isn't released here. It takes over the end event's fade and remaining time, and
        // a later slot step releases it when that time has run out.
        slot.weaponType = slotTemplate.weaponType;
        slot.motionId = slotTemplate.motionId;
        slot.fade = slotTemplate.fade;
        slot.remaining = request.remaining;
        slot.started = 1;
      }
      // An end event opens no slot, even when no slot has its keys.
      continue;
    }
    OpenWeaponSlot(weaponEffect, slotTemplate, request.effect, request);
    // The second effect of an element pair gets a slot of its own from the same template, so both
    // run for the same time; if only one slot is free, the first effect takes it.
    if (request.secondEffect >= 0 && request.secondEffect <= kLastEffectNumber) {
      OpenWeaponSlot(weaponEffect, slotTemplate, request.secondEffect, request);
    }
  }
  // Runs even when no event fired, so that open slots keep ageing.
  StepEffectSlots(holderEffect, weaponEffect->slots);
}

void InstallWeaponSignalEffectServices(ActorServices* services) {
  if (services == nullptr) return;
  services->stepWeaponSignalEffects = &StepWeaponSignalEffects;
}
