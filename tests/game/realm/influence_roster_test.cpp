// Influence roster entries: key officers by role, members with their
// counters, the fixed score of positions 0..4 without a draw, the
// compatibility score with one draw for the others, the position-5 flag,
// and the member list that stops at 60 while roles are still recorded.

#include "game/realm/influence_roster.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Feeds officers one at a time to AddInfluenceRosterEntry and checks what each call returns and
// leaves in the roster. The roster builds up over the calls of a test, so their order decides who
// keeps a role and who finds the list full. The shared random seed is compared before and after,
// which shows whether a call drew a number as well as what it scored.
class InfluenceRosterTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    roster_ = InfluenceRoster{};
    // Officer 0 is a valid number, so a role nobody holds has to be -1.
    roster_.ruler = roster_.position2 = roster_.position3 = -1;
  }
  void TearDown() override {
    // The seed lives outside the fixture and would otherwise carry over into the next test.
    SetRandomSeed(0);
    RealmWorld::TearDown();
  }
  InfluenceRoster roster_{};
};

TEST_F(InfluenceRosterTest, KeyOfficersScore120WithoutADraw) {
  for (int32_t officer = 10; officer < 18; ++officer) Serve(officer, 3);
  GetRealmOfficer(10)->live.total = 700;
  GetRealmOfficer(10)->live.counterA = 80;
  GetRealmOfficer(10)->live.counterB = 9;
  SetRandomSeed(1234);
  // Officers 10..15 take these in turn: 10 becomes ruler first and 15 replaces it, while 13 and 14
  // fill two position-4 slots.
  const int32_t positions[] = {1, 2, 3, 4, 4, 0};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(AddInfluenceRosterEntry(10 + i, &roster_, positions[i]), kInfluenceRosterKeyScore);
  }
  EXPECT_EQ(GetRandomSeed(), 1234u) << "positions 0..4 make no draw";
  EXPECT_EQ(roster_.ruler, 15) << "position 0 sets the ruler as well, the last call wins";
  EXPECT_EQ(roster_.position2, 11);
  EXPECT_EQ(roster_.position3, 12);
  EXPECT_EQ(roster_.position4Count, 2);
  EXPECT_EQ(roster_.position4[0], 13);
  EXPECT_EQ(roster_.position4[1], 14);
  ASSERT_EQ(roster_.memberCount, 6);
  const InfluenceRosterMember& first = roster_.members[0];
  EXPECT_EQ(first.officer, 10);
  EXPECT_EQ(first.total, 700u);
  EXPECT_EQ(first.counterA, 80u);
  EXPECT_EQ(first.counterB, 9u);
  EXPECT_EQ(first.position5, 0);
}

TEST_F(InfluenceRosterTest, OtherPositionsDrawASpreadAroundTheirCompatibility) {
  Serve(20, 3);
  Serve(21, 3);
  // The roster has no ruler here, so the link is what names officer 20 as the one to compare with.
  GetRealmOfficer(21)->live.link = 20;
  for (const int32_t position : {5, 6, 9}) {
    SCOPED_TRACE(position);
    const uint32_t seed = 77u + static_cast<uint32_t>(position);
    SetRandomSeed(seed);
    const uint32_t next = seed * 1103515245u + 12345u;
    // The upper half of the new seed modulo 50, less 25, gives a spread of -25..24. For position 5
    // the seed is 82, the next 293,949,219, its upper half 4,485, and 4,485 % 50 - 25 = 10 is
    // added to the compatibility.
    const int32_t expected =
        GetWayoflifeCompatibility(21, 20) + static_cast<int32_t>((next >> 16) % 50) - 25;
    // Entries of earlier rounds stay, so the old count is the index of the new one.
    const int32_t count = roster_.memberCount;
    EXPECT_EQ(AddInfluenceRosterEntry(21, &roster_, position), expected);
    EXPECT_EQ(GetRandomSeed(), next) << "one draw";
    EXPECT_EQ(roster_.members[count].score, expected);
    EXPECT_EQ(roster_.members[count].position5, position == 5 ? 1 : 0);
  }
  EXPECT_EQ(roster_.ruler, -1) << "positions 5..9 have no role";
}

TEST_F(InfluenceRosterTest, TheMemberListStopsAtSixtyButRolesAreStillRecorded) {
  for (int32_t officer = 100; officer < 170; ++officer) Serve(officer, 4);
  for (int32_t officer = 100; officer < 160; ++officer) AddInfluenceRosterEntry(officer, &roster_, 4);
  EXPECT_EQ(roster_.position4Count, kInfluenceRosterPosition4Slots) << "no sixth position-4 slot";
  ASSERT_EQ(roster_.memberCount, kInfluenceRosterMembers);
  // Taken once the list is full: position 6 would draw if its officer were still added.
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(AddInfluenceRosterEntry(160, &roster_, 1), 0);
  EXPECT_EQ(AddInfluenceRosterEntry(161, &roster_, 6), 0);
  EXPECT_EQ(GetRandomSeed(), seed) << "no draw for a member not added";
  EXPECT_EQ(roster_.memberCount, kInfluenceRosterMembers);
  EXPECT_EQ(roster_.ruler, 160);
  EXPECT_EQ(roster_.members[59].officer, 159);
  EXPECT_EQ(AddInfluenceRosterEntry(2103, &roster_, 1), 0);
  EXPECT_EQ(AddInfluenceRosterEntry(100, nullptr, 1), 0);
  EXPECT_EQ(roster_.ruler, 160) << "an officer without a record is not recorded";
}

}  // namespace
