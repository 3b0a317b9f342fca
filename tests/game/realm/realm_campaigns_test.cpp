// The campaign phase over a ring of 24 lands (each next to the one before
// and after it): the clearing and revalidation of campaigns, war between
// influences, the influence powers, the chance, the target choice and
// score, the planning of one campaign with its busy lands, and the start
// of a scheduled campaign.
//
// Influence 0 (ruler 100, standing on land 0) holds lands 0 and 1 (lord
// 101 holds 1 and stands on it); its other officers are 102 and 103.
// Influence 1 (ruler 200, standing on land 3) holds 23, 2 and 3: 201 holds
// 23 and stands on it, 202 holds 2 but stands on 3. Nobody else holds a
// land. Every officer has need 100 (a banded value of 700 without level
// band thresholds) and 1,000 troops of its own.

#include "game/realm/realm_campaigns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/influence_power.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/weapon_index.h"
#include "tests/game/realm/realm_param_world.h"

namespace realm_campaigns_test {

// Setup and the chance test clear the holders of lands 0..23 only, so a land used by a test must
// stay below this.
constexpr int32_t kLands = 24;
constexpr int32_t kNeed = 100;
constexpr int32_t kBanded = 700;  // 10 x trunc(100 x 0.7)
constexpr int32_t kOwnTroops = 1000;

// Filled by position in the brace lists: {300, 2, 1, 10, 1} is officer 300 of influence 2,
// position 1, standing on land 10, level 1.
struct Officer {
  int32_t officer, influence, position, land, level;
};

// Fixture that rebuilds the ring and the two influences before each test. Tests shape a case by
// writing records directly through Join, Front and SetLandHolder, call one campaign routine and
// read the same records back. The helpers hand out live references, not copies, so a value set in
// one loop pass is still there in the next unless the test resets it.
class Campaigns : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Parameters are given in thousandths: 20000 is read as 20, 50000 as 50. The last two rows sit
    // at offset 2, the same number as the calendar setting chosen at the end of this setup.
    Start({{kParamCampaignTroopsPerLand, 50000},
           {kParamCampaignTroopsFloor, 120000},
           {kParamCampaignChanceShort, 20000},
           {kParamCampaignChanceMiddle, 10000},
           {kParamCampaignChanceLong, 5000},
           {kParamCampaignChanceCap, 50000},
           {kParamPlayerTargetLimit + 2, 1000},
           {kParamPlayerTargetPull + 2, 100000}});
    for (int32_t land = 0; land < kLands; ++land) {
      GetLandRecord(land)->rulingOfficer = -1;
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      // All five neighbour entries are emptied first because the ring fills two of them; the other
      // three must read as no neighbour.
      for (int8_t& neighbour : side->five) neighbour = -1;
      // Adding kLands before the modulo keeps the result from going negative: land 0 gives (0 + 24
      // - 1) % 24 = 23.
      side->five[0] = static_cast<int8_t>((land + kLands - 1) % kLands);
      // Land 23 wraps to (23 + 1) % 24 = 0, which closes the ring and makes 23 a border land of
      // influence 0.
      side->five[1] = static_cast<int8_t>((land + 1) % kLands);
    }
    for (const Officer& o : {Officer{100, 0, 1, 0, 3}, Officer{101, 0, 4, 1, 5}, Officer{102, 0, 5, 0, 9},
                             Officer{103, 0, 5, 0, 1}, Officer{200, 1, 1, 3, 4}, Officer{201, 1, 4, 23, 2},
                             Officer{202, 1, 4, 3, 6}}) {
      Join(o);
    }
    for (auto [influence, ruler] : {std::pair{0, 100}, std::pair{1, 200}}) {
      InfluenceRecord* record = Influence(influence);
      record->leader = static_cast<int16_t>(ruler);
      // The troops of the influence, which cap a campaign's strength. 5,000 lies above the 3,100
      // that influence 0 can raise by default, so the cap shows only in tests that lower it.
      record->resources.counter1 = 5000;
    }
    for (auto [land, holder] : {std::pair{0, 100}, std::pair{1, 101}, std::pair{23, 201}, std::pair{2, 202},
                                std::pair{3, 200}}) {
      // Holding a land and standing on it are separate records: 202 gets land 2 here although Join
      // put it on land 3. The target choice depends on that difference.
      SetLandHolder(land, holder);
    }
    Calendar()->setting = 2;
    // The current month, against which the tests measure a campaign's month: 3 counts as reached,
    // 4 is still to come.
    Calendar()->monthCount = 3;
  }

  // Puts an officer in service and overwrites its need and its own troops with the defaults, so a
  // test that wants other values must set them after this call.
  static void Join(const Officer& o) {
    Serve(o.officer, o.influence);
    SetOfficerPosition(o.officer, o.position);
    SetOfficerLand(o.officer, o.land);
    OfficerRecord* record = realm_world::OfficerAt(o.officer);
    record->live.level = static_cast<uint8_t>(o.level);
    record->live.statW4 = kNeed;
    record->live.counters.counter1 = kOwnTroops;
  }
  static InfluenceRecord* Influence(int32_t influence) { return realm_world::InfluenceAt(influence); }
  static InfluenceState& Campaign(int32_t influence) { return Influence(influence)->state; }
  static RealmCalendarBlock* Calendar() { return GetRealmCalendarBlock(); }
  // The campaign of an influence: from, target, month and flag.
  static void Front(int32_t influence, int32_t from, int32_t target, int32_t month, int32_t flag) {
    // The lands, month and flag are all that is written here. The commander, the army and the
    // strength keep their old values, so a test that plans repeatedly has to empty the army
    // itself.
    InfluenceState& state = Campaign(influence);
    state.landBytes[kCampaignSourceLand] = static_cast<int8_t>(from);
    state.landBytes[kCampaignTargetLand] = static_cast<int8_t>(target);
    // Month 0 together with flag 1 is a running campaign; a month with flag 0 is one that is only
    // scheduled.
    state.counts[0] = static_cast<uint16_t>(month);
    state.counts[1] = static_cast<uint16_t>(flag);
  }
  // The officer words and the lands are empty at -1, because 0 is a valid id there, while month,
  // flag and strength are empty at 0.
  static bool IsCleared(const InfluenceState& state) {
    bool officers = true;
    for (const int16_t officer : state.officers) officers = officers && officer == -1;
    return officers && state.stateOfficer == -1 && state.counts[0] == 0 && state.counts[1] == 0 &&
           state.value == 0 && state.landBytes[0] == -1 && state.landBytes[1] == -1;
  }
};

// ------------------------------------------------------------ the phase start

TEST_F(Campaigns, ThePhaseStartEndsActiveCampaignsAndKeepsScheduledOnes) {
  Front(0, 1, 2, 0, 1);
  // The commander and the strength are filled so that clearing has to reach them too, not just the
  // flag.
  Campaign(0).stateOfficer = 100;
  Campaign(0).value = 3000;
  Front(1, 2, 1, 5, 0);
  // A flag stored as -1 rises to 0 and so is kept.
  Influence(2)->leader = 300;
  Front(2, 4, 5, 0, 0xFFFF);
  // An unused record keeps whatever it holds.
  Front(3, 6, 7, 0, 1);
  ClearCampaigns();
  EXPECT_TRUE(IsCleared(Campaign(0)));
  EXPECT_EQ(Campaign(1).counts[0], 5) << "a scheduled campaign survives";
  EXPECT_EQ(Campaign(1).landBytes[kCampaignTargetLand], 1);
  EXPECT_EQ(Campaign(2).counts[1], 0);
  EXPECT_EQ(Campaign(2).landBytes[kCampaignSourceLand], 4);
  // Influence 3 was given no leader, and that is what separates it from influence 2: its active
  // flag of 1 is not even looked at.
  EXPECT_EQ(Campaign(3).counts[1], 1);
}

TEST_F(Campaigns, RevalidationTouchesOnlyTheInfluenceAskedFor) {
  for (const int32_t influence : {0, 1}) {
    // No lands are set: the revalidation is expected to work from the commander and the army
    // alone.
    Front(influence, -1, -1, 0, 1);
    Campaign(influence).stateOfficer = static_cast<int16_t>(influence == 0 ? 100 : 200);
    Campaign(influence).officers[0] = static_cast<int16_t>(influence == 0 ? 102 : 201);
    Campaign(influence).officers[1] = static_cast<int16_t>(influence == 0 ? 103 : 202);
  }
  realm_world::OfficerAt(103)->live.influence = 1;  // left for the other side
  RevalidateInfluenceCampaign(0);
  EXPECT_EQ(Campaign(0).officers[1], -1);
  EXPECT_EQ(Campaign(0).officers[0], 102);
  // 1,000 + 700 = 1,700: officer 100, commander and ruler, counts with its own troops, 102 with
  // its banded need. The removed 103 adds nothing.
  EXPECT_EQ(Campaign(0).value, static_cast<uint32_t>(kOwnTroops + kBanded));
  EXPECT_EQ(Campaign(1).value, 0u) << "influence 1 is not recomputed";

  // Losing the commander ends the whole campaign, whereas losing an army officer just empties that
  // officer's entry.
  realm_world::OfficerAt(200)->live.state = 0;  // the commander is out of play
  RevalidateInfluenceCampaign(1);
  EXPECT_TRUE(IsCleared(Campaign(1)));
  // Influence numbers outside 0..39 must simply return; nothing is checked after these two calls.
  RevalidateInfluenceCampaign(40);
  RevalidateInfluenceCampaign(-1);
}

TEST_F(Campaigns, TheArmiesOfAllInfluencesAreRevalidatedWithinTheirTroops) {
  const struct {
    int32_t troops;
    // The sum of 1,700 is held between 0 and the influence's troops: 5,000 leaves it alone, 10
    // cuts it to 10, and -5 gives 0, so a negative stock cannot wrap around in the unsigned
    // strength.
    uint32_t strength;
  } cases[] = {{5000, static_cast<uint32_t>(kOwnTroops + kBanded)}, {10, 10u}, {-5, 0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.troops);
    Influence(0)->resources.counter1 = c.troops;
    Front(0, -1, -1, 0, 1);
    Campaign(0).stateOfficer = 100;
    Campaign(0).officers[0] = 102;
    // Officer 201 serves influence 1, so its entry must be emptied and its 700 must not enter the
    // strength.
    Campaign(0).officers[1] = 201;  // of the other side
    Front(1, -1, -1, 0, 1);
    Campaign(1).stateOfficer = 200;
    // A strength left from before, so that the cleared record can be told from one that was merely
    // skipped.
    Campaign(1).value = 700;
    realm_world::OfficerAt(200)->live.state = 0;  // the commander is out of play
    RevalidateCampaignArmies();
    EXPECT_EQ(Campaign(0).officers[0], 102);
    EXPECT_EQ(Campaign(0).officers[1], -1);
    EXPECT_EQ(Campaign(0).value, c.strength);
    EXPECT_TRUE(IsCleared(Campaign(1)));
    realm_world::OfficerAt(200)->live.state = 1;
  }
}

// --------------------------------------------------------------- war and power

TEST_F(Campaigns, WarIsAnActiveCampaignOnALandOfTheOther) {
  struct Case {
    const char* name;
    // Both must hold for war: the flag is set and the month is not later than the current month 3.
    // Month 2 with flag 0 fails although its time has passed.
    int32_t month, flag;
    bool war;
  };
  for (const Case& c : {Case{"active", 0, 1, true}, Case{"reached month", 3, 1, true},
                        Case{"month to come", 4, 1, false}, Case{"scheduled only", 2, 0, false}}) {
    Front(0, 1, 2, c.month, c.flag);
    EXPECT_EQ(AreInfluencesAtWar(0, 1), c.war) << c.name;
    // Influence 0 is the attacker in both calls; the answer must not depend on the order of the
    // arguments.
    EXPECT_EQ(AreInfluencesAtWar(1, 0), c.war) << c.name << ", both ways";
  }
  Front(0, 1, 2, 0, 1);
  EXPECT_FALSE(AreInfluencesAtWar(0, 2)) << "land 2 is influence 1's";
  // Influence numbers outside the table are at war with nobody.
  EXPECT_FALSE(AreInfluencesAtWar(0, 40));
  EXPECT_FALSE(AreInfluencesAtWar(-1, 1));
}

TEST_F(Campaigns, PowerIsTheNeedPerLandOverTenWithinItsRange) {
  // A block of the test's own, handed over directly, so the shared weapon index need not be
  // created here.
  auto index = std::make_unique<WeaponIndexBlock>();
  realm_world::OfficerAt(102)->live.statW4 = 1000;
  // 103 without a person does not count.
  SetRootOfficerPerson(103, -1);
  // Influence 2: one land, needs far above the cap.
  Influence(2)->leader = 300;
  Join({300, 2, 1, 10, 1});
  // Set after Join, which would put the need back to 100.
  realm_world::OfficerAt(300)->live.statW4 = 1000;
  // Officers 300 to 360 make 61 needs of 1,000 on a single land: 61,000 / 1 / 10 = 6,100 before
  // the cap is applied.
  for (int32_t officer = 301; officer < 361; ++officer) {
    Join({officer, 2, 5, 10, 1});
    realm_world::OfficerAt(officer)->live.statW4 = 1000;
  }
  SetLandHolder(10, 300);
  // Influence 3: an officer, no land.
  Influence(3)->leader = 400;
  Join({400, 3, 1, 11, 1});
  ComputeInfluencePower(index.get());
  // 1,200 / 2 lands / 10 = 60. Had 103 been counted, the sum of 1,300 would give 65.
  EXPECT_EQ(index->influencePower[0], (100 + 100 + 1000) / 2 / 10);
  EXPECT_EQ(index->influencePower[1], 300 / 3 / 10);
  EXPECT_EQ(index->influencePower[2], kInfluencePowerMost);
  // An influence without lands gets the lowest power, 1, instead of a division by zero; the unused
  // influence 39 gets the same.
  EXPECT_EQ(index->influencePower[3], 1);
  EXPECT_EQ(index->influencePower[39], 1);
  // A missing block is accepted; the call just has to return.
  ComputeInfluencePower(nullptr);
}

// ------------------------------------------------------------------ the chance

TEST_F(Campaigns, TheChanceSpreadsTheClassRowOverTheLandHoldingInfluences) {
  struct Case {
    const char* name;
    int32_t setting, holders;
    // The row value times 24 over the number of holders, cut at the cap. Class 3 with six holders:
    // 10 x 24 / 6 = 40. Class 0: 20 x 24 / 6 = 80, capped to 50. Class 5: 5 x 24 / 6 = 20. With no
    // holder there is nothing to divide by and row 135 is returned as it is.
    int32_t chance;
  };
  // Rows: 134 = 20, 135 = 10, 136 = 5, cap 137 = 50.
  for (const Case& c : {Case{"class 3, six holders", 3, 6, 40}, Case{"class 0 row 134 capped", 0, 6, 50},
                        Case{"class 5 row 136", 5, 6, 20}, Case{"a class past the last takes row 135 unspread", 9, 12, 10},
                        Case{"a class past the last, one holder", 6, 1, 10},
                        Case{"one holder, capped", 2, 1, 50}, Case{"no holder", 2, 0, 10}}) {
    // The holders from setup and from the case before must go, since the number of land-holding
    // influences is what the case sets.
    for (int32_t land = 0; land < kLands; ++land) GetLandRecord(land)->rulingOfficer = -1;
    for (int32_t k = 0; k < c.holders; ++k) {
      // This also replaces the rulers of influences 0 and 1 from setup, so each holder is the
      // leader of its own influence.
      Influence(k)->leader = static_cast<int16_t>(500 + k);
      Join({500 + k, k, 1, k, 1});
      SetLandHolder(k, 500 + k);
    }
    Calendar()->setting = static_cast<uint8_t>(c.setting);
    EXPECT_EQ(GetCampaignChance(), c.chance) << c.name;
  }
}

// ----------------------------------------------------------- target choice

TEST_F(Campaigns, ThePlayersInfluenceDropsOutOnceEnoughOfItsLandsAreAimedAt) {
  // Officer 200 serves influence 1, which makes 1 the player's influence and the candidate that
  // may drop out.
  SetPlayerOfficer(200);
  for (const auto& [fronts, kept] : {std::pair{0, 2}, std::pair{1, 1}}) {
    Front(5, -1, -1, 0, 0);
    Influence(5)->leader = 550;
    if (fronts > 0) Front(5, 9, 3, 4, 0);  // even a scheduled campaign aims at land 3
    // The count passed below is 2, so the 7 lies outside the candidate list.
    int32_t candidates[3] = {1, 0, 7};
    // The limit parameter of 1000 stands for one land. With no campaign aimed at influence 1 both
    // candidates stay; a single one on land 3 reaches the limit.
    ASSERT_EQ(FilterCampaignTargets(candidates, 2), kept) << fronts;
    // The list is closed up in place: once 1 is dropped, 0 moves to the front.
    EXPECT_EQ(candidates[0], kept == 2 ? 1 : 0);
  }
  int32_t none[1] = {1};
  EXPECT_EQ(FilterCampaignTargets(none, 0), 0);
  EXPECT_EQ(FilterCampaignTargets(nullptr, 3), 0);
}

TEST_F(Campaigns, TheScoreWeighsPowerWarRelationsAndThePlayersAffinity) {
  // The score reads its powers and affinities from the shared index, so the index must exist
  // before the first call and is destroyed at the end of the test.
  CreateWeaponIndex();
  WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_NE(index, nullptr);
  // An odd difference shows the rounding: (301 - 100) / 2 = 100, and the other way -201 / 2 =
  // -100, towards zero rather than down to -101.
  index->influencePower[0] = 301;
  index->influencePower[1] = 100;
  Influence(2)->leader = 300;
  EXPECT_EQ(ScoreCampaignTarget(0, 1), 100) << "half the power difference, truncated";
  EXPECT_EQ(ScoreCampaignTarget(1, 0), -100);

  Front(0, 1, 2, 0, 1);  // at war with 1
  // The running campaign adds 10 to the 100 from the powers. The scores for influence 2 further
  // down start from 110 as well.
  EXPECT_EQ(ScoreCampaignTarget(0, 1), 110);
  SetRelationValue(GetInfluenceRelation(Influence(0), 1), 3);
  // A relation value other than 0 costs 500, far more than the other terms of this test.
  EXPECT_EQ(ScoreCampaignTarget(0, 1), 110 - 500);
  // Back to 0, so that the penalty of 500 does not hide the next term.
  SetRelationValue(GetInfluenceRelation(Influence(0), 1), 0);
  // -20 is stored as 236. Read as signed and subtracted it gives 110 + 20 = 130; read as unsigned
  // it would give 110 - 236 = -126.
  GetInfluenceRelation(Influence(0), 1)->byte2 = static_cast<uint8_t>(-20);
  EXPECT_EQ(ScoreCampaignTarget(0, 1), 130) << "the second relation byte is signed";

  // The player rules influence 2 (row 2 of the affinity table) with four
  // lands: its affinity towards 1 counts against it, and as a target it
  // pulls trunc(4 / 4^1.1 x 100 - 100) = -12.
  SetPlayerOfficer(300);
  Join({300, 2, 1, 10, 1});
  for (const int32_t land : {10, 11, 12, 13}) SetLandHolder(land, 300);
  index->influenceAffinity[2][1] = 45;
  index->influencePower[2] = 100;
  EXPECT_EQ(ScoreCampaignTarget(0, 1), 130 - 45);
  EXPECT_EQ(ScoreCampaignTarget(0, 2), 110 - index->influenceAffinity[2][2] - 12);
  // Without holders the player's land count is 0, which the pull formula could not divide by, so
  // the whole term has to vanish.
  for (const int32_t land : {10, 11, 12, 13}) GetLandRecord(land)->rulingOfficer = -1;
  EXPECT_EQ(ScoreCampaignTarget(0, 2), 110 - index->influenceAffinity[2][2]) << "no lands, no pull";
  DestroyWeaponIndex();
}

TEST_F(Campaigns, RelatedInfluencesAndLordLandsAreFoundAsThePlanAsks) {
  SetRelationValue(GetInfluenceRelation(Influence(0), 2), 1);
  // The related influence 2 appears twice and both must go, while the remaining entries keep their
  // order.
  int32_t list[5] = {1, 2, 45, 3, 2};
  int32_t count = 5;
  DropRelatedInfluences(0, list, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 45) << "an entry outside 0..39 stays";
  EXPECT_EQ(list[2], 3);
  // An asking influence outside the table has no relations to look up, so list and count stay as
  // they are.
  DropRelatedInfluences(40, list, &count);
  EXPECT_EQ(count, 3);

  EXPECT_EQ(FindLordLand(101), 1);
  // 201 now holds lands 5 and 23, so the result tells whether the search runs upwards from land 0.
  SetLandHolder(5, 201);
  EXPECT_EQ(FindLordLand(201), 5) << "the first land in land order";
  // Officer 100 does hold land 0; the -1 comes from its position, not from a lack of land.
  EXPECT_EQ(FindLordLand(100), -1) << "a ruler is no lord";
  EXPECT_EQ(FindLordLand(-1), -1);
}

// ------------------------------------------------------------------ planning

TEST_F(Campaigns, APlannedCampaignAimsAtALandWhoseHolderIsAway) {
  // A chance of 100 lets every roll pass, so the result depends on the border and the troops
  // alone.
  ASSERT_TRUE(PlanInfluenceCampaign(0, 100));
  const InfluenceState& campaign = Campaign(0);
  EXPECT_EQ(campaign.counts[0], 0);
  EXPECT_EQ(campaign.counts[1], 1);
  // The lands 0 and 1 border on 23 and 2, both held by influence 1, so the holder's place decides
  // between them.
  EXPECT_EQ(campaign.landBytes[kCampaignTargetLand], 2) << "201 stands on land 23, 202 is away from 2";
  EXPECT_EQ(campaign.landBytes[kCampaignSourceLand], 1) << "the only own neighbour of land 2";
  // Without posts the ruler always leads; the others by level, largest
  // first.
  EXPECT_EQ(campaign.stateOfficer, 100);
  // The levels are 9 for 102, 5 for 101 and 1 for 103.
  EXPECT_EQ(campaign.officers[0], 102);
  EXPECT_EQ(campaign.officers[1], 101);
  EXPECT_EQ(campaign.officers[2], 103);
  EXPECT_EQ(campaign.officers[3], -1);
  // 1,000 + 3 x 700 = 3,100, below the influence's 5,000 troops and therefore not cut.
  EXPECT_EQ(campaign.value, static_cast<uint32_t>(kOwnTroops + 3 * kBanded));
  EXPECT_TRUE(AreInfluencesAtWar(0, 1));
}

TEST_F(Campaigns, APlannedStrengthNeverPassesTheInfluencesTroops) {
  Influence(0)->resources.counter1 = 2000;
  // The ruler leads without posts, so its own troops go into the strength and push the sum far
  // past the influence's 2,000.
  realm_world::OfficerAt(100)->live.counters.counter1 = 999999;
  ASSERT_TRUE(PlanInfluenceCampaign(0, 100));
  EXPECT_EQ(Campaign(0).value, 2000u);
  // The first campaign has to be taken back, because an influence with a running campaign plans no
  // second one.
  Front(0, -1, -1, 0, 0);
  // With the influence's troops this high, the general maximum is the only bound left.
  Influence(0)->resources.counter1 = 999999;
  ASSERT_TRUE(PlanInfluenceCampaign(0, 100));
  EXPECT_EQ(Campaign(0).value, kCampaignTroopsMax);
}

TEST_F(Campaigns, APostHolderMayLeadAndEveryPostGoesFirst) {
  Influence(0)->second = 102;
  Influence(0)->third = 103;
  bool rulerLed = false;
  bool thirdLed = false;
  // Who leads depends on a random draw, so seeds are tried until both leaders have been seen;
  // running out of seeds fails the last check.
  for (uint32_t seed = 1; seed < 40 && !(rulerLed && thirdLed); ++seed) {
    Front(0, -1, -1, 0, 0);
    // Front leaves the army alone, and entries from the pass before would spoil the count below.
    for (int16_t& officer : Campaign(0).officers) officer = -1;
    SetRandomSeed(seed);
    ASSERT_TRUE(PlanInfluenceCampaign(0, 100));
    const InfluenceState& campaign = Campaign(0);
    ASSERT_TRUE(campaign.stateOfficer == 100 || campaign.stateOfficer == 103) << "position 2 leads only alone";
    rulerLed = rulerLed || campaign.stateOfficer == 100;
    thirdLed = thirdLed || campaign.stateOfficer == 103;
    // The going posts follow the commander (position 2 always goes); 101,
    // the only officer without a post, comes last.
    int32_t others = 0;
    while (others < 8 && campaign.officers[others] != -1) ++others;
    // At least 102 and 101 go in every pass; 103 may go too, lead or stay behind.
    ASSERT_GE(others, 2) << seed;
    // If the ruler leads and 103 goes, the army reads 103, 102, 101; the checks count from the end
    // because its length varies.
    EXPECT_EQ(campaign.officers[others - 1], 101) << seed;
    EXPECT_EQ(campaign.officers[others - 2], 102) << seed;
  }
  EXPECT_TRUE(rulerLed && thirdLed) << "both leaders occur";
}

TEST_F(Campaigns, TheTroopTestNeedsTheLandShareOrTheFloor) {
  // Influence 1 holds three lands: 3 x 50 = 150 and the floor 120.
  struct Case {
    int32_t troops;
    // Either bound is enough: 130 misses the share of 150 but reaches the floor of 120, while 100
    // misses both.
    bool planned;
  };
  for (const Case& c : {Case{100, false}, Case{130, true}, Case{-1, false}}) {
    Front(1, -1, -1, 0, 0);
    Influence(1)->resources.counter1 = c.troops;
    SetRandomSeed(77);
    EXPECT_EQ(PlanInfluenceCampaign(1, 100), c.planned) << c.troops;
    if (!c.planned) {
      // The random sequence is shared, so a refusal that used up a draw would shift the later
      // rolls of other routines.
      EXPECT_EQ(GetRandomSeed(), 77u) << "refused before any draw";
    }
  }
  // Without lands the test passes on troops of 0, but there is no border.
  Influence(4)->leader = 450;
  // Influence 4 holds no land, so its share is 0 x 50 = 0; the neighbours of land 12, where its
  // ruler stands, do not count as a border.
  Join({450, 4, 1, 12, 1});
  SetRandomSeed(77);
  EXPECT_FALSE(PlanInfluenceCampaign(4, 100));
  EXPECT_EQ(GetRandomSeed(), 77u);
}

TEST_F(Campaigns, BusyLandsAndRunningCampaignsStopThePlan) {
  struct Case {
    const char* name;
    // The two campaigns of influence 5 are merely scheduled for month 7, yet they already block
    // the plan: one names land 0 as its source, the other aims at land 2.
    int32_t influence, from, target, month, flag;
  };
  for (const Case& c : {Case{"0 already runs a campaign", 0, 1, 2, 0, 1},
                        Case{"0 is marked as attacking", 5, 0, 9, 7, 0},
                        Case{"every neighbour is under attack", 5, 9, 2, 7, 0}}) {
    Front(0, -1, -1, 0, 0);
    Front(5, -1, -1, 0, 0);
    // Influence 5 is given a leader so that its record counts as used.
    Influence(5)->leader = 550;
    Front(c.influence, c.from, c.target, c.month, c.flag);
    SetRandomSeed(5);
    EXPECT_FALSE(PlanInfluenceCampaign(0, 100)) << c.name;
    EXPECT_EQ(GetRandomSeed(), 5u) << c.name;
  }
  // A roll at or above the chance plans nothing.
  Front(5, -1, -1, 0, 0);
  // No roll lies below 0, so this fails at the roll although lands and troops would allow a
  // campaign.
  EXPECT_FALSE(PlanInfluenceCampaign(0, 0));
  EXPECT_FALSE(PlanInfluenceCampaign(40, 100));
}

TEST_F(Campaigns, TwoInfluencesDoNotAimAtTheSameLand) {
  // Influence 2 (ruler 300 on land 4) is 1's other neighbour: after 0 aims
  // at land 2, 2 finds land 3 of influence 1 attacked and plans nothing.
  Influence(2)->leader = 300;
  // Enough troops for its single land, so the refusal below cannot come from the troop test.
  Influence(2)->resources.counter1 = 5000;
  Join({300, 2, 1, 4, 1});
  SetLandHolder(4, 300);
  ASSERT_TRUE(PlanInfluenceCampaign(0, 100));
  // Land 3 is not itself the target; the campaign on land 2 is enough to keep others off influence
  // 1. Land 5, the other neighbour of land 4, has no holder.
  EXPECT_FALSE(PlanInfluenceCampaign(2, 100));
  EXPECT_EQ(Campaign(2).counts[1], 0);
}

TEST_F(Campaigns, ThePlanningPassFillsTheTablesAndPlansWithTheSharedChance) {
  CreateWeaponIndex();
  WeaponIndexBlock* index = GetWeaponIndex();
  ASSERT_NE(index, nullptr);
  // Two holders with row 135 = 10: 10 x 24 / 2 = 120, capped at 50; the
  // passes are repeated until a roll succeeds.
  bool planned = false;
  for (uint32_t seed = 1; seed < 20 && !planned; ++seed) {
    Front(0, -1, -1, 0, 0);
    Front(1, -1, -1, 0, 0);
    SetRandomSeed(seed);
    // One pass serves both influences with the same chance, so either of them may be the one that
    // gets a campaign.
    planned = PlanCampaigns();
  }
  ASSERT_TRUE(planned);
  EXPECT_TRUE(Campaign(0).counts[1] == 1 || Campaign(1).counts[1] == 1);
  // Four officers of need 100 on two lands: 400 / 2 / 10 = 20. The test sets neither table, so
  // both values must come from the pass itself.
  EXPECT_EQ(index->influencePower[0], 400 / 2 / 10);
  EXPECT_EQ(index->influenceAffinity[0][0], 120);
  DestroyWeaponIndex();
}

// ------------------------------------------------------------ a due campaign

TEST_F(Campaigns, ADueCampaignStartsWithAFreshArmy) {
  // Influence 1 scheduled an attack from land 2 on land 1 for month 3.
  Front(1, 2, 1, 3, 0);
  realm_world::OfficerAt(200)->live.counters.counter1 = 50000;
  realm_world::OfficerAt(201)->live.counters.counter1 = 3000;
  // A negative count is not raised to 0: it lowers the total to 10,000 + 3,000 - 500 = 12,500.
  realm_world::OfficerAt(202)->live.counters.counter1 = -500;
  Campaign(1).officers[3] = 103;  // a stale army entry
  // The army is the first eight entries; writing it anew must stop before this one.
  Campaign(1).officers[8] = 77;   // the word after the army
  CampaignPhaseContext context;
  ASSERT_TRUE(StartDueCampaign(&context));
  EXPECT_EQ(context.influence, 1);
  EXPECT_EQ(context.targetLand, 1);
  const InfluenceState& campaign = Campaign(1);
  // Starting turns the month into 0 and the flag into 1, and this same change keeps the campaign
  // from starting twice.
  EXPECT_EQ(campaign.counts[0], 0);
  EXPECT_EQ(campaign.counts[1], 1);
  EXPECT_EQ(campaign.stateOfficer, 200);
  EXPECT_EQ(campaign.officers[0], 202) << "level 6 before level 2";
  EXPECT_EQ(campaign.officers[1], 201);
  EXPECT_EQ(campaign.officers[2], -1);
  EXPECT_EQ(campaign.officers[3], -1) << "the army is written anew";
  EXPECT_EQ(campaign.officers[8], 77);
  EXPECT_EQ(campaign.value, static_cast<uint32_t>(kCampaignOfficerTroopsMax + 3000 - 500))
      << "an officer brings at most 10,000";
  EXPECT_FALSE(StartDueCampaign(&context)) << "now active, no longer due";
}

TEST_F(Campaigns, ACampaignThatIsNotDueOrHasLostItsGroundWaits) {
  struct Case {
    const char* name;
    int32_t from, target, month;
  };
  for (const Case& c : {Case{"month to come", 2, 1, 4}, Case{"active already", 2, 1, 0},
                        Case{"source land lost", 1, 0, 3}, Case{"no target land", 2, -1, 3},
                        Case{"no source land", -1, 1, 3}}) {
    Front(1, c.from, c.target, c.month, 0);
    // The month 0 case is stored with flag 0 as well, so the month alone already holds it back. In
    // the source land case, land 1 belongs to influence 0.
    EXPECT_FALSE(StartDueCampaign(nullptr)) << c.name;
    // A refused campaign keeps its month and can be tried again on a later call.
    EXPECT_EQ(Campaign(1).counts[0], c.month) << c.name;
  }
  // Land 1 is already the source of 0's active campaign.
  Front(1, 2, 1, 3, 0);
  Front(0, 1, 23, 0, 1);
  EXPECT_FALSE(StartDueCampaign(nullptr));
  Front(0, 0, 1, 0, 1);  // and as a target
  EXPECT_FALSE(StartDueCampaign(nullptr));
  Front(0, 0, 1, 0, 0);  // only scheduled: no hold
  // The context is optional: the campaign starts even with nowhere to report its influence and
  // target.
  EXPECT_TRUE(StartDueCampaign(nullptr));
}

}  // namespace realm_campaigns_test
