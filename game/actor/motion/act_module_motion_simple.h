#pragma once
// CActModuleMotionSimple: one main motion at a frame its owner sets, an
// optional second motion laid over it with a weight, and a facial track.
// It does not advance by itself. Its root motion moves the actor, and its
// height correction scales the root height with the model's body factors.

#include <cstdint>

#include "engine/scene/face_data.h"
#include "game/actor/core/act_module_motion_base.h"

class CActModuleModelBase;

class CActModuleMotionSimple : public CActModuleMotionBase {
 public:
  CActModuleMotionSimple() = default;
  ~CActModuleMotionSimple() override;

  void Reset() override;
  void CopyToMotion(CActModuleMotionBase* other) override;
  void Clear() override;
  void ApplyToPosition(CActModulePositionBase* position) override;
  void EnqueueMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) override;
  void EnqueueSecondMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton) override;
  void ApplyFacialTrack(const hxgl::S_MODEL_SKELETON* skeleton, hxgl::S_POSE_RECORD* pose) override;
  void Play(const ActorMotionData* m, float startFrame, bool loop) override;
  void SetSecondMotion(const ActorMotionData* m, float weight, float startFrame) override;
  void SetFacialTrack(const hxgl::CFaceSequenceData* track, const hxgl::CFaceData* target) override;
  void SetFrame(float value) override { frame = value; }
  float GetFrame(bool) override { return frame; }
  float GetSecondFrame() override { return secondFrame; }
  float GetEndFrame() override { return MotionLength(motion); }
  float GetSecondLength() override { return IsMotionLoaded(secondMotion) ? MotionLength(secondMotion) : 1.0f; }
  const ActorMotionData* GetMotion() override { return motion; }
  const ActorMotionData* GetSecondMotion() override { return secondMotion; }
  void SetModelFlag(bool on) override { SetFlag(kModelFlag, on); }
  void SetBodyScaleHeight(bool on) override { SetFlag(kBodyScaleHeight, on); }
  void SetRootLock(bool on) override { SetFlag(kRootLock, on); }
  bool IsEnding(float dt) override { return MotionLength(motion) <= frame + dt; }
  bool SampleRoot(hxgl::S_VECTOR4* out, const ActorMotionData* m, float at) override;
  void SampleBone(hxgl::S_VECTOR4* rotation, hxgl::S_VECTOR4* translation, const ActorMotionData* m, float at,
                  int32_t bone) override;
  bool SampleRootHeight(float* out, const ActorMotionData* m, float at) override;
  void CollectBoneOperations(ActorBoneOpList* list) override;
  void AddMotionBoneOps(ActorBoneOpList* list) override;
  virtual void CancelBlend() {}  // 37

  const ActorMotionData* motion = nullptr;
  float frame = -1.0f;
  const ActorMotionData* secondMotion = nullptr;
  float secondWeight = -1.0f;  // at or below 0: full weight
  float secondFrame = -1.0f;
  const hxgl::CFaceSequenceData* facialTrack = nullptr;
  const hxgl::CFaceData* facialTarget = nullptr;
  hxgl::S_FACE_CHANNEL_STATE facialCursor[hxgl::kFaceChannels] = {};

 protected:
  void SetFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  CActModuleModelBase* Model() const;
  // The root motion `r` placed by the position module's origin and
  // rotation (x and z dropped in place) and handed to it.
  void PlaceRootMotion(CActModulePositionBase* position, hxgl::S_VECTOR4 r);
  // The root-lock placement: the origin itself.
  static void PlaceAtOrigin(CActModulePositionBase* position);
  // Root motion of `m` at `at` when the model enables it, else (0,0,0,1).
  hxgl::S_VECTOR4 RootMotion(const ActorMotionData* m, float at);
  // The height factors A and B of the model that apply; false when none.
  bool HeightFactors(bool* a, bool* b);
  // Steps 1-5 of the height correction; the demo lowering only with
  // `demoAdjust`.
  void AppendHeightCorrection(ActorBoneOpList* list, bool demoAdjust);
};

// Enqueue helpers the blending modules share.
void EnqueueApplyMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton, const ActorMotionData* m,
                        float atFrame);
void EnqueueWeightedMotion(SkeletonCommandContext* queue, ActorSkeleton* skeleton, const ActorMotionData* m,
                           float atFrame, float weight);
void EnqueueBoneOpPair(SkeletonCommandContext* queue, const ActorBoneOpDescriptor* pair);
// The actor of a motion module's status, its kind code and its model.
CActModuleModelBase* MotionModel(const CActModuleStatusBase* status);
