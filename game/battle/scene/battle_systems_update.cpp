#include "game/battle/scene/battle_systems_update.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame_timer.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_runner.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_reset.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/side_base_queries.h"
#include "game/battle/mode/stage_sub_data_request.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_missions.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_records.h"
#include "game/battle/scene/battle_player_steps.h"
#include "game/battle/scene/battle_step_ops.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/side_steps.h"
#include "game/battle/scene/strength_rules.h"
#include "game/battle/scene/unit_relocation.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_runner.h"
#include "game/data/state/battle_setup.h"
#include "game/render/manager/render_mgr.h"

namespace {

// An expiring marker's mark: a grid object on the vision map's influence
// layer, a square of the marker's radius in cells, with its flags and
// lifetime. Nothing outside a battle's vision map set.
void AddMarkerInfluenceObject(const hxgl::S_VECTOR4& position, float radius, uint32_t flags, int32_t lifetime) {
  VisionMapSet* set = GetVisionMapSet();
  if (set == nullptr) return;
  const int32_t cells = std::isnan(radius) ? 0 : static_cast<int32_t>(std::clamp(radius, 0.0f, float{INT16_MAX}));
  AddMaskedGridObject(&set->influenceLayer, position, cells, cells, flags, lifetime);
}

// Once a frame, whatever the number of views: the marks, the alert hold
// and the held radars of the HUD views.
void StepBattleRadarMarkers() {
  HudObjectTable* table = GetHudObjectTable();
  RadarRenderer* renderer = table != nullptr ? table->radarRenderer : nullptr;
  Radar* const* radars = table != nullptr ? table->radars : nullptr;
  const auto modeByte = GetHudServices().battleModeByte;
  StepRadarMarkers(renderer, radars, GetHudViewCount(), GetCurrentTicksPerFrame(),
                   modeByte != nullptr ? modeByte() : 0);
}

}  // namespace

void UpdateBattleSystems() {
  // 1. Before the view modules step: a camera a module drives starts this
  //    frame from its reset when one was asked for.
  UpdateActiveCameras();

  // 2. The battle records.
  UpdateBattleData(GetBattleDataBlock());

  // 3. The stratagem runner: the board's records started, watched, fired
  //    and concluded.
  StepStratagemInstances(GetStratagemBoard(), GetCurrentTicksPerFrame());
  //    The two battle maps' pings and marker blinks age with the frame,
  //    after the script and the stratagems have placed this frame's, with
  //    the radars' shared timers (the HUD's radars, while the HUD exists).
  StepBattleRadarMarkers();
  //    A finished switch of the maps' image set refreshes their holders.
  PollStageSubData();

  // 4. The vision map, then its influence and object layers: each marks
  //    where its objects stood at its last refresh and fetches where they
  //    stand now; the strength rules read the layers next frame.
  RefreshVisionMapSet(GetVisionMapSet());

  // 5. The companion tables. The emplacements' AI join, start and generic
  //    steps and their projectiles, the reinforcements' target refresh and
  //    march, and an expiring marker's effect wait for their owners (the
  //    battle AI, the projectiles, the effect managers).
  const int32_t frameTicks = GetCurrentTicksPerFrame();
  UpdateEmplacements(GetEmplacementTable(), GetVisionMarkerPool(), frameTicks, EmplacementOps{});
  UpdateReinforcements(GetReinforcementTable(), frameTicks, GetBattleReinforcementOps());
  VisionMarkerOps markers;
  markers.addInfluenceObject = &AddMarkerInfluenceObject;
  UpdateVisionMarkers(GetVisionMarkerPool(), frameTicks, markers);
}

const ReinforcementOps& GetBattleReinforcementOps() {
  // A summoned army that leaves while still in play gives its groups'
  // units back as a withdrawal does (not forced: it is not disbanded).
  static const ReinforcementOps kOps = [] {
    ReinforcementOps ops;
    ops.releaseArmyUnits = [](int32_t army) { WithdrawArmy(GetBattleDataBlock(), army, false); };
    return ops;
  }();
  return kOps;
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
  //  6. The players: their locks, pursuers, event bits, timed orders,
  //     gains and waits, countdowns, pad input and per-second steps. Their
  //     lock, per-second and summary steps, the pad, the stratagems, the
  //     side and army orders, the order choosers, the timed orders'
  //     release and move test, the follow messages, the stage's point and object
  //     tests and the order length (a battle constant) wait for their
  //     owners.
  PlayerStepFrame players;
  players.tick = GetModeFrameCounter();
  players.frameTicks = GetCurrentTicksPerFrame();
  players.battleKind = GetBattleSetupKind();
  players.emplacements = GetEmplacementTable();
  // A kind-2 order that ran out ends the player's follow, successfully
  // when its battle object is gone (no battle object table exists yet, so
  // none is live).
  static const PlayerStepOps kPlayerOps = [] {
    PlayerStepOps ops;
    ops.completeOrder = [](BattlePlayerRecord* player, bool idGone) {
      ReleasePlayerArmy(GetCurrentBattlePlayerBlock(), player->playerIndex, idGone, GetPlayerRecordOps());
    };
    return ops;
  }();
  UpdatePlayers(GetCurrentBattlePlayerBlock(), players, kPlayerOps);
  //  6a. The sides: level band, income, troop sums, counters and timed
  //      effects, then side 0's held-base events; then their relief
  //      counters, which call relief armies or reinforcement waves.
  StepSides(block);
  StepSideRelief();
  //  7. On the map record: the map step (the battle map rules, not built),
  //     the objective pages, then the missions.
  const BattlePlayerBlock* playerBlock = GetCurrentBattlePlayerBlock();
  UpdateMapObjectives(&block->map, playerBlock != nullptr ? playerBlock->players[0].side : kBattleNoSide);
  MissionRuleInputs missions;
  missions.tick = GetModeFrameCounter();
  missions.battleKind = GetBattleSetupKind();
  // A side's strength percent is its regular armies' set-up entries'
  // values over their totals. The mission end step is not built, so the
  // missions that end through it wait.
  missions.sideStrengthPercent = &SideSetupPercent;
  UpdateMissions(&block->map, missions);
  //  8. UpdateHints (block->hintTimers, block->hintPlayer, with
  //     HintConditionHolds as its condition), only when the battle
  //     request's hint level (signed 16 bits) is 0..9: the request record
  //     has no hint level yet, so the hints do not run.
  //  9. The players' death sequences. The actors' fall and ground, the
  //     views, the leave step, the army's target and the effect wait for
  //     their owners.
  UpdatePlayerDeathStates(GetGameModeState(), GetCurrentBattlePlayerBlock(), GetCurrentTicksPerFrame(),
                          DeathStateOps{});
}

void UpdateCurrentBattleData() { UpdateBattleData(GetBattleDataBlock()); }
