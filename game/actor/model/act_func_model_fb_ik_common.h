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

  // The solve's goal weight is not above 0.
  bool IsGoalInactive() override { return goalWeight <= 0.0f; }
  // Bit 4 goes when the goal is inactive, bit 8 when the reach finished.
  void FilterPartMask(uint32_t* mask) override;

  float goalWeight = 0.0f;  // written by the solve
};
