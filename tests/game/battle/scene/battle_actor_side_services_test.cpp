// The battle's answers to the actors' side, army, unit and player
// questions, read through the set the battle scene installs: a hit's side
// bonus, the motion clock's side factor under the side's slowing effect,
// the battle clock, officers' mounts, crews and guarding objects, weapon
// affinities, the loader's army records, and the players' mounts and
// weapon slots.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/player_gauges.h"
#include "game/battle/scene/battle_actor_services.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_records.h"
#include "game/battle/scene/side_steps.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class BattleActorSideServicesTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    InstallActorCollisionServices(&*services_);
  }
  // The records a test made current are dropped here as well, so a test
  // stopped by a failed assertion leaves none behind.
  void TearDown() override {
    ClearCurrentBattlePlayerBlock();
    FreeSimBlock();
    RestoreBattleActorServices();
    ActionTest::TearDown();
  }
  // The static player block made current with player 0 (actor 0) alone
  // taking part.
  static BattlePlayerBlock* OnlyPlayerZeroTakesPart() {
    BattlePlayerBlock* players = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players, false);
    players->playerCount = 1;
    players->players[0].actor = 0;
    return players;
  }

  // Unit `unit` in play on `side` in group `group` of army `army`.
  static void UnitInArmy(BattleDataBlock* block, int32_t unit, int32_t side, int32_t group, int32_t army) {
    block->units[unit].index = unit;
    block->units[unit].side = side;
    block->units[unit].group = group;
    block->groups[group].army = army;
  }
};

// The owner's side record's attack bonus level scales its hit: level 4
// reads 230 on the bonus table, x (1 + 0.0025 x 230); a side without a
// level, and any hit outside a battle, keep the damage.
TEST_F(BattleActorSideServicesTest, AHitReadsItsSidesBonusLevelFromTheSideRecord) {
  ActionTestActor* owner = Place(5, 2);
  ActionTestActor* target = Place(5, 3);
  ASSERT_TRUE(owner && target);
  ScopedBattleData battle;
  battle->sides[1].attackBonusLevel = 4;
  static const uint8_t kPlainRow[128] = {};
  const auto hit = [&] {
    DamageModifierRecord record;
    record.attackRecord = kPlainRow;
    record.owner = owner;
    record.target = target;
    record.damage = 100.0f;
    ApplyDamageModifiers(&record);
    return record.damage;
  };
  owner->status.side = 1;
  EXPECT_FLOAT_EQ(hit(), 100.0f) << "without the battle's set no side has a level";
  InstallBattleActorServices();
  EXPECT_FLOAT_EQ(hit(), 157.5f);
  battle->sides[1].attackBonusLevel = 25;
  EXPECT_FLOAT_EQ(hit(), 200.0f) << "a level above 20 reads 20 (400)";
  owner->status.side = 0;
  EXPECT_FLOAT_EQ(hit(), 100.0f) << "side 0 has no level";
  const ActorServices& services = GetActorServices();
  EXPECT_EQ(services.sideBonusLevel(2), 0);
  EXPECT_EQ(services.sideBonusLevel(-1), 0);
}

// The side's slowing effect sets both its speed factors to 0.7 while it
// runs and 1.0 once it ends; the actors' motion clocks run by the second.
// The battle clock is the mode frame counter in exact seconds.
TEST_F(BattleActorSideServicesTest, TheMotionClockRunsByTheSidesFactorAndTheModeFrames) {
  ScopedBattleData battle;
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  EXPECT_FLOAT_EQ(services.sideTimeFactor(1), 1.0f);
  battle->sides[1].effectEnds[1] = 500;
  StepSideTimers(battle.get(), 1, 100);
  EXPECT_FLOAT_EQ(services.sideTimeFactor(1), 0.7f);
  EXPECT_FLOAT_EQ(services.sideTimeFactor(0), 1.0f) << "the other side runs at its own";
  StepSideTimers(battle.get(), 1, 501);
  EXPECT_FLOAT_EQ(services.sideTimeFactor(1), 1.0f);
  battle->sides[0].secondSpeedFactor = 0.5f;
  battle->sides[0].speedFactor = 0.9f;
  EXPECT_FLOAT_EQ(services.sideTimeFactor(0), 0.5f) << "the march factor is not the clock's";
  EXPECT_FLOAT_EQ(services.sideTimeFactor(2), 1.0f);

  GameModeState* mode = GetGameModeState();
  const uint32_t frames = mode->frameCounter.exchange(1830);
  EXPECT_FLOAT_EQ(services.battleSeconds(), 30.5f);
  mode->frameCounter.store(1081);
  EXPECT_NEAR(services.battleSeconds(), 18.0167f, 1e-3f) << "between whole seconds the clock moves on";
  mode->frameCounter.store(frames);
}

// A unit walks at its side's speed factor, so the slowing effect slows the
// unit's own steps and not only its clock; its side code is the side's own
// word. An index without a unit keeps the full speed and answers code 3.
TEST_F(BattleActorSideServicesTest, AUnitOfASlowedSideWalksAtTheSlowedSpeed) {
  services_->playerMoveSpeed = [](int32_t) { return 100.0f; };
  ScopedBattleData battle;
  UnitInArmy(battle.get(), 0, 1, 0, 0);
  UnitInArmy(battle.get(), 1, 0, 1, 1);
  battle->sides[0].sideIndex = 0;
  battle->sides[1].sideIndex = 1;
  InstallBattleActorServices();
  CActModuleStatusUnitOfficer slowed;
  slowed.index = 0;
  slowed.SetFlags(0x1, 0);
  CActModuleStatusUnitOfficer other;
  other.index = 1;
  other.SetFlags(0x2, 0);
  EXPECT_FLOAT_EQ(slowed.GetMoveSpeed(), 10.0f);
  battle->sides[1].effectEnds[1] = 500;
  StepSideTimers(battle.get(), 1, 100);
  EXPECT_FLOAT_EQ(slowed.GetMoveSpeed(), 7.0f);
  EXPECT_FLOAT_EQ(other.GetMoveSpeed(), 10.0f) << "the other side walks at its own";
  StepSideTimers(battle.get(), 1, 501);
  EXPECT_FLOAT_EQ(slowed.GetMoveSpeed(), 10.0f);
  EXPECT_EQ(slowed.GetSideCode(), 1);
  EXPECT_EQ(other.GetSideCode(), 0);
  EXPECT_FLOAT_EQ(UnitStatusRecordOf(2).speedFactor, 1.0f);
  EXPECT_EQ(UnitStatusRecordOf(2).sideCode, 3);
}

// An officer's mount actor is 150 + its simulation record's mount byte and
// a hit's mark goes into that record's flag word, only while it is active;
// the crew of an army 100..139 waits while the army's slot is open below
// 100; a unit's affinity is its binding's colour class.
TEST_F(BattleActorSideServicesTest, OfficersMountsAndAffinitiesComeFromTheirUnitRecords) {
  ScopedBattleData battle;
  ASSERT_NE(AllocSimBlock(), nullptr);
  InitSimBlock();
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  GetUnitRuntimeRecord(7)->mount = 12;
  EXPECT_EQ(services.officerMountIndex(7), 162);
  GetUnitRuntimeRecord(7)->mount = kSimMounts;
  EXPECT_EQ(services.officerMountIndex(7), -1) << "mount byte 150: none";
  EXPECT_EQ(services.officerMountIndex(150), -1);
  EXPECT_EQ(services.officerMountIndex(-1), -1);
  GetUnitRuntimeRecord(7)->flags = kUnitRuntimeActive;
  GetUnitRuntimeRecord(8)->flags = 0;
  services.setUnitRecordMark(7);
  services.setUnitRecordMark(8);
  services.setUnitRecordMark(150);
  EXPECT_EQ(GetUnitRuntimeRecord(7)->flags, kUnitRuntimeActive | 0x80000u);
  EXPECT_EQ(GetUnitRuntimeRecord(8)->flags, 0u) << "an inactive record takes no mark";

  EXPECT_TRUE(services.armyCrewReady(7)) << "a unit in no group";
  ArmyAiRecord* crewed = GetArmyAiRecord(120);
  crewed->army = 120;
  GetGroupAiRecord(30)->army = crewed;
  GetUnitRuntimeRecord(7)->group = GetGroupAiRecord(30);
  EscortRecord& slot = GetBattleSimBlock()->escorts.records[20];
  EXPECT_TRUE(services.armyCrewReady(7)) << "the slot is not open";
  slot.kind = 1;
  slot.progress = 40;
  EXPECT_FALSE(services.armyCrewReady(7));
  EXPECT_FALSE(services.isUnitObjectClear(7)) << "an object of an open slot below 100 does not guard";
  slot.progress = 100;
  EXPECT_TRUE(services.armyCrewReady(7));
  EXPECT_TRUE(services.isUnitObjectClear(7));
  EXPECT_TRUE(services.isUnitObjectClear(150)) << "no unit record: no slot holds the object back";
  crewed->army = 99;
  slot.progress = 40;
  EXPECT_TRUE(services.armyCrewReady(7)) << "armies below 100 have no crew";
  FreeSimBlock();
  EXPECT_EQ(services.officerMountIndex(7), -1) << "no simulation, no mount";

  UnitInArmy(battle.get(), 4, 0, 10, 3);
  battle->units[4].colour = 2;
  EXPECT_EQ(services.unitAffinity(4), 2);
  battle->units[4].colour = kUnitNoColour;
  EXPECT_EQ(services.unitAffinity(4), -1);
  battle->units[5].colour = 1;
  EXPECT_EQ(services.unitAffinity(5), -1) << "a record that names no unit has no class";
  EXPECT_EQ(services.unitAffinity(150), -1);
}

// The loader reads an army's place, side, character and flag words; a
// unit actor's army is its group's army, read either way.
TEST_F(BattleActorSideServicesTest, TheLoaderReadsArmyRecordsAndAUnitActorsArmy) {
  ScopedBattleData battle;
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  BattleArmyRecord& army = battle->armies[9];
  army.index = 9;
  army.side = 1;
  army.masterRow = 2302;
  army.flags = 0x41;
  army.flagsB = 1u << 27;
  army.position[0] = 1500.0f;
  army.position[2] = -20.0f;
  army.position[3] = 1.0f;
  ActorLoaderArmyRecord record;
  ASSERT_TRUE(services.loaderArmyRecord(9, &record));
  EXPECT_EQ(record.side, 1);
  EXPECT_EQ(record.charaId, 2302);
  EXPECT_EQ(record.flagsA, 0x41u);
  EXPECT_EQ(record.flagsB, 1u << 27);
  EXPECT_FLOAT_EQ(record.position.x, 1500.0f);
  EXPECT_FLOAT_EQ(record.position.z, -20.0f);
  ActorLoaderArmyRecord untouched;
  untouched.side = 7;
  EXPECT_FALSE(services.loaderArmyRecord(10, &untouched)) << "an army slot in no use";
  EXPECT_FALSE(services.loaderArmyRecord(250, &untouched));
  EXPECT_EQ(untouched.side, 7);

  UnitInArmy(battle.get(), 6, 1, 20, 9);
  EXPECT_EQ(services.actorArmy(6, false), 9);
  EXPECT_EQ(services.actorArmy(6, true), 9);
  battle->units[6].group = kBattleNoGroup;
  EXPECT_EQ(services.actorArmy(6, false), -1) << "a unit in no group is in no army";
  battle->groups[21].army = kBattleNoArmy;
  UnitInArmy(battle.get(), 8, 1, 21, kBattleNoArmy);
  EXPECT_EQ(services.actorArmy(8, true), -1);
  EXPECT_EQ(services.actorArmy(150, false), -1);
}

// A taking-part player's mount row is its mount's animal number and its
// weapon slot is the one the player records keep; a player not taking
// part has neither.
TEST_F(BattleActorSideServicesTest, PlayersMountsAndWeaponSlotsAreThePlayerRecords) {
  ScopedBattleData battle;
  BattlePlayerBlock* players = OnlyPlayerZeroTakesPart();
  players->players[0].mountChoice = 12;
  players->players[1].mountChoice = 13;
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  EXPECT_EQ(services.officerPortraitIndex(0), 12);
  EXPECT_EQ(services.officerPortraitIndex(1), -1) << "player 1 takes no part";
  players->players[0].mountChoice = 45;
  EXPECT_EQ(services.officerPortraitIndex(0), -1) << "the realm officer's own mount is not a row";

  EXPECT_TRUE(services.setPlayerWeaponSlot(0, 1));
  ActorBattlePlayerRecord record;
  ASSERT_TRUE(services.battlePlayerRecord(0, &record));
  EXPECT_EQ(record.heldWeaponSlot, 1);
  EXPECT_FALSE(services.setPlayerWeaponSlot(0, 2));
  EXPECT_FALSE(services.setPlayerWeaponSlot(1, 0));
  EXPECT_EQ(players->players[0].heldWeaponSlot, 1);
  EXPECT_EQ(players->players[1].heldWeaponSlot, 0);

  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(services.setPlayerWeaponSlot(0, 0)) << "no battle, no player";
}

// The player sync's unit words are the taking-part player's flag word,
// at both offsets it reads; its mount call is the player records' own.
TEST_F(BattleActorSideServicesTest, PlayerSyncReadsThePlayersFlagWordAndCallsItsMount) {
  ScopedBattleData battle;
  ASSERT_NE(AllocSimBlock(), nullptr);
  InitSimBlock();
  BattlePlayerBlock* players = OnlyPlayerZeroTakesPart();
  players->players[0].flagWord = 0x6001;
  players->players[1].flagWord = 0x6001;
  const ActorServices& before = GetActorServices();
  EXPECT_EQ(before.playerUnitWord(0, 360), 0) << "without the battle's set";
  EXPECT_FALSE(before.summonPlayerMount(0, 0));

  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  const struct {
    int32_t player, offset;
    uint16_t word;
  } reads[] = {{0, 360, 0x6001}, {0, 362, 0x6001}, {0, 361, 0}, {0, 0, 0}, {1, 360, 0}, {2, 362, 0}, {-1, 360, 0}};
  for (const auto& c : reads) {
    EXPECT_EQ(services.playerUnitWord(c.player, c.offset), c.word) << c.player << " @" << c.offset;
  }
  services.clearPlayerUnitWordBits(0, 360, 0x4000);
  services.clearPlayerUnitWordBits(0, 362, 0x1);
  services.clearPlayerUnitWordBits(0, 364, 0x2000);
  services.clearPlayerUnitWordBits(1, 360, 0x2000);
  EXPECT_EQ(players->players[0].flagWord, 0x2000);
  EXPECT_EQ(players->players[1].flagWord, 0x6001) << "player 1 takes no part";

  players->players[0].unit = 10;
  players->players[0].mount = 4;
  MountRecord* mount = GetMountRecord(4);
  ASSERT_NE(mount, nullptr);
  InitMountRecord(4, mount);
  mount->flags = kMountMayTakeOwner | kMountSummonCleared;
  EXPECT_FALSE(services.summonPlayerMount(1, 0)) << "player 1 takes no part";
  EXPECT_TRUE(services.summonPlayerMount(0, 0));
  EXPECT_EQ(mount->ownerUnit, 10);
  EXPECT_NE(mount->flags & kMountRequestState2, 0u);
  players->players[0].flagWord = kPlayerMountLocked;
  EXPECT_FALSE(services.summonPlayerMount(0, 0)) << "the mount lock";

  ResetBattlePlayerRecords(players, false);
  ClearCurrentBattlePlayerBlock();
  EXPECT_EQ(services.playerUnitWord(0, 360), 0) << "no battle, no player";
  EXPECT_FALSE(services.summonPlayerMount(0, 0));
}

// The player actors work the gauges of the taking-part player's own
// record; the awakening additions are the simulation's.
TEST_F(BattleActorSideServicesTest, PlayersGaugesAreTheirRecordsAndTheSimulationAddsAwakening) {
  ScopedBattleData battle;
  BattlePlayerBlock* players = OnlyPlayerZeroTakesPart();
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  EXPECT_EQ(services.playerGauges(0), &players->players[0].gauges);
  EXPECT_EQ(services.playerGauges(1), nullptr) << "player 1 takes no part";
  EXPECT_EQ(services.playerGauges(2), nullptr);
  PlayerGaugeRecord* gauges = services.playerGauges(0);
  gauges->awakeMaximum = 1000;
  services.addAwakePoints(gauges, -1.0f, false);
  EXPECT_EQ(gauges->awakePoints, 0);
  services.addAwakePoints(gauges, 3.0f, true);
  EXPECT_EQ(gauges->awakePoints, 300);
  gauges->comboCount = 5;
  ResetBattlePlayerRecords(players, false);
  EXPECT_EQ(players->players[0].gauges.comboCount, 0) << "a reset record starts with empty gauges";
  ClearCurrentBattlePlayerBlock();
}

// A unit's class is recomputed against a player's weapon class through
// the battle data's formation cycle.
TEST_F(BattleActorSideServicesTest, AUnitsAffinityUpdateCyclesItsFormation) {
  ScopedBattleData battle;
  InstallBattleActorServices();
  UnitInArmy(battle.get(), 4, 1, 10, 3);
  battle->units[4].formation = 255;
  GetActorServices().updateUnitAffinity(4, 0);
  EXPECT_LE(battle->units[4].formation, 2);
  EXPECT_EQ(battle->armies[3].formation, battle->units[4].formation);
}

// A player's weapon record is the one its held weapon slot names; an empty
// slot, a slot past the two and a player not taking part give none.
TEST_F(BattleActorSideServicesTest, APlayersWeaponRecordIsTheOneItsHeldSlotNames) {
  ScopedBattleData battle;
  BattlePlayerBlock* players = OnlyPlayerZeroTakesPart();
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  players->players[0].weaponIds[0] = 5;
  players->players[0].weaponIds[1] = 9;
  ASSERT_TRUE(AllocateWeaponTable());
  WeaponTable* table = GetWeaponTable();
  struct Case {
    const char* name;
    int32_t player;
    uint8_t heldSlot;
    int32_t secondWeapon;
    const WeaponRecord* record;
  } const cases[] = {
      {"the first slot", 0, 0, 9, GetWeaponRecord(table, 5)},
      {"the second slot", 0, 1, 9, GetWeaponRecord(table, 9)},
      {"an empty slot", 0, 1, -1, nullptr},
      {"a slot past the two", 0, 2, 9, nullptr},
      {"a player not taking part", 1, 0, 9, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    players->players[0].heldWeaponSlot = c.heldSlot;
    players->players[0].weaponIds[1] = c.secondWeapon;
    EXPECT_EQ(services.playerWeaponRecord(c.player), c.record);
  }
  ReleaseWeaponTable();
  ResetBattlePlayerRecords(players, false);
}

// The actors' moves between two areas pass only at the battle grid's
// crossings: area 1 (x 8..10) and area 2 (x 11..12) on row 5, linked, with
// the crossing (10, 5) | (11, 5). The shots' search also takes the cell
// beside a crossing.
TEST_F(BattleActorSideServicesTest, MovesBetweenAreasPassAtTheGridsCrossings) {
  ScopedBattleData battle;
  BattleRouteMap map(battle.get());
  for (int32_t x = 8; x <= 12; ++x) map.Cell(x, 5, x <= 10 ? 1 : 2, x <= 10 ? 1 : 2);
  map.Node(1, 9, 5).Node(2, 12, 5).Link(1, 2);
  for (int32_t x : {10, 11}) {
    BattleGridCell& cell = battle->grid[5 * kBattleGridSide + x];
    cell.baseBytes[0] = cell.baseBytes[1] = 1;
  }
  EXPECT_TRUE(GetActorServices().gridCrossingAllowed(9, 5, 1, 2, false, false)) << "without the battle's set";
  InstallBattleActorServices();
  const ActorServices& services = GetActorServices();
  EXPECT_TRUE(services.gridCrossingAllowed(10, 5, 1, 2, false, false));
  EXPECT_FALSE(services.gridCrossingAllowed(9, 5, 1, 2, false, false));
  EXPECT_TRUE(services.gridCrossingAllowed(9, 5, 1, 2, true, true)) << "the crossing beside";
  EXPECT_FALSE(services.gridCrossingAllowed(8, 5, 1, 2, true, true));
  EXPECT_TRUE(services.gridCrossingAllowed(8, 5, 1, 1, false, false)) << "within one area";
  EXPECT_FALSE(services.gridCrossingAllowed(10, 5, 1, kBattleNoRouteNode, true, true)) << "off the routes";
}

}  // namespace
