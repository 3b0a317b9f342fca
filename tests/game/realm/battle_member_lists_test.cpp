// The battle member lists over a small realm whose stat bands all give
// factor 1 (a member's scaled stat is its need value): how the scores
// share an influence's troops, the player's army and a campaign's
// members.

#include "game/realm/battle_member_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_record_routines.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

// Officer() stores a need as uint16_t, at most 65535, so a threshold of one million lies above
// every need a test can set.
constexpr int32_t kBandsAboveAll = 1000 * 1000;

class BattleMemberLists : public realm_world::RealmParamWorld {
 protected:
  // The base fixture is set up before Start() is given the parameters. Derived fixtures call this
  // SetUp first in the same way, because their Officer() calls need the realm in place.
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{59, 5000}, {179, kBandsAboveAll}, {180, kBandsAboveAll}, {181, kBandsAboveAll}, {150, 5000},
           {151, 10000}, {152, 20000}});
  }
  // An officer in play with its influence, position, need value,
  // friendship and standing.
  static void Officer(int32_t officer, int32_t influence, int32_t position, int32_t need, int32_t friendship = 0,
                      int32_t standing = 0) {
    // Friendship goes into live.rank and standing into live.level, whatever those field names
    // suggest. The casts limit need to 0..65535 and the other two to 0..255. Calling this again
    // for the same officer overwrites all five values, while the link and land set by other
    // helpers are separate calls.
    Serve(officer, influence);
    SetOfficerPosition(officer, position);
    OfficerRecord* record = GetRealmOfficer(officer);
    record->live.statW4 = static_cast<uint16_t>(need);
    record->live.rank = static_cast<uint8_t>(friendship);
    record->live.level = static_cast<uint8_t>(standing);
  }
  // Only the officer numbers are filled in. Roles, marks and troops stay as InitBattleMemberRecord
  // leaves them, so a test that needs a general must set that role itself. The list must not be
  // longer than the record's slots.
  static void Members(BattleMemberRecord* record, std::vector<int32_t> officers) {
    InitBattleMemberRecord(record);
    for (size_t i = 0; i < officers.size(); ++i) record->slots[i].officer = static_cast<int16_t>(officers[i]);
  }
  // Slots with a negative officer are skipped, so the result shows order but not slot position.
  // Tests that care about the exact slot read record.slots directly.
  static std::vector<int32_t> Listed(const BattleMemberRecord& record) {
    std::vector<int32_t> officers;
    for (const BattleMemberSlot& slot : record.slots) {
      if (slot.officer >= 0) officers.push_back(slot.officer);
    }
    return officers;
  }
};

TEST_F(BattleMemberLists, AnInfluencesMembersShareItsTroops) {
  Officer(40, 1, 1, 10);
  Officer(41, 1, 5, 20);
  Officer(42, 1, 5, 30);
  SetRootOfficerPerson(42, -1);  // no person: counted with the leader's influence
  Officer(50, 2, 1, 40);
  GetInfluencePurse(1)->counter1 = 150;
  GetInfluencePurse(2)->counter1 = 1000;
  BattleMemberRecord record;
  Members(&record, {40, 41, 42, 50});
  record.slots[0].role = kMemberRoleGeneral;

  // Each need weighs ten times its value, so influence 1 asks for 100 + 200 + 300 = 600 but has
  // only 150. Each member gets a quarter: 25, 50 and 75. Officer 50 asks for 400 of influence 2's
  // 1000 and is not cut.
  ComputeBattleMemberScores(&record, 1.0f);
  EXPECT_EQ(record.slots[0].troops, 25) << "150 shared over 100 + 200 + 300";
  EXPECT_EQ(record.slots[1].troops, 50);
  EXPECT_EQ(record.slots[2].troops, 75);
  EXPECT_EQ(record.slots[3].troops, 400) << "enough troops: the full strength";

  // The factor scales what an influence may give, so zero leaves even the well-supplied officer 50
  // with nothing.
  ComputeBattleMemberScores(&record, 0.0f);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(record.slots[i].troops, 0) << i;

  // Without a general the member without a person keeps its strength.
  record.slots[0].role = 0;
  // The previous call left 0 here. Writing 9 first proves that the next call really stores a 0 and
  // does not just skip the slot.
  record.slots[2].troops = 9;
  ComputeBattleMemberScores(&record, 1.0f);
  EXPECT_EQ(record.slots[0].troops, 50) << "150 over 100 + 200";
  EXPECT_EQ(record.slots[2].troops, 0) << "its own troops are none";
}

// The player 10 in influence 0 (ruler 20), its second officer 11, partner
// 12 and officer 1700; candidates 30..35.
class PlayerSide : public BattleMemberLists {
 protected:
  void SetUp() override {
    BattleMemberLists::SetUp();
    Officer(10, 0, 4, 10);
    Officer(11, 0, 5, 10);
    Officer(12, 0, 5, 10);
    Officer(kRealmOfficer1700, 0, 5, 10);
    Officer(20, 0, 1, 10, 9);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 0), 20);
    Officer(30, 0, 5, 10, 5, 20);
    Officer(31, 0, 3, 10, 6);
    Officer(32, 0, 5, 10, 9, 50);
    Officer(33, 0, 5, 10, 9, 10);
    Officer(34, 0, 6, 10, 5);
    Officer(35, 0, 2, 10, 4);  // below the friendship the army asks
    SetPlayerOfficer(10);
    SetSecondOfficer(GetRealmPlayerRecord(), 11);
    SetOfficerPairEntry(12, 0, GetRealmPlayerRecord());
    // The purse is made large so that troops never limit these lists: members with need 10 ask for
    // 100 each, and even a reduced factor leaves far more than that.
    GetInfluencePurse(0)->counter1 = 999999;
  }
};

TEST_F(PlayerSide, ThePlayersArmyListsTheCircleThenTheBestCandidates) {
  BattleMemberRecord record;
  float factor = 0.0f;
  BuildPlayerArmy(&record, &factor);
  // The first four are the player's circle. Among the candidates 31 leads through position 3
  // despite standing 0; the rest hold position 5 and follow by standing 50, 20, 10. Friendship
  // does not order them: 30 with friendship 5 comes before 33 with 9.
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{10, 11, kRealmOfficer1700, 12, 31, 32, 30, 33}));
  EXPECT_EQ(record.slots[0].playerMark, kMemberFirstPlayer);
  EXPECT_EQ(record.slots[0].role, kMemberRoleGeneral);
  for (int32_t i = 1; i < 8; ++i) {
    EXPECT_EQ(record.slots[i].playerMark, 0) << i;
    EXPECT_EQ(record.slots[i].role, 0) << i;
  }
  EXPECT_EQ(record.slots[8].playerMark, -1);
  // The fixtures put eleven officers in influence 0 (10, 11, 12, 1700, 20 and 30 to 35), and eight
  // of them march.
  EXPECT_FLOAT_EQ(factor, 8.0f / 11.0f);
  EXPECT_EQ(record.slots[4].troops, 100);
}

TEST_F(BattleMemberLists, APlayerWithoutInfluenceMarchesAlone) {
  // Influence -1 means none, so there is no roster to take a share of and the factor stays at 1.
  Officer(10, -1, 9, 10);
  SetPlayerOfficer(10);
  BattleMemberRecord record;
  float factor = 0.0f;
  BuildPlayerArmy(&record, &factor);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{10}));
  EXPECT_FLOAT_EQ(factor, 1.0f);
}

// The side of the player's influence: neither the player, its ruler, its
// companions nor its follower 34; the posts lead, then the standing.
TEST_F(PlayerSide, TheSideListsThePostsFirstAndLeavesTheCircleOut) {
  SetOfficerLinkOfficer(34, 10);
  BattleMemberRecord record;
  // The return value is the ruler of the side, 20, although he is not in the list himself.
  EXPECT_EQ(BuildPlayerSideMembers(&record), 20);
  // Officer 35 leads here through position 2, although friendship 4 kept him out of the player's
  // army: this list does not ask for friendship. Then come 31 with position 3 and the position 5
  // officers by standing 50, 20, 10.
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{35, 31, 32, 30, 33}));
  EXPECT_EQ(record.slots[0].role, kMemberRoleGeneral);
  EXPECT_EQ(record.slots[0].playerMark, 0);
  EXPECT_EQ(record.slots[0].troops, 100) << "factor 6 / 11 of 999,999 covers everybody";
}

// The ruler 40 holds the player's land 3; his followers 41 (post 3), 42
// and the second officer 11 (left out).
TEST_F(PlayerSide, TheFilteredSideIsTheLandRulersFollowers) {
  Officer(40, 1, 1, 10);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
  Officer(41, 1, 5, 10);
  Officer(42, 1, 3, 10);
  for (int32_t officer : {41, 42, 11}) SetOfficerLinkOfficer(officer, 40);
  // The builder takes no land argument. It starts from the land the player is in, finds its holder
  // 40 and gathers the officers linked to him, so both calls are needed.
  SetOfficerLand(10, 3);
  SetLandHolder(3, 40);
  BattleMemberRecord record;
  EXPECT_EQ(BuildFilteredMembers(&record), 40);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{42, 41}));
}

// Lord 60 (position 4) holds land 2; his followers 61 (position 6, need
// 20), 62 (5, 40) and 63 (3, 10), and 64, who is not in play.
class LandMembers : public PlayerSide {
 protected:
  void SetUp() override {
    PlayerSide::SetUp();
    Officer(60, 1, 4, 30);
    SetLandHolder(2, 60);
    Officer(61, 1, 6, 20);
    Officer(62, 1, 5, 40);
    Officer(63, 1, 3, 10);
    Officer(64, 1, 5, 50);
    // This must follow Officer(), which puts 64 in play. His need of 50 is the highest of the
    // followers, so a builder that forgot to check the state would list him near the front.
    GetRealmOfficer(64)->live.state = 0;
    for (int32_t officer : {61, 62, 63, 64}) SetOfficerLinkOfficer(officer, 60);
    GetInfluencePurse(1)->counter1 = 999999;
  }
  static void LandValue(int32_t land, int32_t value) { GetLandRecord(land)->bytes[0] = static_cast<uint8_t>(value); }
};

TEST_F(LandMembers, LandBandsFollowTheLandValue) {
  struct Case {
    int32_t value, band;
  };
  // The cases sit on both edges of each band: 1 to 5 gives 2, 6 to 10 gives 3, 11 to 20 gives 4,
  // and 0 or 21 falls outside and gives 0. Other builders subtract this band from their member
  // limit.
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{5, 2}, Case{6, 3}, Case{10, 3}, Case{11, 4}, Case{20, 4},
                       Case{21, 0}}) {
    LandValue(2, c.value);
    EXPECT_EQ(GetLandLevelBand(2), c.band) << c.value;
  }
  EXPECT_EQ(GetLandLevelBand(24), 0);
}

TEST_F(LandMembers, ALordsLandIsDefendedByHisBestFollowers) {
  BattleMemberRecord record;
  // Lord 60 is returned but not listed while he has followers. The order is by position 3, 5, 6,
  // so the general's role in slot 0 goes to 63, who has the lowest need.
  EXPECT_EQ(BuildLandDefenders(&record, 2), 60);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{63, 62, 61})) << "three by need, then by position";
  EXPECT_EQ(record.slots[0].role, kMemberRoleGeneral);

  // A lord without followers defends alone.
  Officer(70, 1, 4, 30);
  SetLandHolder(4, 70);
  EXPECT_EQ(BuildLandDefenders(&record, 4), 70);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{70}));
}

// Ruler 40 holds land 7; his followers 41 (position 5), 42 (post 2, left
// to the post rule) and 47 (6); the influence's posts 45 and 46.
TEST_F(LandMembers, ARulersLandTakesTwoFollowersAndThePost2Officer) {
  Officer(40, 1, 1, 10);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
  SetLandHolder(7, 40);
  Officer(41, 1, 5, 10);
  Officer(42, 1, 2, 10);
  Officer(47, 1, 6, 10);
  Officer(45, 1, 2, 10);
  Officer(46, 1, 3, 10);
  for (int32_t officer : {41, 42, 47}) SetOfficerLinkOfficer(officer, 40);
  GetRealmInfluence(1)->second = 45;
  GetRealmInfluence(1)->third = 46;
  BattleMemberRecord record;
  EXPECT_EQ(BuildLandDefenders(&record, 7), 40);
  // Officer 45 comes from the influence's second field, not from a link to the ruler. Follower 42
  // also has position 2 but is passed over. The three are then ordered by position 2, 5, 6.
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{45, 41, 47}));
  // With one follower outside the posts the post-3 officer joins.
  SetOfficerLinkOfficer(47, -1);
  BuildLandDefenders(&record, 7);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{45, 46, 41}));
}

TEST_F(LandMembers, TheLandsOfficersAreItsLordAndHisFollowers) {
  BattleMemberRecord record;
  EXPECT_EQ(BuildLandOfficerMembersAt(&record, 2), 60);
  // After the lord the order is by need 40, 20, 10, unlike the defenders' list, which ends up
  // ordered by position: 63 is first there and last here.
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{60, 62, 61, 63})) << "the lord, then by fight value";
  EXPECT_EQ(record.slots[0].role, kMemberRoleGeneral);
  EXPECT_EQ(record.slots[1].role, 0);

  // Six more followers make ten eligible officers with the lord and his three, enough to run into
  // the limits checked below. Their need of 5 keeps them behind the earlier followers.
  for (int32_t officer = 80; officer < 86; ++officer) {
    Officer(officer, 1, 5, 5);
    SetOfficerLinkOfficer(officer, 60);
  }
  BuildLandOfficerMembersAt(&record, 2);
  EXPECT_EQ(Listed(record).size(), 8u);
  LandValue(2, 1);
  BuildLandOfficerMembersAt(&record, 2);
  EXPECT_EQ(Listed(record).size(), 6u) << "a developed land sends six";

  // The player's own land: 8 less its band.
  SetOfficerLand(10, 2);
  // Value 11 is band 4, so 8 - 4 = 4 members remain, the lord included.
  LandValue(2, 11);
  EXPECT_EQ(BuildLandOfficerMembers(&record), 60);
  EXPECT_EQ(Listed(record).size(), 4u);
  EXPECT_EQ(record.slots[0].officer, 60);
  EXPECT_EQ(record.slots[1].officer, 62) << "the highest need first";
}

TEST_F(LandMembers, TheCheckListsThePlayerThenTheHoldersSide) {
  SetOfficerLand(10, 9);
  BattleMemberRecord record;
  // With true the list takes the holder's side of the land, with false the side attacking it. The
  // player always takes slot 0 with the player mark but without the general's role, and the return
  // value names the head of the other side.
  EXPECT_EQ(BuildCheckMembers(&record, true, 2), 60);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{10, 60, 62, 61, 63}));
  EXPECT_EQ(record.slots[0].playerMark, kMemberFirstPlayer);
  EXPECT_EQ(record.slots[0].role, 0);
  EXPECT_EQ(record.slots[1].role, kMemberRoleGeneral) << "the holder leads";
  for (int32_t i = 1; i < 5; ++i) EXPECT_EQ(record.slots[i].playerMark, -1) << i;

  // A developed land lets fewer through: 7 less band 3.
  GetLandRecord(2)->bytes[0] = 6;
  BuildCheckMembers(&record, true, 2);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{10, 60, 62, 61}));

  // An officer holding his ruler's capital gives way to the ruler.
  Officer(40, 1, 1, 10);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
  SetOfficerLand(40, 7);
  SetLandHolder(7, 41);
  Officer(41, 1, 5, 10);
  // The return value is still the holder 41, while the list shows the ruler 40 in his place.
  EXPECT_EQ(BuildCheckMembers(&record, true, 7), 41);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{10, 40}));
}

TEST_F(LandMembers, TheCheckListsThePlayerThenTheAttackers) {
  Officer(40, 1, 1, 10);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
  InfluenceState* campaign = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 1));
  SetInfluenceLandByte(campaign, 1, 2);
  SetInfluenceStateOfficer(campaign, 41);
  // The value -1 marks an empty place. Officers 41 and 70 to 78 are not set up by these fixtures,
  // so the list takes them from the campaign as named.
  for (int32_t i = 0; i < 9; ++i) SetInfluenceOfficer(campaign, i, i < 3 ? 70 + i : -1);
  BattleMemberRecord record;
  EXPECT_EQ(BuildCheckMembers(&record, false, 2), 40);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{10, 41, 70, 71, 72}));
  EXPECT_EQ(record.slots[1].role, kMemberRoleGeneral);
  for (int32_t i = 0; i < 9; ++i) SetInfluenceOfficer(campaign, i, 70 + i);
  BuildCheckMembers(&record, false, 2);
  EXPECT_EQ(Listed(record).size(), 8u) << "the commander and six of the nine named";
  // Without an attacker the result is -1, but the player is still listed, so callers cannot read
  // an empty list as the sign of failure.
  EXPECT_EQ(BuildCheckMembers(&record, false, 5), -1) << "nobody attacks land 5";
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{10}));
}

// Land 2 is lord 60's (influence 1); land 9 is the player's influence's.
TEST_F(LandMembers, WhetherThePlayersSideMayFightOverALand) {
  SetLandHolder(9, 30);
  Officer(40, 1, 1, 10);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
  InfluenceState* own = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 0));
  // Both influences start with no front, so the first checks depend only on land, position and
  // relation.
  SetInfluenceLandByte(own, 1, -1);
  SetInfluenceLandByte(GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 1)), 1, -1);
  EXPECT_TRUE(CanAttackLand(0, 1, 4, 9)) << "its own land";
  EXPECT_FALSE(CanAttackLand(0, 4, 4, 2)) << "no relation, not the own land";
  EXPECT_TRUE(CanAttackLand(0, 1, 2, 2)) << "no relation, standing on it";
  SetRelationValue(GetInfluenceRelation(GetInfluenceRecord(GetInfluenceTable(), 0), 1), 1);
  struct Case {
    int32_t position, ownLand;
    bool may;
  };
  // With a relation set, positions 4 to 6 may fight from another land. Positions 1, 7 and 9 are
  // outside that range, and 7 and 9 may only do so when their own land is the one fought over.
  for (const Case c : {Case{4, 4, true}, Case{5, 4, true}, Case{6, 4, true}, Case{1, 4, false}, Case{7, 4, false},
                       Case{7, 2, true}, Case{9, 2, true}}) {
    EXPECT_EQ(CanAttackLand(0, c.position, c.ownLand, 2), c.may) << c.position << "/" << c.ownLand;
  }
  SetInfluenceLandByte(own, 1, 2);
  // The same arguments were accepted in the loop above; only the front changed.
  EXPECT_FALSE(CanAttackLand(0, 4, 4, 2)) << "its own front aims there";
  EXPECT_FALSE(CanAttackLand(0, 4, 4, 24));
}

TEST_F(BattleMemberLists, ACampaignListsItsCommanderAndOfficers) {
  Officer(40, 1, 1, 10);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
  InfluenceState* campaign = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 1));
  SetInfluenceLandByte(campaign, 1, 5);
  SetInfluenceStateOfficer(campaign, 41);
  // All nine places are cleared first, so the gaps at 1 and 4 to 7 are real empties that the
  // builder must step over. Places 0, 2 and 8 then follow the commander in order.
  for (int32_t i = 0; i < 9; ++i) SetInfluenceOfficer(campaign, i, -1);
  SetInfluenceOfficer(campaign, 0, 43);
  SetInfluenceOfficer(campaign, 2, 44);
  SetInfluenceOfficer(campaign, 8, 45);
  SetInfluenceOfficer(campaign, 3, 43);  // listed once

  BattleMemberRecord record;
  EXPECT_EQ(BuildCampaignMembers(&record, 5), 40);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{41, 43, 44, 45}));
  EXPECT_EQ(record.slots[0].role, kMemberRoleGeneral);
  EXPECT_EQ(record.slots[1].role, 0);
  EXPECT_EQ(record.slots[3].playerMark, 0);

  // The record still holds the four members of the previous call, so the empty list shows that the
  // builder clears it even when no campaign aims at the land.
  EXPECT_EQ(BuildCampaignMembers(&record, 6), -1);
  EXPECT_TRUE(Listed(record).empty());
}

}  // namespace
