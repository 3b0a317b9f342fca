#include "game/modes/free/free_battle_settings.h"

#include <gtest/gtest.h>

TEST(FreeBattleSettingsTest, AllocGivesDefaultsAndFreeClearsThePointer) {
  FreeBattleSettings* settings = AllocFreeBattleSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(GetFreeBattleSettings(), settings);
  EXPECT_EQ(settings->valid, 0);
  EXPECT_EQ(settings->mode, kFreeModeNone);
  EXPECT_EQ(settings->difficulty, -1);
  EXPECT_EQ(settings->allyLevel, 3);
  EXPECT_EQ(settings->enemyLevel, 3);
  EXPECT_EQ(settings->forceBalance, 2);
  EXPECT_EQ(settings->stageId, -1);
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    EXPECT_EQ(settings->armyA[i], -1);
    EXPECT_EQ(settings->armyB[i], -1);
  }
  EXPECT_EQ(settings->generalA, -1);
  EXPECT_EQ(settings->generalB, -1);
  EXPECT_EQ(settings->twoPlayers, 0);
  // A second start keeps the record it has.
  settings->valid = 1;
  EXPECT_EQ(AllocFreeBattleSettings(), settings);
  EXPECT_EQ(settings->valid, 1);
  FreeFreeBattleSettings();
  EXPECT_EQ(GetFreeBattleSettings(), nullptr);
}
