#pragma once
// CActFuncStatusAttackTargetPoint: the target point of a computer officer
// or soldier; a point on the vertical axis (x and z both within 1.19e-5
// of 0) counts as none.

#include <cmath>

#include "game/actor/status/act_func_status_hit_target_base.h"

class CActFuncStatusAttackTargetPoint : public CActFuncStatusHitTargetBase {
 public:
  void SetPoint(const hxgl::S_VECTOR4* p) override { point = *p; }
  const hxgl::S_VECTOR4* GetPoint() override { return &point; }
  bool HasPoint() override { return std::fabs(point.x) > 1.1920929e-05f || std::fabs(point.z) > 1.1920929e-05f; }

  hxgl::S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
};
