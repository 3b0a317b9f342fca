#pragma once
// CActModuleBehaviorArms: the aim of a siege weapon (the arms kinds 43 and
// 44): pitch, yaw, the point where the shot lands, the range and the aim
// mode, switched by the actors that operate the weapon. Actor kinds hold
// it by value, so its size is part of their pool's block size.
//
// Built so far: the start, the aim state and its commands (reset, target,
// command, stop) and the kept yaw. The per-frame Think (stick, range and automatic
// aiming, the landing trace and the wheel step) is not built yet: the aim
// does not move by itself.

#include <cstdint>

#include "game/actor/core/act_module_behavior_base.h"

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

  float pitch = 0.0f;                                       // radians
  float yaw = 0.0f;                                         // radians from the actor's facing
  hxgl::S_VECTOR4 aimTarget{0.0f, 0.0f, 0.0f, 1.0f};        // where the shot lands
  float range = 0.0f;                                       // horizontal aim distance
  int32_t aimMode = ARMS_AIM_NONE;
  float leftWheel = 0.0f;
  float rightWheel = 0.0f;
  uint8_t aimMoved = 0;
  uint8_t aimOnGround = 0;
};
