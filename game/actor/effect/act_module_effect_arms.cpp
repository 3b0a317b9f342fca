#include "game/actor/effect/act_module_effect_arms.h"

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/behaviour/act_module_behavior_arms.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/effect_entry_kinds.h"
#include "game/actor/effect/motion_effect_events.h"

namespace {

constexpr int32_t kKindGroundMarker = 55;
constexpr int32_t kKindAirMarker = 56;
constexpr int32_t kKindBeam = 58;
constexpr int32_t kBeamCharaType = 196;
constexpr int32_t kStateMoving = 12;
constexpr int32_t kStateMovingAlt = 34;
constexpr int32_t kLastActionSound = 838;
// The beam sits 30 up and 1,000 behind the arms' origin, turned with it.
constexpr hxgl::S_VECTOR4 kBeamOffset{0.0f, 30.0f, -1000.0f, 1.0f};
// The sound model 125 plays all the time.
constexpr int32_t kArmsSoundModel125 = 571;

}  // namespace

int32_t ArmsMovementSound(int32_t modelId, bool moving, bool aimMoved) {
  switch (modelId) {
    case 123:
      return aimMoved ? 559 : -1;
    case 126:
      return aimMoved ? 568 : -1;
    case 125:
      return kArmsSoundModel125;
    case 132:
    case 136:
      return moving ? 580 : -1;
    case 124:
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 133:
    case 134:
    case 135:
      return moving ? 563 : -1;
    default:
      return -1;
  }
}

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectArms::~CActModuleEffectArms() = default;

void CActModuleEffectArms::Stop() {
  const bool ended = StopEndsOwnEffects();
  CActModuleEffectVehicle::Stop();
  // As the vehicle's slot: the base's stop ended the entries, so the
  // handles only go.
  if (ended) {
    for (ActorEffectSlot& armsSlot : armsSlots) armsSlot.Clear();
  }
  if (soundId != -1) GetActorServices().stopLoopingSound(soundHandle);
  soundId = -1;
  soundHandle = 0;
}

void CActModuleEffectArms::Update() {
  // The events play once, into the arms' own slots: the vehicle's pass
  // would request every one-shot a second time. The vehicle's rule that
  // sends some effects to a slot whatever the effect root holds goes with
  // them.
  const bool shown = StepVehicle(false);
  if (status == nullptr || status->owner == nullptr) return;
  if (shown) {
    StepAimMarker();
    StepBeam();
    MotionEffectEventRules rules;
    rules.alwaysSlot = &VehicleAlwaysSlotEffect;
    PlayMotionEffectEvents(this, armsSlots, rules);
    StepEffectSlots(this, armsSlots);
  } else if (status->index >= 0) {
    // The vehicle's step stopped every entry the actor keys: the slots'
    // handles name nothing now.
    for (ActorEffectSlot& armsSlot : armsSlots) armsSlot.Clear();
  } else {
    // Without a key nothing was stopped: each slot stops its own entry.
    for (ActorEffectSlot& armsSlot : armsSlots) ReleaseEffectSlot(&armsSlot, 0);
  }
  StepMovementSound();
}

void CActModuleEffectArms::StepAimMarker() {
  auto* behaviour = dynamic_cast<CActModuleBehaviorArms*>(status->owner->GetBehavior());
  const int32_t mode = behaviour != nullptr ? behaviour->aimMode : ARMS_AIM_NONE;
  bool onGround = false;
  if (mode == ARMS_AIM_ANGLE_MOVE || mode == ARMS_AIM_ANGLE_SECOND) {
    onGround = false;
  } else if (mode == ARMS_AIM_RANGE_MOVE || mode == ARMS_AIM_RANGE_SECOND) {
    onGround = behaviour->aimOnGround != 0;
  } else {
    StopEffectKind(this, &effectFlags, kArmsGroundMarker, kKindGroundMarker);
    StopEffectKind(this, &effectFlags, kArmsAirMarker, kKindAirMarker);
    return;
  }
  const int32_t kind = onGround ? kKindGroundMarker : kKindAirMarker;
  const uint32_t bit = onGround ? kArmsGroundMarker : kArmsAirMarker;
  const int32_t otherKind = onGround ? kKindAirMarker : kKindGroundMarker;
  const uint32_t otherBit = onGround ? kArmsAirMarker : kArmsGroundMarker;

  ActionEffectRequest request = ActorEffectRequest(this);
  const hxgl::S_VECTOR4 target = behaviour->GetAimTarget();
  request.placement.m[3][0] = target.x;
  request.placement.m[3][1] = target.y;
  request.placement.m[3][2] = target.z;
  if ((effectFlags & bit) != 0) {
    GetActorServices().moveActionEffectKindOfKey(status->index, kind, &request.placement);
  } else if ((effectFlags & otherBit) != 0) {
    // The other marker goes this frame; the new one starts the next.
    StopEffectKind(this, &effectFlags, otherBit, otherKind);
  } else {
    StartEffectKind(this, &effectFlags, bit, kind, request);
  }
}

void CActModuleEffectArms::StepBeam() {
  if (status->GetCharaTypeId() != kBeamCharaType) return;
  CActModulePositionBase* position = status->owner->GetPosition();
  const hxgl::S_VECTOR4 facing{0.0f, position->Rotation.y, 0.0f, 0.0f};
  hxgl::S_MATRIX44 turn;
  hxgl::MatrixFromEulerPosUnscaled(&turn, &position->Position, &facing);
  ActionEffectRequest request = ActorEffectRequest(this);
  hxgl::S_VECTOR4 at;
  hxgl::Vec3TransformCoord(&at, &turn, &kBeamOffset);
  request.placement = turn;
  request.placement.m[3][0] = at.x;
  request.placement.m[3][1] = at.y;
  request.placement.m[3][2] = at.z;
  if ((effectFlags & kArmsBeam) == 0) {
    StartEffectKind(this, &effectFlags, kArmsBeam, kKindBeam, request);
  } else {
    GetActorServices().moveActionEffectKindOfKey(status->index, kKindBeam, &request.placement);
  }
}

void CActModuleEffectArms::StepMovementSound() {
  const ActorServices& services = GetActorServices();
  CActDataBase* actor = status->owner;
  auto* behaviour = dynamic_cast<CActModuleBehaviorArms*>(actor->GetBehavior());
  const bool aimMoved = behaviour != nullptr && behaviour->aimMoved != 0;
  CActModuleActionBase* action = actor->GetAction();
  const bool moving = action->TestActionState(kStateMoving) || action->TestActionState(kStateMovingAlt);
  const int32_t sound = ArmsMovementSound(status->GetModelId(), moving, aimMoved);

  // A player riding the arms hears the sound as its own.
  CActDataBase* rider = status->GetRider();
  const CActModuleStatusBase* riderStatus = rider != nullptr ? rider->GetStatus() : nullptr;
  const bool playerRides = riderStatus != nullptr && EffectPlayerSlot(riderStatus) >= 0;
  const hxgl::S_VECTOR4* at = &actor->GetPosition()->Position;
  if (sound == soundId) {
    if (soundId != -1 && !playerRides) services.moveSound(soundHandle, at);
    return;
  }
  if (soundId != -1) services.stopLoopingSound(soundHandle);
  soundHandle = 0;
  if (sound >= 0 && sound <= kLastActionSound) {
    soundHandle = services.startActionSe(sound, at, playerRides ? riderStatus->index : status->index);
  }
  soundId = sound;
}

ActorEffectSlot* CActModuleEffectArms::FindFreeEffectSlot() { return FirstFreeEffectSlot(armsSlots); }
