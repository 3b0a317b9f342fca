// The membership effects of a resolved command, kind by kind, and the
// routines only they use: the hand-over of a post, demotion and
// dismissal, the succession of a ruler, the moves to a land.

#include "game/realm/command_membership.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/shared_random.h"
#include "game/realm/realm_turn_commands.h"
#include "tests/game/realm/commands/command_world.h"

namespace command_world::membership_test {

constexpr int32_t kRow = 32;

class CommandMembership : public CommandWorld {
 protected:
  CommandMembership() {
    systemRows_[kAbdicationNoticeAlone] = "%s gives way to %s";
    systemRows_[kAbdicationNoticeWithCircle] = "%s leaves with the circle for %s";
    systemRows_[kDemotionNotice] = "%s loses %s";
    systemRows_[kDismissalNotice] = "%s dismisses %s";
  }
  void SetUp() override {
    CommandWorld::SetUp();
    SetPlayerOfficer(kPlayer);
    command_.commandId = kRow;
    command_.elementResults[0].officer = kTarget;
  }
  // Kind `kind` with its target in step 0 and every other step 1.
  void Run(int32_t kind) {
    Row(kRow).Byte(110, kind).Byte(111, 0).Byte(112, 1).Byte(113, 1).Byte(114, 1);
    ApplyCommandMembershipEffect(&command_);
  }
  // The player and partners 60 and 61, all of influence 3, defect to 5.
  void DefectWithTwoPartners() {
    Officer(kPlayer, kHome, 6, 0);
    Officer(60, kHome, 6, 0);
    Officer(61, kHome, 6, 0);
    Partners(60, 61);
    command_.elementResults[1].influence = kOther;
    Run(1);
  }
  static int32_t Position(int32_t officer) { return GetOfficerPosition(officer); }
  static int32_t InfluenceOf(int32_t officer) { return GetOfficerInfluence(officer); }
  CDominyCmdTurnStart command_;
};

TEST_F(CommandMembership, LeavingFoundsABandOnlyWithTheCircle) {
  Rule(kHome, 30, 0);
  Officer(kPlayer, kHome, 6, 0, 30);
  Run(0);
  EXPECT_EQ(Position(kPlayer), 9) << "nobody of the circle: the player only leaves";
  EXPECT_EQ(InfluenceOf(kPlayer), -1);

  // A partner who rules influence 5 hands it on before he follows.
  Officer(kPlayer, kHome, 6, 0, 30);
  Rule(kOther, 50, 5);
  Officer(51, kOther, 2, 5, 50);
  Officer(52, kOther, 6, 5, 50);
  Officer(53, kOther, 6, 5, 50);
  Partners(50, -1);
  Run(0);
  const int32_t band = InfluenceOf(kPlayer);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_NE(band, kHome);
  EXPECT_EQ(Position(kPlayer), 7);
  EXPECT_EQ(GetInfluenceRuler(band), kPlayer);
  EXPECT_EQ(InfluenceOf(50), band);
  EXPECT_EQ(Position(50), 8);
  EXPECT_EQ(GetInfluenceRuler(kOther), 51) << "the post holder succeeds";
  EXPECT_EQ(Position(51), 1);
}

TEST_F(CommandMembership, DefectingIntoAFullInfluenceReleasesItsLeastNeeded) {
  // Influence 5: ruler 50, 55 lords (position 4, never released) and two
  // officers of position 6: officer 5 with the larger counters but of the
  // group kept longest, and officer 120. The player and two partners come
  // in: 58 + 3 is one too many.
  Rule(kOther, 50, 5);
  for (int32_t officer = 100; officer < 156; ++officer) {
    if (officer != 120) Officer(officer, kOther, 4, 5, 50);
  }
  Officer(120, kOther, 6, 5, 50);
  Officer(5, kOther, 6, 5, 50);
  Rec(5)->live.counterA = 900;
  DefectWithTwoPartners();
  EXPECT_EQ(InfluenceOf(kPlayer), kOther);
  EXPECT_EQ(InfluenceOf(60), kOther);
  EXPECT_EQ(InfluenceOf(61), kOther);
  EXPECT_EQ(InfluenceOf(120), -1) << "the one released";
  EXPECT_EQ(InfluenceOf(5), kOther);
  EXPECT_EQ(CountInfluenceOfficersInPlay(kOther), 60);
}

TEST_F(CommandMembership, DefectingReleasesTheLargestCountersOfTheGroupLetGoFirst) {
  // Influence 5 is full: ruler 50, 55 lords and four officers of position 6
  // of one group whose counters tell them apart. Three come in, so the
  // three with the largest counters go; the group order must keep the
  // counter order among officers it does not separate.
  Rule(kOther, 50, 5);
  for (int32_t officer = 100; officer < 155; ++officer) Officer(officer, kOther, 4, 5, 50);
  const int32_t counters[4][2] = {{160, 40}, {161, 30}, {162, 20}, {163, 10}};
  for (const auto& [officer, counter] : counters) {
    Officer(officer, kOther, 6, 5, 50);
    Rec(officer)->live.counterA = static_cast<uint32_t>(counter);
  }
  DefectWithTwoPartners();
  EXPECT_EQ(InfluenceOf(160), -1);
  EXPECT_EQ(InfluenceOf(161), -1);
  EXPECT_EQ(InfluenceOf(162), -1);
  EXPECT_EQ(InfluenceOf(163), kOther) << "the smallest counters stay";
}

TEST_F(CommandMembership, RecruitingFoundsAnInfluenceAndDissolvesTheTargetsBand) {
  Officer(kPlayer, -1, 9, 2);
  Rule(kOther, kTarget, 5, 7);
  Officer(51, kOther, 8, 5, kTarget);
  Run(3);
  const int32_t founded = InfluenceOf(kPlayer);
  ASSERT_TRUE(IsRealmInfluence(founded));
  EXPECT_EQ(Position(kPlayer), 7);
  EXPECT_EQ(InfluenceOf(kTarget), founded);
  EXPECT_EQ(InfluenceOf(51), -1) << "the band its ruler left is dissolved";
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(kOther)));
}

TEST_F(CommandMembership, WithoutAFreeInfluenceNobodyFoundsOrIsRecruited) {
  // Every record is ruled and no ruler leads a band that could make room.
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    Rule(influence, 200 + influence, influence % kLandCount);
  }
  Officer(kPlayer, -1, 9, 2);
  Officer(kTarget, -1, 9, 4);
  for (const int32_t kind : {3, 7}) {
    SCOPED_TRACE(kind);
    Run(kind);
    EXPECT_EQ(Position(kPlayer), 9);
    EXPECT_EQ(InfluenceOf(kPlayer), -1);
    EXPECT_EQ(Position(kTarget), 9);
    EXPECT_EQ(InfluenceOf(kTarget), -1);
  }
}

TEST_F(CommandMembership, AbdicatingHandsThePostOverWithANotice) {
  Rule(kHome, kPlayer, 0);
  Hold(1, kPlayer);
  Officer(kTarget, kHome, 2, 1, kPlayer);
  Influence(kHome)->second = kTarget;
  Officer(31, kHome, 6, 0, kPlayer);
  Run(4);
  EXPECT_EQ(GetInfluenceRuler(kHome), kTarget);
  EXPECT_EQ(Position(kTarget), 1);
  EXPECT_EQ(GetOfficerLand(kTarget), 0);
  EXPECT_EQ(Influence(kHome)->second, -1);
  EXPECT_EQ(GetLandHolder(0), kTarget);
  EXPECT_EQ(GetLandHolder(1), kTarget);
  EXPECT_EQ(GetOfficerLinkedOfficer(31), kTarget);
  EXPECT_EQ(Position(kPlayer), 9);
  EXPECT_EQ(std::string(command_.followUpText), Name(kPlayer) + " gives way to " + Name(kTarget));
  EXPECT_EQ(command_.ownNoticeSet, 1);
  EXPECT_EQ(command_.wantsFollowUpWindow, 1);
}

TEST_F(CommandMembership, APostHolderHandsOverHisPostButNotTheRule) {
  Rule(kHome, 30, 0);
  Officer(kPlayer, kHome, 2, 0, 30);
  Influence(kHome)->second = kPlayer;
  Officer(kTarget, kHome, 6, 0, 30);
  Run(4);
  EXPECT_EQ(GetInfluenceRuler(kHome), 30);
  EXPECT_EQ(Influence(kHome)->second, kTarget);
  EXPECT_EQ(Position(kTarget), 2);
  EXPECT_EQ(GetOfficerLinkedOfficer(kTarget), -1);
  EXPECT_EQ(Position(kPlayer), 9);
}

TEST_F(CommandMembership, APartnerWhoTakesThePostStaysWithIt) {
  // The partner who succeeds does not leave with the player: the influence
  // keeps a ruler that serves it, and the player, with nobody else of the
  // circle, leaves alone.
  Rule(kHome, kPlayer, 0);
  Officer(kTarget, kHome, 2, 1, kPlayer);
  Influence(kHome)->second = kTarget;
  Partners(kTarget, -1);
  Run(4);
  EXPECT_EQ(GetInfluenceRuler(kHome), kTarget);
  EXPECT_EQ(InfluenceOf(kTarget), kHome);
  EXPECT_EQ(Position(kTarget), 1);
  EXPECT_EQ(InfluenceOf(kPlayer), -1);
  EXPECT_EQ(std::string(command_.followUpText), Name(kPlayer) + " gives way to " + Name(kTarget));

  // With a second partner the player founds a band with that one only.
  Rule(kHome, kPlayer, 0);
  Officer(kTarget, kHome, 2, 1, kPlayer);
  Influence(kHome)->second = kTarget;
  Officer(60, kHome, 6, 0, kPlayer);
  Partners(kTarget, 60);
  command_.ownNoticeSet = 0;
  Run(4);
  const int32_t band = InfluenceOf(kPlayer);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_EQ(Position(kPlayer), 7);
  EXPECT_EQ(InfluenceOf(60), band);
  EXPECT_EQ(InfluenceOf(kTarget), kHome);
  EXPECT_EQ(GetInfluenceRuler(kHome), kTarget);
  EXPECT_EQ(std::string(command_.followUpText), Name(kPlayer) + " leaves with the circle for " + Name(kTarget));
}

TEST_F(CommandMembership, ExpellingByChoiceArmsItsEvent) {
  struct Case {
    int32_t choice;
    int32_t event;
    int32_t state;
  };
  for (const Case& c : {Case{0, kExpelledEvent, 1}, Case{1, kRemovedEvent, 2}, Case{2, kNoFollowUpEvent, 1}}) {
    CDominyCmdTurnStart fresh;
    fresh.commandId = kRow;
    fresh.elementResults[0].officer = kTarget;
    fresh.elementResults[1].choice = c.choice;
    Rule(kHome, kPlayer, 0);
    Officer(kTarget, kHome, 6, 0, kPlayer);
    GetRealmPlayerRecord()->officerList[0] = kTarget;
    Row(kRow).Byte(110, 5).Byte(111, 0).Byte(114, 1);
    ApplyCommandMembershipEffect(&fresh);
    EXPECT_EQ(fresh.followUp.eventId, c.event) << c.choice;
    EXPECT_EQ(Rec(kTarget)->live.state, c.state) << c.choice;
    EXPECT_EQ(InfluenceOf(kTarget), c.choice == 2 ? kHome : -1) << c.choice;
    if (c.choice == 1) {
      EXPECT_EQ(GetRealmPlayerRecord()->officerList[0], -1) << "out of the companion list";
    }
    if (c.event != kNoFollowUpEvent) {
      EXPECT_EQ(fresh.followUp.officerA, kTarget);
      EXPECT_EQ(fresh.followUp.flag, 1);
      EXPECT_EQ(fresh.resultShown, 1);
    }
  }
}

TEST_F(CommandMembership, DemotionAndDismissalTellWhoLostWhat) {
  Rule(kHome, kPlayer, 0);
  Officer(kTarget, kHome, 2, 0, kPlayer);
  Influence(kHome)->second = kTarget;
  Run(6);
  EXPECT_EQ(std::string(command_.followUpText), Name(kTarget) + " loses " + GetPositionName(2));
  EXPECT_EQ(Position(kTarget), 5);
  EXPECT_EQ(Influence(kHome)->second, -1);
  EXPECT_EQ(Rec(kTarget)->live.counterA, 1u) << "trunc(3 x 0.5)";
  EXPECT_EQ(Rec(kTarget)->live.counterB, 1u);

  // A lord (parameter 152 = 4) goes back to the ruler's land.
  Officer(kTarget, kHome, 4, 6, kPlayer);
  Officer(33, kHome, 6, 6, kTarget);
  DemoteOrDismissOfficer(kTarget);
  EXPECT_EQ(Position(kTarget), 5);
  EXPECT_EQ(GetOfficerLand(kTarget), 0);
  EXPECT_EQ(Rec(kTarget)->live.counterA, 2u);
  EXPECT_EQ(GetOfficerLinkedOfficer(33), kPlayer);

  Officer(kTarget, kHome, 6, 0, kPlayer);
  Run(6);
  EXPECT_EQ(std::string(command_.followUpText), Name(kPlayer) + " dismisses " + Name(kTarget));
  EXPECT_EQ(InfluenceOf(kTarget), -1);
}

TEST_F(CommandMembership, APartnerTakesTheFirstFreeSlot) {
  Officer(kTarget, -1, 9, 0);
  GetRealmPlayerRecord()->officerList[0] = 70;
  GetRealmPlayerRecord()->officerList[1] = kTarget;
  GetRealmPlayerRecord()->officerList[2] = 71;
  Partners(-1, 77);
  Run(11);
  EXPECT_EQ(GetPartnerSlot(0), kTarget);
  EXPECT_EQ(GetPartnerSlot(1), 77) << "the partner in slot 1 stays";
  EXPECT_EQ(GetRealmPlayerRecord()->officerList[1], 71) << "the list closes up";
  EXPECT_EQ(GetRealmPlayerRecord()->officerList[2], -1);
  Partners(78, 77);
  command_.elementResults[0].officer = 13;
  Run(11);
  EXPECT_EQ(GetPartnerSlot(0), 78);
  EXPECT_EQ(GetPartnerSlot(1), 77);
}

TEST_F(CommandMembership, AFollowerNeedsALordButItsBandIsDissolvedAnyway) {
  Rule(kHome, 30, 0);
  Officer(kPlayer, kHome, 3, 0, 30);
  Rule(kOther, kTarget, 5, 7);
  Officer(51, kOther, 8, 5, kTarget);
  Run(13);
  EXPECT_EQ(InfluenceOf(kTarget), -1) << "nobody is recruited, the band goes";
  EXPECT_EQ(InfluenceOf(51), -1);

  Officer(kPlayer, kHome, 4, 2, 30);
  Officer(kTarget, -1, 9, 7);
  Run(13);
  EXPECT_EQ(InfluenceOf(kTarget), kHome);
  EXPECT_EQ(GetOfficerLinkedOfficer(kTarget), kPlayer);
  EXPECT_EQ(GetOfficerLand(kTarget), 2);
}

TEST_F(CommandMembership, TheSuccessorHoldsTheHighestPostAndTakesTheRulersLands) {
  Rule(kOther, 50, 5);
  Officer(5, kOther, 6, 5, 50);
  Officer(900, kOther, 2, 6, 50);
  Officer(901, kOther, 3, 6, 50);
  Hold(8, 50);
  SucceedInfluenceRuler(50);
  EXPECT_EQ(GetInfluenceRuler(kOther), 900);
  EXPECT_EQ(Position(900), 1);
  EXPECT_EQ(GetOfficerLand(900), 5);
  EXPECT_EQ(GetLandHolder(8), 900);
  EXPECT_EQ(GetOfficerLinkedOfficer(5), 900);

  // Left with one officer but the old ruler, it recruits a free officer.
  Rule(kHome, 30, 0);
  Officer(31, kHome, 6, 0, 30);
  Officer(45, -1, 9, 0);
  SucceedInfluenceRuler(30);
  EXPECT_EQ(GetInfluenceRuler(kHome), 31);
  EXPECT_EQ(InfluenceOf(45), kHome);
}

TEST_F(CommandMembership, TheSuccessorIsFirstByPositionThenCountersThenGroup) {
  // Two lords with equal counters: the group decides (officers 0..99
  // first), whatever order the shuffle left them in.
  for (uint32_t seed = 0; seed < 32; ++seed) {
    SCOPED_TRACE(seed);
    Rule(kOther, 30, 5);
    Officer(112, kOther, 4, 5, 30);
    Officer(91, kOther, 4, 5, 30);
    Officer(49, kOther, 6, 5, 30);
    SetRandomSeed(seed);
    SucceedInfluenceRuler(30);
    EXPECT_EQ(GetInfluenceRuler(kOther), 91);
  }
}

TEST_F(CommandMembership, MovesAndGrantsOfLands) {
  Rule(kHome, kPlayer, 0, 7);
  Officer(31, kHome, 8, 0, kPlayer);
  command_.elementResults[1].land = 9;
  Run(12);
  EXPECT_EQ(GetOfficerLand(kPlayer), 9);
  EXPECT_EQ(GetOfficerLand(31), 9) << "a band moves with its ruler";

  Rule(kOther, 50, 5);
  Officer(51, kOther, 6, 5, 50);
  Officer(52, kOther, 6, 5, 53);
  MoveInfluenceToLand(kOther, 11);
  EXPECT_EQ(GetLandHolder(11), 50);
  EXPECT_EQ(GetOfficerLand(50), 11);
  EXPECT_EQ(GetOfficerLand(51), 11);
  EXPECT_EQ(GetOfficerLand(52), 5) << "a follower of somebody else stays";

  Rule(kHome, kPlayer, 0);
  command_.elementResults[1].land = 13;
  GetLandRecord(13)->bytes[0] = 4;
  Run(8);
  EXPECT_EQ(GetLandHolder(13), kPlayer);
  EXPECT_EQ(GetLandRecord(13)->bytes[0], 0);
  EXPECT_EQ(GetLandRecord(13)->adjustment, 2);
}

}  // namespace command_world::membership_test
