/*
 * Drives the council through CouncilStep and checks which parts open, which scenes are requested
 * and what ends up in the realm's records. Doubles stand in for the scene, the windows and the
 * residence rules: the rules take their answers from g_log and write back what they were asked,
 * while the scene and the parts keep their own records. RunCouncil plays the player and answers an
 * open part at once. StepUntilTheFrameEnds stops where an event's battle takes over, so that a
 * test can resume with a fresh window and only the council record carries the progress across. The
 * invasion fixture adds a small map on top, and some tests call a single council function
 * directly.
 */
#include "game/realm/residence/council_sequence.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/battle/war_council_ctrl_window.h"
#include "game/realm/events/council_record.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/objection_ctrl_window.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/residence/battle_event_script.h"
#include "tests/support/scoped_services.h"

namespace council_sequence_test {

// Goes into parameter row 149 as 12 * 1000. The rule is strict: a refusal in month 40 still blocks
// the offer in month 52 and frees it in month 53.
constexpr int32_t kPromotionIntervalMonths = 12;

// The residence scene: ready, its stage set and look always those the
// scene table names, so every scene request applies at once.
class CouncilScene : public IResidenceScene {
 public:
  bool IsSceneReady() override { return true; }
  int32_t GetSceneStateWord() override { return 0; }
  void SetSceneShown(bool) override {}
  // Zero means the frame has not ended, so loops that wait for an end compare against it.
  void EndFrame(int32_t code) override { ended = code; }
  // The callback is ignored. Clearing messageFinished holds the council at its message until
  // RunCouncil sets the flag again.
  void OpenMessage(const char*, float, void*, void (*)(void*)) override {
    ++messages;
    messageFinished = false;
  }
  bool IsMessageFinished() override { return messageFinished; }
  bool CanChangeScene() override { return true; }
  int32_t GetActiveStageSet() override { return 0; }
  int32_t GetMainOfficerLook() override { return 0; }
  void SetActiveStageSet(int32_t, bool) override {}
  void StartFade(bool, float) override {}
  // Only the scene number is kept, in order of request, which is what the tests compare.
  void ApplySceneRequest(const ResidenceSceneRequest& request) override { scenes.push_back(request.scene); }
  bool IsTutorialQueueEmpty() override { return true; }

  int32_t ended = 0;
  int32_t messages = 0;
  bool messageFinished = true;
  std::vector<int32_t> scenes;
};

// Stands in for the evaluation and level-up windows. It never closes itself; the test calls
// ChildClosed in its place.
class PartWindow : public CDominyWindowBase {
 public:
  void OnActivate() override { ++opens; }
  int32_t opens = 0;
};

// Stands in for the parts that end by an accept listener. Opening it only records the call, so the
// council stays held until the test calls that listener.
class PartControl : public CCtrlWindow {
 public:
  void Open(int32_t open, int32_t, int32_t) override { opens.push_back(open); }
  std::vector<int32_t> opens;
};

// The rule doubles capture nothing, so both what they answer and what they were told live here. It
// is a global and outlives a test, hence the fresh Log in SetUp and at the start of table cases.
struct Log {
  std::vector<int32_t> events;
  int32_t promotionCalls = 0;
  int32_t promotionCode = 10;
  int32_t promotionKind = -1;
  bool achieved[3] = {};
  int32_t levels = 0;
  bool merit = false;
  bool meritToldRefused = false;
  int32_t objections = 0;
  // Here and in planned, -1 means the rule was never asked, which differs from being asked for
  // influence 0.
  int32_t queueInfluence = -1;
  int32_t planned = -1;
  // The event a started event turns into: none, or a battle.
  bool startsBattle = false;
};
Log g_log;

using residence_test::AcceptingBattleCheck;
using residence_test::BattleScript;

// Builds the default rules. A test changes an answer through g_log, or replaces a whole rule by
// assigning to the fixture's rules member.
ResidenceTurnRules CouncilRules() {
  ResidenceTurnRules r;
  // Without startsBattle the event is only noted and the runner stays idle, so the council moves
  // on as if the event had finished at once.
  r.startStrategyEvent = [](StrategyEventRunner* runner, int32_t id) {
    g_log.events.push_back(id);
    if (g_log.startsBattle) StartStrategyEvent(runner, &BattleScript(), &AcceptingBattleCheck(), id, 1000);
  };
  // Goals 0, 1 and 2 cost 100, 200 and 300, so the gold left in the purse shows exactly which
  // goals were paid.
  r.evaluateGoal = [](int32_t goal, int32_t* cost, int32_t* fundA, int32_t* fundB) {
    *cost = 100 * (goal + 1);
    *fundA = 10;
    *fundB = 20;
    return g_log.achieved[goal];
  };
  r.playerLevelUp = [] { return g_log.levels; };
  // Officer 77 is named whatever the kind, so a 77 found later in an event slot can be traced back
  // to this answer.
  r.decidePromotion = [](int32_t* kind, int32_t* officer) {
    ++g_log.promotionCalls;
    *kind = g_log.promotionKind;
    *officer = 77;
    return g_log.promotionCode;
  };
  r.checkCouncilMerit = [](bool refused, int32_t*) {
    g_log.meritToldRefused = refused;
    return g_log.merit;
  };
  r.councilQueueStep = [](int32_t influence, const int32_t*) { g_log.queueInfluence = influence; };
  // Returning 0 targets makes the plan come to nothing; planned still shows that the rule was
  // consulted, and for which influence.
  r.listInvasionTargets = [](int32_t influence, int32_t*, int32_t*) {
    g_log.planned = influence;
    return 0;
  };
  r.countObjection = [] { ++g_log.objections; };
  r.resolveSceneActors = [](int32_t, int32_t*, int32_t*, int32_t*) { return true; };
  return r;
}

class CouncilTest : public realm_world::RealmParamWorld {
 protected:
  static constexpr int32_t kPlayer = 10;
  static constexpr int32_t kLord = 11;
  static constexpr int32_t kInfluence = 3;

  // The base world must exist before Start and the record setters below touch it. The defaults
  // leave a council that is due, has no goal waiting, and belongs to a player in position 5 under
  // the influence's ruler.
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{149, kPromotionIntervalMonths * 1000}});
    g_log = Log{};
    rules = CouncilRules();
    // The rules are installed by address: tests assign to members of rules afterwards and rely on
    // the council seeing the change. TearDown therefore uninstalls them before the fixture goes
    // away.
    InstallResidenceTurnRules(&rules);
    // At this rate one step counts one tick of the pause. The pause test changes it, so TearDown
    // sets it back.
    SetFrameRate(1);
    ASSERT_TRUE(CreateResidenceTurnController());
    c = GetResidenceTurnController();
    c->windows.frame = &scene;
    // Month 40 is the base of the month sums in the promotion and invasion tests.
    GetRealmCalendarBlock()->monthCount = 40;
    Serve(kPlayer, kInfluence);
    Serve(kLord, kInfluence);
    SetPlayerOfficer(kPlayer);
    GetInfluenceTable()->records[kInfluence].leader = kLord;
    SetPosition(5, kLord);
    // A council is due only while this count is 0; with 3 left, CouncilStep finishes at once.
    GetRealmPlayerRecord()->resources.count = 0;
    // A choice of -1 means no goal is waiting, so the evaluation part is skipped until a test sets
    // one.
    for (int32_t i = 0; i < 3; ++i) SetResourceChoice(GetRealmPlayerRecord(), i, -1);
    council.AttachWindowPart(kCouncilPartEvaluation, &evaluation);
    council.AttachWindowPart(kCouncilPartLevelUp, &levelUp);
    // The control parts are numbered on from the promotion part, so subtracting it gives the index
    // in controls. RunCouncil uses the same offset to answer them.
    for (int32_t part = kCouncilPartPromotion; part <= kCouncilPartPoliticalTarget; ++part) {
      council.AttachControlPart(part, &controls[part - kCouncilPartPromotion]);
    }
    council.SetUp();
    c->windows.council = &council;
    ResetCouncilSequence(&council);
    // ResetCouncilSequence keeps this answer on purpose, so it has to be cleared by hand or it
    // would carry over from an earlier test.
    GetCouncilRecord()->promotionAccepted = 0;
  }
  void TearDown() override {
    DeleteResidenceTurnController();
    // One test creates an event context of its own; releasing it here keeps it out of the next
    // test.
    ReleaseStrategyEventContext();
    InstallResidenceTurnRules(nullptr);
    SetFrameRate(1);
    RealmParamWorld::TearDown();
  }

  // A goal waits for its evaluation: the council runs its first part.
  static void PendGoal() { SetResourceChoice(GetRealmPlayerRecord(), 0, 1); }
  // A plain officer's council with a goal to evaluate, whose promotion
  // rule answers `code` and `kind`.
  static void OfferPromotion(int32_t code, int32_t kind) {
    // The pending goal matters as much as the position: without one the council never asks the
    // promotion rule.
    SetPosition(5, kLord);
    PendGoal();
    g_log.promotionCode = code;
    g_log.promotionKind = kind;
  }

  static void SetPosition(int32_t position, int32_t lord) {
    SetOfficerPosition(kPlayer, position);
    // The link names the officer's lord. Whether it equals the influence's leader decides which
    // scenes a plain officer sees.
    GetRealmOfficer(kPlayer)->live.link = static_cast<int16_t>(lord);
  }

  // Steps the council, answering each part as its window would, until it
  // is finished; the parts in the order they opened.
  std::vector<int32_t> RunCouncil(int32_t limit = 2000) {
    std::vector<int32_t> parts;
    // The limit turns a council that never finishes into a failed comparison instead of a hang. It
    // leaves ample room for the 180 steps of the pause.
    for (int32_t i = 0; i < limit; ++i) {
      if (CouncilStep(c, &council)) {
        finished = true;
        return parts;
      }
      const int32_t open = council.openChild;
      // Steps without an open part are those spent on pauses and scene changes, and need no
      // answer.
      if (open == kCouncilNoPart) continue;
      // Each part is answered in the same pass, so it is closed by the next step and listed once.
      parts.push_back(open);
      // The two objection answers are scene messages, not windows, so they end through the scene's
      // flag.
      if (open == kCouncilPartObjectionHeard || open == kCouncilPartObjectionRefused) {
        scene.messageFinished = true;
      } else if (open < kCouncilWindowParts) {
        CWarCouncilCtrlWindow::ChildClosed(&council);
      } else {
        // The outcome must be in place before the listener runs, because the council reads it once
        // the part is accepted.
        if (open == kCouncilPartObjection) council.objection = objection;
        controls[open - kCouncilPartPromotion].acceptListener.Call();
      }
    }
    return parts;
  }

  // Steps `window` as its frame would, closing the evaluation, until an
  // event's battle ends the frame.
  void StepUntilTheFrameEnds(CWarCouncilCtrlWindow* window) {
    // Both values may still hold the result of an earlier frame; without clearing them a second
    // call would stop before its first step.
    scene.ended = 0;
    c->exitCode = kExitNone;
    for (int32_t i = 0; i < 20 && scene.ended == 0; ++i) {
      (void)CouncilStep(c, window);
      // OfferPromotion leaves a goal pending, so the evaluation opens first and must be closed
      // before the promotion event can start.
      if (window->openChild == kCouncilPartEvaluation) CWarCouncilCtrlWindow::ChildClosed(window);
    }
  }

  ResidenceTurnRules rules;
  ResidenceTurnController* c = nullptr;
  CouncilScene scene;
  CWarCouncilCtrlWindow council;
  PartWindow evaluation;
  PartWindow levelUp;
  PartControl controls[5];
  // The answer RunCouncil hands over when the objection part opens. Left at its default, no
  // objection is raised and no message follows.
  CouncilObjectionOutcome objection;
  bool finished = false;
};

TEST_F(CouncilTest, WithoutAPendingGoalTheCouncilGoesByThePlayersPosition) {
  // Who takes part, in which order, and the scenes between: rulers set the
  // plan, the marshal, strategist and prefect hear the invasion and may
  // object, plain officers hear the invader policy; all choose targets.
  struct Case {
    int32_t position;
    bool underRuler;
    std::vector<int32_t> parts;
    std::vector<int32_t> scenes;
    int32_t term;
  };
  const Case cases[] = {
      {1, false, {kCouncilPartStrategicPlan, kCouncilPartPoliticalTarget}, {238, 254, 246, 233, 249}, 6},
      {3, false, {kCouncilPartObjection, kCouncilPartPoliticalTarget}, {237, 255, 245, 232, 248}, 0},
      {5, true, {kCouncilPartInvaderPolicy, kCouncilPartPoliticalTarget}, {236, 253, 244, 231, 247}, 0},
      {5, false, {kCouncilPartInvaderPolicy, kCouncilPartPoliticalTarget}, {235, 252, 243, 230}, 0},
      {6, false, {kCouncilPartInvaderPolicy, kCouncilPartPoliticalTarget}, {234, 251, 242, 229}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.position);
    g_log = Log{};
    scene.scenes.clear();
    ResetCouncilSequence(&council);
    // The ruler's case leaves a term of 6, which would make the following case's council end at
    // once.
    GetRealmPlayerRecord()->resources.count = 0;
    // Officer 12 is neither the player nor his lord, so the player's link no longer points at the
    // ruler.
    GetInfluenceTable()->records[kInfluence].leader = k.underRuler ? kLord : 12;
    SetPosition(k.position, kLord);
    EXPECT_EQ(RunCouncil(), k.parts);
    EXPECT_TRUE(finished);
    EXPECT_EQ(scene.scenes, k.scenes);
    EXPECT_EQ(GetResourceCount(GetRealmPlayerRecord()), k.term);
    EXPECT_EQ(g_log.promotionCalls, 0);
    EXPECT_TRUE(g_log.events.empty());
    EXPECT_EQ(evaluation.opens + levelUp.opens, 0);
    EXPECT_EQ(g_log.queueInfluence, kInfluence);
    EXPECT_EQ(g_log.planned, k.position >= 2 ? kInfluence : -1) << "the planning rule is asked for subordinates";
  }
}

// Goals 0 and 2 are achieved and goal 1 is not, so each total shows whether the middle goal was
// wrongly counted.
TEST_F(CouncilTest, AchievedGoalsArePaidAndRewardedBeforeTheLevelUp) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  SetPosition(5, kLord);
  SetResourceChoice(player, 0, 4);
  SetResourceChoice(player, 2, 9);
  // Merit sums the values of the achieved goals only: 30 + 45 = 75. The 500 of goal 1 would stand
  // out if it were added.
  SetResourceValueA(player, 0, 30);
  SetResourceValueA(player, 1, 500);
  SetResourceValueA(player, 2, 45);
  g_log.achieved[0] = true;
  g_log.achieved[2] = true;
  g_log.levels = 2;
  OfficerRecord* officer = GetRealmOfficer(kPlayer);
  officer->live.total = 1000;
  // Adding 75 would give 1,000,065, so the counter stops at 999,999, while total has room and goes
  // from 1000 to 1075.
  officer->live.counterA = 999990;
  CounterBlock* purse = GetPlayerPurse();
  ASSERT_NE(purse, nullptr);
  *purse = CounterBlock{1000, 999995, 50};

  const std::vector<int32_t> parts = RunCouncil();
  ASSERT_GE(parts.size(), 2u);
  EXPECT_EQ(parts[0], kCouncilPartEvaluation);
  EXPECT_EQ(parts[1], kCouncilPartLevelUp);
  EXPECT_EQ(council.levelUpOfficer, kPlayer);
  const CouncilRecord* record = GetCouncilRecord();
  EXPECT_EQ(record->experience, 10);  // the promotion rule's code overwrote it
  EXPECT_EQ(record->goalMerit, 75);
  EXPECT_EQ(record->goalAchieved[0], 1);
  EXPECT_EQ(record->goalAchieved[1], 0);
  EXPECT_EQ(record->goalAchieved[2], 1);
  EXPECT_EQ(record->levelsGained, 2);
  EXPECT_EQ(officer->live.total, 1075u);
  EXPECT_EQ(officer->live.counterA, 999999u);
  // Costs 100 and 300 from the gold; the funds clamped to 999,999.
  EXPECT_EQ(purse->counter0, 600);
  // Two goals bring 2 x 10 here, and 999995 + 20 passes the cap. The other fund gets 2 x 20, so 50
  // becomes 90.
  EXPECT_EQ(purse->counter1, 999999);
  EXPECT_EQ(purse->counter2, 90);
}

TEST_F(CouncilTest, ARefusedPromotionIsOfferedAgainOnlyAfterTheInterval) {
  // The event double never sets promotionAccepted, so the offer counts as refused.
  OfferPromotion(3, 3);
  RunCouncil();
  EXPECT_EQ(g_log.events, std::vector<int32_t>{410});  // kinds 2..5: events 409..412
  EXPECT_TRUE(g_log.meritToldRefused);
  // The month of refusal is kept per kind at index kind - 1: kind 3 writes word 2, and the word
  // now holds month 40.
  EXPECT_EQ(GetSmallValue(GetRealmPlayerRecord(), 2), 40);

  struct Case {
    int32_t month;
    bool open;
  };
  // Months 52 and 53 lie 12 and 13 after the refusal. The offer needs more than 12, so only the
  // second is open.
  for (const Case& k : {Case{40 + kPromotionIntervalMonths, false}, Case{41 + kPromotionIntervalMonths, true}}) {
    GetRealmCalendarBlock()->monthCount = k.month;
    EXPECT_EQ(IsPromotionOfferOpen(3), k.open) << k.month;
    EXPECT_TRUE(IsPromotionOfferOpen(2)) << "another kind's word is still 0";
  }
  // Kinds run from 1 to 5; the values on either side are never open.
  for (const int32_t kind : {0, 6}) EXPECT_FALSE(IsPromotionOfferOpen(kind));
}

TEST_F(CouncilTest, AnAcceptedRulersPromotionStartsItsFollowUpEvent) {
  OfferPromotion(0, 1);
  g_log.merit = true;
  // The promotion event runs at once here; its answer is the accepted byte.
  GetCouncilRecord()->promotionAccepted = 0;
  // The event's actions read its slots from the realm's event context,
  // which a start resets as it does the runner's.
  ASSERT_TRUE(CreateStrategyEventContext(StrategyEventTables{}));
  rules.startStrategyEvent = [](StrategyEventRunner* runner, int32_t id) {
    g_log.events.push_back(id);
    // Only the promotion event answers. The follow-up, 385, must not be what makes the promotion
    // count as accepted.
    if (id == 408) GetCouncilRecord()->promotionAccepted = 1;
    // Every start spoils a slot in both places, as a real start's reset would. The expected values
    // survive only if the council fills the slots after starting the event.
    runner->state.officerSlots[0] = -9;
    GetStrategyEventContext()->state.officerSlots[0] = -9;
  };
  const std::vector<int32_t> parts = RunCouncil();
  EXPECT_EQ(g_log.events, (std::vector<int32_t>{408, 385}));
  // The player stands in slots 0 and 3 and the promoted officer in slot 1; both copies of the
  // slots must agree.
  const int32_t expected[] = {kPlayer, 77, -1, kPlayer, -1, 0, 0, 0};
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(c->runner.state.officerSlots[i], expected[i]) << i;
    EXPECT_EQ(GetStrategyEventContext()->state.officerSlots[i], expected[i]) << i;
  }
  EXPECT_EQ(GetSmallValue(GetRealmPlayerRecord(), 0), 0) << "an accepted promotion keeps no month";
  EXPECT_FALSE(g_log.meritToldRefused);
  ASSERT_GE(parts.size(), 2u);
  EXPECT_EQ(parts[0], kCouncilPartEvaluation);
  EXPECT_EQ(parts[1], kCouncilPartPromotion);
}

// Chances of 100 and 0 settle the outcome whatever the random draw is, so no seed is needed.
TEST_F(CouncilTest, AnObjectionIsHeardOrRefusedByItsChance) {
  struct Case {
    int32_t chance;
    int32_t message;
    int32_t scene;
    int32_t plannedMonth;
    int32_t objections;
  };
  for (const Case& k : {Case{100, kCouncilPartObjectionHeard, 240, 999, 1},
                        Case{0, kCouncilPartObjectionRefused, 241, 12, 0}}) {
    SCOPED_TRACE(k.chance);
    g_log = Log{};
    scene.scenes.clear();
    ResetCouncilSequence(&council);
    GetRealmPlayerRecord()->resources.count = 0;
    // Month 12 is the planned invasion. A heard request to drop it writes 999, a refused one
    // leaves the 12.
    GetInfluenceTable()->records[kInfluence].state.counts[0] = 12;
    SetPosition(3, kLord);
    // The player asks for the invasion to be dropped.
    objection = CouncilObjectionOutcome{1, 1, 7, kLord, k.chance};
    const std::vector<int32_t> parts = RunCouncil();
    EXPECT_EQ(parts, (std::vector<int32_t>{kCouncilPartObjection, k.message, kCouncilPartPoliticalTarget}));
    ASSERT_GE(scene.scenes.size(), 5u);
    // The answer adds a scene between the third and fourth of the usual sequence, so it sits at
    // index 3, where 232 stands without an objection.
    EXPECT_EQ(scene.scenes[3], k.scene);
    EXPECT_EQ(GetInfluenceTable()->records[kInfluence].state.counts[0], k.plannedMonth);
    EXPECT_EQ(g_log.objections, k.objections);
  }
}

// The map of the invasion tests: the player's influence holds lands 0 and
// 1, influence 5 holds 2 and 3; 2 lies beside 0, 3 beside 0 and 1.
class CouncilInvasionTest : public CouncilTest {
 protected:
  // Gives land 2 two defenders and land 3 one, and makes the lord both ruler and prefect, so the
  // expected target and leader are fixed.
  void SetUp() override {
    CouncilTest::SetUp();
    ASSERT_NE(GetRealmTable2(), nullptr);
    // Link fills the first free slot, so neighbours left from the base world would change the
    // order or use up the slots.
    ClearMap();
    Link(2, 0);
    Link(3, 0);
    Link(3, 1);
    Serve(30, 5);
    Serve(31, 5);
    Serve(32, 5);
    for (const int32_t officer : {30, 31, 32}) SetOfficerPosition(officer, 5);
    SetLandHolder(0, kLord);
    SetLandHolder(1, kLord);
    SetLandHolder(2, 30);
    SetLandHolder(3, 31);
    // Two of influence 5 stand in land 2, one in land 3.
    SetOfficerLand(30, 2);
    SetOfficerLand(32, 2);
    SetOfficerLand(31, 3);
    InfluenceRecord& own = GetInfluenceTable()->records[kInfluence];
    own.second = -1;
    own.third = -1;
    // The relation is one term of the planned month: it adds 2 to the current month.
    own.relations[5].relation = 2;
    SetOfficerPosition(kLord, 4);
    rules.listInvasionTargets = [](int32_t, int32_t targets[40], int32_t scores[40]) {
      // Influences 5 and 6 share the top score of 30, and the plan is expected against 5, which is
      // listed first.
      const int32_t t[3] = {4, 5, 6};
      const int32_t v[3] = {10, 30, 30};
      for (int32_t i = 0; i < 3; ++i) {
        targets[i] = t[i];
        scores[i] = v[i];
      }
      return 3;
    };
  }
  // Enters the border on both sides, since each land keeps its own neighbour list. The order of
  // calls is the order within a list, and the tie test depends on it.
  static void Link(int32_t a, int32_t b) {
    auto add = [](int32_t land, int32_t other) {
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      for (int8_t& slot : side->five) {
        // Lands are 0 to 23, so any other value marks a free slot. With all slots taken, the new
        // neighbour is not entered.
        if (slot < 0 || slot > 23) {
          slot = static_cast<int8_t>(other);
          return;
        }
      }
    };
    add(a, b);
    add(b, a);
  }
  static void ClearMap() {
    for (int32_t land = 0; land < 24; ++land) {
      for (int8_t& slot : GetRealmTable2Record(GetRealmTable2(), land)->five) slot = -1;
    }
  }
};

TEST_F(CouncilInvasionTest, ThePlanAimsAtTheBestTargetsWeakestLandBesideTheInfluence) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The old value is there to prove that planning clears it to 0.
  SetResourceValueA(player, 1, 80);
  PlanCouncilInvasion(kInfluence);
  const InfluenceState& army = GetInfluenceTable()->records[kInfluence].state;
  EXPECT_EQ(army.landBytes[1], 3) << "influence 5's land with the fewest of its officers";
  EXPECT_EQ(army.stateOfficer, kLord) << "the ruler, who also holds both lands beside it";
  EXPECT_EQ(army.landBytes[0], 0) << "the prefect leads from the land he governs";
  EXPECT_EQ(army.counts[1], 0);
  // 40 + relation 2 + 0..3 + 1; the term runs three months past it.
  EXPECT_GE(army.counts[0], 43);
  EXPECT_LE(army.counts[0], 46);
  // The term follows the drawn month: an invasion in month 43 gives 43 - 40 + 3 = 6, one in month
  // 46 gives 9.
  EXPECT_EQ(GetResourceCount(player), army.counts[0] - 40 + 3);
  EXPECT_EQ(GetResourceValueA(player, 1), 0);
}

TEST_F(CouncilInvasionTest, OfEquallyWeakLandsTheFirstFoundAlongTheBorderIsAttacked) {
  // Land 0 names land 3 before land 2 among its neighbours, so the border
  // list finds 3 first although 2 comes first by number.
  ClearMap();
  // This order puts land 3 ahead of land 2 in land 0's list.
  Link(0, 3);
  Link(0, 2);
  SetOfficerLand(32, 10);  // one officer of influence 5 in each land
  PlanCouncilInvasion(kInfluence);
  EXPECT_EQ(GetInfluenceTable()->records[kInfluence].state.landBytes[1], 3);
}

TEST_F(CouncilInvasionTest, NoTargetPlansNothing) {
  rules.listInvasionTargets = [](int32_t, int32_t*, int32_t*) { return 0; };
  GetRealmPlayerRecord()->resources.count = 0;
  PlanCouncilInvasion(kInfluence);
  EXPECT_EQ(GetInfluenceTable()->records[kInfluence].state.counts[0], 0);
  EXPECT_EQ(GetRealmPlayerRecord()->resources.count, 0);
  // Nothing is asserted afterwards; the call with an influence past the last one, 39, only has to
  // return.
  PlanCouncilInvasion(40);
}

TEST_F(CouncilInvasionTest, AHeardObjectionRedirectsTheArmy) {
  InfluenceState& army = GetInfluenceTable()->records[kInfluence].state;
  // Redirecting the army must leave the planned month alone, so 50 is expected again below.
  army.counts[0] = 50;
  // A plain officer leads from the influence's land beside the new target.
  ApplyCouncilObjection(kInfluence, 2, kPlayer, false);
  EXPECT_EQ(army.stateOfficer, kPlayer);
  EXPECT_EQ(army.landBytes[1], 2);
  // Land 0 is the only land of the influence beside land 2, so the starting land is certain.
  EXPECT_EQ(army.landBytes[0], 0);
  EXPECT_EQ(army.counts[0], 50);
  // The prefect leads from the land he governs.
  ApplyCouncilObjection(kInfluence, 3, kLord, false);
  EXPECT_EQ(army.stateOfficer, kLord);
  EXPECT_EQ(army.landBytes[0], 0);
  // An officer or land out of range changes nothing but the count.
  ApplyCouncilObjection(kInfluence, 24, kPlayer, false);
  // Both rejected calls still reach the objection counter, which is why the total below is 4 and
  // not 2.
  ApplyCouncilObjection(kInfluence, 2, -1, false);
  EXPECT_EQ(army.stateOfficer, kLord);
  EXPECT_EQ(army.landBytes[1], 3);
  EXPECT_EQ(g_log.objections, 4);
}

TEST_F(CouncilTest, ThePauseCountsTicksSoThirtyFramesASecondHalveItsSteps) {
  struct Case {
    int32_t ticks;
    int32_t steps;
  };
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  // Static, because the lambda captures nothing. It is cleared since a static keeps its contents
  // if the test runs again in one process.
  static std::vector<int32_t> contexts;
  contexts.clear();
  realm->showTutorials = [](int32_t context) {
    contexts.push_back(context);
    return true;
  };
  // The pause lasts 180 ticks: at 1 tick a step that takes 180 steps, at 2 ticks it takes 90.
  for (const Case& k : {Case{1, 180}, Case{2, 90}}) {
    SetFrameRate(k.ticks);
    ResetCouncilSequence(&council);
    GetRealmPlayerRecord()->resources.count = 0;
    SetPosition(5, kLord);
    ASSERT_FALSE(CouncilStep(c, &council));  // the plan cleared, the pause begun
    ASSERT_EQ(council.pauseByte, 1);
    int32_t steps = 0;
    // The bound ends the loop should the pause never run out; the step count then fails the
    // comparison.
    while (council.pauseByte != 0 && steps < 1000) {
      (void)CouncilStep(c, &council);
      ++steps;
    }
    EXPECT_EQ(steps, k.steps) << k.ticks;
  }
  EXPECT_EQ(contexts, (std::vector<int32_t>{1, 1})) << "the council's tutorials with the pause";
}

TEST_F(CouncilTest, ABattleOfAnEventEndsTheFrameAndTheNextFrameResumesAtItsLabel) {
  OfferPromotion(0, 2);
  g_log.startsBattle = true;
  for (int32_t i = 0; i < 20 && scene.ended == 0; ++i) {
    (void)CouncilStep(c, &council);
    if (council.openChild == kCouncilPartEvaluation) CWarCouncilCtrlWindow::ChildClosed(&council);
  }
  EXPECT_EQ(scene.ended, kResidenceLeave);
  EXPECT_EQ(c->exitCode, kExitEventScene);
  // The label is kept in the council record, not in the window, because the window does not
  // outlive the frame.
  EXPECT_EQ(GetCouncilRecord()->savedLabel, kCouncilLabelPostAccepted);

  // The next residence frame has a council window of its own.
  CWarCouncilCtrlWindow next;
  // Only this part gets a control of its own; the invader policy is answered through the window's
  // built-in member.
  PartControl targets;
  next.AttachControlPart(kCouncilPartPoliticalTarget, &targets);
  next.SetUp();
  c->exitCode = kExitNone;
  // Were this left on, any event started after the resume would end the frame again.
  g_log.startsBattle = false;
  GetCouncilRecord()->promotionAccepted = 1;
  bool done = false;
  // 400 steps leave room for the 180-step pause that comes before the last parts.
  for (int32_t i = 0; i < 400 && !done; ++i) {
    done = CouncilStep(c, &next);
    if (next.openChild == kCouncilPartInvaderPolicy) next.invaderPolicy.acceptListener.Call();
    if (next.openChild == kCouncilPartPoliticalTarget) targets.acceptListener.Call();
  }
  EXPECT_TRUE(done);
  // A finished council clears its label, so the next council starts from the beginning.
  EXPECT_EQ(GetCouncilRecord()->savedLabel, 0);
  EXPECT_EQ(g_log.promotionCalls, 1) << "the council did not start over";
  ASSERT_FALSE(scene.scenes.empty());
  EXPECT_EQ(scene.scenes.front(), 7) << "the accepted post's scene";
}

TEST_F(CouncilTest, ARulersPromotionResumedAfterItsBattleNamesThePromotedOfficer) {
  // The promotion event enters a battle; the next frame's council window
  // is a new one, yet the follow-up event still names the promoted officer.
  OfferPromotion(0, 1);
  g_log.startsBattle = true;
  StepUntilTheFrameEnds(&council);
  ASSERT_EQ(GetCouncilRecord()->savedLabel, kCouncilLabelPromotionAccepted);

  CWarCouncilCtrlWindow next;
  next.SetUp();
  c->exitCode = kExitNone;
  g_log.startsBattle = false;
  GetCouncilRecord()->promotionAccepted = 1;
  // Stops as soon as the follow-up event is recorded, so the slots are read before later steps can
  // change them.
  for (int32_t i = 0; i < 20 && g_log.events.size() < 2; ++i) (void)CouncilStep(c, &next);
  ASSERT_EQ(g_log.events, (std::vector<int32_t>{408, 385}));
  EXPECT_EQ(c->runner.state.officerSlots[0], kPlayer);
  EXPECT_EQ(c->runner.state.officerSlots[1], 77) << "the officer the promotion rule named";
  // Had the rule been asked again after the battle, 77 could have come from the second answer and
  // not from the record.
  EXPECT_EQ(g_log.promotionCalls, 1);
}

TEST_F(CouncilTest, AnEventWithTwoBattlesResumesTheCouncilAtItsLabelAfterBoth) {
  // The promotion event fights twice: the second battle begins in the
  // frame after the first, whose council window is a new one.
  static const StrategyEventAction actions[] = {{kEventActionBattle, 0}, {kEventActionBattle, 0}};
  // The node names actions 0 and 1, so one event runs both battles in a row.
  static const StrategyEventNode node{{-1, -1}, 0, 0, {0, 1, -1, -1, -1, -1, -1, -1}};
  // All zeros: whichever event id is started begins at node 0.
  static const int16_t first[kStrategyEventIds] = {};
  static const StrategyEventScript twoBattles{&node, 1, actions, 2, first, kStrategyEventIds};
  rules.startStrategyEvent = [](StrategyEventRunner* runner, int32_t id) {
    g_log.events.push_back(id);
    StartStrategyEvent(runner, &twoBattles, &AcceptingBattleCheck(), id, 1000);
  };
  OfferPromotion(0, 2);
  // An achieved goal is needed so that a council starting over would pay it twice and change the
  // purse.
  g_log.achieved[0] = true;
  // One window per residence frame: the first reaches the first battle, the second reaches the
  // next one, and the third finishes the council.
  CWarCouncilCtrlWindow frames[3];
  for (CWarCouncilCtrlWindow& window : frames) window.SetUp();
  // Each frame steps its own council window until a battle ends it.
  for (int32_t f = 0; f < 2; ++f) {
    StepUntilTheFrameEnds(&frames[f]);
    ASSERT_EQ(scene.ended, kResidenceLeave) << f;
    // The second frame must leave the label as it was, although that frame only carried on the
    // event.
    EXPECT_EQ(GetCouncilRecord()->savedLabel, kCouncilLabelPostAccepted) << f;
  }
  c->exitCode = kExitNone;
  GetCouncilRecord()->promotionAccepted = 1;
  // Taken after both battles, so the single payment is already in it and any further one shows.
  const int32_t paid = GetPlayerPurse()->counter1;
  for (int32_t i = 0; i < 20 && scene.scenes.empty(); ++i) (void)CouncilStep(c, &frames[2]);
  EXPECT_EQ(g_log.promotionCalls, 1) << "the promotion was not offered again";
  EXPECT_EQ(GetPlayerPurse()->counter1, paid) << "the goals were not paid again";
  ASSERT_FALSE(scene.scenes.empty());
  EXPECT_EQ(scene.scenes.front(), 7) << "the accepted post's scene";
}

TEST_F(CouncilTest, TheCouncilEndsAtOnceWhenItIsNoLongerDue) {
  GetRealmPlayerRecord()->resources.count = 3;
  EXPECT_TRUE(CouncilStep(c, &council));
  EXPECT_TRUE(scene.scenes.empty());
  EXPECT_TRUE(CouncilStep(c, nullptr)) << "without a council window nothing can be held";
}

TEST_F(CouncilTest, TheObjectionEventIsTheResidencesScene250) {
  EXPECT_TRUE(StartObjectionEvent());
  EXPECT_EQ(scene.scenes, std::vector<int32_t>{kObjectionEvent});
  rules.resolveSceneActors = [](int32_t, int32_t*, int32_t*, int32_t*) { return false; };
  EXPECT_FALSE(StartObjectionEvent()) << "without its cast nothing starts";
  // TearDown deletes the controller a second time, so deleting must work when there is none.
  DeleteResidenceTurnController();
  EXPECT_FALSE(StartObjectionEvent()) << "nor without a turn";
  // The failed starts must not have requested a scene either.
  EXPECT_EQ(scene.scenes.size(), 1u);
}

TEST_F(CouncilTest, TheResetKeepsOnlyThePromotionAnswer) {
  CouncilRecord* record = GetCouncilRecord();
  // Each field gets a value unlike its reset value, so a field the reset skips is noticed.
  record->experience = 5;
  record->goalAchieved[1] = 1;
  record->meritWords[2] = 4;
  record->promotionKind = 3;
  record->savedLabel = 2335;
  record->promotionAccepted = 1;
  record->promotedOfficer = 77;
  council.openChild = 4;
  council.resumeLabel = 2452;
  council.pauseByte = 1;
  ResetCouncilSequence(&council);
  EXPECT_EQ(record->experience, 0);
  EXPECT_EQ(record->goalAchieved[1], 0);
  EXPECT_EQ(record->meritWords[2], 0);
  // Kind and promoted officer go back to -1, not 0, because 0 is a valid officer number.
  EXPECT_EQ(record->promotionKind, -1);
  EXPECT_EQ(record->savedLabel, 0);
  EXPECT_EQ(record->promotionAccepted, 1);
  EXPECT_EQ(record->promotedOfficer, -1);
  EXPECT_EQ(council.openChild, kCouncilNoPart);
  EXPECT_EQ(council.resumeLabel, 0);
  EXPECT_EQ(council.pauseByte, 0);
}

TEST_F(CouncilTest, AffinitiesMeasureThePlanAgainstEachRulersWayOfLife) {
  // Without the virtue thresholds every band is the middle one, so only
  // the plan's distance counts: (30 - A) x 4.
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The player's plan. Against the values 12, 18, 30 and 45 the distance A is 2 + 2 + 0 + 5 = 9,
  // which gives influence 5 a score of 84.
  const uint8_t levels[4] = {10, 20, 30, 40};
  for (int32_t i = 0; i < 4; ++i) SetResourceByte(player, i, levels[i]);
  Serve(20, 5);
  GetInfluenceTable()->records[5].leader = 20;
  GetRealmOfficer(20)->master.byteG = 6;
  // Answers only for the value given to officer 20, so no other ruler can share his way of life.
  rules.getPersonalValues = [](int32_t value, int32_t values[4]) {
    if (value != 6) return false;
    const int32_t v[4] = {12, 18, 30, 45};
    for (int32_t i = 0; i < 4; ++i) values[i] = v[i];
    return true;
  };
  int32_t row[40] = {};
  ASSERT_TRUE(ComputeCouncilAffinities(kInfluence, row));
  // The player's own influence has distance 0 and gets the full 30 x 4.
  EXPECT_EQ(row[kInfluence], 120);
  EXPECT_EQ(row[5], (30 - 9) * 4);
  // Influence 6 has no ruler: no way of life (all zeros) and the middle
  // band against the player's own.
  EXPECT_EQ(row[6], (30 - 100) * 4 - 50 * std::abs(2 - GetOfficerValueBand(kPlayer)));
  // The row has 40 entries, so influences 0 to 39 are accepted and both neighbours of that range
  // are refused.
  EXPECT_FALSE(ComputeCouncilAffinities(40, row));
  EXPECT_FALSE(ComputeCouncilAffinities(-1, row));
}

TEST_F(CouncilTest, ThePlanFundsGoToTheArmyLeadersPurse) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // Only the last two counters are paid over: the 5 must not reach the leader, whose first counter
  // stays 1.
  player->resources.counters = CounterBlock{5, 300, -40};
  GetInfluenceTable()->records[kInfluence].state.stateOfficer = kLord;
  GetRealmOfficer(kLord)->live.counters = CounterBlock{1, 999900, 10};
  PayPlanFundsToLeader();
  const CounterBlock& purse = GetRealmOfficer(kLord)->live.counters;
  EXPECT_EQ(purse.counter0, 1);
  // 999900 + 300 passes the cap. The third counter has no floor at 0: 10 - 40 leaves -30.
  EXPECT_EQ(purse.counter1, 999999);
  EXPECT_EQ(purse.counter2, -30);
}

}  // namespace council_sequence_test
