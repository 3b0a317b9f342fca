#include "game/actor/action/act_module_action_trace_clone.h"

#include "game/actor/core/act_module_status_base.h"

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
  trace->actionFlags &= ~(kTraceLoop | kTraceHold);
}
