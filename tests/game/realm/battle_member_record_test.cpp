/*
 * Checks the round trip between battle member records, one for each side, and the shared battle
 * set-up, and then the bounds on setting an officer's level. Two records are cleared, given a few
 * slots and written in one call, the first to side 0 and the second to side 1. Reading goes the
 * other way, one side at a time, and depends on what the set-up holds at that moment.
 */
#include "game/realm/battle_member_record.h"

#include <gtest/gtest.h>

#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

using BattleMemberRecordTest = realm_world::RealmWorld;

TEST_F(BattleMemberRecordTest, RecordsBecomeSideZeroAndOneOfTheSetUp) {
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  InitFreeBattleSetup(0, setup);
  InitFreeBattleSetup(1, setup);
  BattleMemberRecord player;
  BattleMemberRecord enemy;
  InitBattleMemberRecord(&player);
  InitBattleMemberRecord(&enemy);
  // An empty slot has -1 as its mark as well as its officer, because a mark of 0 belongs to an
  // occupied slot, as with officer 2102 below.
  EXPECT_EQ(player.slots[19].officer, -1);
  EXPECT_EQ(player.slots[19].playerMark, -1);
  player.slots[0] = {5, 1200, kMemberFirstPlayer, kMemberRoleGeneral};
  enemy.slots[19] = {2102, -3, 0, 15};
  ASSERT_TRUE(WriteBattleMembersToSetup(&player, &enemy));
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), 5);
  EXPECT_EQ(GetSlotFirstValue(setup, 0, 0), 1200);
  // The record has a single troop count, which fills both values of the slot, so 1200 must appear
  // twice.
  EXPECT_EQ(GetSlotSecondValue(setup, 0, 0), 1200);
  EXPECT_EQ(GetSlotKind(setup, 0, 0), 1);
  EXPECT_TRUE(IsSlotCommander(0, 0, setup));
  EXPECT_EQ(GetSlotOfficer(setup, 0, 1), -1);
  EXPECT_EQ(GetSlotKind(setup, 0, 1), -1);
  EXPECT_EQ(GetSlotOfficer(setup, 1, 19), 2102);
  EXPECT_EQ(GetSlotFlags(setup, 1, 19), 15);
  EXPECT_EQ(GetSlotKind(setup, 1, 19), 0);
  // The first player's officer is what the battle looks for by mark.
  EXPECT_TRUE(FindSideSlot(0, setup));

  EXPECT_FALSE(WriteBattleMembersToSetup(nullptr, &enemy));
}

TEST_F(BattleMemberRecordTest, ASideOfTheSetUpReadsBackAsARecord) {
  BattleMemberRecord player;
  BattleMemberRecord enemy;
  InitBattleMemberRecord(&player);
  InitBattleMemberRecord(&enemy);
  player.slots[0] = {5, 1200, kMemberFirstPlayer, kMemberRoleGeneral};
  // Zero troops, mark and role still make an occupied slot: the officer number alone sets it apart
  // from a cleared one.
  player.slots[7] = {40, 0, 0, 0};
  enemy.slots[19] = {2102, -3, kMemberSecondPlayer, 15};
  ASSERT_TRUE(WriteBattleMembersToSetup(&player, &enemy));
  for (int32_t side = 0; side < 2; ++side) {
    const BattleMemberRecord& written = side == 0 ? player : enemy;
    BattleMemberRecord read;
    ASSERT_TRUE(ReadBattleMembersFromSetup(&read, side));
    // Comparing whole sides also proves that untouched slots come back with their cleared values.
    for (int32_t i = 0; i < kBattleMemberSlots; ++i) {
      EXPECT_EQ(read.slots[i].officer, written.slots[i].officer) << side << " " << i;
      EXPECT_EQ(read.slots[i].troops, written.slots[i].troops) << side << " " << i;
      EXPECT_EQ(read.slots[i].playerMark, written.slots[i].playerMark) << side << " " << i;
      EXPECT_EQ(read.slots[i].role, written.slots[i].role) << side << " " << i;
    }
  }
  // A slot without an officer of the roster reads back empty, whatever
  // else the set-up holds there.
  BattleSlot* stale = GetBattleSlot(GetBattleSetup(), 0, 3);
  ASSERT_NE(stale, nullptr);
  // 2103 is one past 2102, the highest officer number that survives the round trip above.
  stale->officer = 2103;
  stale->firstValue = 50;
  stale->kind = kMemberFirstPlayer;
  stale->flags = kMemberRoleGeneral;
  BattleMemberRecord read;
  ASSERT_TRUE(ReadBattleMembersFromSetup(&read, 0));
  EXPECT_EQ(read.slots[3].officer, -1);
  EXPECT_EQ(read.slots[3].troops, 0);
  EXPECT_EQ(read.slots[3].playerMark, -1);
  EXPECT_EQ(read.slots[3].role, 0);
  EXPECT_EQ(read.slots[0].officer, 5);
  // A side the set-up does not have leaves the record as it was.
  BattleMemberRecord kept;
  InitBattleMemberRecord(&kept);
  kept.slots[0].officer = 9;
  // The values just outside the valid sides 0 and 1; the 9 set beforehand would reveal a partial
  // overwrite.
  for (int32_t side : {-1, 2}) {
    EXPECT_FALSE(ReadBattleMembersFromSetup(&kept, side)) << side;
    EXPECT_EQ(kept.slots[0].officer, 9) << side;
  }
  EXPECT_FALSE(ReadBattleMembersFromSetup(nullptr, 0));
}

TEST_F(BattleMemberRecordTest, OfficerLevelTakesOnlyLevelsOfTheTable) {
  struct Case {
    int32_t officer;
    int32_t level;
    bool taken;
  } cases[] = {{3, 0, true}, {3, 98, true}, {3, 99, false}, {3, -1, false}, {2103, 5, false}, {-1, 5, false}};
  // For officer 3, levels 0 and 98 are the accepted ends, with -1 and 99 just beyond them;
  // officers 2103 and -1 fail even with the valid level 5.
  for (const Case& c : cases) {
    EXPECT_EQ(SetOfficerLevel(c.officer, c.level), c.taken) << c.officer << " " << c.level;
    if (c.taken) {
      EXPECT_EQ(GetRealmOfficer(c.officer)->live.level, c.level);
    }
  }
}

}  // namespace
