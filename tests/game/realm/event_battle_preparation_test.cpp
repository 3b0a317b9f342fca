// The event battle between a rebel and the ruler he defies: the header,
// the defender's side (the player, his ruler, the ruler's followers), the
// attacker's side, the flags and marks of each slot, the labels, and a
// defender who is no officer.
//
// The realm: influence 1 (name 3, colour 6) ruled by officer 10 from land
// 5, where the player's officer 50 serves; influence 2 (name 4, colour 7)
// ruled by officer 20, whom officers 21 and 22 follow.

#include "game/realm/event_battle_preparation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/battle_member_checks.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

using battle_member_checks::FreshMembers;
using battle_member_checks::MemberOfficers;

// Officer numbers shared by the tests below. The rebel is a follower of the rebel ruler and not
// the ruler himself, so a test can tell whether a value came from the rebel who was passed in or
// from the ruler found through him.
constexpr int32_t kPlayer = 50;
constexpr int32_t kRuler = 10;
constexpr int32_t kRebelRuler = 20;
constexpr int32_t kRebel = 21;

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

// Tests build on one small realm and change just the fields they are about. The battle setup is
// reached through a pointer and not owned by the fixture.
class EventBattlePreparation : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{59, 5000}});
    RuleFrom(1, kRuler, 5);
    RuleFrom(2, kRebelRuler, 8);
    JoinAs(kPlayer, 1, 6, 5, kRuler);
    SetPlayerOfficer(kPlayer);
    JoinAs(kRebel, 2, 6, 8, kRebelRuler);
    JoinAs(22, 2, 4, 8, kRebelRuler);
    InfluenceAt(1)->nameId = 3;
    InfluenceAt(1)->colour = 6;
    InfluenceAt(2)->nameId = 4;
    InfluenceAt(2)->colour = 7;
    setup = GetBattleSetup();
    ASSERT_NE(setup, nullptr);
    // Clears the setup so that labels and slots read later come from the call under test.
    ResetBattleSetup(setup);
  }
  // A follower with a position and a need value.
  static void Follower(int32_t officer, int32_t leader, int8_t position, uint16_t need = 0) {
    // Followers made here serve influence 1 on land 5, the defender's realm. The leader is a
    // parameter because the member lists go by whom an officer follows, not just by the influence
    // he serves.
    JoinAs(officer, 1, position, 5, leader);
    OfficerAt(officer)->live.statW4 = need;
  }

  BattleSetup* setup = nullptr;
};

// Lower positions come first, and at equal position the higher need wins. Officers 61, 62 and 63
// hold positions 2, 3 and 4; then 64, 65 and 66 share position 6 with needs 500, 300 and 100. Five
// places follow the ruler, so 66 drops out. The player also follows the ruler at position 6 but is
// not listed a second time.
TEST_F(EventBattlePreparation, TheDefendersSideIsThePlayerHisRulerAndTheFirstFiveFollowers) {
  // Position decides first, then the need value.
  Follower(66, kRuler, 6, 100);
  Follower(64, kRuler, 6, 500);
  Follower(62, kRuler, 3);
  Follower(65, kRuler, 6, 300);
  Follower(61, kRuler, 2);
  Follower(63, kRuler, 4);
  SetSecondOfficer(64);
  BattleMemberRecord record = FreshMembers();
  BuildDefenderSideMembers(&record, kPlayer);
  EXPECT_EQ(MemberOfficers(record, 9), (std::vector<int32_t>{kPlayer, -1, kRuler, 61, 62, 63, 64, 65, -1}));
  // Role values combine: the player's slot has 0x05 and the ruler's 0x06, and a player who rules
  // has 0x05 | 0x06 = 0x07, as the next test expects.
  EXPECT_EQ(record.slots[0].role, 0x05);
  EXPECT_EQ(record.slots[0].playerMark, 1);
  EXPECT_EQ(record.slots[1].role, 0);
  // Slot 1 stays empty between the player and the ruler. A mark of -1 tells an empty slot from a
  // filled one that is not the player's, which has 0.
  EXPECT_EQ(record.slots[1].playerMark, -1);
  EXPECT_EQ(record.slots[2].role, 0x06) << "the ruler's slot";
  EXPECT_EQ(record.slots[3].role, 0);
  // Officer 64 sorts to slot 6 by position and need. Being the second officer changes his role but
  // neither his place nor his mark.
  EXPECT_EQ(record.slots[6].role, 0x05) << "the player's second officer";
  for (int32_t slot = 2; slot < 8; ++slot) EXPECT_EQ(record.slots[slot].playerMark, 0) << slot;
}

TEST_F(EventBattlePreparation, APlayerWhoRulesHoldsTheRulersSlotAndSixFollowersJoin) {
  // The influence's leader word alone makes the player ruler here; his own link still points to
  // officer 10.
  InfluenceAt(1)->leader = kPlayer;
  // Positions run from 2 for officer 61 to 8 for officer 67. With no separate ruler to seat,
  // followers start at slot 2 and six of them fit, so 67 is the one left out.
  for (int32_t officer : {61, 62, 63, 64, 65, 66, 67}) Follower(officer, kPlayer, static_cast<int8_t>(officer - 59));
  Follower(68, kRuler, 2);  // follows the former ruler: no candidate
  BattleMemberRecord record = FreshMembers();
  BuildDefenderSideMembers(&record, kPlayer);
  EXPECT_EQ(MemberOfficers(record, 9), (std::vector<int32_t>{kPlayer, -1, 61, 62, 63, 64, 65, 66, -1}));
  EXPECT_EQ(record.slots[0].role, 0x07);
  EXPECT_EQ(record.slots[2].role, 0);
}

TEST_F(EventBattlePreparation, TheAttackersSideIsTheRebelsRulerAndHisFollowersButThePlayer) {
  // The link makes the player a follower of the attackers' ruler, which would put him among the
  // candidates; the expected list must still leave him out.
  OfficerAt(kPlayer)->live.link = kRebelRuler;
  BattleMemberRecord record = FreshMembers();
  // The rebel passed in serves to find his ruler, who opens the side. The rebel himself is then
  // sorted among the followers and ends in slot 2.
  BuildAttackerSideMembers(&record, kRebel);
  // 22 holds position 4, the rebel position 6.
  EXPECT_EQ(MemberOfficers(record, 4), (std::vector<int32_t>{kRebelRuler, 22, kRebel, -1}));
  EXPECT_EQ(record.slots[0].role, 0x06);
  EXPECT_EQ(record.slots[1].role, 0);
  EXPECT_EQ(record.slots[0].playerMark, 0);
  EXPECT_EQ(record.slots[3].playerMark, -1);
}

// Officer 0 is a real officer number. If a missing ruler were taken as 0 instead of -1, officers
// 30 and 31 would be drawn into both sides.
TEST_F(EventBattlePreparation, ASideWithoutARulerDrawsNoFollowersOfOfficerZero) {
  // Officers 30 and 31 follow officer 0, who rules influence 3.
  RuleFrom(3, 0, 9);
  JoinAs(30, 3, 4, 9, 0);
  JoinAs(31, 3, 6, 9, 0);
  BattleMemberRecord attackers = FreshMembers();
  BuildAttackerSideMembers(&attackers, 5000);
  EXPECT_EQ(MemberOfficers(attackers, 3), (std::vector<int32_t>{-1, -1, -1}));
  BattleMemberRecord defenders = FreshMembers();
  BuildDefenderSideMembers(&defenders, 5000);
  // The defender's list opens with the player even though the officer passed in, 5000, does not
  // exist.
  EXPECT_EQ(MemberOfficers(defenders, 4), (std::vector<int32_t>{kPlayer, -1, -1, -1}));
}

// Side 0 is the defender and side 1 the attacker. The side's officer is the one passed in, the
// player or the rebel, while the commander's slot belongs to the ruler: slot 2 on side 0, after
// the player and the empty slot, and slot 0 on side 1.
TEST_F(EventBattlePreparation, TheBattleIsAnEventBattleOnTheDefendersLand) {
  ASSERT_TRUE(PrepareEventBattle(kRebel, kPlayer));
  EXPECT_EQ(GetBattleType(setup), 7);
  EXPECT_EQ(GetSetupParamFirstWord(setup), 1);
  EXPECT_EQ(GetBattleSetupLand(setup), 5);
  EXPECT_EQ(GetSetupParamSecondWord(setup), 5);
  EXPECT_EQ(GetSetupParamByteA(setup), 2);
  EXPECT_EQ(GetSetupParamByteB(setup), 0);
  EXPECT_EQ(GetSideSmallByte(setup, 0), 0);
  EXPECT_EQ(GetSideSmallByte(setup, 1), 2);
  EXPECT_EQ(GetSideNameId(setup, 0), 3);
  EXPECT_EQ(GetSideColour(setup, 0, 0), 6);
  EXPECT_EQ(GetSideOfficer(setup, 0), kPlayer);
  EXPECT_EQ(GetSideNameId(setup, 1), 4);
  EXPECT_EQ(GetSideColour(setup, 1, 0), 7);
  EXPECT_EQ(GetSideOfficer(setup, 1), kRebel);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
  EXPECT_EQ(GetSlotKind(setup, 0, 0), 1);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 2), kRuler);
  EXPECT_TRUE(IsSlotCommander(0, 2, setup));
  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), kRebelRuler);
  EXPECT_TRUE(IsSlotCommander(1, 0, setup));
  EXPECT_EQ(GetSlotOfficer(setup, 1, 2), kRebel);
}

// The defender's side looks like his ruler but where the player has his
// own looks; the attacker's side like the rebel's ruler.
TEST_F(EventBattlePreparation, TheSidesTakeTheLooksOfTheirRulers) {
  const int8_t ruler[3] = {1, 2, 3};
  // A look of -1 means the player has none of his own, so the ruler's is used: {-1, -1, 8} over
  // {1, 2, 3} gives {1, 2, 8}.
  const int8_t player[3] = {-1, -1, 8};
  const int8_t rebelRuler[3] = {4, 5, 6};
  for (int32_t j = 0; j < 3; ++j) {
    OfficerAt(kRuler)->live.styles[j] = ruler[j];
    OfficerAt(kPlayer)->live.styles[j] = player[j];
    OfficerAt(kRebelRuler)->live.styles[j] = rebelRuler[j];
  }
  ASSERT_TRUE(PrepareEventBattle(kRebel, kPlayer));
  const int32_t side0[3] = {1, 2, 8};
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(GetSideIdPair(setup, 0, j, false), side0[j]) << j;
    EXPECT_EQ(GetSideIdPair(setup, 1, j, false), rebelRuler[j]) << j;
  }
}

TEST_F(EventBattlePreparation, EachSidesTroopsComeOutOfItsInfluencesPurse) {
  GetInfluencePurse(1)->counter1 = 100'000;
  GetInfluencePurse(2)->counter1 = 100'000;
  for (int32_t officer : {kPlayer, kRuler, kRebelRuler, kRebel, 22}) OfficerAt(officer)->live.statW4 = 500;
  ASSERT_TRUE(PrepareEventBattle(kRebel, kPlayer));
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    int32_t troops = 0;
    for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
      if (HasSlotOfficer(setup, side, slot)) troops += GetSlotFirstValue(setup, side, slot);
    }
    // Without this check a battle with no troops would pass the two comparisons below as 0 equal
    // to 0.
    EXPECT_GT(troops, 0);
    EXPECT_EQ(GetSideValue(setup, side), troops);
    // Side 0 pays from influence 1 and side 1 from influence 2. The sum over the slots, the side's
    // value and the amount taken from the purse must agree.
    EXPECT_EQ(GetInfluencePurse(1 + side)->counter1, 100'000 - troops);
  }
}

TEST_F(EventBattlePreparation, ADefenderWhoIsNoOfficerGivesNoLandAndKeepsTheLabels) {
  // These values are planted before the call, so finding them afterwards shows that the defender's
  // labels were left alone and not written with a default.
  SetSetupParamSecondWord(setup, 77);
  SetSideNameId(setup, 0, 11);
  SetSideColour(setup, 0, 0, 9);
  SetSideOfficer(setup, 0, 33);
  // An influence whose words are no label indices keeps the other side's too.
  InfluenceAt(2)->nameId = 90;
  InfluenceAt(2)->colour = 13;
  SetSideNameId(setup, 1, 12);
  ASSERT_TRUE(PrepareEventBattle(kRebel, 5000));
  // 255 is what the setup holds as its land when the defender gives none.
  EXPECT_EQ(GetBattleSetupLand(setup), 255);
  EXPECT_EQ(GetSetupParamSecondWord(setup), 77);
  EXPECT_EQ(GetSideNameId(setup, 0), 11);
  EXPECT_EQ(GetSideColour(setup, 0, 0), 9);
  EXPECT_EQ(GetSideOfficer(setup, 0), 33);
  EXPECT_EQ(GetSideNameId(setup, 1), 12);
  // The rebel is a valid officer, so his side still gets its officer although its name label was
  // kept.
  EXPECT_EQ(GetSideOfficer(setup, 1), kRebel);
  // The player still opens side 0; without a ruler the ruler's slot is empty.
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 2), -1);
  EXPECT_FALSE(GetInfluenceNameIndex(40, nullptr));
  int32_t name = 99;
  // A refused influence number leaves the output word as it was, so a caller must test the result
  // before using the name.
  EXPECT_FALSE(GetInfluenceNameIndex(-1, &name));
  EXPECT_EQ(name, 99);
}

}  // namespace
