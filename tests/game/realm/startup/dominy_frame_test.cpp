// The realm set-up frame: its entry, the wait for its background job, the
// phase sequence of a new game with the default scenario, a loaded realm
// that skips the set-up, the loads that cannot complete, and the windows'
// handlers (the start menu's decided row and scenario among them).
//
// Reader 0's threads are not started: the job's slot is driven by hand.

#include "game/realm/startup/dominy_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/data/archive/back_readers.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_request_layer.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_progress.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/realm/startup/start_record.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/startup/held_job_slot.h"
#include "tests/support/scoped_services.h"

namespace {

BackReadSlot* JobSlot() { return HeldJobSlot(&DominyFrameLoadJob); }

class DominyFrameTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    SetRealmLoaded(false);
    SetNewRealmCreated(false);
    frame_ = NewOnProgramHeap<CDominyFrame>();
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    ClearJob();
    // What the entry made (the model display among it) goes with the
    // heap the next test sets up again.
    frame_->OnLeave();
    DeleteOnProgramHeap(frame_);
    SetRealmLoaded(false);
    SetNewRealmCreated(false);
    world_.reset();
    StateRulesTest::TearDown();
  }
  static void ClearJob() { ClearHeldJobSlot(&DominyFrameLoadJob); }
  // The reader ran the job (or not) and reports it done.
  static void FinishJob(bool run) {
    BackReadSlot* slot = JobSlot();
    ASSERT_NE(slot, nullptr);
    if (run) DominyFrameLoadJob();
    slot->state.store(kBackReadDone);
  }
  // Entered, its job done: the sequence begins at the next Update.
  void EnterLoaded() {
    frame_->OnEnter();
    FinishJob(true);
    frame_->Update();
  }

  // Entered, and on to the character select of scenario 0 with `officer`
  // serving influence 2.
  void OpenCharacterSelectWith(int32_t officer) {
    EnterLoaded();
    realm_world::Serve(officer, 2);
    frame_->DetachWindow(&frame_->select);
    frame_->scenario = 0;
    frame_->OnStartMenuDecided(kStartMenuProceed, 0, false);
  }

  std::unique_ptr<FrameWorld> world_;
  CDominyFrame* frame_ = nullptr;
};

TEST_F(DominyFrameTest, EntryResetsTheRealmMakesTheStartRecordAndQueuesTheJob) {
  SetLandRuler(GetLandRecord(3), 40);
  SetPlayerOfficer(12);
  frame_->OnEnter();
  EXPECT_EQ(GetLandRuler(GetLandRecord(3)), -1);
  EXPECT_EQ(GetPlayerOfficerIndex(), -1);
  ASSERT_NE(GetStartRecord(), nullptr);
  const int32_t expected[8] = {-1, 1, 0, 0, 0, 0, 0, 0};
  for (int32_t w = 0; w < 8; ++w) EXPECT_EQ(GetStartRecord()->words[w], expected[w]) << w;
  EXPECT_EQ(frame_->phase, kSetupLoading);
  EXPECT_EQ(GetBackReadResult(0, &DominyFrameLoadJob), kBackReadQueued);
  EXPECT_EQ(frame_->tablesReady.load(), 0);
  EXPECT_EQ(frame_->messageRecord.state, kUiOpening);
  EXPECT_EQ(GetCurrentDominyFrame(), frame_);
}

// The entry opens the frame's message window unless it is opening or
// open already; only a closed one starts its counters afresh.
TEST_F(DominyFrameTest, EntryOpensTheMessageWindowOnlyWhenItIsNotOpen) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t kind;         // the record's kind before the entry
    int32_t stateAfter;
    int32_t kindAfter;
    int32_t wordsAfter;   // counter, blink and delay afterwards
  } const cases[] = {
      {"closed", kUiHidden, 0, kUiOpening, kWindowKindTakesOwner, 0},
      {"closing", kUiClosing, 0, kUiOpening, kWindowKindTakesOwner, 5},
      {"opening", kUiOpening, 0, kUiOpening, 0, 5},
      {"open", kUiShown, 0, kUiShown, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearJob();
    WindowOpenRecord& record = frame_->messageRecord;
    record = WindowOpenRecord{};
    record.state = c.state;
    record.kind = c.kind;
    record.counter = 5;
    record.blink = 5;
    record.delay = 5;
    frame_->OnEnter();
    EXPECT_EQ(record.state, c.stateAfter);
    EXPECT_EQ(record.kind, c.kindAfter);
    EXPECT_EQ(record.counter, c.wordsAfter);
    EXPECT_EQ(record.blink, c.wordsAfter);
    EXPECT_EQ(record.delay, c.wordsAfter);
    ClearJob();
    frame_->OnLeave();
  }
}

// Each run of the frame starts from a fresh start record, whatever the
// configuration wrote into the last one, and waits for its own job.
TEST_F(DominyFrameTest, EachRunStartsWithAFreshStartRecord) {
  for (int32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    frame_->tablesReady.store(1);
    frame_->OnEnter();
    const StartRecord* record = GetStartRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->words[START_WORD_DIFFICULTY], -1);
    EXPECT_EQ(record->words[START_WORD_OPTION1], 1);
    for (int32_t w = START_WORD_OPTION2; w < kStartRecordWords; ++w) EXPECT_EQ(record->words[w], 0) << w;
    EXPECT_EQ(frame_->tablesReady.load(), 0);
    EXPECT_EQ(GetBackReadResult(0, &DominyFrameLoadJob), kBackReadQueued);
    StartConfigChoice choice;
    choice.difficulty = 3;
    choice.bonuses[0] = 1;
    WriteStartRecord(choice);
    ClearJob();
    frame_->OnLeave();
    EXPECT_EQ(GetStartRecord(), nullptr);
  }
}

TEST_F(DominyFrameTest, ANewGameRunsFromLoadingToTheStartWithTheDefaultScenario) {
  frame_->OnEnter();
  for (uint32_t state : {kBackReadQueued, kBackReadRunning}) {
    JobSlot()->state.store(state);
    frame_->tablesReady.store(state == kBackReadRunning ? 1 : 0);
    frame_->Update();
    EXPECT_EQ(frame_->phase, kSetupLoading) << state;
  }
  frame_->tablesReady.store(0);
  FinishJob(true);
  frame_->Update();
  EXPECT_EQ(GetBackReadResult(0, &DominyFrameLoadJob), 0u) << "the job is taken off the reader";
  EXPECT_EQ(frame_->messageRecord.state, kUiClosing);
  // The scenario select comes first, on the first scenario.
  EXPECT_EQ(frame_->phase, kSetupScenarioSelect);
  EXPECT_TRUE(frame_->FindWindow(&frame_->select));
  EXPECT_EQ(frame_->focusWindow, &frame_->select);
  EXPECT_EQ(frame_->select.wheel.item, 0);
  frame_->Update();
  EXPECT_EQ(frame_->phase, kSetupScenarioSelect) << "it waits for the player";
  // Turned to the fourth built-in scenario and decided.
  frame_->select.wheel.timer = kWheelTurnFrames * CDominyScenarioSelectMenuWin::FrameStep();
  ASSERT_TRUE(frame_->select.wheel.OnDown(true));
  frame_->select.OnWheelEvent(14);
  frame_->select.wheel.timer = kWheelTurnFrames * CDominyScenarioSelectMenuWin::FrameStep();
  ASSERT_TRUE(frame_->select.wheel.OnDecide());
  frame_->select.OnWheelEvent(1);
  EXPECT_FALSE(frame_->FindWindow(&frame_->select)) << "detached once it reported";
  EXPECT_EQ(frame_->phase, kSetupConfiguration);
  EXPECT_EQ(frame_->scenario, 1);
  EXPECT_EQ(frame_->config.scenarioId, 1);
  EXPECT_TRUE(frame_->FindWindow(&frame_->config));
  EXPECT_EQ(frame_->focusWindow, &frame_->config);
  // Cancelling the configuration brings the select back on that scenario;
  // deciding it again returns to the configuration.
  EXPECT_TRUE(frame_->config.OnCancel());
  EXPECT_EQ(frame_->phase, kSetupScenarioSelect);
  EXPECT_EQ(frame_->focusWindow, &frame_->select);
  EXPECT_EQ(frame_->select.wheel.item, 1);
  frame_->select.OnWheelEvent(1);
  EXPECT_EQ(frame_->phase, kSetupConfiguration);
  for (int32_t i = 0; i < 3; ++i) frame_->Update();
  EXPECT_EQ(frame_->phase, kSetupConfiguration) << "it waits for the player";
  // Left three times from the default 2 wraps to 4; then the start row
  // and decide.
  for (int32_t i = 0; i < 3; ++i) frame_->config.OnLeft(true);
  EXPECT_TRUE(frame_->config.OnPadBit3());
  realm_world::Serve(812, 3);
  realm_world::Serve(40, 3);
  EXPECT_TRUE(frame_->config.OnDecide());
  EXPECT_FALSE(frame_->FindWindow(&frame_->config)) << "detached once it reported";
  // The character select lists the realm's officers, the scenario above
  // them.
  EXPECT_EQ(frame_->phase, kSetupCharacterSelect);
  EXPECT_TRUE(frame_->FindWindow(&frame_->characterSelect));
  EXPECT_EQ(frame_->focusWindow, &frame_->characterSelect);
  EXPECT_EQ(frame_->characterSelect.open, 1);
  EXPECT_EQ(frame_->characterSelect.panel.scenario, 1);
  EXPECT_EQ(frame_->characterSelect.list.GetCurrentItem(), 40);
  frame_->Update();
  EXPECT_EQ(frame_->phase, kSetupCharacterSelect) << "it waits for the player";
  // The second officer decided in the list: the realm starts with him at
  // the next step.
  EXPECT_TRUE(frame_->characterSelect.list.OnDown(false));
  ASSERT_EQ(frame_->characterSelect.list.GetCurrentItem(), 812);
  EXPECT_TRUE(frame_->characterSelect.list.OnDecide());
  frame_->characterSelect.OnListEvent(1);
  EXPECT_FALSE(frame_->FindWindow(&frame_->characterSelect)) << "detached once it reported";
  EXPECT_EQ(frame_->characterSelect.open, 0);
  EXPECT_EQ(frame_->focusWindow, nullptr);
  EXPECT_EQ(frame_->phase, kSetupStart);
  EXPECT_EQ(frame_->playerOfficer, 812);
  EXPECT_EQ(GetStartRecord()->words[START_WORD_DIFFICULTY], 4);
  EXPECT_EQ(GetStartRecord()->words[START_WORD_OPTION1], 1);
  EXPECT_EQ(frame_->resultCode.load(), 0);
  EXPECT_FALSE(IsNewRealmCreated());

  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupStarted);
  EXPECT_TRUE(frame_->IsDone());
  EXPECT_TRUE(IsNewRealmCreated());
  EXPECT_EQ(GetPlayerOfficerIndex(), 812);
  EXPECT_EQ(GetRealmDifficulty(), 4);

  frame_->OnLeave();
  EXPECT_EQ(GetStartRecord(), nullptr);
}

TEST_F(DominyFrameTest, ALoadedRealmSkipsTheSetUpAndEndsOnTheLoadedGame) {
  SetPlayerOfficer(44);
  SetRealmLoaded(true);
  EnterLoaded();
  EXPECT_EQ(GetPlayerOfficerIndex(), 44) << "a loaded realm is not reset";
  EXPECT_EQ(frame_->phase, kSetupStart);
  EXPECT_EQ(frame_->scenario, kScenarioNone) << "no window was shown";
  EXPECT_EQ(GetBattleRequest()->playerOfficer[0], 44);
  EXPECT_EQ(GetBattleRequest()->playerOfficer[1], -1);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupStarted);
  EXPECT_FALSE(IsNewRealmCreated());
  CharacterTable* characters = GetCharacterTable();
  EXPECT_EQ(GetCharacterRecord(characters, 850)->person, 1020);
  EXPECT_EQ(GetCharacterRecord(characters, 1699)->person, 1869);
}

TEST_F(DominyFrameTest, LoadsThatCannotCompleteEndTheFrameWithTwo) {
  // Reported done without the job having set its flag.
  frame_->OnEnter();
  FinishJob(false);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupLeft);
  EXPECT_EQ(frame_->phase, kSetupLoading);
  // The request dropped: the reader holds nothing and the flag is clear.
  frame_->resultCode.store(0);
  frame_->OnEnter();
  ClearJob();
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupLeft);
}

// The wait holds only while the job sits on the reader; once it is over
// the job is off the reader and only a missing flag ends the frame.
TEST_F(DominyFrameTest, TheStartDataWaitHoldsOnlyWhileTheJobIsOnTheReader) {
  struct Case {
    const char* name;
    uint32_t slotState;  // kBackReadFree: the request dropped
    uint8_t ready;
    bool pending;
    int32_t result;
  } const cases[] = {
      {"queued", kBackReadQueued, 0, true, kFrameRunning},
      {"running, the flag already set", kBackReadRunning, 1, true, kFrameRunning},
      {"done with its tables", kBackReadDone, 1, false, kFrameRunning},
      {"done without them", kBackReadDone, 0, false, kSetupLeft},
      {"dropped", kBackReadFree, 0, false, kSetupLeft},
      {"dropped, the flag set", kBackReadFree, 1, false, kFrameRunning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_->resultCode.store(kFrameRunning);
    frame_->OnEnter();
    if (c.slotState == kBackReadFree) {
      ClearJob();
    } else {
      JobSlot()->state.store(c.slotState);
    }
    frame_->tablesReady.store(c.ready);
    EXPECT_EQ(frame_->IsRealmStartDataPending(), c.pending);
    EXPECT_EQ(frame_->resultCode.load(), c.result);
    EXPECT_EQ(GetBackReadResult(0, &DominyFrameLoadJob), c.pending ? c.slotState : kBackReadFree);
    ClearJob();
    frame_->OnLeave();
  }
}

// The platform-wait byte lasts while a platform message is open; a running
// save read is stepped instead and leaves it for a later step.
TEST_F(DominyFrameTest, ThePlatformWaitClearsOnceNoPlatformMessageIsOpen) {
  struct Case {
    const char* name;
    uint8_t messageOpen;
    uint8_t loadPending;
    uint8_t waitAfter;
  } const cases[] = {
      {"a message open", 1, 0, 1},
      {"none open", 0, 0, 0},
      {"none open, a save read running", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_->OnEnter();
    GetSystemMessageAnswer()->open = c.messageOpen;
    frame_->platformWait = 1;
    frame_->loadPending = c.loadPending;
    frame_->Update();
    EXPECT_EQ(frame_->platformWait, c.waitAfter);
    EXPECT_EQ(frame_->phase, kSetupLoading) << "the wait for the job goes on";
    ClearSystemMessageAnswer();
    ClearJob();
    frame_->OnLeave();
  }
}

// The selects' models load through the character-resource loader, whose
// wanted job the frame's drawing hands to the reader.
TEST_F(DominyFrameTest, DrawingArmsTheCharacterLoadersWantedJob) {
  frame_->Draw();  // no loader: nothing to arm
  CharaRscLoader* loader = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader, nullptr);
  loader->jobWanted = 1;
  loader->jobArmed = 0;
  frame_->Draw();
  EXPECT_EQ(loader->jobWanted, 0);
  EXPECT_EQ(loader->jobArmed, 1) << "the job was asked of the reader";
  // The readers' threads do not run here: the request is given back.
  for (BackReadSlot& slot : GetBackReader(0).slots) {
    slot.state.store(kBackReadFree);
    slot.job.store(nullptr);
  }
  DestroyCharaRscLoader();
}

TEST_F(DominyFrameTest, TheStartMenuGoesOnByItsDecidedRowAndScenario) {
  struct Case {
    int32_t decidedRow;
    int32_t scenario;
    bool heroStart;
    int32_t phase;
    int32_t officer;
    uint8_t heroByte;
  } const cases[] = {
      // Proceed: the character select.
      {kStartMenuProceed, 0, false, kSetupCharacterSelect, -1, 0},
      {kStartMenuProceed, 4, true, kSetupCharacterSelect, -1, 0},
      {kStartMenuProceed, 100, false, kSetupCharacterSelect, -1, 0},
      // Proceed in the hero scenario: the hero set-up, with its skip byte.
      {kStartMenuProceed, kHeroScenario, true, kSetupHeroSetup, -1, 1},
      {kStartMenuProceed, kHeroScenario, false, kSetupHeroSetup, -1, 0},
      // Cancelled (any other row): back to the scenario select.
      {kStartMenuCancelled, 0, false, kSetupScenarioSelect, -1, 0},
      {kStartMenuCancelled, kHeroScenario, true, kSetupScenarioSelect, -1, 0},
      {kStartMenuCancelled, 100, false, kSetupScenarioSelect, -1, 0},
      {3, 0, false, kSetupScenarioSelect, -1, 0},
  };
  EnterLoaded();
  for (const Case& c : cases) {
    frame_->phase = kSetupConfiguration;
    frame_->playerOfficer = -1;
    frame_->heroStart = 0;
    frame_->scenario = c.scenario;
    frame_->OnStartMenuDecided(c.decidedRow, c.scenario, c.heroStart);
    EXPECT_EQ(frame_->phase, c.phase) << c.decidedRow << " " << c.scenario;
    EXPECT_EQ(frame_->playerOfficer, c.officer) << c.decidedRow << " " << c.scenario;
    EXPECT_EQ(frame_->heroStart, c.heroByte) << c.decidedRow << " " << c.scenario;
  }
  // Through the window's callback: its decided row, scenario and option 7
  // (1: the hero set-up begins at its character step).
  frame_->OnScenarioChosen(0);
  frame_->config.scenarioId = kHeroScenario;
  frame_->config.options[7] = 1;
  frame_->config.decidedRow = kStartMenuProceed;
  CDominyFrame::OnConfigResult(frame_);
  EXPECT_EQ(frame_->heroStart, 1);
  EXPECT_EQ(frame_->phase, kSetupHeroSetup);
  EXPECT_FALSE(frame_->FindWindow(&frame_->config));
  // The hero set-up begins at its officer step and is the frame's window.
  EXPECT_TRUE(frame_->FindWindow(&frame_->heroSetup));
  EXPECT_EQ(frame_->focusWindow, &frame_->heroSetup);
  EXPECT_EQ(frame_->heroSetup.step, kHeroStepCharacter);
}

TEST_F(DominyFrameTest, TheOtherWindowsAnswersLeadOnOrBack) {
  EnterLoaded();
  struct Case {
    const char* name;
    void (*act)(CDominyFrame*);
    int32_t phase;
    int32_t officer;
  } const cases[] = {
      {"scenario select cancelled", [](CDominyFrame* f) { f->OnScenarioChosen(kScenarioSelectCancelled); },
       kSetupLeave, -1},
      {"scenario below 0", [](CDominyFrame* f) { f->OnScenarioChosen(-1); }, kSetupLeave, -1},
      {"edit scenario without its save stays", [](CDominyFrame* f) { f->OnScenarioChosen(kEditScenario); },
       kSetupScenarioSelect, -1},
      {"a content scenario", [](CDominyFrame* f) { f->OnScenarioChosen(100); }, kSetupConfiguration, -1},
      {"an officer chosen", [](CDominyFrame* f) { f->OnCharacterChosen(812); }, kSetupStart, 812},
      {"the character select cancelled: the configuration again",
       [](CDominyFrame* f) { f->OnCharacterChosen(2103); }, kSetupConfiguration, -1},
      {"a hero chosen", [](CDominyFrame* f) { f->OnHeroSetupFinished(2102); }, kSetupStart, 2102},
      {"the hero set-up cancelled: the configuration again",
       [](CDominyFrame* f) { f->OnHeroSetupFinished(-1); }, kSetupConfiguration, -1},
  };
  for (const Case& c : cases) {
    // The configuration the sequence opened is put away first.
    frame_->DetachWindow(&frame_->config);
    frame_->focusWindow = nullptr;
    frame_->phase = kSetupScenarioSelect;
    frame_->scenario = 0;
    frame_->playerOfficer = -1;
    c.act(frame_);
    EXPECT_EQ(frame_->phase, c.phase) << c.name;
    EXPECT_EQ(frame_->playerOfficer, c.officer) << c.name;
    EXPECT_EQ(frame_->focusWindow == &frame_->config, c.phase == kSetupConfiguration) << c.name;
  }
  frame_->phase = kSetupLeave;
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupLeft) << "leaving ends the frame at the next step";
}

TEST_F(DominyFrameTest, TheCharacterSelectCancelledReturnsToTheConfiguration) {
  OpenCharacterSelectWith(30);
  ASSERT_EQ(frame_->phase, kSetupCharacterSelect);
  ASSERT_EQ(frame_->characterSelect.list.GetCurrentItem(), 30);
  EXPECT_TRUE(frame_->characterSelect.list.OnCancel());
  frame_->characterSelect.OnListEvent(2);
  EXPECT_EQ(frame_->characterSelect.result, -1);
  EXPECT_FALSE(frame_->FindWindow(&frame_->characterSelect));
  EXPECT_EQ(frame_->phase, kSetupConfiguration);
  EXPECT_EQ(frame_->focusWindow, &frame_->config);
  EXPECT_EQ(frame_->playerOfficer, -1);
  EXPECT_EQ(GetOfficerInfluence(30), -1) << "the realm is prepared again for the scenario";
}

TEST_F(DominyFrameTest, LeavingTakesTheViewersModelAwayWithItsScene) {
  OpenCharacterSelectWith(30);
  ASSERT_EQ(frame_->phase, kSetupCharacterSelect);
  ASSERT_EQ(GetModelViewerContext()->officerId, 30) << "the officer under the cursor is shown";
  frame_->OnLeave();
  // A viewer that still named him would skip loading him the next time
  // he is asked for, into a scene that no longer holds his model.
  EXPECT_EQ(GetModelViewerContext()->officerId, -1);
}

TEST_F(DominyFrameTest, AHeroStartedInTheHeroSetUpStartsTheRealm) {
  static void* s_object = nullptr;
  static void (*s_function)(void*) = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->openFrameQuestion = [](const char*, int32_t, int32_t) { return true; };
  ui->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
    s_object = object;
    s_function = function;
  };
  ui->frameMessageAnswer = []() { return 2; };
  EnterLoaded();
  realm_world::Serve(4, -1);
  frame_->scenario = kHeroScenario;
  frame_->OnStartMenuDecided(kStartMenuProceed, kHeroScenario, false);
  ASSERT_EQ(frame_->phase, kSetupHeroSetup);
  CDominyScenarioEiyuuSelectWindow& hero = frame_->heroSetup;
  ASSERT_EQ(hero.step, kHeroStepType);
  hero.OnTypeEvent(1);
  // The officers 0..99, officer 4 decided, without influence, in land 3.
  hero.character.list.SetFilterParam(5);
  ASSERT_EQ(hero.character.list.GetCurrentItem(), 4);
  hero.character.OnListEvent(1);
  hero.positionWin.choice = kHeroPositionFree;
  hero.OnPositionEvent(1);
  ASSERT_EQ(hero.step, kHeroStepLand);
  hero.land.map.cursorLand = 3;
  hero.land.OnMapEvent(1);
  hero.land.OnUpdate();
  GetPadStateBlock()->pads[0].pressed = 0x8u;
  EXPECT_TRUE(hero.land.OnInput());
  GetPadStateBlock()->pads[0].pressed = 0;
  ASSERT_NE(s_function, nullptr);
  s_function(s_object);
  EXPECT_FALSE(frame_->FindWindow(&hero)) << "detached once it reported";
  EXPECT_EQ(frame_->phase, kSetupStart);
  EXPECT_EQ(frame_->playerOfficer, 4);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupStarted);
  EXPECT_EQ(GetPlayerOfficerIndex(), 4);
  EXPECT_EQ(GetOfficerLand(4), 3);
}

TEST_F(DominyFrameTest, CancellingTheScenarioSelectLeavesTheSetUp) {
  EnterLoaded();
  ASSERT_EQ(frame_->phase, kSetupScenarioSelect);
  EXPECT_TRUE(frame_->select.wheel.OnCancel());
  frame_->select.OnWheelEvent(2);
  EXPECT_EQ(frame_->select.result, kScenarioSelectResultCancelled);
  EXPECT_FALSE(frame_->FindWindow(&frame_->select));
  EXPECT_EQ(frame_->phase, kSetupLeave);
  // The start data window stands in its place; it draws nothing.
  EXPECT_TRUE(frame_->FindWindow(&frame_->startData));
  EXPECT_EQ(frame_->focusWindow, &frame_->startData);
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupLeft);
}

TEST_F(DominyFrameTest, AnEditScenarioGoesBackThroughItsInfoControl) {
  EnterLoaded();
  frame_->DetachWindow(&frame_->select);
  frame_->select.result = 30;
  frame_->scenario = 30;
  // The configuration of an edit scenario cancelled: its info control.
  frame_->OnStartMenuDecided(kStartMenuCancelled, 30, false);
  EXPECT_EQ(frame_->phase, kSetupScenarioSelect);
  EXPECT_TRUE(frame_->FindWindow(&frame_->editInfo));
  EXPECT_FALSE(frame_->FindWindow(&frame_->select));
  EXPECT_EQ(frame_->focusWindow, &frame_->editInfo);
  EXPECT_EQ(frame_->editInfo.info.scenario, 30);
  // Decided: the configuration of the select's scenario.
  frame_->editInfo.acceptListener.Call();
  EXPECT_FALSE(frame_->FindWindow(&frame_->editInfo));
  EXPECT_EQ(frame_->phase, kSetupConfiguration);
  EXPECT_EQ(frame_->config.scenarioId, 30);
  EXPECT_EQ(frame_->focusWindow, &frame_->config);
  // Back to the control and cancelled: the select again, on the edit item.
  frame_->DetachWindow(&frame_->config);
  frame_->OpenEditScenarioInfo(30);
  frame_->editInfo.cancelListener.Call();
  EXPECT_FALSE(frame_->FindWindow(&frame_->editInfo));
  EXPECT_EQ(frame_->phase, kSetupScenarioSelect);
  EXPECT_EQ(frame_->focusWindow, &frame_->select);
  EXPECT_EQ(frame_->select.wheel.item, kWheelEditItem);
  // Its three parts leave with the closing pose.
  for (const CDominyWindowBase* part : {static_cast<const CDominyWindowBase*>(&frame_->editInfo.info),
                                        static_cast<const CDominyWindowBase*>(&frame_->editInfo.map),
                                        static_cast<const CDominyWindowBase*>(&frame_->editInfo.rulers)}) {
    EXPECT_EQ(part->showPart.kind, kSetupWindowCloseKind);
  }
  // Reopened from the configuration again, it closes again the same way.
  frame_->OnStartMenuDecided(kStartMenuCancelled, 30, false);
  EXPECT_TRUE(frame_->FindWindow(&frame_->editInfo));
  EXPECT_EQ(frame_->focusWindow, &frame_->editInfo);
  EXPECT_EQ(frame_->editInfo.map.showPart.kind, kSetupWindowOpenKind);
  frame_->editInfo.cancelListener.Call();
  EXPECT_FALSE(frame_->FindWindow(&frame_->editInfo));
  EXPECT_EQ(frame_->focusWindow, &frame_->select);
}

// The hero set-up closed without a hero: the edit officers are reset and
// the configuration comes back, active and with the focus, even when no
// child slot of the frame is free for it; with a hero the realm starts.
TEST_F(DominyFrameTest, TheHeroSetUpClosedWithoutAHeroReturnsToTheConfiguration) {
  EnterLoaded();
  realm_world::Serve(4, -1);
  frame_->scenario = kHeroScenario;
  frame_->OnStartMenuDecided(kStartMenuProceed, kHeroScenario, false);
  ASSERT_EQ(frame_->phase, kSetupHeroSetup);
  ASSERT_TRUE(frame_->FindWindow(&frame_->heroSetup));
  EditOfficerTable* edit = GetEditOfficerTable();
  ASSERT_NE(edit, nullptr);
  edit->officers[3].flags = 1;
  // Every other slot taken.
  std::vector<std::unique_ptr<CWindow>> fillers;
  for (;;) {
    auto filler = std::make_unique<CWindow>();
    if (frame_->AttachWindow(filler.get()) >= kFrameWindowSlots) break;
    fillers.push_back(std::move(filler));
  }
  frame_->heroSetup.result = kHeroSetupCancelled;
  CDominyFrame::OnHeroSelectClosed(frame_);
  EXPECT_FALSE(frame_->FindWindow(&frame_->heroSetup));
  EXPECT_EQ(frame_->heroSetup.open, 0);
  EXPECT_EQ(frame_->phase, kSetupConfiguration);
  EXPECT_EQ(frame_->playerOfficer, -1);
  EXPECT_EQ(edit->officers[3].flags & 1, 0) << "the edit officers reset";
  EXPECT_TRUE(frame_->FindWindow(&frame_->config)) << "in the slot the hero set-up left";
  EXPECT_EQ(frame_->focusWindow, &frame_->config);
  // Once more with no slot free at all.
  frame_->DetachWindow(&frame_->config);
  frame_->config.Deactivate(kSetupWindowCloseKind);
  frame_->focusWindow = nullptr;
  auto last = std::make_unique<CWindow>();
  ASSERT_LT(frame_->AttachWindow(last.get()), kFrameWindowSlots);
  fillers.push_back(std::move(last));
  frame_->OnHeroSetupFinished(-1);
  EXPECT_FALSE(frame_->FindWindow(&frame_->config)) << "no slot was free";
  EXPECT_EQ(frame_->phase, kSetupConfiguration);
  EXPECT_EQ(frame_->focusWindow, &frame_->config);
  EXPECT_EQ(frame_->config.showPart.kind, kSetupWindowOpenKind);
  EXPECT_TRUE(frame_->config.IsShown());
  for (auto& filler : fillers) frame_->DetachWindow(filler.get());

  // A hero chosen: the realm starts.
  frame_->DetachWindow(&frame_->config);
  frame_->OnStartMenuDecided(kStartMenuProceed, kHeroScenario, false);
  frame_->heroSetup.result = 4;
  CDominyFrame::OnHeroSelectClosed(frame_);
  EXPECT_EQ(frame_->phase, kSetupStart);
  EXPECT_EQ(frame_->playerOfficer, 4);
}

TEST_F(DominyFrameTest, TheSelectPreviewsTheTablesTheJobRegistered) {
  // The select is set up on entry, before the job: the tables it shows are
  // the frame's, reset for the job to fill.
  frame_->dlcTables.colours[22][0] = 5;
  frame_->OnEnter();
  EXPECT_EQ(frame_->select.tables, &frame_->dlcTables);
  EXPECT_EQ(frame_->dlcTables.colours[22][0], kDlcByteNone);
  frame_->dlcTables.colours[22][0] = 5;
  FinishJob(false);
  frame_->tablesReady.store(1);
  frame_->Update();
  ASSERT_EQ(frame_->phase, kSetupScenarioSelect);
  frame_->select.result = 100;
  frame_->select.OpenScenarioSelect();
  EXPECT_EQ(frame_->select.mode, kScenarioSelectModeDlc);
  EXPECT_EQ(frame_->select.dlcMapPreview.colours[0], 5);
}

// ------------------------------------------------------- the start data window

TEST(StartDataSelectWindow, RowsWrapOnlyOnAFreshPress) {
  struct Case {
    int32_t from;
    bool down;
    bool fresh;
    bool accepted;
    int32_t to;
  } const cases[] = {
      {0, true, true, true, 1},   {1, true, true, true, 0},  {1, true, false, false, 1},
      {0, false, true, true, 1},  {1, false, true, true, 0}, {0, false, false, false, 0},
      {0, true, false, true, 1},  {1, false, false, true, 0},
      // A choice written from outside its rows comes back into them.
      {5, false, false, true, 1}, {-3, true, false, true, 0},
  };
  for (const Case& c : cases) {
    CDominyStartDataSelectWindow window;
    window.choice = c.from;
    const bool accepted = c.down ? window.OnDown(c.fresh) : window.OnUp(c.fresh);
    EXPECT_EQ(accepted, c.accepted) << c.from << (c.down ? " down" : " up") << (c.fresh ? " fresh" : " held");
    EXPECT_EQ(window.choice, c.to) << c.from << (c.down ? " down" : " up") << (c.fresh ? " fresh" : " held");
  }
  CDominyStartDataSelectWindow window;
  EXPECT_TRUE(window.OnDecide());
  EXPECT_TRUE(window.OnCancel());
}

// A save layer whose request never ends: the manager stays busy.
class EndlessSaveLayer : public ISaveRequestLayer {
 public:
  void Start(PlatformSaveRequest*) override {}
  bool IsDone(PlatformSaveRequest*) override { return false; }
  void Reset(PlatformSaveRequest*) override {}
};

TEST_F(DominyFrameTest, TheStartDataWindowsCodesLeadOnOrDoNothing) {
  EnterLoaded();
  // A phase no step acts on, so that only the answers move it.
  constexpr int32_t kQuietPhase = 1;
  struct Case {
    const char* name;
    int32_t code;
    int32_t choice;
    int32_t phase;
    bool stillAttached;
    bool selectOpen;
  } const cases[] = {
      {"cancel leaves the frame", 2, 0, kSetupLeave, false, false},
      {"decide on a new game opens the scenario select", 1, kStartDataNewGame, kSetupScenarioSelect, false, true},
      {"a code of the further buttons does nothing", 3, 0, kQuietPhase, true, false},
      {"decide on a row past the two does nothing", 1, 7, kQuietPhase, true, false},
  };
  for (const Case& c : cases) {
    frame_->DetachWindow(&frame_->select);
    if (!frame_->FindWindow(&frame_->startData)) frame_->AttachWindow(&frame_->startData);
    frame_->focusWindow = &frame_->startData;
    frame_->phase = kQuietPhase;
    frame_->startData.choice = c.choice;
    // The window's own listener, as its pad dispatch calls it.
    frame_->startData.eventHandler(frame_->startData.eventTarget, c.code);
    EXPECT_EQ(frame_->phase, c.phase) << c.name;
    EXPECT_EQ(frame_->FindWindow(&frame_->startData), c.stillAttached) << c.name;
    EXPECT_EQ(frame_->focusWindow == &frame_->select, c.selectOpen) << c.name;
    EXPECT_EQ(frame_->loadPending, 0) << c.name;
  }
}

TEST_F(DominyFrameTest, ContinuingReadsTheRealmSaveAndStartsOnlyOnAGoodRead) {
  // Not entered: the save manager's arena needs the room the entry's
  // scene would take, and the answers need nothing of it.
  constexpr int32_t kQuietPhase = 1;
  auto chooseContinue = [this] {
    if (!frame_->FindWindow(&frame_->startData)) frame_->AttachWindow(&frame_->startData);
    frame_->focusWindow = &frame_->startData;
    frame_->phase = kQuietPhase;
    frame_->startData.choice = kStartDataContinue;
    frame_->OnStartDataSelected(1);
  };

  // Without a save manager nothing is read: the window comes back.
  ASSERT_EQ(GetSaveManager(), nullptr);
  chooseContinue();
  EXPECT_EQ(frame_->loadPending, 1);
  EXPECT_EQ(frame_->messageRecord.state, kUiShown);
  EXPECT_FALSE(frame_->FindWindow(&frame_->startData));
  EXPECT_EQ(frame_->focusWindow, nullptr);
  frame_->Update();
  EXPECT_EQ(frame_->loadPending, 0);
  EXPECT_TRUE(frame_->FindWindow(&frame_->startData));
  EXPECT_EQ(frame_->focusWindow, &frame_->startData);
  EXPECT_EQ(frame_->phase, kQuietPhase);

  ASSERT_TRUE(CreateSaveManager());
  SaveManager* manager = GetSaveManager();
  EndlessSaveLayer layer;
  // A busy manager starts no second operation; when its own ends well,
  // that is no read of the realm save and nothing is taken over.
  constexpr int32_t kOtherRead = 1;
  manager->busy = true;
  manager->kind = kOtherRead;
  manager->handover = SAVE_HANDOVER_PLATFORM;
  manager->layer = &layer;
  chooseContinue();
  EXPECT_EQ(manager->kind, kOtherRead);
  frame_->Update();
  EXPECT_EQ(frame_->loadPending, 1) << "waits while the manager is busy";
  manager->busy = false;
  manager->handover = SAVE_HANDOVER_NONE;
  manager->layer = nullptr;
  manager->done = true;
  frame_->Update();
  EXPECT_EQ(frame_->loadPending, 0);
  EXPECT_EQ(frame_->focusWindow, &frame_->startData);
  EXPECT_EQ(frame_->phase, kQuietPhase);
  EXPECT_EQ(frame_->saveLoaded, 0);

  // On an idle manager the read of the realm save begins; one that ends
  // well starts the loaded realm, which the start keeps.
  chooseContinue();
  EXPECT_EQ(manager->kind, kRealmSaveReadOperation);
  EXPECT_EQ(manager->type, kRealmSaveType);
  manager->busy = false;
  manager->handover = SAVE_HANDOVER_NONE;
  manager->done = true;
  frame_->Update();
  EXPECT_EQ(frame_->phase, kSetupStart);
  EXPECT_EQ(frame_->saveLoaded, 1);
  EXPECT_FALSE(IsRealmLoaded()) << "the process-wide flag stays the application's";
  EXPECT_FALSE(IsNewRealmCreated());
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kSetupStarted);
  EXPECT_FALSE(IsNewRealmCreated()) << "no new realm is set up over the loaded one";
  DestroySaveManager();
}

}  // namespace
