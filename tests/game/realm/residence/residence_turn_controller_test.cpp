/*
 * Drives the residence turn controller one step at a time and checks where the month's state
 * machine goes, what it calls and what it leaves behind. The fixture installs a table of rule
 * callbacks, creates the controller and hands it a fake scene; tests then set a state and sub-step
 * by hand, step, and compare. Callbacks write into one global log, so the order of the month's
 * work can be compared as a list of strings. Scene and controls are fakes that record calls, or
 * real windows whose listeners the test calls in the player's place. The controller holds bare
 * pointers to these test objects, so a test that replaces the controller's contents has to give it
 * the scene again.
 */
#include "game/realm/residence/residence_turn_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle/screens/level_up_bushou_ctrl.h"
#include "game/realm/battle/strategy_event_invade_win.h"
#include "game/realm/battle/war_council_ctrl_window.h"
#include "game/realm/battles/npc_btl_process.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/events/life_title_conditions.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/residence/council_sequence.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/edit_officer_entry.h"
#include "game/realm/residence/received_influence.h"
#include "game/realm/strategy_ctrl/strategy_ctrl_window.h"
#include "game/ui/shared_ui_records.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/residence/battle_event_script.h"

namespace {

// The residence scene the turn runs on: always ready unless told.
class FakeScene : public IResidenceScene {
 public:
  // The answers the turn reads from the scene are plain fields, so a test changes one between two
  // steps to hold the turn or let it go on.
  bool IsSceneReady() override { return ready; }
  int32_t GetSceneStateWord() override { return sceneState; }
  void SetSceneShown(bool s) override { shown = s; }
  // Keeps just the latest code. Tests take 0 as "the frame has not been ended" and reset the field
  // to 0 before they look for a new end.
  void EndFrame(int32_t code) override { ended = code; }
  void OpenMessage(const char* text, float, void*, void (*)(void*)) override { messages.emplace_back(text); }
  bool IsMessageFinished() override { return messageFinished; }
  bool CanChangeScene() override { return true; }
  bool HasCurrentFrame() override { return currentFrame; }
  int32_t GetActiveStageSet() override { return activeSet; }
  int32_t GetMainOfficerLook() override { return look; }
  void SetActiveStageSet(int32_t set, bool immediate) override {
    activeSet = set;
    setChanges.push_back(immediate ? 1 : 0);
  }
  // A fade out is stored as 1 and a fade in as 0, so a complete stage change reads {1, 0}.
  void StartFade(bool out, float) override { fades.push_back(out ? 1 : 0); }
  void ApplySceneRequest(const ResidenceSceneRequest&) override { ++applied; }
  bool IsTutorialQueueEmpty() override { return true; }

  bool ready = true;
  bool currentFrame = true;
  int32_t sceneState = 0;
  bool shown = true;
  int32_t ended = 0;
  // True by default, so states that wait for a message pass straight through; a test sets it to
  // false to hold them.
  bool messageFinished = true;
  int32_t activeSet = 0;
  int32_t look = 0;
  int32_t applied = 0;
  std::vector<std::string> messages;
  std::vector<int32_t> setChanges;
  std::vector<int32_t> fades;
};

// A control that records its opens.
class FakeControl : public CCtrlWindow {
 public:
  // Keeps the first argument and drops the other two. The tests read 1 as an opening and 0 as a
  // closing, so {1, 0} is a control that was opened and then closed.
  void Open(int32_t a, int32_t, int32_t) override { opens.push_back(a); }
  std::vector<int32_t> opens;
};

// What the rule callbacks share with the tests. The rules are plain function pointers, and a
// lambda with a capture does not convert to one, so the callbacks can reach test data only through
// globals or statics.
struct Log {
  std::vector<std::string> calls;
  bool pushed = false;
  CDominyCmdBase* command = nullptr;
};
Log g_log;

// Fills in a handful of rules and leaves the rest at their defaults, which keeps the expected call
// lists short. The order test further down adds the remaining month steps itself.
ResidenceTurnRules RecordingRules() {
  ResidenceTurnRules r;
  r.monthValueStep = [] { g_log.calls.push_back("value"); };
  r.closeMonthStatistics = [] { g_log.calls.push_back("close"); };
  r.monthPartnerStep = [] { g_log.calls.push_back("partner"); };
  // Moves the counter as well as logging, because later steps of the turn read the month: a test
  // that starts at month 1 ends its turn in month 2.
  r.advanceRealmMonth = [] {
    g_log.calls.push_back("advance");
    ++GetRealmCalendarBlock()->monthCount;
  };
  r.hasPushedCommand = [] { return g_log.pushed; };
  // Clears the pushed flag first, so one push is taken once. Putting the command on the controller
  // with sub-step 1 is the same starting point the command tests set up by hand.
  r.popStrategyCommand = [](ResidenceTurnController* c) {
    g_log.pushed = false;
    c->runningCommand = g_log.command;
    c->subStep = 1;
  };
  r.markServedOfficers = [] { g_log.calls.push_back("served"); };
  return r;
}

using residence_test::AcceptingBattleCheck;
using residence_test::BattleScript;

// Sets up a player who serves influence 3 in month 1 with a strategic plan still running. The
// controller is made anew for each test, while the log is global and has to be emptied here.
class ResidenceTurnTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    g_log = Log{};
    rules = RecordingRules();
    // The table is installed by address. Tests go on to assign members of `rules` after this call
    // and expect the turn to use them, so `rules` has to stay alive until TearDown uninstalls it.
    InstallResidenceTurnRules(&rules);
    SetFrameRate(1);
    ASSERT_TRUE(CreateResidenceTurnController());
    c = GetResidenceTurnController();
    c->windows.frame = &scene;
    Calendar()->monthCount = 1;
    // The player: officer 10 of influence 3 at position 5.
    Serve(10, 3);
    SetPlayerOfficer(10);
    SetOfficerPosition(10, 5);
    Player()->resources.count = 5;  // a running strategic plan: no council
  }
  // Takes the rules out before the fixture, and with it the table, is destroyed. The frame rate
  // goes back to 1 because some tests raise it to 2 and it is not part of the controller.
  void TearDown() override {
    DeleteResidenceTurnController();
    InstallResidenceTurnRules(nullptr);
    SetFrameRate(1);
    RealmWorld::TearDown();
  }
  // Steps until the state is `state` (at most `limit` steps); the steps.
  int32_t StepUntil(int32_t state, int32_t limit = 1000) {
    // Steps before it compares, so a controller that is already in the wanted state still takes at
    // least one step. The result counts from 1, and -1 means the limit was reached, which is why
    // callers check for a value above 0.
    for (int32_t i = 1; i <= limit; ++i) {
      StepResidenceTurnController(c);
      if (c->state == state) return i;
    }
    return -1;
  }

  ResidenceTurnRules rules;
  FakeScene scene;
  ResidenceTurnController* c = nullptr;
};

TEST_F(ResidenceTurnTest, AMonthRunsItsStatesInOrder) {
  // Marked as ended before it is handed over, so the player phase can resolve it without waiting
  // for the command to run. It is not cancelled, which matters: a cancelled command of this kind
  // goes back to the menu instead of ending the month.
  CDominyCmdBase command(4);
  command.ended = 1;
  g_log.command = &command;
  std::vector<int32_t> states;
  // Runs until the turn start comes round again. The size check is needed because the first
  // recorded state is already kTurnStart and would stop the loop at once; the cap of 1000 ends the
  // loop if the turn gets stuck.
  for (int32_t i = 0; i < 1000 && !(states.size() > 1 && states.back() == kTurnStart); ++i) {
    StepResidenceTurnController(c);
    // Records a state when it differs from the last one, so the many steps spent waiting inside
    // one state count as a single entry.
    if (states.empty() || states.back() != c->state) states.push_back(c->state);
    // The player ends the month with a command once the strategy control
    // is open.
    if (c->state == kTurnPlayerPhase && c->subStep == 3) g_log.pushed = true;
  }
  EXPECT_EQ(states, (std::vector<int32_t>{kTurnStart, kTurnComputerPhase, kTurnPlayerPhase, kTurnEnd, kTurnStart}));
  // The month's rules ran in their order, after the new month began.
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"advance", "value", "close", "partner", "served"}));
  EXPECT_EQ(GetMonthCounter(), 2);
  EXPECT_EQ(c->runningCommand, nullptr);
  EXPECT_EQ(c->turnStart.subStep, 0);
}

TEST_F(ResidenceTurnTest, ThePlayersSceneIsSetUpAgainWheneverAStateHandsOver) {
  // Adds the controller's state at the moment of the call to the text. That shows the set-up
  // happens while the old state is still current: "slots 0 in 4" is logged by the event state
  // before the computer phase takes over.
  rules.buildPlayerResultSlots = [](int32_t flag) {
    g_log.calls.push_back("slots " + std::to_string(flag) + " in " + std::to_string(GetResidenceTurnController()->state));
  };
  // An event that is over as soon as it runs, with nothing to follow.
  rules.chooseTurnEvent = [](StrategyEventRunner* runner) {
    runner->running = 0;
    runner->outcome = kEventOutcomeNone;
    return true;
  };
  CDominyCmdBase command(4);
  command.ended = 1;
  g_log.command = &command;
  std::vector<int32_t> states;
  for (int32_t i = 0; i < 1000 && !(states.size() > 1 && states.back() == kTurnStart); ++i) {
    StepResidenceTurnController(c);
    if (states.empty() || states.back() != c->state) states.push_back(c->state);
    if (c->state == kTurnPlayerPhase && c->subStep == 3) g_log.pushed = true;
  }
  EXPECT_EQ(states, (std::vector<int32_t>{kTurnStart, kTurnEvent, kTurnComputerPhase, kTurnPlayerPhase, kTurnEnd,
                                          kTurnStart}));
  // The turn start sets it up before the month's rules, the event's end
  // and the player phase's end before the next state begins.
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"slots 0 in 0", "advance", "value", "close", "partner", "slots 0 in 4",
                                                   "slots 0 in 7", "served"}));
  // The strategy control's view key sets it up again with the next view.
  g_log.calls.clear();
  // The loop above stopped in the turn start, state 0, so the view step's set-up is logged as "in
  // 0".
  StepResidenceView(c);
  EXPECT_EQ(c->viewIndex, 1);
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"slots 0 in 0"}));
}

// Starts directly in the pause, sub-step 2, and counts steps until the first month rule logs
// something. The pause is 180 ticks, so it takes 180 steps at one tick a step and 90 at two; the
// length in time stays the same.
TEST_F(ResidenceTurnTest, TheTurnStartPauseLastsThreeSecondsOfTicksAtEitherRate) {
  for (int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    SetFrameRate(ticks);
    c->turnStart = TurnStartState{};
    c->turnStart.subStep = 2;
    g_log.calls.clear();
    int32_t steps = 0;
    while (g_log.calls.empty() && steps < 1000) {
      ++steps;
      TurnStartStep(c);
    }
    EXPECT_EQ(steps, 180 / ticks);
  }
}

TEST_F(ResidenceTurnTest, TheTurnStartRunsEveryMonthStepInItsOrder) {
// Installs a rule that just logs its name. The name is pasted in as a literal, so the lambda
// captures nothing and still converts to a function pointer.
#define STEP(member, name) rules.member = [] { g_log.calls.push_back(name); }
  STEP(enterEditOfficers, "edit officers");
  STEP(enterNewOfficers, "new officers");
  rules.advanceRealmMonth = [] {
    g_log.calls.push_back("advance");
    ++GetRealmCalendarBlock()->monthCount;
  };
  STEP(dissolveVagabondGroups, "dissolve");
  // Logs the two ends of the index range and ignores the rest, so the expected list stays short
  // but still shows that the loop starts at 0 and reaches 39.
  rules.influenceTurnStartStep = [](int32_t i) {
    if (i == 0 || i == 39) g_log.calls.push_back("influence " + std::to_string(i));
  };
  STEP(monthValueStep, "value");
  STEP(tickLandCounters, "land counters");
  STEP(monthOfficerListStep, "officer list");
  STEP(monthOfficerValueStep, "officer value");
  STEP(quarterlyFriendshipDecay, "friendship");
  STEP(monthOfficerCounterStep, "officer counter");
  STEP(resetMonthStatistics, "reset statistics");
  STEP(buildMonthStatistics, "build statistics");
  STEP(runComputerMonth, "computer month");
  STEP(closeMonthStatistics, "close statistics");
  // Returns 0 levels gained, so the turn start has no level-up window to wait for and can run to
  // its end.
  rules.playerLevelUp = [] {
    g_log.calls.push_back("player level-up");
    return 0;
  };
  // The 5 returned here equals the position the test expects in the turn start's state afterwards.
  rules.monthMeritStep = [] {
    g_log.calls.push_back("merit");
    return 5;
  };
  STEP(otherOfficerLevelUps, "other level-ups");
  STEP(monthLandStep, "land");
  STEP(summarisePlayerMonth, "summary");
  STEP(monthPartnerStep, "partner");
#undef STEP
  const std::vector<std::string> before = {"edit officers", "new officers", "advance", "dissolve", "influence 0",
                                           "influence 39", "value", "land counters", "officer list", "officer value"};
  const std::vector<std::string> after = {"officer counter", "reset statistics", "build statistics", "computer month",
                                          "close statistics", "player level-up", "merit", "other level-ups", "land",
                                          "summary", "partner"};
  // The friendship decays in the months the new counter makes a multiple
  // of 3.
  for (uint16_t counter : {2, 3, 5}) {
    SCOPED_TRACE(counter);
    Calendar()->monthCount = counter;
    g_log.calls.clear();
    c->turnStart = TurnStartState{};
    c->turnStart.subStep = 2;
    bool done = false;
    // The pause alone takes 180 steps at this frame rate, so the limit has to be well above that;
    // 400 leaves room for the sub-steps that follow.
    for (int32_t i = 0; i < 400 && !done; ++i) done = TurnStartStep(c);
    ASSERT_TRUE(done);
    std::vector<std::string> expected = before;
    if ((counter + 1) % 3 == 0) expected.push_back("friendship");
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(g_log.calls, expected);
    EXPECT_EQ(c->turnStart.position, 5);
  }
}

TEST_F(ResidenceTurnTest, TheTurnStartWaitsForTheIncomesWindowAndGoesOnAfterItsListener) {
  FakeControl incomes;
  c->windows.incomes = &incomes;
  c->turnStart.subStep = 0;
  // Runs from the very beginning through the pause until the turn start waits at sub-step 5, the
  // point where the incomes window is open.
  for (int32_t i = 0; i < 400 && c->turnStart.subStep != 5; ++i) TurnStartStep(c);
  ASSERT_EQ(c->turnStart.subStep, 5);
  EXPECT_EQ(incomes.opens, std::vector<int32_t>{1});
  // Twenty more steps change nothing, which shows that the wait ends through the window's listener
  // and not through time.
  for (int32_t i = 0; i < 20; ++i) EXPECT_FALSE(TurnStartStep(c));
  EXPECT_EQ(c->turnStart.subStep, 5);
  incomes.acceptListener.Call();
  EXPECT_EQ(c->turnStart.subStep, 6);
  bool done = false;
  for (int32_t i = 0; i < 5 && !done; ++i) done = TurnStartStep(c);
  EXPECT_TRUE(done);
}

TEST_F(ResidenceTurnTest, TheBannerAndSeasonAreThoseOfTheMonthTheTurnStartOpens) {
  // The counter still names the month before: 0 at the realm's first turn
  // start, which opens month 1 (index 0).
  static int32_t banner = -1;
  static int32_t effect = -1;
  rules.requestMonthBanner = [](int32_t index) { banner = index; };
  rules.playSeasonEffect = [](int32_t e) { effect = e; };
  // The banner is the counter modulo 12: 11 gives 11, 12 gives 0 again and 14 gives 2. The effect
  // follows the same index: 11, 0 and 1 share 2648, 2 and 4 give 2645, 5 gives 2646, and 8 and 10
  // give 2647.
  struct Case {
    uint16_t counter;
    int32_t banner;
    int32_t effect;
  } cases[] = {{0, 0, 2648}, {1, 1, 2648}, {2, 2, 2645}, {4, 4, 2645}, {5, 5, 2646},
               {8, 8, 2647}, {10, 10, 2647}, {11, 11, 2648}, {12, 0, 2648}, {14, 2, 2645}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.counter);
    Calendar()->monthCount = k.counter;
    // Back to -1, which no row expects, so a callback that is not called cannot pass on the value
    // left by the row before.
    banner = effect = -1;
    c->turnStart = TurnStartState{};
    // Two steps bring the turn start to its pause at sub-step 2. The month has not advanced yet,
    // so banner and effect come from the old counter.
    TurnStartStep(c);
    TurnStartStep(c);
    EXPECT_EQ(c->turnStart.subStep, 2);
    EXPECT_EQ(banner, k.banner);
    EXPECT_EQ(effect, k.effect);
  }
}

// Here byte2 of a relation is the number of months left. The direction matters: an entry is listed
// when another influence's record towards the player's influence 3 reaches 0, while influence 3's
// own entry towards 9 counts down without a notice.
TEST_F(ResidenceTurnTest, AlliancesCountDownAndTheOnesWithThePlayerThatRanOutAreListed) {
  InfluenceTable* table = GetInfluenceTable();
  ASSERT_NE(table, nullptr);
  // The player serves influence 3.
  table->records[7].relations[3].byte2 = 1;   // runs out: listed
  table->records[5].relations[3].byte2 = 2;   // goes on
  table->records[3].relations[9].byte2 = 1;   // runs out, not towards the player
  table->records[39].relations[3].byte2 = 1;  // the last influence: listed
  c->turnStart.subStep = 2;
  // One tick short of the 180 of the pause, so the single step below ends it and runs the month's
  // rules, including the countdown.
  c->turnStart.ticks = 179;
  TurnStartStep(c);
  ASSERT_EQ(c->turnStart.subStep, 3);
  // The list is filled in ascending order of influence: 7 first, then 39. Influence 5 goes from 2
  // to 1 and stays off it.
  EXPECT_EQ(c->turnStart.allianceCount, 2);
  EXPECT_EQ(c->turnStart.alliances[0], 7);
  EXPECT_EQ(c->turnStart.alliances[1], 39);
  EXPECT_EQ(GetInfluenceAllianceTerm(7, 3), 0);
  EXPECT_EQ(GetInfluenceAllianceTerm(5, 3), 1);
  EXPECT_EQ(GetInfluenceAllianceTerm(3, 9), 0);
  // Without the alliance-change control the notices are skipped.
  TurnStartStep(c);
  EXPECT_EQ(c->turnStart.subStep, 4);
}

TEST_F(ResidenceTurnTest, APlayerWithoutAnInfluenceGetsNoIncomesWindow) {
  FakeControl incomes;
  c->windows.incomes = &incomes;
  // With this position the player counts as having no influence. The turn start then goes from 4
  // straight to 6 and skips the wait at 5, which no listener would ever end because the window was
  // not opened.
  SetOfficerPosition(10, 9);
  c->turnStart.subStep = 4;
  TurnStartStep(c);
  EXPECT_TRUE(incomes.opens.empty());
  EXPECT_EQ(c->turnStart.subStep, 6);
}

// Puts the number of gained levels straight into the turn start's state, so only the branch at
// sub-step 6 is under test. With 0 levels it goes to 8; with 2 it opens the window and waits at 7
// for the listener.
TEST_F(ResidenceTurnTest, TheLevelUpWindowOpensOnlyWhenThePlayerGainedLevels) {
  for (int32_t levels : {0, 2}) {
    SCOPED_TRACE(levels);
    FakeControl levelUp;
    c->turnStart = TurnStartState{};
    c->turnStart.levelUp = &levelUp;
    c->turnStart.levelsGained = levels;
    c->turnStart.subStep = 6;
    TurnStartStep(c);
    EXPECT_EQ(levelUp.opens.size(), levels > 0 ? 1u : 0u);
    EXPECT_EQ(c->turnStart.subStep, levels > 0 ? 7 : 8);
    if (levels > 0) {
      levelUp.acceptListener.Call();
      EXPECT_EQ(c->turnStart.subStep, 8);
    }
  }
}

TEST_F(ResidenceTurnTest, APlayerLevelUpOpensTheLevelUpControlAndItsDecideLetsTheTurnStartGoOn) {
  // Static so that the rule below can return it; the loop changes it before each run.
  static int32_t levels = 0;
  rules.playerLevelUp = [] { return levels; };
  for (int32_t gained : {0, 3}) {
    SCOPED_TRACE(gained);
    levels = gained;
    CDominyLevelUpBushouCtrl levelUp;
    levelUp.SetUp();
    c->windows.levelUp = &levelUp;
    c->turnStart = TurnStartState{};
    c->turnStart.ticks = 1000;  // past the month's pause
    bool done = false;
    int32_t steps = 0;
    // Ends in one of two ways: without a gain the turn start finishes, and with a gain it stops at
    // sub-step 7. Both must come within 50 steps, which is possible because the pause was already
    // used up above.
    for (; steps < 50 && !done && c->turnStart.subStep != 7; ++steps) done = TurnStartStep(c);
    if (gained == 0) {
      EXPECT_TRUE(done) << "no level gained: the turn start runs through";
      EXPECT_FALSE(levelUp.window.IsShown());
      continue;
    }
    ASSERT_EQ(c->turnStart.subStep, 7);
    EXPECT_TRUE(levelUp.window.IsShown());
    EXPECT_EQ(levelUp.window.officer, 10) << "the player's officer is shown";
    for (int32_t i = 0; i < 30; ++i) EXPECT_FALSE(TurnStartStep(c)) << "the turn start waits for the decide";
    // The window's decide: it closes and the turn start moves on.
    levelUp.window.eventHandler(levelUp.window.eventTarget, 1);
    EXPECT_EQ(c->turnStart.subStep, 8);
    for (int32_t i = 0; i < 5 && !done; ++i) done = TurnStartStep(c);
    EXPECT_TRUE(done);
    // A finished turn start leaves -1 in its sub-step.
    EXPECT_EQ(c->turnStart.subStep, -1);
  }
}

TEST_F(ResidenceTurnTest, TheSceneNotReadyHoldsTheTurnStart) {
  scene.ready = false;
  // 300 steps are more than the whole pause of 180, so the sub-step still being 0 shows that the
  // wait for the scene comes before any counting.
  for (int32_t i = 0; i < 300; ++i) StepResidenceTurnController(c);
  EXPECT_EQ(c->state, kTurnStart);
  EXPECT_EQ(c->turnStart.subStep, 0);
}

// The resume byte is looked at before the exit code. When it is set, the resume point picks the
// player phase, or the turn end if it is -1. When it is clear, the exit code picks between the
// turn start and the player phase. Resume byte and resume point are used up in all rows;
// kExitResidence survives when the turn resumes at its end.
TEST_F(ResidenceTurnTest, ResumeAndExitCodesChooseWhereTheControllerGoesOn) {
  struct Case {
    uint8_t resume;
    int32_t resumePoint;
    int32_t exitCode;
    int32_t state;  // after one step: the take-over and one handler step
    int32_t subStep;
    int32_t exitAfter;
  } cases[] = {
      {1, kResumePlayerPhase, kExitNone, kTurnPlayerPhase, kResumeSubStep + 1, kExitNone},
      {1, -1, kExitNone, kTurnEnd, -1, kExitNone},
      {1, -1, kExitStartFrame, kTurnEnd, -1, kExitNone},
      {1, -1, kExitResidence, kTurnEnd, -1, kExitResidence},
      {0, -1, kExitResidence, kTurnStart, 0, kExitNone},
      {0, -1, kExitStartFrame, kTurnPlayerPhase, 0, kExitNone},
      {0, -1, kExitResidencePlayer, kTurnPlayerPhase, 0, kExitNone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.resume) << " " << k.resumePoint << " " << k.exitCode);
    *c = ResidenceTurnController();
    // The assignment above replaced the whole controller, windows included, so the scene has to be
    // handed over again.
    c->windows.frame = &scene;
    c->resume = k.resume;
    c->resumePoint = k.resumePoint;
    c->exitCode = k.exitCode;
    // The player phase waits for its start on the first ready step; the
    // turn start waits in its pause.
    c->playerPhaseStarted = 1;
    // With the scene not ready, the handler step after the take-over cannot run on into later
    // sub-steps, and the row's values can still be seen.
    scene.ready = false;
    StepResidenceTurnController(c);
    scene.ready = true;
    EXPECT_EQ(c->state, k.state);
    EXPECT_EQ(c->subStep, k.subStep);
    EXPECT_EQ(c->exitCode, k.exitAfter);
    EXPECT_EQ(c->resume, 0);
    EXPECT_EQ(c->resumePoint, -1);
  }
}

TEST_F(ResidenceTurnTest, TheExitCodeAndThePendingBattleGoThroughTheController) {
  c->exitCode = kExitResidencePlayer;
  EXPECT_EQ(GetResidenceExitCode(), kExitResidencePlayer);
  int32_t entry[kPendingBattleWords];
  // Gives each word its own value, 100 and up, so a word copied to the wrong place would show.
  for (int32_t i = 0; i < kPendingBattleWords; ++i) entry[i] = 100 + i;
  StorePendingBattleEntry(entry);
  for (int32_t i = 0; i < kPendingBattleWords; ++i) EXPECT_EQ(c->pendingBattle[i], 100 + i) << i;
  // A null entry leaves the stored battle as it was; it does not clear it.
  StorePendingBattleEntry(nullptr);
  EXPECT_EQ(c->pendingBattle[0], 100);

  DeleteResidenceTurnController();
  EXPECT_EQ(GetResidenceExitCode(), -1) << "no controller";
  StorePendingBattleEntry(entry);  // nothing to store into
  ASSERT_TRUE(CreateResidenceTurnController());
  // A new controller starts with -1 here. Neither the entry of the deleted controller nor the one
  // stored while there was none carries over.
  EXPECT_EQ(GetResidenceTurnController()->pendingBattle[0], -1);
}

TEST_F(ResidenceTurnTest, AResumedPlayerPhaseResolvesItsCommandAfterTenTicks) {
  for (int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    SetFrameRate(ticks);
    *c = ResidenceTurnController();
    c->windows.frame = &scene;
    c->playerPhaseStarted = 1;
    c->resume = 1;
    c->resumePoint = kResumePlayerPhase;
    int32_t steps = 0;
    // 13 -> 14 (with the take-over), 14 -> 5, then the delay; the step
    // that reaches 10 ticks resolves (the default drops the command).
    while (c->subStep != 15 && steps < 100) {
      StepResidenceTurnController(c);
      ++steps;
    }
    // Two steps for the hand-over and then ten ticks of delay: 12 steps at one tick a step, 7 at
    // two.
    EXPECT_EQ(steps, 2 + 10 / ticks);
  }
}

TEST_F(ResidenceTurnTest, ACommandThatLeavesTheResidenceEndsTheFrameAndResumesAtSubStepThirteen) {
  // Both kinds take the player out of the residence, so they share the path through sub-step 12
  // and the resume point.
  for (int32_t kind : {1, 15}) {
    SCOPED_TRACE(kind);
    *c = ResidenceTurnController();
    c->windows.frame = &scene;
    scene.ended = 0;
    CDominyCmdBase command(kind);
    command.ended = 1;
    c->state = c->previousState = kTurnPlayerPhase;
    c->playerPhaseStarted = 1;
    c->subStep = 1;
    c->runningCommand = &command;
    StepResidenceTurnController(c);
    StepResidenceTurnController(c);
    EXPECT_EQ(scene.ended, kResidenceLeave);
    EXPECT_EQ(c->resumePoint, kResumePlayerPhase);
    EXPECT_EQ(c->subStep, 12);
    // The realm flow brings the player back: the command is resolved.
    c->resume = 1;
    StepResidenceTurnController(c);
    EXPECT_EQ(c->subStep, 14);
  }
}

TEST_F(ResidenceTurnTest, AnAbortedOrMenuOnlyCommandReturnsToTheMenu) {
  // Two different reasons for the same way back: kind 8 returns to the menu without being
  // cancelled, kind 4 because it was cancelled. Either way the controller must let go of the
  // command, which here is a local object of the loop.
  for (int32_t kind : {8, 4}) {
    CDominyCmdBase command(kind);
    command.ended = 1;
    command.cancelled = kind == 4 ? 1 : 0;
    c->state = c->previousState = kTurnPlayerPhase;
    c->playerPhaseStarted = 1;
    c->subStep = 1;
    c->runningCommand = &command;
    StepResidenceTurnController(c);
    EXPECT_EQ(c->subStep, 3);
    EXPECT_EQ(c->runningCommand, nullptr);
  }
}

TEST_F(ResidenceTurnTest, AnInvasionOfThePlayerShowsTheNoticeUntilThePlayerConfirmsIt) {
  static CDominyStrategyEventInvadeWin* filled = nullptr;
  static bool eventBusy = false;
  rules.isPlayerInvaded = [] { return true; };
  // Plays the part of the invasion event: it remembers which notice it was given and fills in one
  // land and a prediction value, so that there is something to show.
  rules.openInvasionNotice = [](CDominyStrategyEventInvadeWin* notice) {
    filled = notice;
    notice->landFlags[5] = 1;
    notice->prediction.SetValueA(300);
  };
  rules.isInvasionNoticeBusy = [] { return eventBusy; };
  rules.hideInvasionNotice = [] { g_log.calls.push_back("hide"); };
  CDominyStrategyEventInvadeWin notice;
  notice.SetUp();
  c->windows.invasion = &notice;
  c->state = c->previousState = kTurnComputerPhase;
  c->subStep = 1;
  StepResidenceTurnController(c);
  EXPECT_EQ(filled, &notice) << "the invasion event fills the frame's notice";
  EXPECT_EQ(c->subStep, 3);
  EXPECT_TRUE(notice.IsBusy());
  EXPECT_TRUE(notice.prediction.IsShown());
  EXPECT_EQ(notice.inputChild, &notice.prediction);
  for (int32_t i = 0; i < 20; ++i) StepResidenceTurnController(c);
  EXPECT_EQ(c->subStep, 3) << "the computer phase waits for the player";
  // The player's decide confirms it; an event that is still busy holds
  // the phase a little longer.
  eventBusy = true;
  // Calls the window's own handler with event 1, the decide. That closes the notice but does not
  // move the phase, which leaves sub-step 3 only when both the notice and the event report that
  // they are no longer busy.
  notice.prediction.eventHandler(notice.prediction.eventTarget, 1);
  EXPECT_FALSE(notice.IsBusy());
  StepResidenceTurnController(c);
  EXPECT_EQ(c->subStep, 3);
  eventBusy = false;
  StepResidenceTurnController(c);
  EXPECT_EQ(c->subStep, 4);
  EXPECT_EQ(g_log.calls, std::vector<std::string>{"hide"});
  EXPECT_FALSE(notice.prediction.IsShown()) << "hidden at once";
  EXPECT_FALSE(notice.landMap.IsShown());
  StepResidenceTurnController(c);
  EXPECT_EQ(c->state, kTurnPlayerPhase);
}

TEST_F(ResidenceTurnTest, TheCouncilRunsWhenThePlanHasRunOut) {
  // A plain officer's council: the pause after the plan is cleared, the
  // invader policy, then the political targets; the turn goes on to the
  // player phase once the targets' control reports.
  CWarCouncilCtrlWindow council;
  FakeControl targets;
  council.AttachControlPart(kCouncilPartPoliticalTarget, &targets);
  council.SetUp();
  c->windows.council = &council;
  // No months left on the plan makes the council due; the fixture's default of 5 would skip it.
  Player()->resources.count = 0;
  c->state = kTurnComputerPhase;
  c->subStep = 4;
  StepResidenceTurnController(c);
  EXPECT_EQ(c->state, kTurnCouncil);
  // One step is one tick at this frame rate, so this uses up the pause exactly. The next step is
  // the first that may open a part of the council.
  for (int32_t i = 0; i < kCouncilPauseTicks; ++i) StepResidenceTurnController(c);
  EXPECT_EQ(c->state, kTurnCouncil);
  EXPECT_TRUE(targets.opens.empty());
  StepResidenceTurnController(c);
  EXPECT_EQ(council.openChild, kCouncilPartInvaderPolicy);
  EXPECT_TRUE(targets.opens.empty());
  // Answers the invader policy in the player's place. The political targets open on the following
  // step, not inside this call.
  council.invaderPolicy.acceptListener.Call();
  StepResidenceTurnController(c);
  EXPECT_EQ(targets.opens, std::vector<int32_t>{1});
  EXPECT_EQ(council.openChild, kCouncilPartPoliticalTarget);
  for (int32_t i = 0; i < 5; ++i) StepResidenceTurnController(c);
  EXPECT_EQ(c->state, kTurnCouncil);
  targets.acceptListener.Call();
  // The trailing 0 is the targets' control being closed by its own listener, before the council
  // hands over to the player phase.
  EXPECT_EQ(targets.opens, (std::vector<int32_t>{1, 0}));
  StepResidenceTurnController(c);
  EXPECT_EQ(c->state, kTurnPlayerPhase);
  EXPECT_EQ(c->subStep, 0);
}

TEST_F(ResidenceTurnTest, TheFirstMonthsComputerPhaseGoesStraightToItsEnd) {
  int32_t resets = 0;
  // A static pointer to the local count, because the rule below cannot capture it.
  static int32_t* counter = nullptr;
  counter = &resets;
  rules.resetInfluenceArmies = [] { ++*counter; };
  // In month 1 the phase jumps from 0 to 4 and leaves the armies alone. In month 2 it goes to
  // sub-step 1 and resets them once.
  c->state = c->previousState = kTurnComputerPhase;
  StepResidenceTurnController(c);
  EXPECT_EQ(c->subStep, 4);
  EXPECT_EQ(resets, 0);
  Calendar()->monthCount = 2;
  c->subStep = 0;
  StepResidenceTurnController(c);
  EXPECT_EQ(c->subStep, 1);
  EXPECT_EQ(resets, 1);
}

TEST_F(ResidenceTurnTest, TheStrategyControlsListenerCallTakesThePlayerPhaseOn) {
  ASSERT_TRUE(CreateScreenGuide());
  CStrategyCtrlWindow strategy;
  strategy.SetUp();
  // Wires the control to the controller as the frame would: accepting calls OnStrategyCtrlDone
  // with the controller as its target.
  strategy.acceptListener = WindowHandler{c, &OnStrategyCtrlDone};
  CDominyWindowBase information;
  c->windows.strategy = &strategy;
  c->windows.information = &information;
  c->state = kTurnPlayerPhase;
  c->previousState = kTurnPlayerPhase;
  c->playerPhaseStarted = 1;
  c->subStep = 0;
  StepResidenceTurnController(c);
  ASSERT_EQ(c->subStep, 3);
  EXPECT_EQ(strategy.commandBusy, 0) << "the phase opened the control";
  EXPECT_EQ(strategy.inputChild, &strategy.categoryMenu);
  EXPECT_EQ(strategy.information, &information) << "the control was given the information strip";
  EXPECT_TRUE(information.IsShown());

  // A decided command the rules could not build: the control closes, the
  // phase drops the id and takes the player back to the command menu.
  strategy.handedCommandId = 5;
  strategy.acceptListener.Call();
  EXPECT_EQ(strategy.inputChild, nullptr) << "the listener closed the control";
  EXPECT_EQ(strategy.handedCommandId, -1);
  EXPECT_EQ(c->handedCommandId, 5);
  EXPECT_EQ(c->subStep, 1);
  StepResidenceTurnController(c);
  EXPECT_EQ(c->subStep, 3);
  EXPECT_EQ(c->handedCommandId, -1);
  EXPECT_EQ(strategy.inputChild, &strategy.commandMenu);

  // The turn end handed over unbuilt: the phase goes on to the turn's end.
  strategy.handedTurnEnd = 1;
  strategy.acceptListener.Call();
  EXPECT_EQ(strategy.handedTurnEnd, 0);
  EXPECT_EQ(c->subStep, 15);
  EXPECT_GT(StepUntil(kTurnEnd, 10), 0);

  // Outside the player phase the call only closes the control.
  strategy.Open(1, 0, 0);
  strategy.handedTurnEnd = 1;
  strategy.acceptListener.Call();
  EXPECT_EQ(c->state, kTurnEnd);
  EXPECT_EQ(strategy.inputChild, nullptr);
  // The two windows are locals of this test while the controller lives on until TearDown, so its
  // pointers are cleared before they go out of scope.
  c->windows.strategy = nullptr;
  c->windows.information = nullptr;
  DestroyScreenGuide();
}

TEST_F(ResidenceTurnTest, TheViewStepCyclesTheFiveViews) {
  std::vector<int32_t> views;
  // Six steps, one more than there are views, so the wrap from 4 to 0 and the step after it are
  // both seen.
  for (int32_t i = 0; i < 6; ++i) {
    StepResidenceView(c);
    views.push_back(c->viewIndex);
  }
  EXPECT_EQ(views, (std::vector<int32_t>{1, 2, 3, 4, 0, 1}));
}

// The game is lost at month 600, which is 50 times 12. Messages come at 564, 576 and 588, that is
// 36, 24 and 12 months before it, and send the turn end to sub-step 1. Months 563 and 599 lie just
// beside these points and go on to 11 without a message.
TEST_F(ResidenceTurnTest, TheTurnEndsTheGameByTheMonthCounter) {
  struct Case {
    int32_t month;
    int32_t outcome;
    int32_t subStep;
    size_t messages;
  } cases[] = {{563, -1, 11, 0}, {564, -1, 1, 1}, {576, -1, 1, 1}, {588, -1, 1, 1}, {599, -1, 11, 0},
               {600, kTurnRealmLost, -1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.month);
    Calendar()->monthCount = static_cast<uint16_t>(k.month);
    scene.messages.clear();
    c->turnEnd = TurnEndState{};
    // The fresh state above has lost its frame, and the messages are opened through it.
    c->turnEnd.frame = &scene;
    c->turnEnd.subStep = 10;
    const bool done = TurnEndStep(c);
    EXPECT_EQ(done, k.outcome != -1);
    EXPECT_EQ(c->turnEnd.outcome, k.outcome);
    EXPECT_EQ(c->turnEnd.subStep, k.subStep);
    EXPECT_EQ(scene.messages.size(), k.messages);
  }
}

TEST_F(ResidenceTurnTest, TheTurnEndRunsTheComputerBattlesAndGoesOnWhenTheyAreOver) {
  // Influence 5 (ruler 50 in land 3) marches on land 4, the capital of
  // influence 6 (ruler 60); without a siege threshold the first step takes
  // it. The frame's window chain steps the process; here the test does.
  Serve(50, 5);
  Serve(60, 6);
  SetOfficerPosition(50, 1);
  SetOfficerPosition(60, 1);
  SetOfficerLand(50, 3);
  SetOfficerLand(60, 4);
  GetInfluenceRecord(GetInfluenceTable(), 5)->leader = 50;
  GetInfluenceRecord(GetInfluenceTable(), 6)->leader = 60;
  SetLandHolder(3, 50);
  SetLandHolder(4, 60);
  // Slot 1 of the campaign carries the march: a count of 1 and land 4 as its target, with officer
  // 50 in charge.
  InfluenceState* campaign = &GetInfluenceRecord(GetInfluenceTable(), 5)->state;
  campaign->counts[1] = 1;
  campaign->stateOfficer = 50;
  campaign->landBytes[1] = 4;
  CNpcBtlProcess process;
  process.SetUp();
  c->windows.computerBattles = &process;
  c->turnEnd.frame = &scene;
  // Sub-step 8 starts the sweep of battles and 9 waits for it. Stepping the turn end does not move
  // the battles, so the test updates the process itself between the two calls.
  c->turnEnd.subStep = 8;
  EXPECT_FALSE(TurnEndStep(c));
  EXPECT_EQ(c->turnEnd.subStep, 9);
  EXPECT_FALSE(process.IsIdle());
  EXPECT_FALSE(TurnEndStep(c));
  EXPECT_EQ(c->turnEnd.subStep, 9) << "the turn end waits for the sweep";
  for (int32_t i = 0; i < 10 && !process.IsIdle(); ++i) process.Update();
  ASSERT_TRUE(process.IsIdle());
  EXPECT_EQ(GetLandHolder(4), 50);
  // Losing the capital leaves influence 6 without a ruler, so the lookup no longer gives a valid
  // officer.
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(6)));
  EXPECT_FALSE(TurnEndStep(c));
  EXPECT_EQ(c->turnEnd.subStep, 10);
}

TEST_F(ResidenceTurnTest, LandZerosHolderDecidesWhetherTheRealmIsUnified) {
  // Officer 20 of influence 3 (the player's) and officer 30 of influence 7.
  Serve(20, 3);
  Serve(30, 7);
  // Lands 1 to 23 go to officer 20 and land 0 to officer 30 of another influence, so one land is
  // enough to keep the realm divided.
  for (int32_t land = 0; land < 24; ++land) SetLandHolder(land, land == 0 ? 30 : 20);
  c->turnEnd.frame = &scene;
  c->turnEnd.subStep = 10;
  EXPECT_FALSE(TurnEndStep(c));
  SetLandHolder(0, 20);
  // Set back because the first call, finding no unification, moved the turn end on from its check.
  c->turnEnd.subStep = 10;
  EXPECT_TRUE(TurnEndStep(c));
  EXPECT_EQ(c->turnEnd.outcome, kTurnRealmUnified);
  // The realm-unified state waits for the message, then ends the frame.
  c->state = c->previousState = kTurnEnd;
  // -1 marks the turn end as finished. Its outcome from the call above is still in place and
  // chooses the next state.
  c->turnEnd.subStep = -1;
  scene.messageFinished = false;
  StepResidenceTurnController(c);
  StepResidenceTurnController(c);
  EXPECT_EQ(c->state, kTurnRealmUnified);
  EXPECT_EQ(scene.ended, 0);
  scene.messageFinished = true;
  StepResidenceTurnController(c);
  EXPECT_EQ(scene.ended, kResidenceLeave);
  EXPECT_EQ(c->realmUnified, 1);
}

TEST_F(ResidenceTurnTest, TheUnifyingInfluenceDecidesTheOutcomeAndItsRulerIsRecorded) {
  // The player (officer 10) serves influence 3, ruled by 10; influence 7
  // is ruled by 30. Officer 20 of influence 3 or officer 30 holds every
  // land.
  Serve(20, 3);
  Serve(30, 7);
  GetInfluenceRecord(GetInfluenceTable(), 3)->leader = 10;
  GetInfluenceRecord(GetInfluenceTable(), 7)->leader = 30;
  rules.recordUnification = [](int32_t month, int32_t ruler) {
    g_log.calls.push_back("unified " + std::to_string(month) + " " + std::to_string(ruler));
  };
  InstallResidenceTurnRules(&rules);
  // The holder's influence decides, not the holder. Officer 20 holds all lands in the first row,
  // yet the ruler on record is 10, because 20 serves influence 3. In the second row 30 is both
  // holder and ruler, and the player's game is lost.
  struct Case {
    int32_t holder;
    int32_t outcome;
    const char* recorded;
  } cases[] = {{20, kTurnRealmUnified, "unified 40 10"}, {30, kTurnRealmLost, "unified 40 30"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.holder);
    for (int32_t land = 0; land < 24; ++land) SetLandHolder(land, k.holder);
    Calendar()->monthCount = 40;
    g_log.calls.clear();
    scene.messages.clear();
    c->turnEnd = TurnEndState{};
    c->turnEnd.frame = &scene;
    c->turnEnd.subStep = 10;
    EXPECT_TRUE(TurnEndStep(c));
    EXPECT_EQ(c->turnEnd.outcome, k.outcome);
    EXPECT_EQ(scene.messages.size(), 1u) << "the unification is announced";
    EXPECT_EQ(g_log.calls, std::vector<std::string>{k.recorded});
  }
}

TEST_F(ResidenceTurnTest, ABattleOfTheTurnEventLeavesTheFrameWithExitCodeZero) {
  // Starts the event directly on the controller's runner, so the test does not depend on the rule
  // that chooses a turn event.
  StartStrategyEvent(&c->runner, &BattleScript(), &AcceptingBattleCheck(), 0, 0);
  c->state = c->previousState = kTurnEvent;
  StepResidenceTurnController(c);
  EXPECT_EQ(c->exitCode, kExitEventScene);
  EXPECT_EQ(scene.ended, kResidenceLeave);
}

// With outcome 2 the plan decides: months left lead to the player phase, none to the council. The
// "leave" outcome ends the frame and stays in the event state. The player's scene is set up again
// once in all four cases.
TEST_F(ResidenceTurnTest, TheTurnEventsOutcomeChoosesWhatFollowsItsEnd) {
  rules.buildPlayerResultSlots = [](int32_t flag) { g_log.calls.push_back("slots " + std::to_string(flag)); };
  struct Case {
    int32_t outcome;
    int32_t plan;  // the strategic plan's months left; 0 makes the council due
    int32_t state;
    int32_t ended;
  } cases[] = {
      {kEventOutcomeNone, 0, kTurnComputerPhase, 0},
      {kEventOutcomeLeave, 0, kTurnEvent, kResidenceLeave},
      {2, 5, kTurnPlayerPhase, 0},
      {2, 0, kTurnCouncil, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.outcome * 10 + k.plan);
    g_log.calls.clear();
    scene.ended = 0;
    Player()->resources.count = k.plan;
    c->state = c->previousState = kTurnEvent;
    // A value other than 0, so the check below shows that the sub-step is really reset.
    c->subStep = 3;
    c->runner.running = 0;  // the event has just ended
    c->runner.outcome = k.outcome;
    StepResidenceTurnController(c);
    EXPECT_EQ(c->state, k.state);
    EXPECT_EQ(c->subStep, 0);
    EXPECT_EQ(scene.ended, k.ended);
    EXPECT_EQ(c->exitCode, kExitNone) << "only a battle sets the exit code";
    EXPECT_EQ(g_log.calls, std::vector<std::string>{"slots 0"});
  }
}

TEST_F(ResidenceTurnTest, TheTurnEventWaitsWhileTheFrameLeavesForTheResidence) {
  StartStrategyEvent(&c->runner, &BattleScript(), &AcceptingBattleCheck(), 0, 0);
  c->state = c->previousState = kTurnEvent;
  // The procedure itself, without the controller's step, which spends exit
  // code 1 when a frame starts.
  c->exitCode = kExitResidence;
  for (int32_t i = 0; i < 5; ++i) TurnEventStep(c);
  EXPECT_EQ(c->runner.phase, kEventPhaseBegin) << "the event did not move";
  EXPECT_EQ(scene.ended, 0);
  c->exitCode = kExitNone;
  TurnEventStep(c);
  EXPECT_EQ(c->exitCode, kExitEventScene);
  EXPECT_EQ(scene.ended, kResidenceLeave);
}

TEST_F(ResidenceTurnTest, ABattleOfACommandsEventLeavesTheFrameAndTheEventEndsInTheNextOne) {
  // The player phase waits for an event at two places. An event at sub-step 6 goes on to 10 once
  // it has ended, one at 9 goes on to 15.
  struct Case {
    int32_t subStep;
    int32_t next;
  } cases[] = {{6, 10}, {9, 15}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.subStep);
    scene.ended = 0;
    c->exitCode = kExitNone;
    c->state = c->previousState = kTurnPlayerPhase;
    c->playerPhaseStarted = 1;
    c->subStep = k.subStep;
    StartStrategyEvent(&c->runner, &BattleScript(), &AcceptingBattleCheck(), 0, 0);
    StepResidenceTurnController(c);
    EXPECT_EQ(c->exitCode, kExitEventScene);
    EXPECT_EQ(scene.ended, kResidenceLeave);
    EXPECT_EQ(c->subStep, k.subStep) << "the phase waits for the event";
    // The next frame after the battle: the event ends and the phase goes on.
    c->exitCode = kExitNone;
    scene.ended = 0;
    StepResidenceTurnController(c);
    EXPECT_EQ(c->subStep, k.next);
    EXPECT_EQ(c->runner.running, 0);
    EXPECT_EQ(scene.ended, 0);
  }
}

TEST_F(ResidenceTurnTest, ATurnEndWhoseEventLeftForABattleGoesOnInTheNextFrame) {
  // The title event of the turn end enters a battle: the frame ends.
  rules.holdsLifeTitle86 = [] { return true; };
  rules.startStrategyEvent = [](StrategyEventRunner* runner, int32_t id) {
    StartStrategyEvent(runner, &BattleScript(), &AcceptingBattleCheck(), id, 1000);
  };
  c->state = c->previousState = kTurnPlayerPhase;
  c->playerPhaseStarted = 1;
  // From sub-step 17 the player phase hands over to the turn end, so the title event below is
  // reached within a few steps.
  c->subStep = 17;
  for (int32_t i = 0; i < 10 && scene.ended == 0; ++i) StepResidenceTurnController(c);
  ASSERT_EQ(scene.ended, kResidenceLeave);
  ASSERT_EQ(c->exitCode, kExitEventScene);
  // The turn end stays at sub-step 4, waiting for the event that left for the battle. This state
  // has to survive the change of frame.
  ASSERT_EQ(c->turnEnd.subStep, 4);
  // The frame's shutdown clears the pointers; the next frame (after the
  // event scene, without the resume byte) brings its own scene.
  c->windows = ResidenceWindows{};
  c->turnEnd.frame = nullptr;
  FakeScene next;
  c->windows.frame = &next;
  c->exitCode = kExitNone;
  // Reaching the turn start shows that the turn end took up the new scene and finished. The new
  // scene not being ended shows that the event did not enter its battle again.
  EXPECT_GT(StepUntil(kTurnStart, 50), 0);
  EXPECT_EQ(scene.ended, kResidenceLeave);
  EXPECT_EQ(next.ended, 0);
}

TEST_F(ResidenceTurnTest, ChangingInfluenceResetsThePlanOnce) {
  Player()->resources.count = 7;
  // A state that does nothing but wait for its message, which is held open here, so the three
  // steps test just the check that runs before the state's own work.
  c->state = c->previousState = kTurnRealmLost;
  scene.messageFinished = false;
  StepResidenceTurnController(c);
  // The first step merely notes the influence. The plan is cleared on a later step that finds a
  // different one, and the new value is noted too, so the 9 set below is left alone.
  EXPECT_EQ(c->lastInfluence, 3);
  EXPECT_EQ(Player()->resources.count, 7);
  SetOfficerInfluence(10, 5);
  StepResidenceTurnController(c);
  EXPECT_EQ(Player()->resources.count, 0);
  Player()->resources.count = 9;
  StepResidenceTurnController(c);
  EXPECT_EQ(Player()->resources.count, 9);
}

TEST_F(ResidenceTurnTest, ASceneOnTheActiveSetWithTheSameLookIsAppliedAtOnce) {
  int32_t actors[kSceneActorWords];
  // Leaves all actor slots unfilled with -1; this test is about the stage change, not about who
  // stands on it.
  for (int32_t& a : actors) a = -1;
  StartEventWithActorSlots(c, actors, 12, 0, 0);
  EXPECT_EQ(scene.applied, 1);
  EXPECT_TRUE(scene.fades.empty());
  EXPECT_EQ(c->eventScene, 12);
  // Another set: fade out, switch, 16 ticks, place, 16 ticks, fade in.
  StartEventWithActorSlots(c, actors, 13, 2, 0);
  EXPECT_EQ(scene.fades, std::vector<int32_t>{1});
  EXPECT_FALSE(scene.shown);
  int32_t steps = 0;
  while (StepSceneRequest(c)) ++steps;
  // Counts the steps that still had work to do, 34 at one tick a step: one for the switch, 16 for
  // each wait and one to finish. The last call, which returns false, is not counted.
  EXPECT_EQ(steps, 1 + 16 + 16 + 1);
  EXPECT_EQ(scene.applied, 2);
  EXPECT_EQ(scene.fades, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(scene.activeSet, 2);
  EXPECT_TRUE(scene.shown);
  // Without a current frame at the second wait's end no fade-in starts;
  // the change still runs to its end.
  scene.fades.clear();
  StartEventWithActorSlots(c, actors, 14, 1, 0);
  // Covers the switch and the first wait, so the current frame disappears during the second one.
  for (int32_t i = 0; i < 1 + 16; ++i) ASSERT_TRUE(StepSceneRequest(c));
  scene.currentFrame = false;
  while (StepSceneRequest(c)) {
  }
  // Holds the fade out alone; a fade in would have added a 0.
  EXPECT_EQ(scene.fades, std::vector<int32_t>{1});
  EXPECT_EQ(scene.applied, 3);
  EXPECT_EQ(c->sceneRequest.state, -1);
}

TEST_F(ResidenceTurnTest, OnlyAnIdleRequestStartsAStageChange) {
  // Idle means exactly -1 or 0. A value such as -2 or 7 does not start a change either, so the
  // test is not simply for "below 1".
  const struct {
    int32_t state;
    bool starts;
  } cases[] = {{-1, true}, {0, true}, {1, false}, {4, false}, {-2, false}, {7, false}};
  for (const auto& k : cases) {
    ResidenceSceneRequest request;
    request.state = k.state;
    // A marker value: it becomes 0 when the change starts and must stay 9 when it is refused,
    // which shows that a refused call leaves the request untouched.
    request.ticks = 9;
    FakeScene frame;
    EXPECT_EQ(StartStageChange(&request, &frame, 2, 5), k.starts) << k.state;
    EXPECT_EQ(request.state, k.starts ? 1 : k.state) << k.state;
    EXPECT_EQ(request.ticks, k.starts ? 0 : 9) << k.state;
    EXPECT_EQ(request.stageSet, k.starts ? 2 : 0) << k.state;
    EXPECT_EQ(request.look, k.starts ? 5 : 0) << k.state;
    EXPECT_EQ(frame.shown, !k.starts) << k.state;
    EXPECT_EQ(frame.fades, k.starts ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << k.state;
  }
  // Without a frame the request starts all the same, and its step drops it.
  ResidenceSceneRequest request;
  EXPECT_TRUE(StartStageChange(&request, nullptr, 1, 3));
  EXPECT_EQ(request.state, 1);
  EXPECT_FALSE(StartStageChange(nullptr, nullptr, 1, 3));
}

TEST_F(ResidenceTurnTest, TheTurnStartRunsTheInstalledMonthEndStepsInOrderAndKeepsTheOtherRules) {
  InstallMonthEndSteps();
  // The installed table is no longer the fixture's own. `rules` still holds the recording
  // callbacks, so comparing the two shows which members were replaced and which were taken over.
  const ResidenceTurnRules& installed = GetResidenceTurnRules();
  const struct {
    const char* name;
    void (*member)();
    void (*rule)();
  } steps[] = {
      {"edit officers", installed.enterEditOfficers, &EnterPendingEditOfficers},
      {"received influence", installed.enterNewOfficers, &InsertReceivedInfluence},
      {"advance", installed.advanceRealmMonth, &AdvanceMonthCounter},
      {"dissolve", installed.dissolveVagabondGroups, &DissolveWeakInfluences},
      {"value", installed.monthValueStep, &FreeOfficersJoinInfluences},
      {"land counters", installed.tickLandCounters, &DecayLandDevelopment},
      {"officer list", installed.monthOfficerListStep, &ReplenishFreeOfficers},
      {"officer counter", installed.monthOfficerCounterStep, &GrowOfficerMerit},
      {"partner", installed.monthPartnerStep, &RecordDepartedCompanions},
  };
  for (const auto& step : steps) EXPECT_EQ(step.member, step.rule) << step.name;
  EXPECT_EQ(installed.influenceTurnStartStep, &RefillSmallInfluence);
  // These steps can only be compared with what they replaced, so the checks show that they
  // changed; the realm set up below shows some of them at work.
  EXPECT_NE(installed.monthMeritStep, rules.monthMeritStep) << "the appointments";
  EXPECT_EQ(installed.hasPushedCommand, rules.hasPushedCommand) << "the rules it does not own stay";
  EXPECT_NE(installed.closeMonthStatistics, rules.closeMonthStatistics) << "the purses' settlement";
  EXPECT_NE(installed.runComputerMonth, rules.runComputerMonth) << "the computer influences' month";
  EXPECT_NE(installed.resetMonthStatistics, rules.resetMonthStatistics) << "the month record reset";
  EXPECT_NE(installed.buildMonthStatistics, rules.buildMonthStatistics) << "the month record rebuilt";

  // A band of one (officer 20 of influence 4) and land 2 developed to 3.
  Serve(20, 4);
  SetOfficerPosition(20, 7);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 4), 20);
  SetLandTrailingByte(GetLandRecord(2), 3);
  SetLandHolder(5, 10);  // the player's influence holds a land
  GetLandRecord(5)->adjustment = -20;  // in unrest
  // Influence 6: ruler 30 and officer 31 with post 2 vacant; rows 34..38
  // are 0 here, so any merit will do. The record left from last month
  // says post 2 is held and lists nobody: only a record rebuilt from the
  // realm at the turn start lets officer 31 be appointed.
  Serve(30, 6);
  SetOfficerPosition(30, 1);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 6), 30);
  Serve(31, 6);
  SetOfficerPosition(31, 5);
  MonthStatisticsRecord* statistics = GetMonthStatisticsRecord();
  InfluenceMeritList& block = statistics->influences[6];
  block.headOfficer = 30;
  block.position2Holder = 99;
  block.count = 0;
  // Starts at the pause, so the steps run once and the month goes from 1 to 2.
  c->turnStart.subStep = 2;
  bool done = false;
  for (int32_t i = 0; i < 400 && !done; ++i) done = TurnStartStep(c);
  ASSERT_TRUE(done);
  EXPECT_EQ(GetMonthCounter(), 2);
  // The fixture gave the plan 5 months.
  EXPECT_EQ(GetResourceCount(Player()), 4) << "the plan counted down";
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(4))) << "the band was dissolved";
  // The development of 3 has decayed by one.
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(2)), 2);
  // The summary ran after the month advanced: in month 2 the player's month
  // without land loss counts, where the first month would have reset it.
  EXPECT_EQ(GetStatisticsLimited(Player(), 2), 1);
  EXPECT_EQ(GetLifeTitleContext()->words[7], 1u) << "the life titles' summary counts the land in unrest";
  ClearLifeTitleContext(GetLifeTitleContext());
  EXPECT_EQ(GetOfficerPosition(31), 2) << "the month's appointments ran";
  EXPECT_EQ(block.position2Holder, 31);
  EXPECT_EQ(c->turnStart.position, 5) << "the player's position after them";
  // The recording versions of the month's steps write to this log, so its being empty shows that
  // the installed steps ran in their place and not beside them.
  EXPECT_TRUE(g_log.calls.empty());
  ClearMonthStatistics(statistics);
}

}  // namespace
