// The battle commands' set-ups over a small realm on a ring of lands
// (each land's neighbours are the lands on either side), whose stat bands
// all give factor 1 (an officer's strength is ten times its need value):
// the support an influence sends into slots 8 and 9, the garrison, the
// other builders of the commands, the side looks and labels, the set-ups
// by command id and the front report.

#include "game/realm/battle_command_setups.h"

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/land_requests.h"
#include "game/realm/land_slot_battle_members.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_battle_setup.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_land_lists.h"
#include "tests/game/realm/battle_member_checks.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

constexpr int32_t kBandsAboveAll = 1000 * 1000;
constexpr int32_t kLands = 24;
constexpr int32_t kRich = 900000;

// Influence 0, the player's: ruler 20 holds land 4 and stands on it; the
// player 10 (a lord) holds land 5 and stands on it, 11 follows him.
// Influence 1: ruler 40 holds its capital 8; lord 41 holds 7 and stands on
// it, 42 follows 41 and 43 follows 40. Influence 2 (ruler 50) holds 9,
// next to 8, and is related to influence 1. Influence 3 (ruler 60) holds
// 6, next to 5 and 7, and influence 0 is related to it. Every officer and
// purse is rich enough to bring its full strength.
class BattleCommandSetups : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{59, 5000}, {179, kBandsAboveAll}, {180, kBandsAboveAll}, {181, kBandsAboveAll}, {150, 5000},
           {151, 10000}, {152, 20000}});
    for (int32_t land = 0; land < kLands; ++land) {
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      for (int8_t& neighbour : side->five) neighbour = -1;
      side->five[0] = static_cast<int8_t>((land + kLands - 1) % kLands);
      side->five[1] = static_cast<int8_t>((land + 1) % kLands);
      SetLandHolder(land, -1);
      for (int32_t s = 0; s < 8; ++s) FreeLandSlot(GetLandRequestSlot(land, s));
    }
    for (int32_t influence = 0; influence < 40; ++influence) {
      Front(influence, -1, -1, 0);
      GetInfluencePurse(influence)->counter1 = kRich;
    }
    Officer(20, 0, 1, 4, 10);
    Officer(10, 0, 4, 5, 12);
    Officer(11, 0, 5, 5, 11, 10);
    Officer(40, 1, 1, 8, 40);
    Officer(41, 1, 4, 7, 30);
    Officer(42, 1, 5, 7, 20, 41);
    Officer(43, 1, 5, 8, 10, 40);
    Officer(50, 2, 1, 9, 50);
    Officer(51, 2, 5, 9, 15);
    Officer(60, 3, 1, 6, 60);
    Officer(61, 3, 5, 6, 25);
    for (auto [influence, ruler] : {std::pair{0, 20}, std::pair{1, 40}, std::pair{2, 50}, std::pair{3, 60}}) {
      SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), influence), ruler);
    }
    for (auto [land, holder] : {std::pair{4, 20}, std::pair{5, 10}, std::pair{8, 40}, std::pair{7, 41},
                                std::pair{9, 50}, std::pair{6, 60}}) {
      SetLandHolder(land, holder);
    }
    Relate(1, 2);
    Relate(0, 3);
    SetPlayerOfficer(10);
    GetRealmPlayerRecord()->secondOfficer = -1;
    GetRealmPlayerRecord()->officerPair[0] = -1;
    GetRealmPlayerRecord()->officerPair[1] = -1;
    GetBattleRequest()->pendingFlag = 0;
    setup_ = GetBattleSetup();
    ASSERT_NE(setup_, nullptr);
    ResetBattleSetup(setup_);
  }
  void TearDown() override {
    GetBattleRequest()->pendingFlag = 0;
    RealmParamWorld::TearDown();
  }
  // An officer in play: influence, position, the land it stands on, need
  // value (its strength is ten times that), leader, standing, friendship.
  static void Officer(int32_t officer, int32_t influence, int32_t position, int32_t land, int32_t need,
                      int32_t leader = -1, int32_t standing = 0, int32_t friendship = 0) {
    Serve(officer, influence);
    SetOfficerPosition(officer, position);
    SetOfficerLand(officer, land);
    OfficerRecord* record = GetRealmOfficer(officer);
    record->live.statW4 = static_cast<uint16_t>(need);
    record->live.link = static_cast<int16_t>(leader);
    record->live.level = static_cast<uint8_t>(standing);
    record->live.rank = static_cast<uint8_t>(friendship);
    record->live.counters.counter1 = kRich;
  }
  static void Relate(int32_t a, int32_t b) {
    SetRelationValue(GetInfluenceRelation(GetInfluenceRecord(GetInfluenceTable(), a), b), 1);
  }
  static void Front(int32_t influence, int32_t target, int32_t commander, int32_t flag) {
    InfluenceState* state = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), influence));
    SetInfluenceLandByte(state, 1, target);
    SetInfluenceStateOfficer(state, commander);
    SetInfluenceCount(state, 1, flag);
  }
  static BattleMemberRecord Fresh() {
    BattleMemberRecord record;
    InitBattleMemberRecord(&record);
    return record;
  }
  static std::vector<int32_t> Listed(const BattleMemberRecord& record, int32_t from = 0, int32_t to = 20) {
    std::vector<int32_t> officers;
    for (int32_t k = from; k < to; ++k) {
      if (record.slots[k].officer >= 0) officers.push_back(record.slots[k].officer);
    }
    return officers;
  }
  static std::vector<int32_t> SideOfficers(const BattleSetup* setup, int32_t side) {
    std::vector<int32_t> officers;
    for (int32_t k = 0; k < 20; ++k) {
      if (HasSlotOfficer(setup, side, k)) officers.push_back(GetSlotOfficer(setup, side, k));
    }
    return officers;
  }

  BattleSetup* setup_ = nullptr;
};

// ------------------------------------------------------------ the support

TEST_F(BattleCommandSetups, AnInfluenceSendsTwoOfficersButOneOfItsPosts) {
  struct Case {
    const char* name;
    int32_t positions[3];  // of 41, 42 and 43 (strength 300, 200, 100)
    std::vector<int32_t> slots;  // slots 8 and 9
  };
  const Case cases[] = {
      {"the two strongest", {4, 5, 5}, {41, 42}},
      {"one post, the next after it", {2, 3, 5}, {41, 43}},
      {"two holders of post 2", {2, 2, -1}, {41}},
      {"only the ruler", {-1, -1, -1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t officers[3] = {41, 42, 43};
    for (int32_t i = 0; i < 3; ++i) {
      if (c.positions[i] < 0) {
        Serve(officers[i], 1, 0);  // out of play
      } else {
        Officer(officers[i], 1, c.positions[i], 7, 30 - 10 * i);
      }
    }
    BattleMemberRecord record = Fresh();
    record.slots[0] = {10, 77, 1, 0x06};
    record.slots[9] = {11, 5, 0, 0};
    BuildInfluenceMembers(&record, 1);
    EXPECT_EQ(Listed(record, 8, 10), c.slots);
    EXPECT_EQ(record.slots[0].troops, 77) << "the other slots stay";
    EXPECT_EQ(record.slots[0].role, 0x06);
    for (size_t i = 0; i < c.slots.size(); ++i) {
      EXPECT_EQ(record.slots[8 + i].playerMark, 3);
      EXPECT_EQ(record.slots[8 + i].troops, 10 * GetRealmOfficer(c.slots[i])->live.statW4);
    }
  }
}

TEST_F(BattleCommandSetups, TheGarrisonFollowsTheHoldersPostAndPlace) {
  // Influence 1 gets six more officers in play (44..49) to fill a garrison.
  for (int32_t o = 44; o < 50; ++o) Officer(o, 1, 5, 8, o - 40);
  struct Case {
    const char* name;
    int32_t land;
    int32_t holderPosition;
    int32_t holderLand;
    int32_t garrison;
  };
  const Case cases[] = {
      {"a ruler on his land: ten, as many as there are", 8, 1, 8, 9},
      {"a lord: two per land he holds", 7, 4, 7, 2},
      {"a lord of two lands", 7, 4, 7, 4},
      {"a ruler away from the land", 8, 1, 3, 0},
      {"a plain officer", 7, 5, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t holder = GetLandHolder(c.land);
    SetOfficerPosition(holder, c.holderPosition);
    SetOfficerLand(holder, c.holderLand);
    SetLandHolder(10, c.garrison == 4 ? holder : -1);
    BattleMemberRecord record = Fresh();
    record.slots[0] = {43, 0, 0, kMemberRoleGeneral};
    AddDefenderSupport(&record, c.land, true);
    const std::vector<int32_t> garrison = Listed(record, 10, 20);
    EXPECT_EQ(static_cast<int32_t>(garrison.size()), c.garrison);
    for (int32_t officer : garrison) {
      EXPECT_NE(officer, 43) << "a listed officer is not taken twice";
      EXPECT_EQ(GetOfficerInfluence(officer), 1);
    }
    for (int32_t k = 10; k < 10 + c.garrison; ++k) EXPECT_EQ(record.slots[k].playerMark, 4);
    SetOfficerPosition(holder, c.land == 8 ? 1 : 4);
    SetOfficerLand(holder, c.land);
    SetLandHolder(10, -1);
  }
  // Without the option nobody is garrisoned.
  BattleMemberRecord record = Fresh();
  AddDefenderSupport(&record, 8, false);
  EXPECT_TRUE(Listed(record, 10, 20).empty());
}

// Who may reinforce which side; each case leaves one candidate, so no
// draw decides.
TEST_F(BattleCommandSetups, SupportComesFromAnInfluenceThatCanReachTheLand) {
  struct Case {
    const char* name;
    void (*draw)(BattleMemberRecord*, int32_t);
    int32_t land;
    std::vector<int32_t> slots;
  };
  const Case cases[] = {
      // Influence 2 holds 9, next to 8; it is related to the holder's 1.
      {"defender: an ally next to the land", [](BattleMemberRecord* r, int32_t l) { AddDefenderSupport(r, l, false); },
       8, {51, 50}},
      {"defender: an ally bordering the holder's influence", [](BattleMemberRecord* r, int32_t l) {
         AddDefenderSupport(r, l, false);
       }, 7, {51, 50}},
      {"enemy ally: only next to the land", &PickEnemyAllyMembers, 7, {}},
      {"enemy ally next to 8", &PickEnemyAllyMembers, 8, {51, 50}},
      // Influence 3 holds 6, next to 7, and the player's 0 is related to it.
      {"player's ally next to the land", &AddPlayerAllySupport, 7, {61, 60}},
      {"player's ally bordering the player's influence", &AddPlayerAllySupport, 15, {61, 60}},
      {"narrow ally: not next to 15", &PickAllyInfluenceMembers, 15, {}},
      {"attacker: the player neither holds 7 nor aims at it", &AddAttackerSupport, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleMemberRecord record = Fresh();
    c.draw(&record, c.land);
    std::vector<int32_t> slots = Listed(record, 8, 10);
    // The ruler never comes: the strongest other officer, then nobody.
    std::vector<int32_t> expected;
    for (int32_t officer : c.slots) {
      if (officer != GetInfluenceRuler(GetOfficerInfluence(officer))) expected.push_back(officer);
    }
    EXPECT_EQ(slots, expected);
  }
  // The player's own front on 7 lets the attacker's support come.
  Front(0, 7, 10, 1);
  BattleMemberRecord record = Fresh();
  AddAttackerSupport(&record, 7);
  EXPECT_EQ(Listed(record, 8, 10), std::vector<int32_t>{61});
}

TEST_F(BattleCommandSetups, TheHoldersAlliesLeaveThePlayersOwnAndItsFriendsOut) {
  // Influence 1 is related to 0 (the player's) and 3 (which 0 is related
  // to) but no longer to 2; 3 holds 6, next to 7, yet may not come.
  Relate(1, 0);
  Relate(1, 3);
  SetRelationValue(GetInfluenceRelation(GetInfluenceRecord(GetInfluenceTable(), 1), 2), 0);
  BattleMemberRecord record = Fresh();
  AddDefenderSupport(&record, 7, false);
  PickEnemyAllyMembers(&record, 7);
  EXPECT_TRUE(Listed(record, 8, 10).empty());
}

TEST_F(BattleCommandSetups, APosition7RulerNearTheLandIsDrawnFirst) {
  // Influence 4 leads from position 7 (ruler 70 on land 14, next to 15); 3
  // and 4 both border or reach, and 4 always wins the draw.
  Officer(70, 4, 7, 14, 10);
  Officer(71, 4, 8, 14, 10);
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 4), 70);
  Relate(0, 4);
  for (uint32_t seed : {1u, 2u, 3u, 77u}) {
    SCOPED_TRACE(seed);
    SetRandomSeed(seed);
    BattleMemberRecord record = Fresh();
    AddPlayerAllySupport(&record, 15);
    EXPECT_EQ(Listed(record, 8, 10), std::vector<int32_t>{71});
    record = Fresh();
    PickAllyInfluenceMembers(&record, 15);
    EXPECT_EQ(Listed(record, 8, 10), std::vector<int32_t>{71});
  }
}

// ------------------------------------------------------------ the builders

TEST_F(BattleCommandSetups, TheLowLevelMembersAreThePlayersWeakerComrades) {
  // Position decides first: the ruler 20 heads the list and is taken
  // whatever his friendship. Of the others only those below friendship 5
  // (row 59) come, never the player, his second officer or officer 1700.
  Officer(30, 0, 5, 4, 10, -1, 90, 9);
  Officer(31, 0, 5, 4, 10, -1, 10, 4);
  Officer(32, 0, 5, 4, 10, -1, 10, 5);
  Officer(33, 0, 5, 4, 10, -1, 10, 0);
  Officer(kRealmOfficer1700, 0, 5, 4, 10, -1, 10, 0);
  GetRealmPlayerRecord()->secondOfficer = 33;
  GetRealmOfficer(20)->live.rank = 9;
  GetRealmOfficer(11)->live.rank = 1;
  struct Case {
    float playerFactor;
    int32_t rulerTroops;  // his full strength is 100
  };
  // 1 - x of the purse is shared; past x = 1 nothing, never less.
  for (const Case& c : {Case{0.0f, 100}, Case{0.5f, 100}, Case{1.0f, 0}, Case{3.0f, 0}}) {
    SCOPED_TRACE(c.playerFactor);
    BattleMemberRecord record;
    EXPECT_EQ(BuildInfluenceLowLevelMembers(&record, c.playerFactor), 20);
    EXPECT_EQ(Listed(record), (std::vector<int32_t>{20, 11, 31}));
    EXPECT_EQ(record.slots[0].role, kMemberRoleGeneral);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(record.slots[k].playerMark, 0);
    EXPECT_EQ(record.slots[0].troops, c.rulerTroops);
    EXPECT_GE(record.slots[2].troops, 0);
  }
  // Nine who qualify are cut to eight.
  for (int32_t o = 80; o < 88; ++o) Officer(o, 0, 5, 4, 10);
  BattleMemberRecord record;
  BuildInfluenceLowLevelMembers(&record, 0.0f);
  EXPECT_EQ(Listed(record).size(), 8u);
}

TEST_F(BattleCommandSetups, ARulingPlayerNeverFightsHimselfInTheOwnInfluenceBattle) {
  // The player 10 rules influence 0, so he heads its list; 20 is now a
  // plain officer above the friendship row, 11 below it.
  SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 0), 10);
  SetOfficerPosition(10, 1);
  SetOfficerPosition(20, 5);
  GetRealmOfficer(20)->live.rank = 9;
  BattleMemberRecord record;
  BuildInfluenceLowLevelMembers(&record, 0.0f);
  EXPECT_EQ(Listed(record), std::vector<int32_t>{11});
  CDominyCmdBase command(1);
  command.commandId = 46;
  for (ElementResult& result : command.elementResults) InitElementResult(&result);
  ASSERT_TRUE(SetUpOwnInfluenceBattle(&command));
  const std::vector<int32_t> own = SideOfficers(setup_, 0);
  EXPECT_EQ(own, (std::vector<int32_t>{10, 20}));
  for (int32_t officer : SideOfficers(setup_, 1)) {
    EXPECT_EQ(std::find(own.begin(), own.end(), officer), own.end()) << officer << " on both sides";
  }
}

TEST_F(BattleCommandSetups, TheHoldersSideIsLedFromTheCapitalAndShrinksWithTheLandsRequests) {
  Officer(44, 1, 5, 8, 5, 40);
  // Land 8 is influence 1's capital: the ruler 40 leads and follows himself.
  BattleMemberRecord record;
  EXPECT_EQ(BuildHolderSideMembers(&record, 8, false), 40);
  std::vector<int32_t> listed = Listed(record);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], 40);
  EXPECT_EQ(record.slots[0].role, kMemberRoleGeneral);
  // Six used request slots leave room for two.
  for (int32_t s = 0; s < 6; ++s) GetLandRequestSlot(8, s)->bytes[3] = 5;
  ASSERT_EQ(GetLandSlotRow(GetLandRequestSlot(8, 0)), 5);
  BuildHolderSideMembers(&record, 8, false);
  EXPECT_EQ(Listed(record).size(), 2u);
  // A lord's land: the lord leads with his follower.
  EXPECT_EQ(BuildHolderSideMembers(&record, 7, false), 41);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{41, 42}));
  // From the campaign that aims at the land: its commander, then officers.
  Front(3, 7, 61, 1);
  SetInfluenceOfficer(GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 3)), 0, 60);
  EXPECT_EQ(BuildHolderSideMembers(&record, 7, true), 61);
  EXPECT_EQ(Listed(record), (std::vector<int32_t>{61, 60}));
}

// ------------------------------------------------------ looks and labels

TEST_F(BattleCommandSetups, TheSidesLooksComeFromTheRulersAndThePlayer) {
  const int8_t rulerLooks[3] = {1, 2, 3};
  for (int32_t j = 0; j < 3; ++j) {
    GetRealmOfficer(20)->live.styles[j] = rulerLooks[j];
    GetRealmOfficer(40)->live.styles[j] = static_cast<int8_t>(30 + j);
  }
  struct Case {
    const char* name;
    int8_t playerLooks[3];
    int32_t a, b;
    int32_t side0[3], side1[3];
  };
  const Case cases[] = {
      {"the player's own looks replace the ruler's", {-1, 12, -1}, 0, 1, {1, 12, 3}, {30, 31, 32}},
      {"without influence a, the player's", {7, -1, 9}, -1, 1, {7, -1, 9}, {30, 31, 32}},
      {"an influence without a ruler", {-1, -1, -1}, 0, 5, {1, 2, 3}, {-1, -1, -1}},
      {"no influence b leaves side 1", {-1, -1, -1}, 0, -1, {1, 2, 3}, {99, 99, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t j = 0; j < 3; ++j) {
      GetRealmOfficer(10)->live.styles[j] = c.playerLooks[j];
      SetSideIdPair(setup_, 1, j, false, 99);
      SetSideIdPair(setup_, 0, j, true, 55);
    }
    SetBattleSideLooks(c.a, c.b);
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(GetSideIdPair(setup_, 0, j, false), c.side0[j]) << j;
      EXPECT_EQ(GetSideIdPair(setup_, 1, j, false), c.side1[j]) << j;
      EXPECT_EQ(GetSideIdPair(setup_, 0, j, true), 55) << "the support looks are not the side's";
    }
  }
}

TEST_F(BattleCommandSetups, ASidesStrengthByteTellsWhetherTheInfluenceKeptOfficersBack) {
  InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), 1);
  record->nameId = 12;
  record->colour = 7;
  struct Case {
    int32_t listed;
    int32_t strength;
  };
  // Influence 1 has four officers in play.
  for (const Case& c : {Case{3, 1}, Case{4, 2}, Case{5, 2}}) {
    SCOPED_TRACE(c.listed);
    InitFreeBattleSetup(1, setup_);
    for (int32_t k = 0; k < c.listed; ++k) SetSlotOfficer(setup_, 1, k, static_cast<int16_t>(40 + k));
    WriteBattleSideLabels(setup_, 1, 1);
    EXPECT_EQ(GetSideSmallByte(setup_, 1), c.strength);
    EXPECT_EQ(GetSideNameId(setup_, 1), 12);
    EXPECT_EQ(GetSideColour(setup_, 1, 0), 7);
    EXPECT_EQ(GetSideOfficer(setup_, 1), 40);
  }
  // Only the side's own eight slots count: three of influence 1 there and
  // the fourth as support (slot 8) or garrison (slot 12) is still one kept
  // back.
  for (int32_t extra : {8, 12}) {
    SCOPED_TRACE(extra);
    InitFreeBattleSetup(1, setup_);
    for (int32_t k = 0; k < 3; ++k) SetSlotOfficer(setup_, 1, k, static_cast<int16_t>(40 + k));
    SetSlotOfficer(setup_, 1, extra, 43);
    WriteBattleSideLabels(setup_, 1, 1);
    EXPECT_EQ(GetSideSmallByte(setup_, 1), 1);
  }
  SetSideSmallByte(setup_, 0, 9);
  WriteBattleSideLabels(setup_, 0, 41);
  WriteBattleSideLabels(setup_, 2, 1);
  EXPECT_EQ(GetSideSmallByte(setup_, 0), 9) << "no influence, no labels";
}

// ------------------------------------------------------- the land-slot battle

// Land 8's first request slot (land slot 64) holds row 5 for officer 51
// of influence 2. Near land 8 stand, besides the realm above, the free
// created officer 900 (position 9, land 7), 91 (position 7, land 8) and 92
// (position 8, land 9) of a band, influence 4, and 52 and 53 of influence
// 2 on land 10 and land 9.
class LandSlotBattle : public BattleCommandSetups {
 protected:
  static constexpr int32_t kSlot = 64;
  void SetUp() override {
    BattleCommandSetups::SetUp();
    Officer(900, -1, 9, 7, 10);
    Officer(91, 4, 7, 8, 10);
    Officer(92, 4, 8, 9, 10);
    Officer(52, 2, 5, 10, 10);
    Officer(53, 2, 6, 9, 10);
    Use(51);
  }
  static void Use(int32_t officer) {
    RealmCalendarSlot* slot = GetLandRequestSlot(8, 0);
    slot->words[0] = static_cast<uint16_t>(officer);
    slot->bytes[3] = 5;
    ASSERT_EQ(GetLandSlotRow(slot), 5);
  }
  // Row 5's seven slot rules and five member kinds.
  static void Rules(std::initializer_list<uint8_t> rules, std::initializer_list<uint8_t> kinds = {9, 9, 9, 9, 9}) {
    uint8_t bytes[80] = {};
    std::copy(rules.begin(), rules.end(), bytes + 65);
    std::copy(kinds.begin(), kinds.end(), bytes + 60);
    std::memcpy(GetStrategyEventRecord(GetRealmTable6(), 5), bytes, sizeof bytes);
  }
  static BattleMemberRecord With(std::initializer_list<int32_t> officers) {
    BattleMemberRecord record = Fresh();
    int32_t k = 0;
    for (int32_t officer : officers) record.slots[k++].officer = static_cast<int16_t>(officer);
    return record;
  }
};

TEST_F(LandSlotBattle, EachPickerSearchesItsPostsAroundTheBattleLand) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t land;
    std::vector<int32_t> members;
    int32_t picked;
  };
  // Around land 8 the lands are 7, 9, then 8; influences 2 (the slot's
  // officer's) and 0 (the player's) never come.
  const Case cases[] = {
      {"kind 0: the first land with anyone, in group order", 0, 8, {}, 42},
      {"kind 2: the members are passed over", 2, 8, {900}, 92},
      {"kind 1: position 7 before the lands", 1, 8, {}, 91},
      {"kind 1: the members' influence first", 1, 8, {92}, 91},
      {"kind 1: nobody of the members' influences", 1, 8, {900}, -1},
      {"kind 3: land by land, a lord before the next land", 3, 8, {42}, 41},
      {"kind 4: the land's lord himself", 4, 7, {}, 41},
      {"kind 5: not a ruler, so his influence by land", 5, 7, {}, 43},
      {"kind 5: the land's ruler himself", 5, 8, {}, 40},
      {"kind 4: the ruler is no lord", 4, 8, {}, 41},
      {"kind 6 picks nobody", 6, 8, {}, -1},
      {"kind 16 picks nobody", 16, 8, {}, -1},
      {"no land", 0, 24, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleMemberRecord members = Fresh();
    for (size_t i = 0; i < c.members.size(); ++i) members.slots[i].officer = static_cast<int16_t>(c.members[i]);
    EXPECT_EQ(PickEventMember(c.kind, members, c.land, kSlot), c.picked);
  }
}

TEST_F(LandSlotBattle, TheOpposingMembersFollowTheRowsRulesLordsFirst) {
  // Rule 1 (kind 4) is picked first: influence 1's lord 41 on land 7.
  Rules({0, 4, 3, 9, 16, 2, 1});
  GetRealmPlayerRecord()->secondOfficer = 43;
  BattleMemberRecord record;
  BuildEventBattleMembers(&record, 8, kSlot);
  const std::vector<int32_t> expected = {42, 41, -1, -1, -1, 900, -1};
  for (int32_t p = 0; p < 7; ++p) {
    EXPECT_EQ(record.slots[p].officer, expected[p]) << p;
    EXPECT_EQ(record.slots[p].playerMark, expected[p] >= 0 ? 0 : -1) << p;
  }
  EXPECT_EQ(record.slots[0].troops, 200) << "scored";
  // A slot without a request lists nobody.
  FreeLandSlot(GetLandRequestSlot(8, 0));
  BuildEventBattleMembers(&record, 8, kSlot);
  EXPECT_TRUE(Listed(record).empty());
  BuildEventBattleMembers(&record, 8, 192);
  EXPECT_TRUE(Listed(record).empty());
}

TEST_F(LandSlotBattle, TheSlotOfficersComradeComesFromNearTheBattle) {
  struct Case {
    const char* name;
    int32_t slotOfficer;
    std::vector<int32_t> members;
    int32_t picked;
  };
  const Case cases[] = {
      {"his influence's officer next to the land", 51, {}, 53},
      {"else positions 7..9 on the battle land", 51, {53}, 91},
      {"then on the slot officer's own land", 51, {53, 91}, 92},
      {"then the other neighbours", 51, {53, 91, 92}, 900},
      {"an officer without influence looks on the lands at once", 900, {}, 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.slotOfficer);
    BattleMemberRecord members = Fresh();
    for (size_t i = 0; i < c.members.size(); ++i) members.slots[i].officer = static_cast<int16_t>(c.members[i]);
    EXPECT_EQ(PickLandSlotOfficer(members, 8, kSlot), c.picked);
  }
  EXPECT_EQ(PickLandSlotOfficer(Fresh(), -1, kSlot), -1);
}

TEST_F(LandSlotBattle, ThePlayerGoesWithTheSlotsOfficerAndHisComrades) {
  Rules({9, 9, 9, 9, 9, 9, 9}, {0, 1, 2, 16, 1});
  BattleMemberRecord record;
  BuildLandSlotMembers(&record, 8, kSlot);
  const std::vector<int32_t> expected = {10, 51, 53, -1, -1, 91};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(record.slots[k].officer, expected[k]) << k;
  EXPECT_EQ(record.slots[0].playerMark, 1);
  EXPECT_EQ(record.slots[1].playerMark, 0);
  EXPECT_EQ(record.slots[5].playerMark, 0);
  EXPECT_EQ(record.slots[3].playerMark, -1);
  FreeLandSlot(GetLandRequestSlot(8, 0));
  BuildLandSlotMembers(&record, 8, kSlot);
  EXPECT_EQ(Listed(record), std::vector<int32_t>{10}) << "a free slot: the player alone";
}

TEST_F(LandSlotBattle, TheSlotsOfficerGoesOnceEvenWhenTheRowNamesHimTwice) {
  struct Case {
    const char* name;
    int32_t slotOfficer;
    std::vector<int32_t> expected;  // members 0..3
  };
  const Case cases[] = {
      {"named twice: the second kind 0 brings nobody", 51, {10, 51, -1, 53}},
      {"the player's own request: he is member 0 only", 10, {10, -1, -1, 91}},
  };
  Rules({9, 9, 9, 9, 9, 9, 9}, {0, 0, 1, 9, 9});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.slotOfficer);
    BattleMemberRecord record;
    BuildLandSlotMembers(&record, 8, kSlot);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(record.slots[k].officer, c.expected[k]) << k;
  }
}

TEST_F(LandSlotBattle, NoOfficerFightsOnBothSides) {
  // The player's second comrade falls back to 91 (position 7, battle
  // land); the third kind-2 pick would find him again on land 8.
  Rules({2, 2, 2, 9, 9, 9, 9}, {1, 1, 9, 9, 9});
  const int32_t before = GetInfluencePurse(4)->counter1;
  ASSERT_TRUE(SetUpLandSlotBattle(kSlot, 3, 100));
  EXPECT_EQ(SideOfficers(setup_, 0), (std::vector<int32_t>{10, 53, 91}));
  EXPECT_EQ(SideOfficers(setup_, 1), (std::vector<int32_t>{900, 92}));
  EXPECT_EQ(GetInfluencePurse(4)->counter1, before - GetSlotFirstValue(setup_, 0, 2) - GetSlotFirstValue(setup_, 1, 1))
      << "each of influence 4's officers paid once";
}

TEST_F(LandSlotBattle, TheSetUpFightsOverTheSlotWithEveryoneUnderControl) {
  Rules({2, 9, 9, 9, 9, 9, 9}, {0, 9, 9, 9, 9});
  ASSERT_TRUE(SetUpLandSlotBattle(kSlot, 3, 100));
  EXPECT_EQ(GetBattleType(setup_), 12);
  EXPECT_EQ(GetSetupParamFirstWord(setup_), 3);
  EXPECT_EQ(GetBattleLand(), 100);
  EXPECT_EQ(GetSetupParamSecondWord(setup_), 100);
  EXPECT_EQ(GetSetupParamThirdWord(setup_), kSlot);
  EXPECT_EQ(GetSetupParamByteA(setup_), 2);
  EXPECT_EQ(SideOfficers(setup_, 0), (std::vector<int32_t>{10, 51}));
  EXPECT_EQ(SideOfficers(setup_, 1), std::vector<int32_t>{900}) << "kind 2 on land 7";
  for (int32_t side = 0; side < 2; ++side) EXPECT_EQ(GetSlotFlags(setup_, side, 0) & 0x05, 0x05) << side;
  SetSideValue(setup_, 0, 77);
  EXPECT_FALSE(SetUpLandSlotBattle(192, 3, 100));
  EXPECT_FALSE(SetUpLandSlotBattle(-1, 3, 100));
  EXPECT_EQ(GetSideValue(setup_, 0), 77);
}

// ------------------------------------------------------------- the set-ups

using battle_member_checks::DescribeStep;

TEST_F(BattleCommandSetups, EachCommandWritesItsHeaderAndBothSides) {
  struct Case {
    int32_t id;
    int32_t type, mode, land, holderSide, flag;
    int32_t side1Leader;  // side 1's first member
  };
  // The step's land is 8 (held by influence 1), the player's land 5; 12
  // follows the player's ruler.
  Officer(12, 0, 5, 4, 8, 20);
  const Case cases[] = {
      {44, 8, 0, 5, 2, 0, -1},  {46, 6, 0, 5, 0, 0, -1}, {48, 0, 0, 8, 2, 1, 40},
      {49, 1, 1, 8, 2, 0, -1},  {50, 10, 2, 8, 2, 0, -1}, {53, 2, 0, 5, 2, 0, -1},
      {54, 4, 0, 8, 2, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ResetBattleSetup(setup_);
    for (int32_t i = 0; i < 3; ++i) DescribeStep(c.id, i, i == 0 ? 5 : (i == 1 ? 7 : -1));
    CDominyCmdBase command(1);
    command.commandId = c.id;
    for (ElementResult& result : command.elementResults) InitElementResult(&result);
    command.elementResults[0].land = 8;
    command.elementResults[1].members.slots[0] = {10, 40, 1, 0};
    command.elementResults[1].members.slots[1] = {11, 30, 0, 0};
    ASSERT_TRUE(RunBattleCommandSetUp(&command));
    EXPECT_EQ(GetBattleType(setup_), c.type);
    EXPECT_EQ(GetSetupParamFirstWord(setup_), c.mode);
    EXPECT_EQ(GetBattleLand(), c.land);
    EXPECT_EQ(GetSetupParamSecondWord(setup_), c.land);
    EXPECT_EQ(GetSetupParamThirdWord(setup_), -1);
    EXPECT_EQ(GetSetupParamByteA(setup_), c.holderSide);
    EXPECT_EQ(GetSetupParamByteB(setup_), c.flag);
    if (c.id != 46) {
      // The chosen members: the player (under his control, deployed) and 11.
      EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), 10);
      EXPECT_EQ(GetSlotOfficer(setup_, 0, 1), 11);
      EXPECT_EQ(GetSlotFlags(setup_, 0, 0) & 0x05, 0x05);
    }
    if (c.side1Leader >= 0) {
      EXPECT_EQ(GetSlotOfficer(setup_, 1, 0), c.side1Leader);
    }
    EXPECT_FALSE(SideOfficers(setup_, 1).empty());
    // Side 0 carries the player's influence, its ruler and looks.
    EXPECT_EQ(GetSideOfficer(setup_, 0), 20);
  }
}

// ------------------------------------------------- the target-land attack

// The attack's own members (slots 0..7), not its allies.
std::vector<int32_t> OwnMembers() {
  std::vector<int32_t> officers;
  for (int32_t k = 0; k < 8; ++k) {
    if (HasSlotOfficer(GetBattleSetup(), 0, k)) officers.push_back(GetSlotOfficer(GetBattleSetup(), 0, k));
  }
  return officers;
}

TEST_F(BattleCommandSetups, TheTargetLandAttackIsLedByTheCommanderWithThePlayerBeside) {
  // Influence 0 aims at 8, influence 1's capital; its ruler 20 commands.
  Officer(12, 0, 5, 4, 8, 20);
  Front(0, 8, 20, 0);
  const int32_t mark = PrepareTargetLandBattle();
  EXPECT_EQ(GetBattleType(setup_), 0);
  EXPECT_EQ(GetBattleLand(), 8);
  EXPECT_EQ(GetSetupParamByteA(setup_), 0) << "the defender's capital";
  EXPECT_EQ(GetSetupParamByteB(setup_), 0);
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), 20);
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 1), 10);
  std::vector<int32_t> own = OwnMembers();
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (std::vector<int32_t>{10, 11, 12, 20}));
  // Influence 3, related to the player's and next to land 7, sends 61.
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 8), 61);
  // The commander and the player are controlled and deployed; 11 and 12
  // are neither.
  EXPECT_EQ(GetSlotFlags(setup_, 0, 0) & 0x07, 0x07);
  EXPECT_EQ(GetSlotFlags(setup_, 0, 1) & 0x05, 0x05);
  for (int32_t k = 2; k < 4; ++k) EXPECT_EQ(GetSlotFlags(setup_, 0, k) & 0x05, 0) << k;
  EXPECT_EQ(GetSlotOfficer(setup_, 1, 0), 40);
  EXPECT_EQ(GetSideOfficer(setup_, 0), 20);
  EXPECT_EQ(GetSideOfficer(setup_, 1), 40);
  EXPECT_EQ(mark, GetSideSmallByte(setup_, 1));
}

TEST_F(BattleCommandSetups, TheTargetLandAttackListsACommandingPlayerOnceAndShrinksOnADevelopedLand) {
  for (int32_t officer = 12; officer < 16; ++officer) Officer(officer, 0, 5, 4, officer, 20);
  Front(0, 7, 10, 0);  // 7 is lord 41's own land
  GetLandRecord(7)->bytes[0] = 15;  // band 4: four attackers at most
  ASSERT_EQ(GetLandLevelBand(7), 4);
  PrepareTargetLandBattle();
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), 10);
  const std::vector<int32_t> own = OwnMembers();
  EXPECT_EQ(own.size(), 4u);
  EXPECT_EQ(std::count(own.begin(), own.end(), 10), 1);
  EXPECT_EQ(std::count(own.begin(), own.end(), 20), 0) << "a ruler is no front officer";
  EXPECT_EQ(GetSetupParamByteA(setup_), 1) << "the holder's own land";
}

TEST_F(BattleCommandSetups, TheTargetLandAttackNeedsThePlayersInfluenceButNotATarget) {
  Front(0, -1, 20, 0);
  PrepareTargetLandBattle();
  EXPECT_EQ(GetBattleType(setup_), 0);
  EXPECT_EQ(GetBattleLand(), 255) << "no land to fight over";
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), 20);

  ResetBattleSetup(setup_);
  SetOfficerInfluence(10, -1);
  // A type the set-up never writes, so that a written header shows.
  SetBattleType(setup_, 9);
  EXPECT_EQ(PrepareTargetLandBattle(), -1);
  EXPECT_EQ(GetBattleType(setup_), 9);
}

TEST_F(BattleCommandSetups, TheInvasionBringsTheChosenInfluencesOfficers) {
  Officer(12, 0, 5, 4, 8);
  for (int32_t i = 0; i < 3; ++i) DescribeStep(44, i, i == 1 ? 7 : 4);
  WorkRecord220* row = GetWorkRecord220(GetWorkRecord220Table(), 44);
  reinterpret_cast<int8_t*>(row)[112] = 2;  // the influence of step 2
  CDominyCmdBase command(1);
  command.commandId = 44;
  for (ElementResult& result : command.elementResults) InitElementResult(&result);
  command.elementResults[1].members.slots[0] = {10, 40, 1, 0};
  command.elementResults[2].influence = 3;
  ASSERT_TRUE(RunBattleCommandSetUp(&command));
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), 10);
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 8), 61);
  EXPECT_EQ(GetSlotKind(setup_, 0, 8), 3);
  EXPECT_EQ(SideOfficers(setup_, 1), std::vector<int32_t>{12}) << "the player's influence but his own";
  EXPECT_EQ(GetBattleLand(), 5);
}

TEST_F(BattleCommandSetups, NeighboursBordersAndCapitals) {
  struct Case {
    const char* name;
    bool (*test)();
    bool expected;
  };
  const Case cases[] = {
      {"9 lies next to influence 1's land 8", [] { return HasNeighbourOfInfluence(9, 1); }, true},
      {"9 lies next to nobody's land 10", [] { return HasNeighbourOfInfluence(9, -1); }, true},
      {"7 has no free neighbour", [] { return HasNeighbourOfInfluence(7, -1); }, false},
      {"no land", [] { return HasNeighbourOfInfluence(24, 1); }, false},
      {"2 borders 1", [] { return InfluenceBordersInfluence(2, 1); }, true},
      {"2 does not border 0", [] { return InfluenceBordersInfluence(2, 0); }, false},
      {"no influence borders", [] { return InfluenceBordersInfluence(-1, 1); }, false},
      {"8 is 1's capital", [] { return IsInfluenceCapitalLand(8); }, true},
      {"a lord's land is none", [] { return IsInfluenceCapitalLand(7); }, false},
      {"the ruler's land held by a lord", [] {
         SetLandHolder(4, 10);
         const bool capital = IsInfluenceCapitalLand(4);
         SetLandHolder(4, 20);
         return capital;
       }, false},
      {"a free land", [] { return IsInfluenceCapitalLand(12); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.test(), c.expected) << c.name;
}

TEST_F(BattleCommandSetups, TheSupportBattleFlagsEveryMemberAndTheOwnInfluenceBattleFacesTheWeak) {
  for (int32_t i = 0; i < 3; ++i) DescribeStep(50, i, i == 0 ? 5 : (i == 1 ? 7 : -1));
  CDominyCmdBase command(1);
  command.commandId = 50;
  for (ElementResult& result : command.elementResults) InitElementResult(&result);
  command.elementResults[0].land = 7;
  command.elementResults[1].members.slots[3] = {11, 30, 0, 0};
  ASSERT_TRUE(SetUpSupportBattle(&command));
  EXPECT_EQ(GetSlotFlags(setup_, 0, 3), 0x05);
  EXPECT_EQ(GetSlotFlags(setup_, 1, 0) & 0x05, 0x05);
  EXPECT_EQ(SideOfficers(setup_, 1), (std::vector<int32_t>{41, 42})) << "the lord and his follower, by position";

  command.commandId = 46;
  ASSERT_TRUE(SetUpOwnInfluenceBattle(&command));
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), 10) << "the player's army";
  EXPECT_EQ(GetSideOfficer(setup_, 1), 20) << "the weak fight under the influence's ruler";
  EXPECT_EQ(GetSetupParamByteA(setup_), 0);
}

TEST_F(BattleCommandSetups, TheExpeditionStartsFromAClearedBlockAndChecksWhenNobodyWasChosen) {
  // Influence 3 aims at 7 with commander 61; the player may not fight for
  // 7 (no relation to its holder), so he goes with the front.
  Front(3, 7, 61, 1);
  for (int32_t i = 0; i < 3; ++i) DescribeStep(51, i, i == 0 ? 5 : -1);
  CDominyCmdBase command(1);
  command.commandId = 51;
  for (ElementResult& result : command.elementResults) InitElementResult(&result);
  command.elementResults[0].land = 7;
  SetSideExtraByte(setup_, 3, 42);
  ASSERT_TRUE(RunBattleCommandSetUp(&command));
  EXPECT_EQ(GetSideExtraByte(setup_, 3), 0) << "cleared first";
  EXPECT_EQ(GetBattleType(setup_), 0);
  EXPECT_EQ(GetSetupParamFirstWord(setup_), 0);
  EXPECT_EQ(GetSetupParamByteB(setup_), 1);
  EXPECT_EQ(SideOfficers(setup_, 0), (std::vector<int32_t>{10, 61})) << "the check list of the front";
  EXPECT_EQ(GetSlotOfficer(setup_, 1, 0), 41) << "the holder's side";

  // Beside the holder of his own land 5, against the front aiming at it.
  Front(3, 5, 61, 1);
  command.elementResults[0].land = 5;
  ASSERT_TRUE(RunBattleCommandSetUp(&command));
  EXPECT_EQ(GetBattleType(setup_), 1);
  EXPECT_EQ(GetSetupParamFirstWord(setup_), 1);
  EXPECT_EQ(GetSetupParamByteA(setup_), 1) << "the player's influence holds the land";
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), 10);
  EXPECT_EQ(GetSlotOfficer(setup_, 1, 0), 61) << "the front's commander";
}

TEST_F(BattleCommandSetups, WithoutAChosenLandTheHeaderIsStillWritten) {
  for (int32_t id : {48, 49, 50, 51, 54}) {
    SCOPED_TRACE(id);
    ResetBattleSetup(setup_);
    for (int32_t i = 0; i < 3; ++i) DescribeStep(id, i, 1);
    CDominyCmdBase command(1);
    command.commandId = id;
    for (ElementResult& result : command.elementResults) InitElementResult(&result);
    SetBattleType(setup_, 99);
    ASSERT_TRUE(RunBattleCommandSetUp(&command));
    EXPECT_NE(GetBattleType(setup_), 99);
    EXPECT_EQ(GetBattleLand(), 255);
    EXPECT_EQ(GetSetupParamByteA(setup_), id == 54 ? 0 : 2);
    // Nobody was chosen: only the expedition's check lists the player.
    // (Support may still come: influence 3 borders the player's.)
    EXPECT_EQ(GetSlotOfficer(setup_, 0, 0), id == 51 ? 10 : -1);
    for (int32_t k = 1; k < 8; ++k) EXPECT_EQ(GetSlotOfficer(setup_, 0, k), -1) << k;
  }
}

TEST_F(BattleCommandSetups, CommandsWithoutASetUpWriteNothing) {
  SetSideValue(setup_, 0, 1234);
  for (int32_t id : {43, 47, 52, 55, -1}) {
    SCOPED_TRACE(id);
    CDominyCmdBase command(1);
    command.commandId = id;
    EXPECT_FALSE(RunBattleCommandSetUp(&command));
    EXPECT_EQ(GetSideValue(setup_, 0), 1234);
  }
  EXPECT_FALSE(RunBattleCommandSetUp(nullptr));
}

TEST_F(BattleCommandSetups, TheLatchKeepsTheLastBattleType) {
  SetBattleType(setup_, 6);
  EXPECT_EQ(LatchBattleType(), 6);
  SetBattleType(setup_, 2);
  EXPECT_EQ(GetLatchedBattleType(), 6);
  EXPECT_EQ(LatchBattleType(), 2);
  EXPECT_EQ(GetLatchedBattleType(), 2);
}

// --------------------------------------------------------- the front report

TEST_F(BattleCommandSetups, TheReportListsTheFrontsAimingAtThePlayersLands) {
  GetLandRecord(4)->bytes[0] = 30;
  GetLandRecord(5)->bytes[0] = 40;
  Front(1, 5, 41, 1);
  Front(2, 7, 50, 1);  // at influence 1's land: not listed
  Front(3, 4, 60, 0);
  LandReportLists report;
  ASSERT_TRUE(PrepareLandReport(&report));
  EXPECT_EQ(report.lands[0], 5);
  EXPECT_EQ(report.levels[0], 40 + EstimateCampaignDamage(1, nullptr, nullptr));
  EXPECT_EQ(report.stages[0], 3);
  EXPECT_EQ(report.lands[1], 4);
  EXPECT_EQ(report.levels[1], 30 + EstimateCampaignDamage(3, nullptr, nullptr));
  EXPECT_EQ(report.stages[1], 4);
  for (int32_t i = 2; i < kLandReportEntries; ++i) {
    EXPECT_EQ(report.lands[i], -1);
    EXPECT_EQ(report.levels[i], 0);
  }
}

TEST_F(BattleCommandSetups, TheReportNeedsAPlayerInARealInfluence) {
  struct Case {
    const char* name;
    void (*change)();
  };
  const Case cases[] = {
      {"nothing aims at the player's lands", [] { Front(1, -1, 41, 1); }},
      {"no player officer", [] { GetRealmPlayerRecord()->playerOfficer = -1; }},
      {"the player without a person", [] { SetRootOfficerPerson(10, -1); }},
      {"a band led from position 7", [] { SetOfficerPosition(20, 7); }},
      {"an influence without a ruler", [] { SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 0), -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Front(1, 5, 41, 1);
    SetPlayerOfficer(10);
    SetRootOfficerPerson(10, 10);
    SetOfficerPosition(20, 1);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 0), 20);
    LandReportLists report;
    ASSERT_TRUE(PrepareLandReport(&report));
    c.change();
    report.lands[0] = 9;
    EXPECT_FALSE(PrepareLandReport(&report));
    EXPECT_EQ(report.lands[0], -1);
  }
  EXPECT_FALSE(PrepareLandReport(nullptr));
}

}  // namespace
