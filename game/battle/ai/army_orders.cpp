/*
 * Turns an army's current order into the state that carries it out. The handlers read the order's
 * target from the AI record, check that it still qualifies, and then enter a state aimed at it,
 * drop the order by setting order 0, or swap it for another order. Because the order usually stays
 * in the record while the state works, a handler decides afresh from current positions and owners
 * when it runs again. The stratagem cast builds on this: the army marches until it is close
 * enough, and a later run then drops the order and uses up the item slot.
 */
#include "game/battle/ai/army_orders.h"

#include <cmath>

#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/army_states.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/sim_constants.h"

// Sections: the stratagem cast, point and army orders, base orders, the
// battle object and stratagem orders.

namespace {

// This bit is tested in the battle army record's flags, not in the AI record's flags.
constexpr uint32_t kArmyRetreating = 0x8u;
constexpr int32_t kItemSlots = kSideSetupItemSlots;
// A cast aimed at a point reaches at least this far.
constexpr int32_t kLeastPointRange = 300;

bool IsNode(int32_t node) { return node >= 0 && node < kBattleRouteNodes; }

void ClearOrder(ArmyAiRecord* record) { SetArmyOrder(0, record); }

// State 1 within 500 of `point` on `node`, else state `farState`, aimed at
// the point.
void EnterNearOrFar(ArmyAiRecord* record, int32_t farState, int32_t node, const hxgl::S_VECTOR4& point) {
  // The distance is judged afresh on each run of a handler, so an army that has marched close
  // changes to the direct move while its order stays the same.
  const int32_t state = IsArmyNear(*record, point, node) ? ARMY_STATE_MOVE_DIRECT : farState;
  EnterArmyStateAtPoint(state, record, node, point, 0.0f);
}

bool IsOrderGoalNear(const ArmyAiRecord& record) { return IsArmyNear(record, record.orderGoal, record.orderGoalNode); }

hxgl::S_VECTOR4 BasePoint(const BattleBaseRecord& base) {
  return hxgl::S_VECTOR4{base.position[0], base.position[1], base.position[2], 1.0f};
}

// The battle army record position of an army AI record's army.
bool ArmyBattlePosition(const ArmyAiRecord& record, hxgl::S_VECTOR4* out) {
  // Without a battle record the output is left untouched, so a caller can preset it with a
  // fallback, as the stratagem cast does.
  const BattleArmyRecord* army = GetArmyRecord(record.army);
  if (army == nullptr) return false;
  *out = hxgl::S_VECTOR4{army->position[0], army->position[1], army->position[2], 1.0f};
  return true;
}

// An enemy battle object, or an enemy army the army may fight, inside base
// `base` (its node one of the base's nodes).
bool HasEnemyInBase(const ArmyAiRecord& record, int32_t base) {
  const int32_t other = OpposingSide(ArmyAiSideOf(record));
  int32_t objectNode = kSimNoNode;
  // Being reported at the base is not enough: the object's node must also be one the base lists.
  if (FindEnemyObjectNodeAtBase(base, other, &objectNode) && IsNodeOfBase(base, objectNode)) return true;
  const ArmyAiRecord* intruder = GetArmyAiRecord(FindEnemyArmyAtBase(base, other));
  // CanTargetArmy comes first, so the node is read only for an intruder it accepts.
  return CanTargetArmy(intruder, record) && IsNodeOfBase(base, intruder->node);
}

}  // namespace

// ------------------------------------------------------- the stratagem cast

int32_t ArmyItemSlotStratagem(const ArmyAiRecord& record) {
  const SideSetupEntry* entry = GetSideSetupEntry(record.army);
  if (entry == nullptr || record.itemSlot < 0 || record.itemSlot >= kItemSlots) return -1;
  const int32_t stratagem = entry->itemSlots[record.itemSlot];
  // Values outside the stratagem range read the same as a missing slot, so callers only need to
  // test for a result below 0.
  return stratagem >= 0 && stratagem <= kSideSetupLastStratagem ? stratagem : -1;
}

bool StartArmyStratagem(ArmyAiRecord* record, const hxgl::S_VECTOR4& point) {
  if (record == nullptr || ArmyItemSlotStratagem(*record) < 0) return false;
  // The slot number must be handed over before it is given up on the next line. Once it is -1, a
  // second call finds no stratagem and returns false, so one slot cannot be cast twice.
  GetBattleAiServices().allocStratagemRecord(record->army, record->itemSlot, point);
  record->itemSlot = -1;
  return true;
}

// ------------------------------------------------- point and army orders

void RunGoToPointOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // Arrival ends this order. RunMoveToPointOrder, by contrast, keeps its order when near and goes
  // on with the direct move.
  if (IsOrderGoalNear(*record)) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateAtPoint(ARMY_STATE_ROUTE_MARCH, record, record->orderGoalNode, record->orderGoal, 0.0f);
}

void RunAttackArmyOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // A lost target ends the order here, while RunPursueArmyOrder keeps its order in the same case.
  if (IsTargetLost(*record)) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateOnArmy(ARMY_STATE_PURSUE, record, record->orderTargetArmy);
}

void RunMoveToPointOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // There is no arrival test: only a goal node that is out of range or closed ends the order. An
  // army that has arrived keeps it and is sent to the same point again.
  if (!IsNode(record->orderGoalNode) || IsRouteNodeClosed(record->orderGoalNode)) {
    ClearOrder(record);
    return;
  }
  EnterNearOrFar(record, ARMY_STATE_ROUTE_MARCH, record->orderGoalNode, record->orderGoal);
}

void RunFollowAllyOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const ArmyAiRecord* target = GetArmyAiRecord(record->orderTargetArmy);
  // The null test has to stay first, since both tests after it read the target's record. Any one
  // of the three ends the order.
  if (target == nullptr || (target->flags & kArmyAiActive) == 0 || SideSeesArmy(*record, *target)) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateOnArmy(ARMY_STATE_FOLLOW_ALLY, record, record->orderTargetArmy);
}

void RunRetreatOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  // The order lasts as long as the battle army record is marked as retreating. Reaching the goal
  // does not end it here.
  if (army == nullptr || (army->flags & kArmyRetreating) == 0) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateAtPoint(ARMY_STATE_MOVE_TO_NODE, record, record->orderGoalNode, record->orderGoal, 0.0f);
}

void RunAccompanyOrder(ArmyAiContext& context) {
  // The accompanied army is not checked here; RunEscortPolicy checks it before it gives this
  // order.
  if (context.record != nullptr) {
    EnterArmyStateOnArmy(ARMY_STATE_ACCOMPANY, context.record, context.record->orderTargetArmy);
  }
}

void RunMapSlotPointOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  // An army without a map slot record has nothing to form up on, so the order ends. The goal
  // itself is not worked out again here: RunFormationPolicy derives it from the slot and stores it
  // with the order.
  if (army == nullptr || GetMapSlotRecord(army->mapSlot) == nullptr) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateAtPoint(ARMY_STATE_MAP_SLOT_POINT, record, record->orderGoalNode, record->orderGoal, 0.0f);
}

void RunPursueArmyOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // A lost target keeps the order: the army stands until a situation test
  // or a request clears it.
  if (IsTargetLost(*record)) return;
  EnterArmyStateOnArmy(ARMY_STATE_PURSUE_MOBILE, record, record->orderTargetArmy);
}

void RunHoldPointOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // An unusable goal does not clear the order, unlike in RunMoveToPointOrder. The army is sent to
  // its own position, so it stands still and takes up the goal again if the node reopens.
  if (!IsNode(record->orderGoalNode) || IsRouteNodeClosed(record->orderGoalNode)) {
    EnterArmyStateAtPoint(ARMY_STATE_MOVE_DIRECT, record, record->node, record->position, 0.0f);
    return;
  }
  EnterNearOrFar(record, ARMY_STATE_ROUTE_MARCH, record->orderGoalNode, record->orderGoal);
}

namespace {

void FaceOrderGoal(ArmyAiRecord* record) {
  if (record == nullptr) return;
  const float dx = record->orderGoal.x - record->position.x;
  const float dz = record->orderGoal.z - record->position.z;
  // Headings are measured from the +z axis toward +x, hence the x difference as the first
  // argument: a goal 10 units along +x gives pi/2, one along +z gives 0. A goal exactly on the
  // army has no direction and gives 0.
  const float heading = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
  // The move goal is the army's own place, so the order asks for a turn and not a march. The
  // computed heading goes in through this call; the state entry below passes 0.
  SetArmyMoveGoal(record->position, record, record->node, heading);
  EnterArmyStateAtPoint(ARMY_STATE_MOVE_DIRECT, record, record->node, record->position, 0.0f);
}

}  // namespace

void RunFacePointOrder(ArmyAiContext& context) { FaceOrderGoal(context.record); }

void RunFacePointOrderB(ArmyAiContext& context) { FaceOrderGoal(context.record); }

void RunPursueArmyOrderB(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (IsTargetLost(*record)) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateOnArmy(ARMY_STATE_PURSUE_B, record, record->orderTargetArmy);
}

void RunMoveToPointOrderB(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // Only the node's range is tested, so a closed node does not end this order as it does in
  // RunMoveToPointOrder.
  if (!IsNode(record->orderGoalNode)) {
    ClearOrder(record);
    return;
  }
  EnterNearOrFar(record, ARMY_STATE_ROUTE_MARCH_B, record->orderGoalNode, record->orderGoal);
}

void RunTakePositionOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // The requested heading is used only once the army is near; on the march 0 is passed. Neither
  // branch clears the order, so the army keeps its position until something else replaces it.
  if (IsOrderGoalNear(*record)) {
    EnterArmyStateAtPoint(ARMY_STATE_HOLD_FACING, record, record->orderGoalNode, record->orderGoal,
                          record->orderHeading);
  } else {
    EnterArmyStateAtPoint(ARMY_STATE_ROUTE_MARCH, record, record->orderGoalNode, record->orderGoal, 0.0f);
  }
}

void RunMoveFacingOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // The move goal gets the final heading before the distance is tested, so it is set for both
  // branches, even though the march below is entered with heading 0.
  SetArmyMoveGoal(record->orderGoal, record, record->orderGoalNode, record->orderHeading);
  if (IsOrderGoalNear(*record)) {
    EnterArmyStateAtPoint(ARMY_STATE_MOVE_DIRECT, record, record->orderGoalNode, record->orderGoal,
                          record->orderHeading);
  } else {
    EnterArmyStateAtPoint(ARMY_STATE_ROUTE_MARCH, record, record->orderGoalNode, record->orderGoal, 0.0f);
  }
}

void RunMoveToNodeOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (IsOrderGoalNear(*record)) {
    // The flag follows the march: set on each run that finds the army far from the goal, cleared
    // on the run that finds it near. The order itself stays in both cases.
    record->flags &= ~kArmyAiMarchingToOrderNode;
    EnterArmyState(ARMY_STATE_MOVE_DIRECT, record);
    return;
  }
  record->flags |= kArmyAiMarchingToOrderNode;
  EnterArmyStateAtPoint(ARMY_STATE_MOVE_TO_NODE, record, record->orderGoalNode, record->orderGoal, 0.0f);
}

// -------------------------------------------------------------- base orders

void RunTakeBaseOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (GetBaseRecord(record->orderTargetBase) == nullptr) {
    ClearOrder(record);
    return;
  }
  // This only swaps the order and enters no state. Ownership, border and approach are tested by
  // RunCaptureBaseOrder when the new order runs.
  SetArmyOrderAtBase(kArmyAiOrderCaptureBase, record, record->orderTargetBase);
}

void RunCaptureBaseOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t base = record->orderTargetBase;
  const BaseAiRecord* baseAi = GetArmyAiBase(base);
  const int32_t side = ArmyAiSideOf(*record);
  // The null test must lead, because the owner and the approach node are read from the base AI
  // record. The order ends when the base already belongs to the army's side, does not border that
  // side's bases, or has no usable approach node.
  if (baseAi == nullptr || GetBaseRecord(base) == nullptr || baseAi->owner == side || !BordersSideBase(base, side) ||
      !IsRouteNodeUsable(GetBaseApproachNode(record->army, baseAi))) {
    ClearOrder(record);
    return;
  }
  // When an ally is already fighting the garrison, the army joins a standoff built around that
  // ally and does not advance on the base itself.
  const int32_t ally = FindArmyFightingGarrison(base, side);
  if (ally != kBattleNoArmy) {
    EnterBaseStandoff(record, base, ally);
  } else {
    EnterArmyStateAtBase(ARMY_STATE_ADVANCE_ON_BASE, record, base);
  }
}

void RunDefendBaseOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t base = record->orderTargetBase;
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  const BattleSimBlock* work = GetBattleSimBlock();
  if (baseRecord == nullptr || work == nullptr || !MayHoldBase(GetArmyAiBase(base), *record)) {
    ClearOrder(record);
    return;
  }
  const int32_t side = ArmyAiSideOf(*record);
  const int32_t other = OpposingSide(side);
  // An intruder the army can reach without passing an enemy base is left
  // to the policy.
  int32_t objectNode = kSimNoNode;
  // Finding no enemy base on the way ends the order. An intruder that stands behind an enemy base
  // does not, and the army goes on to its place at the base.
  if (FindEnemyObjectNodeAtBase(base, other, &objectNode) &&
      FindBaseOnRoute(record->node, objectNode, other) == kBattleNoBase) {
    ClearOrder(record);
    return;
  }
  const ArmyAiRecord* intruder = GetArmyAiRecord(FindEnemyArmyAtBase(base, other));
  if (CanTargetArmy(intruder, *record) && FindBaseOnRoute(record->node, intruder->node, other) == kBattleNoBase) {
    ClearOrder(record);
    return;
  }
  const int32_t node = baseRecord->routeNode;
  // Only the next hop toward the base is tested for a gate of the army's own side, not the whole
  // route.
  if (!IsRouteNodeUsable(node) || IsGateOfSideOnLink(record->node, NextArmyRouteHop(record->node, node), side)) {
    ClearOrder(record);
    return;
  }
  hxgl::S_VECTOR4 point;
  // The point depends on the army as well as the node, so it comes from the area's cells and not
  // from the base position.
  GetAreaCellCentre(*work, node, record->army, &point);
  EnterNearOrFar(record, ARMY_STATE_ROUTE_MARCH, node, point);
}

void RunWithdrawToBaseOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // This is tested first, so a recovered army drops the order wherever it is, even halfway to the
  // base.
  if (IsBackToStrength(*record)) {
    ClearOrder(record);
    return;
  }
  const int32_t side = ArmyAiSideOf(*record);
  const BattleBaseRecord* base = GetBaseRecord(FindNearestOwnBase(record->node, side));
  // The nearest own base is the only candidate and is looked up again on each run. If it is under
  // attack or the way to it is blocked, the order ends; the next nearest base is not tried.
  if (base == nullptr || (base->baseFlags & kBaseFlagUnderAttack) != 0 ||
      IsRouteBlocked(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), side, record->node,
                     base->routeNode, 0)) {
    ClearOrder(record);
    return;
  }
  // Recovery starts on reaching the base's route node; the exact base position is only the aim of
  // the march.
  if (record->node == base->routeNode) {
    EnterArmyState(ARMY_STATE_RECOVER, record);
  } else {
    EnterArmyStateAtPoint(ARMY_STATE_MOVE_TO_NODE, record, base->routeNode, BasePoint(*base), 0.0f);
  }
}

void RunGuardBaseOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t base = record->orderTargetBase;
  // An enemy inside the base ends the order, so that RunGarrisonPolicy can attack it. Both must
  // judge "inside" by the same node test: if only this one saw the enemy, the policy would give
  // the guard order straight back.
  if (GetBaseRecord(base) == nullptr || HasEnemyInBase(*record, base)) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateAtBase(ARMY_STATE_GUARD_BASE, record, base);
}

void RunGoToBaseNodeOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t base = record->orderTargetBase;
  const BaseAiRecord* baseAi = GetArmyAiBase(base);
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  const BattleSimBlock* work = GetBattleSimBlock();
  // A missing base or unusable node does not clear the order but turns it into holding the present
  // position. The state is entered at once, without waiting for the hold order's own handler.
  if (baseAi == nullptr || baseRecord == nullptr || work == nullptr || !IsRouteNodeUsable(baseAi->node)) {
    SetArmyOrderAtPoint(kArmyAiOrderHoldPoint, record, record->node, record->position, 0.0f);
    EnterArmyStateAtPoint(ARMY_STATE_MOVE_DIRECT, record, record->node, record->position, 0.0f);
    return;
  }
  const int32_t node = baseAi->node;
  if (baseAi->owner == ArmyAiSideOf(*record) && record->node == node) {
    const hxgl::S_VECTOR4 point = BasePoint(*baseRecord);
    // The node is looked up from the base position, because that point may lie on a different node
    // from the one the army has reached.
    EnterArmyStateAtPoint(ARMY_STATE_MOVE_DIRECT, record, GetGridCellInfluence(point), point, 0.0f);
    return;
  }
  hxgl::S_VECTOR4 point;
  GetAreaCellCentre(*work, node, record->army, &point);
  EnterArmyStateAtPoint(ARMY_STATE_ROUTE_MARCH, record, node, point, 0.0f);
  // The march is announced only on this branch, after its state has been entered; holding in place
  // and the last move inside an own base announce nothing.
  AnnounceBaseMarch(context);
}

void RunRetakeBaseOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // An army that may not move idles with its order intact, so it can set out once the flag is
  // gone.
  if ((record->flags & kArmyAiStationary) != 0) {
    EnterArmyState(ARMY_STATE_IDLE, record);
    return;
  }
  const int32_t base = record->orderTargetBase;
  const BaseAiRecord* baseAi = GetArmyAiBase(base);
  // Standing on any node of the base already ends the order, whether or not the base has changed
  // hands.
  if (baseAi == nullptr || GetBaseRecord(base) == nullptr || baseAi->owner == ArmyAiSideOf(*record) ||
      IsNodeOfBase(base, record->node) || !IsRouteNodeUsable(GetBaseApproachNode(record->army, baseAi))) {
    ClearOrder(record);
    return;
  }
  EnterArmyStateAtPoint(ARMY_STATE_ROUTE_MARCH, record, record->orderGoalNode, record->orderGoal, 0.0f);
  // The march leaves the fight it is in.
  record->flags &= ~kArmyAiEngaged;
  // The flag and the pointer go together: clearing only the flag would leave the record pointing
  // at the army it was fighting.
  record->engagedArmy = nullptr;
}

// ---------------------------------------- battle object and stratagem orders

void RunAttackObjectOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  hxgl::S_VECTOR4 point;
  int32_t node;
  if (!IsBattleObjectAttackable(*record, record->orderBattleObject, &point, &node)) {
    ClearOrder(record);
    return;
  }
  EnterAttackObject(record, record->orderBattleObject);
}

void RunCastStratagemOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t stratagem = ArmyItemSlotStratagem(*record);
  if (stratagem < 0) {
    ClearOrder(record);
    return;
  }
  int32_t range = 0;
  // Without a range from the service the value starts at 0, which a point target below still
  // raises to 300.
  if (GetBattleAiServices().stratagemRange(stratagem, &range)) range = static_cast<int16_t>(range);

  bool cast = false;
  // The target kinds are tried as base, army, battle object, then point, and the first one named
  // decides. For a base the range plays no part: the army has to stand on one of the base's nodes.
  if (record->orderTargetBase < kSimBases) {
    cast = IsNodeOfBase(record->orderTargetBase, record->node);
    if (!cast) EnterArmyStateAtBase(ARMY_STATE_ROUTE_MARCH, record, record->orderTargetBase);
  } else if (const ArmyAiRecord* target = GetArmyAiRecord(record->orderTargetArmy); target != nullptr) {
    // The distance ignores height, and a target exactly at the range counts as reached.
    cast = HorizontalDistance(record->position, target->position) <= static_cast<float>(range);
    if (!cast) EnterArmyStateOnArmy(ARMY_STATE_ROUTE_MARCH, record, record->orderTargetArmy);
  } else if (record->orderBattleObject < kArmyAiNoBattleObject) {
    // A cast on a battle object waits; the order stays.
    return;
  } else {
    // A range of 120 becomes 300, while one of 450 stays as it is. The minimum applies to point
    // targets only.
    if (range <= kLeastPointRange) range = kLeastPointRange;
    cast = HorizontalDistance(record->position, record->orderGoal) <= static_cast<float>(range);
    if (!cast) {
      EnterArmyStateAtPoint(ARMY_STATE_ROUTE_MARCH, record, record->orderGoalNode, record->orderGoal, 0.0f);
    }
  }
  // Not close enough yet: a march has been entered above and the order stays, so a later run tests
  // again.
  if (!cast) return;
  // StartArmyStratagem still reads the item slot after this, so clearing the order must leave the
  // slot alone.
  ClearOrder(record);
  // The cast is aimed at the caster's own place, whichever target brought it here. The battle
  // record's position replaces the AI record's when there is one.
  hxgl::S_VECTOR4 point = record->position;
  ArmyBattlePosition(*record, &point);
  StartArmyStratagem(record, point);
}
