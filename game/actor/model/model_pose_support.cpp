#include "game/actor/model/model_pose_support.h"

#include <cmath>

#include "engine/scene/motion_data.h"
#include "engine/scene/skeleton.h"

float LoopMotionTime(const hxgl::CMotionData2* motion, float time) {
  if (motion == nullptr || !(motion->frameRate > 0.0f) || !std::isfinite(time)) return 0.0f;
  // The loop ends just short of the last frame, so its end and its start
  // never sample the same key twice.
  const float length = (static_cast<float>(motion->frameCount) - 1.000715f) / motion->frameRate;
  if (!(length > 0.0f) || !std::isfinite(length)) return 0.0f;
  const float t = time - length * std::floor(time / length);
  // Rounding can land a whole multiple of the length a hair below the
  // loop's end (or below its start): both are the start.
  constexpr float kEndTolerance = 1.0e-5f;
  return t >= 0.0f && t < length * (1.0f - kEndTolerance) ? t : 0.0f;
}

void SampleLoopingMotion(const hxgl::S_POSE_BUFFER* pose, const hxgl::CMotionData2* motion, float time) {
  if (pose == nullptr || pose->object == nullptr || pose->records == nullptr) return;
  if (pose->object->GetSkeleton() == nullptr) return;
  hxgl::ResetPoseToBind(pose);
  if (motion != nullptr) hxgl::CMotionData2::ApplyToPose(pose, motion, LoopMotionTime(motion, time));
}
