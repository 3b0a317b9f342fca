#include "game/battle/scene/battle_data_setup.h"

#include <new>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/ai_messages.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_slot_table.h"
#include "game/battle/hud/battle_map_image_set.h"
#include "game/battle/mode/battle_record_housekeeping.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/stage_sub_data_request.h"
#include "game/battle/scene/battle_message_table.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_resume.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/node_action_table.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/data/state/battle_request.h"

// The battle tables' load writes up to its limits into the three work
// buffers without knowing their sizes.
static_assert(kBattleWorkBufferBytes[0] >= kCommonBattleTextsMax);
static_assert(kBattleWorkBufferBytes[1] >= kBattleMessagesMax);
static_assert(kBattleWorkBufferBytes[2] >= kBattleContainerMax);

namespace {

RouteBuildState* g_routeTableState = nullptr;
BaseRouteWork* g_baseRouteWork = nullptr;
void* g_battleWorkBlock = nullptr;
void* g_playerScratch = nullptr;

constexpr uint32_t kHeapAlignment = 16;

CBlockHeap& Heap() { return GetProgramHeap().heap; }

void* TakeAligned(uint32_t bytes) { return Heap().AllocAligned(bytes, kHeapAlignment); }


}  // namespace

BattleDataBlock* AllocBattleData() {
  if (GetBattleDataBlock() != nullptr) return nullptr;
  BattleDataBlock* block = NewOnProgramHeap<BattleDataBlock>();
  if (block == nullptr) return nullptr;
  ConstructBattleData(block);
  SetBattleDataBlock(block);
  return block;
}

void SetupBattleData(BattleDataBlock* block) {
  if (block == nullptr) return;
  block->seed = GetRandomSeed();
  CreateHeapGlobal(&block->smallWork, kBattleSmallWorkBytes);
  for (int32_t i = 0; i < 3; ++i) {
    CreateHeapGlobal(&block->workBuffers[i], kBattleWorkBufferBytes[i]);
  }
  UseStaticPlayerBlock();
  // The simulation block goes with the battle's work: a set-up after
  // ReleaseBattleWork (or one that did not come through the scene's
  // enter) makes it again. Its player slots draw the shared generator,
  // after the seed is stored and before anything else of the set-up.
  AllocSimBlock();
  InitSimBlock();
  // The release may have left the message table on nothing (an owned table
  // given back) or the static buffer with the last battle's messages, and
  // a battle whose files do not load never reaches the records' reset.
  ResetBattleMessageTable(GetBattleMessageTable());
  if (BattleEventSystem* events = AllocBattleEventSystem()) ResetBattleEventSystem(events);
  // The formation records and the zone lists, the tallies and the task
  // phase; the map record's run-time part (missions, marks, link edits)
  // back to its new-battle values, what the battle files give it kept
  // until they fill it again.
  ResetBattleFormationArea(&block->formations);
  SetupBattleMapRecord(&block->map);
  ResetRouteZoneLists(block);
  ResetBattleTallies(&block->tallies);
  block->stats = BattleStatsRecord{};
  block->taskPhase = 0;
  ResetBattleTaskSchedule(GetBattleTaskSchedule());
  // The maps show no image set yet: the last battle's must not count as
  // already shown.
  ResetStageSubDataRequest(&GetStageSubDataRequest());
  ResetBattleMapImageSet(&GetBattleMapImageSet());
  for (int32_t side = 0; side < kBattleDataSides; ++side) SetupBattleSideRecord(&block->sides[side], side);
  for (int32_t army = 0; army < kBattleArmies; ++army) SetupBattleArmyRecord(army, &block->armies[army]);
  for (int32_t group = 0; group < kBattleGroups; ++group) SetupBattleGroupRecord(&block->groups[group], group);
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) SetupBattleUnitRecord(&block->units[unit], unit);
  ResetSideSetupEntries(block);
  // The unit indices the battle may use: the request's unit limit (the
  // graphics setting's), all of them for a limit out of range.
  QueueUnitIndices(&block->unitQueues, GetBattleRequest()->unitLimit);
  // Every group free for the deployment, the reinforcement armies in the
  // army pool.
  ResetFreeGroupRing(block);
  ResetArmyPool(block);
  CreateRouteBuildState();
  if (g_baseRouteWork == nullptr) {
    void* memory = TakeAligned(sizeof(BaseRouteWork));
    if (memory != nullptr) g_baseRouteWork = new (memory) BaseRouteWork{};
  }
  CreateSmallScratch();
  // A request left by the last battle (pushed while it ended) names its
  // armies, not this battle's.
  ResetAiMessageQueue(GetAiMessageQueue());
  for (int32_t i = 0; i < 64; ++i) block->permutation[i] = static_cast<uint8_t>(i);
  block->permutationCount = kBattlePermutationCount;
  // A resumed battle's simulation takes back what it was saved with.
  if (TestGameModeFlags(kModeResume, 0)) RestoreSimBlock();
}

namespace {

// The block's tables, then the buffers it owns; nothing without a block.
void ReleaseBlockTablesAndBuffers(BattleDataBlock* block) {
  if (block == nullptr) return;
  // The text tables and the event script point into the work buffers.
  ReleaseBattleTables(block);
  for (int32_t i = 2; i >= 0; --i) ReleaseHeapGlobal(&block->workBuffers[i]);
  ReleaseHeapGlobal(&block->smallWork);
  ReleaseBattleWorkBuffer(block);
}

}  // namespace

// The reverse of the set-up's order: the scratch blocks taken last go
// first, the simulation block after the event system that was made after
// it, and the block's own buffers at the end.
void ReleaseBattleWork(BattleDataBlock* block) {
  ReleaseSmallScratch();
  ReleaseRouteBuildState();
  void* hops = g_baseRouteWork;
  g_baseRouteWork = nullptr;
  ReleaseHeapGlobal(&hops);
  ReleasePlayerScratch();
  ReleaseBattleEventSystem();
  ReleaseBattleMessageTable(GetBattleMessageTable());
  FreeSimBlock();
  ClearCurrentBattlePlayerBlock();
  ReleaseBlockTablesAndBuffers(block);
}

bool CreateRouteBuildState() {
  if (g_routeTableState == nullptr) {
    void* memory = TakeAligned(sizeof(RouteBuildState));
    if (memory != nullptr) g_routeTableState = new (memory) RouteBuildState{};
  }
  return g_routeTableState != nullptr;
}

void ReleaseRouteBuildState() {
  void* state = g_routeTableState;
  g_routeTableState = nullptr;
  ReleaseHeapGlobal(&state);
}

bool CreateSmallScratch() { return CreateHeapGlobal(&g_battleWorkBlock, kBattleWorkBlockBytes); }
void ReleaseSmallScratch() { ReleaseHeapGlobal(&g_battleWorkBlock); }
bool CreatePlayerScratch() { return CreateHeapGlobal(&g_playerScratch, kPlayerScratchBytes); }
void ReleasePlayerScratch() { ReleaseHeapGlobal(&g_playerScratch); }

void AllocBattleSystems() {
  AllocBattleData();
  SetupBattleData(GetBattleDataBlock());
  // The sort worker's record, with empty result lists, and its idle
  // "SortGroupUnit" thread. Without a thread the record stays: its kicks
  // do nothing and its lists stay empty.
  if (GetSortGroupUnitWork() == nullptr) {
    if (auto* work = NewOnProgramHeap<SortGroupUnitWork>()) {
      ConstructPositionTables(work);
      InitSortGroupUnitWorker(work);
      SetSortGroupUnitWork(work);
    }
  }
  InitNodeActionTable(AllocNodeActionTable());
  InitVisionMapSet(AllocVisionMapSet());
  AllocEmplacementTable();
  AllocReinforcementTable();
  AllocVisionMarkerPool();
  ConstructStratagemInstanceSet(AllocStratagemBoard());
  ConstructBattleObjectTable(AllocBattleObjectTable());
  ConstructEventSlotTable(AllocEventSlotTable());
}

void ReleaseBattleSystems() {
  ReleaseEventSlotTable();
  ReleaseBattleObjectTable();
  ReleaseStratagemBoard();
  ReleaseMarkerPool();
  ReleaseReinforcementTable();
  ReleaseEmplacementTable();
  ReleaseVisionMapSet();
  ReleaseNodeActionTable();
  if (SortGroupUnitWork* work = GetSortGroupUnitWork()) {
    // The worker reads the record until its thread has ended.
    StopAndResetPositionTables(work);
    SetSortGroupUnitWork(nullptr);
    DeleteOnProgramHeap(work);
  }
  ReleaseBattleDataBlock(true);
}

void ReleaseBattleDataBlock(bool withWork) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (withWork) {
    ReleaseBattleWork(block);
  } else {
    // The block holds the only pointers to its buffers: freeing it alone
    // would lose them.
    ReleaseBlockTablesAndBuffers(block);
  }
  if (block == nullptr) return;
  SetBattleDataBlock(nullptr);
  DeleteOnProgramHeap(block);
}

RouteBuildState* GetRouteTableState() { return g_routeTableState; }
BaseRouteWork* GetBaseRouteWork() { return g_baseRouteWork; }
void* GetBattleWorkBlock() { return g_battleWorkBlock; }
void* GetPlayerScratch() { return g_playerScratch; }
