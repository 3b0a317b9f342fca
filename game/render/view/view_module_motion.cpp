/*
 * Plays a sampled camera track in the space of an anchor and hands the slot back to the normal
 * view when it ends. Enter chooses the source, a demo event before a battle effect request, and
 * saves the lens; Update refreshes the anchor; Apply samples the track, places the pose, then
 * advances the time and tests for obstacles. The fields motion and turning steer Apply: a null
 * motion ends the view, and turning replaces playback with the closing turn. Leave restores the
 * lens and clears the selection.
 */
#include "game/render/view/view_module_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/gfx/figure_geometry.h"
#include "engine/scene/motion_data.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

using hxgl::S_VECTOR4;

namespace {

bool SubKindAnchoredOnPlayer(int32_t subKind) { return subKind == 0 || subKind == 2; }

constexpr int32_t kMotionViewKind = 1;

}  // namespace

S_VECTOR4 GetMotionAnchor(int32_t slot) {
  const ViewServices& services = GetViewServices();
  if (services.motionAnchorOnCharacter(slot)) return services.actorAnchorPoint(slot);
  return services.boundActorPosition(slot);
}

void DropBattleFxCameraMotion(ViewModuleSlots* slots, int32_t slot) {
  auto* module =
      ActiveViewModuleAs<CViewModuleMotion>(slots, slot, [](int32_t kind) { return kind == kMotionViewKind; });
  // Sub-kind -1 has no motion selected and 3 belongs to a demo event, so neither is dropped.
  if (module == nullptr || module->subKind < 0 || module->subKind > 2) return;
  // Forgotten at once: nothing may play the freed motion, whatever request
  // the slot takes next.
  module->motion = nullptr;
  ReturnToNormalView(slots, slot);
}

CViewModuleMotion::CViewModuleMotion() : savedFar(80000.0f * GetRenderFrameServices().resolutionScale()) {}

void CViewModuleMotion::Enter(uint8_t) {
  const ViewServices& services = GetViewServices();
  DemoEventCamera demo{};
  BattleFxCameraMotion request{};
  // When neither source offers a camera, subKind stays -1 and motion stays null, and the next
  // Apply returns to the normal view. A demo camera wins without the battle effect request being
  // taken.
  if (services.demoEventCamera(&demo)) {
    subKind = 3;
    motion = demo.track;
    timeStep = demo.timeStep;
    time = 0.0f;
    anchorPosition = demo.anchorPosition;
    anchorRotation = demo.anchorRotation;
  } else if (services.takeBattleFxCameraMotion(slot, &request) && request.subKind >= 0 && request.subKind <= 3) {
    subKind = request.subKind;
    motion = request.track;
    timeStep = request.timeStep;
    time = 0.0f;
    // Cleared so that an earlier motion's distance cannot scale the detail of a sub-kind 1 motion.
    referenceDistance = 0.0f;
    anchorPosition = GetMotionAnchor(slot);
    anchorRotation = services.boundActorRotation(slot);
    if (SubKindAnchoredOnPlayer(subKind)) {
      if (services.postEffectsBuilt()) services.setViewActiveTechnique(slot, 1);
      referenceDistance = services.motionReferenceDistance();
    }
    // Decided at the start of the motion; PlayTrack uses the answer later, whatever the character
    // is doing by then.
    if (subKind == 2 && services.actorActionAnswers(slot, 0x39)) turnAfterMotion = 1;
  }
  if (camera != nullptr) {
    savedFieldOfView = camera->fieldOfViewDegrees;
    savedRoll = camera->rollCopy;
    savedNear = camera->params.nearPlane;
    savedFar = camera->params.farPlane;
  }
}

void CViewModuleMotion::Leave() {
  const ViewServices& services = GetViewServices();
  // This needs the sub-kind, so it comes before the reset to -1 below.
  if (SubKindAnchoredOnPlayer(subKind) && services.postEffectsBuilt()) {
    if (services.viewActiveTechnique(slot) == 1) services.resetViewAdaptation(slot);
    services.setViewActiveTechnique(slot, 0);
  }
  anchorPosition = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  anchorRotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  RestoreLens();
  motion = nullptr;
  time = 0.0f;
  timeStep = 0.0f;
  subKind = -1;
  turnAfterMotion = 0;
  turning = 0;
}

void CViewModuleMotion::RestoreLens() {
  if (camera == nullptr) return;
  // The roll lives in two fields, which PlayTrack also writes together.
  camera->params.roll = savedRoll;
  camera->rollCopy = savedRoll;
  camera->fieldOfViewDegrees = savedFieldOfView;
  camera->params.nearPlane = savedNear;
  camera->params.farPlane = savedFar;
  camera->viewDirty = 1;
  camera->projectionDirty = 1;
}

void CViewModuleMotion::Update() {
  const ViewServices& services = GetViewServices();
  if (subKind == 0) {
    const S_VECTOR4 rotation = services.boundActorRotation(slot);
    // The anchor point moves only in a frame where the rotation changed, so a character that moves
    // without turning leaves it where it was.
    if (rotation.x != anchorRotation.x || rotation.y != anchorRotation.y || rotation.z != anchorRotation.z ||
        rotation.w != anchorRotation.w) {
      anchorPosition = GetMotionAnchor(slot);
    }
    anchorRotation = rotation;
  } else if (subKind == 2) {
    // Only the height follows; x, z and the rotation stay as Enter took them.
    anchorPosition.y = GetMotionAnchor(slot).y;
  } else if (subKind == 3) {
    services.demoEventAnchor(&anchorPosition, &anchorRotation);
  }
}

bool CViewModuleMotion::IsInputLocked(const S_VECTOR4*, float, float) {
  return subKind == 3 && TestGameModeFlags(0x80000u, 0);
}

bool CViewModuleMotion::IsNearTarget(const S_VECTOR4* point, float, int32_t) {
  if (subKind == 3) return TestGameModeFlags(0x80000u, 0);
  if (subKind != 2 || camera == nullptr) return false;
  const ViewServices& services = GetViewServices();
  const S_VECTOR4 p = services.boundActorPosition(slot);
  const S_VECTOR4& e = camera->params.eye;
  const float span = HorizontalDistance(&p, &e);
  const S_VECTOR4 middle{(p.x + e.x) / 2.0f, 0.0f, (p.z + e.z) / 2.0f, 1.0f};
  if (!(HorizontalDistance(point, &middle) < span / 2.0f)) return false;
  // With the player at x = 0 and the eye at x = 600, the circle has its centre at 300 and a radius
  // of 300. A point at x = 250 passes, being more than 200 from the player; one at x = 150 needs
  // the 0x1e answer.
  return HorizontalDistance(point, &p) > std::min(span / 2.0f, 200.0f) || services.actorActionAnswers(slot, 0x1e);
}

void CViewModuleMotion::Apply() {
  if (motion == nullptr || camera == nullptr) {
    ReturnToNormalView(GetViewModuleSlots(), slot);
    return;
  }
  if (turning != 0) {
    RunClosingTurn();
    return;
  }
  PlayTrack();
}

void CViewModuleMotion::RunClosingTurn() {
  if (!StepTurn()) {
    ReturnToNormalView(GetViewModuleSlots(), slot);
    return;
  }
  // The turn must not swing the eye into a wall: it stops in front of the
  // nearer of the ray's and the wall grid's hits.
  S_VECTOR4& eye = camera->params.eye;
  const S_VECTOR4 target = camera->params.target;
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  if (!FindCameraBlock(&target, &eye, &hit, &normal)) return;
  const float length = ViewDistance3(eye, target);
  if (length <= 0.0f) return;
  // The share of the line that makes 50 units: at a length of 500 it is 0.1. The eye ends up that
  // far from the hit, on the target's side.
  const float s = 50.0f / length;
  eye =
      S_VECTOR4{hit.x + (target.x - eye.x) * s, hit.y + (target.y - eye.y) * s, hit.z + (target.z - eye.z) * s, eye.w};
  camera->viewDirty = 1;
  camera->UpdateAnglesFromTarget();
}

bool CViewModuleMotion::PlayTrack() {
  const ViewServices& services = GetViewServices();
  ViewModuleSlots* slots = GetViewModuleSlots();
  // Units of time per second of track: a time of 120 is 2 seconds at 60 but 4 seconds at 30.
  const float rate = services.demoEventType6Or7() ? 30.0f : 60.0f;
  const float frames = static_cast<float>(motion->frameCount);
  // Guards the division below; the negated test also rejects a NaN rate.
  if (!(motion->frameRate > 0.0f)) {
    ReturnToNormalView(slots, slot);
    return false;
  }
  const float length = frames / motion->frameRate;
  float t = time / rate;
  if (t > length) t = (time - timeStep) / rate;
  // The frame number in 16.16 fixed point, held between 0 and the frame count. At 30 frames a
  // second, 0.5 seconds is frame 15, or 983040.
  const float fixed = std::min(frames * 65536.0f, std::max(t, 0.0f) * motion->frameRate * 65536.0f);
  ViewMotionSample sample{};
  if (!services.sampleMotionTrack(motion, static_cast<uint32_t>(fixed), &sample)) {
    // A track the camera cannot read ends the motion.
    ReturnToNormalView(slots, slot);
    return false;
  }
  sample.eye.w = 1.0f;
  sample.target.w = 1.0f;
  if (subKind == 3) {
    services.demoEventAnchor(&anchorPosition, &anchorRotation);
    const float offset = services.demoEventHeightOffset();
    // Eye and target shift by the same amount, so the viewing direction is unchanged.
    sample.eye.y += offset;
    sample.target.y += offset;
  } else if (subKind == 2) {
    // Scaled while the pose is still relative to the anchor; after the placement the anchor's own
    // height would be scaled too.
    const float scale = services.actorHeightScale(slot);
    sample.eye.y *= scale;
    sample.target.y *= scale;
  }
  hxgl::S_MATRIX44 rotation{};
  MakeEulerRotationMatrix(&rotation, &anchorRotation);
  hxgl::S_MATRIX44 placement{};
  hxgl::MatrixMulTranslation(&placement, &anchorPosition, &rotation);
  hxgl::Vec4Transform(&camera->params.eye, &placement, &sample.eye);
  hxgl::Vec4Transform(&camera->params.target, &placement, &sample.target);
  // The sample's angle is in radians, the camera's in degrees.
  camera->fieldOfViewDegrees = sample.fieldOfView * hxgl::kRadToDeg;
  camera->params.roll = sample.roll;
  camera->rollCopy = sample.roll;
  camera->viewDirty = 1;

  float detail = 1.0f;
  if (subKind == 3) {
    camera->params.nearPlane = services.demoEventNear();
    camera->params.farPlane = services.demoEventFar();
    camera->projectionDirty = 1;
    detail = services.demoEventScale();
    DemoEventCamera demo{};
    if (services.demoEventCamera(&demo)) timeStep = demo.timeStep;
  } else if (subKind == 2) {
    timeStep = services.battleFxMotionStep(slot);
    detail = 0.3f;
  } else if (referenceDistance > 0.0f) {
    // Without a reference distance (sub-kind 1, or none given) the detail
    // stays at 1.
    detail = ViewDistance3(camera->params.eye, camera->params.target) / referenceDistance;
  }
  camera->params.further = detail;

  time += timeStep;
  // The last pose has already been written and stands for this frame; the obstacle tests are
  // skipped.
  if (time / rate > length) {
    ReturnToNormalView(slots, slot);
    return true;
  }
  // Demo event cameras are not tested against walls or ground.
  if (subKind == 3) return true;
  const S_VECTOR4& eye = camera->params.eye;
  const S_VECTOR4& target = camera->params.target;
  S_VECTOR4 hit{};
  const float margin = subKind == 2 ? 25.0f : 0.0f;
  S_VECTOR4 normal{};
  const bool blocked = FindCameraBlock(&target, &eye, &hit, &normal) || eye.y < services.terrainHeightAt(&eye) + margin;
  if (!blocked) return true;
  if (turnAfterMotion != 0) {
    // From the next Apply on, RunClosingTurn takes over from the track, so the track's lens is
    // given up here already.
    turning = 1;
    StartTurn(services.boundActorRotation(slot).y, 24.0f, 0.0f, 24.0f);
    RestoreLens();
  } else {
    ReturnToNormalView(slots, slot);
  }
  return true;
}

void CViewModuleMotion::Commit() {
  if (camera == nullptr) return;
  camera->UpdateMatrices(0);
  previousTarget = camera->params.target;
  previousEye = camera->params.eye;
}
