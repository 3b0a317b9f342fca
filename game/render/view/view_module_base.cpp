#include "game/render/view/view_module_base.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/vector_rotation.h"
#include "engine/core/shared_random.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

namespace {

constexpr float kDeg = kViewDegreesToRadians;

}  // namespace

// Min and max distance, focus height, a fourth value, preset pitch, pitch
// tolerance, pitch return ticks.
const ViewDistancePreset kViewDistancePresets[kViewDistancePresetCount] = {
    {450.0f, 500.0f, 130.0f, 15.0f, -0.244346f, 1.0f * kDeg, 30.0f},
    {450.0f, 500.0f, 130.0f, 15.0f, 0.0f, 0.5f * kDeg, 30.0f},
    {1150.0f, 1200.0f, 300.0f, 15.0f, -0.244346f, 1.0f * kDeg, 30.0f},
    {100.0f, 100.0f, 350.0f, 0.0f, -0.244346f, 1.0f * kDeg, 30.0f},
    {200.0f, 200.0f, 600.0f, 0.0f, -0.244346f, 1.0f * kDeg, 30.0f},
    {900.0f, 1000.0f, 130.0f, 15.0f, -0.244346f, 1.0f * kDeg, 30.0f},
    {1950.0f, 2000.0f, 630.0f, 15.0f, -0.244346f, 1.0f * kDeg, 30.0f},
};

// Pitch and yaw speed per tick, pitch limits, whether the yaw is limited
// and its limits.
const ViewRotationPreset kViewRotationPresets[kViewRotationPresetCount] = {
    {2.0f * kDeg, 4.0f * kDeg, -15.0f * kDeg, 55.0f * kDeg, 0, 0.0f, 0.0f},
    {2.0f * kDeg, 4.0f * kDeg, -15.0f * kDeg, 55.0f * kDeg, 1, -80.0f * kDeg, 80.0f * kDeg},
    {1.0f * kDeg, 2.0f * kDeg, -30.0f * kDeg, 30.0f * kDeg, 1, -45.0f * kDeg, 45.0f * kDeg},
    {2.0f * kDeg, 4.0f * kDeg, -70.0f * kDeg, 30.0f * kDeg, 0, 0.0f, 0.0f},
    {2.0f * kDeg, 4.0f * kDeg, -20.0f * kDeg, 30.0f * kDeg, 0, 0.0f, 0.0f},
};

const ViewDistancePreset& GetViewDistancePreset(int32_t row) {
  return kViewDistancePresets[row >= 0 && row < kViewDistancePresetCount ? row : 0];
}

const ViewRotationPreset& GetViewRotationPreset(int32_t row) {
  return kViewRotationPresets[row >= 0 && row < kViewRotationPresetCount ? row : 0];
}

float CViewModuleBase::FrameStep() const { return GetModuleFrameStep(slot); }

namespace {

// The shake's sign draw: the shared generator, below 50 of 100.
uint8_t DrawShakeSign() { return RandomInt(100) < 50 ? 1 : 0; }

void StartOscillator(ViewShakeOscillator* oscillator, float decay, float amplitudeDegrees, float time) {
  oscillator->decay = decay;
  oscillator->amplitude = amplitudeDegrees * kDeg;
  oscillator->time = time;
}

}  // namespace

void CViewModuleBase::StartShake(int32_t shakeKind, float a, float b) {
  switch (shakeKind) {
    case 0:
    case 1:
    case 2: {
      static constexpr float kDecay[3] = {0.8f, 0.95f, 0.82f};
      static constexpr float kYawDegrees[3] = {0.1f, 0.0f, 1.0f};
      static constexpr float kPitchDegrees[3] = {2.0f, 1.0f, 5.0f};
      // The pitch sign is drawn first, then the yaw sign.
      shakePitch.sign = DrawShakeSign();
      StartOscillator(&shakePitch, kDecay[shakeKind], kPitchDegrees[shakeKind], 0.0f);
      shakeYaw.sign = DrawShakeSign();
      StartOscillator(&shakeYaw, kDecay[shakeKind], kYawDegrees[shakeKind], 0.0f);
      break;
    }
    case 3:
      // A pulse already running keeps the whole shake as it is.
      if (fovPulse.duration > 0.0f) return;
      shakePitch.sign = DrawShakeSign();
      StartOscillator(&shakePitch, 0.9f, 0.3f, 0.0f);
      fovPulse = ViewFovPulse{4.0f, 4.0f, 0.5f};
      break;
    case 4:
      shakePitch.sign = DrawShakeSign();
      StartOscillator(&shakePitch, 0.8f, b * 2.0f, 0.0f);
      break;
    case 5:
      shakePitch.sign = DrawShakeSign();
      StartOscillator(&shakePitch, 1.0f, b * 0.5f, a);
      break;
    default:
      break;
  }
}

bool CViewModuleBase::UpdateShake(const hxgl::S_VECTOR4& point) {
  const float step = FrameStep();
  bool ran = false;
  float yaw = 0.0f;
  float pitch = 0.0f;
  if (shakeYaw.amplitude > 0.0f) {
    yaw = StepShakeOscillator(&shakeYaw, step);
    ran = true;
  }
  if (shakePitch.amplitude > 0.0f) {
    pitch = StepShakeOscillator(&shakePitch, step);
    ran = true;
  }
  if (ran) OrbitCamera(this, point, yaw, pitch);
  if (fovPulse.duration > 0.0f) {
    if (camera != nullptr) camera->fieldOfViewDegrees += StepFovPulse(&fovPulse, step);
    ran = true;
  }
  return ran;
}

float StepShakeOscillator(ViewShakeOscillator* oscillator, float step) {
  const float value = oscillator->sign != 0 ? -oscillator->amplitude : oscillator->amplitude;
  if (oscillator->decay >= 1.0f) oscillator->time -= step;
  oscillator->sign = oscillator->sign != 0 ? 0 : 1;
  oscillator->amplitude *= std::pow(oscillator->decay, step);
  if (std::fabs(oscillator->amplitude) <= kViewEpsilon || oscillator->time < 0.0f) *oscillator = ViewShakeOscillator{};
  oscillator->time = std::max(oscillator->time, 0.0f);
  return value;
}

float StepFovPulse(ViewFovPulse* pulse, float step) {
  if (!(pulse->duration > 0.0f)) return 0.0f;
  const float elapsed = 1.0f - pulse->ticksLeft / pulse->duration;
  const float amplitude = pulse->amplitude;
  pulse->ticksLeft -= step;
  if (pulse->ticksLeft <= 0.0f) *pulse = ViewFovPulse{};
  return amplitude * (elapsed <= 0.5f ? 2.0f * elapsed : 2.0f - 2.0f * elapsed);
}

float WrapViewAngle(float angle) {
  if (angle > kViewPi) return angle - 2.0f * kViewPi;
  if (angle <= -kViewPi) return angle + 2.0f * kViewPi;
  return angle;
}

void OrbitCamera(CViewModuleBase* module, const hxgl::S_VECTOR4& point, float yawDelta, float pitchDelta) {
  if (module == nullptr || module->camera == nullptr) return;
  CView& view = *module->camera;
  const ViewServices& services = GetViewServices();
  hxgl::S_VECTOR4 eye = view.params.eye;
  float grid = 0.0f;
  if (!services.stageGridHeightAt(&eye, &grid)) grid = 0.0f;
  const float lowest = std::max(services.terrainHeightAt(&eye) + kMinimumEyeHeight, grid + kMinimumEyeHeight);
  const float ceiling = std::min(services.topCollisionHeightAt(&eye), services.topCollisionHeightAt(&point));
  const float d = HorizontalDistance(eye, point);
  // The pitch at which the eye would stand on the lowest height, and at
  // which it would touch the ceiling margin.
  const float groundAngle = std::clamp(std::atan2(point.y - lowest, d), -kViewPi, kViewPi);
  const float ceilingAngle = std::clamp(std::atan2(point.y - (ceiling - 50.0f), d), -kViewPi, kViewPi);
  const float pitch = std::clamp(view.orientation[0], -kViewPi, kViewPi);
  const float newPitch = std::min(std::max(pitch + pitchDelta, ceilingAngle), groundAngle);
  const float appliedPitch = WrapViewAngle(newPitch - pitch);
  float yaw = WrapViewAngle(yawDelta);
  if (yaw < -kViewPi || yaw > kViewPi) yaw = 0.0f;
  hxgl::S_VECTOR4 offset{eye.x - point.x, eye.y - point.y, eye.z - point.z, eye.w - point.w};
  hxgl::S_VECTOR4 right;
  view.GetRightAxis(&right);
  // About the right axis first (a positive pitch lowers the eye, the view
  // looks up), then about the vertical.
  RotateVectorAxisAngle(&offset, &offset, &right, appliedPitch);
  RotateVectorAboutY(&offset, &offset, yaw);
  view.params.eye = {point.x + offset.x, point.y + offset.y, point.z + offset.z, point.w + offset.w};
  view.params.target = point;
  view.viewDirty = 1;
  view.UpdateAnglesFromTarget();
}

namespace {

void PushTowards(hxgl::S_VECTOR4* hit, const hxgl::S_VECTOR4& from, float pushBack) {
  if (!(pushBack > 0.0f)) return;
  hxgl::S_VECTOR4 direction;
  const float length = DirectionAndDistance(from, *hit, &direction);
  if (!(length > 0.0f)) return;
  hit->x += direction.x * pushBack;
  hit->y += direction.y * pushBack;
  hit->z += direction.z * pushBack;
}

}  // namespace

bool CastCameraRay(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, hxgl::S_VECTOR4* hit,
                   hxgl::S_VECTOR4* normal, float pushBack) {
  hxgl::S_VECTOR4 point{};
  hxgl::S_VECTOR4 n{};
  if (!GetViewServices().castCameraRay(&from, &to, &point, &n)) return false;
  PushTowards(&point, from, pushBack);
  if (hit != nullptr) *hit = point;
  if (normal != nullptr) *normal = n;
  return true;
}

bool TraceCameraWalls(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, hxgl::S_VECTOR4* hit,
                      hxgl::S_VECTOR4* normal, float pushBack) {
  hxgl::S_VECTOR4 point{};
  hxgl::S_VECTOR4 n{};
  if (!GetViewServices().traceStageWalls(&from, &to, &point, &n)) return false;
  PushTowards(&point, from, pushBack);
  if (hit != nullptr) *hit = point;
  if (normal != nullptr) *normal = n;
  return true;
}

bool IsEyeClear(hxgl::S_VECTOR4* eye, const hxgl::S_VECTOR4& from) {
  const float lowest = GetViewServices().terrainHeightAt(eye) + 100.0f;
  if (eye->y < lowest) {
    if (eye->y < lowest - 120.0f) return false;
    eye->y = lowest;
  }
  return !CastCameraRay(from, *eye, nullptr, nullptr, 0.0f);
}

void RaiseAboveTerrain(hxgl::S_VECTOR4* eye) {
  eye->y = std::max(eye->y, GetViewServices().terrainHeightAt(eye) + 100.0f);
}

float HorizontalDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

float DirectionAndDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, hxgl::S_VECTOR4* out) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  *out = {dx / length, dy / length, dz / length, 0.0f};
  return length;
}

void BuildPerpendicularAxes(const hxgl::S_VECTOR4& v, hxgl::S_VECTOR4* out1, hxgl::S_VECTOR4* out2) {
  const float x = v.x;
  const float y = v.y;
  const float z = v.z;
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const float az = std::fabs(z);
  if (ay > ax && ax <= az) {
    const float d = y * y + z * z;
    const float s = std::sqrt(d);
    const float t = std::sqrt(d * (d + x * x));
    *out1 = {0.0f, z / s, -y / s, 0.0f};
    *out2 = {-d / t, x * y / t, x * z / t, 0.0f};
  } else if (ay <= ax && ay < az) {
    const float d = z * z + x * x;
    const float s = std::sqrt(d);
    const float t = std::sqrt(d * (d + y * y));
    *out1 = {-z / s, 0.0f, x / s, 0.0f};
    *out2 = {x * y / t, -d / t, z * y / t, 0.0f};
  } else {
    const float d = x * x + y * y;
    const float s = std::sqrt(d);
    const float t = std::sqrt(d * (d + z * z));
    *out1 = {y / s, -x / s, 0.0f, 0.0f};
    *out2 = {z * x / t, z * y / t, -d / t, 0.0f};
  }
}

void SetCameraPose(CViewModuleBase* module, const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target) {
  if (module == nullptr || module->camera == nullptr) return;
  CView& view = *module->camera;
  view.params.eye = eye;
  view.params.target = target;
  view.viewDirty = 1;
  view.UpdateAnglesFromTarget();
}
