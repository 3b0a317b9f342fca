/*
 * Brings a battle from prepared records to its running state. BeginBattleStep runs the players'
 * begin steps and spawns their units, shows the start targets, then takes one of two branches on
 * the resume flag. A fresh battle starts its AI and computes its base strengths, while a resumed
 * one restores its units, message table, base AI and node actions instead. Both branches end in
 * the common begin call and the activation of the route tables. The functions share the battle
 * data block and reach other systems through service pointers, each tested for null before its
 * call.
 */
#include "game/battle/scene/battle_begin_step.h"

// Sections: the start targets, the base values, the restored battle, the
// step.

#include <algorithm>

#include "game/app/game_system.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_target_part.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_missions.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/node_action_table.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/scene/unit_binding.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/sim/route_table_build.h"

namespace {

// With no game system, the program counts as not quitting, so the restore goes ahead.
bool Quitting() {
  const GameSystem* system = GetGameSystem();
  return system != nullptr && system->IsQuitting();
}

}  // namespace

// ---------------------------------------------------------- the start targets

void ShowStartTargets(BattleDataBlock* block) {
  if (block == nullptr) return;
  const HudServices& hud = GetHudServices();
  HudObjectTable* table = GetHudObjectTable();
  HudTargetPart* part = table != nullptr ? table->targetPart : nullptr;
  for (const BattleMissionEntry& target : block->map.missions) {
    if (target.state != kMissionRunning) continue;
    if (target.kind == kStartTargetArmy) {
      if (target.target < 0 || target.target >= kBattleArmies) continue;
      BattleArmyRecord& army = block->armies[target.target];
      if (!IsArmyOnField(army)) continue;
      if (hud.markTargetArmy != nullptr) hud.markTargetArmy(target.target);
      // The army is marked on every call, but the flag word changes only when none of the three
      // bits is set: flags 0 become 0x400, while flags 0x800 stay as they are.
      if ((army.flags & kArmyFlagsTargetShown) == 0) army.flags |= kArmyFlagShownTarget;
    } else if (target.kind == kStartTargetBase) {
      if (target.target < 0 || target.target >= kBattleBases) continue;
      const BattleBaseRecord& base = block->bases[target.target];
      if (!IsBaseValid(base)) continue;
      AddHudTargetPoint(part, base.position[0], base.position[2]);
      if (hud.miniMapTargetPoint != nullptr) hud.miniMapTargetPoint(base.position[0], base.position[2]);
    }
  }
}

// ------------------------------------------------------------- the base values

void SetupBaseValues(BattleDataBlock* block) {
  if (block == nullptr) return;
  const BattleSceneServices& services = GetBattleSceneServices();
  const BaseKindRow* kinds = services.baseKindRows != nullptr ? services.baseKindRows() : nullptr;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    // This check stands before the kind test, so a base still gets its stage object when the kind
    // rows are absent or its kind is out of range.
    if (base.level >= kBaseLevelWithObject && services.baseStageObject != nullptr &&
        services.registerBaseStageObject != nullptr) {
      const int32_t object = services.baseStageObject(b);
      // Both 0 and -1 mean the stage has no object for the base. Asking first keeps a repeated
      // step from registering a second one.
      if (object == 0 || object == -1) services.registerBaseStageObject(b);
    }
    if (kinds == nullptr || base.kind < 0 || base.kind >= kBaseKinds) continue;
    // With a strength base of 100 and a multiplier of 20, a level 3 base gets 100 + 20 * 3 = 160.
    // Current and maximum strength take the same value, so the base starts at full strength.
    const int32_t value = kinds[base.kind].strengthBase + kBaseKindMultipliers[base.kind] * base.level;
    base.strength = value;
    base.strengthMax = value;
  }
}

// --------------------------------------------------------- the restored battle

void RestoreUnitActors() {
  if (Quitting()) return;
  const BattleSceneServices& services = GetBattleSceneServices();
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) RestoreSavedUnit(unit);
  if (services.restoreActorManager != nullptr) services.restoreActorManager();
  const UnitDefeatScope scope = CurrentUnitDefeatScope();
  // A separate pass, so defeated units are taken out only after all the saved units and the actor
  // manager have been restored.
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) RemoveUnitIfDefeated(scope, unit);
}

void RestoreMessageTable(int32_t* entries, int32_t count, const SavedMessageRow* rows) {
  // Entry 0 stands in for an entry beyond the table, so an empty table
  // has nowhere to write.
  if (entries == nullptr || count <= 0 || rows == nullptr) return;
  for (int32_t row = 0; row < kSavedMessageRows; ++row) {
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t entry = 4 * row + k;
      // Row 2, k 3 goes to entry 11, but with a count of 10 it lands in entry 0. Later overflowing
      // values replace earlier ones there, so a short table ends with the last saved value in
      // entry 0.
      entries[entry < count ? entry : 0] = rows[row][k];
    }
  }
}

// -------------------------------------------------------------------- the step

void BeginBattleStep() {
  const BattleSceneServices& services = GetBattleSceneServices();
  BattleDataBlock* block = GetBattleDataBlock();
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (players != nullptr && services.playerBeginStep != nullptr) {
    // The clamp keeps the player indices within 0..kBattlePlayerCount - 1 whatever the block
    // holds.
    const int32_t count = std::clamp(players->playerCount, 0, kBattlePlayerCount);
    for (int32_t player = 0; player < count; ++player) services.playerBeginStep(player);
  }
  // The players' common begin step: their own units and actors (a
  // restored battle brings its saved ones back below instead).
  SpawnPlayerUnits(players);
  ShowStartTargets(block);
  if (TestGameModeFlags(kModeResume, 0)) {
    RestoreUnitActors();
    if (services.staticMessageTable != nullptr && services.savedMessageRows != nullptr) {
      // Starting at 0 makes RestoreMessageTable do nothing if the service leaves the count unset.
      int32_t count = 0;
      int32_t* entries = services.staticMessageTable(&count);
      RestoreMessageTable(entries, count, services.savedMessageRows());
    }
    if (services.restoreBaseAi != nullptr) services.restoreBaseAi();
    RestoreNodeActionTable(GetNodeActionTable());
    if (services.restoreAiAfterNodes != nullptr) services.restoreAiAfterNodes();
  } else {
    if (services.startSimulationAi != nullptr) services.startSimulationAi();
    // Only a fresh battle comes here: in a resumed one this would overwrite the bases' strengths
    // with full values.
    SetupBaseValues(block);
    if (services.restoreBaseStates != nullptr) services.restoreBaseStates();
  }
  if (services.battleBeginCommon != nullptr) services.battleBeginCommon();
  // The base control spread may run on the route tables from now on.
  if (RouteBuildState* routes = GetRouteTableState()) routes->active = 1;
}
