#pragma once
// CViewModuleMotion (view kind 1): plays an authored camera motion, a
// track of eye, target, roll and field of view over time, placed at an
// anchor point and rotation. It serves the battle effects' special-attack
// cameras and the demo events' cameras. When the motion ends, or its pose
// is blocked by a wall or the ground, the camera goes back to the follow
// camera (kind 0), for some motions after turning behind the character.
//
// Sub-kinds (GetSubKind): 0 and 2 battle effect motions anchored on the
// player (2 also follows the character's height), 1 a battle effect motion
// without player anchoring, 3 a demo event's camera.
//
// What it reads of the battle effects, the demo events, the character and
// the track goes through ViewServices.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/view/view_module_base.h"

namespace hxgl {
class CMotionData2;
}  // namespace hxgl

struct ViewModuleSlots;

class CViewModuleMotion : public CViewModuleBase {
 public:
  CViewModuleMotion();

  // Follows the anchor: the player's (sub-kinds 0 and 2) or the demo
  // event's (3).
  void Update() override;
  // Plays the track, or runs the closing turn; ends the motion.
  void Apply() override;
  void Commit() override;
  // Takes the demo event's camera, else the battle effects' request for
  // the player; keeps the camera's lens to restore.
  void Enter(uint8_t keepCamera) override;
  // Restores the lens and the adaptation technique; forgets the motion.
  void Leave() override;
  int32_t GetSubKind() override { return subKind; }
  // Sub-kind 3: game-mode flag 0x80000.
  bool IsInputLocked(const hxgl::S_VECTOR4* point, float value, float limit) override;
  // Sub-kind 2: the point lies in the circle over the player and the eye,
  // away from the player (or the character answers 0x1e); sub-kind 3:
  // game-mode flag 0x80000.
  bool IsNearTarget(const hxgl::S_VECTOR4* point, float value, int32_t id) override;

  hxgl::S_VECTOR4 anchorPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 anchorRotation{0.0f, 0.0f, 0.0f, 1.0f};
  const hxgl::CMotionData2* motion = nullptr;
  float timeStep = 0.0f;
  float time = 0.0f;
  // The eye-target distance that gives a detail scale of 1.
  float referenceDistance = 0.0f;
  float savedFieldOfView = 40.0f;
  float savedRoll = 0.0f;
  float savedNear = 64.0f;
  float savedFar = 80000.0f;  // times the resolution scale
  int32_t subKind = -1;
  uint8_t turnAfterMotion = 0;
  uint8_t turning = 0;

 private:
  void RunClosingTurn();
  bool PlayTrack();
  void RestoreLens();
};

// The point the player's motion is anchored on: the character's anchor
// point while its motion is aimed, else its position.
hxgl::S_VECTOR4 GetMotionAnchor(int32_t slot);

// Slot `slot`'s Motion camera, while it plays a battle effect motion
// (sub-kinds 0..2), forgets the motion and asks for the follow camera: the
// battle effects' resources that own it are about to be freed, and the
// slots outlive them. A demo event's camera (3) and the other kinds go
// on as they are.
void DropBattleFxCameraMotion(ViewModuleSlots* slots, int32_t slot);
