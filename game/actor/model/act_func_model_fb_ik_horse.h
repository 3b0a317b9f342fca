#pragma once
// CActFuncModelFbIkHorse: the full-body IK object of horses. It keeps the
// world matrix of the last frame without the held pose (part-mask bit 10
// clear), turned half about the vertical axis, and puts it back while the
// pose is held, and the control word its solve reads.

#include "game/actor/model/act_func_model_fb_ik_base.h"

class CActFuncModelFbIkHorse : public CActFuncModelFbIkBase {
 public:
  static constexpr bool kControlServices = true;
  static constexpr bool kHoldsOrFinishes = true;

  CActFuncModelFbIkHorse() = default;
  ~CActFuncModelFbIkHorse() override = default;

  // Bit 10 clear: stored = world turned by pi about y. Set: world = the
  // stored matrix turned back by pi, rebuilt from its Euler angles with the
  // first and third negated; the world's translation row stays.
  void ApplyWorldOverride(uint32_t partMask, hxgl::S_MATRIX44* world) override;
  void SetFbIkControl(float x) override { control = x; }

  hxgl::S_MATRIX44 storedWorld{};
  float control = 0.0f;
};
