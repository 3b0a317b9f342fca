#include "game/battle/scene/battle_hud_services.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/memory/program_heap.h"
#include "game/app/scene_common.h"
#include "game/battle/hud/action_palette.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_update.h"
#include "game/battle/hud/notice_queue.h"
#include "game/battle/hud/radar.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_tallies.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/weapon_record.h"
#include "game/ui/map_colour_tables.h"
#include "game/ui/ui_services.h"
#include "tests/support/hud_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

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

// The combo counter shows the run of hits the player's actor keeps in its
// record's gauges.
TEST(BattleHudServicesTest, TheComboCountIsThePlayersGaugeRecords) {
  BattlePlayerBlock* block = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(block, false);
  block->players[0].state = 1;
  block->players[0].gauges.comboCount = 14;
  block->players[1].gauges.comboCount = 6;  // not in use
  InstallBattleHudServices();
  const HudServices& services = GetHudServices();
  ASSERT_NE(services.playerComboCount, nullptr);
  EXPECT_EQ(services.playerComboCount(0), 14);
  EXPECT_EQ(services.playerComboCount(1), 0);
  EXPECT_EQ(services.playerComboCount(-1), 0);
  RestoreBattleHudServices();
  EXPECT_EQ(GetHudServices().playerComboCount, nullptr);
  ResetBattlePlayerRecords(block, false);
  ClearCurrentBattlePlayerBlock();
}

// The battle's late step begins each frame's actor lists through the
// scene's shared end-of-frame step; the HUD's own default skips it.
TEST(BattleHudServicesTest, TheLateStepsSharedStepIsTheScenesEndOfFrameStep) {
  EXPECT_EQ(GetHudServices().sharedEffectStep, nullptr);
  InstallBattleHudServices();
  EXPECT_EQ(GetHudServices().sharedEffectStep, &ReleaseModeSharedResources);
  RestoreBattleHudServices();
  EXPECT_EQ(GetHudServices().sharedEffectStep, nullptr);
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

// The maps' side colours are the battle map table's first nine entries
// once the UI colours are loaded; the other sets, entries past the side
// groups and a missing table answer nothing (the maps use black).
TEST(BattleHudServices, SideColoursComeFromTheBattleMapTable) {
  static const uint32_t textColours[40] = {};
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->textColours = []() -> const uint32_t* { return textColours; };
  InstallBattleHudServices();
  const auto colour = GetHudServices().battleColour;
  ASSERT_NE(colour, nullptr);
  const auto same = [](PrimColor a, PrimColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  for (const int32_t index : {0, 4, 8}) {
    PrimColor got{1, 2, 3, 4};
    ASSERT_TRUE(colour(kBattleSideColours, index, &got)) << index;
    EXPECT_TRUE(same(got, GetBattleMapColour(index))) << index;
  }
  PrimColor leader{};
  ASSERT_TRUE(colour(kBattleSideColours, 4, &leader));
  EXPECT_TRUE(same(leader, ToLinearColor(160, 0, 0, 255))) << "a leader of side colour 1";
  struct Case {
    int32_t set, index;
  };
  for (const Case c : {Case{kBattleSideColours, -1}, Case{kBattleSideColours, 9}, Case{kBattlePlayerColours, 0},
                       Case{kBattleRouteNodeColours, 0}, Case{7, 0}}) {
    PrimColor untouched{1, 2, 3, 4};
    EXPECT_FALSE(colour(c.set, c.index, &untouched)) << c.set << " " << c.index;
    EXPECT_TRUE(same(untouched, PrimColor{1, 2, 3, 4})) << c.set << " " << c.index;
  }
  EXPECT_FALSE(colour(kBattleSideColours, 0, nullptr));
  ui->textColours = []() -> const uint32_t* { return nullptr; };
  PrimColor before{1, 2, 3, 4};
  EXPECT_FALSE(colour(kBattleSideColours, 0, &before)) << "no UI colours loaded";
  RestoreBattleHudServices();
}

// The action palette as the scene answers it: the player's set-up
// entry's item slots, how far each has come back, the chosen slot, the
// death sequence's state word, and the icon's one-shot on the frame a
// stratagem use begins; nothing for a player not in use or without a
// set-up army.
TEST(BattleHudServices, ActionPaletteReadsThePlayersEntryAndSlots) {
  ScopedBattleData data;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  GameModeState* mode = GetGameModeState();
  const uint32_t frameBefore = mode->frameCounter.load();
  const int32_t cueBefore = mode->sideCue[1].state.load();
  BattlePlayerRecord& player = players->players[1];
  player.state = 1;
  player.army = 3;
  player.stratagemSlot = 4;
  SideSetupEntry& entry = data->sideSetup[3];
  const int16_t slots[6] = {12, -1, 0, 127, 40, 7};
  // Used once and never back (the slot's rule reads it as come back),
  // back since frame 90, halfway from 100 to 300, a quarter from 100 to
  // 500, just used (useFrame = now), used with no span.
  const SideSetupEntry::ItemSlotState states[6] = {
      {0, -1, 150, 20}, {0, 90, 0, 20}, {0, 300, 100, 20}, {0, 500, 100, 20}, {0, 250, 200, 20}, {0, 300, 300, 20}};
  for (int32_t i = 0; i < 6; ++i) {
    entry.itemSlots[i] = slots[i];
    entry.itemStates[i] = states[i];
  }
  mode->frameCounter.store(200);
  mode->sideCue[1].state.store(2);
  InstallBattleHudServices();
  const auto source = GetHudServices().update.actionPaletteSource;
  ASSERT_NE(source, nullptr);
  ActionPaletteSource out;
  ASSERT_TRUE(source(1, &out));
  EXPECT_EQ(out.entry, 3);
  EXPECT_EQ(out.downWord, 2);
  EXPECT_EQ(out.selectedSlot, 4);
  const int32_t rows[6] = {12, kPaletteNoRow, 0, 127, 40, 7};
  const int32_t values[6] = {100, 100, 50, 25, 0, 100};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.rows[i], rows[i]);
    EXPECT_EQ(out.values[i], values[i]);
    // No stratagem rows are loaded: nothing can be paid for.
    EXPECT_FALSE(out.usable[i]);
  }
  EXPECT_EQ(out.oneShot, -1);
  player.stratagemInUse = 1;
  ASSERT_TRUE(source(1, &out));
  EXPECT_EQ(out.oneShot, 0);
  ASSERT_TRUE(source(1, &out));
  EXPECT_EQ(out.oneShot, -1);

  player.army = 42;
  EXPECT_FALSE(source(1, &out));
  player.army = 3;
  player.state = 0;
  EXPECT_FALSE(source(1, &out));
  EXPECT_FALSE(source(0, &out));
  RestoreBattleHudServices();
  mode->frameCounter.store(frameBefore);
  mode->sideCue[1].state.store(cueBefore);
  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
}

// The status panel's source: the unit's strength, the ranbu, awakening
// and stratagem gauges as gauges A, B and C, the level, the awakening lock
// byte, the death sequence's word and the battle kind; a record out of use
// still answers, with no unit and an inactive state.
TEST(BattleHudServices, StatusPanelSourceReadsThePlayersRecord) {
  ScopedBattleData data;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  GameModeState* mode = GetGameModeState();
  const int32_t cueBefore = mode->sideCue[1].state.load();
  BattlePlayerRecord& player = players->players[1];
  player.state = 1;
  player.unit = 4;
  player.levels[0] = 2;
  data->units[4].strength = 1234.7f;
  data->units[4].maximumStrength = 2000.0f;
  PlayerGaugeRecord& g = player.gauges;
  g.ranbu = PlayerStockGauge{150, 10000, 1, 3};
  g.awakePoints = 3000;
  g.awakeMaximum = 90000;
  g.gaugeLock = 0x20;
  g.stratagem = PlayerStockGauge{40, 5000, 6, 8};
  mode->sideCue[1].state.store(3);
  player.army = 5;
  data->sideSetup[5].troopValues[0] = 9000;
  data->sideSetup[5].troopValues[1] = 4500;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai;
  ai->tuningParameter = [](int32_t word, int32_t* out) {
    if (word != 9) return false;
    *out = 3000;
    return true;
  };
  InstallBattleHudServices();
  const auto source = GetHudServices().update.statusPanelSource;
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(GetHudServices().update.statusPanelValues, &UpdateStatusPanelValues);
  StatusPanelSource out;
  ASSERT_TRUE(source(1, &out));
  EXPECT_EQ(out.unit, 4);
  EXPECT_EQ(out.unitMaximum, 2000);
  EXPECT_EQ(out.unitCurrent, 1234);
  EXPECT_EQ(out.valueA, 10000u);
  EXPECT_EQ(out.valueACurrent, 150u);
  EXPECT_EQ(out.stockASlots, 3);
  EXPECT_EQ(out.stockAFilled, 1);
  EXPECT_EQ(out.valueB, 90000u);
  EXPECT_EQ(out.valueBCurrent, 3000u);
  EXPECT_EQ(out.flagByte, 0x20);
  EXPECT_EQ(out.level, 2);
  EXPECT_EQ(out.valueC, 5000u);
  EXPECT_EQ(out.valueCCurrent, 40u);
  EXPECT_EQ(out.stockCSlots, 8);
  EXPECT_EQ(out.stockCFilled, 6);
  EXPECT_EQ(out.state, 1);
  EXPECT_EQ(out.deathSequence, 3);
  // No actor: no life to read, so the panel shows danger.
  EXPECT_EQ(out.statusMaximum, 0.0f);
  const StatusPanelValues v = ComputeStatusPanelValues(out);
  EXPECT_EQ(v.strength.current, 1234);
  EXPECT_EQ(v.gaugeB.maximum, 900);
  EXPECT_EQ(v.counts[0], 3000);
  EXPECT_EQ(v.counts[1], 1500);
  EXPECT_TRUE(v.active);

  // A strength no gauge holds reads as none, not as a wrapped number.
  data->units[4].strength = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(source(1, &out));
  EXPECT_EQ(out.unitCurrent, 0);

  player.state = 0;
  player.unit = kBattleNoUnit;
  ASSERT_TRUE(source(1, &out));
  EXPECT_EQ(out.unit, kBattleNoUnit);
  EXPECT_EQ(out.unitMaximum, 0);
  EXPECT_FALSE(ComputeStatusPanelValues(out).active);
  EXPECT_FALSE(source(2, &out));
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(source(0, &out));
  RestoreBattleHudServices();
  mode->sideCue[1].state.store(cueBefore);
  ResetBattlePlayerRecords(players, false);
}

// The number box's base as the scene answers it: the base of the route
// node under the player's actor (here the zero point: the player has no
// actor), in the world or not; none off the route nodes, on a node without
// a base, or for a player without a unit.
TEST(BattleHudServices, BaseUnderThePlayerIsTheBaseOfItsRouteNode) {
  ScopedBattleData data;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  BattlePlayerRecord& player = players->players[0];
  player.state = 1;
  player.unit = 4;
  data->grid[0].routeNodes[0] = data->grid[0].routeNodes[1] = 5;
  data->routeNodes[5].base = 3;
  BattleBaseRecord& base = data->bases[3];
  base.position[0] = base.position[2] = 500.0f;
  base.position[1] = 0.0f;
  base.kind = 2;
  base.rowValue = 7;
  base.strength = 640;
  base.strengthMax = 900;
  InstallBattleHudServices();
  const auto under = GetHudServices().update.baseUnderPlayer;
  ASSERT_NE(under, nullptr);
  HudBaseInfo out;
  ASSERT_TRUE(under(0, &out));
  EXPECT_EQ(out.base, 3);
  EXPECT_TRUE(out.inWorld);
  EXPECT_EQ(out.kindValue, 2);
  // The number is the base's value word (its durability now), not the
  // base table's value byte.
  EXPECT_EQ(out.value, 640);
  base.position[1] = -1.0f;
  ASSERT_TRUE(under(0, &out));
  EXPECT_FALSE(out.inWorld);
  data->routeNodes[5].base = kBattleNoBase;
  EXPECT_FALSE(under(0, &out));
  data->grid[0].routeNodes[0] = data->grid[0].routeNodes[1] = kBattleNoRouteNode;
  EXPECT_FALSE(under(0, &out));
  data->grid[0].routeNodes[0] = data->grid[0].routeNodes[1] = 5;
  data->routeNodes[5].base = 3;
  player.unit = kBattleNoUnit;
  EXPECT_FALSE(under(0, &out));
  EXPECT_FALSE(under(1, &out));
  RestoreBattleHudServices();
  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
}

// The mini-map's player values as the scene answers them: the places of
// both players (the zero point: neither has an actor) and the zone of the
// player's route node; no place of its own under the event camera, none
// for a player without a unit, nothing for a player not in use.
TEST(BattleHudServices, MiniMapPlayerTakesBothPlayersPlaces) {
  ScopedBattleData data;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  for (BattlePlayerRecord& p : players->players) {
    p.state = 1;
    p.unit = 4;
  }
  data->grid[0].routeNodes[0] = data->grid[0].routeNodes[1] = 5;
  data->routeNodes[5].zone = 2;
  InstallBattleHudServices();
  const auto source = GetHudServices().update.miniMapPlayerSource;
  ASSERT_NE(source, nullptr);
  HudMiniMapPlayer out;
  ASSERT_TRUE(source(1, false, &out));
  EXPECT_TRUE(out.placed);
  EXPECT_TRUE(out.onZoneTwo);
  EXPECT_TRUE(out.otherPlaced);
  EXPECT_FALSE(out.mapButton);
  data->routeNodes[5].zone = 1;
  ASSERT_TRUE(source(1, true, &out));
  EXPECT_FALSE(out.placed);
  EXPECT_FALSE(out.onZoneTwo);
  EXPECT_TRUE(out.otherPlaced);
  players->players[0].unit = kBattleNoUnit;
  ASSERT_TRUE(source(1, false, &out));
  EXPECT_TRUE(out.placed);
  EXPECT_FALSE(out.onZoneTwo);
  EXPECT_FALSE(out.otherPlaced);
  players->players[1].state = 0;
  EXPECT_FALSE(source(1, false, &out));
  RestoreBattleHudServices();
  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
}

// The status panel's weapon plate as the scene answers it: the player's
// two weapon slots with their types and the officer's own type; none for
// a player not in use, and -1 types for an empty slot, an id past the
// weapon table or an officer without a master row.
TEST(BattleHudServices, WeaponPlateReadsThePlayersSlotsAndTheOfficersOwnType) {
  ScopedProgramHeap heap(32u << 20);
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(InitGameState());
  GetWeaponRecord(GetWeaponTable(), 1200)->type = 12;
  GetWeaponRecord(GetWeaponTable(), 3000)->type = 97;
  SetRootOfficerCharacter(50, 500);
  GetCharacterRecord(GetCharacterTable(), 500)->weaponType = 12;
  BattlePlayerBlock* block = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(block, false);
  InstallBattleHudServices();
  const auto plate = GetHudServices().playerWeaponPlate;
  ASSERT_NE(plate, nullptr);

  struct Case {
    int32_t state, officer, slots[2];
    bool answers;
    HudWeaponPlate want;
  };
  const Case cases[] = {
      {1, 50, {1200, 3000}, true, {1200, 3000, 12, 97, 12, {0, 0}}},
      {1, 50, {3000, -1}, true, {3000, -1, 97, -1, 12, {0, 0}}},
      {1, 50, {4944, 1200}, true, {4944, 1200, -1, 12, 12, {0, 0}}},
      {1, 51, {1200, 3000}, true, {1200, 3000, 12, 97, -1, {0, 0}}},
      {1, -1, {1200, 3000}, true, {1200, 3000, 12, 97, -1, {0, 0}}},
      {0, 50, {1200, 3000}, false, {}},
  };
  for (const Case& c : cases) {
    BattlePlayerRecord& record = block->players[1];
    record.state = c.state;
    record.officer = c.officer;
    record.weaponIds[0] = c.slots[0];
    record.weaponIds[1] = c.slots[1];
    HudWeaponPlate got;
    SCOPED_TRACE(c.slots[0]);
    ASSERT_EQ(plate(1, &got), c.answers);
    if (!c.answers) continue;
    EXPECT_EQ(got.current, c.want.current);
    EXPECT_EQ(got.spare, c.want.spare);
    EXPECT_EQ(got.currentType, c.want.currentType);
    EXPECT_EQ(got.spareType, c.want.spareType);
    EXPECT_EQ(got.ownType, c.want.ownType);
  }
  HudWeaponPlate got;
  EXPECT_FALSE(plate(2, &got));
  EXPECT_FALSE(plate(-1, &got));
  RestoreBattleHudServices();
  EXPECT_EQ(GetHudServices().playerWeaponPlate, nullptr);
  ResetBattlePlayerRecords(block, false);
  ClearCurrentBattlePlayerBlock();
  ReleaseGameState();
  // The game state keeps this table past its release; it must not outlive
  // the test's heap.
  ReleaseStratagemEffectTable();
}

// The action rule as the battle records answer it, with the rules that
// still wait for their owners (the row, the action value, the area test,
// the side's control flag) faked: set-up army 5 stands at (1500, 2500) on
// route node 9, whose base 4 and control decide the base and control
// kinds; its flags pick the area's range.
TEST(BattleHudServices, ActionRuleReadsTheArmyAndTheRouteNodeUnderIt) {
  ScopedBattleData data;
  BattleArmyRecord& army = data->armies[5];
  army.side = 1;
  army.position[0] = 1500.0f;
  army.position[1] = 0.0f;
  army.position[2] = 2500.0f;
  BattleGridCell& cell = data->grid[2 * kBattleGridSide + 1];
  cell.kind = 5;  // the whole cell is its first node's
  cell.routeNodes[0] = 9;
  data->routeNodes[9].base = 4;
  data->routeNodes[9].control = 30;
  data->bases[4].owner = 1;
  InstallBattleHudServices();
  {
    static ActionRowRule row;
    static float lastRange = 0.0f;
    ScopedServices<&GetHudServices, &InstallHudServices> hud;
    hud->update.actionRow = [](int32_t, int32_t, ActionRowRule* out) {
      *out = row;
      return true;
    };
    hud->update.armyActionValue = [](int32_t) { return 10; };
    hud->update.armyAreaTest = [](int32_t, float range) {
      lastRange = range;
      return true;
    };
    hud->update.sidePositiveControl = [](int32_t) { return true; };
    const HudUpdateOps& ops = GetHudServices().update;
    EXPECT_EQ(ops.entryArmy(5), 5);
    EXPECT_EQ(ops.entryArmy(42), kBattleNoArmy) << "past the set-up entries";
    float at[3] = {};
    ASSERT_TRUE(ops.armyPosition(5, at));
    EXPECT_EQ(at[0], 1500.0f);
    EXPECT_EQ(at[2], 2500.0f);
    EXPECT_FALSE(ops.armyPosition(kBattleNoArmy, at));
    const float offGrid[3] = {-10.0f, 0.0f, 10.0f};
    EXPECT_EQ(ops.nodeBaseOwner(offGrid), -1);
    EXPECT_EQ(ops.nodeControl(offGrid), 0);

    struct Case {
      const char* name;
      int32_t kind;
      int32_t armySide;
      int32_t owner;
      uint8_t base;
      int32_t control;
      bool usable;
    };
    const Case cases[] = {
        {"a base of the army's side", 0, 1, 1, 4, 30, true},
        {"not a base of another side", 1, 1, 1, 4, 30, false},
        {"a base of the other side", 1, 1, 0, 4, 30, true},
        {"no base on the node", 0, 1, 1, kBattleNoBase, 30, false},
        {"no base, so none of another side", 1, 1, 1, kBattleNoBase, 30, false},
        {"an army of no side owns nothing", 0, kBattleNoSide, 1, 4, 30, false},
        {"the control favours the army's side", 4, 1, 1, 4, 30, true},
        {"the control short of the margin", 4, 1, 1, 4, 19, false},
        {"the control favours the other side", 5, 1, 1, 4, -25, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      row = ActionRowRule{c.kind, 0, 0};
      army.side = c.armySide;
      data->bases[4].owner = c.owner;
      data->routeNodes[9].base = c.base;
      data->routeNodes[9].control = c.control;
      EXPECT_EQ(IsActionUsable(0, 5, nullptr), c.usable);
    }
    army.side = 1;
    data->routeNodes[9].base = 4;
    // The area's range: 5/2 of its value, the value itself for an army
    // with the plain-area flag.
    row = ActionRowRule{-1, 0, 4};
    EXPECT_TRUE(IsActionUsable(0, 5, nullptr));
    EXPECT_EQ(lastRange, 10.0f);
    army.flags |= 0x100u;
    EXPECT_TRUE(IsActionUsable(0, 5, nullptr));
    EXPECT_EQ(lastRange, 4.0f);
  }
  RestoreBattleHudServices();
}

// The maps' busy test is the scene's; the marker colours are the battle
// map table's while the UI colours are loaded; an engaged group blinks.
TEST(BattleHudServices, MapsTakeTheScenesBusyTestColoursAndEngagedGroups) {
  static const uint32_t textColours[40] = {};
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->textColours = []() -> const uint32_t* { return textColours; };
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  static bool busy = false;
  scene->appBusy = [] { return busy; };
  ScopedProgramHeap heap(16u << 20);
  ASSERT_TRUE(heap.ok());
  InstallBattleHudServices();
  const HudServices& services = GetHudServices();
  ASSERT_NE(services.appBusy, nullptr);
  EXPECT_FALSE(services.appBusy());
  busy = true;
  EXPECT_TRUE(services.appBusy());
  busy = false;

  const auto same = [](PrimColor a, PrimColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  for (const int32_t index : {0, 2, 8, 18}) {
    PrimColor got{1, 2, 3, 4};
    ASSERT_TRUE(services.uiColour(index, &got)) << index;
    EXPECT_TRUE(same(got, GetBattleMapColour(index))) << index;
  }
  PrimColor untouched{1, 2, 3, 4};
  EXPECT_FALSE(services.uiColour(19, &untouched));
  EXPECT_FALSE(services.uiColour(-1, &untouched));
  EXPECT_TRUE(same(untouched, PrimColor{1, 2, 3, 4}));
  ui->textColours = []() -> const uint32_t* { return nullptr; };
  EXPECT_FALSE(services.uiColour(0, &untouched)) << "no UI colours loaded";

  EXPECT_FALSE(services.groupBlinking(7)) << "no simulation block";
  ASSERT_NE(AllocSimBlock(), nullptr);
  InitSimBlock();
  GetBattleSimBlock()->groups[7].flags |= kGroupAiEngaged;
  EXPECT_TRUE(services.groupBlinking(7));
  EXPECT_FALSE(services.groupBlinking(8));
  EXPECT_FALSE(services.groupBlinking(kBattleNoGroup));
  FreeSimBlock();
  RestoreBattleHudServices();
}

// The game data's skill notices land in the player's banner while the
// battle's services are in place: the first shows at once, the next waits
// behind it, a view without a banner (or another list) takes none, and
// after the scene the notices are dropped again.
class BattleNoticeListsTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    // The table's banners made by their own code.
    ReleaseHudParts();
    hud_->elements = HudElementOps{};
    ASSERT_TRUE(AllocHudParts());
    HudObjectTable& t = Table();
    ASSERT_NE(t.noticeBanners[0], nullptr);
    DestroyNoticeWin(t.noticeBanners[1]);
    t.noticeBanners[1] = nullptr;
  }
};

TEST_F(BattleNoticeListsTest, SkillNoticesQueueInThePlayersBanner) {
  CNoticeWin& banner = *Table().noticeBanners[0];
  InstallBattleTallyServices();
  EXPECT_TRUE(QueueSkillNotice(0, 12));
  EXPECT_EQ(banner.slots[0].kind, NOTICE_KIND_TECHNIQUE);
  EXPECT_EQ(banner.slots[0].value, 12);
  EXPECT_EQ(banner.slots[0].extra, 0);
  EXPECT_EQ(banner.slots[0].sound, -1);
  EXPECT_EQ(banner.framesLeft, kNoticeShowFrames) << "an empty queue shows the notice at once";
  banner.framesLeft = 40;
  EXPECT_TRUE(QueueSkillNotice(0, 30));
  EXPECT_EQ(banner.slots[1].value, 30);
  EXPECT_EQ(banner.framesLeft, 40u) << "a busy banner keeps its notice on show";
  EXPECT_FALSE(QueueSkillNotice(1, 12)) << "no banner for view 1";
  EXPECT_FALSE(QueueSkillNotice(2, 12));
  RestoreBattleTallyServices();
  EXPECT_FALSE(QueueSkillNotice(0, 44));
  EXPECT_EQ(banner.slots[2].kind, NOTICE_KIND_FREE);
}

}  // namespace
