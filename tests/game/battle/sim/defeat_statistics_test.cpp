// The defeat statistics: the flag kinds counted, the ground rule by the
// army's active group's route node (its front byte, or the holder of its
// base), the kind-23 pair, the first army ring and the cap.

#include "game/battle/sim/defeat_statistics.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "game/battle/mode/battle_data_block.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// The tests call AddDefeatStatistics with hand-built flag records and read the counters back from
// the battle data block that the fixture owns. A flag record starts as all zeros and gets a 1 in
// each chosen byte, while the ground rule takes its input from the army, group, route node and
// base records that a test fills in beforehand. The counters add up over calls, so a test either
// resets the stats before a case or expects the running sum.
DefeatFlagRecord Flags(std::initializer_list<int32_t> set) {
  DefeatFlagRecord record{};
  for (int32_t byte : set) record.bytes[byte] = 1;
  return record;
}

// The framework builds a new fixture for each test, so armies, nodes and counters written by one
// test are gone before the next begins.
class DefeatStatisticsTest : public ::testing::Test {
 protected:
  // Army 7's active group 70 stands on route node `node`.
  void PutArmyAt(int32_t node) {
    // The lookup runs from the army to its group list, then to the group and its node. The list
    // holds one entry and position 0 selects it, so army 7 resolves to group 70.
    BattleArmyRecord& army = data_->armies[7];
    army.side = 1;
    army.groupList[0] = 70;
    army.groupCount = 1;
    army.groupPosition = 0;
    data_->groups[70].node = node;
  }

  const BattleStatsRecord& stats() const { return data_->stats; }

  // AddDefeatStatistics takes no block argument. It reaches this data through the published block
  // pointer, which the last test takes away for one call.
  ScopedBattleData data_;
};

TEST_F(DefeatStatisticsTest, EachSetFlagKindRaisesItsCounter) {
  struct Case {
    int32_t byte;
    int32_t counter;  // index into flagCounts
  };
  // Nine bytes cover counters 0 to 7, because 21 and 22 share counter 5.
  const Case cases[] = {{17, 0}, {3, 1}, {6, 2}, {2, 3}, {1, 4}, {21, 5}, {22, 5}, {15, 6}, {5, 7}};
  for (const Case& c : cases) {
    // Without the reset the total would read 2 in the second case and the counter of the case
    // before would still hold its 1.
    data_->stats = BattleStatsRecord{};
    const DefeatFlagRecord flags = Flags({c.byte});
    AddDefeatStatistics(7, &flags);
    EXPECT_EQ(stats().total, 1) << c.byte;
    for (int32_t i = 0; i < kBattleStatsFlagKinds; ++i) {
      EXPECT_EQ(stats().flagCounts[i], i == c.counter ? 1 : 0) << "byte " << c.byte << " counter " << i;
    }
  }
  // Bytes 21 and 22 together still count once; bytes no kind reads count
  // nowhere but in the total.
  data_->stats = BattleStatsRecord{};
  const DefeatFlagRecord both = Flags({21, 22, 0, 4, 26});
  AddDefeatStatistics(7, &both);
  EXPECT_EQ(stats().total, 1);
  EXPECT_EQ(stats().flagCounts[5], 1);
  for (int32_t i : {0, 1, 2, 3, 4, 6, 7}) EXPECT_EQ(stats().flagCounts[i], 0) << i;
  EXPECT_EQ(stats().sideCounts[0] + stats().sideCounts[1] + stats().kind23Count, 0);
}

TEST_F(DefeatStatisticsTest, TheGroundCountsForTheSideItFavours) {
  struct Case {
    const char* name;
    int32_t node;       // the active group's route node
    int32_t nodeBase;   // that node's base (20 none)
    int32_t front;      // that node's signed front byte
    int32_t baseOwner;  // the owner of base 4
    int32_t side0;
    int32_t side1;
  };
  // Without a base, a front of 20 or more counts for side 0, -20 or less for side 1, and 19 or -19
  // for neither. A node with a base ignores its front: base 4 owned by side 0 counts for side 1
  // even at front 100. Base 200 is out of range and acts like no base.
  const Case cases[] = {
      {"no base, front 20", 9, 20, 20, 2, 1, 0},
      {"no base, front 127", 9, 200, 127, 2, 1, 0},
      {"no base, front 19", 9, 20, 19, 2, 0, 0},
      {"no base, front -19", 9, 20, -19, 2, 0, 0},
      {"no base, front -20", 9, 20, -20, 2, 0, 1},
      {"no base, front -128", 9, 20, -128, 2, 0, 1},
      {"base of side 0", 9, 4, 100, 0, 0, 1},
      {"base of side 1", 9, 4, -100, 1, 1, 0},
      {"base of no side", 9, 4, 100, 2, 0, 0},
      {"no node reads node 0", 128, 4, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    data_->stats = BattleStatsRecord{};
    // Neutral nodes everywhere make a lookup of the wrong node count for neither side, instead of
    // picking up values from an earlier case.
    for (BattleRouteNodeRecord& node : data_->routeNodes) {
      node.base = kBattleNoBase;
      node.front = 0;
    }
    PutArmyAt(c.node);
    // Node 128 is past the table, so the values go into node 0, where the lookup is expected to
    // fall back.
    BattleRouteNodeRecord& node = data_->routeNodes[c.node < kBattleRouteNodes ? c.node : 0];
    node.base = static_cast<uint8_t>(c.nodeBase);
    node.front = static_cast<int8_t>(c.front);
    data_->bases[4].owner = c.baseOwner;
    const DefeatFlagRecord flags = Flags({27});
    AddDefeatStatistics(7, &flags);
    EXPECT_EQ(stats().sideCounts[0], c.side0) << c.name;
    EXPECT_EQ(stats().sideCounts[1], c.side1) << c.name;
    // Without byte 27 the ground is not asked.
    const DefeatFlagRecord none = Flags({});
    // This second call runs on the same stats, so the side counters must stay as they were while
    // the total goes from 1 to 2.
    AddDefeatStatistics(7, &none);
    EXPECT_EQ(stats().sideCounts[0], c.side0) << c.name;
    EXPECT_EQ(stats().sideCounts[1], c.side1) << c.name;
    EXPECT_EQ(stats().total, 2) << c.name;
  }
}

TEST_F(DefeatStatisticsTest, KindTwentyThreeItsCompanionAndTheFirstArmyRing) {
  PutArmyAt(9);
  data_->routeNodes[9].front = 50;
  const DefeatFlagRecord alone = Flags({23});
  const DefeatFlagRecord withGround = Flags({23, 27});
  // Byte 23 alone raises only its own count. With byte 27 beside it the pair counter goes up too,
  // and the ground is counted as well.
  AddDefeatStatistics(7, &alone);
  EXPECT_EQ(stats().kind23Count, 1);
  EXPECT_EQ(stats().kind23With27Count, 0);
  AddDefeatStatistics(7, &withGround);
  EXPECT_EQ(stats().kind23Count, 2);
  EXPECT_EQ(stats().kind23With27Count, 1);
  EXPECT_EQ(stats().sideCounts[0], 1);

  const DefeatFlagRecord none = Flags({});
  // The ring runs from 120 to 139, so two of these six armies count and 119 and 140 fall just
  // outside. The total takes all six, even 250 and -1: 2 + 6 = 8.
  for (int32_t army : {119, 120, 139, 140, 250, -1}) AddDefeatStatistics(army, &none);
  EXPECT_EQ(stats().firstRingArmyCount, 2);
  EXPECT_EQ(stats().total, 8);
}

TEST_F(DefeatStatisticsTest, CountersStopAtTheCapAndMissingInputsChangeNothing) {
  PutArmyAt(9);
  data_->routeNodes[9].front = -50;
  BattleStatsRecord& full = data_->stats;
  // Starting at the cap lets a single call show whether a counter would step past it.
  full.total = kBattleStatsCap;
  for (int32_t& count : full.flagCounts) count = kBattleStatsCap;
  full.sideCounts[1] = kBattleStatsCap;
  full.kind23Count = full.kind23With27Count = full.firstRingArmyCount = kBattleStatsCap;
  const DefeatFlagRecord all = Flags({1, 2, 3, 5, 6, 15, 17, 21, 23, 27});
  // Army 125 lies inside the ring of 120 to 139, so this call tries the ring counter along with
  // the flag counters.
  AddDefeatStatistics(125, &all);
  EXPECT_EQ(stats().total, kBattleStatsCap);
  for (int32_t count : stats().flagCounts) EXPECT_EQ(count, kBattleStatsCap);
  EXPECT_EQ(stats().sideCounts[1], kBattleStatsCap);
  EXPECT_EQ(stats().kind23Count, kBattleStatsCap);
  EXPECT_EQ(stats().kind23With27Count, kBattleStatsCap);
  EXPECT_EQ(stats().firstRingArmyCount, kBattleStatsCap);

  data_->stats = BattleStatsRecord{};
  // A null record is turned away before the total is raised.
  AddDefeatStatistics(7, nullptr);
  EXPECT_EQ(stats().total, 0);
  // Without a published block nothing is written anywhere.
  BattleDataBlock* published = GetBattleDataBlock();
  SetBattleDataBlock(nullptr);
  AddDefeatStatistics(7, &all);
  // The pointer goes back before the fixture ends. The stats can still be read meanwhile, since
  // data_ holds the block itself.
  SetBattleDataBlock(published);
  EXPECT_EQ(stats().total, 0);
}

}  // namespace
