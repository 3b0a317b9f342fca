#pragma once
// CActFuncModelFbIkEffectors: what the Common and Player full-body IK
// objects share: the reach (effector kind 8), the goal (kind 9) and the
// main goal that the action code sets through the model module, and the
// services over them. `kStoreZw` is Common's: a reach keeps the target's z
// and w and clears the two floats after them.

#include <cstdint>

#include "game/actor/model/act_func_model_fb_ik_base.h"

template <bool kStoreZw>
class CActFuncModelFbIkEffectors : public CActFuncModelFbIkBase {
 public:
  static constexpr bool kEffectorServices = true;

  void SetEffector(uint32_t partMask, int32_t, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* extra,
                   const hxgl::S_MATRIX44*) override {
    SetFbIkEffectorRecords(partMask, target, extra, kStoreZw, &reach, &goal, mainGoal);
  }
  void ReleaseEffector(uint32_t partMask, int32_t kind) override {
    ReleaseFbIkEffectorRecords(partMask, kind, &reach, &goal);
  }
  void SetFbIkGoal(const hxgl::S_VECTOR4* g, const hxgl::S_VECTOR4* offset) override {
    CopyFbIkGoal(g, offset, mainGoal);
  }
  void SetFbIkSubGoal(const hxgl::S_VECTOR4* g, const hxgl::S_VECTOR4* offset) override {
    CopyFbIkGoal(g, offset, reach.subGoal);
  }
  int32_t GetFbIkEffectorValue() override { return reach.valueB; }

  FbIkEffectorRecord reach;
  FbIkGoalRecord goal;
  hxgl::S_VECTOR4 mainGoal[2] = {};
};
