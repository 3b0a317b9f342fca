#pragma once
// CViewModuleDefeat (view kinds 6 and 7): the short close-up when a player
// defeats a target actor. The camera jumps to a free point 500 units from
// the pair, looks at the point 35 percent of the way from the player to the
// target, follows the player's movement for 80 ticks and hands the slot
// back to the kind it came from. Kind 6 (slot 0) runs the actors at half
// speed for its first 40 ticks. RequestDefeatView asks for it and succeeds
// only when a free camera position exists.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_helpers.h"

struct ViewModuleSlots;

class CViewModuleDefeat final : public CViewModuleBase {
 public:
  void Update() override;
  void Apply() override;
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  // Puts back the camera it found and ends the slot's defeat target.
  void Leave() override;
  // False for the defeated target itself (id below 150 and the living
  // defeat target's index); otherwise whether `point` lies horizontally
  // within the eye-target distance of the eye.
  bool IsNearTarget(const hxgl::S_VECTOR4* point, float value, int32_t id) override;

  hxgl::S_VECTOR4 savedEye{};
  hxgl::S_VECTOR4 savedTarget{};
  // The player's anchor point of the last frame.
  hxgl::S_VECTOR4 playerAnchor{};
  float ticks = 0.0f;
};

inline constexpr float kDefeatViewTicks = 80.0f;

// The close-up's eye for a player at `player` and a target at `target`,
// seen from the current `eye`: 500 units from the nearer of the two on the
// side the eye is on, turned 54.46 or 125.54 degrees off the line; the other
// side when that is not clear. False when the target is over 900 away or
// neither side is clear.
bool FindDefeatCameraPosition(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& player,
                              const hxgl::S_VECTOR4& target, hxgl::S_VECTOR4* out);
// Whether slot n (following the follow camera) may show actor `id`'s
// defeat; stores the target's handle as the slot's defeat target.
bool CanShowDefeatView(ViewModuleSlots* slots, int32_t slot, int32_t id);
// Slot 0 asks for kind 6, slot n for kind 7, only when the close-up can be
// shown. Answers whether the request was written.
bool RequestDefeatView(ViewModuleSlots* slots, int32_t slot, int32_t id);
