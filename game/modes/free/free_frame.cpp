#include "game/modes/free/free_frame.h"

#include <atomic>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/front_end_resources.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_master_file.h"
#include "game/modes/free/free_battle_select.h"
#include "game/realm/edit_officer_sync.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_state.h"
#include "sound/managers/bgm_manager.h"

// Sections: the frame, the menu's pictures.

namespace {

constexpr int32_t kReader = 0;
// The event picture's texture slot: the picture and the texture sizes.
constexpr uint32_t kPictureFormat = 1;
constexpr uint32_t kPictureWidth = 456;
constexpr uint32_t kPictureHeight = 256;
constexpr uint32_t kPictureTextureWidth = 512;
constexpr uint32_t kPictureTextureHeight = 256;

std::atomic<uint8_t> g_menuLoadPending{0};

void StartFade(bool in) {
  if (GetScreenFade() == nullptr) return;
  if (in) {
    SetFadeIn(kFreeMenuFadeSeconds);
  } else {
    SetFadeOut(kFreeMenuFadeSeconds);
  }
}

void OnMainMenuClosed(void* frame) { static_cast<CFreeFrame*>(frame)->OnMenuClosed(); }

}  // namespace

// ----------------------------------------------------------------- the frame ---

void CFreeFrame::OnEnter() {
  // Whatever a realm or an earlier battle left in the officers' live
  // blocks goes: the free battles' scenario places them afresh.
  ResetOfficerStates(GetOfficerTable());
  InitGameModeStateRecord(GetGameModeState());
  GetBattleRequest()->requestKind = kFreeBattleRequestKind;
  // The menu's lists read the free battles' scenario from the realm tables.
  GetModeServices().prepareFreeRealmTables();
  // The created officers in play are the edit mode's own, and every
  // officer fights with the values of his character.
  ResetEditOfficersInRealm();
  SetUpFreeBattleOfficers();
  ResetMessageState(true);
  InitGameModeStateRecord(GetGameModeState());
  (void)CreateModelDispMgr(kMenuSceneNoStage);
  frameStepCounter = 0;
  (void)RequestFreeMenuResources();
  frameState = kFreeFrameLoading;
  OpenWindowRecord(&loadRecord, kWindowKindTakesOwner, false);
  // The user's created officers can be chosen like the others.
  ApplyEditOfficers();
}

void CFreeFrame::OnLeave() {
  if (resultCode.load() == kFreeFrameLeave) InitBattleRequest(GetBattleRequest());
  ReleaseModelDispMgr();
  if (GetBgmManager() != nullptr) StopBgm(kFreeMenuMusicFadeMs);
  if (loadRecord.state != kUiHidden) CloseWindowRecord(&loadRecord, false);
  mainMenu.TearDown();
  ClearWindowCallback(&mainMenu);
  DetachWindow(&mainMenu);
  background.CloseToIdle();
  DetachWindow(&background);
  ReleaseFreeMenuResources();
  ResetMessageState(false);
}

void CFreeFrame::ShowMenu() {
  if (GetBgmManager() != nullptr) PlayBgm(kFreeMenuMusic, 1, nullptr, kFreeMenuMusicVolume);
  background.RestartFromIdle();
  AttachWindow(&background);
  mainMenu.SetUp();
  mainMenu.waitMessage = &loadRecord;
  SetWindowCallback(&mainMenu, this, &OnMainMenuClosed);
  AttachWindow(&mainMenu);
  StartFade(true);
  frameState = kFreeFrameMenu;
  if (IsMessageOpen()) CloseWindowRecord(&loadRecord, false);
  background.Open(1, 0, 0);
  mainMenu.SetFocusWindow(true);
  mainMenu.Open(1, 0, 1);
}

void CFreeFrame::Update() {
  switch (frameState) {
    case kFreeFrameLoading:
      frameStepCounter += GetStepTicks();
      if (IsFreeMenuLoaded(this)) ShowMenu();
      return;
    case kFreeFrameMenu:
      frameStepCounter = 0;
      UpdateMenuModelScene(GetModelDispMgr(), GetSceneRenderSystems());
      return;
    case kFreeFrameClosing: frameState = kFreeFrameDone; return;
    case kFreeFrameDone:
      resultCode.store(mainMenu.goToBattle != 0 ? kFreeFrameToBattle : kFreeFrameLeave);
      return;
    default: return;
  }
}

void CFreeFrame::PrepareDraw() { PrepareMenuModelSceneDraw(GetModelDispMgr(), GetSceneRenderSystems()); }

void CFreeFrame::Draw() {
  DrawMenuModelScene(GetModelDispMgr(), hxgl::GetGraphicsDevice(), GetSceneRenderSystems());
  UpdateCharaRscLoaderJob(GetCharaRscLoader());
}

void CFreeFrame::OnMenuClosed() {
  mainMenu.Open(0, 0, 0);
  background.Open(0, 0, 0);
  StartFade(false);
  frameState = kFreeFrameClosing;
}

// -------------------------------------------------------- the menu's pictures ---

void LoadFreeMenuResources() {
  // The realm's definition tables (file 1) that the menu's lists and
  // explanations read; a table that cannot be read keeps what it held.
  (void)LoadRealmMasterTables();
  (void)LoadTextureSlot(kPictureFormat, kFreeMenuPictureSlot, kPictureWidth, kPictureHeight, kPictureTextureWidth,
                        kPictureTextureHeight);
  const bool sheets = CreateLinkTexSet23();
  const bool pictures = CreateLinkTexSet25();
  if (sheets && pictures) g_menuLoadPending.store(0);
}

bool RequestFreeMenuResources() {
  g_menuLoadPending.store(1);
  return RequestBackRead(kReader, &LoadFreeMenuResources, nullptr, kFrontEndReadPriority);
}

bool IsFreeMenuLoaded(CFrame* frame) {
  const uint32_t state = GetBackReadResult(kReader, &LoadFreeMenuResources);
  if (state == kBackReadQueued || state == kBackReadRunning) return false;
  // Done, or no longer held (refused or dropped by a stop): either way the
  // screen must not wait for it any longer.
  if (state == kBackReadDone) CancelBackRead(kReader, &LoadFreeMenuResources);
  if (g_menuLoadPending.load() == 0) return true;
  if (frame != nullptr) frame->resultCode.store(kFreeFrameLeave);
  return false;
}

void ReleaseFreeMenuResources() {
  // A job still queued never runs now; one running is waited for, since
  // it makes what is released below. The stop reaches both readers, and a
  // reader left with its stop flag fails every archive read, the next
  // screen's included: both are waited for.
  CancelBackRead(kReader, &LoadFreeMenuResources);
  if (GetBackReadResult(kReader, &LoadFreeMenuResources) == kBackReadRunning) {
    StopAndAwaitBackReaders();
  }
  g_menuLoadPending.store(0);
  ReleaseLinkTexSet23();
  ReleaseLinkTexSet25();
  ReleaseTextureSlot(kFreeMenuPictureSlot);
}
