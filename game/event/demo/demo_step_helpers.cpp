/*
 * Supplies the shared operations of the demo scene: taking a request, switching game-mode flags,
 * answering state queries, starting music and applying scene cuts. Requests and cuts work by
 * writing the scene's state and play position, which the scene's stepping code acts on afterwards.
 * The state queries and the two music functions are also the default members of DemoServices, so
 * callers may reach them through that set.
 */
#include "game/event/demo/demo_step_helpers.h"

#include <cstdint>

#include "engine/core/math/scalar_math.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_services.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr float kSoftVolume = 0.707f;
constexpr float kLoudVolume = 1.0f;
constexpr int32_t kDefaultFadeOutMs = 500;
// The volume move of music that already plays: 4 seconds of ticks.
constexpr uint32_t kVolumeMoveTicks = 240;
constexpr float kCutFadeSeconds = 0.25f;
constexpr float kCutWarningFrames = 60.0f;
// Demo 15 ends early for a lesser officer: its fade, then its end.
constexpr int32_t kBandCutDemo = 15;
constexpr float kBandCutFade = 1387.0f;
constexpr float kBandCutEnd = 1392.0f;
constexpr int32_t kBandCutBelow = 3;

bool EventSceneModeOn() { return TestGameModeFlags(kModeEventScene | kModeEventSceneB, 0); }

// A scene in the "none" state never matches, even if that state is the one asked for.
bool SceneIn(int32_t state) {
  const DemoEventScene* scene = gDemoEventScene;
  return EventSceneModeOn() && scene != nullptr && scene->state != kDemoSceneStateNone && scene->state == state;
}

// A whole number of milliseconds from a float; not-a-number and negatives
// are 0, values past the range the longest fade.
int32_t WholeMs(float ms) { return hxgl::TruncateToCount(ms); }

// Only volumeScale and the two fade times vary between cues; the rest is the same for both tracks.
BgmPlayParams DemoBgmRecord(bool loud, float fadeInMs, float fadeOutMs) {
  BgmPlayParams params;
  params.volumeScale = loud ? kLoudVolume : kSoftVolume;
  params.pitch = 0.0f;
  params.startFraction = 0.0f;
  params.fadeIn = WholeMs(fadeInMs);
  // Zero, negative and not-a-number all fail the comparison and give 500 ms; 1200 stays 1200.
  params.fadeOut = fadeOutMs > 0.0f ? WholeMs(fadeOutMs) : kDefaultFadeOutMs;
  params.level0 = 1.0f;
  params.level1 = 1.0f;
  params.volume = 0.5f;
  return params;
}

}  // namespace

// ------------------------------------------------------ requests and flags

void RequestDemoEntry(DemoEventScene* scene, int32_t demoId) {
  // A refused request returns before any write, so an earlier pending id survives it.
  if (scene == nullptr || DemoGalleryReplay != 0 || TestGameModeFlags(kModeDemoRefused, 0)) return;
  scene->keepOwner = 0;
  scene->pendingDemoId = demoId;
  if (scene->state == kDemoSceneNotSetUp) {
    scene->state = kDemoSceneRequested;
  } else if (scene->state == kDemoSceneIdle) {
    scene->entryDemoIds[0] = demoId;
    // The idle scene has taken the id into entry 0, so it must not stay pending as well, or it
    // would look like a second request.
    scene->pendingDemoId = -1;
    scene->state = kDemoSceneRequested;
    SetDemoSceneLoadRequest(scene, 1);
  }
  scene->loadIndex = 0;
}

void SetDemoSceneLoadRequest(DemoEventScene* scene, uint8_t value) {
  if (scene == nullptr) return;
  LockOrGlobalScope hold(scene->lock);
  scene->loadRequest = value;
}

void SetDemoModeFlagOff() { RequestClearGameModeFlags(0, kModeBDemoMode); }

// The first argument of these calls is for the first flag word, the second for the second word:
// the playing flag is cleared in one, the demo mode set in the other.
void SetDemoModeFlagOn() {
  RequestClearGameModeFlags(kModeDemoPlaying, 0);
  SetGameFlags(0, kModeBDemoMode);
}

void SetDemoPlayingFlag() { SetGameFlags(kModeDemoPlaying, 0); }

void ClearDemoFlag40000000() { RequestClearGameModeFlags(kModeDemoEntriesLoaded, 0); }

// ----------------------------------------------------- scene-state queries

bool IsDemoScenePlaying() { return SceneIn(kDemoScenePlaying); }

bool IsDemoSkipQuestionOpen() { return SceneIn(kDemoSceneSkipQuestion); }

// ------------------------------------------------------------------ music

void DemoPlayBgm(bool loud, int32_t number, float fadeInMs, float fadeOutMs) {
  CBGMManager* manager = GetBgmManager();
  if (manager == nullptr) return;
  const BgmPlayParams params = DemoBgmRecord(loud, fadeInMs, fadeOutMs);
  // Playing the same number again would go through Play, so a matching number only gets a volume
  // move.
  if (number == manager->GetNumber()) {
    // The piece plays on: only its loudness moves.
    DemoBgmVolumeShift(manager, loud);
    return;
  }
  manager->Play(&params, number, 1, 0.5f);
}

void DemoBgmVolumeShift(CBGMManager* manager, bool loud) {
  if (manager == nullptr) return;
  // Loud moves from 0.707 to 1.0, soft from 1.0 to 0.707; 240 ticks over 4 seconds is 60 ticks a
  // second.
  manager->SetFader(0, kVolumeMoveTicks, loud ? kSoftVolume : kLoudVolume, loud ? kLoudVolume : kSoftVolume);
}

void HoldSoundsForDemo() {
  SuspendBattleSound();
  if (DemoGalleryReplay != 0) GetGameModeState()->flagsA.fetch_or(kModeGalleryReplay);
}

void DemoPlaySecondBgm(int32_t mode, int32_t number, float fadeInMs, float fadeOutMs) {
  CBGMManager* manager = GetBgmManager();
  if (manager == nullptr) return;
  // The second track has no soft variant here: the record is built loud, with volume factor 1.0.
  const BgmPlayParams params = DemoBgmRecord(true, fadeInMs, fadeOutMs);
  manager->PlaySecondTrack(&params, number, mode, 0.5f);
}

int32_t GetCurrentBgmNumber() {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetNumber() : -1;
}

// ---------------------------------------------------- character holders

int32_t DemoCharaSlots[kDemoCharaSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Slots holding 5, 9, -1, 7 count as 2, so an entry behind a gap is not seen; the table must be
// filled without gaps.
int32_t CountFilledDemoSlots() {
  int32_t n = 0;
  while (n < kDemoCharaSlotCount && DemoCharaSlots[n] >= 0) ++n;
  return n;
}

// ------------------------------------------------------------------- cuts

bool IsInDemoCutSpan(float from, float to, float t) { return from <= t && (to < 0.0f || t <= to); }

// Expects the play position already advanced for this frame. With a span from 100 to 200,
// positions 40 to 99 start the warning fade, and 100 to 200 jump to 200. The span includes its
// end, so the position has to advance again before the next call to leave it.
void ApplyDemoSceneCuts(DemoEventScene* scene, float s) {
  if (scene == nullptr || scene->currentEntry < 0 || scene->currentEntry >= kDemoSceneEntries) return;
  const int32_t demo = scene->entryDemoIds[scene->currentEntry];
  const float t = scene->playPosition;
  if (DemoGalleryReplay == 0 && demo == kBandCutDemo && GetDemoServices().eventOfficerBand() < kBandCutBelow) {
    if (IsFrameInStep(t, s, kBandCutFade) && gDemoFade != nullptr) gDemoFade->Start(kCutFadeSeconds);
    // Tested with >= rather than for an exact frame, so a step that passes over 1392 still ends
    // the entry.
    if (t >= kBandCutEnd) scene->state = kDemoSceneEntryEnded;
  }
  const DemoEventRecord* record = GetDemoEventRecord(scene->eventTable, demo, 0);
  if (record == nullptr) return;
  const float from = record->scaled[0];
  const float to = record->scaled[1];
  // A negative start means the demo has no cut; only the end may be negative, for an open span.
  if (from < 0.0f) return;
  if (IsInDemoCutSpan(from, to, t)) {
    if (to >= 0.0f) {
      scene->playPosition = to;
    } else {
      scene->state = kDemoSceneEntryEnded;
    }
  } else if (IsInDemoCutSpan(from, to, t + kCutWarningFrames)) {
    // Reached only outside the span, when the position 60 frames ahead lies inside it.
    if (gDemoFade != nullptr) gDemoFade->Start(kCutFadeSeconds);
  }
  DemoResourceRegistry* registry = gDemoResourceRegistry;
  // The clock is tested by its own value, not by whether the play position jumped, so it moves
  // only when it lies in the span itself. An open span has no end to move it to.
  if (registry != nullptr && to >= 0.0f && IsInDemoCutSpan(from, to, registry->clock)) registry->clock = to;
}
