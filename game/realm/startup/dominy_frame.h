#pragma once
// CDominyFrame: the new-game set-up screen of the realm mode. It loads
// the additional-content scenario tables on background reader 0, then
// walks the player through the scenario, the game configuration and the
// officer (or, in the hero scenario, the hero set-up), and finally starts
// the realm. Starting ends it with result 1, backing out with result 2.
// With the realm-loaded flag set it skips the set-up and ends with 1 at
// once on the loaded game.
//
// The windows report through the frame's handlers (On...). The scenario
// select, the edit scenario info control, the game configuration, the
// start data window (a new game, or the realm save read and kept), the
// character select and the hero set-up are the frame's own windows; the
// control is reached back from the configuration
// of an edit scenario (the edit-scenario save that leads to it from the
// select is not read yet, so choosing the edit scenario keeps the select
// open, as a failed read does).
//
// Phases: 0 loading, 2 configuration, 3 scenario select, 4 character
// select, 5 hero set-up, 6 leave, 7 start.
//
// Sections: constants, the realm tables' reset, the realm's start, the
// frame, its background job.
//
// Threads: stepped on the main thread; the background job runs on reader
// 0 and writes only the frame's additional-content tables and its ready
// flag, which the main thread reads once the flag is set.

#include <atomic>
#include <cstdint>

#include "game/app/frame.h"
#include "game/realm/new_realm_start.h"
#include "game/realm/startup/character_select_window.h"
#include "game/realm/startup/hero_setup_window.h"
#include "game/realm/startup/scenario_data.h"
#include "game/realm/startup/scenario_select_window.h"
#include "game/realm/startup/start_config_window.h"
#include "game/realm/startup/start_data_select_window.h"
#include "game/realm/startup/start_record.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"
#include "game/ui/window_open_record.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ---------------------------------------------------------------- constants

enum DOMINY_SETUP_PHASE_ID : int32_t {
  kSetupLoading = 0,
  kSetupConfiguration = 2,
  kSetupScenarioSelect = 3,
  kSetupCharacterSelect = 4,
  kSetupHeroSetup = 5,
  kSetupLeave = 6,
  kSetupStart = 7,
};

inline constexpr int32_t kSetupStarted = 1;
inline constexpr int32_t kSetupLeft = 2;
// The configuration's decided row: proceed (-1 when it was cancelled).
inline constexpr int32_t kStartMenuProceed = kConfigDecided;
inline constexpr int32_t kStartMenuCancelled = kConfigUndecided;
// The scenario select's answer above the last scenario: cancelled.
inline constexpr int32_t kScenarioSelectCancelled = 128;
inline constexpr int32_t kDefaultScenario = 0;
inline constexpr int32_t kSetupBackgroundFile = 26392;
inline constexpr int32_t kSetupLayer = 7;
inline constexpr int32_t kSetupMusic = 602;
inline constexpr float kSetupMusicVolume = 0.5f;
inline constexpr uint32_t kSetupMusicFadeMs = 500;
inline constexpr float kSetupFadeSeconds = 0.25f;
inline constexpr uint32_t kSetupReadPriority = 32;
inline constexpr int32_t kSetupWindowOpenKind = 0;
inline constexpr int32_t kSetupWindowCloseKind = 13;
// The realm save the start data window continues: read with a
// confirmation, save type 1.
inline constexpr int32_t kRealmSaveReadOperation = 3;
inline constexpr int32_t kRealmSaveType = 1;

// ------------------------------------------------------- the realm tables' reset

// The realm's tables back to an empty realm: the player record, the
// placements (ClearRealmState) and the edit officer table. Tables that do
// not exist are passed over.
void ResetRealmTables();

// The free battles' scenario.
inline constexpr int32_t kFreeBattleScenario = 20;

// The free mode's realm: the tables reset (ResetRealmTables), then the
// free battles' scenario read (LoadScenarioData) and its preset placed
// (ApplyScenarioPreset). False when the scenario file is missing or
// damaged, or while a realm is loaded: the set-up data keeps what it held
// and nothing is placed, but the tables are reset all the same.
bool PrepareFreeRealmTables();

// ------------------------------------------------------- the realm's start

// The difficulty (0..5, else -1) and the option-1 flag the configuration
// wrote into the start record; -1 and 0 without it.
int32_t GetStartDifficulty();
int32_t GetStartOption1();
// The start bonuses the start record holds, none without it.
StartBonuses GetStartBonuses();
// The start ranks of the scenario data on hand (its own officers' and its
// edit slots' entries, copied out of the set-up data); false, nothing
// written, for a null record.
bool GetScenarioStartRanks(ScenarioStartRanks* ranks);
// The scenario's data read and applied to the realm tables
// (ApplyScenarioStartData; a file that cannot be read applies nothing):
// before the character select lists from them, and again at the start.
// Nothing for an edit scenario (28..77), whose realm is already loaded.
void ApplyChosenScenario(int32_t scenario);
// The realm of a scenario start: the scenario's data read and applied to
// the realm tables (a file that cannot be read applies nothing), then the
// realm prepared for it (PrepareScenarioRealm, with the start record's
// choice of edit officers). The realm the hero set-up
// works on is the free realm's (scenario 21), every officer without
// influence.
void PrepareScenarioStart(int32_t scenario, int32_t difficulty, int32_t option1);
void PrepareHeroRealm(int32_t difficulty, int32_t option1);

// ------------------------------------------------------------------- the frame

class CDominyFrame : public CFrame {
 public:
  CDominyFrame();
  ~CDominyFrame() override;

  void Update() override;
  void PrepareDraw() override;
  bool IsDone() override { return resultCode.load() != kFrameRunning; }
  void Draw() override;
  void OnEnter() override;
  void OnLeave() override;

  // --- the windows' handlers
  // The scenario select's answer: a scenario 0..127, above 127 cancelled.
  void OnScenarioChosen(int32_t scenario);
  // The configuration's result: `decidedRow` kStartMenuProceed when it
  // confirmed, else cancelled; `heroStart` makes the hero set-up skip its
  // first step.
  void OnStartMenuDecided(int32_t decidedRow, int32_t scenario, bool heroStart);
  // The configuration window's result callback: the window deactivated
  // and detached, then OnStartMenuDecided with its decided row, scenario
  // and option 7.
  static void OnConfigResult(void* frame);
  // The scenario select's result callback: the window closed and
  // detached, then OnScenarioChosen with its result (-1 cancelled).
  static void OnSelectResult(void* frame);
  // The edit scenario info control's answers: decided, the configuration
  // of the select's scenario; cancelled (its owner callback), the control
  // deactivated and detached and the select reopened on its entry.
  void OnEditScenarioInfoDecide();
  static void OnScenarioInfoCtrlClosed(void* frame);
  // The control attached, current and shown on edit scenario `id`.
  void OpenEditScenarioInfo(int32_t id);
  // The character select's answer: an officer 0..2102, above cancelled.
  void OnCharacterChosen(int32_t officer);
  // The character select's result callback: the window closed and
  // detached, then OnCharacterChosen with its result (-1 cancelled).
  static void OnCharacterResult(void* frame);
  // The hero set-up's result callback: the window closed and detached,
  // then OnHeroSetupFinished with its result (-1 cancelled).
  static void OnHeroSelectClosed(void* frame);
  // The hero set-up's answer: an officer 0..2102, otherwise cancelled.
  void OnHeroSetupFinished(int32_t officer);
  // The start data window's listener: code 2 (cancel) detaches it and
  // leaves the frame (phase 6); code 1 on row 0 goes to the scenario
  // select, on row 1 starts the read of the realm save (the frame then
  // waits in its load step). Other codes and rows do nothing.
  void OnStartDataSelected(int32_t code);
  static void OnStartDataEvent(void* frame, int32_t code);

  // Phase 0's wait: true while the background job sits queued or running
  // on reader 0. Once its slot reports it finished the job is taken off the
  // reader and, without the tables it was to leave (the ready flag clear),
  // the frame ends with kSetupLeft; a request the reader dropped (every
  // slot taken, the readers stopped) is not waited for either.
  bool IsRealmStartDataPending();
  // Clears `platformWait` once no platform message is open any more.
  void ClearPlatformWait();

  int32_t phase = kSetupLoading;
  // The scenario chosen; -1 before.
  int32_t scenario = kScenarioNone;
  // The officer the realm starts with; -1 before.
  int32_t playerOfficer = -1;
  // Whether the hero set-up was asked to begin at its character step.
  uint8_t heroStart = 0;
  CDominyStartGameConfigWindow config;
  CDominyStartDataSelectWindow startData;
  // The scenario select's previews, filled by the background job.
  DlcScenarioTables dlcTables;
  CDominyScenarioSelectWindow select;
  CDominyCharacterSelectWindow characterSelect;
  CDominyScenarioEiyuuSelectWindow heroSetup;
  CDominyOriginalScenarioInfoCtrl editInfo;
  // Set by the background job once it has finished.
  std::atomic<uint8_t> tablesReady{0};
  hxgl::CDX9TexContext* background = nullptr;
  CPrimSprt tiles[kTiledBackgroundTiles];
  // The screen's hold on the message owner while it loads.
  WindowOpenRecord messageRecord;
  // A read of the realm save is running; each Update steps it before the
  // phase is looked at.
  uint8_t loadPending = 0;
  // The realm save was read: the start keeps that realm, as it does one
  // loaded before the frame.
  uint8_t saveLoaded = 0;
  // Set while the frame waits for a platform message to close; each
  // Update without a running save read clears it once none is open.
  uint8_t platformWait = 0;

 private:
  // The running read of the realm save: nothing while the save manager is
  // busy; once it has ended, a good read starts the loaded realm (phase
  // 7), a failed or missing one brings the start data window back.
  void StepLoad();
  // The start data window attached, opened and current.
  void OpenStartData();
  // The start data window detached (when attached) and no longer current.
  void DetachStartData();
  // A realm already on hand (loaded before the frame or read by the load
  // step) is started: the player's officer into the battle request, phase 7.
  void StartLoadedRealm();
  void BeginSequence();
  void StartRealm();
  // The windows' openings. The select opens on scenario `on`.
  void OpenScenarioSelect(int32_t on);
  void OpenConfiguration();
  void OpenCharacterSelect();
  void OpenHeroSetup();
};

// ------------------------------------------------------------- its background job

// The current set-up frame, null while none lives; the job reads it.
CDominyFrame* GetCurrentDominyFrame();
// Registers the tables of the additional-content scenarios the registry
// holds into the current frame, then sets its ready flag.
void DominyFrameLoadJob();
