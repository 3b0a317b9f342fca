// The battle context built from the set-up (sides, commanders, the land
// taken and the capital fall by battle type), the merit and fatigue of the
// battle, the officers' statuses applied, the absent officers' aftermath
// and the recruitment of a captive. The realm is AftermathWorld's.

#include "game/realm/battles/realm_battle_context.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/realm_player_record.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "tests/game/realm/battles/aftermath_world.h"

namespace aftermath_test {
namespace {

using ContextTest = AftermathWorld;

// ------------------------------------------------------------ the header

TEST_F(ContextTest, TheHeaderFollowsTheBattleType) {
  // The flags from realmBattle on are the expected header, the fields before them the input.
  // winner is a side number, not attacker or defender: with type 1 the attacker is side 1, so
  // winner 0 means the land held and winner 1 means it was taken.
  struct Case {
    const char* name;
    int32_t type;
    int32_t winner;
    int32_t land;
    bool realmResult;
    bool band;  // D's ruler leads a vagabond band
    bool realmBattle;
    bool playerAttacked;
    bool landTaken;
    bool capitalFall;
  };
  const Case cases[] = {
      {"attack on the capital won", 0, 0, 5, true, false, true, true, true, true},
      {"attack on the capital lost", 0, 1, 5, true, false, true, true, false, false},
      {"attack on another land", 0, 0, 7, true, false, true, true, true, false},
      {"without the realm-result flag", 0, 0, 5, false, false, true, true, true, false},
      {"a vagabond band loses no capital", 0, 0, 5, true, true, true, true, true, false},
      {"the player defends and holds", 1, 0, 5, true, false, true, false, false, false},
      {"the player defends and loses", 1, 1, 5, true, false, true, false, true, true},
      {"type 10 attacks", 10, 0, 5, true, false, true, true, true, true},
      {"an event battle is no realm battle", 11, 0, 5, true, false, false, false, false, false},
      {"a request battle neither", 12, 0, 5, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    if (c.band) Rec(20)->live.officerClass = kOfficerPositionBandLeader;
    // The player's side is side 0: A when the player attacks, else D.
    const bool playerIsA = IsPlayerAttackType(c.type);
    // The last argument flags the commander. Side 1's officer sits in place 3, so a lookup that
    // just took place 0 would miss him.
    Slot(0, 0, playerIsA ? 10 : 20, true);
    Slot(1, 3, playerIsA ? 20 : 10, true);
    Battle(c.type, c.winner, c.land, c.realmResult);
    BuildRealmBattleContext();
    const RealmBattleContext& ctx = *GetRealmBattleContext();
    EXPECT_EQ(ctx.realmBattle != 0, c.realmBattle);
    EXPECT_EQ(ctx.playerAttacked != 0, c.playerAttacked);
    EXPECT_EQ(ctx.landTaken != 0, c.landTaken);
    EXPECT_EQ(ctx.capitalFall != 0, c.capitalFall);
    EXPECT_EQ(ctx.battleType, c.type);
    // For types 11 and 12 only the flags and the type are checked; the sides, commanders and
    // rulers are left open.
    if (!c.realmBattle) continue;
    EXPECT_EQ(ctx.attackerSide, playerIsA ? 0 : 1);
    EXPECT_EQ(ctx.defenderSide, playerIsA ? 1 : 0);
    EXPECT_EQ(ctx.attackerCommander, 10);
    EXPECT_EQ(ctx.defenderCommander, 20);
    EXPECT_EQ(ctx.attackerInfluence, kA);
    EXPECT_EQ(ctx.defenderInfluence, kD);
    EXPECT_EQ(ctx.attackerRuler, 10);
    EXPECT_EQ(ctx.defenderRuler, 20);
    // The capital stays 5 even in the row fought over land 7. That row takes its land without a
    // capital fall because the two numbers differ.
    EXPECT_EQ(ctx.defenderCapitalLand, 5);
    EXPECT_EQ(ctx.battleLand, c.land);
  }
}

// The single questions (attack type, attacker's win, capital land) all answer yes for type 11, yet
// the combined one says no. The capital fall must therefore test for a realm battle itself and
// can't be put together from these three.
TEST_F(ContextTest, AnEventBattleAttacksButNeverTakesACapital) {
  Slot(0, 0, 10, true);
  Slot(1, 0, 20, true);
  Battle(11, 0, 5);
  EXPECT_TRUE(IsPlayerAttackType(11));
  EXPECT_TRUE(DidAttackerWin());
  EXPECT_TRUE(IsBattleLandDefenderCapital());
  EXPECT_FALSE(IsCapitalFallResult());
}

// Officer 20 stands in side 1 but carries no commander flag, and nobody is chosen in his place.
// With no commander the influence, ruler and capital all stay -1, so a win on land 5 matches no
// capital and capitalFall stays 0.
TEST_F(ContextTest, ASideWithoutCommanderHasNoInfluenceNorRuler) {
  Slot(0, 0, 10, true);
  Slot(1, 0, 20, false);
  Battle(0, 0, 5);
  BuildRealmBattleContext();
  const RealmBattleContext& ctx = *GetRealmBattleContext();
  EXPECT_EQ(ctx.defenderCommander, -1);
  EXPECT_EQ(ctx.defenderInfluence, -1);
  EXPECT_EQ(ctx.defenderRuler, -1);
  EXPECT_EQ(ctx.defenderCapitalLand, -1);
  EXPECT_EQ(ctx.capitalFall, 0);
}

TEST_F(ContextTest, TheTablesStartEmptyAndTheAccessorsAnswerNoneOutside) {
  // Leftovers are planted before the build: if it didn't clear the tables, officer 22 would show
  // up in side 1, entry 4 of the next battle.
  GetRealmBattleContext()->sides[1].officers[4] = 22;
  GetRealmBattleContext()->sides[1].statuses[4] = kBattleStatusFree;
  Battle(0, 0, 5);
  BuildRealmBattleContext();
  for (int32_t side = 0; side < 2; ++side) {
    for (int32_t entry = 0; entry < 20; ++entry) {
      EXPECT_EQ(GetSideEntryOfficer(side, entry), -1);
      EXPECT_EQ(GetSideEntryStatus(side, entry), -1);
      EXPECT_FALSE(IsSideEntryAnnounced(side, entry));
    }
  }
  // Entry 19 is the last valid one, as each side has 20.
  MarkSideEntryAnnounced(1, 19);
  EXPECT_TRUE(IsSideEntryAnnounced(1, 19));
  // Outside the tables officer and status answer -1, but the announced flag answers true, so a
  // caller looking for entries still to announce finds none there.
  for (const auto& [side, entry] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 20}}) {
    EXPECT_EQ(GetSideEntryOfficer(side, entry), -1);
    EXPECT_EQ(GetSideEntryStatus(side, entry), -1);
    EXPECT_TRUE(IsSideEntryAnnounced(side, entry));
    MarkSideEntryAnnounced(side, entry);  // no write outside the tables
  }
}

// ------------------------------------------------------- merit and fatigue

TEST_F(ContextTest, MeritAndFatigueStayWithinTheirBoundsAndTheFallenGainNoFatigue) {
  Slot(0, 0, 10, true);
  Slot(0, 1, 11, false, kSlotFateFellBit);
  Slot(1, 0, 20, true);
  // These are the merits the slots bring in. Officer 10's total would be 999900 + 300 = 1000200
  // and stops at 999999, while sumA goes from 5 to 305.
  SetSlotValue(setup_, 0, 0, 300);
  SetSlotValue(setup_, 0, 1, 40000);
  SetSlotValue(setup_, 1, 0, 0);
  Rec(10)->live.total = 999900;
  Rec(10)->live.sumA = 5;
  Rec(10)->live.band = 253;
  Rec(11)->live.band = 7;
  Rec(20)->live.band = 0;
  AddBattleMerit();
  AddBattleFatigue();
  EXPECT_EQ(Rec(10)->live.total, 999999u);
  EXPECT_EQ(Rec(10)->live.sumA, 305u);
  EXPECT_EQ(Rec(10)->live.sumB, 300u);
  // A merit word above 32,767 is a large merit, not a loss.
  EXPECT_EQ(Rec(11)->live.total, 40000u);
  // Fatigue adds 5 and stops at 255, so 253 doesn't wrap round to 2. Officer 20 gets his 5 with no
  // merit at all; officer 11 keeps 7 because his slot has the fell bit.
  EXPECT_EQ(Rec(10)->live.band, 255);
  EXPECT_EQ(Rec(11)->live.band, 7);
  EXPECT_EQ(Rec(20)->live.band, 5);
}

// ---------------------------------------------------------- the statuses

class StatusTest : public AftermathWorld {
 protected:
  // The player (10) attacks D's land `land`; the tables as given.
  void Fight(int32_t type, int32_t winner, int32_t land, bool realmResult = true) {
    // The slots and the battle must be in place before the context is built from them. Building
    // empties the officer tables, so Entry calls belong after Fight.
    SetPlayerOfficer(10);
    Slot(0, 0, 10, true);
    Slot(1, 0, 20, true);
    Battle(type, winner, land, realmResult);
    BuildRealmBattleContext();
  }
  // Writes straight into the tables without a range check: side must be 0 or 1 and entry 0 to 19.
  static void Entry(int32_t side, int32_t entry, int32_t officer, int32_t status) {
    GetRealmBattleContext()->sides[side].officers[entry] = officer;
    GetRealmBattleContext()->sides[side].statuses[entry] = status;
  }
};

TEST_F(StatusTest, ExecutedFallenReleasedAndRecruitedOfficersGoTheirWays) {
  Fight(0, 0, 7);
  Entry(1, 0, 20, kBattleStatusFree);
  Entry(1, 1, 22, kBattleStatusExecuted);
  Entry(1, 2, 23, kBattleStatusFell);
  Entry(1, 3, 21, kBattleStatusLeftInfluence);
  Entry(0, 0, 10, kBattleStatusFree);
  Entry(0, 1, 12, kBattleStatusRecruited);
  Entry(0, 2, 2500, kBattleStatusFell);  // not an officer: skipped
  Entry(0, 3, 11, 7);                    // unknown status: skipped
  ApplyBattleOfficerStatuses();
  EXPECT_EQ(Rec(22)->live.state, 2);
  EXPECT_EQ(Rec(23)->live.state, 2);
  EXPECT_EQ(Rec(21)->live.officerClass, kOfficerPositionFree);
  EXPECT_EQ(GetOfficerInfluence(21), -1);
  // Side 0's captive goes to the commander across the field.
  EXPECT_EQ(GetOfficerInfluence(12), kD);
  EXPECT_EQ(GetOfficerInfluence(11), kA);
}

TEST_F(StatusTest, ALordCommanderTakesARecruitUnlessHeLeadsNineAlready) {
  // 8 and 9 lie on either side of the limit: with eight followers the lord takes the recruit as
  // his ninth, with nine the recruit goes to ruler 20 in the capital, land 5.
  for (const int32_t followers : {8, 9}) {
    SCOPED_TRACE(followers);
    Rebuild();
    // D defends under its lord 21; A's officer 12 was captured.
    SetPlayerOfficer(10);
    Slot(0, 0, 10, true);
    Slot(1, 0, 21, true);
    Battle(0, 1, 6);
    BuildRealmBattleContext();
    // One fewer is added because 23 already follows 21: for 8 the loop makes officers 300 to 306,
    // seven in all.
    for (int32_t i = 0; i < followers - 1; ++i) Officer(300 + i, kD, 6, 6, 21);
    Entry(0, 0, 12, kBattleStatusRecruited);
    ApplyBattleOfficerStatuses();
    EXPECT_EQ(GetOfficerInfluence(12), kD);
    EXPECT_EQ(GetOfficerLinkedOfficer(12), followers == 8 ? 21 : 20);
    EXPECT_EQ(GetOfficerLand(12), followers == 8 ? 6 : 5);
  }
}

TEST_F(StatusTest, TheBeatenOfficersOfTheTakenLandFallBackToTheirRuler) {
  // Land 6 taken: lord 21 (free) falls back to ruler 20 and hands his
  // follower 23 on; 23 (absent) stays with his new leader.
  Fight(0, 0, 6);
  Entry(1, 0, 21, kBattleStatusReleased);
  ApplyBattleOfficerStatuses();
  EXPECT_EQ(Rec(21)->live.officerClass, kOfficerPositionFallenHolder);
  // Land 6 is lost but the capital, land 5, still stands, so the lord has somewhere to fall back
  // to. He loses his post and stays under ruler 20.
  EXPECT_EQ(GetOfficerLand(21), 5);
  EXPECT_EQ(GetOfficerLinkedOfficer(21), 20);
  EXPECT_EQ(GetOfficerLinkedOfficer(23), 20);
}

TEST_F(StatusTest, WithoutTheRealmResultFlagOnlyTheHardFatesApply) {
  Fight(0, 0, 6, false);
  Entry(1, 0, 21, kBattleStatusFree);
  Entry(1, 1, 22, kBattleStatusExecuted);
  // Officer 40 is in no table entry and stands in the taken land. With the flag set he would be
  // moved to the capital; here he must stay in 6, as must lord 21.
  Officer(40, kD, 6, 6, 20);
  ApplyBattleOfficerStatuses();
  ApplyAftermathToAbsentOfficers();
  EXPECT_EQ(Rec(21)->live.officerClass, kOfficerPositionLord);
  EXPECT_EQ(GetOfficerLand(21), 6);
  EXPECT_EQ(Rec(22)->live.state, 2);
  EXPECT_EQ(GetOfficerLand(40), 6);
}

TEST_F(StatusTest, OnACapitalFallFollowersJoinALordWhoBrokeAwayOrAreReleased) {
  Fight(0, 0, 5);
  ASSERT_EQ(GetRealmBattleContext()->capitalFall, 1);
  // Lord 21 broke away: he rules influence 3 from land 6.
  Rec(21)->live.officerClass = kOfficerPositionRuler;
  Rec(21)->live.influence = 3;
  Influence(3)->leader = 21;
  Entry(1, 0, 21, kBattleStatusKept);
  Entry(1, 1, 23, kBattleStatusFree);
  Entry(1, 2, 22, kBattleStatusFree);
  Officer(41, kD, 6, 5, 21);  // absent follower of 21
  Officer(42, kD, 6, 5, 20);  // absent follower of the fallen ruler
  // The first call deals with the officers in the tables (23 and 22), the second with those in
  // none (41 and 42). Both follow one rule: an officer linked to 21 joins influence 3, one linked
  // to the fallen ruler ends with no influence.
  ApplyBattleOfficerStatuses();
  ApplyAftermathToAbsentOfficers();
  EXPECT_EQ(GetOfficerInfluence(23), 3);
  EXPECT_EQ(GetOfficerLand(23), 6);
  EXPECT_EQ(GetOfficerInfluence(22), -1);
  EXPECT_EQ(GetOfficerInfluence(41), 3);
  EXPECT_EQ(GetOfficerInfluence(42), -1);
}

TEST_F(StatusTest, ABandThatWinsTypeFourRisesToAnInfluence) {
  // The player (10) leads a vagabond band with member 11; 12 is absent.
  Rec(10)->live.officerClass = kOfficerPositionBandLeader;
  Rec(11)->live.officerClass = kOfficerPositionBandMember;
  Rec(12)->live.officerClass = kOfficerPositionBandMember;
  Fight(4, 0, 7);
  Entry(0, 0, 10, kBattleStatusFree);
  Entry(0, 1, 11, kBattleStatusFree);
  ApplyBattleOfficerStatuses();
  // Officer 12 has no entry, so his rise from band member comes from this second pass. The
  // achievement list must hold 24 just once although both passes ran.
  ApplyAftermathToAbsentOfficers();
  EXPECT_EQ(Rec(10)->live.officerClass, kOfficerPositionRuler);
  EXPECT_EQ(Rec(11)->live.officerClass, kOfficerPositionOrdinary);
  EXPECT_EQ(Rec(12)->live.officerClass, kOfficerPositionOrdinary);
  EXPECT_EQ(Achievements(), (std::vector<int32_t>{24}));
}

TEST_F(StatusTest, AbsentOfficersOfTheTakenLandFallBackAndOthersStay) {
  Fight(0, 0, 7);
  Officer(40, kD, 6, 7, 20);  // in the battle land
  Officer(41, kD, 7, 7, 20);  // band leader's post: stays
  Officer(42, kD, 6, 6, 21);  // elsewhere
  // Only the absent pass runs, and no table entry was set. Standing in land 7 isn't enough to be
  // moved: 40 and 41 both do, and 41 is kept there by his post, class 7.
  ApplyAftermathToAbsentOfficers();
  EXPECT_EQ(GetOfficerLand(40), 5);
  EXPECT_EQ(GetOfficerLinkedOfficer(40), 20);
  EXPECT_EQ(GetOfficerLand(41), 7);
  EXPECT_EQ(GetOfficerLand(42), 6);
}

TEST_F(StatusTest, ABeatenRulerInTheBattleLandDoesNotFollowHimself) {
  // A's ruler led the failed attack from within land 7; his officer 11
  // stood there too and falls back to him.
  Rec(10)->live.extra = 7;
  // extra puts both officers in the battle land. Winner 1 makes A the beaten side, so both qualify
  // for falling back to ruler 10. For 10 himself that would be a link to himself, so his link must
  // stay -1.
  Rec(11)->live.extra = 7;
  Fight(0, 1, 7);
  Entry(0, 0, 10, kBattleStatusFree);
  Entry(0, 1, 11, kBattleStatusFree);
  ApplyBattleOfficerStatuses();
  EXPECT_EQ(GetOfficerLinkedOfficer(10), -1);
  EXPECT_EQ(GetOfficerLinkedOfficer(11), 10);
}

TEST_F(StatusTest, AnOfficerDismissedOnTheResultScreenIsReleased) {
  Fight(0, 0, 7);
  // Officer 12 is in no slot and no entry. The dismissal is found through his fate alone, and 11,
  // who has none, stays with A.
  SetBattleFate(12, kBattleFateDismissed);
  ApplyBattleOfficerStatuses();
  EXPECT_EQ(GetOfficerInfluence(12), -1);
  EXPECT_EQ(GetOfficerInfluence(11), kA);
}

TEST_F(StatusTest, TheAftermathRunsOnlyAfterARealmBattle) {
  Slot(0, 0, 10, true);
  Slot(1, 0, 20, true);
  SetSlotSecondValue(setup_, 0, 0, 700);
  Influence(kA)->resources.counter1 = 100;
  // The event battle runs first so that the untouched purse of 100 and fatigue of 0 show that
  // nothing was applied. The second run uses the same slots, and only the battle differs.
  Battle(11, 0, 5);
  RunRealmBattleAftermath();
  EXPECT_FALSE(IsRealmBattle());
  EXPECT_EQ(Influence(kA)->resources.counter1, 100);
  EXPECT_EQ(Rec(10)->live.band, 0);
  Battle(0, 1, 5);
  RunRealmBattleAftermath();
  EXPECT_TRUE(IsRealmBattle());
  // The slot's second value goes to the influence's counter1: 100 + 700 = 800. A receives it
  // although its attack failed.
  EXPECT_EQ(Influence(kA)->resources.counter1, 800);
  EXPECT_EQ(Rec(10)->live.band, 5);
  // The test never builds the context or fills an entry, so the run itself must do both from the
  // slots.
  EXPECT_EQ(GetSideEntryOfficer(0, 0), 10);
  EXPECT_EQ(GetSideEntryStatus(0, 0), kBattleStatusFree);
}

TEST_F(StatusTest, NoSetUpLeavesTheRealmAlone) {
  Fight(0, 0, 7);
  // The context of the earlier battle still marks 21 as executed when the set-up is reset. The run
  // must clear the realm-battle flag and not act on that old entry, which would put his state at 2
  // instead of 1.
  Entry(1, 0, 21, kBattleStatusExecuted);
  ResetBattleSetup(setup_);
  SetBattleType(setup_, 255);
  RunRealmBattleAftermath();
  EXPECT_FALSE(IsRealmBattle());
  EXPECT_EQ(Rec(21)->live.state, 1);
}

}  // namespace
}  // namespace aftermath_test
