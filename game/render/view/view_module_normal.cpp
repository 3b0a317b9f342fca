/*
 * Keeps a camera behind an actor. Update reads the actor's state, picks the presets and computes
 * the focus point; Apply carries the camera along, pulls the target towards the focus, turns the
 * eye, holds distance and pitch and then resolves obstacles; Commit drops the per-frame flags and
 * stores the final pose. The steps talk through cameraFlags and actionStateBits, where a bit set
 * early makes later steps skip. Apply needs the focus and state of a preceding Update, and the
 * obstacle tests compare against the pose that Commit or Enter stored last.
 */
#include "game/render/view/view_module_normal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_services.h"

using hxgl::kDegToRad;
using hxgl::kPi;
using hxgl::kSmallLength;
using hxgl::S_VECTOR4;

namespace {

constexpr S_VECTOR4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr S_VECTOR4 kXAxis{1.0f, 0.0f, 0.0f, 0.0f};
// The steepest view a blocked pitch aim raises or lowers the target to;
// towards 90 degrees the rise the aim asks for grows without bound.
constexpr float kSteepestAimPitch = 80.0f * kDegToRad;

// The point at `distance` from `from` towards `to` (w of `from`).
S_VECTOR4 AtDistance(const S_VECTOR4& from, const S_VECTOR4& to, float distance) {
  // The distance may exceed the gap, which puts the point beyond `to`; KeepDistance uses this to
  // push an eye outwards.
  const S_VECTOR4 u = ViewUnit3(ViewSub(to, from));
  return S_VECTOR4{from.x + u.x * distance, from.y + u.y * distance, from.z + u.z * distance, from.w};
}

bool Answers(int32_t player, int32_t code) { return GetViewServices().actorActionAnswers(player, code); }

bool DemoScene() { return TestGameModeFlags(0x100000u, 0); }

// The frame is held while the camera belongs to the scene (camera mode).
bool CameraHeld() { return TestGameModeFlags(0x1000u, 0x102u); }

void ScreenSize(float* width, float* height) {
  int32_t w = 0;
  int32_t h = 0;
  GetRenderFrameServices().renderSize(&w, &h);
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
}

}  // namespace

// ---------------------------------------------------------------- entering

void CViewModuleNormal::Enter(uint8_t keepCamera) {
  // Cleared before GetFocusPoint is called below, which reads both the preset and the state bits;
  // with no bits set it uses the actor's position, not its anchor point.
  distancePreset = 0;
  rotationPreset = 0;
  actionStateBits = 0;
  if (camera == nullptr) return;
  if (keepCamera == 0) {
    // Straight behind the actor at the middle of the distance band,
    // looking down at the preset pitch.
    const ViewDistancePreset& preset = GetViewDistancePreset(distancePreset);
    const S_VECTOR4 focus = GetFocusPoint();
    const S_VECTOR4 rotation = GetFocusRotation();
    // Behind an actor with zero rotation is -z. The pitch is applied about the X axis first and
    // the actor's yaw second; in the other order the tilt would go sideways for a turned actor. A
    // band of 400 to 600 puts the eye 500 away.
    S_VECTOR4 offset{0.0f, 0.0f, -(preset.minDistance + preset.maxDistance) / 2.0f, 0.0f};
    offset = RotateAboutAxis(offset, kXAxis, -preset.pitch);
    offset = RotateAboutAxis(offset, kUp, rotation.y);
    SetCameraPose(this, S_VECTOR4{focus.x + offset.x, focus.y + offset.y, focus.z + offset.z, focus.w}, focus);
    camera->UpdateMatrices(1);
  }
  // The baseline for the first frame's sweeps; a stale pose here would make the camera appear to
  // have jumped through walls.
  previousEye = camera->params.eye;
  previousTarget = camera->params.target;
}

bool CViewModuleNormal::IsInputLocked(const S_VECTOR4*, float, float) { return DemoScene(); }

S_VECTOR4 CViewModuleNormal::GetFocusPoint() const {
  const ViewServices& services = GetViewServices();
  S_VECTOR4 out{0.0f, 0.0f, 0.0f, 1.0f};
  S_VECTOR4 rotation{};
  // A demo scene without a lead actor falls back to the slot's own actor.
  if (!(DemoScene() && services.demoLeadActor(&out, &rotation))) {
    out = (actionStateBits & 0x7u) != 0 ? services.actorAnchorPoint(slot) : services.boundActorPosition(slot);
  }
  out.y += GetViewDistancePreset(distancePreset).focusHeight;
  return out;
}

S_VECTOR4 CViewModuleNormal::GetFocusRotation() const {
  const ViewServices& services = GetViewServices();
  S_VECTOR4 position{};
  S_VECTOR4 rotation{};
  if (DemoScene() && services.demoLeadActor(&position, &rotation)) return rotation;
  return services.boundActorRotation(slot);
}

// To be called after an edit of the eye or target: AimPitch and ReturnPitch read the pitch from
// the camera's angles, which would otherwise lag behind. Callers have checked the camera for null.
void CViewModuleNormal::EyeMoved() {
  camera->viewDirty = 1;
  camera->UpdateAnglesFromTarget();
}

// ------------------------------------------------------------------ Update

void CViewModuleNormal::Update() {
  if (CameraHeld() || camera == nullptr) return;
  const ViewServices& services = GetViewServices();
  const float step = FrameStep();
  // The defaults return on each Update, so an action's own dead zone lasts only while the service
  // reports it.
  lateralDeadZone = 15.0f;
  verticalDeadZone = 30.0f;
  followSpan = 300.0f;
  float zone = 0.0f;
  if (services.actionDeadZone(slot, 46, &zone)) lateralDeadZone = zone;
  if (services.actionDeadZone(slot, 47, &zone)) {
    verticalDeadZone = zone;
    cameraFlags |= kNormalViewVerticalDamping;
  }
  if (fastFollowTimer > 0.0f) {
    followSpan = 2200.0f;
    fastFollowTimer -= step;
  }
  // Before the focus point, which depends on the state bits and the distance preset chosen here.
  RebuildActionState();
  if (services.playerSideMarked(slot)) cameraFlags |= kNormalViewSideMarked;
  focusPoint = GetFocusPoint();
  actorRotation = GetFocusRotation();
  UpdateFocusHeight();
  // The flag was set by an earlier Apply whose shake was active; the field of view goes back to 40
  // once and the flag is dropped.
  if ((cameraFlags & kNormalViewShook) != 0) {
    camera->fieldOfViewDegrees = 40.0f;
    cameraFlags &= ~kNormalViewShook;
  }
  UpdateFacingWeight();
  // Comes last because a request may replace the focus point or the whole pose computed so far.
  TakeActionCameraRequest();
}

void CViewModuleNormal::RebuildActionState() {
  const ViewServices& services = GetViewServices();
  const uint32_t input = services.actorInputState(slot);
  uint32_t bits = 0;
  const bool code10 = Answers(slot, 0x10);
  if (code10) bits |= kNormalActionCode10;
  if (Answers(slot, 1)) bits |= kNormalActionCode1;
  if (Answers(slot, 3)) bits |= kNormalActionCode3;
  const bool modeTwo = TestGameModeFlags(0x2u, 0);
  // Game-mode flag 2 keeps the plain presets and no swing behind.
  const bool swing = !modeTwo && (Answers(slot, 4) || (code10 && (input & 0x10000000u) != 0));
  if (swing) bits |= kNormalActionSwing;
  if (Answers(slot, 0xa)) bits |= kNormalActionCodeA;
  if (Answers(slot, 9)) bits |= kNormalActionCode9;
  if ((input & 0x20u) != 0) {
    // Input bit 0x20 asks for the turn behind the actor. It is refused when codes 3 and 0xa are
    // answered together, when 9 or 0x1f is answered alone, and under game-mode flag 2.
    const bool blocked = ((bits & kNormalActionCode3) != 0 && (bits & kNormalActionCodeA) != 0) ||
                         (bits & kNormalActionCode9) != 0 || Answers(slot, 0x1f) || modeTwo;
    if (!blocked) bits |= kNormalActionResetCamera;
  }
  actionStateBits = bits;
  // The two presets change as a pair: 0 with 0, or 1 with 2 while swinging.
  if (!swing) {
    distancePreset = 0;
    rotationPreset = 0;
  } else {
    distancePreset = 1;
    rotationPreset = 2;
  }
}

void CViewModuleNormal::UpdateFocusHeight() {
  const ViewDistancePreset& preset = GetViewDistancePreset(distancePreset);
  if (DemoScene() || (actionStateBits & kNormalActionCode10) == 0) {
    focusHeight = preset.focusHeight;
    return;
  }
  // Under code 3 the stored height is frozen and the focus point keeps the height GetFocusPoint
  // gave it.
  if ((actionStateBits & kNormalActionCode3) != 0) return;
  const ViewServices& services = GetViewServices();
  const S_VECTOR4 p = services.boundActorPosition(slot);
  if (services.playerModelState(slot)) {
    // A slow blend, one sixtieth of the gap per tick: a height of 60 with a goal of 120 becomes 61
    // after a step of 1.
    const float t = FrameStep() / 60.0f;
    focusHeight = (focusPoint.y - p.y) * t + (1.0f - t) * focusHeight;
  } else {
    focusHeight = preset.focusHeight;
  }
  // The height is rebuilt from the actor's position, replacing that of the anchor point.
  focusPoint.y = p.y + focusHeight;
}

void CViewModuleNormal::UpdateFacingWeight() {
  facingWeight = 0.0f;
  if (!Answers(slot, 0xc)) return;
  const S_VECTOR4 d = ViewUnit3(ViewSub(camera->params.eye, camera->params.target));
  // The angle between the actor's facing and the direction from target to eye, so 0 means that the
  // actor faces the camera. The weight is 1 below 30 degrees and falls to 0 at 90; 60 degrees
  // gives 0.5. ReturnPitch uses it to speed up.
  const float diff = std::fabs(WrapViewAngle(actorRotation.y - std::atan2(d.x, d.z)));
  const float deg30 = 30.0f * kDegToRad;
  if (diff < deg30) {
    facingWeight = 1.0f;
  } else if (diff < 90.0f * kDegToRad) {
    facingWeight = 1.0f - (diff - deg30) / (60.0f * kDegToRad);
  }
}

void CViewModuleNormal::TakeActionCameraRequest() {
  S_VECTOR4 a{0.0f, 0.0f, 0.0f, 1.0f};
  S_VECTOR4 b{0.0f, 0.0f, 0.0f, 1.0f};
  const int32_t mode = GetViewServices().actionCameraRequest(slot, &a, &b);
  // Modes 2 to 5 act only while this flag is set. Apply clears it when the camera is turned, and a
  // frame without a request sets it again, so a turn by the player overrides the rest of a running
  // request.
  const bool quietBefore = (cameraFlags & kNormalViewNoRequestLast) != 0;
  switch (mode) {
    case 1:
      focusPoint = a;
      break;
    case 2:
      if (!quietBefore) break;
      cameraFlags |= 0xd00u;
      camera->params.eye = b;
      EyeMoved();
      break;
    case 3:
      if (!quietBefore) break;
      // FollowFocus returns at once under the no-follow flag, so the flag is lifted for this call;
      // the aim then works from an up-to-date target.
      cameraFlags &= ~kNormalViewNoFollow;
      FollowFocus();
      cameraFlags |= 0xb00u;
      AimPitch(a, b);
      break;
    case 4:
      if (quietBefore) cameraFlags |= 0xe00u;
      break;
    case 5:
      if (quietBefore) cameraFlags |= 0xd00u;
      break;
    case 6:
      cameraFlags |= 0x80f00u;
      camera->params.target = a;
      camera->params.eye = b;
      EyeMoved();
      break;
    case 7:
      cameraFlags |= 0xf00u;
      MoveTowards(a, b);
      // Renewed by each such request, so the fast follow lasts up to 30 ticks beyond the last one.
      fastFollowTimer = 30.0f;
      break;
    default:
      cameraFlags = (cameraFlags & ~0xf00u) | kNormalViewNoRequestLast;
      stuckCount = 0;
      break;
  }
  // Once the camera has been turned, the request's bits are withdrawn and the normal steps run
  // again.
  if ((cameraFlags & kNormalViewNoRequestLast) == 0) cameraFlags &= ~0xf00u;
  // Decided anew on each call, so the stick comes back as soon as the demo scene releases the
  // camera.
  cameraFlags &= ~kNormalViewNoStick;
  if (DemoScene() && GetViewServices().demoCameraLocked()) cameraFlags |= kNormalViewNoStick;
}

void CViewModuleNormal::AimPitch(const S_VECTOR4& a, const S_VECTOR4& b) {
  // The largest pitch change per call, half the preset's speed.
  const float s = FrameStep() * GetViewRotationPreset(rotationPreset).pitchSpeed * 0.5f;
  const float goal = std::atan2(a.y - b.y, HorizontalDistance(&b, &a));
  const float diff = goal - camera->orientation[0];
  if (std::fabs(diff) > kSmallLength) {
    const S_VECTOR4 pivot = camera->params.target;
    OrbitCamera(this, &pivot, 0.0f, std::clamp(diff, -s, s));
    KeepDistance();
    const float left = goal - camera->orientation[0];
    // The orbit counts as stuck when a full step was asked for but the pitch changed by less than
    // half of it. With a step of 2 degrees, a change of 0.5 adds one to the count.
    if (std::fabs(diff) > s && std::fabs(left - diff) < s / 2.0f) ++stuckCount;
  }
  if (stuckCount == 0) return;
  // The orbit is blocked: the target itself rises or sinks towards the aim.
  const float pitch = camera->orientation[0];
  // The correction grows by half a step per stuck call, up to the remaining angle or half the
  // field of view. Three stuck calls at a step of 2 degrees allow 3 degrees.
  float v =
      std::min({static_cast<float>(stuckCount) * s / 2.0f, std::fabs(goal - pitch), camera->params.fieldOfView / 2.0f});
  if (diff < 0.0f) v = -v;
  // Near the vertical the tangent has its pole: the aim stops at the
  // steepest aim, and a view already steeper is not pushed further.
  const float aimed = std::clamp(pitch + v, std::min(-kSteepestAimPitch, pitch), std::max(kSteepestAimPitch, pitch));
  // The rise that changes the pitch at the present horizontal distance: from 0 to 45 degrees at a
  // distance of 100 it is 100.
  camera->params.target.y +=
      (std::tan(aimed) - std::tan(pitch)) * HorizontalDistance(&camera->params.eye, &camera->params.target);
  EyeMoved();
}

void CViewModuleNormal::MoveTowards(const S_VECTOR4& a, const S_VECTOR4& b) {
  S_VECTOR4& target = camera->params.target;
  S_VECTOR4& eye = camera->params.eye;
  const S_VECTOR4 view = ViewSub(target, eye);
  const S_VECTOR4 wanted = ViewSub(a, b);
  // A positive product means that the two views are less than 90 degrees apart, so moving straight
  // towards the wanted points cannot flip the view.
  if (ViewDot3(view, wanted) > 0.0f) {
    // The target covers a tenth of its gap per call and the eye three tenths; a gap of 100 becomes
    // 90 for the target and 70 for the eye. Below 1 unit they rest.
    if (ViewDistance3(target, a) >= 1.0f) target = ViewAdd(target, ViewScale(ViewSub(a, target), 0.1f));
    if (ViewDistance3(eye, b) >= 1.0f) eye = ViewAdd(eye, ViewScale(ViewSub(b, eye), 0.3f));
  } else {
    // Facing away from the wanted view: turn about the middle towards it
    // and widen. (wanted x view).y is positive when the wanted view lies
    // at a smaller atan2(x, z) than the view; a positive turn raises it.
    const float angle = ViewCross3(wanted, view).y > 0.0f ? -8.0f * kDegToRad : 8.0f * kDegToRad;
    // Turning both ends about their middle by 8 degrees a call brings a level, exactly opposite
    // view under 90 degrees after 12 calls, while each call widens the span by 2 percent.
    const S_VECTOR4 middle = ViewScale(ViewAdd(target, eye), 0.5f);
    const S_VECTOR4 t = ViewScale(RotateAboutAxis(ViewSub(target, middle), kUp, angle), 1.02f);
    const S_VECTOR4 e = ViewScale(RotateAboutAxis(ViewSub(eye, middle), kUp, angle), 1.02f);
    target = S_VECTOR4{middle.x + t.x, middle.y + t.y, middle.z + t.z, target.w};
    eye = S_VECTOR4{middle.x + e.x, middle.y + e.y, middle.z + e.z, eye.w};
  }
  EyeMoved();
}

// ------------------------------------------------------------------- Apply

void CViewModuleNormal::Apply() {
  if (CameraHeld() || camera == nullptr) return;
  // Obstacles are resolved after all other moves of the eye, since each of these could carry it
  // into a wall.
  MoveWithCharacter();
  FollowFocus();
  // One source of turning per frame: a running turn shuts out a new one, and either shuts out the
  // stick.
  bool acted = StepTurn();
  if (!acted) acted = StartTurnBehind();
  if (!acted) acted = RotateByStick();
  if (acted) {
    // The turned flag keeps ReturnPitch and the wall slide from working against the turn in this
    // frame.
    cameraFlags |= kNormalViewTurned;
    cameraFlags &= ~kNormalViewNoRequestLast;
  }
  ConstrainCamera();
  AvoidObstacles();
  // Shaken after the obstacle tests, which therefore work on the steady target.
  if (UpdateShake(&camera->params.target)) cameraFlags |= kNormalViewShook;
  HideCharacterWhenClose();
}

void CViewModuleNormal::Commit() {
  if (CameraHeld() || camera == nullptr) return;
  cameraFlags &= ~kNormalViewFrameFlags;
  camera->UpdateMatrices((cameraFlags & kNormalViewNoFollow) == 0 ? 1 : 0);
  // Stored after the last change of the frame; the next frame's target sweep and obstacle tests
  // start from here.
  previousTarget = camera->params.target;
  previousEye = camera->params.eye;
}

void CViewModuleNormal::MoveWithCharacter() {
  const S_VECTOR4 d = GetViewServices().actorDisplacement(slot);
  if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w) <= kSmallLength) return;
  camera->params.eye = ViewAdd(camera->params.eye, d);
  camera->params.target = ViewAdd(camera->params.target, d);
  // Eye and target moved by the same amount, so the angles still hold and only the view needs
  // rebuilding.
  camera->viewDirty = 1;
}

void CViewModuleNormal::FollowFocus() {
  if ((cameraFlags & kNormalViewNoFollow) != 0) return;
  const float step = FrameStep();
  S_VECTOR4& target = camera->params.target;
  S_VECTOR4 d = ViewSub(focusPoint, target);
  const S_VECTOR4 back = ViewSub(camera->params.eye, target);
  if (ViewLength3(back) > kSmallLength) {
    // Sideways drift inside the lateral dead zone is damped, in the
    // camera's own horizontal frame.
    const float yaw = std::atan2(back.x, back.z);
    d = RotateAboutAxis(d, kUp, -yaw);
    const float zone = lateralDeadZone * step;
    // Inside the zone the drift shrinks with the square of its share: 6 units in a zone of 15
    // become 6 * 0.16 = 0.96. At the edge the factor is 1, so there is no jump. The frame step
    // widens the zone.
    if (zone > 0.0f && std::fabs(d.x) <= zone) d.x *= (std::fabs(d.x) / zone) * (std::fabs(d.x) / zone);
    d = RotateAboutAxis(d, kUp, yaw);
  }
  if ((actionStateBits & kNormalActionCode10) != 0 || (cameraFlags & kNormalViewVerticalDamping) != 0) {
    const float zone = verticalDeadZone * step;
    if (zone > 0.0f && std::fabs(d.y) <= zone) d.y *= (std::fabs(d.y) / zone) * (std::fabs(d.y) / zone);
  }
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
  const float u = std::clamp(length / followSpan, 0.0f, 1.0f);
  if (u <= kSmallLength) return;
  // The normal follow is soft near the focus: a gap of 150 over a span of 300 closes by a quarter,
  // and from 300 on it closes fully. The fast follow reacts sooner, closing a gap of 550 over 2200
  // by 0.4, but never more than 0.8.
  const float k = fastFollowTimer > 0.0f ? std::sqrt(u) * 0.8f : u * u;
  target = ViewAdd(target, ViewScale(d, k));
  S_VECTOR4 stop{};
  // Swept from last frame's target, so that a fast move cannot carry the target through a wall.
  if (GetViewServices().sweepCameraSphere(&previousTarget, &target, 50.0f, &stop)) target = stop;
  EyeMoved();
}

bool CViewModuleNormal::StartTurnBehind() {
  if ((cameraFlags & (kNormalViewNoStick | kNormalViewCut)) != 0) return false;
  if ((actionStateBits & kNormalActionResetCamera) == 0) return false;
  StartTurn(actorRotation.y, 12.0f, GetViewDistancePreset(distancePreset).pitch, 12.0f);
  // Reported as a turn at once, which keeps the stick from being read in the same frame.
  return true;
}

bool CViewModuleNormal::RotateByStick() {
  if ((cameraFlags & kNormalViewNoStick) != 0) return false;
  const ViewRotationPreset& preset = GetViewRotationPreset(rotationPreset);
  const float step = FrameStep();
  float yaw = ReadCameraStickYaw(this, step * preset.yawSpeed);
  float pitch = ReadCameraStickPitch(this, step * preset.pitchSpeed);
  if ((cameraFlags & kNormalViewNoStickYaw) != 0) yaw = 0.0f;
  if ((cameraFlags & kNormalViewNoStickPitch) != 0) pitch = 0.0f;
  // Returning false leaves the camera unturned for this frame, which lets ReturnPitch work.
  if (std::fabs(yaw) <= kSmallLength && std::fabs(pitch) <= kSmallLength) return false;
  const S_VECTOR4& eye = camera->params.eye;
  const S_VECTOR4& target = camera->params.target;
  // The camera turns about a point between the target and the focus, the
  // farther towards the focus the faster it yaws.
  const float reach = std::fabs(yaw) > kSmallLength ? std::fabs(yaw) / kDegToRad : 1.0f;
  const float toFocus = ViewDistance3(focusPoint, target);
  const S_VECTOR4 pivot = toFocus > 0.0f ? AtDistance(target, focusPoint, std::min(toFocus, reach)) : target;
  if (preset.yawLimited != 0 && yaw != 0.0f) {
    const S_VECTOR4 look = ViewSub(pivot, eye);
    const float g = WrapViewAngle(std::atan2(look.x, look.z) - actorRotation.y);
    if (yaw < 0.0f) {
      // The yaw is cut so that the view ends on the limit. With a minimum of -60 degrees and the
      // view at -50, a yaw of -20 becomes -10; from -70 it becomes +10 and brings the view back.
      if (g < preset.minYaw || std::fabs(yaw) > std::fabs(preset.minYaw - g)) yaw = preset.minYaw - g;
    } else if (g > preset.maxYaw || std::fabs(preset.maxYaw - g) < std::fabs(yaw)) {
      yaw = preset.maxYaw - g;
    }
  }
  if (pitch != 0.0f) {
    // The eye's elevation above the pivot. A negative pitch raises it, so the maximum bounds
    // negative input and the minimum positive input: at 50 degrees with a maximum of 60, -20
    // becomes -10.
    const float h = WrapViewAngle(std::atan2(eye.y - pivot.y, HorizontalDistance(&eye, &pivot)));
    if (pitch < 0.0f) {
      if (h > preset.maxPitch || std::fabs(pitch) > std::fabs(h - preset.maxPitch)) pitch = h - preset.maxPitch;
    } else if (h < preset.minPitch || std::fabs(h - preset.minPitch) < std::fabs(pitch)) {
      pitch = h - preset.minPitch;
    }
  }
  OrbitCamera(this, &pivot, yaw, pitch);
  return true;
}

void CViewModuleNormal::ConstrainCamera() {
  if ((cameraFlags & kNormalViewNoConstrain) != 0) return;
  // The swing comes first, because the distance, pitch and slide steps work from the eye it
  // leaves.
  if ((actionStateBits & kNormalActionSwing) != 0) SwingBehind(1.0f / 12.0f);
  KeepDistance();
  ReturnPitch();
  SlideAlongWall();
}

void CViewModuleNormal::SwingBehind(float rate) {
  const S_VECTOR4 back = ViewSub(camera->params.eye, camera->params.target);
  if (ViewLength3(back) <= 0.0f) return;
  const float wanted = actorRotation.y - kPi;
  const float current = std::atan2(back.x, back.z);
  // A fixed share of the remaining angle is covered per tick, so the swing slows as it arrives: at
  // a rate of 1/12, a gap of 120 degrees turns by 10. Wrapping the difference picks the shorter
  // way round.
  const float turn = WrapViewAngle(WrapViewAngle(wanted - current) * rate * FrameStep());
  const S_VECTOR4 turned = RotateAboutAxis(back, kUp, turn);
  camera->params.eye = ViewAdd(camera->params.target, S_VECTOR4{turned.x, turned.y, turned.z, 0.0f});
  EyeMoved();
}

void CViewModuleNormal::KeepDistance() {
  const ViewDistancePreset& preset = GetViewDistancePreset(distancePreset);
  S_VECTOR4& eye = camera->params.eye;
  const S_VECTOR4& target = camera->params.target;
  const float e = ViewDistance3(eye, target);
  // Between the two limits the eye is left alone.
  if (e > preset.maxDistance) {
    eye = AtDistance(target, eye, preset.maxDistance);
    eye.w = 1.0f;
    EyeMoved();
  } else if (e < preset.minDistance) {
    eye = AtDistance(target, eye, preset.minDistance);
    eye.w = 1.0f;
    const ViewServices& services = GetViewServices();
    // Pushing the eye outwards can put it below the terrain or the stage grid, so it is lifted
    // above the higher of the two.
    const float lowest =
        std::max(services.terrainHeightAt(&eye) + kMinEyeHeight, services.stageGridHeightAt(&eye) + kMinEyeHeight);
    eye.y = std::max(eye.y, lowest);
    EyeMoved();
  }
}

void CViewModuleNormal::ReturnPitch() {
  // The corrected flag still tells of the previous frame here, as AvoidObstacles runs later in
  // Apply. Pitching an eye that an obstacle holds would only push it back in.
  if ((cameraFlags & (kNormalViewTurned | kNormalViewEyeCorrected)) != 0) return;
  const ViewDistancePreset& preset = GetViewDistancePreset(distancePreset);
  const float goal = preset.pitch - ((cameraFlags & kNormalViewSideMarked) != 0 ? 20.0f * kDegToRad : 0.0f);
  const float pitch = camera->orientation[0];
  const float diff = WrapViewAngle(pitch - goal);
  // A stick held just short of its dead zone towards the preset stops the
  // return.
  const int32_t v = GetPadAxisOffset(this, 1);
  if ((diff > 0.0f && v >= 64 && v <= 67) || (diff < 0.0f && v >= -67 && v <= -64)) return;
  if (std::fabs(diff) <= preset.pitchTolerance) return;
  // The share of the gap closed per call moves from one over the preset's ticks to a quarter as
  // the actor faces the camera. With 30 ticks and a weight of 0.5 it is about 0.14.
  const float rate = (1.0f - facingWeight) / preset.pitchReturnTicks + facingWeight * 0.25f;
  S_VECTOR4 right{};
  camera->GetRightAxis(&right);
  const S_VECTOR4& target = camera->params.target;
  const S_VECTOR4 offset = RotateAboutAxis(ViewSub(camera->params.eye, target), right, (goal - pitch) * rate);
  camera->params.eye = S_VECTOR4{target.x + offset.x, target.y + offset.y, target.z + offset.z, camera->params.eye.w};
  EyeMoved();
}

void CViewModuleNormal::SlideAlongWall() {
  if ((cameraFlags & kNormalViewTurned) != 0) {
    slideCount = 0;
    return;
  }
  // The flag and the direction come from the previous frame's AvoidObstacles.
  if ((cameraFlags & kNormalViewSliding) == 0 || slideCount <= 0) return;
  S_VECTOR4 right{};
  camera->GetRightAxis(&right);
  const float c = ViewDot3(slideDirection, right);
  // A slide direction almost in line with the view has no sideways part left to orbit along, so
  // the slide runs down instead.
  if (std::fabs(c) <= 0.05f) {
    --slideCount;
    return;
  }
  const S_VECTOR4 pivot = camera->params.target;
  OrbitCamera(this, &pivot, c * FrameStep() * GetViewRotationPreset(rotationPreset).yawSpeed, 0.0f);
}

void CViewModuleNormal::AvoidObstacles() {
  cameraFlags &= ~(kNormalViewEyeCorrected | kNormalViewSliding);
  S_VECTOR4& eye = camera->params.eye;
  const S_VECTOR4& target = camera->params.target;
  const S_VECTOR4 d = ViewSub(target, eye);
  const float previousDistance = ViewDistance3(previousTarget, previousEye);
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  // 1. The eye's own move went through something: back to last frame's
  // distance plus a margin.
  if (slideCount == 0) {
    if (CastCameraRay(&previousEye, &eye, &hit, &normal, 0.0f)) {
      // With a distance of 500 in the last frame the eye lands 512 from the target, along its new
      // direction.
      eye = AtDistance(target, eye, previousDistance + 12.0f);
      eye.w = 1.0f;
      EyeMoved();
    }
    if (TraceCameraWalls(&previousEye, &eye, &hit, &normal, 0.0f)) {
      eye = AtDistance(target, eye, previousDistance + 12.0f);
      eye.w = 1.0f;
      EyeMoved();
    }
  }
  // Taken after the first step may have moved the eye; the eye itself stays put until the slide is
  // decided.
  S_VECTOR4 corrected = eye;
  // 2. Something between the target and the eye: the nearer of the ray's
  // and the wall grid's hits.
  S_VECTOR4 h1{};
  S_VECTOR4 n1{};
  const bool hitFromTarget = FindCameraBlock(&target, &eye, &h1, &n1);
  if (hitFromTarget) {
    const S_VECTOR4 toward = ViewUnit3(ViewSub(target, eye));
    // One unit off the surface, on the target's side.
    corrected = S_VECTOR4{h1.x + toward.x, h1.y + toward.y, h1.z + toward.z, 1.0f};
    cameraFlags |= kNormalViewEyeCorrected;
  }
  // 3. A second wall seen from the eye's side: slide along the first.
  if ((cameraFlags & kNormalViewTurned) == 0 && (actionStateBits & kNormalActionSwing) == 0) {
    bool haveWall = false;
    S_VECTOR4 n{};
    if (hitFromTarget) {
      S_VECTOR4 h2{};
      S_VECTOR4 n2{};
      // A hit at the same spot seen from the other side is the same wall; only a different spot
      // counts as a second one. Of the ray and the wall grid, the hit nearer to the eye supplies
      // the normal.
      if (CastCameraRay(&eye, &target, &h2, &n2, 0.0f) && ViewDistance3(h2, h1) > kSmallLength) {
        n = n2;
        haveWall = true;
        if (TraceCameraWalls(&eye, &target, &hit, &normal, 0.0f) && ViewDistance3(hit, eye) < ViewDistance3(h2, eye)) {
          n = normal;
        }
      } else if (TraceCameraWalls(&eye, &target, &hit, &normal, 0.0f) && ViewDistance3(hit, h1) > kSmallLength) {
        n = normal;
        haveWall = true;
      }
    }
    if (haveWall) {
      const float c = ViewDot3(n1, n);
      // The normals must stand roughly 60 to 120 degrees apart, as in a corner (the cosine of 60
      // is 0.5), or lean the same way while the second wall faces the eye.
      if (std::fabs(c) < 0.5f - 0.0011920929f || (c > 0.0f && ViewDot3(n, d) < 0.0f)) {
        // The first wall's normal turned a quarter about the vertical runs along that wall; the
        // sign is chosen to lead away from the second wall.
        S_VECTOR4 s{-n1.z, n1.y, n1.x, 0.0f};
        if (ViewDot3(s, n) < 0.0f) s = S_VECTOR4{n1.z, n1.y, -n1.x, 0.0f};
        // A slide may only go on in its own direction. A reversed one ends it, which keeps the
        // camera from swinging to and fro in a corner.
        if (slideCount == 0 || ViewDot3(s, slideDirection) > 0.0f) {
          slideDirection = s;
          cameraFlags |= kNormalViewSliding;
          // Refilled while the corner is still found; afterwards the count runs down.
          slideCount = 4;
        } else {
          slideCount = 0;
        }
      }
    } else if (slideCount != 0) {
      // Without a second wall the slide lives on only while the target moves away from the eye and
      // to the side of the slide.
      const S_VECTOR4 move = ViewSub(target, previousTarget);
      const float length = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z + move.w * move.w);
      if (length > 0.0f) {
        const S_VECTOR4 m = ViewScale(move, 1.0f / length);
        const S_VECTOR4 dm = ViewCross3(d, m);
        if (ViewDot3(m, d) <= 0.0f || ViewDot3(dm, ViewCross3(slideDirection, d)) <= 0.0f) {
          --slideCount;
        } else if (ViewDot3(dm, ViewCross3(slideDirection, m)) > 0.0f) {
          const S_VECTOR4 turned = ViewUnit3(ViewSub(slideDirection, m));
          slideDirection = S_VECTOR4{turned.x, turned.y, turned.z, slideDirection.w};
        }
      }
    }
  }
  // 4. Approach a sudden obstacle over several frames, and move back out
  // by at most a fifth of last frame's distance a frame.
  if (slideCount > 0) {
    cameraFlags |= kNormalViewSliding;
  } else if ((cameraFlags & kViewFlagYawTurn) == 0) {
    const float c = ViewDistance3(target, corrected);
    const float p = previousDistance;
    // The added 1 keeps the division valid when the previous distance is 0.
    const float r = c / (p + 1.0f);
    if (hitFromTarget && r < 1.0f) {
      // The nearer the obstacle, the smaller the part taken at once: from 500 with a hit at 250, r
      // is about 0.5 and the eye goes to about 375.
      corrected = AtDistance(target, corrected, p * (1.0f - r) + c * r);
      corrected.w = 1.0f;
      cameraFlags |= kNormalViewEyeCorrected;
    } else if (!hitFromTarget && r > 1.2f) {
      // From 500 with 700 free, the eye moves out to 600.
      corrected = AtDistance(target, corrected, p * 1.2f);
      corrected.w = 1.0f;
      cameraFlags |= kNormalViewEyeCorrected;
    }
  }
  // A sliding eye is moved by SlideAlongWall in the next frame, so the correction is dropped here.
  if ((cameraFlags & kNormalViewSliding) != 0) return;
  if ((cameraFlags & kNormalViewEyeCorrected) != 0) {
    eye = corrected;
    EyeMoved();
  }
  NearPlaneGuard();
}

void CViewModuleNormal::NearPlaneGuard() {
  float screenWidth = 0.0f;
  float renderHeight = 0.0f;
  ScreenSize(&screenWidth, &renderHeight);
  const float viewportWidth = camera->viewport[2];
  const float viewportHeight = camera->viewport[3];
  if (screenWidth <= 0.0f || renderHeight <= 0.0f || viewportHeight <= 0.0f) return;
  S_VECTOR4& eye = camera->params.eye;
  const float t = std::tan(camera->params.fieldOfView / 2.0f);
  // The viewport's shape in 1280 by 720 units, times the half-height tangent. A full screen gives
  // 1.78 times t, a viewport of half the width 0.89 times.
  const float a = t * (viewportWidth * 1280.0f / screenWidth) / (viewportHeight * 720.0f / renderHeight);
  const float nearPlane = camera->params.nearPlane;
  // Half the width of the line to test, with 10 units to spare: a = 0.6 and a near plane of 64
  // give about 44.6.
  const float s = std::atan(a) * nearPlane + 10.0f;
  const S_VECTOR4 f = ViewUnit3(ViewSub(camera->params.target, eye));
  S_VECTOR4 right{};
  camera->GetRightAxis(&right);
  right = ViewUnit3(right);
  const S_VECTOR4 ahead{eye.x + f.x * nearPlane, eye.y + f.y * nearPlane, eye.z + f.z * nearPlane, 1.0f};
  const S_VECTOR4 left{ahead.x - right.x * s, ahead.y - right.y * s, ahead.z - right.z * s, 1.0f};
  const S_VECTOR4 rightEnd{ahead.x + right.x * s, ahead.y + right.y * s, ahead.z + right.z * s, 1.0f};
  S_VECTOR4 h{};
  S_VECTOR4 w{};
  // A wall crossing the line at the near plane would be cut open on screen even though the eye
  // itself is still in front of it.
  if (!TraceCameraWalls(&left, &rightEnd, &h, &w, 0.0f)) return;
  // Measured from the end nearer to the wall, which gives the shorter way out.
  const S_VECTOR4 v = ViewDistance3(left, h) < ViewDistance3(rightEnd, h) ? ViewSub(h, left) : ViewSub(h, rightEnd);
  const float length = ViewLength3(v);
  // An end lying on the wall gives no direction to move in, and the divisions below would fail.
  if (length <= kSmallLength) return;
  // The part of that way that runs along the wall's normal: 20 units at 60 degrees to it push the
  // eye by 10.
  const float push = ViewDot3(w, v);
  eye.x += v.x / length * push;
  eye.y += v.y / length * push;
  eye.z += v.z / length * push;
  EyeMoved();
}

void CViewModuleNormal::HideCharacterWhenClose() {
  // Two limits keep the character from flickering: it is hidden below 100 and stays hidden until
  // the eye is at least 200 away, so at 150 the state is kept.
  const float limit = (cameraFlags & kNormalViewHidden) != 0 ? 200.0f : 100.0f;
  if (HorizontalDistance(&focusPoint, &camera->params.eye) < limit) {
    GetViewServices().hideActor(slot, slot == 0 ? 0x20000000u : 0x40000000u);
    cameraFlags |= kNormalViewHidden;
  } else {
    cameraFlags &= ~kNormalViewHidden;
  }
}
