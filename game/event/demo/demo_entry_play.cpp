/*
 * Moves a demo scene entry forward by one step, matching the key times of its tracks against
 * position t and step s. PlayDemoEntry decides whether the play goes on, ticks the resource
 * registry, then runs the tracks in a fixed order that leaves results in the entry and the tracks.
 * A motion travels by id: an update names the one a key starts, and the step then fetches and
 * holds it. Camera motions have to run before the actors, since demo 22's path reads the motion
 * they leave in the entry. Music starts go to DemoServices, music stops to the host.
 */
#include "game/event/demo/demo_entry_play.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_camera_track.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_start.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_lighting_track.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_tracks.h"
#include "game/render/frame/render_frame_services.h"

namespace {

constexpr int32_t kPathMotionDemoId = 22;
constexpr int32_t kHiddenSlotActorDemoId = 5;
// The window is half open: at 807 the actor is hidden, at 829.9 still hidden, at 830 shown again.
constexpr float kHiddenSlotActorFrom = 807.0f;
constexpr float kHiddenSlotActorTo = 830.0f;
constexpr int32_t kHeightWatchDemoId = 6;

// The fade lengths count sixtieths of a second here, so 60 frames give 1000 ms and 30 give 500. A
// negative length stays negative, which UpdateDemoBgmTracks reads as no fade-out.
float FramesToMs(float frames) { return frames * 1000.0f / 60.0f; }

// Both ends belong to the family: 617 and 643 go to the second track, 616 and 644 do not.
bool IsSecondBgmCode(int32_t code) { return code >= kDemoSecondBgmFirst && code <= kDemoSecondBgmLast; }

bool IsBgmNumber(int32_t n) { return n >= 0 && n <= 849; }

// Only the low 16 bits are compared. A handle of -1 gives 65535, above the last slot 2681, so the
// empty handle is refused without a separate test.
bool HandleNamesEffect(int32_t handle) {
  return static_cast<int32_t>(static_cast<uint32_t>(handle) & 0xFFFFu) <= kDemoEffectSlotLast;
}

// Demos 16 and 17 keep their own sound and full post effects in a gallery
// sequence.
bool IsGalleryDemoWithSound(int32_t demoId) { return demoId == 16 || demoId == 17; }

// Built as a translation by the origin, which leaves the unit matrix.
hxgl::S_MATRIX44 Identity() {
  hxgl::S_MATRIX44 m;
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::MatrixTranslation(&m, &origin);
  return m;
}

// Also runs alone while the skip question is open, so the picture keeps its camera and lighting.
// Each camera track overwrites cameraValue and the scene scale, so with several tracks the last
// one counts.
void UpdateCameraTracks(DemoSceneEntry* entry, float t, float s) {
  for (uint32_t i = 0; entry->cameras != nullptr && i < entry->cameraCount; ++i) {
    float scale = 1.0f;
    UpdateDemoCameraTrack(&entry->cameras[i], &entry->curves, t, s, gDemoFade, &scale);
    entry->cameraValue = entry->cameras[i].channels[0];
    GetDemoServices().setSceneCameraScale(scale);
  }
  for (uint32_t i = 0; entry->lighting != nullptr && i < entry->lightingCount; ++i) {
    UpdateDemoLightingTrack(&entry->lighting[i], &entry->curves, t, s);
  }
}

// The fetch of the motion follows the update because the update picks it. With nearEndRule the
// track is hidden once fewer than four steps of the entry's length remain: for length 300 and s 1,
// from just past t = 296. That write comes last so that it overrides the visibility the track was
// given.
void UpdateObjectTracks(DemoSceneEntry* entry, DemoObjectTrack* table, uint32_t count, bool nearEndRule, float t,
                        float s, IDemoEntryHost* host) {
  for (uint32_t i = 0; table != nullptr && i < count; ++i) {
    DemoObjectTrack* track = &table[i];
    UpdateDemoObjectTrack(track, &entry->curves, t, s, host);
    HoldDemoObjectMotion(track, host);
    if (nearEndRule && entry->length - t < 4.0f * s) track->visible = 0;
  }
}

// Acts only on a step where a key started a motion, since the update resets currentMotionId to -1
// first. Ids shift by one place: with previous 5 and current 6, motion 6 is held, 5 moves to
// releaseMotionId and 6 becomes previous. The changed flag makes the next UpdateDemoActorTrack
// queue 5, so the old motion outlives the switch by a step.
void HoldActorMotion(DemoActorTrack* track, IDemoEntryHost* host) {
  if (track->currentMotionId < 0) return;
  track->head.heldMotion = host->FindMotionA(track->currentMotionId);
  if (track->releaseMotionId >= 0) host->QueueReleaseA(track->releaseMotionId);
  track->releaseMotionId = track->previousMotionId;
  track->previousMotionId = track->currentMotionId;
  track->changed = 1;
}

}  // namespace

// ------------------------------------------------------- the step ---

bool PlayDemoEntry(DemoSceneEntry* entry, float t, float s, IDemoEntryHost* host) {
  if (entry == nullptr || host == nullptr) return false;
  // Written before the end test, so the entry also holds the position at which the play ended.
  entry->currentPosition = t;
  const float end = entry->endPosition;
  // The first half is the normal run: with end 300 and s 1 it holds up to, but not including, t =
  // 299. The second lets an entry shorter than two steps play at its start: with end 1, s 1 and t
  // 0 the first half fails (0 < 0), yet 0 < 1 lets the step run.
  const bool goesOn = (t >= 0.0f && t < end - s) || (t <= 0.0f && end - s < t + s);
  if (!goesOn) {
    // A play cut short gives the camera back to the game.
    if (end < entry->length) host->RequestCameraView(0);
    return false;
  }
  // Only a play that stops before the entry's full length fades. The value falls from 1 to 0 over
  // the last 60 frames: with end 300, t = 270 gives 0.5.
  if (end < entry->length && t >= end - 60.0f) entry->endFade = 1.0f - (t - (end - 60.0f)) / 60.0f;
  const DemoServices& services = GetDemoServices();
  // A quality set here can be replaced further down in the same step, when a gallery sequence is
  // running.
  if (services.postEffectMode() != 1) {
    if (services.postEffectForced()) services.setPostEffectMode(1);
    services.setPostEffectQuality(GetRenderFrameServices().qualityValue(1, 0));
  }
  // While the question is open the registry, actors, sound and effects stand still. True is
  // returned because the entry is paused, not over.
  if (services.skipQuestionOpen()) {
    UpdateCameraTracks(entry, t, s);
    return true;
  }

  host->TickRegistry(s);
  // The result is kept for the end of the step, where the entry's load request is set after the
  // tracks have run.
  const bool handedOver = host->HandOverRegistryWork();
  if (handedOver) DemoResourcesWanted.store(1);
  UpdateDemoViewTrack(entry, t, s, host);
  const int32_t demoId = DemoRequestedDemoId;
  UpdateCurrentDemoCorrection(t, s);

  for (uint32_t i = 0; entry->cameraMotions != nullptr && i < entry->cameraMotionCount; ++i) {
    DemoCameraMotionTrack* track = &entry->cameraMotions[i];
    UpdateDemoCameraMotionTrack(track, &entry->curves, t, s, host);
    // Copied for each track, so the last camera motion track decides the entry's values.
    entry->motionValueA = track->value;
    entry->motionValueB = track->valueB;
    if (track->currentMotionId >= 0) {
      // FindMotionA adds a reference, which is passed on to HoldDemoCameraMotion with the track.
      // The entry keeps only the plain pointer, and it is null when the motion is absent.
      void* motion = host->FindMotionA(track->currentMotionId);
      HoldDemoCameraMotion(motion, track, host);
      entry->cameraMotion = motion;
    }
  }
  const bool gallerySequence = TestGameModeFlags(0, kModeBGallerySequence);
  // In a gallery sequence demos 16 and 17 ask for the value with argument 0, the other demos with
  // argument 2.
  if (gallerySequence) services.setPostEffectQuality(GetRenderFrameServices().qualityValue(1, IsGalleryDemoWithSound(demoId) ? 0 : 2));
  UpdateCameraTracks(entry, t, s);
  for (uint32_t i = 0; entry->effects != nullptr && i < entry->effectCount; ++i) {
    UpdateDemoEffectTrack(&entry->effects[i], t, s);
  }
  for (uint32_t i = 0; entry->distances != nullptr && i < entry->distanceCount; ++i) {
    UpdateDemoDistanceTrack(&entry->distances[i], &entry->curves, t, s);
  }
  // Only the second object table follows the near-end rule; the objects in the next call keep the
  // visibility their tracks give.
  UpdateObjectTracks(entry, entry->secondObjects, entry->secondObjectCount, true, t, s, host);
  UpdateObjectTracks(entry, entry->objects, entry->objectCount, false, t, s, host);

  for (uint32_t i = 0; entry->actors != nullptr && i < entry->actorCount; ++i) {
    DemoActorTrack* track = &entry->actors[i];
    // A track whose row lies outside the character table is skipped whole: no update, no motion
    // taken, and its head stays as it was.
    if (track->head.characterRow < 0 || track->head.characterRow >= kDemoCharacterRowCount) continue;
    UpdateDemoActorTrack(track, entry, t, s, host);
    HoldActorMotion(track, host);
    if (demoId == kHiddenSlotActorDemoId && track->head.slotActor != 0) {
      // In demo 5 the shown flag of slot actors is written on every step, so a value set elsewhere
      // lasts only until the next one.
      const bool hidden =
          entry->currentPosition >= kHiddenSlotActorFrom && entry->currentPosition < kHiddenSlotActorTo;
      track->head.shown = hidden ? 0 : 1;
    }
  }
  for (uint32_t i = 0; entry->actorResources != nullptr && i < entry->actorResourceCount; ++i) {
    UpdateDemoActorResourceTrack(&entry->actorResources[i], t, s, host);
    HoldDemoActorResource(&entry->actorResources[i], host);
  }
  // Gallery sequences run without the demo's voices and music, except in demos 16 and 17.
  if (!gallerySequence || IsGalleryDemoWithSound(demoId)) {
    for (uint32_t i = 0; entry->voices != nullptr && i < entry->voiceCount; ++i) {
      // The counter grows inside the loop, so a later voice track in the same step already gets
      // the raised number.
      if (UpdateDemoVoiceTrack(entry->voiceCounter, &entry->voices[i], t, s)) entry->voiceCounter += 1;
    }
    UpdateDemoBgmTracks(entry, t, s, host);
  }
  for (uint32_t i = 0; entry->gimmicks != nullptr && i < entry->gimmickCount; ++i) {
    UpdateDemoGimmickTrack(&entry->gimmicks[i], &entry->curves, t, s, host);
  }
  if (handedOver) SetDemoEntryLoadRequest(entry);
  return true;
}

// ------------------------------------------------- camera motion ---

void UpdateDemoCameraMotionTrack(DemoCameraMotionTrack* track, const DemoCurveTable* curves, float t, float s,
                                 IDemoEntryHost* host) {
  if (track == nullptr || host == nullptr) return;
  // Stays -1 unless a key starts in this step, which tells the caller whether there is a motion to
  // fetch.
  track->currentMotionId = -1;
  // The release is done once: id and flag are both cleared, so the next step does not queue the
  // same motion again.
  if (track->releasePending != 0) {
    if (track->releaseMotionId >= 0) host->QueueReleaseA(track->releaseMotionId);
    track->releaseMotionId = -1;
    track->releasePending = 0;
  }
  // While a motion is held, the motion view is asked for again whenever the slot shows another
  // kind, as the request is only taken at the next camera update.
  if (track->previousMotionId >= 0 && track->heldMotion != nullptr && host->CameraViewKind() != 1) {
    host->RequestCameraView(1);
  }
  const uint32_t rows = DemoRowCount(curves, track->previewFlag);
  for (uint32_t i = 0; track->keys != nullptr && i < track->keyCount; ++i) {
    const DemoCameraMotionKey& key = track->keys[i];
    if (!IsFrameInStep(t, s, key.start) || key.motionId < 0) continue;
    track->currentMotionId = key.motionId;
    // A key that repeats the running motion still names it for the caller, but keeps the value,
    // the view and the current key as they are.
    if (key.motionId == track->previousMotionId) continue;
    // A row outside the curve table gives the fixed 64. A valid row is scaled first and then held
    // at 10 or more, so a scaled value of 4 becomes 10.
    track->value = key.valueRow < rows
                       ? std::max(10.0f, GetCurveValue(key.valueRow, curves, t - key.start) * kDemoDistanceScale)
                       : 64.0f;
    track->valueB = GetRenderFrameServices().resolutionScale() * 80000.0f;
    host->RequestCameraView(1);
    track->currentKey = static_cast<int32_t>(i);
  }
  // Demo 6 pulls the camera back while the scene sinks the actors.
  if (GetDemoCurEntryDemoId() == kHeightWatchDemoId && (GetDemoServices().scenePlaying() || GetDemoServices().skipQuestionOpen()) &&
      track->keys != nullptr && track->keyCount > 3) {
    // The fourth key is read directly, hence the test for more than three keys. This follows the
    // key loop so that 110 replaces a value set in the same step.
    const DemoCameraMotionKey& key = track->keys[3];
    if (IsInKeyWindow(key.start, key.end, t, s) && DemoCurrentHeightCorrection() <= -10.0f) track->value = 110.0f;
  }
}

// --------------------------------------------------------- effects ---

void BuildDemoObjectMatrix(const hxgl::S_VECTOR4& angles, hxgl::S_MATRIX44* out, const hxgl::S_MATRIX44* parent,
                           const hxgl::S_VECTOR4& position) {
  const hxgl::S_MATRIX44 identity = Identity();
  if (parent == nullptr) parent = &identity;
  hxgl::S_MATRIX44 rotation;
  MakeEulerRotationMatrix(&rotation, &angles);
  hxgl::MatrixMultiply3x3(out, parent, &rotation);
  hxgl::S_VECTOR4 at;
  hxgl::Vec4Transform(&at, parent, &position);
  out->m[3][0] = at.x;
  out->m[3][1] = at.y;
  out->m[3][2] = at.z;
  out->m[3][3] = 1.0f;
}

// Ids 1964 to 2003 are created however often they are asked for. Other ids are refused with -1
// when the root already has them loaded: 2100 can be refused, 1970 cannot.
int32_t CreateDemoPlacedEffect(int32_t id, const hxgl::S_MATRIX44& matrix) {
  if ((id < kDemoEffectIdBase || id > kDemoEffectSetLast) && GetDemoServices().rootHasEffectLoaded(id)) return -1;
  return GetDemoServices().createRootEffect(id, &matrix);
}

int32_t StartDemoPlacedEffect(int32_t id, const hxgl::S_MATRIX44& matrix) {
  return GetDemoServices().startEffectObject(id, matrix);
}

// Follows the same rule for loaded ids as the placed effect, but passes no matrix.
int32_t CreateDemoLoopEffect(int32_t id) {
  if ((id < kDemoEffectIdBase || id > kDemoEffectSetLast) && GetDemoServices().rootHasEffectLoaded(id)) return -1;
  return GetDemoServices().createRootEffect(id, nullptr);
}

// Tests the handle itself, so callers may pass the -1 of a failed creation.
void AdvanceDemoEffect(int32_t handle, float frames) {
  if (!HandleNamesEffect(handle) || !GetDemoServices().effectExists(handle)) return;
  GetDemoServices().advanceEffect(handle, frames);
}

namespace {

// The handle names an effect slot whose object still exists; a handle
// whose object is gone becomes -1.
bool TakeLiveEffectHandle(int32_t* handle) {
  if (!HandleNamesEffect(*handle)) return false;
  if (GetDemoServices().effectExists(*handle)) return true;
  *handle = -1;
  return false;
}

}  // namespace

// Kinds 1 to 4 are ended, the others stopped. In both cases a handle whose object has gone is set
// to -1 and no service call is made for it.
void EndDemoEffect(DemoEffectTrack* track, bool immediate) {
  if (track == nullptr) return;
  if (track->kind < 1 || track->kind > 4) {
    StopDemoEffectHandle(&track->effectHandle, immediate);
    return;
  }
  if (TakeLiveEffectHandle(&track->effectHandle)) GetDemoServices().endEffect(track->effectHandle, immediate);
}

void UpdateCurrentDemoCorrection(float t, float s) {
  if (gDemoEventScene == nullptr || gDemoEventScene->correction == nullptr) return;
  UpdateDemoCorrection(gDemoEventScene->correction, DemoRequestedDemoId, t, s);
}

void StopDemoEffectHandle(int32_t* handle, bool immediate) {
  if (handle != nullptr && TakeLiveEffectHandle(handle)) GetDemoServices().stopEffect(*handle, immediate);
}

// Ids are counted from 1964, so effect number 716 gives 2680, the last one accepted, and 717 makes
// the track do nothing. For each key the start is tested before the end, and when both fall in one
// step only the start is handled.
void UpdateDemoEffectTrack(DemoEffectTrack* track, float t, float s) {
  if (track == nullptr) return;
  const int32_t id = kDemoEffectIdBase + track->effectNumber;
  if (id > kDemoEffectIdLast) return;
  for (uint32_t i = 0; track->keys != nullptr && i < track->keyCount; ++i) {
    const DemoEffectKey& key = track->keys[i];
    if (IsFrameInStep(t, s, key.start)) {
      if (track->kind == 0) {
        hxgl::S_MATRIX44 scaled;
        const hxgl::S_MATRIX44 identity = Identity();
        hxgl::MatrixScaleColumns(&scaled, &identity, &track->scale);
        hxgl::S_MATRIX44 placed;
        BuildDemoObjectMatrix(track->angles, &placed, track->parentMatrix, track->position);
        hxgl::S_MATRIX44 matrix;
        // The scale is multiplied in after the parent and rotation, so it changes the effect's
        // size and not its place. The translation is then copied from the unscaled matrix.
        hxgl::MatrixMultiply3x3(&matrix, &placed, &scaled);
        matrix.m[3][0] = placed.m[3][0];
        matrix.m[3][1] = placed.m[3][1];
        matrix.m[3][2] = placed.m[3][2];
        matrix.m[3][3] = 1.0f;
        // A loaded effect is started through its own object; only one that is not loaded is
        // created on the root.
        track->effectHandle = GetDemoServices().isEffectLoaded(id) ? StartDemoPlacedEffect(id, matrix)
                                                                   : CreateDemoPlacedEffect(id, matrix);
        if (track->advanceFrames > 0.0f && track->effectHandle != -1) {
          AdvanceDemoEffect(track->effectHandle, track->advanceFrames);
        }
        track->state = 1;
        track->ended = 0;
      } else if (track->kind == 5) {
        track->effectHandle = CreateDemoLoopEffect(id);
        if (track->advanceFrames > 0.0f) AdvanceDemoEffect(track->effectHandle, track->advanceFrames);
        track->state = 1;
        track->ended = 0;
      } else if (track->kind >= 1 && track->kind <= 4) {
        // The actors' event-effect modules play timed effects.
        track->state = 2;
        track->duration = key.end - key.start;
      }
      track->currentKey = static_cast<int32_t>(i);
    } else if (IsFrameInStep(t, s, key.end)) {
      // The effect must be ended before the handle is cleared, since the handle is the only way to
      // name it.
      EndDemoEffect(track, true);
      track->effectHandle = -1;
      track->ended = 1;
      track->state = 0;
      track->currentKey = static_cast<int32_t>(i);
    }
  }
}

// ------------------------------------------------------------- BGM ---

void UpdateDemoBgmTrack(DemoBgmTrack* track, float t, float s, IDemoEntryHost* host) {
  // Within a key the start comes first, then the fade-out, then the switches, and the first that
  // matches closes the key for this step. Starts are played at once; a fade-out is only flagged,
  // so that UpdateDemoBgmTracks can weigh it against starts in other tracks.
  if (track == nullptr || host == nullptr) return;
  track->startedThisStep = 0;
  const int32_t code = track->bgmCode;
  const int32_t base = track->baseNumber;
  const float fadeIn = FramesToMs(track->fadeInFrames);
  const float fadeOut = FramesToMs(track->fadeOutFrames);
  for (uint32_t i = 0; track->keys != nullptr && i < track->keyCount; ++i) {
    const DemoBgmKey& key = track->keys[i];
    if (IsFrameInStep(t, s, key.start)) {
      bool played = false;
      if (IsSecondBgmCode(code)) {
        if (base >= 0) {
          GetDemoServices().playSecondBgm(code, base, fadeIn, fadeOut);
          played = true;
        }
      } else if (code >= 0) {
        if (base >= 0) {
          // The code is an offset on the track's base: base 100 and code 5 play number 105. In the
          // second-track family, code and base are passed on separately.
          GetDemoServices().playBgm(false, base + code, fadeIn, fadeOut);
          played = true;
        }
      } else if (code >= -3) {
        // The battle's own music.
        const int32_t current = host->CurrentBgmNumber();
        // Code -1 takes the number now playing if it lies in 0 to 849. Otherwise, and for -2 and
        // -3, the battle manager's second number is used when valid, else the first: first 12 and
        // second -1 play 12. Code -3 differs from -2 only in passing false as the first argument.
        if (code == -1 && IsBgmNumber(current)) {
          GetDemoServices().playBgm(true, current, fadeIn, 1.0f);
        } else {
          int32_t first = -1;
          int32_t second = -1;
          host->BattleBgmNumbers(&first, &second);
          GetDemoServices().playBgm(code == -1 || code == -2, IsBgmNumber(second) ? second : first, fadeIn, fadeOut);
        }
        played = true;
      }
      if (played) track->currentKey = static_cast<int32_t>(i);
      // Set for a start key even when no branch played anything, whereas currentKey moves only
      // with a real start. The caller therefore holds back its stops in either case.
      track->startedThisStep = 1;
      continue;
    }
    if (IsFrameInStep(t, s, key.fadeOutTime)) {
      track->fadeOutPending = 1;
      if (IsSecondBgmCode(code)) track->secondTrackStop = 1;
      continue;
    }
    const struct {
      float time;
      int32_t offset;
    } switches[2] = {{key.switchTimeA, static_cast<int32_t>(key.switchOffsetA)},
                     {key.switchTimeB, static_cast<int32_t>(key.switchOffsetB)}};
    // A is tried before B, and the first that matches ends the search. A negative time or offset
    // marks a switch as not used. The offset takes the place of the base: with code 5, offset 200
    // plays number 205, without fades.
    for (const auto& sw : switches) {
      if (sw.time < 0.0f || !IsFrameInStep(t, s, sw.time) || sw.offset < 0) continue;
      if (IsSecondBgmCode(code)) {
        GetDemoServices().playSecondBgm(code, sw.offset, 0.0f, 0.0f);
      } else if (code >= 0) {
        GetDemoServices().playBgm(false, sw.offset + code, 0.0f, 0.0f);
      }
      track->startedThisStep = 1;
      break;
    }
  }
}

void UpdateDemoBgmTracks(DemoSceneEntry* entry, float t, float s, IDemoEntryHost* host) {
  if (entry == nullptr || host == nullptr) return;
  // -1 means that no fade-out was asked for. If several tracks ask in one step, the last length
  // that is not negative is kept.
  float fadeMs = -1.0f;
  bool playing = false;
  for (uint32_t i = 0; entry->bgms != nullptr && i < entry->bgmCount; ++i) {
    DemoBgmTrack* track = &entry->bgms[i];
    UpdateDemoBgmTrack(track, t, s, host);
    if (track->startedThisStep != 0) playing = true;
    if (track->fadeOutPending != 0) {
      track->fadeOutPending = 0;
      const float ms = FramesToMs(track->fadeOutFrames);
      if (ms >= 0.0f) fadeMs = ms;
    }
    // Decided inside the loop, so only starts in this track and earlier ones hold the stop back.
    // The main stop below waits until every track has been seen.
    if (!playing && track->secondTrackStop != 0 && fadeMs >= 0.0f) {
      host->StopSecondBgm(static_cast<int32_t>(fadeMs));
    }
  }
  // The track's fade length only decides whether to stop; the main music always fades in 500 ms.
  // New music started in this step suppresses the stop, which would otherwise hit it.
  if (!playing && fadeMs >= 0.0f) host->StopBgm(500);
}

// ----------------------------------------------------------- actors ---

void UpdateDemoActorTrack(DemoActorTrack* track, const DemoSceneEntry* entry, float t, float s,
                          IDemoEntryHost* host) {
  if (track == nullptr || entry == nullptr || host == nullptr) return;
  DemoActorHead& head = track->head;
  head.value = -1.0f;
  track->currentMotionId = -1;
  // Queues the motion that HoldActorMotion set aside on the step before, and clears its id so it
  // is queued once. The held pointer is dropped only for an actor that is no longer present.
  if (head.present == 0 || track->changed != 0) {
    if (track->releaseMotionId >= 0) host->QueueReleaseA(track->releaseMotionId);
    track->releaseMotionId = -1;
    if (head.present == 0) head.heldMotion = nullptr;
    track->changed = 0;
  }
  const DemoCurveTable* curves = &entry->curves;
  const uint32_t rows = DemoRowCount(curves, 0);
  for (uint32_t i = 0; track->keys != nullptr && i < track->keyCount; ++i) {
    const DemoActorKey& key = track->keys[i];
    const bool starting = IsFrameInStep(t, s, key.start);
    if (starting || IsInKeyWindow(key.start, key.end, t, s)) {
      const float time = t - key.start;
      // Only placed actors take their position and angles from the curves, with 0 for a channel
      // that has no row. The curves hold degrees, the track radians.
      if (track->placed != 0) {
        track->localPosition.x = DemoChannel(curves, rows, key.positionRows[0], time, 0.0f);
        track->localPosition.y = DemoChannel(curves, rows, key.positionRows[1], time, 0.0f);
        track->localPosition.z = DemoChannel(curves, rows, key.positionRows[2], time, 0.0f);
        track->localPosition.w = 1.0f;
        track->localAngles.x = DemoChannel(curves, rows, key.angleRows[0], time, 0.0f) * hxgl::kDegToRad;
        track->localAngles.y = DemoChannel(curves, rows, key.angleRows[1], time, 0.0f) * hxgl::kDegToRad;
        track->localAngles.z = DemoChannel(curves, rows, key.angleRows[2], time, 0.0f) * hxgl::kDegToRad;
      }
      // The value is given on the starting step alone; on other steps the head keeps the -1 set
      // above.
      if (starting) head.value = DemoChannel(curves, rows, key.valueRow, time, -1.0f);
    }
    if (starting) {
      if (key.motionId >= 0) {
        track->currentMotionId = key.motionId;
        head.present = 1;
      }
      track->currentKey = static_cast<int32_t>(i);
      // A start ends the search, so later keys are not looked at. The end of an earlier key has
      // been handled by then, which lets the new motion make the actor present again.
      break;
    }
    if (IsFrameInStep(t, s, key.end)) {
      track->currentMotionId = -1;
      head.present = 0;
    }
  }

  hxgl::S_VECTOR4 worldPosition;
  hxgl::S_VECTOR4 worldAngles;
  if (track->placed != 0) {
    // The placement matrix moves the position, but of its angles only the heading is added; tilt
    // and roll stay as the curves give them.
    hxgl::Vec4Transform(&worldPosition, &entry->placement, &track->localPosition);
    hxgl::S_VECTOR4 placementAngles{0.0f, 0.0f, 0.0f, 0.0f};
    hxgl::MatrixToEuler(&placementAngles, &entry->placement);
    worldAngles = track->localAngles;
    worldAngles.y = WrapDemoAngle(track->localAngles.y + placementAngles.y);
  } else {
    ComputeDemoWorldPlacement(track->parentMatrix, track->localPosition, track->localAngles, false, &worldPosition,
                              &worldAngles);
  }
  // Runs after the normal placement because the path is added to that world position.
  if (GetDemoCurEntryDemoId() == kPathMotionDemoId && track->slot == 0) {
    FollowDemoPathMotion(track, &worldAngles, t, s, &worldPosition, host);
  }
  head.position = worldPosition;
  head.rotation = worldAngles;
}

void FollowDemoPathMotion(DemoActorTrack* track, hxgl::S_VECTOR4* worldAngles, float t, float s,
                          hxgl::S_VECTOR4* worldPosition, IDemoEntryHost* host) {
  if (track == nullptr || worldAngles == nullptr || worldPosition == nullptr || host == nullptr) return;
  const DemoSceneEntry* entry = GetDemoCurrentEntry();
  if (entry == nullptr || entry->cameraMotions == nullptr || entry->cameraMotionCount == 0) return;
  if (entry->cameraMotions[0].changeCounter > 0 || !IsPerDemoId(DemoRequestedDemoId)) return;
  void* motion = entry->cameraMotion;
  int32_t frameCount = 0;
  float rate = 0.0f;
  if (motion == nullptr || !host->DescribeMotion(motion, &frameCount, &rate) || rate <= 0.0f) return;
  const float n = static_cast<float>(frameCount);
  // Slightly more than one frame is taken off the count, so the sample time stays just short of
  // the last frame: 301 frames give 299.999285.
  const float length = n - 1.000715f;
  // A motion shorter than two frames has no path to follow.
  if (length <= 0.0f) return;
  hxgl::S_VECTOR4 heading;
  // The host gives the heading in radians and this call wants degrees, hence the division.
  hxgl::DirFromAnglesDeg(&heading, host->CameraHeading() / hxgl::kDegToRad, 0.0f);
  hxgl::S_VECTOR4 p0{0.0f, 0.0f, 0.0f, 1.0f};
  host->SampleMotionPosition(motion, 0, &p0);
  // The length is read at 30 frames a second if the motion lasts that long. With 301 frames at
  // rate 30 that is about 10 s against 10.03 s, so it is used as it stands; otherwise one step is
  // taken off. The line below turns seconds into 16.16 frames and caps them at the frame count.
  const float seconds = length / 30.0f <= n / rate ? length / 30.0f : (length - s) / 30.0f;
  const double fixed = std::min(static_cast<double>(seconds) * rate * 65536.0, static_cast<double>(frameCount) * 65536.0);
  hxgl::S_VECTOR4 p1{0.0f, 0.0f, 0.0f, 1.0f};
  host->SampleMotionPosition(motion, static_cast<int32_t>(std::max(0.0, fixed)), &p1);
  // Runs from 0, when the path's length is left before the end, to 1 at the end. With length about
  // 300, end 900 and t 750, w is 0.5 and k is 600. It is not clamped, so earlier positions give a
  // negative w.
  const float w = 1.0f - (entry->endPosition - t) / length;
  const float k = 600.0f * w + 300.0f;
  // Blends from the motion's first position to its last sample and adds a lead along the camera
  // heading, which grows from 300 to 900.
  worldPosition->x += p0.x * (1.0f - w) + p1.x * w + heading.x * k;
  worldPosition->y += p0.y * (1.0f - w) + p1.y * w + heading.y * k;
  worldPosition->z += p0.z * (1.0f - w) + p1.z * w + heading.z * k;
  // The ground is probed from 100 above the path point. Its height then replaces y, so the y
  // summed above only sets where the probe starts.
  const hxgl::S_VECTOR4 probe{worldPosition->x, worldPosition->y + 100.0f, worldPosition->z, 1.0f};
  worldPosition->y = host->GroundHeightAt(probe);
  worldAngles->y = kDemoPi;
  // Overrides an end key handled earlier in the step, so the next update does not drop the held
  // motion while the actor is still walking.
  track->head.present = 1;
}
