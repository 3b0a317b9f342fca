#include "game/actor/behaviour/act_module_behavior_arms.h"

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorArms::~CActModuleBehaviorArms() = default;

void CActModuleBehaviorArms::Start() {
  constexpr uint32_t kSecondArmsOperator = 0x400u;
  // Byte 61 of the master row, bit 0x10: the high byte of word 30.
  constexpr int32_t kArmsFlagWord = 30;
  constexpr uint16_t kArmsFlagBit = 0x1000u;
  aimMode = ARMS_AIM_IDLE;
  if (status == nullptr) return;
  int16_t row[36] = {};
  if (!GetActorServices().officerMasterWords(status->GetCharaId(), row)) return;
  if ((static_cast<uint16_t>(row[kArmsFlagWord]) & kArmsFlagBit) != 0) status->SetFlags(0, kSecondArmsOperator);
}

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
