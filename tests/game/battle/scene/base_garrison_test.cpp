// The per-base step over a small battlefield: base 1 of side 0 with its
// garrison army 143, linked to side 1's base 2. The side services' army
// walk, message poster and pools are faked through the step's operations;
// the tuning parameters and the stratagem table through the AI services.

#include "game/battle/scene/base_garrison.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/scene/base_decision_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <map>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/base_ownership_fixture.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/queued_events.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kBase = 1;
constexpr int32_t kEnemyBase = 2;
constexpr int32_t kGarrison = 143;  // 142 + base 1
// The node stands in the base's routeNode and routeNodes, and the node's own record names the
// base. SetUp writes both directions, so a test that moves the base must change both.
constexpr int32_t kBaseNode = 10;
constexpr int32_t kEnemyNode = 20;

// A posted side message cut down to the arguments the tests compare. The cell is kept as given or
// not given, so its coordinates are not checked anywhere here.
struct SideMessage {
  int32_t side;
  int32_t text;
  int32_t id;
  int32_t values[3];
  bool cell;
};

// What the step asked of its operations.
struct StepTrace {
  // The first four lists are written by the fakes and read by the tests. The fields after them
  // work the other way: a test sets them and the fakes answer from them.
  std::vector<SideMessage> messages;
  std::vector<std::pair<int32_t, int32_t>> pools;
  std::vector<int32_t> synced;
  std::vector<AiRequestRecord> requests;
  // Tuning entry to value. An entry left out makes the fake answer false, so a test with no
  // entries runs on what the step does without tuned values.
  std::map<int32_t, int32_t> params;
  // Given out for row effectRow and entry 1; other requests are answered false.
  AiStratagemEffect effect{};
  int32_t effectRow = -1;
  bool itemMode = false;
  bool spawnPoint = false;
  int32_t playerGroup = kBattleNoGroup;
};
// The fakes are lambdas without captures, so they reach the running test's trace through this
// pointer. It points into the fixture object and is set before the first fake can run.
StepTrace* g_trace = nullptr;

// Builds the two linked bases and fakes the operations and services around the step. Tests put
// armies on the nodes, call one function of the step with scope_, then compare the battle data and
// trace_.
class BaseGarrisonTest : public BaseOwnershipFixture {
 protected:
  // The base fixture's set-up goes first, because the scope takes its event system, data block and
  // player records from it.
  void SetUp() override {
    BaseOwnershipFixture::SetUp();
    g_trace = &trace_;
    scope_.system = events_.system();
    // A borrowed pointer: the fixture keeps ownership of the data block, so the scope must not be
    // used after the test.
    scope_.defeat.block = data_.get();
    scope_.defeat.players = players_;
    // Walks the whole army array by side and ignores the sides' lists, so a test need not list an
    // army to have it counted. The running battle's own scope differs, as a later test shows.
    scope_.ops.forEachSideArmy = [](int32_t side, void (*visit)(BattleArmyRecord*, void*), void* data) {
      for (BattleArmyRecord& army : GetBattleDataBlock()->armies) {
        if (army.side == side) visit(&army, data);
      }
    };
    // The parameters without a name are dropped, so a wrong value in one of them goes unnoticed by
    // these tests.
    scope_.ops.postSideMessage = [](int32_t side1, int32_t, int32_t text, int32_t id, int32_t, int32_t v1, int32_t,
                                    int32_t v2, const int32_t* cell, int32_t, int32_t v3) {
      g_trace->messages.push_back({side1, text, id, {v1, v2, v3}, cell != nullptr});
    };
    scope_.ops.addToSidePool = [](int32_t side, int32_t amount) { g_trace->pools.push_back({side, amount}); };
    scope_.ops.syncArmyAiFromRecord = [](int32_t army) { g_trace->synced.push_back(army); };
    scope_.ops.storeReserveEntry = [](const AiRequestRecord& request) { g_trace->requests.push_back(request); };
    scope_.ops.itemMode = [] { return g_trace->itemMode; };
    // The point is filled in even when the answer is false, so a caller has to go by the returned
    // value and not by the point.
    scope_.ops.baseItemSpawnPoint = [](int32_t, hxgl::S_VECTOR4* out) {
      *out = {1000.0f, 0.0f, 1000.0f, 1.0f};
      return g_trace->spawnPoint;
    };
    // On a missing entry the output is left untouched and false is returned.
    ai_->tuningParameter = [](int32_t entry, int32_t* out) {
      const auto it = g_trace->params.find(entry);
      if (it == g_trace->params.end()) return false;
      *out = it->second;
      return true;
    };
    ai_->stratagemEffect = [](int32_t row, int32_t entry, AiStratagemEffect* out) {
      if (row != g_trace->effectRow || entry != 1) return false;
      *out = g_trace->effect;
      return true;
    };
    sim_->playerCount = [] { return 1; };
    // Player 0 stands where the test puts its group. Group 600 is also what the arrival test uses
    // for a player who is elsewhere.
    sim_->playerGroup = [](int32_t player) { return player == 0 ? g_trace->playerGroup : int32_t{600}; };

    // The free-group ring has to be filled before a garrison is raised, since RaiseGarrison pops
    // its groups from it.
    ResetFreeGroupRing(data_.get());
    QueueUnitIndices(&data_->unitQueues, kBattleUnits);
    // The flags 0x3 let the base be stepped; with 0x1 alone the decision chain leaves it as it is.
    PlaceBase(kBase, 0, 0x3);
    PlaceBase(kEnemyBase, 1, 0x3);
    LinkBases(kBase, kEnemyBase);
    for (int32_t b : {kBase, kEnemyBase}) {
      BattleBaseRecord& base = data_->bases[b];
      base.connected = 1;
      // Full durability keeps the capture step from giving the base away while enemies stand on
      // it, so tests that run the whole chain can look at the other steps.
      base.strength = base.strengthMax = 500;
      const int32_t node = b == kBase ? kBaseNode : kEnemyNode;
      base.routeNode = static_cast<uint8_t>(node);
      base.routeNodes[0] = static_cast<uint8_t>(node);
      base.routeNodeCount = 1;
      data_->routeNodes[node].base = static_cast<uint8_t>(b);
    }
    // A side whose commander army is -1 counts no armies in a base's area, so both sides need one
    // before any count.
    data_->sides[0].commanderArmy = 0;
    data_->sides[1].commanderArmy = 1;
    data_->sides[0].homeBase = kBase;
    data_->sides[1].homeBase = kEnemyBase;
  }

  // Garrison 143 with `groups` groups taken from the ring, each of
  // `size` slots, full.
  void RaiseGarrison(int32_t groups, int32_t size = 3) {
    BattleArmyRecord& army = data_->armies[kGarrison];
    // Groups are appended at groupCount, so the record has to start empty for a second call to
    // begin again at list position 0. The groups of an earlier garrison do not go back to the ring
    // here; the test pushes them itself.
    SetupBattleArmyRecord(kGarrison, &army);
    army.side = 0;
    army.flags = 0;
    for (int32_t i = 0; i < groups; ++i) {
      // Popped without a look at the ring's count, so the caller must leave enough free groups for
      // the garrison it asks for.
      const int32_t g = data_->freeGroups.Pop();
      army.groupList[army.groupCount++] = g;
      BattleGroupRecord& group = data_->groups[g];
      group.army = kGarrison;
      group.node = kBaseNode;
      group.size = size;
      group.unitCount = size;
      // One slot is left out of the reserve count and the strength. For size 3 this gives a
      // reserve of 2, an occupied mask of 0x7 and a strength of 200.
      group.reserveCount = size - 1;
      group.occupiedMask = (1u << size) - 1u;
      group.boundMask = 0;
      group.leaderFactor = 1000;
      group.strength = group.strengthMax = 100 * (size - 1);
      group.flags = 0;
    }
  }
  // Army `army` of `side` standing on route node `node` with one group.
  void StandArmy(int32_t army, int32_t side, int32_t group, int32_t node) {
    FieldArmy(army, side, group);
    // The node decides whether the army is on a base, so tests march an army off by changing this
    // one field.
    data_->groups[group].node = node;
  }
  // The base's dispatch due now, its side allowed to dispatch.
  void DispatchDue() {
    // The timer is a frame number. Zero has already been reached at any frame count, while -1
    // stands for a timer that is not running.
    data_->bases[kBase].dispatchTimer = 0;
    data_->sides[0].dispatchAllowed = 1;
  }

  // Starts afresh with each test, because the framework builds a new fixture object for every one.
  StepTrace trace_;
  BaseStepScope scope_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> sim_;
};

// The chain is run whole, and two marks tell whether it ran: the under-attack flag and the
// strength total made anew.
TEST_F(BaseGarrisonTest, StepRunsOnlyForASteppedBaseOfABattleKind) {
  struct Case {
    const char* name;
    uint32_t modeFlags;
    int32_t kind;
    uint32_t baseFlags;
    bool runs;
  };
  const Case cases[] = {
      {"runs", 0, 0, 0x3, true},
      {"game-mode flag 4", 0x4, 0, 0x3, false},
      {"battle kind 12", 0, 12, 0x3, false},
      {"base not stepped", 0, 11, 0x1, false},
  };
  // Side 1's army on side 0's base gives the step something to report. Without it the under-attack
  // flag would stay clear in the running case as well.
  StandArmy(5, 1, 50, kBaseNode);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleEventFixture::SetModeFlags(c.modeFlags, 0);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.kind);
    // Written again for each case, which also clears the under-attack flag the first case leaves
    // set.
    data_->bases[kBase].baseFlags = c.baseFlags;
    data_->bases[kBase].strength = 500;
    // Starts at zero so that a total of 500 or more can come from this run alone.
    data_->bases[kBase].strengthTotal = 0;
    RunBaseDecisionChain(scope_, kBase);
    EXPECT_EQ((data_->bases[kBase].baseFlags & kBaseFlagUnderAttack) != 0, c.runs);
    // The capture step made the strength total anew.
    EXPECT_EQ(data_->bases[kBase].strengthTotal >= 500, c.runs);
    EXPECT_EQ(data_->bases[kBase].owner, 0);  // durability left: it holds
  }
}

// Two results of one walk are checked: the number of armies per side, and the arrivals and
// departures found by comparing an army's node with the base it was last known at.
TEST_F(BaseGarrisonTest, CountFollowsEachArmysCurrentBaseAndTellsArrivalsAndDepartures) {
  StandArmy(3, 0, 30, kBaseNode);
  StandArmy(4, 1, 40, kBaseNode);
  StandArmy(5, 1, 50, kBaseNode);
  StandArmy(6, 1, 60, kBaseNode);
  data_->armies[6].flags = 0x2;  // defeated: not counted
  data_->armies[3].officer = 77;
  // Arrivals are told when the base is under attack and the player is there, so this flag and the
  // player's group below are both needed for the message.
  data_->bases[kBase].baseFlags |= kBaseFlagUnderAttack;
  data_->groups[99].node = kBaseNode;  // the player stands at the base's first node
  trace_.playerGroup = 99;

  // Started at -1 so that a count of zero has to be written by the call and cannot be left over.
  int32_t counts[2] = {-1, -1};
  CountArmiesInBaseArea(scope_, kBase, counts);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(data_->armies[3].currentBase, kBase);
  EXPECT_EQ(data_->armies[4].currentBase, kBattleNoBase);  // not its side's base
  // Three armies are counted but one message is posted: armies 4 and 5 are enemies of the base's
  // side, so the base does not become their current one.
  ASSERT_EQ(trace_.messages.size(), 1u);
  EXPECT_EQ(trace_.messages[0].text, kBaseArrivalText);
  EXPECT_EQ(trace_.messages[0].id, kBaseAreaMessageEventId);
  // The message names the officer first and the base second.
  EXPECT_EQ(trace_.messages[0].values[0], 77);
  EXPECT_EQ(trace_.messages[0].values[1], kBase);
  EXPECT_TRUE(trace_.messages[0].cell);

  // Counted again: no second arrival.
  CountArmiesInBaseArea(scope_, kBase, counts);
  EXPECT_EQ(trace_.messages.size(), 1u);

  // The army marches off the base's nodes: a departure.
  data_->groups[30].node = 50;
  CountArmiesInBaseArea(scope_, kBase, counts);
  // Side 0's count is made anew from the armies standing there now, so it falls from 1 to 0
  // instead of adding to the earlier result.
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(data_->armies[3].currentBase, kBattleNoBase);
  ASSERT_EQ(trace_.messages.size(), 2u);
  EXPECT_EQ(trace_.messages[1].text, kBaseDepartureText);

  // A side without a side value counts nothing.
  data_->sides[1].commanderArmy = -1;
  CountArmiesInBaseArea(scope_, kBase, counts);
  EXPECT_EQ(counts[1], 0);
}

// The scope of the running battle goes through the sides' lists of regular armies. Army 5 stands
// on the base like army 4 but is unlisted, so side 1 counts 1 and not 2.
TEST_F(BaseGarrisonTest, TheRunningBattlesScopeCountsTheSidesListedArmies) {
  StandArmy(3, 0, 30, kBaseNode);
  StandArmy(4, 1, 40, kBaseNode);
  StandArmy(5, 1, 50, kBaseNode);
  data_->sides[0].regularArmies.Add(3);
  data_->sides[1].regularArmies.Add(4);  // army 5 is in no list of its side
  int32_t counts[2] = {-1, -1};
  CountArmiesInBaseArea(CurrentBaseStepScope(), kBase, counts);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(data_->armies[3].currentBase, kBase);
}

// The running battle's scope hands the capture the scene record's side
// byte the scene services give, and a side recount over the held bases.
TEST_F(BaseGarrisonTest, TheRunningBattlesScopeGivesTheCaptureItsSideByteAndRecount) {
  // The operation is null while the scene services have none to offer, so whoever uses the scope
  // must be ready for a null here.
  EXPECT_EQ(CurrentBaseStepScope().ops.capture.sceneSideByte, nullptr);  // no scene record
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->sceneSideByte = [] { return 1; };
  // The scope is taken again after the service is set, because the one asked for above was built
  // without it.
  const BaseStepScope scope = CurrentBaseStepScope();
  ASSERT_NE(scope.ops.capture.sceneSideByte, nullptr);
  EXPECT_EQ(scope.ops.capture.sceneSideByte(), 1);
  ASSERT_NE(scope.ops.capture.recountSideBases, nullptr);
  data_->bases[kBase].state = 4;  // counted type 1, held by side 0
  // A wrong starting count. The recount replaces it, so the result is 1 for the one matching base
  // and not 8.
  data_->sides[0].baseKindCounts[1] = 7;
  scope.ops.capture.recountSideBases(0);
  EXPECT_EQ(data_->sides[0].baseKindCounts[1], 1);
}

// The running battle's scope tells a held-base count on the battle's own
// event system as side 0's report on the base type: in full on reaching
// five, plainly on falling back to four.
TEST_F(BaseGarrisonTest, TheRunningBattlesScopeTellsHeldBaseCountsAsSideZerosReport) {
  // The running battle's scope posts to the battle's own event system, not to the fixture's, so
  // one has to be allocated for this test.
  ASSERT_NE(AllocBattleEventSystem(), nullptr);
  // Army 7 comes back as the first value of the plain report, which shows that the report is made
  // in the name of side 0's commander army.
  data_->sides[0].commanderArmy = 7;
  const BaseStepScope scope = CurrentBaseStepScope();
  ASSERT_NE(scope.ops.capture.postBaseCountNotice, nullptr);
  scope.ops.capture.postBaseCountNotice(0, kFirstCountedBaseType + 2, 1);
  scope.ops.capture.postBaseCountNotice(0, kFirstCountedBaseType + 1, 0);
  // The commands are copied out before the event system is released below; afterwards there would
  // be nothing to read them from.
  const std::vector<std::vector<int32_t>> reports = QueuedEventCommands(GetBattleEventSystem(), kOfficerReportEventId);
  ReleaseBattleEventSystem();
  ASSERT_EQ(reports.size(), 2u);
  // Message records: command, text, three tag kinds, three values, three
  // colours.
  ASSERT_EQ(reports[0].size(), 22u);
  // A message record has 11 words, so the full report's 22 words are two records. Word 1 is the
  // first record's text, word 6 its second value, and word 12 the second record's text.
  EXPECT_EQ(reports[0][1], kOfficerReportHeadText);
  EXPECT_EQ(reports[0][6], kFirstCountedBaseType + 2);  // the report kind: the base type
  EXPECT_EQ(reports[0][12], kOfficerReportFirstKindText + 4);
  EXPECT_EQ(reports[1], (std::vector<int32_t>{kNoticeCommandMessage, kOfficerReportText, kNoticeTagSide,
                                              kNoticeTagReportKind, kNoticeTagNone, 7, kFirstCountedBaseType + 1, 0,
                                              0, 0, kNoticeNeutralColour}));
}

TEST_F(BaseGarrisonTest, ArrivalsAreToldOnlyAtAnAttackedBaseWithThePlayerThere) {
  struct Case {
    const char* name;
    bool attacked;
    int32_t playerGroup;
    int32_t aiState;
    uint32_t flagsB;
    bool told;
  };
  // The first row meets all the conditions, and each later row breaks one of them, so a message in
  // a later row points to the condition that was missed.
  const Case cases[] = {
      {"told", true, 99, 0, 0, true},
      {"base not under attack", false, 99, 0, 0, false},
      {"player elsewhere", true, 600, 0, 0, false},
      {"marching through", true, 99, kArmyAiStateMarching, 0, false},
      {"holding a point", true, 99, kArmyAiStateHolding, 0, false},
      {"a player's army", true, 99, 0, 0x100, false},
  };
  data_->groups[99].node = kBaseNode;  // the player's group, of no army here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.messages.clear();
    StandArmy(3, 0, 30, kBaseNode);
    // Forgotten again for each case, since an army already known at the base would not count as
    // arriving.
    data_->armies[3].currentBase = kBattleNoBase;
    data_->armies[3].flagsB = c.flagsB;
    GetArmyAiRecord(3)->state = c.aiState;
    data_->bases[kBase].baseFlags = 0x3 | (c.attacked ? kBaseFlagUnderAttack : 0);
    trace_.playerGroup = c.playerGroup;
    int32_t counts[2];
    CountArmiesInBaseArea(scope_, kBase, counts);
    // Keeping track of the base does not depend on telling it. If the two were tied together, an
    // army that came unannounced would be announced late, once the base was attacked.
    EXPECT_EQ(data_->armies[3].currentBase, kBase);  // the word follows in every case
    ASSERT_EQ(trace_.messages.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(trace_.messages[0].text, kBaseArrivalText);
    }
  }
}

TEST_F(BaseGarrisonTest, DurabilityAndTheDispatchTimer) {
  // The values are in thousandths: 20000 is a step of 20 durability points, 10000 a delay of 10
  // seconds, and the level bounds are 10 and 25.
  trace_.params = {{kParamDurabilityStep, 20000}, {kParamDispatchDelay, 10000}, {kParamDispatchLevelDelay, 5000},
                   {kParamLevelLowest, 10000}, {kParamLevelHighest, 25000}};
  // The timer holds a frame and not a delay, so the counter is fixed: 30 seconds at 60 frames from
  // frame 1000 come to frame 2800.
  GetGameModeState()->frameCounter.store(1000);
  struct Case {
    const char* name;
    int32_t strength;
    int32_t fireEffect;
    uint8_t connected;
    uint32_t flags;
    int32_t timer;
    int32_t strengthAfter;
    int32_t timerAfter;
  };
  // Side level 0 against bands from 10: level 0, a delay of (10 + 5 x 4)
  // seconds.
  const int32_t due = 1000 + 30 * 60;
  // With a step of 20, 490 would reach 510 and stops at 500. Burning takes 20 and the regain gives
  // it back, so 450 stays 450, but out of play it falls to 430. From -995 the loss would reach
  // -1015 and stops at -1000.
  const Case cases[] = {
      {"regains to its maximum and starts the timer", 490, -1, 1, 0x3, -1, 500, due},
      {"a started timer is kept", 500, -1, 1, 0x3, 4242, 500, 4242},
      {"below its maximum the timer is unset", 400, -1, 1, 0x3, 4242, 420, -1},
      {"burning loses and regains", 450, 3, 1, 0x3, -1, 450, -1},
      {"burning out of play only loses", 450, 3, 0, 0x3, -1, 430, -1},
      {"under attack regains nothing", 450, -1, 1, 0x3 | kBaseFlagUnderAttack, -1, 450, -1},
      {"floor", -995, 3, 0, 0x3, -1, -1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleBaseRecord& base = data_->bases[kBase];
    base.strength = c.strength;
    base.fireEffect = c.fireEffect;
    base.connected = c.connected;
    base.baseFlags = c.flags;
    base.dispatchTimer = c.timer;
    UpdateBaseDurability(kBase);
    EXPECT_EQ(base.strength, c.strengthAfter);
    EXPECT_EQ(base.dispatchTimer, c.timerAfter);
  }
}

TEST_F(BaseGarrisonTest, FullGroupsAreCollectedOnlyFromAGarrisonOfThreeOrMore) {
  DispatchDue();
  // Sized for the longest group list an army can have, so the collected positions fit whatever the
  // garrison's size.
  int32_t slots[kArmyGroupListCapacity];
  RaiseGarrison(2);
  EXPECT_EQ(CollectFullGarrisonGroups(kBase, slots), 0);  // first and last never leave
  // Both groups go back by hand before the next garrison is raised, as raising one does not return
  // the old groups.
  data_->freeGroups.Push(data_->armies[kGarrison].groupList[0]);
  data_->freeGroups.Push(data_->armies[kGarrison].groupList[1]);
  RaiseGarrison(5);
  data_->groups[data_->armies[kGarrison].groupList[2]].unitCount = 1;  // not full
  // Of five groups, positions 1, 2 and 3 may leave, and position 2 has one unit of three, so two
  // remain. The results are positions in the garrison's list, not group numbers.
  ASSERT_EQ(CollectFullGarrisonGroups(kBase, slots), 2);
  EXPECT_EQ(slots[0], 1);
  EXPECT_EQ(slots[1], 3);
  // Not before its time, nor under attack, nor without its leader group.
  data_->bases[kBase].dispatchTimer = 5000;
  EXPECT_EQ(CollectFullGarrisonGroups(kBase, slots), 0);
  // Due again, so that the zero below comes from the leaderless first group and not from the
  // timer.
  DispatchDue();
  data_->groups[data_->armies[kGarrison].groupList[0]].flags = kGroupLeaderless;
  EXPECT_EQ(CollectFullGarrisonGroups(kBase, slots), 0);
}

// Follows one dispatch to its end: the full middle groups are picked, the linked enemy base is
// chosen, an army and fresh groups are taken from the rings, and the units are moved over.
TEST_F(BaseGarrisonTest, DispatchSendsADetachmentToTheEnemyBase) {
  DispatchDue();
  data_->bases[kBase].minimumGarrison = 2;
  RaiseGarrison(4);
  // The group numbers are noted before the dispatch, so the old groups can be looked up afterwards
  // whatever happens to the garrison's list.
  const int32_t sent[2] = {data_->armies[kGarrison].groupList[1], data_->armies[kGarrison].groupList[2]};
  const int32_t freeBefore = data_->freeGroups.count;

  DispatchFromBase(scope_, kBase);
  const int32_t f = kFirstDetachmentArmies[0];  // the ring's first
  const BattleArmyRecord& army = data_->armies[f];
  EXPECT_EQ(army.index, f);
  EXPECT_EQ(army.side, 0);
  EXPECT_EQ(army.officer, kDetachmentOfficer);
  EXPECT_EQ(army.masterRow, kDetachmentMasterRow);
  EXPECT_EQ(army.formation, 0);  // two groups
  // Mode word 2, as the bases' own defenders have: the script's gated flag
  // command leaves a detachment alone.
  EXPECT_EQ(army.modeWord, 2);
  ASSERT_EQ(army.groupCount, 2);
  // The detachment gets two new groups from the ring. The garrison's own groups are emptied, not
  // handed over.
  EXPECT_EQ(data_->freeGroups.count, freeBefore - 2);
  for (int32_t i = 0; i < 2; ++i) {
    const BattleGroupRecord& group = data_->groups[army.groupList[i]];
    EXPECT_EQ(group.army, f);
    EXPECT_EQ(group.slot, i);
    EXPECT_EQ(group.unitCount, 3);
    EXPECT_EQ(group.cost, kUnlistedGroupCost);
    EXPECT_EQ(data_->groups[sent[i]].unitCount, 0);  // emptied into it
  }
  EXPECT_EQ(army.strengthWords[1], 600);
  // The dispatch uses up the timer. The next one waits until UpdateBaseDurability starts it again
  // at full durability.
  EXPECT_EQ(data_->bases[kBase].dispatchTimer, -1);
  EXPECT_EQ(GetArmyAiRecord(f)->policyTargetBase, kEnemyBase);
  EXPECT_EQ(GetArmyAiRecord(f)->policy, kArmyAiPolicyAttack);
  ASSERT_EQ(trace_.synced.size(), 1u);
  EXPECT_EQ(trace_.synced[0], f);
  ASSERT_EQ(trace_.pools.size(), 1u);
  // The side's pool is charged once per group of the detachment, two here, as a negative amount.
  EXPECT_EQ(trace_.pools[0], std::make_pair(0, -2 * kUnlistedGroupCost));
}

// An own army on the base whose last group is spent takes a full garrison
// group into that group instead of a detachment leaving; a player's army
// or one elsewhere is no such support.
TEST_F(BaseGarrisonTest, DispatchRefillsTheSpentLastGroupOfAnArmyOnTheBase) {
  constexpr int32_t kSupport = 30;
  constexpr int32_t kSpentGroup = 80;
  struct Case {
    const char* name;
    int32_t node;
    uint32_t flagsB;
    bool supported;
  };
  const Case cases[] = {
      {"own army on the base", kBaseNode, 0u, true},
      {"a player's army", kBaseNode, 0x100u, false},
      {"an army elsewhere", kEnemyNode, 0u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one battlefield, and a case without support may send a detachment. Ring,
    // detachment armies and garrison are therefore put back before each one.
    ResetFreeGroupRing(data_.get());
    for (int32_t a = kFirstDetachmentArmies[0]; a < kFirstDetachmentArmies[0] + kDetachmentArmies; ++a) {
      SetupBattleArmyRecord(a, &data_->armies[a]);
    }
    SetupBattleArmyRecord(kGarrison, &data_->armies[kGarrison]);
    // With three groups just the middle one may leave, so it is clear which group has to refill
    // the army.
    RaiseGarrison(3);
    DispatchDue();
    StandArmy(kSupport, 0, kSpentGroup, c.node);
    data_->armies[kSupport].flagsB = c.flagsB;
    BattleGroupRecord& spent = data_->groups[kSpentGroup];
    spent.flags = kGroupSpent;
    spent.size = 1;
    // No units, no occupied slots and the spent flag have to agree for the group to count as one
    // that can be refilled.
    spent.unitCount = 0;
    spent.occupiedMask = spent.boundMask = 0;
    const int32_t middle = data_->armies[kGarrison].groupList[1];

    DispatchFromBase(scope_, kBase);
    // The timer is used up in all three cases, whether the groups went to an army on the base or
    // not.
    EXPECT_EQ(data_->bases[kBase].dispatchTimer, -1);
    if (c.supported) {
      EXPECT_EQ(spent.army, kSupport);
      // The whole middle group of three moves in, although the spent group was set up with a size
      // of 1.
      EXPECT_EQ(spent.unitCount, 3);
      EXPECT_EQ(spent.flags & kGroupSpent, 0);
      EXPECT_EQ(data_->groups[middle].unitCount, 0);
      EXPECT_EQ(data_->armies[kFirstDetachmentArmies[0]].groupCount, 0);  // no detachment
    } else {
      EXPECT_EQ(spent.unitCount, 0);
      EXPECT_NE(spent.flags & kGroupSpent, 0);
    }
  }
}

TEST_F(BaseGarrisonTest, DetachmentWithoutEnoughFreeGroupsLeavesEverythingAndReturnsItsArmy) {
  DispatchDue();
  RaiseGarrison(4);
  while (data_->freeGroups.count > 1) data_->freeGroups.Pop();
  // One free group is left where the detachment needs two. The ring must hold as many armies
  // afterwards as now, or each failed dispatch would use up a detachment army.
  const int32_t ringBefore = data_->unitQueues.rings[kSideZeroDetachmentRing].count;
  DispatchFromBase(scope_, kBase);
  // The garrison's groups still have their three units, so a dispatch that fails for want of
  // groups costs the base no soldiers.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(data_->groups[data_->armies[kGarrison].groupList[i]].unitCount, 3);
  EXPECT_EQ(data_->armies[kFirstDetachmentArmies[0]].groupCount, 0);
  EXPECT_EQ(data_->unitQueues.rings[kSideZeroDetachmentRing].count, ringBefore);
  EXPECT_TRUE(trace_.pools.empty());
}

TEST_F(BaseGarrisonTest, TargetChoosers) {
  int32_t list[kBaseNeighbours];
  // Side 0 may not dispatch yet: no target.
  EXPECT_EQ(ChooseRandomEnemyLinkedBase(kBase, 4), kBattleNoBase);
  data_->sides[0].dispatchAllowed = 1;
  // The chooser wants at least the minimum less one: with 6, four groups are refused and five are
  // enough.
  data_->bases[kBase].minimumGarrison = 6;
  EXPECT_EQ(ChooseRandomEnemyLinkedBase(kBase, 4), kBattleNoBase);  // 4 < 6 - 1
  // One candidate: chosen without a draw.
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(ChooseRandomEnemyLinkedBase(kBase, 5), kEnemyBase);
  // An unchanged seed shows that no random number was drawn. A needless draw would shift the later
  // results of the shared random sequence.
  EXPECT_EQ(GetRandomSeed(), seed);
  // Two detachments of side 0 already head for it: it is left to them.
  for (int32_t a : {202, 203}) {
    data_->armies[a].side = 0;
    data_->armies[a].flags = 0;
    GetArmyAiRecord(a)->policyTargetBase = kEnemyBase;
  }
  EXPECT_EQ(ListLinkedBases(kBase, list, false), 0);
  // An own linked base under attack comes first.
  PlaceBase(3, 0, 0x3 | kBaseFlagUnderAttack);
  LinkBases(kBase, 3);
  // The attacked base is on the same side as the one asking, so this chooser sends help; the enemy
  // base linked to it is not its concern.
  EXPECT_EQ(ChooseAttackedLinkedBase(kBase, 5), 3);
  data_->bases[3].baseFlags = 0x3;
  EXPECT_EQ(ChooseAttackedLinkedBase(kBase, 5), kBattleNoBase);
}

// Route costs are read from the base's main node outward: a linked base
// is toward the enemy when the way to it from here is shorter than the way
// from here to the enemy's main base, whatever the ways back cost.
TEST_F(BaseGarrisonTest, LinkedBaseTowardTheEnemyWeighsTheWaysFromTheBase) {
  // Static so that the lambda below, which has no captures, can return its address. It is filled
  // anew on each run because it outlives the test.
  static RouteBuildState routes;
  routes = RouteBuildState{};
  routes.row = routes.column = kBattleRouteNodes;
  routes.recomputed = 1;
  sim_->routeTableState = []() -> RouteBuildState* { return &routes; };
  constexpr int32_t kOwnBase = 3;
  constexpr int32_t kOwnNode = 30;
  PlaceBase(kOwnBase, 0, 0x3);
  LinkBases(kBase, kOwnBase);
  data_->bases[kOwnBase].routeNode = static_cast<uint8_t>(kOwnNode);
  data_->sides[0].dispatchAllowed = 1;
  // No minimum, so the three groups passed below are enough and the choice depends on the route
  // costs alone.
  data_->bases[kBase].minimumGarrison = 0;
  struct Case {
    const char* name;
    int16_t out;   // this base -> the linked base
    int16_t back;  // the linked base -> this base
    int32_t expected;
  };
  const Case cases[] = {
      {"near on the way out, far back", 20, 90, kOwnBase},
      {"far on the way out, near back", 80, 10, kBattleNoBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (BattleRouteNodeRecord& node : data_->routeNodes) {
      // All costs are first set to -1, so the four written below are the only ones the chooser can
      // find.
      for (auto& row : node.rows) std::fill(std::begin(row), std::end(row), int16_t{-1});
    }
    // The first node is where the way starts, the second where it ends. The way to the enemy's
    // main base costs 50 in both directions and is the value the linked base is measured against.
    data_->routeNodes[kBaseNode].rows[kRouteTableA][kEnemyNode] = 50;
    data_->routeNodes[kEnemyNode].rows[kRouteTableA][kBaseNode] = 50;
    data_->routeNodes[kBaseNode].rows[kRouteTableA][kOwnNode] = c.out;
    data_->routeNodes[kOwnNode].rows[kRouteTableA][kBaseNode] = c.back;
    // On the way out 20 is below 50 and the base is chosen, while 80 is above it and none is.
    // Reading the ways back, 90 and 10, would turn both answers round.
    EXPECT_EQ(ChooseLinkedBaseTowardEnemy(kBase, 3), c.expected);
  }
}

TEST_F(BaseGarrisonTest, BoundStratagemBurnsTheEnemyOnTheBase) {
  trace_.effectRow = 40;
  // The first value is in thousandths of a unit's maximum strength: 50 of 1000 takes 5 points from
  // a maximum of 100.
  trace_.effect = {kBaseBoundEffectKind, {50, 0, 0}};
  BattleBaseRecord& base = data_->bases[kBase];
  base.boundStratagem = 40;
  base.boundCaster = 12;
  // The caster's slot 2 is bound here, slot 4 to another base; the army's
  // own target base is no binding.
  data_->sideSetup[12].target = kBase;
  data_->sideSetup[12].itemStates[2].boundBase = kBase;
  data_->sideSetup[12].itemStates[4].boundBase = kEnemyBase;
  struct UnitCase {
    int32_t unit;
    int32_t side;
    float strength;
    float after;
  };
  // The loss is taken from the maximum, not from what is left. The second unit would go from 3 to
  // -2 and is held at 1, so the fire alone kills nobody.
  const UnitCase units[] = {
      {20, 1, 100.0f, 95.0f},  // 5 percent of its maximum
      {21, 1, 3.0f, 1.0f},     // never its last point
      {22, 0, 100.0f, 100.0f},  // the owner's own
  };
  for (const UnitCase& u : units) {
    BattleUnitRecord& unit = data_->units[u.unit];
    unit.index = u.unit;
    unit.side = u.side;
    unit.group = 70;
    unit.strength = u.strength;
    unit.maximumStrength = 100.0f;
    // Sets the node in the unit's runtime record, which places the unit itself on the base; group
    // 70 is given no node here.
    GetUnitRuntimeRecord(u.unit)->node = kBaseNode;
  }
  FireBaseBoundStratagem(scope_, kBase);
  for (const UnitCase& u : units) EXPECT_FLOAT_EQ(data_->units[u.unit].strength, u.after) << u.unit;
  ASSERT_EQ(trace_.messages.size(), 1u);
  EXPECT_EQ(trace_.messages[0].text, kBaseBoundFireText);
  // The message goes to the side that holds the base, and its values name the base and then the
  // stratagem.
  EXPECT_EQ(trace_.messages[0].side, 0);
  EXPECT_EQ(trace_.messages[0].values[0], kBase);
  EXPECT_EQ(trace_.messages[0].values[1], 40);
  EXPECT_EQ(base.boundStratagem, -1);
  EXPECT_EQ(base.boundCaster, kBattleNoArmy);
  EXPECT_EQ(data_->sideSetup[12].itemStates[2].boundBase, kBattleNoBase);
  // Freeing goes by the base a slot is bound to, so the caster's binding at another base lives on.
  EXPECT_EQ(data_->sideSetup[12].itemStates[4].boundBase, kEnemyBase);
  EXPECT_EQ(data_->sideSetup[12].target, kBase);
}

TEST_F(BaseGarrisonTest, BoundStratagemFiresOnlyWithAnEnemyOfficerOnTheBase) {
  trace_.effectRow = 40;
  trace_.effect = {kBaseBoundEffectKind, {50, 0, 0}};
  data_->bases[kBase].boundStratagem = 40;
  // With nobody there the stratagem stays bound. It is not set again before the second check,
  // which needs it to fire.
  EXPECT_FALSE(CheckBasePlacement(scope_, kBase));
  StandArmy(7, 1, 70, kBaseNode);
  data_->sides[1].regularArmies.Add(7);
  EXPECT_TRUE(CheckBasePlacement(scope_, kBase));
  EXPECT_EQ(data_->bases[kBase].boundStratagem, -1);
}

// An enemy officer whose disarm frame has passed takes the stratagem off
// the base instead of setting it off; the caster's slot bound here is
// freed and the disarm told. A frame still ahead, or none, fires it.
TEST_F(BaseGarrisonTest, BoundStratagemIsDisarmedOnlyOnceTheArmysDisarmFrameHasPassed) {
  // The arguments of one disarm notice, kept in a list so that a missing or doubled notice shows
  // in its size.
  struct Notice {
    int32_t base;
    int32_t caster;
    int32_t army;
  };
  // Static for the fakes below, which have no captures. Both outlive the test, so the loop sets
  // them again for each case.
  static std::vector<Notice> notices;
  static int32_t disarmAt;
  scope_.ops.disarmFrame = [](int32_t army) { return army == 7 ? disarmAt : -1; };
  scope_.ops.postDisarmNotice = [](int32_t base, int32_t caster, int32_t army) {
    notices.push_back({base, caster, army});
  };
  trace_.effectRow = 40;
  trace_.effect = {kBaseBoundEffectKind, {50, 0, 0}};
  StandArmy(7, 1, 70, kBaseNode);
  data_->sides[1].regularArmies.Add(7);
  GetGameModeState()->frameCounter.store(1000);
  struct Case {
    int32_t disarmAt;
    bool disarmed;
  };
  // The frame must lie before the current one, 1000: 999 has passed, 1000 has not. A value of -1
  // is smaller too but means that there is no frame, so it must be ruled out before comparing.
  const Case cases[] = {{999, true}, {1000, false}, {5000, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disarmAt);
    notices.clear();
    trace_.messages.clear();
    disarmAt = c.disarmAt;
    // Bound again for each case, because disarming and firing both clear the base and the caster's
    // slot.
    data_->bases[kBase].boundStratagem = 40;
    data_->bases[kBase].boundCaster = 12;
    data_->sideSetup[12].itemStates[3].boundBase = kBase;
    // True means that the stratagem fired. A disarm also ends the binding but returns false, so
    // the caller cannot take false to mean that nothing changed.
    EXPECT_EQ(CheckBasePlacement(scope_, kBase), !c.disarmed);
    EXPECT_EQ(data_->bases[kBase].boundStratagem, -1);
    EXPECT_EQ(data_->bases[kBase].boundCaster, kBattleNoArmy);
    EXPECT_EQ(data_->sideSetup[12].itemStates[3].boundBase, kBattleNoBase);
    if (c.disarmed) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].base, kBase);
      EXPECT_EQ(notices[0].caster, 12);
      EXPECT_EQ(notices[0].army, 7);
      EXPECT_TRUE(trace_.messages.empty());
    } else {
      EXPECT_TRUE(notices.empty());
      ASSERT_EQ(trace_.messages.size(), 1u);
      EXPECT_EQ(trace_.messages[0].text, kBaseBoundFireText);
    }
  }
}

TEST_F(BaseGarrisonTest, ReserveIsRefilledFromTheMostDepletedGroup) {
  GetBattleTables().groupTypes[0].words[kGroupTypeLevel] = 5;
  GetBattleTables().groupTypes[0].words[kGroupTypeValueA] = 400;
  RaiseGarrison(4, 5);
  BattleArmyRecord& garrison = data_->armies[kGarrison];
  // The last group in the list is the reserve, the one that gets refilled.
  const int32_t reserve = garrison.groupList[3];
  data_->groups[reserve].flags = kGroupEmpty;
  // Group 1 lacks one soldier, group 2 lacks three: group 2 is taken.
  BattleGroupRecord& worst = data_->groups[garrison.groupList[2]];
  // Two of five slots are filled. The gaps, 0x1F without 0x3, are 0x1C: the three slots the
  // reserve is expected to fill.
  worst.occupiedMask = 0x3;
  worst.unitCount = 2;
  BattleGroupRecord& lacking = data_->groups[garrison.groupList[1]];
  lacking.occupiedMask = 0xF;
  lacking.unitCount = 4;
  data_->bases[kBase].strength = 500;

  UpdateBaseGarrisonArmy(scope_, kBase);
  const BattleGroupRecord& refilled = data_->groups[reserve];
  // The reserve takes on the slots the depleted group lacks, so the two masks together make a full
  // group of five.
  EXPECT_EQ(refilled.occupiedMask, 0x1Cu);
  EXPECT_EQ(refilled.unitCount, 3);
  EXPECT_EQ(refilled.flags & kGroupEmpty, 0);
  EXPECT_EQ(refilled.cost, kUnlistedGroupCost);
  // The recruits are paid for with the base's durability, one point each: 500 less 3.
  EXPECT_EQ(data_->bases[kBase].strength, 497);  // three recruits
  ASSERT_EQ(trace_.pools.size(), 1u);
  EXPECT_EQ(trace_.pools[0], std::make_pair(0, -kUnlistedGroupCost));
  // A reserve that is not spent takes nothing.
  trace_.pools.clear();
  // The first call cleared the empty flag, so a second call finds nothing to refill and charges
  // the pool no more.
  UpdateBaseGarrisonArmy(scope_, kBase);
  EXPECT_TRUE(trace_.pools.empty());
}

TEST_F(BaseGarrisonTest, SpentGarrisonIsRaisedAgainAtTheRetreatNodeAndPaidFor) {
  // Gives soldier type 1, which the template below uses, its level of 3.
  GetBattleTables().groupTypes[1].words[kGroupTypeLevel] = 3;
  // The garrison template: three groups of soldier type 1.
  BattleOrderEntry& entry = data_->templates.garrison;
  entry.side = 0;
  entry.level = 0;
  entry.holdFlag = 0;
  for (int32_t w = kOrderWordFirstGroup; w < kOrderWordFirstGroup + 2 * kTemplateGroupSlots; ++w) {
    *OrderEntryWordAt(&entry, w) = -1;
  }
  // A template group is a pair of words, with the soldier type in the second. The pairs left at -1
  // raise no group, so three groups come out.
  for (int32_t i = 0; i < 3; ++i) {
    *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 2 * i) = 100 + i;
    *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 2 * i + 1) = 1;
  }
  // Retreat slot 2 names node 30.
  data_->bases[kBase].area = 2;
  data_->areas[2].code = 30;
  BattleRouteMap(data_.get()).Node(30, 40, 40).Cell(40, 40, kBattleNoRouteNode, 30);
  BattleArmyRecord& garrison = data_->armies[kGarrison];
  // An army without groups is out of play, which is what makes the step raise the garrison anew
  // instead of refilling it.
  garrison.flags = kArmyFlagNoGroups;
  garrison.side = 0;

  UpdateBaseGarrisonArmy(scope_, kBase);
  EXPECT_EQ(garrison.flags & kArmyOutOfPlay, 0u);
  ASSERT_EQ(garrison.groupCount, 3);
  EXPECT_EQ(data_->groups[garrison.groupList[0]].node, 30);
  // Cell 40 of the map has its middle at 40 x 1000 + 500. The tolerance of one cell leaves room
  // for where the group stands in it.
  EXPECT_NEAR(data_->groups[garrison.groupList[0]].position[0], 40500.0f, 1000.0f);
  // The side pays for the members of every group but the reserve.
  ASSERT_EQ(trace_.pools.size(), 1u);
  // Two of the three groups are paid for, at 3 members each, which makes 6.
  EXPECT_EQ(trace_.pools[0], std::make_pair(0, -6));
  // Raising the garrison anew leaves the base's durability alone, unlike refilling its reserve.
  EXPECT_EQ(data_->bases[kBase].strength, 500);
}

TEST_F(BaseGarrisonTest, UnderAttackFlag) {
  struct Case {
    const char* name;
    int32_t owner;
    int32_t counts[2];
    bool guardEngaged;
    bool attacked;
  };
  // What matters is the count of the side opposed to the owner, so {1, 0} is an attack on side 1's
  // base and {3, 0} none on side 0's. A base of no side has no enemy.
  const Case cases[] = {
      {"enemy in the area", 0, {3, 1}, false, true},
      {"only its own", 0, {3, 0}, false, false},
      {"side 1's base", 1, {1, 0}, false, true},
      {"nobody's base", kBattleNoSide, {1, 1}, false, false},
      {"guard engaged", 0, {0, 0}, true, true},
  };
  data_->bases[kBase].guardArmy = 125;
  data_->armies[125].flags = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->bases[kBase].owner = c.owner;
    // Starts as the opposite of the expected result, so the call has to set the flag in some cases
    // and clear it in others.
    data_->bases[kBase].baseFlags = 0x3 | (c.attacked ? 0 : kBaseFlagUnderAttack);
    // An engaged guard army marks the base as attacked even when no army is counted in its area.
    GetArmyAiRecord(125)->flags = c.guardEngaged ? kArmyAiEngaged : 0;
    UpdateBaseUnderAttack(kBase, c.counts);
    EXPECT_EQ((data_->bases[kBase].baseFlags & kBaseFlagUnderAttack) != 0, c.attacked);
  }
}

TEST_F(BaseGarrisonTest, ItemsOfBasesNotHeldBySideZeroNeedTheItemMode) {
  struct Case {
    const char* name;
    int32_t owner;
    bool itemMode;
    uint8_t connected;
    uint32_t exposed;
    bool spawnPoint;
  };
  const Case cases[] = {
      {"side 0", 0, false, 0, kBaseFlagExposed, true},
      {"side 1 without item mode", 1, false, 1, 0, true},
      {"side 1 in item mode", 1, true, 1, 0, true},
      {"side 1 out of play", 1, true, 0, 0, true},
      {"side 1 exposed", 1, true, 1, kBaseFlagExposed, true},
      {"no spawn point", 0, false, 1, 0, false},
  };
  GetGameModeState()->frameCounter.store(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleBaseRecord& base = data_->bases[kBase];
    base.owner = c.owner;
    base.connected = c.connected;
    // The pending first item makes the spawn due at once, so a frame left at 0 means that an
    // earlier condition stopped it.
    base.baseFlags = 0x3 | c.exposed | kBaseFlagFirstItemPending;
    base.nextItemFrame = 0;
    trace_.itemMode = c.itemMode;
    trace_.spawnPoint = c.spawnPoint;
    SpawnBaseItem(scope_, kBase);
    // The spawn frame moves on whenever the base got as far as its spawn
    // point, even when its kind of base spawns nothing after all.
    const bool reachedPoint = c.spawnPoint && (c.owner == 0 || (c.connected != 0 && c.exposed == 0));
    EXPECT_EQ(base.nextItemFrame, reachedPoint ? 100u + kBaseItemPeriod : 0u);
  }
  // After the first, the next waits for its frame.
  BattleBaseRecord& base = data_->bases[kBase];
  base.owner = 0;
  base.baseFlags = 0x3;
  // Without the pending flag the base waits for this frame. At frame 100 the call must leave it as
  // it is.
  base.nextItemFrame = 3700;
  trace_.spawnPoint = true;
  SpawnBaseItem(scope_, kBase);
  EXPECT_EQ(base.nextItemFrame, 3700u);
  GetGameModeState()->frameCounter.store(3701);
  SpawnBaseItem(scope_, kBase);
  // The next period is counted from the frame of the spawn, 3701, and not from the frame it was
  // due, so a late call puts off the following items too.
  EXPECT_EQ(base.nextItemFrame, 3701u + kBaseItemPeriod);
}

TEST_F(BaseGarrisonTest, AttackNoticeNamesBothOfficersAtThePointsCell) {
  data_->armies[4].side = 1;
  data_->armies[4].officer = 12;
  data_->armies[5].side = 0;
  data_->armies[5].officer = 34;
  // Army 4 is the attacker and army 5, the last argument, its target. The message names the
  // target's officer, 34, before the attacker's, 12.
  PostAttackNotice(scope_.ops.postSideMessage, 4, {23500.0f, 0.0f, 7200.0f, 1.0f}, 5);
  ASSERT_EQ(trace_.messages.size(), 1u);
  const SideMessage& m = trace_.messages[0];
  EXPECT_EQ(m.side, 0);  // told to the target's side
  EXPECT_EQ(m.text, kAttackNoticeText);
  EXPECT_EQ(m.id, kBaseNoticeEventId);
  EXPECT_EQ(m.values[0], 34);
  EXPECT_EQ(m.values[1], 12);
  EXPECT_TRUE(m.cell);
  // A target of 250 posts nothing, so the number of messages stays at one.
  PostAttackNotice(scope_.ops.postSideMessage, 4, {0.0f, 0.0f, 0.0f, 1.0f}, 250);
  EXPECT_EQ(trace_.messages.size(), 1u);
}

}  // namespace
