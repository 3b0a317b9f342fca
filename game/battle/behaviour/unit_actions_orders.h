#pragma once
// The units' side of the army's orders and the shooting kinds: the action
// handlers of kinds 1, 38, 43, 44, 45, 52, 54, 57, 59 and 70, which carry
// out at unit level what the army AI has ordered (halt, leave the field,
// take an ordered position, form up and shoot at an ordered point, wait for
// an escort), warp the leader to its player or shoot at an enemy group; and
// the two small operations they share.
//
// Sections: shared operations, action handlers.
//
// The destination point of a unit is the first of its working points
// (UnitRuntimeRecord::points[0]).
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase; the army AI records they write are read by the "ThreadUpdateAlgo"
// worker only between the scene's kick and wait.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct UnitRuntimeRecord;

// The army orders these kinds carry out.
inline constexpr int32_t kArmyOrderAimAtGoal = 16;
inline constexpr int32_t kArmyOrderHalt = 17;
inline constexpr int32_t kArmyOrderTakePosition = 20;
inline constexpr int32_t kArmyOrderFormUp = 21;

// ------------------------------------------------------------- shared operations

// Walks toward `angle` while the leader can: without any of its action
// events 12, 34 and 5 the pad is reset; otherwise, unless
// TurnAwayFromBehind turns it away from an angle behind it, the unit turns
// in place (turn limit `angle`, request words 0, turn step 0, turning bit
// set, keep-request bit cleared).
void WalkWhileAble(UnitRuntimeRecord* record, float angle);
// The terrain height under `point` when the point lies inside the battle
// world and that height is above 0; else 0.
float GroundHeightUnder(const hxgl::S_VECTOR4& point);

// ------------------------------------------------------------- action handlers

void ActionHaltArmy(UnitRuntimeRecord* const* range);             // 1
void ActionWaitEscortProgress(UnitRuntimeRecord* const* range);   // 38
void ActionFaceOrderGoal(UnitRuntimeRecord* const* range);        // 43
void ActionShootAtOrderGoal(UnitRuntimeRecord* const* range);     // 44
void ActionArmyLeavesField(UnitRuntimeRecord* const* range);      // 45
void ActionWarpToPlayer(UnitRuntimeRecord* const* range);         // 52
void ActionTakeOrderPosition(UnitRuntimeRecord* const* range);    // 54
void ActionFindFormationSlot(UnitRuntimeRecord* const* range);    // 57
void ActionShootFromFormation(UnitRuntimeRecord* const* range);   // 59
void ActionShootAtEnemyGroup(UnitRuntimeRecord* const* range);    // 70
