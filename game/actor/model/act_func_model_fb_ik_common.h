#pragma once
// CActFuncModelFbIkCommon: the full-body IK object of ordinary human
// actors. It keeps the reach (effector kind 8), the goal (kind 9) and the
// main goal that the action code sets through the model module, and the
// goal weight its solve leaves for the look test.

#include "game/actor/model/act_func_model_fb_ik_base.h"

class CActFuncModelFbIkCommon : public CActFuncModelFbIkBase {
 public:
  static constexpr bool kEffectorServices = true;
  static constexpr bool kHoldsOrFinishes = true;

  CActFuncModelFbIkCommon() = default;
  ~CActFuncModelFbIkCommon() override = default;

  void SetEffector(uint32_t partMask, int32_t a, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra,
                   const hxgl::S_MATRIX44* world) override;
  void ReleaseEffector(uint32_t partMask, int32_t kind) override;
  void SetFbIkGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* offset) override;
  // The solve's goal weight is not above 0.
  bool IsGoalInactive() override { return goalWeight <= 0.0f; }
  // Bit 4 goes when the goal is inactive, bit 8 when the reach finished.
  void FilterPartMask(uint32_t* mask) override;
  void SetFbIkSubGoal(const hxgl::S_VECTOR4* goal, const hxgl::S_VECTOR4* offset) override;
  int32_t GetFbIkEffectorValue() override { return reach.valueB; }

  FbIkEffectorRecord reach;
  FbIkGoalRecord goal;
  hxgl::S_VECTOR4 mainGoal[2] = {};
  float goalWeight = 0.0f;  // written by the solve
};
