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
  EXPECT_EQ(player.slots[19].officer, -1);
  EXPECT_EQ(player.slots[19].playerMark, -1);
  player.slots[0] = {5, 1200, kMemberFirstPlayer, kMemberRoleGeneral};
  enemy.slots[19] = {2102, -3, 0, 15};
  ASSERT_TRUE(WriteBattleMembersToSetup(&player, &enemy));
  EXPECT_EQ(GetSlotOfficer(setup, 0, 0), 5);
  EXPECT_EQ(GetSlotFirstValue(setup, 0, 0), 1200);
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

TEST_F(BattleMemberRecordTest, OfficerLevelTakesOnlyLevelsOfTheTable) {
  struct Case {
    int32_t officer;
    int32_t level;
    bool taken;
  } cases[] = {{3, 0, true}, {3, 98, true}, {3, 99, false}, {3, -1, false}, {2103, 5, false}, {-1, 5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetOfficerLevel(c.officer, c.level), c.taken) << c.officer << " " << c.level;
    if (c.taken) {
      EXPECT_EQ(GetRealmOfficer(c.officer)->live.level, c.level);
    }
  }
}

}  // namespace
