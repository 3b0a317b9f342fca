#include "game/modes/edit/edit_frame.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_selection.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/created_officer_ops.h"
#include "game/modes/edit/edit_army_menu.h"
#include "game/modes/edit/edit_menu_work.h"
#include "game/modes/edit/edit_work_records.h"
#include "game/realm/edit_work_heap.h"
#include "game/modes/edit/edit_emblem_catalogue.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kBackgroundLayer = 7;
constexpr int32_t kDrawListFull = 1023;
constexpr uint32_t kMusicFadeMs = 500;

}  // namespace

CEditFrame::~CEditFrame() { hxgl::HoldTexContext(&background, nullptr); }

void CEditFrame::OnEnter() {
  ResetMessageState(true);
  ResetBattleRequest();
  InitGameModeStateRecord(GetGameModeState());
  (void)CreateModelDispMgr(kMenuSceneStaged);
  frameState = EDIT_FRAME_LOADING;
  (void)CreateEditWorkHeap();
  // The officer's context is the shared selection record: a new edit mode
  // starts with no officer selected, also over a record the realm left.
  if (AllocSharedWork48()) SetSelectedEditOfficer(-1);
  (void)AllocEditWorkRecords();
  (void)CreateEditMenuWork();
  LoadMenuBackground(tiles, &background, kEditBackgroundFile);
  SetSpriteAlpha(tiles, kTiledBackgroundTiles, 255);
  ApplyEditOfficers();
}

void CEditFrame::OnLeave() {
  hxgl::HoldTexContext(&background, nullptr);
  SetTiledBackground(tiles, nullptr);
  // The scene goes first: its actors read the officer's selection record
  // on the stepping thread until the scene is released. Then the contexts
  // after the records that name their slots, the officer's last.
  ReleaseModelDispMgr();
  FreeEditWorkRecords();
  SetSelectedEditOfficer(-1);
  FreeSharedWork48();
  ReleaseEditMenuWork();
  ReleaseEditWorkHeap();
  if (GetBgmManager() != nullptr) StopBgm(kMusicFadeMs);
  ResetMessageState(false);
}

void CEditFrame::Update() {
  switch (frameState) {
    case EDIT_FRAME_RUNNING: UpdateMenuModelScene(GetModelDispMgr(), GetSceneRenderSystems()); return;
    case EDIT_FRAME_TO_TEST_BATTLE: resultCode.store(kEditFrameTestBattle); return;
    case EDIT_FRAME_TO_MAIN_MENU: resultCode.store(kEditFrameMainMenu); return;
    default: return;
  }
}

void CEditFrame::PrepareDraw() {
  PrepareMenuModelSceneDraw(GetModelDispMgr(), GetSceneRenderSystems());
  if (Get2DDrawListCount() >= kDrawListFull) return;
  PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kBackgroundLayer);
}

void CEditFrame::Draw() {
  DrawMenuModelScene(GetModelDispMgr(), hxgl::GetGraphicsDevice(), GetSceneRenderSystems());
  Flush2DDrawList(kBackgroundLayer);
  (void)DrawImportPreview();
  UpdateCharaRscLoaderJob(GetCharaRscLoader());
  // The voice pages' bank switch, once the sound side has handed it over,
  // loads on the reader; nothing else queues it.
  KickVoiceTypeBankLoad();
}

namespace {
UiServices g_editUi;
}  // namespace

void InstallEditScreens() {
  g_editUi = GetUiServices();
  g_editUi.startEditArmyAction = &ClearArmyMenuItem;
  InstallUiServices(&g_editUi);
}
