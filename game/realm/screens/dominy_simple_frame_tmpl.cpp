#include "game/realm/screens/dominy_simple_frame_tmpl.h"

// Sections: set-up, the step, drawing, tear-down.

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/game_system.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_state.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"

CDominySimpleFrameBase::~CDominySimpleFrameBase() {
  // A screen destroyed without its tear-down still gives its textures back.
  hxgl::HoldTexContext(&background, nullptr);
}

int32_t GetSimpleFrameSceneKind(uint32_t frameFlags) {
  return (frameFlags & kWayoflifeFrameFlag) == 0 ? kMenuSceneStaged : kMenuSceneNoStage;
}

void CDominySimpleFrameBase::SetFrameFinishing(void* frame) {
  if (frame != nullptr) static_cast<CDominySimpleFrameBase*>(frame)->state = kSimpleFrameFinishing;
}

// ------------------------------------------------------------------ set-up ---

void CDominySimpleFrameBase::OnEnter() {
  if (kind_.menuModel) {
    ResetBattleRequest();
    InitGameModeStateRecord(GetGameModeState());
    (void)GetGameSystem();
    // The screen is the current frame by now: its marker picks the scene.
    CreateModelDispMgr(GetSimpleFrameSceneKind(flags));
  }
  ResetMessageState(true);
  OnSetUp();
  hxgl::HoldTexContext(&background, nullptr);
  background = LoadTextureFromMemory(kSimpleFrameBackgroundFile);
  SetTiledBackground(tiles, background);
  for (CPrimSprt& tile : tiles) {
    tile.header = WithDepthPreset(tile.header, kSimpleFrameTileDepthPreset);
    tile.depth = 1.0f;
  }
  // The speaker panel's owner is held while the screen loads and given
  // back once it runs.
  OpenWindowRecord(&messageRecord, kWindowKindTakesOwner, false);
  // The flag is cleared before the job can run: a job queued first could
  // finish before the clear and leave the screen waiting for good.
  ClearLoadedFlag();
  if (kind_.loadJob != nullptr) {
    RequestBackRead(kSimpleFrameReader, kind_.loadJob, nullptr, kSimpleFrameReadPriority);
  }
  state = kSimpleFrameLoading;
}

// --------------------------------------------------------------- the step ---

bool CDominySimpleFrameBase::IsLoadPending() {
  const uint32_t read = kind_.loadJob != nullptr ? GetBackReadResult(kSimpleFrameReader, kind_.loadJob) : 0;
  const bool loaded = kind_.loaded != nullptr && kind_.loaded->load() != 0;
  if (read == kBackReadDone) {
    CancelBackRead(kSimpleFrameReader, kind_.loadJob);
    if (!loaded) resultCode.store(kSimpleFrameFailed);
    return false;
  }
  if (read == kBackReadFree) {
    // The reader holds no request: it was dropped (every slot taken, or a
    // stop of the readers). Without the flag nothing will ever set it.
    if (!loaded) resultCode.store(kSimpleFrameFailed);
    return false;
  }
  return true;
}

void CDominySimpleFrameBase::ClearLoadedFlag() {
  if (kind_.loaded == nullptr) return;
  if (kind_.loadJob != nullptr && GetBackReadResult(kSimpleFrameReader, kind_.loadJob) == kBackReadRunning) return;
  kind_.loaded->store(0);
}

void CDominySimpleFrameBase::ReleaseMessageRecord() {
  if (messageRecord.state == kUiOpening || messageRecord.state == kUiShown) CloseWindowRecord(&messageRecord, false);
}

void CDominySimpleFrameBase::Update() {
  // The model scenes change officers, whose voice banks load behind the
  // screen: a handed-over load is queued every step, whatever the state.
  if (kind_.menuModel) KickVoiceTypeBankLoad();
  switch (state) {
    case kSimpleFrameLoading: {
      if (IsLoadPending()) return;
      if (kind_.loaded == nullptr || kind_.loaded->load() == 0) return;
      if (kind_.menuModel) RefreshActorRenderState();
      OnLoaded();
      if (GetBgmManager() != nullptr) PlayBgm(kSimpleFrameMusic, 1, nullptr, kSimpleFrameMusicVolume);
      state = kSimpleFrameRunning;
      ReleaseMessageRecord();
      if (GetScreenFade() != nullptr) SetFadeIn(kSimpleFrameFadeInSeconds);
      OnStart();
      return;
    }
    case kSimpleFrameRunning:
      if (kind_.menuModel) UpdateMenuModelScene(GetModelDispMgr(), GetSceneRenderSystems());
      return;
    case kSimpleFrameFinishing: {
      const GuideBar* panel = GetGuideBar();
      if (panel == nullptr || panel->state == kUiHidden) resultCode.store(kSimpleFrameFinished);
      return;
    }
    case kSimpleFrameAborting: resultCode.store(kSimpleFrameFailed); return;
    default: return;
  }
}

// ----------------------------------------------------------------- drawing ---

void CDominySimpleFrameBase::PrepareDraw() {
  if (kind_.menuModel) PrepareMenuModelSceneDraw(GetModelDispMgr(), GetSceneRenderSystems());
  Set2DLayerOverride(kSimpleFrameLayer);
  PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kSimpleFrameLayer);
  Set2DLayerOverride(-1);
}

void CDominySimpleFrameBase::Draw() {
  if (kind_.menuModel) {
    DrawMenuModelScene(GetModelDispMgr(), hxgl::GetGraphicsDevice(), GetSceneRenderSystems());
  }
  Flush2DDrawList(kSimpleFrameLayer);
  if (kind_.menuModel) UpdateCharaRscLoaderJob(GetCharaRscLoader());
}

// --------------------------------------------------------------- tear-down ---

void CDominySimpleFrameBase::OnLeave() {
  ClearLoadedFlag();
  OnLeaving();
  ReleaseMessageRecord();
  // A job still queued would load for a screen that is gone.
  if (kind_.loadJob != nullptr) CancelBackRead(kSimpleFrameReader, kind_.loadJob);
  hxgl::HoldTexContext(&background, nullptr);
  OnTearDown();
  ResetMessageState(false);
  if (GetBgmManager() != nullptr) StopBgm(kSimpleFrameMusicFadeMs);
  if (kind_.menuModel) {
    if (CSEManager* se = GetSeManager()) se->UnloadBankRow(kSimpleFrameBankRow);
    ReleaseModelDispMgr();
  }
}
