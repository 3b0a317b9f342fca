// The battle's actor services over real units: the hostility test of the
// damage collisions reads the sides' masks that the battle data's side
// set-up wrote, through the set the battle scene installs, and the set in
// place before comes back when the battle's is taken away.

#include <gtest/gtest.h>

#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/actor_effect_emitters.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_timed_effects.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_actor_services.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/sim/route_table_build.h"
#include "game/data/state/weapon_record.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class BattleHostilityTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    InstallActorCollisionServices(&*services_);
  }
  ActionTestActor* UnitOn(int32_t index, int32_t side) {
    ActionTestActor* unit = Place(5, index);
    if (unit != nullptr) unit->status.side = side;
    return unit;
  }
  // Side s's order row with its two relates-to flags.
  static void SideRow(BattleDataBlock* block, int32_t s, int32_t relatesTo0, int32_t relatesTo1) {
    int32_t* row = block->sideOrder.sideRows[s];
    row[0] = 3 + s;
    row[1] = relatesTo0;
    row[2] = relatesTo1;
  }
};

TEST_F(BattleHostilityTest, UnitsFightTheSidesTheirSideRecordsName) {
  ActionTestActor* a0 = UnitOn(0, 0);
  ActionTestActor* b0 = UnitOn(1, 0);
  ActionTestActor* a1 = UnitOn(2, 1);
  ASSERT_TRUE(a0 && b0 && a1);
  ScopedBattleData battle;
  const ActorServices* before = &GetActorServices();
  // Without the battle's set nobody is hostile.
  EXPECT_FALSE(IsTargetHostile(a0, a1, false));

  struct Case {
    const char* name;
    int32_t side0[2];  // relates to 0, relates to 1
    int32_t side1[2];
    bool zeroHitsOne, oneHitsZero, zeroHitsZero;
  };
  const Case cases[] = {
      {"enemies", {0, 1}, {1, 0}, true, true, false},
      {"side 0 alone fights", {0, 1}, {0, 0}, true, false, false},
      {"friends", {0, 0}, {0, 0}, false, false, false},
      {"side 0 fights itself too", {1, 1}, {1, 0}, true, true, true},
  };
  InstallBattleActorServices();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(battle.get());
    SideRow(battle.get(), 0, c.side0[0], c.side0[1]);
    SideRow(battle.get(), 1, c.side1[0], c.side1[1]);
    SetupSides(battle.get());
    EXPECT_EQ(IsTargetHostile(a0, a1, false), c.zeroHitsOne);
    EXPECT_EQ(IsTargetHostile(a1, a0, false), c.oneHitsZero);
    EXPECT_EQ(IsTargetHostile(a0, b0, false), c.zeroHitsZero);
    EXPECT_EQ(IsTargetHostile(a0, a1, true), !c.zeroHitsOne);
  }
  // The battle's block gone: its sides fight nobody.
  SetBattleDataBlock(nullptr);
  EXPECT_FALSE(IsTargetHostile(a0, a1, false));
  SetBattleDataBlock(battle.get());

  RestoreBattleActorServices();
  EXPECT_EQ(&GetActorServices(), before);
  EXPECT_FALSE(IsTargetHostile(a0, a1, false));
  // A second restore changes nothing.
  RestoreBattleActorServices();
  EXPECT_EQ(&GetActorServices(), before);
}

TEST_F(BattleHostilityTest, ASetInstalledAfterTheBattlesStaysWhenTheBattleLeaves) {
  ScopedBattleData battle;
  const ActorServices* before = &GetActorServices();
  InstallBattleActorServices();
  EXPECT_EQ(GetActorServices().battlePlayerRecord, &ReadActorBattlePlayerRecord);
  EXPECT_EQ(GetActorServices().sideHostileMask, &GetSideHostileMask);
  ActorServices later = GetActorServices();
  InstallActorServices(&later);
  RestoreBattleActorServices();
  EXPECT_EQ(&GetActorServices(), &later);
  InstallActorServices(before);
}

TEST_F(BattleHostilityTest, ASecondInstallationKeepsTheSetToPutBack) {
  ScopedBattleData battle;
  const ActorServices* before = &GetActorServices();
  InstallBattleActorServices();
  InstallBattleActorServices();
  EXPECT_EQ(GetActorServices().sideHostileMask, &GetSideHostileMask);
  RestoreBattleActorServices();
  EXPECT_EQ(&GetActorServices(), before);
}

TEST_F(BattleHostilityTest, UnitStatusesReadAndLoseLifeThroughTheUnitRecords) {
  ScopedBattleData battle;
  BattleUnitRecord& unit = battle->units[3];
  unit.index = 3;
  unit.side = 1;
  unit.strength = 500.0f;
  unit.maximumStrength = 800.0f;
  unit.floats[0] = 7.0f;
  unit.floats[1] = 2.0f;
  // Without the battle's set no unit has life.
  EXPECT_FLOAT_EQ(UnitStatusRecordOf(3).strength, 0.0f);
  InstallBattleActorServices();
  const ActorUnitStatusRecord record = UnitStatusRecordOf(3);
  EXPECT_EQ(record.side, 1);
  EXPECT_FLOAT_EQ(record.strength, 500.0f);
  EXPECT_FLOAT_EQ(record.maxStrength, 800.0f);
  EXPECT_FLOAT_EQ(record.paramA, 7.0f);
  EXPECT_FLOAT_EQ(record.paramB, 2.0f);
  EXPECT_EQ(UnitStatusRecordOf(4).side, 2) << "a record that names no unit answers none";

  CActModuleStatusUnitOfficer status;
  status.index = 3;
  EXPECT_FLOAT_EQ(status.GetParamA(), 7.0f);
  EXPECT_FALSE(status.Damage(120.0f, false));
  EXPECT_FLOAT_EQ(unit.strength, 380.0f);
  EXPECT_FALSE(status.Damage(379.5f, true)) << "a unit that cannot die keeps 1";
  EXPECT_FLOAT_EQ(unit.strength, 1.0f);
  EXPECT_TRUE(status.Damage(0.5f, false)) << "a remainder below 1 is none: the hit kills";
  EXPECT_FLOAT_EQ(unit.strength, 0.0f);
  EXPECT_FLOAT_EQ(GetActorServices().addUnitStrength(3, 5000.0f), 800.0f) << "held at the maximum";
  EXPECT_FLOAT_EQ(GetActorServices().addUnitStrength(4, 10.0f), 0.0f);
  EXPECT_FLOAT_EQ(battle->units[4].strength, 0.0f);
  // The selector the motion conditions and the damage read is the game
  // mode's word 12.
  const int32_t mode = GetGameModeState()->modeNumber.load();
  GetGameModeState()->modeNumber.store(4);
  EXPECT_EQ(GetActorServices().gameModeSelector(), 4);
  GetGameModeState()->modeNumber.store(mode);
  RestoreBattleActorServices();
}

// The spawn reads a unit's master row as its character and the spawns that
// show a character as a unit write it there; only units in play and
// characters with a row are written.
TEST_F(BattleHostilityTest, TheSpawnReadsAndWritesAUnitsCharacterThroughItsRecord) {
  ScopedBattleData battle;
  BattleUnitRecord& unit = battle->units[5];
  unit.index = 5;
  unit.side = 0;
  unit.group = kBattleNoGroup;
  unit.masterRow = 40;
  BattleUnitRecord& leaving = battle->units[6];
  leaving.index = 6;
  leaving.side = kBattleNoSide;
  leaving.masterRow = 41;
  // Without the battle's set nothing is read or written.
  ActorUnitRecord record;
  EXPECT_FALSE(GetActorServices().unitRecord(5, &record));
  EXPECT_FALSE(GetActorServices().setUnitCharacter(5, 100));
  EXPECT_EQ(unit.masterRow, 40);

  InstallBattleActorServices();
  ASSERT_TRUE(GetActorServices().unitRecord(5, &record));
  EXPECT_EQ(record.character, 40);
  EXPECT_EQ(record.group, kBattleNoGroup);
  EXPECT_EQ(record.state, 0);
  EXPECT_EQ(record.actor, -1) << "a unit in no group is bound to no actor";
  ASSERT_TRUE(GetActorServices().unitRecord(6, &record));
  EXPECT_EQ(record.state, 2) << "a unit of no side is leaving the field";

  EXPECT_TRUE(GetActorServices().setUnitCharacter(5, 2359));
  EXPECT_EQ(unit.masterRow, 2359);
  ASSERT_TRUE(GetActorServices().unitRecord(5, &record));
  EXPECT_EQ(record.character, 2359);
  struct Case {
    int32_t unit, character;
  } const refused[] = {{5, 2360}, {5, -1}, {7, 10}, {150, 10}, {-1, 10}};
  for (const Case& c : refused) {
    EXPECT_FALSE(GetActorServices().setUnitCharacter(c.unit, c.character)) << c.unit << "," << c.character;
  }
  EXPECT_EQ(unit.masterRow, 2359);
  EXPECT_FALSE(GetActorServices().unitRecord(7, &record)) << "a record that names no unit";
  SetBattleDataBlock(nullptr);
  EXPECT_FALSE(GetActorServices().setUnitCharacter(5, 10)) << "no battle, no units";
  SetBattleDataBlock(battle.get());
  EXPECT_EQ(unit.masterRow, 2359);
  RestoreBattleActorServices();
}

// Adding and setting a unit's strength share one bound: the maximum is
// tested first (so a maximum below 1 is reached exactly), a remainder below
// 1 is none, and a capped unit (flag 0x10) stays its army's percentage
// below the maximum, never under 1. Both remember the strength before.
struct UnitStrengthCase {
  const char* name;
  bool set;  // SetUnitStrength, else AddUnitStrength
  uint8_t flags;
  uint32_t capPercent;
  int32_t group;  // 7 belongs to army 2, which carries the percentage
  float current;
  float maximum;
  float value;
  float strength;
  float previous;
};

TEST(BattleUnitStrengthTest, AddAndSetKeepTheStrengthInsideTheUnitsBounds) {
  constexpr uint8_t kCap = kUnitFlagCapped;
  const UnitStrengthCase cases[] = {
      {"add below 1 is none", false, 0, 0, 7, 50.0f, 100.0f, -49.5f, 0.0f, 50.0f},
      {"add below 0", false, 0, 0, 7, 50.0f, 100.0f, -80.0f, 0.0f, 50.0f},
      {"add above the maximum", false, 0, 0, 7, 100.0f, 100.0f, 10.0f, 100.0f, 100.0f},
      {"add within", false, 0, 0, 7, 40.0f, 100.0f, 25.0f, 65.0f, 40.0f},
      {"set below 0", true, 0, 0, 7, 50.0f, 100.0f, -5.0f, 0.0f, 50.0f},
      {"set below 1 is none", true, 0, 0, 7, 50.0f, 100.0f, 0.5f, 0.0f, 50.0f},
      {"set above the maximum", true, 0, 0, 7, 50.0f, 100.0f, 150.0f, 100.0f, 50.0f},
      {"capped add stops at the cap", false, kCap, 25, 7, 100.0f, 200.0f, 80.0f, 150.0f, 100.0f},
      {"capped set stops at the cap", true, kCap, 25, 7, 100.0f, 200.0f, 190.0f, 150.0f, 100.0f},
      {"capped add below 0", false, kCap, 25, 7, 100.0f, 200.0f, -150.0f, 0.0f, 100.0f},
      {"the percentage binds only capped units", false, 0, 25, 7, 100.0f, 200.0f, 80.0f, 180.0f, 100.0f},
      {"a cap of 0 percent is the maximum", false, kCap, 0, 7, 150.0f, 200.0f, 80.0f, 200.0f, 150.0f},
      {"a cap of 100 percent is 1, not 0", true, kCap, 100, 7, 1.0f, 1.0f, 5.0f, 1.0f, 1.0f},
      {"a cap of 100 percent keeps 1 of a large unit", false, kCap, 100, 7, 100.0f, 200.0f, 0.0f, 1.0f, 100.0f},
      {"a capped unit without a group has no cap", false, kCap, 25, kBattleNoGroup, 100.0f, 200.0f, 80.0f, 180.0f,
       100.0f},
      {"add reaches a maximum below 1", false, 0, 0, 7, 0.25f, 0.5f, 10.0f, 0.5f, 0.0f},
      {"set reaches a maximum below 1", true, 0, 0, 7, 0.25f, 0.5f, 1.0f, 0.5f, 0.0f},
      {"a strength above the maximum is remembered as the maximum", true, 0, 0, 7, 120.0f, 100.0f, 60.0f, 60.0f,
       100.0f},
  };
  ScopedBattleData battle;
  battle->groups[7].army = 2;
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  for (const UnitStrengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    battle->armies[2].capPercent = c.capPercent;
    BattleUnitRecord& unit = battle->units[5];
    unit.index = 5;
    unit.group = c.group;
    unit.flags = c.flags;
    unit.strength = c.current;
    unit.previousStrength = -1.0f;
    unit.maximumStrength = c.maximum;
    if (c.set) {
      services.setUnitStrength(5, c.value);
    } else {
      EXPECT_FLOAT_EQ(services.addUnitStrength(5, c.value), c.strength);
    }
    EXPECT_FLOAT_EQ(unit.strength, c.strength);
    EXPECT_FLOAT_EQ(unit.previousStrength, c.previous);
  }
  // A unit that cannot die is kept at its maximum when that is below 1.
  BattleUnitRecord& unit = battle->units[5];
  unit.flags = 0;
  unit.strength = unit.maximumStrength = 0.5f;
  CActModuleStatusUnitOfficer status;
  status.index = 5;
  EXPECT_FALSE(status.Damage(0.4f, true));
  EXPECT_FLOAT_EQ(unit.strength, 0.5f);
  EXPECT_TRUE(status.Damage(0.4f, false));
  EXPECT_FLOAT_EQ(unit.strength, 0.0f);
  // Records that name no unit are left alone.
  EXPECT_FLOAT_EQ(services.addUnitStrength(150, 10.0f), 0.0f);
  services.setUnitStrength(150, 10.0f);
  services.setUnitStrength(6, 10.0f);
  EXPECT_FLOAT_EQ(battle->units[6].strength, 0.0f);
  RestoreBattleActorServices();
}

// The actors' nearest base along the routes comes from the battle's route
// tables once the battle's set is in place.
TEST_F(BattleHostilityTest, TheNearestBaseAlongTheRoutesReadsTheBattlesTables) {
  ScopedBattleData battle;
  BattleRouteMap map(battle.get());
  map.Node(1, 1, 0).Node(2, 2, 0).Link(1, 2).Base(0, 1, 0, 0, 0, {1});
  RouteBuildState routes{};
  RebuildRouteTables(battle.get(), &routes);
  EXPECT_EQ(GetActorServices().nearestBaseByRoute(2), kBattleNoBase);
  InstallBattleActorServices();
  EXPECT_EQ(GetActorServices().nearestBaseByRoute(2), 0);
  EXPECT_EQ(GetActorServices().nearestBaseByRoute(7), kBattleNoBase);
  RestoreBattleActorServices();
}

// The actors' grid value is the route node under the point, on the cell's
// part the point lies in, once the battle's services are in place.
TEST_F(BattleHostilityTest, TheActorsGridValueIsTheRouteNodeUnderThePoint) {
  ScopedBattleData battle;
  BattleGridCell& cell = battle->grid[7 * kBattleGridSide + 5];
  cell.routeNodes[0] = 9;
  cell.routeNodes[1] = 4;
  cell.kind = 1;  // cut along the diagonal x + z = 1000 of the cell
  const hxgl::S_VECTOR4 low{5100.0f, 0.0f, 7100.0f, 1.0f};
  const hxgl::S_VECTOR4 high{5900.0f, 0.0f, 7900.0f, 1.0f};
  EXPECT_EQ(GetActorServices().gridCellInfluence(&low), 0);
  InstallBattleActorServices();
  EXPECT_EQ(GetActorServices().gridCellInfluence(&low), 4);
  EXPECT_EQ(GetActorServices().gridCellInfluence(&high), 9);
  EXPECT_EQ(GetActorServices().gridCellInfluence(nullptr), kBattleNoRouteNode);
  RestoreBattleActorServices();
}

// The effect emitters and the player readers of the actor core through
// the battle's records: an emitter starts for an army of the battle (none
// without the battle's set), its base's route cells size it, and the
// players' actors, count, counters and side relation come from the
// battle's player block.
TEST_F(BattleHostilityTest, EmittersAndPlayerReadersUseTheBattlesRecords) {
  ScopedBattleData battle;
  BattleArmyRecord& army = battle->armies[7];
  army.side = 0;
  army.position[0] = 2000.0f;
  army.position[2] = 3000.0f;
  army.position[3] = 1.0f;
  BattleBaseRecord& base = battle->bases[4];
  base.position[0] = 5000.0f;
  base.position[2] = 6000.0f;
  base.owner = 0;
  base.baseFlags = 0x200;
  base.routeNode = 9;
  battle->routeNodes[9].cellCount = 25;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  players->playerCount = 1;
  players->players[0].actor = 12;
  players->players[0].counters[0] = 3;
  players->players[0].counters[1] = 3;
  players->players[1].actor = 13;  // not taking part

  ActorManager* manager = GetActorManager();
  ASSERT_NE(manager, nullptr);
  EffectEmitterStart start;
  start.duration = 60.0f;
  start.interval = 10.0f;
  start.halfSize = 300.0f;
  start.spawnType = 3;  // the side's flagged bases: base 4 only
  start.army = 7;
  EXPECT_FALSE(StartEffectEmitter(&manager->timedEffects, start));
  EXPECT_EQ(GetPlayerActorIndex(0), -1);

  InstallBattleActorServices();
  ASSERT_TRUE(StartEffectEmitter(&manager->timedEffects, start));
  const TimedEffectEmitter& emitter = manager->timedEffects.emitters[0];
  EXPECT_EQ(emitter.baseIndex, 4);
  EXPECT_EQ(emitter.centreX, 5000.0f);
  EXPECT_EQ(emitter.centreZ, 6000.0f);
  EXPECT_EQ(emitter.rate, 25.0f / 20.0f);
  EXPECT_EQ(emitter.halfSize, 5000.0f);
  EXPECT_EQ(emitter.sideMode, 3);
  start.army = 250;  // no such army
  EXPECT_FALSE(StartEffectEmitter(&manager->timedEffects, start));

  const ActorServices& services = GetActorServices();
  EXPECT_EQ(GetPlayerActorIndex(0), 12);
  EXPECT_EQ(GetPlayerActorIndex(1), -1);
  EXPECT_EQ(services.playerCount(), 1);
  EXPECT_TRUE(services.playerCountersEqual(0));
  players->players[0].counters[1] = 4;
  EXPECT_FALSE(services.playerCountersEqual(0));
  EXPECT_FALSE(services.playerCountersEqual(1));
  EXPECT_EQ(services.sideRelationValue(0, 1), GetSideRelationValue(0, 1));
  EXPECT_EQ(services.sideRelationValue(5, 1), 1);
  RestoreBattleActorServices();
  ResetTimedEffects(&manager->timedEffects);
  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
}

// The players' weapon skills are the level bytes of the skills on the
// weapon each player holds of its two weapon slots.
TEST_F(BattleHostilityTest, APlayersWeaponSkillIsOnTheWeaponItHolds) {
  ScopedBattleData battle;
  ASSERT_TRUE(AllocateWeaponTable());
  WeaponRecord* first = GetWeaponRecord(GetWeaponTable(), 100);
  WeaponRecord* second = GetWeaponRecord(GetWeaponTable(), 200);
  first->skills[0] = 45;
  first->skillLevels[0] = 3;
  first->skills[1] = 47;
  first->skillLevels[1] = 14;  // read as 10
  second->skills[5] = 46;
  second->skillLevels[5] = 2;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  players->playerCount = 1;
  players->players[0].weaponIds[0] = 100;
  players->players[0].weaponIds[1] = 200;
  players->players[1].weaponIds[0] = 100;  // not taking part
  EXPECT_EQ(GetActorServices().playerWeaponSkillLevel(0, 45), 0) << "without the battle's set";

  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  const struct {
    uint8_t held;
    int32_t player, skill, level;
  } cases[] = {
      {0, 0, 45, 3}, {0, 0, 47, 10}, {0, 0, 46, 0}, {1, 0, 46, 2}, {1, 0, 45, 0},
      {0, 1, 45, 0}, {0, 0, -1, 0},  {2, 0, 45, 0}, {0, 2, 45, 0},
  };
  for (const auto& c : cases) {
    players->players[0].heldWeaponSlot = c.held;
    EXPECT_EQ(services.playerWeaponSkillLevel(c.player, c.skill), c.level)
        << "held " << int{c.held} << ", player " << c.player << ", skill " << c.skill;
  }
  players->players[0].heldWeaponSlot = 0;
  players->players[0].weaponIds[0] = -1;
  EXPECT_EQ(services.playerWeaponSkillLevel(0, 45), 0) << "an empty slot";
  RestoreBattleActorServices();
  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
  ReleaseWeaponTable();
}

}  // namespace
