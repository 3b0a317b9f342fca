#include "game/battle/scene/battle_reduced_step.h"

#include <atomic>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/script/battle_tables.h"

void StepBattleFrameIfReady(BattleDataBlock* block) {
  if (block == nullptr) return;
  const BattleSceneServices& services = GetBattleSceneServices();
  if (services.stepPlayerBlock != nullptr) services.stepPlayerBlock();
  // The stage named by the game-mode state is the one the scene shows;
  // without its map data the records are not stepped.
  const int32_t stage = GetGameModeState()->stageId.load(std::memory_order_relaxed);
  if (!LoadStageSubData(block, stage)) return;
  if (services.stepBases != nullptr) services.stepBases(block);
  if (services.updateOfficers != nullptr) services.updateOfficers(block);
  if (services.stepBattleDataMain != nullptr) services.stepBattleDataMain(block);
}

bool StepReducedBattle() {
  StepBattleFrameIfReady(GetBattleDataBlock());
  return TestAppBusyState();
}

bool TestAppBusyState() {
  const BattleSceneServices& services = GetBattleSceneServices();
  return services.appBusy != nullptr && services.appBusy();
}
