#include "game/event/realm/realm_event_player.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/math/scalar_math.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_state_block.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_wrappers.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_services.h"
#include "game/event/realm/realm_event_steps.h"
#include "game/event/realm/realm_event_view.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_talk_event.h"
#include "game/ui/window_open_record.h"
#include "sound/managers/bgm_manager.h"

DemoRequest* gDemoRequest = nullptr;

namespace {

// Game-mode flags (first word).
constexpr uint32_t kModeEventRunning = 0x100000;
// The unit actors' hold-word mark of an event's start.
constexpr uint16_t kActorMarkEventStart = 16;
// ... and of its end.
constexpr uint16_t kActorMarkEventEnd = 32;
// Game-mode flags (first word) an event's end clears beside the running
// flag.
constexpr uint32_t kModeEventExtra = 0x40000000;
// The battle state block's option bit that lets the player keep the message
// window across the first cast load.
constexpr uint8_t kBattleOptionHoldMessage = 0x2;

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Scenes that keep the realm's own music when it is a piece that may be
// kept, instead of their own number.
bool KeepsRealmMusic(int32_t scene) {
  if (scene == 8 || scene == 9 || scene == 20 || scene == 29 || scene == 165) return true;
  return InRange(scene, 30, 32) || InRange(scene, 34, 41) || InRange(scene, 97, 111) || InRange(scene, 167, 170);
}

// A music time of the event data as a fade length in whole milliseconds: a
// negative (or not-a-number) time fades at once, and a time past the 32-bit
// range is the longest fade rather than a conversion without a result.
int32_t WholeFadeMs(float time) { return std::max(0, hxgl::SaturateToInt(time)); }

// A running timer loses the frame's ticks; reaching 0 or less stores 0.
// True while it still runs.
bool CountDown(float* timer) {
  if (*timer > 0.0f) {
    *timer -= static_cast<float>(GetCurrentTicksPerFrame());
    if (*timer <= 0.0f) *timer = 0.0f;
  }
  return *timer > 0.0f;
}

// Side 0's unit follows the scene's camera: the first camera slot's eye and
// heading.
void UpdateEventViewFromCamera() {
  const RenderMgr* manager = GetRenderMgr();
  if (manager == nullptr) return;
  const CView& camera = manager->cameraSlots[0];
  GetDemoServices().updateEventView(0, camera.params.eye, camera.headingYaw);
}

// The cast of `record` still loads, or a demo plays, or the event scene
// prepares its entry: the scene cannot start yet.
bool MustWaitForCast(RealmEventRecord* record) {
  const bool loading = PollEventCastLoad(record);
  if (loading || TestGameModeFlags(kModeDemoPlaying, 0)) return true;
  return gDemoEventScene != nullptr && gDemoEventScene->state == kDemoScenePreparing;
}

void EnablePadInput(bool buttons) {
  PadStateBlock* pads = GetPadStateBlock();
  if (buttons) SetBindingsEnabled(pads, 1);
  SetAnalogFlags(pads, 1);
  SetCombinationEnabled(pads, 1);
}

void StartScene(DemoRequest* request) {
  request->lastAnswer = 0;
  PrepareEventScreen();
  // The loader's request can reach this state before the entry load job has
  // started a scene; without a record there is no cast to place, and the
  // start moves the state on when it comes.
  if (request->current == nullptr) return;
  if (!BeginEventPlayback(request->current)) return;
  UpdateEventCast(request->current);
  PlayRealmEventSceneMusic(request, kRealmEventSceneVolume);
  if (gDemoFade != nullptr) gDemoFade->StartFadeIn(kRealmEventFadeSeconds);
  // A fast-forward takes a whole hold of decide within the scene: the
  // press that started the event, still held, must not skip its first step.
  request->holdTimer = kEventHoldTicks;
  request->state = kRealmEventPlaying;
}

void UpdateWaitFirstCast(DemoRequest* request) {
  const BattleStateBlock* battle = GetBattleStateBlock();
  if (battle != nullptr && (battle->flags & kBattleOptionHoldMessage) != 0 &&
      !TestGameModeFlags(kModeDemoPlaying, 0)) {
    HoldFrameMessageOwner();
  }
  if (MustWaitForCast(request->current)) return;
  ReturnFrameMessageOwner();
  if (request->current != request->previousCast || request->currentSlot != 0) {
    if (gDemoFade != nullptr) gDemoFade->StartFadeIn(kRealmEventFadeSeconds);
  }
  ApplyEventSwitches(request->current);
  MarkEventRunning();
  request->state = kRealmEventStartScene;
}

// The step reported the event over.
void BeginEnding(DemoRequest* request) {
  if (IsEventSplitScreen() && gDemoFade != nullptr) gDemoFade->Start(kRealmEventFadeSeconds);
  request->state = kRealmEventEndHandOver;
}

void UpdateEndHandOver(DemoRequest* request) {
  // A player whose weapons changed during the event gets them reloaded
  // before the view is his again; the message window stays the event's
  // meanwhile.
  if (IsEventSplitScreen() && CheckCharaRscPlayerWeapons(GetCharaRscLoader())) {
    HoldFrameMessageOwner();
    request->state = kRealmEventEndReload;
    return;
  }
  if (IsRequestCastHandOverPending(request->current)) return;
  request->state = kRealmEventEnd;
}

void UpdateEndReload(DemoRequest* request) {
  // The chooser has taken the refresh and the loader has gone back to
  // waiting: the reload is done. Without a loader nothing reloads.
  const CharaRscLoader* loader = GetCharaRscLoader();
  if (loader != nullptr && (loader->playerRefresh != 0 || !IsCharaRscLoaderIdle())) return;
  request->state = kRealmEventEndReloadQueued;
}

void UpdateEndReloadQueued(DemoRequest* request) {
  if (IsCharaRscJobQueued()) return;
  ReturnFrameMessageOwner();
  request->state = kRealmEventEnd;
}

void UpdateWaitLoader(DemoRequest* request) {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader != nullptr && !AreCharaRscSlotsReady(loader)) return;
  RealmEventRecord* record = request->current;
  if (record != nullptr) {
    record->castLoadState = kEventCastRequested;
    if (record->castChanged != 0 && request->ops.releaseDemoActors != nullptr) request->ops.releaseDemoActors();
  }
  RequestTalkCharaRsc(loader);
  RequestChangedCast(request);
  request->state = kRealmEventWaitAfterSwitch;
}

void UpdateWaitAfterSwitch(DemoRequest* request) {
  if (CountDown(&request->stepWait)) return;
  HoldFrameMessageOwner();
  if (MustWaitForCast(request->current)) return;
  ReturnFrameMessageOwner();
  PlayRealmEventSceneMusic(request, kRealmEventSwitchVolume);
  ApplyEventSwitches(request->current);
  request->state = kRealmEventStartScene;
}

}  // namespace

const RealmEventSceneEntry* GetRealmEventScene(const DemoRequest* request, int32_t scene) {
  if (request == nullptr || request->scenes == nullptr || !InRange(scene, 0, kRealmEventSceneCount - 1)) return nullptr;
  return &request->scenes[scene];
}

void HoldFrameMessageOwner() {
  const RealmEventServices& services = GetRealmEventServices();
  WindowOpenRecord* record = services.frameMessageOwner();
  if (record == nullptr || services.frameMessageOpen()) return;
  if (record->state == kUiOpening || record->state == kUiShown) return;
  OpenWindowRecord(record, kWindowKindTakesOwner, false);
}

void ReturnFrameMessageOwner() {
  const RealmEventServices& services = GetRealmEventServices();
  WindowOpenRecord* record = services.frameMessageOwner();
  if (record == nullptr || !services.frameMessageOpen()) return;
  if (record->state != kUiOpening && record->state != kUiShown) return;
  CloseWindowRecord(record, false);
}

void UpdateRealmEvent(DemoRequest* request) {
  if (request == nullptr) return;
  switch (request->state) {
    case kRealmEventRequested:
      request->state = kRealmEventRequestCast;
      break;
    case kRealmEventRequestCast:
      RequestEventCastResources(request->current);
      request->state = kRealmEventWaitFirstCast;
      break;
    case kRealmEventStartScene:
      StartScene(request);
      EnablePadInput(true);
      break;
    case kRealmEventWaitFirstCast:
      UpdateWaitFirstCast(request);
      break;
    case kRealmEventWaitLoader:
      UpdateWaitLoader(request);
      break;
    case kRealmEventWaitAfterSwitch:
      UpdateWaitAfterSwitch(request);
      break;
    case kRealmEventPlaying:
      UpdateEventViewFromCamera();
      EnablePadInput(false);
      if (!PlayRealmEventStep(request)) BeginEnding(request);
      break;
    case kRealmEventChoosing:
      request->state = kRealmEventPlaying;
      break;
    case kRealmEventEndHandOver:
      UpdateEndHandOver(request);
      break;
    case kRealmEventEndReload:
      UpdateEndReload(request);
      break;
    case kRealmEventEndReloadQueued:
      UpdateEndReloadQueued(request);
      break;
    case kRealmEventEnd:
      EndRealmEvent(request);
      break;
    case kRealmEventBetweenScenes:
      if (InRange(request->requestedScene, 0, kRealmEventSceneCount - 1)) {
        SwitchRealmEventScene(request, request->requestedScene);
        request->requestedScene = -1;
      }
      break;
    default:
      break;
  }
}

int32_t StartRealmEventScene(DemoRequest* request) {
  if (request == nullptr) return -1;
  if (request->ops.loadFaces != nullptr) request->ops.loadFaces(request);
  const int32_t scene = request->requestedScene;
  if (const RealmEventSceneEntry* entry = GetRealmEventScene(request, scene)) {
    request->currentSlot = entry->slot;
    // A slot whose block the program heap could not give holds no event:
    // it is refused like a slot outside the table.
    RealmEventRecord* record = InRange(entry->slot, 0, kRealmEventSlotCount - 1) ? request->slots[entry->slot] : nullptr;
    if (record != nullptr) {
      request->current = record;
      RequestEventCastResources(record);
      request->state = kRealmEventWaitFirstCast;
      BuildFirstEventCast(scene, record);
      RequestChangedCast(request);
      request->currentScene = scene;
      PlayRealmEventSceneMusic(request, kRealmEventSwitchVolume);
      request->requestedScene = -1;
      return scene;
    }
  }
  request->requestedScene = -1;
  request->state = kRealmEventBetweenScenes;
  return scene;
}

void SwitchRealmEventScene(DemoRequest* request, int32_t scene) {
  if (request == nullptr) return;
  CloseEventTalk(request->current);
  EndTalkEvent();
  const RealmEventSceneEntry* entry = GetRealmEventScene(request, scene);
  if (entry == nullptr || !InRange(entry->slot, 0, kRealmEventSlotCount - 1)) return;
  RealmEventRecord* record = request->slots[entry->slot];
  if (record == nullptr) return;
  // The cast of the scene being left, so the next cast can tell who stays.
  RealmEventRecord* leaving = InRange(request->currentSlot, 0, kRealmEventSlotCount - 1)
                                  ? request->slots[request->currentSlot]
                                  : nullptr;
  SnapshotEventCast(request, leaving);

  request->currentScene = scene;
  request->currentSlot = entry->slot;
  request->current = record;
  record->inUse |= 1u;
  BuildEventCast(scene, record);
  ReleaseLeftCast(request);
  if (record->castChanged != 0) {
    if (gDemoFade != nullptr) gDemoFade->Start(kRealmEventFadeSeconds);
    request->stepWait = kRealmEventCastChangeWait;
  }
  request->state = kRealmEventWaitLoader;
}

void PlayRealmEventSceneMusic(DemoRequest* request, float volume) {
  if (request == nullptr) return;
  const int32_t scene = request->currentScene;
  const RealmEventSceneEntry* entry = GetRealmEventScene(request, scene);
  int32_t music = entry != nullptr ? entry->music : -1;
  request->currentMusic = music;
  if (!InRange(music, 0, kLastBgmNumber)) return;
  if (KeepsRealmMusic(scene)) {
    const int32_t realmMusic = GetRealmEventServices().realmCurrentMusic();
    const BgmEntry* bgm = InRange(realmMusic, 0, kLastBgmNumber) ? GetBgmEntry(realmMusic) : nullptr;
    if (bgm != nullptr && bgm->listFlag == 0) {
      music = realmMusic;
      request->currentMusic = music;
    }
  }
  CBGMManager* manager = GetBgmManager();
  if (manager == nullptr) return;
  BgmPlayParams params;
  params.volumeScale = 1.0f;
  params.pitch = 0.0f;
  params.startFraction = 0.0f;
  params.fadeIn = WholeFadeMs(entry->timeB);
  params.fadeOut = WholeFadeMs(entry->timeA);
  params.level0 = 1.0f;
  params.level1 = 1.0f;
  params.volume = 0.5f;
  manager->Play(&params, music, 1, volume);
}

void RequestEventCastResources(RealmEventRecord* record) {
  if (record == nullptr || record->castLoadState != kEventCastNotRequested) return;
  record->castLoadState = kEventCastRequested;
  CharaRscLoader* loader = GetCharaRscLoader();
  RequestTalkCharaRsc(loader);
  const bool realmEvent = TestGameModeFlags(kModeRealmEventPlayer, 0);
  for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
    const DemoActorHead& member = record->cast[i].head;
    const int32_t row = member.characterRow;
    if (realmEvent && (row == kPlayerCharacterRowA || row == kPlayerCharacterRowB || row >= kFirstUnlistedRow)) {
      continue;
    }
    const bool extended = !InRange(member.unitBinding, 0, 3);
    MarkCharaRscDemand(member.costume, row, loader, false, extended);
  }
  for (int32_t i = 0; record->props != nullptr && i < record->propCount; ++i) {
    EventPropEntry& prop = record->props[i];
    prop.actorIndex = -1;
    MarkCharaRscDemand(0, prop.words[1], loader, false, true);
  }
}

int32_t GetEventSwitchEntries(const EventCastSetHeader& header, int32_t* table,
                              int32_t (&entries)[kEventSwitchMaxEntries]) {
  const int32_t mode = header.words[kCastSetMode];
  const int32_t kind = header.words[kCastSetKind];
  const bool switchB = header.words[kCastSetSwitchB] == 1;
  const bool switchC = header.words[kCastSetSwitchC] == 1;
  if (mode == 1) {
    *table = 1;
    entries[0] = switchB ? 0 : 1;
    return 1;
  }
  if (mode != 0) return 0;
  static constexpr int32_t kByKind[4][4] = {{5, 7, 9, 11}, {5, 6, 8, 11}, {4, 7, 9, 10}, {4, 7, 9, 11}};
  const int32_t(&row)[4] = kByKind[InRange(kind, 1, 3) ? kind : 0];
  *table = 0;
  for (int32_t i = 0; i < 4; ++i) entries[i] = row[i];
  entries[4] = switchC ? 2 : 3;
  entries[5] = switchB ? 0 : 1;
  return 6;
}

void ApplyEventSwitches(const RealmEventRecord* record) {
  if (record == nullptr || record->header == nullptr) return;
  int32_t table = 0;
  int32_t entries[kEventSwitchMaxEntries] = {};
  const int32_t count = GetEventSwitchEntries(*record->header, &table, entries);
  for (int32_t i = 0; i < count; ++i) (void)ApplyDemoEventSwitch(entries[i], table);
}

void MarkEventRunning() {
  if (ActorManager* manager = GetActorManager()) SetUnitActorHoldFlags(manager, kActorMarkEventStart);
  SetGameFlags(kModeEventRunning, 0);
}

bool IsRequestCastHandOverPending(RealmEventRecord* record) {
  if (record == nullptr || record->cast == nullptr) return false;
  bool pending = false;
  for (int32_t i = 0; i < record->castCount; ++i) {
    EventCastEntry& member = record->cast[i];
    const int32_t binding = member.head.unitBinding;
    if (binding == 1 || binding == 2) return true;
    if (binding != 0) continue;
    GetRealmEventServices().handOverPlayerCharacter(member.head.characterRow, member.head.position);
    member.head.unitBinding = 1;
    pending = true;
  }
  return pending;
}

void EndRealmEvent(DemoRequest* request) {
  if (request == nullptr) return;
  EnablePadInput(true);
  if (IsEventSplitScreen()) {
    if (gDemoFade != nullptr) gDemoFade->StartFadeIn(kRealmEventFadeSeconds);
    RestorePlayerView(nullptr);
  }
  RealmEventRecord* record = request->current;
  if (record != nullptr) {
    for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
      const DemoActorHead& member = record->cast[i].head;
      if (member.actorIndex >= 0 && request->ops.releaseDemoActor != nullptr) {
        request->ops.releaseDemoActor(member.listKind, member.actorIndex);
      }
    }
    CloseEventTalk(record);
  }
  ResetEventCastLoad(record);
  GetRealmEventServices().runBattleEventEnd();
  RequestClearGameModeFlags(kModeEventRunning | kModeEventExtra, 0);
  if (ActorManager* manager = GetActorManager()) SetUnitActorHoldFlags(manager, kActorMarkEventEnd);
  GetRealmEventServices().setResidenceNotice();
  request->state = kRealmEventBetweenScenes;
}

bool PollEventCastLoad(RealmEventRecord* record) {
  if (record == nullptr) return false;
  switch (record->castLoadState) {
    case kEventCastRequested:
      record->castLoadState = kEventCastLoading;
      return true;
    case kEventCastLoading:
      if (IsRealmEventLoaderDone()) record->castLoadState = kEventCastLoaded;
      return true;
    default:
      return false;
  }
}

void ResetEventCastLoad(RealmEventRecord* record) {
  ResetCharaRscLoaderForEvent();
  if (record != nullptr) record->castLoadState = kEventCastNotRequested;
}

bool IsRealmEventLoaderDone() {
  if (!IsCharaRscLoaderIdle()) return false;
  if (TestGameModeFlags(kModeRealmEventPlayer, 0)) return true;
  return IsCharaRscWatchReady(GetCharaRscLoader());
}

bool IsRealmDemoHandedOver(DemoRequest* request) {
  if (request == nullptr) return true;
  const int32_t state = request->state;
  if (state == kRealmEventBetweenScenes || state == kRealmEventIdle) return true;
  if (state != kRealmEventWaitFirstCast) return false;
  // The first scene's cast load is walked here as well as by the player:
  // the event scene's entry waits until the realm player's cast is in.
  RealmEventRecord* record = request->current;
  if (record == nullptr) return true;
  if (record->castLoadState != kEventCastRequested && record->castLoadState != kEventCastLoading) return true;
  PollEventCastLoad(record);
  return false;
}
