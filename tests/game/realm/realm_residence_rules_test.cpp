// The residence's rule routines: promotion by merit and the land policies
// with the parameter file's tuning values; the land candidates, virtue
// bands, accessors and the turn record over the plain game state.

#include "game/realm/realm_residence_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/threshold_block.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Promotion merit 100 (100,999 thousandths truncate to 100), counter
// candidate 3, upkeep 10 a step, plunder 500, tax 300.
class ResidenceRulesParams : public realm_world::RealmParamWorld {
 protected:
  // The base world is set up before Start hands over the tuning values, and tests then build their
  // officers and lands on top of it.
  void SetUp() override {
    RealmParamWorld::SetUp();
    // The odd 999 tells truncation from rounding: rounded, the bar would be 101 and an officer
    // with a merit of exactly 100 would miss promotion.
    Start({{kParamPromotionMerit, 100999},
           {kParamLandCounterCandidate, 3000},
           {kParamLandUpkeepRate, 10000},
           {kParamPlunderYield, 500000},
           {kParamTaxYield, 300000}});
  }
  // The position is set after Serve, so the wanted one stands whatever Serve leaves there.
  static void Place(int32_t officer, int32_t influence, int32_t position) {
    Serve(officer, influence);
    SetOfficerPosition(officer, position);
  }
  // Makes the officer the leader on both sides: position 1 on the officer and the leader entry on
  // the influence. An influence filled with Place alone counts as having no ruler.
  static void Rule(int32_t influence, int32_t ruler) {
    Place(ruler, influence, 1);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), influence), ruler);
  }
  // Appends at list.count without a bounds check, so the statistics must be zeroed first and the
  // list kept within its entries. The position is copied at the time of the call, so an officer
  // has to be placed before the merit is added. Promotion weighs the sum of a and b.
  static void AddMerit(MonthStatisticsRecord* stats, int32_t influence, int32_t officer, uint32_t a, uint32_t b) {
    InfluenceMeritList& list = stats->influences[influence];
    MonthMeritEntry& entry = list.entries[list.count++];
    std::memset(&entry, 0, sizeof(entry));
    entry.officer = officer;
    entry.position = GetOfficerPosition(officer);
    entry.meritA = a;
    entry.meritB = b;
  }
  // Returns the officers in list order, so one comparison shows whether a call has sorted the
  // list.
  static std::vector<int32_t> Order(const MonthStatisticsRecord& stats, int32_t influence) {
    std::vector<int32_t> order;
    const InfluenceMeritList& list = stats.influences[influence];
    for (int32_t i = 0; i < list.count; ++i) order.push_back(list.entries[i].officer);
    return order;
  }
};

TEST_F(ResidenceRulesParams, PromotionWalksTheMeritOrderAndStopsBelowTheBar) {
  auto stats = std::make_unique<MonthStatisticsRecord>();
  std::memset(stats.get(), 0, sizeof(*stats));
  Rule(2, 10);
  SetPlayerOfficer(10);
  Place(20, 2, 6);
  Place(21, 2, 6);
  Place(22, 2, 6);
  Serve(22, 2, 2);  // out of play
  Place(23, 2, 5);
  Place(24, 2, 6);
  AddMerit(stats.get(), 2, 21, 30, 20);   // 50: below the bar
  AddMerit(stats.get(), 2, 20, 60, 50);   // 110
  AddMerit(stats.get(), 2, 22, 100, 50);  // 150, out of play
  AddMerit(stats.get(), 2, 24, 0, 100);   // exactly the bar
  AddMerit(stats.get(), 2, 23, 120, 0);   // already 5
  // Another influence's list stays untouched by the player's step.
  Rule(3, 30);
  Place(31, 3, 6);
  AddMerit(stats.get(), 3, 31, 500, 0);

  // The three flags pick, in order, the player's own influence instead of the others, a check that
  // writes nothing, and sparing the player.
  EXPECT_TRUE(PromoteByMerit(stats.get(), true, false, false));
  // The sums sort downwards as 150, 120, 110, 100 and 50. Officers 22 and 23 keep their places at
  // the front although they can't be promoted, and the walk has to go past them to reach 20 and
  // 24.
  EXPECT_EQ(Order(*stats, 2), (std::vector<int32_t>{22, 23, 20, 24, 21}));
  EXPECT_EQ(GetOfficerPosition(20), 5);
  EXPECT_EQ(GetOfficerPosition(24), 5);
  EXPECT_EQ(GetOfficerPosition(21), 6) << "below the bar, though of position 6";
  EXPECT_EQ(GetOfficerPosition(22), 6) << "out of play";
  const InfluenceMeritList& list = stats->influences[2];
  // After the sort, index 2 is officer 20. The entry's copy of the position has to follow the
  // officer's own, and the promoted mark goes to entries that really moved up: not to 22 at index
  // 0, nor to 21 at index 4.
  EXPECT_EQ(list.entries[2].position, 5);
  EXPECT_EQ(list.entries[2].promoted, 1);
  EXPECT_EQ(list.entries[0].promoted, 0);
  EXPECT_EQ(list.entries[4].promoted, 0);
  // Officer 31 has a merit of 500 and a ruler, so the first flag alone holds the promotion back
  // here.
  EXPECT_EQ(GetOfficerPosition(31), 6);

  // The other influences' step; an influence without a ruler is skipped.
  Place(41, 4, 6);
  // Officer 41 is as deserving as 31, but influence 4 was given no leader, which is the one
  // difference between them.
  AddMerit(stats.get(), 4, 41, 500, 0);
  EXPECT_TRUE(PromoteByMerit(stats.get(), false, false, false));
  EXPECT_EQ(GetOfficerPosition(31), 5);
  EXPECT_EQ(GetOfficerPosition(41), 6);
  // Officer 31 now stands at 5 and 41 still has no ruler, so the return value tells whether a
  // promotion took place, not whether the step ran.
  EXPECT_FALSE(PromoteByMerit(stats.get(), false, false, false)) << "nobody left to promote";
}

TEST_F(ResidenceRulesParams, PromotionCheckLooksAtThePlayerOnlyAndWritesNothing) {
  auto stats = std::make_unique<MonthStatisticsRecord>();
  std::memset(stats.get(), 0, sizeof(*stats));
  Rule(2, 10);
  Place(20, 2, 6);
  Place(25, 2, 6);
  // The player is an ordinary member here, not the ruler, and so can be a candidate for promotion.
  SetPlayerOfficer(25);
  AddMerit(stats.get(), 2, 20, 50, 0);
  AddMerit(stats.get(), 2, 25, 200, 0);

  EXPECT_TRUE(PromoteByMerit(stats.get(), true, true, false));
  EXPECT_EQ(GetOfficerPosition(25), 6);
  EXPECT_EQ(Order(*stats, 2), (std::vector<int32_t>{20, 25})) << "a check leaves the list unsorted";
  EXPECT_EQ(stats->influences[2].entries[1].promoted, 0);

  // Another officer's merit does not make the check true.
  stats->influences[2].entries[0].meritA = 500;
  // The sums are now 500 for officer 20 and 10 for the player. A check that looked at the whole
  // list would still answer true.
  stats->influences[2].entries[1].meritA = 10;
  EXPECT_FALSE(PromoteByMerit(stats.get(), true, true, false));

  // Sparing the player promotes the others only.
  stats->influences[2].entries[1].meritA = 500;
  // Both officers stand at 500, well above the bar, so the third flag is what keeps the player at
  // 6.
  EXPECT_TRUE(PromoteByMerit(stats.get(), true, false, true));
  EXPECT_EQ(GetOfficerPosition(20), 5);
  EXPECT_EQ(GetOfficerPosition(25), 6);

  // A damaged count is read as a full list, never beyond it.
  stats->influences[2].count = 1000;
  // The result is not compared; the call just has to come back without reading past the entries.
  PromoteByMerit(stats.get(), true, true, false);
  EXPECT_FALSE(PromoteByMerit(nullptr, true, false, false));
}

TEST_F(ResidenceRulesParams, LandPoliciesMoveTheHolderInfluencesFundsAndTheLandValue) {
  Serve(40, 4);
  // A policy finds its money through the land's holder and that officer's influence, so land 5
  // leads to the purse of influence 4.
  SetLandHolder(5, 40);
  struct Case {
    void (*policy)(int32_t);
    int32_t valueBefore;
    int32_t valueAfter;
    CounterBlock funds;  // after, from 1,000 / 2,000 / 3,000
  };
  // Investing adds 20 to the value, capped at 29, and costs 2,000 of counter0, which may go below
  // zero. Heavy tax takes 20 off the value, down to -30 at the lowest, and brings twice the tax
  // yield: 2,000 + 600. Plain tax brings 300 and leaves the value alone. Plunder takes 20 off and
  // adds 500 to both counter0 and counter2. The values 10, -15 and -20 are there to run into the
  // limits.
  const Case cases[] = {
      {InvestInLand, 9, 29, {-1000, 2000, 3000}},
      {InvestInLand, 10, 29, {-1000, 2000, 3000}},
      {InvestInLand, -30, -10, {-1000, 2000, 3000}},
      {TaxLandHeavily, -15, -30, {1000, 2600, 3000}},
      {TaxLandHeavily, 5, -15, {1000, 2600, 3000}},
      {TaxLand, -15, -15, {1000, 2300, 3000}},
      {PlunderLand, 29, 9, {1500, 2000, 3500}},
      {PlunderLand, -20, -30, {1500, 2000, 3500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valueBefore);
    *GetInfluencePurse(4) = CounterBlock{1000, 2000, 3000};
    // The adjustment is a signed byte. It is reset together with the purse for each case, so that
    // the effects don't add up.
    GetLandRecord(5)->adjustment = static_cast<int8_t>(c.valueBefore);
    c.policy(5);
    EXPECT_EQ(GetLandAdjustment(GetLandRecord(5)), c.valueAfter);
    const CounterBlock* purse = GetInfluencePurse(4);
    EXPECT_EQ(purse->counter0, c.funds.counter0);
    EXPECT_EQ(purse->counter1, c.funds.counter1);
    EXPECT_EQ(purse->counter2, c.funds.counter2);
  }

  // The upkeep takes at most five steps of the counter.
  *GetInfluencePurse(4) = CounterBlock{0, 0, 1000};
  // From 7, the first call takes five steps at 10 each, 1,000 - 50 = 950, and leaves 2. The second
  // takes just those two, 950 - 20 = 930, and must not go below 0.
  SetLandTrailingByte(GetLandRecord(5), 7);
  LandUpkeepFromCounter(5);
  EXPECT_EQ(GetInfluencePurse(4)->counter2, 950);
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(5)), 2);
  LandUpkeepFromCounter(5);
  EXPECT_EQ(GetInfluencePurse(4)->counter2, 930);
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(5)), 0);

  // Funds stay within their bounds.
  *GetInfluencePurse(4) = CounterBlock{999800, 999800, 999800};
  // 999,800 + 500 would be 1,000,300, so the sum is cut to 999,999.
  PlunderLand(5);
  EXPECT_EQ(GetInfluencePurse(4)->counter0, 999999);
}

TEST_F(ResidenceRulesParams, LandPoliciesWithoutAHolderInfluenceChangeNothing) {
  Serve(40, 4);
  Serve(41, -1);
  SetLandHolder(6, 41);  // holder without influence
  *GetInfluencePurse(4) = CounterBlock{1000, 2000, 3000};
  // Land 6 has a holder of no influence, land 7 is given no holder, and 24 and -1 lie outside the
  // lands.
  for (int32_t land : {6, 7, 24, -1}) {
    SCOPED_TRACE(land);
    // A number outside the lands may have no record, so the guard lets it run through the same
    // loop as the real lands.
    if (LandRecord* record = GetLandRecord(land)) {
      record->adjustment = 5;
      SetLandTrailingByte(record, 4);
    }
    // Starting values of 5 and 4 leave room for investing, heavy tax, plunder and upkeep to move
    // them, so an unwanted change would show.
    for (auto policy : {InvestInLand, TaxLandHeavily, TaxLand, PlunderLand, LandUpkeepFromCounter}) policy(land);
    if (const LandRecord* record = GetLandRecord(land)) {
      EXPECT_EQ(GetLandAdjustment(record), 5);
      EXPECT_EQ(GetLandTrailingByte(record), 4);
    }
  }
  // Influence 4 holds none of these lands, so its purse would show money charged to the wrong
  // side.
  EXPECT_EQ(GetInfluencePurse(4)->counter0, 1000);

  // The debt clearing needs an officer in play.
  ClearDebtFunds(41);
  Serve(42, 4, 2);
  ClearDebtFunds(42);
  EXPECT_EQ(GetInfluencePurse(4)->counter0, 1000);
  // Officer 40 is in play, and the clearing then empties counter0 and leaves counter1 as it was.
  ClearDebtFunds(40);
  EXPECT_EQ(GetInfluencePurse(4)->counter0, 0);
  EXPECT_EQ(GetInfluencePurse(4)->counter1, 2000);
}

TEST_F(ResidenceRulesParams, LandCandidatesPickBuildWeakestAndCounterLands) {
  RealmTable2* sides = GetRealmTable2();
  ASSERT_NE(sides, nullptr);
  // The facilities number says how many places a land has, and a state byte of 0 marks an empty
  // one. Bytes beyond that number don't count: land 2 has one place, so its second byte of 0 is no
  // room to build.
  auto land = [sides](int32_t n, int32_t facilities, int32_t slot0, int32_t slot1, int32_t value, int32_t counter) {
    sides->records[n].byte12 = static_cast<uint8_t>(facilities);
    LandRecord* record = GetLandRecord(n);
    record->stateBytes[0] = static_cast<uint8_t>(slot0);
    record->stateBytes[1] = static_cast<uint8_t>(slot1);
    record->adjustment = static_cast<int8_t>(value);
    SetLandTrailingByte(record, counter);
  };
  land(0, 0, 0, 0, -11, 3);  // no facility places: never a build land
  land(1, 2, 4, 0, -12, 2);  // second place empty
  land(2, 1, 4, 0, -12, 5);  // its one place is taken
  land(3, 3, 0, 9, 0, 5);    // counter as high as the pick's

  LandCandidateRecord record;
  InitLandCandidateRecord(&record);
  // A known seed makes a draw visible, since drawing would move it away from 77.
  SetRandomSeed(77);
  CollectLandCandidate(&record, 0);
  EXPECT_EQ(GetRandomSeed(), 77u) << "no empty place, no draw";
  EXPECT_EQ(record.build, -1);
  EXPECT_EQ(record.weakest, 0);
  // The first land becomes the counter pick with a counter of 3, so a counter equal to the bar is
  // enough.
  EXPECT_EQ(record.counter, 0);
  CollectLandCandidate(&record, 1);
  EXPECT_EQ(record.build, 1);
  EXPECT_EQ(GetRandomSeed(), 77u) << "the first build land draws nothing";
  EXPECT_EQ(record.weakest, 1) << "lower value";
  EXPECT_EQ(record.counter, 0) << "counter 2 is below the bar";
  CollectLandCandidate(&record, 2);
  EXPECT_EQ(record.weakest, 1) << "an equal value keeps the pick";
  // The counter of 5 beats the 3 of land 0, while the equal value of -12 leaves the weakest pick
  // alone.
  EXPECT_EQ(record.counter, 2);
  // Land 3 has room to build and land 1 is already picked, so a draw is made here. The build pick
  // then depends on the seed and is left to the loop further down.
  CollectLandCandidate(&record, 3);
  EXPECT_EQ(record.counter, 2) << "an equal counter keeps the pick";
  EXPECT_EQ(record.count, 4);
  EXPECT_EQ((std::vector<int32_t>(record.lands, record.lands + 4)), (std::vector<int32_t>{0, 1, 2, 3}));

  // Land 3 has an empty place and a pick exists: one draw decides.
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SetRandomSeed(seed);
    // Foretells the draw, then the seed is set again so that the call meets the same number. A
    // remainder of 50 or more keeps the old pick.
    const bool keepsOld = NextRandom() % 100 >= 50;
    SetRandomSeed(seed);
    // The pick goes back to 1 each round, because after a round won by land 3 both outcomes would
    // look alike.
    record.build = 1;
    CollectLandCandidate(&record, 3);
    EXPECT_EQ(record.build, keepsOld ? 1 : 3) << seed;
  }
  // Four lands and six repeats make 10: a land collected again is listed again.
  EXPECT_EQ(record.count, 10);

  // The list holds 24 lands; further lands are weighed but not listed.
  for (int32_t i = 0; i < 20; ++i) CollectLandCandidate(&record, 0);
  EXPECT_EQ(record.count, kLandCandidateCapacity);
  EXPECT_EQ(record.lands[23], 0);
  CollectLandCandidate(&record, 24);
  CollectLandCandidate(nullptr, 0);
  EXPECT_EQ(record.count, kLandCandidateCapacity);
}

// ------------------------------------------------------ without parameters

class ResidenceRules : public realm_world::RealmWorld {};

TEST_F(ResidenceRules, VirtueBandsTakeTheFirstBandThatHoldsTheValue) {
  ThresholdBlock* block = GetThresholdBlock();
  ASSERT_NE(block, nullptr);
  // Bands 1 and 2 overlap on 0..10; band 0's lower bound is clamped to
  // -9,999 and its upper to -100.
  const int16_t lows[5] = {-20000, -99, 0, 11, 200};
  const int16_t highs[5] = {-100, 10, 100, 150, 20000};
  for (int32_t i = 0; i < 5; ++i) {
    block->a[i] = lows[i];
    block->b[i] = highs[i];
  }
  // Values in two bands go to the lower one: 5 lies in bands 1 and 2, 11 in bands 2 and 3. 151 and
  // 199 fall between bands 3 and 4 and get 2, the answer for no band, as do -10,000 and 10,000
  // beyond the clamped ends.
  const int32_t cases[][2] = {{-10000, 2}, {-9999, 0}, {-100, 0}, {-99, 1}, {5, 1}, {10, 1},
                              {11, 2},     {101, 3},   {150, 3},  {151, 2}, {199, 2}, {9999, 4}, {10000, 2}};
  for (const auto& c : cases) EXPECT_EQ(ClassifyByThresholds5(c[0]), c[1]) << c[0];

  Serve(7, 1);
  // 120 is above band 2's upper bound of 100 and within band 3's 11..150. Numbers that are no
  // officer get the same 2 as a value in no band.
  GetRealmOfficer(7)->live.score = 120;
  EXPECT_EQ(GetOfficerValueBand(7), 3);
  EXPECT_EQ(GetOfficerValueBand(2103), 2);
  EXPECT_EQ(GetOfficerValueBand(-1), 2);
}

TEST_F(ResidenceRules, PlayerGovernorAndCouncilAccessors) {
  // Before a player officer is chosen, both accessors have to answer without one.
  EXPECT_EQ(GetPlayerRealmOfficer(), nullptr);
  EXPECT_FALSE(IsCouncilDue());
  Serve(12, 3);
  SetOfficerPosition(12, 4);
  SetPlayerOfficer(12);
  EXPECT_EQ(GetPlayerRealmOfficer(), GetRealmOfficer(12));

  // The plan's term word runs out: the council is due for positions 0..6.
  SetResourceCount(Player(), 0);
  for (int32_t position = 0; position <= 9; ++position) {
    SetOfficerPosition(12, position);
    EXPECT_EQ(IsCouncilDue(), position <= 6) << position;
  }
  // Position 4 was just seen to be due with a count of 0, so the count of 3 alone makes the answer
  // false.
  SetOfficerPosition(12, 4);
  SetResourceCount(Player(), 3);
  EXPECT_FALSE(IsCouncilDue());
  // The count goes back to 0, leaving the missing influence as the sole reason.
  SetResourceCount(Player(), 0);
  SetOfficerInfluence(12, -1);
  EXPECT_FALSE(IsCouncilDue()) << "no influence";

  EXPECT_EQ(GetHeldLandOfGovernor(12), -1);
  SetLandHolder(9, 12);
  SetLandHolder(15, 12);
  // Of two held lands the lower number is given. The officer still has no influence at this point,
  // so the lookup goes by position and holder alone.
  EXPECT_EQ(GetHeldLandOfGovernor(12), 9);
  SetOfficerPosition(12, 1);
  EXPECT_EQ(GetHeldLandOfGovernor(12), -1) << "only a governor";
  EXPECT_EQ(GetHeldLandOfGovernor(2103), -1);
}

TEST_F(ResidenceRules, TurnRecordIsMadeOnceAndCleared) {
  ASSERT_EQ(GetTurnRecord(), nullptr);
  ASSERT_TRUE(AllocTurnRecord());
  ResidenceTurnRecord* record = GetTurnRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->outcomeRecorded, 0);
  EXPECT_EQ(record->shortfall, 0);
  // The record's address must be a multiple of 16.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 16, 0u);
  record->outcomeRecorded = 1;
  // A second call succeeds without making a new record, and the mark set just before proves that
  // nothing was cleared.
  ASSERT_TRUE(AllocTurnRecord());
  EXPECT_EQ(GetTurnRecord(), record) << "an existing record is kept";
  EXPECT_EQ(GetTurnRecord()->outcomeRecorded, 1);
  ReleaseTurnRecord();
  EXPECT_EQ(GetTurnRecord(), nullptr);
  // Releasing again with no record left must do nothing.
  ReleaseTurnRecord();
}

}  // namespace
