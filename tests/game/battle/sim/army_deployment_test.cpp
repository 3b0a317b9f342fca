// Armies put into play from templates: their groups from the free-group
// ring in formation around the place, the capacity check, orders, recalls,
// reinforcements from the army pool, the bases' garrisons, and armies
// moved afterwards with their groups.

#include "game/battle/sim/army_deployment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_side_change.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/data/state/character_record.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// The AI flags the special officer's army takes: 0x200, no engagement of
// its own (0x80) and holding its post (0x1000).
constexpr uint32_t kAiSpecialFlagsForTest = 0x1280u;

// Soldier types of the fixture: type 4 has 5 members of strength 80, type
// 6 none.
constexpr int32_t kFiveType = 4;
// SetUp writes no words for this type. It has no members only because SetUp first clears the whole
// group type table.
constexpr int32_t kEmptyType = 6;
constexpr int32_t kFieldNode = 3;
// Cells are 1000 units wide, so 10500 is the middle of cell 10. That is inside the open field,
// which runs from 5000 up to 15000 on both axes.
constexpr float kPlaceX = 10500.0f;
constexpr float kPlaceZ = 10500.0f;

// These are globals because the service hooks that fill them are lambdas without captures and
// cannot reach the fixture. SetUp empties both, so a test sees only its own releases.
std::vector<int32_t> g_releasedUnits;
std::vector<std::pair<int32_t, int32_t>> g_releasedArmies;

// Each test gets a heap, a simulation block, full group and army rings and a ten by ten cell
// field. The release hooks only write down their calls, so a "released" army keeps its groups
// unless the test or the code under test gives them back. Tests that deploy the same army again
// and again therefore reset the free-group ring between passes.
class ArmyDeploymentTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(DeploymentArena(), kArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    // The mode flags are global and some tests store their own. The exchange saves the old word
    // and clears it in one step, and TearDown puts it back.
    savedA_ = GetGameModeState()->flagsA.exchange(0);
    std::memset(GetBattleTables().groupTypes, 0, sizeof GetBattleTables().groupTypes);
    // The level word is the number of members. With 5 here a group comes out with size 5, a
    // reserve of 4 and the occupied mask 0x1F, and the 80 below becomes its strength.
    GetBattleTables().groupTypes[kFiveType].words[kGroupTypeLevel] = 5;
    GetBattleTables().groupTypes[kFiveType].words[kGroupTypeValueA] = 80;
    // A fresh ring hands out groups from 0 upwards. Several tests count on this and expect the
    // first army's groups to be 0, 1, 2 and so on.
    ResetFreeGroupRing(data_.get());
    ResetArmyPool(data_.get());
    // An open field of node 3: cells (5..14, 5..14).
    for (int32_t z = 5; z < 15; ++z) {
      // The field node goes in the cell's second place and the first stays empty, because on a
      // cell without a split only the second node counts.
      for (int32_t x = 5; x < 15; ++x) BattleRouteMap(data_.get()).Cell(x, z, kBattleNoRouteNode, kFieldNode);
    }
    g_releasedUnits.clear();
    g_releasedArmies.clear();
    services_->releaseUnit = [](int32_t unit) { g_releasedUnits.push_back(unit); };
    // The mode is kept with the army because callers differ: recalls and failed deployments
    // release in mode 0, the rebuilding of a base's defenders in mode 1.
    services_->releaseArmy = [](int32_t army, int32_t mode) { g_releasedArmies.emplace_back(army, mode); };
  }
  void TearDown() override {
    FreeSimBlock();
    std::memset(GetBattleTables().groupTypes, 0, sizeof GetBattleTables().groupTypes);
    GetGameModeState()->flagsA.store(savedA_);
  }

  // The arena is static because 16 MiB is too much for a stack frame. All tests share it, and
  // SetUp initialises the heap over it again each time.
  static uint8_t* DeploymentArena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // A template: side, AI level, hold flag, place (x, z), direction in
  // degrees, then (master row, soldier type) pairs.
  static BattleOrderEntry Template(int32_t side, int32_t level, int32_t hold, int32_t x, int32_t z, int32_t degrees,
                                   std::initializer_list<std::pair<int32_t, int32_t>> groups) {
    BattleOrderEntry entry{};
    // Every word starts at -1, which names no officer and ends the group list. The groups written
    // below are thus followed by an end mark, and a word the caller does not set reads as not
    // given.
    for (int32_t w = 0; w < kOrderEntryWords; ++w) *OrderEntryWordAt(&entry, w) = -1;
    entry.side = side;
    entry.level = level;
    entry.holdFlag = hold;
    *OrderEntryWordAt(&entry, kOrderWordKind) = 0;
    *OrderEntryWordAt(&entry, kOrderWordX) = x;
    *OrderEntryWordAt(&entry, kOrderWordZ) = z;
    *OrderEntryWordAt(&entry, kOrderWordDirection) = degrees;
    *OrderEntryWordAt(&entry, kOrderWordFormation) = 1;
    int32_t slot = 0;
    // Each group takes two words, row then type. Slot 1, for example, has its row at first group +
    // 2 and its type at first group + 3.
    for (const auto& [row, type] : groups) {
      *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 2 * slot) = row;
      *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 2 * slot + 1) = type;
      ++slot;
    }
    return entry;
  }
  // Side 0, AI level 3, at the middle of cell (10, 10) and facing 90 degrees. The reinforcement
  // and garrison tests use the same template and still expect side 1, because there the side comes
  // from the call and not from the template.
  static BattleOrderEntry FieldTemplate(int32_t groups = 2) {
    BattleOrderEntry entry =
        Template(0, 3, 0, 10500, 10500, 90, {{100, kFiveType}, {101, kFiveType}, {102, kFiveType}});
    // Writing -1 over a row ends the list at that slot. With 2 groups the word changed is first
    // group + 4, the row of slot 2; its type word stays but no longer matters.
    if (groups < 3) *OrderEntryWordAt(&entry, kOrderWordFirstGroup + 2 * groups) = -1;
    return entry;
  }
  // Formation kind 1: slot 1 stands 500 right and 200 behind; slot 2 far
  // off the field.
  void SetFormation() {
    // Offsets are stored in hundreds of units, with all the sideways values first and the forward
    // values kArmyGroupListCapacity words later. So 5 means 500 to the right and -2 means 200
    // back. Slot 2's 90 means 9000, which leaves the field from the usual place.
    data_->armyFormations[1][1] = 5;
    data_->armyFormations[1][kArmyGroupListCapacity + 1] = -2;
    data_->armyFormations[1][2] = 90;
  }
  // Orders that ask for nothing: no target army or base at either level, and both nodes with their
  // top bit set so that the points are not taken. Tests start from this and fill in just the parts
  // they are about.
  static BattleArmyOrderRecord NoOrders() {
    BattleArmyOrderRecord orders{};
    orders.targetArmies[0] = orders.targetArmies[1] = kBattleNoArmy;
    orders.targetBases[0] = orders.targetBases[1] = kBattleNoBase;
    orders.targetRecords[0] = orders.targetRecords[1] = 40;
    orders.nodes[0] = orders.nodes[1] = 0x80;
    return orders;
  }
  // Army `army` in play with one group of `units` bound units.
  int32_t FieldArmyWithUnits(int32_t army, std::initializer_list<int32_t> units) {
    // This is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value. A failed deployment is reported, but the lines below still run.
    EXPECT_TRUE(DeployArmyAt(army, 1, FieldTemplate(1), 1, nullptr));
    BattleGroupRecord& group = data_->groups[data_->armies[army].group];
    for (int32_t unit : units) {
      // Each unit takes the entry at the head of the group's free list. The head has to move on to
      // next[e] before the entry is used, or the next unit would get the same entry. The entry's
      // number then goes to the end of the index list, so members are listed in the order given.
      // Callers must not pass more units than the group has free entries.
      const int32_t e = group.freeHead;
      group.freeHead = group.next[e];
      group.entries[e].words[0] = unit;
      group.indexEntries[group.indexCount++] = e;
    }
    return data_->armies[army].group;
  }

  // What the production release does with an army's groups: each back to
  // the free-group ring, the list emptied.
  void DisbandGroupsForTest(int32_t army) {
    BattleArmyRecord& record = data_->armies[army];
    for (int32_t i = 0; i < record.groupCount; ++i) {
      // The record is set up afresh before its number goes into the ring, so whoever takes the
      // group next finds nothing of the old army in it.
      SetupBattleGroupRecord(&data_->groups[record.groupList[i]], record.groupList[i]);
      data_->freeGroups.Push(record.groupList[i]);
    }
    // The count is cleared only after the loop, which uses it as its bound. The lead group goes
    // too, so that the army no longer points at a group that is now free.
    record.groupCount = 0;
    record.group = kBattleNoGroup;
  }

  // gtest builds a new fixture object for every test, so the services and the battle data are
  // constructed again each time. They exist before SetUp runs and outlast TearDown, which is why
  // both may use them.
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
  ScopedBattleData data_;
  uint32_t savedA_ = 0;
};

// ---------------------------------------------------------------- deployment

TEST_F(ArmyDeploymentTest, AnArmyDeploysItsTemplatesGroupsInFormationAroundItsPlace) {
  // The formation has to be in the table before the deployment, because the groups' places are
  // worked out from it at that moment.
  SetFormation();
  const BattleOrderEntry entry = FieldTemplate(3);
  ASSERT_TRUE(DeployArmyAt(7, 0, entry, 1, nullptr));

  const BattleArmyRecord& army = data_->armies[7];
  EXPECT_EQ(army.side, 0);
  EXPECT_EQ(army.groupCount, 3);
  EXPECT_EQ(army.group, 0) << "groups come from the head of the free-group ring";
  EXPECT_EQ(data_->freeGroups.count, kBattleGroups - 3);
  EXPECT_EQ(army.masterRow, 100);
  EXPECT_EQ(army.formation, 1);
  EXPECT_NEAR(army.angle, 1.5707963f, 1e-6f);
  // Three groups of 5 members give 3 * 5 * 100 = 1500.
  EXPECT_EQ(army.strengthWords[1], 3 * 5 * 100) << "the soldiers of its groups times 100";

  struct Expected {
    float x, z;
    int32_t row;
  };
  // Slot 1's offset (500, -200) turned by 90 degrees is (-200, -500); slot
  // 2's place is off the field, so it stands at the army's point.
  const Expected expected[] = {
      {kPlaceX, kPlaceZ, 100}, {kPlaceX - 200.0f, kPlaceZ - 500.0f, 101}, {kPlaceX, kPlaceZ, 102}};
  // The ring was full and in order, so the group number equals the slot number, which lets one
  // index check both.
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int32_t g = army.groupList[i];
    const BattleGroupRecord& group = data_->groups[g];
    EXPECT_EQ(g, i);
    EXPECT_EQ(group.army, 7);
    EXPECT_EQ(group.slot, i);
    EXPECT_EQ(group.masterRow, expected[i].row);
    // The places come out of a rotation by sine and cosine, so they are compared with a small
    // tolerance instead of exactly.
    EXPECT_NEAR(group.position[0], expected[i].x, 0.01f);
    EXPECT_NEAR(group.position[2], expected[i].z, 0.01f);
    EXPECT_EQ(group.node, kFieldNode);
    EXPECT_EQ(group.weaponClass, kFiveType);
    EXPECT_EQ(group.size, 5);
    EXPECT_EQ(group.unitCount, 5);
    EXPECT_EQ(group.reserveCount, 4);
    EXPECT_EQ(group.occupiedMask, 0x1Fu) << "every member present";
    EXPECT_EQ(group.boundMask, 0u) << "none bound yet";
    EXPECT_EQ(group.strength, 80);
    EXPECT_EQ(group.strengthMax, 80);
    EXPECT_EQ(group.leaderFactor, 1000);
    EXPECT_EQ(group.cost, kUnlistedGroupCost);
    const GroupAiRecord* ai = GetGroupAiRecord(g);
    EXPECT_NE(ai->flags & kGroupAiActive, 0u);
    // This compares addresses: the group's AI record must point at the army's own AI record, not
    // at a copy with the same contents.
    EXPECT_EQ(ai->army, GetArmyAiRecord(7));
    EXPECT_EQ(ai->node, kFieldNode);
  }
  const ArmyAiRecord* ai = GetArmyAiRecord(7);
  EXPECT_NE(ai->flags & kArmyAiActive, 0u);
  EXPECT_EQ(ai->policy, 3) << "the template's AI level";
  EXPECT_EQ(ai->node, kFieldNode);
  EXPECT_EQ(ai->position.x, kPlaceX);
}

TEST_F(ArmyDeploymentTest, APlaceRecordAndTheArmysLossesShapeTheDeployment) {
  const int32_t place[2] = {6500, 7500};
  data_->armies[9].capPercent = 30;  // the deployment resets the record first
  // The template's place is (10500, 10500). The two whole numbers passed here replace it, and the
  // groups stand at (6500, 7500) instead.
  ASSERT_TRUE(DeployArmyAt(9, 1, FieldTemplate(1), 1, place));
  const BattleGroupRecord& group = data_->groups[data_->armies[9].group];
  EXPECT_EQ(group.position[0], 6500.0f);
  EXPECT_EQ(group.position[2], 7500.0f);
  EXPECT_EQ(group.leaderFactor, 1000) << "a deployed army starts without losses";

  // A lone group of an army that has lost 30 percent carries 700 per mille;
  // all of it lost leaves 1.
  struct LossCase {
    uint32_t percent;
    int32_t perMille;
  };
  // The factor is 1000 less ten for each percent lost, so 30 percent gives 700. At 100 percent
  // that would be 0 and at 250 it would be below 0; both are raised to 1, so the factor never
  // reaches zero.
  for (const LossCase& c : {LossCase{30, 700}, LossCase{100, 1}, LossCase{250, 1}}) {
    data_->armies[9].capPercent = c.percent;
    const float at[4] = {8500.0f, 0.0f, 8500.0f, 1.0f};
    // Group 50 is named by the caller and not taken from the ring. The point lies in cell (8, 8)
    // of the field, which is how the group gets its node.
    InitStandaloneGroup(2117, 9, 50, 0.25f, at);
    EXPECT_EQ(data_->groups[50].leaderFactor, c.perMille);
    EXPECT_EQ(data_->groups[50].node, kFieldNode);
    EXPECT_EQ(data_->groups[50].heading, 0.25f);
  }
}

TEST_F(ArmyDeploymentTest, ALeadingGroupFollowsTheTemplatesGroupsEmpty) {
  // The two halves of a deployment are called by hand here so that the last argument can ask for a
  // leading group. The army must be set up first, because the second call adds groups to the list
  // in its record.
  SetupArmyFromTemplate(0, 13, FieldTemplate(2), 0);
  CreateArmyGroups(kBattleNoRouteNode, 13, FieldTemplate(2), true);
  const BattleArmyRecord& army = data_->armies[13];
  // Two template groups and the leading group make three. The leading group takes the last slot,
  // 2, while the army's own group stays the first one in the list.
  ASSERT_EQ(army.groupCount, 3);
  EXPECT_NE(army.flagsB & kDeployArmyBLeadingGroup, 0u);
  EXPECT_EQ(army.group, army.groupList[0]);
  const BattleGroupRecord& lead = data_->groups[army.groupList[2]];
  EXPECT_EQ(lead.army, 13);
  EXPECT_EQ(lead.slot, 2);
  EXPECT_EQ(lead.size, 1);
  EXPECT_EQ(lead.unitCount, 0);
  EXPECT_EQ(lead.occupiedMask, 0u);
  EXPECT_EQ(lead.strengthMax, 0);
  EXPECT_EQ(lead.flags, kGroupLeaderless | kGroupEmpty);
  EXPECT_EQ(lead.node, kFieldNode);

  // The ring runs dry after the first group: nothing more is listed.
  data_->freeGroups.count = 1;
  // Only one group is left in the ring, and these two steps run without a capacity check before
  // them. Army 14 gets its first group and then stops: neither the second group nor the leading
  // group is listed, and the leading group flag stays clear.
  SetupArmyFromTemplate(0, 14, FieldTemplate(2), 0);
  CreateArmyGroups(kBattleNoRouteNode, 14, FieldTemplate(2), true);
  EXPECT_EQ(data_->armies[14].groupCount, 1);
  EXPECT_EQ(data_->armies[14].flagsB & kDeployArmyBLeadingGroup, 0u);
}

TEST_F(ArmyDeploymentTest, TheArmyTakesItsEntrysModeWordClampedToTwo) {
  struct ModeCase {
    int32_t word, mode;
  };
  // The range is 0 to 2 and is cut at both ends: 7 becomes 2 and -4 becomes 0. Setting up the army
  // is enough to see this, so no groups are created.
  for (const ModeCase& c : {ModeCase{1, 1}, ModeCase{2, 2}, ModeCase{7, 2}, ModeCase{-4, 0}}) {
    BattleOrderEntry entry = FieldTemplate(2);
    *OrderEntryWordAt(&entry, kOrderWordMode) = c.word;
    SetupArmyFromTemplate(0, 13, entry, 0);
    EXPECT_EQ(data_->armies[13].modeWord, c.mode) << c.word;
  }
}

TEST_F(ArmyDeploymentTest, OutOfRangeTemplateValuesAreClampedAndHeldArmiesStayOut) {
  // These are the side's own level words. They differ from every level in the cases below, so the
  // result shows whether a value came from the template or from the side.
  data_->sides[1].sideParamA = 7;
  data_->sides[1].sideParamB = 15;
  struct LevelCase {
    int32_t aiLevel;
    int32_t levelA, levelB;
    int32_t policy, wordA, wordB;
  };
  // The AI level is clamped to 0..9: 12 becomes 9 and -3 becomes 0. The two level words are not
  // clamped but replaced. In the second case 13 and -1 are out of range and give way to the side's
  // 7 and 15, while the third case shows that 12 and 20 are still accepted.
  const LevelCase cases[] = {{12, 5, 19, 9, 5, 19}, {-3, 13, -1, 0, 7, 15}, {9, 12, 20, 9, 12, 20}};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.aiLevel);
    BattleOrderEntry entry = Template(1, c.aiLevel, 1, 10500, 10500, 0, {{5000, 99}, {-7, kEmptyType}});
    *OrderEntryWordAt(&entry, kOrderWordLevelA) = c.levelA;
    *OrderEntryWordAt(&entry, kOrderWordLevelB) = c.levelB;
    *OrderEntryWordAt(&entry, kOrderWordFormation) = 7;
    *OrderEntryWordAt(&entry, kOrderWordOfficer) = 3000;
    // Each pass deploys army 11 again and the release hook does not hand its old groups back, so
    // the ring is filled anew.
    ResetFreeGroupRing(data_.get());
    ASSERT_TRUE(DeployArmyAt(11, 1, entry, 1, nullptr));
    const BattleArmyRecord& army = data_->armies[11];
    EXPECT_EQ(GetArmyAiRecord(11)->policy, c.policy);
    EXPECT_EQ(army.levelWords[0], c.wordA) << "out of range: the side's own";
    EXPECT_EQ(army.levelWords[1], c.wordB);
    EXPECT_EQ(army.formation, 2);
    EXPECT_EQ(army.officer, 2269) << "a named officer is kept within the ids";
    EXPECT_EQ(army.groupCount, 2) << "a negative row is a used slot: only -1 ends them";
    const BattleGroupRecord& first = data_->groups[army.groupList[0]];
    // Row 5000 and type 99 lie past their tables and are cut to the last entry. The second group's
    // row -7 is cut to 0 at the other end.
    EXPECT_EQ(first.masterRow, kLastMasterRow);
    EXPECT_EQ(first.weaponClass, kLastSoldierType);
    const BattleGroupRecord& second = data_->groups[army.groupList[1]];
    EXPECT_EQ(second.masterRow, 0);
    // A type without members: one slot, nobody in it, no reserve.
    EXPECT_EQ(second.size, 1);
    EXPECT_EQ(second.unitCount, 0);
    // The reserve is normally one less than the members, 4 for 5. With no members it stays at 0
    // and does not become -1.
    EXPECT_EQ(second.reserveCount, 0);
    EXPECT_EQ(second.occupiedMask, 0u);
    // The hold flag keeps the army and its groups out of play.
    EXPECT_NE(army.flags & kDeployArmyHeld, 0u);
    EXPECT_NE(second.flags & kGroupOut, 0);
    EXPECT_EQ(GetArmyAiRecord(11)->flags & kArmyAiActive, 0u);
  }
}

TEST_F(ArmyDeploymentTest, WithoutEnoughFreeGroupsNothingIsSetUpButAWithdrawnArmyIsReleased) {
  BattleGroupRing& ring = data_->freeGroups;
  ring.count = 2;
  data_->armies[30].flags = kDeployArmyWithdrawn;
  // Three groups are needed and two are free. The check comes before any group is taken, so the
  // ring still holds 2 and the army still has no side. The withdrawn army is released in mode 0
  // all the same, which shows that the release does not depend on the deployment succeeding.
  EXPECT_FALSE(DeployArmyFromTemplate(30, 0, FieldTemplate(3), NoOrders(), 1, 2, kFieldNode));
  EXPECT_EQ(data_->armies[30].side, kBattleNoSide);
  EXPECT_EQ(data_->armies[30].groupCount, 0);
  EXPECT_EQ(ring.count, 2);
  ASSERT_EQ(g_releasedArmies.size(), 1u);
  EXPECT_EQ(g_releasedArmies[0], std::make_pair(30, 0));

  // A disbanded army is not released again; two slots fit two groups.
  data_->armies[30].flags = kDeployArmyWithdrawn | kDeployArmyDisbanded;
  // Two free groups for two slots is just enough, and the ring ends at 0. The list of releases
  // still has the one entry from above.
  EXPECT_TRUE(DeployArmyFromTemplate(30, 0, FieldTemplate(2), NoOrders(), 1, 2, kFieldNode));
  EXPECT_EQ(g_releasedArmies.size(), 1u);
  EXPECT_EQ(ring.count, 0);
  EXPECT_EQ(ring.Pop(), kBattleNoGroup) << "an empty ring hands out no group";
}

TEST_F(ArmyDeploymentTest, OrdersGiveTheAiItsLevelKindTargetsAndPoints) {
  BattleArmyOrderRecord orders = NoOrders();
  orders.level = 6;
  orders.kind = 14;
  // First target: army, base and record all valid: the record wins. Second:
  // only an army and a base: the base wins.
  orders.targetArmies[0] = 40;
  orders.targetBases[0] = 3;
  orders.targetRecords[0] = 12;
  orders.targetArmies[1] = 41;
  orders.targetBases[1] = 4;
  orders.points[0][0] = 2000.0f;
  orders.points[1][0] = 3000.0f;
  orders.nodes[0] = 9;
  orders.nodes[1] = 0x85;  // top bit set: the second point is not taken
  // The orders win over the template: the AI level becomes 6, not the template's 3.
  ASSERT_TRUE(DeployArmyFromTemplate(31, 1, FieldTemplate(1), orders, 1, 2, 44));
  const ArmyAiRecord* ai = GetArmyAiRecord(31);
  EXPECT_EQ(ai->policy, 6);
  EXPECT_EQ(ai->order, 14);
  EXPECT_EQ(ai->policyBattleObject, 12);
  // Each level keeps a single target. The army and base that lost to the record are set back to
  // none and do not stay beside it.
  EXPECT_EQ(ai->policyTargetBase, kBattleNoBase);
  EXPECT_EQ(ai->policyTargetArmy, kBattleNoArmy);
  EXPECT_EQ(ai->orderTargetBase, 4);
  EXPECT_EQ(ai->orderTargetArmy, kBattleNoArmy);
  // Node 9 has its top bit clear, so the first point is taken along with its node. The second
  // point, at 3000, is dropped because its node is 0x85.
  EXPECT_EQ(ai->policyGoal.x, 2000.0f);
  EXPECT_EQ(ai->policyGoalNode, 9);
  EXPECT_EQ(ai->orderGoal.x, kPlaceX) << "an order point whose node has its top bit set stays at the army";
  // The given node is the lead group's when its place lies on it; here the
  // place lies on node 3, not 44, so the group keeps 44.
  EXPECT_EQ(data_->groups[data_->armies[31].group].node, 44);
}

TEST_F(ArmyDeploymentTest, ARecallDeploysTheArmyHeldAtThePointAndRaisesItsSidesValue) {
  // A recall is given just the army and a point. The template it deploys is the one in the side's
  // order table at the army's own number, so it has to be stored there first.
  data_->sideOrder.orders[5] = FieldTemplate(2);
  ASSERT_TRUE(DeployArmyAt(5, 0, data_->sideOrder.orders[5], 1, nullptr));
  // The template leaves its level words at -1, so a plain deployment would put the side's own
  // value here. Finding 4 again after the recall shows that the old word was carried over.
  data_->armies[5].levelWords[0] = 4;
  data_->sides[0].relationMask = 0x2;
  data_->sides[1].commanderArmy = 6;
  struct RecallCase {
    int32_t own, other, after;
  };
  // The gains are 40, 20, 9 and 10. In the first case 40 is a tenth of the 400 points between the
  // sides. The last case shows that a side already ahead of the other still gains.
  const RecallCase cases[] = {{100, 500, 140}, {400, 420, 420}, {990, 999, 999}, {300, 0, 310}};
  for (const RecallCase& c : cases) {
    SCOPED_TRACE(c.own);
    // The ratings are written on every pass because the recall changes the first one.
    data_->sides[0].rating = c.own;
    data_->sides[1].rating = c.other;
    g_releasedArmies.clear();
    const float point[4] = {7000.0f, 0.0f, 8000.0f, 1.0f};
    ASSERT_TRUE(RedeployArmyAt(5, point));
    EXPECT_EQ(data_->sides[0].rating, c.after);
    ASSERT_EQ(g_releasedArmies.size(), 1u);
    EXPECT_EQ(g_releasedArmies[0], std::make_pair(5, 0));
    const BattleArmyRecord& army = data_->armies[5];
    EXPECT_EQ(army.position[0], 7000.0f);
    EXPECT_EQ(army.position[2], 8000.0f);
    EXPECT_NE(army.flags & kDeployArmyHeld, 0u) << "a recalled army waits to be placed";
    EXPECT_NE(army.flags & kDeployArmyRecalled, 0u);
    EXPECT_NE(army.flagsB & 0x1u, 0u);
    EXPECT_EQ(army.levelWords[0], 4) << "its present level words are kept";
    // A recall sets AI level 1 and ignores the 3 in the template.
    EXPECT_EQ(GetArmyAiRecord(5)->policy, 1);
    EXPECT_EQ(GetArmyAiRecord(5)->position.x, 7000.0f);
  }
  // Not enough free groups for its slots plus one, or an army without an
  // order entry: no recall.
  data_->freeGroups.count = 2;
  EXPECT_FALSE(RedeployArmyAt(5, nullptr));
  EXPECT_FALSE(RedeployArmyAt(130, nullptr));
}

// Only -1 names no officer; any other value is an officer id, kept
// within the ids. With none named, the lead row's officer leads, unless
// the row names none within the ids.
TEST_F(ArmyDeploymentTest, TheNamedOfficerIsClampedAndOnlyNoneFallsBackToTheLeadRow) {
  ASSERT_TRUE(AllocateCharacterTable());
  struct OfficerCase {
    int32_t word;
    int16_t rowOfficer;
    int32_t officer;
  };
  const OfficerCase cases[] = {
      {-1, 812, 812}, {-1, 2300, -1}, {-1, -1, -1},
      {-5, 812, 0},   {3000, 812, 2269}, {2269, 812, 2269}, {40, 812, 40},
  };
  for (const OfficerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " row " << c.rowOfficer);
    // Row 100 is the first row of the field template and therefore the lead row. Its officer is
    // the one used when the template names none.
    GetCharacterRecord(GetCharacterTable(), 100)->officer = c.rowOfficer;
    BattleOrderEntry entry = FieldTemplate(2);
    *OrderEntryWordAt(&entry, kOrderWordOfficer) = c.word;
    // The officer is settled when the army is set up, so no groups are needed. Note the difference
    // between the sources: an id that is too high is cut to 2269 when the template names it, but
    // counts as no officer when it comes from the row, as 2300 does.
    SetupArmyFromTemplate(0, 13, entry, 0);
    EXPECT_EQ(data_->armies[13].officer, c.officer);
  }
  ReleaseCharacterTable();
}

// The battle's special officer: the lead row links to 2050. His computer
// army holds its post and never engages on its own; a resumed battle keeps
// the records it already has.
TEST_F(ArmyDeploymentTest, TheSpecialOfficersArmyCarriesHisMarks) {
  ASSERT_TRUE(AllocateCharacterTable());
  struct SpecialCase {
    const char* what;
    int16_t link;
    bool resumed;
    uint32_t aiFlags, flags, flagsB;
  };
  const SpecialCase cases[] = {
      {"special officer", 2050, false, 0x1280u, 0x200u, 0x20200u},
      {"another officer", 2049, false, 0u, 0u, 0u},
      {"special officer, resumed", 2050, true, 0u, 0u, 0u},
  };
  for (const SpecialCase& c : cases) {
    SCOPED_TRACE(c.what);
    GetCharacterRecord(GetCharacterTable(), 100)->officer = c.link;
    // The resumed flag is the only difference between the first and third cases. With it set, the
    // same officer leaves no marks on the army or its AI record.
    GetGameModeState()->flagsA.store(c.resumed ? kDeployModeResumed : 0u);
    ResetFreeGroupRing(data_.get());
    // The flags are cleared by hand so that marks from the pass before cannot be mistaken for new
    // ones.
    GetArmyAiRecord(14)->flags = 0u;
    ASSERT_TRUE(DeployArmyAt(14, 1, FieldTemplate(2), 1, nullptr));
    const BattleArmyRecord& army = data_->armies[14];
    EXPECT_EQ(army.officer, c.link) << "the lead row's officer leads the army";
    const uint32_t marks = kAiSpecialFlagsForTest;
    // Only the three marks 0x1000, 0x200 and 0x80 are compared. Other bits, such as the active
    // flag, may be set without failing the test.
    EXPECT_EQ(GetArmyAiRecord(14)->flags & marks, c.aiFlags);
    EXPECT_EQ(army.flags & 0x200u, c.flags);
    EXPECT_EQ(army.flagsB & 0x20200u, c.flagsB);
  }
  ReleaseCharacterTable();
}

// ------------------------------------------------------------ reinforcements

TEST_F(ArmyDeploymentTest, ReinforcementsComeFromThePoolAndAFailureGivesTheArmyBack) {
  data_->templates.reinforcements[2] = FieldTemplate(2);
  // A freshly reset pool hands out its lowest army first. The point in the call replaces the
  // template's place, just as the side in the call replaces the template's side.
  EXPECT_EQ(SpawnReinforcement(1, 2, 6500.0f, 0.0f, 9500.0f, 1.0f), kFirstReinforcementArmy);
  const BattleArmyRecord& army = data_->armies[kFirstReinforcementArmy];
  EXPECT_EQ(army.side, 1);
  EXPECT_EQ(army.groupCount, 2);
  EXPECT_EQ(data_->groups[army.group].position[0], 6500.0f);
  EXPECT_EQ(data_->groups[army.group].position[2], 9500.0f);
  EXPECT_EQ(data_->freeArmies.count, kReinforcementArmies - 1);

  data_->freeGroups.count = 1;
  // One free group is too few for two slots. The army has already been taken from the pool by then
  // and must be pushed back, or each failure would cost the pool an army for the rest of the
  // battle.
  EXPECT_EQ(SpawnReinforcement(1, 2, 6500.0f, 0.0f, 9500.0f, 1.0f), kBattleNoArmy);
  EXPECT_EQ(data_->freeArmies.count, kReinforcementArmies - 1) << "the army went back to the pool";
  // Kinds count from 0, so kReinforcementKinds itself is the first number past the table and is
  // refused.
  EXPECT_EQ(SpawnReinforcement(1, kReinforcementKinds, 0.0f, 0.0f, 0.0f, 1.0f), kBattleNoArmy);
}

TEST_F(ArmyDeploymentTest, ReinforcementsJoinTheirSidesArmyListOnce) {
  data_->templates.reinforcements[1] = FieldTemplate(1);
  BattleByteList<kSideRegularListCapacity>& list = data_->sides[1].regularArmies;
  // Army 7 is there beforehand to show that reinforcements are added at the end and leave earlier
  // entries in place.
  list.Add(7);
  const int32_t first = SpawnReinforcement(1, 1, 6500.0f, 0.0f, 9500.0f, 1.0f);
  const int32_t second = SpawnReinforcement(1, 1, 7500.0f, 0.0f, 9500.0f, 1.0f);
  ASSERT_LT(first, kBattleArmies);
  ASSERT_LT(second, kBattleArmies);
  EXPECT_EQ(std::vector<int32_t>(list.entries, list.entries + list.Size()), (std::vector<int32_t>{7, first, second}));
  EXPECT_EQ(data_->sides[0].regularArmies.Size(), 0) << "the other side's list is untouched";

  // A failed deployment lists nothing; a full list takes nobody more, but
  // the army still comes.
  data_->freeGroups.count = 0;
  EXPECT_EQ(SpawnReinforcement(1, 1, 6500.0f, 0.0f, 9500.0f, 1.0f), kBattleNoArmy);
  EXPECT_EQ(list.Size(), 3);
  // The ring was emptied for the failure above. Without filling it again the next call would fail
  // for lack of groups and say nothing about a full list.
  ResetFreeGroupRing(data_.get());
  // Setting the count alone is enough to make the list look full; its entries are not filled in.
  list.count = kSideRegularListCapacity;
  EXPECT_LT(SpawnReinforcement(1, 1, 6500.0f, 0.0f, 9500.0f, 1.0f), kBattleArmies);
  EXPECT_EQ(list.count, kSideRegularListCapacity);
}

// A reinforcement on a cell split by a walkable surface (a bridge over
// ground of another node) starts on the part its point stands on: the
// cell's first node on the surface, its second on the ground.
TEST_F(ArmyDeploymentTest, AReinforcementOnASplitCellStartsOnThePartItStandsOn) {
  constexpr int32_t kBridgeNode = 9;
  data_->templates.reinforcements[0] = FieldTemplate(1);
  // The cell's first node is the bridge and its second the ground. The reinforcements below arrive
  // at (8500, 9500), which is in this cell.
  BattleRouteMap(data_.get()).Cell(8, 9, kBridgeNode, kFieldNode, 5);
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> mode;
  struct SplitCase {
    const char* what;
    bool surface;
    int32_t node;
  };
  for (const SplitCase& c : {SplitCase{"on the ground", false, kFieldNode}, SplitCase{"on the bridge", true, kBridgeNode}}) {
    SCOPED_TRACE(c.what);
    // Surfaces split cells only in battles whose mode word says so.
    GetGameModeState()->flagsA.store(c.surface ? 0x10000u : 0u);
    // Two lambdas have two different types, so the unary plus turns each into a plain function
    // pointer and gives both branches the same type. An answer of 0 means that a surface was hit,
    // -1 that there is none.
    mode->collisionHitGroupAt = c.surface ? +[](const hxgl::S_VECTOR4*) { return 0; }
                                          : +[](const hxgl::S_VECTOR4*) { return -1; };
    const int32_t army = SpawnReinforcement(0, 0, 8500.0f, 0.0f, 9500.0f, 1.0f);
    ASSERT_LT(army, kBattleArmies);
    EXPECT_EQ(data_->groups[data_->armies[army].group].node, c.node);
  }
}

// An army taken back from the field and sent again is listed once.
TEST_F(ArmyDeploymentTest, AReinforcementArmySentAgainStaysListedOnce) {
  data_->templates.reinforcements[0] = FieldTemplate(1);
  // The loop empties the pool. An empty pool answers with a number that is no army, which ends the
  // loop. After this a reinforcement can come only from an army already on the field.
  while (data_->freeArmies.Pop() < kBattleArmies) {
  }
  for (int32_t a = kFirstReinforcementArmy; a < kFirstReinforcementArmy + kReinforcementArmies; ++a) {
    FieldArmyWithUnits(a, {});
    // Every army that could be drawn is already listed, so whichever one comes back, adding it
    // without looking would make the list one longer and name that army twice.
    data_->sides[0].regularArmies.Add(a);
  }
  SetRandomSeed(5);
  const int32_t army = SpawnReinforcement(0, 0, 8500.0f, 0.0f, 8500.0f, 1.0f);
  ASSERT_LT(army, kBattleArmies);
  const BattleByteList<kSideRegularListCapacity>& list = data_->sides[0].regularArmies;
  EXPECT_EQ(list.Size(), kReinforcementArmies);
  EXPECT_EQ(std::count(list.entries, list.entries + list.Size(), army), 1);
}

TEST_F(ArmyDeploymentTest, AnEmptyPoolTakesBackOneRandomReinforcementArmyOnTheField) {
  data_->templates.reinforcements[0] = FieldTemplate(1);
  while (data_->freeArmies.Pop() < kBattleArmies) {
  }
  for (int32_t a = kFirstReinforcementArmy; a < kFirstReinforcementArmy + kReinforcementArmies; ++a) {
    // Unit 100 is in every army, while the first unit is the army's place among the
    // reinforcements. The list of released units therefore tells which army was taken.
    FieldArmyWithUnits(a, {a - kFirstReinforcementArmy, 100});
  }
  const int32_t freeGroups = data_->freeGroups.count;
  // The same seed is set twice. The first draw foretells the army that the call will choose, which
  // works only as long as choosing the army is the first thing SpawnReinforcement uses the random
  // numbers for.
  SetRandomSeed(1234);
  const int32_t chosen = kFirstReinforcementArmy + static_cast<int32_t>(RandomInt(kReinforcementArmies));
  SetRandomSeed(1234);
  EXPECT_EQ(SpawnReinforcement(0, 0, 8500.0f, 0.0f, 8500.0f, 1.0f), chosen);
  EXPECT_EQ(g_releasedUnits, (std::vector<int32_t>{chosen - kFirstReinforcementArmy, 100}))
      << "the taken army's units leave the battle";
  EXPECT_EQ(data_->freeGroups.count, freeGroups) << "its group went back and the new one came from the ring";
  // The helper fielded these armies for side 1, so side 0 shows that the army really was deployed
  // again.
  EXPECT_EQ(data_->armies[chosen].side, 0);
  // The army taken back goes straight into use and does not pass through to the pool for others to
  // find.
  EXPECT_EQ(data_->freeArmies.count, 0);
}

// Reinforcement armies that are no longer in play (held with their groups,
// or off the field) still come back when the pool is empty: the drawn one
// gives back what it lists and is deployed again.
TEST_F(ArmyDeploymentTest, AnEmptyPoolAlsoTakesBackAReinforcementArmyOutOfPlay) {
  data_->templates.reinforcements[0] = FieldTemplate(1);
  while (data_->freeArmies.Pop() < kBattleArmies) {
  }
  struct OutCase {
    const char* what;
    bool held;
  };
  for (const OutCase& c : {OutCase{"held on the field", true}, OutCase{"off the field", false}}) {
    // All the reinforcement armies are put into the same state, so the case holds whichever one
    // the random draw picks.
    for (int32_t a = kFirstReinforcementArmy; a < kFirstReinforcementArmy + kReinforcementArmies; ++a) {
      FieldArmyWithUnits(a, {});
      if (c.held) {
        // A held army still lists its group. The other branch leaves an army with no groups and no
        // side, which is what separates the two expected release lists below.
        data_->armies[a].flags |= kDeployArmyHeld;
      } else {
        DisbandGroupsForTest(a);
        data_->armies[a].side = kBattleNoSide;
      }
    }
    g_releasedArmies.clear();
    SetRandomSeed(77);
    const int32_t chosen = kFirstReinforcementArmy + static_cast<int32_t>(RandomInt(kReinforcementArmies));
    SetRandomSeed(77);
    EXPECT_EQ(SpawnReinforcement(0, 0, 8500.0f, 0.0f, 8500.0f, 1.0f), chosen) << c.what;
    EXPECT_EQ(data_->armies[chosen].side, 0) << c.what;
    EXPECT_EQ(data_->armies[chosen].groupCount, 1) << c.what;
    EXPECT_EQ(data_->freeArmies.count, 0) << c.what;
    const std::vector<std::pair<int32_t, int32_t>> released =
        c.held ? std::vector<std::pair<int32_t, int32_t>>{{chosen, 0}} : std::vector<std::pair<int32_t, int32_t>>{};
    EXPECT_EQ(g_releasedArmies, released) << c.what << ": only an army still listing groups is released";
    // The next pass fields every reinforcement army again and needs a full ring for it.
    ResetFreeGroupRing(data_.get());
  }
}

TEST_F(ArmyDeploymentTest, EveryMemberIsReleasedWhileReleasesShortenTheList) {
  const int32_t group = FieldArmyWithUnits(40, {4, 5, 6, 7});
  // As the product's release does: the unit's entry leaves the group's
  // member list, which closes up.
  services_->releaseUnit = [](int32_t unit) {
    g_releasedUnits.push_back(unit);
    // The lambda has no captures and so cannot use the fixture's data_; it gets the same battle
    // data through the global accessor.
    for (BattleGroupRecord& record : GetBattleDataBlock()->groups) {
      for (int32_t i = 0; i < record.indexCount; ++i) {
        if (record.entries[record.indexEntries[i]].words[0] != unit) continue;
        for (int32_t k = i; k + 1 < record.indexCount; ++k) record.indexEntries[k] = record.indexEntries[k + 1];
        --record.indexCount;
        break;
      }
    }
  };
  EXPECT_TRUE(ReleaseGroupMembers(group));
  EXPECT_EQ(g_releasedUnits, (std::vector<int32_t>{4, 5, 6, 7}));
}

TEST_F(ArmyDeploymentTest, AReleasedGroupGoesBackToTheRingOnce) {
  const int32_t group = FieldArmyWithUnits(40, {});
  const int32_t free = data_->freeGroups.count;
  EXPECT_TRUE(ReleaseGroupMembers(group));
  EXPECT_EQ(data_->freeGroups.count, free + 1);
  EXPECT_FALSE(ReleaseGroupMembers(group)) << "a free group is not released again";
  EXPECT_EQ(data_->freeGroups.count, free + 1);
  std::vector<int32_t> handed;
  // Draining the whole ring shows what the count alone cannot: a group pushed twice would turn up
  // here twice, and two armies could then be given the same group.
  for (int32_t g = data_->freeGroups.Pop(); g < kBattleGroups; g = data_->freeGroups.Pop()) {
    if (g == group) handed.push_back(g);
  }
  EXPECT_EQ(handed.size(), 1u) << "the ring hands the group out once";
}

TEST_F(ArmyDeploymentTest, ReleasedArmyRecordsReturnToThePoolUntilItIsFull) {
  BattleArmyRing& ring = data_->freeArmies;
  data_->armies[60].side = 1;
  // Army 60 was never taken from the pool, yet it is accepted, so the pool grows to one more than
  // it started with.
  ReleaseArmyRecord(&ring, 60);
  EXPECT_EQ(data_->armies[60].side, kBattleNoSide);
  EXPECT_EQ(ring.count, kReinforcementArmies + 1);
  // The ring has room for every army in the battle. At that count a push is refused and nothing is
  // overwritten.
  ring.count = kBattleArmies;
  EXPECT_FALSE(ring.Push(61));
  ring.count = 0;
  EXPECT_EQ(ring.Pop(), kBattleNoArmy);
}

// ----------------------------------------------------------------- garrisons

class GarrisonTest : public ArmyDeploymentTest {
 protected:
  void SetUp() override {
    // The heap, the rings and the field must exist before the base is laid on top of them, so the
    // parent's SetUp runs first.
    ArmyDeploymentTest::SetUp();
    // Base 4 lies on cell (10, 10), so its place is (10500, 10500). The garrison test expects this
    // when no point is given.
    BattleRouteMap(data_.get()).Base(4, 10, 10, 0, 1, {kFieldNode});
    BattleBaseRecord& base = data_->bases[4];
    base.routeNode = kFieldNode;
    base.direction = 180.0f;
    ResetBattleBasePath(&base.path);
    base.path.count = 4;
    // The four gather points stand at x = 9000, 9500, 10000 and 10500 in one row, all inside the
    // field. Their different x values tell which group was set at which point.
    for (int32_t i = 0; i < 4; ++i) {
      base.path.points[i][0] = 9000.0f + 500.0f * static_cast<float>(i);
      base.path.points[i][2] = 9000.0f;
    }
    // The first level is deliberately above the highest allowed value. Defenders get it cut to 12,
    // while the 5 below passes unchanged.
    data_->sides[1].sideParamA = 30;
    data_->sides[1].sideParamB = 5;
  }
  // The group indices army `army` kept, in list order.
  std::vector<int32_t> Kept(int32_t army) const {
    const BattleArmyRecord& record = data_->armies[army];
    return std::vector<int32_t>(record.groupList, record.groupList + record.groupCount);
  }
};

TEST_F(GarrisonTest, ABasesDefendersStandAtItsGatherPointsAndKeepTheirGroups) {
  struct KeepCase {
    int32_t keep, start;
    std::vector<int32_t> kept;
  };
  // Groups 0..3 stand at the four points; a start of 5 or less keeps group
  // start mod 4 alone, whatever keep is.
  const KeepCase cases[] = {{3, 2, {2}}, {1, 5, {1}}, {4, 0, {0}}, {4, 9, {0, 1, 2, 3}}, {6, 7, {0, 1, 2, 3}}};
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.start);
    ResetFreeGroupRing(data_.get());
    DeployGarrisonAtBase(c.keep, 124, 4, c.start);
    EXPECT_EQ(Kept(124), c.kept);
    const BattleArmyRecord& army = data_->armies[124];
    EXPECT_EQ(army.side, 1);
    EXPECT_EQ(army.officer, kDefenderOfficer);
    EXPECT_EQ(army.levelWords[0], 12);
    EXPECT_EQ(army.levelWords[1], 5);
    EXPECT_EQ(army.flagsB & 0x4002u, 0x4002u);
    EXPECT_EQ(army.strengthWords[1], 4 * 0 * 100) << "type 0 has no members in the fixture";
    EXPECT_EQ(data_->bases[4].guardArmy, 124);
    // Four groups are taken at first and those not kept go back. After a start of 2, for instance,
    // the ring is just one short of full.
    EXPECT_EQ(data_->freeGroups.count, kBattleGroups - static_cast<int32_t>(c.kept.size()));
    for (int32_t g : c.kept) {
      EXPECT_EQ(data_->groups[g].masterRow, kDefenderGroupRow);
      // A kept group stays at the point where it was set up; releasing the others does not move it
      // along to an earlier point.
      EXPECT_EQ(data_->groups[g].position[0], 9000.0f + 500.0f * static_cast<float>(g));
    }
    EXPECT_EQ(GetArmyAiRecord(124)->policy, 4);
    EXPECT_NE(GetArmyAiRecord(124)->flags & 0x1000u, 0u) << "defenders hold their post";
  }
  // A start above 5 keeps `keep` groups and begins the release at a random
  // group: three kept of four.
  ResetFreeGroupRing(data_.get());
  DeployGarrisonAtBase(3, 124, 4, 6);
  // Which group goes depends on the random start, so only the number kept can be checked.
  EXPECT_EQ(Kept(124).size(), 3u);
}

TEST_F(GarrisonTest, DefendersNeedAPointAHolderRoomAndAKeep) {
  BattleBaseRecord& base = data_->bases[4];
  base.path.points[2][0] = -1.0f;  // the third point is not valid: two groups
  DeployGarrisonAtBase(2, 124, 4, 9);
  EXPECT_EQ(data_->armies[124].groupCount, 2);

  struct Refusal {
    const char* why;
    int32_t keep, army, owner, freeGroups;
    float firstX;
  };
  // Each row departs in one value from a call that would otherwise be accepted, so each refusal
  // has a single cause. Owner 2 is neither of the two sides.
  const Refusal refusals[] = {{"keep 0", 0, 125, 1, 600, 9000.0f},
                              {"no army", 1, kBattleArmies, 1, 600, 9000.0f},
                              {"no holder", 1, 125, 2, 600, 9000.0f},
                              {"too few groups", 1, 125, 1, 3, 9000.0f},
                              {"first point invalid", 1, 125, 1, 600, -1.0f}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.why);
    ResetFreeGroupRing(data_.get());
    // Three free groups are refused even though the third point is still invalid and only two
    // groups would be set up. The room check does not go by the number of valid points.
    data_->freeGroups.count = r.freeGroups;
    base.owner = r.owner;
    // The first point is written on every pass, so only the last row meets an invalid one.
    base.path.points[0][0] = r.firstX;
    DeployGarrisonAtBase(r.keep, r.army, 4, 0);
    EXPECT_EQ(data_->armies[125].side, kBattleNoSide);
    EXPECT_EQ(data_->freeGroups.count, r.freeGroups);
  }
}

TEST_F(GarrisonTest, GarrisonArmiesComeFromTheGarrisonTemplateForEitherSide) {
  data_->templates.garrison = FieldTemplate(2);
  DeployBaseGarrison(kBattleNoRouteNode, 4, 1, nullptr);
  // Each side has its own run of garrison armies with one for each base, so base 4's garrison is
  // the side's first garrison army plus 4. The two sides can never claim the same army.
  const BattleArmyRecord& army = data_->armies[kFirstGarrisonArmies[1] + 4];
  EXPECT_EQ(army.side, 1);
  EXPECT_EQ(army.groupCount, 2);
  EXPECT_EQ(army.flagsB & kDeployArmyBGarrison, kDeployArmyBGarrison);
  EXPECT_EQ(army.position[0], 10500.0f) << "the base's place";
  EXPECT_EQ(data_->groups[army.group].node, kFieldNode) << "the base's node";

  const float point[4] = {6500.0f, 0.0f, 6500.0f, 1.0f};
  DeployBaseGarrison(kBattleNoRouteNode, 4, 0, point);
  EXPECT_EQ(data_->armies[kFirstGarrisonArmies[0] + 4].side, 0);
  EXPECT_EQ(data_->armies[kFirstGarrisonArmies[0] + 4].position[0], 6500.0f);

  data_->bases[4].owner = kBattleNoSide;
  DeployBaseGarrison(kBattleNoRouteNode, 4, 0, nullptr);
  // The position is still the one from the deployment before. Had the call done anything, it would
  // have moved the army to the base's place at 10500.
  EXPECT_EQ(data_->armies[kFirstGarrisonArmies[0] + 4].position[0], 6500.0f) << "an unheld base raises nothing";

  // A rebuilt defending army is released in mode 1 and keeps one group.
  data_->bases[4].owner = 1;
  DeployGarrisonAtBase(4, 124, 4, 9);
  EXPECT_EQ(data_->armies[124].groupCount, 4);
  // Earlier deployments may have recorded releases of their own, so the list is emptied to leave
  // only the one from the rebuilding.
  g_releasedArmies.clear();
  RedeployBaseGarrison(124, 4);
  ASSERT_EQ(g_releasedArmies.size(), 1u);
  EXPECT_EQ(g_releasedArmies[0], std::make_pair(124, 1));
  EXPECT_EQ(data_->armies[124].groupCount, 1);
}

// A base's defenders and its garrisons keep lists of their own (neither
// is an officer's army), so the side's officer list, which the info menu,
// the hints and the base walks read, never names them; raised twice, or
// refused, they leave it as it was.
TEST_F(GarrisonTest, DefendersTakeModeWordTwoAndStayOffTheOfficerLists) {
  data_->sides[1].regularArmies.Add(7);
  DeployGarrisonAtBase(1, 124, 4, 0);
  // The second call raises the same army again. If defenders were added to the list at all, this
  // would show them there once or twice beside army 7.
  DeployGarrisonAtBase(1, 124, 4, 1);
  EXPECT_EQ(data_->armies[124].modeWord, 2);
  EXPECT_EQ(data_->armies[124].side, 1);
  const BattleByteList<kSideRegularListCapacity>& list = data_->sides[1].regularArmies;
  EXPECT_EQ(std::vector<int32_t>(list.entries, list.entries + list.Size()), (std::vector<int32_t>{7}));
  EXPECT_EQ(data_->sides[0].regularArmies.Size(), 0);
  data_->freeGroups.count = 3;
  DeployGarrisonAtBase(1, 125, 4, 0);
  EXPECT_FALSE(list.Contains(125));
}

TEST_F(GarrisonTest, AGarrisonStaysOffTheOfficerListsOfBothSides) {
  data_->templates.garrison = FieldTemplate(1);
  struct KindCase {
    const char* what;
    int32_t camp0, camp1, sideFlag;
  };
  const KindCase cases[] = {{"kinds unset, flag 1", 0, 0, 1},
                            {"kinds unset, flag 0", 0, 0, 0},
                            {"kinds set", 0, 1, 1},
                            {"kinds swapped", 1, 0, 1},
                            {"kinds swapped, flag 0", 1, 0, 0}};
  // The camps change from case to case but the garrison's side follows the flag alone. With the
  // kinds swapped and flag 1, for example, the army still belongs to side 1.
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (BattleSideRecord& side : data_->sides) side.regularArmies.count = 0;
    data_->sides[0].camp = c.camp0;
    data_->sides[1].camp = c.camp1;
    ResetFreeGroupRing(data_.get());
    DeployBaseGarrison(kBattleNoRouteNode, 4, c.sideFlag, nullptr);
    const int32_t army = kFirstGarrisonArmies[c.sideFlag] + 4;
    EXPECT_EQ(data_->armies[army].side, c.sideFlag);
    EXPECT_EQ((data_->armies[army].flags & kArmyOutOfPlay), 0u) << "deployed";
    EXPECT_EQ(data_->sides[0].regularArmies.Size() + data_->sides[1].regularArmies.Size(), 0);
  }
}

// The defenders of a captured base go over to the new holder: afterwards
// the old holder's lists must not still count them as its own.
TEST_F(GarrisonTest, DefendersThatGoOverAreNoLongerListedByTheOldHolder) {
  DeployGarrisonAtBase(1, 124, 4, 0);
  ASSERT_EQ(data_->armies[124].side, 1);
  ChangeArmySide(124, 0);
  EXPECT_EQ(data_->armies[124].side, 0);
  // This check alone would prove little, because defenders do not enter the regular list in the
  // first place. The special list is checked as well for that reason.
  EXPECT_FALSE(data_->sides[1].regularArmies.Contains(124));
  EXPECT_FALSE(data_->sides[1].specialArmies.Contains(124));
}

// ----------------------------------------------------------- moving an army

TEST_F(ArmyDeploymentTest, AMovedArmyTakesItsMovableGroupsAlongInFormation) {
  SetFormation();
  ASSERT_TRUE(DeployArmyAt(8, 0, FieldTemplate(3), 1, nullptr));
  BattleArmyRecord& army = data_->armies[8];
  // With this flag the group counts as not movable. It keeps its old place while the army and its
  // other groups leave.
  data_->groups[army.groupList[2]].flags = kGroupEmpty;  // stays where it is
  const float target[4] = {12500.0f, 0.0f, 12500.0f, 1.0f};
  SetArmyTargetPosition(target, 8, 0.0f);

  EXPECT_EQ(army.position[0], 12500.0f);
  EXPECT_EQ(GetArmyAiRecord(8)->node, kFieldNode);
  const BattleGroupRecord& lead = data_->groups[army.groupList[0]];
  const BattleGroupRecord& second = data_->groups[army.groupList[1]];
  EXPECT_EQ(lead.position[0], 12500.0f);
  // The new direction is 0, so the offsets are not turned: 12500 + 500 = 13000 and 12500 - 200 =
  // 12300. At deployment the same slot was turned by 90 degrees and stood at (10300, 10000).
  EXPECT_EQ(second.position[0], 13000.0f);
  EXPECT_EQ(second.position[2], 12300.0f);
  EXPECT_EQ(second.heading, 0.0f);
  // The AI record holds its own copy of the place, which has to move together with the group's.
  EXPECT_EQ(GetGroupAiRecord(army.groupList[1])->position.x, 13000.0f);
  EXPECT_EQ(data_->groups[army.groupList[2]].position[0], kPlaceX) << "an empty group is not moved";

  // On moving ground every group stands at the army's point.
  BattleRouteMap(data_.get()).Node(kFieldNode, 10, 10, kRouteNodeMovingGround);
  const float deck[4] = {11500.0f, 0.0f, 11500.0f, 1.0f};
  // The node now counts as moving ground, so the formation is left out and the second group stands
  // exactly at (11500, 11500). The reference taken earlier still names the same record and shows
  // the new place.
  SetArmyTargetPosition(deck, 8, 0.0f);
  EXPECT_EQ(second.position[0], 11500.0f);
  EXPECT_EQ(second.position[2], 11500.0f);
}

// One point on a cell that holds two nodes. The kind says how the cell is split between them, and
// the preferred node is the one the group would like to keep.
struct RouteNodeCase {
  const char* what;
  int32_t first, second, kind;
  float x, y, z;
  int32_t preferred;
  int32_t expected;
};

// The answer is either the preferred node or none; the cell's other node is never offered in its
// place. At (20100, 20600) the place within the cell is (100, 600), which is off the first node's
// half, so preferring 8 gives none while 9 is accepted. At (20600, 20100) it is (600, 100), and 8
// is accepted.
TEST_F(ArmyDeploymentTest, AGroupsRouteNodeAtAPointFollowsItsPreferredNode) {
  // Cell (20, 20); kind 2 puts points with x' >= z' in the first node's
  // half.
  const RouteNodeCase cases[] = {
      {"second node preferred", 8, 9, 2, 20100.0f, 0.0f, 20600.0f, 9, 9},
      {"first node preferred on its half", 8, 9, 2, 20600.0f, 0.0f, 20100.0f, 8, 8},
      {"first node preferred off its half", 8, 9, 2, 20100.0f, 0.0f, 20600.0f, 8, kBattleNoRouteNode},
      {"no split: only the second counts", 8, 9, 0, 20600.0f, 0.0f, 20100.0f, 8, kBattleNoRouteNode},
      {"another node", 8, 9, 2, 20600.0f, 0.0f, 20100.0f, 40, kBattleNoRouteNode},
      {"outside the battle", 8, 9, 2, 128000.0f, 0.0f, 20100.0f, 9, kBattleNoRouteNode},
      {"below the ground", 8, 9, 2, 20100.0f, -1.0f, 20600.0f, 9, kBattleNoRouteNode},
  };
  for (const RouteNodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    BattleRouteMap(data_.get()).Cell(20, 20, c.first, c.second, c.kind);
    const float point[4] = {c.x, c.y, c.z, 1.0f};
    EXPECT_EQ(ChooseRouteNodeAt(point, c.preferred), c.expected);
  }
}

TEST_F(ArmyDeploymentTest, ARefilledGroupIsWholeAgain) {
  ASSERT_TRUE(DeployArmyAt(12, 0, FieldTemplate(1), 1, nullptr));
  const int32_t g = data_->armies[12].group;
  BattleGroupRecord& group = data_->groups[g];
  // Everything checked below is spoiled first: the group is out of play and leaderless, weak, and
  // down to one member with no reserve. A field that the refill leaves out would keep its bad
  // value.
  group.flags = kGroupOut | kGroupLeaderless;
  group.strength = 10;
  group.leaderFactor = 300;
  group.unitCount = 1;
  group.reserveCount = 0;
  group.occupiedMask = 0x1;
  group.boundMask = 0x1;
  RefillGroup(g);
  EXPECT_EQ(group.flags, 0);
  // The full values come from the group's soldier type again, 80 strength and 5 members, and not
  // from anything kept in the damaged record.
  EXPECT_EQ(group.strength, 80);
  EXPECT_EQ(group.leaderFactor, 1000);
  EXPECT_EQ(group.unitCount, 5);
  EXPECT_EQ(group.reserveCount, 4);
  EXPECT_EQ(group.occupiedMask, 0x1Fu);
  EXPECT_NE(GetGroupAiRecord(g)->flags & kGroupAiActive, 0u);
}

}  // namespace
