/*
 * Steps the demo layer once per call and flushes its late 2D layers. The game-mode flags choose
 * between the event scene and the realm event player; the scene moves on by writing scene->state,
 * with the longer states handled by helpers that each set the next one. Preparation is a smaller
 * state machine inside this one, kept in DemoResourcesRequested, and the scene waits until it has
 * left the preparing values. Subtitles and the fade are queued first and flushed later in the
 * frame, so both sides rest on shared conditions and layer numbers. The last part supplies
 * callbacks through which the demo services reach the running frame.
 */
#include "game/event/scene/demo_system.h"

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/frame.h"
#include "game/battle/mode/battle_value_helpers.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/text_tables.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_play.h"
#include "game/event/demo/demo_entry_release.h"
#include "game/event/demo/demo_entry_start.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_load_job.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_lights.h"
#include "game/event/demo/demo_scene_play.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_wrappers.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_services.h"
#include "game/event/realm/realm_event_view.h"
#include "game/event/scene/demo_release.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_root.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/message_window.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/subtitle.h"
#include "game/ui/window_open_record.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"

namespace {

// Reset only where an idle update takes up a valid pending demo. It is not capped at the limit and
// goes on counting past it.
int32_t g_idleUpdates = 0;

// Idle updates after which the demo mode is switched off (on each one).
constexpr int32_t kIdleLimit = 10;
// The countdown is lowered before it is tested against 0, so 6 spends seven updates in that state:
// 5, 4, 3, 2, 1, 0, then -1 moves the scene on.
constexpr int32_t kEndCountdown = 6;
// DemoResourcesRequested through an entry's preparation.
constexpr int32_t kPrepRequested = 1;
constexpr int32_t kPrepHandOver = 2;
constexpr int32_t kPrepQueueJob = 3;
constexpr int32_t kPrepJobQueued = 4;
// A realm event, or a demo event frame's run or frame: the views are not
// the player's own then, so they are neither saved nor put back.
constexpr uint32_t kModeBNoPlayerViews = kModeBDemoRun | kModeBDemoFrame;
// Demos 19 to 26 play on their own stage set (20 starts on the game's).
constexpr int32_t kStageSetDemoFirst = 19;
constexpr int32_t kStageSetDemoLast = 26;
constexpr int32_t kStageSetDemoOwnStart = 20;
constexpr int32_t kGalleryOwnSoundDemoA = 16;
constexpr int32_t kGalleryOwnSoundDemoB = 17;
// Used for queueing and for both flushes; if they differed, queued lines would stay in a list that
// is not flushed here.
constexpr int32_t kSubtitleLayer = 6;
// The display setting that turns the demos' subtitles off (1); its getter
// reads a negative byte, and a missing record, as shown.
constexpr int32_t kSubtitleOffOption = 4;
constexpr int32_t kDemoEndResult = 1;
constexpr int32_t kSkipQuestionRow = 1074;

bool InStageSetDemo(int32_t demo) { return demo >= kStageSetDemoFirst && demo <= kStageSetDemoLast; }

// Without a request the state reads -1, which none of the tests below matches, so a missing realm
// player counts as neither talking nor starting.
int32_t RealmState() { return gDemoRequest != nullptr ? gDemoRequest->state : -1; }

// View 1 is saved only while the split view is active; otherwise its slot keeps what it held. The
// position pointer is read at once, so each view handled here must have a bound actor position.
void SaveViews(DemoEventScene* scene) {
  for (int32_t view = 0; view < 2; ++view) {
    if (view == 1 && !IsSplitViewActive(1)) break;
    scene->savedViewPositions[view] = *GetBoundActorPosition(view);
    scene->savedViewDirections[view] = GetBoundActorDirection(view);
  }
}

// The split view is tested again at this moment rather than remembered from SaveViews. LeaveEntry
// reaches this only past the same flag test that guards the save.
void PutViewsBack(DemoEventScene* scene) {
  for (int32_t view = 0; view < 2; ++view) {
    if (view == 1 && !IsSplitViewActive(1)) break;
    GetDemoServices().updateEventView(view, scene->savedViewPositions[view], scene->savedViewDirections[view]);
  }
}

// The demo of the ended entry is recorded as seen (never during a replay).
void MarkEntrySeen(int32_t demo) {
  // Replays are kept out by EndEntry, not here; this test only turns away numbers that are not
  // per-demo ids.
  if (!IsPerDemoId(demo)) return;
  SetGalleryEventFlag(SelectProgressCopy(GetGameProgressData(), false), demo);
}

// Called on each update while the entry prepares. Both early returns leave the state unchanged, so
// the steps after them run once, when the resources are ready and the start delay has run out.
void UpdatePreparing(DemoEventScene* scene, DemoSceneEntry* entry, IDemoEntryHost* host) {
  // Comes before the preparing test so that the updates which return early hold the message owner
  // too.
  if (TestGameModeFlags(kModeEventSceneB, 0) && scene->keepOwner != 0 && CurrentFrame() != nullptr) {
    HoldFrameMessageOwner();
  }
  if (DemoSystem::IsEntryPreparing(entry, host)) return;
  // The delay is counted in updates and starts only after preparation has ended. From 2.5 it goes
  // to 1.5, 0.5 and -0.5, and the fourth update passes.
  if (scene->startDelay > 0.0f) {
    scene->startDelay -= 1.0f;
    return;
  }
  ReturnFrameMessageOwner();
  if (!TestGameModeFlags(kModeRealmEventPlayer, kModeBNoPlayerViews)) SaveViews(scene);
  if (scene->keepOwner == 0) HoldSoundsForDemo();
  PrepareEventScreen();
  SetDemoPlayingFlag();
  // UpdateEventScene has no case for this state: the scene rests here until code outside its
  // switch changes the state.
  scene->state = kDemoSceneReady;
}

void StartEntry(DemoEventScene* scene, DemoSceneEntry* entry, IDemoEntryHost* host) {
  StartDemoEntry(entry, host);
  RegisterDemoLights(scene);
  // The starting update plays only half a step. With a playStep of 2.0, position 0 becomes 1.0,
  // but only if PlayDemoEntry returns true.
  const float half = scene->playStep / 2.0f;
  if (PlayDemoEntry(entry, scene->playPosition, half, host)) scene->playPosition += half;
  scene->state = kDemoScenePlaying;
  SetCountdownSeconds(0.0f);
  if (gDemoFade != nullptr) gDemoFade->StartFadeIn(0.0f);
  const int32_t demo = DemoSceneCurrentDemoId(scene);
  if (InStageSetDemo(demo) && demo != kStageSetDemoOwnStart) SetActiveStageSet(1, false);
}

void EndEntry(DemoEventScene* scene, DemoSceneEntry* entry, IDemoEntryHost* host) {
  const int32_t demo = DemoSceneCurrentDemoId(scene);
  // Demo 20 is not left out here as it is in StartEntry: it returns to stage set 0 like the rest
  // of the range.
  if (InStageSetDemo(demo)) SetActiveStageSet(0, false);
  // This state has no case in UpdateEventScene either; something outside the switch has to move
  // the scene on to the job wait.
  scene->state = kDemoSceneRestoreRate;
  StopDemoEntry(entry, host);
  EndDemoEntryEffects(entry, host);
  // replayEnded carries the end of a replay on to LeaveEntry, which then passes over the saved
  // views, and to EndScene, which lifts the SE pause.
  if (DemoGalleryReplay != 0) {
    scene->replayEnded = 1;
  } else {
    MarkEntrySeen(demo);
  }
}

void LeaveEntry(DemoEventScene* scene, DemoSceneEntry* entry, IDemoEntryHost* host) {
  // While the reader still holds the resource job, the state stays as it is and the next update
  // asks again, so nothing below runs alongside the job.
  if (HasBackReadRequest(0, DemoResourceLoadJob)) return;
  EndDemoEntryEffects(entry, host);
  if (PadStateBlock* pads = GetPadStateBlock()) {
    SetBindingsEnabled(pads, 1);
    SetAnalogFlags(pads, 1);
    SetCombinationEnabled(pads, 1);
  }
  // The first match wins. An ended replay fades out and restores the view without a position; a
  // replay without that mark only fades out; a realm event or demo frame has no saved views to
  // use; otherwise the saved views go back and view 0's position is passed on.
  if (scene->replayEnded != 0) {
    SetFadeOut(0.0f);
    RestorePlayerView(nullptr);
  } else if (DemoGalleryReplay != 0) {
    SetFadeOut(0.0f);
  } else if (TestGameModeFlags(kModeRealmEventPlayer, kModeBNoPlayerViews)) {
    RestorePlayerView(nullptr);
  } else {
    PutViewsBack(scene);
    RestorePlayerView(&scene->savedViewPositions[0]);
  }
  scene->endCountdown = kEndCountdown;
  scene->state = kDemoSceneCountdown;
}

void EndScene(DemoEventScene* scene, DemoSceneEntry* entry, IDemoEntryHost* host) {
  UnregisterDemoLights(scene);
  ResumeBattleSound();
  StopDemoEntry(entry, host);
  ReleaseDemoEntryResources();
  // Let go before FreeDemoEntries below, so the index does not outlive the entries; a negative
  // index also makes SubtitlesShown refuse.
  scene->currentEntry = -1;
  scene->state = kDemoSceneIdle;
  // Only a gallery replay or a demo event frame reports its end through the running frame's result
  // code; after other demos that code is left alone.
  if (DemoGalleryReplay != 0 || TestGameModeFlags(0, kModeBDemoFrame)) {
    ResumeBattleSound();
    // A gallery sequence keeps its music from one demo to the next.
    if (!TestGameModeFlags(0, kModeBGallerySequence)) StopDemoBgm();
    if (CFrame* frame = CurrentFrame()) frame->resultCode.store(kDemoEndResult);
  }
  if (scene->replayEnded != 0) GetDemoServices().pauseSe(false);
  FreeDemoEntries(scene);
  if (scene->actorTable != nullptr) ReleaseDemoActors(scene->actorTable, host);
  if (host != nullptr) host->ResetDemoActorIndices();
  DemoReloadPhase = 0;
  ClearDemoFlag40000000();
  SetDemoModeFlagOn();
  if (gDemoFade != nullptr) gDemoFade->StartFadeIn(1.0f);
}

// Subtitles show with a current entry; a gallery sequence shows only those
// of the demos that keep their own sound.
bool SubtitlesShown(const DemoEventScene* scene) {
  if (scene == nullptr || scene->currentEntry < 0) return false;
  if (!TestGameModeFlags(0, kModeBGallerySequence)) return true;
  const int32_t demo = DemoSceneCurrentDemoId(scene);
  return demo == kGalleryOwnSoundDemoA || demo == kGalleryOwnSoundDemoB;
}

}  // namespace

namespace DemoSystem {

void Update() {
  // The event scene's flags are asked first, so with both kinds set the realm event player is not
  // stepped.
  if (TestGameModeFlags(kModeEventScene | kModeEventSceneB, 0)) {
    UpdateEventScene(gDemoEventScene, GetDemoEntryHost());
    // Stepped after the scene, so the objects meet the state the scene has reached in this same
    // update.
    if (DemoEventObjectList* objects = DemoSceneEventObjects()) objects->Update();
  } else if (TestGameModeFlags(kModeRealmEventPlayer, 0)) {
    UpdateRealmEvent(gDemoRequest);
  } else {
    return;
  }
  if (gDemoFade != nullptr) gDemoFade->Update(static_cast<uint32_t>(GetCurrentTicksPerFrame()));
}

void UpdateEventScene(DemoEventScene* scene, IDemoEntryHost* host) {
  if (scene == nullptr) return;
  // Looked up once, before the switch. One state is handled per call, so a state set by a helper
  // is acted on in the next update.
  DemoSceneEntry* entry = DemoSceneCurrentEntry(scene);
  switch (scene->state) {
    case kDemoSceneIdle:
      if (IsPerDemoId(scene->pendingDemoId)) {
        RequestDemoEntry(scene, scene->pendingDemoId);
        g_idleUpdates = 0;
      } else if (++g_idleUpdates > kIdleLimit) {
        // First reached at a count of 11, since the count rises before the test; counts 1 to 10
        // pass without effect.
        SetDemoModeFlagOff();
      }
      break;
    case kDemoScenePreparing:
      UpdatePreparing(scene, entry, host);
      break;
    case kDemoSceneStarting:
      // Without an entry the scene stays in this state and tries again on the next update.
      if (entry != nullptr) StartEntry(scene, entry, host);
      break;
    case kDemoScenePlaying:
      UpdateDemoPlaying(scene, host);
      break;
    case kDemoSceneSkipQuestion:
      // The result is dropped and playPosition is not advanced here, so the entry is played at the
      // same spot while the question is open.
      if (entry != nullptr) PlayDemoEntry(entry, scene->playPosition, scene->playStep / 2.0f, host);
      UpdateDemoSkipConfirm(scene, host);
      break;
    case kDemoSceneEntryEnded:
      EndEntry(scene, entry, host);
      break;
    case kDemoSceneWaitJob:
      LeaveEntry(scene, entry, host);
      break;
    case kDemoSceneCountdown:
      if (--scene->endCountdown < 0) scene->state = kDemoSceneEnd;
      break;
    case kDemoSceneEnd:
      EndScene(scene, entry, host);
      break;
    default:  // 1, 3 and 9 wait for others; -1 and 13: no scene
      break;
  }
}

// Moves at most one value per call, and the call that moves it still returns true. From 1, three
// calls at best reach 4, which then holds until code outside this function stores another value.
bool IsEntryPreparing(DemoSceneEntry* entry, IDemoEntryHost* host) {
  switch (DemoResourcesRequested.load()) {
    case kPrepRequested:
      if (DemoGalleryReplay != 0) UpdateDemoViewTrack(entry, 0.0f, 2.0f, host);
      DemoResourcesRequested.store(kPrepHandOver);
      return true;
    case kPrepHandOver:
      // Both the character loader and the realm player must be done; otherwise the value stays at
      // 2 and the next call asks again.
      if (IsCharaRscLoaderIdle() && IsRealmDemoHandedOver()) DemoResourcesRequested.store(kPrepQueueJob);
      return true;
    case kPrepQueueJob:
      // The demo's effect set goes into the effect root here, on the
      // thread that steps the scene: the root and its effect heap are that
      // thread's, and the job below runs on the reader while the scene's
      // effects are made and stepped. A number without a set loads none.
      (void)GetDemoServices().loadEffectSet(DemoRequestedDemoId);
      SetDemoEntryLoadRequest(entry);
      DemoResourcesRequested.store(kPrepJobQueued);
      return true;
    case kPrepJobQueued:
      return true;
    default:
      return false;
  }
}

bool IsRealmDemoHandedOver() { return ::IsRealmDemoHandedOver(gDemoRequest); }

bool Finish() { return !IsDemoScenePlaying() && IsRealmDemoHandedOver(); }

void DrawLate2D() {
  const int32_t realm = RealmState();
  if (realm == kRealmEventPlaying || realm == kRealmEventChoosing || realm == 10) {
    if (CMessageWindow* window = GetMessageWindow()) window->DrawLate();
  }
  // Draw2D queues the subtitle under this same state test. The two have to change together, or
  // queued lines would be left in the list.
  if (gDemoEventScene != nullptr && gDemoEventScene->state == kDemoScenePlaying) FlushDemoSubtitleLayer();
  FlushDemoFadeLayer();
}

void FlushDemoFadeLayer() {
  if (gDemoFade != nullptr) Flush2DDrawList(kDemoFadeLayer);
}

void UpdateDemoWhilePlaying() {
  if (TestGameModeFlags(kModeDemoPlaying, 0)) Update();
}

void QueueDemoSubtitle() {
  DemoEventScene* scene = gDemoEventScene;
  // SubtitlesShown has turned away a null scene and a negative index; the upper bound is tested
  // here, before the index reaches the subtitles array.
  if (!SubtitlesShown(scene) || scene->currentEntry >= kDemoSceneEntries) return;
  if (CSubtitle* subtitle = scene->subtitles[scene->currentEntry]) subtitle->Draw(DemoGalleryReplay != 0, kSubtitleLayer);
}

void FlushDemoSubtitleLayer() {
  if (!SubtitlesShown(gDemoEventScene)) return;
  // QueueDemoSubtitle does not look at this option, so lines can be waiting here even when
  // subtitles are turned off.
  if (GetSystemOption(GetSystemOptionRecord(), kSubtitleOffOption) > 0) {
    // Turned off: the queued lines leave undrawn, or they would pile up in
    // the list frame after frame. A thread drawing a picture stepped on
    // another one leaves the live list to that thread.
    if (Get2DFlushSource() != Flush2DSource::kRenderQueue) Flush2DDrawList(kSubtitleLayer, [](const DrawEntry2D&) {});
    return;
  }
  Flush2DDrawList(kSubtitleLayer);
}

// Either side is enough: a scene that does not match falls through to the realm state. While this
// holds, StartWorldSceneFrame leaves the pad bindings alone and EndLoadBehindLoadingWindow does
// not hide the info indicator.
bool IsDemoType12ActiveOrKind014() {
  const DemoEventScene* scene = gDemoEventScene;
  if (scene != nullptr && (scene->state == kDemoSceneRequested || scene->state == kDemoScenePreparing) &&
      scene->keepOwner != 0) {
    return true;
  }
  const int32_t realm = RealmState();
  return realm == 0 || realm == kRealmEventRequested || realm == kRealmEventWaitFirstCast;
}

bool IsDemoType12ActiveOrKind41213() {
  const DemoEventScene* scene = gDemoEventScene;
  // A running scene with keepOwner set decides alone: once it is past preparing the answer is
  // false, even if the realm state would match. StepWorldSceneFrame uses the answer to hold back
  // hiding the info indicator.
  if (IsDemoSceneRunning(scene) && scene->keepOwner != 0) {
    return scene->state == kDemoSceneRequested || scene->state == kDemoScenePreparing;
  }
  const int32_t realm = RealmState();
  return realm == kRealmEventWaitFirstCast || realm == 12 || realm == 13;
}

int32_t IdleUpdates() { return g_idleUpdates; }

}  // namespace DemoSystem

// ------------------------------------------------------ the services

namespace {

void OpenSkipQuestion() {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return;
  const char* text = GetSystemText(kSkipQuestionRow);
  // A yes/no question: cancel answers "continue", which is also the
  // default choice.
  frame->OpenMessage(text != nullptr ? text : "", 1, 0, nullptr);
}

// -1 stands for both no running frame and no open message; otherwise the window's dialog mode is
// passed on unchanged.
int32_t SkipQuestionAnswer() {
  const CFrame* frame = CurrentFrame();
  if (frame == nullptr || !frame->IsMessageOpen()) return -1;
  return frame->CurrentMessageWindow().GetDialogMode();
}

void CloseSkipQuestion() {
  CFrame* frame = CurrentFrame();
  if (frame == nullptr) return;
  // Clears the value SkipQuestionAnswer reads, so the old answer is not left behind when the
  // question closes.
  frame->CurrentMessageWindow().ClearDialogMode();
  frame->CloseMessage(false);
}

}  // namespace

// Writes only these five members. Others called from here through GetDemoServices, such as
// updateEventView, loadEffectSet and pauseSe, have to be filled elsewhere.
void FillDemoSceneServices(DemoServices* services) {
  if (services == nullptr) return;
  services->openSkipQuestion = OpenSkipQuestion;
  services->skipQuestionAnswer = SkipQuestionAnswer;
  services->closeSkipQuestion = CloseSkipQuestion;
  services->realmRequestState = RealmState;
  // Passes null, as LeaveEntry does on the paths that have no saved view position to give.
  services->restorePlayerView = [] { RestorePlayerView(nullptr); };
}
