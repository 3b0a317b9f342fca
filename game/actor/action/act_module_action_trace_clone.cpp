/*
 * Runs the life of an after-image: a hidden wait, a fade, then removal. BeginTrace loads the
 * timers, and AdvanceMotion spends them one frame step at a time and drives the status flags that
 * hide the actor. UpdateMotion replays the node's motion, while the tint follows the same fade
 * timer. A trace record must be in place before BeginTrace for the clone to start hidden without a
 * delay, and it makes AdvanceMotion skip the delay.
 */
#include "game/actor/action/act_module_action_trace_clone.h"

#include <algorithm>
#include <cmath>

#include "game/actor/action/mot_node_records.h"
#include "game/actor/action/mot_node_state_tints.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionTraceClone::~CActModuleActionTraceClone() = default;

void BeginTrace(CActModuleActionTraceClone* trace, uint32_t motionId, float time, float appearDelay,
                float fadeDuration) {
  if (trace == nullptr) return;
  trace->motionId = motionId;
  trace->actionTime = time;
  if ((appearDelay > 0.0f || trace->traceRecord != nullptr) && trace->status != nullptr) {
    trace->status->SetFlags(kCloneHiddenFlags, 0);
  }
  trace->appearDelay = appearDelay;
  trace->fadeDuration = fadeDuration;
  trace->fadeLeft = fadeDuration;
  // kTraceFrozen is left as it was, so a frozen trace stays frozen through a restart.
  trace->actionFlags &= ~(kTraceLoop | kTraceHold);
}

namespace {

// The clone leaves play the deferred way: group slots, its pairs asked to
// end, the deletion queue.
void RemoveClone(CActModuleStatusBase* status) {
  if (status != nullptr && status->owner != nullptr) DeleteActor(status->owner, false, false);
}

void ShowClone(CActModuleStatusBase* status, bool shown) {
  if (status == nullptr) return;
  if (shown) {
    status->ClearFlags(kCloneHiddenFlags, 0);
  } else {
    status->SetFlags(kCloneHiddenFlags, 0);
  }
}

// Whether a blink (a multiple k x interval, k >= 1, within the fade) falls
// in [elapsed, elapsed + step).
bool BlinksIn(float interval, float elapsed, float step, float fade) {
  // Rejects a zero interval before the division below; a zero blink byte or a zero step gives one.
  if (!(interval > 0.0f)) return false;
  // With interval 3, step 1 and fade 10, elapsed 3 gives a blink at 3, inside [3, 4); elapsed 4
  // gives 6, outside [4, 5). The minimum of 1 keeps elapsed 0 from blinking.
  const float k = std::max(1.0f, std::ceil(elapsed / interval));
  const float at = k * interval;
  return at < elapsed + step && at <= fade;
}

}  // namespace

void CActModuleActionTraceClone::Setup() {
  previousStep = frameStep;
  frameStep = ActorFrameStep();
}

void CActModuleActionTraceClone::Reset() {
  motionId = 0;
  appearDelay = 0.0f;
  fadeDuration = 0.0f;
  fadeLeft = 0.0f;
  traceRecord = nullptr;
  node = nullptr;
  CActModuleActionBase::Reset();
}

void CActModuleActionTraceClone::AdvanceMotion(CActModuleMotionBase*) {
  // Cleared before the frozen test, so a hold ends here even for a frozen trace.
  actionFlags &= ~kTraceHold;
  if ((actionFlags & kTraceFrozen) != 0) return;
  const float step = frameStep;
  if (traceRecord == nullptr && appearDelay > 0.0f) {
    appearDelay -= step;
    if (appearDelay <= 0.0f) {
      appearDelay = 0.0f;
      ShowClone(status, true);
    }
    // The frame that ends the delay only shows the clone; the fade starts on the next call.
    return;
  }
  if (fadeDuration <= 0.0f) {
    RemoveClone(status);
    return;
  }
  if (traceRecord != nullptr) {
    const float interval = static_cast<float>(traceRecord[kTraceBlinkByte]) * step;
    ShowClone(status, BlinksIn(interval, fadeDuration - fadeLeft, step, fadeDuration));
  }
  fadeLeft -= step;
  // Zeroing the duration makes the next call remove the clone. A fade of 3 at step 1 ends in the
  // third call and the removal comes in the fourth.
  if (fadeLeft <= 0.0f) {
    fadeDuration = 0.0f;
    fadeLeft = 0.0f;
  }
}

void CActModuleActionTraceClone::UpdateMotion(CActModuleMotionBase* motion, int32_t mode) {
  if (mode == 1 || (actionFlags & kTraceHold) != 0 || motion == nullptr || node == nullptr) return;
  const bool loop = (actionFlags & kTraceLoop) != 0;
  motion->Play(node->motion, GetActionTime(), loop);
  motion->SetModelFlag(loop);
  motion->flags |= CActModuleMotionBase::kInPlace;
}

void CActModuleActionTraceClone::GetVectorD(float* out, float* a, float* b) {
  // The fading trace glows by what is left of its fade.
  GetPresetTint(10, a, out, fadeDuration > 0.0f ? fadeLeft : 0.0f, b);
}
