#include "game/realm/startup/dominy_frame.h"

// Sections: the realm tables' reset, construction, entry, the step, the
// handlers, the start, drawing, leaving, the background job.

#include <atomic>
#include <cstring>

#include "engine/core/system_message_answer.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/new_realm_start.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/scenario_placement.h"
#include "game/realm/startup/free_realm_start.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "sound/managers/bgm_manager.h"

namespace {

constexpr int32_t kSetupReader = 0;
constexpr int32_t kMaxOfficer = 2102;
// Loaded realm games: the person of character rows 850..1699 is 1020 + k.
constexpr int32_t kFirstLoadedRow = 850;
constexpr int32_t kLastLoadedRow = 1699;
constexpr int32_t kFirstLoadedPerson = 1020;
// The tiles lie behind everything else of the layer.
constexpr uint32_t kTileDepthPreset = 3;

CDominyFrame* g_currentFrame = nullptr;

bool IsDlcScenario(int32_t id) { return id >= kFirstDlcScenario && id <= kLastDlcScenario; }
bool IsEditScenarioSlot(int32_t id) { return id >= kFirstEditScenarioSlot && id <= kLastEditScenarioSlot; }

void AssignLoadedPersonIds() {
  CharacterTable* table = GetCharacterTable();
  for (int32_t row = kFirstLoadedRow; row <= kLastLoadedRow; ++row) {
    if (CharacterRecord* record = GetCharacterRecord(table, row)) {
      record->person = static_cast<int16_t>(kFirstLoadedPerson + (row - kFirstLoadedRow));
    }
  }
}

}  // namespace

// ------------------------------------------------------- the realm tables' reset

void ResetRealmTables() {
  InitRealmPlayerRecord(GetRealmPlayerRecord());
  ClearRealmState();
  if (EditOfficerTable* edit = GetEditOfficerTable()) InitEditOfficerTable(edit);
}

bool PrepareFreeRealmTables() {
  ResetRealmTables();
  if (!LoadScenarioData(kFreeBattleScenario)) return false;
  ApplyScenarioPreset(GetScenarioSetupData());
  return true;
}

// ------------------------------------------------------- the realm's start

int32_t GetStartDifficulty() {
  const StartRecord* record = GetStartRecord();
  const int32_t difficulty = record != nullptr ? record->words[START_WORD_DIFFICULTY] : -1;
  return difficulty >= 0 && difficulty < kTurnLengthClasses ? difficulty : -1;
}

int32_t GetStartOption1() {
  const StartRecord* record = GetStartRecord();
  return record != nullptr ? record->words[START_WORD_OPTION1] : 0;
}

StartBonuses GetStartBonuses() {
  StartBonuses bonuses;
  const StartRecord* record = GetStartRecord();
  if (record == nullptr) return bonuses;
  const int32_t* bought = &record->words[START_WORD_BONUS0];
  bonuses.weapons = bought[0] == 1;
  bonuses.equipment = bought[1] == 1;
  bonuses.skills = bought[2] == 1;
  bonuses.specialStart = bought[3] == 1;
  bonuses.purseLevel = bought[4];
  bonuses.rankLevel = bought[5];
  return bonuses;
}

bool GetScenarioStartRanks(ScenarioStartRanks* ranks) {
  if (ranks == nullptr) return false;
  // Static: two areas of 17,000 bytes are too much for the screen thread's
  // stack. The set-up data holds them as bytes.
  static ScenarioOfficerEntry officers[kScenarioOfficerEntryCount];
  static ScenarioOfficerEntry editOfficers[kScenarioOfficerEntryCount];
  const ScenarioSetupData& data = GetScenarioSetupData();
  static_assert(sizeof(data.officers) == sizeof(officers) && sizeof(data.officersB) == sizeof(editOfficers));
  std::memcpy(officers, data.officers, sizeof(officers));
  std::memcpy(editOfficers, data.officersB, sizeof(editOfficers));
  ranks->officers = officers;
  ranks->editOfficers = editOfficers;
  return true;
}

void ApplyChosenScenario(int32_t id) {
  // An edit scenario's realm was loaded from its own file when it was
  // chosen; its id has no scenario file and would read the default one
  // over it.
  if (IsEditScenarioSlot(id)) return;
  if (LoadScenarioData(id)) (void)ApplyScenarioStartData(id, false);
}

void PrepareScenarioStart(int32_t id, int32_t difficulty, int32_t option1) {
  ApplyChosenScenario(id);
  // Option 4 of the configuration: which used edit officers enter play.
  constexpr int32_t kEditEntryWord = 4;
  const StartRecord* record = GetStartRecord();
  const int32_t entry = record != nullptr ? record->words[kEditEntryWord] : EDIT_OFFICERS_NONE;
  // An additional-content scenario brings its extra officers in the extra
  // file the scenario select kept.
  uint32_t extraSize = 0;
  const uint8_t* extra = IsDlcScenario(id) ? GetDlcScenarioExtra(&extraSize) : nullptr;
  const std::span<const uint8_t> extraOfficers =
      extra != nullptr ? std::span<const uint8_t>(extra, extraSize) : std::span<const uint8_t>();
  // The campaign setting chooses the officers of a realm prepared over the
  // free realm's data, which the hero start is too; other scenarios do not
  // ask it.
  PrepareScenarioRealm(id, difficulty, option1, entry, &MatchesCampaignSetting, extraOfficers);
}

void PrepareHeroRealm(int32_t difficulty, int32_t option1) {
  PrepareScenarioStart(kFreeRealmScenario, difficulty, option1);
  for (int32_t officer = 0; officer <= kMaxOfficer; ++officer) SetOfficerInfluence(officer, -1);
}

// ------------------------------------------------------------------ construction

CDominyFrame::CDominyFrame() {
  ResetDlcScenarioTables(&dlcTables);
  config.owner = this;
  config.onResult = &CDominyFrame::OnConfigResult;
  select.owner = this;
  select.onResult = &CDominyFrame::OnSelectResult;
  select.tables = &dlcTables;
  characterSelect.owner = this;
  characterSelect.onResult = &CDominyFrame::OnCharacterResult;
  characterSelect.waitMessage = &messageRecord;
  heroSetup.owner = this;
  heroSetup.onResult = &CDominyFrame::OnHeroSelectClosed;
  heroSetup.waitMessage = &messageRecord;
  editInfo.acceptListener = {this, [](void* f) { static_cast<CDominyFrame*>(f)->OnEditScenarioInfoDecide(); }};
  editInfo.cancelListener = {this, &CDominyFrame::OnScenarioInfoCtrlClosed};
  startData.eventTarget = this;
  startData.eventHandler = &CDominyFrame::OnStartDataEvent;
  g_currentFrame = this;
}

CDominyFrame::~CDominyFrame() {
  // A job still queued would write into a frame that is gone; one that
  // runs is waited for.
  DrainBackReads(kSetupReader, &DominyFrameLoadJob, &DominyFrameLoadJob);
  hxgl::HoldTexContext(&background, nullptr);
  if (g_currentFrame == this) g_currentFrame = nullptr;
}

// ------------------------------------------------------------------------- entry

void CDominyFrame::OnEnter() {
  if (!IsRealmLoaded()) ResetRealmTables();
  (void)CreateStartRecord();
  // The select resets the tables (and loads the built-in colours) before
  // the job can register any.
  select.SetUp();
  characterSelect.SetUp();
  heroSetup.SetUp();
  editInfo.SetUp();
  tablesReady.store(0);
  (void)RequestBackRead(kSetupReader, &DominyFrameLoadJob, nullptr, kSetupReadPriority);
  if (messageRecord.state != kUiOpening && messageRecord.state != kUiShown) {
    OpenWindowRecord(&messageRecord, kWindowKindTakesOwner, false);
  }
  phase = kSetupLoading;
  loadPending = 0;
  saveLoaded = 0;
  scenario = kScenarioNone;
  playerOfficer = -1;
  heroStart = 0;
  config.SetUp();
  ResetBattleRequest();
  InitGameModeStateRecord(GetGameModeState());
  CreateModelDispMgr();
  hxgl::HoldTexContext(&background, nullptr);
  background = LoadTextureFromMemory(kSetupBackgroundFile);
}

// ---------------------------------------------------------------------- the step

bool CDominyFrame::IsRealmStartDataPending() {
  const uint32_t state = GetBackReadResult(kSetupReader, &DominyFrameLoadJob);
  if (state == kBackReadDone) {
    CancelBackRead(kSetupReader, &DominyFrameLoadJob);
  } else if (state != kBackReadFree) {
    return true;
  }
  // A job that ended without its flag, or a request the reader dropped
  // (every slot taken, the readers stopped), leaves nothing to wait for.
  if (tablesReady.load() == 0) resultCode.store(kSetupLeft);
  return false;
}

void CDominyFrame::ClearPlatformWait() {
  // The message's open byte is cleared by whoever closes it, which need
  // not be this thread's step.
  if (std::atomic_ref<uint8_t>(GetSystemMessageAnswer()->open).load(std::memory_order_relaxed) == 0) {
    platformWait = 0;
  }
}

void CDominyFrame::BeginSequence() {
  if (GetBgmManager() != nullptr) PlayBgm(kSetupMusic, 1, nullptr, kSetupMusicVolume);
  if (messageRecord.state == kUiOpening || messageRecord.state == kUiShown) CloseWindowRecord(&messageRecord, false);
  if (IsRealmLoaded()) {
    StartLoadedRealm();
    return;
  }
  phase = kSetupScenarioSelect;
  SetTiledBackground(tiles, background);
  for (CPrimSprt& tile : tiles) {
    tile.header = WithDepthPreset(tile.header, kTileDepthPreset);
    tile.depth = 1.0f;
  }
  if (GetScreenFade() != nullptr) SetFadeIn(kSetupFadeSeconds);
  OpenScenarioSelect(kDefaultScenario);
}

void CDominyFrame::Update() {
  if (loadPending != 0) {
    StepLoad();
  } else if (platformWait != 0) {
    ClearPlatformWait();
  }
  switch (phase) {
    case kSetupLoading:
      if (IsRealmStartDataPending() || tablesReady.load() == 0) return;
      BeginSequence();
      return;
    case kSetupConfiguration:
    case kSetupScenarioSelect:
    case kSetupCharacterSelect:
    case kSetupHeroSetup:
      UpdateMenuModelScene(GetModelDispMgr(), GetSceneRenderSystems());
      return;
    case kSetupLeave: resultCode.store(kSetupLeft); return;
    case kSetupStart:
      StartRealm();
      resultCode.store(kSetupStarted);
      return;
    default: return;
  }
}

// -------------------------------------------------------------------- the handlers

void CDominyFrame::OnScenarioChosen(int32_t chosen) {
  if (chosen < 0 || chosen > kLastDlcScenario) {
    phase = kSetupLeave;
    // It draws nothing: the frame still ends at its next step.
    OpenStartData();
    return;
  }
  // An edit scenario comes from the edit-scenario save; without its read
  // the select stays open on it, as after a failed read.
  if (IsEditScenarioSlot(chosen)) {
    OpenScenarioSelect(chosen);
    return;
  }
  if (IsDlcScenario(chosen)) {
    ResetRealmTables();
    (void)LoadScenarioData(chosen);
    (void)LoadDlcScenarioExtra(chosen);
    if (EditOfficerTable* edit = GetEditOfficerTable()) InitEditOfficerTable(edit);
  }
  scenario = chosen;
  phase = kSetupConfiguration;
  OpenConfiguration();
}

void CDominyFrame::OnStartMenuDecided(int32_t decidedRow, int32_t chosen, bool hero) {
  if (decidedRow == kStartMenuProceed) {
    if (chosen == kHeroScenario) {
      phase = kSetupHeroSetup;
      heroStart = hero ? 1 : 0;
      PrepareHeroRealm(GetStartDifficulty(), GetStartOption1());
      OpenHeroSetup();
      return;
    }
    // The select lists the scenario's influences and officers in play from
    // the realm tables, so the scenario must be in them before it opens
    // (a cancelled select reset them).
    if (!IsEditScenarioSlot(chosen)) ApplyChosenScenario(chosen);
    phase = kSetupCharacterSelect;
    OpenCharacterSelect();
    return;
  }
  if (IsEditScenarioSlot(chosen)) {
    OpenEditScenarioInfo(chosen);
    return;
  }
  phase = kSetupScenarioSelect;
  if (IsDlcScenario(chosen)) FreeDlcScenarioExtra();
  OpenScenarioSelect(chosen);
}

void CDominyFrame::OpenEditScenarioInfo(int32_t id) {
  phase = kSetupScenarioSelect;
  if (!FindWindow(&editInfo)) AttachWindow(&editInfo);
  editInfo.Activate(id);
  focusWindow = &editInfo;
}

void CDominyFrame::OnEditScenarioInfoDecide() {
  editInfo.Deactivate();
  DetachWindow(&editInfo);
  if (focusWindow == &editInfo) focusWindow = nullptr;
  scenario = select.result;
  phase = kSetupConfiguration;
  OpenConfiguration();
}

void CDominyFrame::OnScenarioInfoCtrlClosed(void* object) {
  auto* frame = static_cast<CDominyFrame*>(object);
  if (frame == nullptr) return;
  frame->editInfo.Deactivate();
  frame->DetachWindow(&frame->editInfo);
  if (frame->focusWindow == &frame->editInfo) frame->focusWindow = nullptr;
  frame->OpenScenarioSelect(frame->select.result);
}

void CDominyFrame::OnCharacterChosen(int32_t officer) {
  if (officer < 0 || officer > kMaxOfficer) {
    if (scenario != kEditScenario) {
      ResetRealmTables();
      (void)LoadScenarioData(scenario);
      if (EditOfficerTable* edit = GetEditOfficerTable()) InitEditOfficerTable(edit);
    }
    phase = kSetupConfiguration;
    OpenConfiguration();
    return;
  }
  playerOfficer = officer;
  phase = kSetupStart;
  FreeDlcScenarioExtra();
}

void CDominyFrame::OnHeroSetupFinished(int32_t officer) {
  if (officer >= 0 && officer <= kMaxOfficer) {
    playerOfficer = officer;
    phase = kSetupStart;
    return;
  }
  if (EditOfficerTable* edit = GetEditOfficerTable()) InitEditOfficerTable(edit);
  phase = kSetupConfiguration;
  OpenConfiguration();
}

void CDominyFrame::OpenScenarioSelect(int32_t on) {
  phase = kSetupScenarioSelect;
  select.result = on;
  if (!FindWindow(&select)) AttachWindow(&select);
  select.OpenScenarioSelect();
  focusWindow = &select;
}

void CDominyFrame::OnSelectResult(void* object) {
  auto* frame = static_cast<CDominyFrame*>(object);
  if (frame == nullptr) return;
  CDominyScenarioSelectWindow& window = frame->select;
  window.CloseScenarioSelect();
  frame->DetachWindow(&window);
  if (frame->focusWindow == &window) frame->focusWindow = nullptr;
  frame->OnScenarioChosen(window.result);
}

void CDominyFrame::OpenConfiguration() {
  config.scenarioId = scenario;
  if (!FindWindow(&config)) AttachWindow(&config);
  config.Activate(kSetupWindowOpenKind);
  focusWindow = &config;
}

void CDominyFrame::OnConfigResult(void* object) {
  auto* frame = static_cast<CDominyFrame*>(object);
  if (frame == nullptr) return;
  CDominyStartGameConfigWindow& window = frame->config;
  window.Deactivate(kSetupWindowCloseKind);
  frame->DetachWindow(&window);
  if (frame->focusWindow == &window) frame->focusWindow = nullptr;
  frame->OnStartMenuDecided(window.decidedRow, window.scenarioId, window.options[START_WORD_OPTION7] == 1);
}

void CDominyFrame::OpenCharacterSelect() {
  phase = kSetupCharacterSelect;
  characterSelect.panel.scenario = scenario;
  if (!FindWindow(&characterSelect)) AttachWindow(&characterSelect);
  characterSelect.OpenCharacterSelect();
  focusWindow = &characterSelect;
}

void CDominyFrame::OnCharacterResult(void* object) {
  auto* frame = static_cast<CDominyFrame*>(object);
  if (frame == nullptr) return;
  CDominyCharacterSelectWindow& window = frame->characterSelect;
  window.CloseCharacterSelect();
  frame->DetachWindow(&window);
  if (frame->focusWindow == &window) frame->focusWindow = nullptr;
  frame->OnCharacterChosen(window.result);
}

void CDominyFrame::OpenHeroSetup() {
  phase = kSetupHeroSetup;
  heroSetup.skipType = heroStart;
  if (!FindWindow(&heroSetup)) AttachWindow(&heroSetup);
  heroSetup.Open();
  focusWindow = &heroSetup;
}

void CDominyFrame::OnHeroSelectClosed(void* object) {
  auto* frame = static_cast<CDominyFrame*>(object);
  if (frame == nullptr) return;
  CDominyScenarioEiyuuSelectWindow& window = frame->heroSetup;
  window.Close();
  frame->DetachWindow(&window);
  if (frame->focusWindow == &window) frame->focusWindow = nullptr;
  frame->OnHeroSetupFinished(window.result);
}

void CDominyFrame::DetachStartData() {
  if (FindWindow(&startData)) DetachWindow(&startData);
  if (focusWindow == &startData) focusWindow = nullptr;
}

void CDominyFrame::StartLoadedRealm() {
  BattleRequest* request = GetBattleRequest();
  request->playerOfficer[0] = static_cast<int16_t>(GetPlayerOfficerIndex());
  request->playerOfficer[1] = -1;
  phase = kSetupStart;
}

void CDominyFrame::OpenStartData() {
  if (!FindWindow(&startData)) AttachWindow(&startData);
  startData.Activate(kSetupWindowOpenKind);
  focusWindow = &startData;
}

void CDominyFrame::OnStartDataEvent(void* object, int32_t code) {
  if (object != nullptr) static_cast<CDominyFrame*>(object)->OnStartDataSelected(code);
}

void CDominyFrame::OnStartDataSelected(int32_t code) {
  if (code == 2) {
    DetachStartData();
    phase = kSetupLeave;
    return;
  }
  if (code != 1) return;
  if (startData.choice == kStartDataNewGame) {
    startData.Deactivate(kSetupWindowCloseKind);
    DetachStartData();
    OpenScenarioSelect(kDefaultScenario);
    return;
  }
  if (startData.choice != kStartDataContinue) return;
  loadPending = 1;
  // The wait cursor stands while the save is read.
  messageRecord.state = kUiShown;
  messageRecord.counter = 0;
  messageRecord.blink = 0;
  // A busy manager starts nothing; the load step then sees the other
  // operation end and, its read not having run, brings the window back.
  if (SaveManager* manager = GetSaveManager()) {
    SaveData::BeginOperation(manager, kRealmSaveReadOperation, kRealmSaveType, 0);
  }
  DetachStartData();
}

void CDominyFrame::StepLoad() {
  SaveManager* manager = GetSaveManager();
  if (manager != nullptr && SaveData::IsBusy()) return;
  loadPending = 0;
  // Only the realm save's own read counts: an operation that was running
  // when the read was asked for kept it from starting.
  const bool loaded = manager != nullptr && manager->kind == kRealmSaveReadOperation &&
                      manager->type == kRealmSaveType && SaveData::GetFlag();
  if (loaded) {
    // The realm on hand is the loaded one: the start must keep it rather
    // than set up a new realm over it.
    saveLoaded = 1;
    StartLoadedRealm();
    return;
  }
  CloseWindowRecord(&messageRecord, true);
  OpenStartData();
}

// ----------------------------------------------------------------------- the start

void CDominyFrame::StartRealm() {
  if (IsRealmLoaded() || saveLoaded != 0) {
    AssignLoadedPersonIds();
    return;
  }
  // The hero set-up has already placed the realm around its hero.
  if (scenario != kHeroScenario) PrepareScenarioStart(scenario, GetStartDifficulty(), GetStartOption1());
  // An edit scenario's officers came from its own file, not from the
  // scenario data on hand: they keep the ranks they have.
  ScenarioStartRanks ranks;
  const bool withRanks = !IsEditScenarioSlot(scenario) && GetScenarioStartRanks(&ranks);
  (void)StartNewRealm(playerOfficer, scenario, GetStartDifficulty(), GetStartBonuses(), withRanks ? &ranks : nullptr);
  SetPlayerOfficer(playerOfficer);
  SetNewRealmCreated(true);
}

// ------------------------------------------------------------------------ drawing

void CDominyFrame::PrepareDraw() {
  PrepareMenuModelSceneDraw(GetModelDispMgr(), GetSceneRenderSystems());
  Set2DLayerOverride(kSetupLayer);
  PushDrawEntry(&tiles[0], &tiles[kTiledBackgroundTiles], kSetupLayer);
  Set2DLayerOverride(-1);
}

void CDominyFrame::Draw() {
  DrawMenuModelScene(GetModelDispMgr(), hxgl::GetGraphicsDevice(), GetSceneRenderSystems());
  Flush2DDrawList(kSetupLayer);
  // The character select's and the hero set-up's models load through the
  // character-resource loader, whose job is stepped on the drawing side.
  UpdateCharaRscLoaderJob(GetCharaRscLoader());
}

// ------------------------------------------------------------------------ leaving

void CDominyFrame::OnLeave() {
  DetachStartData();
  if (FindWindow(&config)) DetachWindow(&config);
  if (focusWindow == &config) focusWindow = nullptr;
  if (FindWindow(&select)) DetachWindow(&select);
  if (focusWindow == &select) focusWindow = nullptr;
  select.TearDown();
  if (FindWindow(&characterSelect)) DetachWindow(&characterSelect);
  if (focusWindow == &characterSelect) focusWindow = nullptr;
  characterSelect.TearDown();
  if (FindWindow(&heroSetup)) DetachWindow(&heroSetup);
  if (focusWindow == &heroSetup) focusWindow = nullptr;
  heroSetup.TearDown();
  if (FindWindow(&editInfo)) DetachWindow(&editInfo);
  if (focusWindow == &editInfo) focusWindow = nullptr;
  editInfo.TearDown();
  hxgl::HoldTexContext(&background, nullptr);
  // The viewer's model stands in the scene released below; a viewer left
  // naming its officer would not load him again the next time.
  ClearViewerContent(GetModelViewerContext());
  ReleaseModelDispMgr();
  if (GetBgmManager() != nullptr) StopBgm(kSetupMusicFadeMs);
  if (messageRecord.state != kUiHidden) CloseWindowRecord(&messageRecord, false);
  // A job still queued would register tables for a frame being left.
  CancelBackRead(kSetupReader, &DominyFrameLoadJob);
  FreeStartRecord();
  ApplyEditOfficers();
}

// ------------------------------------------------------------------ the background job

CDominyFrame* GetCurrentDominyFrame() { return g_currentFrame; }

void DominyFrameLoadJob() {
  CDominyFrame* frame = g_currentFrame;
  if (frame == nullptr) return;
  // A hero file that cannot be read leaves its entries at their reset
  // values; the select still opens on the others.
  (void)LoadDlcHeroTables(&frame->dlcTables);
  frame->tablesReady.store(1);
}
