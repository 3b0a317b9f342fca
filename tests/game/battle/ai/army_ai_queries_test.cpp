// The army AI's queries on a small battle: a line of route nodes 1-2-3-4-5-6
// a cell apart (node 7 on its own), side 0's base 0 on node 2, side 1's
// base 1 on node 5, side 0's base 2 on the lone node 7; sides 0 and 1
// fight each other; armies with one group each.

#include "game/battle/ai/army_ai_queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kQueryLoneNode = 7;
// Each hop of the line costs 100 in the route tables.
constexpr float kQueryCell = 1000.0f;

RouteBuildState g_queryRoutes{};
AiPlayerRecord g_queryPlayers[2];
int32_t g_queryPlayerCount = 0;
bool g_queryHasReach = false;
int32_t g_queryReach = 0;
bool g_queryObjectInUse = false;
hxgl::S_VECTOR4 g_queryObjectPoint{};
struct QueryPostedArmyEvent {
  int32_t kind;
  int32_t army;
  int32_t second;
};
std::vector<QueryPostedArmyEvent> g_queryEvents;

// The seed after which the next draw modulo `n` is `wanted`.
uint32_t QuerySeedDrawing(uint32_t n, uint32_t wanted) {
  // Runs the generator's step by hand: multiply, add, drop the low 16 bits, with uint32_t wrapping
  // on overflow. Seed 1 gives 1103527590, shifted 16838, and 16838 % 3 is 2, so a call with (3, 2)
  // returns 1. The loop has no end of its own, so `wanted` must be below `n`. The constants must
  // match those of the shared generator, or the tests that force a roll lose their meaning.
  for (uint32_t seed = 1;; ++seed) {
    if (((seed * 1103515245u + 12345u) >> 16) % n == wanted) return seed;
  }
}

// Gives each test a freshly built battle of its own. Tests place armies with Army, name players
// with Player and then change single fields, mostly through data_ for the battle's records and
// Sim() for the AI's. Many facts stand in both, such as a base's node, and a query may read either
// side, so the helpers write both.
class ArmyAiQueriesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  // The order matters: the nodes come before the bases, since PlaceBase reads a node's position,
  // and the route tables are built last from the finished links.
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(QueryArena(), kArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    // Starts the test with no game-mode flags set and keeps the old ones for TearDown, as the mode
    // state and the random seed outlive the fixture.
    savedA_ = GetGameModeState()->flagsA.exchange(0);
    savedSeed_ = GetRandomSeed();
    BattleRouteMap map(data_.get());
    for (int32_t n = 1; n <= 6; ++n) {
      // Node 1 lies in cell (10, 10) and node 6 in cell (15, 10). Writing the node into its cell
      // as well lets a query go from a point to a node, as when an object at x 13600 is found on
      // node 4 through cell 13.
      map.Node(n, 9 + n, 10);
      map.Cell(9 + n, 10, kBattleNoRouteNode, n);
    }
    map.Node(kQueryLoneNode, 40, 40).Cell(40, 40, kBattleNoRouteNode, kQueryLoneNode);
    map.Chain({1, 2, 3, 4, 5, 6});
    PlaceBase(0, 2, 0);
    PlaceBase(1, 5, 1);
    PlaceBase(2, kQueryLoneNode, 0);
    // One bit per side fought: 0x2 is side 1, 0x1 is side 0. Each side has its own mask, so a test
    // can clear one direction and leave the other hostile.
    data_->sides[0].relationMask = 0x2;
    data_->sides[1].relationMask = 0x1;
    g_queryRoutes = RouteBuildState{};
    g_queryRoutes.columnStart = kBattleRouteNodes;
    // The tables are worked out from the links as they stand now. A test that adds or closes a
    // link later and asks a route query has to run this again.
    RebuildRouteTables(data_.get(), &g_queryRoutes);
    for (AiPlayerRecord& player : g_queryPlayers) player = AiPlayerRecord{kBattleNoArmy, kBattleNoSide, kBattleNoUnit};
    g_queryPlayerCount = 0;
    g_queryHasReach = false;
    g_queryObjectInUse = false;
    g_queryEvents.clear();
    simServices_->routeTableState = [] { return &g_queryRoutes; };
    // A player past the count is refused and `out` stays untouched; the queries then see fewer
    // players, which is how tests drop a player by lowering the count.
    services_->playerRecord = [](int32_t player, AiPlayerRecord* out) {
      if (player < 0 || player >= g_queryPlayerCount) return false;
      *out = g_queryPlayers[player];
      return true;
    };
    // Only entry 84 has a value, and only once a test switches it on. Any other entry is refused,
    // as is entry 84 by default, so the reach starts out unknown.
    services_->tuningParameter = [](int32_t entry, int32_t* out) {
      if (entry != 84 || !g_queryHasReach) return false;
      *out = g_queryReach;
      return true;
    };
    services_->battleObjectPoint = [](int32_t object, hxgl::S_VECTOR4* out) {
      if (object != 7 || !g_queryObjectInUse) return false;
      *out = g_queryObjectPoint;
      return true;
    };
    services_->postArmyEvent = [](int32_t kind, int32_t army, int32_t second) {
      g_queryEvents.push_back({kind, army, second});
    };
  }
  // Frees the sim block and restores the saved mode flags and seed, so neither a stored flag nor a
  // forced seed leaks into the next test.
  void TearDown() override {
    FreeSimBlock();
    GetGameModeState()->flagsA.store(savedA_);
    SetRandomSeed(savedSeed_);
  }

  // A function-local static keeps the 16 MB off the stack and lets the tests share one buffer.
  // SetUp runs the heap's Init over it anew for every test, so no pointer into it may be kept from
  // one test to the next.
  static uint8_t* QueryArena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // Puts a base in the cell of its node by cutting the position down to whole cells: node 2 lies
  // in cell 11. The node keeps a link back to one base only, so a second base placed on the same
  // node replaces the first there, while both base records still name the node.
  void PlaceBase(int32_t b, int32_t node, int32_t owner) {
    const BattleRouteNodeRecord& at = data_->routeNodes[node];
    BattleRouteMap(data_.get())
        .Base(b, static_cast<int32_t>(at.position[0] / kQueryCell), static_cast<int32_t>(at.position[2] / kQueryCell),
              0, owner, {node});
    data_->bases[b].routeNode = static_cast<uint8_t>(node);
    data_->routeNodes[node].base = static_cast<uint8_t>(b);
    BaseAiRecord& ai = Sim()->bases[b];
    ai.base = static_cast<uint8_t>(b);
    ai.node = static_cast<uint8_t>(node);
    ai.owner = static_cast<uint8_t>(owner);
  }
  // Army `army` of `side` on `node`, `offset` units along x from the
  // node's point, with one group (its own index) led by no unit at full
  // strength.
  ArmyAiRecord* Army(int32_t army, int32_t side, int32_t node, float offset = 0.0f) {
    // May be called again for the same army to move it; this also puts its list back to one group
    // at full value. Flags and flagsB of the battle record and the AI's order, policy and goals
    // stay as they were, so cases that change those must set them each time round.
    BattleArmyRecord& record = data_->armies[army];
    record.side = side;
    record.officer = 5;
    record.groupList[0] = army;
    record.groupCount = 1;
    record.groupPosition = 0;
    const BattleRouteNodeRecord& at = data_->routeNodes[node];
    record.position[0] = at.position[0] + offset;
    record.position[2] = at.position[2];
    BattleGroupRecord& group = data_->groups[army];
    group.army = army;
    group.node = node;
    group.flags = 0;
    group.unit = kBattleNoUnit;
    // The group's value counts in thousandths, so 1000 reads as a strength ratio of 1.0.
    group.leaderFactor = 1000;
    ArmyAiRecord* ai = &Sim()->armies[army];
    // Adds the bit and keeps those of an earlier call. Tests that need exact flags assign the
    // whole field after this call.
    ai->flags |= kArmyAiActive;
    ai->node = static_cast<uint8_t>(node);
    ai->position = hxgl::S_VECTOR4{record.position[0], 0.0f, record.position[2], 1.0f};
    // The group's AI stands with its army, free to take up a fight.
    GroupAiRecord& groupAi = Sim()->groups[army];
    // The near and engage queries also look at the army's active group. Without an active AI
    // record here, on the same node and position, an army would be refused however near it stood.
    groupAi.flags |= kGroupAiActive;
    groupAi.army = ai;
    groupAi.node = static_cast<uint8_t>(node);
    groupAi.position = ai->position;
    return ai;
  }
  void Player(int32_t index, int32_t army, int32_t side) {
    g_queryPlayers[index] = AiPlayerRecord{army, side, 0};
    // The count only grows here. Naming player 1 alone also brings player 0 into range, with the
    // empty record SetUp gave it.
    if (g_queryPlayerCount <= index) g_queryPlayerCount = index + 1;
  }
  // Returns the link bytes in place, so a test can write through the pointer. A link belongs to
  // one direction: the one from 3 to 4 is a different record from the one from 4 to 3. Null when
  // the two nodes are not joined.
  uint8_t* LinkOf(int32_t from, int32_t to) {
    for (auto& link : data_->routeNodes[from].links) {
      if (link[0] == to) return link;
    }
    return nullptr;
  }
  BattleSimBlock* Sim() const { return GetBattleSimBlock(); }

  ScopedBattleData data_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> services_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simServices_;
  uint32_t savedA_ = 0;
  uint32_t savedSeed_ = 0;
};

// ------------------------------------------------------------------ tests

TEST_F(ArmyAiQueriesTest, AnArmyIsTargetedWhileActiveTargetableAndHostile) {
  struct Case {
    const char* name;
    int32_t side;
    uint32_t aiFlags;
    uint32_t armyFlags;
    bool active;
    bool targeted;
  };
  const Case cases[] = {
      {"an active enemy", 1, 0, 0, true, true},         {"inactive", 1, 0, 0, false, false},
      {"flag 0x100", 1, 0x100, 0, true, false},         {"flag 0x200", 1, 0x200, 0, true, false},
      {"flag 0x8000000", 1, 0x8000000, 0, true, false}, {"retreating", 1, 0, 0x8, true, false},
      {"of its own side", 0, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    ArmyAiRecord* record = Army(10, 0, 1);
    ArmyAiRecord* other = Army(60, c.side, 3);
    // Assigned whole, since Army has just set the active bit and an earlier case may have left a
    // blocking flag behind.
    other->flags = (c.active ? kArmyAiActive : 0) | c.aiFlags;
    data_->armies[60].flags = c.armyFlags;
    // IsTargetLost takes the army from the order's target, while CanTargetArmy is handed the
    // record. With the same army behind both, the two answers must be opposites.
    record->orderTargetArmy = 60;
    EXPECT_EQ(CanTargetArmy(other, *record), c.targeted) << c.name;
    EXPECT_EQ(IsTargetLost(*record), !c.targeted) << c.name;
  }
  const ArmyAiRecord& record = *Army(10, 0, 1);
  EXPECT_FALSE(CanTargetArmy(nullptr, record));
  // An order without a target army counts as a lost target.
  Sim()->armies[10].orderTargetArmy = kBattleNoArmy;
  EXPECT_TRUE(IsTargetLost(record));
}

TEST_F(ArmyAiQueriesTest, AnEscortIsOfferedOnlyByALiveEscortRecordThatFollowsNoOtherArmy) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t progress;
    int32_t followedGroup;  // 600 none
    int32_t officer;
    int32_t side;
    bool escortable;
  };
  // Group 10 belongs to the asking army 10, group 11 to army 11.
  const Case cases[] = {
      {"starting", 1, 0, kBattleNoGroup, 5, 0, true},
      {"free", 0, 0, kBattleNoGroup, 5, 0, false},
      {"running after the asking army", 2, 50, 10, 5, 0, true},
      {"running after another army", 2, 50, 11, 5, 0, false},
      {"running after no army", 2, 50, kBattleNoGroup, 5, 0, true},
      {"finished", 1, 100, kBattleNoGroup, 5, 0, false},
      {"without an officer", 1, 0, kBattleNoGroup, -1, 0, false},
      {"hostile", 1, 0, kBattleNoGroup, 5, 1, false},
  };
  for (const Case& c : cases) {
    const ArmyAiRecord& record = *Army(10, 0, 1);
    // Makes group 11 belong to army 11. An escort names the group it follows, and the query goes
    // from that group to its army, so the "another army" case needs this owner to be set.
    Army(11, 0, 1);
    ArmyAiRecord* other = Army(105, c.side, 2);
    data_->armies[105].officer = c.officer;
    // Army 105 goes with escort record 5, that is its number less 100; army 50 below has no such
    // record and is refused. The reset clears what the case before left in the slots.
    EscortRecord& escort = Sim()->escorts.records[5];
    ResetEscortRecord(&Sim()->escorts, 5);
    escort.kind = c.kind;
    escort.progress = c.progress;
    escort.slots[1].group = static_cast<uint16_t>(c.followedGroup);
    EXPECT_EQ(IsEscortable(other, record), c.escortable) << c.name;
  }
  // An army without an escort record.
  EXPECT_FALSE(IsEscortable(Army(50, 0, 2), *Army(10, 0, 1)));
  EXPECT_FALSE(IsEscortable(nullptr, *Army(10, 0, 1)));
}

TEST_F(ArmyAiQueriesTest, StrengthComesFromTheLeadingUnitOrTheGroupsValue) {
  // Being back to strength takes two things: a ratio of at least 0.6, and enough of the groups in
  // play. With three groups, one in play (two out) is too few even at a ratio of 1.0, while two in
  // play are enough at 0.8.
  struct Case {
    const char* name;
    bool led;
    uint32_t leaderMasks;  // bit 0 of the member and alive masks
    float strength;
    int32_t value;
    int32_t groups;
    int32_t outGroups;
    float ratio;
    bool back;
  };
  const Case cases[] = {
      {"exactly 0.6 with two groups in play", true, 0x3, 60.0f, 0, 2, 0, 0.6f, true},
      {"just below 0.6", false, 0x3, 0.0f, 599, 2, 0, 0.599f, false},
      {"one group of one in play", false, 0, 0.0f, 1000, 1, 0, 1.0f, true},
      {"one of three in play", false, 0, 0.0f, 1000, 3, 2, 1.0f, false},
      {"two of three in play", false, 0, 0.0f, 800, 3, 1, 0.8f, true},
      {"only the member mask has bit 0: the group's value", true, 0x1, 30.0f, 700, 2, 0, 0.7f, true},
      {"only the alive mask has bit 0", true, 0x2, 30.0f, 700, 2, 0, 0.7f, true},
  };
  for (const Case& c : cases) {
    const ArmyAiRecord& record = *Army(10, 0, 1);
    BattleArmyRecord& army = data_->armies[10];
    army.groupCount = c.groups;
    for (int32_t g = 0; g < c.groups; ++g) {
      army.groupList[g] = 100 + g;
      data_->groups[100 + g].flags = g < c.outGroups ? kGroupOut : 0;
    }
    // The last group of the list is the active one. The loop above puts groups out from the front,
    // so the active group stays in play and its value or its leading unit sets the ratio.
    army.groupPosition = c.groups - 1;
    BattleGroupRecord& current = data_->groups[100 + c.groups - 1];
    current.leaderFactor = c.value;
    current.flags = 0;
    current.unit = c.led ? 20 : kBattleNoUnit;
    // Splits the case's two bits over the two masks. With 0x3 both have bit 0 and the unit's 60 of
    // 100 gives 0.6; with 0x1 or 0x2 one mask lacks it, so the unit's 30 of 100 is ignored and the
    // group's 700 gives 0.7.
    current.occupiedMask = c.leaderMasks & 0x1u;
    current.boundMask = (c.leaderMasks >> 1) & 0x1u;
    data_->units[20].strength = c.strength;
    data_->units[20].maximumStrength = 100.0f;
    EXPECT_FLOAT_EQ(ArmyStrengthRatio(record), c.ratio) << c.name;
    EXPECT_EQ(IsBackToStrength(record), c.back) << c.name;
  }
  // Past the end of its list the army reads group 0.
  const ArmyAiRecord& record = *Army(10, 0, 1);
  // The list holds one group, so position 3 is past its end and group 0's value of 250 gives 0.25.
  data_->armies[10].groupPosition = 3;
  data_->groups[0].leaderFactor = 250;
  EXPECT_FLOAT_EQ(ArmyStrengthRatio(record), 0.25f);
  EXPECT_FLOAT_EQ(ArmyStrengthRatio(*Army(249, 0, 1)), 1.0f);
  // Army 249 still has a record, 250 does not. The query goes by the number stored in the AI
  // record, so changing that number is enough to turn 1.0 into 0.
  Sim()->armies[249].army = 250;
  EXPECT_FLOAT_EQ(ArmyStrengthRatio(Sim()->armies[249]), 0.0f);
}

TEST_F(ArmyAiQueriesTest, AHoldingPointIsAnOwnBaseOrAGarrisonsRetreat) {
  // Base 0's retreat slot 3 names node 4.
  data_->bases[0].area = 3;
  // A base reaches its retreat node in two steps: its `area` picks an entry of the areas, and the
  // `code` of that entry is the node.
  data_->areas[3].code = 4;
  data_->bases[1].baseFlags = 0;
  struct Case {
    const char* name;
    int32_t army;
    int32_t side;
    int32_t node;
    bool holding;
  };
  const Case cases[] = {
      {"an army on its side's base", 10, 0, 2, true},
      {"an army on the enemy's base", 10, 0, 5, false},
      {"an army off any base", 10, 0, 3, false},
      {"base 0's garrison at its retreat node", 142, 0, 4, true},
      {"base 1's side-1 garrison at base 1", 163, 1, 5, true},
      {"base 0's garrison elsewhere", 142, 0, 6, false},
      {"a node outside the nodes reads node 0", 10, 0, 200, false},
      {"base 2's garrison off the nodes, its base with no retreat or node", 144, 0, 128, false},
  };
  // Base 2's retreat slot 5 names no node and the base stands on none.
  data_->bases[2].area = 5;
  // 0x80 is 128, the very node the last case asks about. The answer must still be no: a retreat
  // that names no node may not match a node that is outside the list.
  data_->areas[5].code = 0x80;
  data_->bases[2].routeNode = kBattleNoRouteNode;
  for (const Case& c : cases) EXPECT_EQ(IsAtHoldingPoint(*Army(c.army, c.side, 1), c.node), c.holding) << c.name;
  // Flag 0x4 takes the base away as a holding point although its owner is still side 0. It is
  // cleared again below so that the negative height alone decides the next check.
  data_->bases[0].baseFlags = 0x4;
  EXPECT_FALSE(IsAtHoldingPoint(*Army(10, 0, 1), 2)) << "a lost base";
  data_->bases[0].baseFlags = 0;
  data_->bases[0].position[1] = -1.0f;
  EXPECT_FALSE(IsAtHoldingPoint(*Army(10, 0, 1), 2)) << "a base off the map";
}

TEST_F(ArmyAiQueriesTest, AGarrisonsBaseGivesItsRetreatNodeAndItsOwnNode) {
  // Base 0's retreat slot 3 names node 4, base 1's slot 6 node 1, base
  // 19's slot 7 node 3 (base 19 stands on node 6); base 2 has neither node.
  data_->bases[0].area = 3;
  data_->areas[3].code = 4;
  data_->bases[1].area = 6;
  data_->areas[6].code = 1;
  data_->bases[19].area = 7;
  data_->areas[7].code = 3;
  data_->bases[19].routeNode = 6;
  data_->bases[2].area = 5;
  data_->areas[5].code = 0x80;
  data_->bases[2].routeNode = kBattleNoRouteNode;
  struct Case {
    const char* name;
    int32_t army;
    int32_t retreat;
    int32_t own;
  };
  // Garrison armies follow their bases in two runs of twenty: 142 to 161 are side 0's for bases 0
  // to 19, 162 to 181 side 1's for the same bases. So 142 and 162 both lead to base 0, 163 to base
  // 1 and 181 to base 19.
  const Case cases[] = {
      {"base 0's side-0 garrison", 142, 4, 2},
      {"base 0's side-1 garrison", 162, 4, 2},
      {"base 1's side-1 garrison", 163, 1, 5},
      {"a base without either node", 144, kBattleNoRouteNode, kBattleNoRouteNode},
      {"a regular army", 10, kBattleNoRouteNode, kBattleNoRouteNode},
      {"the last garrison", 181, 3, 6},
      {"past the garrisons", 182, kBattleNoRouteNode, kBattleNoRouteNode},
      {"a negative army", -1, kBattleNoRouteNode, kBattleNoRouteNode},
  };
  for (const Case& c : cases) {
    int32_t retreat = 0;
    int32_t own = 0;
    GetBaseOfGarrisonArmy(c.army, &retreat, &own);
    EXPECT_EQ(retreat, c.retreat) << c.name;
    EXPECT_EQ(own, c.own) << c.name;
  }
  GetBaseOfGarrisonArmy(142, nullptr, nullptr);  // either output may be left out
}

TEST_F(ArmyAiQueriesTest, OnlyARegularComputerArmyOnAFreeTaskMayBreakOff) {
  struct Case {
    const char* name;
    int32_t army;
    int32_t policy;
    int32_t order;
    bool player;
    bool leader;
    int32_t officer;
    bool may;
  };
  // The first two cases pass; every later one changes one thing that forbids breaking off: the
  // policy, the order, the army's number, a player in command, a place among the side's key
  // armies, or no officer.
  const Case cases[] = {
      {"policy 1", 10, 1, 0, false, false, 5, true},        {"policy 2", 10, 2, 3, false, false, 5, true},
      {"policy 3", 10, 3, 0, false, false, 5, false},       {"order 7", 10, 1, 7, false, false, 5, false},
      {"order 21", 10, 1, 21, false, false, 5, false},      {"army 100", 100, 1, 0, false, false, 5, false},
      {"a player's army", 10, 1, 0, true, false, 5, false}, {"a leader army", 10, 1, 0, false, true, 5, false},
      {"no officer", 10, 1, 0, false, false, -1, false},
  };
  for (const Case& c : cases) {
    ArmyAiRecord* record = Army(c.army, 0, 1);
    record->policy = c.policy;
    record->order = c.order;
    data_->armies[c.army].officer = c.officer;
    g_queryPlayerCount = 0;
    if (c.player) Player(0, c.army, 0);
    // Written in both branches, because the side's record lasts from case to case and a leader
    // left in it would refuse the next army as well.
    data_->sides[0].keyArmies[2] = c.leader ? c.army : kBattleNoArmy;
    EXPECT_EQ(MayBreakOff(*record), c.may) << c.name;
  }
}

TEST_F(ArmyAiQueriesTest, AnAllyIsNearOnAJoinedNodeWithinTwoThousand) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t node;
    float offset;
    bool active;
    bool hasGroup;
    int32_t order;
    bool near;
  };
  // Nodes lie 1000 apart, so the next node with an offset of 1500 is 2500 away and too far. Node 3
  // with -1000 is only 1000 away but not joined to node 1, which shows that distance alone is not
  // enough.
  const Case cases[] = {
      {"on the next node", 0, 2, 0.0f, true, true, 0, true},
      {"on the same node", 0, 1, 500.0f, true, true, 0, true},
      {"two nodes on", 0, 3, -1000.0f, true, true, 0, false},
      {"beyond 2000", 0, 2, 1500.0f, true, true, 0, false},
      {"hostile", 1, 2, 0.0f, true, true, 0, false},
      {"inactive", 0, 2, 0.0f, false, true, 0, false},
      {"without a group on the field", 0, 2, 0.0f, true, false, 0, false},
      {"its group kept out of fights by a retreat", 0, 2, 0.0f, true, true, 9, false},
  };
  for (const Case& c : cases) {
    const ArmyAiRecord& record = *Army(10, 0, 1);
    ArmyAiRecord* other = Army(20, c.side, c.node, c.offset);
    if (!c.active) other->flags = 0;
    other->order = c.order;
    // Position 1 equals the group count of 1, so the army is past the end of its list and has no
    // group of its own to read.
    data_->armies[20].groupPosition = c.hasGroup ? 0 : 1;
    EXPECT_EQ(IsAllyArmyNear(record, 20), c.near) << c.name;
  }
  EXPECT_FALSE(IsAllyArmyNear(*Army(10, 0, 1), 10)) << "itself";
  EXPECT_FALSE(IsAllyArmyNear(*Army(10, 0, 1), 250)) << "no army";
  Army(20, 0, 2);
  Sim()->groups[20].flags = 0;
  EXPECT_FALSE(IsAllyArmyNear(*Army(10, 0, 1), 20)) << "its group's AI record inactive";
}

TEST_F(ArmyAiQueriesTest, AnEnemyIsEngagedOnAJoinedNodeWithinTwoThousandWhenItsGroupMayFight) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t node;
    float offset;
    uint32_t aiFlags;
    int32_t order;
    bool engaged;
  };
  // The case on the same node stands 1500 away and passes, inside the 2000. Node 3 with -1000 is
  // nearer than that and fails, since it is not joined to node 1.
  const Case cases[] = {
      {"on the next node", 1, 2, 0.0f, 0, 0, true},
      {"on the same node", 1, 1, 1500.0f, 0, 0, true},
      {"two nodes on", 1, 3, -1000.0f, 0, 0, false},
      {"beyond 2000", 1, 2, 1500.0f, 0, 0, false},
      {"of its own side", 0, 2, 0.0f, 0, 0, false},
      {"not targetable", 1, 2, 0.0f, 0x100, 0, false},
      {"its groups kept out of fights by a retreat", 1, 2, 0.0f, 0, 9, false},
  };
  for (const Case& c : cases) {
    const ArmyAiRecord& record = *Army(10, 0, 1);
    ArmyAiRecord* other = Army(60, c.side, c.node, c.offset);
    other->flags = kArmyAiActive | c.aiFlags;
    other->order = c.order;
    GroupAiRecord& group = Sim()->groups[60];
    group.flags |= kGroupAiActive;
    group.army = other;
    group.node = static_cast<uint8_t>(c.node);
    group.position = other->position;
    EXPECT_EQ(CanEngageArmy(record, 60), c.engaged) << c.name;
  }
  EXPECT_FALSE(CanEngageArmy(*Army(10, 0, 1), 10)) << "itself";
  EXPECT_FALSE(CanEngageArmy(*Army(10, 0, 1), 250)) << "no army";
  Sim()->groups[60].flags = 0;
  EXPECT_FALSE(CanEngageArmy(*Army(10, 0, 1), 60)) << "its group's AI record inactive";
}

// The engage test asks the group AI of the army's active group: past the
// end of the army's list that is group 0, and an entry of 600 or more in
// the list is no group.
TEST_F(ArmyAiQueriesTest, TheEngageTestAsksGroupZeroForAnArmyPastTheEndOfItsList) {
  const ArmyAiRecord& record = *Army(10, 0, 1);
  ArmyAiRecord* other = Army(60, 1, 2);
  data_->armies[60].groupPosition = 1;  // at the count
  // Group 0 gets everything it needs to count as army 60's group except the active flag, while
  // group 60 is fully active. A query that wrongly read group 60 would answer yes at the first
  // check.
  GroupAiRecord& first = Sim()->groups[0];
  first.army = other;
  first.node = 2;
  first.position = other->position;
  first.flags = 0;
  Sim()->groups[60].flags |= kGroupAiActive;
  Sim()->groups[60].army = other;
  EXPECT_FALSE(CanEngageArmy(record, 60)) << "group 0's AI record inactive";
  first.flags |= kGroupAiActive;
  EXPECT_TRUE(CanEngageArmy(record, 60));
  data_->armies[60].groupPosition = 0;
  data_->armies[60].groupList[0] = kBattleNoGroup;
  EXPECT_FALSE(CanEngageArmy(record, 60)) << "a list entry of 600";
}

TEST_F(ArmyAiQueriesTest, BreakingOffNeedsNoDrawOnAPlayersSideWhileNotFighting) {
  ArmyAiRecord* record = Army(10, 0, 1);
  Army(40, 0, 2);
  Player(0, 40, 0);
  // A draw moves the seed on, so finding 12345 still in place after the call proves that no random
  // number was taken. This matters because the sequence is shared: an extra draw would shift every
  // later roll.
  SetRandomSeed(12345);
  EXPECT_TRUE(BreakOffRoll(*record));
  EXPECT_EQ(GetRandomSeed(), 12345u) << "no draw";
  // The player's army is not near: no break-off, still no draw.
  Army(40, 0, 4);
  // Node 4 is three hops and 3000 units from node 1, so player 0's army no longer counts as near.
  EXPECT_FALSE(BreakOffRoll(*record));
  EXPECT_EQ(GetRandomSeed(), 12345u);
  // Fighting and strong: no break-off and no draw.
  Army(40, 0, 2);
  record->flags |= kArmyAiEngaged;
  EXPECT_FALSE(BreakOffRoll(*record));
  EXPECT_EQ(GetRandomSeed(), 12345u);
  // Fighting and nearly beaten: the draw decides.
  data_->groups[10].leaderFactor = 200;
  // A value of 200 is a strength of 0.2, weak enough for the roll to be made. The draw is taken
  // modulo 300: 0 breaks off, 1 does not.
  SetRandomSeed(QuerySeedDrawing(300, 0));
  EXPECT_TRUE(BreakOffRoll(*record));
  SetRandomSeed(QuerySeedDrawing(300, 1));
  EXPECT_FALSE(BreakOffRoll(*record));
}

TEST_F(ArmyAiQueriesTest, BreakingOffIsRefusedOnABaseOfASideAtPeaceWithTheArmy) {
  // A side-1 army (side 1 at peace with side 0) beside player 0's army of
  // side 0: not on a player's side, so the draw decides.
  data_->sides[1].relationMask = 0;
  ArmyAiRecord* record = Army(60, 1, 3);
  Army(41, 0, 4);
  Player(0, 41, 0);
  SetRandomSeed(QuerySeedDrawing(300, 1));
  EXPECT_FALSE(BreakOffRoll(*record));
  SetRandomSeed(QuerySeedDrawing(300, 0));
  EXPECT_TRUE(BreakOffRoll(*record));
  // On base 0, whose side fights side 1, the roll goes on; once side 0 is
  // at peace with side 1 the army stays.
  record = Army(60, 1, 2);
  Army(41, 0, 3);
  SetRandomSeed(QuerySeedDrawing(300, 0));
  EXPECT_TRUE(BreakOffRoll(*record));
  // Only side 0's mask changes here, as side 1's was cleared at the start. The seed is then set to
  // the same winning draw as before, so the refusal comes from the base under the army and not
  // from the roll.
  data_->sides[0].relationMask = 0;
  SetRandomSeed(QuerySeedDrawing(300, 0));
  EXPECT_FALSE(BreakOffRoll(*record));
}

TEST_F(ArmyAiQueriesTest, APlayersFriendIsARegularArmyOfASideAtPeaceWithThePlayers) {
  ArmyAiRecord* record = Army(10, 0, 1);
  Player(0, 40, 0);
  // A minute is 3600 ticks, and the bound is inclusive: 3599 is too early, 3600 is enough.
  Sim()->tick = 3599;
  EXPECT_FALSE(IsPlayersFriend(*record)) << "before a minute";
  Sim()->tick = 3600;
  EXPECT_TRUE(IsPlayersFriend(*record));
  Player(1, 60, 1);
  EXPECT_FALSE(IsPlayersFriend(*record)) << "player 1's side is an enemy";
  // Takes player 1, whose side is an enemy, out of range again, so that the checks below fail for
  // their own reasons.
  g_queryPlayerCount = 1;
  EXPECT_FALSE(IsPlayersFriend(*Army(100, 0, 1))) << "army 100";
  data_->armies[10].officer = 2103;
  EXPECT_FALSE(IsPlayersFriend(*record)) << "no officer";
}

TEST_F(ArmyAiQueriesTest, SmallRecordTests) {
  ArmyAiRecord* record = Army(10, 0, 3);
  BaseAiRecord* base = &Sim()->bases[0];
  EXPECT_TRUE(MayHoldBase(base, *record));
  base->owner = 1;
  EXPECT_FALSE(MayHoldBase(base, *record));
  base->owner = 0;
  // Node 0 stands for no node, so a base there cannot be held even by its owner.
  base->node = 0;
  EXPECT_FALSE(MayHoldBase(base, *record));
  EXPECT_FALSE(MayHoldBase(nullptr, *record));

  EXPECT_FALSE(IsPlayerArmyRecord(*record));
  Player(1, 10, 0);
  EXPECT_TRUE(IsPlayerArmyRecord(*record));

  struct Case {
    const char* name;
    int32_t node;
    float dx;
    bool arrived;
  };
  const Case cases[] = {
      {"on the goal", 3, 0.0f, true},
      {"500 away", 3, 500.0f, true},
      {"501 away", 3, 501.0f, false},
      {"on another node", 4, 0.0f, false},
  };
  for (const Case& c : cases) {
    record->stateGoalNode = static_cast<uint8_t>(c.node);
    record->policyGoalNode = static_cast<uint8_t>(c.node);
    // The goal is set relative to where the army stands, so `dx` is the whole distance. Exactly
    // 500 counts as arrived and 501 does not, and the goal must also lie on the army's own node.
    record->stateGoal = record->position;
    record->stateGoal.x += c.dx;
    record->policyGoal = record->stateGoal;
    EXPECT_EQ(ArrivedAtStateGoal(*record), c.arrived) << c.name;
    EXPECT_EQ(ArrivedAtPolicyGoal(*record), c.arrived) << c.name;
  }
}

TEST_F(ArmyAiQueriesTest, AGateOfASideIsALinkClosedBothWaysOnItsBasesMapSlot) {
  // Byte 0 of a link is the node it leads to, byte 1 a map slot, and bytes 2 and 3 tell whether it
  // is closed each way. The gate's side is found step by step: slot 5, then base 1, then its
  // owner, side 1. The query reads the link itself, so the route tables need no rebuild.
  uint8_t* link = LinkOf(3, 4);
  link[1] = 5;
  link[2] = link[3] = 1;
  data_->mapSlots[5].base = 1;
  struct Case {
    const char* name;
    int32_t a;
    int32_t b;
    int32_t side;
    bool gate;
  };
  const Case cases[] = {
      {"side 1's gate", 3, 4, 1, true},  {"not side 0's", 3, 4, 0, false}, {"the way back is open", 4, 3, 1, false},
      {"the same node", 3, 3, 1, false}, {"no link", 1, 3, 1, false},      {"outside the nodes", 3, 200, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsGateOfSideOnLink(c.a, c.b, c.side), c.gate) << c.name;
  link[3] = 2;
  EXPECT_FALSE(IsGateOfSideOnLink(3, 4, 1)) << "closed one way only";
}

TEST_F(ArmyAiQueriesTest, ANodeIsInReachAlongTheNextNodes) {
  struct Case {
    int32_t a;
    int32_t b;
    bool reach;
  };
  // The line is walked from node to node until the goal comes up, in either direction. A node
  // reaches itself, the lone node is not reached, and node 0 is refused at both ends.
  const Case cases[] = {{1, 6, true},  {6, 2, true}, {3, 3, true}, {1, kQueryLoneNode, false},
                        {0, 3, false}, {3, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(IsNodeInReach(c.a, c.b), c.reach) << c.a << " to " << c.b;
}

TEST_F(ArmyAiQueriesTest, TheMarchOnABaseEndsAtItOrWhenStrongAndNearWithSupport) {
  BaseAiRecord* base = &Sim()->bases[1];  // side 1's, on node 5
  ArmyAiRecord* record = Army(10, 0, 4);
  // Strong, on the next node, with all of its groups: done.
  EXPECT_TRUE(IsBaseApproachDone(base, *record));
  // Short of groups (one of two in play), no support: not done.
  BattleArmyRecord& army = data_->armies[10];
  army.groupList[1] = 11;
  army.groupCount = 2;
  // One of two groups in play is half, too few for an army to finish the march alone. The checks
  // that follow add one kind of support at a time to the same army.
  data_->groups[11].flags = kGroupOut;
  EXPECT_FALSE(IsBaseApproachDone(base, *record));
  // Both army lists of the base hold an army: done.
  PushSimList(&base->firstArmies, 10);
  PushSimList(&base->secondArmies, 60);
  EXPECT_TRUE(IsBaseApproachDone(base, *record));
  // Empties one of the two lists only. Both must hold an army to count as support, so this is
  // enough to take it away before the allied player is tried.
  base->secondArmies.count = 0;
  // A player's allied army near: done.
  Army(40, 0, 4, 300.0f);
  Player(0, 40, 0);
  EXPECT_TRUE(IsBaseApproachDone(base, *record));
  g_queryPlayerCount = 0;
  // Weak: not done, unless its side may press on.
  data_->groups[10].leaderFactor = 500;
  // Back to a single group in play, so the group share is in order and the strength of 0.5, below
  // 0.6, is what holds the army back.
  army.groupCount = 1;
  EXPECT_FALSE(IsBaseApproachDone(base, *record));
  data_->sides[0].turnFlag = 0x2;
  EXPECT_TRUE(IsBaseApproachDone(base, *record));
  // With no route to the base: not done; standing on its node: done.
  record->node = kQueryLoneNode;
  // The side's press-on flag is still set here, yet it does not help an army with no route to the
  // base.
  EXPECT_FALSE(IsBaseApproachDone(base, *record));
  record->node = 5;
  EXPECT_TRUE(IsBaseApproachDone(base, *record));
  // The base became the army's side's: done.
  record->node = 1;
  base->owner = 0;
  EXPECT_TRUE(IsBaseApproachDone(base, *record));
  base->owner = 1;
  // A player's army under game-mode flag 2: done at once.
  record->node = kQueryLoneNode;
  Player(0, 10, 0);
  EXPECT_FALSE(IsBaseApproachDone(base, *record));
  // The player's army on the lone node was just refused; setting the mode flag alone changes the
  // answer, without a route or support.
  GetGameModeState()->flagsA.store(0x2);
  EXPECT_TRUE(IsBaseApproachDone(base, *record));
}

// --------------------------------------------------------------- searches

TEST_F(ArmyAiQueriesTest, TheNearestOwnBaseIsTheLeastRouteDistanceAway) {
  // Base 3 of side 1 on node 6; base 4 of side 1 on node 3 but off the
  // map.
  PlaceBase(3, 6, 1);
  PlaceBase(4, 3, 1);
  // The map is 128 cells of 1000 wide, so 128000 is the first x beyond it. Base 4 still names node
  // 3, so without this check the search from node 3 for side 1 would find it at distance 0 instead
  // of base 1.
  data_->bases[4].position[0] = 128000.0f;
  struct Case {
    int32_t node;
    int32_t side;
    int32_t base;
  };
  const Case cases[] = {
      {1, 0, 0},
      {6, 0, 0},
      {1, 1, 1},
      {6, 1, 3},
      {3, 1, 1},
      {kQueryLoneNode, 0, 2},
      {kQueryLoneNode, 1, kBattleNoBase},
      {2, 2, kBattleNoBase},
  };
  for (const Case& c : cases) EXPECT_EQ(FindNearestOwnBase(c.node, c.side), c.base) << c.node << "/" << c.side;
  // Equal distances keep the first base.
  PlaceBase(5, 4, 0);
  // From node 3 the bases on nodes 2 and 4 are all one hop away: bases 0, 5 and 6. The lowest
  // index wins, so a later base has to be strictly nearer to replace it.
  PlaceBase(6, 2, 0);
  EXPECT_EQ(FindNearestOwnBase(3, 0), 0);
}

TEST_F(ArmyAiQueriesTest, AWaypointBaseLiesOnTheWayNearestTheStart) {
  struct Case {
    const char* name;
    int32_t from;
    int32_t to;
    int32_t base;
  };
  const Case cases[] = {
      {"both bases on the way", 1, 6, 0},     {"the other way", 6, 1, 1},
      {"only base 1 between", 3, 6, 1},       {"the same node without a base", 3, 3, kBattleNoBase},
      {"the same node with a base", 5, 5, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindWaypointBase(c.from, c.to), c.base) << c.name;
  // A base off to the side (node 8, two hops off node 3) is a detour of
  // more than twice the way from 2 to 4.
  BattleRouteMap(data_.get()).Node(8, 12, 13).Link(3, 8);
  RebuildRouteTables(data_.get(), &g_queryRoutes);
  // The search takes the nodes from the AI's base records, so moving base 0 to node 8 here is
  // enough. Node 0 takes base 1 out of the search.
  Sim()->bases[0].node = 8;
  Sim()->bases[1].node = 0;
  EXPECT_EQ(FindWaypointBase(2, 4), kBattleNoBase);
}

TEST_F(ArmyAiQueriesTest, TheNearestHostileLeaderIsOnTheFieldAndActive) {
  const ArmyAiRecord& record = *Army(10, 0, 1);
  data_->sides[1].keyArmies[0] = 60;
  data_->sides[1].keyArmies[1] = 61;
  data_->sides[1].keyArmies[2] = 62;
  Army(60, 1, 6);
  Army(61, 1, 4);
  Army(62, 1, kQueryLoneNode);
  // By route from node 1, army 61 is three hops away and army 60 five. Army 62 has no route at
  // all, so it may not win even when it is the only one left.
  EXPECT_EQ(FindNearestHostileLeader(record), &Sim()->armies[61]);
  data_->armies[61].flags = 0x4;
  EXPECT_EQ(FindNearestHostileLeader(record), &Sim()->armies[60]);
  Sim()->armies[60].flags = 0;
  EXPECT_EQ(FindNearestHostileLeader(record), nullptr) << "the unreachable one is never taken";
  data_->sides[1].relationMask = 0;
  // Army 61 is back on the field and active, so the change to side 1's mask is the only reason
  // left to pass it over. Side 0's own mask still names side 1.
  data_->armies[61].flags = 0;
  EXPECT_EQ(FindNearestHostileLeader(record), nullptr) << "side 1 does not fight side 0";
}

TEST_F(ArmyAiQueriesTest, AnEnemyInsideTheBaseAreaComesBeforeANearerOneOutside) {
  BattleSideRecord& side = data_->sides[1];
  // The search goes through the side's list of regular armies, and Army does not enter an army
  // there, so the list is filled by hand.
  side.regularArmies.count = 0;
  side.regularArmies.Add(60);
  side.regularArmies.Add(61);
  side.regularArmies.Add(62);
  Army(60, 1, 3, -900.0f);  // 100 from base 0, outside its area
  Army(61, 1, 1);           // 1000 away
  Army(62, 1, 2, 400.0f);   // inside base 0's area
  EXPECT_EQ(FindEnemyArmyAtBase(0, 1), 62);
  // Moves army 62 out of the base area through its group's node and its battle position. What
  // remains is outside, where a reach is needed, and the tuning service refuses to give one.
  data_->groups[62].node = 6;
  data_->armies[62].position[0] = 30000.0f;
  EXPECT_EQ(FindEnemyArmyAtBase(0, 1), kBattleNoArmy) << "no reach known";
  g_queryHasReach = true;
  // The parameter is in thousandths, so this is a reach of 5000 units. Army 60, at 100, then comes
  // before army 61, at 1000.
  g_queryReach = 5000 * 1000;
  EXPECT_EQ(FindEnemyArmyAtBase(0, 1), 60);
  // Node 3's front value for side 1 is 85: its army is passed over.
  data_->routeNodes[3].front = 85;
  EXPECT_EQ(FindEnemyArmyAtBase(0, 1), 61);
  // A reach of 500 leaves out army 61 at 1000. Army 60 is within it but stays passed over because
  // of node 3's front value, so nothing is found.
  g_queryReach = 500 * 1000;
  EXPECT_EQ(FindEnemyArmyAtBase(0, 1), kBattleNoArmy);
  EXPECT_EQ(FindEnemyArmyAtBase(20, 1), kBattleNoArmy);
  EXPECT_EQ(FindEnemyArmyAtBase(0, 2), kBattleNoArmy);
}

TEST_F(ArmyAiQueriesTest, TheFirstBaseOfASideOnTheWay) {
  struct Case {
    const char* name;
    int32_t from;
    int32_t to;
    int32_t side;
    int32_t base;
  };
  // The walk tests the nodes it steps onto, the goal among them. It does not step at all when
  // start and goal are the same, so from node 2 to node 2 base 0 is not found although it stands
  // there.
  const Case cases[] = {
      {"side 1's base before the goal", 1, 6, 1, 1},   {"side 0's base first", 1, 6, 0, 0},
      {"the goal itself is tested", 1, 5, 1, 1},       {"past every base of the side", 3, 6, 0, kBattleNoBase},
      {"no way", 1, kQueryLoneNode, 0, kBattleNoBase}, {"node 0", 0, 3, 0, kBattleNoBase},
      {"the same node", 2, 2, 0, kBattleNoBase},
  };
  for (const Case& c : cases) EXPECT_EQ(FindBaseOnRoute(c.from, c.to, c.side), c.base) << c.name;
}

TEST_F(ArmyAiQueriesTest, ABaseIsApproachedUnlessNoRouteOrAClosedPassageLeadsToAnEnemyGate) {
  Army(10, 0, 1);
  EXPECT_EQ(GetBaseApproachNode(10, &Sim()->bases[1]), 5);
  EXPECT_EQ(GetBaseApproachNode(10, &Sim()->bases[2]), 0) << "no route";
  EXPECT_EQ(GetBaseApproachNode(250, &Sim()->bases[1]), 0);
  EXPECT_EQ(GetBaseApproachNode(10, nullptr), 0);
  // A closed passage on the way: base 1 without a map slot is still
  // approached; with one (a gate, named by its first entrance) not. A map
  // slot record that names the base is not the base's own slot.
  LinkOf(3, 4)[2] = 1;
  // Only one direction of one link was closed, and the approach query learns of it through the
  // route tables, so they are built again first.
  RebuildRouteTables(data_.get(), &g_queryRoutes);
  EXPECT_EQ(GetBaseApproachNode(10, &Sim()->bases[1]), 5);
  data_->mapSlots[9].base = 1;
  data_->bases[1].entrances[0] = kBaseNoEntrance;
  EXPECT_EQ(GetBaseApproachNode(10, &Sim()->bases[1]), 5) << "no entrance of its own";
  data_->bases[1].entrances[0] = 9;
  EXPECT_EQ(GetBaseApproachNode(10, &Sim()->bases[1]), 0);
  // Side 1's own army goes to its gate all the same.
  Army(11, 1, 1);
  EXPECT_EQ(GetBaseApproachNode(11, &Sim()->bases[1]), 5);
}

TEST_F(ArmyAiQueriesTest, TheApproachPointIsTheTargetOrTheFirstFreeCellAroundIt) {
  ArmyAiRecord* target = Army(60, 1, 3, 200.0f);  // cell (12, 10) of node 3
  hxgl::S_VECTOR4 point{};
  int32_t node = -1;
  EXPECT_TRUE(FindApproachPoint(*Sim(), *target, &point, &node));
  EXPECT_FLOAT_EQ(point.x, target->position.x);
  EXPECT_EQ(node, 3);
  // Marks a cell as taken in one of the bit sets, 128 bits to a row. Cell (12, 10) is bit 10 * 128
  // + 12 = 1292, so byte 161, bit 4.
  auto block = [this](int32_t x, int32_t z, int32_t set) {
    const int32_t bit = z * 128 + x;
    Sim()->cellSets[set][bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  };
  // Its own cell taken: the cell (0, +1) around it; its nodes are not a
  // gate's.
  block(12, 10, 1);
  BattleRouteMap(data_.get()).Cell(12, 11, kBattleNoRouteNode, 9);
  EXPECT_TRUE(FindApproachPoint(*Sim(), *target, &point, &node));
  EXPECT_FLOAT_EQ(point.x, 12500.0f);
  EXPECT_FLOAT_EQ(point.z, 11500.0f);
  EXPECT_EQ(node, 9);
  // Node 9 a gate: the next free cell, (-1, 0).
  data_->routeNodes[9].state = kRouteNodeGateState;
  EXPECT_TRUE(FindApproachPoint(*Sim(), *target, &point, &node));
  EXPECT_FLOAT_EQ(point.x, 11500.0f);
  EXPECT_FLOAT_EQ(point.z, 10500.0f);
  EXPECT_EQ(node, 2);
  // A target on a gate node never keeps its own cell.
  std::memset(Sim()->cellSets, 0, sizeof Sim()->cellSets);
  // All cells are free again, so the gate under the target is the only reason to leave its own
  // cell. The cell at (0, +1) still leads to node 9, also a gate, and the result is (-1, 0) as
  // before.
  data_->routeNodes[3].state = kRouteNodeGateState;
  EXPECT_TRUE(FindApproachPoint(*Sim(), *target, &point, &node));
  EXPECT_FLOAT_EQ(point.x, 11500.0f);
  data_->routeNodes[3].state = 0;
  // Every ring cell taken: the target's own position, false.
  for (int32_t z = 7; z <= 13; ++z) {
    // Fills the 7 by 7 square around cell (12, 10), three cells out on each side. The cells
    // alternate between sets 0 and 1, so a cell must count as taken when either set holds it.
    for (int32_t x = 9; x <= 15; ++x) block(x, z, (x + z) % 2);
  }
  // Even on failure the outputs are filled, with the target's own position and node, so a caller
  // has a usable point whichever answer it gets.
  EXPECT_FALSE(FindApproachPoint(*Sim(), *target, &point, &node));
  EXPECT_FLOAT_EQ(point.x, target->position.x);
  EXPECT_FLOAT_EQ(point.z, target->position.z);
  EXPECT_EQ(node, 3);
}

// -------------------------------------------------------- setters and posts

TEST_F(ArmyAiQueriesTest, PolicySettersClearTheTargetAndReplaceASpecialNode) {
  ArmyAiRecord* record = Army(10, 0, 1);
  // Left over from an earlier policy. The setter must drop both the army and the flag that says it
  // is set, or the new policy on a base would still point at army 60.
  record->policyTargetArmy = 60;
  record->flags |= kArmyAiPolicyTargetSet;
  SetArmyPolicyAtBase(record, 4, 1);
  EXPECT_EQ(record->policy, 4);
  EXPECT_EQ(record->policyTargetArmy, kBattleNoArmy);
  EXPECT_EQ(record->policyTargetBase, 1);
  EXPECT_EQ(record->policyGoalNode, kBattleNoRouteNode);
  EXPECT_EQ(record->flags & kArmyAiPolicyTargetSet, 0u);
  EXPECT_FLOAT_EQ(record->policyGoal.w, 1.0f);

  // The w of 0 is deliberate: the stored goal must have a w of 1 whatever the caller or the
  // free-point search hands over.
  const hxgl::S_VECTOR4 goal{14100.0f, 0.0f, 10200.0f, 0.0f};
  // The areas run below kBattleAreas, so this value marks the nodes as ordinary, holding no
  // special slot. Otherwise the setter could replace node 5 before the plain case is tested.
  for (int32_t n = 1; n <= 6; ++n) data_->routeNodes[n].area = kBattleAreas;
  SetArmyPolicyAtPoint(2, 5, record, goal);
  EXPECT_EQ(record->policy, 2);
  EXPECT_EQ(record->policyTargetBase, kBattleNoBase);
  EXPECT_EQ(record->policyGoalNode, 5);
  EXPECT_FLOAT_EQ(record->policyGoal.x, 14100.0f);
  EXPECT_FLOAT_EQ(record->policyGoal.w, 1.0f);
  // The goal goes through the free-point search like the other goals; an
  // army that goes straight keeps the point asked for.
  simServices_->findFreePointFrom = [](const hxgl::S_VECTOR4& at, int32_t node, hxgl::S_VECTOR4* out,
                                       int32_t* outNode) {
    // Answers for node 5 only, with a point 300 along x and node 6. So 14100 becomes 14400, and a
    // changed node shows that the search's result was stored.
    if (node != 5) return false;
    *out = hxgl::S_VECTOR4{at.x + 300.0f, at.y, at.z, 0.0f};
    *outNode = 6;
    return true;
  };
  SetArmyPolicyAtPoint(2, 5, record, goal);
  EXPECT_EQ(record->policyGoalNode, 6);
  EXPECT_FLOAT_EQ(record->policyGoal.x, 14400.0f);
  EXPECT_FLOAT_EQ(record->policyGoal.w, 1.0f);
  data_->armies[10].flagsB |= 0x2u;
  SetArmyPolicyAtPoint(2, 5, record, goal);
  EXPECT_EQ(record->policyGoalNode, 5);
  EXPECT_FLOAT_EQ(record->policyGoal.x, 14100.0f);
  data_->armies[10].flagsB &= ~0x2u;
  // With the search finding nothing, a changed goal in the last step can come only from the
  // replacement of the special node.
  simServices_->findFreePointFrom = [](const hxgl::S_VECTOR4&, int32_t, hxgl::S_VECTOR4*, int32_t*) { return false; };
  // Node 5 holds special slot 2, node 4 is unusable: node 6 is the
  // nearest ordinary node by route.
  data_->routeNodes[5].area = 2;
  data_->routeNodes[4].state = 6;
  SetArmyPolicyAtPoint(2, 5, record, goal);
  EXPECT_EQ(record->policyGoalNode, 6);
  // Nodes 4 and 6 are both one hop from node 5, but 4 is ruled out by its state. The goal takes
  // the position of the new node too, as the point asked for belonged to the old one.
  EXPECT_FLOAT_EQ(record->policyGoal.x, data_->routeNodes[6].position[0]);
}

TEST_F(ArmyAiQueriesTest, AnAttackOnABattleObjectNeedsTheObjectInUse) {
  ArmyAiRecord* record = Army(10, 0, 1);
  // A marker value: while the object is not in use, both calls must leave state and order exactly
  // as they are.
  record->state = 5;
  EnterAttackObject(record, 7);
  SetOrderAttackObject(record, 7);
  EXPECT_EQ(record->state, 5);
  EXPECT_EQ(record->order, 0);
  g_queryObjectInUse = true;
  g_queryObjectPoint = hxgl::S_VECTOR4{13600.0f, 0.0f, 10400.0f, 1.0f};
  // Targets of an earlier state, which entering the attack must clear so that the state has the
  // object as its one target.
  record->stateTargetArmy = 60;
  record->stateTargetBase = 3;
  EnterAttackObject(record, 7);
  EXPECT_EQ(record->state, kArmyAiStateAttackObject);
  EXPECT_EQ(record->stateBattleObject, 7);
  EXPECT_EQ(record->stateTargetArmy, kBattleNoArmy);
  EXPECT_EQ(record->stateTargetBase, kBattleNoBase);
  EXPECT_FLOAT_EQ(record->stateGoal.x, 13600.0f);
  // The object's x of 13600 lies in cell 13, which is node 4's.
  EXPECT_EQ(record->stateGoalNode, 4);
  SetOrderAttackObject(record, 7);
  EXPECT_EQ(record->order, kArmyAiOrderAttackObject);
  EXPECT_EQ(record->orderBattleObject, 7);
  EXPECT_FLOAT_EQ(record->orderGoal.z, 10400.0f);
  EXPECT_EQ(record->orderGoalNode, 4);
}

TEST_F(ArmyAiQueriesTest, AMarchOnABaseIsAnnouncedToTheNearestAlliedPlayer) {
  ArmyAiRecord* record = Army(10, 0, 3);
  record->orderTargetBase = 1;
  Army(40, 0, 3, 600.0f);
  Army(41, 0, 4);
  // Player 0 leads army 41, 1000 away, and player 1 army 40, 600 away. The nearest ally is thus
  // the second player, so picking the first one found would give a wrong result in the case at the
  // base.
  Player(0, 41, 0);
  Player(1, 40, 0);
  Sim()->tick = 4000;
  ArmyAiContext context{record, nullptr, 0};
  // The draw is taken modulo 3: 1 lets the announcement through, and 2 in the cases below stops
  // it.
  SetRandomSeed(QuerySeedDrawing(3, 1));
  AnnounceBaseMarch(context);
  ASSERT_EQ(g_queryEvents.size(), 1u);
  EXPECT_EQ(g_queryEvents[0].kind, kArmyEventBaseMarch);
  EXPECT_EQ(g_queryEvents[0].army, 10);
  EXPECT_EQ(g_queryEvents[0].second, kBattleNoArmy);
  struct Case {
    const char* name;
    uint32_t drawn;
    uint32_t baseFlags;
    int32_t nearestNode;
    float nearestOffset;
    uint32_t tick;
  };
  const Case cases[] = {
      {"the draw says no", 2, 0, 3, 600.0f, 4000},
      {"a silent base", 0, 0x20, 3, 600.0f, 4000},
      {"a base under attack", 0, 0x4, 3, 600.0f, 4000},
      {"the nearest ally already at the base", 0, 0, 5, -1500.0f, 4000},
      {"before a minute of battle", 0, 0, 3, 600.0f, 100},
  };
  for (const Case& c : cases) {
    g_queryEvents.clear();
    data_->bases[1].baseFlags = c.baseFlags;
    Army(40, 0, c.nearestNode, c.nearestOffset);
    // An ally on node 5 with -1500 stands 500 from the army, nearer than army 41 at 1000. Node 5
    // is not joined to node 3, so the army's node is set to 4 for this case and put back at the
    // end of the loop.
    if (c.nearestNode == 5) record->node = 4;
    Sim()->tick = c.tick;
    SetRandomSeed(QuerySeedDrawing(3, c.drawn));
    AnnounceBaseMarch(context);
    EXPECT_TRUE(g_queryEvents.empty()) << c.name;
    record->node = 3;
  }
}

TEST(ArmyAiQueriesNoBattleTest, WithoutABattleEveryQueryAnswersNone) {
  // This test does without the fixture, so it keeps the current battle block itself and puts it
  // back at the end; tests that run later in the same program would otherwise find none.
  const BattleDataBlock* before = GetBattleDataBlock();
  SetBattleDataBlock(nullptr);
  ArmyAiRecord record{};
  // Gives the record a valid army number, so the answers of none and 0 come from there being no
  // battle and not from a number out of range.
  ResetArmyAiRecord(&record, 10);
  EXPECT_EQ(FindNearestOwnBase(1, 0), kBattleNoBase);
  EXPECT_EQ(FindWaypointBase(1, 2), kBattleNoBase);
  EXPECT_EQ(FindBaseOnRoute(1, 2, 0), kBattleNoBase);
  EXPECT_EQ(FindEnemyArmyAtBase(0, 1), kBattleNoArmy);
  EXPECT_EQ(FindNearestHostileLeader(record), nullptr);
  EXPECT_EQ(GetBaseApproachNode(10, nullptr), 0);
  EXPECT_FALSE(IsNodeInReach(1, 2));
  EXPECT_FLOAT_EQ(ArmyStrengthRatio(record), 0.0f);
  EXPECT_FALSE(IsAtHoldingPoint(record, 2));
  SetBattleDataBlock(const_cast<BattleDataBlock*>(before));
}

}  // namespace
