// The computer-run battles over a small realm whose game parameter and
// text files are read from a generated archive: the siege of one step
// (gain by target kind, the shield, the final contest, the losses), the
// conquests (a land, a residence, a capital with its lords and officers,
// the player's own capital, an attacker over its officer limit), the
// sweep's steps and messages, the chronicle and the text formatter.
//
// The realm: influence 1 (A) is ruled by officer 10 from land 0, which he
// holds; influence 2 (D) by officer 20 from land 5, holding lands 5 and 7;
// D's lord 21 lives in and holds land 6; officer 22 of D stands in land 7
// and officer 23, who follows lord 21, in land 6. A has 100,000 troops, D
// 50,000; A's campaign leader is officer 10 with base battle stat 100.

#include "game/realm/battles/npc_btl_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/master_archive_writer.h"

namespace npc_btl_test {

constexpr int32_t kA = 1;
constexpr int32_t kD = 2;

// The message rows name their arguments; every other row reads "S" + its
// number, main rows "M" + theirs.
Bytes TextFile() {
  return realm_world::RealmTextFile({{2282, "land %s to %s"}, {2283, "%s took %s %s"}, {2292, "%s fell"}});
}

// How many steps of the shared generator lie between `seed` and now.
int32_t DrawsSince(uint32_t seed) {
  for (int32_t n = 0; n < 100000; ++n) {
    if (seed == GetRandomSeed()) return n;
    seed = seed * 1103515245u + 12345u;
  }
  return -1;
}

// The first seed from 1 up whose next draw mod 10 is below 5 (or not).
uint32_t SeedWhoseDrawOfTen(bool below) {
  for (uint32_t seed = 1;; ++seed) {
    const uint32_t next = seed * 1103515245u + 12345u;
    if (((next >> 16) % 10 < 5) == below) return seed;
  }
}

class NpcBattleWorld : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    const std::pair<uint32_t, int32_t> parameters[] = {
        {153, 100000},  // the siege completes at 100
        {154, 50000},   {155, 200000}, {156, 100000},  // gain divisors: capital, residence, land
        {20, 10000},                                   // attacker loses 10%
        {22, 2000},     {24, 500},     {23, 1000},     // defender's loss factors
        {42, -10000},                                  // goodwill falls by 10
        {194, 50000},                                  // a shield halves the power
        {171, 10000},
        {179, 255000},  {180, 254000}, {181, 253000},  // stats unscaled
    };
    for (const auto& [i, value] : parameters) master.SetParameter(kParameterFileAId, i, value);
    for (const auto& [i, value] : overrides_) master.SetParameter(kParameterFileAId, i, value);
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, TextFile()));
    BuildWorld();
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    ReleaseFixedTables47And49();
    UnloadTextTables();
    ReleaseGameState();
  }
  // A fresh realm for the next case of a table.
  void Rebuild() {
    ReleaseGameState();
    ASSERT_TRUE(InitGameState());
    BuildWorld();
  }
  void BuildWorld() {
    for (int32_t i = 0; i < kOfficerCount; ++i) {
      SetRootOfficerCharacter(i, -1);
      SetRootOfficerPerson(i, -1);
    }
    ClearLordTable();
    GetRealmCalendarBlock()->monthCount = 7;
    Rule(kA, 10, 0);
    Rule(kD, 20, 5);
    Hold(7, 20);
    Officer(21, kD, 4, 6, 20);
    Hold(6, 21);
    GetLordTableEntry(0)->officer = 21;
    Officer(22, kD, 6, 7, 20);
    Officer(23, kD, 6, 6, 21);
    Troops(kA, 100000);
    Troops(kD, 50000);
    GetRealmOfficer(10)->master.wordB = 100;
    GetRealmOfficer(10)->live.counters.counter1 = 40000;
    process.SetUp();
  }

  static InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }
  static OfficerRecord* Rec(int32_t officer) { return GetRealmOfficer(officer); }
  static void Officer(int32_t officer, int32_t influence, int8_t position, int32_t land, int32_t link) {
    realm_world::Serve(officer, influence);
    Rec(officer)->live.officerClass = position;
    Rec(officer)->live.extra = static_cast<int8_t>(land);
    Rec(officer)->live.link = static_cast<int16_t>(link);
  }
  static void Rule(int32_t influence, int32_t officer, int32_t land) {
    Officer(officer, influence, 1, land, -1);
    Influence(influence)->leader = static_cast<int16_t>(officer);
    Hold(land, officer);
  }
  static void Hold(int32_t land, int32_t officer) { GetLandRecord(land)->rulingOfficer = static_cast<int16_t>(officer); }
  static void Troops(int32_t influence, int32_t troops) { Influence(influence)->resources.counter1 = troops; }
  static uint8_t& Progress(int32_t land) { return GetLandRecord(land)->bytes[0]; }
  static InfluenceState* Campaign(int32_t influence, int32_t leader, int32_t target, uint32_t troops) {
    InfluenceState* campaign = &Influence(influence)->state;
    InitInfluenceState(campaign);
    campaign->counts[1] = 1;
    campaign->stateOfficer = static_cast<int16_t>(leader);
    campaign->value = troops;
    campaign->landBytes[kCampaignSourceLand] = 0;
    campaign->landBytes[kCampaignTargetLand] = static_cast<int8_t>(target);
    return campaign;
  }
  static void MakePlayer(int32_t officer) { SetPlayerOfficer(officer); }
  void ShowMessagesOnScreen() { GetGameSystem()->currentFrame.store(&screen); }

  // Parameters a derived fixture changes before the archive is written.
  std::vector<std::pair<uint32_t, int32_t>> overrides_;
  IdleFrame screen;
  CNpcBtlProcess process;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// ------------------------------------------------------------- one siege step

TEST_F(NpcBattleWorld, ASiegeStepGainsByItsTargetAndCostsBothSides) {
  // Power 10 (40,000 troops, stat 100) against a defender without
  // strength: gain 10 / (divisor / 100); the attacker loses 10% of 100,000,
  // the defender power x 50,000 x its factor.
  struct Case {
    const char* name;
    int32_t target;
    int32_t progress;
    bool shielded;
    int32_t playerOfficer;  // -1: no player
    bool finalContest;      // every other land held by A
    bool completed;
    int32_t progressAfter;
    bool shieldAfter;
    int32_t troopsA;
    int32_t troopsD;
  };
  const Case cases[] = {
      {"capital", 5, 0, false, -1, false, false, 20, false, 90000, 40000},
      {"residence", 6, 0, false, -1, false, false, 5, false, 90000, 47500},
      {"other land", 7, 0, false, -1, false, false, 10, false, 90000, 45000},
      {"gain stops at the threshold", 7, 95, false, -1, false, true, 100, false, 90000, 45000},
      {"shield absorbs the completion", 7, 95, true, -1, false, false, 99, false, 90000, 47500},
      {"shield halves the gain", 7, 0, true, -1, false, false, 5, true, 90000, 47500},
      {"player defends: no loss", 5, 0, false, 22, false, false, 20, false, 90000, 50000},
      {"final contest holds the capital", 5, 40, false, 22, true, false, 40, false, 100000, 50000},
      {"final contest: a residence still falls", 6, 0, false, 22, true, false, 5, false, 90000, 50000},
      {"final contest: without a player", 5, 0, false, -1, true, false, 20, false, 90000, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    if (c.playerOfficer >= 0) MakePlayer(c.playerOfficer);
    if (c.finalContest) {
      for (int32_t land = 1; land < kLandCount; ++land) {
        if (land < 5 || land > 7) Hold(land, 10);
      }
    }
    Progress(c.target) = static_cast<uint8_t>(c.progress);
    if (c.shielded) GetLandRecord(c.target)->stateBytes[1] = kSiegeShieldSpecialty;
    InfluenceState* campaign = Campaign(kA, 10, c.target, 40000);
    const uint32_t seed = GetRandomSeed();
    EXPECT_EQ(AdvanceNpcSiege(&process, campaign, false), c.completed);
    EXPECT_EQ(Progress(c.target), c.progressAfter);
    EXPECT_EQ(LandHasSpecialtyKind7(c.target), c.shieldAfter);
    EXPECT_EQ(Influence(kA)->resources.counter1, c.troopsA);
    EXPECT_EQ(Influence(kD)->resources.counter1, c.troopsD);
    EXPECT_EQ(DrawsSince(seed), 0);
    EXPECT_EQ(process.ctrlState, kNpcBtlIdle) << "no message for a computer defender";
  }
}

TEST_F(NpcBattleWorld, TheCampaignEstimateOfAnInfluenceIsItsNextSiegeStep) {
  // A aims at D's capital 5 with power 10: gain 20, A loses 10,000, D
  // 10,000; nothing is written to the realm.
  Campaign(kA, 10, 5, 40000);
  int32_t attackerLoss = -1;
  int32_t defenderLoss = -1;
  EXPECT_EQ(EstimateCampaignDamage(kA, &attackerLoss, &defenderLoss), 20);
  EXPECT_EQ(attackerLoss, 10000);
  EXPECT_EQ(defenderLoss, 10000);
  EXPECT_EQ(EstimateCampaignDamage(kA, nullptr, nullptr), 20);
  EXPECT_EQ(Influence(kA)->resources.counter1, 100000);
  EXPECT_EQ(Progress(5), 0);
  // No front to estimate: an id outside 0..39 or an influence without a
  // ruler gives 0 and clears both losses.
  for (const int32_t bad : {-1, 40, 255, 5}) {
    SCOPED_TRACE(bad);
    attackerLoss = 77;
    defenderLoss = 77;
    EXPECT_EQ(EstimateCampaignDamage(bad, &attackerLoss, &defenderLoss), 0);
    EXPECT_EQ(attackerLoss, 0);
    EXPECT_EQ(defenderLoss, 0);
  }
}

TEST_F(NpcBattleWorld, TheProjectedLevelOfALandIsOnlyShownToItsDefender) {
  struct Case {
    const char* name;
    int32_t player;  // -1: none
    int32_t land;
    bool vagabondRuler;
    int32_t expected;
  };
  const Case cases[] = {
      {"the player's influence defends the target", 22, 5, false, 30 + 20},
      {"a land of his influence nobody aims at", 22, 7, false, -1},
      {"the attacker's own land", 22, 0, false, -1},
      {"the attacker's side", 10, 5, false, -1},
      {"a vagabond band defends", 22, 5, true, -1},
      {"no player", -1, 5, false, -1},
      {"a land outside 0..23", 22, 24, false, -1},
      {"no land", 22, -1, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    if (c.player >= 0) MakePlayer(c.player);
    if (c.vagabondRuler) Rec(20)->live.officerClass = 7;
    Progress(5) = 30;
    Campaign(kA, 10, 5, 40000);
    EXPECT_EQ(ProjectedLandLevel(c.land), c.expected);
  }
}

TEST_F(NpcBattleWorld, AStrongDefenderSlowsTheSiegeAndCostsTheAttackerMore) {
  // Nine officers of D with power 10,000 each: the eight strongest count,
  // at most D's troops; B = strength / 6,000.
  for (int32_t officer = 50; officer < 59; ++officer) {
    Officer(officer, kD, 6, 5, 20);
    Rec(officer)->live.statW4 = 1000;
  }
  struct Case {
    int32_t troopsD;
    int32_t progressAfter;
    int32_t troopsAAfter;
    int32_t troopsDAfter;
  };
  // B = 80,000 / 6,000: no gain, the attacker's loss capped at his troops;
  // B = 30,000 / 6,000 = 5: gain 2, loss 50,000.
  const Case cases[] = {{100000, 0, 0, 90000}, {30000, 2, 50000, 27000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.troopsD);
    Troops(kA, 100000);
    Troops(kD, c.troopsD);
    Progress(7) = 0;
    EXPECT_FALSE(AdvanceNpcSiege(&process, Campaign(kA, 10, 7, 40000), false));
    EXPECT_EQ(Progress(7), c.progressAfter);
    EXPECT_EQ(Influence(kA)->resources.counter1, c.troopsAAfter);
    EXPECT_EQ(Influence(kD)->resources.counter1, c.troopsDAfter);
  }
}

TEST_F(NpcBattleWorld, TheLeadersBaseBattleStatNotHisBattleStatDrivesTheSiege) {
  // Base stat 300: power 40,000 / 4,000 x (300 / 200 + 0.5) = 20 against
  // land 7's divisor 1. The battle stat the levels grow (here 1,000) and
  // the officers' power come from does not enter the leader's factor.
  Rec(10)->master.wordB = 300;
  Rec(10)->live.statW4 = 1000;
  EXPECT_FALSE(AdvanceNpcSiege(&process, Campaign(kA, 10, 7, 40000), false));
  EXPECT_EQ(Progress(7), 20);
  EXPECT_EQ(Influence(kD)->resources.counter1, 40000) << "the defender's loss grows with the power";
}

TEST_F(NpcBattleWorld, ThePlayersOwnCampaignIsNotHeldBackByTheFinalContest) {
  Officer(11, kA, 6, 0, 10);
  MakePlayer(11);
  for (int32_t land = 1; land < kLandCount; ++land) {
    if (land < 5 || land > 7) Hold(land, 10);
  }
  EXPECT_FALSE(AdvanceNpcSiege(&process, Campaign(kA, 10, 5, 40000), true));
  EXPECT_EQ(Progress(5), 20);
  EXPECT_EQ(Influence(kD)->resources.counter1, 40000);
}

TEST_F(NpcBattleWorld, TheShieldOfThePlayersLandIsReportedAndTheNextGainCompletes) {
  ShowMessagesOnScreen();
  MakePlayer(22);
  Progress(7) = 95;
  GetLandRecord(7)->stateBytes[0] = kSiegeShieldSpecialty;
  InfluenceState* campaign = Campaign(kA, 10, 7, 40000);
  EXPECT_FALSE(AdvanceNpcSiege(&process, campaign, false));
  EXPECT_EQ(process.ctrlState, kNpcBtlMessage);
  EXPECT_STREQ(process.LastMessage(), "S2316");
  EXPECT_EQ(screen.CurrentMessageWindow().text, process.LastMessage());
  EXPECT_EQ(process.landMap.view.glowLands, 1u << 7);
  FinishCurFrameMessage();
  EXPECT_EQ(process.ctrlState, kNpcBtlMessageClosed);
  EXPECT_TRUE(AdvanceNpcSiege(&process, campaign, false));
  EXPECT_EQ(Progress(7), 100);
}

// A threshold past the byte, and a land divisor of 0.
class NpcBattleOddParameters : public NpcBattleWorld {
 protected:
  NpcBattleOddParameters() { overrides_ = {{153, 300000}, {156, 0}}; }
};

TEST_F(NpcBattleOddParameters, AZeroDivisorGainsTheLargestStepAndTheByteNeverWraps) {
  // The gain against land 7 divides by 0: the step is as large as a step
  // can be, the full count reaches the threshold and the byte holds 255
  // instead of wrapping round to a small value.
  Progress(7) = 10;
  EXPECT_TRUE(AdvanceNpcSiege(&process, Campaign(kA, 10, 7, 40000), false));
  EXPECT_EQ(Progress(7), 255);
  // Against the capital (divisor 50) the gain is 20: 255 + 20 stays below
  // 300 and the byte stays at its largest value.
  Progress(5) = 250;
  EXPECT_FALSE(AdvanceNpcSiege(&process, Campaign(kA, 10, 5, 40000), false));
  EXPECT_EQ(Progress(5), 255);
}

// ----------------------------------------------------------------- conquests

TEST_F(NpcBattleWorld, ALandTakenBetweenComputerInfluencesBringsItsOfficersOver) {
  ShowMessagesOnScreen();
  Officer(30, 3, 1, 9, -1);
  Influence(3)->leader = 30;
  InfluenceState* fromLand = Campaign(3, 30, 2, 0);
  fromLand->landBytes[kCampaignSourceLand] = 7;
  Officer(40, 4, 1, 10, -1);
  Influence(4)->leader = 40;
  Campaign(4, 40, 0, 0);
  Progress(7) = 100;
  const uint32_t seed = GetRandomSeed();
  NpcBattleResolve(&process, Campaign(kA, 10, 7, 40000), kA);

  EXPECT_EQ(GetLandHolder(7), 10);
  EXPECT_EQ(Progress(7), 0);
  EXPECT_EQ(GetLandHolder(5), 20);
  // Officer 22 stood in land 7: he serves A now, from A's capital.
  EXPECT_EQ(GetOfficerInfluence(22), kA);
  EXPECT_EQ(GetOfficerPosition(22), 6);
  EXPECT_EQ(GetOfficerLand(22), 0);
  EXPECT_EQ(GetOfficerLinkedOfficer(22), 10);
  EXPECT_EQ(GetOfficerInfluence(20), kD);
  EXPECT_EQ(GetInfluenceGoodwill(kA, kD), -10);
  EXPECT_EQ(GetInfluenceGoodwill(kD, kA), -10);
  // Campaigns from or to the land are over; others stand.
  EXPECT_EQ(Influence(kA)->state.counts[1], 0);
  EXPECT_EQ(Influence(kA)->state.stateOfficer, -1);
  EXPECT_EQ(Influence(3)->state.counts[1], 0);
  EXPECT_EQ(Influence(4)->state.counts[1], 1);
  EXPECT_EQ(DrawsSince(seed), 0);

  const std::string expected = std::string("land M22693 to ") + FormatInfluenceName(kA);
  EXPECT_EQ(process.LastMessage(), expected);
  EXPECT_EQ(screen.CurrentMessageWindow().text, process.LastMessage());
  const CLandMap& map = process.landMap;
  EXPECT_EQ(map.view.glowLands, 1u << 7);
  EXPECT_EQ(map.highlightMode, 1) << "the highlight stays on the conquest";
  EXPECT_EQ(map.view.selectableLands, kLandMapAllLands) << "every land in its holder's colour";
  EXPECT_EQ(map.largeMap, 1);
  EXPECT_EQ(map.markAdjacentToPlayer, 0);
  EXPECT_EQ(map.view.showLandIcons, 0);
  EXPECT_EQ(map.view.showArrows, 0);
  FinishCurFrameMessage();
  EXPECT_EQ(process.ctrlState, kNpcBtlMessageClosed);
}

TEST_F(NpcBattleWorld, ALandNobodyHeldBringsNoWanderersToTheAttacker) {
  // The player serves elsewhere; officer 60 wanders in unheld land 9.
  Officer(11, 3, 1, 12, -1);
  Influence(3)->leader = 11;
  MakePlayer(11);
  Officer(60, -1, 9, 9, -1);
  NpcBattleResolve(&process, Campaign(kA, 10, 9, 40000), kA);
  EXPECT_EQ(GetLandHolder(9), 10);
  EXPECT_EQ(GetOfficerInfluence(60), -1);
  EXPECT_EQ(GetOfficerPosition(60), 9);
}

TEST_F(NpcBattleWorld, ThePlayersHolderFallsBackToHisRulerWhenHisResidenceIsTaken) {
  MakePlayer(22);
  Officer(24, kD, 6, 6, 21);
  NpcBattleResolve(&process, Campaign(kA, 10, 6, 40000), kA);
  EXPECT_EQ(GetLandHolder(6), 10);
  // The lord fell back to his ruler's land with the post of a fallen
  // holder; his followers follow the ruler, in the ruler's land.
  EXPECT_EQ(GetOfficerInfluence(21), kD);
  EXPECT_EQ(GetOfficerPosition(21), 5);
  EXPECT_EQ(GetOfficerLand(21), 5);
  EXPECT_EQ(GetOfficerLinkedOfficer(21), 20);
  for (const int32_t follower : {23, 24}) {
    EXPECT_EQ(GetOfficerInfluence(follower), kD);
    EXPECT_EQ(GetOfficerLinkedOfficer(follower), 20);
    EXPECT_EQ(GetOfficerLand(follower), 5);
  }
  EXPECT_EQ(GetLordTableEntry(0)->officer, -1);
  const std::string expected = FormatInfluenceName(kA) + std::string(" took S527 M533");
  EXPECT_EQ(process.LastMessage(), expected);
  EXPECT_EQ(process.ctrlState, kNpcBtlMessageClosed) << "no screen: the walk goes on";
}

TEST_F(NpcBattleWorld, AFallenComputerCapitalHandsItsLandsAndOfficersToTheAttacker) {
  ShowMessagesOnScreen();
  const std::string defenderName = FormatInfluenceName(kD);
  const uint32_t seed = GetRandomSeed();
  NpcBattleResolve(&process, Campaign(kA, 10, 5, 40000), kA);
  for (const int32_t land : {5, 6, 7}) EXPECT_EQ(GetLandHolder(land), 10) << land;
  for (const int32_t officer : {20, 21, 22}) {
    EXPECT_EQ(GetOfficerInfluence(officer), kA) << officer;
    EXPECT_EQ(GetOfficerLand(officer), 0) << officer;
  }
  // Officer 23 followed lord 21, who handed him on to the ruler as he left;
  // the ruler had gone to A's capital already, so 23 was no longer in a
  // conquered land and is released with the fallen influence.
  EXPECT_EQ(GetOfficerInfluence(23), -1);
  EXPECT_EQ(GetOfficerPosition(23), 9);
  EXPECT_EQ(DrawsSince(seed), 1);
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(kD)));

  EXPECT_EQ(process.LastMessage(), FormatInfluenceName(kA) + std::string(" took S524 M532"));
  EXPECT_EQ(process.landMap.view.glowLands, (1u << 5) | (1u << 6) | (1u << 7));
  FinishCurFrameMessage();
  EXPECT_EQ(process.ctrlState, kNpcBtlIdle) << "the walk waits for the second message";
  EXPECT_EQ(process.LastMessage(), defenderName + " fell");
  EXPECT_EQ(screen.CurrentMessageWindow().text, process.LastMessage());
  FinishCurFrameMessage();
  EXPECT_EQ(process.ctrlState, kNpcBtlMessageClosed);
}

TEST_F(NpcBattleWorld, ALordWithManyFollowersBreaksAwayHalfTheTime) {
  // Lord 21 holds one land and has five followers more than officer 23:
  // six > 1 + 3, so one draw decides.
  struct Case {
    bool breaks;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.breaks);
    Rebuild();
    for (int32_t officer = 30; officer < 35; ++officer) Officer(officer, kD, 6, 6, 21);
    const uint32_t seed = SeedWhoseDrawOfTen(c.breaks);
    SetRandomSeed(seed);
    NpcBattleResolve(&process, Campaign(kA, 10, 5, 40000), kA);
    if (c.breaks) {
      // Influence 0 was free: the lord rules it with his followers and
      // keeps his land.
      EXPECT_EQ(GetInfluenceRuler(0), 21);
      EXPECT_EQ(GetOfficerInfluence(21), 0);
      EXPECT_EQ(GetOfficerPosition(21), 1);
      EXPECT_EQ(GetOfficerLinkedOfficer(21), -1);
      for (int32_t officer : {23, 30, 34}) {
        EXPECT_EQ(GetOfficerInfluence(officer), 0) << officer;
        EXPECT_EQ(GetOfficerLinkedOfficer(officer), 21) << officer;
      }
      EXPECT_EQ(GetLandHolder(6), 21);
      EXPECT_EQ(GetLordTableEntry(0)->officer, -1);
      EXPECT_EQ(DrawsSince(seed), 1);
    } else {
      EXPECT_FALSE(IsOfficer(GetInfluenceRuler(0)));
      EXPECT_EQ(GetOfficerInfluence(21), kA);
      EXPECT_EQ(GetLandHolder(6), 10);
      // The draw, then the followers whom lord 21 handed on to the ruler
      // after the ruler had left: released with the fallen influence.
      EXPECT_EQ(DrawsSince(seed), 7);
    }
    EXPECT_EQ(GetLandHolder(5), 10);
  }
}

TEST_F(NpcBattleWorld, ThePlayersFallenCapitalReleasesEveryoneAndHeLeadsHisCircle) {
  struct Case {
    const char* name;
    bool circle;
  };
  for (const Case c : {Case{"with a circle", true}, Case{"alone", false}}) {
    SCOPED_TRACE(c.name);
    Rebuild();
    MakePlayer(22);
    if (c.circle) {
      Officer(24, kD, 6, 5, 20);
      SetSecondOfficer(GetRealmPlayerRecord(), 24);
    }
    const uint32_t seed = GetRandomSeed();
    NpcBattleResolve(&process, Campaign(kA, 10, 5, 40000), kA);
    for (const int32_t land : {5, 6, 7}) EXPECT_EQ(GetLandHolder(land), 10) << land;
    for (const int32_t officer : {20, 21, 23}) EXPECT_EQ(GetOfficerInfluence(officer), -1) << officer;
    // One draw for the land of each released officer.
    EXPECT_EQ(DrawsSince(seed), c.circle ? 5 : 4);
    if (c.circle) {
      EXPECT_EQ(GetInfluenceRuler(0), 22);
      EXPECT_EQ(GetOfficerInfluence(22), 0);
      EXPECT_EQ(GetOfficerPosition(22), 7);
      EXPECT_EQ(GetOfficerInfluence(24), 0);
      EXPECT_EQ(GetOfficerPosition(24), 8);
    } else {
      EXPECT_EQ(GetOfficerInfluence(22), -1);
      EXPECT_EQ(GetOfficerPosition(22), 9);
    }
    const PlayerBlock* block = &GetRealmPlayerRecord()->player;
    EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FIRST, 0), 7);
    EXPECT_STREQ(GetPlayerBlockText(block, PLAYER_BLOCK_LIST_B_NAME, 0), "M522");
    EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_OFFICER, 0), 10);
    EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FOURTH, 0), GetOfficerLand(22));
  }
}

TEST_F(NpcBattleWorld, AnAttackerOverSixtyOfficersReleasesItsLowestPostsFirst) {
  // A: the ruler and 55 officers of post 5; seven officers of D in land 7
  // come over with post 6, and three of them go again. Post decides; tier
  // and level only order the equals as the merges leave them.
  for (int32_t officer = 100; officer < 155; ++officer) Officer(officer, kA, 5, 0, 10);
  const int32_t movedIn[] = {22, 40, 41, 42, 43, 44, 45};
  for (const int32_t officer : movedIn) {
    if (officer != 22) Officer(officer, kD, 6, 7, 20);
  }
  const uint32_t seed = GetRandomSeed();
  NpcBattleResolve(&process, Campaign(kA, 10, 7, 40000), kA);
  EXPECT_EQ(CountInfluenceOfficersInPlay(kA), 60);
  int32_t released = 0;
  for (const int32_t officer : movedIn) released += GetOfficerPosition(officer) == 9 ? 1 : 0;
  EXPECT_EQ(released, 3);
  for (int32_t officer = 100; officer < 155; ++officer) EXPECT_EQ(GetOfficerInfluence(officer), kA) << officer;
  EXPECT_EQ(GetOfficerInfluence(10), kA);
  EXPECT_EQ(DrawsSince(seed), 3);
}

// ---------------------------------------------------------- the sweep's steps

TEST_F(NpcBattleWorld, TheSetUpLeavesTheProcessIdleWithTheMapAsItsOnlyChild) {
  process.influenceIndex = 7;
  process.ctrlState = kNpcBtlMessage;
  process.SetUp();
  EXPECT_TRUE(process.IsIdle());
  EXPECT_EQ(process.influenceIndex, 0);
  EXPECT_EQ(process.children[0], &process.landMap);
  EXPECT_EQ(process.childKind[0], kCtrlChildDominy);
  EXPECT_EQ(process.children[1], nullptr) << "set up twice, attached once";
  EXPECT_EQ(process.landMap.x, kNpcBtlMapX);
  EXPECT_EQ(process.landMap.y, kNpcBtlMapY);
  process.Update();
  EXPECT_TRUE(process.IsIdle()) << "idle does nothing";
}

TEST_F(NpcBattleWorld, ASweepWalksTheInfluencesAndWaitsForEachConquest) {
  ShowMessagesOnScreen();
  // A's campaign completes; influence 3's advances on land 6 after it.
  Progress(7) = 95;
  Campaign(kA, 10, 7, 0);
  Officer(30, 3, 1, 9, -1);
  Influence(3)->leader = 30;
  Troops(3, 100000);
  Rec(30)->master.wordB = 100;
  Rec(30)->live.counters.counter1 = 40000;
  Hold(9, 30);
  Campaign(3, 30, 6, 0);
  EXPECT_TRUE(process.IsIdle());
  StartNpcBattles(&process);
  EXPECT_FALSE(process.IsIdle());
  EXPECT_EQ(Influence(kA)->state.value, 40000u) << "troops refreshed from the leader's";

  const int32_t states[] = {kNpcBtlScanning, kNpcBtlSiegeCompleted, kNpcBtlMessage, kNpcBtlMessage};
  for (const int32_t state : states) {
    process.Update();
    EXPECT_EQ(process.ctrlState, state);
  }
  EXPECT_EQ(process.influenceIndex, kA);
  EXPECT_EQ(GetLandHolder(7), 10);
  EXPECT_EQ(Progress(6), 0) << "influence 3 waits for the message";
  FinishCurFrameMessage();
  process.Update();
  EXPECT_EQ(process.ctrlState, kNpcBtlScanning);
  EXPECT_EQ(process.influenceIndex, kA + 1);
  process.Update();
  EXPECT_EQ(process.ctrlState, kNpcBtlSwept);
  EXPECT_EQ(Progress(6), 5);
  process.Update();
  EXPECT_TRUE(process.IsIdle());
  EXPECT_EQ(process.messageCount, 1);
}

TEST_F(NpcBattleWorld, WithoutAScreenTheSweepFormatsBothMessagesAndEnds) {
  Progress(5) = 99;
  Campaign(kA, 10, 5, 0);
  // The name D goes by before it falls: its record keeps none after.
  const std::string defenderName = FormatInfluenceName(kD);
  StartNpcBattles(&process);
  int32_t steps = 0;
  while (!process.IsIdle() && steps < 10) {
    process.Update();
    ++steps;
  }
  EXPECT_TRUE(process.IsIdle());
  EXPECT_EQ(process.messageCount, 2);
  EXPECT_EQ(process.LastMessage(), defenderName + " fell");
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(kD)));
}

TEST_F(NpcBattleWorld, AConquestByTheLastInfluenceEndsTheSweep) {
  Officer(30, 39, 1, 9, -1);
  Influence(39)->leader = 30;
  Troops(39, 100000);
  Rec(30)->master.wordB = 100;
  Rec(30)->live.counters.counter1 = 40000;
  Progress(7) = 99;
  Campaign(39, 30, 7, 0);
  StartNpcBattles(&process);
  // Requested, the walk reaches 39, the conquest (whose message closes at
  // once without a screen), past the last influence, idle.
  const int32_t states[] = {kNpcBtlScanning, kNpcBtlSiegeCompleted, kNpcBtlMessageClosed, kNpcBtlSwept,
                            kNpcBtlIdle};
  for (const int32_t state : states) {
    process.Update();
    EXPECT_EQ(process.ctrlState, state);
  }
  EXPECT_EQ(GetLandHolder(7), 30);
  EXPECT_EQ(process.LastMessage(), std::string("land M22693 to ") + FormatInfluenceName(39));
}

TEST_F(NpcBattleWorld, TheSweepStartRefreshesEveryCampaign) {
  Officer(11, kA, 6, 0, 10);
  Rec(11)->live.statW4 = 50;    // power 500
  Officer(12, kD, 6, 5, 20);    // of another influence
  Officer(13, kA, 6, 0, 10);
  InfluenceState* campaign = Campaign(kA, 10, 7, 0);
  campaign->officers[0] = 11;
  campaign->officers[1] = 12;
  campaign->officers[2] = 13;
  Rec(13)->live.state = 2;      // out of play
  Officer(30, 3, 1, 9, -1);
  Influence(3)->leader = 30;
  Campaign(3, 20, 6, 500);      // led by an officer of another influence
  StartNpcBattles(&process);
  EXPECT_EQ(process.ctrlState, kNpcBtlRequested);
  EXPECT_EQ(campaign->officers[0], 11);
  EXPECT_EQ(campaign->officers[1], -1);
  EXPECT_EQ(campaign->officers[2], -1);
  EXPECT_EQ(campaign->value, 40500u);
  EXPECT_EQ(Influence(3)->state.counts[1], 0);
  Troops(kA, 1000);
  StartNpcBattles(&process);
  EXPECT_EQ(campaign->value, 1000u) << "never more than the influence's troops";
}

// --------------------------------------------------------------- the chronicle

TEST_F(NpcBattleWorld, TheChronicleTakesTheFirstFreeEntryAndDropsWhatDoesNotFit) {
  PlayerBlock* block = &GetRealmPlayerRecord()->player;
  SetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FOURTH, 3, 0);
  AddChronicleConquestEntry("abcdefghijklm", 2200, 4);
  EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FOURTH, 1), 4);
  EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FIRST, 1), 7);
  EXPECT_STREQ(GetPlayerBlockText(block, PLAYER_BLOCK_LIST_B_NAME, 1), "") << "thirteen characters";
  EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_OFFICER, 1), -1);
  for (int32_t entry = 0; entry < kPlayerBlockListEntries; ++entry) {
    SetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FOURTH, 0, entry);
  }
  const PlayerBlock before = *block;
  AddChronicleConquestEntry("x", 10, 5);
  EXPECT_EQ(std::memcmp(&before, block, sizeof before), 0) << "a full chronicle";
}

}  // namespace npc_btl_test
