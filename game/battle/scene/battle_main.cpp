#include "game/battle/scene/battle_main.h"

// Sections: the process-wide bytes, the class (update and phases, the phase
// change, the latch and transition, the draw, enter and leave, the request
// and the begin, mode requests), the factories, the loading jobs.

#include <algorithm>
#include <atomic>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/actor/core/actor_services.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/loading_pictures.h"
#include "game/app/mode_services.h"
#include "game/data/state/game_state_root.h"
#include "game/app/render_systems.h"
#include "game/app/scene_common.h"
#include "game/app/scene_reinit.h"
#include "game/app/scene_render_passes.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/ai/algorithm_tick.h"
#include "game/battle/ai/group_results_step.h"
#include "game/battle/behaviour/simulation_step.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/hud/battle_map_image_set.h"
#include "game/battle/hud/hud_draw.h"
#include "game/battle/hud/hud_layer_draw.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_reset.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/hud/hud_update.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_mode_state.h"
#include "game/battle/mode/battle_value_helpers.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/stage_sub_data_request.h"
#include "game/battle/scene/battle_actor_services.h"
#include "game/battle/scene/battle_begin_step.h"
#include "game/battle/scene/battle_end.h"
#include "game/battle/scene/battle_tallies.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_hud_services.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_settlement.h"
#include "game/battle/scene/battle_records_setup.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_sound_services.h"
#include "game/battle/scene/services_overlay.h"
#include "game/battle/scene/soldier_resources.h"
#include "game/battle/scene/switch_table.h"
#include "game/battle/scene/unit_binding.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/battle/sim/simulation_setup.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/effect/effect_root.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_root.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/loading_windows.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_state.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"

namespace {

// ---------------------------------------------------- the process-wide bytes ---

// Written by the preparation job on reader 0, read by the phase handlers.
std::atomic<uint8_t> g_latchedOneView{0};
std::atomic<uint8_t> g_modeChanged{0};
// Written by the stage load job on reader 0, read by the main thread once
// the reader reports the job done.
std::atomic<BattleStageLoadResult> g_stageLoadResult{BattleStageLoadResult::kNotRun};

// A demo battle is left during loading by any of these pad bits.
constexpr uint32_t kDemoExitButtons = 0x600009u;
constexpr uint32_t kStartButton = 0x100u;
// The demo battle ends by time after this many frames.
constexpr uint32_t kDemoBattleFrames = 3599;
constexpr float kDemoFadeSeconds = 0.25f;
constexpr float kStageSwitchFadeSeconds = 0.25f;
// The scene's countdown when the stage has loaded and when the battle opens.
constexpr float kLoadingCountdownSeconds = 0.25f;
constexpr uint32_t kDemoEndFlags = 0x4u | 0x8u | 0x10u;
constexpr uint32_t kNoPauseFlags = 0x4u | 0x8u | 0x80000u | 0x400000u;
constexpr uint32_t kGameFlag512 = 0x200u;
constexpr uint32_t kModeBTwoPlayerHold = 0x1u;
// Flags that make the resource job set the render systems up again.
constexpr uint32_t kResourceRedoA = 0x1000u;
constexpr uint32_t kResourceRedoB = 0x102u;
constexpr uint32_t kModePrepared = 0x10000u;
// The HUD's layers are not drawn under this flag.
constexpr uint32_t kModeHudLayerHidden = 0x80000u;
// The request's player officers go into the battle state block's current
// battle slot under this flag.
constexpr uint32_t kModeSlotOfficers = 0x400u;

// The loading window's gauge, in quarters: the resource load's start and
// its stage reset, the resource load finished, the preparation finished.
constexpr int32_t kLoadingQuartersResourceStart = 1;
constexpr int32_t kLoadingQuartersStageReset = 3;
constexpr int32_t kLoadingQuartersResourcesDone = 2;
constexpr int32_t kLoadingQuartersFull = 4;
// The music numbers the loading window may have chosen.
constexpr int32_t kLastMusicNumber = 849;

constexpr int32_t kFrameResultDemoButton = 2;
// The results with which the info menu leaves the battle.
constexpr int32_t kFrameResultMenuLeaveA = 2;
constexpr int32_t kFrameResultMenuLeaveB = 3;
constexpr int32_t kFrameResultJobMissing = 4;

constexpr int32_t kBlankFramesAfterBattle = 2;
// The priority and stack of the algorithm worker.
constexpr const char* kAlgoWorkerName = "ThreadUpdateAlgo";
constexpr int32_t kAlgoWorkerPriority = 4;
constexpr uint32_t kAlgoWorkerStack = 0x10000;

// The scene's jobs on reader 0, which its finish waits for: the loading
// jobs and the maps' image set switch.
void (*const kReaderJobs[])() = {&StageLoadJob, &ResourceLoadJob, &PreparationJob, &StageSwitchJob,
                                 &OnStageSubDataRead};

GameModeState* Mode() { return GetGameModeState(); }

void SetCurrentFlagsA(uint32_t bits) { Mode()->flagsA.fetch_or(bits, std::memory_order_relaxed); }
void ClearCurrentFlagsA(uint32_t bits) { Mode()->flagsA.fetch_and(~bits, std::memory_order_relaxed); }

bool DemoEventType7() { return GetModeServices().demoEventIsType(7); }

// The stage's objects back to their loaded state. Their restart starts
// every gimmick again, which opens the bases' gates at once, so the gates
// take the states the battle's files give them again: the preparation and
// the records' set-up gave them before this reset.
void ResetStageObjectsForBattle() {
  StageRoot::ResetObjects();
  if (AreBattleFilesLoaded()) ApplyBaseGimmickStates(GetBattleDataBlock());
}

// ------------------------------------------------------- the end sequence ---

// The frame's end code of a battle that ended normally.
constexpr int32_t kFrameResultBattleEnded = 1;
// The music's fade-out of 180 frames, in milliseconds.
constexpr uint32_t kEndMusicFadeMs = 3000;

// The vibration of a player's pad.
void StopPadEffects(int32_t player) {
  if (PadStateBlock* pads = GetPadStateBlock()) StopVibration(pads, player);
}

// The battle's time-up handler over the game-mode services in place while
// the scene lives: the battle's end booked and the end by time posted as an
// event, whose end command sets the result and starts the end sequence.
ServicesOverlay<GameModeServices> g_battleModeServices(&GetGameModeServices, &InstallGameModeServices);

void InstallBattleModeServices() {
  g_battleModeServices.Install([](GameModeServices& services) {
    services.battleTimeUp = [] { PostBattleTimeUp(GetBattleEventSystem()); };
    // The script's map image set switch loads into the battle maps' image
    // set.
    services.loadMapImageSet = [](int32_t n) { return LoadMapImageSet(n, &GetBattleMapImageSet()); };
  });
}

const BattleEndSequenceOutputs kEndSequenceOutputs{
    [](int32_t track, bool loop, float volume) { PlayBgm(track, loop ? 1 : 0, nullptr, volume); },
    // A jingle replaces the battle music on the same player.
    [](int32_t track, bool loop, float volume) { PlayBgm(track, loop ? 1 : 0, nullptr, volume); },
    [] { StopBgm(0); },
    [](int32_t) { StopBgm(kEndMusicFadeMs); },
    &StopAllSe,
    &StopPadEffects,
    // The battle's two speech slots first: a slot still starting would
    // count as busy speech and play its line after the stop.
    [] {
      if (CBattleSoundManager* sound = GetBattleSoundManager()) sound->ResetVoiceSlots();
      StopAllVoices();
    },
    [](int32_t seconds) { SetFadeOut(static_cast<float>(seconds)); },
    [] {
      BattleRequest* request = GetBattleRequest();
      request->secondPlayerHeld = 0;
      request->pendingFlag = 1;
    },
};

// Both pads back to rest, so a button held across a phase change is not
// read as a new press by the next phase.
void ResetBothPads() {
  if (PadStateBlock* pads = GetPadStateBlock()) {
    ResetPad(pads, 0);
    ResetPad(pads, 1);
  }
}

// The music of the pre-battle menu.
constexpr int32_t kPreBattleMusic = 63;
constexpr float kPreBattleMusicVolume = 0.5f;

CBattleMain* CurrentBattleScene() { return dynamic_cast<CBattleMain*>(GetCurrentScene()); }

// The battle sound's reset for the loaded battle: the ambient table and
// loops cleared and the battle volumes applied, then the stage's ambient
// table read anew. Run on the scene's thread when the resource load has
// finished, not in the load job: the volumes go into the sound managers,
// which the frame step updates on this thread without a lock.
void RefreshBattleAmbience() {
  RestartBattleSound();
  LoadAmbientTable();
}

}  // namespace

uint8_t ComputeOneViewFlag() {
  return TestGameModeFlags(kModeTwoPlayers, 0) && !TestGameModeFlags(kModeOnlineTwoPlayers, 0) ? 0 : 1;
}
uint8_t GetLatchedOneViewFlag() { return g_latchedOneView.load(std::memory_order_relaxed); }
void SetModeChangedByte(uint8_t value) { g_modeChanged.store(value, std::memory_order_relaxed); }

// ------------------------------------------------------- update and phases ---

void CBattleMain::Update() {
  ChangePhase(GetRequestedPhase());
  RunPhaseHandler();
  if (auto check = GetBattleSceneServices().infoMenuCloseCheck) check();
}

bool CBattleMain::DemoExitCheck() {
  if (!TestGameModeFlags(kModeDemoBattle, 0)) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || (pads->pads[0].pressed & kDemoExitButtons) == 0) return false;
  PlayUiSe5();
  resultCode.store(kFrameResultDemoButton);
  return true;
}

bool CBattleMain::JobFinished(void (*job)()) {
  const uint32_t state = GetBackReadResult(0, job);
  if (state == kBackReadFree) {
    resultCode.store(kFrameResultJobMissing);
    return false;
  }
  if (state != kBackReadDone) return false;
  CancelBackRead(0, job);
  return true;
}

bool CBattleMain::EndPreparationBehindLoadingWindow() {
  const uint32_t state = GetBackReadResult(0, &PreparationJob);
  if (state == kBackReadFree) {
    resultCode.store(kFrameResultJobMissing);
    return false;
  }
  if (state != kBackReadDone) return false;
  SetLoadingProgress(kLoadingQuartersFull);
  // The shown window is closed by the player (or by itself once full);
  // the job stays in its slot meanwhile, so the next step finds it again.
  const bool loading = GetLoadingWindow() != nullptr;
  if (loading && IsLoadingShown() && GetLoadingWinState().closing == 0) return false;
  if (loading) {
    // The music the player chose in the loading window plays in the battle.
    const int32_t music = GetChosenLoadingBgm();
    if (music >= 0 && music <= kLastMusicNumber) SetBattleBgmRequest(music);
  }
  if (!GetBattleSceneServices().demoType12ActiveOrKind014()) HideInfoIndicator(false);
  if (loading) HideLoadingWindow();
  CancelBackRead(0, &PreparationJob);
  return true;
}

void CBattleMain::RunPhaseHandler() {
  switch (static_cast<BattlePhase>(GetPhase())) {
    case BattlePhase::StageLoad:
      if (DemoExitCheck()) return;
      // The wait cursor stands over the stage load and keeps the message
      // owner meanwhile; one already up (or coming up) is left as it is.
      ShowInfoIndicator(kWindowKindTakesOwner, false);
      if (!JobFinished(&StageLoadJob)) return;
      RequestPhase(BattlePhase::LoadStart);
      HideInfoIndicator(false);
      // A new loading picture covers the screen while the pre-battle menu
      // and the resource load follow.
      if (GetLoadingWindow() != nullptr) DrawLoadingScreen(GetLoadingRecord());
      SetCountdownSeconds(kLoadingCountdownSeconds);
      RequestBackRead(0, &ResourceLoadJob, nullptr, kBattleJobPriority);
      return;
    case BattlePhase::LoadStart:
      if (TestGameModeFlags(kModeDemoBattle | kModeResume, 0) || GetBattleSceneServices().preBattleMenuClosed()) {
        RequestPhase(BattlePhase::ResourceLoad);
        RequestClearGameModeFlags(kModeLoading, 0);
      }
      return;
    case BattlePhase::ResourceLoad:
      if (DemoExitCheck()) return;
      // The loading window comes up while it does not show.
      if (GetLoadingWindow() != nullptr && !IsLoadingShown()) ShowLoadingWindow();
      StepLoadingWindowOutsideFrame(this);
      if (!JobFinished(&ResourceLoadJob)) return;
      RequestPhase(BattlePhase::Preparation);
      SetLoadingProgress(kLoadingQuartersResourcesDone);
      if (ComputeOneViewFlag() == 1) g_latchedOneView.store(1, std::memory_order_relaxed);
      return;
    case BattlePhase::Preparation:
      if (DemoExitCheck()) return;
      StepLoadingWindowOutsideFrame(this);
      if (!EndPreparationBehindLoadingWindow()) return;
      RequestPhase(BattlePhase::Start);
      RequestClearGameModeFlags(kModeScenePrepared, 0);
      return;
    case BattlePhase::Start:
      if (DemoExitCheck()) return;
      RequestClearGameModeFlags(kModeScenePrepared, 0);
      RequestPhase(BattlePhase::Running);
      // A demo or event scene of type 1 or 2 (or a demo request of kind 0,
      // 1 or 4) opens on its own fade (the demo layer's, from black), so the
      // battle's countdown is stopped.
      if (GetBattleEventServices().demoType12OrKind014()) {
        SetCountdownSeconds(0.0f);
        if (auto fade = GetBattleSceneServices().startDemoFade) fade(0);
      } else {
        SetCountdownSeconds(kLoadingCountdownSeconds);
      }
      return;
    case BattlePhase::Running:
      // The end sequence steps on the frame it ends before the world does,
      // so the frame that sets the end code is the sequence's last. The
      // attract battle leaves by its own fade (UpdateModeRequests).
      if (TestGameModeFlags(kModeBattleEndSequence, 0) && !TestGameModeFlags(kModeDemoBattle, 0)) RunEndSequence();
      // The wait cursor still up from the loading gives the message owner
      // back once the battle plays, unless an event scene starting now
      // keeps it.
      if ((infoIndicator.state == kUiOpening || infoIndicator.state == kUiShown) &&
          !GetBattleSceneServices().demoType12ActiveOrKind41213()) {
        HideInfoIndicator(false);
      }
      SceneWorldStep(this);
      return;
    case BattlePhase::Menu:
      if (!GetBattleSceneServices().infoMenuActive() && !IsGlobalMessageActive()) {
        RequestClearGameModeFlags(kModeMenuRequest, 0);
      }
      return;
    case BattlePhase::StageSwitch:
      // The job switches no stage set yet: the battle begins again on the
      // stage it had (its records were set up anew by the switch's reset).
      if (!JobFinished(&StageSwitchJob)) return;
      BeginBattleStep();
      RequestPhase(BattlePhase::Running);
      RequestClearGameModeFlags(kModeStageSwitch, 0);
      // The keyboard bindings, which the pads' rest before the switch left
      // as they were, read the battle's keys again.
      if (PadStateBlock* pads = GetPadStateBlock()) SetBindingsEnabled(pads, 1);
      return;
    case BattlePhase::MenuExit:
      if (!TestGameModeFlags(kModeMenuExitHold, 0)) RequestPhase(BattlePhase::Running);
      return;
    case BattlePhase::Event:
      if (TestGameModeFlags(kModeEventScene, 0)) {
        if (auto update = GetBattleSceneServices().updateDemoSystem) update();
      }
      return;
    default:
      // Held waits for a new request.
      return;
  }
}

// -------------------------------------------------------- the phase change ---

void CBattleMain::ChangePhase(int32_t requested) {
  const int32_t from = GetPhase();
  if (requested == from) return;
  const auto to = static_cast<BattlePhase>(requested);
  const auto was = static_cast<BattlePhase>(from);
  const BattleSceneServices& services = GetBattleSceneServices();
  if (to == BattlePhase::LoadStart && was == BattlePhase::StageLoad) {
    PlayBgm(kPreBattleMusic, 1, nullptr, kPreBattleMusicVolume);
    if (!services.infoMenuActive() && services.preparePreBattleMenu != nullptr) {
      // The attract and resumed battles skip the pre-battle menu.
      services.preparePreBattleMenu(TestGameModeFlags(kModeTwoPlayers, 0),
                                    !TestGameModeFlags(kModeResume | kModeDemoBattle, 0));
    }
  } else if (to == BattlePhase::Preparation && was == BattlePhase::ResourceLoad) {
    RefreshBattleAmbience();
    ApplyBattleRequest();
  } else if (to == BattlePhase::Running && was == BattlePhase::Start) {
    // The battle sound from the request's realm battle record and the
    // shared release join the begin step with their owners.
    OnBattleBegin();
    ResetBothPads();
  } else if (to == BattlePhase::Running && was == BattlePhase::StageSwitch) {
    SetFadeIn(kStageSwitchFadeSeconds);
  } else if (to == BattlePhase::StageSwitch && was == BattlePhase::Running) {
    ResetForStageSwitch();
    ResetBothPads();
    RequestBackRead(0, &StageSwitchJob, nullptr, kBattleJobPriority);
  } else if (to == BattlePhase::Running && (was == BattlePhase::Menu || was == BattlePhase::Event)) {
    // The menu-exit step's shared release joins here with the battle rules.
    ResumeBattleSound();
  } else if (to == BattlePhase::Menu && was == BattlePhase::Running) {
    ResetBothPads();
    SuspendBattleSound();
    // The event-message record's clear joins here with the event messages.
    if (services.openInfoMenu != nullptr) services.openInfoMenu(!services.infoMenuActive());
    // The pad that asked for the menu stops shaking; no pad asks the next
    // time until one presses start again.
    StopPadEffects(pausePad >= 0 ? pausePad : 0);
    pausePad = -1;
  } else if (to == BattlePhase::Event && was == BattlePhase::Running) {
    ResetBothPads();
  } else if (to == BattlePhase::MenuExit && was == BattlePhase::Menu) {
    ResetBothPads();
    if (services.closeInfoMenu != nullptr) services.closeInfoMenu();
    RequestClearGameModeFlags(kModeMenuRequest, 0);
    if (TestGameModeFlags(0, kModeBTwoPlayerHold)) RequestClearGameModeFlags(0, kModeBTwoPlayerHold);
  }
  SetSceneState(requested);
}

void CBattleMain::RunEndSequence() {
  BattleEndSequenceInputs in;
  const BattleRequest* request = GetBattleRequest();
  in.soundSelection = request->soundSelection;
  in.continued = request->secondPlayerHeld != 0;
  // The sequence reads the block only on its first step (elapsed still 0).
  if (endSequence.elapsed == 0) in.victoryBlocked = IsBattleVictoryMusicBlocked();
  if (const PadStateBlock* pads = GetPadStateBlock()) in.padPressed = pads->pads[0].pressed | pads->pads[1].pressed;
  in.fadeScreenExists = GetScreenFade() != nullptr;
  in.frameStep = static_cast<uint32_t>(GetStepTicks());
  if (RunBattleEndSequence(&endSequence, &resultBanner, in, kEndSequenceOutputs)) {
    int32_t running = kFrameRunning;
    resultCode.compare_exchange_strong(running, kFrameResultBattleEnded);
  }
}

void CBattleMain::ResetForStageSwitch() {
  const bool flag512 = TestGameModeFlags(kGameFlag512, 0);
  endSequence = {};
  resultBanner = {};
  RequestClearGameModeFlags(kModeBattleEndSequence | kModeBattleEnded, 0);
  // The effects', actors' and stage set's resets for the new stage join
  // here with their owners. The stage-switch flag is still set while the
  // records are set up (its clear is queued below), so the players keep
  // what a switch keeps.
  SetupBattleRecords(GetBattleDataBlock());
  ClearCurrentFlagsA(kModeOneViewKeep);
  if (flag512) SetGameFlags(kGameFlag512, 0);
  RequestClearGameModeFlags(kModeStageSwitch, 0);
}

// ---------------------------------------------------- the latch and transition ---

int32_t CBattleMain::LatchModeFlags() {
  return LatchBattleModeFlags(GetPhase(), GetRequestedPhase(), &DemoEventType7);
}

bool CBattleMain::PollTransition() {
  const int32_t code = resultCode.load();
  if (code != kFrameRunning) {
    // A leave chosen in the open menu (codes 2 and 3) fades the screen out
    // first: the frame goes on until the fade has run.
    const bool leaving = code == kFrameResultMenuLeaveA || code == kFrameResultMenuLeaveB;
    return !(leaving && GetBattleSceneServices().infoMenuActive() && !IsFadeDone());
  }
  // In phase 5 the camera matrices are updated first, with the camera views.
  const int32_t latched = LatchModeFlags();
  SetWorkerSceneState(latched);
  if (resultCode.load() != kFrameRunning) return true;
  // Only the worker steps phase 5. When the latch leaves it, the worker's
  // loop must end here so the main thread takes the scene back and steps
  // the next phase; in every other phase the main thread steps on.
  return GetPhase() == PhaseWord(BattlePhase::Running) && latched != PhaseWord(BattlePhase::Running);
}

bool CBattleMain::EndBattleUnlessHeld() {
  if (TestGameModeFlags(kModeMenuExitHold, 0)) return false;
  resultCode.store(kFrameQuit);
  return true;
}

bool CBattleMain::RequestPauseFlags() {
  if (GetBattleSceneServices().infoMenuActive() || TestGameModeFlags(kModeMenuExitHold, 0)) return false;
  SetGameFlags(kModeMenuRequest, 0);
  return true;
}

void CBattleMain::UpdatePads() {
  if (TestGameModeFlags(kModeDemoBattle, 0)) return;
  if (PadStateBlock* pads = GetPadStateBlock()) {
    UpdateInput(pads);
    BuildPadStates(pads);
  }
}

// ----------------------------------------------------------------- the draw ---

void CBattleMain::LateUpdate() {
  const int32_t phase = GetPhase();
  if (phase == PhaseWord(BattlePhase::Menu) || phase == PhaseWord(BattlePhase::Event)) {
    SetupSuspendedSprites();
    return;
  }
  if (phase == PhaseWord(BattlePhase::LoadStart)) {
    SetupLoadingCoverSprite();
    return;
  }
  if (phase != PhaseWord(BattlePhase::Running)) return;
  // The HUD is queued before the frame's block takes the draw list's
  // ranges.
  BattleSceneLateStep(this);
  PrepareViews();
  EndFrameBlock();
}

void CBattleMain::Draw() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  const auto phase = static_cast<BattlePhase>(GetPhase());
  if (device == nullptr) return;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  switch (phase) {
    case BattlePhase::LoadStart:
      // The loading picture under the pre-battle menu: the cover alone in
      // one entry, flushed with what the step queued.
      PushDrawEntry(&ScreenCoverSprite, &ScreenCoverSprite + 1, kDrawLayerAll);
      Flush2DDrawList(kDrawLayerAll);
      return;
    case BattlePhase::Running:
      if (RenderQueue* queue = GetRenderQueue()) {
        FlushRenderQueueItems(queue, systems);
        DrawRenderQueueItems(queue, device, systems);
      }
      ResetBattleDeviceStates(device, systems);
      // The HUD's layer, after the picture.
      HudLatePass();
      return;
    case BattlePhase::Menu:
    case BattlePhase::Event:
      ApplyOverlayDeviceStates(device);
      // Flushed even when the list took neither sprite, so a full list
      // drains and the next frame's cover gets in.
      QueueSuspendedSprites();
      Flush2DDrawList(kDrawLayerAll);
      return;
    case BattlePhase::MenuExit:
      ApplyOverlayDeviceStates(device);
      return;
    default:
      return;
  }
}

// ------------------------------------------------------- the screen sprites ---

namespace {

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;
// The cover's header: a sprite drawn with shader mode 2 and output preset
// 5, at depth preset 0 and scale mode 0 (the picture fills the layout
// screen as it is), not hidden.
constexpr uint32_t kCoverSpriteHeader = 0x50200u;
// The tint draws its vertex colour alone.
constexpr uint8_t kTintAlpha = 128;

void CoverScreen(CPrimSprt* sprite) {
  sprite->x0 = 0.0f;
  sprite->y0 = 0.0f;
  sprite->x1 = kScreenWidth;
  sprite->y1 = kScreenHeight;
}

}  // namespace

void CBattleMain::SetupSuspendedSprites() {
  const BattleSceneServices& services = GetBattleSceneServices();
  const hxgl::S_DX9_GD_TEX_SLOT* picture =
      services.capturedScenePicture != nullptr ? services.capturedScenePicture() : nullptr;
  ScreenCoverSprite.header = kCoverSpriteHeader;
  ScreenCoverSprite.texture = picture;
  ScreenCoverSprite.u0 = 0.0f;
  ScreenCoverSprite.v0 = 0.0f;
  ScreenCoverSprite.u1 = 1.0f;
  ScreenCoverSprite.v1 = 1.0f;
  CoverScreen(&ScreenCoverSprite);
  // Without the picture the cover would draw whatever texture was bound
  // last over the battle.
  ScreenCoverSprite.SetHidden(picture == nullptr);

  const bool tinted = GetPhase() == PhaseWord(BattlePhase::Event) && TestGameModeFlags(kModeHudLayerHidden, 0);
  if (tinted) {
    CoverScreen(&ScreenTintSprite);
    ScreenTintSprite.header = (ScreenTintSprite.header & ~(0xFFu << kPrimShaderModeShift)) |
                              (kPrimShaderModeUntextured << kPrimShaderModeShift);
    ScreenTintSprite.colour = ToLinearColor(0, 0, 0, kTintAlpha);
  }
  ScreenTintSprite.SetHidden(!tinted);
  HudSprites[0].SetHidden(true);
  if (services.stepDemoSprites != nullptr) services.stepDemoSprites();
}

void CBattleMain::SetupLoadingCoverSprite() {
  const auto entryOf = GetBattleSceneServices().loadingPictureEntry;
  const hxgl::CDX9TexContext* context = nullptr;
  SpriteSheetRecord entry;
  if (entryOf == nullptr || !entryOf(&context, &entry) || context == nullptr) {
    // Without the picture the cover would draw whatever texture was bound
    // last over the loading screen.
    ScreenCoverSprite.SetHidden(true);
    return;
  }
  ScreenCoverSprite.SetSprite(context, entry, 0.0f, 0.0f);
  ScreenCoverSprite.SetHidden(false);
}

bool CBattleMain::QueueSuspendedSprites() {
  const bool cover = PushDrawEntry(&ScreenCoverSprite, &ScreenCoverSprite + 1, kDrawLayerAll);
  const bool tint = PushDrawEntry(&ScreenTintSprite, HudSprites + kBattleHudSprites, kDrawLayerAll);
  return cover || tint;
}

// -------------------------------------------------------- enter and leave ---

void CBattleMain::OnSceneEnter() {
  // A scene without an actor system still loads; its steps find no actors.
  SetupSceneCommon(this);
  // The officers' name glyphs: the edit officers' names may have changed
  // since the start-up built the cache.
  RefreshEditNameGlyphCache();
  // The battle systems: the battle data block (which makes the player block
  // current); the simulation's and HUD's work objects join with them.
  AllocBattleSystems();
  ResetBattlePlayerRecords(UseStaticPlayerBlock(), TestGameModeFlags(kModeStageSwitch, 0));
  InstallBattleActorServices();
  InstallBattleTallyServices();
  InstallBattleSoundServices();
  InstallSceneEventServices();
  InstallBattleModeServices();
  InstallBattleHudServices();
  // A HUD element the heap has no room for stays missing and is skipped.
  (void)AllocHudParts();
  // The pause menu's window lives for the whole battle: the preparation
  // phase opens it before the first play frame.
  if (auto create = GetBattleSceneServices().createInfoMenu) create();
  g_stageLoadResult.store(BattleStageLoadResult::kNotRun, std::memory_order_relaxed);
  RequestBackRead(0, &StageLoadJob, nullptr, kBattleJobPriority);
}

void CBattleMain::OnSceneLeave() {
  ReleaseBattleDeviceBindings();
  // The world's effects, demo and actor resources, before the battle's
  // work that the actors point into.
  ReleaseWorldSystems();
  RestoreBattleActorServices();
  RestoreBattleTallyServices();
  RestoreBattleSoundServices();
  RestoreSceneEventServices();
  g_battleModeServices.Restore();
  if (HudObjectTable* hud = GetHudObjectTable()) ReleaseHudSheets(hud->portraitSlots);
  ReleaseHudParts();
  ResetBattleMapImageSet(&GetBattleMapImageSet());
  RestoreBattleHudServices();
  // The world's stage goes before the battle's work: its area effects and
  // their definitions, then every loaded set's models, objects, terrain
  // and layout, while the records they point into still exist. The sets
  // themselves go with the stage root in the common release.
  ReleaseStageWorld();
  // The block's work, the current player block and the block itself.
  ReleaseBattleSystems();
  CSceneMain::ReleaseCommon();
  ReleaseSceneRenderSystems();
  // The next screen's pads start as the battle's did.
  if (PadStateBlock* pads = GetPadStateBlock()) SetStickAsButtons(pads, 1);
}

// ------------------------------------------------- the request and the begin ---

void CBattleMain::StepBattleData() {
  // Players bound to armies that were never loaded would read as battle
  // players without actors, sides or groups.
  if (PrepareBattleData(GetBattleDataBlock())) PlaceBattleCameras(GetBattleDataBlock());
}

void CBattleMain::ApplyBattleRequest() {
  if (TestGameModeFlags(kModeSlotOfficers, 0)) StoreRequestOfficersInBattleSlot(GetBattleRequest());
  if (ComputeOneViewFlag() != GetLatchedOneViewFlag() || g_modeChanged.load(std::memory_order_relaxed) != 0) {
    // The battle's records set up again for the new view mode; the
    // effects' and the character loader's parts join it with their owners.
    ResetBattleForRequest();
  }
  RequestBackRead(0, &PreparationJob, nullptr, kBattleJobPriority);
}

void CBattleMain::RefreshOnModeChange() {
  const uint8_t oneView = ComputeOneViewFlag();
  if (oneView == GetLatchedOneViewFlag() && g_modeChanged.load(std::memory_order_relaxed) == 0) return;
  RebuildBattleSceneSystems(this);
  g_latchedOneView.store(oneView, std::memory_order_relaxed);
  g_modeChanged.store(0, std::memory_order_relaxed);
}

void CBattleMain::PrepareBattleCharacters() {
  // A missing parameter file leaves the simulation as it was; the battle
  // goes on with it.
  SetupSimulation(GetBattleSimBlock());
  // The stats by difficulty, then the soldiers' resources.
  RequestSoldierResources(GetSoldierResourceOps());
}

void CBattleMain::OnBattleBegin() {
  StartCommon();
  // The switches take the state the battle's files give them; a resumed
  // battle keeps the state it saved.
  if (!TestAppBusyState() && !TestGameModeFlags(kModeResume, 0)) {
    SyncSwitchStates(GetSwitchTable(), GetBattleDataBlock());
  }
  // The players' own units (and their actors) exist from the battle's
  // first running frame; a restored battle brings its units back instead.
  BeginBattleStep();
  if (!GetGameSystem()->IsQuitting()) BuildRenderResources();
  begun_ = 1;
  // The pads read the battle's keys from its first frame: nothing else
  // turns the bindings on when no menu closed before it (a resumed battle
  // skips the pre-battle menu). The attract battle takes no player input
  // at all: the bindings and both analog switches go off.
  if (PadStateBlock* pads = GetPadStateBlock()) {
    if (!GetBattleSceneServices().demoType12ActiveOrKind014()) SetBindingsEnabled(pads, 1);
    if (TestGameModeFlags(kModeDemoBattle, 0)) {
      SetBindingsEnabled(pads, 0);
      SetAnalogFlags(pads, 0);
    }
  }
  // The battle-begin events and the group they ask for; a resumed battle
  // had them already (its stage step joins here with the stage root).
  if (BattleEventSystem* events = GetBattleEventSystem()) RunBeginEventsUnlessResuming(events);
  ClearCurrentFlagsA(kModeResume);
}

void CBattleMain::ReleaseRenderResources() {
  if (begun_ == 0) return;
  UnloadCommon();
}

void CBattleMain::CollectSortResults() {
  // The lists are the worker's until its round ends; the algorithm step
  // that follows publishes the group entries it reads.
  SortGroupUnitWork* work = GetSortGroupUnitWork();
  WaitSortGroupUnit(work);
  ::CollectSortResults(work);
}

void CBattleMain::UpdateSimulationPhase() { UpdateSimulationMainThread(GetBattleSimBlock()); }

void CBattleMain::BeginFrameJobs() { algorithmWorker.Kick(); }

void CBattleMain::EndFrameJobs() { algorithmWorker.WaitIdle(); }

void CBattleMain::KickSortWorker() { KickSortGroupUnit(GetSortGroupUnitWork()); }

// -------------------------------------------------------------------- the HUD ---

namespace {

// The HUD's layers are neither drawn nor flushed while an event scene of
// type 1 or 2 plays or under game-mode flag 0x80000.
bool IsHudLayerHidden() {
  return TestGameModeFlags(kModeHudLayerHidden, 0) || GetModeServices().demoEventIsType(1) ||
         GetModeServices().demoEventIsType(2);
}

}  // namespace

void CBattleMain::DrawHudLayer(int32_t view) {
  Set2DLayerOverride(view + 1);
  // The view's name plates, focus sprite and the battle map window.
  if (!IsHudLayerHidden()) ::DrawHudLayer(view);
  Set2DLayerOverride(kDrawLayerAll);
}

void CBattleMain::FlushHudLayer(int32_t view) {
  if (!IsHudLayerHidden()) Flush2DDrawList(view + 1);
}

void CBattleMain::UpdateHud() { ::UpdateHud(); }

void CBattleMain::LoadHudResources() { ResetHudElements(); }

void CBattleMain::PrepareHud() { PrepareHudForBattle(); }

// ----------------------------------------------------------- mode requests ---

void CBattleMain::UpdateModeRequests() {
  PadStateBlock* pads = GetPadStateBlock();
  if (TestGameModeFlags(kModeDemoBattle, 0)) {
    if (ExitRequestCode != 0) {
      if (IsFadeDone()) resultCode.store(ExitRequestCode);
      return;
    }
    const bool fading = !IsFadeDone();
    // A key held on the keyboard leaves the attract battle as a button does.
    const bool button = (pads != nullptr && (pads->pads[0].pressed & kDemoExitButtons) != 0) || IsAnyKeyDown();
    if (!button || fading) {
      if (GetModeFrameCounter() > kDemoBattleFrames || TestGameModeFlags(kDemoEndFlags, 0)) {
        SetFadeOut(kDemoFadeSeconds);
        ExitRequestCode = 1;
      }
    } else {
      PlayUiSe5();
      SetFadeOut(kDemoFadeSeconds);
      ExitRequestCode = 2;
    }
    return;
  }
  if (TestGameModeFlags(kModeOnlineTwoPlayers, 0) && !TestGameModeFlags(kModeBattleEnded, 0)) {
    FallBackToOnePlayer(GetBattleRequest(), GetCurrentBattlePlayerBlock());
  }
  if (TestGameModeFlags(kNoPauseFlags, 0)) return;
  if (!GetBattleSceneServices().eventAllowsPause() || !IsFadeDone() || pads == nullptr) return;
  for (int32_t pad = 0; pad < 2; ++pad) {
    if (pad == 1 && (!TestGameModeFlags(kModeTwoPlayers, 0) || IsGameModeBit23Set())) break;
    if ((pads->pads[pad].pressed & kStartButton) == 0) continue;
    pausePad = pad;
    PlayUiSe3();
    SetGameFlags(kModeMenuRequest, 0);
    // The game system's sub-record request byte joins here with the shell.
    break;
  }
}

void StoreRequestOfficersInBattleSlot(const BattleRequest* request) {
  const auto store = GetBattleSceneServices().storeBattleSlotOfficer;
  if (request == nullptr || store == nullptr) return;
  // The slot keeps a pair: a count beyond two names no further officer.
  const int32_t count = std::min<int32_t>(request->playerCount, kBattlePlayerCount);
  for (int32_t player = 0; player < count; ++player) store(player, request->playerOfficer[player]);
}

bool FallBackToOnePlayer(BattleRequest* request, BattlePlayerBlock* players) {
  // The input-map block is made by the shell at start-up; its creation on
  // demand joins here with its owner.
  if (request == nullptr || request->playerOfficer[1] == -1) return false;
  request->secondPlayerHeld = 0;
  request->playerOfficer[1] = -1;
  request->playerCount = 1;
  if (players != nullptr) players->playerCount = 1;
  if (auto drop = GetBattleSceneServices().dropSecondPlayer) drop();
  return true;
}

// ------------------------------------------------------------- the factories ---

void StartBattleThreads(SceneControlBlock* start, CBattleMain* scene) {
  scene->InitScene(start);
  scene->ExitRequestCode = 0;
  scene->endSequence = {};
  scene->resultBanner = {};
  // The front end's work area exists before the scene's set-up, whose
  // menus may use it.
  GetModeServices().allocFrontWorkArea();
  scene->OnSceneEnter();
  if (GetGameSystem()->IsQuitting()) return;
  scene->CreateSceneLock();
  scene->algorithmWorker.Start(&ThreadUpdateAlgo, kAlgoWorkerPriority, kAlgoWorkerStack, kAlgoWorkerName);
  scene->stageWorker.Start(&ThreadRegisterStg, kStageWorkerPriority, kStageWorkerStack, kStageWorkerName);
  // The scene's buffer channels start from side 0 with no slot held,
  // whatever the set-up flipped.
  scene->ClearChannels();
  // The battle's pads read the right stick as direction buttons; when that
  // changes, both pads' devices are set up again.
  if (PadStateBlock* pads = GetPadStateBlock()) SetStickAsButtons(pads, 1);
  scene->SetSceneState(PhaseWord(BattlePhase::StageLoad));
  scene->SetWorkerSceneState(PhaseWord(BattlePhase::StageLoad));
  SetCurrentFlagsA(kModeScenePrepared | kModeLoading);
}

void WaitForBackgroundReads(CBattleMain* scene) {
  // The reader may be running one of the jobs; it is waited for, not cut.
  for (;;) {
    bool held = false;
    for (void (*job)() : kReaderJobs) {
      CancelBackRead(0, job);
      held = held || HasBackReadRequest(0, job);
    }
    if (!held) break;
    PollBackReaders();
    SleepYield();
  }
  // The algorithm worker's tick steps the route tables of the battle data
  // block and its build state, which the release frees: a round still
  // running is waited for first.
  scene->algorithmWorker.WaitIdle();
  // The sort worker reads the battle's records; its thread ends with the
  // battle systems' release (slot 27).
  WaitSortGroupUnit(GetSortGroupUnitWork());
  scene->SceneUnload();
  scene->SceneFlush();
  scene->SceneRelease();
  // The stage worker's tick reads no battle record, so it stops after the
  // release.
  scene->stageWorker.Stop();
}

void FinishBattleScene(CBattleMain* scene) {
  RecordBattleFought();
  StoreBattleEndResults(GetBattleRequest());
  // Only a battle that ran to its end (the end sequence's frame result) is
  // settled into the realm's set-up; the settlement reads the battle's
  // records, so it runs before their release below.
  const int32_t endCode = scene->resultCode.load();
  if (endCode == kFrameResultBattleEnded) SettleBattleOutcome(endCode);
  WaitForBackgroundReads(scene);
  // Nothing kicks the algorithm worker once the frame loop has ended, so
  // it stays idle from the wait above.
  scene->algorithmWorker.Stop();
  RestoreRealmRecordsAfterBattle();
  // The battle's frame has ended: nothing steps or draws the menu now.
  if (auto remove = GetBattleSceneServices().deleteInfoMenu) remove();
  // A frame that ended during its loading (a missing job, the attract
  // battle's button, a quit) may leave the loading window showing; the
  // next scene would take it as up already and never put it in its own
  // window slots.
  if (IsLoadingShown()) HideLoadingWindow();
}

int32_t RunBattleSceneFrame(uint32_t screenFlags) {
  static SceneControlBlock control{};
  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  if (scene == nullptr) return kFrameQuit;
  GameSystem* system = GetGameSystem();
  StartBattleThreads(&control, scene);
  // After the scene's own flags are set (InitScene) and before the frame
  // is published as the current one, through which the loading jobs read
  // them; cleared once the workers and reads have stopped.
  scene->flags |= screenFlags;
  const int32_t result = RunFrame(system, scene);
  FinishBattleScene(scene);
  scene->flags &= ~screenFlags;
  DeleteOnProgramHeap(scene);
  PresentBlankFrames(system, kBlankFramesAfterBattle);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  return result;
}

int32_t RealmBattleResult(int32_t frameResult) {
  return frameResult == kFrameResultJobMissing || frameResult == kFrameQuit ? kRealmBattleAbandoned
                                                                             : kRealmBattleEnded;
}

int32_t RunRealmBattleSceneFrame(const RealmBattleRequestFill& fill) {
  FillRealmBattleRequest(fill);
  return RealmBattleResult(RunBattleSceneFrame());
}

void RunBattleScene() {
  // Nothing the demo does outlives it: the tables are put back to their
  // saved state before it is built and again after it.
  RevertToSavedState();
  GetModeServices().buildOpeningDemoBattle();
  GameModeState* mode = Mode();
  // The battle's words from the request; the demo flag goes through the
  // latch like every game-mode flag, so the scene's first latch shows it.
  // The demo's time runs from its start.
  InitBattleModeState(mode, false, false);
  SetGameFlags(kModeDemoBattle, 0);
  mode->frameCounter.store(0, std::memory_order_relaxed);
  RunBattleSceneFrame();
  // No scene latches the words between battles: a clear left pending here
  // would meet the next demo's set request in one latch, where a bit both
  // set and cleared ends clear, and that battle would run without its
  // demo flag and never end by time. The latch's fold runs here once.
  RequestClearGameModeFlags(kModeDemoBattle, 0);
  CommitGameModeRequests();
  GetModeServices().advanceOpeningDemoCount();
  RevertToSavedState();
}

void ThreadUpdateAlgo() {
  UpdateAlgoTick(GetBattleSimBlock(), GetRouteTableState());
  StepRouteTableBuild(GetBattleDataBlock(), GetRouteTableState());
  UpdateGroupResults();
}

// ----------------------------------------------------------- the loading jobs ---

// The render systems are made on the reader while the main thread keeps
// presenting the loading frames: CreateSceneRenderSystems reads its files
// first and makes the device objects under the render lock.
// The stage load and the resource load's remake take the request's one
// split-view rule, so a battle keeps its views between them.
void MakeBattleRenderSystems() { CreateSceneRenderSystems(GetRequestSplitView(*GetBattleRequest())); }

BattleStageLoadResult LoadBattleStageSets(int32_t second) {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return BattleStageLoadResult::kNoStageRoot;
  const bool first = root->LoadSet(GetBattleRequest()->stageId, 0);
  bool secondLoaded = true;
  if (IsStageNumber(second)) {
    secondLoaded = root->LoadSet(second, 1);
    // The load made set 1 the default and the active set of the block
    // being written; the battle opens on set 0 whether or not set 1 loaded.
    (void)SetActiveStageSet(0, true);
  }
  if (!first) return BattleStageLoadResult::kFirstStageFailed;
  return secondLoaded ? BattleStageLoadResult::kLoaded : BattleStageLoadResult::kSecondStageFailed;
}

BattleStageLoadResult GetBattleStageLoadResult() { return g_stageLoadResult.load(std::memory_order_acquire); }

void StageLoadJob() {
  // The current scene's operations: any scene may register the job, and
  // the base scene's do nothing.
  CSceneMain* scene = GetCurrentScene();
  const int32_t second = scene != nullptr ? scene->GetSecondStageNumber() : -1;
  MakeBattleRenderSystems();
  g_stageLoadResult.store(LoadBattleStageSets(second), std::memory_order_release);
  if (scene != nullptr) {
    scene->OnBattleStagesLoaded();
    scene->StepBattleData();
  }
}

void ResourceLoadJob() {
  CBattleMain* scene = CurrentBattleScene();
  if (TestGameModeFlags(kResourceRedoA, kResourceRedoB)) {
    MakeBattleRenderSystems();
    if (scene != nullptr) scene->LoadStage();
  }
  SetLoadingProgress(kLoadingQuartersResourceStart);
  // The stage's objects back to their loaded state (their gimmicks
  // started, the bases' gates in their battle states) before the battle
  // characters; the actor resets join here with their owners, the effect
  // resets after them.
  ResetStageObjectsForBattle();
  SetLoadingProgress(kLoadingQuartersStageReset);
  // The battle sound's reset follows the job on the scene's thread
  // (RefreshBattleAmbience).
  if (scene != nullptr) scene->PrepareBattleCharacters();
  // The scene's effects start, then load for the battle's stage.
  (void)Effect::LoadSceneEffects();
}

void PreparationJob() {
  CBattleMain* scene = CurrentBattleScene();
  if (scene != nullptr) scene->RefreshOnModeChange();
  // The lighting's preparation joins here with its owner. The event and
  // demo releases and the stage step follow the battle's start with their
  // owners.
  if (scene != nullptr) scene->Hook44();
  // The battle counts as prepared before the HUD's start, which is the
  // job's last step.
  SetCurrentFlagsA(kModePrepared);
  // The actor system's steps and the battle sound join here.
  // The HUD's start follows the battle's start: the portraits read the
  // players' armies it set up.
  if (scene != nullptr) scene->Hook47();
}

void RebuildBattleSceneSystems(CBattleMain* scene) {
  // The stage's objects back to their loaded state first, with the fade
  // and the actors' mode and budgets for the new view mode; then the gates
  // in the states the request's reset gave them: the simulation's set-up
  // reads the records that reset set up anew.
  ResetSceneStageAndActors();
  if (AreBattleFilesLoaded()) ApplyBaseGimmickStates(GetBattleDataBlock());
  if (scene == nullptr) return;
  scene->Hook43();
  // The effects the request's reset released start and load again.
  (void)Effect::LoadSceneEffects();
  scene->OnBattleStagesLoaded();
  PrepareSceneEffectsAndEvents();
}

void StageSwitchJob() {
  // Not built: the switch of the stage root's set (SetActiveStageSet) and
  // the load of the set it selects. Phase 9 therefore returns to the same
  // stage.
}
