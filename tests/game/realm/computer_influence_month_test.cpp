// The computer influences' month: the action choice with its weights that
// cannot apply, the recruit pressure, the order raise that needs 2,000,
// and the dismissal of a poorly standing officer.
//
// Development target from level 100 (row 151), so no land is one unless a
// test raises its level.

#include "game/realm/computer_influence_month.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

class ComputerMonth : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamLandCounterCandidate, 100000}, {kParamLandUpkeepRate, 10000}});
    // Influence 2: ruler 20 holding land 4.
    Serve(20, 2);
    SetOfficerPosition(20, 1);
    SetOfficerLand(20, 4);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 2), 20);
    SetLandHolder(4, 20);
  }
  static InfluencePlan PlanOf(int32_t land) {
    InfluencePlan plan{};
    InitLandCandidateRecord(&plan.lands);
    CollectLandCandidate(&plan.lands, land);
    return plan;
  }
};

TEST_F(ComputerMonth, APlanWithoutLandsDrawsNothing) {
  InfluencePlan plan{};
  InitLandCandidateRecord(&plan.lands);
  SetRandomSeed(5);
  EXPECT_FALSE(ChooseInfluenceAction(&plan, 3));
  EXPECT_EQ(GetRandomSeed(), 5u);
}

TEST_F(ComputerMonth, RecruitingStopsUnderTooManyEvaluatedOfficersForTheLands) {
  const struct {
    int32_t entries;
    int32_t recruitCount;
    bool mayRecruit;
  } cases[] = {{0, 0, true},
               {11, 0, true},
               {12, 0, false},  // k = 121 and 144 on one land
               {6, 6, false},
               {100000, 0, false},
               {INT32_MAX, INT32_MAX, false},  // the crowd's square is past 64 bits
               {INT32_MIN, INT32_MIN, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.recruitCount << " recruited");
    bool recruited = false;
    for (uint32_t seed = 0; seed < 40 && !recruited; ++seed) {
      Serve(50, -1);
      SetOfficerPosition(50, 9);
      SetOfficerLand(50, 4);
      InfluencePlan plan = PlanOf(4);
      plan.recruitCount = c.recruitCount;
      SetRandomSeed(seed);
      ASSERT_TRUE(ChooseInfluenceAction(&plan, c.entries));
      recruited = GetOfficerInfluence(50) == 2;
      if (recruited) {
        EXPECT_EQ(plan.recruitCount, c.recruitCount + 1);
      }
    }
    EXPECT_EQ(recruited, c.mayRecruit);
  }
}

// Only recruiting and the three levies can apply here, so the third draw
// (after the levy land's and the recruit land's) against the sum of their
// four weights says whether the influence recruited. The ruler's way of
// life replaces the base weights: recruiting by its recruit trait, the
// levies by its ruling trait, each trait read as at most 5.
TEST_F(ComputerMonth, TheRulersTraitsWeighRecruitingAgainstTheLevies) {
  const struct {
    const char* name;
    int32_t way;  // the ruler's way of life
    uint8_t recruitTrait, rulingTrait;
    int32_t recruitWeight, levyWeight;
  } cases[] = {{"no way of life", 120, 5, 5, 50, 50},
               {"traits 5 and 4", 9, 5, 4, 75, 60},
               {"traits 2 and 3", 9, 2, 3, 60, 55},
               {"traits past 5 read as 5", 9, 7, 9, 75, 65},
               {"traits 0", 9, 0, 0, 50, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StrategyEventRecord& row = GetRealmTable0()->records[9];
    row.bytes[2] = c.recruitTrait;
    row.bytes[3] = c.rulingTrait;
    GetRealmOfficer(20)->master.byteG = static_cast<int8_t>(c.way);
    const uint32_t sum = static_cast<uint32_t>(c.recruitWeight + 3 * c.levyWeight);
    int32_t recruits = 0;
    for (uint32_t seed = 0; seed < 200; ++seed) {
      GetRealmTable2Record(GetRealmTable2(), 4)->byte12 = 0;  // no facility to build
      SetLandAdjustment(GetLandRecord(4), 0);                 // no order to raise
      SetLandTrailingByte(GetLandRecord(4), 0);               // no development to spend
      SetCounterBlock(GetInfluencePurse(2), -1, 0, 0);        // nothing to pay officers with
      InfluencePlan plan = PlanOf(4);
      ASSERT_EQ(plan.lands.build, -1);
      uint32_t x = seed;
      for (int32_t step = 0; step < 3; ++step) x = x * 1103515245u + 12345u;
      const bool recruits_expected = (x >> 16) % sum < static_cast<uint32_t>(c.recruitWeight);
      SetRandomSeed(seed);
      ASSERT_TRUE(ChooseInfluenceAction(&plan, 0));
      EXPECT_EQ(plan.recruitCount == 1, recruits_expected) << "seed " << seed;
      recruits += plan.recruitCount;
    }
    EXPECT_GT(recruits, 0);
    EXPECT_LT(recruits, 200);
  }
}

TEST_F(ComputerMonth, AnInfluenceWith1999InAmount0NeverRaisesOrder) {
  for (const int32_t funds : {1999, 2000}) {
    SCOPED_TRACE(funds);
    bool raised = false;
    for (uint32_t seed = 0; seed < 60 && !raised; ++seed) {
      SetLandAdjustment(GetLandRecord(4), -20);  // an order target
      SetCounterBlock(GetInfluencePurse(2), funds, 0, 0);
      InfluencePlan plan = PlanOf(4);
      ASSERT_EQ(plan.lands.weakest, 4);
      SetRandomSeed(seed);
      ChooseInfluenceAction(&plan, 12);
      raised = GetInfluencePurse(2)->counter0 == funds - 2000;
    }
    EXPECT_EQ(raised, funds == 2000);
  }
}

// Spending development costs row 161 (10) of amount 2 per level, up to
// five levels; amount 1 has no say in it.
TEST_F(ComputerMonth, DevelopmentIsSpentOnlyWithFiveTimesRow161InAmount2) {
  const struct {
    CounterBlock purse;
    bool spends;
  } cases[] = {{{0, 1000, 49}, false}, {{0, 0, 50}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.purse.counter2);
    bool spent = false;
    for (uint32_t seed = 0; seed < 60 && !spent; ++seed) {
      SetLandTrailingByte(GetLandRecord(4), 100);  // a development target
      SetCounterBlock(GetInfluencePurse(2), c.purse.counter0, c.purse.counter1, c.purse.counter2);
      InfluencePlan plan = PlanOf(4);
      ASSERT_EQ(plan.lands.counter, 4);
      SetRandomSeed(seed);
      ChooseInfluenceAction(&plan, 12);
      spent = GetLandTrailingByte(GetLandRecord(4)) == 95;
    }
    EXPECT_EQ(spent, c.spends);
    if (spent) {
      EXPECT_EQ(GetInfluencePurse(2)->counter2, 0);
    }
  }
}

// Facility costs in purse order (realm table 7 rows) and land 4's
// facility slots.
void SetFacilityCost(int32_t kind, CounterBlock cost) {
  std::memcpy(GetRealmTable7Record(GetRealmTable7(), kind)->bytes, &cost, sizeof(cost));
}
void SetLandFacilities(int32_t land, int32_t slotCount, uint8_t slot0, uint8_t slot1) {
  GetRealmTable2Record(GetRealmTable2(), land)->byte12 = static_cast<uint8_t>(slotCount);
  GetLandRecord(land)->stateBytes[0] = slot0;
  GetLandRecord(land)->stateBytes[1] = slot1;
}

TEST_F(ComputerMonth, ABuiltFacilityIsOneDrawnKindWithACostPaidDownToZero) {
  // Candidates 0, 5 and 9; the shops, the guard facility and a kind
  // without cost are never built.
  SetFacilityCost(0, {100, 0, 0});
  SetFacilityCost(1, {1, 1, 1});
  SetFacilityCost(3, {1, 0, 0});
  SetFacilityCost(4, {0, 0, 0});
  SetFacilityCost(5, {0, 300, -50});
  SetFacilityCost(7, {5, 5, 5});
  SetFacilityCost(9, {-10, 0, 20});
  const struct {
    int32_t kind;
    CounterBlock purse;  // from 150, 200, 10
  } outcomes[] = {{0, {50, 200, 10}}, {5, {150, 0, 60}}, {9, {160, 200, 0}}};
  bool seen[3] = {};
  for (uint32_t seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    SetLandFacilities(4, 2, 6, 0);
    SetCounterBlock(GetInfluencePurse(2), 150, 200, 10);
    SetRandomSeed(seed);
    const uint32_t pick = NextRandom() % 3;
    const uint32_t after = GetRandomSeed();
    SetRandomSeed(seed);
    BuildFacilityInLand(4);
    EXPECT_EQ(GetRandomSeed(), after);  // one draw
    seen[pick] = true;
    EXPECT_EQ(GetLandRecord(4)->stateBytes[0], 6);
    EXPECT_EQ(GetLandRecord(4)->stateBytes[1], outcomes[pick].kind);
    const CounterBlock* purse = GetInfluencePurse(2);
    EXPECT_EQ(purse->counter0, outcomes[pick].purse.counter0);
    EXPECT_EQ(purse->counter1, outcomes[pick].purse.counter1);
    EXPECT_EQ(purse->counter2, outcomes[pick].purse.counter2);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  // A cost beyond the purse bounds still leaves the amount at 0.
  SetFacilityCost(0, {2000000000, 0, 0});
  SetFacilityCost(5, {0, 0, 0});
  SetFacilityCost(9, {0, 0, 0});
  SetLandFacilities(4, 2, 0, 0);
  SetCounterBlock(GetInfluencePurse(2), -999999, 5, 5);
  BuildFacilityInLand(4);
  EXPECT_EQ(GetLandRecord(4)->stateBytes[0], 0);  // kind 0 in slot 0
  EXPECT_EQ(GetInfluencePurse(2)->counter0, 0);
}

TEST_F(ComputerMonth, NoFacilityAndNoDrawWithoutAnEmptySlotACostedKindOrAnInfluence) {
  SetFacilityCost(6, {10, 10, 10});
  Serve(60, -1);
  SetLandHolder(9, 60);
  const struct {
    const char* name;
    int32_t land;
    int32_t slotCount;
    uint8_t slots[2];
    bool costed;
  } cases[] = {
      {"the empty slot lies past the facility count", 4, 1, {3, 0}, true},
      {"both slots built", 4, 2, {3, 4}, true},
      {"slots after reset", 4, 2, {255, 255}, true},
      {"no kind with a cost", 4, 2, {0, 0}, false},
      {"a holder without influence", 9, 2, {0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetFacilityCost(6, c.costed ? CounterBlock{10, 10, 10} : CounterBlock{0, 0, 0});
    SetLandFacilities(c.land, c.slotCount, c.slots[0], c.slots[1]);
    SetCounterBlock(GetInfluencePurse(2), 100, 100, 100);
    SetRandomSeed(7);
    BuildFacilityInLand(c.land);
    EXPECT_EQ(GetRandomSeed(), 7u);
    EXPECT_EQ(GetLandRecord(c.land)->stateBytes[0], c.slots[0]);
    EXPECT_EQ(GetLandRecord(c.land)->stateBytes[1], c.slots[1]);
    EXPECT_EQ(GetInfluencePurse(2)->counter0, 100);
  }
  SetRandomSeed(7);
  BuildFacilityInLand(24);
  BuildFacilityInLand(-1);
  EXPECT_EQ(GetRandomSeed(), 7u);
}

// An unattached officer standing in the land goes first; without one any
// unattached officer in play will do; the player's officer, an officer out
// of play and a land whose holder serves nobody give nothing, and no draw.
TEST_F(ComputerMonth, ARecruitComesFromTheLandFirstThenFromAnywhereButNeverThePlayer) {
  // Out of play, so the holder of land 9 is no candidate himself.
  Serve(60, -1, 2);
  SetLandHolder(9, 60);
  const struct {
    const char* name;
    int32_t land;
    int32_t player;
    int8_t stateOf50;
    int32_t recruit;  // -1: nobody joins
  } cases[] = {
      {"the one standing in the land", 4, 999, 1, 50},
      {"anyone when the land has nobody", 4, 999, 0, 51},
      {"never the player's officer", 4, 51, 0, -1},
      {"a holder without influence", 9, 999, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), c.player);
    Serve(50, -1, c.stateOf50);
    SetOfficerLand(50, 4);
    Serve(51, -1);
    SetOfficerLand(51, 11);
    SetRandomSeed(3);
    const uint32_t afterOneDraw = (3u * 1103515245u + 12345u);
    RecruitOfficerInLand(c.land);
    EXPECT_EQ(GetRandomSeed(), c.recruit >= 0 ? afterOneDraw : 3u);
    for (const int32_t officer : {50, 51}) {
      EXPECT_EQ(GetOfficerInfluence(officer), officer == c.recruit ? 2 : -1) << officer;
    }
  }
}

TEST_F(ComputerMonth, TheAffinityFilterKeepsTheOfficersAtTheMinimumInOrder) {
  for (const auto& [officer, affinity] : {std::pair{21, 10}, {22, 9}, {23, 200}}) {
    Serve(officer, 2);
    GetRealmOfficer(officer)->live.band = static_cast<uint8_t>(affinity);
  }
  int32_t list[] = {23, 22, -1, 2500, 21};
  ASSERT_EQ(FilterOfficersByAffinity(list, 5, 10), 2);
  EXPECT_EQ(list[0], 23);
  EXPECT_EQ(list[1], 21);
  EXPECT_EQ(FilterOfficersByAffinity(list, 0, 10), 0);
}

// Row 181 asks an affinity of 10 and 50 x 10 in amount 0 before an officer
// is paid. With no facility, order or development target and too many
// evaluated officers to recruit, the levies and the pay are all that can
// apply, and a single candidate is paid without a draw of its own.
class ComputerMonthPay : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamLandCounterCandidate, 100000}, {kParamPayAffinity, 10000}});
    Serve(20, 2);
    SetOfficerPosition(20, 1);
    SetOfficerLand(20, 4);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 2), 20);
    SetLandHolder(4, 20);
    GetRealmTable2Record(GetRealmTable2(), 4)->byte12 = 0;
    SetLandAdjustment(GetLandRecord(4), 0);
    SetLandTrailingByte(GetLandRecord(4), 0);
    for (const int32_t officer : {21, 22}) {
      Serve(officer, 2);
      SetOfficerPosition(officer, 6);
    }
  }
};

TEST_F(ComputerMonthPay, AnOfficerOfEnoughAffinityIsPaidOutOfAmount0WhenItHolds50TimesRow181) {
  const struct {
    int32_t funds;
    bool paid;
  } cases[] = {{499, false}, {500, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.funds);
    bool paid = false;
    for (uint32_t seed = 0; seed < 80 && !paid; ++seed) {
      GetRealmOfficer(20)->live.band = 0;
      GetRealmOfficer(21)->live.band = 10;
      GetRealmOfficer(22)->live.band = 9;
      SetCounterBlock(GetInfluencePurse(2), c.funds, 0, 0);
      InfluencePlan plan{};
      InitLandCandidateRecord(&plan.lands);
      CollectLandCandidate(&plan.lands, 4);
      SetRandomSeed(seed);
      ASSERT_TRUE(ChooseInfluenceAction(&plan, 12));
      EXPECT_EQ(GetRealmOfficer(22)->live.band, 9) << "below the minimum, never a candidate";
      paid = GetRealmOfficer(21)->live.band == 0;
      if (paid) {
        EXPECT_EQ(GetInfluencePurse(2)->counter0, 0);
        // Levy land, the weighted choice: the only candidate takes no draw.
        uint32_t x = seed;
        for (int32_t step = 0; step < 2; ++step) x = x * 1103515245u + 12345u;
        EXPECT_EQ(GetRandomSeed(), x);
      }
    }
    EXPECT_EQ(paid, c.paid);
  }
}

// Pass thresholds 2, 4, 3 and 5 lands (the third below the second, so a
// pass that lets nobody act visibly ends the month's passes); no officer is paid (row 181 asks
// affinity 1) and the levies yield nothing. On lands with built slots and
// order 0, and with 60 evaluation entries naming nobody (no recruit land,
// no merit draw), only the levies apply: every action takes exactly two
// draws, the levy land and the weighted choice.
class ComputerMonthPasses : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamLandCounterCandidate, 100000},
           {kParamFirstPassLands, 2000},
           {kParamFirstPassLands + 1, 4000},
           {kParamFirstPassLands + 2, 3000},
           {kParamFirstPassLands + 3, 5000},
           {kParamPayAffinity, 1000}});
    Serve(20, 2);
    SetOfficerPosition(20, 1);
    SetOfficerLand(20, 0);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 2), 20);
  }
  // The number of actions the month took, by the draws it made.
  static int32_t ActionsOfMonth(MonthStatisticsRecord* record) {
    const uint32_t seed = 11;
    SetRandomSeed(seed);
    RunComputerInfluenceMonth(record);
    const uint32_t after = GetRandomSeed();
    SetRandomSeed(seed);
    for (int32_t draws = 0; draws < 100; ++draws) {
      if (GetRandomSeed() == after) return draws % 2 == 0 ? draws / 2 : -1;
      NextRandom();
    }
    return -1;
  }
};

TEST_F(ComputerMonthPasses, AnInfluenceActsInEveryPassWhoseThresholdItsLandsExceed) {
  const struct {
    int32_t lands;
    bool player;
    int32_t actions;
  } cases[] = {
      {1, false, 1},  // pass 0 only
      {2, false, 1},  // exactly row 157: pass 0 only
      {3, false, 2},  // passes 0 and 1
      {4, false, 2},  // pass 2 lets nobody act, so pass 3 (above 3) does not run
      {5, false, 4},
      {6, false, 5},  // above row 160: all five
      {6, true, 0},   // the player's influence never acts
  };
  auto record = std::make_unique<MonthStatisticsRecord>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lands);
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), c.player ? 20 : 999);
    for (int32_t land = 0; land < kLandCount; ++land) {
      SetLandHolder(land, 20);
      if (land >= c.lands) GetLandRecord(land)->rulingOfficer = -1;
      SetLandFacilities(land, 2, 3, 4);
      SetLandAdjustment(GetLandRecord(land), 0);
    }
    SetCounterBlock(GetInfluencePurse(2), 0, 0, 0);
    ResetMonthRecord(record.get());
    InfluenceMeritList& block = record->influences[2];
    for (int32_t i = 0; i < kMonthMeritEntries; ++i) {
      block.entries[i] = MonthMeritEntry{};
      block.entries[i].officer = -1;
    }
    block.count = kMonthMeritEntries;
    EXPECT_EQ(ActionsOfMonth(record.get()), c.actions);
  }
}

TEST_F(ComputerMonth, TwoPoorStandingsDismissTheLowestOneDismissesNobody) {
  auto record = std::make_unique<MonthStatisticsRecord>();
  for (InfluenceMeritList& block : record->influences) block.headOfficer = -1;
  // Influence 3 holds no land, so it takes nobody back in its passes.
  Serve(30, 3);
  SetOfficerPosition(30, 1);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 3), 30);
  for (const int32_t officer : {21, 22, 23}) {
    Serve(officer, 3);
    SetOfficerPosition(officer, 6);
  }
  InfluenceMeritList& block = record->influences[3];
  const int32_t standings[] = {-75, -80, 10};
  for (int32_t i = 0; i < 3; ++i) {
    block.entries[i] = MonthMeritEntry{};
    block.entries[i].officer = 21 + i;
    block.entries[i].standing = standings[i];
  }
  block.count = 3;
  RunComputerInfluenceMonth(record.get());
  // Released (influence 2 may take him in again in its passes).
  EXPECT_NE(GetOfficerInfluence(22), 3);
  EXPECT_EQ(GetOfficerPosition(22) == 9 || GetOfficerInfluence(22) == 2, true);
  EXPECT_EQ(GetOfficerInfluence(21), 3);

  block.entries[0].standing = 0;
  block.entries[1].officer = 23;
  RunComputerInfluenceMonth(record.get());
  EXPECT_EQ(GetOfficerInfluence(21), 3);
  EXPECT_EQ(GetOfficerInfluence(23), 3);

  // The player's influence keeps its officers however poorly they stood.
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 30);
  for (int32_t i = 0; i < 2; ++i) {
    block.entries[i] = MonthMeritEntry{};
    block.entries[i].officer = 21 + 2 * i;
    block.entries[i].standing = -90;
  }
  block.count = 2;
  RunComputerInfluenceMonth(record.get());
  EXPECT_EQ(GetOfficerInfluence(21), 3);
  EXPECT_EQ(GetOfficerInfluence(23), 3);
}

TEST_F(ComputerMonth, EvaluatedOfficersEarnAOnACampaignLandAndBByTheActionsTaken) {
  // No land held by an influence, so no pass acts; without the merit row
  // the cap and the action value are 0: A = -20 + draw (campaign land
  // only, else 0) and B = -20 + draw, each draw mod 40.
  SetLandHolder(4, 60);
  auto record = std::make_unique<MonthStatisticsRecord>();
  for (InfluenceMeritList& block : record->influences) block.headOfficer = -1;
  Serve(30, 3);
  SetOfficerPosition(30, 1);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 3), 30);
  InfluenceRecord* front = GetInfluenceRecord(GetInfluenceTable(), 5);
  front->state.counts[0] = 0;
  front->state.counts[1] = 1;
  front->state.landBytes[1] = 7;  // its target land
  front->state.landBytes[0] = 30;  // a damaged front land, no realm land
  const struct {
    int32_t land;
    bool campaign;
  } cases[] = {{7, true}, {8, false}, {30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.land);
    // The month leaves a record rebuilt from the realm; each case starts
    // from one holding only officer 31's entry.
    ResetMonthRecord(record.get());
    Serve(31, 3);
    OfficerRecord* officer = GetRealmOfficer(31);
    officer->live.extra = static_cast<int8_t>(c.land);
    officer->live.total = officer->live.counterA = officer->live.counterB = 0;
    InfluenceMeritList& block = record->influences[3];
    block.entries[0] = MonthMeritEntry{};
    block.entries[0].officer = 31;
    block.count = 1;
    auto draw = [](uint32_t* seed) {
      *seed = *seed * 1103515245u + 12345u;
      return static_cast<int32_t>((*seed >> 16) % 40);
    };
    uint32_t seed = 0;
    int32_t a = 0;
    int32_t b = 0;
    for (; seed < 100000; ++seed) {
      uint32_t x = seed;
      a = c.campaign ? draw(&x) - 20 : 0;
      b = draw(&x) - 20;
      if ((a >= 1 || !c.campaign) && b >= 1 && a != b) break;
    }
    SetRandomSeed(seed);
    RunComputerInfluenceMonth(record.get());
    EXPECT_EQ(officer->live.counterA, static_cast<uint32_t>(a));
    EXPECT_EQ(officer->live.counterB, static_cast<uint32_t>(b));
    EXPECT_EQ(officer->live.total, static_cast<uint32_t>(a + b));
  }
}

TEST_F(ComputerMonth, TheMonthLeavesTheRecordRebuiltFromTheChangedRealm) {
  auto record = std::make_unique<MonthStatisticsRecord>();
  ClearMonthStatistics(record.get());
  // Stale: officer 99 (not in play) listed for influence 7, which has no
  // officers.
  record->influences[7].headOfficer = 99;
  record->influences[7].entries[0].officer = 99;
  record->influences[7].count = 1;
  Serve(50, -1);
  RunComputerInfluenceMonth(record.get());
  EXPECT_EQ(record->influences[7].count, 0);
  EXPECT_EQ(record->influences[7].headOfficer, -1);
  EXPECT_EQ(record->influences[2].headOfficer, 20);
  // Influence 2 may have recruited officer 50 on its land: the record
  // follows whatever the month did.
  std::vector<int32_t> members;
  std::vector<int32_t> free;
  for (const int32_t officer : {20, 50}) (GetOfficerInfluence(officer) == 2 ? members : free).push_back(officer);
  const InfluenceMeritList& two = record->influences[2];
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < two.count; ++i) listed.push_back(two.entries[i].officer);
  EXPECT_EQ(listed, members);
  EXPECT_EQ(std::vector<int32_t>(record->freeOfficers, record->freeOfficers + record->freeOfficerCount), free);
}

}  // namespace
