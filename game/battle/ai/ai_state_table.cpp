#include "game/battle/ai/ai_state_table.h"

#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_policies.h"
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
  table.army[18] = &RunTransientState18;
  table.army[19] = &RunTransientState19;
  table.army[20] = &RunTransientState20;
  table.army[kAiFirstOrderEntry + 0] = &RunNoOrder;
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

  // Entries whose handlers join with the army states and orders and with
  // the army policies (still the empty handler here):
  //   states 1 MoveDirect, 2 Recover, 3 HoldForBase, 4 MoveToNode,
  //   5 RouteMarch, 6 Pursue, 7 PursueMobile, 8 FollowAlly, 9 GuardBase,
  //   10 Accompany, 11 MapSlotPoint, 14 WaitOffRoute, 15 HoldApproach,
  //   16 AdvanceOnBase, 17 HoldFacing, 21 JoinArmy, 23 StayWithArmy,
  //   29 AttackObject, 30 ApproachEnemyBase, 31 BaseStandoff,
  //   32 StratagemPointNearGroup, 33 StratagemPointNearBase;
  //   orders 1 TakeBase, 2 GoToPoint, 3 AttackArmy, 4 CaptureBase,
  //   5 MoveToPoint, 6 DefendBase, 7 FollowAlly, 8 WithdrawToBase,
  //   9 Retreat, 10 GuardBase, 11 Accompany, 12 MapSlotPoint,
  //   13 PursueArmy, 14 GoToBaseNode, 15 HoldPoint, 16 and 17 FacePoint
  //   (two identical handlers), 18 PursueArmy, 19 MoveToPoint,
  //   20 TakePosition, 21 MoveFacing, 34 MoveToNode, 35 CastStratagem,
  //   36 AttackObject, 39 RetakeBase;
  //   policy 7 Formation.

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
