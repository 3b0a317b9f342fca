// The army services on a small battle: route nodes 1 and 2 side by side
// (cells (10, 10) and (11, 10)), node 3 on moving ground (cell (20, 20)),
// base 0 on node 2; army 5 of side 0 with groups 5 and 6 in a formation
// whose slot 1 stands one cell east of the army's point.

#include "game/battle/ai/army_services.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/data/state/character_record.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Army numbers decide which paths run. An army below 100 has keyed request entries and no escort
// record; from 100 on, the escort record is found at the army number minus 100.
constexpr int32_t kArmy = 5;
constexpr int32_t kEscortArmy = 105;
// Every army built with the fixture's Army helper gets this officer row, so tests that need a
// single holder of the row must clear or change the others.
constexpr int32_t kRow = 40;
// Written by the refresh hook, whose lambda captures nothing and so needs a global. SetUp puts it
// back to -1, which means that no refresh was asked for.
int32_t g_refreshedArmy = -1;

class ArmyServicesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  // The order matters: the program heap is set up first, the sim block is allocated and
  // initialised next, and Army comes last because it resets an AI record inside that block.
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    // The battle clock stands at frame 1000 in these tests. A timed change ending at 2000 is
    // therefore still running, while one ending at 1000 counts as expired.
    savedFrame_ = GetGameModeState()->frameCounter.exchange(1000);
    savedSeed_ = GetRandomSeed();
    g_refreshedArmy = -1;
    services_->refreshArmyStratagemBonus = [](int32_t army) { g_refreshedArmy = army; };
    BattleRouteMap map(data_.get());
    map.Node(1, 10, 10).Cell(10, 10, kBattleNoRouteNode, 1);
    map.Node(2, 11, 10).Cell(11, 10, kBattleNoRouteNode, 2);
    // The cell east of node 3 names node 2, so a formation place one cell east of the deck point
    // would lie on another node.
    map.Node(3, 20, 20, 5).Cell(20, 20, kBattleNoRouteNode, 3).Cell(21, 20, kBattleNoRouteNode, 2);
    map.Base(0, 11, 10, 0, 0, {2});
    // The base's node is held both in the battle data and in the sim block's own base record, so
    // the two are set to the same node.
    data_->bases[0].routeNode = 2;
    Sim()->bases[0].node = 2;
    // Formation 0: slot 0 at the point, slot 1 ten hundreds east (+x).
    data_->armyFormations[0][1] = 10;
    Army(kArmy, 0, {5, 6});
  }
  // The frame counter and the random seed outlive the fixture, so they are put back here to keep
  // one test from changing the next.
  void TearDown() override {
    FreeSimBlock();
    GetGameModeState()->frameCounter.store(savedFrame_);
    SetRandomSeed(savedSeed_);
  }
  // One static buffer serves all the tests, and SetUp initialises the heap over it again each
  // time. Nothing allocated in one test may be used in the next. At 16 MB it would be too large
  // for a usual stack.
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  BattleSimBlock* Sim() const { return GetBattleSimBlock(); }
  // Builds an army and links it both ways: the army lists its groups and each group names its
  // army. The list must not be empty, because its first entry is read as the leading group.
  void Army(int32_t army, int32_t side, std::initializer_list<int32_t> groups) {
    BattleArmyRecord& record = data_->armies[army];
    record.index = army;
    record.side = side;
    record.masterRow = kRow;
    record.groupCount = 0;
    for (int32_t g : groups) {
      record.groupList[record.groupCount++] = g;
      data_->groups[g].army = army;
      // Groups start out of the field, so a placement test can see the bit being cleared.
      data_->groups[g].flags = kGroupOut;
    }
    record.groupPosition = 0;
    record.group = *groups.begin();
    // Needs a live sim block. Calling Army again for the same number also discards what its AI
    // record held.
    ResetArmyAiRecord(&Sim()->armies[army], army);
  }

  // Both scoped members are destroyed after TearDown has run, in reverse order, so the battle data
  // is still there when the service hooks go.
  ScopedBattleData data_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> services_;
  uint32_t savedFrame_ = 0;
  uint32_t savedSeed_ = 0;
};

// PlaceArmy has to bring three sets of records into line: the army, its groups and the AI records
// in the sim block. The fields are given telling values first, so that what is kept can be told
// from what is reset.
TEST_F(ArmyServicesTest, PlacingAnArmySetsItsGroupsInFormationAndSyncsItsAiRecord) {
  ArmyAiRecord& ai = Sim()->armies[kArmy];
  ai.policy = 4;
  ai.policyTargetBase = 0;
  ai.flags = 0x4000000u;
  // Bit 0x1 marks the army as off the field. Orders are refused while it is set, and placement
  // must clear it.
  data_->armies[kArmy].flags = 0x1u;
  // A cell is 1000 units wide, so x and z of 10500 give cell 10 on both axes, at its middle. Slot
  // 1 would be at 10500 + 10 * 100 = 11500, which is cell 11.
  const float at[4] = {10500.0f, 0.0f, 10500.0f, 1.0f};
  PlaceArmy(kArmy, at, 0.0f, 1);

  const BattleArmyRecord& army = data_->armies[kArmy];
  EXPECT_EQ(army.flags & 0x1u, 0u);
  EXPECT_EQ(army.state, kArmyStatePlaced);
  const BattleGroupRecord& lead = data_->groups[5];
  const BattleGroupRecord& second = data_->groups[6];
  EXPECT_EQ(lead.flags & kGroupOut, 0);
  EXPECT_FLOAT_EQ(lead.position[0], 10500.0f);
  EXPECT_EQ(lead.node, 1);
  // Slot 1's place lies in node 2's cell, which is not the army's node:
  // the group keeps the army's point and node.
  EXPECT_FLOAT_EQ(second.position[0], 10500.0f);
  EXPECT_EQ(second.node, 1);
  // The re-sync keeps the policy, drops a held base and keeps 0x4000000.
  EXPECT_EQ(ai.policy, 4);
  EXPECT_EQ(ai.policyTargetBase, kBattleNoBase);
  EXPECT_NE(ai.flags & kArmyAiActive, 0u);
  EXPECT_NE(ai.flags & kArmyAiKeptOnPlacement, 0u);
  EXPECT_EQ(ai.node, 1);
  EXPECT_FLOAT_EQ(ai.moveGoal.x, 10500.0f);
  EXPECT_EQ(ai.moveGoalNode, 1);
  EXPECT_EQ(ai.orderGoalNode, 1);
  // Activation reaches the sim block's group records as well as the army's own.
  EXPECT_NE(Sim()->groups[5].flags & kGroupAiActive, 0u);
}

// A formation place is used when its cell names the army's node, even as the second node. The
// group then takes the army's node, not the one that the cell was first set up for.
TEST_F(ArmyServicesTest, GroupsOnTheFormationPlaceTakeTheNodeThereAndMovingGroundKeepsThemTogether) {
  // Cell (11, 10) names node 1 as its second node too: slot 1 may stand there.
  BattleRouteMap(data_.get()).Cell(11, 10, kBattleNoRouteNode, 1);
  const float at[4] = {10500.0f, 0.0f, 10500.0f, 1.0f};
  PlaceArmy(kArmy, at, 0.0f, 1);
  EXPECT_FLOAT_EQ(data_->groups[6].position[0], 11500.0f);
  EXPECT_EQ(data_->groups[6].node, 1);

  // Slot 1's place would be x = 21500 here, but the group is expected at the army's own point. The
  // army was already placed once, so this also covers moving it.
  const float deck[4] = {20500.0f, 0.0f, 20500.0f, 1.0f};
  PlaceArmy(kArmy, deck, 0.5f, 1);
  EXPECT_FLOAT_EQ(data_->groups[6].position[0], 20500.0f);
  EXPECT_EQ(data_->groups[6].node, 3);
  EXPECT_FLOAT_EQ(data_->groups[6].heading, 0.5f);
}

TEST_F(ArmyServicesTest, AnOffFieldArmyIsPlacedButItsAiRecordStaysIdle) {
  // Unlike 0x1 in the first test, bit 0x4 keeps the AI record from becoming active when the army
  // is placed.
  data_->armies[kArmy].flags = 0x4u;
  const float at[4] = {10500.0f, 0.0f, 10500.0f, 1.0f};
  PlaceArmy(kArmy, at, 0.0f, 1);
  EXPECT_EQ(Sim()->armies[kArmy].flags & kArmyAiActive, 0u);
  PlaceArmy(kBattleNoArmy, at, 0.0f, 1);  // out of range: nothing
}

// Starting an escort takes both the last argument of PlaceArmy and the officer row's bit. The
// calls share one escort record, so each expectation builds on the state left by the call before.
TEST_F(ArmyServicesTest, AnEscortedArmyStartsOnlyWithTheEscortFlagAndItsOfficersRowBit) {
  ASSERT_TRUE(AllocateCharacterTable());
  // Bit 3 of the row's flag byte, byte 63 of the row.
  GetCharacterRecord(GetCharacterTable(), kRow)->flags = 0x08000000u;
  Army(kEscortArmy, 0, {7});
  data_->armies[kEscortArmy].flagsB = kArmyUnrouted;
  // Army 105 uses record 105 - 100 = 5. Being a reference, it shows the result of each later
  // placement.
  const EscortRecord& escort = Sim()->escorts.records[kEscortArmy - 100];
  const float at[4] = {10500.0f, 0.0f, 10500.0f, 1.0f};

  PlaceArmy(kEscortArmy, at, 0.0f, 1);
  EXPECT_EQ(escort.army, kEscortArmy);
  EXPECT_EQ(escort.kind, 1);
  EXPECT_EQ(escort.progress, 0);
  // Without the escort flag the record is set to kind 2 with progress 100, which
  // IsUnitInReserveArmy treats as no longer running.
  PlaceArmy(kEscortArmy, at, 0.0f, 0);
  EXPECT_EQ(escort.kind, 2);
  EXPECT_EQ(escort.progress, 100);
  GetCharacterRecord(GetCharacterTable(), kRow)->flags = 0;
  PlaceArmy(kEscortArmy, at, 0.0f, 1);
  EXPECT_EQ(escort.kind, 2);
  // Bit 3 of the row's first flag byte (byte 60) is another flag.
  GetCharacterRecord(GetCharacterTable(), kRow)->flags = 0x8u;
  PlaceArmy(kEscortArmy, at, 0.0f, 1);
  EXPECT_EQ(escort.kind, 2);
  EXPECT_EQ(escort.progress, 100);
  // TearDown doesn't release the character table, so each test that allocates it releases it at
  // its own end.
  ReleaseCharacterTable();
}

// The speed is the base percentage plus a running change counted from 100, then limited to 50
// through 150. A held army gets 50 whatever its base is.
TEST_F(ArmyServicesTest, TheArmySpeedIsKeptBetween50And150) {
  struct Case {
    const char* name;
    uint8_t hold;
    uint8_t base;
    uint8_t change;
    uint32_t changeEnd;
    int32_t state;
    int32_t expected;
  };
  // Worked values: base 100 with change 130 gives 100 + 30 = 130; base 120 with change 150 gives
  // 170, cut to 150. With an end frame of 1000 the clock has reached the end, so the base of 100
  // stands alone.
  const Case cases[] = {
      {"held", 1, 100, 0, 0, 0, 50},
      {"plain", 0, 100, 0, 0, 0, 100},
      {"slow march raised to the floor", 0, 60, 0, 0, 31, 50},
      {"running change", 0, 100, 130, 2000, 0, 130},
      {"running change capped", 0, 120, 150, 2000, 0, 150},
      {"expired change not counted", 0, 100, 130, 1000, 0, 100},
  };
  for (const Case& c : cases) {
    // The cases share one record, so each sets all five inputs and none inherits a value from the
    // case before.
    ArmyAiRecord& ai = Sim()->armies[kArmy];
    ai.holdByte = c.hold;
    ai.byte100 = c.base;
    ai.stratagemStrengthBonus = c.change;
    ai.stratagemBonusEndFrame = c.changeEnd;
    ai.state = c.state;
    EXPECT_EQ(GetArmySpeedPercent(&ai), c.expected) << c.name;
  }
  EXPECT_EQ(g_refreshedArmy, kArmy);  // the expired change asked for a refresh
}

// The lookup goes from the unit to its group, from the group to its army, and then to the army's
// AI record. Group 5 was tied to the army by the fixture, so only the unit's link is set here.
TEST_F(ArmyServicesTest, AUnitReadsItsArmysSpeedAndAnInvalidUnit100) {
  data_->units[3].group = 5;
  Sim()->armies[kArmy].byte100 = 80;
  EXPECT_EQ(GetUnitArmySpeed(3), 80);
  EXPECT_EQ(GetUnitArmySpeed(kBattleNoUnit), 100);
  EXPECT_EQ(GetUnitArmySpeed(-1), 100);
}

// The result is false while the escort record has a nonzero kind and a progress below 100. A
// finished or unset record, an army without one and an invalid unit all give true.
TEST_F(ArmyServicesTest, AUnitIsHeldInReserveOnlyWhileItsArmysEscortRecordRuns) {
  Army(kEscortArmy, 0, {7});
  // Armies 139 and 140 sit on either side of the limit: 139 - 100 = 39 is the last escort record,
  // and 140 has none.
  Army(139, 0, {8});
  Army(140, 0, {9});
  data_->units[3].group = 7;
  data_->units[4].group = 8;
  data_->units[1].group = 9;
  data_->units[2].group = 5;
  EscortRecord& escort = Sim()->escorts.records[kEscortArmy - 100];
  struct Case {
    int32_t kind;
    int32_t progress;
    bool inReserve;
  } const cases[] = {{1, 0, false}, {2, 99, false}, {2, 100, true}, {0, 0, true}, {1, 250, true}};
  // Kind 2 at 99 is still running and at 100 is done. Progress past 100 counts as done too, and
  // kind 0 is never running, even at progress 0.
  for (const Case& c : cases) {
    escort.kind = c.kind;
    escort.progress = c.progress;
    EXPECT_EQ(IsUnitInReserveArmy(3), c.inReserve) << c.kind << " " << c.progress;
  }
  // The last escort army reads its own record, the next army none.
  Sim()->escorts.records[39].kind = 1;
  EXPECT_FALSE(IsUnitInReserveArmy(4));
  Sim()->escorts.records[39].kind = 0;
  EXPECT_TRUE(IsUnitInReserveArmy(4));
  EXPECT_TRUE(IsUnitInReserveArmy(1));
  EXPECT_TRUE(IsUnitInReserveArmy(2));  // army 5 has no escort record
  for (int32_t unit : {-1, kBattleNoUnit, 0}) EXPECT_TRUE(IsUnitInReserveArmy(unit)) << unit;
}

TEST_F(ArmyServicesTest, TheBaseWordIsTheBaseTheUnitsArmyStandsIn) {
  data_->units[3].group = 5;
  // Base 7 is not set up on this map. The stored word is handed back as it is.
  data_->armies[kArmy].currentBase = 7;
  EXPECT_EQ(GetArmyBaseWord(3), 7);
  data_->units[3].group = kBattleNoGroup;
  EXPECT_EQ(GetArmyBaseWord(3), kBattleNoBase);
  for (int32_t unit : {-1, kBattleNoUnit}) EXPECT_EQ(GetArmyBaseWord(unit), kBattleNoBase) << unit;
}

// The actor pass reads the speed on its workers, several actors of one
// army at once: the read must leave the army's record as it is.
TEST_F(ArmyServicesTest, TheActorsReadOfTheSpeedNeverRefreshesTheArmy) {
  data_->units[3].group = 5;
  ArmyAiRecord& ai = Sim()->armies[kArmy];
  ai.byte100 = 80;
  // A change of 130 adds 30 to the base of 80, giving 110. The sum is not a product, which would
  // give 104.
  ai.stratagemStrengthBonus = 130;
  ai.stratagemBonusEndFrame = 2000;
  EXPECT_EQ(ReadUnitArmySpeed(3), 110) << "a running change counts";
  ai.stratagemBonusEndFrame = 1000;
  EXPECT_EQ(ReadUnitArmySpeed(3), 80) << "an expired change does not";
  // GetArmySpeedPercent calls the refresh hook in the same situation. This read must not, because
  // several workers may be reading the same army's record.
  EXPECT_EQ(g_refreshedArmy, -1) << "and is left for the AI step to refresh";
  EXPECT_EQ(ai.stratagemStrengthBonus, 130);
  EXPECT_EQ(ReadUnitArmySpeed(-1), 100);
}

// Each accepted order writes the AI record and the first order word together: OrderArmyToBase
// gives word 3, OrderArmyToBaseB gives 2 and OrderArmyHold gives 1. The goal node comes from the
// target base, here node 2.
TEST_F(ArmyServicesTest, OrdersAreRefusedForArmiesOffTheFieldAndSetPolicyOrderAndOrderWord) {
  data_->armies[kArmy].flags = 0x1u;
  EXPECT_FALSE(OrderArmyToBase(kArmy, 0));
  data_->armies[kArmy].flags = 0;
  EXPECT_FALSE(OrderArmyToBase(kArmy, kBattleNoBase));

  ASSERT_TRUE(OrderArmyToBase(kArmy, 0));
  const ArmyAiRecord& ai = Sim()->armies[kArmy];
  EXPECT_EQ(ai.policy, 3);
  EXPECT_EQ(ai.order, 6);
  EXPECT_EQ(ai.orderTargetBase, 0);
  EXPECT_EQ(ai.orderGoalNode, 2);
  EXPECT_EQ(data_->armies[kArmy].orderWords[0], 3);

  ASSERT_TRUE(OrderArmyToBaseB(kArmy, 0));
  EXPECT_EQ(ai.policy, 1);
  EXPECT_EQ(ai.order, 4);
  EXPECT_EQ(data_->armies[kArmy].orderWords[0], 2);

  // Army 6 was never placed, so its AI record is made active and given a node by hand before it
  // serves as a target.
  Sim()->armies[6].flags |= kArmyAiActive;
  Sim()->armies[6].node = 1;
  ASSERT_TRUE(OrderArmyHold(kArmy, 6));
  EXPECT_EQ(ai.order, 3);
  EXPECT_EQ(ai.orderTargetArmy, 6);
  EXPECT_EQ(data_->armies[kArmy].orderWords[0], 1);
}

TEST_F(ArmyServicesTest, TheSideLeaderIndexIsThirtyPastTheLeaderWordBelow200) {
  struct Case {
    int32_t leader;
    int32_t expected;
  };
  // Only the low 16 bits of the leader word count. 65536 + 5 leaves 5 and gives 35; 70000 leaves
  // 4464, which is not below 200, and gives -1.
  const Case cases[] = {{0, 30}, {48, 78}, {199, 229}, {200, -1}, {-1, -1}, {65536 + 5, 35}, {70000, -1}};
  for (const Case& c : cases) {
    data_->sides[0].commanderArmy = c.leader;
    EXPECT_EQ(GetSideLeaderIndex(Sim()->armies[kArmy]), c.expected) << c.leader;
  }
  data_->sides[1].commanderArmy = 3;
  data_->armies[kArmy].side = 1;
  EXPECT_EQ(GetSideLeaderIndex(Sim()->armies[kArmy]), 33) << "the army's own side";
  // Just sides 0 and 1 have a leader word. Any other side must give -1 rather than index past the
  // side records.
  for (const int32_t side : {2, -1, 250}) {
    data_->armies[kArmy].side = side;
    EXPECT_EQ(GetSideLeaderIndex(Sim()->armies[kArmy]), -1) << side;
  }
  // A copy is used so that the army number can be made invalid without disturbing the record in
  // the sim block. The number is checked before it is used to look up the side.
  ArmyAiRecord stray = Sim()->armies[kArmy];
  for (const int32_t army : {-1, 250, INT32_MAX}) {
    stray.army = army;
    EXPECT_EQ(GetSideLeaderIndex(stray), -1) << army;
  }
}

// The result is the side of the army that holds the officer row, or 3 when no army qualifies. It
// is not an army number.
TEST_F(ArmyServicesTest, OfficersAreFoundOnlyAmongArmiesBelow100) {
  EXPECT_EQ(FindArmyOfOfficer(kRow), 0);
  data_->armies[kArmy].masterRow = -1;
  // Army 120 holds the same officer row but lies outside the searched range, so the answer is
  // still 3.
  Army(120, 1, {8});
  EXPECT_EQ(FindArmyOfOfficer(kRow), 3);
  data_->armies[7].side = 1;
  data_->armies[7].masterRow = kRow;
  EXPECT_EQ(FindArmyOfOfficer(kRow), 1);
  // Taking army 7 off the field removes the last holder that counts, and the answer falls back to
  // 3.
  data_->armies[7].flags = 0x1u;
  EXPECT_EQ(FindArmyOfOfficer(kRow), 3);
}

// The side is taken from the asking army, which is itself left out of the count. Flag 0x2 removes
// army 7 and 0x100 in the second flag word removes army 8, so army 6 alone remains.
TEST_F(ArmyServicesTest, AliveArmiesOfASideLeaveOutTheAskingArmyAndThoseOffTheField) {
  BattleSideRecord& side = data_->sides[0];
  side.regularArmies.count = 0;
  for (int32_t a : {kArmy, 6, 7, 8}) {
    side.regularArmies.Add(a);
    data_->armies[a].side = 0;
  }
  data_->armies[7].flags = 0x2u;
  data_->armies[8].flagsB = 0x100u;
  int32_t out[4] = {-1, -1, -1, -1};
  EXPECT_EQ(CountAliveArmiesOfSide(kArmy, out, 4), 1);
  EXPECT_EQ(out[0], 6);
  // Without a valid asking army there is no side to search, so the count is 0.
  EXPECT_EQ(CountAliveArmiesOfSide(kBattleNoArmy, out, 4), 0);
}

TEST_F(ArmyServicesTest, AliveArmiesOfASideLeaveOutBlockedArmiesAndThoseBusyWithATask) {
  BattleSideRecord& side = data_->sides[0];
  side.regularArmies.count = 0;
  for (int32_t a : {kArmy, 6, 7, 8, 9, 10, 11}) {
    side.regularArmies.Add(a);
    data_->armies[a].index = a;
    data_->armies[a].side = 0;
    // The reset gives each army a clean order, so army 6 is free and the others are ruled out only
    // by what the cases set.
    ResetArmyAiRecord(&Sim()->armies[a], a);
  }
  struct Case {
    const char* name;
    int32_t army;
    uint32_t flags;
    int32_t order;
  };
  const Case cases[] = {
      {"blocked by flag 0x8", 7, 0x8u, 0},
      {"blocked by flag 0x40000", 8, 0x40000u, 0},
      {"busy with order 14", 9, 0, 14},
      {"busy with order 21", 10, 0, 21},
      {"order 7", 11, 0, 7},
  };
  for (const Case& c : cases) {
    data_->armies[c.army].flags = c.flags;
    Sim()->armies[c.army].order = c.order;
  }
  int32_t out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(CountAliveArmiesOfSide(kArmy, out, 8), 1);
  EXPECT_EQ(out[0], 6);
  // Entries past the returned count are left untouched, so a caller must read no further than the
  // count.
  EXPECT_EQ(out[1], -1);
}

// The first byte of the pair is the base and the second the value. Value 128 means none, and a
// base that can't be used turns the value into 128 as well.
TEST_F(ArmyServicesTest, ABasePairGivesItsPointOnlyForANodeValue) {
  hxgl::S_VECTOR4 point{};
  int32_t value = 0;
  const uint8_t good[2] = {0, 9};
  GetBasePointOfPair(good, &point, &value);
  EXPECT_EQ(value, 9);
  // Base 0 is in cell 11, whose middle is 11 * 1000 + 500 = 11500.
  EXPECT_FLOAT_EQ(point.x, 11500.0f);
  const uint8_t none[2] = {0, 128};
  GetBasePointOfPair(none, &point, &value);
  EXPECT_EQ(value, 128);
  // The point still held 11500 from the call before, so this shows that it is cleared rather than
  // left stale.
  EXPECT_FLOAT_EQ(point.x, 0.0f);
  const uint8_t noBase[2] = {20, 9};
  GetBasePointOfPair(noBase, &point, &value);
  EXPECT_EQ(value, 128);
}

// An army below 100 stores into an entry indexed by its own number: policy 2 picks the first table
// and policy 10 the second. Other armies share the open entries, and storing fails once all are
// taken.
TEST_F(ArmyServicesTest, ReserveEntriesGoToTheirArmysKeyedEntryOrTheFirstFreeOpenOne) {
  AiRequestArea& area = Sim()->requests;
  AiRequestRecord entry;
  InitReserveEntry(&entry);
  EXPECT_EQ(entry.status, kAiRequestEmpty);
  EXPECT_EQ(entry.army, kBattleNoArmy);
  EXPECT_EQ(entry.bidder, kBattleNoArmy);

  entry.army = 7;
  entry.policy = 2;
  entry.order = 35;
  entry.status = 0;
  ASSERT_TRUE(StoreReserveEntry(entry, &area));
  EXPECT_EQ(area.firstSecondary[7].order, 35);
  entry.policy = 10;
  ASSERT_TRUE(StoreReserveEntry(entry, &area));
  EXPECT_EQ(area.secondSecondary[7].order, 35);

  // Army 150 has no keyed entry. Open entry 0 is marked as taken with status 0, so the search goes
  // on to entry 1.
  entry.army = 150;
  entry.order = 3;
  area.requests[0].status = 0;
  ASSERT_TRUE(StoreReserveEntry(entry, &area));
  EXPECT_EQ(area.requests[1].order, 3);
  EXPECT_EQ(area.requests[1].army, 150);
  for (AiRequestRecord& open : area.requests) open.status = 0;
  EXPECT_FALSE(StoreReserveEntry(entry, &area));
  EXPECT_FALSE(StoreReserveEntry(entry, nullptr));
}

// These globals feed the service hooks below, which capture nothing. A test that marks an object
// live must clear it again, since no fixture step does.
bool g_liveObjects[64] = {};
int32_t g_affinity = 0;

TEST_F(ArmyServicesTest, AFormationCyclesToTheClassAfterThePlayersWeaponClass) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> sim;
  sim->playerWeaponAffinity = [](int32_t) { return g_affinity; };
  data_->units[3].group = 5;
  // Classes 0, 1 and 2 lead to formations 2, 0 and 1, which is (class + 2) % 3. The result is
  // written to both the unit and its army.
  const int32_t expected[3] = {2, 0, 1};
  for (int32_t idx = 0; idx < 3; ++idx) {
    g_affinity = idx;
    CycleUnitFormation(0, 3);
    EXPECT_EQ(data_->units[3].formation, expected[idx]) << idx;
    EXPECT_EQ(data_->armies[kArmy].formation, expected[idx]) << idx;
  }
  CycleUnitFormation(0, kBattleNoUnit);  // nothing
}

TEST_F(ArmyServicesTest, TheFreeSideEntryIsTheLastEligibleArmyOfSideOnesList) {
  ASSERT_TRUE(AllocateCharacterTable());
  // This 12 is an officer number and has nothing to do with army 12 in the list. The row for army
  // 13 gets -1, which means no officer.
  GetCharacterRecord(GetCharacterTable(), kRow)->officer = 12;
  GetCharacterRecord(GetCharacterTable(), kRow + 1)->officer = -1;
  BattleSideRecord& side = data_->sides[1];
  side.regularArmies.count = 0;
  // Key armies are excluded from the search, so the list is emptied first and only the entry set
  // below takes effect.
  for (int32_t& key : side.keyArmies) key = kBattleNoArmy;
  for (int32_t a : {10, 11, 12, 13, 50}) {
    side.regularArmies.Add(a);
    data_->armies[a].side = 1;
    data_->armies[a].masterRow = kRow;
  }
  side.keyArmies[0] = 12;
  data_->armies[11].flags = 0x4u;
  data_->armies[13].masterRow = kRow + 1;  // no officer
  // 50 has no set-up entry, 13 no officer, 12 is a key army: 10.
  EXPECT_EQ(FindFreeSideEntry(), 10);
  side.keyArmies[0] = kBattleNoArmy;
  // With army 12 no longer a key army, both 10 and 12 are eligible, and the later one in the list
  // wins.
  EXPECT_EQ(FindFreeSideEntry(), 12);
  ReleaseCharacterTable();
}


// Slots are searched from the front for an id from 0 to 127. When none is found the record is not
// written, so an earlier choice stays in place.
TEST_F(ArmyServicesTest, TheSetupItemSlotIsTheFirstHoldingAStratagem) {
  ArmyAiRecord record{};
  record.army = 7;
  record.itemSlot = -1;
  SideSetupEntry& entry = data_->sideSetup[7];
  for (int16_t& slot : entry.itemSlots) slot = -1;
  GetSetupEntryOfBase(&record);
  EXPECT_EQ(record.itemSlot, -1) << "no slot holds a stratagem: the record keeps its slot";
  entry.itemSlots[1] = 128;  // past the stratagem ids
  // Id 0 is a real stratagem, not an empty slot; -1 marks empty. Slot 3 therefore wins over slot
  // 5, although slot 5 holds a valid id too.
  entry.itemSlots[3] = 0;
  entry.itemSlots[5] = 127;
  GetSetupEntryOfBase(&record);
  EXPECT_EQ(record.itemSlot, 3);
  entry.itemSlots[2] = 127;
  GetSetupEntryOfBase(&record);
  EXPECT_EQ(record.itemSlot, 2);
  // An army with no set-up entry (42 on) and a null record change nothing.
  record.army = 42;
  record.itemSlot = 4;
  GetSetupEntryOfBase(&record);
  EXPECT_EQ(record.itemSlot, 4);
  GetSetupEntryOfBase(nullptr);
}

// Each queue is a count and a next number. With count 2 and number 50, the pops return 50 and then
// 51, and later ones return -1. Even an empty pop stamps the tick.
TEST(SpawnSpotTickets, QueuesHandOutTheirNumbersUntilEmptyAndStampTheTick) {
  SpawnSpot spot{};
  spot.firstRequestCount = 2;
  spot.firstRequestValue = 50;
  spot.secondRequestCount = 0;
  spot.secondRequestValue = 60;
  EXPECT_EQ(PopTimedIndexA(&spot, 70), 50);
  EXPECT_EQ(spot.workWord, 70);
  EXPECT_EQ(spot.firstRequestValue, 51);
  EXPECT_EQ(PopTimedIndexA(&spot, 71), 51);
  EXPECT_EQ(spot.firstRequestCount, 0);
  EXPECT_EQ(spot.firstRequestValue, -1);  // the last ticket leaves no next number
  EXPECT_EQ(PopTimedIndexA(&spot, 72), -1);
  EXPECT_EQ(spot.workWord, 72);
  EXPECT_EQ(PopTimedIndexB(&spot, 73), -1);
  // Queue B starts empty, so its number 60 is neither handed out nor changed: the count decides,
  // not the number.
  EXPECT_EQ(spot.secondRequestValue, 60);
  EXPECT_EQ(PopTimedIndexB(nullptr, 73), -1);
  // The plain stamp touches neither queue and asks for a wait of 50.
  EXPECT_EQ(StampTick(&spot, 90), 50);
  EXPECT_EQ(spot.workWord, 90);
  EXPECT_EQ(spot.firstRequestCount, 0);
  EXPECT_EQ(spot.secondRequestValue, 60);
  EXPECT_EQ(StampTick(nullptr, 91), 50);
}

// The three searches differ in the flag byte: the first wants it set, the C variant wants it
// clear, and the B variant takes the first live spot either way.
TEST_F(ArmyServicesTest, LiveSpawnSpotsAreFoundByTheirObjectWithTheirFlag) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> sim;
  // The range test comes before the array read, so object 64 is reported as not live instead of
  // reading past the end.
  sim->isStageObjectLive = [](int32_t object) { return object >= 0 && object < 64 && g_liveObjects[object]; };
  SpawnSpot* spots = Sim()->spawnSpots;
  // All 64 spots are first made unused, with no object and area 128, so that only spots 2 and 5
  // can match.
  for (int32_t i = 0; i < 64; ++i) {
    spots[i].stageObject = -1;
    spots[i].area = 128;
  }
  // Spots 2 and 5 on object 9: spot 2 unflagged, spot 5 flagged.
  spots[2] = SpawnSpot{};
  spots[2].stageObject = 9;
  spots[2].area = 4;
  spots[5] = spots[2];
  spots[5].lastByte = 1;
  g_liveObjects[9] = true;
  EXPECT_EQ(FindLiveEntryByIndex(spots, 9), &spots[5]);
  EXPECT_EQ(FindLiveEntryByIndexB(spots, 9), &spots[2]);
  EXPECT_EQ(FindLiveEntryByIndexC(spots, 9), &spots[2]);
  spots[2].area = 128;  // not in use
  // With spot 2 out of use, the B variant goes on to the flagged spot 5, while the C variant has
  // no unflagged spot left.
  EXPECT_EQ(FindLiveEntryByIndexB(spots, 9), &spots[5]);
  EXPECT_EQ(FindLiveEntryByIndexC(spots, 9), nullptr);
  g_liveObjects[9] = false;  // the object gone or in state 2 or 3
  EXPECT_EQ(FindLiveEntryByIndexB(spots, 9), nullptr);
  EXPECT_EQ(FindLiveEntryByIndexB(spots, 64), nullptr);
  EXPECT_EQ(FindLiveEntryByIndexB(nullptr, 9), nullptr);
}

}  // namespace

// Unlike the base orders, a follow order is stored as a request. The order word is cleared only
// once that request has been stored, so a refusal leaves the earlier order standing.
TEST_F(ArmyServicesTest, TheFollowOrderQueuesAFollowRequestAndClearsTheOrderWord) {
  data_->armies[kArmy].orderWords[0] = 3;
  data_->armies[kArmy].flags = 0x1u;
  EXPECT_FALSE(OrderArmyFollow(kArmy, 6));
  EXPECT_EQ(data_->armies[kArmy].orderWords[0], 3) << "a refused order changes nothing";
  data_->armies[kArmy].flags = 0;
  // An army can't follow itself, and a target outside the army range is refused.
  for (const int32_t target : {kArmy, -1, 250}) {
    EXPECT_FALSE(OrderArmyFollow(kArmy, target)) << target;
    EXPECT_EQ(data_->armies[kArmy].orderWords[0], 3) << target;
  }

  ASSERT_TRUE(OrderArmyFollow(kArmy, 6));
  // An army below 100 has its own keyed requests; one without a policy
  // takes the second.
  const AiRequestRecord& request = Sim()->requests.secondSecondary[kArmy];
  EXPECT_EQ(request.army, kArmy);
  EXPECT_EQ(request.order, 7);
  EXPECT_EQ(request.targetArmy, 6);
  EXPECT_EQ(request.status, 0);
  EXPECT_EQ(request.lifetime, 18000);
  EXPECT_EQ(request.targetBase, kBattleNoBase) << "the rest keeps its empty values";
  EXPECT_EQ(data_->armies[kArmy].orderWords[0], 0);

  // Any other army takes an open entry; none left refuses the order.
  Army(120, 0, {8});
  for (AiRequestRecord& open : Sim()->requests.requests) open.status = 0;
  data_->armies[120].orderWords[0] = 2;
  EXPECT_FALSE(OrderArmyFollow(120, kArmy));
  EXPECT_EQ(data_->armies[120].orderWords[0], 2);
  // Status 3 opens entry 4 again while the rest stay taken, so the retried order has to land
  // there.
  Sim()->requests.requests[4].status = 3;
  ASSERT_TRUE(OrderArmyFollow(120, kArmy));
  EXPECT_EQ(Sim()->requests.requests[4].army, 120);
  EXPECT_EQ(Sim()->requests.requests[4].order, 7);
}
