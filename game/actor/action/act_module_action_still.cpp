/*
 * Replays one pose motion on an actor pinned to the origin and hides or shows that actor on
 * request. The frame step and the voice-scaled clock step are stored first; the chosen motion is
 * then played at actionTime, and stepping it gives the actionTime for the next play. A show takes
 * two stages linked by kStillShowPending: serving the request word lifts some status flags, and
 * the motion bookkeeping lifts the rest. The request and bookkeeping parts are free functions that
 * work on a base action, so they use no field of this class directly.
 */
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
  // The unsigned compare also sends negative parameters to the default rate: -1 becomes
  // 4294967295, which is far above 1200.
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
  // The motion is looked up on each call but compared by pointer, so an unchanged record keeps its
  // actionTime and the pose is not restarted.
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

void ServeStillRequestWord(CActModuleActionBase* action) {
  CActModuleStatusBase* status = action->status;
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr || status->index < 0 || status->index >= kActorSlotCount) return;
  // A reference into the manager's table, so clearing a served bit below also removes the request
  // there.
  uint16_t& word = manager->holdFlags[status->index];
  if (word == 0) return;
  if ((word & kStillRequestHide) != 0) {
    status->SetFlags(kStatusInactiveSet, 0);
    word = static_cast<uint16_t>(word & ~kStillRequestHide);
  }
  // Tested after the hide, so with both bits set the show sees the flags the hide has just
  // written. For an actor that is not hidden the request is dropped without leaving a pending
  // show.
  if ((word & kStillRequestShow) != 0) {
    if ((status->FirstFlags() & kStatusHidden) != 0) {
      status->ClearFlags(kStillShowFlags, 0);
      action->actionFlags |= kStillShowPending;
    }
    word = static_cast<uint16_t>(word & ~kStillRequestShow);
  }
}

void AdvanceStillMotion(CActModuleActionBase* action, CActModuleMotionBase* motion, float clockStep,
                        float* clock) {
  // Without a motion nothing below runs, so a pending show stays pending until a call that has
  // one.
  if (motion == nullptr) return;
  const float step = action->frameStep;
  if (motion->Step(step)) action->actionFlags |= kStillMotionEnded;
  action->actionTime = motion->GetFrame(true);
  // Saturates at the limit: with a step of 2 and a total 1 below the limit, limit - 2 is not above
  // the total, so the total becomes the limit.
  action->totalTime =
      kActorClockLimit - step > action->totalTime ? action->totalTime + step : kActorClockLimit;
  if (clockStep != -1.0f) *clock += clockStep;
  if (!motion->IsCrossFading()) action->actionFlags &= ~kStillFading;
  action->actionFlags &= ~kStillMainEnded;
  if ((action->actionFlags & kStillShowPending) != 0) {
    if (action->status != nullptr) action->status->ClearFlags(kStatusInactiveSet, 0);
    action->actionFlags &= ~kStillShowPending;
  }
}

bool CActModuleActionStill::BeginStep() {
  ServeStillRequestWord(this);
  return false;
}

void CActModuleActionStill::AdvanceMotion(CActModuleMotionBase* motion) {
  AdvanceStillMotion(this, motion, clockStep, &clock);
}

void CActModuleActionStill::PositionStageA(CActModulePositionBase* at) {
  if (at != nullptr) at->Rotation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

void CActModuleActionStill::PositionStageC(CActModulePositionBase* at) {
  if (at == nullptr) return;
  hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  // The previous position gets the same point, so the difference between the two is no movement.
  at->PreviousPosition = origin;
  at->SetMotionPosition(&origin);
}

void CActModuleActionStill::UpdateMotion(CActModuleMotionBase* motion, int32_t mode) {
  if (mode == 1 || motion == nullptr) return;
  // Each motion runs on its own time: the main one on actionTime, the second on the voice-scaled
  // clock.
  if (IsMotionLoaded(mainMotion)) motion->Play(mainMotion, GetActionTime(), false);
  if (IsMotionLoaded(secondMotion)) motion->SetSecondMotion(secondMotion, 0.0f, clock);
}

void CActModuleActionStill::UpdateModel(CActModuleModelBase* target) {
  if (target != nullptr && (actionFlags & kStillMotionChanged) != 0) target->RequestJiggleReset();
}

void CActModuleActionStill::UpdateCollision(CActModuleCollisionBase* collision) {
  if (collision != nullptr) collision->flags &= ~kStillCollisionActorFlag;
}
