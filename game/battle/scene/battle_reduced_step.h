#pragma once
// The reduced battle step: scenes that show a battle without playing it
// (the residence, the demo frames) step the battle's records once, in
// their first background load step on background reader 0, without the
// actors, the AI threads or the HUD. It is not a per-frame step: the map
// container it reads (about 200 KB) is read once per scene load.

#include "game/battle/mode/battle_data_block.h"

// The player block's frame step, then, when the stage sub-data named by
// the game-mode state (stageId) loads into `block`, the bases' step, the
// officers' update and the battle data's main step, in this order. The
// steps are BattleSceneServices members (absent ones are skipped). Nothing
// without a block.
void StepBattleFrameIfReady(BattleDataBlock* block);
// StepBattleFrameIfReady on the current battle data block, then the
// application's busy test, which it returns.
bool StepReducedBattle();
// True while the application reports itself busy (BattleSceneServices::
// appBusy; false while it has none).
bool TestAppBusyState();
