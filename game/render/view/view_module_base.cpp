/*
 * Steers a camera view by turning its eye about a point, and supplies the shakes, timed turns,
 * stick readings and obstruction tests that view modules build on. StartShake and StartTurn just
 * store state in the module; the camera moves when UpdateShake or StepTurn advances that state by
 * the frame step and hands the resulting yaw and pitch deltas to OrbitCamera. OrbitCamera limits
 * the pitch by the ground and ceiling heights, writes eye and target, and refreshes the angles the
 * next step starts from. The field-of-view pulse bypasses the orbit and is added straight to the
 * camera. The ray and wall tests leave the camera alone and report hits, which FindCameraBlock
 * reduces to the nearer one.
 */
#include "game/render/view/view_module_base.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "game/actor/collision/collision_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

using hxgl::kDegToRad;
using hxgl::kPi;
using hxgl::kSmallLength;
using hxgl::S_VECTOR4;

namespace {

constexpr float kDeg1 = 1.0f * kDegToRad;
constexpr float kDeg14 = 14.0f * kDegToRad;

// Callers pick rows by index, so a new row belongs at the end, with kViewDistancePresetCount
// raised to match. Rows 3 and 4 have equal minimum and maximum distances, which leaves no slack
// between the two.
const ViewDistancePreset kDistancePresets[kViewDistancePresetCount] = {
    {450.0f, 500.0f, 130.0f, 15.0f, -kDeg14, kDeg1, 30.0f},
    {450.0f, 500.0f, 130.0f, 15.0f, 0.0f, 0.5f * kDegToRad, 30.0f},
    {1150.0f, 1200.0f, 300.0f, 15.0f, -kDeg14, kDeg1, 30.0f},
    {100.0f, 100.0f, 350.0f, 0.0f, -kDeg14, kDeg1, 30.0f},
    {200.0f, 200.0f, 600.0f, 0.0f, -kDeg14, kDeg1, 30.0f},
    {900.0f, 1000.0f, 130.0f, 15.0f, -kDeg14, kDeg1, 30.0f},
    {1950.0f, 2000.0f, 630.0f, 15.0f, -kDeg14, kDeg1, 30.0f},
};

// Rows 1 and 2 set yawLimited and carry a yaw range; in the others the flag is 0 and the two yaw
// bounds are just filler.
const ViewRotationPreset kRotationPresets[kViewRotationPresetCount] = {
    {2.0f * kDegToRad, 4.0f * kDegToRad, -15.0f * kDegToRad, 55.0f * kDegToRad, 0, 0.0f, 0.0f},
    {2.0f * kDegToRad, 4.0f * kDegToRad, -15.0f * kDegToRad, 55.0f * kDegToRad, 1, -80.0f * kDegToRad,
     80.0f * kDegToRad},
    {1.0f * kDegToRad, 2.0f * kDegToRad, -30.0f * kDegToRad, 30.0f * kDegToRad, 1, -45.0f * kDegToRad,
     45.0f * kDegToRad},
    {2.0f * kDegToRad, 4.0f * kDegToRad, -70.0f * kDegToRad, 30.0f * kDegToRad, 0, 0.0f, 0.0f},
    {2.0f * kDegToRad, 4.0f * kDegToRad, -20.0f * kDegToRad, 30.0f * kDegToRad, 0, 0.0f, 0.0f},
};

// A draw of the shared generator below 50 of 100.
uint8_t RandomSign() { return NextRandom() % 100u < 50u ? 1 : 0; }

// Each call takes one draw from the shared random generator, so adding, dropping or reordering
// calls shifts the numbers every later user of that generator gets.
void SetShake(ViewShakeOscillator* o, float decay, float amplitudeDegrees, float time) {
  o->decay = decay;
  o->amplitude = amplitudeDegrees * kDegToRad;
  o->time = time;
  o->sign = RandomSign();
}

// Clamps rather than wraps: 200 degrees becomes 180, not -160.
float ClampPi(float a) { return std::clamp(a, -kPi, kPi); }

// StickDeflection drops the sign, so it is put back here. An axis at 225 gives offset -98,
// deflection 30 / 59 = 0.51, and so -0.51 x scale.
float ReadStick(const CViewModuleBase* module, int32_t axis, float scale) {
  const int32_t v = GetPadAxisOffset(module, axis);
  const float amount = StickDeflection(v) * scale;
  return v < 0 ? -amount : amount;
}

// The hit moved `pushBack` units back towards `from`.
void PushBack(const S_VECTOR4* from, S_VECTOR4* hit, float pushBack) {
  if (pushBack <= 0.0f) return;
  S_VECTOR4 d{from->x - hit->x, from->y - hit->y, from->z - hit->z, 0.0f};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // With the two points practically together there is no direction to move in, and the division
  // below would blow up.
  if (length <= kSmallLength) return;
  // Capped at the full length so the hit cannot pass beyond `from`: a push of 50 on a hit 30 away
  // gives s = 1 and lands exactly on `from`.
  const float s = std::min(pushBack, length) / length;
  hit->x += d.x * s;
  hit->y += d.y * s;
  hit->z += d.z * s;
}

}  // namespace

const ViewDistancePreset& GetViewDistancePreset(int32_t row) {
  return kDistancePresets[std::clamp(row, 0, kViewDistancePresetCount - 1)];
}

const ViewRotationPreset& GetViewRotationPreset(int32_t row) {
  return kRotationPresets[std::clamp(row, 0, kViewRotationPresetCount - 1)];
}

// ------------------------------------------------------------------ shakes

void CViewModuleBase::StartShake(int32_t shakeKind, float a, float b) {
  // Kinds 0..2 draw B's sign before A's; 3..5 only B's.
  switch (shakeKind) {
    case 0:
      SetShake(&shakeB, 0.8f, 2.0f, 0.0f);
      SetShake(&shakeA, 0.8f, 0.1f, 0.0f);
      break;
    case 1:
      SetShake(&shakeB, 0.95f, 1.0f, 0.0f);
      // The zero amplitude stops any yaw shake still running, since UpdateShake skips an
      // oscillator without amplitude. The call still takes its random draw.
      SetShake(&shakeA, 0.95f, 0.0f, 0.0f);
      break;
    case 2:
      SetShake(&shakeB, 0.82f, 5.0f, 0.0f);
      SetShake(&shakeA, 0.82f, 1.0f, 0.0f);
      break;
    case 3:
      // While a pulse runs the whole request is dropped, pitch shake and random draw included, so
      // repeated requests do not restart the effect.
      if (fovPulse.duration > 0.0f) break;
      SetShake(&shakeB, 0.9f, 0.3f, 0.0f);
      fovPulse = ViewFovPulse{4.0f, 4.0f, 0.5f};
      break;
    case 4:
      SetShake(&shakeB, 0.8f, b * 2.0f, 0.0f);
      break;
    case 5:
      // A decay of 1 keeps the amplitude constant, so the time has to end this shake. With a = 3
      // and a step of 1 the time goes 2, 1, 0, -1, which makes four swings before it clears.
      SetShake(&shakeB, 1.0f, b * 0.5f, a);
      break;
    default:
      break;
  }
}

bool CViewModuleBase::UpdateShake(const S_VECTOR4* point) {
  const float step = FrameStep();
  bool shook = false;
  float yaw = 0.0f;
  float pitch = 0.0f;
  if (shakeA.amplitude > 0.0f) {
    yaw = StepShakeOscillator(&shakeA, step);
    shook = true;
  }
  if (shakeB.amplitude > 0.0f) {
    pitch = StepShakeOscillator(&shakeB, step);
    shook = true;
  }
  // Both swings go into a single orbit, so the pitch limits are applied once. The orbit also makes
  // `point` the camera's target.
  if (shook) OrbitCamera(this, point, yaw, pitch);
  bool pulsed = false;
  if (fovPulse.duration > 0.0f) {
    const float add = StepFovPulse(&fovPulse, step);
    // Added on top of the current field of view and not taken back here, so the module has to
    // reset the field of view itself; the siege-weapon camera puts it back to 40 in its next
    // Update.
    if (camera != nullptr) camera->fieldOfViewDegrees += add;
    pulsed = true;
  }
  return shook || pulsed;
}

float StepShakeOscillator(ViewShakeOscillator* o, float step) {
  // The value is taken before the decay, so the first swing has full strength. From sign 0,
  // amplitude 2 and decay 0.8 at step 1 give 2, -1.6, 1.28 and so on.
  const float value = o->sign != 0 ? -o->amplitude : o->amplitude;
  if (o->decay >= 1.0f) o->time -= step;
  o->sign = o->sign != 0 ? 0 : 1;
  // The power ties the fade to elapsed ticks: one step of 2 fades as much as two steps of 1. The
  // sign, in contrast, flips once per call whatever the step.
  o->amplitude *= std::pow(o->decay, step);
  if (std::fabs(o->amplitude) <= kSmallLength || o->time < 0.0f) *o = ViewShakeOscillator{};
  o->time = std::max(o->time, 0.0f);
  return value;
}

float StepFovPulse(ViewFovPulse* pulse, float step) {
  // The duration must not be 0 here; UpdateShake checks that before calling. For 4 ticks,
  // amplitude 0.5 and step 1 the results are 0, 0.25, 0.5, 0.25.
  const float e = 1.0f - pulse->ticksLeft / pulse->duration;
  const float amplitude = pulse->amplitude;
  pulse->ticksLeft -= step;
  // Clearing also zeroes the duration, which is what marks the pulse as finished for UpdateShake
  // and lets shake kind 3 start again.
  if (pulse->ticksLeft <= 0.0f) *pulse = ViewFovPulse{};
  return amplitude * (e <= 0.5f ? 2.0f * e : 2.0f - 2.0f * e);
}

// ------------------------------------------------------------- orbit, turn

float WrapViewAngle(float angle) {
  // Infinity would turn into NaN in fmod, so non-finite input is handed back as it came and the
  // caller has to deal with it.
  if (!std::isfinite(angle)) return angle;
  float a = std::fmod(angle, hxgl::kTwoPi);
  // fmod leaves a value strictly between -2 pi and 2 pi, so one correction is enough: 270 degrees
  // becomes -90. Exactly -pi becomes pi, so each direction has one representation.
  if (a > kPi) a -= hxgl::kTwoPi;
  if (a <= -kPi) a += hxgl::kTwoPi;
  return a;
}

// Rodrigues' formula. The axis must have unit length, or the result is scaled as well as turned.
// Turning (0, 0, 1) by 90 degrees about +y gives (1, 0, 0).
S_VECTOR4 RotateAboutAxis(const S_VECTOR4& v, const S_VECTOR4& k, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float dot = k.x * v.x + k.y * v.y + k.z * v.z;
  const float cx = k.y * v.z - k.z * v.y;
  const float cy = k.z * v.x - k.x * v.z;
  const float cz = k.x * v.y - k.y * v.x;
  return S_VECTOR4{v.x * c + cx * s + k.x * dot * (1.0f - c), v.y * c + cy * s + k.y * dot * (1.0f - c),
                   v.z * c + cz * s + k.z * dot * (1.0f - c), v.w};
}

float HorizontalDistance(const S_VECTOR4* a, const S_VECTOR4* b) {
  const float dx = a->x - b->x;
  const float dz = a->z - b->z;
  return std::sqrt(dx * dx + dz * dz);
}

float DirectionAndDistance(const S_VECTOR4* a, const S_VECTOR4* b, S_VECTOR4* out) {
  return SegmentDirection(a, b, out);
}

void OrbitCamera(CViewModuleBase* module, const S_VECTOR4* point, float yawDelta, float pitchDelta) {
  CView* view = module->camera;
  if (view == nullptr) return;
  const ViewServices& services = GetViewServices();
  // Copied first, so `point` may refer to the camera's own eye or target, which are overwritten
  // below.
  const S_VECTOR4 pivot = *point;
  // The higher of the two grounds counts. Heights are sampled at the eye's position before the
  // turn, not where it ends up.
  const float lowest = std::max(services.terrainHeightAt(&view->params.eye) + kMinEyeHeight,
                                services.stageGridHeightAt(&view->params.eye) + kMinEyeHeight);
  const float ceiling =
      std::min(services.topCollisionHeightAt(&view->params.eye), services.topCollisionHeightAt(&pivot));
  const float d = HorizontalDistance(&view->params.eye, &pivot);
  // The pitch at which an eye at the lowest height would look at the pivot from distance d. With
  // the pivot at 130, the lowest at 70 and d = 500 that is about 6.8 degrees upwards.
  const float groundAngle = ClampPi(std::atan2(pivot.y - lowest, d));
  // The opposite limit, keeping the eye 50 below the ceiling: with a ceiling of 350 and the same
  // pivot, atan2(-170, 500) is about -18.8 degrees.
  const float ceilingAngle = ClampPi(std::atan2(pivot.y - (ceiling - 50.0f), d));
  const float pitch = ClampPi(view->orientation[0]);
  // The ground limit is applied last and so wins when the two limits cross.
  const float newPitch = std::min(std::max(pitch + pitchDelta, ceilingAngle), groundAngle);
  // The turn is what remains after limiting, so even a pitchDelta of 0 moves the eye when the
  // current pitch lies outside the limits.
  const float appliedPitch = WrapViewAngle(newPitch - pitch);
  float yaw = WrapViewAngle(yawDelta);
  // Written as a negated range test so that it also catches NaN, for which every comparison is
  // false.
  if (!(yaw >= -kPi && yaw <= kPi)) yaw = 0.0f;

  S_VECTOR4 right{};
  view->GetRightAxis(&right);
  S_VECTOR4 offset{view->params.eye.x - pivot.x, view->params.eye.y - pivot.y, view->params.eye.z - pivot.z,
                   view->params.eye.w - pivot.w};
  // Pitch has to come before yaw: the right axis was read from the camera before the turn and no
  // longer fits once the offset has been turned about the vertical.
  offset = RotateAboutAxis(offset, right, appliedPitch);
  offset = RotateAboutAxis(offset, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, yaw);
  view->params.eye = S_VECTOR4{pivot.x + offset.x, pivot.y + offset.y, pivot.z + offset.z, pivot.w + offset.w};
  view->params.target = pivot;
  view->viewDirty = 1;
  // Needed after each change of the eye, because the next orbit and the pitch turn start from
  // orientation[0] rather than from eye and target.
  view->UpdateAnglesFromTarget();
}

float StepByFraction(ViewTurnPart* part, float step, float remaining) {
  const float before = part->ticks;
  // A step longer than the ticks left counts as the ticks left, so the turn does not overshoot.
  // With 40 degrees and 4 ticks left, steps of 1 yield 10 each time: 40 x 1/4, then 30 x 1/3, and
  // so on.
  const float c = std::min(before, step);
  part->ticks -= step;
  if (part->ticks <= 0.0f) *part = ViewTurnPart{};
  return before != 0.0f ? remaining * c / before : 0.0f;
}

// Replaces any turn under way. Passing 0 ticks for one angle leaves that angle alone, since
// StepTurn drops its flag without turning.
void CViewModuleBase::StartTurn(float goalYaw, float yawTicks, float goalPitch, float pitchTicks) {
  yawTurn = ViewTurnPart{goalYaw, yawTicks};
  pitchTurn = ViewTurnPart{goalPitch, pitchTicks};
  cameraFlags |= kViewFlagYawTurn | kViewFlagPitchTurn;
}

bool CViewModuleBase::StepTurn() {
  if ((cameraFlags & (kViewFlagYawTurn | kViewFlagPitchTurn)) == 0 || camera == nullptr) return false;
  const float step = FrameStep();
  float yawDelta = 0.0f;
  float pitchDelta = 0.0f;
  if ((cameraFlags & kViewFlagYawTurn) != 0) {
    // The flag outlives the last moving step by one call: that step zeroes the ticks and still
    // returns true, and the next call clears the flag here.
    if (yawTurn.ticks == 0.0f) {
      cameraFlags &= ~kViewFlagYawTurn;
    } else {
      const S_VECTOR4& e = camera->params.eye;
      const S_VECTOR4& t = camera->params.target;
      const float current = std::atan2(t.x - e.x, t.z - e.z);
      // The remaining angle is measured from the actual view each time, so other camera movement
      // during the turn is absorbed. Wrapping makes it take the shorter way round.
      yawDelta = StepByFraction(&yawTurn, step, WrapViewAngle(yawTurn.goal - current));
    }
  }
  if ((cameraFlags & kViewFlagPitchTurn) != 0) {
    if (pitchTurn.ticks == 0.0f) {
      cameraFlags &= ~kViewFlagPitchTurn;
    } else {
      pitchDelta = StepByFraction(&pitchTurn, step, WrapViewAngle(pitchTurn.goal - camera->orientation[0]));
    }
  }
  if ((cameraFlags & (kViewFlagYawTurn | kViewFlagPitchTurn)) == 0) return false;
  const S_VECTOR4 pivot = camera->params.target;
  OrbitCamera(this, &pivot, yawDelta, pitchDelta);
  return true;
}

float CViewModuleBase::FrameStep() const { return GetModuleFrameStep(slot); }

// -------------------------------------------------------- pad and rays

int32_t GetPadAxisOffset(const CViewModuleBase* module, int32_t n) {
  const PadStateBlock* pads = GetPadStateBlock();
  // A missing pad block, slot or axis reads as a stick at rest.
  if (pads == nullptr || module->slot < 0 || module->slot > 1 || n < 0 || n > 3) return 0;
  return kAxisRest - pads->pads[module->slot].logicalAxes[n];
}

float StickDeflection(int32_t offset) {
  const int32_t magnitude = offset < 0 ? -offset : offset;
  if (magnitude < 68) return 0.0f;
  // 59 is 127 - 68, so an axis of 0 gives exactly 1. An axis of 255 is 128 from rest and gives 60
  // / 59, which the clamp brings back to 1.
  return std::clamp(static_cast<float>(magnitude - 68) / 59.0f, 0.0f, 1.0f);
}

namespace {

bool PadPressed(const CViewModuleBase* module, uint32_t bit) {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || module->kind == 12 || module->slot < 0 || module->slot > 1) return false;
  return (pads->pads[module->slot].pressed & bit) != 0;
}

}  // namespace

bool IsPadButtonA(const CViewModuleBase* module) { return PadPressed(module, 1u << 23); }
bool IsPadButtonB(const CViewModuleBase* module) { return PadPressed(module, 1u << 3); }

// The smallest component picks the branch, so d, the sum of the other two squares, stays well away
// from 0 for any v of reasonable length. v need not be a unit vector but must not be zero. For (0,
// 0, 2) the second branch gives (-1, 0, 0) and (0, -1, 0).
void BuildPerpendicularAxes(const S_VECTOR4& v, S_VECTOR4* out1, S_VECTOR4* out2) {
  const float x = v.x;
  const float y = v.y;
  const float z = v.z;
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const float az = std::fabs(z);
  if (ay > ax && ax <= az) {
    const float d = y * y + z * z;
    const float s1 = std::sqrt(d);
    // This equals s1 times the length of v, which is what brings the second vector to unit length.
    const float s2 = std::sqrt(d * (d + x * x));
    *out1 = S_VECTOR4{0.0f, z / s1, -y / s1, 0.0f};
    *out2 = S_VECTOR4{-d / s2, x * y / s2, x * z / s2, 0.0f};
  } else if (ay <= ax && ay < az) {
    const float d = z * z + x * x;
    const float s1 = std::sqrt(d);
    const float s2 = std::sqrt(d * (d + y * y));
    *out1 = S_VECTOR4{-z / s1, 0.0f, x / s1, 0.0f};
    *out2 = S_VECTOR4{x * y / s2, -d / s2, z * y / s2, 0.0f};
  } else {
    const float d = x * x + y * y;
    const float s1 = std::sqrt(d);
    const float s2 = std::sqrt(d * (d + z * z));
    *out1 = S_VECTOR4{y / s1, -x / s1, 0.0f, 0.0f};
    *out2 = S_VECTOR4{z * x / s2, z * y / s2, -d / s2, 0.0f};
  }
}

float ReadCameraStickYaw(const CViewModuleBase* module, float scale) { return ReadStick(module, 0, scale); }
float ReadCameraStickPitch(const CViewModuleBase* module, float scale) { return ReadStick(module, 1, scale); }

bool CastCameraRay(const S_VECTOR4* from, const S_VECTOR4* to, S_VECTOR4* hit, S_VECTOR4* normal, float pushBack) {
  CCameraVisitor visitor;
  // CastRayBetween gets the two points in the opposite order to this function's own parameters.
  if (!IsCollisionHit(CastRayBetween(to, from, hit, normal, static_cast<int32_t>(kStageCollisionKindBits), &visitor))) {
    return false;
  }
  PushBack(from, hit, pushBack);
  return true;
}

bool TraceCameraWalls(const S_VECTOR4* from, const S_VECTOR4* to, S_VECTOR4* hit, S_VECTOR4* normal, float pushBack) {
  if (!GetViewServices().traceCameraWalls(from, to, hit, normal)) return false;
  PushBack(from, hit, pushBack);
  return true;
}

bool FindCameraBlock(const S_VECTOR4* from, const S_VECTOR4* to, S_VECTOR4* hit, S_VECTOR4* normal) {
  // Both tests run without push-back so that the distances compared below are those of the real
  // hits.
  const bool ray = CastCameraRay(from, to, hit, normal, 0.0f);
  S_VECTOR4 wall{};
  S_VECTOR4 wallNormal{};
  if (!TraceCameraWalls(from, to, &wall, &wallNormal, 0.0f)) return ray;
  // The wall replaces the ray's hit when it is strictly nearer; at equal distance the ray's hit
  // and normal stay.
  if (!ray || ViewDistance3(wall, *from) < ViewDistance3(*hit, *from)) {
    *hit = wall;
    *normal = wallNormal;
  }
  return true;
}

float GetCameraSpeedFactor() { return TestGameModeFlags(0x80000u | 0x100000u, 0) ? 1.0f : 1.75f; }

bool IsEyeClear(S_VECTOR4* eye, const S_VECTOR4* from) {
  const float h = GetViewServices().terrainHeightAt(eye) + 100.0f;
  if (eye->y < h) {
    // h already includes the 100, so over terrain at 0 an eye at -20 is lifted to 100 and one at
    // -21 is refused.
    if (eye->y < h - 120.0f) return false;
    eye->y = h;
  }
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  // The lifted height stays in `eye` even when the ray is blocked and the answer is false. The
  // wall grid is not consulted here.
  return !CastCameraRay(from, eye, &hit, &normal, 0.0f);
}
