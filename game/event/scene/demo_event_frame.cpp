#include "game/event/scene/demo_event_frame.h"

#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_release.h"
#include "game/app/game_system.h"
#include "game/app/render_systems.h"
#include "game/app/scene_common.h"
#include "game/app/scene_render_passes.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/battle_value_helpers.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/stage_info_record.h"
#include "game/effect/effect_root.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/scene/demo_loading.h"
#include "game/event/scene/demo_queries.h"
#include "game/event/scene/demo_release.h"
#include "game/event/scene/demo_system.h"
#include "game/event/scene/world_scene_frame.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_root.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/loading_windows.h"
#include "game/ui/prim.h"
#include "game/ui/screen_render_textures.h"
#include "sound/managers/battle_sound_manager.h"

namespace {

// The frame's jobs go on reader 0 with this priority.
constexpr uint32_t kDemoJobPriority = 32;
// The loading countdown kept running while the scene loads.
constexpr float kLoadingCountdownSeconds = 0.25f;
// The loading window's gauge after the scene load job, in quarters.
constexpr int32_t kLoadingQuartersAfterScene = 2;

// Entries the 2D draw list holds before it refuses more.
constexpr int32_t kDrawListLimit = 1023;

uint32_t FlagsA() {
  const GameModeState* state = GetGameModeState();
  return state->flagsA.load(std::memory_order_relaxed);
}

bool IsSkipQuestionOpen() { return GetDemoServices().skipQuestionOpen(); }

// The BGM of the battle request's scenario row, -1 without one.
int32_t ScenarioBgm() { return GetStageMusic(GetStageInfoTable(), GetBattleRequest()->battleId); }

}  // namespace

// ---------------------------------------------------------------- the class ---

void CDemoEventFrame::Update() {
  ChangePhase(GetNextPhase());
  switch (GetPhase()) {
    case kDemoFrameLoading: UpdateLoading(); break;
    case kDemoFrameEntryLoading: UpdateEntryLoading(); break;
    case kDemoFrameStarting: UpdateStarting(); break;
    case kDemoFramePlaying: UpdatePlaying(); break;
    case kDemoFrameHolding: UpdateHolding(); break;
    default: break;
  }
}

void CDemoEventFrame::LateUpdate() {
  switch (GetPhase()) {
    case kDemoFramePlaying: LateUpdatePlaying(); break;
    case kDemoFrameHolding: LateUpdateHolding(); break;
    default: break;
  }
}

bool CDemoEventFrame::IsDone() {
  if (resultCode.load() != kFrameRunning) return true;
  const int32_t next = NextPhase();
  SetWorkerSceneState(next);
  // Only the worker steps phase 5: leaving it ends the worker's loop so
  // the main thread steps the next phase.
  return GetPhase() == kDemoFramePlaying && next != kDemoFramePlaying;
}

void CDemoEventFrame::Draw() {
  switch (GetPhase()) {
    case kDemoFramePlaying: DrawPlaying(); break;
    case kDemoFrameHolding: DrawHolding(); break;
    default: break;
  }
}

void CDemoEventFrame::SetUpScene() { SetUpWorldSceneFrame(this, &DemoSceneLoadJob, kDemoJobPriority); }

void CDemoEventFrame::ReleaseScene() {
  ReleaseWorldSceneFrame();
  ResetDemoFramePads();
}

void CDemoEventFrame::BeginEntryLoading() {
  // The officers' stored costumes go into their rows before the entry
  // load job builds the demo's actors from them.
  (void)CountEligibleUnitRows();
  RequestBackRead(0, &DemoEntryLoadJob, nullptr, kDemoJobPriority);
}

void CDemoEventFrame::LoadScene() { FlushCommon(); }

void CDemoEventFrame::BeginScene() {
  StartWorldSceneFrame(this);
  begun_ = 1;
}

void CDemoEventFrame::RenderScene() {
  if (begun_ == 0) return;
  UnloadCommon();
}

void CDemoEventFrame::UpdateCameras() { UpdateActiveCameras(); }

void CDemoEventFrame::StepBattleHook() {
  StepBattleFrameIfReady(GetBattleDataBlock());
  (void)TestAppBusyState();
}

void CDemoEventFrame::PollPads() {
  if (PadStateBlock* pads = GetPadStateBlock()) {
    UpdateInput(pads);
    BuildPadStates(pads);
  }
}

int32_t CDemoEventFrame::NextPhase() {
  CommitGameModeRequests();
  const int32_t phase = GetPhase();
  const bool held = (FlagsA() & kModeDemoPlaying) != 0;
  switch (phase) {
    case kDemoFrameLoading:
    case kDemoFrameEntryLoading:
    case kDemoFrameStarting: return GetNextPhase();
    case kDemoFramePlaying: return held && IsSkipQuestionOpen() ? kDemoFrameHolding : kDemoFramePlaying;
    case kDemoFrameHolding: return held && !IsSkipQuestionOpen() ? kDemoFramePlaying : kDemoFrameHolding;
    default: return phase;
  }
}

void CDemoEventFrame::ChangePhase(int32_t phase) {
  const int32_t from = GetPhase();
  if (phase == from) return;
  if (phase == kDemoFrameEntryLoading && from == kDemoFrameLoading) {
    BeginEntryLoading();
  } else if (phase == kDemoFramePlaying && from == kDemoFrameStarting) {
    BeginPlay();
  } else if (phase == kDemoFramePlaying && from == kDemoFrameHolding) {
    ResumePlay();
  } else if (phase == kDemoFrameHolding && from == kDemoFramePlaying) {
    BeginHold();
  }
  SetSceneState(phase);
}

bool CDemoEventFrame::JobFinished(void (*job)()) {
  const uint32_t state = TakeFinishedBackRead(0, job);
  if (state == kBackReadFree) resultCode.store(kDemoFrameJobMissing);
  return state == kBackReadDone;
}

void CDemoEventFrame::UpdateLoading() {
  // A loading window the player does not see yet comes up; the countdown
  // keeps running unless the window already shows.
  CLoadingWin* loading = GetLoadingWindow();
  if (loading == nullptr || !IsLoadingShown()) {
    if (loading != nullptr) ShowLoadingWindow();
    SetCountdownSeconds(kLoadingCountdownSeconds);
  }
  StepLoadingWindowOutsideFrame(this);
  if (!JobFinished(&DemoSceneLoadJob)) return;
  SetWorkerSceneState(kDemoFrameEntryLoading);
  RequestClearGameModeFlags(kDemoModeSceneRunning, 0);
  // Closing the wait cursor's record gives the message owner it saved
  // back to the frame.
  if ((FlagsA() & kDemoModeReturnOwner) != 0) HideInfoIndicator(false);
  SetLoadingProgress(kLoadingQuartersAfterScene);
}

void CDemoEventFrame::UpdateEntryLoading() {
  StepLoadingWindowOutsideFrame(this);
  if (!EndLoadBehindLoadingWindow(this, &DemoEntryLoadJob, kDemoFrameJobMissing)) return;
  CancelBackRead(0, &DemoEntryLoadJob);
  SetWorkerSceneState(kDemoFrameStarting);
  RequestClearGameModeFlags(kDemoModeSceneRunning, 0);
}

void CDemoEventFrame::UpdateStarting() {
  RequestClearGameModeFlags(kDemoModeSceneRunning, 0);
  SetWorkerSceneState(kDemoFramePlaying);
  SetCountdownSeconds(0.0f);
  // The demo opens from black.
  if (gDemoFade != nullptr) gDemoFade->Start(0.0f);
}

void CDemoEventFrame::UpdatePlaying() {
  // The world step runs the demo system's step of the frame (installed
  // with the demo's services), so the demo is not stepped again here.
  StepWorldSceneFrame(this);
}

void CDemoEventFrame::UpdateHolding() {
  // Only the demo steps while the picture is held.
  DemoSystem::UpdateDemoWhilePlaying();
}

void CDemoEventFrame::LateUpdatePlaying() {
  // The actors' lists of this frame start empty before the views fill them.
  ReleaseModeSharedResources();
  // The player sides and the player marker are the battle scene's late
  // steps too: one member each serves both scenes once its owner installs
  // it.
  const HudServices& hud = GetHudServices();
  if (hud.updatePlayerSides != nullptr) hud.updatePlayerSides();
  // The demo's 2D layers are queued before the frame's block takes the
  // draw list's ranges.
  DemoSystem::Draw2D();
  PrepareViews();
  // Into the block being written, before its submission closes it.
  if (hud.drawPlayerMarker != nullptr) hud.drawPlayerMarker();
  EndFrameBlock();
  // After the views' submission: the stage objects' owners follow the
  // actors of this step, then the model objects given up five frames ago
  // go and the character-resource loader steps.
  (void)RefreshStageObjectOwners(GetCurStageSetSlot5());
  if (ActorManager* manager = GetActorManager()) StepActorRscRelease(&manager->releaseQueue);
}

void CDemoEventFrame::LateUpdateHolding() {
  // The picture is the last playing frame's copy; without the copy target
  // it stays hidden, and the veil alone darkens the screen.
  LayOutSceneCopyStill(&sprites[0]);
  CPrimSprt& veil = sprites[1];
  if ((FlagsA() & kModeDemoPlaying) != 0) {
    LayOutSceneCopyVeil(&veil);
    veil.header = WithDepthPreset(veil.header, 0);
    veil.SetHidden(false);
    sprites[2].SetHidden(true);
  } else {
    veil.SetHidden(true);
    sprites[2].SetHidden(true);
  }
}

void CDemoEventFrame::DrawPlaying() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  SceneRenderSystems* systems = GetSceneRenderSystems();
  RenderQueue* queue = GetRenderQueue();
  if (queue != nullptr) DrawRenderQueueItems(queue, device, systems);
  // The 3D picture without the demo's late 2D layers is kept for a hold
  // (the copy flushes the device's pending batch first).
  if (hxgl::CDX9Texture* capture = GetSceneCopyTexture()) {
    if (hxgl::CDX9Surface* surface = capture->LevelSurface(0)) (void)device->StretchRect(nullptr, surface, nullptr);
  }
  DemoSystem::DrawLate2D();
  if (queue != nullptr) FlushRenderQueueItems(queue, systems);
  ApplyOverlayDeviceStates(device);
}

void CDemoEventFrame::DrawHolding() {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  ApplyOverlayDeviceStates(device);
  // The picture alone, then the veil and the rest; an entry the full list
  // cannot take is skipped, not forced in.
  if (Get2DDrawListCount() < kDrawListLimit) PushDrawEntry(&sprites[0], &sprites[1], kDrawLayerAll);
  if (Get2DDrawListCount() < kDrawListLimit) PushDrawEntry(&sprites[1], &sprites[kDemoFrameSprites], kDrawLayerAll);
  Flush2DDrawList(kDrawLayerAll);
}

void CDemoEventFrame::BeginPlay() {
  BeginScene();
  ResetDemoFramePads();
  // The music is asked for before the battle sound runs again, so its
  // first update chooses it at once.
  SetBattleBgmRequest(ScenarioBgm());
  ResumeBattleSound();
  ClearPadButtons(GetPadStateBlock());
}

void CDemoEventFrame::ResumePlay() {
  ClearPadButtons(GetPadStateBlock());
  // The skip question held the battle sound with the demo's own.
  ResumeBattleSound();
}

void CDemoEventFrame::BeginHold() {
  ResetDemoFramePads();
  // Only the repeat starts over: the skip button that opened the question
  // is still down, and a pad put at rest would report it pressed again to
  // the question's window.
  if (PadStateBlock* pads = GetPadStateBlock()) {
    ResetPadRepeat(pads, 0);
    ResetPadRepeat(pads, 1);
  }
}

// ------------------------------------------------------------- the load jobs ---

void DemoSceneLoadJob() {
  // The render systems are made here, on the reader, while the main thread
  // keeps the loading screen up (one view: a demo never splits the
  // screen); then the battle request's stage, then the demo itself.
  CreateSceneRenderSystems(0);
  if (CSceneMain* scene = GetCurrentScene()) scene->LoadStage();
  // The scene's effects start with the render queue and the stage just
  // made, before the demo loads: the demo's effects are objects of the
  // root, which the start would clear.
  (void)Effect::LoadSceneEffects();
  // A scene that ends at once (state 13) is the demo's to report; the
  // frame goes on to its entry load either way.
  (void)LoadDemoScenes();
}

void DemoEntryLoadJob() {
  // The players start again from what the first pass loaded.
  RestartDemoPlayers();
}

// ------------------------------------------------------------ the shared steps ---

void ResetDemoFramePads() {
  if (PadStateBlock* pads = GetPadStateBlock()) SetStickAsButtons(pads, 1);
}
