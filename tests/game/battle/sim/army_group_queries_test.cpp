// The army and group queries: availability to a side, the flag-2 mode,
// the garrison and base tests, the state classes, sides through other
// records, the active group's values and the group reductions, with
// indices out of range.

#include "game/battle/sim/army_group_queries.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks queries that read armies, groups, bases and sides from the battle data, the character
// table and the sim block, together with a few calls that change those records. A shared fixture
// builds one small known battle: army 30 of side 0, whose active group is 40. Each test then
// alters a field or two and expects the answer to follow. Many queries hop between records by
// index, from unit to group to army to master row, so the fixture fills both ends of those links.
// Tables of cases run in loops that rewrite the fields under test before each case, and bad
// indices and null pointers must give a "none" answer.
class ArmyGroupQueriesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  // The heap gets its arena before the character table and the sim block are allocated. A failed
  // ASSERT here ends SetUp at once, and gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_TRUE(AllocateCharacterTable());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    // Army 30 of side 0 leads with group 40 (lead unit 5, node 9).
    BattleArmyRecord& army = data_->armies[30];
    army.index = 30;
    army.side = 0;
    army.masterRow = 100;
    army.groupList[0] = 41;
    army.groupList[1] = 40;
    army.groupCount = 2;
    // The position is an index into groupList, so 1 selects the second entry, group 40, as the
    // active group. Group 41 is listed too but stays inactive, which lets tests tell "in the list"
    // from "active".
    army.groupPosition = 1;
    BattleGroupRecord& group = data_->groups[40];
    group.index = 40;
    group.army = 30;
    group.unit = 5;
    group.node = 9;
    // The scaled value is expected as 0.8, so the stored factor is in thousandths.
    group.leaderFactor = 800;
    Row(100)->flags = 0x2u;  // may join a side
    // Queries that are handed only an AI record find the army through this index, so it must name
    // army 30 for them to reach the record filled above.
    GetArmyAiRecord(30)->army = 30;
  }

  // Releases in the opposite order to SetUp. The next test hands the same arena to the heap again,
  // so nothing allocated in one test may be kept for another.
  void TearDown() override {
    FreeSimBlock();
    ReleaseCharacterTable();
  }

  static uint8_t* Arena() {
    // A function-local static keeps the 16 MiB off the stack and gives the tests of this program
    // one buffer to share.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  static CharacterRecord* Row(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

  // As a member it is built before SetUp runs and destroyed after TearDown, so the battle data
  // exists for the whole life of the sim block.
  ScopedBattleData data_;
};

// The untouched fixture is available. Each case then spoils a single condition, which shows that
// every one of them is enough by itself to make the army unavailable.
TEST_F(ArmyGroupQueriesTest, AvailabilityForASide) {
  EXPECT_TRUE(IsArmyAvailableForSide(0, 30));
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers. They can still call
    // Row because it is a static member of the fixture.
    void (*spoil)(BattleDataBlock*, ArmyAiRecord*);
  } const cases[] = {
      {"off the field", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flags = 0x2u; }},
      {"blocked", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flags = 0x40000u; }},
      {"a player's army", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flagsB = 0x100u; }},
      {"second flag 0x10000", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flagsB = 0x10000u; }},
      {"a leader of the side", [](BattleDataBlock* b, ArmyAiRecord*) { b->sides[0].keyArmies[2] = 30; }},
      {"busy with order 20", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 20; }},
      {"busy with order 13", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 13; }},
      {"a row that may not join", [](BattleDataBlock*, ArmyAiRecord*) { Row(100)->flags = 0; }},
      {"no row", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].masterRow = -1; }},
      {"a row the script marked", [](BattleDataBlock*, ArmyAiRecord*) { SetCharacterMarker(Row(100), true); }},
  };
  for (const Case& c : cases) {
    // Every field that some case writes is put back here. A new case that touches another field
    // needs a matching reset, or its change leaks into the cases after it.
    BattleArmyRecord& army = data_->armies[30];
    army.flags = 0;
    army.flagsB = 0;
    army.masterRow = 100;
    for (int32_t& key : data_->sides[0].keyArmies) key = kBattleNoArmy;
    GetArmyAiRecord(30)->order = 0;
    Row(100)->flags = 0x2u;
    Row(100)->marker = 0;
    // Proves that the reset restored an available army, so the false answer below can come only
    // from the case's own change. The ASSERT stops the loop when that no longer holds.
    ASSERT_TRUE(IsArmyAvailableForSide(0, 30)) << c.what;
    c.spoil(data_.get(), GetArmyAiRecord(30));
    EXPECT_FALSE(IsArmyAvailableForSide(0, 30)) << c.what;
  }
  EXPECT_FALSE(IsArmyAvailableForSide(0, 250));
  EXPECT_FALSE(IsArmyAvailableForSide(0, -1));
}

// The two bool arguments switch on extra refusals: the first rejects an army listed among its
// side's key armies, the second rejects order 7. Orders 13, 17 and 21 are refused even with both
// off, while order 20 passes with both on, although the same order makes an army unavailable for a
// side.
TEST_F(ArmyGroupQueriesTest, WhetherAnArmyMayAct) {
  struct Case {
    const char* what;
    void (*set)(BattleDataBlock*, ArmyAiRecord*);
    bool sideCheck;
    bool orderSeven;
    bool expected;
  } const cases[] = {
      {"free", [](BattleDataBlock*, ArmyAiRecord*) {}, true, true, true},
      {"no side", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].side = 2; }, false, false, false},
      {"off the field 0x1", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flags = 0x1u; }, false, false, false},
      {"off the field 0x4", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flags = 0x4u; }, false, false, false},
      {"marked 0x8", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flags = 0x8u; }, false, false, false},
      {"blocked", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flags = 0x40000u; }, false, false, false},
      {"a player's army", [](BattleDataBlock* b, ArmyAiRecord*) { b->armies[30].flagsB = 0x100u; }, false, false,
       false},
      {"a leader, checked", [](BattleDataBlock* b, ArmyAiRecord*) { b->sides[0].keyArmies[3] = 30; }, true, false,
       false},
      {"a leader, unchecked", [](BattleDataBlock* b, ArmyAiRecord*) { b->sides[0].keyArmies[3] = 30; }, false, false,
       true},
      {"order 13", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 13; }, false, false, false},
      {"order 17", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 17; }, false, false, false},
      {"order 21", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 21; }, false, false, false},
      {"order 20", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 20; }, true, true, true},
      {"order 7 excluded", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 7; }, false, true, false},
      {"order 7 allowed", [](BattleDataBlock*, ArmyAiRecord* ai) { ai->order = 7; }, false, false, true},
  };
  for (const Case& c : cases) {
    // The master row is not reset because no case here changes it. The side is, since the "no
    // side" case sets it to 2.
    BattleArmyRecord& army = data_->armies[30];
    army.side = 0;
    army.flags = 0;
    army.flagsB = 0;
    for (int32_t& key : data_->sides[0].keyArmies) key = kBattleNoArmy;
    GetArmyAiRecord(30)->order = 0;
    c.set(data_.get(), GetArmyAiRecord(30));
    EXPECT_EQ(CanArmyAct(30, c.sideCheck, c.orderSeven), c.expected) << c.what;
  }
  for (const int32_t bad : {-1, 250, INT32_MAX}) EXPECT_FALSE(CanArmyAct(bad, false, false)) << bad;
}

// The steps build on each other, so their order matters: flags set early stay set for the later
// checks. Second flag 0x2 comes first, because without it the answer is false.
TEST_F(ArmyGroupQueriesTest, Flag2ModeByTheAiRecord) {
  BattleArmyRecord& army = data_->armies[30];
  ArmyAiRecord* ai = GetArmyAiRecord(30);
  EXPECT_FALSE(CheckArmyFlag2Mode(&army)) << "without second flag 0x2";
  army.flagsB = 0x2u;
  EXPECT_FALSE(CheckArmyFlag2Mode(&army)) << "army 30 is outside 120..139";
  // Order 16 turns the mode on although army 30 lies outside 120..139, so the order and the index
  // range are separate ways in.
  ai->order = 16;
  EXPECT_TRUE(CheckArmyFlag2Mode(&army));
  // The bit is added with |= so that 0x2 stays set. The false answer therefore comes from 0x40000
  // and not from a lost 0x2.
  army.flagsB |= 0x40000u;
  EXPECT_FALSE(CheckArmyFlag2Mode(&army)) << "held on side 0";
  // The stationary flag lifts the hold that 0x40000 puts on side 0. It is still set when the side
  // is cleared below.
  ai->flags |= kArmyAiStationary;
  EXPECT_TRUE(CheckArmyFlag2Mode(&army));
  army.side = kBattleNoSide;
  EXPECT_TRUE(CheckArmyFlag2Mode(&army)) << "no side";
  EXPECT_FALSE(CheckArmyFlag2Mode(nullptr));
}

// A garrison is ready only with an owner on the base, a guard army, the engaged flag on that
// army's AI record and no flag 0x4 on the army. Each of these is taken away in turn.
TEST_F(ArmyGroupQueriesTest, GarrisonAndBaseFlags) {
  BattleBaseRecord& base = data_->bases[3];
  // The owner is side 1 while army 30 belongs to side 0, and the garrison still counts as ready
  // below. The query does not compare the two sides.
  base.owner = 1;
  base.guardArmy = 30;
  EXPECT_FALSE(IsGarrisonArmyReady(3));
  GetArmyAiRecord(30)->flags |= kArmyAiEngaged;
  EXPECT_TRUE(IsGarrisonArmyReady(3));
  data_->armies[30].flags = 0x4u;
  EXPECT_FALSE(IsGarrisonArmyReady(3));
  // The flag is cleared before the guard army is removed, so that each false answer has one cause.
  data_->armies[30].flags = 0;
  base.guardArmy = kBattleNoArmy;
  EXPECT_FALSE(IsGarrisonArmyReady(3));
  base.guardArmy = 30;
  base.owner = kBattleNoSide;
  EXPECT_FALSE(IsGarrisonArmyReady(3));
  EXPECT_FALSE(IsGarrisonArmyReady(20));

  base.owner = 1;
  base.kind = 1;
  // With flag 0x1 set, the answer still depends on the owner being the side asked about and on the
  // kind: kind 1 passes and kind 5 does not.
  base.baseFlags = 0x1u;
  EXPECT_TRUE(IsBaseFlagForSide(&base, 1));
  EXPECT_FALSE(IsBaseFlagForSide(&base, 0));
  base.kind = 5;
  EXPECT_FALSE(IsBaseFlagForSide(&base, 1));
  EXPECT_FALSE(IsBaseFlagForSide(nullptr, 1));

  BaseAiRecord ai{};
  EXPECT_FALSE(BaseAiCountsNonZero(&ai, 0));
  // One count alone is not enough: with 2 first armies and no second ones the answer stays false,
  // and it turns true once both are above zero.
  ai.firstArmies.count = 2;
  EXPECT_FALSE(BaseAiCountsNonZero(&ai, 1));
  ai.secondArmies.count = 1;
  EXPECT_TRUE(BaseAiCountsNonZero(&ai, 0));
  EXPECT_TRUE(BaseAiCountsNonZero(&ai, 7)) << "the mode does not matter";
  EXPECT_FALSE(BaseAiCountsNonZero(nullptr, 0));
}

// Codes are separate yes or no questions and not exclusive classes. Flag 0x10 answers to codes 2
// and 3 together, and an army with no side and no flags matches code 4 but not code 0.
TEST_F(ArmyGroupQueriesTest, StateClassesAndSideMatches) {
  struct Case {
    uint32_t flags;
    int32_t side;
    bool codes[5];
  } const cases[] = {
      {0, 0, {true, false, false, false, false}},
      {0x1u, 0, {false, true, false, false, false}},
      {0x2u, 1, {false, false, true, false, false}},
      {0x4u, 0, {false, false, false, true, false}},
      {0x10u, 0, {false, false, true, true, false}},
      {0, kBattleNoSide, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    data_->armies[30].flags = c.flags;
    data_->armies[30].side = c.side;
    for (int32_t code = 0; code < 5; ++code) {
      EXPECT_EQ(ArmyStateMatches(30, code), c.codes[code]) << std::hex << c.flags << " code " << code;
    }
    EXPECT_FALSE(ArmyStateMatches(30, 5));
  }
  EXPECT_FALSE(ArmyStateMatches(250, 4));

  // Flag 0x8 does not stop an army from matching its side, but 0x1 does, as the end of the test
  // shows.
  data_->armies[30].flags = 0x8u;
  data_->armies[30].side = 1;
  data_->sides[1].sideIndex = 1;
  EXPECT_EQ(GetArmySideFirstValue(&data_->armies[30]), 1);
  EXPECT_TRUE(IsArmySideMatchA(30, 1));
  EXPECT_FALSE(IsArmySideMatchA(30, 0));
  // The argument 3 matches an army of side 1, although asking for side 0 does not. It therefore
  // works as a wider match and not as a side number.
  EXPECT_TRUE(IsArmySideMatchA(30, 3));
  EXPECT_TRUE(IsArmySideMatchB(30, 1));
  data_->armies[30].flags = 0x1u;
  EXPECT_FALSE(IsArmySideMatchA(30, 1));
  EXPECT_FALSE(IsArmySideMatchB(30, 1));
}

// Unlike the code matches, each army falls in exactly one class here, and the lowest flag wins:
// 0x3 counts as class 1 and 0x6 as class 2. Flag 0x8 does not affect the class, so such an army
// stays in class 0.
TEST_F(ArmyGroupQueriesTest, StateClassCounter) {
  BattleArmyRecord& army = data_->armies[30];
  struct Case {
    uint32_t flags;
    int32_t stateClass;
  } const cases[] = {{0, 0}, {0x1u, 1}, {0x3u, 1}, {0x2u, 2}, {0x6u, 2}, {0x4u, 3}, {0x8u, 0}};
  for (const Case& c : cases) {
    army.flags = c.flags;
    for (int32_t code = 0; code < 4; ++code) {
      // Starting at 5 shows that the callback adds to the running count: a match gives 6 and a
      // mismatch leaves 5.
      ArmyStateCounter counter{code, 5};
      CountArmyByStateClass(&army, &counter);
      EXPECT_EQ(counter.count, code == c.stateClass ? 6 : 5) << std::hex << c.flags << " code " << code;
    }
  }
  army.flags = 0;
  ArmyStateCounter counter{0, 0};
  // With flags at 0 the army would be counted in class 0. Second flag 0x2 shuts it out, and so
  // does a master row of kind 2050, which is tried after that flag is cleared. The count must stay
  // 0 through both.
  army.flagsB = 0x2u;
  CountArmyByStateClass(&army, &counter);
  army.flagsB = 0;
  Row(100)->kind = 2050;
  CountArmyByStateClass(&army, &counter);
  EXPECT_EQ(counter.count, 0);
  CountArmyByStateClass(nullptr, &counter);
  CountArmyByStateClass(&army, nullptr);
}

// Both armies are in the side's regular list, but only army 30 has a master row with an officer
// (12). Army 31 has -1, which means none, so the count is 1.
TEST_F(ArmyGroupQueriesTest, SideListsAndOfficers) {
  data_->armies[30].side = 1;
  data_->sides[1].regularArmies.Add(30);
  data_->sides[1].regularArmies.Add(31);
  data_->armies[31].side = 1;
  data_->armies[31].masterRow = 101;
  Row(100)->officer = 12;
  Row(101)->officer = -1;
  EXPECT_EQ(CountSecondSideOfficers(), 1);
  EXPECT_EQ(FindSideArmyByMasterRow(1, 101), 31);
  EXPECT_EQ(FindSideArmyByMasterRow(1, 102), kBattleNoArmy);
  // Side 2 is the "no side" value. The search answers "no army" for it and reads no list.
  EXPECT_EQ(FindSideArmyByMasterRow(2, 101), kBattleNoArmy);
  data_->sides[1].regularArmies.count = 500;  // a count out of range is cut
  EXPECT_EQ(CountSecondSideOfficers(), 1);
}

TEST_F(ArmyGroupQueriesTest, ActiveGroupValues) {
  // The reference names the live record, so the changes made below through data_ are seen by the
  // queries that take it.
  const BattleArmyRecord& army = data_->armies[30];
  EXPECT_EQ(GetActiveGroupLeadUnit(&army), 5);
  EXPECT_EQ(GetActiveGroupRouteNode(&army), 9);
  EXPECT_FLOAT_EQ(GetActiveGroupScaledValue(&army), 0.8f);
  EXPECT_TRUE(HasActiveGroupLeader(30));
  EXPECT_TRUE(IsArmysActiveGroup(&data_->groups[40]));
  data_->groups[41].index = 41;
  // Group 41 now belongs to army 30 and stands in its list at position 0. Belonging is not enough:
  // the army's position is 1, so only group 40 is active.
  data_->groups[41].army = 30;
  EXPECT_FALSE(IsArmysActiveGroup(&data_->groups[41]));
  data_->armies[30].groupPosition = 6;  // past the list: no active group
  EXPECT_EQ(GetActiveGroupLeadUnit(&army), kBattleNoUnit);
  EXPECT_EQ(GetActiveGroupRouteNode(&army), kBattleNoRouteNode);
  EXPECT_FALSE(HasActiveGroupLeader(30));
  EXPECT_FALSE(IsArmysActiveGroup(&data_->groups[40]));
  // Past the list the active group id reads 0: group 0, when it is the
  // army's own, counts as its active group.
  data_->groups[0].index = 0;
  data_->groups[0].army = 30;
  EXPECT_TRUE(IsArmysActiveGroup(&data_->groups[0]));
  data_->armies[30].groupPosition = 1;
  EXPECT_FALSE(IsArmysActiveGroup(&data_->groups[0])) << "inside the list only the listed group is active";
  // Takes group 0 out of the army again, so that the checks below look at flag 0x4 alone.
  data_->groups[0].army = kBattleNoArmy;
  // The list position is valid again here, so flag 0x4 by itself makes the army answer that it has
  // no active group and no group leader.
  data_->armies[30].flags = 0x4u;
  EXPECT_FALSE(IsArmysActiveGroup(&data_->groups[40]));
  EXPECT_FALSE(HasActiveGroupLeader(30));
  EXPECT_FALSE(HasActiveGroupLeader(250));
  EXPECT_EQ(GetActiveGroupLeadUnit(nullptr), kBattleNoUnit);
  EXPECT_EQ(GetGroupArmyIndex(&data_->groups[40]), 30);
  EXPECT_EQ(GetGroupArmySide(&data_->groups[40]), 0);
  // Index 600 is past the army table. The side then reads as "no side".
  data_->groups[40].army = 600;
  EXPECT_EQ(GetGroupArmySide(&data_->groups[40]), kBattleNoSide);
}

TEST_F(ArmyGroupQueriesTest, NodeCallbacks) {
  // Groups are counted by the base of the node they stand on. Node 0 gets a different base, 7, so
  // that a fall back to it can be seen in the count.
  data_->routeNodes[9].base = 4;
  data_->routeNodes[0].base = 7;
  GroupBaseCounter counter{0, 4};
  CountGroupsAtNodeBase(&data_->groups[40], &counter);
  EXPECT_EQ(counter.count, 1);
  data_->groups[40].node = 128;  // reads node 0
  counter.base = 7;
  CountGroupsAtNodeBase(&data_->groups[40], &counter);
  EXPECT_EQ(counter.count, 2);
  data_->groups[40].node = 9;

  const uint8_t nodes[2] = {4, 9};
  int16_t groups[1] = {-1};
  // The last two values are the current count, 0, and the capacity, 1. One slot is enough to show
  // that a second append is refused and that nothing is written past the array.
  GroupNodeList groupList{nodes, 2, groups, 0, 1};
  data_->groups[40].flags = kGroupOut;
  AppendGroupIfNodeListed(&data_->groups[40], &groupList);
  EXPECT_EQ(groupList.count, 0) << "a group out of play";
  data_->groups[40].flags = 0;
  AppendGroupIfNodeListed(&data_->groups[40], &groupList);
  AppendGroupIfNodeListed(&data_->groups[40], &groupList);  // full
  EXPECT_EQ(groupList.count, 1);
  EXPECT_EQ(groups[0], 40);
  data_->groups[41].node = 5;
  // Emptying the list makes room again, so the refusal below must come from node 5, which is not
  // among 4 and 9.
  groupList.count = 0;
  AppendGroupIfNodeListed(&data_->groups[41], &groupList);
  EXPECT_EQ(groupList.count, 0) << "a node not listed";

  int32_t storage[1] = {-1};
  ArmyNodeList list{9, 0, 1, storage};
  AppendArmyIfGroupAtNode(&data_->armies[30], &list);
  AppendArmyIfGroupAtNode(&data_->armies[30], &list);  // full: not added
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(storage[0], 30);
}

// A percentage is taken from strengthMax and not from the present strength: 20 percent of 1000
// takes 900 down to 700, where 20 percent of 900 would leave 720. The leader factor cannot fall
// below 500, nor the strength below the group's size.
TEST_F(ArmyGroupQueriesTest, GroupReductionsNeverRaise) {
  BattleGroupRecord& group = data_->groups[40];
  group.leaderFactor = 600;
  group.strength = 900;
  group.strengthMax = 1000;
  group.size = 10;
  ReduceGroupValues(&group, 20);
  EXPECT_EQ(group.leaderFactor, 500);
  EXPECT_EQ(group.strength, 700);
  group.leaderFactor = 500;
  ReduceGroupValues(&group, 20);
  EXPECT_EQ(group.leaderFactor, 500);
  EXPECT_EQ(group.strength, 500);
  // Taking all of 1000 from a strength of 500 would go below zero, so the floor decides the
  // result.
  ReduceGroupValues(&group, 100);
  EXPECT_EQ(group.strength, 10) << "the group's size is the floor";
  ReduceGroupValues(&group, -50);
  EXPECT_EQ(group.strength, 10) << "a negative percent raises nothing";
  EXPECT_EQ(group.leaderFactor, 500);
  ReduceGroupValues(nullptr, 10);

  // Percentages at the ends of the 32-bit range: the floors, or nothing.
  group.leaderFactor = 900;
  group.strength = 800;
  ReduceGroupValues(&group, INT32_MIN);
  EXPECT_EQ(group.leaderFactor, 900);
  EXPECT_EQ(group.strength, 800);
  // 1000 times INT32_MAX does not fit in 32 bits. The result must still land on the floors and not
  // wrap round to a raised or negative strength.
  ReduceGroupValues(&group, INT32_MAX);
  EXPECT_EQ(group.leaderFactor, 500);
  EXPECT_EQ(group.strength, 10);

  group.size = 3;
  // Slots are the low bits of the mask up to the size. For size 3, 0x7 fills them all, while 0x5
  // leaves bit 1 free.
  group.occupiedMask = 0x7u;
  EXPECT_FALSE(HasFreeMemberSlot(&group));
  group.occupiedMask = 0x5u;
  EXPECT_TRUE(HasFreeMemberSlot(&group));
  group.size = 64;  // more slots than bits: 32 are read
  group.occupiedMask = 0xFFFFFFFFu;
  EXPECT_FALSE(HasFreeMemberSlot(&group));
}

// The ratio is (strength / reserveCount) over (strengthMax / (size - 1)), where both inner
// divisions drop their remainder. For 900, 3, 1000 and 11 that is 300 over 100, or 3.0. For 10, 3,
// 10 and 5 it is 3 over 2, or 1.5, where exact shares would give about 1.33.
TEST_F(ArmyGroupQueriesTest, StrengthRatioIsPoolPerReserveOverMaximumPerSlot) {
  struct Case {
    const char* name;
    int32_t strength, reserve, strengthMax, size;
    float expected;
  };
  // The zero cases each meet a divisor or pool that comes to nothing. With size 1 the size - 1
  // divisor is 0, and with a maximum of 5 over 10 slots the share rounds down to 0. Each answers
  // 0.0 instead of dividing by zero.
  const Case cases[] = {
      {"even shares", 900, 3, 1000, 11, 3.0f},
      {"integer shares before the float divide", 10, 3, 10, 5, 1.5f},
      {"no reserve", 900, 0, 1000, 11, 0.0f},
      {"no slots", 900, 3, 1000, 0, 0.0f},
      {"only the leader's slot", 900, 3, 1000, 1, 0.0f},
      {"a maximum too small for a share", 900, 3, 5, 11, 0.0f},
      {"an empty pool", 0, 3, 1000, 11, 0.0f},
  };
  BattleGroupRecord& group = data_->groups[40];
  for (const Case& c : cases) {
    group.strength = c.strength;
    group.reserveCount = c.reserve;
    group.strengthMax = c.strengthMax;
    group.size = c.size;
    EXPECT_FLOAT_EQ(GroupStrengthRatio(&group), c.expected) << c.name;
  }
  EXPECT_EQ(GroupStrengthRatio(nullptr), 0.0f);
}

TEST_F(ArmyGroupQueriesTest, WordSevenIsReadThroughTheGroupAiRecord) {
  GroupAiRecord* groupAi = GetGroupAiRecord(40);
  ASSERT_NE(groupAi, nullptr);
  groupAi->group = 40;
  // 12.5 has an exact float form, so plain equality is sound here. The value sits in the battle
  // group, and the AI record supplies only the group index.
  data_->groups[40].value = 12.5f;
  EXPECT_EQ(GetGroupWord7(groupAi), 12.5f);
  for (const int32_t bad : {-1, 600, INT32_MAX}) {
    groupAi->group = bad;
    EXPECT_EQ(GetGroupWord7(groupAi), 0.0f) << bad;
  }
  EXPECT_EQ(GetGroupWord7(nullptr), 0.0f);
}

TEST_F(ArmyGroupQueriesTest, MarkingAnArmyStoresTheValueInItsAiRecord) {
  BattleArmyRecord& army = data_->armies[30];
  army.flags = 0x1u;
  MarkArmyAiValue(30, 7);
  // 0x1 was set beforehand and the mark is 0x8, so joining them gives 0x9. A plain store would
  // have left 0x8.
  EXPECT_EQ(army.flags, 0x9u) << "the mark joins the flags already set";
  EXPECT_EQ(GetArmyAiRecord(30)->retreatSlot, 7);
  EXPECT_TRUE(IsArmyFlag8(GetArmyAiRecord(30)));
  // Armies out of range touch nothing (and read nothing past the tables).
  for (const int32_t bad : {-1, 250, INT32_MIN}) MarkArmyAiValue(bad, 3);
  EXPECT_EQ(GetArmyAiRecord(30)->retreatSlot, 7);
}


// Players 0 and 1 lead armies 105 and 106 with linked units 20 and 21,
// unless a case has fewer players.
int32_t g_linkedPlayers = 2;

TEST_F(ArmyGroupQueriesTest, AFollowerIsPlayerLinkedWhenItFollowsThatPlayersArmy) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  // The lambda captures nothing and reads the global each time it is called, so a case can change
  // the number of players after the services are installed.
  services->playerCount = [] { return g_linkedPlayers; };
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{105} : int32_t{106}; };
  services->playerLinkedUnit = [](int32_t player) { return player == 0 ? int32_t{20} : int32_t{21}; };
  GroupAiRecord* groupAi = GetGroupAiRecord(40);
  ArmyAiRecord* ai = GetArmyAiRecord(30);
  groupAi->army = ai;
  UnitRuntimeRecord* record = GetUnitRuntimeRecord(5);
  // Record 20 stands for the other unit in every case. The query goes by its unit field and not by
  // its place in the table, so the cases can turn it into unit 21.
  UnitRuntimeRecord* other = GetUnitRuntimeRecord(20);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(other, nullptr);
  // Completes the path the query follows: unit record to group AI record to army AI record, where
  // the order and its target army are read.
  record->group = groupAi;
  struct Case {
    const char* name;
    int32_t players;
    int32_t order;
    int32_t target;
    int32_t otherUnit;
    bool expected;
  };
  // A link needs order 7, a target that is a player's army, and the other unit being that same
  // player's linked unit. A player beyond the count is not dropped: the player's number is used as
  // the army number, and the linked unit is still asked for, so with one player a target of 1 goes
  // with unit 21.
  const Case cases[] = {
      {"follows player 0, its linked unit", 2, 7, 105, 20, true},
      {"follows player 1, its linked unit", 2, 7, 106, 21, true},
      {"follows player 0, another unit", 2, 7, 105, 21, false},
      {"another order", 2, 3, 105, 20, false},
      {"follows no player's army", 2, 7, 44, 20, false},
      {"one player: player 1's army reads as army 1", 1, 7, 1, 21, true},
      {"one player: army 106 is no player's", 1, 7, 106, 21, false},
      {"no players: player 0's army reads as army 0", 0, 7, 0, 20, true},
  };
  for (const Case& c : cases) {
    g_linkedPlayers = c.players;
    ai->order = c.order;
    ai->orderTargetArmy = c.target;
    other->unit = c.otherUnit;
    EXPECT_EQ(IsType7PlayerLinked(record, other), c.expected) << c.name;
  }
  // The global outlives the test, so its usual value is put back. The fields set with it repeat
  // the first case, which is linked, so each false answer below is due to the null pointer alone.
  g_linkedPlayers = 2;
  ai->order = 7;
  ai->orderTargetArmy = 105;
  other->unit = 20;
  EXPECT_FALSE(IsType7PlayerLinked(nullptr, other));
  EXPECT_FALSE(IsType7PlayerLinked(record, nullptr));
  groupAi->army = nullptr;
  EXPECT_FALSE(IsType7PlayerLinked(record, other)) << "a group without an army";
  record->group = nullptr;
  EXPECT_FALSE(IsType7PlayerLinked(record, other)) << "a unit without a group";
}

// Several queries reach the same army from different starting records: the battle group, the army
// AI record, the group AI record and the unit. The links set first make all of these paths end at
// army 30.
TEST_F(ArmyGroupQueriesTest, FlagsAndSidesReadThroughTheGroupAndAiRecords) {
  BattleArmyRecord& army = data_->armies[30];
  ArmyAiRecord* ai = GetArmyAiRecord(30);
  GroupAiRecord* groupAi = GetGroupAiRecord(40);
  ASSERT_NE(groupAi, nullptr);
  groupAi->group = 40;
  groupAi->army = ai;
  UnitRuntimeRecord* unit = GetUnitRuntimeRecord(5);
  ASSERT_NE(unit, nullptr);
  unit->group = groupAi;
  const BattleGroupRecord* group = &data_->groups[40];

  // The second flag word through the group's army.
  army.flagsB = 0x40000u;
  EXPECT_FALSE(IsArmyFlag2Pair(group));
  // 0x40002 is 0x40000 and 0x2 together. The first bit alone failed just above, so the pair query
  // needs more than that one.
  army.flagsB = 0x40002u;
  EXPECT_TRUE(IsArmyFlag2Pair(group));
  EXPECT_FALSE(IsArmyFlag2Band(group));
  army.flagsB = 0x20000u;
  EXPECT_TRUE(IsArmyFlag2Band(group));
  // The army record through its AI record and through a unit's host.
  army.countWord = 63;
  EXPECT_TRUE(IsArmyCountBelow64(ai));
  // The bound is strict: 63 passes and 64 does not.
  army.countWord = 64;
  EXPECT_FALSE(IsArmyCountBelow64(ai));
  EXPECT_FALSE(IsArmyFlag8(ai));
  EXPECT_FALSE(IsUnitArmyFlagBit1(unit));
  // One store serves two queries: 0x8 is read through the AI record and 0x2 through the unit.
  army.flags = 0x8u | 0x2u;
  EXPECT_TRUE(IsArmyFlag8(ai));
  EXPECT_TRUE(IsUnitArmyFlagBit1(unit));
  EXPECT_EQ(GetAiArmySide(ai), 0);
  army.side = 1;
  EXPECT_EQ(GetGroupArmySide(group), 1);
  army.side = kBattleNoSide;
  EXPECT_EQ(GetAiArmySide(ai), kBattleNoSide);
  army.side = 0;

  // The master row's type code, only with second flag 0x2.
  struct Case {
    int16_t code;
    bool is191Or192;
    bool is189;
    bool is185;
  } const cases[] = {{191, true, false, false}, {192, true, false, false}, {189, false, true, false},
                     {185, false, false, true}, {190, false, false, false}};
  for (const Case& c : cases) {
    // Row 100 is the army's master row, so the code set here is what the three type queries find.
    // Code 190 lies between the accepted ones and must match none of them.
    Row(100)->typeCode = c.code;
    army.flagsB = 0x2u;
    EXPECT_EQ(IsArmyMasterType191Or192(groupAi), c.is191Or192) << c.code;
    EXPECT_EQ(IsArmyMasterType189(groupAi), c.is189) << c.code;
    EXPECT_EQ(IsArmyMasterType185(groupAi), c.is185) << c.code;
    // The type code stays in place while 0x2 is cleared, so the three false answers show that the
    // flag is checked as well as the code.
    army.flagsB = 0;
    EXPECT_FALSE(IsArmyMasterType191Or192(groupAi) || IsArmyMasterType189(groupAi) || IsArmyMasterType185(groupAi))
        << c.code;
  }

  EXPECT_FALSE(IsGroupFlag4(groupAi));
  data_->groups[40].flags = kGroupEmpty;
  EXPECT_TRUE(IsGroupFlag4(groupAi));

  // Missing records answer the none values.
  EXPECT_FALSE(IsArmyFlag2Pair(nullptr));
  EXPECT_FALSE(IsArmyCountBelow64(nullptr));
  EXPECT_FALSE(IsUnitArmyFlagBit1(nullptr));
  EXPECT_FALSE(IsArmyMasterType189(nullptr));
  EXPECT_FALSE(IsGroupFlag4(nullptr));
  EXPECT_EQ(GetAiArmySide(nullptr), kBattleNoSide);
  EXPECT_EQ(GetGroupArmySide(nullptr), kBattleNoSide);
}

// Lists the unit as a member of the group at slot `slot` through the
// group's entry pool (the way the unit binding does).
void ListMember(BattleGroupRecord& group, int32_t unit, int32_t slot) {
  // Pool entry and list position share the same number, so the list maps straight onto the pool.
  // The caller must have set group.index, which is copied into the entry, and must leave room in
  // both arrays. The occupied and bound masks are not touched.
  const int32_t e = group.indexCount;
  group.entries[e].words[0] = unit;
  group.entries[e].words[1] = group.index;
  group.entries[e].words[2] = slot;
  group.indexEntries[e] = e;
  group.indexCount = e + 1;
}

TEST_F(ArmyGroupQueriesTest, TheBaseOfAGroupIsThatOfItsGarrisonArmy) {
  // The base comes from the army number, found through the group's AI record. Army 142 gives base
  // 0, but 170, which is 28 further on, gives 8, so the result is not a plain offset from 142.
  ArmyAiRecord* garrisonAi = GetArmyAiRecord(170);
  garrisonAi->army = 170;
  GetGroupAiRecord(40)->army = garrisonAi;
  EXPECT_EQ(ArmyBaseIndex(40), 8);  // 170 is the second side's garrison of base 8
  garrisonAi->army = 142;
  EXPECT_EQ(ArmyBaseIndex(40), 0);
  // Not a garrison army, no army and groups out of range: no base.
  GetGroupAiRecord(40)->army = GetArmyAiRecord(30);
  EXPECT_EQ(ArmyBaseIndex(40), kBattleNoBase);
  GetGroupAiRecord(40)->army = nullptr;
  EXPECT_EQ(ArmyBaseIndex(40), kBattleNoBase);
  for (int32_t group : {-1, kBattleGroups, INT32_MIN}) EXPECT_EQ(ArmyBaseIndex(group), kBattleNoBase) << group;
}

TEST_F(ArmyGroupQueriesTest, ASideReferenceNamesTheArmyAndItsSide) {
  // Both functions must behave alike, so the same checks run on each through a pointer.
  for (auto make : {&MakeArmySideRef, &MakeArmySideRefB}) {
    // The 9 is a leftover that the call must overwrite; only the 7 may survive.
    ArmySideRef ref{7, 9, 0, 0};
    make(&ref, 30);
    EXPECT_EQ(ref.word, 7);  // the caller's word stays
    EXPECT_EQ(ref.zero, 0);
    EXPECT_EQ(ref.army, 30);
    EXPECT_EQ(ref.side, 0);
    data_->armies[31].side = 1;
    make(&ref, 31);
    EXPECT_EQ(ref.side, 1);
    // An army out of range has no record to read a side from.
    make(&ref, kBattleArmies);
    // The bad index is still copied into the reference. Only the side falls back to "no side", so
    // a caller can test the side to learn that there is no such army.
    EXPECT_EQ(ref.army, kBattleArmies);
    EXPECT_EQ(ref.side, kBattleNoSide);
    make(nullptr, 30);
  }
}

TEST_F(ArmyGroupQueriesTest, GroupSumsAndTheLostCountWithAnUnboundLeader) {
  data_->groups[41].index = 41;
  data_->groups[41].unitCount = 3;
  data_->groups[40].unitCount = 4;
  // Groups 41 and 40 are both in the army's list, so the sum is 3 + 4 = 7 whichever of them is
  // active.
  EXPECT_EQ(SumOverArmyGroups(30), 7);
  // A list entry that names no group adds nothing.
  data_->armies[30].groupList[2] = kBattleNoGroup;
  data_->armies[30].groupCount = 3;
  EXPECT_EQ(SumOverArmyGroups(30), 7);
  EXPECT_EQ(SumOverArmyGroups(kBattleArmies), 0);
  EXPECT_EQ(SumOverArmyGroups(-1), 0);

  // The count is the reserve of 5, plus 1 only when slot 0 is occupied but not bound. Mask 0x2
  // with nothing bound leaves 5, because only the leader's slot is weighed.
  struct Case {
    uint32_t occupied;
    uint32_t bound;
    int32_t expected;
  } const cases[] = {{0x1u, 0x0u, 6}, {0x1u, 0x1u, 5}, {0x0u, 0x0u, 5}, {0x2u, 0x0u, 5}};
  BattleGroupRecord& group = data_->groups[40];
  group.reserveCount = 5;
  for (const Case& c : cases) {
    group.occupiedMask = c.occupied;
    group.boundMask = c.bound;
    EXPECT_EQ(GroupLostCountAdjusted(&group), c.expected) << c.occupied << " " << c.bound;
  }
  EXPECT_EQ(GroupLostCountAdjusted(nullptr), 0);
}

TEST_F(ArmyGroupQueriesTest, AMemberIsFoundByItsSlotOnlyWhenTheSlotIsOccupiedAndBound) {
  BattleGroupRecord& group = data_->groups[40];
  EXPECT_EQ(FindGroupMemberByKey(3, &group), nullptr);  // masks clear, empty list
  // Slot 31 is included to reach the top bit of the 32-bit masks. Setting the masks alone finds
  // nobody, since the member must also be in the group's list.
  group.occupiedMask = (1u << 3) | (1u << 31);
  group.boundMask = (1u << 3) | (1u << 31);
  EXPECT_EQ(FindGroupMemberByKey(3, &group), nullptr);  // no member listed
  ListMember(group, 11, 2);
  ListMember(group, 12, 3);
  ListMember(group, 13, 31);
  const BattleGroupPoolEntry* found = FindGroupMemberByKey(3, &group);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->words[0], 12);
  ASSERT_NE(FindGroupMemberByKey(31, &group), nullptr);
  EXPECT_EQ(FindGroupMemberByKey(31, &group)->words[0], 13);
  // Slot 2 is listed but neither occupied nor bound; slot 3 occupied but
  // not bound.
  EXPECT_EQ(FindGroupMemberByKey(2, &group), nullptr);
  // Slot 3 loses its bound bit and slot 31 keeps its own, because slot 31 is searched for again at
  // the end.
  group.boundMask = 1u << 31;
  EXPECT_EQ(FindGroupMemberByKey(3, &group), nullptr);
  // Keys past the mask's bits and a damaged list count find nothing.
  for (int32_t key : {-1, 32, 33, INT32_MAX}) EXPECT_EQ(FindGroupMemberByKey(key, &group), nullptr) << key;
  // The count now claims 1000 entries while three are listed. Slot 31 must still be found, as its
  // entry is among those three.
  group.indexCount = 1000;
  EXPECT_NE(FindGroupMemberByKey(31, &group), nullptr);
  EXPECT_EQ(FindGroupMemberByKey(31, nullptr), nullptr);
}

TEST_F(ArmyGroupQueriesTest, TheFirstEntryArmyIsThatOfTheFirstGroupWithAnArmy) {
  EscortTable& table = GetBattleSimBlock()->escorts;
  EscortRecord& record = table.records[2];
  // Slot 0 has no group and slot 1 has a group with no army, so the search must pass two different
  // kinds of gap before it stops at slot 2.
  data_->groups[41].army = kBattleNoArmy;
  record.slots[0].group = kBattleNoGroup;
  record.slots[1].group = 41;  // a group without an army is passed over
  record.slots[2].group = 40;
  record.slots[3].group = 40;
  int32_t slot = -1;
  EXPECT_EQ(FirstEntryArmy(&table, 2, &slot), 30);
  EXPECT_EQ(slot, 2);
  // The slot output is optional, and the army is returned the same way without it.
  EXPECT_EQ(FirstEntryArmy(&table, 2, nullptr), 30);
  // All four slots free: none, with slot 4.
  for (EscortSlot& s : record.slots) s.group = kBattleNoGroup;
  EXPECT_EQ(FirstEntryArmy(&table, 2, &slot), kBattleNoArmy);
  EXPECT_EQ(slot, 4);
  for (int32_t entry : {-1, kSimEscortRecords}) {
    slot = -1;
    EXPECT_EQ(FirstEntryArmy(&table, entry, &slot), kBattleNoArmy) << entry;
    EXPECT_EQ(slot, 4) << entry;
  }
  EXPECT_EQ(FirstEntryArmy(nullptr, 2, &slot), kBattleNoArmy);
}

// The result starts at 1 for the first pair, whatever it holds, and gains 1 for each later pair
// whose type has a level above 1. A first word of -1 ends the walk: in the third case the pairs
// after it would qualify but are not counted, so the result is 2.
TEST_F(ArmyGroupQueriesTest, TypedRowsCountTheUsedPairsAfterTheFirstWithARankedType) {
  BattleTables& tables = GetBattleTables();
  // The tables are shared by the whole program. They are cleared here so that only the levels set
  // below count, and again at the end so that no later test sees them.
  std::memset(tables.groupTypes, 0, sizeof tables.groupTypes);
  tables.groupTypes[0].words[kGroupTypeLevel] = 2;
  tables.groupTypes[3].words[kGroupTypeLevel] = 2;
  tables.groupTypes[4].words[kGroupTypeLevel] = 1;
  // Entry 38 gets its own level because a type above the range, such as 99, is read as 38, while a
  // negative one is read as 0.
  tables.groupTypes[38].words[kGroupTypeLevel] = 5;
  struct Case {
    const char* what;
    int32_t pairs[6][2];
    int32_t expected;
  } const cases[] = {
      {"no pair used", {{-1, 3}, {7, 3}, {7, 3}, {7, 3}, {7, 3}, {7, 3}}, 1},
      {"the first pair is not weighed", {{7, 4}, {-1, 3}, {7, 3}, {7, 3}, {7, 3}, {7, 3}}, 1},
      {"level 1 is not above 1", {{7, 3}, {7, 4}, {7, 3}, {-1, 3}, {7, 3}, {7, 3}}, 2},
      {"types out of range read 0 and 38", {{7, 4}, {7, -5}, {7, 99}, {7, 38}, {-1, 0}, {7, 3}}, 4},
      {"all six used", {{7, 3}, {7, 3}, {7, 3}, {7, 3}, {7, 3}, {7, 3}}, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(CountTypedRows(c.pairs), c.expected) << c.what;
  // A level word read unsigned: a negative level counts as above 1.
  tables.groupTypes[4].words[kGroupTypeLevel] = -1;
  const int32_t negative[6][2] = {{7, 0}, {7, 4}, {-1, 0}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(CountTypedRows(negative), 2);
  std::memset(tables.groupTypes, 0, sizeof tables.groupTypes);
}

class GroupsOnRouteTest : public ArmyGroupQueriesTest {
 protected:
  void SetUp() override {
    // gtest calls only the most derived SetUp, so the base version has to be called by hand, and
    // first, because the lines below write into what it prepares.
    ArmyGroupQueriesTest::SetUp();
    // Every actor slot is empty, so every unit stands at the origin, on
    // cell (0, 0), whose node is 44.
    data_->grid[0].kind = 0;
    data_->grid[0].routeNodes[1] = 44;
    // Side 0: army 30 (groups 41, 40) in its regular list and army 31
    // (group 42) in its special list.
    data_->sides[0].regularArmies.count = 0;
    // The lists are emptied before the two Add calls, so that the order of groups the tests expect
    // depends on those two armies alone.
    data_->sides[0].specialArmies.count = 0;
    data_->sides[0].secondArmies.count = 0;
    data_->sides[0].regularArmies.Add(30);
    data_->sides[0].specialArmies.Add(31);
    data_->armies[31].groupList[0] = 42;
    data_->armies[31].groupCount = 1;
    data_->groups[41].index = 41;
    data_->groups[42].index = 42;
    for (int32_t unit : {5, 6, 7, 9}) data_->units[unit].index = unit;
    // Group 40 holds three members but only unit 5 can be collected, since 6 is fixed and 7 is
    // defeated. Group 42 adds unit 9, so a full scan gives 5 and then 9.
    data_->units[6].flags = kUnitFlagFixed;
    data_->units[7].flags = kUnitFlagDefeated;
    // ListMember copies the group's index into the entry, so the indices are set before any member
    // is listed.
    ListMember(data_->groups[40], 5, 0);
    ListMember(data_->groups[40], 6, 1);
    ListMember(data_->groups[40], 7, 2);
    ListMember(data_->groups[42], 9, 0);
  }

  // Runs a scan and returns just the units found. The buffer holds 8 units, so the capacity passed
  // in must not be above 8. The query keeps raw pointers into both vectors, which live until the
  // call is over.
  std::vector<int32_t> Scan(int32_t side, std::vector<uint8_t> nodes, int32_t capacity = 8) {
    std::vector<int32_t> units(8, -1);
    GroupRouteQuery query{nodes.data(), static_cast<int32_t>(nodes.size()), units.data(), 0, capacity};
    ScanGroupsOfSide(side, &query);
    units.resize(static_cast<size_t>(query.count));
    return units;
  }
};

// The callback's untyped pointer must be a vector of int32_t, since the cast has no way to check
// it.
void PushGroup(int32_t group, void* out) { static_cast<std::vector<int32_t>*>(out)->push_back(group); }

TEST_F(GroupsOnRouteTest, TheSidesGroupsAreWalkedListByListInGroupOrder) {
  std::vector<int32_t> groups;
  ForEachSideArmyGroup(
      &data_->sides[0], &PushGroup, &groups);
  // The regular list comes first, then the special one. Within army 30 the groups follow its list,
  // 41 before 40, and not their numbers or the active position.
  EXPECT_EQ(groups, (std::vector<int32_t>{41, 40, 42}));
  groups.clear();
  // Army 30 is now in two lists and its groups are visited twice, so a caller that needs each
  // group once has to filter them itself.
  data_->sides[0].secondArmies.Add(30);
  ForEachSideArmyGroup(
      &data_->sides[0], &PushGroup, &groups);
  EXPECT_EQ(groups, (std::vector<int32_t>{41, 40, 42, 41, 40}));
  ForEachSideArmyGroup(nullptr, [](int32_t, void*) { FAIL(); }, nullptr);
}

TEST_F(GroupsOnRouteTest, MembersOnAListedNodeAreCollectedExceptFixedAndDefeatedOnes) {
  // Units stand on node 44, so one match in the list of nodes is enough and the 12 does no harm.
  EXPECT_EQ(Scan(0, {12, 44}), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(Scan(0, {12}), std::vector<int32_t>{});
  // The list stops filling when full.
  EXPECT_EQ(Scan(0, {44}, 1), std::vector<int32_t>{5});
  // Groups out of play or empty are passed over.
  data_->groups[40].flags = kGroupOut;
  EXPECT_EQ(Scan(0, {44}), std::vector<int32_t>{9});
  data_->groups[40].flags = 0;
  data_->groups[42].flags = kGroupEmpty;
  EXPECT_EQ(Scan(0, {44}), std::vector<int32_t>{5});
  // A member entry naming no unit is skipped; sides out of range scan
  // nothing.
  data_->groups[40].entries[0].words[0] = kBattleNoUnit;
  EXPECT_EQ(Scan(0, {44}), std::vector<int32_t>{});
  // Side 1 is a real side, but the fixture adds no army to it, so its scan is empty for another
  // reason than the two sides beside it.
  for (int32_t side : {-1, 1, kBattleNoSide}) EXPECT_EQ(Scan(side, {44}), std::vector<int32_t>{}) << side;
  CollectGroupsOnRoute(&data_->groups[40], nullptr);
  ScanGroupsOfSide(0, nullptr);
}

TEST_F(ArmyGroupQueriesTest, TheComparisonWordIsWeighedByCode) {
  // With 5 as the left operand, code 0 acts as "below", code 1 as "at most" and code 4 as "above".
  // Codes 2 and 3 are each checked for true at 5 and false at 6. Codes outside 0..4 answer false.
  data_->armies[30].compareValue = 5;
  struct Case {
    int32_t code;
    int32_t value;
    bool expected;
  } const cases[] = {
      {0, 6, true},  {0, 5, false}, {1, 5, true},  {1, 4, false}, {2, 5, true},  {2, 6, false},
      {3, 5, true},  {3, 6, false}, {4, 4, true},  {4, 5, false}, {5, 5, false}, {-1, 5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareArmyValue(30, {c.code, c.value}), c.expected) << c.code << " " << c.value;
  }
  // A negative word compares signed.
  data_->armies[30].compareValue = -3;
  // -3 is below 0 only when compared signed; read as unsigned it would be a huge number and the
  // answer would be false.
  EXPECT_TRUE(CompareArmyValue(30, {0, 0}));
  // No side, or no army: false whatever the code.
  data_->armies[30].side = kBattleNoSide;
  // Code 2 against an equal value held for an army with a side, so the false here is due to the
  // side.
  EXPECT_FALSE(CompareArmyValue(30, {2, -3}));
  for (int32_t army : {-1, kBattleArmies}) EXPECT_FALSE(CompareArmyValue(army, {2, 0})) << army;
}

// Two bounds must both hold: the value is below 2 and below the army's own limit. A value of 2
// fails even with a limit of 3, and 1 fails against a limit of 1.
TEST_F(ArmyGroupQueriesTest, TheComparisonWordBelowTwoAndItsLimit) {
  ArmyAiContext context{GetArmyAiRecord(30), nullptr, 0};
  BattleArmyRecord& army = data_->armies[30];
  struct Case {
    int32_t value;
    int32_t limit;
    bool expected;
  } const cases[] = {{1, 2, true}, {1, 1, false}, {2, 3, false}, {-4, -3, true}, {0, 0, false}};
  for (const Case& c : cases) {
    army.compareValue = c.value;
    army.compareLimit = c.limit;
    EXPECT_EQ(IsArmyCompareBelowLimit(&context), c.expected) << c.value << " " << c.limit;
  }
  // Value 0 with limit 1 would pass, so the false answers below come from the army index and the
  // null pointers.
  army.compareValue = 0;
  army.compareLimit = 1;
  GetArmyAiRecord(30)->army = kBattleArmies;
  EXPECT_FALSE(IsArmyCompareBelowLimit(&context));
  context.record = nullptr;
  EXPECT_FALSE(IsArmyCompareBelowLimit(&context));
  EXPECT_FALSE(IsArmyCompareBelowLimit(nullptr));
}
}  // namespace
