#pragma once
// The army policy handlers: entries 74..83 of the AiStateTable (74 +
// policy). With no order and no reaction to its situation, an army's
// policy chooses its next order.
//
//   0 PlayerAuto  a player's army steered by the AI: attack the best
//                 hostile army, else as policy 1
//   1 Attack      take an enemy base chosen by route score, or attack the
//                 nearest enemy (policy 9 runs the same handler)
//   2 Support     defend or take the policy base, or move with an
//                 attacking ally, else as policy 1
//   3 Defend      follow the policy army while it is allied, hold the
//                 policy base, or choose a base to hold
//   4 Move        go to the policy base or point
//   5 Garrison    a garrison army guards its base and attacks intruders
//   6 Escort      accompany the policy army while it may be escorted
//   7 Formation   hold a point in front of the army's active map slot
//
// Policy 8's entry stays empty by design.
//
// Runs on the "ThreadUpdateAlgo" worker inside the army AI driver. The
// base choices step the shared random generator (one draw per scored
// base, one per neighbour considered).

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"

void RunPlayerAutoPolicy(ArmyAiContext& context);
void RunAttackPolicy(ArmyAiContext& context);
void RunSupportPolicy(ArmyAiContext& context);
void RunDefendPolicy(ArmyAiContext& context);
void RunMovePolicy(ArmyAiContext& context);
void RunGarrisonPolicy(ArmyAiContext& context);
void RunEscortPolicy(ArmyAiContext& context);
void RunFormationPolicy(ArmyAiContext& context);

// The route node of a Formation point (`point`, in front of or behind map
// slot `slot`) by its grid cell's split: an unsplit cell (kind 0) its own
// node; a surface-split cell (kind 5) its own node when that is one of the
// slot's two nodes, else the node of its other part; any other kind the
// part the point lies in. 128 off the grid.
int32_t FormationPointNode(const hxgl::S_VECTOR4& point, const BattleMapSlotRecord& slot);

// The enemy base policy 1 marches on in a campaign battle when it has no
// target of its own: the enemy side's lost main base, else the enemy base
// in play (not excluded) with the best score of half its route distance
// from the army's home base less its distance from the army's cell node
// scaled by a random 50..99 percent; 20 when none.
int32_t ChooseEnemyBaseToAttack(const ArmyAiRecord& record);
// The base the army attacks on its way to `target`: of the bases next to
// its side's front base nearest to it, a neighbour not its side's that is
// `target` itself, or closer to `target` (ties among those by a draw);
// else `target`.
int32_t ChooseStepTowardBase(const ArmyAiRecord& record, int32_t target);
