#include "game/data/state/battle_request.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/data/state/state_services.h"
#include "tests/support/scoped_services.h"

namespace {

int32_t g_characterSetting = 1;

class BattleRequestFieldsTest : public testing::Test {
 protected:
  BattleRequestFieldsTest() {
    services_->characterSetting = [] { return g_characterSetting; };
  }
  ~BattleRequestFieldsTest() override { ResetBattleRequest(); }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(BattleRequestFieldsTest, UnitLimitFollowsTheCharacterSetting) {
  struct Case {
    int32_t setting;
    uint8_t limit;
  };
  // Only 0 and 1 name a larger battle; any other value, out of range ones
  // too, takes the smallest.
  const Case cases[] = {{0, 150}, {1, 100}, {2, 50}, {3, 50}, {-1, 50}, {7, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    g_characterSetting = c.setting;
    EXPECT_EQ(UnitLimitForCharacterSetting(c.setting), c.limit);
    EXPECT_EQ(ResetBattleRequest()->unitLimit, c.limit);
  }
  g_characterSetting = 1;
}

TEST_F(BattleRequestFieldsTest, ResetWritesEveryDefaultOverAUsedRequest) {
  BattleRequest* request = GetBattleRequest();
  std::memset(request, 0x5A, sizeof *request);
  g_characterSetting = 1;
  ResetBattleRequest();
  EXPECT_EQ(request->requestKind, kBattleRequestKindNone);
  EXPECT_EQ(request->timeLimitSeconds, -1);
  EXPECT_EQ(request->playerCount, 0);
  EXPECT_EQ(request->outcome, 0);
  for (int32_t player = 0; player < kBattleRequestPlayers; ++player) {
    EXPECT_EQ(request->playerOfficer[player], -1);
    EXPECT_EQ(request->playerResultValue[player], 0);
    for (int16_t companion : request->companionOfficers[player]) EXPECT_EQ(companion, -1);
  }
  for (int16_t word : request->playerResultWord) EXPECT_EQ(word, 0);
  EXPECT_EQ(request->resultBaseCount, 0);
  EXPECT_EQ(request->resultBaseCountSide0, 0);
  EXPECT_EQ(request->unitLimit, kBattleUnitLimitMedium);
  for (uint8_t byte : request->reserved) EXPECT_EQ(byte, 0);
}

TEST(BattleRequestDefaultsTest, WithoutTheShellTheSettingsDefaultGivesAHundredUnits) {
  ScopedServices<&GetStateServices, &InstallStateServices> services;
  *services = StateServices{};
  EXPECT_EQ(ResetBattleRequest()->unitLimit, kBattleUnitLimitMedium);
}

}  // namespace
