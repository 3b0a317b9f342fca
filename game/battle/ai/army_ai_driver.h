#pragma once
// The army AI driver: one call per algorithm step for each of the 250 army
// AI records, in record order, on the "ThreadUpdateAlgo" worker.
//
// Every step an active record's timers run; every 12 steps (the step
// countdown, which starts at the army index mod 12) its targets are
// refreshed, its flags and engagement updated, its situation classified
// and the AiStateTable's handler of its state run. The players' armies
// (outside game-mode flag 2) only have their targets, flags and engagement
// refreshed, every step, and run no handler.
//
// Sections: the driver, the per-step parts, the situation, the level-0
// handlers, the idle heading.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"

// Situation codes of ClassifyArmySituation.
inline constexpr int32_t kArmySituationCutOff = 0;
inline constexpr int32_t kArmySituationRetreat = 1;
inline constexpr int32_t kArmySituationOwnRequest = 2;
inline constexpr int32_t kArmySituationAiRequest = 3;
inline constexpr int32_t kArmySituationRecover = 4;
inline constexpr int32_t kArmySituationChasePlayer = 5;
inline constexpr int32_t kArmySituationBaseCutOff = 6;
inline constexpr int32_t kArmySituationNone = 7;

// ------------------------------------------------------------- the driver

// One step of army AI record `record` with the simulation block's army
// context `context` (which it fills; the handler receives it). Nothing
// for a null context or record, or an inactive record.
void UpdateArmyAi(ArmyAiContext* context, ArmyAiRecord* record);

// ---------------------------------------------------------- per-step parts

// Every step: the step timer lowered by one while not 0; a pending timed
// reset (flag 0x40) that is due by the mode frame counter ends the state
// and the order and stops the army.
void ApplyTimedArmyReset(ArmyAiRecord* record);
// A player's army first gets policy 0 and stops; then an order or state
// whose goal has no node is aimed again at its target army, base or the
// army's own position.
void RefreshArmyTargets(ArmyAiRecord* record, bool playerArmy);
// Flag 0x8 cleared while the hold byte is 0; flag 0x10 (weak side) set
// when the army does not have exactly one group in play and its side's
// count word is at least 4, else cleared.
void UpdateArmyAiFlags(ArmyAiRecord* record);
// A player's army: the engaged army is the army of the group that the
// player's group fights (flag 0x2), else none.
void UpdatePlayerEngagement(ArmyAiRecord* record, int32_t player);
// The enemy army that the army's groups fight, its steps since combat, and
// the end of a chase of a player that no longer fights it.
void UpdateArmyEngagement(ArmyAiRecord* record);
// The army that the army's current group, else the first of its first six
// groups that is engaged and not withdrawn, fights, when the army may
// target it (CanTargetArmy); null when none.
ArmyAiRecord* FindEngagedEnemyArmy(const ArmyAiRecord* record);

// ------------------------------------------------------------ the situation

// The code of the first situation test that holds (retreat 1, own request
// 2, AI request 3, cut off 0, go and recover 4, chase a player 5, base cut
// off 6; none 7) into the context; a test that holds ends the order and
// the state first.
void ClassifyArmySituation(ArmyAiContext& context);

// --------------------------------------------------- the level-0 handlers

// State 0: stop facing the idle heading, then the handler of the order.
void RunIdleArmyState(ArmyAiContext& context);
// Order 0: the reaction or the policy, then the new order's handler in the
// same step.
void RunNoOrder(ArmyAiContext& context);
// The reaction to the situation code; the policy handler (a policy below
// 10) when the code has none or it did not act.
void ChooseArmyReaction(ArmyAiContext& context);

// ----------------------------------------------------------- the idle heading

// The heading of an army without a move: the order heading under orders
// 20 and 21, else toward the nearest (by route) leader army of the first
// hostile side that has one, else the current heading.
float GetIdleFacing(const ArmyAiContext& context);

// ------------------------------------------------------------------ helpers

// Player 0 or 1 whose army `army` is, -1 for none.
int32_t FindArmyPlayer(int32_t army);
// The groups of the army's group list (its first six) that are in play:
// their group record has none of the flags 0x1, 0x2 and 0x4.
int32_t CountArmyGroupsInPlay(const BattleArmyRecord& army);
