// A running stratagem's gathering, trap, scene, conclusion and the
// objective markers.

#include "game/battle/stratagem/stratagem_activation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_runner.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/battle/event/battle_notices.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stratagem_fixture.h"

namespace {

using ScopedStratagemServices = ScopedServices<&GetStratagemServices, &InstallStratagemServices>;

int32_t g_stoppedFire = -1;
int32_t g_stopAllCalls = 0;
int32_t g_startedScene = -1;
int32_t g_fireNotices = 0;
bool g_scenePlaying = false;
int32_t g_castsShown = 0;

class StratagemActivationTest : public StratagemFixture {
 protected:
  void SetUp() override {
    StratagemFixture::SetUp();
    g_stoppedFire = -1;
    g_stopAllCalls = 0;
    g_startedScene = -1;
    g_fireNotices = 0;
    services_->postFireNotice = [](int32_t sideCode, int32_t a, int32_t b) {
      g_fireNotices += sideCode == 0 && a == 0 && b == 0 ? 1 : 100;
    };
    services_->stopFire = [](int32_t entry) { g_stoppedFire = entry; };
    services_->stopAllFires = [] { ++g_stopAllCalls; };
    services_->startDemoScene = [](int32_t scene) {
      g_startedScene = scene;
      return true;
    };
  }
  void TearDown() override {
    SetBattleMapViews(nullptr, nullptr, nullptr);
    StratagemFixture::TearDown();
  }

  // A gathering row: `count` armies, 10 seconds, scene 27 (none).
  static void GatheringRow(int32_t id, int16_t count, int16_t bases) {
    Row(id, 36, 0);
    Row(id, 38, count);
    Row(id, 40, 10);
    Row(id, 42, bases);
    Row(id, 56, 27);
  }
  int32_t Start(int32_t caster, int32_t stratagem) {
    data_->sideSetup[caster].itemSlots[0] = static_cast<int16_t>(stratagem);
    return AllocStratagemRecord(caster, &board_, 0, nullptr);
  }
  // Gathering 60 of army 1 in record 0, with armies 2 and 3 to withdraw
  // and side 0's main base 0 (a base count above 20 marks no base).
  void StartTwoAllyGathering() {
    GatheringRow(60, 2, 25);
    PlaceBase(0, 0, 500.0f, 500.0f);
    data_->sides[0].homeBase = 0;
    FieldArmy(1, 0, 9000.0f, 9000.0f);
    FieldArmy(2, 0, 5000.0f, 5000.0f, 10);
    FieldArmy(3, 0, 800.0f, 800.0f, 11);
    ASSERT_EQ(Start(1, 60), 0);
  }
  // Steps frames of one tick until the mode frame counter reaches `frame`.
  void RunTo(uint32_t frame) {
    while (GetModeFrameCounter() < frame) {
      SetNow(GetModeFrameCounter() + 1);
      StepStratagemInstances(&board_, 1);
    }
  }

  ScopedStratagemServices services_;
};

TEST_F(StratagemActivationTest, GatheringWithdrawsItsAlliesWaitsAndFiresWhenTimeIsUp) {
  StartTwoAllyGathering();

  StepStratagemInstances(&board_, 1);
  const ActiveStratagem& record = board_.records[0];
  EXPECT_EQ(record.state, kStratagemWaiting);
  EXPECT_EQ(record.failed, 0);
  // Equal scores but army 3 stands nearest the main base: it leads.
  EXPECT_EQ(record.chosen[0], 3);
  EXPECT_EQ(record.chosen[1], 2);
  EXPECT_EQ(record.chosen[2], 250);
  EXPECT_NE(data_->armies[2].flags & kArmyWithdrawnByGathering, 0u);
  EXPECT_NE(data_->armies[3].flags & kArmyWithdrawnByGathering, 0u);
  // The side's notice, one per army that left, the caster's start message.
  EXPECT_EQ(QueuedIds(kStratagemNoticeEventId).size(), 4u);
  for (const BattleBaseRecord& base : data_->bases) EXPECT_EQ(base.baseFlags & kBaseGatherMarkSideZero, 0u);

  RunTo(60);
  EXPECT_EQ(record.state, kStratagemWaiting);
  EXPECT_EQ(board_.remainingSeconds[0], 9);

  // Time runs out at the watch of tick 542 (59 ticks left are 0 seconds):
  // it fires, concludes and is cleared in that frame.
  RunTo(600);
  EXPECT_EQ(record.state, kStratagemEmpty);
  EXPECT_EQ(data_->sideSetup[2].gathering, 2);
  EXPECT_EQ(data_->sideSetup[3].gathering, 2);
  EXPECT_EQ(g_startedScene, -1);
}

// The side's leader armies stay where they are: a gathering takes its
// allies from the other armies of the side.
TEST_F(StratagemActivationTest, GatheringNeverWithdrawsItsSidesLeaderArmies) {
  GatheringRow(60, 1, 25);
  data_->sides[0].homeBase = kBattleNoBase;
  FieldArmy(1, 0, 9000.0f, 9000.0f);
  FieldArmy(2, 0, 5000.0f, 5000.0f, 10);
  FieldArmy(3, 0, 800.0f, 800.0f, 11);
  data_->sides[0].keyArmies[1] = 2;  // first on the list, but a leader
  ASSERT_EQ(Start(1, 60), 0);
  StepStratagemInstances(&board_, 1);
  ASSERT_EQ(board_.records[0].failed, 0);
  EXPECT_EQ(board_.records[0].chosen[0], 3);
  EXPECT_EQ(data_->armies[2].flags & kArmyWithdrawnByGathering, 0u);
}

// The strong-group bonus compares the group's strength as a share of 1
// with the parameter as a percent (50000 thousandths: 0.5): a group at
// 800 per mille is strong, one at 300 is not, so the stronger army leaves
// first although it comes later in the list.
TEST_F(StratagemActivationTest, GatheringPrefersAnAllyWhoseGroupIsAboveTheStrengthShare) {
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai;
  ai->tuningParameter = [](int32_t entry, int32_t* out) {
    *out = entry == 42 ? 50000 : 0;
    return true;
  };
  GatheringRow(67, 1, 0);
  data_->sides[0].homeBase = kBattleNoBase;  // no nearest bonus
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(2, 0, 4000.0f, 4000.0f, 10);
  FieldArmy(3, 0, 4000.0f, 4000.0f, 11);
  data_->groups[10].leaderFactor = 300;
  data_->groups[11].leaderFactor = 800;
  ASSERT_EQ(Start(1, 67), 0);
  StepStratagemInstances(&board_, 1);
  ASSERT_EQ(board_.records[0].failed, 0);
  EXPECT_EQ(board_.records[0].chosen[0], 3);
  EXPECT_EQ(data_->armies[2].flags & kArmyWithdrawnByGathering, 0u);
}

// A gathering whose time is already past at its watch (time limit 0) is
// time up: it fires instead of waiting forever with negative seconds.
TEST_F(StratagemActivationTest, GatheringPastItsTimeLimitFiresAtItsWatch) {
  GatheringRow(68, 0, 0);
  Row(68, 40, 0);
  FieldArmy(1, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(1, 68), 0);
  StepStratagemInstances(&board_, 1);
  ASSERT_EQ(board_.records[0].state, kStratagemWaiting);
  RunTo(60);
  // Fired with nothing to hold it, it ends and is cleared at once.
  EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
  EXPECT_EQ(board_.remainingSeconds[0], 0);

  // A watch that comes after the time ran out (started 20 s ago with 10 s).
  Row(68, 40, 10);
  const int32_t late = Start(1, 68);
  ASSERT_GE(late, 0);
  board_.records[late].state = kStratagemWaiting;
  SetNow(3000);
  board_.records[late].startFrame = 1800;
  EXPECT_EQ(CheckGatheringTime(&board_, late), 1);
  EXPECT_EQ(board_.remainingSeconds[0], 0);
}

TEST_F(StratagemActivationTest, GatheringWithTooFewAlliesFailsAndEndsAtItsNextWatch) {
  GatheringRow(61, 3, 0);
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(2, 0, 0.0f, 0.0f);
  data_->armies[2].flagsB |= 0x100u;  // a player's army never gathers
  FieldArmy(3, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(1, 61), 0);
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[0].failed, 1);
  EXPECT_EQ(data_->armies[3].flags & kArmyWithdrawnByGathering, 0u);

  RunTo(60);
  EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
  EXPECT_EQ(board_.remainingSeconds[0], -1);
  EXPECT_EQ(data_->sideSetup[1].itemStates[0].state, 2);
  EXPECT_EQ(QueuedIds(kStratagemNoticeEventId).size(), 1u);  // the end message
}

// One watch of a waiting gathering, by what its time check answers: a
// failed gathering gives its slot up unfired, one with time left waits,
// one whose time is up fires at once or hands over to its scene first.
TEST_F(StratagemActivationTest, GatheringWatchFailsWaitsFiresOrStartsItsScene) {
  g_castsShown = 0;
  services_->playStratagemAtArmy = [](int32_t, int32_t) { ++g_castsShown; };
  FieldArmy(1, 0, 0.0f, 0.0f);
  struct Case {
    const char* name;
    bool failed;
    int16_t seconds;  // the time limit
    int16_t scene;
    int32_t state;
    int32_t slotState;
    int32_t remaining;
    int32_t shown;
    int32_t startedScene;
  } const cases[] = {
      {"failed", true, 10, 27, kStratagemCleared, 2, -1, 0, -1},
      {"time left", false, 10, 27, kStratagemWaiting, 1, 9, 0, -1},
      {"time up", false, 0, 27, kStratagemCleared, 1, 0, 1, -1},
      {"time up with a scene", false, 0, 20, kStratagemSceneWaiting, 1, 0, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNow(0);
    ConstructStratagemInstanceSet(&board_);
    g_castsShown = 0;
    g_startedScene = -1;
    GatheringRow(63, 0, 0);
    Row(63, 40, c.seconds);
    Row(63, 56, c.scene);
    ASSERT_EQ(Start(1, 63), 0);
    StepStratagemInstances(&board_, 1);  // armed: state 1
    ASSERT_EQ(board_.records[0].state, kStratagemWaiting);
    board_.records[0].failed = c.failed ? 1 : 0;
    ClearBattleEventSystem(GetBattleEventSystem());  // the start's notices

    SetNow(60);
    TriggerOfficerStratagem(&board_, 0);
    EXPECT_EQ(board_.records[0].state, c.state);
    EXPECT_EQ(data_->sideSetup[1].itemStates[0].state, c.slotState);
    EXPECT_EQ(board_.remainingSeconds[0], c.remaining);
    EXPECT_EQ(g_castsShown, c.shown);
    EXPECT_EQ(g_startedScene, c.startedScene);
    // Only the failure posts the gathering's end message here.
    EXPECT_EQ(QueuedIds(kStratagemNoticeEventId).empty(), !c.failed);
  }
  // No board, or a record outside the 20: nothing.
  TriggerOfficerStratagem(nullptr, 0);
  TriggerOfficerStratagem(&board_, kStratagemRecords);
  TriggerOfficerStratagem(&board_, -1);
}

TEST_F(StratagemActivationTest, GatheringMarksOwnBasesAndALostBaseCancelsIt) {
  GatheringRow(62, 0, 2);
  for (int32_t b = 0; b < 3; ++b) PlaceBase(b, 0, 1000.0f * float(b) + 500.0f, 500.0f);
  data_->bases[1].state = 1;  // not a candidate
  PlaceBase(3, 1, 20000.0f, 500.0f);
  FieldArmy(1, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(1, 62), 0);
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[0].failed, 0);
  EXPECT_NE(data_->bases[0].baseFlags & kBaseGatherMarkSideZero, 0u);
  EXPECT_EQ(data_->bases[1].baseFlags & kBaseGatherMarkSideZero, 0u);
  EXPECT_NE(data_->bases[2].baseFlags & kBaseGatherMarkSideZero, 0u);

  CancelGatheringOfSide(&board_, 1);  // the other side has none waiting
  EXPECT_EQ(board_.records[0].failed, 0);
  CancelGatheringOfSide(&board_, 0);
  EXPECT_EQ(board_.records[0].failed, 1);
  for (const BattleBaseRecord& base : data_->bases) EXPECT_EQ(base.baseFlags & kBaseGatherMarkSideZero, 0u);

  // Three bases asked of a side holding two candidates: it fails.
  GatheringRow(63, 0, 3);
  FieldArmy(4, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(4, 63), 1);
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[1].failed, 1);
}

std::vector<AiRequestRecord> g_gatherRequests;

// Each Defend army of the caster's side is sent (order 6) to the marked
// base nearest to it, a base already given in the pass counting 128000
// more; the enemy's Attack and Support armies are sent against them
// (order 4) with the taken marks starting afresh. A base count above 20
// marks nothing and sends nobody, without failing.
TEST_F(StratagemActivationTest, GatheringSendsDefendersToTheMarkedBasesAndTheEnemyAgainstThem) {
  g_gatherRequests.clear();
  services_->storeAiRequest = [](const AiRequestRecord& request) {
    g_gatherRequests.push_back(request);
    return true;
  };
  GatheringRow(64, 0, 2);
  PlaceBase(0, 0, 500.0f, 500.0f);
  PlaceBase(2, 0, 10500.0f, 500.0f);
  FieldArmy(1, 0, 0.0f, 0.0f);
  struct Army {
    int32_t army;
    int32_t side;
    float x;
    int32_t policy;
  };
  const Army armies[] = {
      {2, 0, 600.0f, 3},    // nearest to base 0
      {3, 0, 700.0f, 3},    // base 0 is given already: base 2
      {4, 0, 600.0f, 1},    // no defender
      {5, 1, 10400.0f, 2},  // base 2, the marks taken afresh
      {6, 1, 600.0f, 3},    // no attacker
      {7, 1, 700.0f, 1},    // base 0
  };
  for (const Army& a : armies) {
    FieldArmy(a.army, a.side, a.x, 500.0f);
    GetArmyAiRecord(a.army)->policy = a.policy;
  }
  ASSERT_EQ(Start(1, 64), 0);
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[0].failed, 0);

  struct Sent {
    int32_t army;
    int32_t order;
    int32_t base;
  };
  const Sent sent[] = {{2, 6, 0}, {3, 6, 2}, {5, 4, 2}, {7, 4, 0}};
  ASSERT_EQ(g_gatherRequests.size(), std::size(sent));
  for (size_t i = 0; i < std::size(sent); ++i) {
    const AiRequestRecord& request = g_gatherRequests[i];
    EXPECT_EQ(request.army, sent[i].army) << i;
    EXPECT_EQ(request.order, sent[i].order) << i;
    EXPECT_EQ(request.targetBase, sent[i].base) << i;
    EXPECT_EQ(request.policy, kArmyAiNoPolicy) << i;
    EXPECT_EQ(request.delay, 10 * 60) << i;  // the row's time limit
  }

  g_gatherRequests.clear();
  for (BattleBaseRecord& base : data_->bases) base.baseFlags = 0;
  GatheringRow(66, 0, 25);
  FieldArmy(8, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(8, 66), 1);
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[1].failed, 0);
  EXPECT_TRUE(g_gatherRequests.empty());
  for (const BattleBaseRecord& base : data_->bases) EXPECT_EQ(base.baseFlags & kBaseGatherMarkSideZero, 0u);
}

// A gathering cancelled after it withdrew its allies ends at its next
// watch without firing: the allies' entries are let go and the caster's
// slot is given up.
TEST_F(StratagemActivationTest, CancelledGatheringLetsItsAlliesGoWithoutFiring) {
  g_castsShown = 0;
  services_->playStratagemAtArmy = [](int32_t, int32_t) { ++g_castsShown; };
  services_->playStratagemOnOfficer = [](int32_t, int32_t) { ++g_castsShown; };
  StartTwoAllyGathering();
  StepStratagemInstances(&board_, 1);
  ASSERT_EQ(board_.records[0].chosen[0], 3);
  ASSERT_EQ(board_.records[0].chosen[1], 2);
  const size_t notices = QueuedIds(kStratagemNoticeEventId).size();

  CancelGatheringOfSide(&board_, 0);
  RunTo(60);
  EXPECT_EQ(board_.records[0].state, kStratagemEmpty);
  EXPECT_EQ(g_castsShown, 0);
  EXPECT_EQ(data_->sideSetup[2].gathering, 2);
  EXPECT_EQ(data_->sideSetup[3].gathering, 2);
  EXPECT_EQ(data_->sideSetup[1].itemStates[0].state, 2);
  EXPECT_EQ(board_.remainingSeconds[0], -1);
  EXPECT_EQ(QueuedIds(kStratagemNoticeEventId).size(), notices + 1);  // the end message only
}

TEST_F(StratagemActivationTest, TrapWithoutRadiusNeverSpringsNorEnds) {
  Row(70, 36, 1);
  Row(70, 52, 0);
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(5, 1, 100.0f, 100.0f);
  ASSERT_EQ(Start(1, 70), 0);
  RunTo(600);
  EXPECT_EQ(board_.records[0].state, kStratagemWaiting);
}

// A waiting trap is watched in the frame after it starts waiting and then
// once every 60 ticks: its timer is reloaded with 60 after each watch that
// left it waiting, and a two-tick frame counts two.
TEST_F(StratagemActivationTest, WaitingTrapIsWatchedEverySixtyTicks) {
  Row(70, 36, 1);
  Row(70, 52, 0);  // no radius: every watch waits
  FieldArmy(1, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(1, 70), 0);
  const ActiveStratagem& record = board_.records[0];
  StepStratagemInstances(&board_, 1);  // new -> waiting
  EXPECT_EQ(record.state, kStratagemWaiting);
  EXPECT_EQ(record.timer, 0);
  StepStratagemInstances(&board_, 1);  // the first watch
  EXPECT_EQ(record.timer, kStratagemWatchTicks);
  for (int32_t frame = 1; frame < kStratagemWatchTicks; ++frame) StepStratagemInstances(&board_, 1);
  EXPECT_EQ(record.timer, 1);
  StepStratagemInstances(&board_, 1);  // the next watch, 60 ticks on
  EXPECT_EQ(record.timer, kStratagemWatchTicks);
  for (int32_t frame = 0; frame < kStratagemWatchTicks / 2 - 1; ++frame) StepStratagemInstances(&board_, 2);
  EXPECT_EQ(record.timer, 2);
  StepStratagemInstances(&board_, 2);
  EXPECT_EQ(record.timer, kStratagemWatchTicks);
  EXPECT_EQ(record.state, kStratagemWaiting);
}

TEST_F(StratagemActivationTest, TrapSpringsOnAnEnemyNearItsPointAndEndsWithoutItsObject) {
  Row(71, 36, 1);
  Row(71, 52, 2000);
  Row(71, 56, 27);
  BattleGridCell& cell = data_->grid[5 * kBattleGridSide + 5];
  cell.routeNodes[0] = cell.routeNodes[1] = 9;
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(5, 1, 5500.0f + 2500.0f, 5500.0f, 20, 9);  // too far
  ASSERT_EQ(Start(1, 71), 0);
  board_.records[0].point = {5500.0f, 0.0f, 5500.0f, 1.0f};
  RunTo(120);
  EXPECT_EQ(board_.records[0].state, kStratagemWaiting);
  EXPECT_EQ(CheckTrap(&board_, 0), 3);

  data_->armies[5].position[0] = 5500.0f + 1500.0f;
  EXPECT_EQ(CheckTrap(&board_, 0), 1);
  data_->groups[20].node = 10;  // not joined to the trap's node
  EXPECT_EQ(CheckTrap(&board_, 0), 3);
  data_->groups[20].node = 9;
  // Watched in the frame after it started waiting (tick 2) and every 60
  // ticks after: at tick 122 it springs, fires, concludes and is cleared.
  RunTo(121);
  EXPECT_EQ(board_.records[0].state, kStratagemWaiting);
  RunTo(122);
  EXPECT_EQ(board_.records[0].state, kStratagemEmpty);

  // A trap whose battle object is gone ends at its next check.
  ASSERT_EQ(Start(1, 71), 0);
  board_.records[0].state = kStratagemWaiting;
  board_.records[0].battleObject = 3;
  EXPECT_EQ(CheckTrap(&board_, 0), 0);
  // And a caster held back ends it too.
  board_.records[0].battleObject = kNoBattleObject;
  data_->armies[1].flags |= 0x2u;
  EXPECT_EQ(CheckTrap(&board_, 0), 0);
}

TEST_F(StratagemActivationTest, SceneStartsOnlyForDemoIdsAndNotUnderTheNoSceneFlag) {
  FieldArmy(1, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(1, 72), 0);
  struct Case {
    int16_t scene;
    bool started;
  } cases[] = {{18, false}, {19, true}, {26, true}, {27, false}, {39, false}, {40, false}};
  for (const Case& c : cases) {
    Row(72, 56, c.scene);
    board_.records[0].state = kStratagemWaiting;
    g_startedScene = -1;
    EXPECT_EQ(StartStratagemScene(&board_, 0), c.started) << c.scene;
    EXPECT_EQ(board_.records[0].state, c.started ? kStratagemSceneWaiting : kStratagemWaiting);
    EXPECT_EQ(g_startedScene, c.started ? c.scene : -1);
  }
  // A scene already started: fire when it ends.
  board_.records[0].state = kStratagemSceneWaiting;
  EXPECT_TRUE(StartStratagemScene(&board_, 0));
  board_.records[0].state = kStratagemWaiting;
  Row(72, 56, 20);
  GetGameModeState()->flagsA.store(kModeNoStratagemScene);
  EXPECT_FALSE(StartStratagemScene(&board_, 0));
}

// Both kinds of waiting stratagem hand over to their scene when they are
// due, wait while it plays (watched every 60 ticks, never starting it
// again) and fire at the first watch after it ended.
TEST_F(StratagemActivationTest, DueStratagemWaitsForItsSceneThenFires) {
  g_scenePlaying = true;
  g_castsShown = 0;
  services_->isDemoScenePlaying = [] { return g_scenePlaying; };
  services_->playStratagemAtArmy = [](int32_t, int32_t) { ++g_castsShown; };
  services_->playStratagemOnOfficer = [](int32_t, int32_t) { ++g_castsShown; };
  BattleGridCell& cell = data_->grid[5 * kBattleGridSide + 5];
  cell.routeNodes[0] = cell.routeNodes[1] = 9;
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(5, 1, 5500.0f, 5500.0f, 20, 9);  // an enemy on the trap's point

  struct Case {
    const char* name;
    int32_t stratagem;
    int16_t mode;
  } cases[] = {{"officer-led", 68, 0}, {"tested", 71, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNow(0);
    g_scenePlaying = true;
    g_castsShown = 0;
    g_startedScene = -1;
    if (c.mode == 0) {
      GatheringRow(c.stratagem, 0, 0);
      Row(c.stratagem, 40, 0);  // due at its first watch
    } else {
      Row(c.stratagem, 36, 1);
      Row(c.stratagem, 52, 2000);
    }
    Row(c.stratagem, 56, 20);
    ASSERT_EQ(Start(1, c.stratagem), 0);
    board_.records[0].point = {5500.0f, 0.0f, 5500.0f, 1.0f};
    const ActiveStratagem& record = board_.records[0];

    RunTo(2);  // started, then due at its first watch
    EXPECT_EQ(record.state, kStratagemSceneWaiting);
    EXPECT_EQ(g_startedScene, 20);
    g_startedScene = -1;
    RunTo(180);  // three more watches while the scene plays
    EXPECT_EQ(record.state, kStratagemSceneWaiting);
    EXPECT_EQ(g_startedScene, -1);
    EXPECT_EQ(g_castsShown, 0);

    g_scenePlaying = false;
    RunTo(181);
    EXPECT_EQ(record.state, kStratagemSceneWaiting);  // not watched yet
    RunTo(182);
    EXPECT_EQ(g_castsShown, 1);
    EXPECT_EQ(record.state, kStratagemEmpty);
    EXPECT_EQ(g_startedScene, -1);
  }
}

TEST_F(StratagemActivationTest, ConclusionResetsTheWeatherAndPutsOutTheFire) {
  Effect(80, 0, kSideTimedEffectKind, 3);
  Effect(80, 2, kFireEffectKind);
  Row(80, 46, 0);  // one base
  PlaceBase(4, 1, 4500.0f, 4500.0f);
  data_->bases[4].fireEffect = 7;
  data_->weather = 9;
  ActiveStratagem& record = board_.records[0];
  record.state = kStratagemTimed;
  record.stratagem = 80;
  record.side = 0;
  record.base = 4;
  ConcludeStratagem(&board_, 0);
  EXPECT_EQ(data_->weather, kConcludedWeather);
  EXPECT_EQ(data_->bases[4].fireEffect, -1);
  EXPECT_EQ(g_stoppedFire, 7);
  EXPECT_EQ(record.state, kStratagemCleared);

  // Every base's fire: the board's fires out and the fire notice told.
  Row(80, 46, 5);
  board_.fireIds[2] = 11;
  board_.fireIds[9] = 12;
  ConcludeBaseFireEffect(&board_, 0);
  EXPECT_EQ(std::count(std::begin(board_.fireIds), std::end(board_.fireIds), -1), 20);
  EXPECT_EQ(g_stopAllCalls, 1);
  EXPECT_EQ(g_fireNotices, 1);
  EXPECT_TRUE(QueuedIds(kStratagemNoticeEventId).empty());
}

TEST_F(StratagemActivationTest, ObjectivesSettleAndReleaseTheirMarkers) {
  BattleMapView views[kBattleMapViews];
  BattleMapDisplay display{1, false};
  SetBattleMapViews(views, &display, nullptr);
  PlaceBase(6, 0, 6500.0f, 2500.0f);
  for (int32_t v = 0; v < kBattleMapViews; ++v) ASSERT_EQ(PlaceMarker(v, 6500.0f, 2500.0f, -1), 0);
  views[0].buttonBlink[0] = 1;
  BattleMapRecord& map = data_->map;
  map.missions[0] = {kObjectiveBase, 1, {0, 0}, 6, 0, 0, 0, 0};  // settled already
  map.missions[1] = {kObjectiveBase, 0, {0, 0}, 6, 0, 0, 0, 0};

  UpdateObjectiveMarker(6, kObjectiveBase, &map, 3);  // a state above 2: nothing
  EXPECT_EQ(map.missions[1].state, 0);
  UpdateObjectiveMarker(6, kObjectiveBase, &map, 2);
  EXPECT_EQ(map.missions[0].state, 1);
  EXPECT_EQ(map.missions[1].state, 2);
  EXPECT_EQ(views[0].markers[0].state, kMarkerReleased);
  EXPECT_EQ(views[1].markers[0].state, kMarkerReleased);
  // The first view's last marker gone: its blinking button is redrawn.
  EXPECT_EQ(views[0].buttonBlink[0], 0);
  EXPECT_EQ(views[0].buttonRedraw[0], 1);

  // An army objective releases the army's markers once it has no side.
  FieldArmy(8, 1, 0.0f, 0.0f);
  ASSERT_EQ(PlaceMarker(0, 1.0f, 1.0f, 8), 0);
  map.missions[2] = {kObjectiveArmy, 0, {0, 0}, 8, 0, 0, 0, 0};
  data_->armies[8].side = 2;
  UpdateObjectiveMarker(8, kObjectiveArmy, &map, 1);
  EXPECT_EQ(map.missions[2].state, 1);
  EXPECT_EQ(views[0].markers[0].state, kMarkerReleased);

  // While the HUD is hidden the markers are left alone.
  ASSERT_EQ(PlaceMarker(0, 3.0f, 3.0f, -1), 0);
  GetGameModeState()->flagsA.store(kModeHudHidden);
  EXPECT_EQ(FindMarkerAt(0, 3.0f, 3.0f), -1);
  GetGameModeState()->flagsA.store(0);
  EXPECT_EQ(FindMarkerAt(0, 3.0f, 3.0f), 0);
}

// The record keeps three chosen armies: a larger count takes three; a trap
// whose caster has no side has no enemy to wait for and ends.
TEST_F(StratagemActivationTest, OutOfModelRowsAreKeptWithinTheRecord) {
  GatheringRow(65, 5, 0);
  FieldArmy(1, 0, 0.0f, 0.0f);
  for (int32_t a = 2; a <= 6; ++a) FieldArmy(a, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(1, 65), 0);
  StepStratagemInstances(&board_, 1);
  EXPECT_EQ(board_.records[0].failed, 0);
  int32_t withdrawn = 0;
  for (int32_t a = 2; a <= 6; ++a) withdrawn += (data_->armies[a].flags & kArmyWithdrawnByGathering) != 0 ? 1 : 0;
  EXPECT_EQ(withdrawn, 3);

  Row(73, 36, 1);
  Row(73, 52, 500);
  ASSERT_EQ(Start(1, 73), 1);
  board_.records[1].side = 2;
  board_.records[1].state = kStratagemWaiting;
  EXPECT_EQ(CheckTrap(&board_, 1), 0);
}

// The messages are framed as the event decoder reads them: the name tag a
// ping of three words, the officer block five, a text block eleven.
TEST_F(StratagemActivationTest, MessagesAreFramedForTheEventDecoder) {
  Row(66, 36, 0);
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(130, 1, 3000.0f, 0.0f);  // nearest enemy with an officer
  data_->armies[130].masterRow = 44;
  FieldArmy(5, 1, 9000.0f, 0.0f);
  data_->sides[1].camp = 1;
  PostEnemyReactionMessage(66, 1);
  const auto reaction = EventWords(kStratagemReactionEventId);
  ASSERT_EQ(reaction.size(), 1u);
  EXPECT_EQ(reaction[0], (std::vector<int32_t>{50008, 130, 0, 50007, 4, 1, 44, 0}));
  // A row that does not gather has no reaction.
  PostEnemyReactionMessage(67, 1);
  EXPECT_EQ(EventWords(kStratagemReactionEventId).size(), 1u);

  data_->armies[1].masterRow = 12;
  PostGatheringEndMessage(1, 66);
  const auto ended = EventWords(kStratagemNoticeEventId);
  ASSERT_EQ(ended.size(), 1u);
  ASSERT_EQ(ended[0].size(), 5u + 3u + 11u);
  EXPECT_EQ(ended[0][0], 50007);
  EXPECT_EQ(ended[0][1], 3);
  EXPECT_EQ(ended[0][3], 12);
  EXPECT_EQ(ended[0][5], 60);
  EXPECT_EQ(ended[0][6], 1);
  EXPECT_EQ(ended[0][8], kNoticeCommandMessage);
  EXPECT_EQ(ended[0][9], 95);  // side 0's camp word 0
}

TEST_F(StratagemActivationTest, FallenCasterCancelsItsStratagems) {
  GatheringRow(64, 0, 1);
  PlaceBase(0, 0, 500.0f, 500.0f);
  FieldArmy(1, 0, 0.0f, 0.0f);
  ASSERT_EQ(Start(1, 64), 0);
  StepStratagemInstances(&board_, 1);
  ASSERT_NE(data_->bases[0].baseFlags & kBaseGatherMarkSideZero, 0u);
  CancelArmyStratagems(&board_, 2);
  EXPECT_EQ(board_.records[0].failed, 0);
  CancelArmyStratagems(&board_, 1);
  EXPECT_EQ(board_.records[0].failed, 1);
  EXPECT_EQ(data_->bases[0].baseFlags & kBaseGatherMarkSideZero, 0u);
}

}  // namespace
