#include "game/battle/scene/battle_systems_update.h"

#include "game/render/manager/render_mgr.h"

void UpdateBattleSystems() {
  // 1. Before the view modules step: a camera a module drives starts this
  //    frame from its reset when one was asked for.
  UpdateActiveCameras();

  // Steps that join here, after step 1 and in this order, with their
  // owners (none of them is built yet, so none is called):
  //  2. UpdateBattleData on the battle data block, skipped while game-mode
  //     flag word A's 0x80000, 0x100000 or 0x4000000 is set; in order:
  //     ProcessRelocationRequests (the relocation requests),
  //     UpdateUnitStrengths (the strength rules), the unit runtime step
  //     (the battle rules), UpdateBattleEvents on the BattleEventSystem (the
  //     event queues), RunBattleTasks on the BattleTaskSchedule (the
  //     periodic tasks), UpdatePlayers (with UpdatePlayerEventBits,
  //     UpdatePlayerInput, UpdatePlayerStratagem, UpdatePlayerOrders over the
  //     battle rules' lock, gauge, order and per-second steps), the map step
  //     (the battle map rules), UpdateMapObjectives and UpdateMissions (the
  //     map record's objective pages and mission entries), UpdateHints when
  //     the battle request's hint level is 0..9 (the hint conditions and
  //     ShowBattleHint of the battle rules, the last hint time of the
  //     game-mode state), UpdatePlayerDeathStates (the game-mode state's
  //     per-player death words, the actors' fall and the views' steps).
  //  3. StepRunningStratagems on the battle's stratagem runner (the battle
  //     AI).
  //  4. The refresh (slot 3) of each of the three CBattleInfluenceMap layers
  //     of the CBattleVisionMap (the battle systems' allocation).
  //  5. UpdateEmplacements (EmplacementTable), UpdateReinforcements
  //     (ReinforcementTable), UpdateVisionMarkers (VisionMarkerPool), the
  //     companion tables of the battle systems' allocation.
}
