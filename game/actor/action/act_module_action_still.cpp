#include "game/actor/action/act_module_action_still.h"

#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/skeleton/actor_motion_handle.h"

namespace {

constexpr uint16_t kStillRequestHide = 0x1;
constexpr uint16_t kStillRequestShow = 0x2;
// Hidden, no finish step and time frozen: what a show clears at once; the
// display bits of kStatusInactiveSet wait for the end of the frame.
constexpr uint32_t kStillShowFlags = 0x18200;
constexpr uint32_t kStillCollisionActorFlag = 0x100;
constexpr uint32_t kStillVoicedCharacterLimit = 1200;

}  // namespace

float GetActorVoiceRate(CActModuleStatusBase* status) {
  if (status == nullptr) return 1.0f;
  if (static_cast<uint32_t>(status->GetSpawnParam()) >= kStillVoicedCharacterLimit) return 1.0f;
  return GetActorServices().officerVoiceRate(status->index);
}

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionStill::~CActModuleActionStill() = default;

void CActModuleActionStill::Setup() {
  actionTime = 0.0f;
  clock = 0.0f;
}

void CActModuleActionStill::AdvanceTime(float dt) {
  previousStep = frameStep;
  frameStep = dt;
  clockStep = dt * GetActorVoiceRate(status);
}

void CActModuleActionStill::Decide(bool) {
  const ActorMotionData* m = GetActorServices().motionSetMotion(kStillPoseMotionSet, kStillPoseMotionId);
  if (m != mainMotion) {
    mainMotion = m;
    actionTime = 0.0f;
    actionFlags |= kStillMotionChanged;
  }
  if (secondMotion != nullptr) {
    secondMotion = nullptr;
    clock = 0.0f;
  }
}

bool CActModuleActionStill::BeginStep() {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr || status->index < 0 || status->index >= kActorSlotCount) return false;
  uint16_t& word = manager->holdFlags[status->index];
  if (word == 0) return false;
  if ((word & kStillRequestHide) != 0) {
    status->SetFlags(kStatusInactiveSet, 0);
    word = static_cast<uint16_t>(word & ~kStillRequestHide);
  }
  if ((word & kStillRequestShow) != 0) {
    if ((status->FirstFlags() & kStatusHidden) != 0) {
      status->ClearFlags(kStillShowFlags, 0);
      actionFlags |= kStillShowPending;
    }
    word = static_cast<uint16_t>(word & ~kStillRequestShow);
  }
  return false;
}

void CActModuleActionStill::AdvanceMotion(CActModuleMotionBase* motion) {
  if (motion == nullptr) return;
  if (motion->Step(frameStep)) actionFlags |= kStillMotionEnded;
  actionTime = motion->GetFrame(true);
  totalTime = kActorClockLimit - frameStep > totalTime ? totalTime + frameStep : kActorClockLimit;
  if (clockStep != -1.0f) clock += clockStep;
  if (!motion->IsCrossFading()) actionFlags &= ~kStillFading;
  actionFlags &= ~kStillMainEnded;
  if ((actionFlags & kStillShowPending) != 0) {
    if (status != nullptr) status->ClearFlags(kStatusInactiveSet, 0);
    actionFlags &= ~kStillShowPending;
  }
}

void CActModuleActionStill::PositionStageA(CActModulePositionBase* at) {
  if (at != nullptr) at->Rotation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

void CActModuleActionStill::PositionStageC(CActModulePositionBase* at) {
  if (at == nullptr) return;
  hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  at->PreviousPosition = origin;
  at->SetMotionPosition(&origin);
}

void CActModuleActionStill::UpdateMotion(CActModuleMotionBase* motion, int32_t mode) {
  if (mode == 1 || motion == nullptr) return;
  if (IsMotionLoaded(mainMotion)) motion->Play(mainMotion, GetActionTime(), false);
  if (IsMotionLoaded(secondMotion)) motion->SetSecondMotion(secondMotion, 0.0f, clock);
}

void CActModuleActionStill::UpdateModel(CActModuleModelBase* target) {
  if (target != nullptr && (actionFlags & kStillMotionChanged) != 0) target->RequestJiggleReset();
}

void CActModuleActionStill::UpdateCollision(CActModuleCollisionBase* collision) {
  if (collision != nullptr) collision->flags &= ~kStillCollisionActorFlag;
}
