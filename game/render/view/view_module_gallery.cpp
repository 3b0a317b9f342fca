/*
 * Runs an orbiting model viewer in view slot 0 for kinds 4, 5, 12 and 13. Enter installs a narrow
 * lens and takes angles and distance from the parameter records; Apply then reads the pad, updates
 * pitch and distance, and builds eye and target around a focus height. Enter clears `active` and
 * Apply does nothing while it is 0, so activation has to follow Enter. The free functions reach
 * the module through SlotZeroGallery and do nothing, or answer a default, when slot 0 runs no
 * matching kind.
 */
#include "game/render/view/view_module_gallery.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

namespace {

// The viewer's lens: narrow, with near and far planes for one model.
constexpr float kGalleryFov = 16.0f;
constexpr float kGalleryNear = 10.0f;
constexpr float kGalleryFar = 2700.0f;
// Relative turns stop once an angle has passed 5 degrees.
constexpr float kGalleryRelativeLimit = 0.08726646f;
// Serves both as the default focus height and, for kinds other than 12, as the lowest one.
constexpr float kGalleryFloorHeight = 140.0f;
// Added once per Apply and not scaled by the frame step, so a blend takes about 30 calls.
constexpr float kGalleryBlendStep = 1.0f / 30.0f;
constexpr float kGalleryZoomSpeed = 10.0f;
// The edit model's mount framing.
constexpr float kGalleryMountDistance = 1700.0f;
constexpr float kGalleryMountTurn = 30.0f * hxgl::kDegToRad;
constexpr float kGalleryModelDrop = 20.0f;
// The held buttons that zoom: out moves the eye away.
constexpr uint32_t kZoomOutBit = 0x20000;
constexpr uint32_t kZoomInBit = 0x10000;

bool IsGalleryKind(int32_t kind) { return kind == 4 || kind == 5 || kind == 12 || kind == 13; }

// Slot 0's module when it runs a gallery kind accepted by `accepts`.
template <class Accepts>
CViewModuleGallery* SlotZeroGallery(Accepts accepts) {
  // IsGalleryKind is tested along with `accepts`, so a caller that accepts everything still cannot
  // get another module type cast to a gallery.
  return ActiveViewModuleAs<CViewModuleGallery>(GetViewModuleSlots(), 0,
                                                [&](int32_t kind) { return IsGalleryKind(kind) && accepts(kind); });
}

// The records come from the screens: a pair of bounds given the wrong way
// round still bounds the distance, between the two.
float ClampBetween(float value, float a, float b) { return std::clamp(value, std::min(a, b), std::max(a, b)); }

// Pads exist for slots 0 and 1 only; on null, Apply skips all input.
const PadRecord* SlotPad(int32_t slot) {
  const PadStateBlock* block = GetPadStateBlock();
  if (block == nullptr || slot < 0 || slot > 1) return nullptr;
  return &block->pads[slot];
}

}  // namespace

// Fills every byte with 0xff, which a signed id reads as -1.
ViewTargetParams::ViewTargetParams() { std::memset(ids, 0xff, sizeof(ids)); }

void CopyViewTargetParams(ViewTargetParams* dst, const ViewTargetParams& src) {
  // A bytewise copy takes new fields along, but would break a field that owns memory.
  std::memcpy(static_cast<void*>(dst), &src, sizeof(ViewTargetParams));
}

// A word below the rest value gives a positive result. The cosine curve softens small deflections:
// half deflection gives about 0.29 of `scale`, full deflection all of it.
float ReadViewerStick(int32_t axisWord, float scale) {
  const int32_t v = kAxisRest - axisWord;
  const float n = StickDeflection(v);
  const float curve = 1.0f - std::cos(n * hxgl::kPi / 2.0f);
  return v < 0 ? -curve * scale : curve * scale;
}

void CViewModuleGallery::Enter(uint8_t) {
  if (camera == nullptr) return;
  // Only these two kinds restore the earlier pose in Leave, so it is saved before ResetCamera
  // touches the camera.
  if (kind == 5 || kind == 13) {
    previousTarget = camera->params.target;
    previousEye = camera->params.eye;
  }
  CameraLens lens = DefaultCameraLens();
  lens.fovDegrees = kGalleryFov;
  lens.nearPlane = kGalleryNear;
  lens.farPlane = kGalleryFar;
  ResetCamera(camera, &lens);
  // Kind 12 starts at the next record's angles but at the current record's distance; the blend in
  // Apply carries the distance over.
  const ViewTargetParams& angles = kind == 12 ? next : current;
  yaw = angles.yawDegrees * hxgl::kDegToRad;
  pitch = angles.pitchDegrees * hxgl::kDegToRad;
  distance = current.defaultDistance;
  active = 0;
  fixedDistance = 0;
  distancePreset = 0;
  rotationPreset = kind == 12 ? 4 : 3;
}

void CViewModuleGallery::Leave() {
  if (camera == nullptr) return;
  ResetCamera(camera, nullptr);
  if (kind == 5 || kind == 13) SetCameraPose(this, previousEye, previousTarget);
}

// For kind 12 `absolute` wins over `relative`, and with neither set the angles stay. Other kinds
// ignore both flags and reload the current record. The distance always goes back to the default.
void CViewModuleGallery::UpdateAngles(bool absolute, bool relative) {
  if (kind == 12) {
    if (absolute) {
      yaw = next.yawDegrees * hxgl::kDegToRad;
      pitch = next.pitchDegrees * hxgl::kDegToRad;
    } else if (relative && std::fabs(yaw) <= kGalleryRelativeLimit && std::fabs(pitch) <= kGalleryRelativeLimit) {
      // The limit is tested before adding, so a yaw step of 3 degrees from 0 goes to 3, then 6,
      // and then stops.
      yaw += next.yawDegrees * hxgl::kDegToRad;
      pitch += next.pitchDegrees * hxgl::kDegToRad;
    }
  } else {
    yaw = current.yawDegrees * hxgl::kDegToRad;
    pitch = current.pitchDegrees * hxgl::kDegToRad;
  }
  distance = current.defaultDistance;
  fixedDistance = 0;
}

float CViewModuleGallery::GetZoomLift() const {
  if (distance >= current.defaultDistance) return 0.0f;
  const float d = std::clamp((distance - current.minDistance) / (current.defaultDistance - current.minDistance),
                             0.0f, 1.0f);
  return (1.0f - std::sin(d * hxgl::kPi / 2.0f)) * current.liftSpan;
}

float CViewModuleGallery::GetGalleryFocusHeight() const {
  const ViewServices& services = GetViewServices();
  if (kind == 5) {
    if (!IsActorSlotUsed(0)) return 0.0f;
    return GetActorAnchorPoint(0)->y - services.leadActorPlacementHeight();
  }
  if (kind == 13) return kGalleryFloorHeight;
  const int32_t shown = services.modelDisplayKind();
  // This 0 survives only for kind 12; Apply lifts the other kinds to the floor height.
  if (shown == 2 || shown == 3 || shown == 4) return 0.0f;
  if (kind == 4) return services.actorAnchorPoint(slot).y;
  if (kind == 12) {
    if (!QueryActorActionState(0, 5)) {
      // A height scale of 0.9 leaves the anchor height as it is, and 1.0 lowers it by 14.
      return GetActorAnchorPoint(0)->y + (0.9f - services.actorHeightScale(slot)) * kGalleryFloorHeight;
    }
    const float node = GetPlayerActorNode11Point(slot)->y;
    // A node height of practically 0 is not used and falls through to the default height.
    if (services.modelDisplayMode() == 2 && std::fabs(node) > hxgl::kSmallLength) return node + 10.0f;
  }
  return kGalleryFloorHeight;
}

void CViewModuleGallery::Apply() {
  if (active == 0 || camera == nullptr) return;
  const float step = FrameStep();
  const ViewRotationPreset& preset = GetViewRotationPreset(rotationPreset);
  const PadRecord* pad = SlotPad(slot);
  // Kind 13 can be tilted even while input is disabled; zoom and buttons still need it enabled.
  const bool stickPitch = inputEnabled != 0 || kind == 13;
  if (stickPitch && pad != nullptr) {
    const float delta = ReadViewerStick(pad->rawAxes[1], step * preset.pitchSpeed);
    if (std::fabs(delta) > hxgl::kSmallLength) {
      // Wrapped first, so the clamp compares an angle in the normal range. Without stick movement
      // the pitch is not clamped at all.
      pitch = std::clamp(WrapViewAngle(pitch + delta), preset.minPitch, preset.maxPitch);
    }
  }
  if (inputEnabled != 0 && pad != nullptr) {
    if (zoomEnabled != 0) {
      // Zooming out wins when both buttons are held.
      const float zoom = (pad->held & kZoomOutBit) != 0 ? 1.0f : (pad->held & kZoomInBit) != 0 ? -1.0f : 0.0f;
      const float z = zoom * step * kGalleryZoomSpeed;
      if (std::fabs(z) > hxgl::kSmallLength) {
        distance = ClampBetween(distance + z, current.minDistance, current.maxDistance);
      }
    }
    // Kind 12 reads neither button (the pad buttons answer false there).
    if (IsPadButtonB(this)) UpdateAngles(true, false);
    if (IsPadButtonA(this)) fixedDistance = fixedDistance != 0 ? 0 : 1;
    // Undoes a toggle made just above, so the button has no effect while toggling is disabled.
    if (toggleEnabled == 0) fixedDistance = 0;
  }
  // Runs after the zoom, so a fixed distance can grow but not fall below the default: with a
  // default of 400, a distance of 250 becomes 400.
  if (fixedDistance != 0) distance = ClampBetween(distance, current.defaultDistance, current.maxDistance);
  float height = GetGalleryFocusHeight();
  if (kind != 12) height = std::max(height, kGalleryFloorHeight);
  const hxgl::S_VECTOR4 back{0.0f, 0.0f, distance, 0.0f};
  hxgl::S_VECTOR4 offset;
  // Only pitch shapes the orbit. The module's yaw is not used here; GetGalleryYaw hands it out.
  hxgl::Vec3RotateX(&offset, &back, pitch);
  hxgl::S_VECTOR4 eye{offset.x, offset.y + height + 10.0f, offset.z, 1.0f};
  // The zoom lift moves the target alone, which tilts the view up as the eye comes closer.
  hxgl::S_VECTOR4 target{0.0f, height + GetZoomLift(), 0.0f, 1.0f};
  if (kind == 5 && IsActorSlotUsed(0)) {
    if (IsLeadActorMount()) {
      // A mount gets a fixed eye, so the pitch and distance worked out above do not affect it.
      const hxgl::S_VECTOR4 mountEye{0.0f, -kGalleryModelDrop, kGalleryMountDistance, 1.0f};
      RotateVectorAboutY(&eye, &mountEye, kGalleryMountTurn);
      target.y -= kGalleryModelDrop;
      RotateVectorAboutY(&target, &target, kGalleryMountTurn);
    } else {
      eye.y -= kGalleryModelDrop;
      target.y -= kGalleryModelDrop;
      const float facing = GetActorDirection(0);
      // The turn is about the origin, so it has to come before the actor's position is added.
      RotateVectorAboutY(&eye, &eye, facing);
      RotateVectorAboutY(&target, &target, facing);
    }
    const hxgl::S_VECTOR4 position = *GetActorPosition(0);
    eye = {eye.x + position.x, eye.y + position.y, eye.z + position.z, 1.0f};
    target = {target.x + position.x, target.y + position.y, target.z + position.z, 1.0f};
  }
  if (kind == 12 && blend < 1.0f) {
    // The eye is already built, so this distance shows at the next Apply. It overwrites any zoom
    // made during the blend; going from 300 to 600, a blend of 0.5 gives 450.
    distance = current.defaultDistance + (next.defaultDistance - current.defaultDistance) * blend;
    blend += kGalleryBlendStep;
    if (blend >= 1.0f) {
      // The last step was interpolated with the blend before its increment, so the exact end value
      // is set here. The next record then becomes the current one, and its limits apply from now
      // on.
      distance = next.defaultDistance;
      CopyViewTargetParams(&current, next);
    }
  }
  if (kind == 13 && IsActorSlotUsed(0)) {
    distance = current.defaultDistance;
    // Eye and target drop by the same amount, so the viewing direction is unchanged; a model
    // height of 160 lowers both by 80.
    eye.y -= current.modelHeight * 0.5f;
    target.y -= current.modelHeight * 0.5f;
  }
  eye.w = 1.0f;
  target.w = 1.0f;
  SetCameraPose(this, eye, target);
}

void CViewModuleGallery::Commit() {
  if (camera != nullptr) camera->UpdateMatrices(0);
}

void RequestGalleryView(ViewModuleSlots* slots, int32_t kind) {
  if (IsGalleryKind(kind)) RequestViewModule(slots, 0, kind, 1);
}

void RequestGallerySceneView(ViewModuleSlots* slots, int32_t sceneMode) {
  RequestViewModule(slots, 0, sceneMode == 1 ? 12 : 4, 1);
}

// New distance limits count from the next Apply, but yaw and pitch change only through
// UpdateAngles or a new Enter.
void SetViewModuleTargetParams(const ViewTargetParams& params) {
  if (CViewModuleGallery* module = SlotZeroGallery([](int32_t) { return true; })) {
    CopyViewTargetParams(&module->current, params);
  }
}

void SetGalleryNextParams(const ViewTargetParams& params) {
  if (CViewModuleGallery* module = SlotZeroGallery([](int32_t k) { return k == 12; })) {
    CopyViewTargetParams(&module->next, params);
    // Restarts the blend, even one already running, from the current record's default distance.
    module->blend = 0.0f;
  }
}

void SetGalleryInputEnabled(bool on) {
  if (CViewModuleGallery* module = SlotZeroGallery([](int32_t k) { return k == 4 || k == 12; })) {
    module->inputEnabled = on ? 1 : 0;
  }
}

// Works one way; SetEditViewerControls can turn the zoom on again.
void DisableGalleryZoom() {
  if (CViewModuleGallery* module = SlotZeroGallery([](int32_t k) { return k == 12; })) module->zoomEnabled = 0;
}

void SetGalleryToggleEnabled(bool on) {
  CViewModuleGallery* module = SlotZeroGallery([](int32_t k) { return k == 4 || k == 12; });
  if (module == nullptr) return;
  if (module->kind == 4) {
    module->toggleEnabled = on ? 1 : 0;
  } else if (!on) {
    // Kind 12 can only be switched off here, and a request to switch it on is ignored.
    module->toggleEnabled = 0;
  }
}

void SetEditViewerControls(bool input, bool zoom, bool toggle) {
  if (CViewModuleGallery* module = SlotZeroGallery([](int32_t k) { return k == 12; })) {
    module->inputEnabled = input ? 1 : 0;
    module->zoomEnabled = zoom ? 1 : 0;
    module->toggleEnabled = toggle ? 1 : 0;
  }
}

void UpdateGalleryAngles(bool absolute, bool relative) {
  if (CViewModuleGallery* module = SlotZeroGallery([](int32_t k) { return k == 4 || k == 12; })) {
    module->UpdateAngles(absolute, relative);
  }
}

// The pointer leads into the module itself, so do not keep it beyond the module's life.
const ViewTargetParams* GetGalleryTargetParams() {
  const CViewModuleGallery* module = SlotZeroGallery([](int32_t) { return true; });
  return module != nullptr ? &module->current : nullptr;
}

// In radians; 0 can also mean that no gallery is running.
float GetGalleryYaw() {
  const CViewModuleGallery* module = SlotZeroGallery([](int32_t) { return true; });
  return module != nullptr ? module->yaw : 0.0f;
}

bool IsGalleryFixedDistance() {
  const CViewModuleGallery* module = SlotZeroGallery([](int32_t k) { return k == 4 || k == 12; });
  return module != nullptr && module->fixedDistance != 0;
}
