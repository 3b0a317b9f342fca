#include "game/actor/action/act_module_action_mirror_clone.h"

#include <algorithm>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMirrorClone::~CActModuleActionMirrorClone() = default;

void SetMirrorClone(CActModuleActionMirrorClone* mirror, uint32_t param, float time) {
  if (mirror == nullptr) return;
  mirror->mirrorParam = param;
  mirror->actionTime = time;
}

void CActModuleActionMirrorClone::Setup() {
  actionTime = 0.0f;
  previousStep = frameStep;
  frameStep = ActorFrameStep();
}

void CActModuleActionMirrorClone::Reset() {
  mirrorParam = 0;
  life = 0.0f;
  storedActionNumber = -1;
  CActModuleActionBase::Reset();
}

void CActModuleActionMirrorClone::AfterTime() {
  // Deferred: group slots, its pairs asked to end, the deletion queue.
  if (life <= 0.0f && status != nullptr && status->owner != nullptr) DeleteActor(status->owner, false, false);
}

void CActModuleActionMirrorClone::AdvanceMotion(CActModuleMotionBase*) {
  actionTime += frameStep;
  if (life > 0.0f) life = std::max(life - frameStep, 0.0f);
}
