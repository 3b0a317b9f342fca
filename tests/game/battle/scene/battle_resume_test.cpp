// Resuming a saved battle: a filled battle saved into a battle snapshot,
// the resume record taken from it, and the restore into a freshly
// prepared block with its companions and event system; damaged snapshots
// leave no record and no restore touches the battle.

#include "game/battle/scene/battle_resume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory/alloc_tag.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_begin_step.h"
#include "game/battle/scene/battle_object_hookup.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/unit_binding.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/render/manager/render_mgr.h"
#include "tests/support/battle_companion_fixture.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/battle_save_fill.h"

namespace {

std::vector<int32_t>* g_registered = nullptr;

class BattleResumeTest : public BattleCompanionFixture {
 protected:
  void SetUp() override {
    BattleCompanionFixture::SetUp();
    FillBattleForSave(battle_.get());
    FillPlayersForSave(players_);
    reinforcements_ = AllocReinforcementTable();
    emplacements_ = AllocEmplacementTable();
    markers_ = AllocVisionMarkerPool();
    events_ = AllocBattleEventSystem();
    ASSERT_NE(events_, nullptr);
    ResetBattleEventSystem(events_);
    FillCompanionsForSave(reinforcements_, emplacements_, markers_);
    snapshot_ = std::make_unique<BattleSnapshotBlock>();
    std::memset(static_cast<void*>(snapshot_.get()), 0, sizeof(BattleSnapshotBlock));
    g_registered = &registered_;
    services_.registerEmplacementObject = [](int32_t e) { g_registered->push_back(e); };
    InstallBattleSceneServices(&services_);
  }
  void TearDown() override {
    InstallBattleSceneServices(nullptr);
    g_registered = nullptr;
    FreeBattleResumeRecord();
    ReleaseBattleEventSystem();
    ReleaseReinforcementTable();
    ReleaseEmplacementTable();
    ReleaseMarkerPool();
    BattleCompanionFixture::TearDown();
  }

  // A block as the preparation of the resumed battle leaves it: made
  // afresh, the sides set up, the zones' node lists cut.
  void PrepareFresh(BattleDataBlock* block) {
    ConstructBattleData(block);
    for (int32_t s = 0; s < kBattleDataSides; ++s) SetupBattleSideRecord(&block->sides[s], s);
    for (int32_t z = 0; z < kBattleRouteZones; ++z) {
      block->routeZones[z].list = zoneLists_[z];
      block->routeZones[z].capacity = 4;
    }
    const uint8_t lists[kBattleRouteZones][4] = {{50, 50, 50, 50}, {30}, {50}, {40, 41, 42}, {50}};
    std::memcpy(zoneLists_, lists, sizeof zoneLists_);
    ResetFreeGroupRing(block);
  }

  ReinforcementTable* reinforcements_ = nullptr;
  EmplacementTable* emplacements_ = nullptr;
  VisionMarkerPool* markers_ = nullptr;
  BattleEventSystem* events_ = nullptr;
  std::unique_ptr<BattleSnapshotBlock> snapshot_;
  BattleSceneServices services_;
  std::vector<int32_t> registered_;
  uint8_t zoneLists_[kBattleRouteZones][4] = {};
};

TEST_F(BattleResumeTest, SavedBattleComesBackInAFreshPreparation) {
  const std::vector<uint8_t> main = RuntimeEventBytes(100);
  const std::vector<uint8_t> queueC = RuntimeEventBytes(6100);
  ASSERT_TRUE(PostBattleEvent(events_, main.data(), uint32_t(main.size())));
  ASSERT_TRUE(PostBattleEvent(events_, queueC.data(), uint32_t(queueC.size())));
  events_->clock.timers[2] = 77;
  events_->clock.variables[3] = 5;
  // The main queue's event is the one running.
  const ActiveEventLists& mainQueue = events_->queues[kEventQueueMain].lists;
  StartEventRunner(events_, &events_->running, mainQueue.activeList[FirstEventNode(mainQueue)], 0, 0);
  // An army off the sides names no officer in its master row.
  battle_->armies[6].side = kBattleNoSide;
  battle_->armies[6].masterRow = 106;
  battle_->armies[6].officer = 206;
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  // A saved free ring that names an emplacement in use (entry 0) is not
  // believed: the restore makes the ring of the entries not in use.
  ASSERT_NE(emplacements_->entries[0].type, kEmplacementUnused);
  snapshot_->battleSecond[kSimulationPartBytes + kCompanionEmplacements + kEmplacementEntries * kEmplacementEntryWords * 4 +
                          kEmplacementEntries] = 0;
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));

  ScopedBattleData fresh;
  PrepareFresh(fresh.get());
  // A group the save left unused, dirtied by the preparation.
  fresh->groups[12].army = 3;
  fresh->groups[12].strength = 99;
  fresh->groups[12].node = 4;
  InitReinforcementTable(reinforcements_);
  InitEmplacementTable(emplacements_);
  InitVisionMarkerPool(markers_);
  ResetBattleEventSystem(events_);
  BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  ResetBattleTaskSchedule(schedule);
  ASSERT_TRUE(AllocateCharacterTable());

  RestoreBattleFromResumeRecord(fresh.get());
  const int16_t person103 = GetCharacterRecord(GetCharacterTable(), 103)->person;
  const int16_t person106 = GetCharacterRecord(GetCharacterTable(), 106)->person;
  ReleaseCharacterTable();
  // Each army on a side names its officer in its master row.
  EXPECT_EQ(person103, 203);
  EXPECT_NE(person106, 206);

  EXPECT_EQ(fresh->armies[3].officer, 203);
  EXPECT_EQ(fresh->groups[7].army, 3);
  EXPECT_EQ(fresh->bases[4].guardArmy, 146);
  // The sides' base lists follow the saved holders: side 0 the even bases,
  // its main bases (kind 1: 6 and 16) first; side 1 the odd ones.
  const BattleSideBaseList& zero = fresh->requestSetup.sideBases[0];
  const BattleSideBaseList& one = fresh->requestSetup.sideBases[1];
  ASSERT_EQ(zero.count, kBattleBases / 2);
  ASSERT_EQ(one.count, kBattleBases / 2);
  EXPECT_EQ(zero.entries[0], 16);
  EXPECT_EQ(zero.entries[1], 6);
  EXPECT_EQ(one.entries[0], 11);
  for (int32_t i = 0; i < one.count; ++i) EXPECT_EQ(one.entries[i] % 2, 1) << i;
  EXPECT_EQ(fresh->pendingMusicTrack, 321);
  EXPECT_EQ(fresh->messageLog.entries[0].row, 40);
  // The cells whose link mask the battle edited have their edited masks
  // again over the layout's.
  EXPECT_EQ(fresh->grid[4 * kBattleGridSide + 3].baseBytes[1], 0x05);
  EXPECT_EQ(fresh->grid[9 * kBattleGridSide + 3].baseBytes[1], 0x10);
  // The unused group is back in its construction values, on the free
  // ring with every other unused group, in index order.
  EXPECT_EQ(fresh->groups[12].army, kBattleNoArmy);
  EXPECT_EQ(fresh->groups[12].strength, 0);
  EXPECT_EQ(fresh->groups[12].node, kBattleNoRouteNode);
  EXPECT_FLOAT_EQ(fresh->groups[12].position[3], 1.0f);
  EXPECT_EQ(fresh->freeGroups.count, kBattleGroups - kFilledGroups);
  EXPECT_EQ(fresh->freeGroups.Pop(), kFilledGroups);
  // The free units are those the save left without a group.
  EXPECT_EQ(CountFreeUnits(&fresh->unitQueues), kBattleUnits - 5);
  EXPECT_EQ(PopUnitRing(&fresh->unitQueues), 5);
  // Bases 0, 4, 8, 12 and 16 have garrisons: their two garrison armies'
  // tasks come back.
  ASSERT_EQ(schedule->count, 10);
  EXPECT_EQ(schedule->entries[0].function, &ArmyTask);
  EXPECT_EQ(schedule->entries[0].value, 142u);
  EXPECT_EQ(schedule->entries[1].value, 162u);
  EXPECT_EQ(schedule->entries[2].value, 146u);
  // Zone 1 (side 0, level 1) reaches node 30; zone 3 (both sides, level
  // 0) nodes 40 and 42 but not the unwalkable 41; inactive zones nothing.
  EXPECT_EQ(fresh->routeNodes[30].attrition[0], 1);
  EXPECT_EQ(fresh->routeNodes[30].attrition[1], 31 % 4);
  EXPECT_EQ(fresh->routeNodes[40].attrition[0], 0);
  EXPECT_EQ(fresh->routeNodes[42].attrition[1], 0);
  EXPECT_EQ(fresh->routeNodes[41].attrition[0], 41 % 4);
  EXPECT_EQ(fresh->routeNodes[50].attrition[0], 50 % 4);
  EXPECT_EQ(fresh->routeNodes[50].attrition[1], 51 % 4);
  // The companions, with the emplacements' stage objects registered and
  // the free ring made of exactly the entries not in use.
  EXPECT_EQ(reinforcements_->entries[0].army, 245);
  EXPECT_EQ(markers_->markers[0].duration, 120);
  ASSERT_EQ(registered_.size(), 2u);
  EXPECT_EQ(emplacements_->entries[registered_[0]].type, 2);
  EXPECT_EQ(emplacements_->freeCount, kEmplacementEntries - 2);
  for (int32_t i = 0; i < emplacements_->freeCount; ++i) {
    EXPECT_EQ(emplacements_->entries[emplacements_->freeRing[i]].type, kEmplacementUnused);
  }
  // The event system: the main queue and queue C hold their events, the
  // clock runs on.
  ASSERT_EQ(events_->queues[kEventQueueMain].lists.count, 1);
  EXPECT_EQ(ReadEventHeader(events_->queues[kEventQueueMain].lists.activeList[FirstEventNode(
                                events_->queues[kEventQueueMain].lists)])
                .eventId,
            100);
  ASSERT_EQ(events_->queues[kEventQueueC].lists.count, 1);
  ASSERT_NE(events_->running.event, nullptr);
  EXPECT_EQ(ReadEventHeader(events_->running.event).eventId, 100);
  EXPECT_EQ(events_->running.selector, 0);
  EXPECT_EQ(events_->clock.timers[2], 77u);
  EXPECT_EQ(events_->clock.variables[3], 5);
  // What later steps read.
  SavedUnitEntry unit;
  ASSERT_TRUE(GetResumeUnitEntry(3, &unit));
  EXPECT_EQ(unit.modelRow, 103);
  BattlePlayerRecord player;
  ASSERT_TRUE(GetResumePlayerRecord(1, &player));
  EXPECT_EQ(player.killCount, 13);
  uint32_t image[kGameModeSavedWords];
  ASSERT_TRUE(GetResumeGameModeImage(image));
  EXPECT_EQ(image[14], kFilledFrameCounter);
  EXPECT_FALSE(GetResumeUnitEntry(150, &unit));
}

// The saved units come back one by one over records the preparation made
// anew: their saved values within their limits, the marks they had kept,
// a player's own unit given back to its player; a unit saved without a
// group restores nothing.
// The preparation queued only the request's unit limit; the restore frees
// the saved battle's idle units within that limit and no unit past it, so
// a battle of 50 units stays one of 50 (and its two-player budget half of
// 50) when resumed.
TEST_F(BattleResumeTest, TheRestoredUnitQueueKeepsTheUnitLimit) {
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  ScopedBattleData fresh;
  PrepareFresh(fresh.get());
  QueueUnitIndices(&fresh->unitQueues, kBattleUnitLimitLow);
  ResetBattleEventSystem(events_);
  ASSERT_TRUE(AllocateCharacterTable());
  RestoreBattleFromResumeRecord(fresh.get());
  ReleaseCharacterTable();
  // Units 0..4 were in groups when saved.
  const BattleUnitIndexQueues::Ring& ring = fresh->unitQueues.rings[kUnitQueueRing];
  EXPECT_EQ(ring.capacity, kBattleUnitLimitLow);
  ASSERT_EQ(CountFreeUnits(&fresh->unitQueues), kBattleUnitLimitLow - 5);
  for (int32_t unit = 5; unit < kBattleUnitLimitLow; ++unit) ASSERT_EQ(PopUnitRing(&fresh->unitQueues), unit);
  EXPECT_EQ(PopUnitRing(&fresh->unitQueues), kBattleNoUnit);
  // A unit past the limit (one a save of a larger battle brought back) is
  // not queued when it is let go.
  EXPECT_FALSE(ReleaseUnit(fresh.get(), kBattleUnitLimitLow));
  EXPECT_EQ(PopUnitRing(&fresh->unitQueues), kBattleNoUnit);
  EXPECT_TRUE(ReleaseUnit(fresh.get(), 7));
  EXPECT_EQ(PopUnitRing(&fresh->unitQueues), 7);
}

TEST_F(BattleResumeTest, SavedUnitsComeBackWithinTheirLimitsAndThePlayersTakeTheirOwn) {
  battle_->units[1].masterRow = 2309;  // player 1's own unit
  battle_->units[1].strength = 0.5f;
  battle_->units[2].strength = 150.0f;
  battle_->units[3].maximumStrength = 0.25f;
  battle_->units[3].strength = 5.0f;
  battle_->units[4].itemSlots[1] = 90;
  battle_->units[4].colour = kUnitNoColour;
  battle_->units[4].flags = kUnitFlagLeader;
  battle_->units[2].floats[0] = 12.5f;
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  for (int32_t u = 0; u < kBattleUnits; ++u) SetupBattleUnitRecord(&battle_->units[u], u);
  battle_->units[4].flags = kUnitFlagHorseArmy;
  players_->players[1].unit = kBattleNoUnit;
  players_->players[1].actor = -1;

  for (int32_t u = 0; u < kBattleUnits; ++u) RestoreSavedUnit(u);

  struct UnitCase {
    int32_t unit;
    int32_t row;
    float strength, maximum;
    int32_t items[2];
    uint8_t colour, flags;
  };
  const UnitCase cases[] = {
      {0, 100, 80.0f, 100.0f, {20, -1}, 0, kUnitFlagPlayer},
      {1, 2309, 0.0f, 100.0f, {21, -1}, 1, 0},  // under one point: down
      {2, 102, 100.0f, 100.0f, {22, -1}, 2, 0},  // kept within its maximum
      {3, 103, 1.0f, 1.0f, {23, -1}, 0, 0},      // a maximum of at least one
      {4, 104, 84.0f, 100.0f, {24, -1}, kUnitNoColour, kUnitFlagLeader | kUnitFlagHorseArmy},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.unit);
    const BattleUnitRecord& unit = battle_->units[c.unit];
    EXPECT_EQ(unit.index, c.unit);
    EXPECT_EQ(unit.group, c.unit);
    EXPECT_EQ(unit.side, battle_->armies[battle_->groups[c.unit].army].side);
    EXPECT_EQ(unit.word30, 0);
    EXPECT_EQ(unit.masterRow, c.row);
    EXPECT_EQ(unit.strength, c.strength);
    EXPECT_EQ(unit.previousStrength, c.strength);
    EXPECT_EQ(unit.maximumStrength, c.maximum);
    EXPECT_EQ(unit.itemSlots[0], c.items[0]);
    EXPECT_EQ(unit.itemSlots[1], c.items[1]);
    EXPECT_EQ(unit.colour, c.colour);
    EXPECT_EQ(unit.flags, c.flags);
  }
  EXPECT_EQ(battle_->units[2].floats[0], 12.5f);
  // Only the unit of player 1's own row became a player's unit.
  EXPECT_EQ(players_->players[1].unit, 1);
  EXPECT_EQ(players_->players[1].actor, 1);
  EXPECT_EQ(players_->players[0].unit, 0);
  // The units saved without a group stay as the preparation left them.
  EXPECT_EQ(battle_->units[5].group, kBattleNoGroup);
  EXPECT_EQ(battle_->units[149].side, kBattleNoSide);
  // Without a resume record nothing is restored.
  FreeBattleResumeRecord();
  SetupBattleUnitRecord(&battle_->units[0], 0);
  RestoreSavedUnit(0);
  EXPECT_EQ(battle_->units[0].group, kBattleNoGroup);
  RestoreSavedUnit(-1);
  RestoreSavedUnit(kBattleUnits);
}

// The actor manager's restore takes up the actors the saved units brought
// back, so in a resumed battle's begin step every saved unit, the last one
// included, is back before it runs.
TEST_F(BattleResumeTest, TheActorManagerRestoresOnlyAfterEverySavedUnitCameBack) {
  battle_->units[kBattleUnits - 1].group = 2;
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  for (int32_t u = 0; u < kBattleUnits; ++u) SetupBattleUnitRecord(&battle_->units[u], u);
  static std::vector<int32_t> restoredBeforeActors;
  restoredBeforeActors.clear();
  services_.restoreActorManager = [] {
    for (int32_t u = 0; u < kBattleUnits; ++u) {
      if (GetBattleDataBlock()->units[u].group != kBattleNoGroup) restoredBeforeActors.push_back(u);
    }
  };
  InstallBattleSceneServices(&services_);
  RestoreUnitActors();
  EXPECT_EQ(restoredBeforeActors, (std::vector<int32_t>{0, 1, 2, 3, 4, kBattleUnits - 1}));
}

TEST_F(BattleResumeTest, DamagedSnapshotLeavesTheRecordThatWasThere) {
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  const BattleResumeRecord* kept = GetBattleResumeRecord();
  ASSERT_NE(kept, nullptr);
  struct Case {
    const char* what;
    uint8_t* at;
  };
  const Case cases[] = {
      {"army index", snapshot_->battleData + kSectionArmies + 2 * kArmyEntryBytes},
      {"side index", snapshot_->battleData + kSectionSides},
      {"reinforcement army", snapshot_->battleSecond + kSimulationPartBytes + 1},
      {"army AI state", snapshot_->battleSecond + 4 * 128 + 23 * 4},
      {"base AI list count", snapshot_->battleSecond + 137964 + 2 * 964 + 11},
  };
  for (const Case& c : cases) {
    const uint8_t before = *c.at;
    *c.at = 0x77;
    EXPECT_FALSE(TakeBattleResumeRecordFromSnapshot(snapshot_.get())) << c.what;
    EXPECT_EQ(GetBattleResumeRecord(), kept) << c.what;
    *c.at = before;
  }
  EXPECT_FALSE(TakeBattleResumeRecordFromSnapshot(nullptr));
  EXPECT_FALSE(TakeBattleResumeRecord(snapshot_->battleData, kBattleDataSectionBytes - 1, snapshot_->battleSecond,
                                      kSimulationSectionBytes, snapshot_->battleSecond + kSimulationPartBytes,
                                      kBattleCompanionSectionBytes));
  EXPECT_FALSE(TakeBattleResumeRecord(snapshot_->battleData, kBattleDataSectionBytes, snapshot_->battleSecond,
                                      kSimulationSectionBytes - 1, snapshot_->battleSecond + kSimulationPartBytes,
                                      kBattleCompanionSectionBytes));
  EXPECT_EQ(GetBattleResumeRecord(), kept);
}

TEST_F(BattleResumeTest, SavesOfAFilledAndOfAJustSetUpBattleAreTaken) {
  for (const bool filled : {true, false}) {
    const std::vector<uint8_t> image = BuildSavedBattleImage(filled);
    ASSERT_EQ(image.size(), kSavedBattleImageBytes);
    const uint8_t* simulation = image.data() + kBattleDataSectionBytes;
    EXPECT_TRUE(TakeBattleResumeRecord(image.data(), kBattleDataSectionBytes, simulation, kSimulationSectionBytes,
                                       simulation + kSimulationSectionBytes, kBattleCompanionSectionBytes))
        << filled;
  }
}

TEST_F(BattleResumeTest, ResumedBattlesPlayersAndCamerasComeFromTheSave) {
  players_->players[0].modelRow = kBattlePlayerModelRow0;
  players_->players[1].modelRow = kBattlePlayerModelRow1;
  battle_->units[1].masterRow = kBattlePlayerModelRow1;
  battle_->units[3].masterRow = kBattlePlayerModelRow0;
  battle_->units[4].masterRow = kBattlePlayerModelRow1;  // past the scan's end
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  for (int32_t u = 0; u < 5; ++u) {
    const float point[3] = {100.0f * float(u) + 1.0f, 0.0f, 200.0f * float(u) + 1.0f};
    std::memcpy(snapshot_->battleData + kSectionUnits + uint32_t(u) * kUnitEntryBytes, point, sizeof point);
  }
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  ResetBattlePlayerRecords(players_, false);
  GetGameModeState()->flagsA.store(kModeResume);
  GetBattleRequest()->playerCount = 2;
  GetBattleRequest()->playerOfficer[0] = 11;
  GetBattleRequest()->playerOfficer[1] = 12;
  PlaceBattleCameras(battle_.get());
  const hxgl::S_VECTOR4 target0 = manager->cameraSlots[0].params.target;
  const hxgl::S_VECTOR4 target1 = manager->cameraSlots[1].params.target;
  GetGameModeState()->flagsA.store(0);
  DestroyRenderMgr();
  EXPECT_FLOAT_EQ(target0.x, 301.0f);
  EXPECT_FLOAT_EQ(target0.z, 601.0f);
  EXPECT_FLOAT_EQ(target1.x, 101.0f);
  EXPECT_FLOAT_EQ(target1.z, 201.0f);
  // The players took the records they were saved with.
  EXPECT_EQ(players_->players[0].officer, 300);
  EXPECT_EQ(players_->players[1].killCount, 13);
}

TEST_F(BattleResumeTest, PlayersSavedMountsReadBackAndNoneIsNone) {
  // Player 1's unit owns mount record 7, whose mount is index 7.
  BattleSimBlock* sim = GetBattleSimBlock();
  sim->mounts[7].ownerUnit = players_->players[1].unit;
  sim->mounts[7].position = hxgl::S_VECTOR4{12.0f, 3.0f, 45.0f, 1.0f};
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  SavedPlayerMount mount{};
  EXPECT_FALSE(GetResumePlayerMount(0, &mount));
  ASSERT_TRUE(GetResumePlayerMount(1, &mount));
  EXPECT_FLOAT_EQ(mount.position[0], 12.0f);
  EXPECT_FLOAT_EQ(mount.position[2], 45.0f);
  EXPECT_EQ(mount.mount, 7);
  EXPECT_FALSE(mount.ridden);  // no actor links the two
  EXPECT_FALSE(GetResumePlayerMount(2, &mount));
}

TEST_F(BattleResumeTest, WithoutARecordTheRestoreTouchesNothing) {
  FreeBattleResumeRecord();
  std::vector<uint8_t> before(sizeof(BattleDataBlock));
  std::memcpy(before.data(), static_cast<const void*>(battle_.get()), before.size());
  RestoreBattleFromResumeRecord(battle_.get());
  EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(battle_.get()), before.size()), 0);
  EXPECT_FALSE(RestoreEventSystem(events_));
  SavedUnitEntry unit;
  EXPECT_FALSE(GetResumeUnitEntry(0, &unit));
}

// The stratagems running when the battle was saved run on in the resumed
// battle (the stage's fires aside: the board keeps its own); a damaged
// record refuses the save, and a battle saved without a board leaves the
// resumed battle's board as it is.
TEST_F(BattleResumeTest, RunningStratagemsComeBackOnTheBoard) {
  StratagemBoard* board = AllocStratagemBoard();
  ASSERT_NE(board, nullptr);
  ConstructStratagemInstanceSet(board);
  ActiveStratagem& running = board->records[3];
  running.state = kStratagemTimed;
  running.point = {1500.0f, 20.0f, 2500.0f, 1.0f};
  running.itemSlot = 2;
  running.stratagem = 44;
  running.caster = 4;
  running.targetArmy = 1;
  running.base = 5;
  running.side = 0;
  running.timer = 900;
  running.startFrame = kFilledFrameCounter - 200u;
  running.chosen[1] = 3;
  running.fireApplied = 1;
  running.lastWord = 7;
  board->noticePosted = 1;
  board->remainingSeconds[1] = 12;
  board->fireIds[5] = 33;
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));

  ConstructStratagemInstanceSet(board);
  ScopedBattleData fresh;
  PrepareFresh(fresh.get());
  RestoreBattleFromResumeRecord(fresh.get());
  const ActiveStratagem back = board->records[3];
  EXPECT_EQ(back.state, kStratagemTimed);
  EXPECT_FLOAT_EQ(back.point.z, 2500.0f);
  EXPECT_EQ(back.itemSlot, 2);
  EXPECT_EQ(back.stratagem, 44);
  EXPECT_EQ(back.caster, 4);
  EXPECT_EQ(back.base, 5);
  EXPECT_EQ(back.timer, 900);
  EXPECT_EQ(back.startFrame, kFilledFrameCounter - 200u);
  EXPECT_EQ(back.chosen[1], 3);
  EXPECT_EQ(back.fireApplied, 1);
  EXPECT_EQ(back.lastWord, 7);
  EXPECT_EQ(board->records[2].state, kStratagemEmpty);
  EXPECT_EQ(board->noticePosted, 1);
  EXPECT_EQ(board->remainingSeconds[1], 12);
  EXPECT_EQ(board->fireIds[5], -1);

  // Record 3's base byte (after its state, point, item slot, stratagem,
  // spare word, caster and target army) names no base.
  constexpr uint32_t kRecordBytes = 56;
  snapshot_->battleData[kSectionStratagemBoard + 2 + 3 * kRecordBytes + 27] = kBattleBases + 1;
  EXPECT_FALSE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));

  // Saved without a board: the resumed battle's board keeps what it has.
  ReleaseStratagemBoard();
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  board = AllocStratagemBoard();
  ASSERT_NE(board, nullptr);
  ConstructStratagemInstanceSet(board);
  board->records[0].state = kStratagemWaiting;
  PrepareFresh(fresh.get());
  RestoreBattleFromResumeRecord(fresh.get());
  EXPECT_EQ(board->records[0].state, kStratagemWaiting);
  EXPECT_EQ(board->records[1].state, kStratagemEmpty);
  ReleaseStratagemBoard();
}

// The battle objects saved come back with their lists and serial counters
// and a free ring rebuilt from the free objects; a list naming a free
// object refuses the save.
TEST_F(BattleResumeTest, BattleObjectsComeBackWithTheirListsAndCounters) {
  FillBattleObjectSceneServices(&services_);
  InstallBattleSceneServices(&services_);
  BattleObjectTable* objects = AllocBattleObjectTable();
  ASSERT_NE(objects, nullptr);
  FillBattleObjectsForSave(objects);
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));

  ConstructBattleObjectTable(objects);
  ScopedBattleData fresh;
  PrepareFresh(fresh.get());
  RestoreBattleFromResumeRecord(fresh.get());
  const BattleObject& placed = objects->objects[3];
  EXPECT_EQ(placed.kind, 34);
  EXPECT_EQ(placed.army, 4);
  EXPECT_EQ(placed.side, 0);
  EXPECT_FLOAT_EQ(placed.point[2], 3500.0f);
  EXPECT_EQ(placed.placementFrame, kFilledFrameCounter - 33u);
  EXPECT_EQ(placed.baseInView, 0x80008u);
  EXPECT_EQ(placed.serial, 5);
  EXPECT_EQ(objects->objects[7].side, 1);
  EXPECT_EQ(objects->objects[7].secondTimer, 8);
  EXPECT_EQ(GetSideBattleObject(objects, 0, 0), 3);
  EXPECT_EQ(GetSideBattleObject(objects, 1, 0), 7);
  EXPECT_EQ(GetSideBattleObject(objects, 1, 1), kNoBattleObjectIndex);
  EXPECT_EQ(objects->serialCounters[0], 6);
  EXPECT_EQ(objects->serialCounters[1], 3);
  EXPECT_EQ(objects->freeRing.count, kBattleObjectCount - 2);
  EXPECT_EQ(objects->objects[0].kind, kBattleObjectFreeKind);

  // Side 0's first list entry names object 9, which is free.
  snapshot_->battleData[kSectionBattleObjects + 4 + kBattleObjectCount * kBattleObjectEntryBytes + 4] = 9;
  EXPECT_FALSE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  ReleaseBattleObjectTable();
}

// Every emplacement in use gets its stage object back whatever the saved
// list of those in use says: a list cut short, a list that names an
// unused entry, or none at all.
TEST_F(BattleResumeTest, EveryEmplacementInUseRegistersItsStageObject) {
  constexpr uint32_t kListOffset = kEmplacementEntries * kEmplacementEntryWords * 4;
  constexpr uint32_t kRegionBytes = kCompanionVisionMarkers - kCompanionEmplacements;
  EmplacementTable source;
  InitEmplacementTable(&source);
  ASSERT_EQ(TakeEmplacementEntry(&source, 2, 0), 0);
  ASSERT_EQ(TakeEmplacementEntry(&source, 3, 1), 1);
  ASSERT_EQ(TakeEmplacementEntry(&source, 0, 0), 2);
  source.entries[1].type = kEmplacementUnused;  // 0 and 2 in use
  struct Case {
    const char* name;
    std::vector<uint8_t> list;  // ended by 80
  };
  const Case cases[] = {
      {"the list as written", {0, 2, kEmplacementEntries}},
      {"a list cut short", {2, kEmplacementEntries}},
      {"an empty list", {kEmplacementEntries}},
      {"a list naming an unused entry", {1, kEmplacementEntries}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> region(kRegionBytes, 0);
    ASSERT_TRUE(WriteEmplacementTable(region.data(), source));
    std::memcpy(region.data() + kListOffset, c.list.data(), c.list.size());
    registered_.clear();
    EmplacementTable table;
    InitEmplacementTable(&table);
    ASSERT_TRUE(RestoreEmplacements(&table, region.data()));
    EXPECT_EQ(registered_, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(table.freeCount, kEmplacementEntries - 2);
  }
}

// The restore runs each side's per-frame step over what came back (the
// troop sums count the armies in play), not the side's once-a-second task:
// a withdrawn army whose entry gave up stays as it was saved.
TEST_F(BattleResumeTest, TheSidesTakeTheirFrameStepNotTheirTask) {
  // Side 0's regular list holds armies 0, 2 and 4; army 4 is withdrawn
  // with its entry past its deadline (state 1).
  battle_->armies[4].flags |= kArmyFlagWithdrawn;
  ASSERT_EQ(battle_->sideSetup[4].state, 1);
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));

  ScopedBattleData fresh;
  PrepareFresh(fresh.get());
  // The entries' troop values come from the battle's files, not the save.
  fresh->sideSetup[0].troopValues[0] = 100;
  fresh->sideSetup[0].troopValues[1] = 40;
  fresh->sideSetup[2].troopValues[0] = 10;
  fresh->sideSetup[2].troopValues[1] = 4;
  fresh->sideSetup[4].troopValues[0] = 1000;
  fresh->sideSetup[4].troopValues[1] = 400;
  RestoreBattleFromResumeRecord(fresh.get());

  EXPECT_EQ(fresh->sides[0].troopTotal, 110);
  EXPECT_EQ(fresh->sides[0].currentTroops, 44);
  EXPECT_NE(fresh->armies[4].flags & kArmyFlagWithdrawn, 0u);
  EXPECT_EQ(fresh->sideSetup[4].state, 1);
  EXPECT_EQ(fresh->sideSetup[4].deadline, 8000);
}

// ------------------------------------------------------------- the event state

// A battle whose event system holds script events of group 0 and of the
// active group 1 and run-time records in the main queue, queue C and queue
// B, with a run-time record halfway through its command list.
class BattleEventResumeTest : public BattleResumeTest {
 protected:
  void SetUp() override {
    BattleResumeTest::SetUp();
    EventGroups groups;
    groups[0] = {ScriptEventSpec(5000, 1), ScriptEventSpec(6200, 2), ScriptEventSpec(7100, 4)};
    groups[1] = {ScriptEventSpec(300, 3)};
    groups[1][0].phaseOwner = 1;
    LoadScript(groups);
    QueueScriptEvents(events_);
    SwitchEventPhase(events_, 1);
    for (const int32_t id : {3000, 100, 6100, 7000}) {
      const std::vector<uint8_t> record = RuntimeEventBytes(id, {{190, id}, {190, 1}});
      ASSERT_TRUE(PostBattleEvent(events_, record.data(), uint32_t(record.size())));
    }
    const ActiveEventLists& main = events_->queues[kEventQueueMain].lists;
    ASSERT_EQ(QueueIds(kEventQueueMain), (std::vector<int32_t>{5000, 3000, 300, 100}));
    StartEventRunner(events_, &events_->running, main.activeList[NextEventNode(main, FirstEventNode(main))], 0, 1);
    events_->running.index = 1;
    events_->running.command += 8;
    events_->clock.timers[5] = 123;
    events_->clock.variables[45] = -7;
    SetEventFlag(&events_->clock, 0x40000000 | 1500, true);
    ASSERT_TRUE(DeferEventReference(&events_->clock, 2));
  }
  void TearDown() override {
    ResetBattleEventBlock(&GetBattleEventBlock());
    BattleResumeTest::TearDown();
  }

  void LoadScript(const EventGroups& groups) {
    script_ = datawriters::BuildEventScript(groups);
    ASSERT_TRUE(LoadEventScript(&GetBattleEventBlock(), script_.data(), uint32_t(script_.size())));
  }
  std::vector<int32_t> QueueIds(int32_t queue) const {
    std::vector<int32_t> ids;
    const ActiveEventLists& lists = events_->queues[queue].lists;
    for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
      ids.push_back(ReadEventHeader(lists.activeList[node]).eventId);
    }
    return ids;
  }
  uint8_t* SavedRegion() { return snapshot_->battleSecond + kSimulationPartBytes + kCompanionEventState; }
  // The event system as the preparation of the resumed battle leaves it:
  // set up, with the script events of group 0 queued.
  void ResetEvents() {
    ResetBattleEventSystem(events_);
    ClearBattleEventsForBattle(events_);
    ASSERT_EQ(GetBattleEventBlock().phase, 0);
  }

  std::vector<uint8_t> script_;
};

TEST_F(BattleEventResumeTest, TheEventStateComesBackAndSavesAgainByteForByte) {
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  const std::vector<uint8_t> saved(SavedRegion(), SavedRegion() + kEventStateRegionBytes);
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  ResetEvents();

  ASSERT_TRUE(RestoreEventSystem(events_));
  EXPECT_EQ(GetBattleEventBlock().phase, 1);
  EXPECT_EQ(QueueIds(kEventQueueMain), (std::vector<int32_t>{5000, 3000, 300, 100}));
  EXPECT_EQ(QueueIds(kEventQueueC), (std::vector<int32_t>{6200, 6100}));
  EXPECT_EQ(QueueIds(kEventQueueB), (std::vector<int32_t>{7100, 7000}));
  // The running record is the main queue's own copy, one command in.
  const ActiveEventLists& main = events_->queues[kEventQueueMain].lists;
  const int32_t second = NextEventNode(main, FirstEventNode(main));
  EXPECT_EQ(events_->running.event, main.activeList[second]);
  EXPECT_EQ(events_->running.node, second);
  EXPECT_EQ(events_->running.index, 1);
  EXPECT_EQ(events_->running.command, 48u + 8u);
  EXPECT_EQ(events_->clock.timers[5], 123u);
  EXPECT_EQ(events_->clock.variables[45], -7);
  EXPECT_TRUE(TestEventFlag(events_->clock, 0x40000000 | 1500));
  EXPECT_EQ(events_->clock.deferredCount, 1);
  // Four run-time records, each held once.
  EXPECT_EQ(events_->allocator.GetUsedBlockCount(), 4);

  std::vector<uint8_t> again(kEventStateRegionBytes, 0);
  ASSERT_TRUE(WriteEventState(again.data(), *events_));
  EXPECT_EQ(again, saved);
}

// The reader takes the saved queues' words little-endian, so they are
// written so whatever the host's byte order: pinned byte by byte for the
// main queue's byte count, its entry count, the -1 of its first run-time
// record and that record's size.
TEST_F(BattleEventResumeTest, TheSavedQueuesWordsAreLittleEndian) {
  using Bytes = std::vector<uint8_t>;
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  const auto word = [&](uint32_t at) { return Bytes(SavedRegion() + at, SavedRegion() + at + 4); };
  EXPECT_EQ(word(4096), (Bytes{156, 0, 0, 0}));  // 4 + 4 + (8 + 64) + 4 + (8 + 64)
  EXPECT_EQ(word(4100), (Bytes{4, 0, 0, 0}));
  EXPECT_EQ(word(4108), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(word(4112), (Bytes{64, 0, 0, 0}));
}

TEST_F(BattleEventResumeTest, ADamagedEventStateRefusesTheRecord) {
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(CheckEventState(SavedRegion(), kEventStateRegionBytes));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  const BattleResumeRecord* kept = GetBattleResumeRecord();
  // The region: present word, group (4), the run from 8 (present byte,
  // index 12, position 16, list 20, count 24, next command 28, offset
  // 32, player 36), the clock from 40 (deferred capacity, count and head
  // at 1956..1964), then from 4096 the main queue's byte count and list:
  // its count at 4100, 5000's script index at 4104, then the running
  // record 3000: -1 at 4108, its size at 4112, the record from 4116.
  uint32_t mainBytes = 0;
  std::memcpy(&mainBytes, SavedRegion() + 4096, 4);
  // The count, a word per script event, and -1, the size and the bytes
  // of each 64-byte run-time record.
  ASSERT_EQ(mainBytes, 4u + 4u + (8u + 64u) + 4u + (8u + 64u));
  // Then queue C's list, and queue B's, which holds only its run-time
  // record 7000.
  const uint32_t listC = 4096 + 4 + mainBytes;
  uint32_t cBytes = 0;
  std::memcpy(&cBytes, SavedRegion() + listC, 4);
  const uint32_t listB = listC + 4 + cBytes;
  uint32_t bBytes = 0;
  std::memcpy(&bBytes, SavedRegion() + listB, 4);
  ASSERT_EQ(bBytes, 4u + 8u + 64u);
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"present word", 0, 2},
      {"group past 5", 4, 6},
      {"run present byte", 8, 3},
      {"run of list 2", 20, 2},
      {"next command past the count", 28, 3},
      {"command offset off the word", 32, 6},
      {"run-time run of index -2", 12, 0xFFFFFFFEu},
      {"run-time run at a script entry", 16, 0},
      {"run-time run past the list", 16, 4},
      {"deferred count past capacity", 1960, 257},
      {"deferred head past the queue", 1964, 256},
      {"main list past the region", 4096, 0x00FFFFFFu},
      {"main list longer than its entries", 4096, mainBytes + 4},
      {"main list shorter than its entries", 4096, mainBytes - 4},
      {"more entries than the list holds", 4100, 5},
      {"more entries than a list can", 4100, 513},
      {"entry index -2", 4108, 0xFFFFFFFEu},
      {"record size past the list", 4112, 0x10000},
      {"record not its own size", 4116, 0x80000000u | 60},
      {"a main record of queue C's id", 4116 + 8, 6100},
      {"queue C's list past the region", listC, 0x00FFFFFFu},
      {"a script entry in queue B's list", listB + 8, 0},
      {"queue B's list cut short", listB, bBytes - 1},
      {"a queue B record of the main queue's id", listB + 16 + 8, 3000},
  };
  for (const Case& c : cases) {
    uint32_t before = 0;
    std::memcpy(&before, SavedRegion() + c.offset, 4);
    std::memcpy(SavedRegion() + c.offset, &c.value, 4);
    EXPECT_FALSE(CheckEventState(SavedRegion(), kEventStateRegionBytes)) << c.what;
    EXPECT_FALSE(TakeBattleResumeRecordFromSnapshot(snapshot_.get())) << c.what;
    EXPECT_EQ(GetBattleResumeRecord(), kept) << c.what;
    std::memcpy(SavedRegion() + c.offset, &before, 4);
  }
  EXPECT_TRUE(CheckEventState(SavedRegion(), kEventStateRegionBytes));
  EXPECT_FALSE(CheckEventState(SavedRegion(), kEventStateRegionBytes - 1));
  EXPECT_FALSE(CheckEventState(nullptr, kEventStateRegionBytes));
}

// A battle saved without an event system is taken; its restore leaves the
// event system as the preparation made it.
TEST_F(BattleEventResumeTest, ASaveWithoutEventStateLeavesTheEventsAlone) {
  ReleaseBattleEventSystem();
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  events_ = AllocBattleEventSystem();
  ASSERT_NE(events_, nullptr);
  ResetEvents();
  const std::vector<uint8_t> record = RuntimeEventBytes(100);
  ASSERT_TRUE(PostBattleEvent(events_, record.data(), uint32_t(record.size())));
  EXPECT_FALSE(RestoreEventSystem(events_));
  EXPECT_EQ(QueueIds(kEventQueueMain), (std::vector<int32_t>{5000, 100}));
  EXPECT_EQ(GetBattleEventBlock().phase, 0);
}

// Entries the resumed battle cannot hold again drop out of the lists; the
// running record is the one that was running, found past them, and none
// when it was itself dropped.
TEST_F(BattleEventResumeTest, TheRunningRecordIsFoundAgainPastDroppedEntries) {
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  // The resumed battle's script has no events: 5000, 300 and 6200 name
  // nothing, and 3000 moves from position 1 to 0 (100, of the same
  // shape, now stands at 1).
  LoadScript({});
  ResetEvents();
  ASSERT_TRUE(RestoreEventSystem(events_));
  EXPECT_EQ(QueueIds(kEventQueueMain), (std::vector<int32_t>{3000, 100}));
  EXPECT_EQ(QueueIds(kEventQueueB), std::vector<int32_t>{7000});
  ASSERT_NE(events_->running.event, nullptr);
  EXPECT_EQ(ReadEventHeader(events_->running.event).eventId, 3000);
  EXPECT_EQ(events_->running.index, 1);

  // An arena with no room: nothing comes back and nothing runs. With room
  // for one record the running 3000 comes back, and 100, queue C's 6100
  // and queue B's 7000 do not.
  for (const bool oneRecord : {false, true}) {
    ResetEvents();
    std::vector<void*> taken;
    while (void* block = events_->allocator.Alloc(64, kGameWorkTag)) taken.push_back(block);
    ASSERT_FALSE(taken.empty());
    if (oneRecord) events_->allocator.Free(taken.back());
    ASSERT_TRUE(RestoreEventSystem(events_));
    EXPECT_TRUE(QueueIds(kEventQueueC).empty()) << oneRecord;
    EXPECT_TRUE(QueueIds(kEventQueueB).empty()) << oneRecord;
    if (!oneRecord) {
      EXPECT_TRUE(QueueIds(kEventQueueMain).empty());
      EXPECT_EQ(events_->running.event, nullptr);
      continue;
    }
    EXPECT_EQ(QueueIds(kEventQueueMain), std::vector<int32_t>{3000});
    ASSERT_NE(events_->running.event, nullptr);
    EXPECT_EQ(ReadEventHeader(events_->running.event).eventId, 3000);
  }
}

// A group-1 event that may start in any group stays queued when the
// battle moves to group 2, but the table no longer names it, so the save
// leaves it out; the running record after it is still the one that comes
// back running, not the record that took its stored place.
TEST_F(BattleEventResumeTest, TheRunningRecordIsFoundAgainPastAnEventTheSaveLeftOut) {
  ClearEventRun(&events_->running);
  EventGroups groups;
  groups[0] = {ScriptEventSpec(5000, 1)};
  groups[1] = {ScriptEventSpec(4000, 3)};
  groups[2] = {ScriptEventSpec(200, 5)};
  groups[2][0].phaseOwner = 2;
  LoadScript(groups);
  ResetEvents();
  SwitchEventPhase(events_, 1);
  for (const int32_t id : {3000, 100}) {
    const std::vector<uint8_t> record = RuntimeEventBytes(id, {{190, id}, {190, 1}});
    ASSERT_TRUE(PostBattleEvent(events_, record.data(), uint32_t(record.size())));
  }
  SwitchEventPhase(events_, 2);
  ASSERT_EQ(QueueIds(kEventQueueMain), (std::vector<int32_t>{5000, 4000, 3000, 200, 100}));
  const ActiveEventLists& main = events_->queues[kEventQueueMain].lists;
  const int32_t running = EventNodeAt(main, 2);
  StartEventRunner(events_, &events_->running, main.activeList[running], 0, 1);
  events_->running.node = running;
  events_->running.index = 1;
  events_->running.command += 8;
  ASSERT_TRUE(SaveBattleSections(snapshot_.get()));
  ASSERT_TRUE(TakeBattleResumeRecordFromSnapshot(snapshot_.get()));
  ResetEvents();

  ASSERT_TRUE(RestoreEventSystem(events_));
  EXPECT_EQ(QueueIds(kEventQueueMain), (std::vector<int32_t>{5000, 3000, 200, 100}));
  ASSERT_NE(events_->running.event, nullptr);
  EXPECT_EQ(ReadEventHeader(events_->running.event).eventId, 3000);
  EXPECT_EQ(events_->running.index, 1);
}

}  // namespace
