/*
 * Checks how the one battle request record is reset and how a realm battle fills it. A reset
 * writes the defaults and takes the unit limit from the character setting, which the fixture
 * supplies through a service hook. The realm fill starts from such a reset, keeps the held second
 * player, derives limits and player count, and draws the seed from the shared generator. The
 * record outlives each test, so the fixture resets it on the way out.
 */
#include "game/data/state/battle_request.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/shared_random.h"
#include "game/data/state/state_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Has to be a global: the hook below is a lambda without captures and can reach only static
// storage.
int32_t g_characterSetting = 1;

class BattleRequestFieldsTest : public testing::Test {
 protected:
  BattleRequestFieldsTest() {
    services_->characterSetting = [] { return g_characterSetting; };
  }
  // The destructor body runs before services_ is destroyed, so this reset still goes through the
  // installed hook and uses the current g_characterSetting.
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
  // Puts the global back to 1 before the fixture's closing reset, so the shared record is left
  // with the medium limit.
  g_characterSetting = 1;
}

TEST_F(BattleRequestFieldsTest, ResetWritesEveryDefaultOverAUsedRequest) {
  BattleRequest* request = GetBattleRequest();
  // No default consists of 0x5A bytes, so a field the reset forgot would show up below.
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
  EXPECT_EQ(request->soundSelection, 0);
  for (uint8_t byte : request->reserved) EXPECT_EQ(byte, 0);
}

TEST(BattleRequestDefaultsTest, WithoutTheShellTheSettingsDefaultGivesAHundredUnits) {
  ScopedServices<&GetStateServices, &InstallStateServices> services;
  *services = StateServices{};
  EXPECT_EQ(ResetBattleRequest()->unitLimit, kBattleUnitLimitMedium);
}

TEST_F(BattleRequestFieldsTest, RealmFillKeepsTheHeldPlayerAndDrawsTheSeedLast) {
  struct Case {
    const char* name;
    uint8_t held;
    int32_t minutes;
    int32_t environment;
    int16_t second;
    int32_t seconds;
    uint16_t players;
    int16_t row;
  };
  // Minutes become seconds, 3 * 60 = 180, and 0 becomes -1 for no limit. Environment 7 is the last
  // one kept; 8 turns into 255. Officer 2102 counts as a second player and 2103 does not, though
  // its id is still stored.
  const Case cases[] = {
      {"one player, three minutes", 0, 3, 7, -1, 180, 1, 7},
      {"no limit, environment out of range", 0, 0, 8, -1, -1, 1, 255},
      {"second officer", 0, 1, 0, 2102, 60, 2, 0},
      {"second id past the officers", 0, 1, 255, 2103, 60, 1, 255},
      {"held second player without an officer", 1, 2, 3, -1, 120, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleRequest* request = ResetBattleRequest();
    // Set after the reset because the fill has to carry this flag across its own reset, while
    // outcome, set next to it, must be lost.
    request->secondPlayerHeld = c.held;
    request->outcome = 7;  // the last battle's result goes with the reset
    constexpr uint32_t kState = 0x12345678u;
    SetRandomSeed(kState);
    // The product wraps modulo 2^32 in unsigned arithmetic, as the generator's state does.
    const uint32_t next = kState * 1103515245u + 12345u;
    RealmBattleRequestFill fill{c.minutes, c.environment, {12, c.second}, 21, 3, 5, 40};
    ASSERT_EQ(FillRealmBattleRequest(fill), request);
    EXPECT_EQ(request->requestKind, 2);
    EXPECT_EQ(request->secondPlayerHeld, c.held);
    EXPECT_EQ(request->timeLimitSeconds, c.seconds);
    EXPECT_EQ(request->playerCount, c.players);
    EXPECT_EQ(request->playerOfficer[0], 12);
    EXPECT_EQ(request->playerOfficer[1], c.second);
    EXPECT_EQ(request->environmentRow, c.row);
    EXPECT_EQ(request->levelBasis, 21);
    EXPECT_EQ(request->battleLevel, 3);
    EXPECT_EQ(request->season, 0);
    EXPECT_EQ(request->stageId, 5);
    EXPECT_EQ(request->battleId, 40);
    EXPECT_EQ(request->outcome, 0);
    // One step of the generator, its new state kept.
    EXPECT_EQ(request->seed, static_cast<int32_t>((next >> 16) % 10000u));
    // Equality with a single step shows that the fill drew exactly once; a second draw would shift
    // every later random number.
    EXPECT_EQ(GetRandomSeed(), next);
  }
}

}  // namespace
