// Ground-plane distances and the range, relation and army scan tests:
// edges at the exact radii, NaN and huge coordinates, records named by
// indices out of range, and lists that are full.

#include "game/battle/sim/battle_distances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks distance and range predicates first on loose records, then on records tied to battle
// data, and last on groups inside an allocated simulation block. An AI record carries only an army
// index, so tests that depend on sides or army flags also fill a ScopedBattleData, where that
// index is looked up. The army scans take one army per call and gather their result in a query
// struct, so the order of the calls decides what a full list holds. Distances are chosen on and
// just past each limit to pin down whether the limit itself counts.
constexpr float kDistanceNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDistanceInf = std::numeric_limits<float>::infinity();

// Height comes last and defaults to 0, so the arguments run x, z, y while the vector stores x, y,
// z.
hxgl::S_VECTOR4 Point(float x, float z, float y = 0.0f) { return {x, y, z, 1.0f}; }

// The flags are assigned after the reset, which leaves active as the only flag set. The record
// stands outside any simulation block; only its army index links it to battle data.
ArmyAiRecord AiAt(int32_t army, float x, float z, int32_t node = 5) {
  ArmyAiRecord record{};
  ResetArmyAiRecord(&record, army);
  record.position = Point(x, z);
  record.node = static_cast<uint8_t>(node);
  record.flags = kArmyAiActive;
  return record;
}

// The points (0, 0) and (3, 4) are 5 apart although their heights differ by 1000. NaN has its own
// check because it equals nothing, itself included. The array overload also skips element 1:
// differences of 8 and 6 give 10.
TEST(BattleDistancesTest, HorizontalDistanceIgnoresHeightAndKeepsNonNumbers) {
  struct Case {
    hxgl::S_VECTOR4 a;
    hxgl::S_VECTOR4 b;
    float expected;
  };
  const Case cases[] = {
      {Point(0, 0), Point(3, 4, 1000.0f), 5.0f},
      {Point(-3, -4), Point(0, 0), 5.0f},
      {Point(127999.0f, 0), Point(0, 0), 127999.0f},
      {Point(3.0e38f, 0), Point(-3.0e38f, 0), kDistanceInf},  // the square overflows
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(HorizontalDistance(c.a, c.b), c.expected);
  EXPECT_TRUE(std::isnan(HorizontalDistance(Point(kDistanceNaN, 0), Point(0, 0))));
  const float a[4] = {0, 7.0f, 6.0f, 1};
  const float b[4] = {8.0f, -2.0f, 0, 1};
  EXPECT_FLOAT_EQ(HorizontalDistance(a, b), 10.0f);
}

// A NaN distance or radius counts as within, as happens when only a true "farther than" comparison
// rejects. An infinite distance is still ordered, so 3.0e38 stays outside a radius of 1.0e30.
TEST(BattleDistancesTest, RangeTestsCountExactRadiiAndNonNumbersAsWithin) {
  struct Case {
    float x;
    float d;
    bool within;
  };
  const Case cases[] = {
      {500.0f, 500.0f, true},    {500.5f, 500.0f, false}, {kDistanceNaN, 1.0f, true},
      {3.0e38f, 1.0e30f, false}, {0.0f, 0.0f, true},      {10.0f, kDistanceNaN, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWithinGroundRange(Point(c.x, 0), Point(0, 0), c.d), c.within) << c.x;
}

// The wider radius applies when the second record's engaged pointer is the first record itself. At
// 7000 the pair is out of reach without that link and within it with the link; 6000 needs no link,
// and 8000.5 is too far even with one. Groups follow the same rule through engagedGroup.
TEST(BattleDistancesTest, EngageRadiusWidensForTheEngagedRecord) {
  ArmyAiRecord a = AiAt(1, 0, 0);
  ArmyAiRecord b = AiAt(2, 7000.0f, 0);
  EXPECT_FALSE(IsWithinEngageRadius(a, b));
  b.engagedArmy = &a;
  EXPECT_TRUE(IsWithinEngageRadius(a, b));
  b.position = Point(8000.5f, 0);
  EXPECT_FALSE(IsWithinEngageRadius(a, b));
  b.engagedArmy = nullptr;
  b.position = Point(6000.0f, 0);
  EXPECT_TRUE(IsWithinEngageRadius(a, b));

  GroupAiRecord g{};
  GroupAiRecord h{};
  InitGroupAiRecord(&g, 1);
  InitGroupAiRecord(&h, 2);
  h.position = Point(0, 7000.0f);
  EXPECT_FALSE(IsWithinEngageRadius(g, h));
  h.engagedGroup = &g;
  EXPECT_TRUE(IsWithinEngageRadius(g, h));
}

// Both conditions must hold: a goal at distance 0 but on node 6 is not reached from node 5. A NaN
// goal on the right node counts as arrived, in keeping with the range test's treatment of NaN.
TEST(BattleDistancesTest, ArrivalNeedsTheGoalsNodeAndFiveHundred) {
  struct Case {
    float goalX;
    int32_t goalNode;
    bool arrived;
  };
  for (const Case c : {Case{500.0f, 5, true}, Case{500.5f, 5, false}, Case{0.0f, 6, false},
                       Case{kDistanceNaN, 5, true}}) {
    ArmyAiRecord record = AiAt(1, 0, 0);
    record.moveGoal = Point(c.goalX, 0);
    record.moveGoalNode = static_cast<uint8_t>(c.goalNode);
    EXPECT_EQ(HasArrivedAtDestination(record), c.arrived) << c.goalX << " " << c.goalNode;
  }
  // The same pair of conditions with the node and radius passed in: the point lies exactly 500
  // away along z, so only the node number separates the two results.
  const ArmyAiRecord r = AiAt(1, 100.0f, 100.0f, 9);
  EXPECT_TRUE(IsWithinRangeOfAiRecord(r, Point(100.0f, 600.0f), 9, 500.0f));
  EXPECT_FALSE(IsWithinRangeOfAiRecord(r, Point(100.0f, 600.0f), 8, 500.0f));
}

// The limit falls the other way round from the range tests: exactly 6000 is already far, and a NaN
// distance is not far. A missing target reads as infinitely distant, so an attached unit without
// one reports far.
TEST(BattleDistancesTest, TargetUnitIsFarOnlyForAttachedUnits) {
  UnitRuntimeRecord unit{};
  UnitRuntimeRecord target{};
  ResetUnitRuntimeRecord(&unit, 1);
  ResetUnitRuntimeRecord(&target, 2);
  unit.position = Point(0, 0);
  target.position = Point(0, 9000.0f);
  unit.target = &target;
  unit.controller = 1;
  EXPECT_FALSE(IsTargetUnitFarAway(unit));  // mode 1, even far away
  unit.controller = kUnitControllerAttached;
  EXPECT_TRUE(IsTargetUnitFarAway(unit));
  target.position = Point(0, 6000.0f);
  EXPECT_TRUE(IsTargetUnitFarAway(unit));  // exactly 6000 is far
  target.position = Point(0, 5999.0f);
  EXPECT_FALSE(IsTargetUnitFarAway(unit));
  target.position = Point(kDistanceNaN, 0);
  EXPECT_FALSE(IsTargetUnitFarAway(unit));
  unit.target = nullptr;
  EXPECT_TRUE(IsTargetUnitFarAway(unit));
  EXPECT_EQ(DistanceToTarget(unit), kDistanceInf);
}

// The mask of the first record's side is tested for the bit numbered by the second's side, so the
// relation need not be mutual. Side 0 holds 0x6, bits 1 and 2, and sees sides 1 and 2, while side
// 1 holds nothing. Side 40 has no bit in the mask, and an observer on side 2 has no mask to read.
TEST(BattleDistancesTest, RelationsReadTheSidesMasks) {
  ScopedBattleData data;
  data->armies[1].side = 0;
  data->armies[2].side = 1;
  data->armies[3].side = 2;
  data->armies[4].side = 40;
  data->sides[0].relationMask = 0x2 | 0x4;
  data->sides[1].relationMask = 0x0;
  const ArmyAiRecord a = AiAt(1, 0, 0);
  const ArmyAiRecord b = AiAt(2, 0, 0);
  const ArmyAiRecord c = AiAt(3, 0, 0);
  const ArmyAiRecord far = AiAt(4, 0, 0);
  EXPECT_TRUE(SideSeesArmy(a, b));
  EXPECT_FALSE(SideSeesArmy(b, a));
  EXPECT_TRUE(SideSeesArmy(a, c));  // side 2 reads bit 2
  EXPECT_FALSE(SideSeesArmy(a, far));
  EXPECT_FALSE(SideSeesArmy(c, a));  // no side record

  // Here the viewer is the second argument. A null or inactive first record is reported as not
  // hidden, so a false result does not mean that the record can be seen.
  EXPECT_FALSE(IsHiddenFrom(nullptr, b));
  EXPECT_TRUE(IsHiddenFrom(&a, b));  // side 1 does not hold side 0
  ArmyAiRecord inactive = a;
  inactive.flags = 0;
  EXPECT_FALSE(IsHiddenFrom(&inactive, b));

  ArmyAiRecord q = AiAt(1, 0, 0);
  EXPECT_TRUE(IsTargetInRelation(q));  // no target
}

// The refusal can come from either of two places: a flag on the AI record or one in the army's
// flagsB.
TEST(BattleDistancesTest, UntargetableArmies) {
  ScopedBattleData data;
  ArmyAiRecord record = AiAt(1, 0, 0);
  EXPECT_TRUE(IsArmyAiTargetable(record));
  for (uint32_t flag : {0x100u, 0x200u, 0x8000000u}) {
    record.flags = kArmyAiActive | flag;
    EXPECT_FALSE(IsArmyAiTargetable(record)) << std::hex << flag;
  }
  // The AI flags go back to active alone, so that only flagsB can cause the refusal below.
  record.flags = kArmyAiActive;
  data->armies[1].flagsB = kArmyNotTargetableB;
  EXPECT_FALSE(IsArmyAiTargetable(record));
}

TEST(BattleDistancesTest, ArmyScansSkipArmiesOutOfPlayAndStopWhenFull) {
  ScopedBattleData data;
  // Calling this again for the same index overwrites position and flags in place, so later scans
  // see the newest values. The index must be set because the scans report armies by it.
  auto army = [&](int32_t i, float x, uint32_t flags) -> BattleArmyRecord& {
    BattleArmyRecord& record = data->armies[i];
    record.index = i;
    record.position[0] = x;
    record.flags = flags;
    return record;
  };
  int32_t entries[2] = {};
  // The list starts at count 0 with room for 2. Army 1 at exactly 1000 is taken, the flags 0x8 and
  // 0x4 keep out armies 2 and 3, and army 4 is half a unit too far. Army 5 fills the last slot, so
  // army 6 is dropped although it is in range.
  ArmyRadiusQuery radius{0.0f, 0.0f, 1000.0f, {entries, 0, 2}};
  CollectArmiesInRadius(army(1, 1000.0f, 0), &radius);
  CollectArmiesInRadius(army(2, 10.0f, 0x8), &radius);
  CollectArmiesInRadius(army(3, 10.0f, 0x4), &radius);
  CollectArmiesInRadius(army(4, 1000.5f, 0), &radius);
  CollectArmiesInRadius(army(5, 0.0f, 0), &radius);
  CollectArmiesInRadius(army(6, 0.0f, 0), &radius);  // the list is full
  EXPECT_EQ(radius.list.count, 2);
  EXPECT_EQ(entries[0], 1);
  EXPECT_EQ(entries[1], 5);

  // The last value is both the search limit and the running best, so 2000 must be beaten strictly.
  // Unlike the radius scan, this one accepts flag 0x4, which is why army 9 wins at 300.
  NearestArmyQuery nearest{0.0f, 0.0f, 5, kBattleNoArmy, 2000.0f};
  FindNearestArmy(army(5, 0.0f, 0), &nearest);  // excluded
  FindNearestArmy(army(7, 2000.0f, 0), &nearest);  // not strictly closer
  FindNearestArmy(army(8, 100.0f, 0x8), &nearest);  // retreating
  FindNearestArmy(army(9, 300.0f, 0x4), &nearest);
  EXPECT_EQ(nearest.best, 9);
  EXPECT_FLOAT_EQ(nearest.bestDistance, 300.0f);

  // Army 10's current group is 40 (in node 3); army 11's position is past
  // its count, so group 0 (in node 7) is read.
  data->groups[40].node = 3;
  data->groups[0].node = 7;
  BattleArmyRecord& ten = army(10, 0, 0);
  ten.groupList[0] = 40;
  ten.groupCount = 1;
  BattleArmyRecord& eleven = army(11, 0, 0);
  eleven.groupCount = 0;
  int32_t nodeEntries[1] = {};
  ArmyNodeQuery inNode{3, {nodeEntries, 0, 1}};
  CollectArmiesInRouteNode(eleven, &inNode);
  CollectArmiesInRouteNode(ten, &inNode);
  EXPECT_EQ(inNode.list.count, 1);
  EXPECT_EQ(nodeEntries[0], 10);

  // The result builds up over calls: a matching army sets it and a later army that does not match
  // leaves it alone. A caller therefore has to start each scan with found at 0.
  ArmyNodeFlagQuery flag{7, 0, 0};
  FlagArmyInRouteNode(ten, &flag);
  EXPECT_EQ(flag.found, 0);
  FlagArmyInRouteNode(eleven, &flag);
  EXPECT_EQ(flag.found, 1);
  FlagArmyInRouteNode(ten, &flag);  // never cleared
  EXPECT_EQ(flag.found, 1);
  ArmyNodeFlagQuery inverted{7, 1, 0};
  eleven.flags = 0x2;  // held back: the test fails, so the inverted one holds
  FlagArmyInRouteNode(eleven, &inverted);
  EXPECT_EQ(inverted.found, 1);

  // An index without an army gives infinity, which loses every "closer than" comparison. The
  // second check uses the positions armies 1 and 5 were given above, 1000 and 0.
  EXPECT_EQ(ArmyDistance(1, 250), kDistanceInf);
  EXPECT_FLOAT_EQ(ArmyDistance(1, 5), 1000.0f);
}

// The valid output describes the focus army, not the player: asking for player 1 while one player
// is counted gives no distance, yet valid stays true. Numbers 2 and 7 still get an answer, 3000
// with one player counted and 1000 with two.
TEST(BattleDistancesTest, FocusArmyDistanceToThePlayers) {
  ScopedBattleData data;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{1} : int32_t{2}; };
  services->playerCount = [] { return int32_t{1}; };
  auto place = [&](int32_t army, float x) {
    data->armies[army].side = 0;
    data->armies[army].position[0] = x;
  };
  place(1, 3000.0f);
  place(2, 1000.0f);
  place(9, 0.0f);
  bool valid = true;
  EXPECT_FLOAT_EQ(DistanceFromFocusArmyToPlayer(0, &valid), kFocusDistanceNone);  // no focus army
  EXPECT_FALSE(valid);

  data->focusArmy = 9;
  EXPECT_FLOAT_EQ(DistanceFromFocusArmyToPlayer(0, &valid), 3000.0f);
  EXPECT_TRUE(valid);
  EXPECT_FLOAT_EQ(DistanceFromFocusArmyToPlayer(1, &valid), kFocusDistanceNone);  // one player
  EXPECT_TRUE(valid);
  EXPECT_FLOAT_EQ(DistanceFromFocusArmyToPlayer(2, nullptr), 3000.0f);
  services->playerCount = [] { return int32_t{2}; };
  EXPECT_FLOAT_EQ(DistanceFromFocusArmyToPlayer(1, &valid), 1000.0f);
  EXPECT_FLOAT_EQ(DistanceFromFocusArmyToPlayer(7, &valid), 1000.0f);

  struct Spoil {
    int32_t side;
    uint32_t flags;
  };
  // Each row assigns both side and flags, so a single condition spoils the focus army at a time.
  // Its position is unchanged, and would otherwise still give 3000.
  for (const Spoil spoil : {Spoil{2, 0}, Spoil{0, 0x1}, Spoil{0, 0x4}, Spoil{0, 0x10}}) {
    data->armies[9].side = spoil.side;
    data->armies[9].flags = spoil.flags;
    EXPECT_FLOAT_EQ(DistanceFromFocusArmyToPlayer(0, &valid), kFocusDistanceNone);
    EXPECT_FALSE(valid) << spoil.side << " " << spoil.flags;
  }
}

// A difference above pi is replaced by two pi minus it: 0.1 and 6.2 are 6.1 apart, which gives
// about 0.183. Exactly pi stays as it is, in either argument order.
TEST(BattleDistancesTest, AngleDifferenceWrapsOnceIntoZeroToPi) {
  struct Case {
    float a;
    float b;
    float expected;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},         {0.1f, 6.2f, 0.18318531f},   {3.0f, -3.0f, 0.28318531f},
      {-1.0f, 1.0f, 2.0f},        {0.0f, hxgl::kPi, hxgl::kPi}, {hxgl::kPi, 0.0f, hxgl::kPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleDifference(c.a, c.b), c.expected, 1e-5f) << c.a << " " << c.b;
}

// Groups of armies on sides 0 and 1 in a simulation block of their own.
class NearestGroupTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;
  void SetUp() override {
    // The heap needs its memory before the simulation block is allocated. ASSERT ends SetUp here
    // on failure, so the later steps do not run on a heap that was not set up.
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    block_ = AllocSimBlock();
    ASSERT_NE(block_, nullptr);
  }
  void TearDown() override { FreeSimBlock(); }
  // Static storage keeps the 16 MB off the stack. The same array serves each test of this fixture,
  // so nothing allocated from it may be kept from one test to the next.
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  // A group has no side of its own here: it is reached through the group's army pointer and that
  // record's army index into the battle data. All groups share z 10000, so x alone decides which
  // is nearest.
  void GroupOf(int32_t army, int32_t group, int32_t side, float x) {
    data_->armies[army].side = side;
    ResetArmyAiRecord(&block_->armies[army], army);
    GroupAiRecord& record = block_->groups[group];
    record.army = &block_->armies[army];
    record.flags |= kGroupAiActive;
    record.position = Point(x, 10000.0f);
  }
  ScopedBattleData data_;
  BattleSimBlock* block_ = nullptr;
};

// Seen from x 10000, group 31 is 5000 away and beats group 30 at 10000. The closer ones drop out:
// 32 is on the own side, 33 is inactive, and 34 has no side even though it stands on the very
// point. For side 1, group 32 at 1000 is the enemy.
TEST_F(NearestGroupTest, FindGroupNearTakesTheNearestActiveGroupOfAnotherSide) {
  GroupOf(20, 30, 1, 20000.0f);
  GroupOf(21, 31, 1, 15000.0f);
  GroupOf(22, 32, 0, 11000.0f);  // the own side
  GroupOf(23, 33, 1, 12000.0f);
  GroupOf(24, 34, 2, 10000.0f);  // no side
  // Cleared after GroupOf, which sets the bit; left active, group 33 at 2000 would win over group
  // 31.
  block_->groups[33].flags &= ~kGroupAiActive;
  const hxgl::S_VECTOR4 at = Point(10000.0f, 10000.0f);
  EXPECT_EQ(FindGroupNear(at, 0, -1), 31);
  EXPECT_EQ(FindGroupNear(at, 0, 1), 31);
  EXPECT_EQ(FindGroupNear(at, 0, 0), kBattleNoGroup) << "the filter names the own side";
  EXPECT_EQ(FindGroupNear(at, 1, -1), 32);
  EXPECT_EQ(FindGroupNear(at, 2, -1), 32) << "no own side: any side";
  // block_ keeps its old address after this call, so nothing below may use it. TearDown then calls
  // FreeSimBlock a second time, with the block already gone.
  FreeSimBlock();
  EXPECT_EQ(FindGroupNear(at, 0, -1), kBattleNoGroup) << "outside a battle";
}

}  // namespace
