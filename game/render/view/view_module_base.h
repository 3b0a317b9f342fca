#pragma once
// CViewModuleBase: the base of the camera view modules. A module drives one
// camera slot's view every frame (Update, Apply, Commit) between Enter and
// Leave. It is built in place in its slot's storage block and destroyed in
// place; it never frees that storage.
//
// The base holds what every kind shares: the bound camera, kind and slot,
// last frame's camera, the two presets, a timed turn, two shake
// oscillators (and a third the shared operations leave alone) and a
// field-of-view pulse; and the shared camera operations: shaking, orbiting
// the camera about a point between the ground and the ceiling, timed
// turns, the camera stick and the two tests for walls between target and
// eye. What they read of the stage and the collision world goes through
// ViewServices.
//
// Sections: presets, the records, the class, the shared operations.

#include <cmath>
#include <cstdint>

#include "engine/core/math/vector4.h"

class CView;

// ------------------------------------------------------------------ presets

struct ViewDistancePreset {
  float minDistance;
  float maxDistance;
  float focusHeight;
  float fourth;  // nothing here reads it
  float pitch;   // radians; negative looks down
  float pitchTolerance;
  float pitchReturnTicks;
};
struct ViewRotationPreset {
  float pitchSpeed;  // radians per tick
  float yawSpeed;
  float minPitch;
  float maxPitch;
  int32_t yawLimited;
  float minYaw;
  float maxYaw;
};
inline constexpr int32_t kViewDistancePresetCount = 7;
inline constexpr int32_t kViewRotationPresetCount = 5;
// Row `row`, clamped into the table (a preset of -1 reads row 0).
const ViewDistancePreset& GetViewDistancePreset(int32_t row);
const ViewRotationPreset& GetViewRotationPreset(int32_t row);
// The lowest the eye goes above the ground.
inline constexpr float kMinEyeHeight = 70.0f;

// ------------------------------------------------------------------ records

struct ViewShakeOscillator {
  float decay = 0.0f;
  float amplitude = 0.0f;  // radians
  float time = 0.0f;       // ticks; counts down only when decay >= 1
  uint8_t sign = 0;
};
struct ViewFovPulse {
  float duration = 0.0f;
  float ticksLeft = 0.0f;
  float amplitude = 0.0f;  // degrees
};
// One turn: the goal angle and the ticks left to reach it.
struct ViewTurnPart {
  float goal = 0.0f;
  float ticks = 0.0f;
};

// Camera flag bits 0 and 1: the yaw and pitch turns run.
inline constexpr uint32_t kViewFlagYawTurn = 0x1;
inline constexpr uint32_t kViewFlagPitchTurn = 0x2;

// -------------------------------------------------------------------- class

class CViewModuleBase {
 public:
  CViewModuleBase() = default;
  virtual ~CViewModuleBase() = default;
  CViewModuleBase(const CViewModuleBase&) = delete;
  CViewModuleBase& operator=(const CViewModuleBase&) = delete;

  // Slots 1..5 (slot 0 is the destructor).
  virtual void Update() = 0;
  virtual void Apply() = 0;
  // Finishes the camera (CView::UpdateMatrices); most kinds keep its eye
  // and target as the previous ones here.
  virtual void Commit() = 0;
  // keepCamera 1: continue from the current camera; 0: place it afresh.
  virtual void Enter(uint8_t keepCamera) = 0;
  virtual void Leave() = 0;
  // Slots 6..10.
  // Kinds 0..5 of shake (others ignored).
  virtual void StartShake(int32_t shakeKind, float a, float b);
  // Steps the shakes and the pulse; orbits the camera about `point` by the
  // shakes. True when anything ran.
  virtual bool UpdateShake(const hxgl::S_VECTOR4* point);
  virtual int32_t GetSubKind() { return -1; }
  virtual bool IsInputLocked(const hxgl::S_VECTOR4*, float, float) { return false; }
  // `id`: the actor the point belongs to (0..149 a unit), which the
  // close-ups leave out; kinds that do not ask ignore it.
  virtual bool IsNearTarget(const hxgl::S_VECTOR4*, float, int32_t /*id*/) { return false; }

  // Runs the yaw and pitch turns while their flag bits are set; true when
  // it moved the camera.
  bool StepTurn();
  // Starts a turn: the goals and ticks written, both flag bits set.
  void StartTurn(float goalYaw, float yawTicks, float goalPitch, float pitchTicks);
  // The slot's frame step of this frame (1/60-second ticks).
  float FrameStep() const;

  CView* camera = nullptr;
  int32_t kind = -1;  // view kind 0..13
  int32_t slot = -1;  // camera slot 0 or 1; also the player followed
  hxgl::S_VECTOR4 previousTarget{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 previousEye{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t distancePreset = -1;
  int32_t rotationPreset = -1;
  uint32_t cameraFlags = 0;
  ViewTurnPart yawTurn{};
  ViewTurnPart pitchTurn{};
  ViewShakeOscillator shakeA{};  // yaw
  ViewShakeOscillator shakeB{};  // pitch
  ViewShakeOscillator shakeC{};
  ViewFovPulse fovPulse{};
};

// ------------------------------------------------------ shared operations

// Returns amplitude x (sign ? -1 : +1) as it was; then the time counts down
// (only when decay >= 1), the sign flips, the amplitude decays by decay to
// the power of the step, and an amplitude within 1.1920929e-5 or a time
// below 0 clears the oscillator. The time stays at 0 or above.
float StepShakeOscillator(ViewShakeOscillator* oscillator, float step);
// A triangle rising to the amplitude at half time: e = 1 - ticks left /
// duration before the step; the ticks count down and the pulse clears at
// 0. Returns amplitude x (e <= 0.5 ? 2e : 2 - 2e).
float StepFovPulse(ViewFovPulse* pulse, float step);
// Turns the eye about `point` and makes point the target: pitch (about the
// camera's right axis) kept between the ceiling margin and the lowest eye
// height, then yaw (about the vertical; a positive delta raises
// atan2(x, z) of the view direction).
void OrbitCamera(CViewModuleBase* module, const hxgl::S_VECTOR4* point, float yawDelta, float pitchDelta);
// c = min(ticks, step); ticks -= step (both fields 0 once it is used up);
// returns remaining x c / the ticks before the step, so a turn closes the
// remaining angle exactly when its ticks run out.
float StepByFraction(ViewTurnPart* part, float step, float remaining);
// The slot's camera stick (pad 0 for slot 0, pad 1 for slot 1), horizontal
// (yaw) and vertical (pitch): v = 127 - axis; within 68 of the rest 0, else
// clamp((|v| - 68) / 59, 0, 1) x scale with the sign of v.
float ReadCameraStickYaw(const CViewModuleBase* module, float scale);
float ReadCameraStickPitch(const CViewModuleBase* module, float scale);
// 127 - the slot's pad axis n (0: camera stick horizontal, 1: vertical).
int32_t GetPadAxisOffset(const CViewModuleBase* module, int32_t n);
// How far a stick's offset from rest (127 - axis) reaches past the dead
// zone: 0 within 68 of the rest, else clamp((|offset| - 68) / 59, 0, 1).
float StickDeflection(int32_t offset);
// Bit 23 (A) and bit 3 (B) of the slot's newly pressed pad buttons; never
// for the gallery viewer's kind 12.
bool IsPadButtonA(const CViewModuleBase* module);
bool IsPadButtonB(const CViewModuleBase* module);
// Two unit vectors perpendicular to v (and to each other), w 0; the pair is
// built about the axis v leans on least.
void BuildPerpendicularAxes(const hxgl::S_VECTOR4& v, hxgl::S_VECTOR4* out1, hxgl::S_VECTOR4* out2);
// The ray and wall-grid tests between two points: the hit point (moved
// pushBack units back towards `from` when positive) and normal; false when
// nothing is in the way. The ray crosses the collision world and stops at
// stage objects that block the camera (CCameraVisitor); the wall grid is
// the stage's.
bool CastCameraRay(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, hxgl::S_VECTOR4* hit,
                   hxgl::S_VECTOR4* normal, float pushBack);
bool TraceCameraWalls(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, hxgl::S_VECTOR4* hit,
                      hxgl::S_VECTOR4* normal, float pushBack);
// 1.0 while game-mode flag 0x80000 or 0x100000 is set, else 1.75.
float GetCameraSpeedFactor();
// The eye may stand there: raised onto 100 above the terrain when it is at
// most 120 below that, refused when lower; then no ray from `from` to it
// hits.
bool IsEyeClear(hxgl::S_VECTOR4* eye, const hxgl::S_VECTOR4* from);
// The nearer to `from` of the ray's and the wall grid's hits between two
// points, with its normal; false when neither test meets anything.
bool FindCameraBlock(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, hxgl::S_VECTOR4* hit,
                     hxgl::S_VECTOR4* normal);
// x and z only.
float HorizontalDistance(const hxgl::S_VECTOR4* a, const hxgl::S_VECTOR4* b);
// out = unit(a - b), w 0; returns |a - b|. The collision queries' segment
// direction: a zero length gives a zero direction rather than NaNs.
float DirectionAndDistance(const hxgl::S_VECTOR4* a, const hxgl::S_VECTOR4* b, hxgl::S_VECTOR4* out);
// An angle wrapped into (-pi, pi].
float WrapViewAngle(float angle);
// v rotated by `angle` about the unit `axis` (right-handed; w kept).
hxgl::S_VECTOR4 RotateAboutAxis(const hxgl::S_VECTOR4& v, const hxgl::S_VECTOR4& axis, float angle);

// Value forms of the vector steps the views share. Sub, Add and Scale work
// on all four components; the rest on x, y and z (w 0 where they build a
// direction).
inline hxgl::S_VECTOR4 ViewSub(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return hxgl::S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline hxgl::S_VECTOR4 ViewAdd(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return hxgl::S_VECTOR4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline hxgl::S_VECTOR4 ViewScale(const hxgl::S_VECTOR4& a, float s) {
  return hxgl::S_VECTOR4{a.x * s, a.y * s, a.z * s, a.w * s};
}
inline float ViewDot3(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float ViewLength3(const hxgl::S_VECTOR4& a) { return std::sqrt(ViewDot3(a, a)); }
inline float ViewDistance3(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline hxgl::S_VECTOR4 ViewCross3(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return hxgl::S_VECTOR4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// The zero vector stays zero.
inline hxgl::S_VECTOR4 ViewUnit3(const hxgl::S_VECTOR4& a) {
  const float length = ViewLength3(a);
  if (length <= 0.0f) return hxgl::S_VECTOR4{};
  return hxgl::S_VECTOR4{a.x / length, a.y / length, a.z / length, 0.0f};
}
