#include "game/actor/behaviour/act_module_behavior_arms.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorArms::~CActModuleBehaviorArms() = default;

void CActModuleBehaviorArms::Reset() {
  aimMode = ARMS_AIM_NONE;
  pitch = 0.0f;
  yaw = 0.0f;
  range = 0.0f;
  aimTarget = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
}

void CActModuleBehaviorArms::SetAimTarget(const hxgl::S_VECTOR4* point) { aimTarget = *point; }

hxgl::S_VECTOR4 CActModuleBehaviorArms::GetAimTarget() { return aimTarget; }

void CActModuleBehaviorArms::AimCommand(int32_t type, bool flag) {
  constexpr float kCommandRange = 2000.0f;
  switch (type) {
    case 0:
      range = kCommandRange;
      aimMode = flag ? ARMS_AIM_AUTO_YAW : ARMS_AIM_RANGE_MOVE;
      break;
    case 1:
      if (flag) {
        aimMode = ARMS_AIM_AUTO_YAW_PITCH;
        aimTarget.y += 200.0f;  // aim over the target, not at its feet
      } else {
        aimMode = ARMS_AIM_ANGLE_MOVE;
        pitch = 0.0f;
        yaw = 0.0f;
      }
      break;
    case 3:
      if (!flag) {
        aimMode = ARMS_AIM_RANGE_SECOND;
        range = kCommandRange;
      }
      break;
    default:
      break;
  }
}

void CActModuleBehaviorArms::StopAim() { aimMode = ARMS_AIM_IDLE; }

float CActModuleBehaviorArms::GetAimYaw() { return yaw; }
