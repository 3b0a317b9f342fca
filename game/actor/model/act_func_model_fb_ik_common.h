#pragma once
// CActFuncModelFbIkCommon: the full-body IK object of ordinary human
// actors. It keeps the reach (effector kind 8), the goal (kind 9) and the
// main goal that the action code sets through the model module, and the
// goal weight its solve leaves for the look test.

#include "game/actor/model/act_func_model_fb_ik_effectors.h"

class CActFuncModelFbIkCommon : public CActFuncModelFbIkEffectors<true> {
 public:
  static constexpr bool kHoldsOrFinishes = true;

  CActFuncModelFbIkCommon() = default;
  ~CActFuncModelFbIkCommon() override = default;

  // Borrows the work, second and source poses and a tree of the body
  // class's pool; stays not ready when any is missing.
  void Setup(const ModelSavedPoseRef* ref, CActModelObjectBase* object, CActModuleModelBase* module, int32_t a,
             int32_t direction, int32_t boneCount, int32_t linked) override;
  void Release() override;
  void Hold() override { Acquire(); }
  // Classes 1 and 2 give their tree and poses back while the model is not
  // held; class 0 keeps them.
  void Finish() override;
  void Acquire() override;
  // Flags 0x1 or 0x8 (or none): no solve, countdown 0. 0x10: the
  // countdown. 0x100: the look goal (feet held, head turned).
  bool Solve(ActorSkeletonContext* context, const ModelSavedPoseRef* ref, const hxgl::S_MATRIX44* world,
             const void* rootRecord, float turnLimit, float frame, float endFrame, uint32_t partMask,
             bool reset) override;
  // The solve's goal weight is not above 0.
  bool IsGoalInactive() override { return goalWeight <= 0.0f; }
  // Bit 4 goes when the goal is inactive, bit 8 when the reach finished.
  void FilterPartMask(uint32_t* mask) override;

  float goalWeight = 0.0f;  // written by the solve
  // The bone a look at the camera starts from (the head of the actors'
  // skeletons).
  int32_t headBone = 12;
  int32_t boneCount = 0;
};
