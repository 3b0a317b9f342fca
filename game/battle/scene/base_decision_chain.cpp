/*
 * Runs one base's turn, from the army count to the item spawn. The two pressure numbers counted
 * first are shared: the capture decides on them, and the under-attack flag is set from them near
 * the end.
 */
#include "game/battle/scene/base_decision_chain.h"

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/base_ownership.h"
#include "game/data/state/battle_setup.h"

void RunBaseDecisionChain(const BaseStepScope& scope, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base < 0 || base >= kBattleBases || TestGameModeFlags(kModeNoBaseStep, 0)) return;
  const int32_t type = GetBattleSetupKind();
  if (type < 0 || type > kLastSteppedBattleKind || (block->bases[base].baseFlags & kBaseFlagStepped) == 0) return;
  int32_t pressure[2] = {0, 0};
  CountArmiesInBaseArea(scope, base, pressure);
  CheckBasePlacement(scope, base);
  // The capture makes the base's strength total anew before it weighs it.
  ResolveBaseCapture(scope.system, base, pressure, scope.ops.capture);
  UpdateBaseDurability(base);
  UpdateBaseGarrisonArmy(scope, base);
  DispatchFromBase(scope, base);
  // Comes after durability, garrison and dispatch, so those read the flag as it stood before this
  // refresh.
  UpdateBaseUnderAttack(base, pressure);
  SpawnBaseItem(scope, base);
}
