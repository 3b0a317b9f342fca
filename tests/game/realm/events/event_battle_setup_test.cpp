// The event battle set-ups and their member pickers: the header each
// scripted battle writes, the side labels, the fixed places of both sides
// (the player, the empty commander slot, the skipped slots, the named
// officers), the candidate tests and orders, the flags, and the refusals.
//
// The realm: influence 1 ruled by officer 10 from land 5, influence 2 ruled
// by officer 20 from land 8; the player's officer 50 serves influence 1
// and follows officer 10; officer 21 serves influence 2 and follows 20.
// Influence names: 3 for influence 1, 4 for influence 2.

#include "game/realm/events/event_battle_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/events/strategy_event_resolution.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/battle_member_checks.h"
#include "tests/game/realm/events/scene_rule_world.h"

namespace event_battle_setup {

using namespace scene_rule_world;
using battle_member_checks::FreshMembers;
using battle_member_checks::MemberOfficers;

// The numbers themselves matter to some expectations: 20 and 21 lie in the range 0..99 that event
// 213 leaves out of side 1, so renumbering the cast would change who is picked there.
constexpr int32_t kPlayer = 50;
constexpr int32_t kRuler = 10;
constexpr int32_t kEnemyRuler = 20;
constexpr int32_t kEnemy = 21;

// Every test starts from the same two influences and a reset set-up, then adds its own officers
// with JoinAs. The arguments of JoinAs are the officer, his influence, his position, his land and
// the officer he follows; position and follower link decide most of the picks below.
class EventBattleSetUp : public SceneRuleWorld {
 protected:
  void SetUp() override {
    SceneRuleWorld::SetUp();
    // Parameter 59 takes the value of friendshipParameter at this moment, so a fixture that wants
    // another value must have stored it before SetUp runs.
    Begin({{59, friendshipParameter}, {122, 30000}, {150, 5000}, {151, 10000}, {152, 20000}});
    RuleFrom(1, kRuler, 5);
    RuleFrom(2, kEnemyRuler, 8);
    JoinAs(kPlayer, 1, 6, 5, kRuler);
    SetPlayerOfficer(kPlayer);
    JoinAs(kEnemy, 2, 6, 8, kEnemyRuler);
    InfluenceAt(1)->nameId = 3;
    InfluenceAt(2)->nameId = 4;
    // SetUpEventBattle takes no set-up argument. It writes to the set-up that GetBattleSetup
    // returns, so the tests read its results through this pointer.
    setup = GetBattleSetup();
    ASSERT_NE(setup, nullptr);
    ResetBattleSetup(setup);
  }
  // Collects the officers of slots first..last, both ends included, where the order among equals
  // is not fixed. An empty slot adds -1 and duplicates collapse, so a set with as many officers as
  // there are slots also proves that each slot holds a different one.
  static std::set<int32_t> Between(const BattleMemberRecord& record, int32_t first, int32_t last) {
    std::set<int32_t> officers;
    for (int32_t i = first; i <= last; ++i) officers.insert(record.slots[i].officer);
    return officers;
  }

  BattleSetup* setup = nullptr;
  // Begin receives it as parameter 59 in thousandths: 5000 stands for 5.
  int32_t friendshipParameter = 0;  // thousandths
};

// Friendship 5 parts the player's friends from the rest.
class EventBattleSetUpWithFriendship : public EventBattleSetUp {
 protected:
  // The value is set in the constructor because the test framework builds the fixture before it
  // calls SetUp. An assignment in a test body would come after Begin has read it.
  EventBattleSetUpWithFriendship() { friendshipParameter = 5000; }
};

// Calls SetUpEventBattle for six scripted events in turn and compares the header and both side
// labels with a table. Event 213 follows other rules for its land, labels and members and has
// tests of its own.
TEST_F(EventBattleSetUp, EachScriptedBattleWritesItsHeaderAndLabels) {
  struct Label {
    int32_t name, colour, leader;
  };
  struct Case {
    // In these six rows the second word equals the land, while the stage may differ: event 203 has
    // stage 12 in land 5. The two are still separate fields, since event 213 has second word 140
    // and land 255.
    int32_t event, stage, secondWord, land;
    Label side[2];
  } cases[] = {
      {201, 10, 10, 10, {{7, 5, -1}, {6, 4, -1}}},
      {203, 12, 5, 5, {{8, 4, kRuler}, {-1, 5, kEnemyRuler}}},
      {205, 14, 7, 7, {{-1, 0, kRuler}, {-1, 4, kEnemyRuler}}},
      {207, 17, 16, 16, {{3, 0, kRuler}, {8, 1, kEnemyRuler}}},
      {209, 16, 16, 16, {{8, 1, kRuler}, {4, 0, kEnemyRuler}}},
      {211, 30, 20, 20, {{-1, 0, kRuler}, {-1, 4, kEnemyRuler}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // The same set-up serves all rows. Without the reset, a field that one event fails to write
    // could pass with the value left by the row before.
    ResetBattleSetup(setup);
    ASSERT_TRUE(SetUpEventBattle(c.event, kPlayer, kEnemy));
    EXPECT_EQ(GetBattleType(setup), 11);
    EXPECT_EQ(GetSetupParamFirstWord(setup), c.stage);
    EXPECT_EQ(GetSetupParamSecondWord(setup), c.secondWord);
    EXPECT_EQ(GetBattleSetupLand(setup), c.land);
    EXPECT_EQ(GetSetupParamByteA(setup), 2);
    EXPECT_EQ(GetSetupParamByteB(setup), 0);
    for (int32_t side = 0; side < 2; ++side) {
      SCOPED_TRACE(side);
      EXPECT_EQ(GetSideSmallByte(setup, side), 10);
      EXPECT_EQ(GetSideNameId(setup, side), c.side[side].name);
      EXPECT_EQ(GetSideColour(setup, side, 0), c.side[side].colour);
      EXPECT_EQ(GetSideOfficer(setup, side), c.side[side].leader);
    }
    // Side 0 always opens with the player, who controls his slot.
    EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
    EXPECT_EQ(GetSlotKind(setup, 0, 0), 1);
  }
}

// Covers how event 207 fills both sides: fixed places first, then the followers of each side's
// ruler in what is left. The officers join in mixed order, so the expected tiers cannot come from
// the order of joining.
TEST_F(EventBattleSetUp, SidesOfTheFollowersOfEachRulerWithHeldOfficersInTheirPlaces) {
  // Followers of the player's ruler in three tiers; the sixth does not fit.
  for (int32_t officer : {2060, 900, 61, 62, 2070, 901}) JoinAs(officer, 1, 6, 5, kRuler);
  // Followers of the enemy ruler: 5 and 8 are held for slots 3 and 4, 13
  // is left out by name, 22 and 23 fill in.
  for (int32_t officer : {23, 13, 8, 22, 5}) JoinAs(officer, 2, 6, 8, kEnemyRuler);
  ASSERT_TRUE(SetUpEventBattle(207, kPlayer, kEnemy));

  EXPECT_EQ(GetSlotOfficer(setup, 0, 1), -1);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 2), -1) << "the ruler is not the player: his slot stays empty";
  // The last argument of TestSlotFlag counts bits, so 1 tests the value 2. The next check shows
  // that it is no mask: slot 0 carries the value 1, as the loop below confirms, and yet tests
  // false.
  EXPECT_TRUE(TestSlotFlag(setup, 0, 2, 1)) << "and carries the commander flag";
  EXPECT_FALSE(TestSlotFlag(setup, 0, 0, 1));
  // Slots 3..7 give five places to six followers: 61 and 62 first, then 900 and 901, and last one
  // of 2060 and 2070. Sets are compared because the order inside a tier is not fixed. The player
  // follows officer 10 too, but already stands in slot 0.
  std::set<int32_t> firstTier = {GetSlotOfficer(setup, 0, 3), GetSlotOfficer(setup, 0, 4)};
  std::set<int32_t> secondTier = {GetSlotOfficer(setup, 0, 5), GetSlotOfficer(setup, 0, 6)};
  EXPECT_EQ(firstTier, (std::set<int32_t>{61, 62}));
  EXPECT_EQ(secondTier, (std::set<int32_t>{900, 901}));
  EXPECT_TRUE(GetSlotOfficer(setup, 0, 7) == 2060 || GetSlotOfficer(setup, 0, 7) == 2070);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 8), -1) << "side 0 ends at slot 7";
  for (int32_t slot = 0; slot < 8; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(GetSlotFlags(setup, 0, slot) & 5, 5) << "final flags on every written slot, empty ones too";
    // The kind is 1 for the player, 0 for another officer and -1 for an empty slot. Slots 1 and 2
    // are empty here, and slots 3..7 are all filled.
    EXPECT_EQ(GetSlotKind(setup, 0, slot), slot == 0 ? 1 : (slot >= 3 ? 0 : -1));
  }
  // Slot 8 lies beyond the last written place and keeps the 0 of the reset, which tells it apart
  // from an empty slot that was written and carries 5.
  EXPECT_EQ(GetSlotFlags(setup, 0, 8), 0);

  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), -1);
  EXPECT_TRUE(TestSlotFlag(setup, 1, 0, 1));
  EXPECT_EQ(GetSlotOfficer(setup, 1, 1), -1);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 2), -1);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 3), 5);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 4), 8);
  // Six officers follow officer 20: the five joined above and officer 21 from SetUp. Taking away 5
  // and 8, who have their places, and 13 leaves exactly three for slots 5..7.
  std::set<int32_t> rest = {GetSlotOfficer(setup, 1, 5), GetSlotOfficer(setup, 1, 6), GetSlotOfficer(setup, 1, 7)};
  EXPECT_EQ(rest, (std::set<int32_t>{22, 23, kEnemy})) << "13 is excluded; b follows the ruler too";
  EXPECT_EQ(GetSlotFlags(setup, 1, 7) & 5, 5);
  EXPECT_EQ(GetSlotFlags(setup, 1, 8), 0);
}

// Calls the member picker directly, so the record is seen before anything is copied into a set-up.
// With the player as ruler, the commander flag moves from slot 2 to slot 0.
TEST_F(EventBattleSetUp, APlayerWhoRulesLeadsFromSlotZeroAndTheSkippedSlotsStayEmpty) {
  // The leader is changed directly in the record, so the officers who should count as the new
  // ruler's followers must join with a link to the player. Those linked to officer 10 do not
  // become his.
  InfluenceAt(1)->leader = kPlayer;
  for (int32_t officer : {5, 8, 13, 70}) JoinAs(officer, 1, 6, 5, kPlayer);
  BattleMemberRecord record = FreshMembers();
  ASSERT_TRUE(PickScriptedEventMembers(&record, 209, 0, kPlayer));
  // Slots 2 and 3 skipped, the held 5 and 8, then the one candidate left
  // after 13 was excluded.
  EXPECT_EQ(MemberOfficers(record),
            (std::vector<int32_t>{kPlayer, -1, -1, -1, 5, 8, 70, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(record.slots[0].role & kEventMemberCommander, kEventMemberCommander);
  EXPECT_EQ(record.slots[2].role & kEventMemberCommander, 0);
  // 5 is 1 plus 4 without the commander's 2. The flags go on slots up to the last member, so slot
  // 7 keeps 0.
  EXPECT_EQ(record.slots[6].role, 5) << "written slots 0..6 get flags 1 and 4";
  EXPECT_EQ(record.slots[7].role, 0);
  // The marks use the same values as the slot kind of a set-up: 1 for the player, 0 for another
  // officer, -1 for an empty slot.
  EXPECT_EQ(record.slots[0].playerMark, 1);
  EXPECT_EQ(record.slots[4].playerMark, 0);
  EXPECT_EQ(record.slots[1].playerMark, -1);
}

TEST_F(EventBattleSetUp, BattlesThatShowTheSidesLooksTakeThemFromTheSidesRulers) {
  // The looks of the rulers of influences 1 and 2; the player's own -1
  // bytes give way to his ruler's, a byte of his own overrides it.
  const int8_t own[3] = {1, 2, 3};
  const int8_t enemy[3] = {11, 12, 13};
  std::copy(own, own + 3, OfficerAt(kRuler)->live.styles);
  std::copy(enemy, enemy + 3, OfficerAt(kEnemyRuler)->live.styles);
  std::fill(OfficerAt(kPlayer)->live.styles, OfficerAt(kPlayer)->live.styles + 3, int8_t{-1});
  // Event 213 builds its side 1 around officer 785, so he must serve influence 2 for that row to
  // show the enemy ruler's looks.
  JoinAs(785, 2, 6, 8, kEnemyRuler);
  // Differs from every look used here, so a side that the event leaves alone can be told from one
  // that it writes.
  constexpr int16_t kUntouched = 99;
  struct Case {
    int32_t event, a, b;
    const int8_t* side0;  // null: the looks stay as they were
    const int8_t* side1;
  } cases[] = {
      {201, kPlayer, kEnemy, own, enemy},     {203, kPlayer, kEnemy, nullptr, nullptr},
      {205, kPlayer, kEnemy, nullptr, nullptr}, {207, kPlayer, kEnemy, nullptr, nullptr},
      {209, kPlayer, kEnemy, nullptr, nullptr}, {211, kPlayer, kEnemy, nullptr, nullptr},
      {213, kPlayer, kEnemy, own, enemy},     {53, kPlayer, kEnemy, enemy, own},
      {75, kPlayer, kEnemy, own, enemy},      {76, kPlayer, kEnemy, own, enemy},
      {87, kPlayer, kEnemy, own, enemy},      {105, kPlayer, kEnemy, own, enemy},
      {106, kPlayer, kEnemy, own, enemy},     {114, kRuler, kEnemy, own, enemy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    ResetBattleSetup(setup);
    // The marker is written after the reset and before the set-up, so what is read below is either
    // the marker or a value the event wrote.
    for (int32_t side = 0; side < 2; ++side) {
      for (int32_t j = 0; j < 3; ++j) SetSideIdPair(setup, side, j, false, kUntouched);
    }
    // The battle of event 105 is set up through a function of its own, which takes a third
    // officer; this row passes b twice.
    if (c.event == 105) {
      ASSERT_TRUE(SetUpInvasionEventBattle(c.a, c.b, c.b));
    } else {
      ASSERT_TRUE(SetUpEventBattle(c.event, c.a, c.b));
    }
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(GetSideIdPair(setup, 0, j, false), c.side0 != nullptr ? c.side0[j] : kUntouched) << j;
      EXPECT_EQ(GetSideIdPair(setup, 1, j, false), c.side1 != nullptr ? c.side1[j] : kUntouched) << j;
    }
  }
  // The choice is made byte by byte. With the player's bytes at -1, 7, -1 and his ruler's at 1, 2,
  // 3, side 0 shows 1 and 7 in its first two places.
  OfficerAt(kPlayer)->live.styles[1] = 7;
  ASSERT_TRUE(SetUpEventBattle(87, kPlayer, kEnemy));
  EXPECT_EQ(GetSideIdPair(setup, 0, 0, false), 1);
  EXPECT_EQ(GetSideIdPair(setup, 0, 1, false), 7) << "the player's own look shows on his side";
  EXPECT_EQ(GetSideIdPair(setup, 1, 1, false), 12);
}

// Covers the candidate test of event 201, which looks at the link to officer 37 and not at the
// influence. Officers of both influences can therefore end up on side 0.
TEST_F(EventBattleSetUp, TheFirstScriptedBattleTakesOfficersNotLinkedToItsNamedOneByPosition) {
  // 14 and 9 are held; 4 follows officer 37 and is no candidate, so it
  // leaves no gap; 37 himself is excluded.
  JoinAs(14, 2, 6, 8, kEnemyRuler);
  JoinAs(9, 1, 6, 5, kRuler);
  // Officer 4 would pass by influence and position; the link to officer 37 is what keeps him out.
  JoinAs(4, 1, 6, 5, 37);
  JoinAs(37, 2, 3, 8, kEnemyRuler);
  BattleMemberRecord record = FreshMembers();
  ASSERT_TRUE(PickScriptedEventMembers(&record, 201, 0, kPlayer));
  EXPECT_EQ(record.slots[3].officer, 14);
  EXPECT_EQ(record.slots[4].officer, 9);
  // The candidates from every influence, lowest position first: the two
  // rulers (position 1), then the others (position 6).
  EXPECT_EQ(Between(record, 5, 6), (std::set<int32_t>{kRuler, kEnemyRuler}));
  EXPECT_EQ(record.slots[7].officer, kEnemy);
  const std::vector<int32_t> officers = MemberOfficers(record);
  // The whole record is searched, since the slot checks above would miss an excluded officer who
  // was put into a later slot.
  EXPECT_EQ(std::count(officers.begin(), officers.end(), 4), 0);
  EXPECT_EQ(std::count(officers.begin(), officers.end(), 37), 0);

  // Side 1 starts at slot 1; an absent 582 leaves no gap before 551.
  JoinAs(551, 2, 6, 8, kEnemyRuler);
  BattleMemberRecord enemy = FreshMembers();
  ASSERT_TRUE(PickScriptedEventMembers(&enemy, 201, 1, kEnemy));
  EXPECT_EQ(enemy.slots[1].officer, 551);
  // Picked on its own, side 1 lists 14 and 21, whom side 0 takes as well. Only the full set-up
  // knows both sides and keeps them apart, which the next test checks.
  EXPECT_EQ(Between(enemy, 2, 4), (std::set<int32_t>{14, 37, kEnemy}));
  EXPECT_EQ(enemy.slots[5].officer, -1);
}

TEST_F(EventBattleSetUp, TheFirstScriptedBattleSetsNoOfficerOnBothSides) {
  // Side 0 takes officers from every influence: 14 (held) and officer 21
  // follow the other side's ruler.
  JoinAs(14, 2, 6, 8, kEnemyRuler);
  ASSERT_TRUE(SetUpEventBattle(201, kPlayer, kEnemy));
  std::set<int32_t> side0;
  for (int32_t slot = 0; slot < 20; ++slot) side0.insert(GetSlotOfficer(setup, 0, slot));
  // Makes sure that the conflict really arises. If neither 14 nor 21 stood on side 0, the loop
  // below would pass without testing anything.
  EXPECT_TRUE(side0.count(14) && side0.count(kEnemy));
  for (int32_t slot = 0; slot < 20; ++slot) {
    const int32_t officer = GetSlotOfficer(setup, 1, slot);
    // -1 must be let through, because side 0 has empty slots too and its set therefore contains
    // -1.
    EXPECT_TRUE(officer == -1 || side0.count(officer) == 0) << slot << " " << officer;
  }
}

// Covers the rules peculiar to event 213: a fixed place for officer 23 three times over, a side 1
// named after the influence of officer 785, and a fallback when that influence has no usable name.
TEST_F(EventBattleSetUp, TheLastScriptedBattleRepeatsOfficer23AndHasNoLandOrSideZeroLeader) {
  constexpr int32_t kRival = 785;
  JoinAs(kRival, 2, 6, 8, kEnemyRuler);
  JoinAs(510, 2, 6, 8, kEnemyRuler);
  JoinAs(900, 2, 6, 8, kEnemyRuler);
  JoinAs(5, 1, 6, 5, kRuler);
  JoinAs(60, 1, 6, 5, kRuler);
  JoinAs(61, 1, 3, 5, kRuler);  // a post of the player's influence: no candidate
  // Officers 7 and 8 are given no influence here and appear nowhere in the expected result: the
  // sides of this event do not depend on a and b.
  ASSERT_TRUE(SetUpEventBattle(213, 7, 8));
  EXPECT_EQ(GetSetupParamFirstWord(setup), 120);
  EXPECT_EQ(GetSetupParamSecondWord(setup), 140);
  EXPECT_EQ(GetBattleSetupLand(setup), 255) << "no battle land";
  EXPECT_EQ(GetSideOfficer(setup, 0), -1);
  EXPECT_EQ(GetSideNameId(setup, 0), 7);
  EXPECT_EQ(GetSideColour(setup, 0, 0), 1);
  EXPECT_EQ(GetSideNameId(setup, 1), 4) << "the rival's influence's name";
  EXPECT_EQ(GetSideColour(setup, 1, 0), 5);
  EXPECT_EQ(GetSideOfficer(setup, 1), -1) << "a named influence shows no leader";

  // Of influence 1, officers 5 and 60 at position 6 come in from slot 3 on. Officer 61 at position
  // 3 and the ruler at position 1 stay out.
  const int32_t side0[] = {kPlayer, -1, -1, 5, 60, -1};
  for (int32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(GetSlotOfficer(setup, 0, slot), side0[slot]) << slot;
  EXPECT_TRUE(TestSlotFlag(setup, 0, 2, 1));
  EXPECT_EQ(GetSlotFlags(setup, 0, 4) & 5, 5);
  EXPECT_EQ(GetSlotFlags(setup, 0, 5), 0);
  // 20 and 21 are officers 0..99; 785 and 510 have places of their own.
  const int32_t side1[] = {-1, 23, 23, 23, 510, 900, -1};
  for (int32_t slot = 0; slot < 7; ++slot) EXPECT_EQ(GetSlotOfficer(setup, 1, slot), side1[slot]) << slot;
  EXPECT_TRUE(TestSlotFlag(setup, 1, 0, 1));
  EXPECT_EQ(GetSlotFlags(setup, 1, 5) & 5, 5);

  // An influence whose name word is no name index keeps the side's name and
  // lets officer 785 lead; without 510 the first candidate takes slot 4.
  InfluenceAt(2)->nameId = 200;
  // Takes officer 510 out of play. His place in slot 4 does not stay empty but goes to the first
  // candidate, 900, and the list ends one slot earlier.
  OfficerAt(510)->live.state = 0;
  ResetBattleSetup(setup);
  // Read after the reset and before the set-up, so it is the name that the event must leave
  // standing.
  const int32_t keptName = GetSideNameId(setup, 1);
  ASSERT_TRUE(SetUpEventBattle(213, 7, 8));
  EXPECT_EQ(GetSideNameId(setup, 1), keptName);
  EXPECT_EQ(GetSideOfficer(setup, 1), kRival);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 4), 900);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 5), -1);
}

// Both officers 23 and 300 would qualify for side 0 by influence 1 and position 6. The test shows
// how the set-up settles it when the other side wants them too.
TEST_F(EventBattleSetUp, TheLastScriptedBattleSetsNoOfficerOnBothSides) {
  // Officer 23, whom side 1 repeats, and 300 serve the player's influence,
  // in which officer 271, whose influence side 1 draws on, holds position 1.
  JoinAs(785, 2, 6, 8, kEnemyRuler);
  JoinAs(23, 1, 6, 5, kRuler);
  JoinAs(300, 1, 6, 5, kRuler);
  JoinAs(271, 1, 1, 5, -1);
  ASSERT_TRUE(SetUpEventBattle(213, 7, 8));
  std::set<int32_t> side0;
  for (int32_t slot = 0; slot < 20; ++slot) side0.insert(GetSlotOfficer(setup, 0, slot));
  EXPECT_TRUE(side0.count(300)) << "a candidate of side 0";
  for (int32_t slot = 0; slot < 20; ++slot) {
    const int32_t officer = GetSlotOfficer(setup, 1, slot);
    EXPECT_TRUE(officer == -1 || side0.count(officer) == 0) << slot << " " << officer;
  }
  // Together with the loop above, this settles the conflict over officer 23: side 1 keeps him in
  // his fixed place, and side 0 has to do without him.
  EXPECT_EQ(GetSlotOfficer(setup, 1, 1), 23);
}

// Covers refusals, which must leave set-up and record as they were, and then an accepted event
// with unusable officers, which still sets up a battle but without leaders.
TEST_F(EventBattleSetUp, RefusesOtherEventsAndSidesAndKeepsLabelsOfMissingInfluences) {
  const BattleSetup before = *setup;
  for (int32_t event : {0, 2, 202, 212, 999, -1}) {
    EXPECT_FALSE(SetUpEventBattle(event, kPlayer, kEnemy)) << event;
  }
  // Comparing the raw bytes catches a write to any field, also to those for which this file calls
  // no getter.
  EXPECT_EQ(std::memcmp(&before, setup, sizeof before), 0) << "a refused set-up writes nothing";
  BattleMemberRecord record = FreshMembers();
  EXPECT_FALSE(PickScriptedEventMembers(nullptr, 207, 0, kPlayer));
  EXPECT_FALSE(PickScriptedEventMembers(&record, 207, 2, kPlayer));
  // Event 213 is refused here because its members come from a separate picker,
  // PickEvent213Members, which takes no officer.
  EXPECT_FALSE(PickScriptedEventMembers(&record, 213, 0, kPlayer));
  EXPECT_FALSE(PickEvent213Members(nullptr, 0));
  EXPECT_FALSE(PickEvent213Members(&record, -1));
  EXPECT_EQ(MemberOfficers(record), MemberOfficers(FreshMembers()));

  // Officers out of range: no leaders, and the name taken from an influence
  // is left as it was.
  SetSideNameId(setup, 0, 11);
  ASSERT_TRUE(SetUpEventBattle(207, -1, 5000));
  EXPECT_EQ(GetSideNameId(setup, 0), 11);
  EXPECT_EQ(GetSideOfficer(setup, 0), -1);
  EXPECT_EQ(GetSideOfficer(setup, 1), -1);
  // a is -1 here, so the player in slot 0 cannot have come from the arguments of the call.
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
}

// Runs the set-up through the scene rules. They take the speakers from scene slots 0 and 1 and the
// battle from the pending event, so the stages 30 and 12 are those of events 211 and 203 in the
// first test's table.
TEST_F(EventBattleSetUp, SceneRulesNameTheSpeakersAndSetUpThePendingEventsBattle) {
  Slot(0, kPlayer);
  Slot(1, kEnemy);
  context.state.pendingEvent = 211;
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_FILL_PAIR_AND_SET_UP_BATTLE)));
  EXPECT_EQ(request.firstOfficer, kPlayer);
  EXPECT_EQ(request.secondOfficer, kEnemy);
  EXPECT_EQ(GetSetupParamFirstWord(setup), 30);
  EXPECT_EQ(GetBattleType(setup), 11);

  context.state.pendingEvent = 203;
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_SPEAKERS_SLOT_0_SLOT_1_WITH_BATTLE)));
  EXPECT_EQ(request.firstOfficer, kPlayer);
  EXPECT_EQ(GetSetupParamFirstWord(setup), 12);
  EXPECT_EQ(GetSideOfficer(setup, 1), kEnemyRuler);
  EXPECT_FALSE(Run(GetSceneRuleRoutine(SCENE_RULE_EVENT_BATTLE_SET_UP), 2));
}

// Covers three events whose land, names, colours and leaders follow from the officers passed in,
// not from fixed values. Influences 1 and 2 get the distinct colours 6 and 7, so a swapped side
// shows at once.
TEST_F(EventBattleSetUp, LandRulerAndCampaignBattlesTakeTheirLandAndLabelsFromTheSides) {
  InfluenceAt(1)->colour = 6;
  InfluenceAt(2)->colour = 7;
  InfluenceAt(1)->state.landBytes[1] = 8;  // influence 1's campaign aims at land 8
  InfluenceAt(1)->state.stateOfficer = -1;
  // With the campaign's leader and officer list both emptied, side 0 of event 87 holds nobody but
  // the player.
  std::fill(std::begin(InfluenceAt(1)->state.officers), std::end(InfluenceAt(1)->state.officers), int16_t{-1});
  struct Label {
    int32_t name, colour, leader;
  };
  struct Case {
    int32_t event, a, b;
    int32_t type, stage, land, ruleA, ruleB, mode0, mode1;
    Label side[2];
    std::vector<int32_t> side0, side1;
  } cases[] = {
      // Side 0: the player with the ruler of b; side 1: the ruler of a.
      {53, kPlayer, kEnemy, 5, 1, 5, 2, 0, 2, 2, {{4, 7, kEnemyRuler}, {3, 6, kRuler}},
       {kPlayer, -1, kEnemyRuler, kEnemy, -1}, {kRuler, -1}},
      // a is the player's ruler, b the opponent of slot 3; b's land.
      {114, kRuler, kEnemy, 0, 0, 8, 0, 1, 2, 2, {{3, 6, kRuler}, {4, 7, kEnemyRuler}},
       {kPlayer, -1, kRuler, -1}, {kEnemyRuler, kEnemy, -1}},
      // No campaign leader: the player leads; influence 1 keeps officer 10
      // in reserve, influence 2 none.
      {87, kPlayer, kEnemy, 0, 0, 8, 2, 0, 1, 2, {{3, 6, kRuler}, {4, 7, kEnemyRuler}},
       {kPlayer, -1, -1}, {kEnemyRuler, kEnemy, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    ResetBattleSetup(setup);
    ASSERT_TRUE(SetUpEventBattle(c.event, c.a, c.b));
    EXPECT_EQ(GetBattleType(setup), c.type);
    EXPECT_EQ(GetSetupParamFirstWord(setup), c.stage);
    EXPECT_EQ(GetBattleSetupLand(setup), c.land);
    EXPECT_EQ(GetSetupParamSecondWord(setup), c.land);
    EXPECT_EQ(GetSetupParamByteA(setup), c.ruleA);
    EXPECT_EQ(GetSetupParamByteB(setup), c.ruleB);
    // In event 87 this byte tells the two influences apart: side 0 has 1 because officer 10 stays
    // out of the battle, and side 1 has 2 because both 20 and 21 fight.
    EXPECT_EQ(GetSideSmallByte(setup, 0), c.mode0);
    EXPECT_EQ(GetSideSmallByte(setup, 1), c.mode1);
    for (int32_t side = 0; side < 2; ++side) {
      SCOPED_TRACE(side);
      EXPECT_EQ(GetSideNameId(setup, side), c.side[side].name);
      EXPECT_EQ(GetSideColour(setup, side, 0), c.side[side].colour);
      EXPECT_EQ(GetSideOfficer(setup, side), c.side[side].leader);
      // The expected lists run one slot past the last member, so the closing -1 also checks that
      // nobody else was added.
      const std::vector<int32_t>& expected = side == 0 ? c.side0 : c.side1;
      for (size_t slot = 0; slot < expected.size(); ++slot) {
        EXPECT_EQ(GetSlotOfficer(setup, side, static_cast<int32_t>(slot)), expected[slot]) << slot;
      }
    }
    EXPECT_EQ(GetSlotKind(setup, 0, 0), 1);
  }
}

TEST_F(EventBattleSetUp, ASideWithoutARulerDrawsNoFollowersOfOfficerZero) {
  // Officers 30 and 31 follow officer 0, who rules influence 3.
  RuleFrom(3, 0, 9);
  JoinAs(30, 3, 4, 9, 0);
  JoinAs(31, 3, 6, 9, 0);
  struct Case {
    int32_t event, a, b;
  } cases[] = {
      {53, kPlayer, -1},  // side 0 around ruler(b)
      {114, -1, kEnemy},  // side 0 around a
      {114, kRuler, -1},  // side 1 around ruler(b)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.event << " a " << c.a << " b " << c.b);
    ResetBattleSetup(setup);
    ASSERT_TRUE(SetUpEventBattle(c.event, c.a, c.b));
    for (int32_t side = 0; side < 2; ++side) {
      for (int32_t slot = 0; slot < 20; ++slot) {
        const int32_t officer = GetSlotOfficer(setup, side, slot);
        EXPECT_TRUE(officer != 0 && officer != 30 && officer != 31) << side << " " << slot << " " << officer;
      }
    }
  }
  BattleMemberRecord record = FreshMembers();
  // 5000 is no officer, so side 1 of event 203 has no ruler to draw followers from. The picker
  // still succeeds.
  ASSERT_TRUE(PickScriptedEventMembers(&record, 203, 1, 5000));
  for (const BattleMemberSlot& slot : record.slots) EXPECT_TRUE(slot.officer != 30 && slot.officer != 31);
}

TEST_F(EventBattleSetUp, TheOwnSidesFlagsPostsAndTheLimitsOfABesiegedLand) {
  InfluenceAt(1)->second = 61;
  InfluenceAt(1)->third = 62;
  // They join in the reverse of the expected order. Slots 3 and 4 go to 61 and 62 as the
  // influence's second and third, and 63 comes after them.
  for (int32_t officer : {63, 62, 61}) JoinAs(officer, 1, 6, 5, kRuler);
  ASSERT_TRUE(SetUpEventBattle(114, kRuler, kEnemy));
  const int32_t posts[] = {kPlayer, -1, kRuler, 61, 62, 63, -1};
  for (int32_t slot = 0; slot < 7; ++slot) EXPECT_EQ(GetSlotOfficer(setup, 0, slot), posts[slot]) << slot;
  EXPECT_EQ(GetSlotFlags(setup, 0, 0), 0x05);
  // 7 is the player's 5 plus the commander's 2. Ordinary followers, such as the one in slot 3,
  // carry no flags in this battle.
  EXPECT_EQ(GetSlotFlags(setup, 0, 2), 0x07);
  EXPECT_EQ(GetSlotFlags(setup, 0, 3), 0);
  // The arguments run side, slot, set-up here, unlike the slot getters, which take the set-up
  // first. This asks about slot 0 of side 1, the enemy ruler.
  EXPECT_TRUE(IsSlotCommander(1, 0, setup));

  // Land 5 under siege (value 3, band 2): event 53's own side ends at slot
  // 5, after the ruler of b and three followers.
  for (int32_t officer : {70, 71, 72, 73, 74}) JoinAs(officer, 2, 6, 8, kEnemyRuler);
  GetLandRecord(5)->bytes[0] = 3;
  ASSERT_TRUE(SetUpEventBattle(53, kPlayer, kEnemy));
  EXPECT_TRUE(IsOfficer(GetSlotOfficer(setup, 0, 5)));
  EXPECT_EQ(GetSlotOfficer(setup, 0, 6), -1);
  EXPECT_EQ(GetSlotFlags(setup, 0, 0), 0x05) << "flag 4, and flag 1 as one of the player's circle";
  // The campaign battle's defenders stop at slot 5 while their land is
  // besieged.
  InfluenceAt(1)->state.landBytes[1] = 8;
  // The defenders of land 8 are the ruler and his six followers, seven officers for slots 0..6. An
  // empty slot 6 therefore shows the limit at work.
  GetLandRecord(8)->bytes[0] = 1;
  ASSERT_TRUE(SetUpEventBattle(87, kPlayer, kEnemy));
  EXPECT_TRUE(IsOfficer(GetSlotOfficer(setup, 1, 5)));
  EXPECT_EQ(GetSlotOfficer(setup, 1, 6), -1);
  EXPECT_EQ(GetSlotFlags(setup, 1, 0), 0x07);
}

// The refusals come first, while the realm and the set-up are still untouched, and the accepted
// runs after them. Slots 0 and 1 are emptied in turn, so that each missing officer is tested
// alone.
TEST_F(EventBattleSetUp, TheLandPlayerRulerAndCommandRulesCheckTheirSlots) {
  const RealmBytes before = RealmBytes::Take();
  Slot(0, -1);
  Slot(1, kEnemy);
  EXPECT_FALSE(Run(GetSceneRuleRoutine(SCENE_RULE_FILL_OFFICER_AND_SET_UP_LAND_BATTLE)));
  context.state.pendingEvent = 87;
  EXPECT_FALSE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE)));
  Slot(0, kPlayer);
  Slot(1, -1);
  EXPECT_FALSE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE)));
  Slot(1, kEnemy);
  // Event 201 is a battle that SetUpEventBattle accepts, but it is not one of this rule's command
  // battles, so the rule must turn it down itself.
  for (int32_t event : {2, 201}) {
    context.state.pendingEvent = event;
    EXPECT_FALSE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE))) << event;
  }
  EXPECT_TRUE(before == RealmBytes::Take());
  EXPECT_EQ(GetBattleType(setup), 255) << "no refused rule wrote a set-up";

  // The pending event is still 201 from the loop above. Battle type 5 instead of 11 shows that
  // this rule picks its own battle and does not follow the pending event.
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_FILL_OFFICER_AND_SET_UP_LAND_BATTLE)));
  EXPECT_EQ(request.firstOfficer, kPlayer);
  EXPECT_EQ(request.secondOfficer, -1);
  EXPECT_EQ(GetBattleType(setup), 5);
  context.state.pendingEvent = 87;
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE)));
  EXPECT_EQ(request.secondOfficer, kEnemy);
  EXPECT_EQ(GetBattleType(setup), 0);
  EXPECT_EQ(GetSetupParamByteB(setup), 0);
  // The player-ruler battle names no speakers; its opponent is slot 3.
  Slot(3, kEnemy);
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_PLAYER_RULER_BATTLE)));
  // The run before named two speakers, so -1 also shows that they do not carry over into this
  // request.
  EXPECT_EQ(request.firstOfficer, -1);
  EXPECT_EQ(GetSetupParamByteB(setup), 1);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 2), kRuler);
  EXPECT_EQ(GetSideOfficer(setup, 1), kEnemyRuler);
}

// Covers event 75, where officer b leads his own followers against the player's ruler, and event
// 106, where the player's own influence splits by friendship with him.
TEST_F(EventBattleSetUp, TheStandOffAndTheOwnInfluenceBattleSplitTheirInfluences) {
  InfluenceAt(1)->colour = 1;
  // The stand-off between the player's ruler's officer 160 (a) and 21 (b):
  // 22 follows b; 161 and 162 serve influence 1, 22 does not return there.
  JoinAs(160, 1, 6, 5, kRuler);
  JoinAs(161, 1, 2, 5, kRuler);
  JoinAs(162, 1, 6, 5, kRuler);
  JoinAs(22, 2, 6, 8, kEnemy);
  ASSERT_TRUE(SetUpEventBattle(75, 160, kEnemy));
  EXPECT_EQ(GetBattleType(setup), 3);
  // The battle takes place where b stands: officer 21 is in land 8. A later test passes the player
  // as b and gets land 5.
  EXPECT_EQ(GetBattleSetupLand(setup), 8);
  EXPECT_EQ(GetSideSmallByte(setup, 0), 2);
  EXPECT_EQ(GetSideSmallByte(setup, 1), 0);
  EXPECT_EQ(GetSideNameId(setup, 0), 3);
  EXPECT_EQ(GetSideNameId(setup, 1), -1);
  EXPECT_EQ(GetSideColour(setup, 1, 0), 0) << "side 0 already shows colour 1";
  EXPECT_EQ(GetSideOfficer(setup, 1), kEnemy);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), kEnemy);
  // 6 is the commander's 2 plus 4. The ruler in slot 2 of side 0 has the same flags.
  EXPECT_EQ(GetSlotFlags(setup, 1, 0), 0x06);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 1), 22);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 2), kRuler);
  EXPECT_EQ(GetSlotFlags(setup, 0, 2), 0x06);
  // Standing: the post-2 officer 161 first, then 160 and 162 (both 0).
  EXPECT_EQ(GetSlotOfficer(setup, 0, 3), 161);
  std::set<int32_t> rest = {GetSlotOfficer(setup, 0, 4), GetSlotOfficer(setup, 0, 5)};
  EXPECT_EQ(rest, (std::set<int32_t>{160, 162})) << "the ruler is not listed twice";
  EXPECT_EQ(GetSlotOfficer(setup, 0, 6), -1);

  // The player against his own influence: friends of the player (rank at
  // least parameter 59, 0 here, so everyone) on side 0 unless parameter 59
  // is above their friendship.
  ResetBattleSetup(setup);
  ASSERT_TRUE(SetUpEventBattle(106, kPlayer, 160));
  EXPECT_EQ(GetBattleType(setup), 6);
  EXPECT_EQ(GetSetupParamFirstWord(setup), 0);
  EXPECT_EQ(GetBattleSetupLand(setup), 5);
  EXPECT_EQ(GetSideNameId(setup, 0), -1);
  EXPECT_EQ(GetSideColour(setup, 0, 0), 1);
  EXPECT_EQ(GetSideOfficer(setup, 0), kRuler);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
  EXPECT_EQ(GetSlotFlags(setup, 0, 0), 0x07);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 1), -1);
  std::set<int32_t> friends;
  for (int32_t slot = 2; slot < 5; ++slot) friends.insert(GetSlotOfficer(setup, 0, slot));
  EXPECT_EQ(friends, (std::set<int32_t>{160, 161, 162}));
  EXPECT_EQ(GetSlotOfficer(setup, 0, 5), -1) << "the ruler, who leads side 1, is not on side 0 as well";
  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), kRuler) << "the ruler leads the other side as well";
  EXPECT_EQ(GetSlotOfficer(setup, 1, 1), -1) << "nobody is below friendship 0";
}

// The parameter is 5. Officer 160 with 7 reaches it and 162 with 1 does not. Officer 161 has 2 and
// would belong on side 1, but as the player's companion he goes to side 0, even ahead of 160.
TEST_F(EventBattleSetUpWithFriendship, ThePlayersCompanionOfLittleFriendshipFightsOnHisSideOnly) {
  JoinAs(160, 1, 6, 5, kRuler);
  JoinAs(161, 1, 6, 5, kRuler);
  JoinAs(162, 1, 6, 5, kRuler);
  OfficerAt(160)->live.rank = 7;
  OfficerAt(161)->live.rank = 2;
  OfficerAt(162)->live.rank = 1;
  SetSecondOfficer(GetRealmPlayerRecord(), 161);
  ASSERT_TRUE(SetUpEventBattle(106, kPlayer, 160));
  EXPECT_EQ(GetSlotOfficer(setup, 0, 2), 161) << "the companion follows the player";
  EXPECT_EQ(GetSlotOfficer(setup, 0, 3), 160);
  std::vector<int32_t> side1;
  // All twenty slots are gathered because the fault to catch is officer 161 standing somewhere on
  // side 1 as well, not in one particular slot.
  for (int32_t slot = 0; slot < 20; ++slot) side1.push_back(GetSlotOfficer(setup, 1, slot));
  EXPECT_EQ(std::count(side1.begin(), side1.end(), 161), 0) << "an officer fights on one side";
  EXPECT_EQ(side1[0], kRuler);
  EXPECT_EQ(side1[1], 162);
}

// A friendship parameter beyond a byte: its low byte (257 -> 1) parts the
// sides, as the friendship filters read it.
class EventBattleSetUpWithWideFriendship : public EventBattleSetUp {
 protected:
  // 257000 thousandths are 257, one more than 256, so the low byte is 1.
  EventBattleSetUpWithWideFriendship() { friendshipParameter = 257000; }
};

TEST_F(EventBattleSetUpWithWideFriendship, TheOwnInfluenceBattleComparesTheParametersLowByte) {
  JoinAs(160, 1, 6, 5, kRuler);
  JoinAs(161, 1, 6, 5, kRuler);
  JoinAs(162, 1, 6, 5, kRuler);
  OfficerAt(160)->live.rank = 7;
  OfficerAt(161)->live.rank = 1;
  OfficerAt(162)->live.rank = 0;
  // Against the full 257 no byte-sized friendship would be enough and side 0 would get no friends.
  // Against 1, officer 160 with 7 and officer 161 with exactly 1 join the player, and 162 with 0
  // opposes him.
  ASSERT_TRUE(SetUpEventBattle(106, kPlayer, 160));
  EXPECT_EQ((std::set<int32_t>{GetSlotOfficer(setup, 0, 2), GetSlotOfficer(setup, 0, 3)}), (std::set<int32_t>{160, 161}));
  EXPECT_EQ(GetSlotOfficer(setup, 0, 4), -1);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), kRuler);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 1), 162);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 2), -1);
}

TEST_F(EventBattleSetUp, CommandRulesChangeVirtueAndSwapTheStandOffsOfficers) {
  Slot(0, kPlayer);
  Slot(1, kEnemy);
  const int16_t virtue = OfficerAt(kPlayer)->live.score;
  context.state.pendingEvent = 75;
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE)));
  EXPECT_EQ(request.firstOfficer, kPlayer);
  EXPECT_EQ(request.secondOfficer, kEnemy);
  EXPECT_EQ(GetBattleType(setup), 3);
  // For the stand-off the rule passes slot 1 as a and slot 0 as b, so the player leads side 1 and
  // the battle is in his land 5. The speakers in the request keep the order of the slots.
  EXPECT_EQ(GetSideOfficer(setup, 1), kPlayer) << "b is slot 0";
  EXPECT_EQ(GetBattleSetupLand(setup), 5);
  context.state.pendingEvent = 106;
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE)));
  EXPECT_EQ(GetBattleType(setup), 6);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
  // The command definition table of this world is empty: no virtue change.
  EXPECT_EQ(OfficerAt(kPlayer)->live.score, virtue);
}

// Follows event 76 through the rule, which changes the realm before it sets up the battle. The
// order matters: side 0 is drawn from the new influence and the links made while founding it.
TEST_F(EventBattleSetUp, TheBreakAwayFoundsAnInfluenceBeforeItsBattle) {
  constexpr int32_t kLeader = 160;
  JoinAs(kLeader, 1, 6, 5, kRuler);
  JoinAs(161, 1, 6, 5, kRuler);  // stands in the land: follows him
  JoinAs(162, 1, 6, 6, kRuler);  // elsewhere: stays
  OfficerAt(kPlayer)->live.extra = 6;
  Slot(0, kLeader);
  Slot(1, kEnemy);
  // Slot 10 holds a land and not an officer: land 5, which changes hands and becomes the battle
  // land.
  Slot(10, 5);
  context.state.pendingEvent = 76;
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE)));
  // The number of the new influence is not fixed in advance, so it is looked up through its leader
  // once the rule has run.
  const int32_t created = GetOfficerInfluence(kLeader);
  ASSERT_TRUE(IsRealmInfluence(created));
  EXPECT_NE(created, 1);
  EXPECT_EQ(GetOfficerPosition(kLeader), 1);
  EXPECT_EQ(GetInfluenceRuler(created), kLeader);
  EXPECT_EQ(GetOfficerInfluence(161), created);
  EXPECT_EQ(GetOfficerLinkedOfficer(161), kLeader);
  EXPECT_EQ(GetOfficerInfluence(162), 1);
  EXPECT_EQ(GetOfficerInfluence(kPlayer), 1);
  EXPECT_EQ(GetOfficerInfluence(kRuler), 1) << "the former ruler stands in the land too, but keeps his influence";
  EXPECT_EQ(GetInfluenceRuler(1), kRuler);
  EXPECT_EQ(GetLandHolder(5), kLeader);
  // The relation is checked from both influences, since each keeps its own record of the other.
  EXPECT_EQ(static_cast<int8_t>(GetInfluenceRelation(InfluenceAt(2), created)->byte3), 30);
  EXPECT_EQ(static_cast<int8_t>(GetInfluenceRelation(InfluenceAt(created), 2)->byte3), 30);

  EXPECT_EQ(GetBattleType(setup), 2);
  EXPECT_EQ(GetSetupParamFirstWord(setup), 1);
  EXPECT_EQ(GetBattleSetupLand(setup), 5);
  EXPECT_EQ(GetSideSmallByte(setup, 0), 10);
  EXPECT_EQ(GetSideSmallByte(setup, 1), 10);
  EXPECT_EQ(GetSideOfficer(setup, 0), kLeader);
  EXPECT_EQ(GetSideOfficer(setup, 1), kEnemyRuler);
  // Officer 161 stands beside the leader because the founding linked him to officer 160. The
  // player opens side 0 although he still serves influence 1.
  const int32_t side0[] = {kPlayer, -1, kLeader, 161, -1};
  for (int32_t slot = 0; slot < 5; ++slot) EXPECT_EQ(GetSlotOfficer(setup, 0, slot), side0[slot]) << slot;
  EXPECT_TRUE(IsSlotCommander(0, 2, setup));
  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), kEnemyRuler);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 1), kEnemy);
  // Bit 0 must be set on all twenty slots of side 1, not just on the two whose officers are
  // checked above.
  for (int32_t slot = 0; slot < 20; ++slot) EXPECT_TRUE(TestSlotFlag(setup, 1, slot, 0)) << slot;
}

// Covers event 105: side 0 takes the player, those who follow him personally and one helper, and
// side 1 gets the enemy influence without the officers side 0 has taken.
TEST_F(EventBattleSetUp, TheInvasionTakesThePlayersFollowersAndAHelperAgainstTheRest) {
  // The player's followers 60 (of influence 2) and 61; his ruler's
  // follower 62 and the enemy ruler's followers 63 (level 9) and 64.
  JoinAs(60, 2, 6, 8, kPlayer);
  JoinAs(61, 1, 6, 5, kPlayer);
  JoinAs(62, 1, 6, 5, kRuler);
  JoinAs(63, 2, 6, 8, kEnemyRuler);
  OfficerAt(63)->live.level = 9;
  ASSERT_TRUE(SetUpInvasionEventBattle(kPlayer, kEnemy, kEnemy));
  EXPECT_EQ(GetBattleType(setup), 8);
  EXPECT_EQ(GetSetupParamFirstWord(setup), 1);
  EXPECT_EQ(GetBattleSetupLand(setup), 5);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
  EXPECT_EQ(GetSlotFlags(setup, 0, 0), 0x07);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 1), -1);
  EXPECT_EQ((std::set<int32_t>{GetSlotOfficer(setup, 0, 2), GetSlotOfficer(setup, 0, 3)}),
            (std::set<int32_t>{60, 61}));
  for (int32_t slot = 2; slot < 4; ++slot) {
    // The order of 60 and 61 is not fixed, so the expected flags are chosen by the officer found
    // in the slot.
    const bool foreign = GetSlotOfficer(setup, 0, slot) == 60;
    EXPECT_EQ(GetSlotFlags(setup, 0, slot), foreign ? 0x04 : 0) << "flag 4 marks a member of another influence";
  }
  EXPECT_EQ(GetSlotOfficer(setup, 0, 4), -1);
  // The helper has a place of his own in slot 8, apart from the followers who start at slot 2. He
  // comes from the enemy influence, so side 1 must do without him.
  EXPECT_EQ(GetSlotOfficer(setup, 0, 8), 63) << "the helper by level among both gatherings";
  EXPECT_EQ(GetSlotKind(setup, 0, 8), 0);
  // Side 1: the enemy ruler and his influence's officers in play but the
  // player's followers and the helper, all on side 0.
  EXPECT_EQ(GetSlotOfficer(setup, 1, 0), kEnemyRuler);
  EXPECT_EQ(GetSlotFlags(setup, 1, 0), 0x07);
  std::set<int32_t> enemies = {GetSlotOfficer(setup, 1, 1), GetSlotOfficer(setup, 1, 2), GetSlotOfficer(setup, 1, 3)};
  // Officers 20, 21, 60 and 63 are in influence 2. The ruler has slot 0, and 60 and 63 are on side
  // 0, which leaves one officer for three slots; the set folds the two empty ones into a single
  // -1.
  EXPECT_EQ(enemies, (std::set<int32_t>{kEnemy, -1}));
  EXPECT_EQ(GetSideOfficer(setup, 0), kRuler);
  EXPECT_EQ(GetSideOfficer(setup, 1), kEnemyRuler);
  // Influence 1 has officers 10, 50, 61 and 62 in play; side 1 holds none.
  EXPECT_EQ(GetSideSmallByte(setup, 1), 1);
  EXPECT_EQ(GetSideSmallByte(setup, 0), 2);

  // The rule: slots 0 and 1 required; with no command table no virtue or
  // friendship moves.
  const uint8_t friendship = OfficerAt(62)->live.rank;
  // The enemy fills both scene slots, yet the player opens side 0 below: his place does not come
  // from the slots.
  Slot(0, kEnemy);
  Slot(1, kEnemy);
  context.state.pendingEvent = 105;
  // Clears the battle type 8 left by the direct call, so the check below can pass only if the rule
  // wrote it again.
  ResetBattleSetup(setup);
  ASSERT_TRUE(Run(GetSceneRuleRoutine(SCENE_RULE_SET_UP_COMMAND_BATTLE)));
  EXPECT_EQ(GetBattleType(setup), 8);
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), kPlayer);
  EXPECT_EQ(OfficerAt(62)->live.rank, friendship);
}

}  // namespace event_battle_setup
