#pragma once
// CActModuleBehaviorArms: the aim of a siege weapon (the arms kinds 43 and
// 44): pitch, yaw, the point where the shot lands, the range and the aim
// mode, switched by the actors that operate the weapon. Actor kinds hold
// it by value, so its size is part of their pool's block size.
//
// Each Think aims by the mode: the sticks turn the pitch and yaw (angle
// aim) or the range and yaw (range aim, whose landing point is traced
// over the battle grid, the stage walls and the collision world), or the
// aim turns by itself towards its target; then the wheels turn while the
// machine moves. All within the limits of the arms type; without its
// limits record the aim stays where the commands put it.

#include <cstdint>

#include "game/actor/core/act_module_behavior_base.h"

struct ActorArmsAimLimits;

// Aim modes: idle, angle aim (movement stick, second stick), range aim
// (movement stick, second stick), automatic yaw, automatic yaw and pitch.
enum ARMS_AIM_MODE_ID : int32_t {
  ARMS_AIM_NONE = -1,
  ARMS_AIM_IDLE = 0,
  ARMS_AIM_ANGLE_MOVE = 1,
  ARMS_AIM_ANGLE_SECOND = 2,
  ARMS_AIM_RANGE_MOVE = 3,
  ARMS_AIM_RANGE_SECOND = 4,
  ARMS_AIM_AUTO_YAW = 5,
  ARMS_AIM_AUTO_YAW_PITCH = 6,
};

class CActModuleBehaviorArms : public CActModuleBehaviorBase {
 public:
  CActModuleBehaviorArms() = default;
  ~CActModuleBehaviorArms() override;

  // Idles the aim; marks the actor (second status flag 0x400) when its
  // character operates siege arms (the officer master row's flag).
  void Start() override;
  void Reset() override;
  void SetAimTarget(const hxgl::S_VECTOR4* point) override;
  hxgl::S_VECTOR4 GetAimTarget() override;
  // Type 0: range 2,000, automatic yaw (flag) or range aim; type 1: with
  // the flag automatic yaw and pitch with the target raised by 200, without
  // angle aim from a level, straight aim; type 3 without the flag: range
  // aim with the second stick at range 2,000. Anything else: nothing.
  void AimCommand(int32_t type, bool flag) override;
  void StopAim() override;
  float GetAimYaw() override;
  void Think() override;
  float GetTurnValue(int32_t which) override {
    switch (which) {
      case 2: return pitch;
      case 3: return yaw;
      case 10: return leftWheel;
      case 11: return rightWheel;
      default: return 0.0f;
    }
  }

  float pitch = 0.0f;                                       // radians
  float yaw = 0.0f;                                         // radians from the actor's facing
  hxgl::S_VECTOR4 aimTarget{0.0f, 0.0f, 0.0f, 1.0f};        // where the shot lands
  float range = 0.0f;                                       // horizontal aim distance
  int32_t aimMode = ARMS_AIM_NONE;
  float leftWheel = 0.0f;
  float rightWheel = 0.0f;
  uint8_t aimMoved = 0;
  uint8_t aimOnGround = 0;

 private:
  void AimByAngle(const ActorArmsAimLimits& limits);
  void AimByRange(const ActorArmsAimLimits& limits);
  void AimAutomatically(const ActorArmsAimLimits& limits);
  void StepWheels();
  // The sticks of the mode: the second stick for modes 2 and 4.
  void StickValues(int32_t* x, int32_t* y) const;
  // To the value, wrapped and held within the limits; marks the aim moved
  // when it changed.
  void TurnYaw(float value, const ActorArmsAimLimits& limits);
  void TurnPitch(float value, const ActorArmsAimLimits& limits);
};
