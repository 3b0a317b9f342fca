// The free mode's run: the menu-battle-result cycle and where it ends, the
// menu screen stepped frame by frame through loading, the menu and its
// close, and the battle request a free battle is handed.

#include "game/modes/free/free_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/app/game_system.h"
#include "game/app/gameflow.h"
#include "game/app/mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/setup_strength_rank.h"
#include "game/data/state/stage_info_record.h"
#include "game/modes/free/free_battle_result_frame.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "game/modes/free/free_frame.h"
#include "game/realm/battle_member_record.h"
#include "game/ui/shared_ui_records.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// ------------------------------------------------------------------ the cycle ---

// Steps that answer from a script and record the order they ran in.
struct Script {
  explicit Script(std::vector<int32_t> steps = {}) : answers(std::move(steps)) {}
  std::vector<int32_t> answers;
  size_t next = 0;
  std::vector<int32_t> ran;
  bool sawSettings = true;
};
Script* g_script = nullptr;

int32_t ScriptedStep(FreeModeRun* mode) {
  g_script->ran.push_back(mode->stepIndex);
  if (GetFreeBattleSettings() == nullptr) g_script->sawSettings = false;
  return g_script->next < g_script->answers.size() ? g_script->answers[g_script->next++] : kFreeStepEnd;
}

class FreeModeCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_script = &script_;
    InitFreeModeRun(&mode_);
    for (FreeModeRun::Step& step : mode_.steps) step = &ScriptedStep;
    GetGameSystem()->quit.store(0);
  }
  void TearDown() override {
    GetGameSystem()->quit.store(0);
    g_script = nullptr;
  }
  // The settings record is made on the program heap.
  ScopedProgramHeap heap_{1u << 16};
  Script script_;
  FreeModeRun mode_;
};

TEST_F(FreeModeCycleTest, TheStepsCycleUntilOneEndsTheRunAndTheSettingsLiveForTheRun) {
  struct Case {
    std::vector<int32_t> answers;
    bool quitting;
    std::vector<int32_t> ran;
    int32_t nextMode;
  } cases[] = {
      // Backing out of the menu.
      {{kFreeStepEnd}, false, {0}, kModeMainMenu},
      // Two whole cycles, then out of the menu.
      {{1, 2, 0, 1, 2, 0, 5}, false, {0, 1, 2, 0, 1, 2, 0}, kModeMainMenu},
      // A battle ended by a reset or quit.
      {{1, 5}, false, {0, 1}, kModeMainMenu},
      // The answers no screen gives: 3 the title (or the end when quitting), 4 the main menu.
      {{1, 3}, false, {0, 1}, kModeTitle},
      {{1, 3}, true, {0, 1}, kModeEnd},
      {{4}, true, {0}, kModeMainMenu},
  };
  for (const Case& c : cases) {
    script_ = Script(c.answers);
    InitFreeModeRun(&mode_);
    for (FreeModeRun::Step& step : mode_.steps) step = &ScriptedStep;
    GetGameSystem()->quit.store(c.quitting ? 1 : 0);
    EXPECT_EQ(RunFreeMode(&mode_), c.nextMode);
    EXPECT_EQ(script_.ran, c.ran);
    EXPECT_TRUE(script_.sawSettings) << "every step sees the run's settings record";
    EXPECT_EQ(GetFreeBattleSettings(), nullptr) << "the record goes with the run";
  }
}

TEST_F(FreeModeCycleTest, WithoutRoomForTheSettingsTheRunStillCycles) {
  // A heap too small for the record: the steps run without it and the run
  // ends as usual.
  ScopedProgramHeap tiny(64);
  ASSERT_TRUE(tiny.ok());
  script_ = Script({1, 2, 0, 5});
  script_.sawSettings = true;
  EXPECT_EQ(RunFreeMode(&mode_), kModeMainMenu);
  EXPECT_EQ(script_.ran, (std::vector<int32_t>{0, 1, 2, 0}));
  EXPECT_FALSE(script_.sawSettings) << "no record was made";
  EXPECT_EQ(GetFreeBattleSettings(), nullptr);
}

TEST_F(FreeModeCycleTest, TheSettingsOfABattleSurviveIntoTheNextMenu) {
  // The battle step marks the record; the menu after the result sees it.
  script_ = Script({1, 2, 0, 5});
  mode_.steps[kFreeStepBattle] = [](FreeModeRun* mode) {
    GetFreeBattleSettings()->valid = 1;
    return ScriptedStep(mode);
  };
  static bool validInSecondMenu = false;
  mode_.steps[kFreeStepMenu] = [](FreeModeRun* mode) {
    if (g_script->ran.size() > 2) validInSecondMenu = GetFreeBattleSettings()->valid == 1;
    return ScriptedStep(mode);
  };
  EXPECT_EQ(RunFreeMode(&mode_), kModeMainMenu);
  EXPECT_TRUE(validInSecondMenu);
  EXPECT_EQ(NextStepIndex(&mode_), mode_.stepIndex + 1);
}

TEST(FreeModeInstall, TheRunAndTheResultScreenAreInstalledOverTheOthers) {
  FrameWorld world;  // the program heap the result screen is made on
  // A set installed before: it answers every screen with its own frame and
  // counts what it is given back.
  struct EarlierFrame : CFrame {
    void Update() override {}
    void PrepareDraw() override {}
    bool IsDone() override { return true; }
    void Draw() override {}
  };
  static EarlierFrame earlier;
  static int32_t destroyedEarlier = 0;
  destroyedEarlier = 0;
  // Scoped, so a failed assertion still puts back the set in place.
  ScopedServices<&GetModeServices, &InstallModeServices> before;
  before->createScreen = [](SCREEN_ID) -> CFrame* { return &earlier; };
  before->destroyScreen = [](CFrame* frame) {
    if (frame == &earlier) ++destroyedEarlier;
  };
  InstallFreeMode();
  const ModeServices& installed = GetModeServices();
  EXPECT_EQ(installed.runFreeMode, &RunFreeModeService);
  EXPECT_EQ(installed.createScreen(SCREEN_TITLE_CREDIT), &earlier) << "other screens go to the set before";
  installed.destroyScreen(&earlier);
  EXPECT_EQ(destroyedEarlier, 1);

  CFrame* result = installed.createScreen(SCREEN_FREE_BATTLE_RESULT);
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, &earlier);
  EXPECT_NE(dynamic_cast<CFreeBattleResultFrame*>(result), nullptr);
  installed.destroyScreen(result);
  EXPECT_EQ(destroyedEarlier, 1) << "the free mode gives back its own screen";
}

// Without a battle set-up there is nothing to hand the battle: the run ends
// rather than fight on the request the last battle left.
TEST(FreeBattleStep, WithoutABattleSetUpTheRunEndsAndNoBattleIsFilled) {
  ASSERT_EQ(GetBattleSetup(), nullptr);
  GameModeState* state = GetGameModeState();
  ASSERT_NE(state, nullptr);
  state->battleId.store(1234);
  FreeModeRun mode;
  InitFreeModeRun(&mode);
  mode.stepIndex = kFreeStepBattle;
  EXPECT_EQ(RunFreeBattleStep(&mode), kFreeStepEnd);
  EXPECT_EQ(state->battleId.load(), 1234) << "the battle's mode words were filled for no battle";
  InitGameModeStateRecord(state);
}

// ------------------------------------------------------------ the menu screen ---

class FreeFrameTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    InitBattleRequest(GetBattleRequest());
    ASSERT_NE(AllocFreeBattleSettings(), nullptr);
    frame_ = std::make_unique<CFreeFrame>();
  }
  void TearDown() override {
    frame_.reset();
    ShutdownBackReaders();
    FreeFreeBattleSettings();
    world_.reset();
    StateRulesTest::TearDown();
  }
  // One frame as the runner steps it (the readers do not run here): the
  // windows, the screen, the fade.
  void Frame() {
    frame_->mainMenu.Update();
    frame_->Update();
    StepScreenFade(1);
  }
  // The reader's part played on this thread: the job runs and its slot is
  // given back, as the reader leaves a finished job until its poll.
  static void RunReadJob() {
    LoadFreeMenuResources();
    CancelBackRead(0, &LoadFreeMenuResources);
  }

  std::unique_ptr<FrameWorld> world_;
  std::unique_ptr<CFreeFrame> frame_;
};

TEST_F(FreeFrameTest, AScriptedVisitLoadsShowsTheMenuAndEndsByTheMenusAnswer) {
  struct Case {
    bool startBattle;
    int32_t result;
  } cases[] = {{false, kFreeFrameLeave}, {true, kFreeFrameToBattle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startBattle);
    frame_ = std::make_unique<CFreeFrame>();
    EXPECT_EQ(frame_->frameState, kFreeFrameConstructed);
    frame_->Begin();
    EXPECT_EQ(frame_->frameState, kFreeFrameLoading);
    EXPECT_EQ(GetBattleRequest()->requestKind, 2);
    // While the read waits the screen waits with it.
    for (int32_t i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(frame_->frameState, kFreeFrameLoading);
    EXPECT_GE(frame_->frameStepCounter, 3);
    RunReadJob();
    Frame();
    ASSERT_EQ(frame_->resultCode.load(), kFrameRunning);
    ASSERT_EQ(frame_->frameState, kFreeFrameMenu);
    EXPECT_TRUE(frame_->FindWindow(&frame_->mainMenu));
    EXPECT_TRUE(frame_->FindWindow(&frame_->background));
    EXPECT_EQ(frame_->mainMenu.inputChild, &frame_->mainMenu.battleTypeMenu);

    // The scripted frames: some menu frames, then the player's answer.
    for (int32_t i = 0; i < 3; ++i) Frame();
    if (c.startBattle) {
      frame_->mainMenu.battleTypeMenu.m_cursor[0] = kFreeBattleArmyA;
      frame_->mainMenu.OnBattleTypeMenu(1);
      RandomFreeArmies(&frame_->mainMenu.armySettings);
      frame_->mainMenu.armySettings.result = kFreeAttackStart;
      frame_->mainMenu.OnArmySettingsResult();
    } else {
      frame_->mainMenu.OnBattleTypeMenu(2);
    }
    EXPECT_EQ(frame_->frameState, kFreeFrameClosing);
    Frame();
    EXPECT_EQ(frame_->frameState, kFreeFrameDone);
    EXPECT_FALSE(frame_->IsDone());
    Frame();
    EXPECT_TRUE(frame_->IsDone());
    EXPECT_EQ(frame_->resultCode.load(), c.result);
    frame_->End();
    EXPECT_FALSE(frame_->FindWindow(&frame_->mainMenu));
    EXPECT_EQ(GetBattleRequest()->requestKind, c.startBattle ? 2 : kBattleRequestKindNone)
        << "leaving free mode resets the request; a battle keeps it";
  }
}

TEST_F(FreeFrameTest, EnteringPreparesTheFreeRealmOnceBeforeTheMenuLoads) {
  static int32_t prepared;
  prepared = 0;
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->prepareFreeRealmTables = [] { ++prepared; };
  frame_->Begin();
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(frame_->frameState, kFreeFrameLoading);
  RunReadJob();
  Frame();
  ASSERT_EQ(frame_->frameState, kFreeFrameMenu);
  EXPECT_EQ(prepared, 1) << "the menu's frames leave the realm tables alone";
  frame_->mainMenu.OnBattleTypeMenu(2);
  Frame();
  Frame();
  frame_->End();
}

// Entering starts the officers afresh: what a realm left in their live
// blocks goes before the free battles' scenario places them, the created
// officers take the edit mode's (none here, without its work table) and
// every officer takes his character's battle values.
TEST_F(FreeFrameTest, EnteringResetsTheOfficersBeforeTheScenarioPlacesThem) {
  constexpr int32_t kLeftByRealm = 12;
  constexpr int32_t kPlaced = 13;
  constexpr int32_t kWithCharacter = 40;
  constexpr int32_t kRow = 41;
  constexpr int32_t kCreated = 853;
  for (int32_t officer : {kLeftByRealm, kPlaced, kCreated}) {
    OfficerStateBlock& live = Officer(officer)->live;
    live.state = 1;
    live.officerClass = 2;
    live.total = 500;
    live.link = 3;
  }
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kRow);
  ASSERT_NE(row, nullptr);
  row->stats[0] = 200;
  row->stats[1] = 300;
  row->stats[2] = 100;
  SetRootOfficerCharacter(kWithCharacter, kRow);
  Officer(kWithCharacter)->live.statW1 = 7;

  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  // The scenario's placement, as the realm start-up would make it.
  mode->prepareFreeRealmTables = [] {
    Officer(13)->live.state = 1;
    Officer(13)->live.officerClass = 4;
  };
  frame_->Begin();
  const OfficerStateBlock& left = Officer(kLeftByRealm)->live;
  EXPECT_EQ(left.state, 0) << "the realm's states are gone";
  EXPECT_EQ(left.officerClass, -1);
  EXPECT_EQ(left.total, 0u);
  EXPECT_EQ(left.link, -1);
  EXPECT_EQ(left.rank, kOfficerResetRank);
  EXPECT_EQ(Officer(kPlaced)->live.state, 1) << "the scenario places after the reset";
  EXPECT_EQ(Officer(kPlaced)->live.officerClass, 4);
  EXPECT_EQ(Officer(kCreated)->live.state, -1) << "no edit officer in use: out of play";
  EXPECT_EQ(Officer(kCreated)->live.officerClass, -1);
  const OfficerStateBlock& fighter = Officer(kWithCharacter)->live;
  EXPECT_EQ(fighter.statW1, 100) << "stat 3 of the character";
  EXPECT_EQ(fighter.statW2, 200);
  EXPECT_EQ(fighter.statW3, 300);
  CancelBackRead(0, &LoadFreeMenuResources);
  Frame();
  frame_->End();
}

TEST_F(FreeFrameTest, ALoadThatEndsWithoutItsDataLeavesFreeMode) {
  // The reader never runs the job here: a request that is dropped counts
  // as a load that found nothing.
  ASSERT_TRUE(RequestFreeMenuResources());
  CancelBackRead(0, &LoadFreeMenuResources);
  EXPECT_FALSE(IsFreeMenuLoaded(frame_.get()));
  EXPECT_EQ(frame_->resultCode.load(), kFreeFrameLeave);
  ReleaseFreeMenuResources();

  // The same through the screen: it ends while loading, before its menu
  // was ever set up, and its end leaves the request reset.
  frame_ = std::make_unique<CFreeFrame>();
  frame_->Begin();
  CancelBackRead(0, &LoadFreeMenuResources);
  Frame();
  EXPECT_EQ(frame_->frameState, kFreeFrameLoading);
  EXPECT_TRUE(frame_->IsDone());
  EXPECT_EQ(frame_->resultCode.load(), kFreeFrameLeave);
  frame_->End();
  EXPECT_EQ(GetBattleRequest()->requestKind, kBattleRequestKindNone);
}

// The loading record opens with the screen, closes when the menu shows over
// an open message window, and is closed by the leaving in every other case:
// a load without data, or a menu shown with no message window open.
TEST_F(FreeFrameTest, TheLoadingRecordIsClosedOnEveryWayOut) {
  struct Case {
    bool loads;
    bool messageOpen;
    int32_t stateAtMenu;
  } cases[] = {
      {true, true, kUiClosing},
      {true, false, kUiOpening},
      {false, false, kUiOpening},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.loads << c.messageOpen);
    frame_ = std::make_unique<CFreeFrame>();
    frame_->Begin();
    EXPECT_EQ(frame_->loadRecord.state, kUiOpening);
    EXPECT_EQ(frame_->loadRecord.kind, kWindowKindTakesOwner);
    if (c.messageOpen) frame_->CurrentMessageWindow().state = 3;
    if (c.loads) {
      RunReadJob();
    } else {
      CancelBackRead(0, &LoadFreeMenuResources);
    }
    Frame();
    EXPECT_EQ(frame_->frameState, c.loads ? kFreeFrameMenu : kFreeFrameLoading);
    EXPECT_EQ(frame_->loadRecord.state, c.stateAtMenu);
    frame_->CurrentMessageWindow().state = 0;
    frame_->End();
    EXPECT_TRUE(frame_->loadRecord.state == kUiHidden || frame_->loadRecord.state == kUiClosing)
        << frame_->loadRecord.state;
  }
}

TEST_F(FreeFrameTest, TheOnlineQuestionOpensInTheScreenAndItsAnswerMovesTheMenuOn) {
  frame_->Begin();
  RunReadJob();
  Frame();
  ASSERT_EQ(frame_->frameState, kFreeFrameMenu);
  world_->system->currentFrame.store(frame_.get());
  CFreeMainMenuWindow& menu = frame_->mainMenu;
  menu.menuStep = kFreeMenuStepAsk;
  Frame();
  EXPECT_EQ(menu.menuStep, kFreeMenuStepAwaitAnswer);
  EXPECT_FALSE(frame_->CurrentMessageWindow().IsHidden());
  EXPECT_TRUE(menu.netWaitingWin.IsShown());
  // Until the player answers the menu waits.
  Frame();
  EXPECT_EQ(menu.menuStep, kFreeMenuStepAwaitAnswer);
  EXPECT_EQ(FinishCurFrameMessage(), 0);
  EXPECT_EQ(menu.menuStep, kFreeMenuStepAnswered);
  Frame();
  EXPECT_EQ(menu.menuStep, kFreeMenuStepAnswered);
  world_->system->currentFrame.store(nullptr);
  frame_->End();
}

TEST_F(FreeFrameTest, ReleasingWhileThePicturesLoadLeavesNeitherReaderStopped) {
  // The pictures' job runs on reader 0 while reader 1 is busy with another
  // job: the stop reaches both, and both must read again afterwards.
  BackReader& first = GetBackReader(0);
  first.slots[0].job.store(&LoadFreeMenuResources);
  first.slots[0].state.store(kBackReadRunning);
  first.busy.store(1);
  GetBackReader(1).busy.store(1);
  ReleaseFreeMenuResources();
  EXPECT_EQ(GetBackReadResult(0, &LoadFreeMenuResources), kBackReadFree);
  for (int32_t reader = 0; reader < kBackReaderCount; ++reader) {
    EXPECT_EQ(GetBackReader(reader).stop.load(), 0) << "reader " << reader << " would fail every read";
  }
}

// ------------------------------------------------- the battle request ---

class FreeBattleRequestTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    InitBattleRequest(GetBattleRequest());
    ResetFreeBattleSetup();
    settings_ = AllocFreeBattleSettings();
  }
  void TearDown() override {
    FreeFreeBattleSettings();
    StateRulesTest::TearDown();
  }
  // Side 0: the player (and a second player) and an ally; side 1: two
  // enemies.
  static void WriteArmies(int32_t secondPlayer) {
    BattleMemberRecord records[2];
    InitBattleMemberRecord(&records[0]);
    InitBattleMemberRecord(&records[1]);
    records[0].slots[0] = {10, 1000, kMemberFirstPlayer, kMemberRoleGeneral};
    records[0].slots[1] = {11, 1000, 0, 0};
    if (secondPlayer >= 0) records[0].slots[2] = {static_cast<int16_t>(secondPlayer), 1000, kMemberSecondPlayer, 0};
    records[1].slots[0] = {20, 1000, 0, kMemberRoleGeneral};
    records[1].slots[1] = {21, 1000, 0, 0};
    ASSERT_TRUE(WriteBattleMembersToSetup(&records[0], &records[1]));
  }
  static void WriteHeader(int32_t scenario, int32_t kind, int32_t stage, int32_t difficulty) {
    FreeSetupHeader header;
    header.scenarioId = scenario;
    header.battleKind = kind;
    header.stageId = stage;
    header.difficulty = difficulty;
    WriteFreeSetupHeader(GetBattleSetup(), header);
  }
  FreeBattleSettings* settings_ = nullptr;
};

TEST_F(FreeBattleRequestTest, TheRequestCarriesTheSetUpPlayersScenarioAndLimits) {
  StageInfoRecord* scenario = GetStageInfoRecord(GetStageInfoTable(), 30);
  scenario->byte4 = 15;       // time byte
  scenario->bytes16[0] = 5;   // variant
  WriteHeader(30, kFreeSetupKindEvent, 77, 3);
  WriteArmies(-1);
  GetBattleRequest()->pendingFlag = 1;
  SetFreeSetupOutcome(GetBattleSetup(), 0);

  ASSERT_TRUE(PrepareFreeBattle());
  const BattleRequest* request = GetBattleRequest();
  EXPECT_EQ(request->requestKind, 2);
  EXPECT_EQ(request->timeLimitSeconds, 15 * 60);
  EXPECT_EQ(request->playerCount, 2) << "the kept second-player byte makes two players";
  EXPECT_EQ(request->pendingFlag, 1) << "the byte survives the request's reset";
  EXPECT_EQ(request->playerOfficer[0], 10);
  EXPECT_EQ(request->playerOfficer[1], -1);
  EXPECT_EQ(request->stageId, 77);
  EXPECT_EQ(request->environmentRow, 5);
  EXPECT_EQ(request->season, 0);
  EXPECT_EQ(request->battleId, 30);
  EXPECT_EQ(request->battleLevel, 3);
  EXPECT_GE(request->seed, 0);
  EXPECT_LT(request->seed, 10000);
  EXPECT_EQ(settings_->valid, 1);
  EXPECT_EQ(GetFreeSetupOutcome(GetBattleSetup()), kFreeSetupNoOutcome);
  const BattleParamRecord& params = GetBattleStateBlock()->params;
  EXPECT_EQ(params.group1[0], 3);
  EXPECT_EQ(params.group2[0], 30);
  EXPECT_EQ(params.group3[0][0], 10);
  EXPECT_EQ(params.group3[0][1], -1);
}

TEST_F(FreeBattleRequestTest, NoTimeByteMeansNoLimitAndASecondPlayerMakesTwo) {
  StageInfoRecord* scenario = GetStageInfoRecord(GetStageInfoTable(), 1);
  scenario->byte4 = 0;
  scenario->bytes16[0] = 9;  // not a variant
  WriteHeader(1, 1, 5, 0);
  WriteArmies(12);
  ASSERT_TRUE(PrepareFreeBattle());
  const BattleRequest* request = GetBattleRequest();
  EXPECT_EQ(request->timeLimitSeconds, -1);
  EXPECT_EQ(request->environmentRow, -1);
  EXPECT_EQ(request->playerCount, 2);
  EXPECT_EQ(request->playerOfficer[1], 12);
  EXPECT_EQ(request->pendingFlag, 0);
}

TEST_F(FreeBattleRequestTest, StrengthRanksStayWithinZeroToThirty) {
  // A request battle takes its scenario's rank byte.
  struct RankCase {
    int8_t rankByte;
    int32_t rank;
  } ranks[] = {{0, 0}, {9, 4}, {31, 15}, {32, 30}, {-1, 30}};
  WriteHeader(41, kFreeSetupKindRequest, 3, 1);
  for (const RankCase& c : ranks) {
    GetStageInfoRecord(GetStageInfoTable(), 41)->byte3 = c.rankByte;
    EXPECT_EQ(GetScenarioStrengthRank(GetBattleSetup()), c.rank) << int32_t(c.rankByte);
    ASSERT_TRUE(PrepareFreeBattle());
    EXPECT_EQ(GetBattleRequest()->levelBasis, c.rank);
  }
  // An army battle compares the sides: officers 10,000 against 4,000 each.
  WriteArmies(-1);
  BattleSetup* setup = GetBattleSetup();
  SetSideValue(setup, 0, 0);
  SetSideValue(setup, 1, 0);
  EXPECT_EQ(GetSetupStrengthRank(setup), 1);  // 20,000 / 8,000 = 2, halved
  SetSideValue(setup, 1, 10000000);
  EXPECT_EQ(GetSetupStrengthRank(setup), 30);
  // A side 0 with nothing against it: no division by zero.
  ResetFreeBattleSetup();
  EXPECT_EQ(GetSetupStrengthRank(GetBattleSetup()), 0);
  SetSideValue(GetBattleSetup(), 1, 100);
  EXPECT_EQ(GetSetupStrengthRank(GetBattleSetup()), 30);
  EXPECT_EQ(GetSetupStrengthRank(nullptr), 0);
  EXPECT_EQ(GetScenarioStrengthRank(nullptr), 0);
}

}  // namespace
