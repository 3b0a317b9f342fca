// The main object: its constructed state, which InitGameSystem must put
// back whatever a run left in it, and the one instance GetGameSystem gives.

#include <gtest/gtest.h>

#include <atomic>

#include "game/app/game_system.h"

namespace {

void ExpectGameSystemConstructed(const GameSystem& system) {
  EXPECT_EQ(system.quit.load(), 0);
  EXPECT_FALSE(system.IsQuitting());
  EXPECT_EQ(system.engineEventFlag.load(), 0);
  EXPECT_EQ(system.languageIndex, 0);
  for (const EngineMemorySet* set : {&system.engineSetA, &system.engineSetB}) {
    EXPECT_EQ(set->block, nullptr);
    EXPECT_EQ(set->allocator, nullptr);
    EXPECT_EQ(set->lock, nullptr);
  }
  EXPECT_EQ(system.runningMode, nullptr);
  EXPECT_EQ(system.runningModeIndex.load(), -1);
  EXPECT_EQ(system.nextModeIndex, -1);
  EXPECT_EQ(system.previousModeIndex, -1);
  EXPECT_EQ(system.currentFrame.load(), nullptr);
  EXPECT_EQ(system.playTimeStamp, 0);
  // Every screen ends with blank frames unless something turns it off.
  EXPECT_EQ(system.endOfScreenBlank, 1);
  EXPECT_EQ(system.frameStepWorker.GetThread(), nullptr);
  EXPECT_EQ(system.brightness.load(), 4.0f);
  EXPECT_EQ(system.brightnessPending.load(), 0);
  EXPECT_EQ(system.tickStamp, 0);
  for (const FrameRateMeter& meter : system.frameRateMeters) {
    EXPECT_EQ(meter.sampleCount, 0u);
    EXPECT_EQ(meter.totalMicroseconds, 0u);
  }
}

TEST(GameSystemTest, ANewMainObjectIsInItsConstructedState) {
  GameSystem system;
  ExpectGameSystemConstructed(system);
}

// Tests and a second start-up reuse one object: everything a run changed
// must go back, the quit flag included.
TEST(GameSystemTest, InitGameSystemPutsBackEveryFieldARunChanged) {
  GameSystem system;
  int stand = 0;
  system.RequestQuit();
  system.engineEventFlag.store(1);
  system.languageIndex = 3;
  system.engineSetA.block = &stand;
  system.engineSetB.block = &stand;
  system.runningMode = reinterpret_cast<CGameflow*>(&stand);
  system.runningModeIndex.store(4);
  system.nextModeIndex = 5;
  system.previousModeIndex = 2;
  system.currentFrame.store(reinterpret_cast<CFrame*>(&stand));
  system.playTimeStamp = 123456789;
  system.endOfScreenBlank = 0;
  system.brightness.store(7.5f);
  system.brightnessPending.store(1);
  system.tickStamp = 42;
  system.frameRateMeters[0] = FrameRateMeter{9, 900};
  system.frameRateMeters[1] = FrameRateMeter{3, 300};

  InitGameSystem(&system);
  ExpectGameSystemConstructed(system);
}

TEST(GameSystemTest, GetGameSystemGivesTheOneInstance) {
  GameSystem* first = GetGameSystem();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetGameSystem(), first);
  // The quit flag is the object's first byte: code that only has the
  // object's address tests it there.
  EXPECT_EQ(static_cast<void*>(&first->quit), static_cast<void*>(first));
}

}  // namespace
