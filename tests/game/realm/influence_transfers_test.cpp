// Influences absorbed and annexed, a failed submission's relation step, and
// the cut back to 60 officers after an event moved officers in.
//
// The realm: influence 1 ruled by officer 10 from land 5, influence 2 by
// officer 20 from land 8.

#include "game/realm/influence_transfers.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

// Runs the operations that move officers, lands and purses from one influence to another, and the
// cuts that bring a crowded influence back to 60. Each test starts from two small influences,
// joins further officers by hand, makes one transfer or cut and then reads the officer, influence
// and land records, which must agree with each other. Relations are stored once on each side, so
// both directions are checked.
class InfluenceTransfers : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({});
    ClearLordTable();
    RuleFrom(1, 10, 5);
    RuleFrom(2, 20, 8);
  }
  static int8_t RelationOf(int32_t holder, int32_t other) {
    return GetInfluenceRelation(InfluenceAt(holder), other)->relation;
  }
};

TEST_F(InfluenceTransfers, AFailedSubmissionMovesBothRelationsByTheGiftsStep) {
  struct Case {
    int32_t gift;
    int8_t before;
    int8_t after;
  };
  // The step depends on the gift: -5 for -1, 4, 5, 10 and 11, -10 for 6 and 9, none for 0, 3 and
  // 12. The last two cases start near the floor: -125 - 10 = -135 must stop at -128, where a
  // wrapped signed byte would read 121.
  const Case cases[] = {
      {-1, 0, -5}, {0, 0, 0},     {3, 0, 0},      {4, 0, -5},  {5, 0, -5},    {6, 0, -10},
      {9, 0, -10}, {10, 0, -5},   {11, 0, -5},    {12, 0, 0},  {6, -125, -128}, {-1, -126, -128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gift);
    GetInfluenceRelation(InfluenceAt(1), 2)->relation = c.before;
    GetInfluenceRelation(InfluenceAt(2), 1)->relation = c.before;
    ApplySubmissionResult(1, c.gift, 2, false);
    EXPECT_EQ(RelationOf(1, 2), c.after);
    EXPECT_EQ(RelationOf(2, 1), c.after);
  }
  // An influence outside 0..39 changes nothing.
  ApplySubmissionResult(1, -1, 40, false);
  EXPECT_EQ(RelationOf(1, 2), -128);
}

// Both cases build their own pair of influences, with officers from 300 and from 400, so the
// second is not touched by what the first moved. Only land 10 is used again, and it is handed to
// the new ruler before the transfer.
TEST_F(InfluenceTransfers, AnAbsorbedInfluencesRulerTakesTheFirstFreePostOrStaysAPlainMember) {
  struct Case {
    const char* name;
    bool postsTaken;
    int32_t from, into, base;  // influences, first officer of the case
    int32_t positionAfter;
  };
  const Case cases[] = {{"post 2 free", false, 3, 4, 300, 2}, {"posts and lord slots full", true, 5, 6, 400, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t ruler = c.base;
    const int32_t receiver = c.base + 50;
    JoinAs(ruler, c.from, 1, 10, -1);
    InfluenceAt(c.from)->leader = static_cast<int16_t>(ruler);
    SetLandHolder(10, ruler);
    JoinAs(receiver, c.into, 1, 11, -1);
    InfluenceAt(c.into)->leader = static_cast<int16_t>(receiver);
    JoinAs(ruler + 1, c.from, 5, 10, ruler);
    JoinAs(ruler + 2, c.from, 6, 10, ruler);
    JoinAs(ruler + 3, c.from, 8, 10, ruler);
    // The purses are added amount by amount: 100 + 1 and 200 + 2 fit, while 999,990 + 30 =
    // 1,000,020 is held at 999,999.
    InfluenceAt(c.from)->resources = CounterBlock{100, 200, 999990};
    InfluenceAt(c.into)->resources = CounterBlock{1, 2, 30};
    // Fills post 2, post 3 and every member slot, which leaves the incoming ruler only position 5.
    // The slots get bare officer numbers from receiver + 10 on; those officers are not joined to
    // the influence.
    if (c.postsTaken) {
      JoinAs(receiver + 1, c.into, 2, 11, receiver);
      JoinAs(receiver + 2, c.into, 3, 11, receiver);
      InfluenceAt(c.into)->second = static_cast<int16_t>(receiver + 1);
      InfluenceAt(c.into)->third = static_cast<int16_t>(receiver + 2);
      for (int32_t m = 0; m < kInfluenceMemberCount; ++m) {
        InfluenceAt(c.into)->members[m] = static_cast<int16_t>(receiver + 10 + m);
      }
    }
    AbsorbInfluenceKeepingRuler(c.from, c.into);
    EXPECT_EQ(GetOfficerInfluence(ruler), c.into);
    EXPECT_EQ(GetOfficerPosition(ruler), c.positionAfter);
    EXPECT_EQ(InfluenceAt(c.into)->second, c.postsTaken ? receiver + 1 : ruler);
    EXPECT_EQ(GetOfficerInfluence(ruler + 1), c.into);
    EXPECT_EQ(GetOfficerPosition(ruler + 1), 5);
    EXPECT_EQ(GetOfficerPosition(ruler + 2), 6);
    // A band member of position 8 is left behind and freed with its
    // influence.
    EXPECT_EQ(GetOfficerInfluence(ruler + 3), -1);
    EXPECT_EQ(GetOfficerPosition(ruler + 3), 9);
    // The land goes to the receiving ruler, not to the absorbed one, even though that officer is
    // now a member there too.
    EXPECT_EQ(GetLandHolder(10), receiver);
    EXPECT_EQ(InfluenceAt(c.into)->resources.counter0, 101);
    EXPECT_EQ(InfluenceAt(c.into)->resources.counter1, 202);
    EXPECT_EQ(InfluenceAt(c.into)->resources.counter2, 999999);
    EXPECT_FALSE(IsOfficer(InfluenceAt(c.from)->leader));
  }
}

// Officer 10 must end in influence 2 with post 2 despite its class, and the influence's record and
// the officer's position have to name the same post.
TEST_F(InfluenceTransfers, ABandRulerThatStaysBehindStillEndsInTheReceivingInfluence) {
  OfficerAt(10)->live.officerClass = 7;
  AbsorbInfluenceKeepingRuler(1, 2);
  EXPECT_EQ(GetOfficerInfluence(10), 2);
  EXPECT_EQ(InfluenceAt(2)->second, 10);
  EXPECT_EQ(GetOfficerPosition(10), 2);
  // Into itself nothing happens.
  AbsorbInfluenceKeepingRuler(2, 2);
  EXPECT_EQ(InfluenceAt(2)->leader, 20);
}

TEST_F(InfluenceTransfers, AnAnnexationMovesMoneyAndLandsAndNeverTakesTheAnnexerPastSixty) {
  // One place is left below 60, while influence 1 brings three officers: its ruler 10 and members
  // 11 and 12.
  for (int32_t i = 0; i < 58; ++i) JoinAs(100 + i, 2, 6, 8, 20);  // 59 with the ruler
  JoinAs(11, 1, 6, 5, 10);
  JoinAs(12, 1, 6, 5, 10);
  InfluenceAt(1)->resources = CounterBlock{100, 200, 300};
  InfluenceAt(2)->resources = CounterBlock{1, 2, 3};
  // A value other than 0, so that the check below can tell the annexation cleared it.
  SetLandTrailingByte(GetLandRecord(5), 4);
  SetInfluenceLandByte(&InfluenceAt(3)->state, 1, 5);  // influence 3 aims at land 5
  SetInfluenceLandByte(&InfluenceAt(4)->state, 1, 8);  // influence 4 aims elsewhere
  AnnexInfluence(1, 2);
  int32_t joined = 0;
  int32_t released = 0;
  // Counts the outcomes without naming officers: one of the three joins and the other two end at
  // position 9, whichever they are.
  for (const int32_t officer : {10, 11, 12}) {
    joined += GetOfficerInfluence(officer) == 2 ? 1 : 0;
    released += GetOfficerPosition(officer) == 9 ? 1 : 0;
  }
  EXPECT_EQ(joined, 1);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(CountInfluenceOfficers(2), 60);
  EXPECT_EQ(InfluenceAt(2)->resources.counter0, 101);
  EXPECT_EQ(InfluenceAt(2)->resources.counter2, 303);
  EXPECT_FALSE(IsOfficer(InfluenceAt(1)->leader));
  EXPECT_EQ(GetLandHolder(5), 20);
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(5)), 0);
  // The aim at land 5 is withdrawn because that land changed hands; the aim at land 8, which
  // influence 2 held all along, stays.
  EXPECT_EQ(GetInfluenceLandByte(&InfluenceAt(3)->state, 1), -1);
  EXPECT_EQ(GetInfluenceLandByte(&InfluenceAt(4)->state, 1), 8);
}

// Each influence gets 63 officers, 3 too many. The release rule decides who may go: position 8 is
// refused under the 5-or-6 rule, so all 63 stay although the influence is over its limit, while
// the rule for any position lets 3 go.
TEST_F(InfluenceTransfers, TheCutReleasesAtMostTheExcessAndNeverTheKeptOrRefusedOfficers) {
  struct Case {
    const char* name;
    int32_t influence;
    int8_t position;
    TRANSFER_RELEASE_ID release;
    int32_t released;
  };
  const Case cases[] = {
      {"members of position 6", 5, 6, TRANSFER_RELEASE_POSITION_5_OR_6, 3},
      {"band members refused", 6, 8, TRANSFER_RELEASE_POSITION_5_OR_6, 0},
      {"band members, any position", 7, 8, TRANSFER_RELEASE_ANY, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t first = 100 * c.influence;
    for (int32_t i = 0; i < 63; ++i) JoinAs(first + i, c.influence, c.position, 8, -1);
    // Four officers exempt from the cut; the other 59 are more than enough to supply the 3
    // releases.
    const int32_t kept[] = {first, first + 1, first + 2, first + 3};
    EXPECT_EQ(TrimAfterTransfer(c.influence, kept, 4, TRANSFER_ORDER_POSITION_THEN_GROUP, c.release), c.released);
    EXPECT_EQ(CountInfluenceOfficersInPlay(c.influence), 63 - c.released);
    for (const int32_t officer : kept) EXPECT_EQ(GetOfficerInfluence(officer), c.influence);
  }
  // Influence 1 has only its ruler, so there is no excess, and an empty list of kept officers may
  // be null.
  EXPECT_EQ(TrimAfterTransfer(1, nullptr, 0, TRANSFER_ORDER_GROUP_THEN_GRADE, TRANSFER_RELEASE_ANY), 0);
}

// The merge and the member cut the transfers build on.
TEST_F(InfluenceTransfers, AMergeMovesPurseAndOfficersAndTheCutSparesPostsAndThePlayer) {
  JoinAs(11, 1, 5, 5, 10);
  InfluenceAt(1)->resources = CounterBlock{7, 8, 9};
  MergeInfluence(1, 2);
  EXPECT_EQ(GetOfficerInfluence(10), 2);
  // A plain merge gives the former ruler position 6 and no post, unlike the absorption that keeps
  // the ruler.
  EXPECT_EQ(GetOfficerPosition(10), 6);
  EXPECT_EQ(GetOfficerInfluence(11), 2);
  EXPECT_EQ(InfluenceAt(2)->resources.counter2, 9);
  EXPECT_FALSE(IsOfficer(InfluenceAt(1)->leader));

  // Influence 2 now holds 3; 61 more of position 6, two lords and the
  // player make 67 in play, so 7 go, none of them a lord or the player.
  for (int32_t i = 0; i < 61; ++i) JoinAs(100 + i, 2, 6, 8, 20);
  JoinAs(200, 2, 4, 8, 20);
  JoinAs(201, 2, 4, 8, 20);
  JoinAs(202, 2, 6, 8, 20);
  SetPlayerOfficer(202);
  TrimInfluenceMembers(2);
  EXPECT_EQ(CountInfluenceOfficersInPlay(2), 60);
  for (const int32_t kept : {20, 200, 201, 202}) EXPECT_EQ(GetOfficerInfluence(kept), 2);
  // A second cut at exactly 60 must release nobody.
  TrimInfluenceMembers(2);
  EXPECT_EQ(CountInfluenceOfficersInPlay(2), 60);
}

TEST_F(InfluenceTransfers, PostsAndTheSecondRelationAreStoredBothWays) {
  SetInfluencePost2(1, 11);
  // 5000 names no officer, so the post is stored as -1 and not as the number given.
  SetInfluencePost3(1, 5000);
  EXPECT_EQ(InfluenceAt(1)->second, 11);
  EXPECT_EQ(InfluenceAt(1)->third, -1);
  // One call has to write byte2 on both sides, as each influence keeps its own record of the
  // other.
  SetInfluenceSecondRelation(1, 2, 12);
  EXPECT_EQ(GetInfluenceRelation(InfluenceAt(1), 2)->byte2, 12);
  EXPECT_EQ(GetInfluenceRelation(InfluenceAt(2), 1)->byte2, 12);
  SetInfluencePost2(40, 11);  // ignored
}

}  // namespace
