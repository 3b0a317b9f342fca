#pragma once
// CActModuleMotionInter: a motion module that blends. A cross-fade holds
// the pose being left (previous) and the motion coming in (target) and
// moves only the weight; at its end the target runs on, carrying the
// overshoot. A blend-in runs both tracks while the weight follows the
// target's progress. A follow motion queued during a fade blends in when
// the fade ends.

#include "game/actor/motion/act_module_motion.h"

struct MotionBlendTrack {
  const ActorMotionData* motion = nullptr;
  const ActorMotionData* followMotion = nullptr;
  float frame = -1.0f;
  float endFrame = -1.0f;
  float followFrame = -1.0f;
  float followLength = -1.0f;
  float followFrom = 0.0f;
  float followTo = 0.0f;
};

class CActModuleMotionInter : public CActModuleMotion {
 public:
  static constexpr int32_t kBlendNone = -1;
  static constexpr int32_t kBlendCrossFade = 0;
  static constexpr int32_t kBlendIn = 1;

  CActModuleMotionInter() = default;
  ~CActModuleMotionInter() override;

  void Reset() override;
  void CopyToMotion(CActModuleMotionBase* other) override;
  void Clear() override;
  void SetRootReferenceFrame(float value) override { rootReferenceFrame = value; }
  void ApplyToPosition(CActModulePositionBase* position) override;
  void EnqueueMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) override;
  bool Step(float dt) override;
  void CrossFadeTo(const ActorMotionData* m, float duration, float elapsed, float fromFrame, float toFrame) override;
  void BlendInTo(const ActorMotionData* m, float fromFrame, float toFrame) override;
  bool IsCrossFading() override { return blendState == kBlendCrossFade; }
  bool IsBlendingIn() override { return blendState == kBlendIn; }
  float GetFrame(bool adjusted) override;
  float GetBlendRatio() override;
  bool IsEnding(float dt) override { return !IsCrossFading() && CActModuleMotion::IsEnding(dt); }
  void CollectBoneOperations(ActorBoneOpList* list) override;
  void CancelBlend() override;

  // The weights of the cross-fade's target (m) and follow (l) motions.
  void CrossFadeWeights(float* target, float* follow) const;

  MotionBlendTrack previous;
  MotionBlendTrack target;
  float blendDuration = -1.0f;
  float blendElapsed = -1.0f;
  int32_t blendState = kBlendNone;
  float rootReferenceFrame = 0.0f;

 protected:
  void ClearBlend();
};
