// The army task and its rules over a small battle: one army of side 0 with
// three groups, a guard army and a base. Draws of the shared generator are
// counted by stepping a copy of the seed.

#include "game/battle/scene/army_task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/scoped_battle_data.h"

namespace {

constexpr uint32_t kArmyTestSeed = 0x1234567u;

void SetArmyTaskMode(uint32_t flagsA, uint32_t frames) {
  GameModeState* s = GetGameModeState();
  s->flagsA.store(flagsA);
  s->flagsB.store(0);
  s->frameCounter.store(frames);
}

// How many steps of the shared generator led from `from` to `to` (at most
// 16).
int32_t StepsBetween(uint32_t from, uint32_t to) {
  for (int32_t n = 0; n <= 16; ++n) {
    if (from == to) return n;
    from = from * 1103515245u + 12345u;
  }
  return -1;
}

class ArmyTaskTest : public ::testing::Test {
 protected:
  static constexpr int32_t kArmy = 5;
  void SetUp() override {
    SetArmyTaskMode(0, 0);
    SetRandomSeed(kArmyTestSeed);
    ConstructBattleData(data_.get());
    BattleArmyRecord& army = data_->armies[kArmy];
    army.index = kArmy;
    army.side = 0;
    army.flagsB = kArmyListRegular;
    for (int32_t g = 0; g < 3; ++g) {
      AddGroup(kArmy, 10 + g);
      BattleGroupRecord& group = data_->groups[10 + g];
      group.size = 8;
      group.position[0] = 1000.0f * static_cast<float>(g);
    }
  }
  void TearDown() override { SetArmyTaskMode(0, 0); }
  void AddGroup(int32_t army, int32_t group) {
    BattleArmyRecord& record = data_->armies[army];
    record.groupList[record.groupCount++] = group;
    data_->groups[group].army = army;
    data_->groups[group].index = group;
  }
  BattleArmyRecord& Army() { return data_->armies[kArmy]; }
  BattleGroupRecord& Group(int32_t g) { return data_->groups[g]; }
  ScopedBattleData data_;
};

TEST_F(ArmyTaskTest, TheTaskLeavesAnArmyWithoutASideAndStopsForOutOrPausedArmies) {
  struct Case {
    const char* name;
    int32_t army;
    int32_t side;
    uint32_t flags;
    uint32_t mode;
    bool disbanded;     // flags bit 5 afterwards
    bool entryExpired;  // the set-up entry's state became 1
    bool pendingKept;   // flags bit 15 survives
  };
  const Case cases[] = {
      {"in play", kArmy, 0, kArmyFlagReleasePending, 0, false, true, false},
      {"no side", kArmy, kBattleNoSide, kArmyFlagReleasePending, 0, false, false, true},
      {"side 3", kArmy, 3, kArmyFlagReleasePending, 0, false, false, true},
      {"out of play", kArmy, 0, kArmyFlagOut | kArmyFlagReleasePending, 0, false, true, true},
      {"withdrawn below 42", kArmy, 0, kArmyFlagWithdrawn | kArmyFlagReleasePending, 0, false, true, true},
      {"paused", kArmy, 0, kArmyFlagReleasePending, 0x4, false, false, true},
      {"withdrawn from 42", 50, 0, kArmyFlagWithdrawn | kArmyFlagReleasePending, 0, true, false, true},
  };
  for (const Case& c : cases) {
    ScopedBattleData data;
    SetArmyTaskMode(c.mode, 600);
    BattleArmyRecord& army = data->armies[c.army];
    army.side = c.side;
    army.flags = c.flags;
    army.orderWords[0] = 1;  // an order is pending: a listed army may be disbanded
    army.flagsB = kArmyListRegular;
    if (c.army < kArmiesWithSetupEntry) data->sideSetup[c.army].deadline = 60;
    ArmyTask(static_cast<uint32_t>(c.army));
    EXPECT_EQ((army.flags & kArmyFlagDisbanded) != 0, c.disbanded) << c.name;
    if (c.army < kArmiesWithSetupEntry) {
      EXPECT_EQ(data->sideSetup[c.army].state == 1, c.entryExpired) << c.name;
    }
    EXPECT_EQ((army.flags & kArmyFlagReleasePending) != 0, c.pendingKept) << c.name;
  }
  // A value past the armies names none.
  ArmyTask(kBattleArmies);
}

TEST_F(ArmyTaskTest, TheArmyDecidesOnAStratagemInItsPhaseSecondUnlessPaused) {
  // The decision's visible trace without stratagems: the points grow in
  // the army's phase second, every other time.
  data_->sideSetup[kArmy].poolMax = 10;
  struct Case {
    uint32_t flagsA;
    uint32_t seconds;
    int32_t points;
  } cases[] = {{0, 15, 1}, {0, 16, 1}, {0, 25, 1}, {0x4u, 35, 1}, {0, 35, 2}};
  for (const Case& c : cases) {
    SetArmyTaskMode(c.flagsA, c.seconds * 60);
    ArmyTask(kArmy);
    EXPECT_EQ(data_->sideSetup[kArmy].costPool, c.points) << c.seconds << " " << c.flagsA;
  }
}

TEST_F(ArmyTaskTest, AnEntryGivesUpAtItsDeadline) {
  struct Case {
    const char* name;
    int32_t army;
    int32_t deadline;
    uint8_t state;
    uint32_t frames;
    uint8_t expected;
  };
  const Case cases[] = {
      {"no deadline", kArmy, -1, 0, 1000, 0},
      {"before it", kArmy, 600, 0, 599, 0},
      {"at it", kArmy, 600, 0, 600, 1},
      {"past it", kArmy, 600, 0, 9000, 1},
      {"already given up", kArmy, 600, 2, 9000, 2},
      {"last entry", 41, 600, 0, 600, 1},
  };
  for (const Case& c : cases) {
    SetArmyTaskMode(0, c.frames);
    SideSetupEntry& entry = data_->sideSetup[c.army];
    entry.deadline = c.deadline;
    entry.state = c.state;
    CheckArmyDeadline(data_.get(), c.army);
    EXPECT_EQ(entry.state, c.expected) << c.name;
  }
  // Armies from 42 have no entry: nothing is read past the table.
  CheckArmyDeadline(data_.get(), kArmiesWithSetupEntry);
}

TEST_F(ArmyTaskTest, DisbandingGivesTheGroupsBackToTheRingAndFreesGuardedBases) {
  struct Case {
    const char* name;
    int32_t army;
    uint32_t flagsB;
    int32_t order;
    bool forced;
    bool disbands;
  };
  const Case cases[] = {
      {"listed without an order", kArmy, kArmyListRegular, 0, false, false},
      {"special list without an order", kArmy, kArmyListSpecial, 0, false, false},
      {"listed, forced", kArmy, kArmyListRegular, 0, true, true},
      {"listed with an order", kArmy, kArmyListRegular, 3, false, true},
      {"not listed", kArmy, 0, 0, false, true},
      {"guard army", 125, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    ScopedBattleData data;
    BattleArmyRecord& army = data->armies[c.army];
    army.flagsB = c.flagsB;
    army.orderWords[0] = c.order;
    army.groupList[0] = 40;
    army.groupList[1] = 41;
    army.groupCount = 2;
    data->groups[40].army = data->groups[41].army = c.army;
    data->groups[41].size = 9;
    data->freeGroups.head = 598;
    data->freeGroups.count = 1;
    data->bases[3].guardArmy = 125;
    DisbandArmy(data.get(), c.army, c.forced);
    EXPECT_EQ((army.flags & kArmyFlagDisbanded) != 0, c.disbands) << c.name;
    if (!c.disbands) {
      EXPECT_EQ(army.groupCount, 2) << c.name;
      continue;
    }
    EXPECT_EQ(army.groupCount, 0) << c.name;
    EXPECT_EQ(army.groupList[0], kBattleNoGroup) << c.name;
    EXPECT_EQ(data->groups[41].army, kBattleNoArmy) << c.name;
    EXPECT_EQ(data->groups[41].size, 0) << c.name;
    EXPECT_EQ(data->groups[41].index, 41) << c.name;
    // The ring wraps: head 598 with one entry puts them at 599 and 0.
    EXPECT_EQ(data->freeGroups.count, 3) << c.name;
    EXPECT_EQ(data->freeGroups.entries[599], 40) << c.name;
    EXPECT_EQ(data->freeGroups.entries[0], 41) << c.name;
    EXPECT_EQ(data->bases[3].guardArmy, c.army == 125 ? kBattleNoArmy : 125) << c.name;
  }
}

TEST_F(ArmyTaskTest, AFullRingTakesNoGroupAndAForcedWithdrawalDisbands) {
  data_->freeGroups.count = kBattleGroups;
  WithdrawArmy(data_.get(), kArmy, false);
  EXPECT_EQ(Army().flags & kArmyFlagDisbanded, 0u);
  WithdrawArmy(data_.get(), kArmy, true);
  EXPECT_NE(Army().flags & kArmyFlagDisbanded, 0u);
  EXPECT_EQ(Army().groupCount, 0);
  EXPECT_EQ(data_->freeGroups.count, kBattleGroups);
}

// Group 10 takes group 11's reserve leader and then its reserve soldiers.
TEST_F(ArmyTaskTest, MergingMovesTheLeaderThenTheReserveAndTheirStrength) {
  BattleGroupRecord& a = Group(10);
  BattleGroupRecord& b = Group(11);
  a.size = 6;
  a.unitCount = 2;  // slot 1 bound, slot 2 reserve; no leader
  a.occupiedMask = 0x6;
  a.boundMask = 0x2;
  a.reserveCount = 1;
  a.flags = kGroupLeaderless;
  a.strength = 100;
  a.strengthMax = 1000;  // share 200
  b.size = 5;
  b.unitCount = 5;
  b.occupiedMask = 0x1F;  // leader and slot 1 in reserve, slots 2..4: 3 reserve, 1 bound
  b.boundMask = 0x4;
  b.reserveCount = 3;
  b.strength = 300;
  b.strengthMax = 400;  // share 100; scale = (300 / 3) / 100 = 1
  b.leaderFactor = 900;
  b.masterRow = 3000;
  MergeGroupUnits(data_.get(), 10, 11);
  // The leader: a's slot 0 occupied and not bound, rows and factor taken.
  EXPECT_EQ(a.flags & kGroupLeaderless, 0);
  EXPECT_EQ(a.masterRow, 2359);
  EXPECT_EQ(a.leaderFactor, 900);
  // Free slots: 6 - 3 = 3; b's reserve 3: n = 3.
  EXPECT_EQ(a.unitCount, 6);
  EXPECT_EQ(a.reserveCount, 4);
  EXPECT_EQ(a.occupiedMask, 0x3Fu);
  EXPECT_EQ(a.boundMask, 0x2u);
  EXPECT_EQ(a.strength, 100 + 3 * 100);  // n x b's share x scale
  EXPECT_EQ(b.unitCount, 1);
  EXPECT_EQ(b.reserveCount, 0);
  EXPECT_EQ(b.leaderFactor, 900 - 3 * 200);  // n x a's share x scale
  // The three highest reserve slots of b go: 4, 3 and 1; bound slot 2 stays.
  EXPECT_EQ(b.occupiedMask, 0x4u);
  EXPECT_EQ(b.boundMask, 0x4u);
}

TEST_F(ArmyTaskTest, MergingKeepsCountsInRangeAndAOneSlotGroupHasNoShare) {
  struct Case {
    const char* name;
    int32_t aSize;
    int32_t aUnits;
    int32_t bSize;
    int32_t bReserve;
    int32_t aPoolMax;
    int32_t expectedMoved;
    int32_t expectedPool;
    int32_t expectedFactor;
  };
  const Case cases[] = {
      // b of one slot: no share and no scale; the pool gains n and the
      // leader factor loses n (at least one a soldier).
      {"one-slot source", 4, 1, 1, 2, 1000, 2, 2, 998},
      // a full: nothing moves.
      {"full target", 4, 4, 5, 3, 1000, 0, 0, 1000},
      // The pool stops at a's maximum.
      {"pool at its maximum", 8, 1, 5, 4, 5, 4, 5, 1000 - 4},
      // a of one slot with a free leader slot: no room at all.
      {"one-slot target", 1, 0, 5, 3, 1000, 0, 0, 1000},
  };
  for (const Case& c : cases) {
    ScopedBattleData data;
    BattleGroupRecord& a = data->groups[1];
    BattleGroupRecord& b = data->groups[2];
    a.size = c.aSize;
    a.unitCount = c.aUnits;
    a.occupiedMask = (1u << c.aUnits) - 1u;  // the leader's slot counted
    a.strengthMax = c.aPoolMax;
    b.flags = kGroupLeaderless;
    b.size = c.bSize;
    b.reserveCount = b.unitCount = c.bReserve;
    b.occupiedMask = ((1u << c.bReserve) - 1u) << 1;
    b.strength = 50 * c.bReserve;
    b.strengthMax = 100;
    b.leaderFactor = 1000;
    MergeGroupUnits(data.get(), 1, 2);
    EXPECT_EQ(b.reserveCount, c.bReserve - c.expectedMoved) << c.name;
    EXPECT_EQ(a.unitCount, std::min(c.aUnits + c.expectedMoved, c.aSize)) << c.name;
    EXPECT_EQ(a.strength, c.expectedPool) << c.name;
    EXPECT_EQ(b.leaderFactor, c.expectedFactor) << c.name;
  }
}

TEST_F(ArmyTaskTest, ALeaderlessGroupDrawsItsPartnerOnlyAmongSeveralCandidates) {
  struct Case {
    const char* name;
    int32_t candidates;  // groups 11.. that qualify
    int32_t draws;
  };
  const Case cases[] = {{"none", 0, 0}, {"one", 1, 0}, {"two", 2, 1}};
  for (const Case& c : cases) {
    SetUp();
    Group(10).flags = kGroupLeaderless;
    for (int32_t g = 11; g <= 12; ++g) {
      Group(g).unitCount = 3;
      Group(g).flags = g - 11 < c.candidates ? 0 : kGroupOut;
    }
    const uint32_t before = GetRandomSeed();
    StepArmyGroup(data_.get(), 10);
    EXPECT_EQ(StepsBetween(before, GetRandomSeed()), c.draws) << c.name;
  }
}

TEST_F(ArmyTaskTest, CandidatesMustBeNearLeadersBelowTheirSizeAndNotTheLead) {
  // Group 12 is the lead group, group 11 too far, full or leaderless in
  // turn: no candidate is left, the generator is not stepped and the
  // empty bit of no partner changes.
  struct Case {
    const char* name;
    float x;
    int32_t units;
    uint8_t flags;
  };
  const Case cases[] = {
      {"too far", 3500.0f, 3, 0},
      {"full", 1000.0f, 8, 0},
      {"leaderless", 1000.0f, 3, kGroupLeaderless},
  };
  for (const Case& c : cases) {
    SetUp();
    Army().group = 12;
    Group(10).flags = kGroupLeaderless;
    Group(11).position[0] = c.x;
    Group(11).unitCount = c.units;
    Group(11).flags = c.flags;
    Group(12).unitCount = 3;
    const uint32_t before = GetRandomSeed();
    StepArmyGroup(data_.get(), 10);
    EXPECT_EQ(GetRandomSeed(), before) << c.name;
  }
}

TEST_F(ArmyTaskTest, TheLeadGroupHandsItsReserveToItsSecondGroupWhenNear) {
  struct Case {
    const char* name;
    float secondX;
    bool sameNode;
    bool merges;
  };
  const Case cases[] = {
      {"near", 2500.0f, false, true},
      {"far", 3500.0f, false, false},
      {"far on the same node", 9000.0f, true, true},
  };
  for (const Case& c : cases) {
    SetUp();
    Army().group = 10;
    Army().secondGroup = 11;
    BattleGroupRecord& lead = Group(10);
    lead.node = 4;
    lead.occupiedMask = 0x7;  // leader and two reserve soldiers, one bound
    lead.boundMask = 0x1;
    lead.reserveCount = 2;
    lead.unitCount = 3;
    BattleGroupRecord& second = Group(11);
    second.position[0] = c.secondX;
    second.node = c.sameNode ? 4 : 5;
    second.occupiedMask = 0x3;  // a bound leader and one bound soldier
    second.boundMask = 0x3;
    second.unitCount = 2;
    StepArmyGroup(data_.get(), 10);
    EXPECT_EQ(second.reserveCount, c.merges ? 2 : 0) << c.name;
    EXPECT_EQ(lead.reserveCount, c.merges ? 0 : 2) << c.name;
  }
}

TEST_F(ArmyTaskTest, TheShownPositionFollowsItsTargetByDistance) {
  struct Case {
    const char* name;
    float start;     // shown x, target at 0
    float expected;  // shown x afterwards
    bool far;        // the last-far second is set
  };
  const Case cases[] = {
      {"near", 1000.0f, 0.0f, false},
      {"lagging", 1200.0f, 1000.0f, false},
      {"far", 1500.0f, 0.0f, true},
      {"far up to 5,000", 5000.0f, 0.0f, true},
      {"beyond 5,000", 7000.0f, 5000.0f, true},
      {"beyond 10,000", 20000.0f, 15000.0f, true},
  };
  for (const Case& c : cases) {
    // Second 61 leaves the shown position as it is; second 70 moves it.
    SetArmyTaskMode(0, 61 * 60);
    Army().shownPosition[0] = c.start;
    Army().lastFarSecond = 0;
    UpdateArmyShownPosition(data_.get(), kArmy);
    EXPECT_EQ(Army().shownPosition[0], c.start) << c.name;
    EXPECT_EQ(Army().lastFarSecond, 0) << c.name;
    SetArmyTaskMode(0, 70 * 60 + 59);
    UpdateArmyShownPosition(data_.get(), kArmy);
    EXPECT_NEAR(Army().shownPosition[0], c.expected, 0.01f) << c.name;
    EXPECT_EQ(Army().lastFarSecond, c.far ? 70 : 0) << c.name;
  }
}

TEST_F(ArmyTaskTest, TheAlertDrawRunsEveryTenthSecondForArmiesWithAnEntry) {
  struct Case {
    const char* name;
    int32_t army;
    uint32_t second;
    int32_t draws;
  };
  const Case cases[] = {
      {"second 20", kArmy, 20, 1},
      {"second 21", kArmy, 21, 0},
      {"army 41", 41, 0, 1},
      {"army 42", 42, 30, 0},
  };
  for (const Case& c : cases) {
    SetArmyTaskMode(0, c.second * 60);
    const uint32_t before = GetRandomSeed();
    UpdateArmyShownPosition(data_.get(), c.army);
    EXPECT_EQ(StepsBetween(before, GetRandomSeed()), c.draws) << c.name;
  }
  // Some seed among a few hundred alerts the entry (1 in 18).
  bool alerted = false;
  for (uint32_t seed = 1; seed < 400 && !alerted; ++seed) {
    SetRandomSeed(seed);
    const uint32_t expected = (seed * 1103515245u + 12345u) >> 16;
    data_->sideSetup[kArmy].alert = 0;
    SetArmyTaskMode(0, 0);
    UpdateArmyShownPosition(data_.get(), kArmy);
    EXPECT_EQ(data_->sideSetup[kArmy].alert, expected % 18 == 0 ? 20 : 0) << seed;
    alerted = data_->sideSetup[kArmy].alert == 20;
  }
  EXPECT_TRUE(alerted);
}

TEST_F(ArmyTaskTest, AnArmyRepeatsAnEventKindOnlyAfterTwoMinutes) {
  struct Case {
    const char* name;
    int32_t lastKind;
    int32_t lastSecond;
    int32_t kind;
    bool forced;
    uint32_t second;
    bool claims;
  };
  const Case cases[] = {
      {"first event", -1, 0, 4, false, 10, true},
      {"same kind too soon", 4, 100, 4, false, 219, false},
      {"same kind after 120 s", 4, 100, 4, false, 220, true},
      {"another kind", 4, 100, 3, false, 101, true},
      {"forced", 4, 100, 4, true, 101, true},
  };
  for (const Case& c : cases) {
    SetArmyTaskMode(0, c.second * 60);
    Army().eventKind = c.lastKind;
    Army().eventSecond = c.lastSecond;
    data_->armyEventKind = -1;
    EXPECT_EQ(ClaimArmyEventSlot(data_.get(), kArmy, c.kind, c.forced), c.claims) << c.name;
    EXPECT_EQ(Army().eventKind, c.claims ? c.kind : c.lastKind) << c.name;
    EXPECT_EQ(data_->armyEventKind, c.claims ? c.kind : -1) << c.name;
    if (c.claims) {
      EXPECT_EQ(data_->armyEventSecond, static_cast<int32_t>(c.second)) << c.name;
    }
  }
}

TEST_F(ArmyTaskTest, RunOutTimersClearAndTheLastOneDropsAnotherArmysClaim) {
  SetArmyTaskMode(0, 1000);
  BattleArmyRecord& army = Army();
  army.timers[0] = {999, 7};
  army.timers[1] = {1000, 7};   // not yet earlier than the counter
  army.timers[2] = {-1, 7};
  army.timers[5] = {5000, 2};   // runs on
  // The active group stands on node 9 of base 4, claimed by army 3.
  Group(10).node = 9;
  data_->routeNodes[9].base = 4;
  BattleBaseRecord& base = data_->bases[4];
  base.position[0] = base.position[2] = 5000.0f;
  base.position[1] = 0.0f;
  base.boundStratagem = 77;
  base.boundCaster = 3;
  data_->sideSetup[3].target = 4;
  data_->sideSetup[3].itemStates[1].boundBase = 4;
  ExpireArmyTimers(data_.get(), kArmy);
  EXPECT_EQ(army.timers[0].deadline, -1);
  EXPECT_EQ(army.timers[0].value, 0);
  EXPECT_EQ(army.timers[1].deadline, 1000);
  EXPECT_EQ(army.timers[2].value, 7);
  EXPECT_EQ(army.timers[5].deadline, 5000);
  EXPECT_EQ(base.boundStratagem, -1);
  EXPECT_EQ(base.boundCaster, kBattleNoArmy);
  // The claimer's slot bound to the base lets go; its target base stays.
  EXPECT_EQ(data_->sideSetup[3].itemStates[1].boundBase, kBattleNoBase);
  EXPECT_EQ(data_->sideSetup[3].target, 4);

  // The army's own claim stays; a finished last pair at its deadline goes.
  base.boundStratagem = 5;
  base.boundCaster = kArmy;
  army.timers[5] = {1000, 1};
  ExpireArmyTimers(data_.get(), kArmy);
  EXPECT_EQ(base.boundCaster, kArmy);
  EXPECT_EQ(army.timers[5].deadline, -1);
  army.timers[5] = {1000, 2};
  ExpireArmyTimers(data_.get(), kArmy);
  EXPECT_EQ(army.timers[5].deadline, 1000);
}

TEST_F(ArmyTaskTest, AGroupTaskSkipsOutEmptyAndHeldAndRunsTheArmysGroupsInOrder) {
  // The lead group 10 is followed by its second group 11; each group's
  // task merges the lead's reserve into the second only when it may run.
  struct Case {
    const char* name;
    uint8_t leadFlags;
    uint32_t armyFlags;
    uint32_t mode;
    bool merges;
  };
  const Case cases[] = {
      {"runs", 0, 0, 0, true},
      {"out", kGroupOut, 0, 0, false},
      {"empty", kGroupEmpty, 0, 0, false},
      {"held army", 0, kArmyFlagHeld, 0, false},
      {"paused", 0, 0, 0x4, false},
  };
  for (const Case& c : cases) {
    SetUp();
    SetArmyTaskMode(c.mode, 0);
    Army().flags = c.armyFlags;
    Army().group = 10;
    Army().secondGroup = 11;
    Group(10).flags = c.leadFlags;
    Group(10).occupiedMask = 0x3;
    Group(10).boundMask = 0x1;
    Group(10).reserveCount = 1;
    Group(10).unitCount = 2;
    Group(11).occupiedMask = Group(11).boundMask = 0x1;
    Group(11).unitCount = 1;
    ForEachArmyGroup(kArmy, GroupTask, data_.get());
    EXPECT_EQ(Group(11).reserveCount, c.merges ? 1 : 0) << c.name;
  }
}

void RecordWalkedGroup(int32_t group, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(group); }

// The army's groups are those of its list, in list order: a group that
// names the army but is not listed is not walked, entries naming no group
// are passed over and a count from the records is kept to the list.
TEST_F(ArmyTaskTest, TheArmysGroupsAreWalkedFromItsListOnly) {
  struct Case {
    const char* name;
    int32_t list[kArmyGroupListCapacity];
    int32_t count;
    std::vector<int32_t> walked;
  };
  const Case cases[] = {
      {"list order", {12, 10, 11, 600, 600, 600}, 3, {12, 10, 11}},
      {"entries naming no group", {-3, 11, kBattleGroups, 10, 600, 600}, 4, {11, 10}},
      {"a count past the list", {10, 11, 12, 13, 14, 15}, 9, {10, 11, 12, 13, 14, 15}},
      {"a negative count", {10, 11, 12, 600, 600, 600}, -1, {}},
  };
  Group(20).army = kArmy;  // names the army, not in its list
  for (const Case& c : cases) {
    for (int32_t i = 0; i < kArmyGroupListCapacity; ++i) Army().groupList[i] = c.list[i];
    Army().groupCount = c.count;
    std::vector<int32_t> walked;
    ForEachArmyGroup(kArmy, RecordWalkedGroup, &walked);
    EXPECT_EQ(walked, c.walked) << c.name;
  }
  std::vector<int32_t> none;
  ForEachArmyGroup(kBattleArmies, RecordWalkedGroup, &none);
  ForEachArmyGroup(-1, RecordWalkedGroup, &none);
  EXPECT_TRUE(none.empty());
}

TEST_F(ArmyTaskTest, APendingReleaseIsCleared) {
  Army().flags = kArmyFlagReleasePending | kArmyFlagHeld;
  ReleaseFlaggedGroups(data_.get(), kArmy);
  EXPECT_EQ(Army().flags, kArmyFlagHeld);
}

}  // namespace
