#pragma once
// The army states: the handlers of the AI state table's entries 0..33 that
// steer one step of an army's task (march, pursue, hold, wait), and the
// small pieces the order handlers share with them.
//
// Sections: shared pieces, the state handlers.
//
// Each handler gets the army AI context of the driver and either keeps the
// state (writing the move goal the army's groups march to), enters another
// state, or ends (state 0 with no target). A target read from a record
// (army, base, node, battle object) that names nothing, or no longer
// qualifies, ends the state; nothing is reported.
//
// State 0 (RunIdleArmyState) and the passing states 18..20 live with the
// driver and the table.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/battle_sim_block.h"

// ------------------------------------------------------------ shared pieces

// The army states the orders enter.
enum ARMY_AI_STATE_ID : int32_t {
  ARMY_STATE_IDLE = 0,
  ARMY_STATE_MOVE_DIRECT = 1,
  ARMY_STATE_RECOVER = 2,
  ARMY_STATE_HOLD_FOR_BASE = 3,
  ARMY_STATE_MOVE_TO_NODE = 4,
  ARMY_STATE_ROUTE_MARCH = 5,
  ARMY_STATE_PURSUE = 6,
  ARMY_STATE_PURSUE_MOBILE = 7,
  ARMY_STATE_FOLLOW_ALLY = 8,
  ARMY_STATE_GUARD_BASE = 9,
  ARMY_STATE_ACCOMPANY = 10,
  ARMY_STATE_MAP_SLOT_POINT = 11,
  ARMY_STATE_PURSUE_B = 12,
  ARMY_STATE_ROUTE_MARCH_B = 13,
  ARMY_STATE_HOLD_FACING = 17,
  ARMY_STATE_ADVANCE_ON_BASE = 30,
  ARMY_STATE_BASE_STANDOFF = 31,
};

// The side (0, 1) of the army's battle record; 2 when it has none.
int32_t ArmyAiSideOf(const ArmyAiRecord& record);
// The side facing `side`: 1 for 0, 0 for 1, 2 otherwise.
int32_t OpposingSide(int32_t side);
// The army stands on `node` within 500 of `point`.
bool IsArmyNear(const ArmyAiRecord& record, const hxgl::S_VECTOR4& point, int32_t node);
// The move goal at the army's own position and node, facing `heading`.
void StopArmy(ArmyAiRecord* record, float heading);
// Route node `node` is one of base `base`'s route nodes; false for a base
// or node out of range.
bool IsNodeOfBase(int32_t base, int32_t node);
// The base AI record of base `base`; null out of range or without a
// simulation block.
BaseAiRecord* GetArmyAiBase(int32_t base);
// An army of `side`'s army list fights base `base`'s garrison: the first
// of them (list order) that has a garrison group in play (group flags 0x1,
// 0x2, 0x4 clear) closer than the garrison reach on the ground plane. The
// reach is battle tuning parameter 22 (in thousandths); 250 when no army
// is that close, the garrison is none or out of play, or there is no
// reach.
int32_t FindArmyFightingGarrison(int32_t base, int32_t side);
// Battle object `object` may be attacked by the army: in use, not of the
// army's side, no base of the other side on the way to its node, its
// node's front value for the army's side below 85 and its node in reach.
// `point` and `node` get where it stands.
bool IsBattleObjectAttackable(const ArmyAiRecord& record, int32_t object, hxgl::S_VECTOR4* point, int32_t* node);
// The node (GetGridCellInfluence of its point) of the enemy battle object
// at base `base` (FindEnemyObjectAtBase with `side`); false when none.
bool FindEnemyObjectNodeAtBase(int32_t base, int32_t side, int32_t* node);
// The next node from `from` toward `to` over open links; 128 when none.
int32_t NextArmyRouteHop(int32_t from, int32_t to);

// ------------------------------------------------------- the state handlers

void RunMoveDirectState(ArmyAiContext& context);           // 1
void RunRecoverState(ArmyAiContext& context);              // 2
void RunHoldForBaseState(ArmyAiContext& context);          // 3
void RunMoveToNodeState(ArmyAiContext& context);           // 4
void RunRouteMarchState(ArmyAiContext& context);           // 5 and 13
void RunPursueState(ArmyAiContext& context);               // 6 and 12
void RunPursueMobileState(ArmyAiContext& context);         // 7
void RunFollowAllyState(ArmyAiContext& context);           // 8
void RunGuardBaseState(ArmyAiContext& context);            // 9
void RunAccompanyState(ArmyAiContext& context);            // 10
void RunMapSlotPointState(ArmyAiContext& context);         // 11
void RunWaitOffRouteState(ArmyAiContext& context);         // 14
void RunHoldApproachState(ArmyAiContext& context);         // 15
void RunAdvanceOnBaseState(ArmyAiContext& context);        // 16
void RunHoldFacingState(ArmyAiContext& context);           // 17
void RunJoinArmyState(ArmyAiContext& context);             // 21
void RunStayWithArmyState(ArmyAiContext& context);         // 23
void RunAttackObjectState(ArmyAiContext& context);         // 29
void UpdateArmyAdvanceOnBase(ArmyAiContext& context);      // 30
void RunBaseStandoffState(ArmyAiContext& context);         // 31
void UpdateArmyStratagemAtDefenders(ArmyAiContext& context);  // 32
void UpdateArmyStratagemAtBase(ArmyAiContext& context);    // 33
