#include "game/render/view/view_module_talk_event.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector_rotation.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_services.h"

namespace {

// A shot without a field of view of its own.
constexpr float kTalkDefaultFov = 25.0f;
constexpr float kTalkDetailDistance = 220.0f;
// While it runs, the talk event takes over the event's camera; its end
// gives it back.
constexpr uint32_t kEventCameraFlag = 0x400000;
constexpr int32_t kTalkEventKind = 11;

hxgl::S_VECTOR4 Point(const float p[3]) { return {p[0], p[1], p[2], 1.0f}; }

hxgl::S_VECTOR4 Lerp(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 1.0f};
}

// The timing curve of a type: the first of each group of four linear, then
// ease-in, ease-out and ease-in-out.
float TimingCurve(int32_t type, float s) {
  switch ((type - 1) % 4) {
    case 1:
      return 1.0f - std::cos(s * hxgl::kPi / 2.0f);
    case 2:
      return std::sin(s * hxgl::kPi / 2.0f);
    case 3:
      return (1.0f - std::cos(s * hxgl::kPi)) / 2.0f;
    default:
      return s;
  }
}

// Turns W so that the shortest arcs W -> fromA and W -> toB blend by f.
hxgl::S_VECTOR4 SlerpedDirection(const hxgl::S_VECTOR4& axisSource, const hxgl::S_VECTOR4& directionA,
                                 const hxgl::S_VECTOR4& directionB, float f) {
  hxgl::S_VECTOR4 w;
  if (ViewLength3(axisSource) > 0.0f) {
    hxgl::S_VECTOR4 first;
    hxgl::S_VECTOR4 second;
    BuildPerpendicularAxes(axisSource, &first, &second);
    // The axis lying flatter; the second one on a tie.
    w = std::fabs(first.y) < std::fabs(second.y) ? first : second;
  } else {
    // Both shots share the moving point: no axis is perpendicular to a
    // zero move, so the turn starts from shot A's own direction.
    w = directionA;
  }
  hxgl::S_VECTOR4 qA;
  hxgl::S_VECTOR4 qB;
  hxgl::S_VECTOR4 q;
  hxgl::QuatFromTwoVectors(&directionA, &w, &qA);
  hxgl::QuatFromTwoVectors(&directionB, &w, &qB);
  hxgl::QuatSlerp(&qB, &qA, &q, f);
  hxgl::Vec4NormalizeInPlace(&q);
  hxgl::S_VECTOR4 out;
  hxgl::QuatRotateVec3(&out, &w, &q);
  out.w = 0.0f;
  return out;
}

float Elevation(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target) {
  return std::atan2(eye.y - target.y, HorizontalDistance(&eye, &target));
}

float YawOf(const hxgl::S_VECTOR4& v) { return WrapViewAngle(std::atan2(v.x, v.z)); }

// The orbit of `fromA` towards `toB` (both offsets from the moving centre):
// turned about shot A's right axis by the pitch change and about the
// vertical by the yaw change, each times f, and scaled between the two
// lengths.
hxgl::S_VECTOR4 OrbitOffset(const hxgl::S_VECTOR4& eyeA, const hxgl::S_VECTOR4& targetA,
                            const hxgl::S_VECTOR4& eyeB, const hxgl::S_VECTOR4& targetB,
                            const hxgl::S_VECTOR4& fromA, const hxgl::S_VECTOR4& toB, uint16_t turnDirection,
                            float f) {
  const float pitchChange = WrapViewAngle(Elevation(eyeA, targetA) - Elevation(eyeB, targetB));
  float yawChange = YawOf(toB) - YawOf(fromA);
  if (turnDirection == 0 && yawChange > 0.0f) yawChange -= 2.0f * hxgl::kPi;
  if (turnDirection == 1 && yawChange < 0.0f) yawChange += 2.0f * hxgl::kPi;
  const hxgl::S_VECTOR4 right = GetViewRightAxis(eyeA, targetA);
  hxgl::S_VECTOR4 v = ViewUnit3(fromA);
  RotateVectorAxisAngle(&v, &v, &right, pitchChange * f);
  RotateVectorAboutY(&v, &v, yawChange * f);
  const float lengthA = ViewLength3(fromA);
  const float scale = lengthA + (ViewLength3(toB) - lengthA) * f;
  return {v.x * scale, v.y * scale, v.z * scale, 0.0f};
}

TalkShotRecord* SlotRecord(int32_t slot) {
  ViewModuleSlots* slots = GetViewModuleSlots();
  return slots != nullptr && slot >= 0 && slot < kViewModuleSlotCount ? &slots->talkShots[slot] : nullptr;
}

CViewModuleTalkEvent* ActiveTalkEvent() {
  return ActiveViewModuleAs<CViewModuleTalkEvent>(GetViewModuleSlots(), 0,
                                                  [](int32_t kind) { return kind == kTalkEventKind; });
}

}  // namespace

void ResetTalkShotRecord(TalkShotRecord* record) { *record = kEmptyTalkShotRecord; }

bool PopTalkShot(TalkShotRecord* record, float* duration) {
  if (record == nullptr || record->cursor < 0 || record->cursor >= kTalkShotCount) return false;
  const TalkShot& shot = record->shots[record->cursor];
  if (!IsTalkShotInUse(shot)) return false;
  ++record->cursor;
  *duration = static_cast<float>(shot.duration);
  return true;
}

hxgl::S_VECTOR4 GetViewRightAxis(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target) {
  CView reference;  // its roll starts at 0
  reference.params.eye = eye;
  reference.params.target = target;
  reference.UpdateAnglesFromTarget();
  reference.UpdateDirections();
  hxgl::S_VECTOR4 right;
  reference.GetRightAxis(&right);
  return right;
}

bool IsTalkShotInUse(const TalkShot& shot) {
  return shot.eye[0] >= 0.0f && shot.eye[2] >= 0.0f && shot.target[0] >= 0.0f && shot.target[2] >= 0.0f;
}

void AddTalkShot(TalkShotRecord* record, const TalkShot& shot) {
  for (TalkShot& entry : record->shots) {
    if (IsTalkShotInUse(entry)) continue;
    entry = shot;
    return;
  }
}

bool EvaluateTalkMove(const TalkShotRecord& record, float t, hxgl::S_VECTOR4* eye, hxgl::S_VECTOR4* target) {
  if (record.cursor != 1) return false;
  const TalkShot& a = record.shots[0];
  const TalkShot& b = record.shots[1];
  if (!IsTalkShotInUse(a) || !IsTalkShotInUse(b)) return false;
  const int32_t type = b.moveType;
  if (type > 20) return false;
  const hxgl::S_VECTOR4 eyeA = Point(a.eye);
  const hxgl::S_VECTOR4 eyeB = Point(b.eye);
  const hxgl::S_VECTOR4 targetA = Point(a.target);
  const hxgl::S_VECTOR4 targetB = Point(b.target);
  if (type == 0) {
    *eye = eyeB;
    *target = targetB;
    return true;
  }
  // A shot of no duration is already at its end.
  const float s = a.duration != 0 ? t / static_cast<float>(a.duration) : 1.0f;
  const float f = TimingCurve(type, s);
  const hxgl::S_VECTOR4 e = Lerp(eyeA, eyeB, f);
  const hxgl::S_VECTOR4 c = Lerp(targetA, targetB, f);
  if (type <= 4) {
    *eye = e;
    *target = c;
  } else if (type <= 8) {
    const hxgl::S_VECTOR4 turned =
        SlerpedDirection(ViewSub(eyeB, eyeA), ViewUnit3(ViewSub(eyeA, targetA)),
                         ViewUnit3(ViewSub(eyeB, targetB)), f);
    const float distance = ViewLength3(ViewSub(c, e));
    *eye = ViewAdd(c, {turned.x * distance, turned.y * distance, turned.z * distance, 0.0f});
    *target = c;
  } else if (type <= 12) {
    const hxgl::S_VECTOR4 turned =
        SlerpedDirection(ViewSub(targetB, targetA), ViewUnit3(ViewSub(targetA, eyeA)),
                         ViewUnit3(ViewSub(targetB, eyeB)), f);
    const float distance = ViewLength3(ViewSub(c, e));
    *target = ViewAdd(e, {turned.x * distance, turned.y * distance, turned.z * distance, 0.0f});
    *eye = e;
  } else if (type <= 16) {
    *target = ViewAdd(e, OrbitOffset(eyeA, targetA, eyeB, targetB, ViewSub(targetA, eyeA), ViewSub(targetB, eyeB),
                                     b.turnDirection, f));
    *eye = e;
  } else {
    *eye = ViewAdd(c, OrbitOffset(eyeA, targetA, eyeB, targetB, ViewSub(eyeA, targetA), ViewSub(eyeB, targetB),
                                  b.turnDirection, f));
    *target = c;
  }
  return true;
}

void CViewModuleTalkEvent::Enter(uint8_t keepCamera) {
  startEye = startTarget = {0.0f, 0.0f, 0.0f, 1.0f};
  moveTime = moveDuration = 0.0f;
  if (keepCamera != 0) {
    cameraFlags |= 1u;
    return;
  }
  cameraFlags &= ~1u;
  if (camera != nullptr) {
    previousTarget = camera->params.target;
    previousEye = camera->params.eye;
  }
}

void CViewModuleTalkEvent::Leave() {
  if (TestGameModeFlags(kEventCameraFlag, 0)) RequestClearGameModeFlags(kEventCameraFlag, 0);
}

void CViewModuleTalkEvent::Update() {
  if (moveDuration > moveTime) {
    done = 0;
    return;
  }
  TalkShotRecord* record = SlotRecord(slot);
  // A move that ran to its end leaves the camera on the end pose rather than
  // on the last frame before it.
  if (record != nullptr && moveDuration > 0.0f && camera != nullptr) {
    hxgl::S_VECTOR4 eye;
    hxgl::S_VECTOR4 target;
    if (EvaluateTalkMove(*record, moveDuration, &eye, &target)) SetCameraPose(this, eye, target);
  }
  startEye = startTarget = {0.0f, 0.0f, 0.0f, 1.0f};
  moveTime = moveDuration = 0.0f;
  const bool tookFirstShot = PopTalkShot(record, &moveDuration) && record->cursor == 1;
  if (camera != nullptr) {
    startEye = camera->params.eye;
    startTarget = camera->params.target;
  }
  done = 1;
  // A first shot of no duration is a move already at its end. It never
  // runs, so Apply would never show it: the camera cuts to its end now.
  if (tookFirstShot && moveDuration <= 0.0f) ShowMove(*record, 0.0f);
}

void CViewModuleTalkEvent::ShowMove(const TalkShotRecord& record, float t) {
  if (camera == nullptr) return;
  hxgl::S_VECTOR4 eye;
  hxgl::S_VECTOR4 target;
  if (EvaluateTalkMove(record, t, &eye, &target)) SetCameraPose(this, eye, target);
  const int32_t current = record.cursor - 1;
  const bool ownFov = current >= 0 && current < kTalkShotCount && IsTalkShotInUse(record.shots[current]) &&
                      record.shots[current].fovDegrees >= 0.0f;
  camera->fieldOfViewDegrees = ownFov ? record.shots[current].fovDegrees : kTalkDefaultFov;
  if (GetViewServices().viewActiveTechnique(slot) == 1) {
    camera->params.further = camera->GetTargetDistance() / kTalkDetailDistance;
  }
}

void CViewModuleTalkEvent::Apply() {
  TalkShotRecord* record = SlotRecord(slot);
  if (record == nullptr || camera == nullptr) return;
  if (record->pendingShake >= 0 && record->pendingShake <= 5) {
    StartShake(record->pendingShake, 0.0f, 1.0f);
    record->pendingShake = -1;
  }
  if (IsMoveRunning()) ShowMove(*record, std::max(moveTime, 0.0f));
  const hxgl::S_VECTOR4 pivot = camera->params.target;
  if (UpdateShake(&pivot)) done = 0;
}

void CViewModuleTalkEvent::Commit() {
  if (camera != nullptr) camera->UpdateMatrices(1);
  if (IsMoveRunning()) moveTime += FrameStep();
}

void CViewModuleTalkEvent::EndMove() {
  if (!IsMoveRunning()) return;
  moveTime = moveDuration;
  const TalkShotRecord* record = SlotRecord(slot);
  hxgl::S_VECTOR4 eye;
  hxgl::S_VECTOR4 target;
  if (record != nullptr && EvaluateTalkMove(*record, moveTime, &eye, &target)) SetCameraPose(this, eye, target);
}

void RequestTalkEventShots(ViewModuleSlots* slots, uint16_t duration, const hxgl::S_VECTOR4& eye1,
                           const hxgl::S_VECTOR4& target1, const hxgl::S_VECTOR4& eye2,
                           const hxgl::S_VECTOR4& target2, uint16_t moveType, uint16_t turnDirection,
                           float fovDegrees) {
  if (slots == nullptr) return;
  TalkShotRecord& record = slots->talkShots[0];
  ResetTalkShotRecord(&record);
  // Each shot into its own entry: a first shot not in use must not let the
  // second take its place and be shown as the start of the move.
  record.shots[0] = TalkShot{{eye1.x, eye1.y, eye1.z}, {target1.x, target1.y, target1.z}, duration, moveType,
                             turnDirection, fovDegrees};
  record.shots[1] = TalkShot{{eye2.x, eye2.y, eye2.z}, {target2.x, target2.y, target2.z}, 0, moveType,
                             turnDirection, fovDegrees};
  record.cursor = 0;
  RequestTalkEvent(slots);
}

void RequestTalkEvent(ViewModuleSlots* slots) {
  if (slots == nullptr) return;
  if (slots->active[0] != nullptr && slots->active[0]->kind == kTalkEventKind) return;
  RequestViewModule(slots, 0, kTalkEventKind, 1);
}

void RequestTalkEventShake(ViewModuleSlots* slots, int32_t shakeKind) {
  if (slots != nullptr) slots->talkShots[0].pendingShake = shakeKind;
}

bool IsTalkEventDone() {
  const CViewModuleTalkEvent* module = ActiveTalkEvent();
  return module == nullptr || module->done != 0;
}

void EndTalkEvent() {
  if (CViewModuleTalkEvent* module = ActiveTalkEvent()) module->EndMove();
}
