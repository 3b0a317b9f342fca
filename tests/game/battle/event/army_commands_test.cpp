// The army, side and battlefield commands: placements, the AI requests,
// the route word with the units' release, the army switches and words,
// the deployment points and the sides' flags and stratagem sets.

#include "game/battle/event/army_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/mode/battle_save_entries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/character_table_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

using EventServices = ScopedServices<&GetBattleEventServices, &InstallBattleEventServices>;

std::vector<std::string> g_armyCalls;
std::vector<AiRequestRecord> g_requests;

std::string ArmyCallArgs(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) out += (out.empty() ? "" : ",") + std::to_string(static_cast<int64_t>(std::lround(v)));
  return out;
}

long RunArmy(BattleEventSystem* system, const EventWords& command, int32_t slot = 0) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
  const uint8_t* next = ExecuteEventCommand(system, slot, bytes, bytes + command.size() * 4);
  return next == nullptr ? -1 : next - bytes;
}

// Player 0 leads army 0; the ground stands at the probe height + 1.
void InstallArmyServices(EventServices& services) {
  g_armyCalls.clear();
  g_requests.clear();
  services->playerArmy = [](int32_t p) { return p == 0 ? int32_t{0} : int32_t{250}; };
  services->groundHeight = [](float, float, float from) { return from + 1.0f; };
  services->placeArmy = [](int32_t army, const float* p, float heading, int32_t escort) {
    g_armyCalls.push_back("place " + (p == nullptr ? std::string("here")
                                                    : ArmyCallArgs({float(army), p[0], p[1], p[2], p[3]})) +
                          " " + ArmyCallArgs({heading * 1000.0f, float(escort)}));
  };
  services->redeployArmy = [](int32_t army, const float* p, float heading, int32_t escort) {
    g_armyCalls.push_back("redeploy " + (p == nullptr ? std::string("here") : ArmyCallArgs({float(army), p[0], p[2]})) +
                          " " + ArmyCallArgs({heading * 1000.0f, float(escort)}));
  };
  services->storeAiRequest = [](const AiRequestRecord& request) {
    g_requests.push_back(request);
    return true;
  };
  services->releaseGroupUnits = [](int32_t group) { g_armyCalls.push_back("release " + std::to_string(group)); };
}

// Armies 0..9 on side 0, in play, facing 0.5 at (10000, 0, 20000).
void PutArmies(BattleDataBlock* data) {
  for (int32_t a = 0; a < 10; ++a) {
    BattleArmyRecord& army = data->armies[a];
    army.side = 0;
    army.flags = 0;
    army.flagsB = 0;
    army.angle = 0.5f;
    army.position[0] = 10000.0f;
    army.position[2] = 20000.0f;
    army.position[3] = 1.0f;
  }
}

// Each test's battle over the fixture `Base`: the army services in (a test
// hooks more on `services_`), an event system and a constructed battle
// data block, whose armies the test puts itself.
template <typename Base>
class ArmyBattleFixture : public Base {
 protected:
  ArmyBattleFixture() { InstallArmyServices(services_); }

  EventServices services_;
  BattleEventFixture fixture_;
  ScopedBattleData data_;
  BattleEventSystem* system_ = fixture_.system();
};

using ArmyCommandTest = ArmyBattleFixture<::testing::Test>;

TEST_F(ArmyCommandTest, PlacementsPlaceRedeployOrMoveTheArmy) {
  PutArmies(data_.get());
  data_->armies[4].position[0] = 30000.0f;
  struct Case {
    const char* name;
    uint32_t flags;
    uint32_t modeA;
    EventWords command;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"390 here", 0, 0, {390, 3}, {"place here 0,1"}},
      {"390 reserve", 0x4, 0, {390, 3}, {"redeploy here 0,1"}},
      {"390 resumed battle", 0, 0x20000, {390, 3}, {}},
      {"400 held", 0x1, 0, {400, 3, 2, 7}, {"place 3,2500,1,7500,1 0,1"}},
      {"400 not held", 0, 0, {400, 3, 2, 7}, {}},
      {"410 keeps its facing", 0, 0, {410, 3, 2, 7}, {"place 3,2500,1,7500,1 500,0"}},
      {"500 held", 0x1, 0, {500, 3, 2, 7}, {"place 3,2500,1,7500,1 0,1"}},
      {"500 resumed battle still", 0x1, 0x20000, {500, 3, 2, 7}, {"place 3,2500,1,7500,1 0,1"}},
      {"1050 at the target", 0, 0, {1050, 3, 4}, {"place 3,30000,0,20000,1 0,1"}},
      {"1050 off the field", 0, 0, {1050, 3, 121}, {"place 3,10000,0,20000,1 0,1"}},
      {"120 is the player's army", 0, 0, {410, 120, 2, 7}, {"place 0,2500,1,7500,1 500,0"}},
      {"121 is none", 0, 0, {410, 121, 2, 7}, {}},
  };
  for (const Case& c : cases) {
    g_armyCalls.clear();
    data_->armies[3].flags = c.flags;
    BattleEventFixture::SetModeFlags(c.modeA, 0);
    RunArmy(system_, c.command);
    EXPECT_EQ(g_armyCalls, c.calls) << c.name;
  }
  BattleEventFixture::SetModeFlags(0, 0);
  // 390 clears bit 0 of the army's side's list flags (every army out).
  data_->armies[3].flags = 0;
  data_->sides[0].listFlags = 0x3;
  data_->sides[1].listFlags = 0x1;
  RunArmy(system_, {390, 3});
  EXPECT_EQ(data_->sides[0].listFlags, 0x2u);
  EXPECT_EQ(data_->sides[1].listFlags, 0x1u);
  data_->armies[3].side = 2;
  g_armyCalls.clear();
  RunArmy(system_, {410, 3, 2, 7});
  EXPECT_TRUE(g_armyCalls.empty());
}

TEST_F(ArmyCommandTest, WalkRequestsGoToAPointOrACellCentre) {
  PutArmies(data_.get());
  // Cell (3, 4): second byte 40, first 41, kind 5.
  BattleGridCell* cell = GetGridCell(4, 3);
  cell->routeNodes[0] = 41;
  cell->routeNodes[1] = 40;
  cell->kind = 5;

  RunArmy(system_, {1120, 5, 3200, 4900, 1, 2});
  RunArmy(system_, {1240, 5, 3, 4, 0, 4});
  ASSERT_EQ(g_requests.size(), 2u);
  const AiRequestRecord& toPoint = g_requests[0];
  EXPECT_EQ(toPoint.army, 5);
  EXPECT_EQ(toPoint.policy, 1);
  EXPECT_EQ(toPoint.order, 2);
  EXPECT_EQ(toPoint.status, 0);
  EXPECT_EQ(toPoint.lifetime, 18000);
  EXPECT_EQ(toPoint.targetNode, 41);  // the layer picks the first byte
  EXPECT_FLOAT_EQ(toPoint.position.x, 3200.0f);
  EXPECT_FLOAT_EQ(toPoint.position.y, 1.0f);
  EXPECT_FLOAT_EQ(toPoint.position.z, 4900.0f);
  EXPECT_NEAR(toPoint.heading, 1.5707963f, 1e-5f);
  EXPECT_EQ(data_->armies[5].flagsB, 0x400u);
  const AiRequestRecord& toCell = g_requests[1];
  EXPECT_EQ(toCell.order, 21);
  EXPECT_EQ(toCell.targetNode, 40);
  EXPECT_FLOAT_EQ(toCell.position.x, 3500.0f);
  EXPECT_FLOAT_EQ(toCell.position.y, 30001.0f);  // probed from 30,000
  EXPECT_FLOAT_EQ(toCell.position.z, 4500.0f);

  // Held, reserve, withdrawn, fixed or off the field: nothing stored.
  g_requests.clear();
  data_->armies[1].flags = 0x1;
  data_->armies[2].flags = 0x4;
  data_->armies[3].flags = 0x2;
  data_->armies[4].flagsB = 0x100;
  data_->armies[6].side = 2;
  for (int32_t army : {1, 2, 3, 4, 6}) {
    RunArmy(system_, {1120, army, 3200, 4900, 0, 0});
    RunArmy(system_, {1240, army, 3, 4, 0, 0});
  }
  EXPECT_TRUE(g_requests.empty());
}

TEST_F(ArmyCommandTest, PolicyAndOrderRequestsWithTheirTargetsAndDestination) {
  PutArmies(data_.get());
  // Army 7 stands with its current group 70 on node 12 (state 0, no area).
  data_->armies[7].groupList[0] = 70;
  data_->armies[7].groupCount = 1;
  data_->armies[7].groupPosition = 0;
  data_->groups[70].node = 12;
  data_->routeNodes[12].state = 0;
  data_->routeNodes[12].area = 24;
  BattleGridCell* cell = GetGridCell(9, 8);
  cell->routeNodes[1] = 33;

  RunArmy(system_, {450, 5, 3, 1, 7, 1, 0x1FF, 0, 0, 0, 0});
  RunArmy(system_, {460, 5, 5, 1, 7, 0, 0, 0, 0, 0, 0});
  RunArmy(system_, {460, 5, 6, 1, 7, 0, 0, 1, 8, 9, 0});
  RunArmy(system_, {460, 5, 20, 0, 0, 0, 0, 0, 0, 0, 0});  // order 20: nothing
  data_->armies[8].flags = 0x1;
  RunArmy(system_, {450, 5, 3, 1, 8, 0, 0, 0, 0, 0, 0});  // a held target: nothing
  RunArmy(system_, {450, 8, 3, 0, 0, 0, 0, 0, 0, 0, 0});  // a held army: nothing
  ASSERT_EQ(g_requests.size(), 3u);
  EXPECT_EQ(g_requests[0].policy, 3);
  EXPECT_EQ(g_requests[0].order, 40);
  EXPECT_EQ(g_requests[0].targetArmy, 7);
  EXPECT_EQ(g_requests[0].targetBase, 0xFF);
  // Order 5 takes the target's position and node, not the target army.
  EXPECT_EQ(g_requests[1].order, 5);
  EXPECT_EQ(g_requests[1].targetArmy, 250);
  EXPECT_EQ(g_requests[1].targetNode, 12);
  EXPECT_FLOAT_EQ(g_requests[1].position.x, 10000.0f);
  // The destination replaces what the target gave.
  EXPECT_EQ(g_requests[2].targetArmy, 7);
  EXPECT_EQ(g_requests[2].targetNode, 33);
  EXPECT_FLOAT_EQ(g_requests[2].position.x, 8500.0f);
  EXPECT_FLOAT_EQ(g_requests[2].position.z, 9500.0f);

  // Orders 5, 15 and 19 take the target's place only from a usable node
  // (not node 0, not closed, state under 6 and not 3..5) of area 24 or more.
  struct NodeCase {
    int32_t node;
    uint8_t state;
    uint8_t area;
    uint8_t barrier;
    bool taken;
  };
  const NodeCase nodeCases[] = {
      {12, 0, 24, 0, true},  {12, 0, 24, 3, false}, {12, 4, 24, 0, false}, {12, 6, 24, 0, false},
      {12, 0, 23, 0, false}, {0, 0, 24, 0, false},
  };
  for (const NodeCase& c : nodeCases) {
    g_requests.clear();
    data_->groups[70].node = c.node;
    data_->routeNodes[c.node].state = c.state;
    data_->routeNodes[c.node].area = c.area;
    data_->routeNodes[c.node].barrier = c.barrier;
    RunArmy(system_, {460, 5, 15, 1, 7, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].targetArmy, 250);
    EXPECT_EQ(g_requests[0].targetNode == c.node, c.taken) << c.node << " " << int{c.barrier};
    EXPECT_EQ(g_requests[0].position.x == 10000.0f, c.taken) << c.node << " " << int{c.barrier};
  }
}

TEST_F(ArmyCommandTest, RouteWordReleasesTheGroupsUnitsUntilTheArmyIsInReserve) {
  static BattleDataBlock* block = nullptr;
  block = data_.get();
  PutArmies(data_.get());
  BattleArmyRecord& army = data_->armies[4];
  const int32_t groups[4] = {40, 41, 42, 43};
  for (int32_t i = 0; i < 4; ++i) army.groupList[i] = groups[i];
  army.groupCount = 4;
  data_->groups[40].unit = 3;
  data_->groups[41].unit = 150;  // no units: passed over
  data_->groups[42].unit = 4;
  data_->groups[43].unit = 5;
  RunArmy(system_, {420, 4});
  EXPECT_EQ(g_armyCalls, (std::vector<std::string>{"release 40", "release 42", "release 43"}));
  EXPECT_NE(army.flags & 0x8u, 0u);

  g_armyCalls.clear();
  army.flags = 0;
  services_->releaseGroupUnits = [](int32_t group) {
    g_armyCalls.push_back("release " + std::to_string(group));
    block->armies[4].flags |= 0x4;  // the release sent the army into reserve
  };
  RunArmy(system_, {420, 4});
  EXPECT_EQ(g_armyCalls, std::vector<std::string>{"release 40"});
  g_armyCalls.clear();
  RunArmy(system_, {420, 4});  // no longer active
  EXPECT_TRUE(g_armyCalls.empty());
}

TEST_F(ArmyCommandTest, SwitchesWordsDeploymentPointsAndSides) {
  PutArmies(data_.get());
  constexpr uint32_t kSimArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kSimArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kSimArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  BattleSimBlock* sim = GetBattleSimBlock();
  for (int32_t a : {0, 3}) sim->armies[a].flags = 0;

  RunArmy(system_, {560, 0, 0, 1});  // the player's army: the AI-only bit stays clear
  RunArmy(system_, {560, 3, 0, 1});
  RunArmy(system_, {560, 3, 13, 1});
  RunArmy(system_, {560, 3, 27, 1});
  RunArmy(system_, {560, 3, 22, 1});  // outside a tutorial battle: nothing
  RunArmy(system_, {560, 3, 31, 1});  // no such switch
  EXPECT_EQ(sim->armies[0].flags, 0u);
  EXPECT_EQ(sim->armies[3].flags, 0x80u);
  EXPECT_EQ(data_->armies[3].flags, 0x200u);
  EXPECT_EQ(data_->armies[3].flagsB, 0x800000u);
  RunArmy(system_, {560, 3, 0, 0});
  EXPECT_EQ(sim->armies[3].flags, 0u);
  // Switch 18 marks the current group and its only unit.
  data_->armies[3].groupList[0] = 30;
  data_->armies[3].groupCount = 1;
  data_->armies[3].groupPosition = 0;
  data_->groups[30].size = 1;
  data_->groups[30].unit = 9;
  data_->units[9].index = 9;
  RunArmy(system_, {560, 3, 18, 1});
  EXPECT_EQ(data_->groups[30].flags & 0x8, 0x8);
  EXPECT_EQ(data_->units[9].flags & 0x2, 0x2);

  struct SpeedCase {
    int32_t value;
    int32_t speed;
  };
  // A negative value lies outside 0..150 like one above it: the most.
  for (const SpeedCase& c : {SpeedCase{10, 50}, SpeedCase{0, 50}, SpeedCase{49, 50}, SpeedCase{50, 50},
                            SpeedCase{120, 120}, SpeedCase{150, 150}, SpeedCase{151, 150}, SpeedCase{-1, 150},
                            SpeedCase{400, 150}}) {
    RunArmy(system_, {510, 3, c.value});
    EXPECT_EQ(sim->armies[3].byte100, c.speed) << c.value;
  }
  data_->armies[3].flagsB |= 0x100;  // fixed: the speed stays
  RunArmy(system_, {510, 3, 60});
  EXPECT_EQ(sim->armies[3].byte100, 150);
  FreeSimBlock();

  RunArmy(system_, {540, 3, 17});
  EXPECT_EQ(data_->armies[3].reservedItem, 17);
  RunArmy(system_, {1100, 3, 2269});
  RunArmy(system_, {1100, 3, 2270});
  EXPECT_EQ(data_->armies[3].officer, 2269);
  // The formation word (4040) has its own test below.

  RunArmy(system_, {810, 3, 12, 2000, 5});
  const BattleOrderEntry& entry = data_->sideOrder.orders[3];
  EXPECT_EQ(entry.placement[kOrderWordX - 4], 1200);
  EXPECT_EQ(entry.placement[kOrderWordZ - 4], 127999);
  EXPECT_EQ(entry.placement[kOrderWordDirection - 4], -135);

  data_->armies[4].flags = 0x400;
  data_->sides[0].regularArmies.count = 0;
  data_->sides[0].regularArmies.Add(4);
  RunArmy(system_, {890, 0, 2, 1});
  RunArmy(system_, {890, 0, 1, 1});
  RunArmy(system_, {890, 0, 3, 1});  // no such flag
  RunArmy(system_, {900, 1, 0x101});
  EXPECT_EQ(data_->sides[0].turnFlag, 0x22);
  EXPECT_EQ(data_->armies[4].flags, 0x800u);
  EXPECT_EQ(data_->sides[1].turnFlag, 0x4);
  RunArmy(system_, {1420, 1, 127, 1});
  RunArmy(system_, {1420, 1, 128, 1});
  BattleEventFixture::SetModeFlags(0x4, 0);
  RunArmy(system_, {1420, 1, 3, 1});
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_EQ(data_->sides[1].stratagemSet[3], 0x80000000u);
  EXPECT_EQ(data_->sides[1].stratagemSet[0], 0u);
}

TEST_F(ArmyCommandTest, StrengthItemsDropsGuidesMapRecordAndLinks) {
  services_->setUnitStrength = [](int32_t unit, float value) {
    g_armyCalls.push_back("strength " + ArmyCallArgs({float(unit), value * 10.0f}));
  };
  services_->passItemToLeader = [](int32_t unit, int32_t item) {
    g_armyCalls.push_back("item " + ArmyCallArgs({float(unit), float(item)}));
  };
  services_->spawnItemDrop = [](int32_t item, const float* p) {
    g_armyCalls.push_back("drop " + ArmyCallArgs({float(item), p[0], p[1], p[2]}));
  };
  services_->addGuide = [](float x, float z, int32_t army, int32_t style, int32_t value) {
    g_armyCalls.push_back("guide " + ArmyCallArgs({x, z, float(army), float(style), float(value)}));
  };
  services_->knockOutLeader = [](int32_t army) { g_armyCalls.push_back("knock out " + std::to_string(army)); };
  services_->addMapRecordEntry = [](const int32_t* w) {
    g_armyCalls.push_back("map entry " + ArmyCallArgs({float(w[0]), float(w[1]), float(w[5]), float(w[9])}));
  };
  services_->linkAreas = [](int32_t from, int32_t to, int32_t a, int32_t b) {
    g_armyCalls.push_back("link " + ArmyCallArgs({float(from), float(to), float(a), float(b)}));
    return false;
  };
  PutArmies(data_.get());
  constexpr uint32_t kArenaBytes = 4u << 20;
  alignas(16) static uint8_t arena[kArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  ASSERT_TRUE(AllocateItemTable());
  ItemRecord* raise = GetItemRecord(GetItemTable(), 5);
  raise->index = 5;
  raise->effectKind = 0;
  raise->amount = 300;
  ItemRecord* full = GetItemRecord(GetItemTable(), 6);
  full->index = 6;
  full->effectKind = 3;
  ItemRecord* action = GetItemRecord(GetItemTable(), 7);
  action->index = 7;
  action->effectKind = 5;

  // Army 3 leads group 30 without a leader unit, army 4 group 40 led by
  // unit 9 (maximum 2,000).
  for (int32_t a : {3, 4}) {
    data_->armies[a].groupList[0] = a * 10;
    data_->armies[a].groupCount = 1;
    data_->armies[a].groupPosition = 0;
  }
  data_->groups[30].unit = kBattleNoUnit;
  data_->groups[30].value = 400.0f;
  data_->armies[3].capPercent = 20;
  data_->groups[40].unit = 9;
  data_->units[9].index = 9;
  data_->units[9].maximumStrength = 2000.0f;

  RunArmy(system_, {550, 3, 5});
  EXPECT_FLOAT_EQ(data_->groups[30].value, 700.0f);
  RunArmy(system_, {50006, 3, 6, 0});
  EXPECT_FLOAT_EQ(data_->groups[30].value, 800.0f);  // 1,000 less ten per damage point
  data_->groups[30].flags = 0x4;                     // an empty group takes no item
  data_->groups[30].value = 100.0f;
  RunArmy(system_, {550, 3, 5});
  RunArmy(system_, {550, 3, 83});
  EXPECT_FLOAT_EQ(data_->groups[30].value, 100.0f);
  data_->groups[30].flags = 0;
  RunArmy(system_, {580, 3, 50});
  EXPECT_FLOAT_EQ(data_->groups[30].value, 100.0f);
  data_->groups[30].value = 950.0f;
  RunArmy(system_, {1180, 3, 60});
  EXPECT_EQ(data_->armies[3].capPercent, 40u);
  EXPECT_FLOAT_EQ(data_->groups[30].value, 600.0f);
  // Kinds 4..6 go to the leader's action module.
  g_armyCalls.clear();
  RunArmy(system_, {550, 4, 7});
  EXPECT_EQ(g_armyCalls, std::vector<std::string>{"item 9,7"});
  ReleaseItemTable();

  g_armyCalls.clear();
  RunArmy(system_, {580, 4, 0});    // 0 % reads as 1 %
  RunArmy(system_, {580, 4, 250});  // at most 100 %
  RunArmy(system_, {1180, 4, 130});
  RunArmy(system_, {570, 4});
  data_->armies[5].flags = 0x1;
  RunArmy(system_, {570, 5});  // held: not active
  RunArmy(system_, {610, 12, 3, 4});
  RunArmy(system_, {610, 83, 3, 4});
  RunArmy(system_, {1070, 12, 4});
  RunArmy(system_, {530, 4, 100, 200});
  // Army 120: the player army nearer to the point; with one player, that
  // player's, however far.
  // Set on every run: the static outlives one run of the test.
  static int32_t players;
  players = 2;
  services_->playerCount = [] { return players; };
  services_->playerArmy = [](int32_t p) { return p == 0 ? int32_t{0} : int32_t{1}; };
  data_->armies[1].position[0] = 0.0f;
  RunArmy(system_, {1220, 120, 100, 200, 7, 9});
  players = 1;
  RunArmy(system_, {1220, 120, 100, 200, 7, 9});
  RunArmy(system_, {330, 1, 130, 5, 6, 7, 216, 1, 2, 3, 4});
  GetGridCell(1, 1)->routeNodes[1] = 11;
  GetGridCell(2, 2)->routeNodes[1] = 22;
  RunArmy(system_, {720, 1, 1, 0, 2, 2, 0, 3, 4});
  EXPECT_EQ(g_armyCalls, (std::vector<std::string>{
                             "strength 9,200", "strength 9,20000", "strength 9,20000", "knock out 4",
                             "drop 12,3500,1,4500", "drop 12,10000,0,20000", "guide 100,200,4,2,0",
                             "guide 100,200,1,7,9", "guide 100,200,0,7,9", "map entry 1,250,250,4",
                             "link 11,22,3,4"}));
  EXPECT_EQ(data_->armies[4].capPercent, 0u);
  // A negative percent is no damage beyond the whole army.
  RunArmy(system_, {1180, 4, -5});
  EXPECT_EQ(data_->armies[4].capPercent, 100u);
}

// Kind 1370: up to eight points at distance x 100 around the target, each
// 45 degrees after the one before; the first free point on a real node not
// in state 5 is taken, facing the target, else the target's own place and
// facing.
TEST_F(ArmyCommandTest, PlacementAroundATargetTriesEightPointsThenTakesTheTargetsPlace) {
  static std::vector<std::array<float, 2>> tried;
  static int32_t freeAt = -1;  // the try that finds a free point
  static int32_t node = 0;     // the node the free-point search answers
  static std::vector<std::array<float, 5>> placed;  // army, x, y, z, heading
  services_->freeStandingPoint = [](const float* p, int32_t* out) {
    tried.push_back({p[0], p[2]});
    *out = node;
    return static_cast<int32_t>(tried.size()) - 1 == freeAt;
  };
  services_->placeArmy = [](int32_t army, const float* p, float heading, int32_t escort) {
    EXPECT_EQ(escort, 1);
    placed.push_back({float(army), p[0], p[1], p[2], heading});
  };
  PutArmies(data_.get());
  data_->armies[4].position[0] = 30000.0f;  // the target, facing 0.5
  data_->routeNodes[5].state = 0;
  data_->routeNodes[6].state = 5;
  SetRandomSeed(12345);

  struct Case {
    const char* name;
    int32_t freeAt;
    int32_t node;
    bool atTarget;
    size_t tries;
  };
  const Case cases[] = {
      {"the first point is free", 0, 5, false, 1},
      {"the fourth point is free", 3, 5, false, 4},
      {"a node in state 5 is no place", 0, 6, true, 8},
      {"no real node", 0, 128, true, 8},
      {"no point is free", -1, 5, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tried.clear();
    placed.clear();
    freeAt = c.freeAt;
    node = c.node;
    RunArmy(system_, {1370, 3, 4, 30});
    ASSERT_EQ(tried.size(), c.tries);
    for (size_t i = 0; i < tried.size(); ++i) {
      const float dx = tried[i][0] - 30000.0f;
      const float dz = tried[i][1] - 20000.0f;
      EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3000.0f, 0.5f);
      if (i == 0) continue;
      const float turn = std::atan2(dx, dz) - std::atan2(tried[i - 1][0] - 30000.0f, tried[i - 1][1] - 20000.0f);
      EXPECT_NEAR(std::remainder(turn, 2.0f * 3.14159265f), 45.0f * 3.14159265f / 180.0f, 1e-3f);
    }
    ASSERT_EQ(placed.size(), 1u);
    const std::array<float, 5>& at = placed[0];
    EXPECT_EQ(at[0], 3.0f);
    EXPECT_FLOAT_EQ(at[2], 1.0f);  // the ground under the point
    if (c.atTarget) {
      EXPECT_FLOAT_EQ(at[1], 30000.0f);
      EXPECT_FLOAT_EQ(at[3], 20000.0f);
      EXPECT_FLOAT_EQ(at[4], 0.5f);
    } else {
      EXPECT_FLOAT_EQ(at[1], tried.back()[0]);
      EXPECT_FLOAT_EQ(at[3], tried.back()[1]);
      // Facing the target from the point.
      EXPECT_NEAR(std::sin(at[4]) * 3000.0f, 30000.0f - at[1], 0.5f);
      EXPECT_NEAR(std::cos(at[4]) * 3000.0f, 20000.0f - at[3], 0.5f);
    }
  }

  // A target off the field or none, or a resumed battle: nothing.
  tried.clear();
  placed.clear();
  data_->armies[5].side = 2;
  RunArmy(system_, {1370, 3, 5, 30});
  RunArmy(system_, {1370, 3, 121, 30});
  BattleEventFixture::SetModeFlags(0x20000, 0);
  RunArmy(system_, {1370, 3, 4, 30});
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_TRUE(tried.empty());
  EXPECT_TRUE(placed.empty());
}

TEST_F(ArmyCommandTest, AnItemSlotsStratagemIsCastAtACellOrTheArmy) {
  services_->startItemStratagem = [](int32_t army, int32_t slot, const float* p) {
    g_armyCalls.push_back("cast " + ArmyCallArgs({float(army), float(slot), p[0], p[2]}));
    return int32_t{0};
  };
  PutArmies(data_.get());
  data_->sideSetup[3].itemSlots[2] = 40;
  data_->sideSetup[3].itemSlots[4] = 40;
  RunArmy(system_, {1430, 3, 40, 2, 7});
  RunArmy(system_, {1430, 3, 40, 1000, 7});  // outside 0..999: at the army
  RunArmy(system_, {1430, 3, 41, 2, 7});     // no slot holds it
  data_->sideSetup[3].itemSlots[0] = -1;
  RunArmy(system_, {1430, 3, -1, 2, 7});  // an empty slot is no stratagem
  data_->armies[3].flagsB = 0x100;           // fixed
  RunArmy(system_, {1430, 3, 40, 2, 7});
  EXPECT_EQ(g_armyCalls, (std::vector<std::string>{"cast 3,2,2500,7500", "cast 3,2,10000,20000"}));
}

TEST_F(ArmyCommandTest, DeploymentEntryLevelAndHoldAtTheDeploymentPoint) {
  PutArmies(data_.get());
  BattleOrderEntry& entry = data_->sideOrder.orders[3];
  entry.side = 0;
  *OrderEntryWordAt(&entry, kOrderWordX) = 4000;
  *OrderEntryWordAt(&entry, kOrderWordZ) = 6000;
  *OrderEntryWordAt(&entry, kOrderWordDirection) = 90;
  data_->sideOrder.orders[4].side = -1;  // not in use

  for (int32_t value : {12, -3, 7}) RunArmy(system_, {820, 3, value});
  EXPECT_EQ(entry.level, 7);
  RunArmy(system_, {820, 3, 12});
  EXPECT_EQ(entry.level, 9);
  data_->sideOrder.orders[4].level = 2;
  RunArmy(system_, {820, 4, 5});
  EXPECT_EQ(data_->sideOrder.orders[4].level, 2);

  BattleArmyRecord& army = data_->armies[3];
  army.groupList[0] = 30;
  army.groupList[1] = 31;
  army.groupCount = 2;
  data_->groups[30].unit = 5;
  data_->groups[31].unit = kBattleNoUnit;
  // While the battle is prepared (and not in its begin run) only the word.
  BattleEventFixture::SetModeFlags(0x8000, 0);
  RunArmy(system_, {830, 3, 0x101});
  EXPECT_EQ(entry.holdFlag, 1);
  EXPECT_EQ(army.flags, 0u);
  BattleEventFixture::SetModeFlags(0, 0);
  entry.holdFlag = 0;
  RunArmy(system_, {830, 3, 1});
  EXPECT_EQ(g_armyCalls, std::vector<std::string>{"release 30"});
  EXPECT_EQ(army.flags, 0x1u);
  EXPECT_FLOAT_EQ(army.position[0], 4000.0f);
  EXPECT_FLOAT_EQ(army.position[1], 1.0f);
  EXPECT_FLOAT_EQ(army.position[2], 6000.0f);
  EXPECT_NEAR(army.angle, 1.5707963f, 1e-5f);
  EXPECT_EQ(data_->groups[30].flags & 0x1, 0x1);
  EXPECT_EQ(data_->groups[31].flags & 0x1, 0x1);
  EXPECT_EQ(entry.holdFlag, 1);

  g_armyCalls.clear();
  RunArmy(system_, {830, 3, 0});
  EXPECT_EQ(g_armyCalls, std::vector<std::string>{"place here 0,1"});
  EXPECT_EQ(entry.holdFlag, 0);
  // An army off the field is not held, and its entry keeps its word.
  army.side = 2;
  RunArmy(system_, {830, 3, 1});
  EXPECT_EQ(entry.holdFlag, 0);
}

TEST_F(ArmyCommandTest, DispatchRequestsJoinTheSidesList) {
  constexpr uint32_t kSimArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kSimArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kSimArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  BattleSimBlock* sim = GetBattleSimBlock();
  for (SideRequestRecord& plan : sim->sideRequests) {
    for (int32_t i = 0; i < kSideRequestEntries; ++i) plan.freeRing[i] = static_cast<uint8_t>(i);
    plan.freeHead = 0;
    plan.freeCount = kSideRequestEntries;
    plan.activeCount = 0;
  }
  GetGridCell(6, 5)->routeNodes[1] = 17;
  RunArmy(system_, {1380, 1, 40, 0, 0, 5, 6, 3});
  RunArmy(system_, {1380, 1, 41, 9, 0, 0, 0, 1});
  RunArmy(system_, {1380, 0, 42, 0, 3, 0, 0, 2});
  RunArmy(system_, {1380, 2, 40, 0, 0, 0, 0, 1});  // no such side
  BattleEventFixture::SetModeFlags(0x4, 0);
  RunArmy(system_, {1380, 0, 40, 0, 0, 0, 0, 1});  // held under mode flag 4
  BattleEventFixture::SetModeFlags(0, 0);
  const SideRequestRecord& one = sim->sideRequests[1];
  ASSERT_EQ(one.activeCount, 2);
  const SideRequestEntry& toCell = one.entries[one.active[0]];
  EXPECT_EQ(toCell.stratagem, 40);
  EXPECT_EQ(toCell.orderKind, 0);
  EXPECT_EQ(toCell.wanted, 1);
  EXPECT_EQ(toCell.area, 17);
  EXPECT_FLOAT_EQ(toCell.point.x, 5500.0f);
  EXPECT_FLOAT_EQ(toCell.point.z, 6500.0f);
  EXPECT_EQ(toCell.targetArmy, 250);
  EXPECT_EQ(one.entries[one.active[1]].targetArmy, 9);
  ASSERT_EQ(sim->sideRequests[0].activeCount, 1);
  EXPECT_EQ(sim->sideRequests[0].entries[sim->sideRequests[0].active[0]].targetBase, 3);

  // A stratagem outside 0..127 asks for none; a target army or base out of
  // range names none.
  struct StratagemCase {
    int32_t stratagem;
    int32_t mode;
    int32_t stored;
  };
  for (const StratagemCase& c : {StratagemCase{127, 1, 127}, StratagemCase{128, 1, -1}, StratagemCase{-5, 2, -1},
                                 StratagemCase{70000, 2, -1}}) {
    SideRequestRecord& zero = sim->sideRequests[0];
    const int32_t before = zero.activeCount;
    RunArmy(system_, {1380, 0, c.stratagem, 250, 24, 0, 0, c.mode});
    ASSERT_EQ(zero.activeCount, before + 1) << c.stratagem;
    const SideRequestEntry& added = zero.entries[zero.active[before]];
    EXPECT_EQ(added.stratagem, c.stored) << c.stratagem;
    EXPECT_EQ(added.targetArmy, 250) << c.stratagem;
    EXPECT_EQ(added.targetBase, kBattleNoBase) << c.stratagem;
  }
  FreeSimBlock();
}

}  // namespace

namespace {

TEST_F(ArmyCommandTest, SideValueAreaBytesRouteZonesAndTheArmyTable) {
  PutArmies(data_.get());

  // 640: the side's value word, at most 48; below 0 reads as none.
  for (const auto& [value, stored] : std::vector<std::pair<int32_t, int32_t>>{{100, 48}, {7, 7}, {-5, -1}}) {
    RunArmy(system_, {640, 1, value});
    EXPECT_EQ(data_->sides[1].commanderArmy, stored) << value;
  }
  RunArmy(system_, {640, 2, 9});
  EXPECT_EQ(data_->sides[0].commanderArmy, -1) << "no side 2";

  // 1160: area entry op1's byte of side op2 clamped 0..3; not for an unused
  // entry, the side's home area or a side or entry out of range.
  data_->areas[5].code = 12;
  data_->areas[6].code = 0x80;
  data_->sides[0].homeArea = 7;
  data_->areas[7].code = 13;
  RunArmy(system_, {1160, 5, 1, 9});
  RunArmy(system_, {1160, 5, 0, -4});
  RunArmy(system_, {1160, 6, 0, 2});
  RunArmy(system_, {1160, 7, 0, 2});
  RunArmy(system_, {1160, 7, 1, 2});
  RunArmy(system_, {1160, 24, 0, 2});
  RunArmy(system_, {1160, 5, 2, 2});
  EXPECT_EQ(data_->areas[5].bytes[0], 0);
  EXPECT_EQ(data_->areas[5].bytes[1], 3);
  EXPECT_EQ(data_->areas[6].bytes[0], 0);
  EXPECT_EQ(data_->areas[7].bytes[0], 0);
  EXPECT_EQ(data_->areas[7].bytes[1], 2);

  // 1460: the army's word of the map record's table (armies 0..119).
  RunArmy(system_, {1460, 3, 0, 1});
  RunArmy(system_, {1460, 3, 1, 1});
  RunArmy(system_, {1460, 3, 0, 0});
  RunArmy(system_, {1460, 3, 2, 1});
  RunArmy(system_, {1460, 120, 1, 1});  // player 0's army
  RunArmy(system_, {1460, 130, 1, 1});  // none
  EXPECT_EQ(data_->map.armyFlags[3], 0x200u);
  EXPECT_EQ(data_->map.armyFlags[0], 0x200u);

  // 380: the fourth officer bit set (muted situation voices) at the army's
  // master row, for an officer's army (id 0..2102) that is not fixed.
  data_->armies[3].officer = 100;
  data_->armies[3].masterRow = 700;
  data_->armies[4].officer = 2103;
  data_->armies[4].masterRow = 701;
  data_->armies[5].officer = 5;
  data_->armies[5].masterRow = 702;
  data_->armies[5].flagsB = 0x100;
  for (int32_t army : {3, 4, 5}) RunArmy(system_, {380, army, 1});
  EXPECT_TRUE(TestEventOfficerBit(3, 700));
  EXPECT_FALSE(TestEventOfficerBit(3, 701));
  EXPECT_FALSE(TestEventOfficerBit(3, 702));
  EXPECT_FALSE(TestEventOfficerBit(0, 700)) << "only the fourth set";
  RunArmy(system_, {380, 3, 0x100});  // low byte 0: off
  EXPECT_FALSE(TestEventOfficerBit(3, 700));
}

TEST_F(ArmyCommandTest, ARouteZoneTakesItsModeAndItsNodesTheLevelPair) {
  // Nodes 10 and 11 in zone 2, node 12 in zone 2 but closed, node 13 in
  // zone 1.
  for (int32_t n : {10, 11, 12, 13}) {
    data_->routeNodes[n].zone = n == 13 ? 1 : 2;
    data_->routeNodes[n].state = n == 12 ? 6 : 0;
    data_->routeNodes[n].attrition[0] = data_->routeNodes[n].attrition[1] = 9;
  }
  struct Case {
    int32_t mode;
    uint8_t bits;
    int32_t value;
    uint8_t pair[2];
  };
  const Case cases[] = {
      {0, 0x0, 3, {3, 3}}, {1, 0x1, 1, {1, 3}}, {2, 0x2, 1, {3, 1}},
      {3, 0x0, 1, {3, 3}}, {4, 0x3, 1, {1, 1}}, {9, 0x3, 1, {3, 3}},  // another mode keeps the bits
  };
  for (const Case& c : cases) {
    RunArmy(system_, {730, 2, c.mode, 1, 1});
    const RouteZoneList& zone = data_->routeZones[2];
    EXPECT_EQ(zone.nodeFlag & 0x3, c.bits) << c.mode;
    EXPECT_EQ(zone.value, c.value) << c.mode;
    EXPECT_EQ(zone.active, 1) << c.mode;
    for (int32_t n : {10, 11}) {
      EXPECT_EQ(data_->routeNodes[n].attrition[0], c.pair[0]) << c.mode << " node " << n;
      EXPECT_EQ(data_->routeNodes[n].attrition[1], c.pair[1]) << c.mode << " node " << n;
    }
    EXPECT_EQ(data_->routeNodes[12].attrition[0], 9) << "a closed node keeps its pair";
    EXPECT_EQ(data_->routeNodes[13].attrition[0], 9) << "another zone's node keeps its pair";
  }
  RunArmy(system_, {730, 2, 1, 0, 0});
  EXPECT_EQ(data_->routeZones[2].active, 0) << "the value word";

  // Levels outside 0..3 read as none and a value word other than 1 as 0, so
  // that the saved zone and nodes are taken back on resume.
  struct Stored {
    int32_t value, zoneValue;
    uint8_t level, active;
  };
  for (const Stored& c : {Stored{7, 2, 3, 0}, Stored{-1, 1, 3, 1}, Stored{2, 255, 2, 0}, Stored{0, 1, 0, 1}}) {
    RunArmy(system_, {730, 2, 4, c.value, c.zoneValue});
    const RouteZoneList& zone = data_->routeZones[2];
    EXPECT_EQ(zone.value, c.level) << c.value;
    EXPECT_EQ(zone.active, c.active) << c.zoneValue;
    EXPECT_EQ(data_->routeNodes[10].attrition[0], c.level) << c.value;
    EXPECT_EQ(data_->routeNodes[10].attrition[1], c.level) << c.value;
    uint8_t zoneEntry[kRouteZoneEntryBytes] = {};
    uint8_t nodeEntry[kRouteNodeEntryBytes] = {};
    ASSERT_TRUE(WriteRouteZoneEntry(zoneEntry, zone));
    ASSERT_TRUE(WriteRouteNodeEntry(nodeEntry, data_->routeNodes[10]));
    RouteZoneList readZone{};
    BattleRouteNodeRecord readNode = data_->routeNodes[10];
    EXPECT_TRUE(ReadRouteZoneEntry(zoneEntry, &readZone)) << c.value << " " << c.zoneValue;
    EXPECT_TRUE(ReadRouteNodeEntry(nodeEntry, &readNode)) << c.value;
  }
  RunArmy(system_, {730, 5, 1, 0, 1});
  RunArmy(system_, {730, -1, 1, 0, 1});
  EXPECT_EQ(data_->routeZones[4].active, 0);
  EXPECT_EQ(data_->routeZones[0].active, 0);
}

TEST_F(ArmyCommandTest, LeaderLevelAndRevivedMembers) {
  static std::vector<std::string> levels;
  levels.clear();
  services_->playerUnit = [](int32_t p) { return p == 1 ? int32_t{9} : int32_t{150}; };
  services_->setPlayerLevel = [](int32_t p, int32_t level) {
    levels.push_back(std::to_string(p) + ":" + std::to_string(level));
  };
  PutArmies(data_.get());
  for (int32_t a : {3, 4}) {
    data_->armies[a].groupList[0] = a * 10;
    data_->armies[a].groupCount = 1;
    data_->armies[a].groupPosition = 0;
  }
  data_->groups[30].unit = 9;   // player 1's unit
  data_->groups[40].unit = 12;  // no player's

  // 590: the level capped at 3 for a player's leader; an army out of play
  // (bits 0..2) or a leader that is no player's sets no player's level.
  RunArmy(system_, {590, 3, 7});
  RunArmy(system_, {590, 3, 2});
  RunArmy(system_, {590, 4, 2});
  data_->armies[3].flags = 0x4;
  RunArmy(system_, {590, 3, 1});
  EXPECT_EQ(levels, (std::vector<std::string>{"1:3", "1:2"}));

  // 1060: the army's voice words, each only from a voice 0..61.
  EXPECT_EQ(data_->armies[4].lineWords[0], kArmyNoLineVoice);
  RunArmy(system_, {1060, 4, 12, 62});
  RunArmy(system_, {1060, 4, -1, 61});
  RunArmy(system_, {1060, 130, 1, 1});  // no army
  EXPECT_EQ(data_->armies[4].lineWords[0], 12);
  EXPECT_EQ(data_->armies[4].lineWords[1], 61);

  // 50006 with revive: the absent slots of a four-slot group come back as
  // reserve soldiers, each with a third of the pool's maximum.
  constexpr uint32_t kArenaBytes = 4u << 20;
  alignas(16) static uint8_t arena[kArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  ASSERT_TRUE(AllocateItemTable());
  for (int32_t item : {5, 6, 7}) {
    ItemRecord* row = GetItemRecord(GetItemTable(), item);
    row->index = item;
    row->effectKind = item == 5 ? 0 : (item == 6 ? 3 : 2);
  }
  BattleGroupRecord& group = data_->groups[40];
  const auto reset = [&] {
    group.unit = kBattleNoUnit;
    group.flags = 0;
    group.size = 4;
    group.occupiedMask = 0x5;  // slots 0 and 2
    group.boundMask = 0xF;
    group.strength = 100;
    group.strengthMax = 900;
    group.unitCount = 2;
    group.reserveCount = 28;
  };
  reset();
  RunArmy(system_, {50006, 4, 5, 1});
  EXPECT_EQ(group.occupiedMask, 0xFu);
  EXPECT_EQ(group.boundMask, 0x5u);
  EXPECT_EQ(group.strength, 700);
  EXPECT_EQ(group.unitCount, 4);
  EXPECT_EQ(group.reserveCount, 29);
  reset();
  group.strength = 800;
  RunArmy(system_, {50006, 4, 6, 1});
  EXPECT_EQ(group.strength, 900) << "capped at the maximum";
  // A group with a leader takes the item through its leader and then its
  // members back all the same.
  reset();
  group.unit = 12;
  RunArmy(system_, {50006, 4, 5, 1});
  EXPECT_EQ(group.occupiedMask, 0xFu);
  EXPECT_EQ(group.strength, 700);
  struct Unchanged {
    const char* name;
    EventWords command;
    uint8_t flags;
  };
  const Unchanged unchanged[] = {
      {"no revive", {50006, 4, 5, 0}, 0},
      {"an item of another kind", {50006, 4, 7, 1}, 0},
      {"550 brings nobody back", {550, 4, 5}, 0},
      {"an empty group", {50006, 4, 5, 1}, 0x4},
  };
  for (const Unchanged& c : unchanged) {
    reset();
    group.flags = c.flags;
    RunArmy(system_, c.command);
    EXPECT_EQ(group.occupiedMask, 0x5u) << c.name;
    EXPECT_EQ(group.strength, 100) << c.name;
  }
  // A group of one slot takes the whole maximum rather than dividing by 0.
  reset();
  group.size = 1;
  group.occupiedMask = 0;
  RunArmy(system_, {50006, 4, 5, 1});
  EXPECT_EQ(group.occupiedMask, 0x1u);
  EXPECT_EQ(group.strength, 900);
  EXPECT_EQ(group.unitCount, 1);
  ReleaseItemTable();
}

// 590 on a computer leader: its runtime record's sub-state byte is 30 for a
// level and 0 without; a player's leader, an army out of play or without a
// side, and a group without a leader leave it.
TEST_F(ArmyCommandTest, TheLeaderLevelOfAComputerLeaderIsItsSubState) {
  constexpr uint32_t kSimArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kSimArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kSimArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  static int32_t playerLevels;
  playerLevels = 0;
  services_->playerUnit = [](int32_t p) { return p == 0 ? int32_t{20} : int32_t{150}; };
  services_->setPlayerLevel = [](int32_t, int32_t) { ++playerLevels; };
  struct Case {
    const char* name;
    int32_t side;
    uint32_t flags;
    int32_t leader;  // the current group's leading unit
    int32_t level;
    int32_t subState;  // from 7
    int32_t playerLevelsSet;
  };
  const Case cases[] = {
      {"level 2", 0, 0, 12, 2, 30, 0},
      {"level 7 is 3", 1, 0, 12, 7, 30, 0},
      {"level 0", 0, 0, 12, 0, 0, 0},
      {"level -1 is not 0", 0, 0, 12, -1, 30, 0},
      {"out of play", 0, 0x4, 12, 2, 7, 0},
      {"no side", 2, 0, 12, 2, 7, 0},
      {"no leader", 0, 0, kBattleNoUnit, 2, 7, 0},
      {"a player's leader", 0, 0, 20, 2, 7, 1},
  };
  for (const Case& c : cases) {
    playerLevels = 0;
    BattleArmyRecord& army = data_->armies[6];
    army.side = c.side;
    army.flags = c.flags;
    army.groupList[0] = 60;
    army.groupCount = 1;
    army.groupPosition = 0;
    data_->groups[60].unit = c.leader;
    for (int32_t unit : {12, 20}) GetUnitRuntimeRecord(unit)->kindScratch = 7;
    RunArmy(system_, {590, 6, c.level});
    const int32_t watched = c.leader == kBattleNoUnit ? 12 : c.leader;
    EXPECT_EQ(GetUnitRuntimeRecord(watched)->kindScratch, c.subState) << c.name;
    EXPECT_EQ(playerLevels, c.playerLevelsSet) << c.name;
  }
  FreeSimBlock();
}

// 1250: a player without a mount whose lock allows one gets the mount of
// an animal row at the cell's centre, in its own slot, facing a random
// direction folded into (-180, 180] degrees; its mount record then belongs
// to the player's unit, may take an owner and is stepped with the others.
TEST_F(ArmyCommandTest, AGivenMountIsSpawnedInThePlayersSlotAndOwnedByItsUnit) {
  constexpr uint32_t kSimArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kSimArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kSimArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  InitSimBlock();
  ASSERT_TRUE(AllocateAnimalTable());
  // The players' units 20..22 are officers'.
  ASSERT_TRUE(AllocateCharacterTable());
  for (int32_t u = 20; u <= 22; ++u) {
    GetCharacterRecord(GetCharacterTable(), 300 + u)->officer = 100;
    data_->units[u].masterRow = 300 + u;
  }
  AnimalRecord* row = GetAnimalRecord(GetAnimalTable(), 12);
  row->person = 40;
  row->index = 12;
  row->flags = 0x1;
  static int32_t mounts[3];
  static uint32_t flagWords[3];
  static std::vector<std::string> spawned;
  static bool spawnWorks;
  services_->playerCount = [] { return int32_t{3}; };
  services_->playerUnit = [](int32_t p) { return p == 0 ? int32_t{20} : p == 1 ? int32_t{21} : int32_t{22}; };
  services_->playerMount = [](int32_t p) { return mounts[p]; };
  services_->playerFlagWord = [](int32_t p) { return flagWords[p]; };
  services_->spawnMountActor = [](int32_t actor, int32_t type, float heading, const float* p) {
    spawned.push_back(ArmyCallArgs({float(actor), float(type), heading * 1000.0f, p[0], p[1], p[2]}));
    return spawnWorks;
  };
  // The heading the shared generator gives from a seed, as the command
  // folds it.
  const auto headingFrom = [](uint32_t seed) {
    SetRandomSeed(seed);
    int32_t degrees = static_cast<int32_t>(RandomInt(360));
    if (degrees > 180) degrees -= 360;
    return static_cast<float>(degrees) * 0.017453292f * 1000.0f;
  };
  struct Case {
    const char* name;
    EventWords command;
    int32_t mount;
    uint32_t flagWord;
    uint8_t rowFlags;
    int32_t rowIndex;
    bool spawns;
    int32_t slot;
  };
  const Case cases[] = {
      {"player 0", {1250, 0, 3, 4, 12}, 150, 0x2, 0x1, 12, true, 150},
      {"player 1", {1250, 1, 3, 4, 12}, 200, 0x2, 0x1, 12, true, 152},
      {"a mount already", {1250, 0, 3, 4, 12}, 5, 0x2, 0x1, 12, false, 0},
      {"not allowed", {1250, 0, 3, 4, 12}, 150, 0x0, 0x1, 12, false, 0},
      {"row not usable", {1250, 0, 3, 4, 12}, 150, 0x2, 0x0, 12, false, 0},
      {"row index outside", {1250, 0, 3, 4, 12}, 150, 0x2, 0x1, 280, false, 0},
      {"type outside", {1250, 0, 3, 4, 280}, 150, 0x2, 0x1, 12, false, 0},
      {"player outside", {1250, 3, 3, 4, 12}, 150, 0x2, 0x1, 12, false, 0},
      {"no free mount slot", {1250, 2, 3, 4, 12}, 150, 0x2, 0x1, 12, false, 0},
  };
  for (const Case& c : cases) {
    const int32_t p = std::clamp(c.command[1], 0, 2);
    mounts[p] = c.mount;
    flagWords[p] = c.flagWord;
    row->flags = c.rowFlags;
    row->index = c.rowIndex;
    spawned.clear();
    spawnWorks = true;
    for (MountRecord& m : GetBattleSimBlock()->mounts) InitMountRecord(m.mount, &m);
    const float heading = headingFrom(77);
    SetRandomSeed(77);
    RunArmy(system_, c.command);
    if (!c.spawns) {
      EXPECT_TRUE(spawned.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(spawned.size(), 1u) << c.name;
    EXPECT_EQ(spawned[0], ArmyCallArgs({float(c.slot), 12.0f, heading, 3500.0f, 30001.0f, 4500.0f})) << c.name;
    const MountRecord& m = GetBattleSimBlock()->mounts[c.slot - 150];
    EXPECT_EQ(m.ownerUnit, 20 + p) << c.name;
    EXPECT_EQ(m.mountType, 12) << c.name;
    EXPECT_EQ(GetUnitRuntimeRecord(20 + p)->mount, c.slot - 150) << c.name;
    EXPECT_NE(m.flags & kMountMayTakeOwner, 0u) << c.name;
    const SimList& listed = GetBattleSimBlock()->mountList;
    EXPECT_NE(std::find(listed.elements, listed.elements + listed.Size(), c.slot - 150),
              listed.elements + listed.Size())
        << c.name;
  }
  // A spawn that fails leaves the mount records alone.
  mounts[0] = 150;
  flagWords[0] = 0x2;
  row->flags = 0x1;
  row->index = 12;
  spawnWorks = false;
  GetBattleSimBlock()->mounts[0].ownerUnit = kBattleNoUnit;
  RunArmy(system_, {1250, 0, 3, 4, 12});
  EXPECT_EQ(GetBattleSimBlock()->mounts[0].ownerUnit, kBattleNoUnit);
  ReleaseCharacterTable();
  ReleaseAnimalTable();
  FreeSimBlock();
}

// Item kinds 1..3 start the leader's timer byte before their effect: 550
// unless the army is fixed, 50006 unless the leader is bound to an actor
// (whatever the army's flags); other kinds and a refused item leave it.
TEST_F(ArmyCommandTest, TimedItemsStartTheLeadersTimerByte) {
  constexpr uint32_t kSimArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kSimArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kSimArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  ASSERT_TRUE(AllocateItemTable());
  // Items 10..13 of kinds 0..3, 14 of kind 7.
  for (int32_t item = 10; item <= 14; ++item) {
    ItemRecord* row = GetItemRecord(GetItemTable(), item);
    row->index = item;
    row->effectKind = item == 14 ? 7 : item - 10;
  }
  PutArmies(data_.get());
  BattleArmyRecord& army = data_->armies[6];
  army.groupList[0] = 60;
  army.groupCount = 1;
  army.groupPosition = 0;
  data_->groups[60].unit = 12;
  data_->units[12].index = 12;
  constexpr uint32_t kFixed = 0x100;
  constexpr uint32_t kBound = kUnitRuntimeActive | kUnitRuntimeActorBound;
  struct Case {
    const char* name;
    EventWords command;
    uint32_t armyFlagsB;
    uint32_t leaderFlags;
    uint8_t groupFlags;
    uint8_t timer;  // from 7
  };
  const Case cases[] = {
      {"550 kind 1", {550, 6, 11}, 0, 0, 0, 30},
      {"550 kind 3", {550, 6, 13}, 0, kBound, 0, 30},
      {"550 fixed army", {550, 6, 12}, kFixed, 0, 0, 7},
      {"550 kind 0", {550, 6, 10}, 0, 0, 0, 7},
      {"550 kind 7", {550, 6, 14}, 0, 0, 0, 7},
      {"550 refused group", {550, 6, 11}, 0, 0, 0x2, 7},
      {"50006 fixed army", {50006, 6, 12, 0}, kFixed, 0, 0, 30},
      {"50006 bound leader", {50006, 6, 12, 0}, 0, kBound, 0, 7},
      {"50006 bound but inactive", {50006, 6, 11, 0}, 0, kUnitRuntimeActorBound, 0, 30},
  };
  for (const Case& c : cases) {
    army.flagsB = c.armyFlagsB;
    data_->groups[60].flags = c.groupFlags;
    UnitRuntimeRecord* leader = GetUnitRuntimeRecord(12);
    leader->flags = c.leaderFlags;
    leader->kindScratch = 7;
    RunArmy(system_, c.command);
    EXPECT_EQ(leader->kindScratch, c.timer) << c.name;
  }
  ReleaseItemTable();
  FreeSimBlock();
}

}  // namespace

namespace {

// Units and the armies' current groups standing on cells of areas 7, 8
// and 9.
class ClearGroundTest : public ArmyBattleFixture<ScriptedActorTest> {};

TEST_F(ClearGroundTest, AreaAndRectangleClearingsReleaseUnitsAndKnockOutLeaders) {
  services_->releaseUnit = [](int32_t unit) { g_armyCalls.push_back("release unit " + std::to_string(unit)); };
  services_->knockOutLeader = [](int32_t army) { g_armyCalls.push_back("knock out " + std::to_string(army)); };
  PutArmies(data_.get());
  // Cell (10, 20): second byte 7, first 9; cell (11, 20): second 8, first 9.
  data_->grid[20 * kBattleGridSide + 10].routeNodes[1] = 7;
  data_->grid[20 * kBattleGridSide + 10].routeNodes[0] = 9;
  data_->grid[20 * kBattleGridSide + 11].routeNodes[1] = 8;
  data_->grid[20 * kBattleGridSide + 11].routeNodes[0] = 9;
  // Unit 1 (side 0) and unit 2 (a player's) on cell (10, 20), unit 3
  // (side 1) on (11, 20), unit 4 on (10, 20) without a group.
  struct Placed {
    int32_t unit, group, side;
    uint8_t flags;
    float x;
  };
  for (const Placed& p : {Placed{1, 5, 0, 0, 10500.0f}, Placed{2, 5, 0, kUnitFlagPlayer, 10500.0f},
                          Placed{3, 6, 1, 0, 11500.0f}, Placed{4, kBattleNoGroup, 0, 0, 10500.0f}}) {
    data_->units[p.unit].group = p.group;
    data_->units[p.unit].side = p.side;
    data_->units[p.unit].flags = p.flags;
    Put(p.unit, 20, p.x, 20500.0f);
  }
  // Army 6 (active) and army 7 (held) with their current groups on cell
  // (10, 20); army 8 (side 1) on (11, 20).
  for (int32_t a : {6, 7, 8}) {
    data_->armies[a].groupList[0] = a * 10;
    data_->armies[a].groupCount = 1;
    data_->armies[a].groupPosition = 0;
    data_->groups[a * 10].position[0] = a == 8 ? 11500.0f : 10500.0f;
    data_->groups[a * 10].position[2] = 20500.0f;
  }
  data_->armies[7].flags = 0x1;
  data_->armies[8].side = 1;
  struct Case {
    const char* name;
    EventWords command;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"430 area 7", {430, 10, 20, 0}, {"release unit 1", "knock out 6"}},
      {"430 area 9 by the first byte", {430, 10, 20, 1}, {"release unit 1", "release unit 3", "knock out 6", "knock out 8"}},
      {"430 area 8", {430, 11, 20, 0}, {"release unit 3", "knock out 8"}},
      {"440 side 1", {440, 10, 20, 11, 20, 1}, {"release unit 3", "knock out 8"}},
      {"440 side 0, bounds inclusive", {440, 10, 20, 10, 20, 0}, {"release unit 1", "knock out 6"}},
      {"440 both sides", {440, 0, 0, 127, 127, 2}, {"release unit 1", "release unit 3", "knock out 6", "knock out 8"}},
      {"440 past the cells", {440, 12, 20, 20, 30, 2}, {}},
      {"440 no such side", {440, 0, 0, 127, 127, 3}, {}},
  };
  for (const Case& c : cases) {
    g_armyCalls.clear();
    RunArmy(system_, c.command);
    EXPECT_EQ(g_armyCalls, c.calls) << c.name;
  }
}

}  // namespace

namespace {

// The commands that read the armies' master rows in the character table.
using ArmyCommandRowTest = ArmyBattleFixture<CharacterTableFixture>;

TEST_F(ArmyCommandRowTest, AnEntrysOfficerIsReplacedAndWhileTheBattleBeginsTheArmyFollows) {
  static std::vector<std::string> swaps;
  swaps.clear();
  services_->swapOfficerResources = [](int32_t army, int32_t oldRow, int32_t newRow) {
    swaps.push_back(ArmyCallArgs({float(army), float(oldRow), float(newRow)}));
  };
  PutArmies(data_.get());
  // Rows 300 (officer 50), 301 (officer 700), 302 (officer 2300: no
  // person's id).
  GetCharacterRecord(GetCharacterTable(), 300)->officer = 50;
  GetCharacterRecord(GetCharacterTable(), 301)->officer = 700;
  GetCharacterRecord(GetCharacterTable(), 302)->officer = 2300;
  BattleOrderEntry& entry = data_->sideOrder.orders[3];
  const auto reset = [&](int32_t row) {
    entry.side = 0;
    *OrderEntryWordAt(&entry, kOrderWordFirstGroup) = row;
    *OrderEntryWordAt(&entry, kOrderWordOfficer) = 9;
    data_->armies[3].officer = 9;
    data_->armies[3].masterRow = row;
    data_->armies[3].groupList[0] = 30;
    data_->armies[3].groupCount = 1;
    data_->armies[3].groupPosition = 0;
    data_->groups[30].masterRow = row;
  };

  // Preparing (flag 8 clear): only the entry changes.
  reset(300);
  RunArmy(system_, {800, 3, 301});
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordFirstGroup), 301);
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordOfficer), 700);
  EXPECT_EQ(data_->armies[3].masterRow, 300);
  EXPECT_TRUE(swaps.empty());
  RunArmy(system_, {800, 3, 302});
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordOfficer), -1) << "an officer word from 2270 on is none";

  // Beginning: the army follows when its entry's row has a low officer.
  system_->script->flagWord |= kEventBeginRun;
  reset(300);
  RunArmy(system_, {800, 3, 301});
  EXPECT_EQ(data_->armies[3].officer, 700);
  EXPECT_EQ(data_->armies[3].masterRow, 301);
  EXPECT_EQ(data_->groups[30].masterRow, 301);
  EXPECT_EQ(swaps, std::vector<std::string>{"3,300,301"});
  swaps.clear();
  reset(301);  // officer 700 is not a low officer
  RunArmy(system_, {800, 3, 300});
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordFirstGroup), 301);
  EXPECT_EQ(data_->armies[3].masterRow, 301);
  struct Case {
    const char* name;
    EventWords command;
  };
  const Case unchanged[] = {
      {"the same row", {800, 3, 300}}, {"a row past the table", {800, 3, 2360}}, {"a negative row", {800, 3, -1}},
      {"no army", {800, 130, 301}},
  };
  for (const Case& c : unchanged) {
    reset(300);
    RunArmy(system_, c.command);
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordFirstGroup), 300) << c.name;
    EXPECT_EQ(data_->armies[3].masterRow, 300) << c.name;
  }
  entry.side = -1;  // not in use
  RunArmy(system_, {800, 3, 301});
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordFirstGroup), 300);
  EXPECT_TRUE(swaps.empty());
}

}  // namespace

namespace {

TEST_F(ArmyCommandTest, TheBoostSwitchEngagesTheArmyAndLocksItsGroups) {
  PutArmies(data_.get());
  constexpr uint32_t kArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  ASSERT_TRUE(AllocateCharacterTable());
  GetCharacterRecord(GetCharacterTable(), 400)->model = 200;  // exempt
  GetCharacterRecord(GetCharacterTable(), 401)->model = 205;
  // Army 3 (row 401) with groups 30 and 31 (empty); army 4 fixed; army 5
  // of an exempt model; army 6 with flag word 2 bit 1.
  for (int32_t a : {3, 4, 5, 6}) {
    data_->armies[a].masterRow = a == 5 ? 400 : 401;
    data_->armies[a].groupList[0] = a * 10;
    data_->armies[a].groupList[1] = a * 10 + 1;
    data_->armies[a].groupCount = 2;
  }
  data_->groups[31].flags = 0x4;
  data_->armies[4].flagsB = 0x100;
  data_->armies[6].flagsB = 0x2;
  GetGroupAiRecord(30)->combatLockCounter = 240;
  for (int32_t a : {3, 4, 5, 6}) RunArmy(system_, {560, a, 16, 1});
  EXPECT_EQ(GetGroupAiRecord(30)->flags & 0x2000u, 0x2000u);
  EXPECT_EQ(GetGroupAiRecord(30)->combatLockCounter, 255) << "at most 255";
  EXPECT_EQ(GetGroupAiRecord(31)->flags & 0x2000u, 0u) << "an empty group";
  EXPECT_EQ(GetArmyAiRecord(3)->flags & 0x8u, 0x8u);
  EXPECT_EQ(GetArmyAiRecord(3)->minuteCountdown, 60);
  EXPECT_EQ(data_->armies[3].flags & 0x200u, 0x200u);
  for (int32_t a : {4, 5, 6}) {
    EXPECT_EQ(GetGroupAiRecord(a * 10)->flags & 0x2000u, 0u) << a;
    EXPECT_EQ(GetArmyAiRecord(a)->minuteCountdown, 0) << a;
    EXPECT_EQ(data_->armies[a].flags & 0x200u, 0u) << a;
  }
  // Off does nothing.
  GetArmyAiRecord(3)->minuteCountdown = 0;
  RunArmy(system_, {560, 3, 16, 0});
  EXPECT_EQ(GetArmyAiRecord(3)->minuteCountdown, 0);
  EXPECT_EQ(data_->armies[3].flags & 0x200u, 0x200u);
  ReleaseCharacterTable();
  FreeSimBlock();
}

}  // namespace

namespace {

// Kinds 840 and 850 on the deployment entry: the behaviour pair (kind and
// formation) and the stance level.
TEST_F(ArmyCommandTest, TheDeploymentEntryTakesItsBehaviourPairAndStanceLevel) {
  PutArmies(data_.get());
  BattleOrderEntry& entry = data_->sideOrder.orders[3];
  struct Case {
    const char* name;
    EventWords command;
    int32_t kind, formation, stance;  // the entry's words after the command
  };
  // Each case starts from kind 9, formation 1, stance 2.
  const Case cases[] = {
      {"pair 0", {840, 3, 0}, 4, 0, 2},
      {"pair 1", {840, 3, 1}, 5, 1, 2},
      {"pair 2", {840, 3, 2}, 6, 2, 2},
      {"pair 3 changes nothing", {840, 3, 3}, 9, 1, 2},
      {"pair -1 changes nothing", {840, 3, -1}, 9, 1, 2},
      {"stance 3", {850, 3, 3}, 9, 1, 3},
      {"stance 9 is 4", {850, 3, 9}, 9, 1, 4},
      {"stance -3 is 0", {850, 3, -3}, 9, 1, 0},
      {"120 is the player's army (0), not 3", {850, 120, 4}, 9, 1, 2},
      {"121 names no army", {840, 121, 0}, 9, 1, 2},
  };
  for (const Case& c : cases) {
    entry.side = 0;
    *OrderEntryWordAt(&entry, kOrderWordBehaviourKind) = 9;
    *OrderEntryWordAt(&entry, kOrderWordFormation) = 1;
    *OrderEntryWordAt(&entry, kOrderWordStanceLevel) = 2;
    EXPECT_EQ(RunArmy(system_, c.command), 12) << c.name;
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordBehaviourKind), c.kind) << c.name;
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordFormation), c.formation) << c.name;
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordStanceLevel), c.stance) << c.name;
  }
  // An entry not in use keeps its words.
  entry.side = -1;
  RunArmy(system_, {850, 3, 0});
  RunArmy(system_, {840, 3, 0});
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordStanceLevel), 2);
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordBehaviourKind), 9);
}

// Kind 1350: army flag word 2 bit 0x8000000 for an army on the field that
// is not fixed and was deployed in mode 0.
TEST_F(ArmyCommandTest, TheModeGatedFlagOnlyForAnArmyDeployedInModeZero) {
  PutArmies(data_.get());
  BattleArmyRecord& army = data_->armies[3];
  struct Case {
    const char* name;
    int32_t side;
    uint32_t flagsB;
    int32_t mode;
    EventWords command;
    uint32_t expectedB;
  };
  const Case cases[] = {
      {"on", 0, 0x1, 0, {1350, 3, 1}, 0x8000001},
      {"off", 1, 0x8000001, 0, {1350, 3, 0}, 0x1},
      {"mode 1", 0, 0, 1, {1350, 3, 1}, 0},
      {"mode 2", 0, 0x8000000, 2, {1350, 3, 0}, 0x8000000},
      {"fixed", 0, 0x100, 0, {1350, 3, 1}, 0x100},
      {"off the field", 2, 0, 0, {1350, 3, 1}, 0},
      {"no army", 0, 0, 0, {1350, 200, 1}, 0},
  };
  for (const Case& c : cases) {
    army.side = c.side;
    army.flagsB = c.flagsB;
    army.modeWord = c.mode;
    RunArmy(system_, c.command);
    EXPECT_EQ(army.flagsB, c.expectedB) << c.name;
  }
}

// Kind 1230: an officer's army takes person op2 into its master row and
// its officer word (ApplyPersonToArmy after the row).
TEST_F(ArmyCommandRowTest, AnOfficersArmyTakesAPersonIntoItsMasterRow) {
  PutArmies(data_.get());
  CharacterRecord* officerRow = GetCharacterRecord(GetCharacterTable(), 300);
  CharacterRecord* soldierRow = GetCharacterRecord(GetCharacterTable(), 301);
  BattleArmyRecord& army = data_->armies[3];
  struct Case {
    const char* name;
    int32_t side, masterRow, mode;
    EventWords command;
    int32_t rowPerson, armyPerson, basePerson;  // afterwards
  };
  // Row 300 is officer 50's with person 40, row 301 a soldier's (no
  // officer) with person 41; the army's officer word starts 9.
  const Case cases[] = {
      {"officer's row", 0, 300, 0, {1230, 3, 1200}, 1200, 1200, 1200},
      {"person 2269", 1, 300, 0, {1230, 3, 2269}, 2269, 2269, 2269},
      {"person 2270", 0, 300, 0, {1230, 3, 2270}, 40, 9, -1},
      {"negative person", 0, 300, 0, {1230, 3, -1}, 40, 9, -1},
      {"a soldier's row", 0, 301, 0, {1230, 3, 1200}, 41, 9, -1},
      {"deployed in mode 1", 0, 300, 1, {1230, 3, 1200}, 40, 9, -1},
      {"deployed in mode 2", 0, 300, 2, {1230, 3, 1200}, 1200, 1200, 1200},
      {"off the field", 2, 300, 0, {1230, 3, 1200}, 40, 9, -1},
      {"no master row", 0, -1, 0, {1230, 3, 1200}, 40, 9, -1},
  };
  for (const Case& c : cases) {
    officerRow->officer = 50;
    officerRow->person = 40;
    soldierRow->officer = -1;
    soldierRow->person = 41;
    army.side = c.side;
    army.masterRow = c.masterRow;
    army.modeWord = c.mode;
    army.officer = 9;
    army.basePerson = -1;
    RunArmy(system_, c.command);
    const CharacterRecord* row = c.masterRow == 301 ? soldierRow : officerRow;
    EXPECT_EQ(row->person, c.rowPerson) << c.name;
    EXPECT_EQ(army.officer, c.armyPerson) << c.name;
    EXPECT_EQ(army.basePerson, c.basePerson) << c.name;
  }
  // The row takes the person before the army does, so the army's kept
  // person is the first one the script gave; a second change keeps it.
  army.side = 0;
  army.masterRow = 300;
  army.modeWord = 0;
  army.basePerson = -1;
  officerRow->person = 40;
  RunArmy(system_, {1230, 3, 1200});
  RunArmy(system_, {1230, 3, 1300});
  EXPECT_EQ(officerRow->person, 1300);
  EXPECT_EQ(army.officer, 1300);
  EXPECT_EQ(army.basePerson, 1200);
  // A kept person that is no person (2270 or more) is taken again.
  army.basePerson = 2270;
  RunArmy(system_, {1230, 3, 1400});
  EXPECT_EQ(army.basePerson, 1400);
}

// Kind 1110: the marker byte of the master row of an army on the field
// that is not fixed, 1 for any operand other than 0.
TEST_F(ArmyCommandRowTest, TheOfficerRowsMarkerForAnArmyOnTheField) {
  PutArmies(data_.get());
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 300);
  BattleArmyRecord& army = data_->armies[3];
  // Each case: the army's side and master row, its second flags, the
  // row's marker before and after, and the command.
  struct Case {
    const char* name;
    int32_t side, masterRow;
    uint32_t flagsB;
    uint8_t before, after;
    EventWords command;
  };
  const Case cases[] = {
      {"on", 0, 300, 0, 0, 1, {1110, 3, 1}},
      {"on by a high byte", 1, 300, 0, 0, 1, {1110, 3, 0x100}},
      {"off", 0, 300, 0, 1, 0, {1110, 3, 0}},
      {"fixed", 0, 300, 0x100, 0, 0, {1110, 3, 1}},
      {"off the field", 2, 300, 0, 1, 1, {1110, 3, 0}},
      {"121 names no army", 0, 300, 0, 0, 0, {1110, 121, 1}},
      {"no master row", 0, -1, 0, 0, 0, {1110, 3, 1}},
  };
  for (const Case& c : cases) {
    army.side = c.side;
    army.flagsB = c.flagsB;
    army.masterRow = c.masterRow;
    row->marker = c.before;
    EXPECT_EQ(RunArmy(system_, c.command), 12) << c.name;
    EXPECT_EQ(row->marker, c.after) << c.name;
  }
}

}  // namespace

namespace {

// Kind 4040: the formation word of an officer's army, or of an army whose
// master row has the formation flag, and its leader's, unless the army is
// out, held or in reserve.
TEST_F(ArmyCommandRowTest, TheFormationWordForAnOfficersOrAFlaggedArmyAndItsLeader) {
  PutArmies(data_.get());
  // Row 300 an officer's, row 301 a soldier's with the flag (0x40 of the
  // high flag byte), row 302 a soldier's without it.
  GetCharacterRecord(GetCharacterTable(), 300)->officer = 50;
  GetCharacterRecord(GetCharacterTable(), 301)->officer = -1;
  GetCharacterRecord(GetCharacterTable(), 301)->flags = 0x40u << 24;
  GetCharacterRecord(GetCharacterTable(), 302)->officer = -1;
  BattleArmyRecord& army = data_->armies[3];
  army.groupList[0] = 30;
  army.groupCount = 1;
  army.groupPosition = 0;
  data_->groups[30].unit = 9;
  data_->units[9].index = 9;
  data_->units[9].group = 30;
  struct Case {
    const char* name;
    int32_t masterRow;
    uint32_t flags;
    EventWords command;
    int32_t armyFormation, unitFormation;  // afterwards, from 1 and 1
  };
  const Case cases[] = {
      {"officer's army", 300, 0, {4040, 3, 2}, 2, 2},
      {"flagged row", 301, 0, {4040, 3, 0}, 0, 0},
      {"row without officer or flag", 302, 0, {4040, 3, 2}, 1, 1},
      {"no master row", -1, 0, {4040, 3, 2}, 1, 1},
      {"held: the leader keeps its own", 300, 0x1, {4040, 3, 2}, 2, 1},
      {"reserve", 300, 0x4, {4040, 3, 0}, 0, 1},
      {"formation 3 does nothing", 300, 0, {4040, 3, 3}, 1, 1},
      {"formation -1 does nothing", 300, 0, {4040, 3, -1}, 1, 1},
  };
  for (const Case& c : cases) {
    army.masterRow = c.masterRow;
    army.flags = c.flags;
    army.formation = 1;
    data_->units[9].formation = 1;
    RunArmy(system_, c.command);
    EXPECT_EQ(army.formation, c.armyFormation) << c.name;
    EXPECT_EQ(data_->units[9].formation, c.unitFormation) << c.name;
  }
}

// 4040 and 380 ask no side of the army (unlike most army commands): an
// officer's army off the field (side 2, or -1) takes the formation word,
// and its master row the muted-voice bit.
TEST_F(ArmyCommandRowTest, TheFormationWordAndTheMutedVoiceBitNeedNoSide) {
  PutArmies(data_.get());
  GetCharacterRecord(GetCharacterTable(), 300)->officer = 50;
  BattleArmyRecord& army = data_->armies[3];
  army.masterRow = 300;
  army.officer = 50;
  for (int32_t side : {2, -1}) {
    army.side = side;
    army.formation = 1;
    RunArmy(system_, {4040, 3, 2});
    EXPECT_EQ(army.formation, 2) << side;
    RunArmy(system_, {380, 3, 1});
    EXPECT_TRUE(TestEventOfficerBit(3, 300)) << side;
    RunArmy(system_, {380, 3, 0});
    EXPECT_FALSE(TestEventOfficerBit(3, 300)) << side;
  }
  // Out of play for the script (flags 2 0x100): 380 leaves the bit.
  army.flagsB = 0x100;
  RunArmy(system_, {380, 3, 1});
  EXPECT_FALSE(TestEventOfficerBit(3, 300));
}

}  // namespace
