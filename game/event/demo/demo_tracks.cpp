/*
 * Evaluates keyed demo tracks for one playback step of length s at time t and writes the results
 * into the track records, the host or the demo services. For objects and actor resources the work
 * is split in two: the update publishes a current id only in the step where a key starts, and the
 * matching hold function then takes it up, so the hold must run before the next update clears the
 * id. Held ids move from current to previous to release, which keeps the replaced one referenced
 * until a later update or hold queues it for release.
 */
#include "game/event/demo/demo_tracks.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_services.h"

namespace {

// Accepts +pi and -pi alike, with a small tolerance because the angles come from float arithmetic.
bool IsHalfTurn(float a) { return std::fabs(std::fabs(a) - kDemoPi) < 1.0e-5f; }

// The fallback matrix is built in the caller's storage, so the returned pointer is valid only as
// long as that storage is.
const hxgl::S_MATRIX44* OrIdentity(const hxgl::S_MATRIX44* m, hxgl::S_MATRIX44* identity) {
  if (m != nullptr) return m;
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::MatrixTranslation(identity, &origin);
  return identity;
}

}  // namespace

// One turn at most is added or taken off, so the input must lie in (-3 pi, 3 pi]; the sum of two
// wrapped angles does. For example 1.5 pi becomes -0.5 pi, and exactly -pi becomes +pi.
float WrapDemoAngle(float a) {
  if (a > kDemoPi) a -= 2.0f * kDemoPi;
  if (a <= -kDemoPi) a += 2.0f * kDemoPi;
  return a;
}

void ComputeDemoWorldPlacement(const hxgl::S_MATRIX44* parent, const hxgl::S_VECTOR4& localPosition,
                               const hxgl::S_VECTOR4& localAngles, bool fromCurves, hxgl::S_VECTOR4* worldPosition,
                               hxgl::S_VECTOR4* worldAngles) {
  hxgl::S_MATRIX44 identity;
  parent = OrIdentity(parent, &identity);
  hxgl::Vec4Transform(worldPosition, parent, &localPosition);
  hxgl::S_VECTOR4 parentAngles{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::MatrixToEuler(&parentAngles, parent);
  hxgl::S_VECTOR4 turned = parentAngles;
  hxgl::Vec3RotateX(&turned, &turned, localAngles.x);
  hxgl::Vec3RotateZ(&turned, &turned, localAngles.z);
  float facing = WrapDemoAngle(parentAngles.y + localAngles.y);
  // Half turns about both x and z equal a half turn about y, so the facing takes over that turn:
  // with a parent facing of 0 and a local y of 0 the result is pi.
  if (!fromCurves && IsHalfTurn(localAngles.x) && IsHalfTurn(localAngles.z)) {
    facing = WrapDemoAngle(facing + kDemoPi);
  }
  turned.y = facing;
  *worldAngles = turned;
}

// ------------------------------------------------------------ objects ---

void UpdateDemoObjectTrack(DemoObjectTrack* track, const DemoCurveTable* curves, float t, float s,
                           IDemoEntryHost* host) {
  if (track == nullptr) return;
  track->value = -1.0f;
  // The id is cleared on every call, so HoldDemoObjectMotion sees one only in the step in which a
  // key with a motion starts.
  track->currentMotionId = -1;
  // The id parked by the last hold is let go here, one update after its replacement was taken up,
  // or whenever the object is hidden.
  if (track->visible == 0 || track->changed != 0) {
    if (track->releaseMotionId >= 0 && host != nullptr) host->QueueReleaseA(track->releaseMotionId);
    track->releaseMotionId = -1;
    track->changed = 0;
  }
  const uint32_t rows = DemoRowCount(curves, 0);
  for (uint32_t i = 0; i < track->keyCount && track->keys != nullptr; ++i) {
    const DemoObjectKey& key = track->keys[i];
    const bool starting = IsFrameInStep(t, s, key.start);
    if (starting || IsInKeyWindow(key.start, key.end, t, s)) {
      // Curves are sampled in frames since the key's start, so a key from frame 40 is read at 5
      // when t is 45.
      const float time = t - key.start;
      if (track->placementFromCurves != 0) {
        track->localPosition.x = DemoChannel(curves, rows, key.positionRows[0], time, 0.0f);
        track->localPosition.y = DemoChannel(curves, rows, key.positionRows[1], time, 0.0f);
        track->localPosition.z = DemoChannel(curves, rows, key.positionRows[2], time, 0.0f);
        track->localPosition.w = 1.0f;
        track->localAngles.y = DemoChannel(curves, rows, key.angleRows[0], time, 0.0f) * hxgl::kDegToRad;
        track->localAngles.x = DemoChannel(curves, rows, key.angleRows[1], time, 0.0f) * hxgl::kDegToRad;
        track->localAngles.z = DemoChannel(curves, rows, key.angleRows[2], time, 0.0f) * hxgl::kDegToRad;
      }
      track->value = DemoChannel(curves, rows, key.valueRow, time, 0.0f);
    }
    // A starting key ends the scan. An earlier key in the list that ends in the same step has
    // already hidden the object by then, so with keys 0..30 and 30..60 the second one shows it
    // again at frame 30.
    if (starting) {
      if (key.motionId >= 0) {
        track->currentMotionId = key.motionId;
        track->visible = 1;
      } else if (track->attached != 0 || (track->characterCode >= 0 && track->characterCode < 70)) {
        track->visible = 1;
      }
      track->currentKey = static_cast<int32_t>(i);
      break;
    }
    if (IsFrameInStep(t, s, key.end)) {
      track->currentMotionId = -1;
      track->visible = 0;
    }
  }
  // Runs even when no key matched, since the parent matrix may have moved while the local
  // placement stayed the same.
  ComputeDemoWorldPlacement(track->parentMatrix, track->localPosition, track->localAngles,
                            track->placementFromCurves != 0, &track->worldPosition, &track->worldAngles);
}

void HoldDemoObjectMotion(DemoObjectTrack* track, IDemoEntryHost* host) {
  // Attached objects hold no motion of their own. Without the test for a current id, a step with
  // no starting key would shift -1 into the previous id.
  if (track == nullptr || host == nullptr || track->attached != 0 || track->currentMotionId < 0) return;
  track->heldMotion = host->FindMotionA(track->currentMotionId);
  if (track->releaseMotionId >= 0) host->QueueReleaseA(track->releaseMotionId);
  // Holding motions 5, 6 and 7 in turn, with an update after each, parks 5 when 6 is taken and 6
  // when 7 is taken; each parked id is queued by the update that follows.
  track->releaseMotionId = track->previousMotionId;
  track->previousMotionId = track->currentMotionId;
  track->changed = 1;
}

void ResetDemoObjectTrack(DemoObjectTrack* track, const DemoCurveTable* curves, IDemoEntryHost* host) {
  if (track == nullptr) return;
  if (host != nullptr) {
    if (track->previousMotionId >= 0) host->QueueReleaseA(track->previousMotionId);
    if (track->releaseMotionId >= 0) host->QueueReleaseA(track->releaseMotionId);
  }
  track->currentKey = 0;
  // The ids are cleared before the update below, which would otherwise queue the parked one a
  // second time.
  track->currentMotionId = -1;
  track->previousMotionId = -1;
  track->releaseMotionId = -1;
  // A step of length 1 from frame 0 lets a key that starts at frame 0 count as starting, so its
  // motion id is ready to be held.
  UpdateDemoObjectTrack(track, curves, 0.0f, 1.0f, host);
}

// ------------------------------------------ gimmicks, distances, voices ---

void UpdateDemoGimmickTrack(DemoGimmickTrack* track, const DemoCurveTable* curves, float t, float s,
                            IDemoEntryHost* host) {
  if (track == nullptr || host == nullptr) return;
  if ((track->kind != 0 && track->kind != 1) || track->enabled == 0 || track->stageObjectIndex < 0) return;
  const uint32_t rows = DemoRowCount(curves, track->previewFlag);
  for (uint32_t i = 0; i < track->keyCount && track->keys != nullptr; ++i) {
    const DemoGimmickKey& key = track->keys[i];
    // The scan does not stop at the first match: where keys overlap, the last one in the list
    // decides the final value.
    if (!IsInKeyWindow(key.start, key.end, t, s)) continue;
    const float time = t - key.start;
    if (track->kind == 1) {
      GetDemoServices().setStageGimmickHeight(track->stageObjectIndex, DemoChannel(curves, rows, key.rowA, time, 0.0f));
      continue;
    }
    float angle = DemoChannel(curves, rows, key.rowB, time, -1.0f);
    const float atEnd = DemoChannel(curves, rows, key.rowB, key.end, -1.0f);
    // If either sample is negative the angle is shifted by 90 degrees and wrapped into (-180,
    // 180]. An angle of -120 becomes -30 and is stored as 30 degrees in radians; 100 with a
    // negative second sample becomes 190, then -170, and is stored as 170.
    if (angle < 0.0f || atEnd < 0.0f) {
      angle += 90.0f;
      if (angle > 180.0f) angle -= 360.0f;
      if (angle <= -180.0f) angle += 360.0f;
    }
    track->lastAngle = std::fabs(angle) * hxgl::kDegToRad;
    host->SetStageGimmickAngle(track->stageObjectIndex, track->lastAngle);
  }
}

void UpdateDemoDistanceTrack(DemoDistanceTrack* track, const DemoCurveTable* curves, float t, float s) {
  if (track == nullptr || track->keys == nullptr) return;
  // near 1, far 1, far 2, density, near 2, limit; only the density is raw.
  static constexpr float kScale[6] = {kDemoDistanceScale, kDemoDistanceScale, kDemoDistanceScale,
                                      1.0f,               kDemoDistanceScale, kDemoDistanceScale};
  const int32_t last = ScanDemoKeys(
      track->keyCount, t, s,
      [&](uint32_t i, float* start, float* end) {
        *start = track->keys[i].start;
        *end = track->keys[i].end;
      },
      [&](uint32_t i) {
        const DemoDistanceKey& key = track->keys[i];
        for (int32_t c = 0; c < 6; ++c) {
          track->channels[c] = EvalDemoCurve(curves, track->previewFlag, key.rows[c], t - key.start) * kScale[c];
        }
      });
  // With no key found both the channels and the current key keep their last values.
  if (last >= 0) track->currentKey = last;
}

bool UpdateDemoVoiceTrack(int32_t voiceCounter, DemoVoiceTrack* track, float t, float s) {
  if (track == nullptr) return false;
  track->fired = 0;
  for (uint32_t i = 0; i < track->keyCount && track->keys != nullptr; ++i) {
    if (!IsFrameInStep(t, s, track->keys[i].start)) continue;
    // Voices play strictly in the order of their numbers.
    if (track->voiceNumber != voiceCounter) break;
    // Consecutive voices alternate between 0 and 1 in the first argument: number 4 uses 0 and
    // number 5 uses 1.
    GetDemoServices().playVoice(voiceCounter % 2, voiceCounter, track->playParameter, 1.0f);
    track->currentKey = static_cast<int32_t>(i);
    track->fired = 1;
  }
  return track->fired != 0;
}

// --------------------------- actor resources and the camera motion hold ---

void UpdateDemoActorResourceTrack(DemoActorResourceTrack* track, float t, float s, IDemoEntryHost* host) {
  if (track == nullptr) return;
  // Queues the id that HoldDemoActorResource parked, before this step's keys can lead to another
  // hold.
  if (track->releasePending != 0) {
    if (track->releaseId >= 0 && host != nullptr) host->QueueReleaseB(track->releaseId);
    track->releaseId = -1;
    track->releasePending = 0;
  }
  track->currentId = -1;
  for (uint32_t i = 0; i < track->keyCount && track->keys != nullptr; ++i) {
    const DemoActorResourceKey& key = track->keys[i];
    if (IsFrameInStep(t, s, key.start)) {
      track->currentId = key.resourceNumber;
      track->currentKey = static_cast<int32_t>(i);
      break;
    }
    if (IsFrameInStep(t, s, key.end)) track->currentId = -1;
  }
}

void HoldDemoActorResource(DemoActorResourceTrack* track, IDemoEntryHost* host) {
  // Does nothing except in a step whose update found a starting key, so it can be called after
  // every update.
  if (track == nullptr || host == nullptr || track->currentId < 0) return;
  track->heldObject = host->FindResourceB(track->currentId, track->group);
  if (track->releaseId >= 0) host->QueueReleaseB(track->releaseId);
  track->releaseId = track->previousId;
  track->previousId = track->currentId;
  track->releasePending = 1;
}

// Unlike the object hold, this one does not test the current id: it shifts whatever is there, so
// it should be called only when the current motion has really changed.
void HoldDemoCameraMotion(void* motion, DemoCameraMotionTrack* track, IDemoEntryHost* host) {
  if (track == nullptr) return;
  track->heldMotion = motion;
  if (track->releaseMotionId >= 0 && host != nullptr) host->QueueReleaseA(track->releaseMotionId);
  track->releaseMotionId = track->previousMotionId;
  track->previousMotionId = track->currentMotionId;
  track->changeCounter -= 1;
  track->releasePending = 1;
}
