// The opening deployment's base owners, connections and cells on small
// synthetic maps, and the second player's order entry.

#include "game/battle/scene/opening_deployment.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/side_task.h"
#include "game/battle/scene/route_preparation.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kOpeningTroops = 10000;

// The battle set-up these tests make lives on the program heap, which a
// test run alone (or first in its process) must set up itself.
void UseDeploymentTestHeap() {
  constexpr uint32_t kBytes = 1u << 20;
  alignas(16) static uint8_t arena[kBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
}

// Seven bases: six neighbours in a chain 0..5 on nodes 0..5 (home bases 0
// for side 0 and 5 for side 1) and base 6 on node 6, neighbour of base 3
// only, with the same difference of links to the two home bases as base 3
// and a smaller room, so it is ordered just before base 3.
class BaseOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }
  void Build() {
    ConstructBattleData(data_.get());
    BattleRouteMap map(data_.get());
    map.Chain({0, 1, 2, 3, 4, 5}).Link(3, 6);
    for (int32_t b = 0; b < 6; ++b) {
      map.Base(b, b * 3, 0, b == 0 || b == 5 ? 1 : 0, b == 5 ? 1 : 0, {b}, 10);
      if (b > 0) Neighbours(b, b - 1);
    }
    map.Base(6, 9, 3, 0, 1, {6}, 0);
    Neighbours(6, 3);
  }
  // Bases a and b name each other in their next free neighbour slots.
  void Neighbours(int32_t a, int32_t b) {
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      uint8_t* slot = data_->bases[from].neighbours;
      while (*slot != kBattleNoBase) ++slot;
      *slot = static_cast<uint8_t>(to);
    }
    data_->sides[0].troops = data_->sides[1].troops = kOpeningTroops;
  }
  void Constants(int32_t weight, int32_t most, int32_t fewest) {
    data_->baseShareConstants[0] = weight;
    data_->baseShareConstants[1] = most;
    data_->baseShareConstants[2] = fewest;
  }
  ScopedBattleData data_;
};

TEST_F(BaseOwnerTest, TheShareGoesToSideZeroInRouteOrderAndCutBasesChangeSide) {
  struct Case {
    const char* name;
    int32_t weight;
    int32_t most;
    int32_t fewest;
    int32_t owners[7];
  };
  const Case cases[] = {
      // 7 x T / 2T = 3: bases 0, 1, 2; base 6 follows base 3 to side 1.
      {"equal weight", 100000, 100000, 0, {0, 0, 0, 1, 1, 1, 1}},
      // 7 / 1.6 = 4: base 6 is side 0's but only reaches home through base
      // 3, which is side 1's, so it changes side.
      {"cut off", 60000, 100000, 0, {0, 0, 0, 1, 1, 1, 1}},
      // 7 / 1.01 = 6: all but side 1's home base; base 5 alone is not
      // connected to anything but itself.
      {"light side one", 1000, 100000, 0, {0, 0, 0, 0, 0, 1, 0}},
      // At least 6 but at most 50 percent (3): the most wins.
      {"limits", 100000, 50000, 6000, {0, 0, 0, 1, 1, 1, 1}},
      // No share: every base, side 0's home base too, goes to side 1.
      {"no share", 100000, 0, 0, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    Constants(c.weight, c.most, c.fewest);
    AssignInitialBaseOwners(data_.get(), 3);
    for (int32_t b = 0; b < 7; ++b) EXPECT_EQ(data_->bases[b].owner, c.owners[b]) << "base " << b;
    EXPECT_EQ(data_->sides[0].homeBase, 0);
    EXPECT_EQ(data_->sides[1].homeBase, 5);
    // Side 1's home base is always connected to itself; a base that
    // changed side keeps the 0 it was found with.
    EXPECT_EQ(data_->bases[5].connected, 1);
    for (int32_t b = 0; b < 7; ++b) EXPECT_NE(data_->bases[b].baseFlags & 0x2u, 0u);
  }
}

// The order counts the bases' neighbour links, not the links of their
// route nodes: a node link from base 6's node straight to side 1's home
// node does not bring base 6 nearer to side 1's home base. Base 6 keeps
// base 3's score, comes before it and takes the fourth share, but only
// reaches side 0's home base through side 1's base 3 and changes side.
TEST_F(BaseOwnerTest, TheOrderCountsNeighbourLinksBetweenBasesNotRouteNodeLinks) {
  BattleRouteMap(data_.get()).Link(6, 5);
  Constants(60000, 100000, 0);
  AssignInitialBaseOwners(data_.get(), 3);
  const int32_t owners[7] = {0, 0, 0, 1, 1, 1, 1};
  for (int32_t b = 0; b < 7; ++b) EXPECT_EQ(data_->bases[b].owner, owners[b]) << "base " << b;
}

TEST_F(BaseOwnerTest, Kind11BattlesTakeTheirOwnersFromTheBaseSetUpTable) {
  for (int32_t b = 0; b < 7; ++b) data_->sideOrder.baseSetup[b].words[0] = b == 5 ? 1 : 0;
  data_->sideOrder.baseSetup[2].words[0] = -5;
  data_->sideOrder.baseSetup[3].words[0] = -1;
  AssignInitialBaseOwners(data_.get(), 11);
  const int32_t owners[7] = {0, 0, 0, 1, 0, 1, 0};
  for (int32_t b = 0; b < 7; ++b) EXPECT_EQ(data_->bases[b].owner, owners[b]) << "base " << b;
  EXPECT_EQ(data_->sides[1].homeBase, 5);
}

TEST_F(BaseOwnerTest, RefreshedConnectionsFollowTheOwnersAndClearTheTurnFlags) {
  const int32_t owners[7] = {0, 0, 1, 0, 1, 1, 2};
  for (int32_t b = 0; b < 7; ++b) {
    data_->bases[b].owner = owners[b];
    data_->bases[b].connected = 1;
  }
  data_->sides[0].homeBase = 0;
  data_->sides[1].homeBase = 5;
  data_->sides[0].turnFlag = data_->sides[1].turnFlag = 1;
  RefreshBaseConnections(data_.get());
  const uint8_t connected[7] = {1, 1, 0, 0, 1, 1, 0};
  for (int32_t b = 0; b < 7; ++b) EXPECT_EQ(data_->bases[b].connected, connected[b]) << "base " << b;
  EXPECT_EQ(data_->sides[0].turnFlag, 0);
  EXPECT_EQ(data_->sides[1].turnFlag, 0);
}

std::vector<int32_t>& RefreshedBaseObjects() {
  static std::vector<int32_t> bases;
  return bases;
}
void RecordRefreshedBaseObject(int32_t base) { RefreshedBaseObjects().push_back(base); }

// Every base's map object follows the refresh, valid or not, once each.
TEST_F(BaseOwnerTest, RefreshedConnectionsRefreshEveryBasesMapObject) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->refreshBaseMapObject = &RecordRefreshedBaseObject;
  RefreshedBaseObjects().clear();
  RefreshBaseConnections(data_.get());
  std::vector<int32_t> expected;
  for (int32_t b = 0; b < kBattleBases; ++b) expected.push_back(b);
  EXPECT_EQ(RefreshedBaseObjects(), expected);
}

// ------------------------------------------------------------------ cells

TEST(CellBaseTest, EachCellOfANodeTakesTheNearestBaseOfThatNode) {
  ScopedBattleData data;
  BattleRouteMap map(data.get());
  // Node 3: cells along row 0 and one cell whose second node is 3. Bases 4
  // (x 1) and 2 (x 5) stand on node 3; base 7 alone on node 8.
  map.Cell(0, 0, 3, 128).Cell(3, 0, 3, 128).Cell(4, 0, 3, 9).Cell(7, 0, 2, 3).Cell(9, 9, 8, 128).Cell(10, 9, 6, 8);
  map.Base(4, 1, 0, 2, 0, {3}).Base(2, 5, 0, 0, 1, {3}).Base(7, 9, 9, 4, 1, {8});
  data->bases[4].level = 2;
  data->bases[7].level = 1;
  data->routeNodes[3].ownerFlag = 1;
  data->routeNodes[8].ownerFlag = 1;
  data->routeNodes[3].owner = data->routeNodes[8].owner = 9;
  GetGameModeState()->flagsA.store(kModeKeepRouteTables);
  BuildRouteCellLists(data.get());
  GetGameModeState()->flagsA.store(0);
  const BaseKindRow kinds[kBaseKinds] = {{100, {}}, {200, {}}, {300, {}}, {400, {}}, {500, {}}};
  AssignCellsToBases(data.get(), kinds);

  struct Case {
    int32_t x;
    int32_t z;
    uint8_t first;
    uint8_t second;
  };
  // (3, 0) is 2 steps from both bases: the first of the run (base 2, the
  // sort having moved base 2 ahead of base 4) wins.
  const Case cases[] = {
      {0, 0, 4, 20}, {3, 0, 2, 20}, {4, 0, 2, 20}, {7, 0, 20, 2}, {9, 9, 7, 20}, {10, 9, 20, 7},
  };
  for (const Case& c : cases) {
    const BattleGridCell& cell = data->grid[c.z * kBattleGridSide + c.x];
    EXPECT_EQ(cell.pair[0], c.first) << c.x << ", " << c.z;
    EXPECT_EQ(cell.pair[1], c.second) << c.x << ", " << c.z;
  }
  // Bases of two owners make the node's owner 2; one base gives its owner.
  EXPECT_EQ(data->routeNodes[3].owner, 2);
  EXPECT_EQ(data->routeNodes[8].owner, 1);
  EXPECT_EQ(data->bases[4].strength, 300 + 25 * 2);
  EXPECT_EQ(data->bases[4].strengthMax, 350);
  EXPECT_EQ(data->bases[7].strength, 500 + 40);
  EXPECT_EQ(data->bases[2].strength, 100);
}

// Each base in the battle world gets its per-base step, in base order, one
// phase after another; a base outside it gets none.
TEST(CellsToBasesTest, EveryBaseInTheBattleGetsItsStepTask) {
  ScopedBattleData data;
  BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  ResetBattleTaskSchedule(schedule);
  data->taskPhase = 10;
  BattleRouteMap map(data.get());
  map.Base(5, 2, 2, 0, 0, {}).Base(1, 4, 4, 0, 1, {});
  AssignCellsToBases(data.get(), nullptr);
  ASSERT_EQ(schedule->count, 2);
  EXPECT_EQ(schedule->entries[0].function, &BaseTask);
  EXPECT_EQ(schedule->entries[0].value, 1u);
  EXPECT_EQ(schedule->entries[0].countdown, 10u);
  EXPECT_EQ(schedule->entries[1].value, 5u);
  EXPECT_EQ(schedule->entries[1].countdown, 11u);
  EXPECT_EQ(schedule->entries[1].period, kBattleTaskPeriod);
  ResetBattleTaskSchedule(schedule);
}

// --------------------------------------------------- second player's entry

TEST(SecondPlayerEntryTest, TwoPlayersWithoutAnEntryOneTakeEntryZerosOrders) {
  struct Case {
    const char* name;
    int32_t playerCount;
    int32_t entryOneSide;
    int32_t armyOneSide;
    int32_t armyOneLevel;
  };
  const Case cases[] = {
      {"two players, entry 1 unused", 2, -1, 0, 4},
      {"one player", 1, -1, kBattleNoSide, 0},
      {"two players, entry 1 used", 2, 1, 1, 2},
  };
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedBattleData data;
    players->playerCount = c.playerCount;
    BattleOrderEntry& zero = data->sideOrder.orders[0];
    zero.side = 0;
    zero.level = 4;
    zero.holdFlag = 0;
    BattleOrderEntry& one = data->sideOrder.orders[1];
    one.side = c.entryOneSide;
    one.level = 2;
    DeployArmies(data.get());
    EXPECT_EQ(data->armies[1].side, c.armyOneSide);
    EXPECT_EQ(data->armies[1].level, c.armyOneLevel);
  }
  ClearCurrentBattlePlayerBlock();
}

// ---------------------------------------------------------- garrison rolls

int32_t g_askedOfficer = -1;
int32_t g_dispositionFlags = -1;
// Records the first officer asked (side 0's).
int32_t FlagsForOfficer(int32_t officer) {
  if (g_askedOfficer < 0) g_askedOfficer = officer;
  return g_dispositionFlags;
}

// InitBaseGarrisons against RollBaseGarrisons given the inputs it should
// have gathered: the same states, levels, strengths and draws.
TEST(GarrisonSourcesTest, TheSidesDispositionsComeFromTheirLeadOfficerOrTheirFirstSlot) {
  UseDeploymentTestHeap();
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSetup* setup = GetBattleSetup();
  const BaseKindRow kinds[kBaseKinds] = {{100, {}}, {200, {}}, {300, {}}, {400, {}}, {500, {}}};
  struct Case {
    const char* name;
    int32_t leadArmy;     // side 0's first key army
    int32_t leadOfficer;  // that army's officer
    int32_t flags;        // the disposition row's flag byte
    bool sideSlot;        // a leading set-up slot of side 0 is filled
    int32_t asked;        // the officer whose disposition is asked
    int32_t disposition0;
  };
  const Case cases[] = {
      {"the lead army's officer", 5, 77, 0x4, false, 77, 2},
      {"no lead army: the first slot", kBattleNoArmy, 77, 0x8, false, 33, 3},
      {"a lead army without an officer", 5, -1, 0x6, false, 33, 1},
      {"no flag bit", 5, 77, 0x0, false, 77, 1},
      {"no value", 5, 77, -1, false, 77, 1},
      {"a filled leading slot", 5, 77, 0x1, true, 77, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetBattleSetup(setup);
    setup->params.battleType = 3;
    setup->sides[0].slots[0].officer = 33;
    setup->sides[1].slots[0].officer = 44;
    setup->sides[1].header.flag = 1;
    if (c.sideSlot) {
      setup->sides[0].slots[4].kind = 2;
      setup->sides[0].slots[4].flags = 0x2;
    }
    g_dispositionFlags = c.flags;
    auto build = [&](BattleDataBlock* block) {
      ConstructBattleData(block);
      BattleRouteMap map(block);
      for (int32_t b = 0; b < 6; ++b) map.Base(b, b, 0, b % 3 == 1 ? 1 : 0, b % 2, {});
      block->sides[0].keyArmies[0] = c.leadArmy;
      block->armies[5].officer = c.leadOfficer;
      block->sides[0].troops = 30000;
      block->sides[1].troops = 90000;
    };
    ScopedBattleData gathered;
    build(gathered.get());
    g_askedOfficer = -1;
    SetRandomSeed(4321);
    InitBaseGarrisons(gathered.get(), {20, FlagsForOfficer, kinds});
    const uint32_t seedAfter = GetRandomSeed();
    EXPECT_EQ(g_askedOfficer, c.asked);

    ScopedBattleData expected;
    build(expected.get());
    GarrisonRollInputs inputs;
    inputs.levelValue = 20;
    inputs.kinds = kinds;
    inputs.disposition[0] = c.disposition0;
    inputs.disposition[1] = c.flags == 0x4 ? 2 : (c.flags == 0x8 ? 3 : 1);
    inputs.troops[0] = c.sideSlot ? 0 : 30000;
    inputs.troops[1] = 90000;
    inputs.setupFlag[1] = 1;
    SetRandomSeed(4321);
    RollBaseGarrisons(expected.get(), inputs);
    EXPECT_EQ(seedAfter, GetRandomSeed());
    for (int32_t b = 0; b < 6; ++b) {
      EXPECT_EQ(gathered->bases[b].state, expected->bases[b].state) << "base " << b;
      EXPECT_EQ(gathered->bases[b].level, expected->bases[b].level) << "base " << b;
      EXPECT_EQ(gathered->bases[b].strength, expected->bases[b].strength) << "base " << b;
    }
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST(GarrisonSourcesTest, KindTwelveBattlesKeepTheKindsStrengthsAndDrawNothing) {
  UseDeploymentTestHeap();
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 12;
  const BaseKindRow kinds[kBaseKinds] = {{100, {}}, {200, {}}, {300, {}}, {400, {}}, {500, {}}};
  ScopedBattleData data;
  BattleRouteMap(data.get()).Base(0, 1, 1, 2, 0, {}).Base(1, 2, 1, 4, 1, {});
  data->sides[0].troops = data->sides[1].troops = 50000;
  SetRandomSeed(99);
  InitBaseGarrisons(data.get(), {20, FlagsForOfficer, kinds});
  EXPECT_EQ(GetRandomSeed(), 99u);
  EXPECT_EQ(data->bases[0].strength, 300);
  EXPECT_EQ(data->bases[1].strength, 500);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// ------------------------------------------------------- garrison deployment

struct GuardCall {
  int32_t army;
  int32_t base;
  int32_t kind;
  int32_t count;
  bool operator==(const GuardCall&) const = default;
};
std::vector<std::pair<int32_t, int32_t>> g_garrisonCalls;  // base, side key
std::vector<GuardCall> g_guardCalls;
int32_t SideLevelTwoAndFour(int32_t side) { return side == 0 ? 2 : 9; }
void RecordGarrison(int32_t node, int32_t base, int32_t sideKey) {
  EXPECT_EQ(node, kBattleNoRouteNode);
  g_garrisonCalls.emplace_back(base, sideKey);
}
void RecordGuards(int32_t army, int32_t base, int32_t kind, float, int32_t count) {
  g_guardCalls.push_back({army, base, kind, count});
}

TEST(GarrisonDeploymentTest, GarrisonedBasesGetBothSidesArmiesAndTheirGuardByLevelAndRoom) {
  UseDeploymentTestHeap();
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  // Guard sizes by side level 0..4 (side 1's level 9 is taken as 4).
  const BaseKindRow kinds[kBaseKinds] = {
      {100, {1, 2, 3, 4, 5}}, {200, {0, 0, 6, 0, 8}}, {300, {}}, {400, {}}, {500, {}}};
  struct Case {
    const char* name;
    int32_t battleKind;
    uint32_t modeFlags;
    std::vector<std::pair<int32_t, int32_t>> garrisons;
    std::vector<GuardCall> guards;
    bool guardOperation = true;
  };
  const Case cases[] = {
      {"set-up battle", 3, 0, {{0, 0}, {0, 1}, {2, 0}, {2, 1}, {4, 0}, {4, 1}},
       {{120, 0, 6, 3}, {122, 2, 6, 2}, {124, 4, 6, 8}}},
      // Without the simulation's guard deployment the garrison armies are
      // still placed.
      {"no guard operation", 3, 0, {{0, 0}, {0, 1}, {2, 0}, {2, 1}, {4, 0}, {4, 1}}, {}, false},
      // Base set-up guard counts: 5 (room 2 cuts it), 0, and 9 (outside
      // 0..6: the table's size stays).
      {"kind 11", 11, 0, {{0, 0}, {0, 1}, {2, 0}, {2, 1}, {4, 0}, {4, 1}}, {{120, 0, 6, 5}, {124, 4, 6, 8}}},
      {"no guards", 3, 0x2u, {{0, 0}, {0, 1}, {2, 0}, {2, 1}, {4, 0}, {4, 1}}, {}},
      {"resumed", 3, 0x20000u, {}, {}},
      {"kind 12", 12, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleKind);
    GetGameModeState()->flagsA.store(c.modeFlags);
    ScopedBattleData data;
    BattleRouteMap map(data.get());
    // Bases 0, 2 and 4 have garrisons; base 1 has none; base 3 has no owner.
    map.Base(0, 1, 1, 0, 0, {}, 9).Base(1, 2, 1, 0, 0, {}, 9).Base(2, 3, 1, 0, 0, {}, 2);
    map.Base(3, 4, 1, 0, 2, {}, 9).Base(4, 5, 1, 1, 1, {}, 9);
    for (int32_t b : {0, 2, 4}) data->bases[b].baseFlags |= 0x1u;
    data->sideOrder.baseSetup[0].words[2] = 5;
    data->sideOrder.baseSetup[2].words[2] = 0;
    data->sideOrder.baseSetup[4].words[2] = 9;
    g_garrisonCalls.clear();
    g_guardCalls.clear();
    DeployBaseGarrisons(data.get(),
                        {SideLevelTwoAndFour, RecordGarrison, c.guardOperation ? RecordGuards : nullptr, kinds});
    EXPECT_EQ(g_garrisonCalls, c.garrisons);
    EXPECT_EQ(g_guardCalls, c.guards);
  }
  GetGameModeState()->flagsA.store(0);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// ------------------------------------------------------- scheduled tasks

// The deployment schedules each placed army, the escort and fixed armies,
// each configured side and each garrison army, one phase after another.
TEST(DeploymentTasksTest, DeployedArmiesSidesAndGarrisonsGetTheirTasksInPhaseOrder) {
  UseDeploymentTestHeap();
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 3;
  GetGameModeState()->flagsA.store(0);
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  players->playerCount = 1;
  ScopedBattleData data;
  BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  ResetBattleTaskSchedule(schedule);
  data->taskPhase = 58;
  data->sideOrder.orders[0].side = 0;
  data->sideOrder.orders[7].side = 1;
  data->sideOrder.sideRows[1][0] = 3;  // only side 1 has a commander
  BattleRouteMap map(data.get());
  map.Base(2, 3, 1, 0, 0, {}, 0);
  data->bases[2].baseFlags |= 0x1u;
  DeployArmies(data.get());
  SetupSides(data.get());
  DeployBaseGarrisons(data.get(), {SideLevelTwoAndFour, RecordGarrison, RecordGuards, nullptr});

  std::vector<std::pair<BattleTaskFunction, uint32_t>> expected = {{ArmyTask, 0}, {ArmyTask, 7}};
  for (uint32_t a = 222; a <= 241; ++a) expected.push_back({ArmyTask, a});
  for (uint32_t a = 182; a <= 221; ++a) expected.push_back({ArmyTask, a});
  expected.push_back({SideTask, 1});
  expected.push_back({ArmyTask, 144});  // side 0's garrison of base 2
  expected.push_back({ArmyTask, 164});  // side 1's
  ASSERT_EQ(schedule->count, static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < schedule->count; ++i) {
    const BattleTaskEntry& entry = schedule->entries[i];
    EXPECT_EQ(entry.function, expected[i].first) << i;
    EXPECT_EQ(entry.value, expected[i].second) << i;
    EXPECT_EQ(entry.countdown, static_cast<uint32_t>((58 + i) % 60)) << i;
    EXPECT_EQ(entry.period, 60u) << i;
  }
  EXPECT_EQ(data->taskPhase, (58 + schedule->count) % 60);
  ResetBattleTaskSchedule(schedule);
  ClearCurrentBattlePlayerBlock();
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// ------------------------------------------------ set-up bonuses, lead army

// The garrison rolls end by adding the stratagem rows of each side's
// set-up armies into its stratagem levels, both sides, once each.
TEST(GarrisonSourcesTest, TheRollsAddBothSidesSetUpBonuses) {
  UseDeploymentTestHeap();
  ASSERT_TRUE(AllocateStratagemEffectTable());
  StratagemEffectTable* table = GetStratagemEffectTable();
  for (int32_t i = 0; i < kSideStratagemLevels; ++i) {
    GetStratagemEffectRecord(table, 5)->values21[i] = static_cast<int16_t>(10 + i);
    GetStratagemEffectRecord(table, 6)->values21[i] = -3;
  }
  ScopedBattleData data;
  data->sides[0].regularArmies.Add(3);
  data->sides[1].regularArmies.Add(4);
  data->sideSetup[3].itemSlots[0] = 5;
  data->sideSetup[4].itemSlots[0] = 6;
  data->sideSetup[4].itemSlots[1] = 5;
  InitBaseGarrisons(data.get(), {});
  for (int32_t i : {0, 20}) {
    EXPECT_EQ(data->sides[0].stratagemLevels[i], 10 + i);
    EXPECT_EQ(data->sides[1].stratagemLevels[i], 10 + i - 3);
  }
  ReleaseStratagemEffectTable();
}

// The lead army of a configured side is its first order entry as the
// preparation found it; a side without a row keeps its record.
TEST(SideSetupTest, TheLeadArmyIsTheSidesFirstOrderEntry) {
  struct Case {
    const char* name;
    int32_t firstEntry;
    int32_t commander;
    int32_t lead;
  };
  const Case cases[] = {
      {"a first entry", 7, 3, 7},
      {"no entry on the side", kBattleNoArmy, 3, kBattleNoArmy},
      {"a first entry past the armies", 400, 3, kBattleNoArmy},
      {"no row: untouched", 7, -1, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedBattleData data;
    data->sideOrder.sideRows[1][0] = c.commander;
    data->requestSetup.firstEntries[1] = c.firstEntry;
    data->sides[1].keyArmies[0] = 42;
    data->sides[1].keyArmies[1] = 43;
    SetupSides(data.get());
    EXPECT_EQ(data->sides[1].keyArmies[0], c.lead);
    EXPECT_EQ(data->sides[1].keyArmies[1], c.commander == -1 ? 43 : kBattleNoArmy);
  }
}

void OpeningRulesTaskForTest(uint32_t) {}

// The battle rules' task follows the sides' set-up once, in kinds 0..11
// only, whether or not a side has a row.
TEST(SideSetupTest, BattlesBelowKindTwelveScheduleTheBattleRulesTaskOnce) {
  UseDeploymentTestHeap();
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->battleRulesTask = &OpeningRulesTaskForTest;
  BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  struct Case {
    int32_t kind;
    int32_t commander;
    bool scheduled;
  };
  const Case cases[] = {{0, -1, true}, {3, 2, true}, {11, -1, true}, {12, 2, false}, {13, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    GetBattleSetup()->params.battleType = c.kind;
    ResetBattleTaskSchedule(schedule);
    ScopedBattleData data;
    data->sideOrder.sideRows[0][0] = c.commander;
    SetupSides(data.get());
    int32_t rules = 0;
    for (int32_t i = 0; i < schedule->count; ++i) {
      if (schedule->entries[i].function == &OpeningRulesTaskForTest) {
        ++rules;
        EXPECT_EQ(i, schedule->count - 1) << "after the side tasks";
        EXPECT_EQ(schedule->entries[i].value, 0u);
      }
    }
    EXPECT_EQ(rules, c.scheduled ? 1 : 0);
    EXPECT_EQ(schedule->count, (c.commander != -1 ? 1 : 0) + rules);
  }
  ResetBattleTaskSchedule(schedule);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// ---------------------------------------------------------- the marked army

class MarkedArmyTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 32u << 20;
  static constexpr int32_t kLeadRow = 300;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
  }
  void TearDown() override { ReleaseGameState(); }
  // Entry `entry` on `side`, led by a group of master row `row`.
  void Entry(int32_t entry, int32_t side, int32_t hold, int32_t row) {
    BattleOrderEntry* record = &data_->sideOrder.orders[entry];
    record->side = side;
    record->holdFlag = hold;
    *OrderEntryWordAt(record, kOrderWordOfficer) = -1;
    *OrderEntryWordAt(record, kOrderWordFirstGroup) = row;
  }
  void ClassOf(int32_t row, int32_t classByte) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
    ASSERT_NE(record, nullptr);
    SetCharacterIndex(record, 5);
    SetCharacterField(record, CHARACTER_BYTE32, classByte);
  }

  ScopedBattleData data_;
  ScopedProgramHeap heap_{kHeapBytes};
};

TEST_F(MarkedArmyTest, AnUnheldSideOneArmyOfClass16BecomesTheMapsMarkedArmy) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t hold;
    int32_t classByte;
    bool marked;
  };
  const Case cases[] = {
      {"side 1, not held, class 16", 1, 0, 16, true},
      {"side 5 is side 1", 5, 0, 16, true},
      {"held", 1, 1, 16, false},
      {"side 0", 0, 0, 16, false},
      {"another class", 1, 0, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    ClassOf(kLeadRow, c.classByte);
    Entry(7, c.side, c.hold, kLeadRow);
    DeployArmies(data_.get());
    EXPECT_EQ(data_->map.markedArmy, c.marked ? 7 : kBattleNoArmy);
  }
  // Of two such armies the later entry is marked.
  ConstructBattleData(data_.get());
  ClassOf(kLeadRow, 16);
  Entry(7, 1, 0, kLeadRow);
  Entry(9, 1, 0, kLeadRow);
  DeployArmies(data_.get());
  EXPECT_EQ(data_->map.markedArmy, 9);
}

// An army in play whose flags (its own or the map's) hold bit 1 opens its
// slot in the simulation block: full at once, or starting empty when its
// master row holds its slot; armies without the bit, out of play or
// outside 100..139 open none.
TEST_F(MarkedArmyTest, SpecialArmiesInPlayOpenTheirSimulationSlots) {
  constexpr int32_t kHeldRow = 301;
  ASSERT_NE(AllocSimBlock(), nullptr);
  BattleSimBlock* simulation = GetBattleSimBlock();
  ConstructBattleData(data_.get());
  ClassOf(kLeadRow, 0);
  ClassOf(kHeldRow, 0);
  SetCharacterFlag(GetCharacterRecord(GetCharacterTable(), kHeldRow), 3, true);
  Entry(100, 0, 0, kLeadRow);
  Entry(101, 1, 0, kHeldRow);
  Entry(102, 0, 0, kLeadRow);  // no bit 1 from the map
  Entry(103, 0, 1, kLeadRow);  // held: out of play
  Entry(5, 0, 0, kLeadRow);    // no slot below army 100
  for (int32_t a : {100, 101, 103, 5}) data_->map.armyFlags[a] = 0x2u;
  DeployArmies(data_.get());
  struct Expected {
    int32_t army;
    int32_t kind;
    int32_t progress;
    int32_t slotArmy;
  };
  const Expected expected[] = {{100, 2, 100, 100}, {101, 1, 0, 101}, {102, 0, 0, 0}, {103, 0, 0, 0}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.army);
    const EscortRecord& slot = simulation->escorts.records[e.army - kSimEscortFirstArmy];
    EXPECT_EQ(slot.kind, e.kind);
    EXPECT_EQ(slot.progress, e.progress);
    if (e.kind != 0) {
      EXPECT_EQ(slot.army, e.slotArmy);
    }
  }
  FreeSimBlock();
}

}  // namespace
