#include "game/actor/effect/act_module_effect_vehicle.h"

#include <algorithm>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/effect_entry_kinds.h"
#include "game/actor/effect/motion_effect_events.h"
#include "game/actor/effect/water_effects.h"

namespace {

constexpr int32_t kKindMountMarker = 50;
constexpr int32_t kPlayerCount = 2;

// Whether player `player`'s behaviour has the actor of `index` as its
// mount target: ready for a special mount, or on one of its mount sides.
bool PlayerTargetsMount(int32_t player, int32_t index) {
  CActDataBase* actor = PlayerActor(player);
  if (actor == nullptr) return false;
  CActModuleBehaviorBase* behaviour = actor->GetBehavior();
  if (behaviour->GetMountTarget() != index) return false;
  return behaviour->IsSpecialMountReady() || MountSideReady(behaviour, actor->GetAction());
}

}  // namespace

bool VehicleAlwaysSlotEffect(int32_t id) {
  static constexpr int32_t kIds[] = {55, 62, 68, 81, 82, 161, 263, 1394, 1399};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectVehicle::~CActModuleEffectVehicle() = default;

void CActModuleEffectVehicle::Stop() {
  const bool ended = StopEndsOwnEffects();
  CActModuleEffectBase::Stop();
  // The base stopped every entry the actor keys, the slot's among them: a
  // handle kept past that would name a manager entry that may be reused,
  // and a second stop by it could end another actor's entry. Where the
  // base leaves the actor's effects running (the gallery), the slot keeps
  // its entry so the slot step still fades and releases it.
  if (ended) slot.Clear();
}

void CActModuleEffectVehicle::Update() { StepVehicle(true); }

bool CActModuleEffectVehicle::StepVehicle(bool playEvents) {
  if (status == nullptr || status->owner == nullptr) return false;
  const bool shown = status->owner->GetModel()->IsDrawRequested();
  StepMountMarker(shown);
  if (!shown) {
    // Hidden: the slot goes, always for the slot-path effects, and every
    // entry the actor keys stops; so do the running marks, or showing it
    // again would not start their entries anew.
    if (!slot.IsFree()) {
      const bool always = VehicleAlwaysSlotEffect(static_cast<int32_t>(EffectHandleId(slot.effect)));
      ReleaseEffectSlot(&slot, 0, always);
    }
    if (status->index >= 0) GetActorServices().stopActionEffectsOfKey(status->index);
    effectFlags = 0;
    return false;
  }
  const WaterStates water = MirrorWaterStates(this, &effectFlags);
  UpdateAttachedEffects(water.mode, water.leftWater);
  if (playEvents) {
    MotionEffectEventRules rules;
    rules.alwaysSlot = &VehicleAlwaysSlotEffect;
    ActorEffectSlot* one = &slot;
    PlayMotionEffectEvents(this, std::span<ActorEffectSlot>(one, 1), rules);
    StepEffectSlots(this, std::span<ActorEffectSlot>(one, 1));
  }
  return true;
}

void CActModuleEffectVehicle::StepMountMarker(bool shown) {
  bool targeted = false;
  for (int32_t player = 0; player < kPlayerCount && !targeted; ++player) {
    targeted = PlayerTargetsMount(player, status->index);
  }
  // One marker however many players target the mount; a hidden mount
  // starts none (its entries are stopped below).
  if (targeted && shown) {
    if ((effectFlags & kVehicleMountMarker) != 0) return;
    const float r = std::max(status->GetHitRadius(), status->GetHitSubRadius()) / 50.0f;
    ActionEffectRequest request = ActorEffectRequest(this);
    request.scale = r;
    StartEffectKind(this, &effectFlags, kVehicleMountMarker, kKindMountMarker, request);
  } else if (!targeted) {
    StopEffectKind(this, &effectFlags, kVehicleMountMarker, kKindMountMarker);
  }
}

ActorEffectSlot* CActModuleEffectVehicle::FindFreeEffectSlot() { return slot.IsFree() ? &slot : nullptr; }

void CActModuleEffectVehicle::UpdateAttachedEffects(int32_t mode, bool leftWater) {
  UpdateWaterEffects(this, &waterHeight, WaterStates{mode, leftWater});
}
