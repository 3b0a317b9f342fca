#include "game/modes/edit/edit_frame.h"

#include <atomic>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_systems.h"
#include "game/app/front_end_resources.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/picture/picture_import.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/link_tex_set.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/edit/edit_army_menu.h"
#include "game/modes/edit/edit_menu_work.h"
#include "game/modes/edit/edit_test_battle.h"
#include "game/modes/edit/edit_work_records.h"
#include "game/realm/edit_work_heap.h"
#include "game/modes/edit/edit_emblem_catalogue.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_open_record.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kBackgroundLayer = 7;
constexpr int32_t kDrawListFull = 1023;
constexpr uint32_t kMusicFadeMs = 500;
constexpr int32_t kLoadReader = 0;

// Set by the load step on its reader, read by the frame after the step's
// slot has finished; cleared by both set-up and tear-down.
std::atomic<uint8_t> g_loaded{0};

void OnEditMenuClosed(void* frame) { static_cast<CEditFrame*>(frame)->OnMenuClosed(); }

// A picture import left by an earlier visit starts over: idle, on no
// picture, its folder listed again.
void RestartPictureImport() {
  ImportState* state = FindImportState();
  if (state == nullptr) return;
  state->state = 0;
  state->previousState = 0;
  state->slot = -1;
  (void)ScanImportFolder(state);
}

}  // namespace

CEditFrame::~CEditFrame() { hxgl::HoldTexContext(&background, nullptr); }

void CEditFrame::OnEnter() {
  ResetMessageState(true);
  ResetBattleRequest();
  InitGameModeStateRecord(GetGameModeState());
  (void)CreateModelDispMgr(kMenuSceneStaged);
  if (!HasBackReadRequest(kLoadReader, &LoadEditFrameResources)) {
    (void)RequestBackRead(kLoadReader, &LoadEditFrameResources, nullptr, kFrontEndReadPriority);
  }
  frameState = EDIT_FRAME_LOADING;
  g_loaded.store(0);
  // While the step loads, the frame's wait cursor stands and holds the
  // screen's message owner.
  ShowInfoIndicator(kWindowKindTakesOwner, false);
  // The officers shown are the saved ones, also after a realm built the
  // table for itself.
  (void)RebuildEditWorkOfficers();
  (void)CreateEditWorkHeap();
  // The officer's context is the shared selection record: a new edit mode
  // starts with no officer selected, also over a record the realm left.
  if (AllocSharedWork48()) SetSelectedEditOfficer(-1);
  (void)AllocEditWorkRecords();
  (void)CreateEditMenuWork();
  // The extras data (the dictionary's file) for the officer pages' texts;
  // an object left by another screen is read again, not made twice.
  if (GetDictionaryData() == nullptr) {
    (void)LoadDictionaryData();
  } else {
    (void)ParseDictionaryData();
  }
  menu.SetUp();
  SetWindowCallback(&menu, this, &OnEditMenuClosed);
  if (!FindWindow(&menu)) AttachWindow(&menu);
  LoadMenuBackground(tiles, &background, kEditBackgroundFile);
  SetSpriteAlpha(tiles, kTiledBackgroundTiles, 255);
  RestartPictureImport();
  ApplyEditOfficers();
}

void CEditFrame::OnLeave() {
  g_loaded.store(0);
  // A step still queued never runs now; one running is waited for, since
  // it makes the sets released below. The stop reaches both readers, and
  // a reader left with its stop flag fails every later read: both are
  // waited for.
  CancelBackRead(kLoadReader, &LoadEditFrameResources);
  if (GetBackReadResult(kLoadReader, &LoadEditFrameResources) == kBackReadRunning) StopAndAwaitBackReaders();
  if (ImportState* state = FindImportState()) hxgl::HoldTexContext(&state->previewTexture, nullptr);
  hxgl::HoldTexContext(&background, nullptr);
  SetTiledBackground(tiles, nullptr);
  ClearWindowCallback(&menu);
  DetachWindow(&menu);
  ReleaseLinkTexSet23();
  ReleaseLinkTexSet25();
  ReleaseLinkTexSet36();
  // The voice pages' banks go with the screen; a voice bank the reader is
  // loading meanwhile, or has still queued, is dropped by the unload too.
  if (CSEManager* se = GetSeManager()) (void)se->UnloadBankRow(kEditVoiceBankRow);
  // The scene goes first: its actors read the officer's selection record
  // on the stepping thread until the scene is released. Then the contexts
  // after the records that name their slots, the officer's last.
  ReleaseModelDispMgr();
  FreeEditWorkRecords();
  SetSelectedEditOfficer(-1);
  FreeSharedWork48();
  ReleaseEditMenuWork();
  ReleaseEditWorkHeap();
  ReleaseDictionaryData();
  if (GetBgmManager() != nullptr) StopBgm(kMusicFadeMs);
  HideInfoIndicator(false);
  ResetMessageState(false);
}

void CEditFrame::PollLoad() {
  const uint32_t state = GetBackReadResult(kLoadReader, &LoadEditFrameResources);
  if (state == kBackReadQueued || state == kBackReadRunning) return;
  if (state == kBackReadDone) CancelBackRead(kLoadReader, &LoadEditFrameResources);
  HideInfoIndicator(false);
  if (g_loaded.load() == 0) {
    resultCode.store(kEditFrameMainMenu);
    return;
  }
  // The actors the set-up made are drawn with the states and materials
  // the loaded sets give them.
  RefreshActorRenderState();
  if (GetBgmManager() != nullptr) PlayBgm(kEditMusic, 1, nullptr, kEditMusicVolume);
  frameState = EDIT_FRAME_FADING_IN;
  if (GetScreenFade() != nullptr) SetFadeIn(kEditFadeSeconds);
  menu.Open(1, 0, 0);
  menu.SetFocusWindow(true);
}

void CEditFrame::OnMenuClosed() {
  frameState = GetTestBattleOfficer() >= 0 ? EDIT_FRAME_TO_TEST_BATTLE : EDIT_FRAME_TO_MAIN_MENU;
}

void CEditFrame::Update() {
  switch (frameState) {
    case EDIT_FRAME_LOADING: PollLoad(); return;
    case EDIT_FRAME_FADING_IN:
      if (IsFadeDone()) frameState = EDIT_FRAME_RUNNING;
      return;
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

void LoadEditFrameResources() {
  const bool sets = CreateLinkTexSet36();
  const bool pictures = CreateLinkTexSet25();
  const bool sheets = CreateLinkTexSet23();
  GetModeServices().resetEditRealmTables();
  if (sets && pictures && sheets) g_loaded.store(1);
}

bool IsEditFrameLoaded() { return g_loaded.load() != 0; }

namespace {

UiServices g_editUi;
ModeServices g_editModes;
CFrame* (*g_createOther)(SCREEN_ID) = nullptr;
void (*g_destroyOther)(CFrame*) = nullptr;

CFrame* CreateEditScreen(SCREEN_ID id) {
  if (id == SCREEN_EDIT) return NewOnProgramHeap<CEditFrame>();
  return g_createOther != nullptr ? g_createOther(id) : nullptr;
}

void DestroyEditScreen(CFrame* frame) {
  if (CEditFrame* edit = dynamic_cast<CEditFrame*>(frame)) {
    DeleteOnProgramHeap(edit);
    return;
  }
  if (g_destroyOther != nullptr) g_destroyOther(frame);
}

// CEdit reads the test battle from the screen's words: test play on (word
// 6), its slot word 0 clear, the battle in word 77.
const int32_t* EditScreenWords(CFrame* frame, int32_t* selection) {
  static int32_t words[kEditTestPlayWordCount];
  const CEditFrame* edit = dynamic_cast<const CEditFrame*>(frame);
  if (edit == nullptr) return nullptr;
  for (int32_t& word : words) word = 0;
  const int32_t officer = edit->GetTestBattleOfficer();
  words[6] = officer >= 0 ? 1 : 0;
  words[77] = officer;
  if (selection != nullptr) *selection = 0;
  return words;
}

}  // namespace

void InstallEditScreens() {
  g_editUi = GetUiServices();
  g_editUi.startEditArmyAction = &ClearArmyMenuItem;
  InstallUiServices(&g_editUi);
  g_editModes = GetModeServices();
  // Installed again over its own set, it keeps the screens it chains to.
  if (g_editModes.createScreen != &CreateEditScreen) g_createOther = g_editModes.createScreen;
  if (g_editModes.destroyScreen != &DestroyEditScreen) g_destroyOther = g_editModes.destroyScreen;
  g_editModes.createScreen = &CreateEditScreen;
  g_editModes.destroyScreen = &DestroyEditScreen;
  g_editModes.editWords = &EditScreenWords;
  g_editModes.prepareEditTestBattle = &PrepareEditTestBattle;
  g_editModes.buildOpeningDemoBattle = &BuildOpeningDemoBattle;
  g_editModes.advanceOpeningDemoCount = &AdvanceOpeningDemoCount;
  InstallModeServices(&g_editModes);
}
