#pragma once
// CActFuncModelFbIkInter: the full-body IK object of actors whose IK
// weight is blended in on request. It keeps the blend target, the blend
// flag (the pending word: -1 idle, 0 requested) and the blend state
// (0 idle, 1 requested, 2 and 3 blending), and the id it holds from the IK
// job-id ring (-1 none); the release gives the id back
// (ReleaseInterIkJobId).

#include <cstdint>

#include "game/actor/model/act_func_model_fb_ik_base.h"

namespace hxgl {
struct FbIkStepState;
}  // namespace hxgl

// The interaction's states: 0 none, 1 stepping, 3 finished.
inline constexpr int32_t kFbIkInterIdle = 0;
inline constexpr int32_t kFbIkInterStepping = 1;
inline constexpr int32_t kFbIkInterFinished = 3;

// The interaction IK's step: the step driver's parameters and the links of
// the human tree it moves (feet, trunk, neck and head).
struct FbIkInterParams {
  float leanDistance = 0.4f;
  float arcWeight = 0.4f;
  float firstShare = 0.1f;  // 0.1 or less: the share computed from the feet
  float goalGain = 0.7f;
  float comGain = 0.5f;
  float maxFootSpread = 2.3561945f;  // 3 pi / 4
  float comDamping = 0.7f;
  float stepDuration = 0.8f;  // seconds
  float blendWeight = 1.0f;
  int32_t footA = 9;
  int32_t footB = 10;
  int32_t trunk[3] = {1, 4, 7};
  int32_t extra[2] = {8, 11};
  hxgl::S_VECTOR4 footGroundOffset = {0.0f, 11.0f, 0.0f, 0.0f};
};

class CActFuncModelFbIkInter : public CActFuncModelFbIkBase {
 public:
  static constexpr bool kControlServices = true;
  static constexpr bool kHoldsOrFinishes = true;

  CActFuncModelFbIkInter() = default;
  ~CActFuncModelFbIkInter() override = default;

  // A weight beyond the float step starts a blend towards it unless one is
  // requested already; a weight within it marks the blend idle; one that
  // is no number does neither.
  void SetFbIkControl(float x) override;
  bool IsFbIkIdle() override { return blendState == 0; }
  bool IsFbIkBlending() override { return blendState == 2 || blendState == 3; }
  void ReparentBone(hxgl::CPose* pose, int32_t bone, int32_t parent) override {
    fbik::ReparentBone(this, pose, bone, parent);
  }

  // As Common's: the body class's pool lends the poses and the tree; the
  // interaction starts over.
  void Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object, CActModuleModelBase* module, int32_t a,
             int32_t direction, int32_t boneCount, int32_t linked) override;
  void Release() override;
  void Hold() override { Acquire(); }
  void Finish() override;
  void Acquire() override;
  // The interaction step: started when the pose index is 0 and a progress
  // is asked for (the turn is the blend target), then stepped each frame
  // until its progress reaches 1 (state 3).
  bool Solve(ActorSkeletonContext* context, const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world,
             const void* rootRecord, float turnLimit, float frame, float endFrame, uint32_t partMask,
             bool reset) override;
  // Asks for an interaction of pose `index` turning by `turn` radians.
  void RequestInteraction(int32_t index, float turn) {
    interactionPose = index;
    blendTarget = turn;
    progress = 1.0f;
    interactionState = kFbIkInterIdle;
  }

  float blendTarget = 0.0f;
  int32_t blendState = 0;
  int32_t pendingWord = -1;
  int32_t jobId = -1;
  int32_t interactionState = kFbIkInterIdle;
  int32_t interactionPose = -1;
  float progress = 0.0f;
  FbIkInterParams params;
  hxgl::FbIkStepState* slot = nullptr;  // the pool's, while held
  int32_t boneCount = 0;
};
