#include "game/battle/ai/ai_state_table.h"

#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_orders.h"
#include "game/battle/ai/army_policies.h"
#include "game/battle/ai/army_states.h"
#include "game/battle/ai/group_ai.h"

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
  for (ArmyStateHandler& entry : table.army) entry = &RunEmptyArmyEntry;
  for (GroupStateHandler& entry : table.group) entry = &RunEmptyGroupEntry;

  table.army[0] = &RunIdleArmyState;
  table.army[1] = &RunMoveDirectState;
  table.army[2] = &RunRecoverState;
  table.army[3] = &RunHoldForBaseState;
  table.army[4] = &RunMoveToNodeState;
  table.army[5] = &RunRouteMarchState;
  table.army[6] = &RunPursueState;
  table.army[7] = &RunPursueMobileState;
  table.army[8] = &RunFollowAllyState;
  table.army[9] = &RunGuardBaseState;
  table.army[10] = &RunAccompanyState;
  table.army[11] = &RunMapSlotPointState;
  table.army[14] = &RunWaitOffRouteState;
  table.army[15] = &RunHoldApproachState;
  table.army[16] = &RunAdvanceOnBaseState;
  table.army[17] = &RunHoldFacingState;
  table.army[18] = &RunTransientState18;
  table.army[19] = &RunTransientState19;
  table.army[20] = &RunTransientState20;
  table.army[21] = &RunJoinArmyState;
  table.army[23] = &RunStayWithArmyState;
  table.army[29] = &RunAttackObjectState;
  table.army[30] = &UpdateArmyAdvanceOnBase;
  table.army[31] = &RunBaseStandoffState;
  table.army[32] = &UpdateArmyStratagemAtDefenders;
  table.army[33] = &UpdateArmyStratagemAtBase;
  table.army[kAiFirstOrderEntry + 0] = &RunNoOrder;
  table.army[kAiFirstOrderEntry + 1] = &RunTakeBaseOrder;
  table.army[kAiFirstOrderEntry + 2] = &RunGoToPointOrder;
  table.army[kAiFirstOrderEntry + 3] = &RunAttackArmyOrder;
  table.army[kAiFirstOrderEntry + 4] = &RunCaptureBaseOrder;
  table.army[kAiFirstOrderEntry + 5] = &RunMoveToPointOrder;
  table.army[kAiFirstOrderEntry + 6] = &RunDefendBaseOrder;
  table.army[kAiFirstOrderEntry + 7] = &RunFollowAllyOrder;
  table.army[kAiFirstOrderEntry + 8] = &RunWithdrawToBaseOrder;
  table.army[kAiFirstOrderEntry + 9] = &RunRetreatOrder;
  table.army[kAiFirstOrderEntry + 10] = &RunGuardBaseOrder;
  table.army[kAiFirstOrderEntry + 11] = &RunAccompanyOrder;
  table.army[kAiFirstOrderEntry + 12] = &RunMapSlotPointOrder;
  table.army[kAiFirstOrderEntry + 13] = &RunPursueArmyOrder;
  table.army[kAiFirstOrderEntry + 14] = &RunGoToBaseNodeOrder;
  table.army[kAiFirstOrderEntry + 15] = &RunHoldPointOrder;
  table.army[kAiFirstOrderEntry + 16] = &RunFacePointOrder;
  table.army[kAiFirstOrderEntry + 17] = &RunFacePointOrderB;
  table.army[kAiFirstOrderEntry + 18] = &RunPursueArmyOrderB;
  table.army[kAiFirstOrderEntry + 19] = &RunMoveToPointOrderB;
  table.army[kAiFirstOrderEntry + 20] = &RunTakePositionOrder;
  table.army[kAiFirstOrderEntry + 21] = &RunMoveFacingOrder;
  table.army[kAiFirstOrderEntry + 34] = &RunMoveToNodeOrder;
  table.army[kAiFirstOrderEntry + 35] = &RunCastStratagemOrder;
  table.army[kAiFirstOrderEntry + 36] = &RunAttackObjectOrder;
  table.army[kAiFirstOrderEntry + 39] = &RunRetakeBaseOrder;
  // Entries 74..83: the army policies (7 Formation waits for the map
  // slots' records; 8 is empty by design; 9 shares 1's below).
  table.army[kAiFirstPolicyEntry + 0] = &RunPlayerAutoPolicy;
  table.army[kAiFirstPolicyEntry + 1] = &RunAttackPolicy;
  table.army[kAiFirstPolicyEntry + 2] = &RunSupportPolicy;
  table.army[kAiFirstPolicyEntry + 3] = &RunDefendPolicy;
  table.army[kAiFirstPolicyEntry + 4] = &RunMovePolicy;
  table.army[kAiFirstPolicyEntry + 5] = &RunGarrisonPolicy;
  table.army[kAiFirstPolicyEntry + 6] = &RunEscortPolicy;
  // Entries 84..94: the group AI's state handlers, by group state.
  table.group[0] = &GroupIdleHandler;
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

  // Entries whose handlers join later (still the empty handler here):
  // policy 7 Formation.

  // Shared handlers: they follow whatever their source entry holds.
  table.army[12] = table.army[6];
  table.army[13] = table.army[5];
  table.army[kAiFirstOrderEntry + 37] = table.army[kAiFirstOrderEntry + 35];
  table.army[kAiFirstOrderEntry + 38] = table.army[kAiFirstOrderEntry + 35];
  table.army[kAiFirstPolicyEntry + 9] = table.army[kAiFirstPolicyEntry + 1];
  return table;
}

constexpr AiStateTable kAiStateTable = BuildAiStateTable();

}  // namespace

const AiStateTable& GetAiStateTable() { return kAiStateTable; }

ArmyStateHandler GetArmyAiEntry(int32_t entry) {
  if (entry < 0 || entry >= kAiArmyEntries) return nullptr;
  return kAiStateTable.army[entry];
}

GroupStateHandler GetGroupAiEntry(int32_t entry) {
  if (entry < kAiFirstGroupEntry || entry >= kAiStateTableEntries) return nullptr;
  return kAiStateTable.group[entry - kAiFirstGroupEntry];
}

ArmyStateHandler GetArmyStateHandler(int32_t state) {
  if (state < 0 || state >= kArmyAiStates) return &RunEmptyArmyEntry;
  return kAiStateTable.army[state];
}

ArmyStateHandler GetArmyOrderHandler(int32_t order) {
  if (order < 0 || order >= kArmyAiOrders) return &RunEmptyArmyEntry;
  return kAiStateTable.army[kAiFirstOrderEntry + order];
}

ArmyStateHandler GetArmyPolicyHandler(int32_t policy) {
  if (policy < 0 || policy >= kArmyAiPolicies) return nullptr;
  return kAiStateTable.army[kAiFirstPolicyEntry + policy];
}

GroupStateHandler GetGroupStateHandler(int32_t state) {
  if (state < 0 || state >= kGroupAiStates) return &RunEmptyGroupEntry;
  return kAiStateTable.group[state];
}
