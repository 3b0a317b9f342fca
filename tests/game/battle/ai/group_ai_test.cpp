// The group AI on a small battle: three route nodes in a row (1, 2, 3, ten
// cells wide each) and an island (4); an army of side 0 and one of side 1,
// each with one group. Covers the step cadence and phases, the state
// choice, each state's transitions, the target choice and the goal cells.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/ai_messages.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/ai/group_ai_targets.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Indexes, not labels: each army number selects both the BattleArmyRecord in the battle data and
// the ArmyAiRecord in the simulation block.
constexpr int32_t kOwnArmy = 0;
constexpr int32_t kEnemyArmy = 1;
// The index also sets the group's timing. Group 10 starts with a step countdown of 10 % 36 = 10
// and has its phase at ticks whose remainder by 60 is 10, so 10, 70 and 130. Several tests below
// hard-code those ticks.
constexpr int32_t kOwnGroup = 10;
constexpr int32_t kEnemyGroup = 20;
// Row indexes into the battle tables' groupTypes, stored in a group's weaponClass. The fixture
// overwrites both rows and puts them back afterwards.
constexpr int32_t kMovingType = 1;
constexpr int32_t kStandingType = 2;
constexpr int32_t kIsland = 4;

// Cells are 1000 wide, so a coordinate ending in 500 is a cell centre: At(5500, 1500) is the
// middle of cell (5, 1). Height stays 0 and the fourth component is 1.
hxgl::S_VECTOR4 At(float x, float z) { return hxgl::S_VECTOR4{x, 0.0f, z, 1.0f}; }

// The battle objects the group AI sees through its services: 40 slots
// with a side and a position while live, and each side's object list
// (ended by 40).
struct GroupObjectSlot {
  bool live = false;
  // Side 2 belongs to neither army; battleObjectSide gives the same value for a free or
  // out-of-range object.
  int32_t side = 2;
  hxgl::S_VECTOR4 at{};
};
// Kept at namespace scope because the service lambdas below capture nothing and can only reach
// their data this way. The state therefore outlives a test, and InstallGroupObjects has to reset
// it.
GroupObjectSlot g_groupObjects[40];
int32_t g_groupObjectLists[2][8];

// Resets the shared slots and lists, then points the three object services at them. A test fills
// the slots and lists after this call, since calling it again would empty them.
void InstallGroupObjects(BattleAiServices* ai) {
  for (GroupObjectSlot& slot : g_groupObjects) slot = GroupObjectSlot{};
  for (auto& list : g_groupObjectLists) {
    // 40 is one past the last slot and marks the end of a list. Zeroed entries would instead name
    // object 0.
    for (int32_t& entry : list) entry = 40;
  }
  ai->battleObjectPoint = [](int32_t object, hxgl::S_VECTOR4* out) {
    // Returns before writing, so the caller's point is left as it was when the object is out of
    // range or not live.
    if (object < 0 || object >= 40 || !g_groupObjects[object].live) return false;
    *out = g_groupObjects[object].at;
    return true;
  };
  ai->battleObjectSide = [](int32_t object) {
    return object >= 0 && object < 40 && g_groupObjects[object].live ? g_groupObjects[object].side : 2;
  };
  // A position past the eight entries reads as the end marker 40, so a walk that runs off the list
  // still ends.
  ai->sideBattleObject = [](int32_t side, int32_t position) {
    return side >= 0 && side < 2 && position >= 0 && position < 8 ? g_groupObjectLists[side][position] : 40;
  };
}

// A seed whose next roll (x >> 16) mod 100 is below 80 (`low`) or not.
uint32_t SeedForRoll(bool low) {
  // Tries seeds 1, 2, 3 and so on, taking one draw from each. The draw has already advanced the
  // generator when the seed is returned, so callers pass the result to SetRandomSeed again to get
  // the promised roll.
  for (uint32_t seed = 1;; ++seed) {
    SetRandomSeed(seed);
    const bool isLow = NextRandom() % 100u < 80u;
    if (isLow == low) return seed;
  }
}

// Builds the same two-army battle for each test and holds the context that the AI functions take.
// Both groups stand on node 1, 4000 apart, with every goal at their own position, so nothing moves
// or fights until a test changes something.
class GroupAiTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4 * 1024 * 1024;

  // The order matters: the heap has to be there before the simulation block is allocated, the
  // block before sim_ is read, and the armies before the context takes the address of a group
  // record.
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    sim_ = GetBattleSimBlock();
    SetCurrentFrameRate(1);
    // The battle tables are global, so the two rows are saved before being replaced. Without that
    // the changed rows would still be in force in later tests.
    savedTypes_[0] = GetBattleTables().groupTypes[kMovingType];
    savedTypes_[1] = GetBattleTables().groupTypes[kStandingType];
    GroupTypeRow& moving = GetBattleTables().groupTypes[kMovingType];
    moving = GroupTypeRow{};
    // The tests count on 100 units per step of this word: at a reach of 1000, an enemy 800 away is
    // in contact while an object 1500 away is not.
    moving.words[kGroupTypeValueC] = 10;  // reach 1000
    moving.words[kGroupTypeValueD] = 5;   // march speed
    // A row of zeros, without reach or march speed, is what the tests use for a stationary group.
    GetBattleTables().groupTypes[kStandingType] = GroupTypeRow{};
    BuildMap();
    // Bit n of a side's mask marks side n as an enemy: 0x2 makes side 1 hostile to side 0, and 0x1
    // below the reverse. Both directions are set, because clearing side 1's mask alone is enough
    // to make a target invalid.
    data_->sides[0].relationMask = 0x2;
    data_->sides[1].relationMask = 0x1;
    MakeArmy(kOwnArmy, 0, kOwnGroup, At(5500, 1500), 1);
    MakeArmy(kEnemyArmy, 1, kEnemyGroup, At(9500, 1500), 1);
    // The context holds plain pointers into the simulation block and this fixture. UpdateGroupAi
    // replaces the record with the one it is given, so a test that passes another record changes
    // what later calls act on.
    context_ = GroupAiContext{Group(kOwnGroup), &routes_};
    // A low roll keeps the random part of the state choice from sending a group to a spawn spot.
    // Tests that want the other branch set their own seed.
    SetRandomSeed(SeedForRoll(true));
  }
  // Undoes everything that lives outside the fixture object. It runs after each test, including
  // those that allocated no character table.
  void TearDown() override {
    ReleaseCharacterTable();
    FreeSimBlock();
    // The queue is global, and messages queued by an engagement would otherwise still be there
    // when the next test looks at it.
    ResetAiMessageQueue(GetAiMessageQueue());
    GetBattleTables().groupTypes[kMovingType] = savedTypes_[0];
    GetBattleTables().groupTypes[kStandingType] = savedTypes_[1];
    SetCurrentFrameRate(1);
  }
  // A function-local static gives one aligned buffer that outlives the fixture objects. SetUp
  // initialises the program heap over it again for each test, so no pointer into the heap may be
  // carried from one test to another.
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // Nodes 1, 2, 3 side by side along x (cells 0..9, 10..19, 20..29 of
  // rows 0..3), linked in a chain, 1000 apart per hop; node 4 alone at
  // cells 40..44. Complete route tables.
  void BuildMap() {
    BattleRouteMap map(data_.get());
    for (int32_t x = 0; x < 45; ++x) {
      // 128 means no node. It fills the gap at cells 30 to 39, which is why a point such as x
      // 31000 lies on no route node and why node 4 touches nothing.
      const int32_t node = x < 10 ? 1 : (x < 20 ? 2 : (x < 30 ? 3 : (x >= 40 ? kIsland : 128)));
      for (int32_t z = 0; z < 4; ++z) map.Cell(x, z, node, node);
    }
    // Each node is given its centre cell, here in row 1. The retreat test relies on this: cell 15
    // gives node 2 the centre x 15 * 1000 + 500 = 15500, and cell 25 gives node 3 the centre
    // 25500.
    map.Node(1, 5, 1).Node(2, 15, 1).Node(3, 25, 1).Node(kIsland, 42, 1).Chain({1, 2, 3});
    // Everything starts as unreachable (-1), so nodes outside 1 to 4 stay that way after the loop
    // below has filled its own entries.
    for (auto& node : data_->routeNodes) {
      for (int32_t t = 0; t < 2; ++t) {
        for (auto& entry : node.rows[t]) entry = -1;
      }
    }
    for (int32_t a = 1; a <= 4; ++a) {
      for (int32_t b = 1; b <= 4; ++b) {
        // The island reaches itself at cost 0 and nothing else. Among the others the cost is 1000
        // per step in the row, so 1 to 3 costs 2000.
        const bool reachable = a == b || (a != kIsland && b != kIsland);
        const int16_t cost = reachable ? static_cast<int16_t>(std::abs(a - b) * 1000) : int16_t{-1};
        // Both tables get the same symmetric costs, so reading a pair the wrong way round would go
        // unnoticed here. The route cost test makes the tables one-sided to tell the directions
        // apart.
        data_->routeNodes[b].rows[0][a] = cost;
        data_->routeNodes[b].rows[1][a] = cost;
      }
    }
    // Called only after the loops above have written the costs, so that it works on the complete
    // tables.
    BackupRouteNodeTables(data_.get());
    routes_ = RouteBuildState{};
    routes_.row = 128;
    routes_.column = 128;
    routes_.recomputed = 1;
  }

  // Army `army` of `side` in play with one group in the field at `point`.
  void MakeArmy(int32_t army, int32_t side, int32_t group, const hxgl::S_VECTOR4& point, int32_t node) {
    BattleArmyRecord& battle = data_->armies[army];
    battle.index = army;
    battle.side = side;
    battle.groupList[0] = group;
    // The first entry without a group ends the list when an army's groups are scored, so the
    // unused places must hold that marker and not 0, which would be a group index.
    for (int32_t i = 1; i < kArmyGroupListCapacity; ++i) battle.groupList[i] = kBattleNoGroup;
    battle.groupCount = 1;
    // Position 0 makes the one group the army's current group, the one that follows the army's own
    // goals. A test moves this to 1 to get a group that is not current.
    battle.groupPosition = 0;
    // Large enough not to count as a small army; the rejoin test lowers it to 10 to reach the rule
    // for small ones.
    battle.countWord = 64;
    ArmyAiRecord& ai = sim_->armies[army];
    // The bit is added to the existing flags, so whatever InitSimBlock set is kept.
    ai.flags |= kArmyAiActive;
    ai.position = point;
    ai.node = static_cast<uint8_t>(node);
    ai.moveGoal = point;
    ai.moveGoalNode = static_cast<uint8_t>(node);
    ai.stateGoal = point;
    ai.stateGoalNode = static_cast<uint8_t>(node);
    data_->groups[group].army = army;
    data_->groups[group].weaponClass = kMovingType;
    GroupAiRecord& record = sim_->groups[group];
    record.flags |= kGroupAiActive;
    // A plain pointer into the simulation block. Some tests redirect it to another army's record
    // to give the group a different role.
    record.army = &ai;
    Place(&record, point, node);
    record.formationGoal = point;
    record.formationNode = static_cast<uint8_t>(node);
    // The side lists hold the regular armies. Tests that use an escort or garrison army (100, 142,
    // 150) fill in its record by hand and do not go through here.
    if (side == 0) data_->sides[0].regularArmies.Add(army);
    if (side == 1) data_->sides[1].regularArmies.Add(army);
  }
  // Position and node are separate fields and nothing here checks that they agree, so the caller
  // has to pass the node that the map has under the point, such as node 2 for x 10000 to 19999.
  static void Place(GroupAiRecord* record, const hxgl::S_VECTOR4& point, int32_t node) {
    record->position = point;
    record->node = static_cast<uint8_t>(node);
  }

  GroupAiRecord* Group(int32_t group) { return &sim_->groups[group]; }
  ArmyAiRecord* Army(int32_t army) { return &sim_->armies[army]; }
  GroupAiRecord* Own() { return Group(kOwnGroup); }
  GroupAiRecord* Enemy() { return Group(kEnemyGroup); }
  // Runs handler `state` of the table on the own group.
  void RunState(int32_t state) { GetGroupStateHandler(state)(context_); }

  ScopedBattleData data_;
  BattleSimBlock* sim_ = nullptr;
  RouteBuildState routes_{};
  GroupAiContext context_{};
  // Entry 0 keeps the moving row and entry 1 the standing row, in the order SetUp saves them.
  GroupTypeRow savedTypes_[2];
};

// ------------------------------------------------------------- type rows

TEST_F(GroupAiTest, TheTypeFlagIsByteNineOfTheGroupsTypeRow) {
  struct Case {
    const char* name;
    int32_t weaponClass;
    int32_t flagWord;
    bool expected;
  };
  const Case cases[] = {
      {"byte 9 set", kMovingType, 0x0100, true},
      {"byte 9 at its top bit", kMovingType, 0x8000, true},
      {"only byte 8", kMovingType, 0x00FF, false},
      {"only byte 10", kMovingType, 0x10000, false},
      {"a type below the table", -1, 0x0100, false},
      {"a type past the table", kGroupTypeRows, 0x0100, false},
  };
  for (const Case& c : cases) {
    // The flag goes into the moving row even when the case uses a class outside the table, so a
    // result of false there comes from the range check and not from an empty row.
    GetBattleTables().groupTypes[kMovingType].words[kGroupTypeFlags] = c.flagWord;
    data_->groups[kOwnGroup].weaponClass = c.weaponClass;
    EXPECT_EQ(IsGroupTypeFlagged(*Own()), c.expected) << c.name;
  }
  // With the type row flagged or not, a record without a group index has no battle group to take a
  // class from and must read as not flagged.
  Own()->group = kBattleNoGroup;
  EXPECT_FALSE(IsGroupTypeFlagged(*Own())) << "a record without its battle group";
}

// ------------------------------------------------------------- cadence

TEST_F(GroupAiTest, AGroupRunsOneStateStepEvery36StepsFromItsIndexCountdown) {
  GroupAiRecord* group = Own();
  ASSERT_EQ(group->stepCountdown, kOwnGroup % 36);
  std::vector<int32_t> runs;
  // Ninety steps cover the runs at 10, 46 and 82; the next would come at 118.
  for (int32_t step = 1; step <= 90; ++step) {
    UpdateGroupAi(context_, group);
    // A run reloads the countdown to the full period, so finding exactly that value after an
    // update shows that this step was a run.
    if (group->stepCountdown == kGroupAiStepPeriod) runs.push_back(step);
  }
  // Countdown 10: nine steps count down, the tenth runs; then every 36.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], 10);
  EXPECT_EQ(runs[1], 46);
  EXPECT_EQ(runs[2], 82);
}

TEST_F(GroupAiTest, InactiveRecordsAndRecordsWithoutAnArmyDoNothing) {
  GroupAiRecord* group = Own();
  // At 0 the next update would run a step and reload the countdown to 36. A countdown still at 0
  // afterwards proves that the update returned early, first for the cleared flag and then for the
  // missing army.
  group->stepCountdown = 0;
  group->flags &= ~kGroupAiActive;
  UpdateGroupAi(context_, group);
  EXPECT_EQ(group->stepCountdown, 0);
  group->flags |= kGroupAiActive;
  group->army = nullptr;
  UpdateGroupAi(context_, group);
  EXPECT_EQ(group->stepCountdown, 0);
  UpdateGroupAi(context_, nullptr);  // a missing record is no record
  // The null record is stored in the context as well, so the context must be given a record again
  // before any handler is called with it.
  EXPECT_EQ(context_.record, nullptr);
}

// Tick and index are compared by their remainders by 60, so tick 119 is the phase of group 59. At
// two ticks a frame the neighbour counts too, because one of the two ticks is skipped: 0 and 1
// match each other, but tick 2 does not match group 61, whose remainder is 1.
TEST(GroupAiPhaseTest, PhasesMatchTheIndexAndItsNeighbourAtTwoTicksAFrame) {
  struct Case {
    uint32_t tick;
    int32_t group;
    int32_t ticksPerFrame;
    bool due;
  };
  const Case cases[] = {
      {0, 60, 1, true},  {0, 61, 1, false}, {0, 61, 2, true}, {60, 61, 2, true},
      {1, 61, 1, true},  {1, 60, 2, true},  {2, 61, 2, false}, {119, 59, 1, true},
      {5, -1, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGroupPhase(c.tick, c.group, c.ticksPerFrame), c.due) << c.tick << " " << c.group << " " << c.ticksPerFrame;
  }
}

TEST_F(GroupAiTest, TheGroupIsMadeDueAtItsPhaseAndTheRejoinBlockClearsOnTheMinute) {
  GroupAiRecord* group = Own();
  // A countdown of 30 keeps the state step out of the way, so only the phase work is seen.
  group->stepCountdown = 30;
  group->flags |= kGroupAiRejoinBlocked;
  // Tick 70 has the remainder 10, which is this group's phase, but not the remainder 0 that clears
  // the rejoin block. Tick 120 is the opposite case.
  sim_->tick = kOwnGroup + 60;
  UpdateGroupAi(context_, group);
  EXPECT_NE(group->flags & kGroupAiDue, 0u);
  EXPECT_NE(group->flags & kGroupAiRejoinBlocked, 0u) << "cleared only when tick mod 60 is 0";
  sim_->tick = 120;
  UpdateGroupAi(context_, group);
  EXPECT_EQ(group->flags & kGroupAiRejoinBlocked, 0u);
}

TEST_F(GroupAiTest, ACombatLockOfTwoHoldsTheStateStepsForTwoPhases) {
  GroupAiRecord* group = Own();
  // With the countdown at 0 a state step would run in the first update if the lock did not hold it
  // back.
  group->stepCountdown = 0;
  group->flags |= kGroupAiCombatLock;
  group->combatLockCounter = 2;
  // Ticks 0 to 69 contain one phase of group 10, tick 10. Tick 70 is just left out, so tick 130
  // below is the second phase that the group sees.
  for (uint32_t tick = 0; tick < 70; ++tick) {
    sim_->tick = tick;
    UpdateGroupAi(context_, group);
  }
  EXPECT_EQ(group->combatLockCounter, 1) << "one phase passed (tick 10)";
  EXPECT_NE(group->flags & kGroupAiCombatLock, 0u);
  EXPECT_EQ(group->stepCountdown, 0) << "no state step while locked";
  sim_->tick = 130;
  UpdateGroupAi(context_, group);
  EXPECT_EQ(group->combatLockCounter, 0);
  EXPECT_EQ(group->flags & kGroupAiCombatLock, 0u);
  EXPECT_EQ(group->stepCountdown, kGroupAiStepPeriod) << "the step goes on in the phase that frees it";
}

// A player's group skips the state machine, yet its army still has to follow it.
// StepGroupEngagement therefore copies the position and heading of the group into the army record,
// which the first half checks with values the army did not have before.
TEST_F(GroupAiTest, APlayersGroupRunsNoStateButMirrorsIntoItsArmyEveryTick) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->isPlayerGroup = [](int32_t group) { return group == kOwnGroup; };
  GroupAiRecord* group = Own();
  group->stepCountdown = 0;
  group->state = kGroupStateHold;
  Place(group, At(3000, 2000), 1);
  group->heading = 1.5f;
  UpdateGroupAi(context_, group);
  EXPECT_EQ(group->state, kGroupStateHold);
  EXPECT_EQ(group->stepCountdown, 0);
  StepGroupEngagement(context_, group);
  EXPECT_EQ(Army(kOwnArmy)->position.x, 3000.0f);
  EXPECT_EQ(Army(kOwnArmy)->position.z, 2000.0f);
  EXPECT_EQ(Army(kOwnArmy)->heading, 1.5f);
  // With game-mode flag 2 the player's group is steered like any other.
  SetGameFlags(0x2u, 0);
  CommitGameModeRequests();
  UpdateGroupAi(context_, group);
  RequestClearGameModeFlags(0x2u, 0);
  CommitGameModeRequests();
  EXPECT_EQ(group->stepCountdown, kGroupAiStepPeriod);
}

// ------------------------------------------------------------ state choice

TEST_F(GroupAiTest, WaitingStatesAreKeptWithoutARoll) {
  for (int32_t state : {kGroupStateSpawnSpot, kGroupStateEscortWait, kGroupStateReset}) {
    Own()->state = state;
    SetRandomSeed(77);
    EXPECT_EQ(ChooseGroupState(context_), kGroupStateKeep) << state;
    EXPECT_EQ(GetRandomSeed(), 77u) << "no draw for state " << state;
  }
}

// The cases share one group and one escort record, so each sets every field it depends on. Army
// 100 goes with escort record 0: progress 50 means still under way and 100 means done, while kind
// 0 marks the record as not in use.
TEST_F(GroupAiTest, TheChoiceFollowsEscortRetreatAndRejoinInOrder) {
  struct Case {
    const char* name;
    int32_t army;  // the army the own group belongs to
    int32_t order;
    int32_t ownState;
    int32_t escortProgress;  // -1: no escort record in use
    int32_t expected;
  };
  const Case cases[] = {
      {"an escort army waiting", 100, 0, 0, 50, kGroupStateEscortWait},
      {"order 17 waits too", 100, 17, 0, -1, kGroupStateEscortWait},
      {"an escort done", 100, 0, 0, 100, kGroupStateKeep},
      {"retreat order", kOwnArmy, 9, 0, -1, kGroupStateRetreat},
      {"retreat kept", kOwnArmy, 9, kGroupStateRetreat, -1, kGroupStateKeep},
      {"rejoin kept", kOwnArmy, 0, kGroupStateRejoin, -1, kGroupStateKeep},
      {"in formation", kOwnArmy, 0, 0, -1, kGroupStateKeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmyAiRecord* army = Army(c.army);
    army->order = c.order;
    // SetUp puts only armies 0 and 1 in play, so army 100 has to be made active here.
    army->flags |= kArmyAiActive;
    Own()->army = army;
    Own()->state = c.ownState;
    EscortRecord& escort = sim_->escorts.records[0];
    escort.kind = c.escortProgress < 0 ? 0 : 2;
    escort.progress = c.escortProgress < 0 ? 0 : c.escortProgress;
    SetRandomSeed(SeedForRoll(true));
    EXPECT_EQ(ChooseGroupState(context_), c.expected);
    // Army 0 is used again by later cases, and a leftover order 9 would turn them all into
    // retreats.
    army->order = 0;
  }
}

// The roll is below 80 in the low case, so about one choice in five sends the group off. The spot
// lies in the group's own node, so reaching it is not in question and only the roll and the node
// state decide.
TEST_F(GroupAiTest, AGroupInAGateSeeksASpawnSpotOnlyOnAHighRoll) {
  data_->routeNodes[1].state = 3;  // the group's node is a gate
  SpawnSpot& spot = sim_->spawnSpots[5];
  spot.area = 1;
  spot.stageObject = 5;
  spot.position = At(6500, 1500);
  SetRandomSeed(SeedForRoll(true));
  EXPECT_EQ(ChooseGroupState(context_), kGroupStateKeep);
  SetRandomSeed(SeedForRoll(false));
  EXPECT_EQ(ChooseGroupState(context_), kGroupStateSpawnSpot);
  // Outside a gate or wall no roll sends it there.
  data_->routeNodes[1].state = 0;
  SetRandomSeed(SeedForRoll(false));
  EXPECT_EQ(ChooseGroupState(context_), kGroupStateKeep);
}

TEST_F(GroupAiTest, AGroupFarFromItsFormationRejoinsUnlessTheWayIsClosed) {
  // The formation goal is 20000 away in node 3, two hops from the group. Order 5 is a hold order,
  // under which even the army's current group may rejoin.
  Own()->formationGoal = At(25500, 1500);
  Own()->formationNode = 3;
  Army(kOwnArmy)->order = 5;
  EXPECT_TRUE(ShouldGroupRejoin(context_));
  // The next hop's link is closed (open byte 1): blocked, not rejoining.
  for (auto& link : data_->routeNodes[1].links) {
    if (link[0] == 2) link[2] = 1;
  }
  EXPECT_FALSE(ShouldGroupRejoin(context_));
  // The refusal leaves a mark, which UpdateGroupAi clears when the tick is a multiple of 60.
  EXPECT_NE(Own()->flags & kGroupAiRejoinBlocked, 0u);
}

TEST_F(GroupAiTest, RejoinRulesByOrderCountAndStationary) {
  Own()->formationGoal = At(25500, 1500);
  Own()->formationNode = 3;
  Army(kOwnArmy)->order = 2;
  EXPECT_FALSE(ShouldGroupRejoin(context_)) << "the current group rejoins only under hold orders";
  // A small army in state 11 is measured against its state goal and not the formation goal. From x
  // 5500 the goal at 9000 is 3500 away and counts as far; the one at 6000 is 500 away and does
  // not.
  data_->armies[kOwnArmy].countWord = 10;
  Army(kOwnArmy)->state = 11;
  Army(kOwnArmy)->stateGoal = At(9000, 1500);
  EXPECT_TRUE(ShouldGroupRejoin(context_)) << "a small army's group in state 11 follows a far state goal";
  Army(kOwnArmy)->stateGoal = At(6000, 1500);
  EXPECT_FALSE(ShouldGroupRejoin(context_));
  // The far state goal is set again after the change of type, so the refusal can only come from
  // the group being stationary.
  data_->groups[kOwnGroup].weaponClass = kStandingType;
  Army(kOwnArmy)->stateGoal = At(9000, 1500);
  EXPECT_FALSE(ShouldGroupRejoin(context_)) << "a stationary group never rejoins";
}

// ------------------------------------------------------------ state handlers

TEST_F(GroupAiTest, RetreatFollowsTheArmysMoveGoalOnlyUnderTheRetreatOrder) {
  Army(kOwnArmy)->moveGoal = At(1500, 1500);
  Army(kOwnArmy)->moveGoalNode = 1;
  Army(kOwnArmy)->order = 9;
  RunState(kGroupStateRetreat);
  EXPECT_EQ(Own()->state, kGroupStateRetreat);
  EXPECT_EQ(Own()->moveTarget.x, 1500.0f);
  EXPECT_NE(Own()->flags & kGroupAiMoving, 0u);
  Army(kOwnArmy)->order = 0;
  RunState(kGroupStateRetreat);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

// The goal is chosen in this order: the army's move goal while the group's node has room, then the
// slot the army names if its table flag is set, then the first entry open to the side, and the
// move goal again if there is none. Each step below removes one of these sources.
TEST_F(GroupAiTest, ARetreatFromANodeOfLittleRoomTakesTheTablesSlotOrTheSidesRetreatNode) {
  ArmyAiRecord* army = Army(kOwnArmy);
  army->order = 9;
  army->moveGoal = At(1500, 1500);
  army->moveGoalNode = 1;
  // Entry 5 is open to both sides and names node 3; entry 6 names node 2
  // but is closed to them, so only the table's own slot reaches it.
  data_->areas[5] = BattleAreaEntry{3, kBattleNoBase, {0, 0}};
  data_->areas[6] = BattleAreaEntry{2, kBattleNoBase, {1, 1}};
  // The area byte measures room: 24 is enough and 3 is not. Only with too little room are the area
  // entries looked at.
  data_->routeNodes[1].area = 24;  // room enough: the goal stands
  RunState(kGroupStateRetreat);
  EXPECT_EQ(Own()->moveTarget.x, 1500.0f);
  EXPECT_EQ(Own()->moveTargetNode, 1);
  data_->routeNodes[1].area = 3;
  army->flags |= kArmyAiRetreatFromTable;
  army->retreatSlot = 6;
  RunState(kGroupStateRetreat);
  EXPECT_EQ(Own()->moveTarget.x, 15500.0f) << "the centre of the retreat slot's node";
  EXPECT_EQ(Own()->moveTargetNode, 2);
  // 24 as a slot means none, even though the table flag is still set.
  army->retreatSlot = 24;
  RunState(kGroupStateRetreat);
  EXPECT_EQ(Own()->moveTargetNode, 3) << "no slot: the side's retreat node";
  army->flags &= ~kArmyAiRetreatFromTable;
  // The slot is valid again but the flag is off, so it must be ignored and the open entry 5, node
  // 3, is used.
  army->retreatSlot = 6;
  RunState(kGroupStateRetreat);
  EXPECT_EQ(Own()->moveTarget.x, 25500.0f);
  EXPECT_EQ(Own()->moveTargetNode, 3);
  // No open entry at all: the army's goal.
  data_->areas[5].code = 0x80;
  RunState(kGroupStateRetreat);
  EXPECT_EQ(Own()->moveTarget.x, 1500.0f);
  EXPECT_EQ(Own()->moveTargetNode, 1);
}

TEST_F(GroupAiTest, PointsOnANodeOfLittleRoomMoveToTheNearestRoomyAreaThenOntoAFreePoint) {
  // Every node with a counter byte of 0: none is roomy and nothing moves.
  for (BattleRouteNodeRecord& node : data_->routeNodes) node.area = 0;
  SetGroupMoveTarget(context_, At(1500, 1500), 1, 0.5f);
  EXPECT_EQ(Own()->moveTarget.x, 1500.0f);
  EXPECT_EQ(Own()->moveTargetNode, 1);
  // Seen from node 1, node 2 costs 1000 and node 3 costs 2000. Both are roomy, since 24 is just
  // enough, so the cheaper one wins and the point becomes its centre.
  data_->routeNodes[2].area = 30;
  data_->routeNodes[3].area = 24;
  SetGroupMoveTarget(context_, At(1500, 1500), 1, 0.5f);
  EXPECT_EQ(Own()->moveTarget.x, 15500.0f) << "node 2 is the roomy area nearest node 1";
  EXPECT_EQ(Own()->moveTargetNode, 2);
  EXPECT_EQ(Own()->moveTargetHeading, 0.5f);
  SetGroupFormationGoal(context_, At(1500, 1500), 1);
  EXPECT_EQ(Own()->formationNode, 2);
  SetGroupGoal(context_, At(1500, 1500), 1, 0.0f);
  EXPECT_EQ(Own()->goalNode, 2);
  // A roomy node keeps its point; a retreating army's groups keep theirs.
  SetGroupMoveTarget(context_, At(25500, 1500), 3, 0.0f);
  EXPECT_EQ(Own()->moveTargetNode, 3);
  // Under order 9 the point stays on node 1 although that node has no room, so retreat goals are
  // not pulled elsewhere.
  Army(kOwnArmy)->order = 9;
  SetGroupMoveTarget(context_, At(1500, 1500), 1, 0.0f);
  EXPECT_EQ(Own()->moveTargetNode, 1);
  Army(kOwnArmy)->order = 0;
  // Routed onto a free standing point, unless the points are kept as given.
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  // The service shifts x by 100, so the result tells whether the point went through it: 25600 was
  // routed and 25500 was kept as given. Two separate switches turn the routing off, one on the
  // army and one on the group.
  services->findFreePointFrom = [](const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* out,
                                   int32_t* outNode) {
    *out = point;
    out->x += 100.0f;
    *outNode = node;
    return true;
  };
  SetGroupMoveTarget(context_, At(25500, 1500), 3, 0.0f);
  EXPECT_EQ(Own()->moveTarget.x, 25600.0f);
  data_->armies[kOwnArmy].flagsB |= 0x2u;  // the army's goals are not routed
  SetGroupMoveTarget(context_, At(25500, 1500), 3, 0.0f);
  EXPECT_EQ(Own()->moveTarget.x, 25500.0f);
  data_->armies[kOwnArmy].flagsB &= ~0x2u;
  Own()->flags |= kGroupAiUnrouted;
  SetGroupMoveTarget(context_, At(25500, 1500), 3, 0.0f);
  EXPECT_EQ(Own()->moveTarget.x, 25500.0f);
}

// The object list decides, not the distance: the search walks the other side's list and takes the
// first entry that passes. The entries before object 8 each fail for one reason of their own, and
// object 9 is nearer but is never reached.
TEST_F(GroupAiTest, AGroupAttacksTheFirstLiveNearObjectOfTheOtherSideOnAJoinedNode) {
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai;
  InstallGroupObjects(&*ai);
  Place(Own(), At(28500, 1500), 3);
  // The formation goal is moved along with the group, because attacking an object far from the
  // formation sends the group back to its army, as tested further down.
  Own()->formationGoal = Own()->position;
  Own()->formationNode = 3;
  const auto put = [](int32_t object, int32_t side, const hxgl::S_VECTOR4& at, bool live) {
    g_groupObjects[object] = GroupObjectSlot{live, side, at};
  };
  put(5, 1, At(28000, 1500), false);  // free
  put(6, 1, At(31000, 1500), true);   // on no route node
  put(7, 1, At(24000, 1500), true);   // 4500 away
  put(8, 1, At(27000, 1500), true);   // the one
  put(9, 1, At(28400, 1500), true);   // nearer, but later in the list
  put(3, 0, At(28500, 1500), true);   // the group's own side
  const int32_t enemyList[] = {5, 6, 7, 8, 9};
  for (int32_t i = 0; i < 5; ++i) g_groupObjectLists[1][i] = enemyList[i];
  g_groupObjectLists[0][0] = 3;
  EXPECT_EQ(FindObjectToAttack(context_), 8);
  // The due search takes it when no group can be fought.
  Own()->flags |= kGroupAiDue | kGroupAiNothingToFight;
  Own()->missCounter = 4;
  UpdateGroupTargets(context_);
  EXPECT_EQ(Own()->targetBattleObject, 8);
  EXPECT_NE(Own()->flags & kGroupAiAttackingObject, 0u);
  EXPECT_EQ(Own()->flags & kGroupAiNothingToFight, 0u);
  EXPECT_EQ(Own()->missCounter, 0);
  EXPECT_TRUE(IsObjectTargetValid(*Own()));
  // Idle turns to it; state 10 walks there and is in contact within reach.
  RunState(kGroupStateIdle);
  EXPECT_EQ(Own()->state, kGroupStateAttackObject);
  EXPECT_EQ(Own()->moveTarget.x, 27000.0f);
  EXPECT_EQ(Own()->moveTargetNode, 3);
  UpdateGroupContact(context_);
  EXPECT_EQ(Own()->contactCode, kGroupContactNone) << "1500 away, beyond the reach of 1000";
  // From 27600 the object at 27000 is 600 away, inside the reach of 1000.
  Place(Own(), At(27600, 1500), 3);
  UpdateGroupContact(context_);
  EXPECT_EQ(Own()->contactCode, kGroupContactObject);
  // Too far from the formation goal: the group goes back to its army.
  Own()->formationGoal = At(5500, 1500);
  RunState(kGroupStateAttackObject);
  EXPECT_EQ(Own()->state, kGroupStateRejoin);
  // An object that went away ends the attack.
  Own()->formationGoal = Own()->position;
  g_groupObjects[8].live = false;
  EXPECT_FALSE(IsObjectTargetValid(*Own()));
  RunState(kGroupStateAttackObject);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
  // Some group types never attack objects.
  g_groupObjects[8].live = true;
  // The class alone rules the search out: the object is live again, near, and on a joined node.
  data_->groups[kOwnGroup].weaponClass = 10;
  EXPECT_EQ(FindObjectToAttack(context_), kGroupAiNoBattleObject);
}

TEST_F(GroupAiTest, OnAStageSurfaceOfKindTwoHoldAndRejoinWaitWhereTheyAre) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  // Surface 7 is the one of kind 2, where both states stop the group at its own position. Surface
  // 8 has kind 1, and there Hold walks to the formation goal (25500) and Rejoin to the army's move
  // goal (15500).
  services->surfaceKind = [](int32_t surface) { return surface == 7 ? 2 : 1; };
  Own()->formationGoal = At(25500, 1500);
  Own()->formationNode = 3;
  Own()->moveTarget = Own()->position;
  Army(kOwnArmy)->moveGoal = At(15500, 1500);
  Army(kOwnArmy)->moveGoalNode = 2;
  Own()->surface = 7;
  EnterGroupHold(context_);
  EXPECT_EQ(Own()->state, kGroupStateHold);
  EXPECT_EQ(Own()->flags & kGroupAiMoving, 0u);
  EXPECT_EQ(Own()->moveTarget.x, 5500.0f);
  EnterGroupRejoin(context_);
  EXPECT_EQ(Own()->state, kGroupStateRejoin);
  EXPECT_EQ(Own()->flags & kGroupAiMoving, 0u);
  EXPECT_EQ(Own()->moveTarget.x, 5500.0f);
  // On another kind of surface the group walks.
  Own()->surface = 8;
  EnterGroupHold(context_);
  EXPECT_EQ(Own()->moveTarget.x, 25500.0f);
  EXPECT_NE(Own()->flags & kGroupAiMoving, 0u);
  EnterGroupRejoin(context_);
  EXPECT_EQ(Own()->moveTarget.x, 15500.0f);
}

TEST_F(GroupAiTest, EngageApproachesAValidTargetAndFallsBackToIdleWithoutOne) {
  Own()->engagedGroup = Enemy();
  Own()->flags |= kGroupAiEngaged;
  RunState(kGroupStateEngage);
  EXPECT_EQ(Own()->state, kGroupStateEngage);
  EXPECT_EQ(Own()->moveTarget.x, Enemy()->position.x);
  EXPECT_EQ(Own()->moveTargetNode, Enemy()->node);
  // The heading is atan2(dx, dz). The enemy lies 4000 along x with no difference in z, which gives
  // a quarter turn.
  EXPECT_NEAR(Own()->moveTargetHeading, std::atan2(4000.0f, 0.0f), 1e-6f);
  // Out of the radius (6000 for a group it is not engaged with, 8000 for
  // its own target): back to Idle.
  Place(Enemy(), At(29500, 1500), 3);
  RunState(kGroupStateEngage);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

// Each condition is broken alone and then restored, so each refusal has one cause. The range is
// not the cause for the first two, since the enemy stays 4000 away.
TEST_F(GroupAiTest, AnEngagedTargetIsValidOnlyForAHostileTargetableGroup) {
  Own()->engagedGroup = Enemy();
  Own()->flags |= kGroupAiEngaged;
  EXPECT_TRUE(IsEngageTargetValid(context_));
  data_->sides[1].relationMask = 0;  // side 1 no longer fights side 0
  EXPECT_FALSE(IsEngageTargetValid(context_));
  data_->sides[1].relationMask = 1;
  Army(kEnemyArmy)->flags |= 0x8000000u;  // not targetable
  EXPECT_FALSE(IsEngageTargetValid(context_));
  Army(kEnemyArmy)->flags &= ~0x8000000u;
  Place(Enemy(), At(42500, 1500), kIsland);  // no link to the island
  EXPECT_FALSE(IsEngageTargetValid(context_));
  Own()->engagedGroup = nullptr;
  EXPECT_FALSE(IsEngageTargetValid(context_));
}

// A pool-only group has occupied slots but none bound to a unit (1 and 0); an all-unit group has
// every occupied slot bound (3 and 3). That pairing is refused in both directions. Masks of 3 and
// 1 are neither, and empty masks do not count as either kind.
TEST_F(GroupAiTest, PoolOnlyGroupsAndAllUnitGroupsDoNotEngageEachOther) {
  struct Case {
    const char* name;
    uint32_t enemyPresent, enemyArriving, ownPresent, ownArriving;
    bool ownFortified;
    bool expected;
  };
  // Present mask = occupied slots, arriving mask = slots bound to units.
  const Case cases[] = {
      {"no slots on either side", 0, 0, 0, 0, false, true},
      {"pool-only enemy, all-unit group", 1, 0, 3, 3, false, false},
      {"all-unit enemy, pool-only group", 3, 3, 1, 0, false, false},
      {"both pool-only", 1, 0, 1, 0, false, true},
      {"partly bound enemy", 3, 1, 3, 3, false, true},
      {"a fortified group fights anyway", 1, 0, 3, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->groups[kEnemyGroup].occupiedMask = c.enemyPresent;
    data_->groups[kEnemyGroup].boundMask = c.enemyArriving;
    data_->groups[kOwnGroup].occupiedMask = c.ownPresent;
    data_->groups[kOwnGroup].boundMask = c.ownArriving;
    // Bit 0x20 in the own group's flags marks it as fortified and lifts the rule; the masks of
    // this case are the same as in the second one, which is refused.
    data_->groups[kOwnGroup].flags = c.ownFortified ? 0x20 : 0;
    EXPECT_EQ(CanGroupEngage(context_, Enemy(), *Own()), c.expected);
  }
  EXPECT_FALSE(CanGroupEngage(context_, nullptr, *Own()));
}

TEST_F(GroupAiTest, EngagementNeedsTheTwoNodesNear) {
  // The own group holds at the far end of node 1 with its formation goal
  // on the enemy in node 3; node 3 reaches node 1 by a one-way link, and
  // the way back runs over node 2 (2000).
  BattleRouteMap(data_.get()).Link(3, 1, true);
  Place(Own(), At(9500, 1500), 1);
  Place(Enemy(), At(20500, 1500), 3);
  Own()->formationGoal = At(20500, 1500);
  Army(kOwnArmy)->order = 5;
  // Under hold order 5 the distance is measured from the formation goal, which is the enemy's own
  // position here, so it passes although the groups are 11000 apart. Asserting it first pins the
  // refusal below on the nodes.
  ASSERT_TRUE(PassesEngageDistance(context_, *Enemy(), *Own()));
  EXPECT_FALSE(CanGroupEngage(context_, Enemy(), *Own()));
  // Linked both ways, the nodes are near.
  BattleRouteMap(data_.get()).Link(1, 3, true);
  EXPECT_TRUE(CanGroupEngage(context_, Enemy(), *Own()));
}

TEST_F(GroupAiTest, AStationaryGroupStandsAgainstItsTarget) {
  data_->groups[kOwnGroup].weaponClass = kStandingType;
  Own()->engagedGroup = Enemy();
  // The moving flag is set beforehand so that the handler can be seen to clear it.
  Own()->flags |= kGroupAiEngaged | kGroupAiMoving;
  RunState(kGroupStateStand);
  EXPECT_EQ(Own()->state, kGroupStateStand);
  EXPECT_EQ(Own()->moveTarget.x, Own()->position.x);
  EXPECT_EQ(Own()->flags & kGroupAiMoving, 0u);
  Own()->engagedGroup = nullptr;
  RunState(kGroupStateStand);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

// The hold handler both sets the far target and places the next step: the group stands in cell 5,
// the goal is in cell 7, and the step goes to the centre of cell 6.
TEST_F(GroupAiTest, HoldWalksToTheFormationGoalAndEndsWhenAFightIsPossible) {
  Own()->formationGoal = At(7500, 1500);
  Own()->formationNode = 1;
  Army(kOwnArmy)->moveGoalHeading = 0.5f;
  RunState(kGroupStateHold);
  EXPECT_EQ(Own()->state, kGroupStateHold);
  EXPECT_EQ(Own()->moveTarget.x, 7500.0f);
  EXPECT_EQ(Own()->moveTargetHeading, 0.5f) << "the army's current group faces the move goal heading";
  EXPECT_EQ(Own()->stepNode, 1);
  EXPECT_EQ(Own()->stepPoint.x, 6500.0f) << "one cell toward the formation goal";
  // A valid target, now that one is set, ends the hold. The handler does not start the fight
  // itself but goes to Idle, which picks the fighting state on its next run.
  Own()->engagedGroup = Enemy();
  RunState(kGroupStateHold);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

// The settings pile up on purpose. Each later block leaves the earlier reasons in place, so the
// new state shows which rule comes first.
TEST_F(GroupAiTest, IdleChoosesFollowEngagePursueAndHoldInOrder) {
  // Nothing to fight: hold.
  Own()->flags |= kGroupAiNothingToFight;
  RunState(kGroupStateIdle);
  EXPECT_EQ(Own()->state, kGroupStateHold);
  // A pursued army's current group in reach: state 5 toward it.
  Army(kOwnArmy)->state = 12;
  // State 12 pursues the army named here, and the target is that army's current group. It is taken
  // although the group is still marked as having nothing to fight.
  Army(kOwnArmy)->stateTargetArmy = kEnemyArmy;
  RunState(kGroupStateIdle);
  EXPECT_EQ(Own()->state, kGroupStateEngage);
  EXPECT_EQ(Own()->moveTarget.x, Enemy()->position.x);
  // The follow flag of the army record comes first of all.
  data_->armies[kOwnArmy].flagsB |= 0x8u;
  Army(kOwnArmy)->state = 8;
  RunState(kGroupStateIdle);
  EXPECT_EQ(Own()->state, kGroupStateFollowTarget);
  // The state stays FollowTarget although nothing is followed; only the movement ends.
  EXPECT_EQ(Own()->flags & kGroupAiMoving, 0u) << "a hostile army is not followed: the group stops";
}

TEST_F(GroupAiTest, FollowTargetTracksAFriendlyArmysCurrentGroup) {
  MakeArmy(2, 0, 30, At(15500, 1500), 2);
  data_->armies[kOwnArmy].flagsB |= 0x8u;
  Army(kOwnArmy)->stateTargetArmy = 2;
  // Only a group whose officer leads (bit 3 of the master row's flag byte)
  // is followed.
  ASSERT_TRUE(AllocateCharacterTable());
  constexpr int32_t kLeaderRow = 7;
  data_->armies[2].masterRow = kLeaderRow;
  RunState(kGroupStateFollowTarget);
  EXPECT_EQ(Own()->state, kGroupStateFollowTarget);
  EXPECT_EQ(Own()->moveTarget.x, 5500.0f) << "the officer does not lead: the group stops";
  // 0x08000000 is bit 27, which is bit 3 of the topmost byte of the flags word.
  GetCharacterRecord(GetCharacterTable(), kLeaderRow)->flags |= 0x08000000u;
  RunState(kGroupStateFollowTarget);
  EXPECT_EQ(Own()->state, kGroupStateFollowTarget);
  EXPECT_EQ(Own()->moveTarget.x, 15500.0f);
  EXPECT_EQ(Own()->moveTargetNode, 2);
  EXPECT_NE(Own()->flags & kGroupAiMoving, 0u);
  Place(Own(), At(15400, 1500), 2);
  // The target is 100 away from the group, close enough to count as arrived; since the followed
  // army is friendly, the contact is an arrival and not an engagement.
  Own()->moveTarget = At(15500, 1500);
  UpdateGroupContact(context_);
  EXPECT_EQ(Own()->contactCode, kGroupContactArrived);
  data_->armies[kOwnArmy].flagsB = 0;
  RunState(kGroupStateFollowTarget);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

// The search returns the index of a spot, not its position. From node 1 the island spot has no
// route, spot 2 is 20000 away and spot 3 is 7000 away, so spot 3 is chosen.
TEST_F(GroupAiTest, SpawnSpotWalksToTheNearestReachableSpotAndEndsOnArrival) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->isStageObjectLive = [](int32_t object) { return object >= 1 && object <= 3; };
  SpawnSpot& island = sim_->spawnSpots[1];
  island.area = kIsland;
  island.stageObject = 1;
  island.position = At(42500, 1500);
  SpawnSpot& far = sim_->spawnSpots[2];
  far.area = 3;
  far.stageObject = 2;
  far.position = At(25500, 1500);
  SpawnSpot& near = sim_->spawnSpots[3];
  near.area = 2;
  near.stageObject = 3;
  near.position = At(12500, 1500);
  EXPECT_EQ(FindNearestSpawnSpot(context_, 1, *Own()), 3);
  RunState(kGroupStateSpawnSpot);
  EXPECT_EQ(Own()->state, kGroupStateSpawnSpot);
  EXPECT_EQ(Own()->moveTarget.x, 12500.0f);
  EXPECT_EQ(Own()->flags & kGroupAiAtSpawnSpot, 0u);
  Place(Own(), At(12400, 1500), 2);
  // Arriving takes two runs: the first one, 100 from the spot, sets the arrival flag, and the next
  // sees the flag and ends in Idle.
  RunState(kGroupStateSpawnSpot);
  EXPECT_NE(Own()->flags & kGroupAiAtSpawnSpot, 0u);
  RunState(kGroupStateSpawnSpot);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
  // An arrival of an earlier visit does not end the next one before it starts.
  Place(Own(), At(5500, 1500), 1);
  RunState(kGroupStateIdle);
  ASSERT_EQ(Own()->state, kGroupStateIdle);
  // Idle leaves the arrival flag set. The spawn spot handler must therefore clear it when it
  // starts a new visit, or the group would go back to Idle without walking.
  ASSERT_NE(Own()->flags & kGroupAiAtSpawnSpot, 0u);
  RunState(kGroupStateSpawnSpot);
  EXPECT_EQ(Own()->state, kGroupStateSpawnSpot);
  EXPECT_EQ(Own()->moveTarget.x, 12500.0f);
  EXPECT_EQ(Own()->flags & kGroupAiAtSpawnSpot, 0u);
  // A spot whose stage object is broken or gone does not stand.
  services->isStageObjectLive = [](int32_t object) { return object == 1 || object == 2; };
  EXPECT_EQ(FindNearestSpawnSpot(context_, 1, *Own()), 2);
  // No spot in use: none.
  for (SpawnSpot& spot : sim_->spawnSpots) spot.area = 128;
  // The number of spots, one past the last index, means none, so the result has to be checked
  // before it is used as an index.
  EXPECT_EQ(FindNearestSpawnSpot(context_, 1, *Own()), kSimSpawnSpots);
}

TEST_F(GroupAiTest, EscortWaitHoldsWhileTheEscortRunsAndResetReturnsToIdle) {
  ArmyAiRecord* escortArmy = Army(100);
  escortArmy->flags |= kArmyAiActive;
  Own()->army = escortArmy;
  sim_->escorts.records[0].kind = 2;
  // 40 is under way and keeps the group waiting. At 100 the handler goes to Idle by itself,
  // without a new state choice.
  sim_->escorts.records[0].progress = 40;
  RunState(kGroupStateEscortWait);
  EXPECT_EQ(Own()->state, kGroupStateEscortWait);
  EXPECT_EQ(ChooseGroupState(context_), kGroupStateKeep);
  sim_->escorts.records[0].progress = 100;
  RunState(kGroupStateEscortWait);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
  Own()->state = kGroupStateReset;
  RunState(kGroupStateReset);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
  // Without live battle objects state 10 has no target either.
  Own()->flags |= kGroupAiAttackingObject;
  // The group claims a target object, but with no object services installed here the target cannot
  // be confirmed as live, so the handler ends the attack.
  Own()->targetBattleObject = 3;
  RunState(kGroupStateAttackObject);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

// The walk goes to the army's move goal, but the end is judged by the formation goal. That goal is
// first 20000 away, so the group keeps walking, and then 4000 away, which is near enough.
TEST_F(GroupAiTest, RejoinEndsNearTheFormationGoal) {
  Own()->formationGoal = At(25500, 1500);
  Own()->formationNode = 3;
  Army(kOwnArmy)->moveGoal = At(20500, 1500);
  Army(kOwnArmy)->moveGoalNode = 3;
  RunState(kGroupStateRejoin);
  EXPECT_EQ(Own()->state, kGroupStateRejoin);
  EXPECT_EQ(Own()->moveTarget.x, 20500.0f);
  Own()->formationGoal = At(9500, 1500);
  Own()->formationNode = 1;
  RunState(kGroupStateRejoin);
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

TEST_F(GroupAiTest, AStateOutsideTheTableReadsAsIdle) {
  Own()->stepCountdown = 0;
  // 57 lies past the last state handler, so the lookup has to catch it before indexing the table.
  Own()->state = 57;
  UpdateGroupAi(context_, Own());
  EXPECT_EQ(Own()->state, kGroupStateIdle);
}

// Only the army's current group takes over a goal of the army, and the army's state picks which
// one: the state goal in state 4, the move goal in state 1, and none in state 6, where the group
// stands and is made due for a new search.
TEST_F(GroupAiTest, IdleMovesTheCurrentGroupToTheArmysGoalByArmyState) {
  ArmyAiRecord* army = Army(kOwnArmy);
  army->moveGoal = At(8500, 1500);
  army->moveGoalNode = 1;
  army->stateGoal = At(2500, 1500);
  army->stateGoalNode = 1;
  army->state = 4;
  EnterGroupIdle(context_);
  EXPECT_EQ(Own()->moveTarget.x, 2500.0f) << "states 4, 5 and 13 take the state goal";
  army->state = 6;
  // Both flags are cleared so that the next call has to set the one and leave the other off by
  // itself.
  Own()->flags &= ~(kGroupAiDue | kGroupAiMoving);
  EnterGroupIdle(context_);
  EXPECT_EQ(Own()->moveTarget.x, Own()->position.x);
  EXPECT_NE(Own()->flags & kGroupAiDue, 0u);
  EXPECT_EQ(Own()->flags & kGroupAiMoving, 0u);
  army->state = 1;
  EnterGroupIdle(context_);
  EXPECT_EQ(Own()->moveTarget.x, 8500.0f);
  EXPECT_NE(Own()->flags & kGroupAiMoving, 0u);
  // A group that is not its army's current group stops.
  data_->armies[kOwnArmy].groupPosition = 1;
  EnterGroupIdle(context_);
  EXPECT_EQ(Own()->moveTarget.x, Own()->position.x);
}

// ------------------------------------------------------------ target choice

TEST_F(GroupAiTest, TheSearchRunsOnlyWhileDueAndCountsItsMisses) {
  Place(Enemy(), At(42500, 1500), kIsland);  // out of reach
  Own()->flags |= kGroupAiDue;
  SetRandomSeed(1);
  UpdateGroupTargets(context_);
  EXPECT_EQ(Own()->missCounter, 1);
  EXPECT_EQ(Own()->flags & kGroupAiDue, 0u);
  UpdateGroupTargets(context_);
  EXPECT_EQ(Own()->missCounter, 1) << "not due: no search";
  // Nine more misses make ten, which is not yet enough. The eleventh one marks the group as having
  // nothing to fight.
  for (int32_t i = 0; i < 9; ++i) {
    Own()->flags |= kGroupAiDue;
    UpdateGroupTargets(context_);
  }
  EXPECT_EQ(Own()->missCounter, 10);
  EXPECT_EQ(Own()->flags & kGroupAiNothingToFight, 0u);
  Own()->flags |= kGroupAiDue;
  UpdateGroupTargets(context_);
  EXPECT_NE(Own()->flags & kGroupAiNothingToFight, 0u);
  // A target found clears both.
  Place(Enemy(), At(9500, 1500), 1);
  Army(kOwnArmy)->engagedArmy = Army(kEnemyArmy);
  Own()->flags |= kGroupAiDue;
  UpdateGroupTargets(context_);
  EXPECT_EQ(Own()->engagedGroup, Enemy());
  EXPECT_NE(Own()->flags & kGroupAiEngaged, 0u);
  EXPECT_EQ(Own()->missCounter, 0);
  EXPECT_EQ(Own()->flags & kGroupAiNothingToFight, 0u);
}

// Order 9 forbids seeking. The update then clears the old target as well as the miss count, so no
// stale pointer or count is left when the group may seek again.
TEST_F(GroupAiTest, AGroupThatMayNotSeekDropsItsTarget) {
  Own()->engagedGroup = Enemy();
  Own()->flags |= kGroupAiEngaged | kGroupAiNothingToFight;
  Own()->missCounter = 4;
  Army(kOwnArmy)->order = 9;
  UpdateGroupTargets(context_);
  EXPECT_EQ(Own()->engagedGroup, nullptr);
  EXPECT_EQ(Own()->flags & (kGroupAiEngaged | kGroupAiNothingToFight), 0u);
  EXPECT_EQ(Own()->missCounter, 0);
  EXPECT_EQ(Own()->targetBattleObject, kGroupAiNoBattleObject);
}

// The candidates are 4000 away (the enemy), 5000 away (group 21), cut off (group 22) and friendly
// (group 23, 1000 away). Moving the best one out of the 6000 radius each time brings out the next,
// until none is left.
TEST_F(GroupAiTest, TheWideSearchTakesTheCheapestReachableHostileGroup) {
  MakeArmy(2, 1, 21, At(10500, 1500), 2);
  MakeArmy(3, 1, 22, At(42500, 1500), kIsland);
  MakeArmy(4, 0, 23, At(6500, 1500), 1);  // a friend, nearer than all
  EXPECT_EQ(FindEngageGroupWide(context_), Enemy());
  Place(Enemy(), At(25500, 1500), 3);  // beyond 6000 now
  EXPECT_EQ(FindEngageGroupWide(context_), Group(21));
  Place(Group(21), At(25500, 1500), 3);
  EXPECT_EQ(FindEngageGroupWide(context_), nullptr) << "the island's group is unreachable";
}

// Each penalty is 3000 and they add up: base 8000, then 11000 for an unrouted candidate, 14000
// when it is engaged with another group, and 17000 when the own group is also engaged elsewhere.
TEST_F(GroupAiTest, EngageCostAddsPenaltiesForUnroutedAndBusyGroups) {
  MakeArmy(2, 1, 21, At(9500, 1500), 1);
  const float base = GroupEngageCost(*Own(), *Enemy());
  EXPECT_FLOAT_EQ(base, 4000.0f + 4000.0f) << "to the candidate, then to the army's move goal";
  Enemy()->flags |= kGroupAiUnrouted;
  EXPECT_FLOAT_EQ(GroupEngageCost(*Own(), *Enemy()), base + 3000.0f);
  Enemy()->engagedGroup = Group(21);
  EXPECT_FLOAT_EQ(GroupEngageCost(*Own(), *Enemy()), base + 6000.0f);
  Own()->engagedGroup = Group(21);
  EXPECT_FLOAT_EQ(GroupEngageCost(*Own(), *Enemy()), base + 9000.0f);
  // Two groups engaged with each other are not busy with others, so both of those penalties go and
  // only the one for being unrouted stays: 11000.
  Own()->engagedGroup = Enemy();
  Enemy()->engagedGroup = Own();
  EXPECT_FLOAT_EQ(GroupEngageCost(*Own(), *Enemy()), base + 3000.0f);
}

// Cost is the way to the candidate plus its way to the own army's move goal, so group 21 at 9000
// costs 7000, group 22 at 7000 costs 3000, and the enemy at 6000 would cost 1000 if it were looked
// at.
TEST_F(GroupAiTest, AnArmysGroupsAreScoredInListOrderUpToTheFirstNone) {
  MakeArmy(2, 1, 21, At(9000, 1500), 1);
  BattleArmyRecord& army = data_->armies[2];
  army.groupList[1] = 22;
  army.groupList[2] = kBattleNoGroup;
  army.groupList[3] = kEnemyGroup;  // past the end marker
  // The group count of 4 would include this entry, so it is the end marker, not the count, that
  // must stop the walk.
  army.groupCount = 4;
  // MakeArmy gives an army one group, so the second one is linked by hand on both the AI and the
  // battle side.
  Group(22)->flags |= kGroupAiActive;
  Group(22)->army = Army(2);
  data_->groups[22].army = 2;
  data_->groups[22].weaponClass = kMovingType;
  Place(Group(22), At(7000, 1500), 1);
  Place(Enemy(), At(6000, 1500), 1);  // cheaper still, but listed past the end
  EXPECT_EQ(FindEngageGroupOfArmy(context_, 2), Group(22));
  EXPECT_EQ(FindEngageGroupOfArmy(context_, kOwnArmy), nullptr) << "never a group of its own side";
  EXPECT_EQ(FindEngageGroupOfArmy(context_, 250), nullptr);
  EXPECT_EQ(FindEngageGroupOfArmy(context_, -1), nullptr);
}

TEST_F(GroupAiTest, ThePlayersGroupIsTheTargetOfAnArmyInState7) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  // 600 stands for a player without a group. The target army is set to 250, which is no army
  // either, so the engaged group can only have come from the player.
  services->playerGroup = [](int32_t player) { return player == 0 ? kEnemyGroup : 600; };
  Army(kOwnArmy)->state = 7;
  Army(kOwnArmy)->stateTargetArmy = 250;
  Own()->flags |= kGroupAiDue;
  EXPECT_EQ(FindGroupToEngage(context_), Enemy());
  EXPECT_EQ(Own()->flags & kGroupAiDue, 0u);
}

TEST_F(GroupAiTest, StartingAFightWithAPlayersArmySetsTheTimerAndFlags) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->playerGroup = [](int32_t player) { return player == 1 ? kEnemyGroup : 600; };
  // StepGroupEngagement starts the fight from these two together: the combat lock, and an engaged
  // group whose army belongs to a player.
  Own()->flags |= kGroupAiCombatLock;
  Own()->engagedGroup = Enemy();
  StepGroupEngagement(context_, Own());
  EXPECT_EQ(Army(kOwnArmy)->minuteCountdown, 60);
  EXPECT_NE(Army(kOwnArmy)->flags & 0x8u, 0u);
  EXPECT_NE(data_->armies[kOwnArmy].flags & 0x200u, 0u);
  // A computer army is no such target.
  Army(kOwnArmy)->minuteCountdown = 0;
  Army(kOwnArmy)->flags &= ~0x8u;
  StartGroupEngagement(Army(kOwnArmy), 2);
  EXPECT_EQ(Army(kOwnArmy)->minuteCountdown, 0);
  EXPECT_EQ(Army(kOwnArmy)->flags & 0x8u, 0u);
}

// The fight with a player's army is told through the AI message queue:
// kind 0 for a fresh engagement, kind 1 for an army below 100 already
// engaged with a player, nothing from a garrison army beside an ally.
TEST_F(GroupAiTest, StartingAFightWithAPlayersArmyQueuesItsReport) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->playerGroup = [](int32_t player) { return player == 1 ? kEnemyGroup : 600; };
  AiMessageQueue* queue = GetAiMessageQueue();
  constexpr int32_t kGarrison = 150;
  constexpr int32_t kHighArmy = 120;
  data_->armies[kGarrison].side = 0;
  data_->armies[kHighArmy].side = 0;
  struct Case {
    const char* name;
    int32_t army;
    uint32_t flags;
    // The last two cases differ in this field alone: with the ally in the garrison's node 1
    // nothing is reported, with the ally in node 2 the message is queued.
    int32_t allyNode;  // node of the side-0 army 0 (the garrison's ally)
    int32_t kind;      // 19: nothing queued
  };
  const Case cases[] = {
      {"fresh engagement", kOwnArmy, 0, 1, kAiMessageEngagement},
      {"already engaged", kOwnArmy, 0x10, 1, kAiMessagePlayerEngagement},
      {"already engaged, army 120", kHighArmy, 0x10, 1, kAiMessageFree},
      {"garrison beside an ally", kGarrison, 0, 1, kAiMessageFree},
      {"garrison alone", kGarrison, 0, 2, kAiMessageEngagement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAiMessageQueue(queue);
    ArmyAiRecord* record = Army(c.army);
    // The flags are assigned, not added to, because starting an engagement sets bits in the record
    // that must not leak into the next case.
    record->flags = kArmyAiActive | c.flags;
    record->node = 1;
    record->minuteCountdown = 0;
    // Written after the record's own node on purpose: when the case uses army 0 both lines write
    // the same field, and the ally node of 1 leaves it unchanged.
    Army(kOwnArmy)->node = static_cast<uint8_t>(c.allyNode);
    StartGroupEngagement(record, kEnemyArmy);
    EXPECT_EQ(queue->entries[0].kind, c.kind);
    if (c.kind != kAiMessageFree) {
      EXPECT_EQ(queue->entries[0].army, c.army);
      EXPECT_EQ(queue->entries[0].target, kEnemyArmy);
    }
    EXPECT_EQ(queue->entries[1].kind, kAiMessageFree);
    // The countdown starts in all cases, also where no message is queued, so the report and the
    // timer are decided separately.
    EXPECT_EQ(record->minuteCountdown, 60);
  }
  // A computer army is no such target: nothing is queued.
  ResetAiMessageQueue(queue);
  Army(kOwnArmy)->flags = kArmyAiActive;
  StartGroupEngagement(Army(kOwnArmy), 2);
  EXPECT_EQ(queue->entries[0].kind, kAiMessageFree);
}

// ------------------------------------------------------ engagement distances

TEST_F(GroupAiTest, EachArmySituationHasItsOwnEngageDistance) {
  struct Case {
    const char* name;
    int32_t order;
    int32_t state;
    uint32_t groupFlags;
    float enemyX;
    bool engagedWithIt;
    bool expected;
  };
  // The own group stands at x 5500 with its formation goal there; nodes 1
  // and 2 are linked.
  const Case cases[] = {
      {"radius 6000", 0, 0, 0, 11000, false, true},
      {"radius beyond 6000", 0, 0, 0, 12000, false, false},
      {"own target within 8000", 0, 0, 0, 13000, true, true},
      {"hold: 4000 of the formation goal", 5, 0, 0, 9000, false, true},
      {"hold: beyond 4000", 5, 0, 0, 10000, false, false},
      {"hold: own target 6000", 5, 0, 0, 11000, true, true},
      {"hold order 15: 6000", 15, 0, 0, 11000, false, true},
      {"held back, order 15", 15, 0, kGroupAiHeldBack, 6000, false, false},
      {"held back, nearer the formation", 5, 0, kGroupAiHeldBack, 9000, false, true},
      {"rejoin blocked: radius", 5, 0, kGroupAiRejoinBlocked, 11000, false, true},
      {"pursuit of its target army", 0, 12, 0, 13000, false, true},
      {"pursuit: other armies 6000", 0, 13, 0, 12000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Army(kOwnArmy)->order = c.order;
    Army(kOwnArmy)->state = c.state;
    // Only state 12 gets a real target army; 250 is none, so the state 13 case falls under the
    // limit for other armies.
    Army(kOwnArmy)->stateTargetArmy = c.state == 12 ? kEnemyArmy : 250;
    // Assigned as a whole so that held-back and rejoin-blocked from one case do not stay on in the
    // next.
    Own()->flags = kGroupAiActive | c.groupFlags;
    Own()->engagedGroup = c.engagedWithIt ? Enemy() : nullptr;
    Place(Enemy(), At(c.enemyX, 1500), c.enemyX < 10000 ? 1 : 2);
    EXPECT_EQ(PassesEngageDistance(context_, *Enemy(), *Own()), c.expected);
  }
}

// The enemy at 12000 is 6500 from the group, which the plain radius would refuse, but only 500
// from the post at 12500. In the follow test the anchor is the followed army at 20500: 1500 from
// it passes and 3500 does not.
TEST_F(GroupAiTest, PostAndFollowDistancesAreMeasuredFromTheirAnchor) {
  ArmyAiRecord* army = Army(kOwnArmy);
  army->flags |= 0x1000u;  // a fixed post
  army->policyGoal = At(12500, 1500);
  army->policyGoalNode = 2;
  Place(Enemy(), At(12000, 1500), 2);
  EXPECT_TRUE(EngageTestPost(*Enemy(), *Own()));
  Place(Enemy(), At(14000, 1500), 2);
  EXPECT_FALSE(EngageTestPost(*Enemy(), *Own())) << "beyond 1000 of the post";
  army->flags &= ~0x1000u;
  MakeArmy(2, 0, 30, At(20500, 1500), 3);
  army->stateTargetArmy = 2;
  Place(Enemy(), At(19000, 1500), 2);
  EXPECT_TRUE(EngageTestFollow(*Enemy(), *Own()));
  Place(Enemy(), At(17000, 1500), 2);
  EXPECT_FALSE(EngageTestFollow(*Enemy(), *Own()));
  army->stateTargetArmy = 250;
  EXPECT_FALSE(EngageTestFollow(*Enemy(), *Own())) << "no followed army: the radius test (11500 away)";
}

// ---------------------------------------------------------------- goal cells

TEST_F(GroupAiTest, TheGoalCellSearchSkipsCellsTwoGroupsAimAt) {
  hxgl::S_VECTOR4 goal{};
  int32_t node = 0;
  // A point whose cell lists its node snaps to the nearest open cell of the
  // offsets, starting with its own.
  EXPECT_TRUE(FindGroupGoalCell(At(5300, 1200), 1, false, &goal, &node));
  EXPECT_EQ(goal.x, 5500.0f);
  EXPECT_EQ(goal.z, 1500.0f);
  EXPECT_EQ(node, 1);
  // This grid is indexed by column first, x * 128 + z, so cell (5, 1) is entry 641. A count of 2
  // fills the cell.
  sim_->groupCountGrid[5 * 128 + 1] = 2;
  EXPECT_TRUE(FindGroupGoalCell(At(5300, 1200), 1, false, &goal, &node));
  EXPECT_EQ(goal.x, 5500.0f);
  EXPECT_EQ(goal.z, 2500.0f) << "the next offset (0, 1)";
  // Blocked cells are passed over too.
  sim_->cellSets[0][(2 * 128 + 5) >> 3] |= static_cast<uint8_t>(1u << ((2 * 128 + 5) & 7));
  EXPECT_TRUE(FindGroupGoalCell(At(5300, 1200), 1, false, &goal, &node));
  EXPECT_EQ(goal.x, 4500.0f);
  EXPECT_EQ(goal.z, 1500.0f) << "the offset (-1, 0)";
  // Every cell within 3 taken: the point itself, reported as failure.
  for (auto& count : sim_->groupCountGrid) count = 2;
  // On failure the outputs are still written, with the point and node that were passed in, so the
  // caller gets a usable goal either way.
  EXPECT_FALSE(FindGroupGoalCell(At(5300, 1200), 1, false, &goal, &node));
  EXPECT_EQ(goal.x, 5300.0f);
  EXPECT_EQ(node, 1);
}

TEST_F(GroupAiTest, TheGoalCellSearchAtTheGridsEdgeSkipsCellsOffTheGrid) {
  hxgl::S_VECTOR4 goal{};
  int32_t node = 0;
  // The corner cell (0, 0), closed in the second cell set: the search
  // takes the next offset (0, 1).
  const auto close = [this](int32_t x, int32_t z) {
    const int32_t bit = z * 128 + x;
    sim_->cellSets[1][bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
  };
  close(0, 0);
  EXPECT_TRUE(FindGroupGoalCell(At(300, 200), 1, false, &goal, &node));
  EXPECT_EQ(goal.x, 500.0f);
  EXPECT_EQ(goal.z, 1500.0f);
  EXPECT_EQ(node, 1);
  // (0, 1) closed too: the offsets (-1, 0) and (0, -1) lie off the grid
  // and are passed over; (1, 0) is taken.
  close(0, 1);
  EXPECT_TRUE(FindGroupGoalCell(At(300, 200), 1, false, &goal, &node));
  EXPECT_EQ(goal.x, 1500.0f);
  EXPECT_EQ(goal.z, 500.0f);
}

TEST_F(GroupAiTest, AGoalKeepsItsPointWhenItsCellDoesNotListTheNode) {
  hxgl::S_VECTOR4 goal{};
  int32_t node = 0;
  // Cell 12 belongs to node 2, so there is no cell of node 1 to snap to. The point is kept as it
  // is and this counts as success, unlike the barred node below.
  EXPECT_TRUE(FindGroupGoalCell(At(12300, 1200), 1, false, &goal, &node));
  EXPECT_EQ(goal.x, 12300.0f);
  EXPECT_EQ(node, 1);
  // A barred node of a garrison keeps the point and fails.
  data_->routeNodes[1].barrier = 3;
  EXPECT_FALSE(FindGroupGoalCell(At(5300, 1200), 1, true, &goal, &node));
  EXPECT_EQ(goal.x, 5300.0f);
}

// Each group is counted once, in the cell of its goal. A new goal takes the count out of the old
// cell (5, 1) and puts it into the new one (7, 2); the cell search uses these counts to keep
// groups apart.
TEST_F(GroupAiTest, TheGoalMovesItsCountInTheGroupCountGrid) {
  Own()->goalPoint = At(5500, 1500);
  sim_->groupCountGrid[5 * 128 + 1] = 1;
  SetGroupGoal(context_, At(7300, 2200), 1, 0.25f);
  EXPECT_EQ(Own()->goalPoint.x, 7500.0f);
  EXPECT_EQ(Own()->goalPoint.z, 2500.0f);
  EXPECT_EQ(Own()->goalHeading, 0.25f);
  EXPECT_EQ(sim_->groupCountGrid[5 * 128 + 1], 0);
  EXPECT_EQ(sim_->groupCountGrid[7 * 128 + 2], 1);
  // Counts stay within 0..255.
  sim_->groupCountGrid[7 * 128 + 2] = 0;
  sim_->groupCountGrid[9 * 128 + 3] = 255;
  data_->groups[kOwnGroup].weaponClass = kStandingType;  // stationary: the point itself
  SetGroupGoal(context_, At(9500, 3500), 1, 0.0f);
  EXPECT_EQ(Own()->goalPoint.x, 9500.0f);
  EXPECT_EQ(sim_->groupCountGrid[7 * 128 + 2], 0);
  EXPECT_EQ(sim_->groupCountGrid[9 * 128 + 3], 255);
}

// From the last cell of node 1 the next cell toward the goal is already in node 2, so the step
// node changes with it. From cell 13 the target's cell 14 is the next one, and the step then lands
// on the exact target.
TEST_F(GroupAiTest, AStepIntoTheNextNodeOrOntoANearMoveTarget) {
  Place(Own(), At(9500, 1500), 1);
  Own()->moveTarget = At(14500, 1500);
  Own()->moveTargetNode = 2;
  PlaceGroupStep(context_);
  EXPECT_EQ(Own()->stepNode, 2);
  EXPECT_EQ(Own()->stepPoint.x, 10500.0f);
  Place(Own(), At(13700, 1500), 2);
  PlaceGroupStep(context_);
  EXPECT_EQ(Own()->stepPoint.x, 14500.0f) << "the move target, next door";
  EXPECT_EQ(Own()->flags & kGroupAiNoPlacement, 0u);
}

// ------------------------------------------------------------------ upkeep

TEST_F(GroupAiTest, TheFormationGoalIsTheGroupsSlotAroundItsArmy) {
  // One unit of the formation table is 100 of distance: 20 gives 5500 + 2000 = 7500, 60 gives
  // 11500 in node 2, and 200 gives 25500 in node 3. Node 3 is two hops from the army, so the point
  // stays there but the army's node is stored with it.
  data_->armyFormations[0][0] = 20;  // slot 0: 2000 to the side
  UpdateGroupFormationGoal(context_);
  EXPECT_EQ(Own()->formationGoal.x, 7500.0f);
  EXPECT_EQ(Own()->formationNode, 1);
  data_->armyFormations[0][0] = 60;
  UpdateGroupFormationGoal(context_);
  EXPECT_EQ(Own()->formationGoal.x, 11500.0f);
  EXPECT_EQ(Own()->formationNode, 2) << "the node under the point, joined to the army's";
  data_->armyFormations[0][0] = 200;
  UpdateGroupFormationGoal(context_);
  EXPECT_EQ(Own()->formationGoal.x, 25500.0f);
  EXPECT_EQ(Own()->formationNode, 1) << "a node not joined to the army's: the army's node";
  // 126000 + 20000 would be 146000. The field is 128 cells of 1000, and the clamp stops one short
  // of the edge so that the point still falls into cell 127.
  Army(kOwnArmy)->position = At(126000, 1500);
  UpdateGroupFormationGoal(context_);
  EXPECT_EQ(Own()->formationGoal.x, 127999.0f) << "kept inside the battlefield";
}

TEST_F(GroupAiTest, AGarrisonGroupsFormationGoalIsItsBase) {
  // Army 142 is tied to base 0, the record filled in below. Until that base is valid the goal
  // falls back to the army's own position.
  ArmyAiRecord* garrison = Army(142);
  garrison->flags |= kArmyAiActive;
  garrison->position = At(1500, 1500);
  garrison->node = 1;
  garrison->moveGoal = At(2500, 2500);
  garrison->moveGoalNode = 1;
  Own()->army = garrison;
  UpdateGroupFormationGoal(context_);
  EXPECT_EQ(Own()->formationGoal.x, 1500.0f) << "no valid base: the army itself";
  BattleBaseRecord& base = data_->bases[0];
  base.position[0] = 25500.0f;
  base.position[1] = 0.0f;
  base.position[2] = 1500.0f;
  base.routeNode = 3;
  UpdateGroupFormationGoal(context_);
  EXPECT_EQ(Own()->formationGoal.x, 25500.0f);
  EXPECT_EQ(Own()->formationNode, 3);
  // The base counts in states 0 and 9 only, so the change of state alone moves the goal although
  // the base is still valid.
  garrison->state = 1;
  UpdateGroupFormationGoal(context_);
  EXPECT_EQ(Own()->formationGoal.x, 2500.0f) << "outside states 0 and 9: the move goal";
}

TEST_F(GroupAiTest, RouteFlagsMarkSeparationAMissingRouteAndHoldingBack) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->playerUnit = [](int32_t player) { return player == 0 ? 5 : 150; };
  // The group stands on node 1. An army on node 3 is two hops away and counts as separated; on
  // node 2 it is next door and does not.
  Army(kOwnArmy)->node = 3;
  UpdateGroupRouteFlags(context_);
  EXPECT_NE(Own()->flags & kGroupAiSeparated, 0u);
  Army(kOwnArmy)->node = 2;
  UpdateGroupRouteFlags(context_);
  EXPECT_EQ(Own()->flags & kGroupAiSeparated, 0u);
  Army(kOwnArmy)->state = 4;
  // The island cannot be reached from node 1. This flag later lets the group fight in army state
  // 4, where it would otherwise have to march.
  Army(kOwnArmy)->stateGoalNode = kIsland;
  UpdateGroupRouteFlags(context_);
  EXPECT_NE(Own()->flags & kGroupAiNoStateGoalRoute, 0u);
  Army(kOwnArmy)->stateGoalNode = 3;
  UpdateGroupRouteFlags(context_);
  EXPECT_EQ(Own()->flags & kGroupAiNoStateGoalRoute, 0u);
  // Held back under a hold order away from the formation node, or with a
  // hostile player close by.
  Army(kOwnArmy)->state = 0;
  Army(kOwnArmy)->order = 5;
  Own()->formationNode = 3;
  UpdateGroupRouteFlags(context_);
  EXPECT_NE(Own()->flags & kGroupAiHeldBack, 0u);
  Own()->formationNode = 1;
  UpdateGroupRouteFlags(context_);
  EXPECT_EQ(Own()->flags & kGroupAiHeldBack, 0u);
  UnitRuntimeRecord& player = sim_->units[5];
  player.flags |= kUnitRuntimeActive;
  // The player is 400 away. Side 1 is hostile to the group's side, so the group is held back; with
  // the same distance and side 0 it is not.
  player.position = At(5900, 1500);
  data_->units[5].side = 1;
  UpdateGroupRouteFlags(context_);
  EXPECT_NE(Own()->flags & kGroupAiHeldBack, 0u);
  data_->units[5].side = 0;  // a friend
  UpdateGroupRouteFlags(context_);
  EXPECT_EQ(Own()->flags & kGroupAiHeldBack, 0u);
}

TEST_F(GroupAiTest, TheDestinationCellIsDroppedOnArrivalOrWhenItLeavesTheNode) {
  // The flag means that destinationCell, as x and z, is in use. The group stands in cell 5 and the
  // destination is cell 7 of the same node, so the first update keeps it.
  Own()->flags |= kGroupAiHeadingForCell;
  Own()->destinationCell[0] = 7;
  Own()->destinationCell[1] = 1;
  UpdateGroupDestinationFlag(Own());
  EXPECT_NE(Own()->flags & kGroupAiHeadingForCell, 0u);
  Place(Own(), At(7500, 1500), 1);
  UpdateGroupDestinationFlag(Own());
  EXPECT_EQ(Own()->flags & kGroupAiHeadingForCell, 0u);
  Own()->flags |= kGroupAiHeadingForCell;
  Own()->destinationCell[0] = 12;  // a cell of node 2 only
  UpdateGroupDestinationFlag(Own());
  EXPECT_EQ(Own()->flags & kGroupAiHeadingForCell, 0u);
  Own()->flags |= kGroupAiHeadingForCell;
  // The grid has 128 columns, so this value has to be rejected before any cell is looked up.
  Own()->destinationCell[0] = 500;  // outside the grid
  UpdateGroupDestinationFlag(Own());
  EXPECT_EQ(Own()->flags & kGroupAiHeadingForCell, 0u);
}

// Steering a player's group means following the player: the target of the unit becomes the group's
// target, through the target unit's group pointer. It replaces an attack on an object, because a
// group has one target at a time.
TEST_F(GroupAiTest, APlayersGroupTakesItsUnitsLiveTarget) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->playerGroup = [](int32_t player) { return player == 0 ? kOwnGroup : 600; };
  services->playerUnit = [](int32_t player) { return player == 0 ? 5 : 150; };
  UnitRuntimeRecord& unit = sim_->units[5];
  UnitRuntimeRecord& target = sim_->units[6];
  target.flags |= kUnitRuntimeActive;
  target.group = Enemy();
  unit.target = &target;
  Own()->flags |= kGroupAiAttackingObject;
  UpdatePlayerGroupTarget(context_);
  EXPECT_EQ(Own()->engagedGroup, Enemy());
  EXPECT_NE(Own()->flags & kGroupAiEngaged, 0u);
  EXPECT_EQ(Own()->flags & kGroupAiAttackingObject, 0u);
  target.flags &= ~kUnitRuntimeActive;
  UpdatePlayerGroupTarget(context_);
  EXPECT_EQ(Own()->engagedGroup, nullptr);
  EXPECT_EQ(Own()->flags & kGroupAiEngaged, 0u);
  EXPECT_EQ(unit.target, nullptr) << "a target no longer active is cleared from the unit";
}

// Cell (5, 1) is entry 1 * 128 + 5 of the battle grid, the cell under the group. Each condition is
// undone before the next, so each refusal has a single cause.
TEST_F(GroupAiTest, NoSearchFromAGateANarrowCellOrAnArmyOutOfTheFight) {
  EXPECT_TRUE(CanGroupSeek(context_));
  data_->grid[1 * 128 + 5].value = 10;  // the group's cell is narrow...
  data_->grid[1 * 128 + 5].routeNodes[1] = 2;
  EXPECT_TRUE(CanGroupSeek(context_)) << "...but its second area is another node";
  data_->grid[1 * 128 + 5].routeNodes[1] = 1;
  EXPECT_FALSE(CanGroupSeek(context_));
  data_->grid[1 * 128 + 5].value = 24;
  data_->routeNodes[1].state = 4;
  EXPECT_FALSE(CanGroupSeek(context_));
  data_->routeNodes[1].state = 0;
  Army(kOwnArmy)->flags |= 0x2000000u;
  EXPECT_FALSE(CanGroupSeek(context_));
  Army(kOwnArmy)->flags &= ~0x2000000u;
  Army(kOwnArmy)->order = 16;
  EXPECT_FALSE(CanGroupSeek(context_));
  Army(kOwnArmy)->order = 0;
  Army(kOwnArmy)->flags |= 0x80u;  // marching to an order node
  // Seeking and engaging are separate questions: a marching group may still look for a target but
  // may not fight it.
  EXPECT_TRUE(CanGroupSeek(context_));
  EXPECT_FALSE(CanGroupAiEngage(context_));
  Army(kOwnArmy)->flags &= ~0x80u;
  Army(kOwnArmy)->state = 4;
  EXPECT_FALSE(CanGroupAiEngage(context_));
  // Army state 4 puts the march to the state goal first. Without a route to that goal the march is
  // impossible, and the group is free to fight.
  Own()->flags |= kGroupAiNoStateGoalRoute;
  EXPECT_TRUE(CanGroupAiEngage(context_));
}

TEST_F(GroupAiTest, BlockedCellsAndTheGarrisonArea) {
  EXPECT_FALSE(IsCellBlocked(At(5500, 1500)));
  // Cell (5, 1) is bit 133, which is bit 5 of byte 16, here in the second of the two cell sets.
  sim_->cellSets[1][(1 * 128 + 5) >> 3] |= static_cast<uint8_t>(1u << ((1 * 128 + 5) & 7));
  EXPECT_TRUE(IsCellBlocked(At(5500, 1500)));
  EXPECT_FALSE(IsCellBlocked(At(6500, 1500)));
  EXPECT_TRUE(IsEngagedInGarrisonArea(*Own())) << "always for an army that is no garrison";
  // Army 150 is a garrison. It needs an engaged group on its own node: the enemy on node 1 passes,
  // and the same enemy on node 2 does not.
  Own()->army = Army(150);
  EXPECT_FALSE(IsEngagedInGarrisonArea(*Own())) << "a garrison with no engaged group";
  Own()->engagedGroup = Enemy();
  EXPECT_TRUE(IsEngagedInGarrisonArea(*Own()));
  Place(Enemy(), At(15500, 1500), 2);
  EXPECT_FALSE(IsEngagedInGarrisonArea(*Own()));
}

TEST_F(GroupAiTest, NoEngagementStartsWhileTheBattleAiIsSuspended) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->playerGroup = [](int32_t player) { return player == 1 ? kEnemyGroup : 600; };
  Own()->flags |= kGroupAiCombatLock;
  Own()->engagedGroup = Enemy();
  // Everything else is as in the test that does start an engagement, so the mode flag is the one
  // thing that holds it back.
  SetGameFlags(0x80000u, 0);
  CommitGameModeRequests();
  StepGroupEngagement(context_, Own());
  RequestClearGameModeFlags(0x80000u, 0);
  CommitGameModeRequests();
  EXPECT_EQ(Army(kOwnArmy)->minuteCountdown, 0);
  // The suspension is over by now, but a countdown that is already running keeps the engagement
  // from starting a second time: it stays at 5 and is not set back to 60.
  Army(kOwnArmy)->minuteCountdown = 5;  // the timer still runs
  StepGroupEngagement(context_, Own());
  EXPECT_EQ(Army(kOwnArmy)->minuteCountdown, 5);
  EXPECT_EQ(data_->armies[kOwnArmy].flags & 0x200u, 0u);
}

// One call goes through the whole chain: the phase makes the group due, the search finds the
// enemy, Idle turns to Engage, the contact is measured, and the goal cell is counted.
TEST_F(GroupAiTest, OneDueStepFindsTheEnemyEngagesItAndCountsTheGoal) {
  Place(Enemy(), At(6300, 1500), 1);
  Army(kOwnArmy)->engagedArmy = Army(kEnemyArmy);
  Own()->stepCountdown = 0;
  // Tick 10 is the group's phase, and the countdown of 0 lets the state step run in the same
  // update. Both are needed for one call to do everything.
  sim_->tick = kOwnGroup;  // the group's phase: due
  UpdateGroupAi(context_, Own());
  EXPECT_EQ(Own()->engagedGroup, Enemy());
  EXPECT_EQ(Own()->state, kGroupStateEngage);
  EXPECT_EQ(Own()->moveTarget.x, 6300.0f);
  EXPECT_EQ(Own()->contactCode, kGroupContactEngaged) << "800 away, within the reach of 1000";
  // The group is already in contact, so its goal is where it stands, cell (5, 1), and not the
  // enemy's position.
  EXPECT_EQ(Own()->goalPoint.x, 5500.0f);
  EXPECT_EQ(sim_->groupCountGrid[5 * 128 + 1], 1);
  EXPECT_EQ(Own()->stepCountdown, kGroupAiStepPeriod);
  EXPECT_EQ(Own()->flags & kGroupAiDue, 0u) << "the search used the due flag";
  // Out of reach the contact ends, the engagement stays.
  Place(Enemy(), At(8500, 1500), 1);
  UpdateGroupContact(context_);
  EXPECT_EQ(Own()->contactCode, kGroupContactNone);
  EXPECT_EQ(FindObjectToAttack(context_), kGroupAiNoBattleObject);
}

// ------------------------------------------------------------ route helpers

TEST_F(GroupAiTest, RouteCostsReadTheSameEntryAsEveryRouteReader) {
  // Tables made one-sided, as a link open one way makes them: entry 3 of
  // node 1's row differs from entry 1 of node 3's row.
  data_->routeNodes[1].rows[kRouteTableA][3] = 1200;
  data_->routeNodes[1].rows[kRouteTableB][3] = 1300;
  data_->routeNodes[3].rows[kRouteTableA][1] = -1;
  EXPECT_EQ(GroupRouteCost(&routes_, kRouteTableA, 1, 3), 1200);
  EXPECT_EQ(GroupRouteCost(&routes_, kRouteTableA, 1, 3), GetRouteNodeTableEntry(data_.get(), &routes_, 1, 3));
  EXPECT_EQ(GroupRouteCost(&routes_, kRouteTableB, 1, 3), 1300);
  EXPECT_EQ(GroupRouteCost(&routes_, kRouteTableA, 3, 1), kRouteUnreachable);
  // The next hop compares the neighbours' entries toward the goal.
  data_->routeNodes[2].rows[kRouteTableA][3] = 1500;
  EXPECT_EQ(NextGroupRouteHop(&routes_, 1, 3), 128) << "2 lies no nearer 3 than 1 by the entries toward 3";
}

TEST_F(GroupAiTest, RouteHelpersReadOutOfRangeNodesAsNone) {
  EXPECT_EQ(GroupRouteCost(&routes_, 0, 128, 1), kRouteUnreachable);
  EXPECT_EQ(GroupRouteCost(&routes_, 0, 1, -1), kRouteUnreachable);
  // The tables are numbered 0 and 1, so table 2 has to read as unreachable and not as memory past
  // the rows.
  EXPECT_EQ(GroupRouteCost(&routes_, 2, 1, 2), kRouteUnreachable);
  EXPECT_EQ(GroupRouteCost(&routes_, 0, 1, 3), 2000);
  EXPECT_EQ(NextGroupRouteHop(&routes_, 1, 3), 2);
  EXPECT_EQ(NextGroupRouteHop(&routes_, 1, kIsland), 128);
  EXPECT_EQ(NextGroupRouteHop(&routes_, 128, 1), 128);
  EXPECT_TRUE(IsNodeNear(data_.get(), &routes_, 2, 1));
  EXPECT_FALSE(IsNodeNear(data_.get(), &routes_, 3, 1)) << "2000 by table A and no link";
  // Two equal numbers outside the range are not near each other, so the range check must come
  // before any test for the same node.
  EXPECT_FALSE(IsNodeNear(data_.get(), &routes_, 128, 128));
  EXPECT_EQ(RouteNodeState(200), 6);
}

TEST_F(GroupAiTest, TheNextHopTakesOnlyOpenLinksThatLeadCloser) {
  // Close node 1's link to node 2 (open byte 0): the way from 1 is shut.
  for (auto& link : data_->routeNodes[1].links) {
    // Byte 2 at 0 closes the link in this direction only. The costs still say that node 3 can be
    // reached from node 1, so the hop has to look at the links as well.
    if (link[0] == 2) link[2] = 0;
  }
  EXPECT_EQ(NextGroupRouteHop(&routes_, 1, 2), 128) << "a closed link to the goal itself";
  EXPECT_EQ(NextGroupRouteHop(&routes_, 1, 3), 128) << "a closed link to the neighbour on the way";
  EXPECT_EQ(NextGroupRouteHop(&routes_, 2, 1), 1) << "the other direction keeps its own open link";
  // An enemy behind the closed link is no target, however near.
  Place(Enemy(), At(10500, 1500), 2);
  Own()->engagedGroup = Enemy();
  Own()->flags |= kGroupAiEngaged;
  EXPECT_FALSE(IsEngageTargetValid(context_));
  // A link without a kind (no link) is no way either; a neighbour that is
  // no nearer the goal than the node itself is passed over.
  for (auto& link : data_->routeNodes[1].links) {
    if (link[0] == 2) {
      // The link is opened again and loses its kind in byte 3 instead, so the refusal below comes
      // from the missing kind.
      link[2] = 2;
      link[3] = 0;
    }
  }
  EXPECT_EQ(NextGroupRouteHop(&routes_, 1, 3), 128);
  for (auto& link : data_->routeNodes[1].links) {
    if (link[0] == 2) link[3] = 2;
  }
  // With the link whole again only the costs are left: node 1 claims 500 to node 3 while node 2
  // has 1000, so going to node 2 would lead away from the goal.
  data_->routeNodes[1].rows[kRouteTableA][3] = 500;  // node 1 nearer to 3 than node 2 is
  EXPECT_EQ(NextGroupRouteHop(&routes_, 1, 3), 128);
}

}  // namespace
