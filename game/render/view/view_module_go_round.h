#pragma once
// CViewModuleGoRound (view kinds 8 and 9): the turntable. The camera
// circles a point by 3.6 degrees a tick for 100 ticks, then hands the slot
// back to the follow camera (kind 0). Kind 8 frames the player with the
// actor the battle focuses (their midpoint, from behind the player) and,
// when that actor is the second player's on a split screen, takes the whole
// screen for the turn; kind 9 circles the player's own anchor point from
// the current eye and puts the old camera back at the end.

#include <cstdint>

#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_helpers.h"

struct ViewModuleSlots;

class CViewModuleGoRound final : public CViewModuleBase {
 public:
  void Update() override {}
  void Apply() override;
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  void Leave() override;
  // Kind 8: whether `point` lies within the circle of the camera's eye
  // about the target, widened by `value`; false for a unit (id below 150)
  // whose action answers code 0x24.
  bool IsNearTarget(const hxgl::S_VECTOR4* point, float value, int32_t id) override;

  float ticksLeft = 0.0f;
  float angleStep = 0.0f;
  // The lens the camera had before the turn took the whole screen.
  CameraLens savedLens{};
  uint8_t lensSaved = 0;
};

// The turntable on slot n (kind 8) and, when the battle has a second
// player, the follow camera on slot 1; both continue from the camera.
void RequestGoRoundView(ViewModuleSlots* slots, int32_t slot);
// The turntable's second variant (kind 9) on slot n.
void RequestGoRoundAnchorView(ViewModuleSlots* slots, int32_t slot);
