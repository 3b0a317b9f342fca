// The officer and influence changes: joining an influence (positions,
// links, posts left behind, the player's purse and pending choices),
// release (the drawn land, the player's share), followers handed on, an
// influence destroyed, the band disbanded to make room, and the player's
// circle gathered.
//
// The realm: influence 1 ruled by officer 10 from land 5, influence 2 by
// officer 20 from land 8; parameter 171 gives a released player 12.5% of
// his old influence's purse.

#include "game/realm/realm_influence_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

// Runs the rules that move officers between influences against a small realm held in shared
// tables, and reads the records back afterwards. The fixture resets those tables before a test and
// seats two rulers; a test then places its officers with Join, calls a rule and checks the
// officer, influence, land and player records it should have changed. Join writes the officer's
// side alone, so a test that needs a ruler, a post or a lord slot must also set it in the
// influence record. Tests that involve a drawn land compare the shared random seed before and
// after, which makes the number of draws part of what is checked. Two derived fixtures add held
// lands and a vagabond band for the move and founding rules.
class InfluenceChanges : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Parameters are given in thousandths: 12500 stands for 12.5 percent and 7000 for 7, the order
    // a granted land gains. The world's own SetUp has to run before they are loaded.
    Start({{171, 12500}, {81, 7000}});
    ClearLordTable();
    // A ruler has position 1 and link -1, since he follows nobody. His land, 5 here, is what his
    // influence reads as its capital.
    Join(10, 1, 1, 5, -1);
    Influence(1)->leader = 10;
    Join(20, 2, 1, 8, -1);
    Influence(2)->leader = 20;
  }
  static InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }
  static OfficerRecord* Rec(int32_t officer) { return GetRealmOfficer(officer); }
  // Writes the fields directly instead of going through the rules under test, so no post, lord
  // slot or follower of an earlier influence is tidied up. Nothing is checked either, so a link
  // may name an officer who is placed later.
  static void Join(int32_t officer, int32_t influence, int8_t position, int32_t land, int32_t link) {
    Serve(officer, influence);
    Rec(officer)->live.officerClass = position;
    Rec(officer)->live.extra = static_cast<int8_t>(land);
    Rec(officer)->live.link = static_cast<int16_t>(link);
  }
  // The land the next draw sends a released officer to, the seed kept.
  static int32_t NextDrawnLand() {
    // Restoring the seed lets the rule called next draw the same number, 0 to 23. The prediction
    // holds only if nothing else draws in between and the rule's first draw is also over 24 lands.
    const uint32_t seed = GetRandomSeed();
    const int32_t land = static_cast<int32_t>(RandomInt(24));
    SetRandomSeed(seed);
    return land;
  }
};

TEST_F(InfluenceChanges, AJoinerTakesThePositionTheLandAndTheLinkOfItsNewInfluence) {
  struct Case {
    const char* name;
    int32_t position;      // given, or -1
    bool intoBand;         // the new ruler leads a vagabond band
    bool isRuler;          // the joiner rules the influence joined
    int32_t positionAfter;
    int32_t linkAfter;
  };
  // Without a given position (-1) the joiner gets 6, or 8 when the new ruler has position 7. The
  // last case has officer 20 rejoin his own influence: he too falls to 6, but his link must stay
  // -1, or he would follow himself.
  const Case cases[] = {
      {"ordinary", -1, false, false, 6, 20},
      {"into a band", -1, true, false, 8, 20},
      {"given post", 3, false, false, 3, 20},
      {"its own ruler", -1, false, true, 6, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rec(20)->live.officerClass = static_cast<int8_t>(c.intoBand ? 7 : 1);
    const int32_t officer = c.isRuler ? 20 : 30;
    // The previous case left officer 30 in influence 2, so he is put back under ruler 10 before
    // joining again.
    if (!c.isRuler) Join(30, 1, 6, 5, 10);
    // Nonzero merit and purse values, so that the zeros expected after the change show a real
    // reset.
    Rec(officer)->live.counterA = 5;
    Rec(officer)->live.counterB = 6;
    Rec(officer)->live.counters = CounterBlock{1, 2, 3};
    ChangeOfficerInfluence(officer, 2, c.position);
    EXPECT_EQ(GetOfficerInfluence(officer), 2);
    EXPECT_EQ(GetOfficerPosition(officer), c.positionAfter);
    EXPECT_EQ(GetOfficerLand(officer), 8);
    EXPECT_EQ(GetOfficerLinkedOfficer(officer), c.linkAfter);
    EXPECT_EQ(Rec(officer)->live.counterA, 0u);
    EXPECT_EQ(Rec(officer)->live.counterB, 0u);
    EXPECT_EQ(Rec(officer)->live.counters.counter2, 0) << "not the player: his purse is gone";
  }
  // The last case left ruler 20 in position 6, so his post is restored before the refused calls.
  Rec(20)->live.officerClass = 1;
  // A copy by value, so it keeps the old state whatever the calls below do to the record.
  // Influence 40 is out of range and must leave the officer where he is.
  const OfficerStateBlock before = Rec(30)->live;
  ChangeOfficerInfluence(30, 40, -1);
  ChangeOfficerInfluence(31, 1, -1);  // no person
  EXPECT_EQ(Rec(30)->live.influence, before.influence);
}

TEST_F(InfluenceChanges, TheOldPostIsVacatedAndThePlayersPurseGoesToTheNewInfluence) {
  Join(30, 1, 2, 5, 10);
  // The post is recorded twice, as position 2 in the officer's record and as the second officer in
  // the influence's. Leaving has to clear the influence's side too, or it would go on naming an
  // officer who now serves influence 2.
  Influence(1)->second = 30;
  Join(31, 1, 3, 5, 10);
  Influence(1)->third = 31;
  ChangeOfficerInfluence(30, 2, -1);
  ChangeOfficerInfluence(31, 2, -1);
  EXPECT_EQ(Influence(1)->second, -1);
  EXPECT_EQ(Influence(1)->third, -1);

  Join(32, 1, 6, 5, 10);
  SetPlayerOfficer(32);
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // Filled with 9 so that the clearing of the player's pending choices can be seen when he changes
  // influence.
  for (uint16_t& word : player->smallValues) word = 9;
  for (uint8_t& byte : player->smallBytes) byte = 9;
  Rec(32)->live.counters = CounterBlock{100, 200, 300};
  // The new influence starts with a purse of its own, which tells adding from overwriting: 1 + 100
  // = 101, 2 + 200 = 202, 3 + 300 = 303.
  Influence(2)->resources = CounterBlock{1, 2, 3};
  ChangeOfficerInfluence(32, 2, -1);
  EXPECT_EQ(Influence(2)->resources.counter0, 101);
  EXPECT_EQ(Influence(2)->resources.counter1, 202);
  EXPECT_EQ(Influence(2)->resources.counter2, 303);
  EXPECT_EQ(Rec(32)->live.counters.counter0, 0);
  for (const uint16_t word : player->smallValues) EXPECT_EQ(word, 0);
  for (const uint8_t byte : player->smallBytes) EXPECT_EQ(byte, 0);
}

TEST_F(InfluenceChanges, ALordsFollowersGoToHisLeaderWithHisLandsAndPosts) {
  // Lord 30 of influence 1 follows ruler 10; 31 and 32 follow him; he
  // holds lands 3 and 4, is in two lord slots and in the lord table.
  Join(30, 1, 4, 3, 10);
  Join(31, 1, 6, 3, 30);
  Join(32, 1, 6, 4, 30);
  SetLandHolder(3, 30);
  SetLandHolder(4, 30);
  Influence(1)->members[1] = 30;
  Influence(2)->members[0] = 30;
  GetLordTableEntry(4)->officer = 30;
  GetLordTableEntry(7)->officer = 30;
  // Officer 30's link names ruler 10, who stands in land 5. Followers 31 and 32 therefore get link
  // 10 and land 5, and lands 3 and 4 get holder 10.
  ReassignOfficerFollowers(30);
  for (const int32_t follower : {31, 32}) {
    EXPECT_EQ(GetOfficerLinkedOfficer(follower), 10);
    EXPECT_EQ(GetOfficerLand(follower), 5);
  }
  EXPECT_EQ(GetLandHolder(3), 10);
  EXPECT_EQ(GetLandHolder(4), 10);
  EXPECT_EQ(Influence(1)->members[1], -1);
  EXPECT_EQ(Influence(2)->members[0], 30) << "only the first slot, in influence order";
  // Unlike the influences' member slots, where the search stops at the first match, the lord table
  // is cleared of him in both places.
  EXPECT_EQ(GetLordTableEntry(4)->officer, -1);
  EXPECT_EQ(GetLordTableEntry(7)->officer, -1);
  // A lord leaving his influence hands his followers on the same way.
  Join(33, 1, 6, 3, 34);
  Join(34, 1, 4, 3, 10);
  ChangeOfficerInfluence(34, 2, -1);
  EXPECT_EQ(GetOfficerLinkedOfficer(33), 10);
}

TEST_F(InfluenceChanges, TheLordPostsAreTheFollowerPostsTheScenarioFillsAndTheSaveKeeps) {
  // A scenario's follower posts: lord 30 in post 6.
  RealmOfficerSlots* saved = GetRealmOfficerSlotTable();
  ASSERT_NE(saved, nullptr);
  int16_t posts[kRealmOfficerSlotCount];
  for (int16_t& post : posts) post = -1;
  posts[6] = 30;
  // The write goes through the saved slot table and the read through the lord table. Both must
  // reach the same storage, or posts loaded from a scenario would be unknown to the rules and
  // posts freed by the rules would come back with a save.
  SetRealmOfficerSlots(saved, posts);
  EXPECT_EQ(GetLordTableEntry(6)->officer, 30) << "the rules see the scenario's post";

  // A post the rules free is freed in the table the save writes.
  Join(30, 1, 4, 3, 10);
  ReassignOfficerFollowers(30);
  EXPECT_EQ(GetSlotOfficer(GetRealmOfficerSlot(saved, 6)), -1);
  GetLordTableEntry(2)->officer = 31;
  EXPECT_EQ(GetSlotOfficer(GetRealmOfficerSlot(saved, 2)), 31);
  ClearLordTable();
  EXPECT_EQ(GetSlotOfficer(GetRealmOfficerSlot(saved, 2)), -1);
}

TEST_F(InfluenceChanges, ALeaderlessLordLeavesHisFollowersLeaderlessAndKeepsHisLands) {
  Join(30, 1, 4, 3, -1);
  Join(31, 1, 6, 4, 30);
  SetLandHolder(3, 30);
  // With link -1 there is no one to inherit: the follower's link becomes -1, while his land and
  // the lord's holding stay as they are.
  ReassignOfficerFollowers(30);
  EXPECT_EQ(GetOfficerLinkedOfficer(31), -1);
  EXPECT_EQ(GetOfficerLand(31), 4) << "no leader's land to move to";
  EXPECT_EQ(GetLandHolder(3), 30);
}

TEST_F(InfluenceChanges, AnOfficerWithoutInfluenceIsReleasedAgainWithADrawnLand) {
  Join(30, -1, 9, 5, -1);
  Rec(30)->live.counterA = 7;
  Rec(30)->live.counterB = 8;
  // Predicted before the seed is noted; the helper puts the seed back, so the next line still
  // reads the value the release starts from.
  const int32_t land = NextDrawnLand();
  const uint32_t seed = GetRandomSeed();
  ReleaseOfficerFromInfluence(30);
  // The generator steps by seed * 1103515245 + 12345 in 32-bit wraparound arithmetic. Matching
  // exactly one step shows that an officer who was already free is still sent to a new land, by a
  // single draw.
  EXPECT_EQ(GetRandomSeed(), seed * 1103515245u + 12345u) << "one draw";
  EXPECT_EQ(GetOfficerLand(30), land);
  EXPECT_EQ(Rec(30)->live.counterA, 0u);
  EXPECT_EQ(Rec(30)->live.counterB, 0u);
}

TEST_F(InfluenceChanges, AReleasedOfficerGoesToADrawnLandAndThePlayerTakesHisShare) {
  Join(30, 1, 6, 5, 10);
  SetPlayerOfficer(30);
  Rec(30)->live.counterA = 7;
  // At 12.5 percent the player's share is 1000 -> 125, 2000 -> 250 and 3000 -> 375.
  Influence(1)->resources = CounterBlock{1000, 2000, 3000};
  const int32_t land = NextDrawnLand();
  const uint32_t seed = GetRandomSeed();
  ReleaseOfficerFromInfluence(30);
  EXPECT_EQ(GetRandomSeed(), seed * 1103515245u + 12345u) << "one draw";
  EXPECT_EQ(GetOfficerLand(30), land);
  EXPECT_EQ(GetOfficerPosition(30), 9);
  EXPECT_EQ(GetOfficerInfluence(30), -1);
  EXPECT_EQ(GetOfficerLinkedOfficer(30), -1);
  EXPECT_EQ(Rec(30)->live.counterA, 0u);
  EXPECT_EQ(Rec(30)->live.counters.counter0, 125);
  EXPECT_EQ(Rec(30)->live.counters.counter1, 250);
  EXPECT_EQ(Rec(30)->live.counters.counter2, 375);
  EXPECT_EQ(Influence(1)->resources.counter0, 1000) << "the share is not taken from the influence";
}

TEST_F(InfluenceChanges, ADestroyedInfluenceIsResetForgottenAndEmptied) {
  Join(30, 2, 2, 8, 20);
  Influence(2)->second = 30;
  Influence(2)->members[2] = 30;
  Influence(2)->resources = CounterBlock{5, 5, 5};
  Influence(2)->state.counts[1] = 1;
  // Goodwill is stored once for each direction, in the record of the influence that holds it.
  // Destruction has to clear both, including the one kept by the surviving influence 1, or a later
  // influence in record 2 would inherit it.
  Influence(1)->relations[2].byte3 = 40;
  Influence(2)->relations[1].byte3 = 50;
  const uint32_t seed = GetRandomSeed();
  DestroyInfluence(2);
  EXPECT_EQ(Influence(2)->leader, -1);
  EXPECT_EQ(Influence(2)->second, -1);
  EXPECT_EQ(Influence(2)->members[2], -1);
  EXPECT_EQ(Influence(2)->resources.counter1, 0);
  EXPECT_EQ(Influence(2)->state.counts[1], 0);
  EXPECT_EQ(GetInfluenceGoodwill(1, 2), 0);
  EXPECT_EQ(GetInfluenceGoodwill(2, 1), 0);
  EXPECT_EQ(GetOfficerInfluence(20), -1);
  EXPECT_EQ(GetOfficerInfluence(30), -1);
  EXPECT_EQ(GetOfficerInfluence(10), 1);
  uint32_t expected = seed;
  // Officers 20 and 30 are the two released, so the seed is stepped twice.
  for (int32_t i = 0; i < 2; ++i) expected = expected * 1103515245u + 12345u;
  EXPECT_EQ(GetRandomSeed(), expected) << "one draw per released officer";
}

TEST_F(InfluenceChanges, ADestroyedInfluenceLeavesNoNameToTheNextInfluenceInItsRecord) {
  // Influence 2 went by a name of its own; once destroyed its record is the
  // first free one, and the band founded next in it goes by its ruler.
  Influence(0)->leader = 10;
  Influence(2)->nameId = 3;
  DestroyInfluence(2);
  EXPECT_EQ(Influence(2)->nameId, -1);
  Join(40, -1, 9, 3, -1);
  ASSERT_EQ(CreateForce(GetInfluenceTable(), 40), 2);
  EXPECT_EQ(Influence(2)->nameId, -1);
}

TEST_F(InfluenceChanges, TheSmallestVagabondBandOutsideThePlayersIsDisbandedForRoom) {
  // Bands 3, 4 and 5 with 3, 1 and 2 officers in play; band 31 is beyond
  // the disbandable range and band 6 is the player's.
  const int32_t bands[][2] = {{3, 3}, {4, 1}, {5, 2}, {31, 1}, {6, 1}};
  int32_t officer = 100;
  for (const auto& [band, officers] : bands) {
    Influence(band)->leader = static_cast<int16_t>(officer);
    // Officer numbers run on from band to band: 100 to 102 in band 3, 103 in 4, 104 and 105 in 5,
    // 106 in 31, 107 in 6. The first of a band gets position 7 and leads it, the others 8.
    for (int32_t i = 0; i < officers; ++i, ++officer) Join(officer, band, i == 0 ? 7 : 8, 2, -1);
  }
  SetPlayerOfficer(Influence(6)->leader);
  PickRandomEligibleInfluence();
  EXPECT_FALSE(IsOfficer(GetInfluenceRuler(4)));
  for (const int32_t kept : {3, 5, 31, 6}) EXPECT_TRUE(IsOfficer(GetInfluenceRuler(kept))) << kept;

  // With no band left to choose nothing changes and nothing is drawn.
  for (const int32_t band : {3, 5}) DestroyInfluence(band);
  // Read after the two bands are destroyed, because releasing their officers draws as well.
  const uint32_t seed = GetRandomSeed();
  PickRandomEligibleInfluence();
  EXPECT_EQ(GetRandomSeed(), seed);
  EXPECT_TRUE(IsOfficer(GetInfluenceRuler(6)));
}

// The cut's order: the highest position leaves first, then the greatest
// merit, then the highest officer group; positions below 5 never leave.
TEST_F(InfluenceChanges, TheMemberCutReleasesByPositionThenMeritThenGroup) {
  // Officers 100 to 158 are 59; with ruler 20, officer 50 and lord 161 the influence has 62 in
  // play, two above the 60 that remain. Officer 150 goes first for his position 8. Among those in
  // position 6, officers 50 and 120 lead with merit 5, and the higher group sends 120 away.
  for (int32_t officer = 100; officer < 159; ++officer) Join(officer, 2, 6, 8, 20);
  Join(50, 2, 6, 8, 20);
  Rec(50)->live.counterA = 5;   // group 0: stays behind 120 at equal merit
  Rec(120)->live.counterA = 5;  // group 2
  Rec(130)->live.officerClass = 5;
  Rec(130)->live.counterA = 900;  // merit does not outrank position
  Rec(150)->live.officerClass = 8;
  Join(161, 2, 4, 8, 20);  // a lord is never cut
  Rec(161)->live.counterA = 999;
  ASSERT_EQ(CountInfluenceOfficersInPlay(2), 62);
  TrimInfluenceMembers(2);
  EXPECT_EQ(CountInfluenceOfficersInPlay(2), 60);
  for (const int32_t released : {150, 120}) {
    SCOPED_TRACE(released);
    EXPECT_EQ(GetOfficerInfluence(released), -1);
    EXPECT_EQ(GetOfficerPosition(released), 9);
  }
  for (const int32_t kept : {20, 50, 130, 161}) EXPECT_EQ(GetOfficerInfluence(kept), 2) << kept;
}

TEST_F(InfluenceChanges, ThePlayersCircleIsGatheredIntoHisInfluence) {
  Join(30, 1, 6, 5, 10);
  SetPlayerOfficer(30);
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  Join(31, 2, 6, 8, 20);  // the second officer, in another influence
  SetSecondOfficer(player, 31);
  Join(kRealmOfficer1700, -1, 9, 3, -1);
  Join(32, 2, 6, 8, 20);  // a partner out of play
  Rec(32)->live.state = 2;
  player->officerPair[0] = 32;
  // Counts the second officer and officer 1700. The partner has state 2, so he is neither moved
  // nor counted.
  EXPECT_EQ(GatherPlayerHousehold(), 2);
  EXPECT_EQ(GetOfficerInfluence(31), 1);
  // The gathered officer is linked to the influence's ruler, not to the player, who is an ordinary
  // member here.
  EXPECT_EQ(GetOfficerLinkedOfficer(31), 10);
  EXPECT_EQ(GetOfficerInfluence(kRealmOfficer1700), 1);
  EXPECT_EQ(GetOfficerInfluence(32), 2);
  ReleaseOfficerFromInfluence(30);
  EXPECT_EQ(GatherPlayerHousehold(), 0) << "without the player's influence";
}

TEST_F(InfluenceChanges, ACapitalIsTheLandOfTheRuler) {
  EXPECT_EQ(GetInfluenceCapitalLand(1), 5);
  // Influence 3 has no ruler and 40 is out of range; both read as land -1, so callers must test
  // the result before using it as a land.
  EXPECT_EQ(GetInfluenceCapitalLand(3), -1);
  EXPECT_EQ(GetInfluenceCapitalLand(40), -1);
  EXPECT_EQ(GetLordTableEntry(20), nullptr);
}

}  // namespace

// ------------------------------------------------------ the commands' changes

TEST_F(InfluenceChanges, AnOfficerTakenOutOfTheRealmLeavesHisPostAndTheCompanionList) {
  Join(30, 1, 2, 5, 10);
  Influence(1)->second = 30;
  GetRealmPlayerRecord()->officerList[3] = 30;
  RemoveOfficerFromPlay(30);
  EXPECT_EQ(Rec(30)->live.state, 2);
  EXPECT_EQ(Influence(1)->second, -1);
  EXPECT_EQ(GetRealmPlayerRecord()->officerList[3], -1);
  EXPECT_EQ(Rec(30)->live.influence, -1);
  EXPECT_EQ(Rec(30)->live.link, -1);
  EXPECT_EQ(Rec(30)->live.extra, -1);

  // Without a person the influence byte stays; the rest goes.
  Rec(31)->live.influence = 2;
  Rec(31)->live.link = 20;
  Rec(31)->live.extra = 8;
  RemoveOfficerFromPlay(31);
  EXPECT_EQ(Rec(31)->live.influence, 2);
  EXPECT_EQ(Rec(31)->live.link, -1);
  EXPECT_EQ(Rec(31)->live.extra, -1);
  // One past the last officer id, 2102. Nothing is compared afterwards; the call merely has to
  // return.
  RemoveOfficerFromPlay(2103);
}

TEST_F(InfluenceChanges, AGrantedLandGoesToTheOfficerOrHisLeader) {
  Join(30, 1, 6, 5, 10);
  Join(31, 1, 7, 5, -1);
  GetLandRecord(3)->bytes[0] = 4;
  Influence(2)->state.landBytes[1] = 3;
  GrantLandToOfficer(30, 3);
  EXPECT_EQ(GetLandHolder(3), 10) << "an ordinary officer's land goes to his leader";
  EXPECT_EQ(GetLandRecord(3)->bytes[0], 0);
  EXPECT_EQ(Influence(2)->state.landBytes[1], -1) << "the campaign on it is cleared";

  // The holder lives there now: nothing changes hands.
  Rec(10)->live.extra = 3;
  GrantLandToOfficer(20, 3);
  EXPECT_EQ(GetLandHolder(3), 10);
  // Moves the holder out again, so that the next refusal comes from officer 31's position 7 and
  // not from the holder's presence.
  Rec(10)->live.extra = 5;
  GrantLandToOfficer(31, 3);
  EXPECT_EQ(GetLandHolder(3), 10) << "a band ruler receives no land";
  GrantLandToOfficer(20, 24);
}

TEST_F(InfluenceChanges, AGrantedLandGainsOrderWithinItsBoundAndEndsEveryCampaignOnIt) {
  Join(30, 1, 4, 5, 10);  // a lord receives the land himself
  // 25 + 7 would be 32, so the upper bound of 29 takes effect.
  GetLandRecord(3)->adjustment = 25;
  // Gives each campaign field a value other than its cleared one, so that a field the reset misses
  // shows up. A campaign counts as being on the land when either its front or its target names it.
  const auto campaignOn = [](InfluenceRecord* record, int8_t front, int8_t target) {
    record->state.counts[0] = 4;
    record->state.counts[1] = 1;
    record->state.stateOfficer = 20;
    for (int16_t& officer : record->state.officers) officer = 21;
    record->state.value = 5000;
    record->state.landBytes[0] = front;
    record->state.landBytes[1] = target;
    record->state.bytes[0] = record->state.bytes[1] = 3;
  };
  campaignOn(Influence(2), 3, 9);  // its front is the land
  campaignOn(Influence(4), 9, 3);  // its target is the land
  campaignOn(Influence(5), 9, 8);  // aims elsewhere
  GrantLandToOfficer(30, 3);
  EXPECT_EQ(GetLandHolder(3), 30);
  EXPECT_EQ(GetLandRecord(3)->adjustment, 29) << "25 + 7 kept within -30..29";
  for (const int32_t cleared : {2, 4}) {
    SCOPED_TRACE(cleared);
    const InfluenceState& state = Influence(cleared)->state;
    EXPECT_EQ(state.counts[0], 0);
    EXPECT_EQ(state.counts[1], 0);
    EXPECT_EQ(state.stateOfficer, -1);
    for (const int16_t officer : state.officers) EXPECT_EQ(officer, -1);
    EXPECT_EQ(state.value, 0u);
    EXPECT_EQ(state.landBytes[0], -1);
    EXPECT_EQ(state.landBytes[1], -1);
    EXPECT_EQ(state.bytes[0], 0);
    EXPECT_EQ(state.bytes[1], 0);
  }
  EXPECT_EQ(Influence(5)->state.stateOfficer, 20) << "a campaign aimed elsewhere goes on";
  EXPECT_EQ(Influence(5)->state.landBytes[1], 8);
}

TEST_F(InfluenceChanges, AnInfluenceIsCreatedForAnOfficerOnlyWhenOneCanBe) {
  EXPECT_EQ(CreateInfluenceForOfficer(2103), -1);
  EXPECT_EQ(CreateInfluenceForOfficer(-1), -1);
  Join(30, -1, 9, 5, -1);
  const int32_t created = CreateInfluenceForOfficer(30);
  // Asserted first because the result is used as an influence index on the next line, and a
  // refusal returns -1.
  ASSERT_TRUE(IsRealmInfluence(created));
  EXPECT_EQ(GetInfluenceRuler(created), 30);
}

namespace {

// Influence 1's lands: 5 (the ruler's, officer 10 standing there), 6 held
// by its lord 11; influence 2 holds land 8.
class OfficersBetweenLands : public InfluenceChanges {
 protected:
  void SetUp() override {
    InfluenceChanges::SetUp();
    // Lord 11 holds land 6 but lives in land 7. That gap is what lets the ruler move in; a lord
    // seated in the land would block it.
    Join(11, 1, 4, 7, 10);
    Join(12, 1, 6, 5, 10);
    Join(13, 1, 6, 5, 10);
    Join(14, 1, 6, 5, 10);
    Rec(14)->live.state = 2;  // out of play
    Join(21, 2, 6, 5, 20);    // another influence's officer in land 5
    SetLandHolder(5, 10);
    SetLandHolder(6, 11);
    SetLandHolder(8, 20);
  }
  // The order is fixed as 10, 11, 12, 13, 14, 21, and the expected vectors are read by place in
  // it.
  static std::vector<int32_t> Lands() {
    std::vector<int32_t> lands;
    for (const int32_t officer : {10, 11, 12, 13, 14, 21}) lands.push_back(GetOfficerLand(officer));
    return lands;
  }
};

TEST_F(OfficersBetweenLands, AnInfluencesOfficersInPlayMoveAndTheRulerTakesTheLand) {
  ASSERT_TRUE(MoveOfficersBetweenLands(5, 6));
  EXPECT_EQ(GetLandHolder(6), 10);
  // Officers 10, 12 and 13 go to land 6. Lord 11 was not in land 5, 14 is out of play and 21
  // serves influence 2, so those three stay.
  EXPECT_EQ(Lands(), (std::vector<int32_t>{6, 7, 6, 6, 5, 5}));
  EXPECT_EQ(GetLandHolder(5), 10);

  // Into the ruler's own seat.
  SetOfficerLand(10, 5);
  SetLandHolder(6, 11);
  ASSERT_TRUE(MoveOfficersBetweenLands(6, 5));
  EXPECT_EQ(GetLandHolder(5), 10);
  EXPECT_EQ(Lands(), (std::vector<int32_t>{5, 7, 5, 5, 5, 5}));
}

TEST_F(OfficersBetweenLands, NoMoveIntoALordsSeatAnotherInfluenceOrBadLands) {
  const struct {
    const char* name;
    int32_t from, to;
    int32_t lordLand;
  } cases[] = {
      {"the lord is seated in the land", 5, 6, 6},
      {"the land is another influence's", 5, 8, 7},
      {"from another influence's land", 8, 5, 7},
      {"an unheld land", 5, 9, 7},
      {"the same land", 5, 5, 7},
      {"a land out of range", 5, 24, 7},
      {"from a land out of range", -1, 6, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the lord's seat before the snapshot is taken. In the first case he sits in land 6
    // itself; in the others he is in 7, so the refusal must come from the lands given.
    SetOfficerLand(11, c.lordLand);
    const std::vector<int32_t> before = Lands();
    EXPECT_FALSE(MoveOfficersBetweenLands(c.from, c.to));
    EXPECT_EQ(Lands(), before);
    EXPECT_EQ(GetLandHolder(6), 11);
    EXPECT_EQ(GetLandHolder(9), -1);
  }
}

// Influence 3, a band ruled by officer 30 with 31 in play and 32 out of
// play, is founded afresh by the listed officers in land 9.
class FoundingInLand : public InfluenceChanges {
 protected:
  void SetUp() override {
    InfluenceChanges::SetUp();
    // Home lands 0 and 1 are taken by the two rulers and 2 by the band. The founding can get 2
    // again only if the band is emptied before a home land is chosen.
    Influence(1)->homeLand = 0;
    Influence(2)->homeLand = 1;
    Join(30, 3, 7, 4, -1);
    Join(31, 3, 8, 4, 30);
    Join(32, 3, 8, 4, 30);
    Rec(32)->live.state = 2;
    InfluenceRecord* band = Influence(3);
    band->leader = 30;
    band->homeLand = 2;
    band->nameId = 20;
    band->resources.counter0 = 700;
    for (const int32_t officer : {40, 41, 42}) Join(officer, -1, 9, 12, -1);
  }
};

TEST_F(FoundingInLand, TheOldOfficersLeaveTheMapAndTheListedOnesFormTheInfluence) {
  // The count passed is 4, so the fifth entry, 42, is not read. Within the count, -1 and 2103 are
  // no officers and are skipped without ending the list.
  const int32_t list[] = {40, 41, -1, 2103, 42};
  ASSERT_EQ(FoundInfluenceInLand(list, 3, 9, 4), 3);
  for (const int32_t officer : {30, 31}) {
    SCOPED_TRACE(officer);
    EXPECT_EQ(GetOfficerPosition(officer), -1);
    EXPECT_EQ(GetOfficerInfluence(officer), -1);
    EXPECT_EQ(GetOfficerLand(officer), -1);
    EXPECT_EQ(GetOfficerLinkedOfficer(officer), -1);
    EXPECT_EQ(Rec(officer)->live.state, 1) << "still in play";
  }
  EXPECT_EQ(GetOfficerInfluence(32), 3) << "only officers in play are taken off";
  const InfluenceRecord* founded = Influence(3);
  EXPECT_EQ(founded->leader, 40);
  EXPECT_EQ(founded->nameId, -1);
  EXPECT_EQ(founded->scenarioValue, 1);
  EXPECT_EQ(founded->resources.counter0, 0);
  EXPECT_EQ(founded->homeLand, 2) << "its old colour is free again";
  EXPECT_EQ(founded->colour, GetHomeLandColour(2));
  const struct {
    int32_t officer, position, influence, land, link;
  } expected[] = {{40, 7, 3, 9, -1}, {41, 8, 3, 9, 40}, {42, 9, -1, 12, -1}};  // 42 lies past the count
  for (const auto& e : expected) {
    SCOPED_TRACE(e.officer);
    EXPECT_EQ(GetOfficerPosition(e.officer), e.position);
    EXPECT_EQ(GetOfficerInfluence(e.officer), e.influence);
    EXPECT_EQ(GetOfficerLand(e.officer), e.land);
    EXPECT_EQ(GetOfficerLinkedOfficer(e.officer), e.link);
  }
}

TEST_F(FoundingInLand, ARulerListedAgainStaysTheRulerAndLeadsNobodyButTheOthers) {
  // Officer 40 comes first and so becomes ruler. Handling his second entry like any other member
  // would lower him to position 8 and link him to himself.
  const int32_t list[] = {40, 41, 40};
  ASSERT_EQ(FoundInfluenceInLand(list, 3, 9, 3), 3);
  EXPECT_EQ(Influence(3)->leader, 40);
  EXPECT_EQ(GetOfficerPosition(40), 7);
  EXPECT_EQ(GetOfficerLinkedOfficer(40), -1) << "never his own leader";
  EXPECT_EQ(GetOfficerPosition(41), 8);
  EXPECT_EQ(GetOfficerLinkedOfficer(41), 40);
}

TEST_F(FoundingInLand, AnEmptyListOnlyEmptiesTheInfluenceAndBadArgumentsChangeNothing) {
  const int32_t list[] = {40};
  const struct {
    const char* name;
    const int32_t* officers;
    int32_t influence, land, count;
  } refused[] = {
      {"influence out of range", list, 40, 9, 1},
      {"land out of range", list, 3, 24, 1},
      {"count above 60", list, 3, 9, 61},
      {"negative count", list, 3, 9, -1},
      {"no list", nullptr, 3, 9, 1},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A refusal must come before the old influence is emptied: ruler 30 and member 31 are still in
    // place, and the listed officer has not joined.
    EXPECT_EQ(FoundInfluenceInLand(c.officers, c.influence, c.land, c.count), -1);
    EXPECT_EQ(Influence(3)->leader, 30);
    EXPECT_EQ(GetOfficerInfluence(31), 3);
    EXPECT_EQ(GetOfficerInfluence(40), -1);
  }
  // A null list is accepted when the count is 0. The influence is then emptied without a
  // successor, and its number is still returned as success.
  EXPECT_EQ(FoundInfluenceInLand(nullptr, 3, 9, 0), 3);
  EXPECT_EQ(Influence(3)->leader, -1);
  EXPECT_EQ(Influence(3)->nameId, -1);
  EXPECT_EQ(Influence(3)->resources.counter0, 0);
  EXPECT_EQ(GetOfficerInfluence(31), -1);
}

TEST_F(FoundingInLand, TheLastFreeInfluenceBelow30IsFounded) {
  int32_t list[10];
  for (int32_t& officer : list) officer = -1;
  // The first and last of the ten places are filled and the eight between are -1, so a reader that
  // stopped at a gap would miss officer 41.
  list[0] = 40;
  list[9] = 41;
  // Records from 30 up are free but must be passed over. With 29 taken, the search downwards ends
  // at 28.
  for (int32_t i = 30; i < kRealmInfluenceCount; ++i) Influence(i)->leader = -1;
  Influence(29)->leader = 50;
  EXPECT_EQ(FoundInfluenceInLastFreeSlot(9, list), 28);
  EXPECT_EQ(GetOfficerInfluence(41), 28) << "all ten places are read";
  // Fills the remaining free records below 30, leaving free ones only from 30 up, so the second
  // founding has to fail and leave officer 42 without an influence.
  for (int32_t i = 0; i < 30; ++i) {
    if (!IsOfficer(Influence(i)->leader)) Influence(i)->leader = 60;
  }
  list[0] = 42;
  EXPECT_EQ(FoundInfluenceInLastFreeSlot(9, list), -1);
  EXPECT_EQ(GetOfficerInfluence(42), -1);
}

}  // namespace
