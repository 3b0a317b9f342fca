// The computer influences' month: the action choice with its weights that
// cannot apply, the recruit pressure, the order raise that needs 2,000,
// and the dismissal of a poorly standing officer.
//
// Development target from level 100 (row 151), so no land is one here.

#include "game/realm/computer_influence_month.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

class ComputerMonth : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamLandCounterCandidate, 100000}});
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
    bool mayRecruit;
  } cases[] = {{0, true}, {11, true}, {12, false}};  // k = 121 and 144 on one land
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    bool recruited = false;
    for (uint32_t seed = 0; seed < 40 && !recruited; ++seed) {
      Serve(50, -1);
      SetOfficerPosition(50, 9);
      SetOfficerLand(50, 4);
      InfluencePlan plan = PlanOf(4);
      SetRandomSeed(seed);
      ASSERT_TRUE(ChooseInfluenceAction(&plan, c.entries));
      recruited = GetOfficerInfluence(50) == 2;
      if (recruited) {
        EXPECT_EQ(plan.recruitCount, 1);
      }
    }
    EXPECT_EQ(recruited, c.mayRecruit);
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
  const struct {
    int32_t land;
    bool campaign;
  } cases[] = {{7, true}, {8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.land);
    // The month leaves a record rebuilt from the realm; each case starts
    // from one holding only officer 31's entry.
    ResetMonthRecord(record.get());
    Serve(31, 3);
    SetOfficerLand(31, c.land);
    OfficerRecord* officer = GetRealmOfficer(31);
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
