#pragma once
// CViewModuleArmsOperate (view kind 3): the camera of a player operating a
// siege weapon. It is the follow camera while the weapon is idle; while the
// weapon is aimed it looks along the line from the player to the aim point,
// tilts the eye up while a wall blocks that line and glides its target
// towards the aim point; a target actor handed in by the game
// (SetOperatedWeaponTarget) is followed from afar for as long as it lives
// and up to 150 ticks after, and StartOperatedWeaponReturn shows a wide
// view for 180 ticks before the aim is taken up again.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/view/view_module_normal.h"

struct ViewModuleSlots;

// The phases of the operated-weapon camera.
enum : int32_t {
  kArmsPhaseIdle = 0,     // the follow camera
  kArmsPhaseAiming = 1,
  kArmsPhaseTracking = 2, // following a handed-in target actor
  kArmsPhaseReturn = 3,   // the wide view before the return
};

class CViewModuleArmsOperate final : public CViewModuleNormal {
 public:
  void Update() override;
  void Apply() override;
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  void Leave() override {}

  // The presets and the phase from the listed weapon's state: 0 -> row 4,
  // 1 -> row 3, 3 -> row 2, aiming; anything else row 2, idle.
  void EvaluateWeaponAim();
  // The camera back on the eye and target it had before the target or the
  // wide view.
  void RestoreCamera();
  // Phases 1-3: the aim point of the weapon, the pitch and yaw of the line
  // from the player to it, and the actor yaw the turns follow (behind that
  // line). Idle: the aim cleared, the actor yaw left to the focus.
  void UpdateAimLine();
  // Phase 1: the eye rises while a wall stands between the aim point and
  // the focus point; the target glides a tenth of the way to the aim point.
  void KeepAimLineClear();

  hxgl::S_VECTOR4 aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 smoothedTarget{0.0f, 0.0f, 0.0f, 1.0f};
  float aimPitch = 0.0f;
  float aimYaw = 0.0f;
  int32_t phase = -1;
  int32_t targetId = 0;
  int32_t targetHandle = -1;
  float timer = 0.0f;  // ticks
};

// Slot n's siege-weapon camera follows actor `id` (timer 150, aim
// re-evaluated); nothing unless slot n runs kind 3 and `id` is an actor
// index (0..1802).
void SetOperatedWeaponTarget(ViewModuleSlots* slots, int32_t slot, int32_t id);
// Slot n's siege-weapon camera shows the wide view for 180 ticks (putting
// back the camera it had while it followed a target); nothing unless slot
// n runs kind 3.
void StartOperatedWeaponReturn(ViewModuleSlots* slots, int32_t slot);
// Slot 0 runs the siege-weapon camera and follows a target actor.
bool IsOperatedWeaponTracking();
