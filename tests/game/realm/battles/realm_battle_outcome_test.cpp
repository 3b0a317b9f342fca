// The outcome of a realm battle by battle type: conquests (a capital, a
// residence, a land, a failed attack, without the realm-result flag, the
// player's own influence falling), lords breaking away, rebellions won and
// lost, the player's rise in types 6, 7 and 8, the dispatch, the fall of
// an influence and the founding of a vagabond band. The realm is
// AftermathWorld's.

#include "game/realm/battles/realm_battle_outcome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/shared_random.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battles/battle_result_text.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/realm_campaigns.h"
#include "tests/game/realm/battles/aftermath_world.h"

namespace aftermath_test {
namespace {

class OutcomeTest : public AftermathWorld {
 protected:
  OutcomeTest() {
    texts_ = {{2282, "land %s to %s"}, {2283, "%s took %s %s"}, {2292, "%s fell"}, {2251, "held"}};
    overrides_ = {{212, -2000}, {213, 3000}, {59, 4000}, {130, 100000}};
  }
  void SetUp() override {
    AftermathWorld::SetUp();
    ClearBattleResultText(&text_);
  }
  // The player's side (side 0) under `own`, the other under `other`.
  void Fight(int32_t type, int32_t winner, int32_t land, int32_t own = 10, int32_t other = 20, bool realm = true) {
    Slot(0, 0, own, true);
    Slot(1, 0, other, true);
    Battle(type, winner, land, realm);
    BuildRealmBattleContext();
  }
  static void Campaign(int32_t influence, int32_t source, int32_t target) {
    InfluenceState& state = Influence(influence)->state;
    InitInfluenceState(&state);
    state.counts[1] = 1;
    state.landBytes[kCampaignSourceLand] = static_cast<int8_t>(source);
    state.landBytes[kCampaignTargetLand] = static_cast<int8_t>(target);
  }
  static int32_t Goodwill(int32_t holder, int32_t other) { return GetInfluenceGoodwill(holder, other); }
  static uint32_t Lit(const BattleResultText& text, int32_t t) {
    uint32_t lands = 0;
    for (int32_t land = 0; land < kBattleResultLands; ++land) lands |= text.highlights[land][t] != 0 ? 1u << land : 0;
    return lands;
  }
  BattleResultText text_;
};

// ------------------------------------------------------------- conquests

TEST_F(OutcomeTest, AConquestHandsOverTheLandsItsKindNames) {
  struct Case {
    const char* name;
    int32_t land;
    int32_t winner;
    bool realmResult;
    int32_t commander;  // side 0's commander
    uint32_t lands;     // the lands that go to officer 10
    int32_t textKind;   // 0 capital, 1 residence, 2 land, 3 failed, -1 none
    bool campaignCleared;
    int32_t goodwill;
  };
  const Case cases[] = {
      {"the capital", 5, 0, true, 10, (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8), 0, true, 0},
      {"a residence: all the holder's lands", 6, 0, true, 10, (1u << 6) | (1u << 8), 1, true, 0},
      {"a land", 7, 0, true, 10, 1u << 7, 2, true, 0},
      {"a commander of another post takes for his leader", 7, 0, true, 11, 1u << 7, 2, true, 0},
      {"a failed attack", 7, 1, true, 10, 0, 3, true, -30},
      {"a failed attack without the flag", 7, 1, false, 10, 0, -1, true, -30},
      {"a taken land without the flag", 7, 0, false, 10, 0, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    ClearBattleResultText(&text_);
    Hold(8, 21);
    Campaign(kD, 5, c.land);
    const std::string a = FormatInfluenceName(kA);
    const std::string d = FormatInfluenceName(kD);
    Fight(0, c.winner, c.land, c.commander, 20, c.realmResult);
    ApplyConquestOutcome(&text_);
    for (int32_t land = 0; land < kBattleResultLands; ++land) {
      if ((c.lands & (1u << land)) != 0) {
        EXPECT_EQ(GetLandHolder(land), 10) << land;
      }
    }
    EXPECT_EQ(Influence(kD)->state.landBytes[kCampaignTargetLand] == -1, c.campaignCleared);
    EXPECT_EQ(Goodwill(kA, kD), c.goodwill);
    EXPECT_EQ(Goodwill(kD, kA), c.goodwill);
    EXPECT_EQ(Lit(text_, kResultFirstText), c.textKind == 3 ? 0u : c.lands);
    EXPECT_EQ(text_.displayMode, c.textKind >= 0 ? kResultDisplayFirstTextLands : kResultDisplayFirstText);
    const std::string first = text_.texts[kResultFirstText];
    switch (c.textKind) {
      case 0:
        EXPECT_EQ(first, a + " took " + GetSystemText(524) + " " + GetOfficerNameAlt(20));
        EXPECT_EQ(std::string(text_.texts[kResultSecondText]), d + " fell");
        break;
      case 1: EXPECT_EQ(first, a + " took " + GetSystemText(527) + " " + GetOfficerNameAlt(21)); break;
      case 2: EXPECT_EQ(first, std::string("land ") + GetLandName(c.land) + " to " + a); break;
      case 3: EXPECT_EQ(first, "held"); break;
      default: EXPECT_EQ(first, ""); break;
    }
  }
}

TEST_F(OutcomeTest, ThePlayersFallenInfluenceLeavesHimLeadingHisCircle) {
  // The player rules D and defends his capital; his companion 22 stands
  // beside him in the battle.
  SetPlayerOfficer(20);
  SetSecondOfficer(22);
  Fight(1, 1, 5, 20, 10);
  Slot(0, 1, 22);
  ASSERT_EQ(GetRealmBattleContext()->capitalFall, 1);
  DecideCaptiveFates();
  ApplyConquestOutcome(&text_);
  const int32_t band = GetOfficerInfluence(20);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_NE(band, kD);
  EXPECT_EQ(GetOfficerPosition(20), kOfficerPositionBandLeader);
  EXPECT_EQ(GetOfficerInfluence(22), band);
  EXPECT_EQ(GetSideEntryStatus(0, 0), kBattleStatusKept);
  EXPECT_EQ(GetSideEntryStatus(0, 1), kBattleStatusKept);
  // D's other officers were released by the fall.
  EXPECT_EQ(GetOfficerInfluence(23), -1);
  DestroyFallenInfluence();
  EXPECT_EQ(Influence(kD)->leader, -1);
  EXPECT_EQ(GetOfficerInfluence(20), band);
  // The fall enters the chronicle although the player has left D.
  const PlayerBlock* block = &GetRealmPlayerRecord()->player;
  EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_OFFICER, 0), 10);
  EXPECT_EQ(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FIRST, 0), 7);
}

TEST_F(OutcomeTest, TheFallenInfluenceIsDestroyedOnlyOnACapitalFall) {
  Fight(0, 0, 7);
  DestroyFallenInfluence();
  EXPECT_EQ(Influence(kD)->leader, 20);
  Fight(0, 0, 5);
  DestroyFallenInfluence();
  EXPECT_EQ(Influence(kD)->leader, -1);
  EXPECT_EQ(GetOfficerInfluence(22), -1);
}

// --------------------------------------------------------------- break away

TEST_F(OutcomeTest, ALordBreaksAwayHalfTheTimeWithAFollowerWhoCameThrough) {
  struct Case {
    const char* name;
    bool drawBelowHalf;
    bool noBreakAway;
    bool followerExecuted;
    bool inLordSlot;
    int32_t draws;
    bool breaksAway;
  };
  const Case cases[] = {
      {"breaks away", false, false, false, true, 1, true},
      {"the draw keeps him", true, false, false, true, 1, false},
      {"the set-up forbids it", false, true, false, true, 0, false},
      {"no follower came through", false, false, true, true, 1, false},
      {"not in a lord slot", false, false, false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    if (!c.inLordSlot) Influence(kD)->members[0] = -1;
    Fight(0, 0, 5);
    SetSetupParamByteC(setup_, c.noBreakAway ? 1 : 0);
    GetRealmBattleContext()->sides[1].officers[1] = 21;
    GetRealmBattleContext()->sides[1].statuses[1] = kBattleStatusFree;
    if (c.followerExecuted) {
      GetRealmBattleContext()->sides[1].officers[2] = 23;
      GetRealmBattleContext()->sides[1].statuses[2] = kBattleStatusExecuted;
    }
    const uint32_t seed = SeedFor({{50, c.drawBelowHalf}});
    SetRandomSeed(seed);
    LordsBreakAwayAfterBattle();
    EXPECT_EQ(DrawsSince(seed), c.draws);
    const int32_t influence = GetOfficerInfluence(21);
    EXPECT_EQ(influence != kD, c.breaksAway);
    if (c.breaksAway) {
      EXPECT_TRUE(IsRealmInfluence(influence));
      EXPECT_EQ(GetOfficerPosition(21), kOfficerPositionRuler);
      EXPECT_EQ(GetOfficerLinkedOfficer(21), -1);
      EXPECT_EQ(Influence(kD)->members[0], -1);
      EXPECT_EQ(GetLordTableEntry(0)->officer, -1);
    }
    const bool marked = c.breaksAway || (!c.inLordSlot && c.draws == 1 && !c.followerExecuted && !c.drawBelowHalf);
    EXPECT_EQ(GetSideEntryStatus(1, 1) == kBattleStatusKept, marked);
  }
}

TEST_F(OutcomeTest, NoLordBreaksAwayAfterTypesSixAndSevenOrWithoutACapitalFall) {
  // D's capital falls in types 6 and 7 (the player defends in 7); type 0
  // takes another land.
  for (const auto& [type, land] : {std::pair{6, 5}, {7, 5}, {0, 7}}) {
    SCOPED_TRACE(type);
    Rebuild();
    if (type == 7) {
      Fight(7, 1, 5, 20, 10);
    } else {
      Fight(type, 0, land);
    }
    EXPECT_EQ(GetRealmBattleContext()->capitalFall, type != 0 ? 1 : 0);
    const uint32_t seed = SeedFor({{50, false}});
    SetRandomSeed(seed);
    LordsBreakAwayAfterBattle();
    EXPECT_EQ(DrawsSince(seed), 0);
    EXPECT_EQ(GetOfficerInfluence(21), kD);
  }
}

TEST_F(OutcomeTest, AConquestWithoutATextRecordStillHandsTheLandsOver) {
  Fight(0, 0, 7);
  ApplyConquestOutcome(nullptr);
  EXPECT_EQ(GetLandHolder(7), 10);
}

TEST_F(OutcomeTest, TheFollowersOfALordWhoBrokeAwayJoinHimAfterTheFall) {
  Fight(0, 0, 5);
  SetRandomSeed(SeedFor({{50, false}}));
  LordsBreakAwayAfterBattle();
  const int32_t founded = GetOfficerInfluence(21);
  ApplyConquestOutcome(&text_);
  EXPECT_EQ(GetOfficerInfluence(23), founded);
  EXPECT_EQ(GetOfficerInfluence(22), -1);
}

// -------------------------------------------------------------- rebellions

TEST_F(OutcomeTest, ARebellionWonFoundsTheRebelsInfluenceWithATenthOfThePurse) {
  // Lord 21 of D rebels (type 2) and takes land 6; his follower 23 goes
  // with him.
  Influence(kD)->resources = CounterBlock{1000, 505, -40};
  Fight(2, 0, 6, 21, 20);
  ApplyRebellionOutcome();
  const int32_t founded = GetOfficerInfluence(21);
  ASSERT_TRUE(IsRealmInfluence(founded));
  EXPECT_NE(founded, kD);
  EXPECT_EQ(GetOfficerPosition(21), kOfficerPositionRuler);
  EXPECT_EQ(GetOfficerInfluence(23), founded);
  EXPECT_EQ(Influence(kD)->members[0], -1);
  EXPECT_EQ(GetLordTableEntry(0)->officer, -1);
  const CounterBlock& purse = Influence(founded)->resources;
  EXPECT_EQ(purse.counter0, 100);
  EXPECT_EQ(purse.counter1, 50);
  EXPECT_EQ(purse.counter2, -4);
  EXPECT_EQ(Influence(kD)->resources.counter0, 900);
  EXPECT_EQ(Influence(kD)->resources.counter2, -36);
  // The new influence's officers lose two of friendship.
  EXPECT_EQ(Rec(23)->live.rank, 3);
  EXPECT_EQ(Rec(22)->live.rank, 5);
}

TEST_F(OutcomeTest, ARebellionLostReleasesTheRebelAndHisFollowers) {
  GetLandRecord(6)->bytes[0] = 40;
  Fight(2, 1, 6, 21, 20);
  ApplyRebellionOutcome();
  EXPECT_EQ(GetLandRecord(6)->bytes[0], 0);
  EXPECT_EQ(GetOfficerInfluence(21), -1);
  EXPECT_EQ(GetOfficerInfluence(23), -1);
  EXPECT_EQ(Rec(21)->live.rank, 3);
  EXPECT_EQ(Rec(23)->live.rank, 3);
  EXPECT_EQ(GetOfficerInfluence(22), kD);
}

TEST_F(OutcomeTest, APlayerRebelWhoLosesLeadsHisCircleAsABand) {
  SetPlayerOfficer(21);
  SetSecondOfficer(12);
  Fight(2, 1, 6, 21, 20);
  ApplyRebellionOutcome();
  const int32_t band = GetOfficerInfluence(21);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_EQ(GetOfficerPosition(21), kOfficerPositionBandLeader);
  EXPECT_EQ(GetOfficerInfluence(12), band);
  EXPECT_EQ(GetOfficerPosition(12), kOfficerPositionBandMember);
  EXPECT_EQ(GetOfficerLinkedOfficer(12), 21);
  // The player keeps his friendship; D's officers lose theirs.
  EXPECT_EQ(Rec(21)->live.rank, 5);
  EXPECT_EQ(Rec(22)->live.rank, 3);
}

// ------------------------------------------------------------ types 6 to 8

TEST_F(OutcomeTest, TypeSixWonMakesTheCommanderARulerOfTheBeatenLands) {
  // Officer 11 of A leads side 0 with 12 against D; A's ruler 10 has too
  // little friendship to follow.
  Rec(10)->live.rank = 3;
  Influence(kA)->resources = CounterBlock{7, 8, 9};
  Fight(6, 0, 5, 11, 20);
  Slot(0, 1, 12);
  ApplyType6Outcome();
  const int32_t founded = GetOfficerInfluence(11);
  ASSERT_TRUE(IsRealmInfluence(founded));
  EXPECT_EQ(GetOfficerPosition(11), kOfficerPositionRuler);
  for (const int32_t land : {5, 6, 7}) EXPECT_EQ(GetLandHolder(land), 11);
  EXPECT_EQ(GetOfficerInfluence(12), founded);
  EXPECT_EQ(GetOfficerInfluence(10), -1);
  EXPECT_EQ(Rec(10)->live.rank, 6);
  EXPECT_EQ(Influence(founded)->resources.counter2, 9);
}

TEST_F(OutcomeTest, TypeSixLostScattersSideZeroAndTheBeatenKeepTheirGrudge) {
  // Officer 11 of A leads side 0 with 12 and 13 against D and loses. As the
  // player with his companion 12 in play he leads 12 off as a band; as
  // anyone else he is only released. 13 is released either way.
  struct Case {
    const char* name;
    bool playerCommander;
  };
  for (const Case& c : {Case{"the player's rise fails", true}, Case{"another officer's rise fails", false}}) {
    SCOPED_TRACE(c.name);
    Rebuild();
    Officer(13, kA, 6, 0, 10);
    SetPlayerOfficer(c.playerCommander ? 11 : 30);  // 30: no officer of the realm
    SetSecondOfficer(c.playerCommander ? 12 : -1);
    Rec(11)->live.counterA = 70;
    Rec(11)->live.counterB = 80;
    Fight(6, 1, 5, 11, 20);
    Slot(0, 1, 12);
    Slot(0, 2, 13);
    GetRealmBattleContext()->sides[1].officers[1] = 22;
    GetRealmBattleContext()->sides[1].statuses[1] = kBattleStatusFell;
    ApplyType6Outcome();
    const int32_t band = GetOfficerInfluence(11);
    if (c.playerCommander) {
      ASSERT_TRUE(IsRealmInfluence(band));
      EXPECT_NE(band, kA);
      EXPECT_EQ(GetOfficerPosition(11), kOfficerPositionBandLeader);
      EXPECT_EQ(GetOfficerInfluence(12), band);
      EXPECT_EQ(GetOfficerPosition(12), kOfficerPositionBandMember);
    } else {
      EXPECT_EQ(band, -1);
      EXPECT_EQ(GetOfficerInfluence(12), -1);
    }
    EXPECT_EQ(Rec(11)->live.counterA, 0u);
    EXPECT_EQ(Rec(11)->live.counterB, 0u);
    EXPECT_EQ(GetOfficerInfluence(13), -1);
    EXPECT_EQ(GetOfficerInfluence(10), kA);
    // Realm parameter 213 (3) on the friendship of D's officers in play;
    // the officer who fell leaves play last.
    for (const int32_t officer : {20, 21, 23}) EXPECT_EQ(Rec(officer)->live.rank, 8) << officer;
    EXPECT_EQ(Rec(22)->live.state, 2);
  }
}

TEST_F(OutcomeTest, TypeSevenLostDestroysTheAttackingInfluence) {
  // Type 7: the player's side defends; A's officer 11 attacks from side 1.
  Fight(7, 0, 5, 20, 11);
  GetRealmBattleContext()->sides[1].officers[0] = 12;
  GetRealmBattleContext()->sides[1].statuses[0] = kBattleStatusFree;
  GetRealmBattleContext()->sides[0].officers[0] = 22;
  GetRealmBattleContext()->sides[0].statuses[0] = kBattleStatusFell;
  ApplyType7Outcome();
  EXPECT_EQ(Influence(kA)->leader, -1);
  EXPECT_EQ(GetOfficerInfluence(12), -1);
  EXPECT_EQ(Rec(22)->live.state, 2);
  EXPECT_EQ(GetOfficerInfluence(23), kD);
}

TEST_F(OutcomeTest, TypeSevenWonPutsTheAttackerAtTheHeadOfTheBeatenLands) {
  Influence(kD)->resources = CounterBlock{11, 22, 33};
  Officer(40, kA, 6, 0, 11);
  Fight(7, 1, 5, 20, 11);
  SetSetupParamThreeByte(setup_, 0, 1);  // executions allowed; parameter 130 is 100%
  ApplyType7Outcome();
  EXPECT_EQ(GetOfficerPosition(11), kOfficerPositionRuler);
  EXPECT_EQ(GetOfficerPosition(40), kOfficerPositionFallenHolder);
  for (const int32_t land : {5, 6, 7}) EXPECT_EQ(GetLandHolder(land), 11);
  EXPECT_EQ(GetOfficerInfluence(22), -1);
  EXPECT_EQ(Rec(20)->live.state, 2);
  EXPECT_EQ(Influence(kA)->resources.counter1, 22);
}

TEST_F(OutcomeTest, TypeSevenWonWithoutTheExecutionFlagReleasesTheBeatenCommander) {
  // Parameter 130 would execute him every time; without the set-up's
  // execution flag no chance is taken.
  Fight(7, 1, 5, 20, 11);
  SetSetupParamThreeByte(setup_, 0, 0);
  ApplyType7Outcome();
  EXPECT_EQ(Rec(20)->live.state, 1);
  EXPECT_EQ(GetOfficerInfluence(20), -1);
  EXPECT_EQ(GetOfficerPosition(20), kOfficerPositionFree);
}

TEST_F(OutcomeTest, TypeEightWonMakesRoomAmongFiveLords) {
  // Lord 11 of A joins D, whose five lord slots are taken: the lord with
  // the most lands gives way; among equal holdings the most merit B, then
  // the lowest level.
  struct Case {
    const char* name;
    bool thirdLandFor32;
    uint32_t meritB21;
    uint8_t level21;
    int32_t demoted;
  };
  const Case cases[] = {
      {"most lands", true, 70, 1, 32},
      {"equal lands, most merit B", false, 70, 9, 21},
      {"equal lands and merit, lowest level", false, 0, 9, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    Rec(11)->live.officerClass = kOfficerPositionLord;
    for (int32_t i = 0; i < 5; ++i) {
      const int32_t lord = i == 0 ? 21 : 30 + i;
      if (i != 0) Officer(lord, kD, 4, 9 + i, 20);
      if (i != 0) Hold(9 + i, lord);
      if (i == 2) Hold(15, lord);
      Influence(kD)->members[i] = static_cast<int16_t>(lord);
      Rec(lord)->live.level = 5;
    }
    Hold(16, 21);  // 21 holds 6 and 16, 32 holds 11 and 15, the others one
    if (c.thirdLandFor32) Hold(17, 32);
    Rec(21)->live.counterB = c.meritB21;
    Rec(21)->live.level = c.level21;
    Rec(32)->live.level = 3;
    Rec(34)->live.counterB = 500;  // one land: merit B never outranks lands
    Fight(8, 0, 6, 11, 20);
    SetSlotOfficer(setup_, 0, 8, 22);
    ApplyRealmBattleOutcome(&text_);
    EXPECT_EQ(GetOfficerInfluence(11), kD);
    EXPECT_EQ(GetOfficerLinkedOfficer(11), 20);
    EXPECT_EQ(GetOfficerPosition(c.demoted), kOfficerPositionFallenHolder);
    EXPECT_EQ(GetOfficerLand(c.demoted), 5);
    for (const int32_t lord : {21, 31, 32, 33, 34}) {
      if (lord != c.demoted) {
        EXPECT_EQ(GetOfficerPosition(lord), 4) << lord;
      }
    }
    int32_t slots = 0;
    for (const int16_t lord : Influence(kD)->members) slots += lord == 11 ? 1 : 0;
    EXPECT_EQ(slots, 1);
  }
}

TEST_F(OutcomeTest, TypeEightWonLetsTheMostMeritGoFirstFromAFullInfluence) {
  // Commander 11 joins D, which then has 61 officers in play. Among the
  // highest posts (6) merit, counters A and B together, decides before
  // the officer's group: 30 (of the first hundred, merit 600) goes, not
  // 200 (a later group, merit 500); the merit total plays no part.
  Officer(30, kD, 6, 7, 20);
  Officer(200, kD, 6, 7, 20);
  Rec(30)->live.counterA = 400;
  Rec(30)->live.counterB = 200;
  Rec(200)->live.counterA = 250;
  Rec(200)->live.counterB = 250;
  Rec(200)->live.total = 1000;  // the total alone would send 200
  Rec(30)->live.total = 0;
  for (int32_t officer = 300; officer < 354; ++officer) Officer(officer, kD, 5, 7, 20);
  Fight(8, 0, 6, 11, 20);
  SetSlotOfficer(setup_, 0, 8, 22);
  ApplyRealmBattleOutcome(&text_);
  EXPECT_EQ(GetOfficerInfluence(11), kD);
  EXPECT_NE(GetOfficerInfluence(30), kD);
  EXPECT_EQ(GetOfficerInfluence(200), kD);
}

TEST_F(OutcomeTest, TypeEightLostSendsTheCommanderOffWithABand) {
  Rec(11)->live.officerClass = kOfficerPositionLord;
  Officer(40, kA, 6, 0, 11);
  Fight(8, 1, 6, 11, 20);
  ApplyType8Outcome(kD);
  const int32_t band = GetOfficerInfluence(11);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_EQ(GetOfficerPosition(11), kOfficerPositionBandLeader);
  EXPECT_EQ(GetOfficerInfluence(40), band);
}

// An attacking side without a commander flag has no commander: the rules
// that move his followers move nobody, not every officer who follows no
// one (the rulers among them).
TEST_F(OutcomeTest, AnAttackerWithoutACommanderHasNoFollowersToMove) {
  struct Case {
    int32_t type;
    int32_t winner;
    int32_t bystander;  // a ruler outside the rule's reach
    int32_t influence;
  };
  const Case cases[] = {
      {2, 1, 10, kA},  // a rebellion lost: the rebel's followers released
      {7, 1, 20, kD},  // type 7 won: the new ruler's followers demoted
      {8, 0, 10, kA},  // type 8 won: the commander's followers join D
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Rebuild();
    const bool playerAttacks = c.type % 2 == 0;
    Slot(0, 0, playerAttacks ? 11 : 10, !playerAttacks);
    Slot(1, 0, 20, playerAttacks);
    SetSlotOfficer(setup_, 0, 8, 22);
    Battle(c.type, c.winner, 6);
    BuildRealmBattleContext();
    ASSERT_EQ(GetRealmBattleContext()->attackerCommander, -1);
    ApplyRealmBattleOutcome(&text_);
    EXPECT_EQ(GetOfficerInfluence(c.bystander), c.influence);
    EXPECT_EQ(GetOfficerPosition(c.bystander), kOfficerPositionRuler);
  }
}

TEST_F(OutcomeTest, TypeNineChangesNothing) {
  Fight(9, 1, 0, 20, 10);
  GetRealmBattleContext()->sides[0].officers[0] = 22;
  GetRealmBattleContext()->sides[0].statuses[0] = kBattleStatusExecuted;
  ApplyRealmBattleOutcome(&text_);
  EXPECT_EQ(Rec(22)->live.state, 1);
  EXPECT_EQ(GetLandHolder(0), 10);
  EXPECT_EQ(text_.texts[kResultFirstText][0], '\0');
}

// ----------------------------------------------------------------- the band

TEST_F(OutcomeTest, AVagabondBandHasALeaderAndAFirstMember) {
  const int32_t band = FoundVagabondBand(22, 23, 9);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_EQ(GetOfficerInfluence(22), band);
  EXPECT_EQ(GetOfficerPosition(22), kOfficerPositionBandLeader);
  EXPECT_EQ(GetOfficerLinkedOfficer(22), -1);
  EXPECT_EQ(GetOfficerLand(22), 9);
  EXPECT_EQ(GetOfficerInfluence(23), band);
  EXPECT_EQ(GetOfficerPosition(23), kOfficerPositionBandMember);
  EXPECT_EQ(GetOfficerLinkedOfficer(23), 22);
  EXPECT_EQ(GetOfficerLand(23), 9);
  // No band without a leader: nobody is put into influence 0.
  EXPECT_EQ(FoundVagabondBand(2200, 12, 9), -1);
  EXPECT_EQ(GetOfficerInfluence(12), kA);
}

}  // namespace
}  // namespace aftermath_test
