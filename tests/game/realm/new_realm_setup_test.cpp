// The hero start's placements: the realm cleared of its old placements
// (follower posts among them), the player with his companions or an edit
// army in his land under influence 29, the influence started only when it
// has a ruler, the battle request's player words, and the undo that puts
// everything back.

#include "game/realm/new_realm_setup.h"

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_name_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_value_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/edit_army_fixture.h"
#include "tests/game/realm/realm_world.h"

namespace {
namespace new_realm_setup {

constexpr int32_t kLand = 6;

class NewRealmSetupTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    DiscardNewRealmSetupUndo();
    // The set-up spreads the free lands at random: every test starts from the
    // program's first seed, whatever ran before it.
    SetRandomSeed(0);
    // An old placement: officer 10 rules influence 3 from land 2.
    Serve(10, 3);
    SetOfficerPosition(10, 1);
    SetOfficerLand(10, 2);
    GetRealmOfficer(10)->live.link = 12;
    GetInfluenceRecord(GetInfluenceTable(), 3)->leader = 10;
    SetLandHolder(2, 10);
    // He also holds follower post 4.
    SetSlotOfficer(GetRealmOfficerSlot(GetRealmOfficerSlotTable(), 4), 10);
    Serve(11, 3, 0);  // out of play
    Serve(13, 3, 2);  // gone
    for (int32_t officer : {20, 21, 22}) Serve(officer, -1);
  }
  static int32_t FollowerPost(int32_t n) { return GetSlotOfficer(GetRealmOfficerSlot(GetRealmOfficerSlotTable(), n)); }
  static const InfluenceRecord& Influence(int32_t n) { return *GetInfluenceRecord(GetInfluenceTable(), n); }
  static void ExpectPlaced(int32_t officer, int32_t position, int32_t land, int32_t influence, int32_t leader) {
    EXPECT_EQ(GetRealmOfficer(officer)->live.state, 1) << officer;
    EXPECT_EQ(GetOfficerPosition(officer), position) << officer;
    EXPECT_EQ(GetOfficerLand(officer), land) << officer;
    EXPECT_EQ(GetOfficerInfluence(officer), influence) << officer;
    EXPECT_EQ(GetOfficerLinkedOfficer(officer), leader) << officer;
  }
};

TEST_F(NewRealmSetupTest, ARulerStartsInfluence29WithHisCompanions) {
  HeroStartChoice choice;
  choice.land = kLand;
  choice.officer = 20;
  choice.role = kHeroRoleRuler;
  choice.companions[0] = 21;
  choice.companions[4] = 22;
  choice.companions[5] = 5000;  // no officer: passed over
  int32_t colours[24];
  for (int32_t& colour : colours) colour = 77;
  ASSERT_TRUE(SetupNewRealm(choice, colours));
  EXPECT_EQ(colours[kLand], 0) << "the starting influence's colour";
  EXPECT_EQ(colours[2], 77) << "a land held by nobody keeps its entry";
  EXPECT_EQ(Influence(kHeroInfluence).scenarioValue, 1) << "size class 1";
  // The old placement is gone; officers out of play or gone keep theirs.
  ExpectPlaced(10, kHeroRoleFree, -1, -1, -1);
  EXPECT_EQ(Influence(3).leader, -1);
  EXPECT_EQ(GetLandHolder(2), -1);
  EXPECT_EQ(FollowerPost(4), -1);
  EXPECT_EQ(GetRealmOfficer(11)->live.state, 0);
  EXPECT_EQ(GetOfficerInfluence(11), 3);
  EXPECT_EQ(GetRealmOfficer(13)->live.state, 2);
  // The player and his companions.
  ExpectPlaced(20, kHeroRoleRuler, kLand, kHeroInfluence, -1);
  ExpectPlaced(21, kHeroRoleMember, kLand, kHeroInfluence, 20);
  ExpectPlaced(22, kHeroRoleMember, kLand, kHeroInfluence, 20);
  EXPECT_EQ(GetPlayerOfficerIndex(), 20);
  EXPECT_EQ(Influence(kHeroInfluence).leader, 20);
  EXPECT_EQ(Influence(kHeroInfluence).colour, 0);
  EXPECT_EQ(Influence(kHeroInfluence).nameId, -1);
  EXPECT_EQ(GetLandHolder(kLand), 20);
  EXPECT_EQ(GetBattleRequest()->playerOfficer[0], 20);
  EXPECT_EQ(GetBattleRequest()->playerOfficer[1], -1);
}

TEST_F(NewRealmSetupTest, EveryUsedInfluenceStartsWithTheFundsOfItsSizeClass) {
  // Row n's influence amounts, in the row's order (amount 0, 2, 1).
  for (int32_t n = 0; n < 4; ++n) {
    WorkValueRecord* row = GetWorkValueRecord(GetWorkValueTable(), n);
    ASSERT_NE(row, nullptr);
    row->valueA = 1000 * (n + 1);
    row->valueB = 1000 * (n + 1) + 2;
    row->valueC = 1000 * (n + 1) + 1;
  }
  HeroStartChoice choice;
  choice.land = kLand;
  choice.officer = 20;
  choice.role = kHeroRoleRuler;
  ASSERT_TRUE(SetupNewRealm(choice));
  EXPECT_EQ(Influence(kHeroInfluence).resources.counter0, 2000) << "size class 1";
  EXPECT_EQ(Influence(kHeroInfluence).resources.counter1, 2001);
  EXPECT_EQ(Influence(kHeroInfluence).resources.counter2, 2002);
  for (int32_t n = 0; n < kInfluenceCount; ++n) {
    const InfluenceRecord& record = Influence(n);
    SCOPED_TRACE(n);
    if (!IsInfluenceInUse(&record)) {
      EXPECT_EQ(record.resources.counter0, 0) << "a free influence gets nothing";
      continue;
    }
    ASSERT_GE(record.scenarioValue, 0);
    ASSERT_LE(record.scenarioValue, 3);
    EXPECT_EQ(record.resources.counter0, 1000 * (record.scenarioValue + 1));
    EXPECT_EQ(record.resources.counter2, 1000 * (record.scenarioValue + 1) + 2);
  }
}

TEST_F(NewRealmSetupTest, AnOfficerWithoutInfluenceStartsNone) {
  HeroStartChoice choice;
  choice.land = kLand;
  choice.officer = 20;
  choice.role = kHeroRoleFree;
  ASSERT_TRUE(SetupNewRealm(choice));
  ExpectPlaced(20, kHeroRoleFree, kLand, -1, -1);
  EXPECT_EQ(Influence(kHeroInfluence).leader, -1) << "influence 29 is not started";
  EXPECT_EQ(GetLandHolder(kLand), -1);
}

TEST_F(NewRealmSetupTest, AnEditArmyTakesTheLandUnderItsRuler) {
  realm_world::MakeRealmArmy(7, {3, -1, 5, 9});
  RealmArmyRecord* army = GetRealmArmy(GetEditOfficerTable(), 7);
  army->flagIndex = 4;
  army->horseIndex = 255;
  army->soldierIndex = 30;
  ASSERT_TRUE(SetRealmArmyName(GetEditOfficerTable(), 7, "Ten"));
  const int32_t ruler = kEditOfficerEntryPerson + 3;
  const int32_t member = kEditOfficerEntryPerson + 9;
  EXPECT_EQ(GetEditArmySlotOfficer(7, 0), ruler);
  EXPECT_EQ(GetEditArmySlotOfficer(7, 1), -1);
  EXPECT_EQ(GetEditArmySlotOfficer(7, 10), -1);
  EXPECT_EQ(GetEditArmySlotOfficer(40, 0), -1);
  // The player plays a member of the army.
  HeroStartChoice choice;
  choice.land = kLand;
  choice.officer = member;
  choice.role = kHeroRoleMember;
  choice.army = 7;
  ASSERT_TRUE(SetupNewRealm(choice));
  ExpectPlaced(ruler, kHeroRoleRuler, kLand, kHeroInfluence, -1);
  ExpectPlaced(kEditOfficerEntryPerson + 5, kHeroRoleMember, kLand, kHeroInfluence, ruler);
  ExpectPlaced(member, kHeroRoleMember, kLand, kHeroInfluence, ruler);
  EXPECT_EQ(GetPlayerOfficerIndex(), member);
  EXPECT_EQ(Influence(kHeroInfluence).leader, ruler);
  EXPECT_EQ(GetLandHolder(kLand), ruler);
  // The army's name and start bytes (flag 4, horse none, soldier 30): the
  // ruler's bytes in reverse order.
  EXPECT_EQ(Influence(kHeroInfluence).nameId, 16 + kHeroInfluence);
  EXPECT_STREQ(GetInfluenceName(GetInfluenceNameRecord(GetInfluenceNameTable(), 16 + kHeroInfluence)), "Ten");
  EXPECT_EQ(GetRealmOfficer(ruler)->live.styles[2], 4);
  EXPECT_EQ(GetRealmOfficer(ruler)->live.styles[1], -1);
  EXPECT_EQ(GetRealmOfficer(ruler)->live.styles[0], 30);

  // An army whose ruler slot names nobody places nobody and starts no
  // influence (the spread of the free lands may still found one for its
  // officers, never influence 29).
  ASSERT_TRUE(UndoNewRealmSetup());
  realm_world::MakeRealmArmy(8, {-1, 5});
  choice.officer = 20;
  choice.army = 8;
  ASSERT_TRUE(SetupNewRealm(choice));
  EXPECT_NE(GetOfficerInfluence(kEditOfficerEntryPerson + 5), kHeroInfluence);
  EXPECT_EQ(Influence(kHeroInfluence).leader, -1);
}

TEST_F(NewRealmSetupTest, TheLeaderNamedAgainAmongHisFollowersStaysTheLeader) {
  // Edit data is the player's own: an army may name its ruler's slot
  // again, a start choice the player among his companions.
  realm_world::MakeRealmArmy(6, {4, 4, 7});
  const int32_t ruler = kEditOfficerEntryPerson + 4;
  struct Case {
    const char* name;
    int32_t army;
    int32_t player;
    int32_t role;
    int32_t leader;
  } const cases[] = {
      {"an army's ruler in a member slot", 6, kEditOfficerEntryPerson + 7, kHeroRoleMember, ruler},
      {"the player among his companions", -1, 20, kHeroRoleRuler, 20},
  };
  for (const Case& c : cases) {
    HeroStartChoice choice;
    choice.land = kLand;
    choice.officer = c.player;
    choice.role = c.role;
    choice.army = c.army;
    choice.companions[0] = 21;
    choice.companions[3] = 20;
    ASSERT_TRUE(SetupNewRealm(choice)) << c.name;
    ExpectPlaced(c.leader, kHeroRoleRuler, kLand, kHeroInfluence, -1);
    EXPECT_EQ(Influence(kHeroInfluence).leader, c.leader) << c.name;
    ASSERT_TRUE(UndoNewRealmSetup()) << c.name;
  }
}

TEST_F(NewRealmSetupTest, UndoPutsTheRealmBackOnce) {
  EXPECT_FALSE(UndoNewRealmSetup()) << "nothing kept yet";
  HeroStartChoice choice;
  choice.officer = 5000;
  EXPECT_FALSE(SetupNewRealm(choice)) << "no officer";
  EXPECT_EQ(GetOfficerInfluence(10), 3) << "nothing changed";
  EXPECT_FALSE(UndoNewRealmSetup());

  SetPlayerOfficer(22);
  GetBattleRequest()->playerOfficer[0] = 22;
  choice.officer = 20;
  choice.land = kLand;
  choice.role = kHeroRoleRuler;
  ASSERT_TRUE(SetupNewRealm(choice));
  ASSERT_TRUE(UndoNewRealmSetup());
  ExpectPlaced(10, 1, 2, 3, 12);
  EXPECT_EQ(Influence(3).leader, 10);
  EXPECT_EQ(Influence(kHeroInfluence).leader, -1);
  EXPECT_EQ(GetLandHolder(2), 10);
  EXPECT_EQ(FollowerPost(4), 10);
  EXPECT_EQ(GetLandHolder(kLand), -1);
  EXPECT_EQ(GetOfficerInfluence(20), -1);
  EXPECT_EQ(GetPlayerOfficerIndex(), 22);
  EXPECT_EQ(GetBattleRequest()->playerOfficer[0], 22);
  EXPECT_FALSE(UndoNewRealmSetup()) << "undone once";
  // A confirmed start keeps nothing to undo.
  ASSERT_TRUE(SetupNewRealm(choice));
  DiscardNewRealmSetupUndo();
  EXPECT_FALSE(UndoNewRealmSetup());
  EXPECT_EQ(GetOfficerInfluence(20), kHeroInfluence);
}

}  // namespace new_realm_setup
}  // namespace
