#include "game/render/view/view_module_arms_operate.h"

#include <cmath>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

namespace {

constexpr int32_t kArmsOperateKind = 3;
constexpr float kTargetFollowTicks = 150.0f;
constexpr float kReturnTicks = 180.0f;
// Flag words the phases set after clearing 0xf00: far views without the
// follow camera's stick (0xc0c00), and a held pose, neither following nor
// constraining (0xc0f00), while a dead target's ticks run out.
constexpr uint32_t kArmsFarFlags = 0xc0c00;
constexpr uint32_t kArmsHoldFlags = 0xc0f00;
constexpr uint32_t kArmsRequestBits = 0xf00;

CViewModuleArmsOperate* ArmsOperateOf(ViewModuleSlots* slots, int32_t slot) {
  return ActiveViewModuleAs<CViewModuleArmsOperate>(slots, slot, [](int32_t kind) { return kind == kArmsOperateKind; });
}

// Counts a timer down by the frame step; true when it ran out (it is then
// 0).
bool CountDown(float* timer, float step) {
  *timer -= step;
  if (*timer > 0.0f) return false;
  *timer = 0.0f;
  return true;
}

}  // namespace

void CViewModuleArmsOperate::EvaluateWeaponAim() {
  rotationPreset = 0;
  switch (GetViewServices().listedWeaponState()) {
    case 0:
      distancePreset = 4;
      phase = kArmsPhaseAiming;
      break;
    case 1:
      distancePreset = 3;
      phase = kArmsPhaseAiming;
      break;
    case 3:
      distancePreset = 2;
      phase = kArmsPhaseAiming;
      break;
    default:
      distancePreset = 2;
      phase = kArmsPhaseIdle;
      break;
  }
}

void CViewModuleArmsOperate::RestoreCamera() { SetCameraPose(this, previousEye, previousTarget); }

void CViewModuleArmsOperate::Enter(uint8_t keepCamera) {
  CViewModuleNormal::Enter(keepCamera);
  EvaluateWeaponAim();
  if (camera != nullptr) smoothedTarget = camera->params.target;
}

void CViewModuleArmsOperate::UpdateAimLine() {
  if (phase >= kArmsPhaseAiming && phase <= kArmsPhaseReturn) {
    const ViewServices& services = GetViewServices();
    aimPoint = services.weaponAimPoint(slot);
    const hxgl::S_VECTOR4 player = services.boundActorPosition(slot);
    aimPitch = std::atan2(aimPoint.y - player.y, HorizontalDistance(&player, &aimPoint));
    aimYaw = -std::atan2(aimPoint.x - player.x, aimPoint.z - player.z);
    // The turns and the swing put the camera behind the aim line.
    actorRotation.y = -aimYaw;
  } else {
    aimPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    aimPitch = 0.0f;
    aimYaw = 0.0f;
  }
}

void CViewModuleArmsOperate::Update() {
  if (camera == nullptr) return;
  const ViewServices& services = GetViewServices();
  lateralDeadZone = 15.0f;
  verticalDeadZone = 30.0f;
  followSpan = 300.0f;
  actionStateBits = (services.actorInputState(slot) & 0x20u) != 0 ? kNormalActionResetCamera : 0u;
  focusPoint = GetFocusPoint();
  actorRotation = GetFocusRotation();

  UpdateAimLine();

  cameraFlags &= ~kArmsRequestBits;
  const float step = FrameStep();
  if (phase == kArmsPhaseReturn) {
    cameraFlags |= kArmsFarFlags;
    distancePreset = 6;
    rotationPreset = 0;
    if (CountDown(&timer, step)) {
      EvaluateWeaponAim();
      RestoreCamera();
    }
  } else if (timer > 0.0f && phase != kArmsPhaseTracking) {
    uint32_t handle = 0;
    if (MakeActorHandle(targetId, &handle)) {
      targetHandle = static_cast<int32_t>(handle);
      phase = kArmsPhaseTracking;
      distancePreset = 5;
      rotationPreset = 0;
      focusPoint = *GetHandleActorAnchorPoint(handle);
      cameraFlags |= kArmsFarFlags;
    } else {
      // The actors went away since the target was handed in: nothing to
      // follow, the aim stays.
      timer = 0.0f;
    }
  } else if (targetHandle != -1 && IsActorHandleAlive(static_cast<uint32_t>(targetHandle))) {
    focusPoint = *GetHandleActorAnchorPoint(static_cast<uint32_t>(targetHandle));
    cameraFlags |= kArmsFarFlags;
  } else if (phase == kArmsPhaseTracking) {
    // The target is gone: the camera neither follows nor is kept in its
    // band, so it holds its pose for the rest of the ticks, then returns.
    if (CountDown(&timer, step)) {
      targetHandle = -1;
      EvaluateWeaponAim();
      RestoreCamera();
    } else {
      cameraFlags |= kArmsHoldFlags;
    }
  }
  // Idle and aiming set nothing here: idle is the follow camera, and the
  // aim line is followed and kept in the preset's band like it.

  if (phase >= kArmsPhaseAiming && phase <= kArmsPhaseReturn) {
    actionStateBits |= kNormalActionSwing;
    lateralDeadZone = 1.0f;
  }
  if ((cameraFlags & kNormalViewShook) != 0) {
    camera->fieldOfViewDegrees = 40.0f;
    cameraFlags &= ~kNormalViewShook;
  }
}

void CViewModuleArmsOperate::Apply() {
  if (camera == nullptr) return;
  if (phase == kArmsPhaseIdle || phase < 0) {
    CViewModuleNormal::Apply();
    return;
  }
  FollowFocus();
  ConstrainCamera();
  if (phase == kArmsPhaseAiming) KeepAimLineClear();
  const hxgl::S_VECTOR4 pivot = camera->params.target;
  if (UpdateShake(&pivot)) cameraFlags |= kNormalViewShook;
}

void CViewModuleArmsOperate::Commit() {
  if (phase == kArmsPhaseIdle || phase < 0) {
    CViewModuleNormal::Commit();
    return;
  }
  if (camera == nullptr) return;
  cameraFlags &= ~kNormalViewFrameFlags;
  camera->UpdateMatrices(0);
}

void CViewModuleArmsOperate::KeepAimLineClear() {
  previousTarget = camera->params.target;
  previousEye = camera->params.eye;
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{};
  if (CastCameraRay(&aimPoint, &focusPoint, &hit, &normal, 0.0f) ||
      TraceCameraWalls(&aimPoint, &focusPoint, &hit, &normal, 0.0f)) {
    const float rise = FrameStep() * GetViewRotationPreset(rotationPreset).pitchSpeed * 0.5f;
    const hxgl::S_VECTOR4 pivot = camera->params.target;
    OrbitCamera(this, &pivot, 0.0f, -rise);
  }
  smoothedTarget = {aimPoint.x * 0.1f + smoothedTarget.x * 0.9f, aimPoint.y * 0.1f + smoothedTarget.y * 0.9f,
                    aimPoint.z * 0.1f + smoothedTarget.z * 0.9f, smoothedTarget.w};
  SetCameraPose(this, camera->params.eye, smoothedTarget);
}

void SetOperatedWeaponTarget(ViewModuleSlots* slots, int32_t slot, int32_t id) {
  CViewModuleArmsOperate* module = ArmsOperateOf(slots, slot);
  if (module == nullptr) return;
  // An id that names no actor slot would be followed to the zero point.
  uint32_t handle = 0;
  if (!MakeActorHandle(id, &handle)) return;
  module->targetId = id;
  module->timer = kTargetFollowTicks;
  module->EvaluateWeaponAim();
}

void StartOperatedWeaponReturn(ViewModuleSlots* slots, int32_t slot) {
  CViewModuleArmsOperate* module = ArmsOperateOf(slots, slot);
  if (module == nullptr) return;
  if (module->phase == kArmsPhaseTracking || module->phase == kArmsPhaseReturn) module->RestoreCamera();
  module->timer = kReturnTicks;
  module->phase = kArmsPhaseReturn;
}

bool IsOperatedWeaponTracking() {
  const CViewModuleArmsOperate* module = ArmsOperateOf(GetViewModuleSlots(), 0);
  return module != nullptr && module->phase == kArmsPhaseTracking;
}
