#include "game/modes/free/free_battle_settings.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_program_heap.h"

TEST(FreeBattleSettingsTest, AllocGivesDefaultsAndFreeClearsThePointer) {
  ScopedProgramHeap heap(4096);
  ASSERT_TRUE(heap.ok());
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

TEST(FreeBattleSettingsTest, AHeapWithoutRoomLeavesNoRecord) {
  // The record comes from the program heap: a heap too small for it gives
  // none, and the menu windows then keep nothing.
  ScopedProgramHeap heap(64);
  ASSERT_TRUE(heap.ok());
  EXPECT_EQ(AllocFreeBattleSettings(), nullptr);
  EXPECT_EQ(GetFreeBattleSettings(), nullptr);
  FreeFreeBattleSettings();
  EXPECT_EQ(GetFreeBattleSettings(), nullptr);
}
