#pragma once
// CActModuleActionFade: the action of a fading copy (actor kinds 91-93).
// After set-up its actor fades out over ten time units, both tints
// carrying the remaining fraction as alpha, and then takes itself out of
// play. Actor kinds hold it by value, so its size is part of their pool's
// block size.

#include "game/actor/core/act_module_action_base.h"

inline constexpr float kFadeDuration = 10.0f;

class CActModuleActionFade : public CActModuleActionBase {
 public:
  CActModuleActionFade() = default;
  ~CActModuleActionFade() override;

  void Setup() override;                               // 1 the fade starts
  // The fade and the tints only; the base fields are left as they are.
  void Reset() override;                               // 2
  void AdvanceTime(float dt) override;                 // 6
  void Decide(bool) override;                          // 7 both tints (1, 1, 1, fadeTime / 10)
  // The first frame that finds the fade over removes the actor.
  void AfterTime() override;                           // 11
  void AdvanceMotion(CActModuleMotionBase*) override;  // 12 the fade runs down by frameStep
  const float* GetTint(int32_t index) override;        // 34 0: tintA, 1: tintB

  float tintA[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float tintB[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float fadeTime = 0.0f;
};
