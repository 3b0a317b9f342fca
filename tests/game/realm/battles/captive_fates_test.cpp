// The captive fates: how the side tables are filled (free and fallen
// officers in slot order, then the captives in rank order), the player's
// own decisions, the capturing ruler's decisions with their draws, the
// captive's answer to the player's offer and the side names of the
// announcements. The realm is AftermathWorld's; the player (when one is
// set) attacks with A on side 0.

#include "game/realm/battles/captive_fates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/shared_random.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battles/realm_battle_context.h"
#include "tests/game/realm/battles/aftermath_world.h"

namespace aftermath_test {
namespace {

int32_t& Affinity() {
  static int32_t affinity = 0;
  return affinity;
}

class CaptiveTest : public AftermathWorld {
 protected:
  void SetUp() override {
    AftermathWorld::SetUp();
    Affinity() = 0;
    realm_->officerAffinity = [](int32_t, int32_t) { return Affinity(); };
    realm_world::SetVirtueBands();
  }
  // A attacks D's land 7 under its ruler, D defends under its ruler.
  void Fight(int32_t type = 0, int32_t winner = 0) {
    Slot(0, 0, 10, true);
    Slot(1, 0, 20, true);
    Battle(type, winner, 7);
    BuildRealmBattleContext();
  }
};

TEST_F(CaptiveTest, FreeAndFallenOfficersComeFirstThenTheCaptivesInRankOrder) {
  Affinity() = 100;  // every captive recruited
  Officer(900, kD, 6, 7, 20);
  Officer(30, kD, 6, 7, 20);
  Slot(1, 1, 900, false, kSlotFateCapturedBit);
  Slot(1, 2, 23, false, kSlotFateFellBit);
  Slot(1, 4, 21, false, kSlotFateCapturedBit);
  Slot(1, 5, 30, false, kSlotFateCapturedBit);
  Slot(1, 6, 22, false, kSlotFateCapturedBit | kSlotFateFellBit);
  Fight();
  DecideCaptiveFates();
  EXPECT_EQ(GetSideEntryOfficer(1, 0), 20);
  EXPECT_EQ(GetSideEntryStatus(1, 0), kBattleStatusFree);
  EXPECT_EQ(GetSideEntryOfficer(1, 1), 23);
  EXPECT_EQ(GetSideEntryStatus(1, 1), kBattleStatusFell);
  // The empty slot 3 keeps its place; a fallen captive fell.
  EXPECT_EQ(GetSideEntryOfficer(1, 2), -1);
  EXPECT_EQ(GetSideEntryStatus(1, 2), kBattleStatusNone);
  EXPECT_EQ(GetSideEntryOfficer(1, 3), 22);
  EXPECT_EQ(GetSideEntryStatus(1, 3), kBattleStatusFell);
  for (int32_t entry = 4; entry < 17; ++entry) {
    EXPECT_EQ(GetSideEntryOfficer(1, entry), -1) << entry;
    EXPECT_EQ(GetSideEntryStatus(1, entry), kBattleStatusNone) << entry;
  }
  const int32_t order[3] = {21, 30, 900};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(GetSideEntryOfficer(1, 17 + i), order[i]);
    EXPECT_EQ(GetSideEntryStatus(1, 17 + i), kBattleStatusRecruited);
  }
  EXPECT_EQ(GetSideEntryOfficer(0, 0), 10);
}

TEST_F(CaptiveTest, ThePlayerCommanderDecidesTheEnemyCaptivesHimself) {
  SetPlayerOfficer(10);
  Slot(1, 1, 22, false, kSlotFateCapturedBit);
  Slot(1, 2, 23, false, kSlotFateCapturedBit);
  Slot(0, 1, 11, false, kSlotFateCapturedBit);
  SetBattleFate(22, kBattleFateExecuted);
  Affinity() = 100;
  Fight();
  DecideCaptiveFates();
  // 22 before 23 (equal rank, slot order kept); 23 has no decision.
  EXPECT_EQ(GetSideEntryOfficer(1, 19), 23);
  EXPECT_EQ(GetSideEntryStatus(1, 19), kBattleStatusNone);
  EXPECT_EQ(GetSideEntryOfficer(1, 18), 22);
  EXPECT_EQ(GetSideEntryStatus(1, 18), kBattleStatusExecuted);
  EXPECT_EQ(GetBattleFate(22), kBattleFateNone);
  // The player's own captured officer is D's ruler's to decide.
  EXPECT_EQ(GetSideEntryOfficer(0, 19), 11);
  EXPECT_EQ(GetSideEntryStatus(0, 19), kBattleStatusRecruited);
}

TEST_F(CaptiveTest, TheCapturingRulerDecidesByAffinityVirtueAndPurse) {
  // A's officer 11 is captured; D's ruler 20 decides. Virtue 300 is band
  // 4: against affinity -100 the execution chance is 80.
  struct Case {
    const char* name;
    int32_t affinity;
    bool execution;
    std::vector<std::pair<uint32_t, bool>> draws;
    int32_t type;
    int32_t winner;
    bool fullInfluence;
    bool noRuler;
    int32_t status;
    int32_t virtue;
  };
  const Case cases[] = {
      {"recruited", 100, true, {{100, true}}, 0, 1, false, false, kBattleStatusRecruited, 300},
      {"executed", -100, true, {{0, false}, {80, true}}, 0, 1, false, false, kBattleStatusExecuted, 280},
      {"spared by the draw", -100, true, {{0, false}, {80, false}}, 0, 1, false, false, kBattleStatusReleased, 300},
      {"never executed without the setting", -100, false, {{0, false}}, 0, 1, false, false, kBattleStatusReleased,
       300},
      {"a full influence draws no recruit", 100, true, {{0, false}}, 0, 1, true, false, kBattleStatusReleased, 300},
      {"type 6 not taken releases a recruit", 100, true, {{100, true}}, 6, 1, false, false, kBattleStatusReleased,
       300},
      // Without a ruler: affinity 100, band 2, no purse: the recruit draw
      // succeeds, the purse test fails, the execution chance is 0.
      {"no ruler", -100, true, {{100, true}, {0, false}}, 0, 1, false, true, kBattleStatusReleased, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    Rec(20)->live.score = 300;
    GetRealmCalendarBlock()->flagWord = c.execution ? 1 : 0;
    Affinity() = c.affinity;
    if (c.fullInfluence) {
      for (int32_t i = 0; i < 56; ++i) Officer(300 + i, kD, 6, 5, 20);
    }
    if (c.noRuler) Influence(kD)->leader = 2500;
    Slot(0, 1, 11, false, kSlotFateCapturedBit);
    Fight(c.type, c.winner);
    const uint32_t seed = SeedFor(c.draws);
    SetRandomSeed(seed);
    DecideCaptiveFates();
    EXPECT_EQ(DrawsSince(seed), static_cast<int32_t>(c.draws.size()));
    EXPECT_EQ(GetSideEntryOfficer(0, 19), 11);
    EXPECT_EQ(GetSideEntryStatus(0, 19), c.status);
    EXPECT_EQ(Rec(20)->live.score, c.virtue);
  }
}

TEST_F(CaptiveTest, RecruitsOfOnePassCountTowardsTheSixtyOfficers) {
  // D has 4 officers in play; 55 more make 59: the first captive fills
  // the 60th place, the second is not drawn for.
  for (int32_t i = 0; i < 55; ++i) Officer(300 + i, kD, 6, 5, 20);
  Affinity() = 100;
  GetRealmCalendarBlock()->flagWord = 0;
  Slot(0, 1, 11, false, kSlotFateCapturedBit);
  Slot(0, 2, 12, false, kSlotFateCapturedBit);
  Fight(0, 1);
  const uint32_t seed = 5;
  SetRandomSeed(seed);
  DecideCaptiveFates();
  EXPECT_EQ(DrawsSince(seed), 1);
  EXPECT_EQ(GetSideEntryStatus(0, 18), kBattleStatusRecruited);
  EXPECT_EQ(GetSideEntryStatus(0, 19), kBattleStatusReleased);
}

TEST_F(CaptiveTest, ACaptiveTakesTheOfferByBandsOrByFriendship) {
  struct Case {
    const char* name;
    int32_t officer;
    int32_t ownBand;
    int32_t leaderBand;
    int32_t leader;
    int32_t friendship;
    int32_t draws;  // -1: the draw fails, 1: it succeeds, 0: none made
    bool accepts;
  };
  const Case cases[] = {
      {"low against high", 22, 0, 4, 20, 0, 0, true},
      {"high against low", 22, 3, 1, 20, 0, 0, true},
      {"same side: friendship 5 gives 75", 22, 1, 0, 20, 5, 1, true},
      {"same side: the draw fails", 22, 1, 0, 20, 5, -1, false},
      {"a leader without a person", 22, 0, 4, 2500, 5, 1, true},
      {"middle band draws", 22, 2, 4, 20, 5, -1, false},
      {"not an officer", 2103, 0, 4, 20, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    if (c.officer <= kLastOfficer) {
      Rec(c.officer)->live.byte25 = static_cast<int8_t>(c.ownBand);
      Rec(c.officer)->live.link = static_cast<int16_t>(c.leader);
      Rec(c.officer)->live.rank = static_cast<uint8_t>(c.friendship);
    }
    Rec(20)->live.byte25 = static_cast<int8_t>(c.leaderBand);
    const uint32_t seed = c.draws == 0 ? 7 : SeedFor({{75, c.draws > 0}});
    SetRandomSeed(seed);
    EXPECT_EQ(CaptiveAcceptsOffer(c.officer), c.accepts);
    EXPECT_EQ(DrawsSince(seed), c.draws == 0 ? 0 : 1);
  }
}

TEST_F(CaptiveTest, TheSideNamesAreTheAttackersAndTheDefenders) {
  Fight();
  EXPECT_EQ(std::string(GetSideInfluenceTitle(0)), FormatInfluenceName(kA));
  EXPECT_EQ(std::string(GetSideInfluenceTitle(1)), FormatInfluenceName(kD));
  EXPECT_EQ(std::string(GetSideRulerName(0)), GetOfficerNameAlt(10));
  EXPECT_EQ(std::string(GetSideRulerName(1)), GetOfficerNameAlt(20));
  EXPECT_STREQ(GetSideInfluenceTitle(2), "");
  EXPECT_STREQ(GetSideRulerName(-1), "");
  GetRealmBattleContext()->defenderInfluence = 40;
  GetRealmBattleContext()->defenderRuler = -1;
  EXPECT_STREQ(GetSideInfluenceTitle(1), "");
  EXPECT_STREQ(GetSideRulerName(1), "");
}

TEST_F(CaptiveTest, TheExecutionSettingIsBitZeroOfTheCalendarFlags) {
  GetRealmCalendarBlock()->flagWord = 2;
  EXPECT_FALSE(IsExecutionAllowed());
  GetRealmCalendarBlock()->flagWord = 3;
  EXPECT_TRUE(IsExecutionAllowed());
}

}  // namespace
}  // namespace aftermath_test
