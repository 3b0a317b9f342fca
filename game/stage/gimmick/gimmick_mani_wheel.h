#pragma once
// CGimmickManiWheel: a hand wheel (part 0, spokes part 1) that attacks spin
// up, and the winch it drives: three linked pieces (parts 2..4) that rise
// while turning and a fourth (part 5) that rises straight, wound up over 5
// s of winching; part 6 is where the winch is heard.
//
// Wheel states: 0 reset, 1 ready, 2 spinning, 3 at full speed (locked for
// 2 s), 4 slowing, 5 destroyed, 6 breaking (passes on to 5 at once). Each
// hit in states 1, 2 and 4 adds 210 degrees a second of drive; the drive
// decays and feeds the speed (StepWheelSpin). At 5 pi radians a second the
// wheel locks; hit while locked with an empty winch, it breaks.
//
// Winch states: 0 off, 1 on (winding while the wheel is not locked,
// unwinding while it is), 2 stopped, 3 hidden.
//
// Requests: 0 reset, 1 ready (done in 1..3), 2 break, 3 destroyed (both done
// in 5). The save record is the state, a turning wheel saved ready and a
// breaking one destroyed.

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickManiWheel : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateReset = 0,
    kStateReady = 1,
    kStateSpinning = 2,
    kStateFullSpeed = 3,
    kStateSlowing = 4,
    kStateDestroyed = 5,
    kStateBreaking = 6,
  };
  enum : int32_t { kWinchOff = 0, kWinchOn = 1, kWinchStopped = 2, kWinchHidden = 3 };
  static constexpr int32_t kPartCount = 7;
  static constexpr float kHitDrive = 3.6651914f;    // 210 degrees a second
  static constexpr float kFullSpeed = 15.707964f;   // 5 pi
  static constexpr float kSlowSpeed = 0.1f;
  static constexpr float kLockSeconds = 2.0f;
  static constexpr float kWinchSeconds = 5.0f;
  static constexpr float kWinchEpsilon = 1.2e-05f;
  static constexpr int32_t kWinchSoundId = 625;

  CGimmickManiWheel() = default;
  // Stops the wheel's and the winch's sounds.
  ~CGimmickManiWheel() override;

  // The base attach, the seven parts, the rest rotations of parts 0 and
  // 2..4, the wheel in the gimmick collision group; reset.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  // Stops the sounds, then every field back to the constructed value.
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // false for a transition the winch does not allow.
  bool SetWinchState(int32_t winch);
  // drive -= speed x 0.015 + drive x 0.05; speed = max(0, speed + drive x dt).
  void StepWheelSpin(float dt);
  // The wheel turned on by speed x dt about its own Y axis.
  void TurnWheel(float dt);
  // The linked pieces at ratio x (0 down, 1 wound up).
  void PoseLinkedParts(float x);

  StageObjectPart* parts[kPartCount] = {};
  hxgl::S_VECTOR4 restRotations[5] = {};  // parts 0..4 (1 unused)
  float drive = 0.0f;
  float speed = 0.0f;
  float wheelAngle = 0.0f;
  int32_t winchState = kWinchOff;
  float winchProgress = 0.0f;  // seconds, 0..5
  int32_t wheelSound = -1;
  int32_t winchSound = -1;
  uint8_t hitThisFrame = 0;
  GimmickEffectGate effects;

 private:
  void StepWinch(float dt);
  void StopWinchSound();
  void StopWheelSound();
};
