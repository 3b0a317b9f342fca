#pragma once
// The army AI's goal operations: how the policy, order and state levels of
// an ArmyAiRecord take a target (none, a point, a base, an army) and how a
// goal point is stored.
//
// Indices that name nothing are stored as none: an army outside 0..249 as
// 250, a base outside 0..19 as 20, a node outside 0..127 as 128.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/army_ai_record.h"

// The heading wrapped into (-pi, pi]: 2 pi subtracted above pi, added at or
// below -pi (once: headings come from sums of two wrapped angles).
float WrapArmyHeading(float heading);

// ------------------------------------------------------------ goal points

// Store a goal point with its node (SetArmyMoveGoal also its heading).
// Unless the army's battle record says it goes straight (second flag word
// bit 1), the point first moves onto a free standing point of the node
// (BattleSimServices::findFreePointFrom), which gives the node stored;
// without a free point, or for a node outside 0..127, the point and node
// are stored as asked. The level setters below store their goals the same
// way.
void SetArmyMoveGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node, float heading);
void SetArmyStateGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node);
void SetArmyOrderGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node);
void SetArmyPolicyGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node);

// The goal of base `base`: the battle base record's position (w 1.0) with
// the base AI record's node; (0, 0, 0, 1.0) and node 128 when the base AI
// record names no node (1..127) or the base is none. False in that case.
bool GetArmyBaseGoal(int32_t base, hxgl::S_VECTOR4* point, int32_t* node);

// ------------------------------------------------------------ the state

// State `state` with no target: the state goal at the army's own position
// and node, no target army or base, heading 0.
void EnterArmyState(int32_t state, ArmyAiRecord* record);
// As EnterArmyState, then the state goal = point with node and the state
// heading = heading wrapped into (-pi, pi].
void EnterArmyStateAtPoint(int32_t state, ArmyAiRecord* record, int32_t node, const hxgl::S_VECTOR4& point,
                           float heading);
// State `state` at base `base`: target base = base, no target army,
// heading 0, the state goal at the base's goal (GetArmyBaseGoal).
void EnterArmyStateAtBase(int32_t state, ArmyAiRecord* record, int32_t base);
// State `state` on army `army`: nothing when that army's AI record is not
// active or stands on no node; else target army = army, no target base,
// heading 0, the state goal at that army's position and node.
void EnterArmyStateOnArmy(int32_t state, ArmyAiRecord* record, int32_t army);
// State 31 at base `base` with target army `army`.
void EnterBaseStandoff(ArmyAiRecord* record, int32_t base, int32_t army);

// ------------------------------------------------------------ the order

// The same four forms for the order level; SetArmyOrder(0, record) clears
// the order.
void SetArmyOrder(int32_t order, ArmyAiRecord* record);
void SetArmyOrderAtPoint(int32_t order, ArmyAiRecord* record, int32_t node, const hxgl::S_VECTOR4& point,
                         float heading);
void SetArmyOrderAtBase(int32_t order, ArmyAiRecord* record, int32_t base);
void SetArmyOrderOnArmy(int32_t order, ArmyAiRecord* record, int32_t army);

// An order and then a state (other than 0) whose goal has no node aimed
// again: at the level's target army (SetArmyOrderOnArmy,
// EnterArmyStateOnArmy), else its target base, else the army's own place.
// Goals that follow a moving army or a base so pick up its current place.
void ReaimArmyOrderAndState(ArmyAiRecord* record);

// ------------------------------------------------------------ the policy

// Policy `policy` with no target: no target army or base, policy goal node
// 128, policy goal (0, 0, 0, 1.0), flag 0x40000 cleared.
void InitArmyAiRecord(ArmyAiRecord* record, int32_t policy);
