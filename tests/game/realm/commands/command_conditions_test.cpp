// The command and event conditions that read campaigns, land order, the
// player's effect slots and the confession candidates, each by a table of
// small realms.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/command_selection_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_record_routines.h"
#include "tests/game/realm/realm_world.h"

namespace command_conditions {

// Puts a player, a fellow officer and a foreign officer into a small realm and asks numbered
// command and event conditions whether they hold. The checks take just a number or an officer, so
// what they judge is the shared realm state written beforehand by SetUp and the table rows. A row
// therefore has to write the state it varies, or the previous row's would decide the answer.
constexpr int32_t kPlayer = 50;
constexpr int32_t kInfluence = 6;
constexpr int32_t kOther = 7;
constexpr int32_t kOwnOfficer = 60;
constexpr int32_t kForeignOfficer = 70;

class CommandConditions : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // Lands form a ring: land n borders n - 1 and n + 1.
    for (int32_t land = 0; land < kLandCount; ++land) {
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      for (int8_t& neighbour : side->five) neighbour = -1;
      // Adding kLandCount before the remainder keeps land 0 from yielding -1, the mark for no
      // neighbour: it wraps to kLandCount - 1, and the last land wraps to 0 in the next line.
      side->five[0] = static_cast<int8_t>((land + kLandCount - 1) % kLandCount);
      side->five[1] = static_cast<int8_t>((land + 1) % kLandCount);
    }
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    SetOfficerPosition(kPlayer, 2);
    Serve(kOwnOfficer, kInfluence);
    Serve(kForeignOfficer, kOther);
  }
  static InfluenceRecord* Influence(int32_t n) { return GetInfluenceRecord(GetInfluenceTable(), n); }
  static void Aim(int32_t influence, int32_t target) {
    Influence(influence)->state.landBytes[kCampaignTargetLand] = static_cast<int8_t>(target);
  }
  static OfficerRecord* Officer(int32_t n) { return GetRealmOfficer(n); }
};

// ------------------------------------------------------------ command conditions

TEST_F(CommandConditions, ALowOrderForeignLandOnTheBorder) {
  // Own land 4 (held by kOwnOfficer); foreign land 5 held by an officer
  // who stands in land 9. Without the parameter file row 28 reads 0.
  struct Case {
    const char* what;
    int32_t order;
    int32_t holderStandsIn;
    int32_t foreignLand;
    bool holds;
  };
  // The limit is inclusive: orders 0 and -12 pass, 1 fails. Land 5 touches own land 4 in the ring,
  // while land 7 touches 6 and 8, so the last row has no border.
  for (const Case& c : {Case{"order at the limit", 0, 9, 5, true}, Case{"order below", -12, 9, 5, true},
                        Case{"order above the limit", 1, 9, 5, false},
                        Case{"the holder stands in the land", 0, 5, 5, false},
                        Case{"the holder stands nowhere", 0, -1, 5, false},
                        Case{"no border with the influence", 0, 9, 7, false}}) {
    // The foreign land moves from 5 to 7 in the last row. Without emptying the map, land 5 would
    // still be foreign and border land 4, and the condition could hold through it.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    SetLandHolder(4, kOwnOfficer);
    SetLandHolder(c.foreignLand, kForeignOfficer);
    SetOfficerLand(kForeignOfficer, c.holderStandsIn);
    GetLandRecord(c.foreignLand)->adjustment = static_cast<int8_t>(c.order);
    EXPECT_EQ(CheckCommandCondition(1), c.holds) << c.what;
  }
  GetRealmOfficer(kPlayer)->live.influence = -1;
  GetLandRecord(7)->rulingOfficer = -1;
  // This rebuilds the first row's realm: land 4 is still held by kOwnOfficer and land 5 kept order
  // 0 from the earlier rows. That leaves the missing influence as the reason for the refusal.
  SetLandHolder(5, kForeignOfficer);
  SetOfficerLand(kForeignOfficer, 9);
  EXPECT_FALSE(CheckCommandCondition(1)) << "a player without influence";
}

TEST_F(CommandConditions, CampaignTargetsByThePlayersPosition) {
  // Land 3 is held by the player, land 8 by another officer of the
  // player's influence, land 12 by a foreign officer.
  SetLandHolder(3, kPlayer);
  SetLandHolder(8, kOwnOfficer);
  SetLandHolder(12, kForeignOfficer);
  struct Case {
    int32_t position;
    int32_t target;
    bool holds;
  };
  // Positions 0 and 1 accept a land held by another officer of the influence. Position 4 accepts
  // the player's own land 3 but not 8, and at 5 and 9 even land 3 fails.
  for (const Case& c : {Case{0, 8, true}, Case{1, 8, true}, Case{3, 3, true}, Case{2, 12, false},
                        Case{4, 3, true}, Case{4, 8, false}, Case{5, 8, false}, Case{5, 3, false},
                        Case{9, 3, false}, Case{2, -1, false}}) {
    SetOfficerPosition(kPlayer, c.position);
    Aim(kOther, c.target);
    EXPECT_EQ(CheckCommandCondition(3), c.holds) << "position " << c.position << ", target " << c.target;
  }
}

TEST_F(CommandConditions, NoCampaignAndNoTarget) {
  SetLandHolder(8, kOwnOfficer);
  SetLandHolder(12, kForeignOfficer);
  struct Case {
    const char* what;
    int32_t frontFlag;
    int32_t aimedAt;
    bool holds;
  };
  for (const Case& c : {Case{"at peace", 0, -1, true}, Case{"a foreign land aimed at", 0, 12, true},
                        Case{"a campaign of its own", 1, -1, false}, Case{"its land aimed at", 0, 8, false}}) {
    // A non-zero counts[1] marks a campaign of the influence's own; the other half of the check is
    // another influence's target on one of its lands. Aiming at 12, a foreign land, leaves the
    // player at peace.
    Influence(kInfluence)->state.counts[1] = static_cast<uint16_t>(c.frontFlag);
    Aim(kOther, c.aimedAt);
    EXPECT_EQ(CheckCommandCondition(4), c.holds) << c.what;
  }
  Influence(kInfluence)->state.counts[1] = 0;
  Aim(kOther, -1);
  GetRealmOfficer(kPlayer)->live.influence = -1;
  EXPECT_FALSE(CheckCommandCondition(4)) << "a player without influence";
}

// -------------------------------------------------------------- event conditions

TEST_F(CommandConditions, EffectSlotKinds) {
  struct Case {
    int32_t slot;
    int32_t kind;
    bool held[3];  // event conditions 2, 3, 4
  };
  for (const Case& c : {Case{0, 16, {true, false, false}}, Case{2, 17, {false, true, false}},
                        Case{1, 18, {false, false, true}}, Case{1, 15, {false, false, false}},
                        Case{0, -1, {false, false, false}}}) {
    // The three slots are emptied first so that a kind from the previous row cannot linger. Kinds
    // 16, 17 and 18 answer to conditions 2, 3 and 4, not to their slot: 17 in slot 2 makes k = 1,
    // condition 3, true.
    for (int32_t i = 0; i < 3; ++i) SetResourceChoice(Player(), i, -1);
    SetResourceChoice(Player(), c.slot, c.kind);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(CheckEventCondition(2 + k), c.held[k]) << c.kind << " in " << c.slot;
  }
}

TEST_F(CommandConditions, ACompanionInPlayHoldsTwelveAndFailsThirteen) {
  // A partner, the second officer or officer 1700 in play is a companion;
  // one out of play is not.
  constexpr int32_t kCompanion = 80;
  struct Case {
    const char* what;
    int32_t partner;
    int32_t second;
    bool officer1700;
    int8_t state;
    bool inPlay;
  };
  for (const Case& c : {Case{"nobody", -1, -1, false, 1, false}, Case{"a partner", kCompanion, -1, false, 1, true},
                        Case{"a partner out of play", kCompanion, -1, false, 0, false},
                        Case{"the second officer", -1, kCompanion, false, 1, true},
                        Case{"officer 1700", -1, -1, true, 1, true}}) {
    // Officer 80 serves the influence in the "nobody" row too, so serving beside the player is not
    // enough: he must be a partner or the second officer and have state 1. Officer 1700 needs no
    // such tie, so the rows without him put him out of play.
    Serve(kCompanion, kInfluence, c.state);
    Serve(1700, kInfluence, c.officer1700 ? 1 : 0);
    Player()->officerPair[0] = static_cast<int16_t>(c.partner);
    Player()->officerPair[1] = -1;
    SetSecondOfficer(Player(), static_cast<int16_t>(c.second));
    EXPECT_EQ(CheckEventCondition(12), c.inPlay) << c.what;
    EXPECT_EQ(CheckEventCondition(13), !c.inPlay) << c.what;
  }
}

TEST_F(CommandConditions, SeekingASecondOfficerNeedsAConfessionCandidate) {
  Officer(kPlayer)->master.byteD = 0;
  Officer(kOwnOfficer)->master.byteD = 1;
  struct Case {
    const char* what;
    int32_t rank;
    int32_t gender;
    int32_t second;
    int32_t partner;
    int32_t mutualPartner;  // the player's and the officer's partner words
    bool holds;
  };
  // The level bound is 10: 10 passes, 9 does not. A second officer blocks the condition even when
  // he is someone else, as with 80.
  for (const Case& c : {Case{"a candidate", 10, 1, -1, -1, -1, true},
                        Case{"level below 10", 9, 1, -1, -1, -1, false},
                        Case{"the same gender", 10, 0, -1, -1, -1, false},
                        Case{"a second officer already", 10, 1, 80, -1, -1, false},
                        Case{"the candidate is the second officer", 10, 1, kOwnOfficer, -1, -1, false},
                        Case{"the candidate is a partner", 10, 1, -1, kOwnOfficer, -1, false},
                        Case{"bound to each other", 10, 1, -1, -1, kOwnOfficer, false}}) {
    Officer(kOwnOfficer)->live.rank = static_cast<uint8_t>(c.rank);
    Officer(kOwnOfficer)->master.byteD = static_cast<int8_t>(c.gender);
    SetSecondOfficer(Player(), static_cast<int16_t>(c.second));
    Player()->officerPair[0] = static_cast<int16_t>(c.partner);
    // The bond is written on both sides: the player's word names kOwnOfficer and his names the
    // player. The other rows write -1 to both.
    Officer(kPlayer)->master.wordA = static_cast<int16_t>(c.mutualPartner);
    Officer(kOwnOfficer)->master.wordA = static_cast<int16_t>(c.mutualPartner >= 0 ? kPlayer : -1);
    EXPECT_EQ(CheckEventCondition(10), c.holds) << c.what;
  }
}

TEST_F(CommandConditions, MutualPartnersByGender) {
  struct Case {
    int32_t playerGender;
    int32_t officerGender;
    int32_t playerPartner;
    int32_t officerPartner;
    bool notMutual;
  };
  // Where the genders differ, the side with gender 0 must name the other, while for the side with
  // gender 1 it is enough to have a partner. A player of gender 1 with partner 90 is mutual with
  // an officer naming kPlayer, but not with one naming 91. Same-gender pairs give false even
  // without partners, so false alone does not mean bound.
  for (const Case& c : {Case{1, 0, 90, kPlayer, false}, Case{1, 0, -1, kPlayer, true}, Case{1, 0, 90, 91, true},
                        Case{0, 1, kOwnOfficer, 90, false}, Case{0, 1, kOwnOfficer, -1, true},
                        Case{0, 1, 91, 90, true}, Case{0, 0, -1, -1, false}, Case{1, 1, -1, -1, false}}) {
    Officer(kPlayer)->master.byteD = static_cast<int8_t>(c.playerGender);
    Officer(kOwnOfficer)->master.byteD = static_cast<int8_t>(c.officerGender);
    Officer(kPlayer)->master.wordA = static_cast<int16_t>(c.playerPartner);
    Officer(kOwnOfficer)->master.wordA = static_cast<int16_t>(c.officerPartner);
    EXPECT_EQ(IsNotMutualPartner(kOwnOfficer), c.notMutual)
        << c.playerGender << "/" << c.officerGender << " partners " << c.playerPartner << "/" << c.officerPartner;
  }
  // -1 and 2103 lie outside the officer table and have to be refused, since there is no record to
  // judge.
  EXPECT_FALSE(IsKokuhakuCandidate(-1));
  EXPECT_FALSE(IsKokuhakuCandidate(2103));
}

}  // namespace command_conditions
