// The awakening gauge's additions: the difficulty's scaling of gains, the
// flags and the lock that stop it, and the gauge's bounds.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/player_gauges.h"
#include "game/battle/sim/awake_points.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Drives AddAwakePoints against one gauge record and checks the points it leaves. The amount, the
// exemption argument, the mode flags and the difficulty rate go in, and the result is read back
// from the record. The rate reaches the code through an installed service that reads this variable
// on each call, so a test can change it after SetUp.
int32_t g_rate = 100000;

class AwakePointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = InitGameModeState();
    // Saved before the clear because the flags word belongs to the shared game mode state, and
    // TearDown has to put it back for other tests.
    savedA_ = state_->flagsA.load();
    state_->flagsA.store(0, std::memory_order_relaxed);
    g_rate = 100000;
    sim_->awakeningRate = [] { return g_rate; };
    record_.awakeMaximum = 1000;
    record_.awakePoints = 500;
  }
  void TearDown() override { state_->flagsA.store(savedA_, std::memory_order_relaxed); }

  GameModeState* state_ = nullptr;
  uint32_t savedA_ = 0;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> sim_;
  PlayerGaugeRecord record_;
};

TEST_F(AwakePointsTest, GainsAreScaledByTheDifficultyRateUnlessExempt) {
  struct Case {
    const char* name;
    int32_t rate;
    uint32_t modeFlags;
    float x;
    bool noScale;
    int32_t points;
  };
  // With this maximum, an amount of 1.0 is worth 100 points: 2.0 takes 500 to 700, or to 600 at
  // half rate. An amount of 0.015 at half rate comes to 0.75 points, and the fraction is dropped.
  const Case cases[] = {
      {"a neutral rate", 100000, 0, 2.0f, false, 700},
      {"half rate", 50000, 0, 2.0f, false, 600},
      {"the scale is cut after scaling", 50000, 0, 0.015f, false, 500},
      {"no scale asked", 50000, 0, 2.0f, true, 700},
      {"mode flag 1024 leaves gains unscaled", 50000, 1024, 2.0f, false, 700},
      {"losses are never scaled", 50000, 0, -2.0f, false, 300},
      {"clamped at the maximum", 100000, 0, 9.0f, false, 1000},
      {"clamped at 0", 100000, 0, -9.0f, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_rate = c.rate;
    state_->flagsA.store(c.modeFlags, std::memory_order_relaxed);
    // The record is shared by all rows, so each one must start again from 500.
    record_.awakePoints = 500;
    AddAwakePoints(&record_, c.x, c.noScale);
    EXPECT_EQ(record_.awakePoints, c.points);
  }
}

TEST_F(AwakePointsTest, ALockedGaugeOrABadAmountChangesNothing) {
  record_.gaugeLock = kAwakeGaugeLocked;
  AddAwakePoints(&record_, 2.0f, false);
  AddAwakePoints(&record_, -2.0f, false);
  EXPECT_EQ(record_.awakePoints, 500);
  record_.gaugeLock = 0;
  // A NaN has to be dropped before it becomes an integer, while the huge but ordered 1e30 below
  // must still end at the maximum.
  AddAwakePoints(&record_, std::nanf(""), true);
  EXPECT_EQ(record_.awakePoints, 500);
  AddAwakePoints(&record_, 1e30f, true);
  EXPECT_EQ(record_.awakePoints, 1000);
  AddAwakePoints(nullptr, 1.0f, false);
}

}  // namespace
