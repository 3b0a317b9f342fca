// The realm record routines over a small realm: rank order, links,
// relation flags, the player's gender test, the banded fourth ability, the
// campaign plan reset and the battle side's lead officer.

#include "game/realm/realm_record_routines.h"

#include <gtest/gtest.h>

#include "game/data/state/battle_setup.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

// The helpers hand out the records themselves, so a test can write a field directly and then call
// the routine under test with the same id.
class RealmRecordRoutines : public realm_world::RealmWorld {
 protected:
  static OfficerRecord* Officer(int32_t officer) { return GetRealmOfficer(officer); }
  static InfluenceRecord* Influence(int32_t influence) {
    return GetInfluenceRecord(GetInfluenceTable(), influence);
  }
};

// The result is true when the first officer's position number is the smaller one, so 3 against 4
// passes and 4 against 3 does not. Positions 2 and 3 tie in both directions, yet each still
// compares normally with the others, as 2 against 9 shows.
TEST_F(RealmRecordRoutines, RankedBelowTreatsMarshalAndStrategistAlike) {
  struct Case {
    int32_t pa, pb;
    bool below;
  };
  const Case cases[] = {
      {3, 3, false}, {3, 4, true},  {2, 3, false}, {3, 2, false}, {2, 9, true},
      {5, 6, true},  {6, 5, false}, {0, 1, true},  {1, 1, false}, {4, 3, false},
      {9, 10, false},  // a position outside 0..9 never ranks
      {-1, 5, false},
  };
  for (const Case& c : cases) {
    SetOfficerPosition(1, c.pa);
    SetOfficerPosition(2, c.pb);
    EXPECT_EQ(IsRankedBelow(1, 2), c.below) << c.pa << " vs " << c.pb;
  }
  // Positions 5 and 6 would rank for two valid officers, so the false results below come from the
  // ids alone.
  SetOfficerPosition(1, 5);
  SetOfficerPosition(2, 6);
  EXPECT_FALSE(IsRankedBelow(2103, 2));
  EXPECT_FALSE(IsRankedBelow(-1, 2));
  EXPECT_FALSE(IsRankedBelow(1, 2103));
}

TEST_F(RealmRecordRoutines, SubRecordIsTheOfficersOwnFundsAndNoneOutsideTheTable) {
  CounterBlock* funds = GetOfficerSubRecord(12);
  ASSERT_NE(funds, nullptr);
  EXPECT_EQ(funds, &Officer(12)->live.counters);
  EXPECT_NE(GetOfficerSubRecord(13), funds);
  EXPECT_EQ(GetOfficerSubRecord(2102), &Officer(2102)->live.counters);
  // 65535 is what -1 becomes in 16 unsigned bits, and the last value is the smallest int32_t,
  // written as a difference because 2147483648 does not fit an int.
  for (const int32_t bad : {-1, 2103, 65535, -2147483647 - 1}) EXPECT_EQ(GetOfficerSubRecord(bad), nullptr) << bad;
}

// -1 is a legal link meaning none and is stored. 2103 and -2 are dropped, and the earlier link to
// 2102 stays.
TEST_F(RealmRecordRoutines, LinkSetterKeepsItsRange) {
  SetOfficerLinkOfficer(7, 2102);
  EXPECT_EQ(GetOfficerLinkedOfficer(7), 2102);
  SetOfficerLinkOfficer(7, 2103);
  SetOfficerLinkOfficer(7, -2);
  EXPECT_EQ(GetOfficerLinkedOfficer(7), 2102);
  SetOfficerLinkOfficer(7, -1);
  EXPECT_EQ(GetOfficerLinkedOfficer(7), -1);
  SetOfficerLinkOfficer(2103, 5);  // no such officer: nothing
  SetOfficerLinkOfficer(-1, 5);
}

TEST_F(RealmRecordRoutines, RelationIsTheEntrysRelationByte) {
  // The relation byte is the one a scenario gives per pair of influences;
  // byte 0 beside it is not read.
  GetInfluenceRelation(Influence(3), 39)->relation = -5;
  GetInfluenceRelation(Influence(39), 3)->byte0 = 1;
  // The lookup has a direction: influence 3's entry for 39 is set, while 39's entry for 3 has only
  // byte 0 filled. A negative relation such as -5 counts as set.
  EXPECT_TRUE(IsInfluenceRelationSet(3, 39));
  EXPECT_FALSE(IsInfluenceRelationSet(39, 3));
  EXPECT_FALSE(IsInfluenceRelationSet(40, 3));
  EXPECT_FALSE(IsInfluenceRelationSet(3, 40));
  EXPECT_FALSE(IsInfluenceRelationSet(-1, 3));
}

TEST_F(RealmRecordRoutines, OppositeGenderNeedsBothBytesZeroAndOne) {
  // This has to run before SetPlayerOfficer, while there is still nobody to compare with.
  EXPECT_FALSE(IsOppositeGenderToPlayer(5)) << "no player officer";
  SetPlayerOfficer(4);
  struct Case {
    int8_t player, other;
    bool opposite;
  };
  // Unequal bytes are not enough: 1 against 2 and -1 against 0 differ but give false.
  const Case cases[] = {{0, 1, true}, {1, 0, true}, {0, 0, false}, {1, 1, false}, {-1, 0, false}, {1, 2, false}};
  for (const Case& c : cases) {
    Officer(4)->master.byteD = c.player;
    Officer(5)->master.byteD = c.other;
    EXPECT_EQ(IsOppositeGenderToPlayer(5), c.opposite) << int{c.player} << "/" << int{c.other};
  }
  EXPECT_FALSE(IsOppositeGenderToPlayer(2103));
}

TEST_F(RealmRecordRoutines, BandedValueTruncatesBeforeTheTenfold) {
  // Without the parameter file every injury value is in band 3 (0.7).
  Officer(8)->live.statW4 = 333;
  // 333 * 0.7 = 233.1 is cut to 233 and then multiplied to 2330; multiplying first would give
  // 2331.
  EXPECT_EQ(GetOfficerBandedValue10(8), 2330);
  EXPECT_EQ(GetOfficerBandedValue10(2103), 0);
  EXPECT_EQ(GetOfficerBandedValue10(-1), 0);
}

// The reset needs three things at once: a player officer with a person, position 1, and a target
// in landBytes[1] other than -1. Each refused case breaks one of them and keeps the other two.
TEST_F(RealmRecordRoutines, PlanResetOnlyForARulingPlayerWithATarget) {
  Serve(10, 4);
  SetPlayerOfficer(10);
  InfluenceState* plan = GetInfluenceState(Influence(4));
  // Every field checked after the reset gets a value the reset would change, so a plan left alone
  // can be told from a cleared one. A stateOfficer still at 10 means that nothing ran.
  auto fillPlan = [plan](int32_t target) {
    plan->counts[0] = 3;
    plan->counts[1] = 4;
    plan->stateOfficer = 10;
    plan->officers[0] = 11;
    plan->officers[8] = 12;
    plan->value = 77;
    plan->landBytes[0] = 2;
    plan->landBytes[1] = static_cast<int8_t>(target);
    plan->bytes[0] = 9;
  };

  SetOfficerPosition(10, 2);  // marshal: not his to drop
  fillPlan(7);
  ClearPlayerInfluencePlan();
  EXPECT_EQ(plan->stateOfficer, 10);

  SetOfficerPosition(10, 1);
  fillPlan(-1);  // no target land
  ClearPlayerInfluencePlan();
  EXPECT_EQ(plan->stateOfficer, 10);

  fillPlan(7);
  ClearPlayerInfluencePlan();
  EXPECT_EQ(plan->counts[0], 0);
  EXPECT_EQ(plan->counts[1], 0);
  EXPECT_EQ(plan->stateOfficer, -1);
  // Officer and land ids are cleared to -1, since 0 is a valid id, while counts, value and bytes
  // go to 0.
  for (int16_t member : plan->officers) EXPECT_EQ(member, -1);
  EXPECT_EQ(plan->value, 0u);
  EXPECT_EQ(plan->landBytes[0], -1);
  EXPECT_EQ(plan->landBytes[1], -1);
  EXPECT_EQ(plan->bytes[0], 0);
  EXPECT_EQ(GetInfluenceState(Influence(5))->stateOfficer, -1) << "other influences untouched";

  fillPlan(7);
  // Position 1 and target 7 still hold here, so the missing person alone stops the reset.
  SetRootOfficerPerson(10, -1);  // without a person nothing happens
  ClearPlayerInfluencePlan();
  EXPECT_EQ(plan->stateOfficer, 10);
}

// The battle kind picks the side, and the lead is the officer in that side's first slot with flag
// bit 0x02.
TEST_F(RealmRecordRoutines, LeadOfficerFollowsTheSideOfTheBattleKind) {
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  // Flags are cleared on both sides first, so that only the slots set below can count as
  // commanders.
  for (auto& side : setup->sides) {
    for (BattleSlot& slot : side.slots) slot.flags = 0;
  }
  setup->sides[0].slots[3] = BattleSlot{};
  setup->sides[0].slots[3].officer = 30;
  setup->sides[0].slots[3].flags = 0x02;
  setup->sides[0].slots[5].officer = 31;
  setup->sides[0].slots[5].flags = 0x02;  // a later commander does not count
  setup->sides[1].slots[0].officer = 40;
  setup->sides[1].slots[0].flags = 0x01;  // not the commander bit
  setup->sides[1].slots[7].officer = 41;
  // 0x03 contains the commander bit 0x02 as well as 0x01, so slot 7 is found after slot 0, with
  // 0x01 alone, is passed over.
  setup->sides[1].slots[7].flags = 0x03;
  struct Case {
    int32_t kind;
    int32_t lead;
  };
  // Parity is not the rule: even kinds up to 10 read side 0, but so does 11, while 12 and 255 read
  // side 1 with the odd kinds up to 9.
  const Case cases[] = {{0, 30},  {2, 30},  {4, 30},  {6, 30},  {8, 30}, {10, 30}, {11, 30},
                        {1, 41},  {3, 41},  {5, 41},  {7, 41},  {9, 41}, {12, 41}, {255, 41}};
  for (const Case& c : cases) {
    setup->params.battleType = static_cast<uint8_t>(c.kind);
    EXPECT_EQ(GetBattleSideLeadOfficer(), c.lead) << "kind " << c.kind;
  }
  // The battle kind is still 255 from the last case, so side 1 is read. Side 0 keeps its
  // commanders, and the -1 shows that the search does not fall back to it.
  setup->sides[1].slots[7].flags = 0x01;
  EXPECT_EQ(GetBattleSideLeadOfficer(), -1) << "no commander on side 1";
}

}  // namespace
