#include "game/actor/action/act_module_action_fade.h"

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_removal.h"

namespace {

void SetTint(float* tint, float alpha) {
  tint[0] = 1.0f;
  tint[1] = 1.0f;
  tint[2] = 1.0f;
  tint[3] = alpha;
}

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionFade::~CActModuleActionFade() = default;

void CActModuleActionFade::Setup() { fadeTime = kFadeDuration; }

void CActModuleActionFade::Reset() {
  fadeTime = 0.0f;
  SetTint(tintA, 1.0f);
  SetTint(tintB, 1.0f);
}

void CActModuleActionFade::AdvanceTime(float dt) {
  previousStep = frameStep;
  frameStep = dt;
}

void CActModuleActionFade::Decide(bool) {
  const float alpha = fadeTime / kFadeDuration;
  SetTint(tintA, alpha);
  SetTint(tintB, alpha);
}

void CActModuleActionFade::AfterTime() {
  if (fadeTime > 0.0f) return;
  // Deferred, as every removal inside the action pass: the group slot, the
  // lane's removal request for its pairs, then the deletion queue.
  if (status != nullptr && status->owner != nullptr) DeleteActor(status->owner, false, false);
}

void CActModuleActionFade::AdvanceMotion(CActModuleMotionBase*) {
  if (fadeTime <= 0.0f) return;
  fadeTime -= frameStep;
  if (fadeTime <= 0.0f) fadeTime = 0.0f;
}

const float* CActModuleActionFade::GetTint(int32_t index) { return index == 1 ? tintB : tintA; }
