#include "game/battle/scene/battle_hud_services.h"

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/radar.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "tests/support/scoped_battle_data.h"

namespace {

TEST(BattleHudServicesTest, CountsComeFromPlayerRecordsInUseOnly) {
  BattlePlayerBlock* block = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(block, false);
  block->players[0].state = 1;
  block->players[0].killCount = 37;
  block->players[0].largeCounters[0] = 12;
  block->players[1].killCount = 5;  // not in use
  InstallBattleHudServices();
  const HudServices& services = GetHudServices();
  EXPECT_EQ(services.playerDefeatCount(0), 37);
  EXPECT_EQ(services.playerDefeatCount(1), 0);
  EXPECT_EQ(services.playerDefeatCount(7), 0);
  EXPECT_EQ(services.playerScore(0), 12);
  RestoreBattleHudServices();
  EXPECT_EQ(GetHudServices().playerDefeatCount(0), 0);
  ResetBattlePlayerRecords(block, false);
  ClearCurrentBattlePlayerBlock();
}

// The battle map window's player markers as the scene answers them: a
// player's army while army markers are asked for, none for an army that
// is none or sides with nobody, none for a player without a unit.
TEST(BattleHudServices, MapPlayerMarkerComesFromThePlayersArmy) {
  ScopedBattleData data;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  BattleArmyRecord& army = data->armies[7];
  army.side = 1;
  army.position[0] = 1500.0f;
  army.position[2] = 2500.0f;
  army.angle = 0.5f;
  InstallBattleHudServices();
  const auto marker = GetHudServices().infoMap.playerMarker;
  ASSERT_NE(marker, nullptr);

  struct Case {
    const char* name;
    int32_t army;
    int32_t armySide;
    bool armyMarker;
    bool found;
  };
  const Case cases[] = {
      {"the army's place", 7, 1, true, true},
      {"no army", kBattleNoArmy, 1, true, false},
      {"an army of no side", 7, kBattleNoSide, true, false},
      {"no unit for the actor's marker", 7, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    players->players[0].army = c.army;
    players->players[0].unit = kBattleNoUnit;
    army.side = c.armySide;
    InfoMapPlayerMarker out;
    bool node = true;
    bool target = true;
    ASSERT_EQ(marker(0, c.armyMarker, &out, &node, &target), c.found);
    EXPECT_FALSE(node);
    EXPECT_FALSE(target);
    if (!c.found) continue;
    EXPECT_FLOAT_EQ(out.x, 1500.0f);
    EXPECT_FLOAT_EQ(out.z, 2500.0f);
    EXPECT_FLOAT_EQ(out.heading, 0.5f);
  }
  EXPECT_FALSE(marker(2, true, nullptr, nullptr, nullptr));
  RestoreBattleHudServices();
  ClearCurrentBattlePlayerBlock();
}

// The stratagems' count-down words are the sides' gathering seconds, the
// third hidden; without a board nothing counts down. A player without a
// unit gives its radar nothing.
TEST(BattleHudServices, CountDownsComeFromTheBoardAndRadarsFromThePlayersUnit) {
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  InstallBattleHudServices();
  const HudServices& services = GetHudServices();
  ASSERT_NE(services.stratagemCountDowns, nullptr);
  int32_t words[3] = {1, 2, 3};
  EXPECT_FALSE(services.stratagemCountDowns(words));
  alignas(16) static uint8_t arena[1u << 20];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena), true));
  StratagemBoard* board = AllocStratagemBoard();
  ASSERT_NE(board, nullptr);
  board->remainingSeconds[0] = 45;
  ASSERT_TRUE(services.stratagemCountDowns(words));
  EXPECT_EQ(words[0], 45);
  EXPECT_EQ(words[1], -1);
  EXPECT_EQ(words[2], -1);
  ReleaseStratagemBoard();

  ASSERT_NE(services.radarView, nullptr);
  players->players[0].state = 1;
  players->players[0].unit = kBattleNoUnit;
  RadarViewValues values;
  EXPECT_FALSE(services.radarView(0, &values));
  EXPECT_FALSE(services.radarView(5, &values));
  // A unit without an actor, or outside 0..149, is not on the mini-map.
  ASSERT_NE(services.unitMapPoint, nullptr);
  float x = 7.0f;
  float z = 7.0f;
  for (const int32_t unit : {-1, 0, 149, 150}) EXPECT_FALSE(services.unitMapPoint(unit, &x, &z)) << unit;
  EXPECT_EQ(x, 7.0f);
  RestoreBattleHudServices();
  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
}

}  // namespace
