#include "game/battle/scene/battle_systems_update.h"

#include "engine/core/frame_timer.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_missions.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/strength_rules.h"
#include "game/battle/scene/unit_relocation.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/data/state/battle_setup.h"
#include "game/render/manager/render_mgr.h"

void UpdateBattleSystems() {
  // 1. Before the view modules step: a camera a module drives starts this
  //    frame from its reset when one was asked for.
  UpdateActiveCameras();

  // 2. The battle records.
  UpdateBattleData(GetBattleDataBlock());

  // Steps that join here, after step 2 and in this order, once their
  // owners exist (not built, so not called):
  //  3. StepRunningStratagems on the battle's stratagem runner (the battle
  //     AI).
  //  4. The refresh (slot 3) of each of the three CBattleInfluenceMap layers
  //     of the CBattleVisionMap (the battle systems' allocation).
  //  5. The companion tables: UpdateEmplacements (EmplacementTable) and
  //     UpdateReinforcements (ReinforcementTable), then the vision markers.
  //     An expiring marker's object on the vision map's influence layer
  //     and its effect wait for the vision map and the effect managers.
  UpdateVisionMarkers(GetVisionMarkerPool(), GetCurrentTicksPerFrame(), VisionMarkerOps{});
}

void UpdateBattleData(BattleDataBlock* block) {
  if (block == nullptr || block != GetBattleDataBlock() || TestGameModeFlags(kBattleDataHoldFlags, 0)) return;

  // The records' steps in their fixed order. Those whose owners are not
  // built are named where they belong and not called:
  //  1. The map record's relocation requests.
  ProcessRelocationRequests();
  //  2. The strength rules.
  UpdateUnitStrengths();
  //  3. The unit runtime step (the battle rules).
  //  4. The event queues.
  UpdateBattleEvents(GetBattleEventSystem());
  //  5. The periodic tasks.
  RunBattleTasks(GetBattleTaskSchedule());
  //  6. UpdatePlayers (the players' locks, event bits, gauges, countdowns,
  //     input, stratagems and orders, and their per-second steps).
  //  7. On the map record: the map step (the battle map rules) and
  //     UpdateMapObjectives (the objective pages of the map record), then
  //     the missions.
  MissionRuleInputs missions;
  missions.tick = GetModeFrameCounter();
  missions.battleKind = GetBattleSetupKind();
  // Not built, so those missions wait: the sides' strength percentages
  // (the side set-up entries' strengths) and the mission end step.
  UpdateMissions(&block->map, missions);
  //  8. UpdateHints, only when the battle request's hint level (signed 16
  //     bits) is 0..9.
  //  9. UpdatePlayerDeathStates on the game-mode state.
}

void UpdateCurrentBattleData() { UpdateBattleData(GetBattleDataBlock()); }
