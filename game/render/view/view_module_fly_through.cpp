#include "game/render/view/view_module_fly_through.h"

#include "game/battle/mode/game_mode_state.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_module_slots.h"

using hxgl::S_VECTOR4;

namespace {

S_VECTOR4 PointOf(const FlyThroughWayPoint& p) { return S_VECTOR4{p.x, p.y, p.z, 1.0f}; }

void AddWayPoint(FlyThroughWayPoint* points, const S_VECTOR4& point, uint16_t delay, uint16_t duration) {
  for (int32_t i = 0; i < kFlyThroughWayPointCount; ++i) {
    if (IsFlyThroughWayPointInUse(points[i])) continue;
    points[i] = FlyThroughWayPoint{point.x, point.y, point.z, delay, duration};
    return;
  }
}

// Takes way-point `cursor` into a segment; false past the path's end.
bool TakeWayPoint(const FlyThroughWayPoint* points, int32_t* cursor, const S_VECTOR4& from, S_VECTOR4* start,
                  S_VECTOR4* end, float* time, float* duration) {
  if (*cursor < 0 || *cursor >= kFlyThroughWayPointCount) return false;
  const FlyThroughWayPoint& p = points[*cursor];
  if (!IsFlyThroughWayPointInUse(p)) return false;
  *start = from;
  *end = PointOf(p);
  *time = -static_cast<float>(p.delay);
  *duration = static_cast<float>(p.duration);
  ++*cursor;
  return true;
}

bool SegmentRuns(float time, float duration) { return duration > 0.0f || time < 0.0f; }

}  // namespace

void FlyThroughPath::Reset() {
  for (int32_t i = 0; i < kFlyThroughWayPointCount; ++i) {
    eye[i].x = eye[i].y = -1.0f;
    eye[i].delay = eye[i].duration = 0xffff;
    target[i].x = target[i].y = -1.0f;
    target[i].delay = target[i].duration = 0xffff;
  }
  eyeCursor = kFlyThroughWayPointCount;
  targetCursor = kFlyThroughWayPointCount;
}

bool IsFlyThroughWayPointInUse(const FlyThroughWayPoint& p) { return p.x >= 0.0f && p.y >= 0.0f && p.z >= 0.0f; }

void AddEyeWayPoint(FlyThroughPath* path, const S_VECTOR4& point, uint16_t delay, uint16_t duration) {
  AddWayPoint(path->eye, point, delay, duration);
}

void AddTargetWayPoint(FlyThroughPath* path, const S_VECTOR4& point, uint16_t delay, uint16_t duration) {
  AddWayPoint(path->target, point, delay, duration);
}

namespace {

// The way-points of a running segment: P (the one taken last, before the
// cursor) and N (at the cursor; null past the path's end). False when no
// segment can run from the cursor.
bool SegmentWayPoints(const FlyThroughWayPoint* points, int32_t k, const FlyThroughWayPoint** p,
                      const FlyThroughWayPoint** n) {
  if (k < 1 || k > kFlyThroughWayPointCount || !IsFlyThroughWayPointInUse(points[k - 1])) return false;
  *p = &points[k - 1];
  *n = k < kFlyThroughWayPointCount && IsFlyThroughWayPointInUse(points[k]) ? &points[k] : nullptr;
  return true;
}

}  // namespace

bool GetTargetPathPoint(const FlyThroughPath& path, float t, S_VECTOR4* out) {
  const FlyThroughWayPoint* p = nullptr;
  const FlyThroughWayPoint* n = nullptr;
  if (!SegmentWayPoints(path.target, path.targetCursor, &p, &n)) return false;
  // A path that ends at P (the last entry, or a not-used one after it)
  // rests there rather than travelling on towards nothing; so does a
  // segment that only waits, which has no travel to divide by.
  if (n == nullptr || p->duration == 0) {
    *out = PointOf(*p);
    return true;
  }
  const float s = t / static_cast<float>(p->duration);
  *out = S_VECTOR4{p->x + (n->x - p->x) * s, p->y + (n->y - p->y) * s, p->z + (n->z - p->z) * s, 1.0f};
  return true;
}

bool GetEyePathPoint(const FlyThroughPath& path, float t, S_VECTOR4* out) {
  const FlyThroughWayPoint* pp = nullptr;
  const FlyThroughWayPoint* pn = nullptr;
  const int32_t k = path.eyeCursor;
  if (!SegmentWayPoints(path.eye, k, &pp, &pn)) return false;
  // As for the target: the path's end and a wait-only segment rest on P.
  if (pn == nullptr || pp->duration == 0) {
    *out = PointOf(*pp);
    return true;
  }
  const FlyThroughWayPoint& wp = *pp;
  const FlyThroughWayPoint& wn = *pn;
  const float h = static_cast<float>(wp.duration);
  const float p[3] = {wp.x, wp.y, wp.z};
  const float n[3] = {wn.x, wn.y, wn.z};
  float b[3];
  float a[3];
  float dB = h;
  const bool realB = k - 2 >= 0 && IsFlyThroughWayPointInUse(path.eye[k - 2]);
  if (realB) {
    const FlyThroughWayPoint& wb = path.eye[k - 2];
    b[0] = wb.x;
    b[1] = wb.y;
    b[2] = wb.z;
    // A way-point before P without travel time would divide by zero; it
    // counts as one of P's duration.
    if (wb.duration > 0) dB = static_cast<float>(wb.duration);
  } else {
    for (int i = 0; i < 3; ++i) b[i] = 2.0f * p[i] - n[i];
  }
  if (k + 1 < kFlyThroughWayPointCount && IsFlyThroughWayPointInUse(path.eye[k + 1])) {
    const FlyThroughWayPoint& wa = path.eye[k + 1];
    a[0] = wa.x;
    a[1] = wa.y;
    a[2] = wa.z;
  } else {
    for (int i = 0; i < 3; ++i) a[i] = 2.0f * n[i] - p[i];
  }
  const float dN = wn.duration > 0 ? static_cast<float>(wn.duration) : h;
  float c[3];
  for (int i = 0; i < 3; ++i) {
    const float s0 = (p[i] - b[i]) / dB;
    const float s1 = (n[i] - p[i]) / h;
    const float s2 = (a[i] - n[i]) / dN;
    const float mp = (s1 - s0) / (dB + h);
    const float mn = (s2 - s1) / (h + dN);
    c[i] = p[i] + t * (s1 - h * (2.0f * mp + mn) / 6.0f) + t * t * mp / 2.0f + t * t * t * (mn - mp) / (6.0f * h);
  }
  *out = S_VECTOR4{c[0], c[1], c[2], 1.0f};
  return true;
}

// ------------------------------------------------------------- the module

FlyThroughPath* CViewModuleFlyThrough::Path() const {
  ViewModuleSlots* slots = GetViewModuleSlots();
  if (slots == nullptr || slot < 0 || slot >= kViewModuleSlotCount) return nullptr;
  return &slots->flyThroughPath[slot];
}

void CViewModuleFlyThrough::Enter(uint8_t keepCamera) {
  targetTime = targetDuration = eyeTime = eyeDuration = 0.0f;
  if (keepCamera != 0) {
    cameraFlags |= kFlyThroughKeptCamera;
    return;
  }
  cameraFlags &= ~kFlyThroughKeptCamera;
  // The camera to come back to.
  if (camera != nullptr) {
    previousTarget = camera->params.target;
    previousEye = camera->params.eye;
  }
}

void CViewModuleFlyThrough::Leave() {
  if (TestGameModeFlags(0x400000u, 0)) RequestClearGameModeFlags(0x400000u, 0);
}

void CViewModuleFlyThrough::Update() {
  FlyThroughPath* path = Path();
  if (path == nullptr || camera == nullptr) return;
  // A done segment with no way-point after it ends, so that a path cut
  // short by an unused entry still finishes instead of travelling on
  // towards nothing.
  if (!(targetDuration > targetTime) && !TakeWayPoint(path->target, &path->targetCursor, camera->params.target,
                                                      &targetStart, &targetEnd, &targetTime, &targetDuration)) {
    targetTime = targetDuration = 0.0f;
  }
  if (!(eyeDuration > eyeTime) &&
      !TakeWayPoint(path->eye, &path->eyeCursor, camera->params.eye, &eyeStart, &eyeEnd, &eyeTime, &eyeDuration)) {
    eyeTime = eyeDuration = 0.0f;
  }
}

void CViewModuleFlyThrough::Apply() {
  const bool targetRuns = SegmentRuns(targetTime, targetDuration);
  const bool eyeRuns = SegmentRuns(eyeTime, eyeDuration);
  if (!targetRuns && !eyeRuns) {
    Finish();
    return;
  }
  const FlyThroughPath* path = Path();
  if (path == nullptr || camera == nullptr) return;
  // Where no point is computed the camera stays as it is.
  if (targetRuns && GetTargetPathPoint(*path, targetTime > 0.0f ? targetTime : 0.0f, &camera->params.target)) {
    camera->viewDirty = 1;
  }
  if (eyeRuns && GetEyePathPoint(*path, eyeTime > 0.0f ? eyeTime : 0.0f, &camera->params.eye)) {
    camera->viewDirty = 1;
  }
}

void CViewModuleFlyThrough::Commit() {
  if (camera != nullptr) camera->UpdateMatrices(0);
  const float step = FrameStep();
  if (SegmentRuns(targetTime, targetDuration)) targetTime += step;
  if (SegmentRuns(eyeTime, eyeDuration)) eyeTime += step;
}

void CViewModuleFlyThrough::Finish() {
  ViewModuleSlots* slots = GetViewModuleSlots();
  if (slots == nullptr || slot < 0 || slot >= kViewModuleSlotCount) return;
  const int32_t previous = slots->previousKind[slot];
  const int32_t back = previous == 2 || previous == -1 ? 0 : previous;
  if ((cameraFlags & kFlyThroughKeptCamera) != 0) {
    RequestViewModule(slots, slot, back, 1);
    return;
  }
  SetCameraPose(this, previousEye, previousTarget);
  RequestViewModule(slots, slot, back, 0);
}
