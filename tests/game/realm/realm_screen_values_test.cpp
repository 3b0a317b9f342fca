// The realm's small screen values: a command map's land highlights, the
// household walk, the selection record, and the allegiance and name
// texts.

#include "game/realm/realm_screen_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_screen_glue.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

// Builds the expected mask with bit n standing for land n: {4, 1, 8} gives 16 + 2 + 256 = 274, in
// whatever order the lands are named. An empty list gives 0. Lands must be 0 to 31, since a wider
// shift is undefined.
uint32_t Bits(std::initializer_list<int32_t> lands) {
  uint32_t mask = 0;
  for (const int32_t land : lands) mask |= 1u << land;
  return mask;
}

// Influence 2 is ruled by officer 10 from land 0 and also holds land 1
// through officer 11 (who sits in land 4); influence 3 is ruled by officer
// 20 from land 8 and also holds land 9 through officer 21 (in land 12).
class ScreenValues : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    RuleFrom(2, 10, 0);
    JoinAs(11, 2, 4, 4, 10);
    // Officer 11 stands in land 4 but holds land 1. Keeping the two apart lets the cases tell an
    // officer's own land from his holdings; officer 21 is set up the same way with lands 12 and 9.
    GetLandRecord(1)->rulingOfficer = 11;
    RuleFrom(3, 20, 8);
    JoinAs(21, 3, 4, 12, 20);
    GetLandRecord(9)->rulingOfficer = 21;
    ResetRealmUiSelection();
  }
};

TEST_F(ScreenValues, EachHighlightKindMarksItsLandsAndTheLastNamedOfficersOwnLand) {
  struct Case {
    int32_t kind;
    LandHighlightPair pair;
    uint32_t first;
    uint32_t second;
  };
  // The first mask holds the lands the kind asks for, the second the own land of the last officer
  // named. For the second holdings of {10, 21}, officer 21 holds land 9 and stands in land 12, so
  // the masks are bit 9 and bit 12. Both holdings also put the first officer's own land in the
  // first mask, and both influences put the second influence's lands in the second.
  const Case cases[] = {
      {LAND_HIGHLIGHT_FIRST_LAND, {11, 21, -1}, Bits({4}), Bits({4})},
      {LAND_HIGHLIGHT_SECOND_HOLDINGS, {11, 10, -1}, Bits({0}), Bits({0})},
      {LAND_HIGHLIGHT_SECOND_HOLDINGS, {10, 21, -1}, Bits({9}), Bits({12})},
      {LAND_HIGHLIGHT_BOTH_HOLDINGS, {11, 20, -1}, Bits({4, 1, 8}), Bits({8})},
      {LAND_HIGHLIGHT_FIRST_INFLUENCE, {21, 10, -1}, Bits({8, 9}), Bits({12})},
      {LAND_HIGHLIGHT_SECOND_INFLUENCE, {21, 11, -1}, Bits({0, 1}), Bits({4})},
      {LAND_HIGHLIGHT_BOTH_INFLUENCES, {10, 21, -1}, Bits({0, 1}), Bits({8, 9, 12})},
      {LAND_HIGHLIGHT_GIVEN_LAND, {10, 21, 23}, Bits({23}), 0},
      {LAND_HIGHLIGHT_GIVEN_LAND, {10, 21, 24}, 0, 0},
      {LAND_HIGHLIGHT_FIRST_INFLUENCE, {30, 10, -1}, 0, 0},  // officer 30 serves nobody
      {LAND_HIGHLIGHT_SECOND_HOLDINGS, {10, -1, -1}, 0, 0},
      {LAND_HIGHLIGHT_FIRST_LAND, {2103, 10, -1}, 0, 0},
      {7, {10, 21, 3}, 0, 0},
      {-1, {10, 21, 3}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " officers " << c.pair.first << ", " << c.pair.second);
    // The masks start with every bit set, so the cases that expect 0 prove that the masks are
    // cleared even for an unknown kind or officer.
    uint32_t masks[2] = {~0u, ~0u};
    BuildLandHighlightMasks(c.kind, c.pair, masks);
    EXPECT_EQ(masks[0], c.first);
    EXPECT_EQ(masks[1], c.second);
  }
  BuildLandHighlightMasks(0, LandHighlightPair{}, nullptr);
}

TEST_F(ScreenValues, TheHouseholdWalkNamesEachMemberInPlayOnceInStageOrder) {
  SetPlayerOfficer(10);
  SetSecondOfficer(GetRealmPlayerRecord(), 30);
  realm_world::Serve(30, 2);
  // Officer 31 is given state 2 below, so the walk passes over stage 3 without naming anybody.
  SetOfficerPairEntry(31, 0, GetRealmPlayerRecord());  // partner 0 out of play
  realm_world::Serve(31, 2, 2);
  SetOfficerPairEntry(32, 1, GetRealmPlayerRecord());
  realm_world::Serve(32, -1);
  realm_world::Serve(kRealmOfficer1700, -1);
  InfluenceAt(2)->second = 11;
  InfluenceAt(2)->third = 10;  // the player holds post 3 himself
  struct Walk {
    bool withCircle;
    std::vector<int32_t> members;
    std::vector<int32_t> stages;
  };
  // With the circle, stage 5 names officer 1700 and the player first appears at stage 7 through
  // his post. Without it, stage 5 names the player himself, so stage 7 would name him twice and is
  // left out.
  for (const Walk& walk :
       {Walk{true, {30, 32, kRealmOfficer1700, 11, 10}, {2, 4, 5, 6, 7}}, Walk{false, {10, 11}, {5, 6}}}) {
    SCOPED_TRACE(walk.withCircle);
    std::vector<int32_t> members;
    std::vector<int32_t> stages;
    int32_t stage = 0;
    // The stage is both input and output: each call searches beyond it and stores the stage of the
    // member found. A negative member ends the walk.
    for (int32_t member = NextHouseholdMember(&stage, walk.withCircle); member >= 0;
         member = NextHouseholdMember(&stage, walk.withCircle)) {
      members.push_back(member);
      stages.push_back(stage);
    }
    EXPECT_EQ(members, walk.members);
    EXPECT_EQ(stages, walk.stages);
    EXPECT_EQ(stage, walk.stages.back()) << "the end leaves the stage";
  }
  int32_t stage = 5;
  EXPECT_EQ(NextHouseholdMember(&stage, true), 11) << "the walk continues after the stage given";
  EXPECT_EQ(NextHouseholdMember(nullptr, true), -1);
}

TEST_F(ScreenValues, AWalkWithoutAnInfluenceEndsAfterThePlayer) {
  // Officer 40 serves no influence, so there are no second and third posts for the later stages to
  // name.
  realm_world::Serve(40, -1);
  OfficerAt(40)->live.officerClass = 9;
  SetPlayerOfficer(40);
  int32_t stage = 0;
  EXPECT_EQ(NextHouseholdMember(&stage, false), 40);
  EXPECT_EQ(NextHouseholdMember(&stage, false), -1);
  stage = 0;
  EXPECT_EQ(NextHouseholdMember(&stage, true), -1) << "nobody of the circle is in play";
  EXPECT_EQ(stage, 0);
}

TEST_F(ScreenValues, TheSelectionSetKeepsBitsZeroToThirtyNineUntilReset) {
  RealmUiSelection* selection = GetRealmUiSelection();
  // State and remembered value are moved away from their resting values so that the reset has
  // something to undo.
  selection->state = 5;
  selection->remembered = 17;
  // The numbers sit on byte edges: 7 is the last bit of byte 0, 8 the first of byte 1 and 39 the
  // last of byte 4. Number 40 would be the first bit of byte 5, which is why that byte is looked
  // at below.
  for (const int32_t n : {0, 7, 8, 39, 40, -1, 320}) SetSelectionBit(n);
  for (int32_t n = 0; n < kRealmSelectionBits; ++n) {
    EXPECT_EQ(IsSelectionBitSet(n), n == 0 || n == 7 || n == 8 || n == 39) << n;
  }
  EXPECT_FALSE(IsSelectionBitSet(40));
  EXPECT_EQ(selection->set[5], 0) << "bits beyond 39 leave the rest of the set alone";
  ResetRealmUiSelection();
  EXPECT_EQ(selection->state, kRealmSelectionIdle);
  EXPECT_EQ(selection->remembered, -1);
  for (int32_t n = 0; n < kRealmSelectionBits; ++n) EXPECT_FALSE(IsSelectionBitSet(n)) << n;
}

// ------------------------------------------------------------------- texts

class AllegianceTexts : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    // A failed assertion inside the helper only leaves the helper, so this wrapper is needed to
    // stop the setup as well.
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile({{23, "free"}})));
    // No officer has a person at first, so only those a test puts into service have a name to
    // show.
    for (int32_t i = 0; i < kOfficerCount; ++i) SetRootOfficerPerson(i, -1);
  }
  void TearDown() override {
    ReleaseFixedTables47And49();
    UnloadTextTables();
    ReleaseGameState();
  }
  static std::string Allegiance(int32_t officer) {
    char text[64];
    FormatOfficerAllegiance(officer, text, sizeof(text));
    return text;
  }
};

TEST_F(AllegianceTexts, AnOfficerServesItsInfluencesNameOrItsRulersOrNobody) {
  RuleFrom(2, 10, 0);
  InfluenceAt(2)->nameId = 3;
  realm_world::Serve(11, 2);
  RuleFrom(4, 12, 1);
  // Influence 2 has name 3 and shows a text of its own, while name 58 makes officer 13 show M524,
  // the name of ruler 12.
  InfluenceAt(4)->nameId = 58;  // goes by its ruler's name
  realm_world::Serve(13, 4);
  realm_world::Serve(14, 5);
  InfluenceAt(5)->leader = 15;  // its ruler has no person
  InfluenceAt(5)->nameId = -1;
  realm_world::Serve(16, -1);
  // The influence is written directly instead of through Serve, so officer 17 has an influence
  // with a name but no person, and still reads as free.
  OfficerAt(17)->live.influence = 2;  // no person
  struct Case {
    int32_t officer;
    std::string want;
  };
  for (const Case& c : {Case{11, "S750"}, Case{13, "M524"}, Case{14, "free"}, Case{16, "free"}, Case{17, "free"},
                        Case{2103, "free"}, Case{-1, "free"}}) {
    EXPECT_EQ(Allegiance(c.officer), c.want) << c.officer;
  }
  // Three bytes leave room for two characters and the closing zero, so S750 is cut to S7.
  char small[3];
  FormatOfficerAllegiance(11, small, sizeof(small));
  EXPECT_EQ(std::string(small), "S7") << "cut to the destination";
  // A null destination and a size of 0 must both return without writing; not even the closing zero
  // fits.
  FormatOfficerAllegiance(11, nullptr, 8);
  FormatOfficerAllegiance(11, small, 0);
}

TEST_F(AllegianceTexts, AnOfficersNameTextIsItsPersonsNameAndEmptyOutsideTheOfficers) {
  realm_world::Serve(30, -1);
  // Officer 30 has M542, as officer 12 has M524 above: the number in these test names is the
  // officer's plus 512.
  EXPECT_STREQ(GetOfficerNameText(30), "M542");
  EXPECT_STREQ(GetOfficerNameText(2103), "");
  EXPECT_STREQ(GetOfficerNameText(-1), "");
}

}  // namespace

namespace {

TEST_F(AllegianceTexts, ThePlayersNameIsItsOfficersNameAndEmptyWithoutOne) {
  realm_world::Serve(30, -1);
  SetPlayerOfficer(30);
  EXPECT_STREQ(GetPlayerOfficerName(), "M542");
  // The officer keeps his name; only the player's link to him is removed, so the empty text comes
  // from the missing player.
  GetRealmPlayerRecord()->playerOfficer = -1;
  EXPECT_STREQ(GetPlayerOfficerName(), "") << "no player officer";
}

}  // namespace
