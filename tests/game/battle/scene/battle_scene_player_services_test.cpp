// What the battle scene's installation hands the simulation and the stage
// gimmicks of the battle's player records, weapons, item drops, views and
// stage layout: the player's link (read by the units, set by a struck
// battle object), the attackers pressing a player, the affinity of the
// weapon a player holds, the items a gimmick drops, the players' view
// positions and the layout's map of cells where nothing may be placed;
// and what a restored battle and its save ask of the actor manager (its
// snapshot restore, the players' kept positions).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "game/actor/core/actor_event_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/actor/core/actor_timed_effects.h"
#include "game/actor/core/spawn_request.h"
#include "game/app/mode_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/escort_behaviours.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_install.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_layout.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_battle_scene.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"

namespace {

class BattleScenePlayerServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->playerCount = 1;
    players_->players[0].state = 1;
  }
  void TearDown() override {
    ResetBattlePlayerRecords(players_, false);
    ClearCurrentBattlePlayerBlock();
  }

  // The fake actor kinds with object types 0..82 in `actors`, then a set-up
  // actor manager; null when it cannot be made.
  static ActorManager* UseActorManager(ActorServices* actors) {
    UseFakeActorKinds(actors);
    actors->objectTypeWords = [](int32_t type, int16_t out[10]) {
      for (int32_t i = 0; i < 10; ++i) out[i] = 0;
      return type >= 0 && type <= 82;
    };
    ActorManager* manager = CreateActorManager();
    return manager != nullptr && SetUpActorManager(manager) ? manager : nullptr;
  }

  ScopedProgramHeap heap_{40u << 20};
  ScopedBattleScene scene_;
  BattlePlayerBlock* players_ = nullptr;
};

// The unit a player took hold of is the player's linked unit for the
// units' kind choice; a battle object the player strikes (the gimmicks'
// report) becomes the link and lets the unit go.
TEST_F(BattleScenePlayerServicesTest, APlayersLinkReachesTheUnitsAndAStruckObjectReplacesIt) {
  const BattleSimServices& simulation = GetBattleSimServices();
  players_->players[0].linkUnit = 42;
  players_->players[1].linkUnit = 17;  // player 1 takes no part
  EXPECT_EQ(simulation.playerLinkedUnit(0), 42);
  EXPECT_EQ(simulation.playerLinkedUnit(1), kBattleNoUnit);
  EXPECT_EQ(simulation.playerLinkedUnit(2), kBattleNoUnit);
  players_->players[0].linkUnit = 900;  // a damaged link names no unit
  EXPECT_EQ(simulation.playerLinkedUnit(0), kBattleNoUnit);
  players_->players[0].linkUnit = 42;

  GetGimmickServices().setPlayerLinkValue(0, 9);
  EXPECT_EQ(players_->players[0].linkNext, 9);
  EXPECT_EQ(players_->players[0].linkUnit, kBattleNoUnit);
  EXPECT_EQ(simulation.playerLinkedUnit(0), kBattleNoUnit);
  GetGimmickServices().setPlayerLinkValue(5, 3);  // no such player
  EXPECT_EQ(players_->players[1].linkNext, -1);

  ClearCurrentBattlePlayerBlock();
  GetGimmickServices().setPlayerLinkValue(0, 11);  // outside a battle: nothing
  EXPECT_EQ(simulation.playerLinkedUnit(0), kBattleNoUnit);
  EXPECT_EQ(UseStaticPlayerBlock()->players[0].linkNext, 9);
}

// The attackers pressing a player are counted on its record within
// 0..150, however far a change would take them.
TEST_F(BattleScenePlayerServicesTest, APlayersAttackersStayWithinTheUnitCount) {
  const BattleSimServices& simulation = GetBattleSimServices();
  struct Step {
    int32_t delta;
    int32_t want;
  };
  const Step steps[] = {{3, 3},
                        {4, 7},
                        {-10, 0},
                        {200, kBattleUnits},
                        {-1, kBattleUnits - 1},
                        {std::numeric_limits<int32_t>::min(), 0},
                        {std::numeric_limits<int32_t>::max(), kBattleUnits}};
  for (const Step& step : steps) {
    simulation.addPlayerAttackers(0, step.delta);
    EXPECT_EQ(simulation.playerAttackerCount(0), step.want) << step.delta;
    EXPECT_EQ(players_->players[0].attackerCount, step.want) << step.delta;
  }
  // A player taking no part counts nothing; once it takes part its count
  // is its own.
  simulation.addPlayerAttackers(1, 5);
  EXPECT_EQ(players_->players[1].attackerCount, 0);
  EXPECT_EQ(simulation.playerAttackerCount(1), 0);
  players_->playerCount = 2;
  simulation.addPlayerAttackers(1, 5);
  EXPECT_EQ(simulation.playerAttackerCount(1), 5);
  EXPECT_EQ(simulation.playerAttackerCount(0), kBattleUnits);
  simulation.addPlayerAttackers(-1, 5);
  EXPECT_EQ(simulation.playerAttackerCount(-1), 0);
  // A new battle's records start with nobody pressing.
  ResetBattlePlayerRecords(players_, false);
  EXPECT_EQ(players_->players[0].attackerCount, 0);
}

// The affinity class of a player's weapon is the one of the weapon row in
// the equipment slot the player holds: bit 0 gives 0, else bit 1 gives
// 1, else bit 2 gives 2, else 0.
TEST_F(BattleScenePlayerServicesTest, APlayersWeaponAffinityIsTheHeldWeaponsRow) {
  const BattleSimServices& simulation = GetBattleSimServices();
  BattlePlayerRecord& player = players_->players[0];
  player.hasEquipment = 1;
  player.weaponIds[0] = 200;
  player.weaponIds[1] = 100;
  player.heldWeaponSlot = 1;
  EXPECT_EQ(simulation.playerWeaponAffinity(0), 0) << "no weapon table";
  ASSERT_TRUE(AllocateWeaponTable());
  GetWeaponRecord(GetWeaponTable(), 200)->flags = 0x4;
  struct Case {
    uint8_t flags;
    int32_t want;
  };
  const Case cases[] = {{0x0, 0}, {0x1, 0}, {0x2, 1}, {0x4, 2}, {0x6, 1}, {0x5, 0}, {0xF8, 0}};
  for (const Case& c : cases) {
    GetWeaponRecord(GetWeaponTable(), 100)->flags = c.flags;
    EXPECT_EQ(simulation.playerWeaponAffinity(0), c.want) << int{c.flags};
  }
  player.heldWeaponSlot = 0;
  EXPECT_EQ(simulation.playerWeaponAffinity(0), 2);
  player.heldWeaponSlot = 2;  // a damaged slot holds nothing
  EXPECT_EQ(simulation.playerWeaponAffinity(0), 0);
  player.heldWeaponSlot = 0;
  for (const int32_t weapon : {-1, kWeaponCount}) {
    player.weaponIds[0] = weapon;
    EXPECT_EQ(simulation.playerWeaponAffinity(0), 0) << weapon;
  }
  player.weaponIds[0] = 200;
  player.hasEquipment = 0;
  EXPECT_EQ(simulation.playerWeaponAffinity(0), 0) << "no equipment";
  player.hasEquipment = 1;
  EXPECT_EQ(simulation.playerWeaponAffinity(1), 0) << "player 1 takes no part";
  ReleaseWeaponTable();
}

// An item a gimmick drops is an item pick-up at the point for any player,
// queued with the actors for the next frame; a table item (53..82) drops
// only with its row defined, a number past the items or no point drops
// nothing.
TEST_F(BattleScenePlayerServicesTest, AGimmicksItemDropIsAPickUpForAnyPlayer) {
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  ActorManager* manager = UseActorManager(&*actors);
  ASSERT_NE(manager, nullptr);
  const GimmickServices& gimmicks = GetGimmickServices();
  const hxgl::S_VECTOR4 at{10.0f, 20.0f, 30.0f, 1.0f};
  gimmicks.dropBattleItem(5, &at);
  ASSERT_EQ(manager->objectSpawnCount, 1);
  const ObjectSpawnRequest& request = manager->objectSpawnQueue[0];
  EXPECT_EQ(request.itemValue, 5);
  EXPECT_EQ(request.base.position[0], 10.0f);
  EXPECT_EQ(request.base.position[2], 30.0f);
  EXPECT_EQ(request.itemValueB, -1) << "any player";

  gimmicks.dropBattleItem(60, &at);  // no item table: the row is not defined
  gimmicks.dropBattleItem(83, &at);
  gimmicks.dropBattleItem(-1, &at);
  gimmicks.dropBattleItem(5, nullptr);
  EXPECT_EQ(manager->objectSpawnCount, 1);
  ASSERT_TRUE(AllocateItemTable());
  ItemRecord* row = GetItemRecord(GetItemTable(), 60);
  ASSERT_NE(row, nullptr);
  row->index = 60;
  row->effectKind = 3;
  gimmicks.dropBattleItem(60, &at);
  ASSERT_EQ(manager->objectSpawnCount, 2);
  EXPECT_EQ(manager->objectSpawnQueue[1].itemValue, 60);
  ReleaseItemTable();
  DestroyActorSystem();
  ResetActorSystem();
}

// A restored battle's actors come back from the snapshot's actor part: its
// timed area effect and its stage object reach the actor manager; a
// snapshot never taken restores nothing. A player's kept position is the
// player's marker slot, once the player's actor has stored one.
TEST_F(BattleScenePlayerServicesTest, TheActorManagerRestoresTheSnapshotAndKeepsThePlayersMarkers) {
  const BattleSceneServices& scene = GetBattleSceneServices();
  ASSERT_NE(scene.restoreActorManager, nullptr);
  ASSERT_NE(scene.playerKeepPosition, nullptr);
  float kept[3] = {-1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(scene.playerKeepPosition(0, kept)) << "no manager";
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  ActorManager* manager = UseActorManager(&*actors);
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(AllocateBattleSnapshotBlock());
  BattleSnapshotBlock* snapshot = GetBattleSnapshotBlock();
  InitActorSnapshotPart(snapshot->actor, kBattleSnapshotActorBytes);
  const hxgl::S_VECTOR4 from{100.0f, 0.0f, 200.0f, 1.0f};
  const hxgl::S_VECTOR4 to{400.0f, 0.0f, 600.0f, 1.0f};
  ASSERT_TRUE(StartTimedAreaEffect(&manager->timedEffects, &from, &to, 90.0f, 4, 3));
  SaveTimedEffects(snapshot);
  ResetTimedEffects(&manager->timedEffects);
  ActorSnapshotPart part;
  std::memcpy(&part, snapshot->actor, sizeof part);
  part.stageObjects[0] = {5u | 0x80000000u, 10.0f, 20.0f, 30.0f, 0.0f};
  std::memcpy(snapshot->actor, &part, sizeof part);

  scene.restoreActorManager();
  EXPECT_EQ(manager->timedEffects.areas[0].type, -1) << "a snapshot never taken";
  EXPECT_EQ(manager->objectSpawnCount, 0);
  snapshot->valid = 1;
  scene.restoreActorManager();
  EXPECT_EQ(manager->timedEffects.areas[0].type, 4);
  EXPECT_EQ(manager->timedEffects.areas[0].remaining, 90.0f);
  ASSERT_EQ(manager->objectSpawnCount, 1);
  EXPECT_EQ(manager->objectSpawnQueue[0].base.position[2], 30.0f);

  struct Case {
    int32_t player;
    bool kept;
  };
  PlayerMarkerRecord marker;
  marker.position[0] = 7.0f;
  marker.position[1] = 8.0f;
  marker.position[2] = 9.0f;
  StorePlayerMarker(&manager->events, 0, marker);
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}}) {
    float out[3] = {-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(scene.playerKeepPosition(c.player, out), c.kept) << c.player;
    EXPECT_EQ(out[2], c.kept ? 9.0f : -1.0f) << c.player;
  }
  ReleaseBattleSnapshotBlock();
  DestroyActorSystem();
  ResetActorSystem();
}

// A player view's position is the render manager's camera eye of that
// slot.
TEST_F(BattleScenePlayerServicesTest, TheViewPositionsAreTheCameraSlotsEyes) {
  const BattleSimServices& simulation = GetBattleSimServices();
  if (GetRenderMgr() != nullptr) DestroyRenderMgr();
  hxgl::S_VECTOR4 at{-1.0f, -1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(simulation.viewPosition(0, &at)) << "no render manager";
  EXPECT_EQ(at.x, -1.0f);
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  manager->cameraSlots[0].params.eye = {1.0f, 2.0f, 3.0f, 1.0f};
  manager->cameraSlots[1].params.eye = {4.0f, 5.0f, 6.0f, 1.0f};
  ASSERT_TRUE(simulation.viewPosition(0, &at));
  EXPECT_EQ(at.z, 3.0f);
  ASSERT_TRUE(simulation.viewPosition(1, &at));
  EXPECT_EQ(at.x, 4.0f);
  EXPECT_EQ(at.z, 6.0f);
  // No third view: the point is left as it was.
  for (const int32_t view : {-1, 2}) {
    EXPECT_FALSE(simulation.viewPosition(view, &at)) << view;
    EXPECT_EQ(at.z, 6.0f) << view;
  }
  EXPECT_FALSE(simulation.viewPosition(0, nullptr));
  DestroyRenderMgr();
}

// A coarse cell (x, z) is blocked when bit z * 512 + x of the active
// layout's placement map is set; a cell past the map reads its last bit.
TEST_F(BattleScenePlayerServicesTest, BlockedCellsAreTheLayoutsPlacementMap) {
  const BattleSimServices& simulation = GetBattleSimServices();
  EXPECT_FALSE(simulation.isStageCellBlocked(3, 7)) << "no stage";
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(4, 4));
  uint8_t* map = stage.layout.bitMaps + kStageBitMap0Offset;
  const auto set = [map](uint32_t bit) { map[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8)); };
  set(7 * kStageBitMap0Side + 3);
  EXPECT_TRUE(simulation.isStageCellBlocked(3, 7));
  EXPECT_FALSE(simulation.isStageCellBlocked(7, 3)) << "x runs along a row";
  EXPECT_FALSE(simulation.isStageCellBlocked(4, 7));
  EXPECT_FALSE(simulation.isStageCellBlocked(600, 600)) << "the last bit is clear";
  set(kStageBitMap0Side * kStageBitMap0Side - 1);
  EXPECT_TRUE(simulation.isStageCellBlocked(600, 600));
  EXPECT_TRUE(simulation.isStageCellBlocked(0, 512));
  EXPECT_FALSE(simulation.isStageCellBlocked(-5, 0)) << "before the map: its first bit";
}

}  // namespace

// A stratagem's warp takes the army of a player taking part to the point,
// keeping its heading, with its groups' targets; a player not taking part,
// a player without an army, an army out of play and a point outside the
// battle move nothing.
TEST_F(BattleScenePlayerServicesTest, AStratagemsWarpMovesThePlayersArmyToThePoint) {
  BattleDataBlock* block = AllocBattleData();
  ASSERT_NE(block, nullptr);
  constexpr int32_t kArmy = 7;
  constexpr int32_t kGroup = 30;
  struct Case {
    const char* what;
    int32_t player;
    int32_t army;  // player 0's army
    uint32_t armyFlags;
    float x;
    bool moves;
  } const cases[] = {
      {"taking part", 0, kArmy, 0u, 20000.0f, true},
      {"player 1 takes no part", 1, kArmy, 0u, 20000.0f, false},
      {"no army", 0, kBattleNoArmy, 0u, 20000.0f, false},
      {"army out of play", 0, kArmy, 0x1u, 20000.0f, false},
      {"outside the battle", 0, kArmy, 0u, -5.0f, false},
  };
  const StratagemServices& services = GetStratagemServices();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleArmyRecord& army = block->armies[kArmy];
    army.side = 0;
    army.flags = c.armyFlags;
    army.position[0] = army.position[2] = 1000.0f;
    army.angle = 0.75f;
    army.groupList[0] = kGroup;
    army.groupCount = 1;
    // Its soldiers are no units yet: the group's target moves and no actor
    // is placed.
    BattleGroupRecord& group = block->groups[kGroup];
    group.army = kArmy;
    group.flags = 0;
    group.occupiedMask = 1u;
    group.boundMask = 0u;
    group.position[0] = group.position[2] = 1000.0f;
    players_->players[0].army = c.army;
    players_->players[1].army = kArmy;

    const float point[4] = {c.x, 0.0f, 30000.0f, 1.0f};
    services.warpPlayerArmy(c.player, point);
    const float wantX = c.moves ? c.x : 1000.0f;
    const float wantZ = c.moves ? 30000.0f : 1000.0f;
    EXPECT_EQ(army.position[0], wantX);
    EXPECT_EQ(army.position[2], wantZ);
    EXPECT_EQ(army.angle, 0.75f);
    EXPECT_EQ(group.position[0], wantX);
    EXPECT_EQ(group.position[2], wantZ);
  }
  services.warpPlayerArmy(0, nullptr);  // no point: nothing, no crash
  ReleaseBattleDataBlock(false);
}
