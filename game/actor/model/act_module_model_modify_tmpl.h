#pragma once
// CActModuleModelModifyTmpl: a model module whose skeleton is corrected
// after animation. It is its model class and inherits the five modifier
// function objects in this order: rig, full-body IK, limb IK, adjuster,
// eye line. It owns no algorithm: it saves the animated pose into a
// buffer of the frame arena, lets the objects work on it and loads it back
// before the hierarchy is computed; the adjuster and the eye line then
// move single nodes of the posed model.
//
// The frame's data flow:
//   AllocateFrameBlocks   reserves the saved pose (48 bytes per bone);
//   QueueApplySkeleton    saves the animated local pose into it;
//   ApplyBodyIk           solves the full-body IK on it and posts the rig
//                         job (the frame end waits for the rig worker);
//   CaptureAdjustDelta,   the adjuster's pose difference, built and then
//   ApplyAdjustDelta      turned into the saved pose;
//   BeginSkeletonCommands the IK post-step, then loads the pose back into
//                         the skeleton and applies it;
//   ApplyPoseAdjusters    the adjuster and the eye line on the posed nodes.
// A frame whose arena had no room for the saved pose runs as a plain model
// for this actor: the ordinary apply, no solve, no rig job, no load.
//
// The services shared by the model module and the function objects
// (SetFbIkEffector .. SetReinsEvent) are overridden here once, so a call
// through either interface arrives at the same function; it goes on to
// the object that serves it and otherwise keeps the model's answer.
//
// The part mask and the world matrix the objects work on are the common
// model module's.

#include <cstdint>
#include <type_traits>

#include "engine/scene/model_data.h"
#include "engine/scene/model_object.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/model/act_func_model_adjust_base.h"
#include "game/actor/model/act_func_model_fb_ik_base.h"
#include "game/actor/model/act_func_model_ik_base.h"
#include "game/actor/model/act_func_model_rt_rig_base.h"
#include "game/actor/model/act_module_model_common.h"
#include "game/actor/skeleton/actor_skeleton_context.h"
#include "game/actor/skeleton/skeleton_command_queue.h"
#include "game/render/frame/frame_arena.h"

// Status flags: both bits skip the full-body solve; the hidden bit skips
// the modifier set-up.
inline constexpr uint32_t kModifySkipSolve = 0x10 | 0x20;
// The solve runs only for actors this close to at least one view's camera.
inline constexpr float kModifySolveDistance = 2000.0f;
inline constexpr uint32_t kSavedPoseBoneBytes = 48;

// The bone count of the object's skeleton at `detail` (-1: the group it
// shows); 0 without a model object, model data or skeleton.
inline int32_t SavedPoseBoneCount(const CActModelObjectBase* object, int32_t detail) {
  if (object == nullptr || object->modelData == nullptr) return 0;
  const hxgl::S_MESH_GROUP* group =
      object->modelData->GetGroup(detail < 0 ? object->meshGroup : static_cast<uint32_t>(detail));
  return group == nullptr || group->skeleton == nullptr ? 0 : static_cast<int32_t>(group->skeleton->boneCount);
}

// The character id the modifiers are set up for: the status's own (its
// model id) unless its kind is in the main set or it has none; then its
// alternative id (part 0) for the sub set or an officer status, else -1.
int32_t ModifierCharacterId(CActModuleStatusBase* status);
// The IK direction: 0 for player 1, 1 for player 2, 255 otherwise.
int32_t ModifierDirection(const CActModuleStatusBase* status);
// The linked value: the status's linked character (its spawn parameter)
// for the sub set and for characters 2710..2717 and 2867..2916, else -1.
int32_t ModifierLinkedValue(CActModuleStatusBase* status, int32_t a);
// Mounts (kinds 46, 47, 48, 90) whose horse record keeps its parts get no
// full-body IK.
bool ModifierSkipsFbIk(CActModuleStatusBase* status);

template <typename Model, typename RtRig, typename FbIk, typename Ik, typename Adjust, typename EyeLine>
class CActModuleModelModifyTmpl : public Model, public RtRig, public FbIk, public Ik, public Adjust, public EyeLine {
  static_assert(std::is_base_of_v<CActModuleModelCommon, Model>);
  static_assert(std::is_base_of_v<CActFuncModelRtRigBase, RtRig>);
  static_assert(std::is_base_of_v<CActFuncModelFbIkBase, FbIk>);
  static_assert(std::is_base_of_v<CActFuncModelIkBase, Ik>);
  static_assert(std::is_base_of_v<CActFuncModelAdjustBase, Adjust>);
  static_assert(std::is_base_of_v<CActFuncModelAdjustBase, EyeLine>);

 public:
  // The objects keep their own Setup next to the model's.
  using Adjust::Setup;
  using EyeLine::Setup;
  using FbIk::Setup;
  using Ik::Setup;
  using RtRig::Setup;

  CActModuleModelModifyTmpl() = default;
  ~CActModuleModelModifyTmpl() override = default;

  // 1: the model, then the adjuster with the linked value and the eye line.
  void Setup() override {
    CActModuleStatusBase* owner = Model::status;
    const int32_t c = owner != nullptr && IsStatusKindInSubSet(owner) ? owner->GetSpawnParam() : -1;
    Model::Setup();
    Adjust::Setup(owner, c);
    EyeLine::Setup(owner, c);
  }

  // 2: the eye line, the adjuster, the model's modifiers, then the model.
  void Shutdown() override {
    EyeLine::Reset();
    Adjust::Reset();
    ReleaseModelObjects();
    Model::Shutdown();
  }

  // 5: the model's blocks, then this frame's saved pose.
  void AllocateFrameBlocks(FrameArena* arena) override {
    Model::AllocateFrameBlocks(arena);
    CActModelObjectBase* object = this->GetModelObject();
    const int32_t bones = SavedPoseBoneCount(object, this->GetDetailIndex());
    savedPose = arena != nullptr && bones > 0 ? arena->Alloc(static_cast<uint32_t>(bones) * kSavedPoseBoneBytes)
                                              : nullptr;
    savedPoseBones = savedPose != nullptr ? bones : 0;
    savedPoseRef = ModelSavedPoseRef{object, savedPose};
  }

  // 7: the full-body solve, then the rig job.
  void ApplyBodyIk(ActorSkeletonContext* context) override {
    if (savedPose == nullptr) return;
    if (SolveWanted()) {
      // A refreshed model starts its solve over.
      const bool reset = (Model::flags & kModelRefreshRequested) != 0;
      Model::flags &= ~kModelRefreshRequested;
      const float turnLimit = this->GetTurnLimit();
      CActModuleMotionBase* motion = Model::motion;
      const float frame = motion != nullptr ? motion->GetFrame(false) : 0.0f;
      const float endFrame = motion != nullptr ? motion->GetEndFrame() : 0.0f;
      // The root pose record is the character object's, which no status
      // carries yet: the solve gets none.
      FbIk::Solve(context, &savedPoseRef, WorldMatrixSlot(), nullptr, turnLimit, frame, endFrame, PartMask(),
                  reset);
    }
    RtRig::Request(savedPose);
  }

  // 9: a pending jiggle reset first, then the adjuster and the eye line.
  void ApplyPoseAdjusters() override {
    if ((Model::flags & kModelJiggleReset) != 0) {
      Model::flags &= ~kModelJiggleReset;
      Adjust::ResetJiggle();
    }
    CActModelObjectBase* object = this->GetModelObject();
    const int32_t detail = this->GetDetailIndex();
    Adjust::Apply(object, detail);
    EyeLine::Apply(object, detail);
  }

  // 10, 11: the adjuster's pose difference.
  void CaptureAdjustDelta() override { Adjust::CaptureDelta(this->GetModelObject()); }
  void ApplyAdjustDelta() override {
    if (savedPose != nullptr) Adjust::ApplyDelta(savedPose, savedPoseBones);
  }

  // --- the shared services
  void SetFbIkEffector(int32_t a, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra) override {
    if constexpr (FbIk::kEffectorServices) FbIk::SetEffector(PartMask(), a, target, extra, WorldMatrixSlot());
    else Model::SetFbIkEffector(a, target, extra);
  }
  void ReleaseFbIkEffector(int32_t kind) override {
    if constexpr (FbIk::kEffectorServices) FbIk::ReleaseEffector(PartMask(), kind);
    else Model::ReleaseFbIkEffector(kind);
  }
  void SetFbIkGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* offset) override {
    if constexpr (FbIk::kEffectorServices) FbIk::SetFbIkGoal(goal, offset);
    else Model::SetFbIkGoal(goal, offset);
  }
  void SetFbIkControl(float x) override {
    if constexpr (FbIk::kControlServices) FbIk::SetFbIkControl(x);
    else Model::SetFbIkControl(x);
  }
  bool IsFbIkIdle() override {
    if constexpr (FbIk::kControlServices) return FbIk::IsFbIkIdle();
    else return Model::IsFbIkIdle();
  }
  bool IsFbIkBlending() override {
    if constexpr (FbIk::kControlServices) return FbIk::IsFbIkBlending();
    else return Model::IsFbIkBlending();
  }
  bool IsFbIkReady() override { return FbIk::IsFbIkReady(); }
  void SetFbIkSubGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* offset) override {
    if constexpr (FbIk::kEffectorServices) FbIk::SetFbIkSubGoal(goal, offset);
    else Model::SetFbIkSubGoal(goal, offset);
  }
  int32_t GetFbIkEffectorValue() override {
    if constexpr (FbIk::kEffectorServices) return FbIk::GetFbIkEffectorValue();
    else return Model::GetFbIkEffectorValue();
  }
  bool IsFbIkPlayerSlotIdle() override {
    if constexpr (FbIk::kPlayerServices) return FbIk::IsFbIkPlayerSlotIdle();
    else return Model::IsFbIkPlayerSlotIdle();
  }
  void SetFbIkParamA(const void* p) override {
    if constexpr (FbIk::kPlayerServices) FbIk::SetFbIkParamA(p);
    else Model::SetFbIkParamA(p);
  }
  void SetFbIkParamB(const void* p) override {
    if constexpr (FbIk::kPlayerServices) FbIk::SetFbIkParamB(p);
    else Model::SetFbIkParamB(p);
  }
  void SetAdjustMotions(const void* a, const void* b) override { Adjust::SetAdjustMotions(a, b); }
  void ReplaceAdjustMotions(const void* a, const void* b) override { Adjust::ReplaceAdjustMotions(a, b); }
  void SetAdjustWeight(float w) override { Adjust::SetAdjustWeight(w); }
  void SetAdjustOption(bool on) override { Adjust::SetAdjustOption(on); }
  void* GetSavedPoseBuffer() override { return savedPose; }
  void* GetSavedPoseReference() override { return &savedPoseRef; }
  void* GetAdjustMotionObject() override { return Adjust::GetAdjustMotionObject(); }
  void* GetAdjustMotionPose() override { return Adjust::GetAdjustMotionPose(); }
  void SetEyeLineTarget(int32_t a, int32_t b, int32_t p, int32_t q) override { EyeLine::SetEyeLineTarget(a, b, p, q); }
  void SetReinsEvent(bool on, int32_t value) override { Adjust::SetReinsEvent(on, value); }

  // 121: the animated pose goes into the saved pose instead of the skeleton.
  void QueueApplySkeleton(ActorSkeletonContext* context) override {
    if (savedPose == nullptr) {
      Model::QueueApplySkeleton(context);
      return;
    }
    RecordSkeletonCommand<CActMocOpEnqSkeletonSave>(context, savedPose);
  }

  // 123: the IK post-step, then the corrected pose back into the skeleton.
  void BeginSkeletonCommands(ActorSkeletonContext* context, int32_t) override {
    FbIk::ApplyWorldOverride(this->Model::partMask, WorldMatrixSlot());
    FbIk::FilterPartMask(&this->Model::partMask);
    RtRig::ForgetJob();
    if (savedPose != nullptr) {
      RecordSkeletonCommand<CActMocOpEnqSkeletonLoad>(context, savedPose);
      RecordSkeletonCommand<CActMocOpEnqApplySkeleton>(context);
    }
    if constexpr (FbIk::kHoldsOrFinishes) {
      if ((Model::flags & kModelHold) != 0) FbIk::Hold();
      else FbIk::Finish();
    }
  }

  // 130 LoadModel: the model, then the rig, the full-body IK and the limb
  // IK for its character; nothing for a hidden status or without a model
  // object.
  void CreateModelObjects() override {
    CActModuleStatusBase* owner = Model::status;
    if (owner != nullptr && (owner->FirstFlags() & kStatusHidden) != 0) return;
    Model::CreateModelObjects();
    CActModelObjectBase* object = this->GetModelObject();
    if (object == nullptr) return;
    const int32_t a = ModifierCharacterId(owner);
    const int32_t direction = ModifierDirection(owner);
    const int32_t bones = SavedPoseBoneCount(object, this->GetDetailIndex());
    const int32_t c = ModifierLinkedValue(owner, a);
    RtRig::Setup(a, owner != nullptr ? owner->GetCostumeId() : -1, bones, c);
    if (!ModifierSkipsFbIk(owner)) FbIk::Setup(&savedPoseRef, object, this, a, direction, bones, c);
    Ik::Setup(a, bones, this);
  }

  // 131 ReleaseModel: the limb IK, the full-body IK, the rig id, then the
  // model.
  void ReleaseModelObjects() override {
    Ik::Release();
    FbIk::Release();
    RtRig::Reset();
    Model::ReleaseModelObjects();
  }

  ModelSavedPoseRef savedPoseRef;
  void* savedPose = nullptr;
  int32_t savedPoseBones = 0;  // the bones the saved pose holds

 private:
  uint32_t PartMask() { return this->Model::partMask; }
  hxgl::S_MATRIX44* WorldMatrixSlot() { return &this->Model::worldMatrix; }
  bool SolveWanted() {
    const CActModuleStatusBase* owner = Model::status;
    if (owner != nullptr && (owner->FirstFlags() & kModifySkipSolve) == kModifySkipSolve) return false;
    return this->GetViewDistance(0) <= kModifySolveDistance || this->GetViewDistance(1) <= kModifySolveDistance;
  }
};
