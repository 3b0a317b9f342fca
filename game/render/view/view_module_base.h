#pragma once
// CViewModuleBase: the base of the camera view modules. A module drives one
// camera slot's view every frame (Update, Apply, Commit) between Enter and
// Leave. It is built in place in its slot's storage block and destroyed in
// place; it never frees that storage.
//
// Sections: the preset tables, the base class (its shared records and the
// virtual operations in slot order), the shared camera operations (shake,
// orbit, ray tests, small geometry).
//
// Angles are radians unless a name says degrees; timers are 1/60-second
// ticks and advance by the slot's frame step.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CView;

// ------------------------------------------------------------ preset tables

struct ViewDistancePreset {
  float minDistance;
  float maxDistance;
  float focusHeight;
  float fourth;
  float pitch;
  float pitchTolerance;
  float pitchReturnTicks;
};
struct ViewRotationPreset {
  float pitchSpeed;  // per tick
  float yawSpeed;
  float minPitch;
  float maxPitch;
  int32_t yawLimited;
  float minYaw;
  float maxYaw;
};
inline constexpr int32_t kViewDistancePresetCount = 7;
inline constexpr int32_t kViewRotationPresetCount = 5;
extern const ViewDistancePreset kViewDistancePresets[kViewDistancePresetCount];
extern const ViewRotationPreset kViewRotationPresets[kViewRotationPresetCount];
// Row `row`, or row 0 for a row outside the table (a module before its
// first choice holds -1).
const ViewDistancePreset& GetViewDistancePreset(int32_t row);
const ViewRotationPreset& GetViewRotationPreset(int32_t row);

// The eye never goes nearer the ground than this.
inline constexpr float kMinimumEyeHeight = 70.0f;
inline constexpr float kViewEpsilon = 1.1920929e-5f;
inline constexpr float kViewPi = 3.14159265f;
inline constexpr float kViewDegreesToRadians = 0.017453292f;

// --------------------------------------------------------- the base class

// One camera-shake oscillator: its value alternates sign every step and
// decays by `decay` per tick; with decay 1 it runs for `time` ticks.
struct ViewShakeOscillator {
  float decay = 0.0f;
  float amplitude = 0.0f;  // radians
  float time = 0.0f;
  uint8_t sign = 0;
};
// A field-of-view pulse: a triangle rising to `amplitude` degrees at half
// its duration.
struct ViewFovPulse {
  float duration = 0.0f;
  float ticksLeft = 0.0f;
  float amplitude = 0.0f;
};
// Goal yaw and pitch with the ticks left to reach each.
struct ViewTurnRecord {
  float goalYaw = 0.0f;
  float yawTicks = 0.0f;
  float goalPitch = 0.0f;
  float pitchTicks = 0.0f;
};

// Camera flag bits 0 and 1: the yaw and pitch turns run.
inline constexpr uint32_t kViewFlagYawTurn = 0x1;
inline constexpr uint32_t kViewFlagPitchTurn = 0x2;

class CViewModuleBase {
 public:
  CViewModuleBase() = default;
  // Slot 0: never frees (the module lives in the slot's storage).
  virtual ~CViewModuleBase() = default;
  CViewModuleBase(const CViewModuleBase&) = delete;
  CViewModuleBase& operator=(const CViewModuleBase&) = delete;

  // Slots 1..5.
  virtual void Update() = 0;
  virtual void Apply() = 0;
  // Every kind finishes its camera here (CView::UpdateMatrices).
  virtual void Commit() = 0;
  // keepCamera 1: continue from the current camera; 0: place it afresh.
  virtual void Enter(uint8_t keepCamera) = 0;
  virtual void Leave() = 0;
  // Slot 6: kinds 0..5 (others ignored); a and b shape kinds 4 and 5.
  virtual void StartShake(int32_t shakeKind, float a, float b);
  // Slot 7: steps the yaw and pitch oscillators (orbiting the camera about
  // `point` by their values) and the field-of-view pulse; true when any ran.
  virtual bool UpdateShake(const hxgl::S_VECTOR4& point);
  // Slot 8: -1 unless a kind has sub-kinds.
  virtual int32_t GetSubKind() const { return -1; }
  // Slot 9 and 10: false unless a kind answers.
  virtual bool IsInputLocked(const hxgl::S_VECTOR4& /*point*/, float /*value*/, int32_t /*limit*/) { return false; }
  virtual bool IsNearTarget(const hxgl::S_VECTOR4& /*point*/, float /*value*/, int32_t /*id*/) { return false; }

  // The slot's frame step of this frame (1.0 without slots).
  float FrameStep() const;

  CView* camera = nullptr;
  int32_t kind = -1;  // view kind 0..13
  int32_t slot = -1;  // camera slot 0 or 1; also the player it follows
  hxgl::S_VECTOR4 previousTarget{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 previousEye{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t distancePreset = -1;
  int32_t rotationPreset = -1;
  uint32_t cameraFlags = 0;
  ViewTurnRecord turn{};
  ViewShakeOscillator shakeYaw{};
  ViewShakeOscillator shakePitch{};
  // A third oscillator the shared shake operations leave alone.
  ViewShakeOscillator shakeThird{};
  ViewFovPulse fovPulse{};
};

// ------------------------------------------------ shared camera operations

// Returns the oscillator's value before the step (amplitude, negated with
// the sign byte), then: time -= step when decay >= 1, the sign flips, the
// amplitude decays by decay^step; an amplitude within 1.1920929e-5 or a
// negative time clears the oscillator.
float StepShakeOscillator(ViewShakeOscillator* oscillator, float step);
// The pulse's value (the triangle at the elapsed share before the step),
// then ticks left -= step; cleared when they run out.
float StepFovPulse(ViewFovPulse* pulse, float step);
// Turns the camera's eye about `point` (which becomes the target): first
// about the camera's right axis by the pitch change, kept so that the eye
// stays 70 above the ground (terrain and height grid) and 50 below the
// ceiling (the lower of the collision tops over eye and point), then about
// the vertical axis by yawDelta. The view is marked dirty and its angles
// follow the new target.
void OrbitCamera(CViewModuleBase* module, const hxgl::S_VECTOR4& point, float yawDelta, float pitchDelta);
// Ray `from` -> `to` through the collision world; on a hit the point (moved
// pushBack towards `from` when pushBack > 0) and the normal.
bool CastCameraRay(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, hxgl::S_VECTOR4* hit,
                   hxgl::S_VECTOR4* normal, float pushBack);
// The stage's wall grid walked from `from` towards `to`; the same outputs.
bool TraceCameraWalls(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, hxgl::S_VECTOR4* hit,
                      hxgl::S_VECTOR4* normal, float pushBack);
// Whether an eye may stand at `eye` seen from `from`: at most 120 below
// terrain + 100 (raised to it), and a free ray from `from`.
bool IsEyeClear(hxgl::S_VECTOR4* eye, const hxgl::S_VECTOR4& from);
// Terrain height + 100 at the point: the lowest an eye of the close-ups
// may stand.
void RaiseAboveTerrain(hxgl::S_VECTOR4* eye);
float HorizontalDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// out = unit(a - b) with w 0; returns |a - b| (no guard for a zero length).
float DirectionAndDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, hxgl::S_VECTOR4* out);
// Two unit vectors perpendicular to v (w 0).
void BuildPerpendicularAxes(const hxgl::S_VECTOR4& v, hxgl::S_VECTOR4* out1, hxgl::S_VECTOR4* out2);
// Into (-pi, pi] by one step of 2 pi.
float WrapViewAngle(float angle);
// Eye and target of the module's camera set, the view dirty and its angles
// recomputed.
void SetCameraPose(CViewModuleBase* module, const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target);
