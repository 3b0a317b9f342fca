#include "game/battle/scene/battle_records_setup.h"

// Sections: the records' reset, the set-up, the mini-map picture, the
// reset for a request.

#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/render_systems.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/battle_record_copies.h"
#include "game/battle/mode/battle_record_defaults.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_message_table.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_start.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/sim/army_deployment.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/simulation_setup.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/render/frame/render_queue.h"

namespace {

// Side 1 has a commander when its commander army is one of these.
constexpr int32_t kLastSideCommanderArmy = 48;
// The map setting's last argument by the map record's special byte (1, or
// any other non-zero value).
constexpr int32_t kMapSettingSpecialOne = 2;
constexpr int32_t kMapSettingOther = 1;
// The game-mode state's land word names a land when it is 0..255.
constexpr int32_t kLastLandNumber = 255;

// What a side took from the battle's files at the first preparation and
// no step of the set-up derives again: the reset of the side records
// would otherwise lose it.
struct LoadedSideValues {
  int32_t homeBase;
  uint32_t troops;
  int32_t sideLevel;
};

}  // namespace

// ------------------------------------------------------------ the records' reset

void BindArmyCharacterRows(const BattleDataBlock* block) {
  CharacterTable* characters = GetCharacterTable();
  if (block == nullptr || characters == nullptr) return;
  for (const BattleArmyRecord& army : block->armies) {
    if (army.side != 0 && army.side != 1) continue;
    if (army.officer < 0 || army.officer > kArmyMostPerson) continue;
    if (CharacterRecord* row = GetCharacterRecord(characters, army.masterRow)) {
      row->person = static_cast<int16_t>(army.officer);
    }
  }
}

void ResetBattleRecords(BattleDataBlock* block) {
  if (block == nullptr) return;
  // The map's setting is asked for from the record before its reset below.
  const BattleMapRecord& map = block->map;
  if (map.specialByte != 0) {
    if (const auto apply = GetBattleSceneServices().applyMapSetting) {
      apply(map.nextByte, 0, map.specialByte == 1 ? kMapSettingSpecialOne : kMapSettingOther);
    }
  }
  // The rows the last battle's armies named go back to their persons
  // before those armies are reset.
  BindArmyCharacterRows(block);
  // The last battle's messages are not this battle's.
  ResetBattleMessageTable(GetBattleMessageTable());
  QueueUnitIndices(&block->unitQueues, GetBattleRequest()->unitLimit);
  ResetBattleFormationArea(&block->formations);
  // The map record back to its defaults (its set-up part with it: the
  // request's set-up is the preparation's and is not run again), the first
  // officer-row set filled again from the master rows.
  ResetMapRecord(block);
  BuildOfficerRowBits(block);
  // The zone lists stay: the route preparation built them over the
  // stage's route nodes, which this set-up keeps.
  ResetBattleTallies(&block->tallies);
  block->stats = BattleStatsRecord{};
  block->taskPhase = 0;
  block->armyEventKind = -1;
  block->armyEventSecond = 0;
  for (int32_t side = 0; side < kBattleDataSides; ++side) SetupBattleSideRecord(&block->sides[side], side);
  for (int32_t army = 0; army < kBattleArmies; ++army) SetupBattleArmyRecord(army, &block->armies[army]);
  for (int32_t group = 0; group < kBattleGroups; ++group) SetupBattleGroupRecord(&block->groups[group], group);
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) SetupBattleUnitRecord(&block->units[unit], unit);
  // The deployment takes its groups and armies from these again, and
  // schedules its tasks anew: a schedule kept from before would run each
  // army's task twice.
  ResetFreeGroupRing(block);
  ResetArmyPool(block);
  ResetBattleTaskSchedule(GetBattleTaskSchedule());
}

// ------------------------------------------------------------------ the set-up

void SetupBattleRecords(BattleDataBlock* block) {
  // A battle whose files did not load keeps its constructed records: the
  // set-up would bind players to armies that were never loaded.
  if (block == nullptr || !AreBattleFilesLoaded()) return;
  LoadedSideValues loaded[kBattleDataSides];
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const BattleSideRecord& side = block->sides[s];
    loaded[s] = {side.homeBase, side.troops, side.sideLevel};
  }
  ResetBattleRecords(block);
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    block->sides[s].homeBase = loaded[s].homeBase;
    block->sides[s].troops = loaded[s].troops;
    block->sides[s].sideLevel = loaded[s].sideLevel;
  }
  // The sort worker's last round read the records just reset: its
  // results name groups and units that are no longer there.
  if (SortGroupUnitWork* work = GetSortGroupUnitWork()) {
    WaitSortGroupUnit(work);
    ClearSortResults(work);
  }
  BattleEventSystem* events = GetBattleEventSystem();
  if (events != nullptr) ClearBattleEventsForBattle(events);
  BattleSimBlock* simulation = GetBattleSimBlock();
  ResetBattleSimBlock(simulation);
  if (BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) SetupBattlePlayers(players);
  if (events != nullptr) {
    BattleSeedWindow window(static_cast<uint32_t>(GetBattleRequest()->seed));
    RunOpeningEvents(events);
  }
  CopySetupSidePairs(block);
  // The side rows of the side order area give the sides their commander,
  // values and hostile masks again, as the first preparation did: the
  // reset cleared them, and a side without its mask fights nobody.
  SetupSides(block);
  SetupRouteNodesAndBases(block, GetRouteTableState());
  DeployArmies(block);
  // The stage's gate gimmicks were put back to their loaded state with the
  // stage: the bases' gates take their battle states again.
  ApplyBaseGimmickStates(block);
  block->sides[0].controlFlag = 0;
  const int32_t commander = block->sides[1].commanderArmy;
  if (commander >= 0 && commander <= kLastSideCommanderArmy) block->sides[1].controlFlag = 1;
  AdjustForModeLevel(block);
  BindArmyCharacterRows(block);
  // A missing AI parameter file leaves the reset simulation as it is; the
  // battle goes on with it.
  SetupSimulation(simulation);
  (void)SelectMiniMapPicture(GetMiniMapPictureSelection());
  PlaceBattleCameras(block);
  RunBattleStartEvents();
  GetGameModeState()->flagsA.fetch_or(kModeRecordsReady, std::memory_order_relaxed);
}

// --------------------------------------------------------- the mini-map picture

MiniMapPictureSelection* GetMiniMapPictureSelection() {
  static MiniMapPictureSelection selection;
  return &selection;
}

bool SelectMiniMapPicture(MiniMapPictureSelection* selection) {
  if (selection == nullptr) return false;
  const GameModeState* mode = GetGameModeState();
  const BattleSceneServices& services = GetBattleSceneServices();
  int32_t wanted = mode->mapPicture.load(std::memory_order_relaxed);
  const int32_t land = mode->landId.load(std::memory_order_relaxed);
  if (land >= 0 && land <= kLastLandNumber && services.landMapPicture != nullptr) wanted = services.landMapPicture(land);
  if (wanted == selection->pending) return false;
  if (wanted == selection->current) {
    if (services.reapplyMapPicture != nullptr) services.reapplyMapPicture();
    return false;
  }
  // A number that names no picture is never read: it would index the
  // picture files.
  if (wanted < 0 || wanted > kLastMapPicture) return true;
  if (services.queueMapPictureRead == nullptr || !services.queueMapPictureRead(wanted)) return false;
  selection->pending = wanted;
  return true;
}

// ------------------------------------------------------- the reset for a request

void ResetBattleForRequest() {
  ReleaseBattleDeviceBindings();
  // The effects of the old view mode go; the preparation's rebuild
  // (RefreshOnModeChange) loads them again for the new one.
  ReleaseWorldEffects();
  SetupBattleRecords(GetBattleDataBlock());
  // The characters the resource load asked for were sized for the old view
  // mode's budgets: the loader and the actors start again, and the
  // preparation's rebuild (RebuildBattleSceneSystems) restarts the loader
  // with the new mode's.
  ReleaseWorldActors();
}

void ReleaseBattleDeviceBindings() {
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  if (RenderQueue* queue = GetRenderQueue()) queue->ResetDrawItems();
}
