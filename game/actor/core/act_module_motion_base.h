#pragma once
// CActModuleMotionBase: the base of every motion module. The base plays no
// motion: steps end at once, frames are 0, samples are neutral.
//
// Skeletons, poses and facial data belong to the model and scene code; the
// base only passes their pointers on.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "game/actor/skeleton/bone_operation_list.h"

class CActModuleStatusBase;
class CActModulePositionBase;
struct SkeletonCommandContext;
struct ActorSkeleton;  // the tag the skeleton commands carry
namespace hxgl {
class CFaceSequenceData;
class CFaceData;
struct S_MODEL_SKELETON;
struct S_POSE_RECORD;
}  // namespace hxgl

// A pending bone operation; its owner keeps it alive until
// CollectBoneOperations has taken it.
struct ActorBoneOpRequest {
  const hxgl::S_VECTOR4* value;
  int8_t kind;
  int8_t bone;
};

inline constexpr int32_t kMotionRequestCount = 10;

class CActModuleMotionBase {
 public:
  CActModuleMotionBase() = default;
  CActModuleMotionBase(const CActModuleMotionBase&) = delete;
  CActModuleMotionBase& operator=(const CActModuleMotionBase&) = delete;

  // flags values
  static constexpr uint32_t kInPlace = 1;
  static constexpr uint32_t kModelFlag = 2;
  static constexpr uint32_t kRootLock = 4;
  static constexpr uint32_t kBodyScaleHeight = 8;

  // Slots in table order; slot 0 is the destructor (releases nothing).
  virtual ~CActModuleMotionBase() = default;
  virtual void Setup() {}  // 1
  virtual void Reset() {   // 2
    status = nullptr;
    boneOpPair = nullptr;
    flags = 0;
    for (const ActorBoneOpRequest*& request : requests) request = nullptr;
  }
  virtual void CopyToMotion(CActModuleMotionBase*) {}                                  // 3
  virtual void Clear() {                                                               // 4
    boneOpPair = nullptr;
    flags = 0;
  }
  virtual void SetRootReferenceFrame(float) {}                                         // 5
  virtual void ApplyToPosition(CActModulePositionBase*) {}                             // 6
  virtual void EnqueueMotion(SkeletonCommandContext*, ActorSkeleton*) {}               // 7
  virtual void EnqueueSecondMotion(SkeletonCommandContext*, ActorSkeleton*) {}         // 8
  virtual void ApplyFacialTrack(const hxgl::S_MODEL_SKELETON*, hxgl::S_POSE_RECORD*) {}  // 9
  virtual bool Step(float) { return true; }                                            // 10: true = ended
  virtual void PlayRange(const ActorMotionData*, float, float) {}                      // 11
  virtual void Play(const ActorMotionData*, float, bool) {}                            // 12
  virtual void SetSecondMotion(const ActorMotionData*, float, float) {}                // 13
  virtual void SetFacialTrack(const hxgl::CFaceSequenceData*, const hxgl::CFaceData*) {}  // 14
  virtual void SetOverlayMotion(const ActorMotionData*, float, float) {}               // 15
  virtual void CrossFadeTo(const ActorMotionData*, float, float, float, float) {}      // 16
  virtual void BlendInTo(const ActorMotionData*, float, float) {}                      // 17
  virtual bool IsCrossFading() { return false; }                                       // 18
  virtual bool IsBlendingIn() { return false; }                                        // 19
  virtual void SetFrame(float) {}                                                      // 20
  virtual float GetFrame(bool) { return 0.0f; }                                        // 21
  virtual float GetSecondFrame() { return 0.0f; }                                      // 22
  virtual float GetEndFrame() { return 1.0f; }                                         // 23
  virtual float GetSecondLength() { return 1.0f; }                                     // 24
  virtual float GetBlendRatio() { return 0.0f; }                                       // 25
  virtual const ActorMotionData* GetMotion() { return nullptr; }                       // 26
  virtual const ActorMotionData* GetSecondMotion() { return nullptr; }                 // 27
  virtual void SetModelFlag(bool) {}                                                   // 28
  virtual void SetBodyScaleHeight(bool) {}                                             // 29
  virtual void SetRootLock(bool) {}                                                    // 30
  virtual bool IsEnding(float) { return false; }                                       // 31
  virtual bool SampleRoot(hxgl::S_VECTOR4* out, const ActorMotionData*, float) {             // 32
    *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
    return false;
  }
  virtual void SampleBone(hxgl::S_VECTOR4* rotation, hxgl::S_VECTOR4* translation, const ActorMotionData*, float,
                          int32_t) {                                                   // 33
    *rotation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    *translation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  virtual bool SampleRootHeight(float* out, const ActorMotionData*, float) {           // 34
    *out = 0.0f;
    return false;
  }
  // Moves the pending requests into the list while it has room; every
  // request is cleared, taken or not.
  virtual void CollectBoneOperations(ActorBoneOpList* list) {                          // 35
    for (const ActorBoneOpRequest*& request : requests) {
      if (request != nullptr) {
        AppendBoneOperation(list, *request->value, request->bone, static_cast<uint8_t>(request->kind));
      }
      request = nullptr;
    }
  }
  virtual void AddMotionBoneOps(ActorBoneOpList*) {}                                   // 36

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
  const ActorBoneOpDescriptor* boneOpPair = nullptr;  // two entries
  uint32_t flags = 0;
  // Also the ten per-frame event words that the action pre-step clears.
  const ActorBoneOpRequest* requests[kMotionRequestCount] = {};
};
