#pragma once
// CActFuncModelFbIkInter: the full-body IK object of actors whose IK
// weight is blended in on request. It keeps the blend target, the blend
// flag (the pending word: -1 idle, 0 requested) and the blend state
// (0 idle, 1 requested, 2 and 3 blending), and the id it holds from the IK
// job-id ring (-1 none); the release gives the id back
// (ReleaseInterIkJobId).

#include <cstdint>

#include "game/actor/model/act_func_model_fb_ik_base.h"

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

  float blendTarget = 0.0f;
  int32_t blendState = 0;
  int32_t pendingWord = -1;
  int32_t jobId = -1;
};
