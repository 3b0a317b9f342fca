#pragma once
// CViewModuleNormal (view kind 0): the third-person follow camera of a
// player's character. It follows a focus point above the character, keeps
// the eye inside the distance preset's band and near its pitch, turns with
// the camera stick inside the rotation preset's limits, swings behind the
// character on request, lets the character's action steer it (cuts,
// scripted moves, aiming at a point), keeps walls from coming between the
// target and the eye, hides the character when the eye comes too close,
// and shakes on request. Slot 0 follows player 0 (pad 0), slot 1 player 1;
// in a demo scene (game-mode flag 0x100000) it follows the demo's leading
// actor. The operated-weapon camera derives from it and reuses its steps.
//
// What it reads of the character and the stage goes through ViewServices.
//
// Sections: the frame (Update, Apply, Commit), the steps of Apply, the
// action's camera requests.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/view/view_module_base.h"

// Camera flag bits of the follow camera (bits 0 and 1 are the base's turns).
enum : uint32_t {
  kNormalViewShook = 0x8,          // a shake ran: the next Update resets the field of view
  kNormalViewEyeCorrected = 0x10,  // the obstacle step moved the eye this frame
  kNormalViewTurned = 0x20,        // turned this frame: no pitch return, no slide
  kNormalViewSliding = 0x40,
  kNormalViewHidden = 0x80,        // the character is hidden: the eye is close
  kNormalViewNoConstrain = 0x100,  // no distance, pitch or wall keeping
  kNormalViewNoFollow = 0x200,
  kNormalViewNoStickYaw = 0x400,
  kNormalViewNoStickPitch = 0x800,
  kNormalViewNoRequestLast = 0x1000,  // the action asked nothing last frame
  kNormalViewNoStick = 0x2000,
  kNormalViewSideMarked = 0x20000,        // the preset pitch is lowered by 20 degrees
  kNormalViewCut = 0x80000,               // the action placed the camera by a cut
  kNormalViewVerticalDamping = 0x100000,  // the action gave the vertical dead zone
};
// The flags that live one frame: Commit clears them (the operated-weapon
// camera's Commit too).
inline constexpr uint32_t kNormalViewFrameFlags =
    0x4u | kNormalViewTurned | kNormalViewSideMarked | kNormalViewCut | kNormalViewVerticalDamping;

// Action state bits, rebuilt every Update from the character's action.
enum : uint32_t {
  kNormalActionCode10 = 0x1,
  kNormalActionCode1 = 0x2,
  kNormalActionCode3 = 0x4,
  kNormalActionSwing = 0x8,  // code 4, or code 0x10 with input bit 0x10000000
  kNormalActionCodeA = 0x10,
  kNormalActionCode9 = 0x20,
  kNormalActionResetCamera = 0x40,
};

class CViewModuleNormal : public CViewModuleBase {
 public:
  void Update() override;
  void Apply() override;
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  void Leave() override {}
  // Game-mode flag 0x100000 (a demo scene holds the input).
  bool IsInputLocked(const hxgl::S_VECTOR4* point, float value, float limit) override;

  // The focus point: the followed actor's position (its anchor point while
  // action bits 0x7 are set; the demo's leading actor in a demo scene) plus
  // the distance preset's focus height.
  hxgl::S_VECTOR4 GetFocusPoint() const;
  // The followed actor's rotation vector (its y the yaw).
  hxgl::S_VECTOR4 GetFocusRotation() const;

  // The steps of Apply, in their order (public for the operated-weapon
  // camera, which reuses them).
  void MoveWithCharacter();
  void FollowFocus();
  bool StartTurnBehind();
  bool RotateByStick();
  void ConstrainCamera();
  void SwingBehind(float rate);
  void KeepDistance();
  void ReturnPitch();
  void SlideAlongWall();
  void AvoidObstacles();
  void HideCharacterWhenClose();

  hxgl::S_VECTOR4 focusPoint{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 actorRotation{};
  hxgl::S_VECTOR4 slideDirection{};
  uint32_t actionStateBits = 0;
  int32_t slideCount = 0;
  int32_t stuckCount = 0;
  float facingWeight = 0.0f;
  float focusHeight = 0.0f;
  float lateralDeadZone = 15.0f;
  float verticalDeadZone = 30.0f;
  float followSpan = 300.0f;
  float fastFollowTimer = 0.0f;

 private:
  void RebuildActionState();
  void UpdateFocusHeight();
  void UpdateFacingWeight();
  void TakeActionCameraRequest();
  void AimPitch(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
  void MoveTowards(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
  void NearPlaneGuard();
  void EyeMoved();
};
