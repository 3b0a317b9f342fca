/*
 * Maps the numbers of AI states, orders and policies to the functions that run them.
 * BuildAiStateTable fills one constant table at compile time, with empty handlers first, then the
 * specific ones, then copies for entries that share a handler. States, orders and policies lie one
 * after another in the army array, while group states have an array of their own because their
 * handlers take another context type. The getters turn a number into an index and differ in what
 * they give for one out of range: an empty handler or null.
 */
#include "game/battle/ai/ai_state_table.h"

#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_orders.h"
#include "game/battle/ai/army_policies.h"
#include "game/battle/ai/army_states.h"
#include "game/battle/ai/group_ai.h"

// Does nothing and leaves the context alone. It fills the unassigned entries, so a caller can run
// whatever an in-range lookup returns without a null test.
void RunEmptyArmyEntry(ArmyAiContext& /*context*/) {}

void RunEmptyGroupEntry(GroupAiContext& /*context*/) {}

namespace {

// States 18, 19 and 20 are passing states: each ends at once without
// touching the move goal. Three handlers, one per state, as the table keeps
// them apart.
void RunTransientState18(ArmyAiContext& context) { EnterArmyState(0, context.record); }
void RunTransientState19(ArmyAiContext& context) { EnterArmyState(0, context.record); }
void RunTransientState20(ArmyAiContext& context) { EnterArmyState(0, context.record); }

constexpr AiStateTable BuildAiStateTable() {
  AiStateTable table{};
  // This must come before the assignments below, which overwrite it. An entry that gets no handler
  // of its own, such as policy 8, keeps the empty one instead of a null pointer.
  for (ArmyStateHandler& entry : table.army) entry = &RunEmptyArmyEntry;
  for (GroupStateHandler& entry : table.group) entry = &RunEmptyGroupEntry;

  table.army[kArmyAiStateStandby] = &RunIdleArmyState;
  // States use their own number as the index, with no offset, because they come first in the army
  // array.
  table.army[kArmyAiStateMoveDirect] = &RunMoveDirectState;
  table.army[kArmyAiStateRecover] = &RunRecoverState;
  table.army[kArmyAiStateHoldForBase] = &RunHoldForBaseState;
  table.army[kArmyAiStateMoveToNode] = &RunMoveToNodeState;
  table.army[kArmyAiStateRouteMarch] = &RunRouteMarchState;
  table.army[kArmyAiStatePursue] = &RunPursueState;
  table.army[kArmyAiStatePursueMobile] = &RunPursueMobileState;
  table.army[kArmyAiStateFollowAlly] = &RunFollowAllyState;
  table.army[kArmyAiStateGuardBase] = &RunGuardBaseState;
  table.army[kArmyAiStateAccompany] = &RunAccompanyState;
  table.army[kArmyAiStateMapSlotPoint] = &RunMapSlotPointState;
  table.army[kArmyAiStateWaitOffRoute] = &RunWaitOffRouteState;
  table.army[kArmyAiStateHoldApproach] = &RunHoldApproachState;
  table.army[kArmyAiStateAdvanceOnBase] = &RunAdvanceOnBaseState;
  table.army[kArmyAiStateHoldFacing] = &RunHoldFacingState;
  table.army[kArmyAiStateTransient] = &RunTransientState18;
  table.army[kArmyAiStateTransientB] = &RunTransientState19;
  table.army[kArmyAiStateTransientC] = &RunTransientState20;
  table.army[kArmyAiStateJoinArmy] = &RunJoinArmyState;
  table.army[kArmyAiStateStayWithArmy] = &RunStayWithArmyState;
  table.army[kArmyAiStateAttackObject] = &RunAttackObjectState;
  table.army[kArmyAiStateApproachEnemyBase] = &UpdateArmyAdvanceOnBase;
  table.army[kArmyAiStateBaseStandoff] = &RunBaseStandoffState;
  table.army[kArmyAiStateStratagemPointNearGroup] = &UpdateArmyStratagemAtDefenders;
  table.army[kArmyAiStateStratagemPointNearBase] = &UpdateArmyStratagemAtBase;
  // An order's index is its number plus kAiFirstOrderEntry, the same sum GetArmyOrderHandler
  // forms. Leaving the offset out would overwrite a state's entry.
  table.army[kAiFirstOrderEntry + kArmyAiOrderNone] = &RunNoOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderTakeBase] = &RunTakeBaseOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderGoToPoint] = &RunGoToPointOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderAttackArmy] = &RunAttackArmyOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderCaptureBase] = &RunCaptureBaseOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderMoveToPoint] = &RunMoveToPointOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderDefendBase] = &RunDefendBaseOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderFollowAlly] = &RunFollowAllyOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderWithdrawToBase] = &RunWithdrawToBaseOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderRetreat] = &RunRetreatOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderGuardBase] = &RunGuardBaseOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderAccompany] = &RunAccompanyOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderMapSlotPoint] = &RunMapSlotPointOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderPursueArmy] = &RunPursueArmyOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderGoToBaseNode] = &RunGoToBaseNodeOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderHoldPoint] = &RunHoldPointOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderFacePoint] = &RunFacePointOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderFacePointB] = &RunFacePointOrderB;
  table.army[kAiFirstOrderEntry + kArmyAiOrderPursueArmyB] = &RunPursueArmyOrderB;
  table.army[kAiFirstOrderEntry + kArmyAiOrderMoveToPointB] = &RunMoveToPointOrderB;
  table.army[kAiFirstOrderEntry + kArmyAiOrderTakePosition] = &RunTakePositionOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderMoveFacing] = &RunMoveFacingOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderMoveToNode] = &RunMoveToNodeOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderCastStratagem] = &RunCastStratagemOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderAttackObject] = &RunAttackObjectOrder;
  table.army[kAiFirstOrderEntry + kArmyAiOrderRetakeBase] = &RunRetakeBaseOrder;
  // Entries 74..83: the army policies (8 is empty by design; 9 shares 1's
  // below).
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyPlayerAuto] = &RunPlayerAutoPolicy;
  // Policies are offset by kAiFirstPolicyEntry in the same way: policy 1 lands in entry 74 + 1 =
  // 75.
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyAttack] = &RunAttackPolicy;
  table.army[kAiFirstPolicyEntry + kArmyAiPolicySupport] = &RunSupportPolicy;
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyDefend] = &RunDefendPolicy;
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyMove] = &RunMovePolicy;
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyGarrison] = &RunGarrisonPolicy;
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyEscort] = &RunEscortPolicy;
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyFormation] = &RunFormationPolicy;
  // Entries 84..94: the group AI's state handlers, by group state.
  table.group[0] = &GroupIdleHandler;
  // The group array is indexed from 0 by group state; the offset of its entry numbers is taken off
  // in GetGroupAiEntry.
  table.group[1] = &GroupHoldHandler;
  table.group[2] = &GroupRetreatHandler;
  table.group[3] = &GroupRejoinHandler;
  table.group[4] = &GroupSpawnSpotHandler;
  table.group[5] = &GroupEngageHandler;
  table.group[6] = &GroupStandHandler;
  table.group[7] = &GroupEscortWaitHandler;
  table.group[8] = &GroupFollowTargetHandler;
  table.group[9] = &GroupResetHandler;
  table.group[10] = &GroupAttackObjectHandler;

  // Shared handlers: they follow whatever their source entry holds.
  table.army[kArmyAiStatePursueB] = table.army[kArmyAiStatePursue];
  // A copy takes the pointer its source holds at this moment, so these lines have to stay below
  // the source's assignment. Moved above it, they would copy the empty handler.
  table.army[kArmyAiStateRouteMarchB] = table.army[kArmyAiStateRouteMarch];
  // This entry and the next both copy from the first stratagem order, not from one another, so
  // their relative order does not matter.
  table.army[kAiFirstOrderEntry + kArmyAiOrderCastStratagemB] =
      table.army[kAiFirstOrderEntry + kArmyAiOrderCastStratagem];
  table.army[kAiFirstOrderEntry + kArmyAiOrderCastStratagemC] =
      table.army[kAiFirstOrderEntry + kArmyAiOrderCastStratagem];
  // Policy 9, entry 83, receives the handler of policy 1, entry 75.
  table.army[kAiFirstPolicyEntry + kArmyAiPolicyAttackB] =
      table.army[kAiFirstPolicyEntry + kArmyAiPolicyAttack];
  return table;
}

// Being constexpr, the table is complete before any run-time initialisation, so other static
// initialisers may already use the getters. It cannot be changed while the program runs.
constexpr AiStateTable kAiStateTable = BuildAiStateTable();

}  // namespace

const AiStateTable& GetAiStateTable() { return kAiStateTable; }

ArmyStateHandler GetArmyAiEntry(int32_t entry) {
  // Null also for the number of a group entry, which lies past the army entries and has a handler
  // of another type. The caller has to test the result.
  if (entry < 0 || entry >= kAiArmyEntries) return nullptr;
  return kAiStateTable.army[entry];
}

GroupStateHandler GetGroupAiEntry(int32_t entry) {
  // Accepts the whole table's numbering, so army entries are refused here with null.
  if (entry < kAiFirstGroupEntry || entry >= kAiStateTableEntries) return nullptr;
  // Entry 86, for example, becomes index 86 - 84 = 2, the retreat handler.
  return kAiStateTable.group[entry - kAiFirstGroupEntry];
}

ArmyStateHandler GetArmyStateHandler(int32_t state) {
  // The limit is the number of states, not the array's length. A state number that is too large
  // thus gets the empty handler instead of running on into the orders stored behind the states.
  if (state < 0 || state >= kArmyAiStates) return &RunEmptyArmyEntry;
  return kAiStateTable.army[state];
}

ArmyStateHandler GetArmyOrderHandler(int32_t order) {
  // Checked before the offset is added, so a negative order cannot reach a state's entry and one
  // too large cannot reach a policy's.
  if (order < 0 || order >= kArmyAiOrders) return &RunEmptyArmyEntry;
  return kAiStateTable.army[kAiFirstOrderEntry + order];
}

ArmyStateHandler GetArmyPolicyHandler(int32_t policy) {
  // Unlike the state and order lookups, this returns null for an unknown policy, so the caller can
  // tell it from one that does nothing: policy 8 returns the empty handler, policy 10 returns
  // null.
  if (policy < 0 || policy >= kArmyAiPolicies) return nullptr;
  return kAiStateTable.army[kAiFirstPolicyEntry + policy];
}

GroupStateHandler GetGroupStateHandler(int32_t state) {
  // Takes the group state itself, from 0, not the table-wide entry number GetGroupAiEntry expects.
  // An unknown state yields the empty handler, so the result can be called directly.
  if (state < 0 || state >= kGroupAiStates) return &RunEmptyGroupEntry;
  return kAiStateTable.group[state];
}
