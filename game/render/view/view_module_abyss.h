#pragma once
// CViewModuleAbyss (view kind 10): the camera of a player's character that
// falls into a pit. The eye stays where it was and climbs 10 units a frame
// for 60 ticks while it looks at the character, then the camera holds
// still until the game requests another kind.

#include "engine/core/math/vector4.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_helpers.h"

class CViewModuleAbyss final : public CViewModuleBase {
 public:
  // Commit re-aims the target from the angles, keeping its distance.
  void Update() override;
  void Apply() override;
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  void Leave() override {}

  // The character's anchor point of this frame.
  hxgl::S_VECTOR4 anchor{0.0f, 0.0f, 1.0f, 0.0f};
  float ticksLeft = 0.0f;
  // Per frame, whatever the frame step.
  float risePerFrame = 0.0f;
};
