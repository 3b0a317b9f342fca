#pragma once
// The army orders: the handlers of the AI state table's entries 34..73
// (entry = 34 + order) that turn an army's current task into states, and
// the stratagem cast the orders and states share.
//
// Sections: the stratagem cast, the order handlers.
//
// An order handler runs while the army is in state 0. It either enters a
// state (the order stays while the state works), clears the order
// (SetArmyOrder(0)), or converts it into another order. A target read from
// a record that names nothing, or no longer qualifies, clears the order.
//
// Order 0 (RunNoOrder) lives with the driver.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/battle_sim_block.h"

// ------------------------------------------------------- the stratagem cast

// The stratagem id (0..127) of the army's item slot in its side set-up
// entry; -1 when the item slot is not 0..5, the army has no set-up entry
// (42 and above) or the slot holds no stratagem.
int32_t ArmyItemSlotStratagem(const ArmyAiRecord& record);
// Starts the stratagem of the army's item slot aimed at `point` on the
// battle's stratagem board and gives up the item slot (-1). False, and
// nothing changed, without a stratagem in the slot.
bool StartArmyStratagem(ArmyAiRecord* record, const hxgl::S_VECTOR4& point);

// ------------------------------------------------------- the order handlers

void RunTakeBaseOrder(ArmyAiContext& context);          // 1
void RunGoToPointOrder(ArmyAiContext& context);         // 2
void RunAttackArmyOrder(ArmyAiContext& context);        // 3
void RunCaptureBaseOrder(ArmyAiContext& context);       // 4
void RunMoveToPointOrder(ArmyAiContext& context);       // 5
void RunDefendBaseOrder(ArmyAiContext& context);        // 6
void RunFollowAllyOrder(ArmyAiContext& context);        // 7
void RunWithdrawToBaseOrder(ArmyAiContext& context);    // 8
void RunRetreatOrder(ArmyAiContext& context);           // 9
void RunGuardBaseOrder(ArmyAiContext& context);         // 10
void RunAccompanyOrder(ArmyAiContext& context);         // 11
void RunMapSlotPointOrder(ArmyAiContext& context);      // 12
void RunPursueArmyOrder(ArmyAiContext& context);        // 13
void RunGoToBaseNodeOrder(ArmyAiContext& context);      // 14
void RunHoldPointOrder(ArmyAiContext& context);         // 15
// Orders 16 and 17 keep one handler each, doing the same.
void RunFacePointOrder(ArmyAiContext& context);         // 16
void RunFacePointOrderB(ArmyAiContext& context);        // 17
void RunPursueArmyOrderB(ArmyAiContext& context);       // 18
void RunMoveToPointOrderB(ArmyAiContext& context);      // 19
void RunTakePositionOrder(ArmyAiContext& context);      // 20
void RunMoveFacingOrder(ArmyAiContext& context);        // 21
void RunMoveToNodeOrder(ArmyAiContext& context);        // 34
void RunCastStratagemOrder(ArmyAiContext& context);     // 35, 37 and 38
void RunAttackObjectOrder(ArmyAiContext& context);      // 36
void RunRetakeBaseOrder(ArmyAiContext& context);        // 39
