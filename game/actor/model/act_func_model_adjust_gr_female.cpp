#include "game/actor/model/act_func_model_adjust_gr_female.h"

#include "game/actor/skeleton/actor_motion_handle.h"

namespace {

bool HasFrames(const void* handle) {
  const auto* motion = static_cast<const ActorMotionData*>(handle);
  return motion != nullptr && motion->data != nullptr && motion->data->frameCount != 0;
}

}  // namespace

void CActFuncModelAdjustGrFemale::SetAdjustMotions(const void* a, const void* b) {
  if (mode != kJiggleMode) return;
  if (HasFrames(a) && HasFrames(b)) {
    motionA = a;
    motionB = b;
    capturePending = 1;
    deltaActive = 1;
    return;
  }
  motionA = nullptr;
  motionB = nullptr;
  capturePending = 0;
  deltaActive = weight > 0.0f ? 1 : 0;
}

void CActFuncModelAdjustGrFemale::ReplaceAdjustMotions(const void* a, const void* b) {
  if (mode != kJiggleMode || capturePending == 0) return;
  motionA = a;
  motionB = b;
}
