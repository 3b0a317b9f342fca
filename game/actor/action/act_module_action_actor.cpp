#include "game/actor/action/act_module_action_actor.h"

#include "engine/core/frame_timer.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_event_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/action/act_module_action_still.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/status/act_module_status_event_object.h"
#include "game/actor/skeleton/actor_motion_handle.h"

namespace {

constexpr int32_t kDemoActorFirst = 300;
constexpr int32_t kDemoActorLast = 449;
constexpr hxgl::S_VECTOR4 kUnitW{0.0f, 0.0f, 0.0f, 1.0f};
// The type of the demo event during which demo actors' cloth takes a
// whole warm-up (1.0) instead of their record's value.
constexpr int32_t kDemoEventTypeFullWarmUp = 7;
constexpr uint32_t kCollisionActorFlag = 0x100;
constexpr int32_t kTurnBone = 9;
// The show notice: the actor index in the low 16 bits, code 1 in the third
// byte.
constexpr uint32_t kPropShownNotice = 0x00010000u;
// The hide request is a pair of kind 1 spawning an object of attack class
// 94 that carries the slot.
constexpr int32_t kPropHideAttackClass = 94;
constexpr int8_t kPropHidePairKind = 1;
// The node of a motion set whose motion a kind-22 demo scripts.
constexpr int32_t kScriptedMotionNode = 5;
// The Status event-control bits the scene's control is mirrored into.
constexpr uint32_t kEventControlBits = 0x40 | kStatusEventControl;
// The frames a scripted motion's end cross-fades back over.
constexpr float kScriptEndFade = 2.0f;

bool IndexInRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Mounts are ready once their animal has a slot; everyone else once the
// character's resources are in without waiting (as a motion node's actor).
bool DemoActorResourcesReady(CActModuleStatusBase* status) {
  if (IsVehicleKind(status->kind)) return FindAssignedCharaRscSlot(status->GetVehicleId());
  return IsCharaRscReadyNoWait(GetCharaRscLoader(), status->GetCharaId(), status->GetCostumeId());
}

// The motion a kind-22 demo plays on a demo actor: node 5 of the motion
// set its weapon type selects in the plain weapon-type row. Not in the
// gallery displays (their rows differ), and not before the actor's
// resources are in.
const ActorMotionData* DemoActorScriptedMotion(CActModuleStatusBase* status) {
  if (status == nullptr || TestActorFlags(kActorModeGallery | kActorModeEditGallery)) return nullptr;
  const int32_t set = GetActorRscIdByType(0, nullptr, status->GetWeaponTypeId(), 0);
  if (!IndexInRange(set, 0, kCharaMotionLastId) || !DemoActorResourcesReady(status)) return nullptr;
  return GetActorServices().motionSetMotion(set, kScriptedMotionNode);
}

}  // namespace

CActModuleActionActor::~CActModuleActionActor() = default;

int32_t CActModuleActionActor::ActorIndex() const { return status != nullptr ? status->index : -1; }

bool CActModuleActionActor::IsDemoActor() const {
  return IndexInRange(ActorIndex(), kDemoActorFirst, kDemoActorLast);
}

bool CActModuleActionActor::IsEventObject() const {
  return IndexInRange(ActorIndex(), kFirstEventObjectIndex, kFirstEventObjectIndex + kEventObjectCount - 1);
}

void CActModuleActionActor::Setup() {
  actionTime = 0.0f;
  clock = 0.0f;
  if (IsDemoActor()) {
    for (int32_t& shown : propShown) shown = -1;
  }
}

// The still-pose actors' rule: characters 0..1199 speak at their officer's
// voice rate.
float CActModuleActionActor::VoiceRate() const { return GetActorVoiceRate(status); }

void CActModuleActionActor::AdvanceTime(float) {
  previousStep = frameStep;
  const float s = GetActorServices().demoEntryStep();
  frameStep = s;
  clockStep = s * VoiceRate();
}

bool CActModuleActionActor::BeginStep() {
  if (status == nullptr) return false;
  if (GetActorServices().isDemoActorUnderEventControl(ActorIndex())) {
    status->SetFlags(kEventControlBits, 0);
  } else {
    status->ClearFlags(kEventControlBits, 0);
  }
  ServeStillRequestWord(this);
  return false;
}

void CActModuleActionActor::Decide(bool) {
  ChooseMotions();
  if (IsDemoActor()) SyncProps();
}

void CActModuleActionActor::ChooseMotions() {
  const ActorServices& services = GetActorServices();
  const int32_t index = ActorIndex();
  const bool inScene = IsDemoActor() || IsEventObject();
  const ActorMotionData* m = inScene ? services.demoActorMotion(index) : nullptr;
  const bool scripted = IsDemoActor() && services.isDemoEntryKind22ForActor(index);
  if (scripted) m = DemoActorScriptedMotion(status);
  if (m != mainMotion) {
    mainMotion = m;
    actionTime = 0.0f;
    actionFlags |= kActorActionMotionChanged;
  }
  // A scripted motion that has played to its end starts over; UpdateMotion
  // of the same frame fades the restart in from the end frame.
  if (scripted && mainMotion != nullptr && mainMotion->data != nullptr) {
    if (GetActionTime() >= MotionLength(mainMotion) / GetBaseFramesPerSecondF()) {
      actionFlags |= kActorActionScriptEnd;
      endFrame = GetActionTime();
      actionTime = 0.0f;
    }
  }
  const ActorMotionData* m2 = IsDemoActor() ? services.demoEntrySecondMotion(index) : nullptr;
  if (m2 != secondMotion) {
    secondMotion = m2;
    clock = 0.0f;
  }
}

void CActModuleActionActor::SyncProps() {
  const ActorServices& services = GetActorServices();
  const int32_t index = ActorIndex();
  // A kind-22 demo takes the props from the attachment record of the
  // actor's motion set, not from the scene's slots; the motion store keeps
  // no attachment lists yet, so such a demo reports no props.
  if (services.isDemoEntryKind22ForActor(index)) return;
  ActorManager* manager = GetActorManager();
  for (int32_t slot = 0; slot < kActorPropSlots; ++slot) {
    const int32_t shown = services.isDemoActorPropShown(index, slot) ? 1 : 0;
    if (shown == propShown[slot]) continue;
    if (shown != 0) {
      // A full notice list drops the notice; the slot counts as reported.
      if (manager != nullptr) {
        AppendActorNotice(&manager->events, status->passLane,
                          kPropShownNotice | (static_cast<uint32_t>(index) & 0xFFFFu));
      }
    } else {
      services.hideDemoActorProp(index, slot);
      PostPropHideRequest(slot);
    }
    propShown[slot] = shown;
  }
}

void CActModuleActionActor::PostPropHideRequest(int32_t slot) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  PairCreateRequest record;
  ResetPairCreateRequest(&record);
  record.ownerHandle = status->owner != nullptr ? MakeActorHandle(status->owner) : kNoActorHandle;
  record.spawnIndex = static_cast<int16_t>(AllocAttackObject(manager, kPropHideAttackClass));
  record.kind = kPropHidePairKind;
  record.spawnKind = static_cast<int8_t>(kPropHideAttackClass);
  record.parameter = static_cast<uint8_t>(slot);
  AppendPairCreateRequest(&manager->pairs, status->passLane, record);
}

void CActModuleActionActor::AdvanceMotion(CActModuleMotionBase* motion) {
  if (IsDemoActor()) {
    const ActorServices& services = GetActorServices();
    const int32_t index = ActorIndex();
    hxgl::S_VECTOR4 head = kUnitW;
    hxgl::S_VECTOR4 angles = kUnitW;
    if (!services.isDemoActorUnderEventControl(index) && model != nullptr) {
      model->GetHeadPosition(&head);
      model->GetHeadAngles(&angles);
    }
    services.setDemoActorHeadPosition(index, head);
    services.setDemoActorHeadAngles(index, angles);
  }
  AdvanceStillMotion(this, motion, clockStep, &clock);
}

void CActModuleActionActor::PositionStageA(CActModulePositionBase* at) {
  if (at == nullptr) return;
  const ActorServices& services = GetActorServices();
  const int32_t index = ActorIndex();
  if (IsDemoActor()) {
    at->Rotation = services.demoActorRotation(index);
  } else if (IsEventObject()) {
    at->Rotation = services.eventObjectRotation(index);
  } else {
    at->Rotation = hxgl::S_VECTOR4{};
  }
}

void CActModuleActionActor::PositionStageC(CActModulePositionBase* at) {
  if (at == nullptr) return;
  const ActorServices& services = GetActorServices();
  const int32_t index = ActorIndex();
  hxgl::S_VECTOR4 p = kUnitW;
  if (IsDemoActor()) {
    p = services.demoActorPosition(index);
  } else if (IsEventObject()) {
    p = services.eventObjectPosition(index);
  }
  at->PreviousPosition = p;
  at->SetMotionPosition(&p);
}

float DemoActorTurnAngle(const hxgl::S_VECTOR4& rotation) {
  hxgl::S_MATRIX44 m;
  hxgl::QuatToMatrix(&m, &rotation);
  hxgl::S_VECTOR4 angles{};
  hxgl::MatrixToEuler(&angles, &m);
  float angle = angles.x - hxgl::kHalfPi;
  if (angle > hxgl::kPi) {
    angle -= hxgl::kTwoPi;
  } else if (angle <= -hxgl::kPi) {
    angle += hxgl::kTwoPi;
  }
  return angle;
}

void CActModuleActionActor::UpdateMotion(CActModuleMotionBase* motion, int32_t mode) {
  if (mode == 1 || motion == nullptr) return;
  if (IsMotionLoaded(mainMotion)) {
    const float time = GetActionTime();
    if (time >= 0.0f) motion->PlayRange(mainMotion, time, -1.0f);
    if (IsDemoActor()) {
      const ActorServices& services = GetActorServices();
      const int32_t index = ActorIndex();
      if ((actionFlags & kActorActionScriptEnd) != 0) {
        motion->boneOpPair = nullptr;
        if (services.isDemoEntryKind22ForActor(index)) {
          motion->PlayRange(mainMotion, endFrame, -1.0f);
          motion->CrossFadeTo(mainMotion, kScriptEndFade, frameStep, time, -1.0f);
        }
      }
      if (services.testDemoEntryActorFlag(index)) {
        motion->SetModelFlag(true);
      } else if (status != nullptr && (status->SecondFlags() & kStatusSecondEditData) != 0 &&
                 (status->FirstFlags() & kStatusOfficer) == 0) {
        motion->SetBodyScaleHeight(true);
      }
      if (!services.isDemoActorUnderEventControl(index)) {
        hxgl::S_VECTOR4 rotation;
        hxgl::S_VECTOR4 translation;
        motion->SampleBone(&rotation, &translation, mainMotion, time, kTurnBone);
        services.setDemoActorTurnAngle(index, DemoActorTurnAngle(rotation));
      }
    }
  }
  if (IsMotionLoaded(secondMotion)) motion->SetSecondMotion(secondMotion, 0.0f, clock);
}

void CActModuleActionActor::UpdateModel(CActModuleModelBase* target) {
  if (target == nullptr) return;
  if (IsDemoActor()) {
    const ActorServices& services = GetActorServices();
    // The demo record's fade value is the warm-up its model's cloth runs
    // through.
    target->SetClothWarmUp(services.demoEventType() == kDemoEventTypeFullWarmUp
                               ? 1.0f
                               : services.demoActorFadeValue(ActorIndex()));
  }
  if ((actionFlags & kActorActionMotionChanged) != 0) target->RequestJiggleReset();
}

void CActModuleActionActor::UpdateCollision(CActModuleCollisionBase* collision) {
  if (collision != nullptr) collision->flags &= ~kCollisionActorFlag;
}
