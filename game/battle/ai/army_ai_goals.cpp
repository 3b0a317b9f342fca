#include "game/battle/ai/army_ai_goals.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sim_constants.h"

namespace {

uint8_t StoredNode(int32_t node) {
  return node >= 0 && node < kSimRouteNodes ? static_cast<uint8_t>(node) : kSimNoNode;
}

uint8_t StoredBase(int32_t base) {
  return static_cast<uint8_t>(base >= 0 && base < kSimBases ? base : kSimNoBase);
}

int32_t StoredArmy(int32_t army) { return army >= 0 && army < kSimArmies ? army : kSimNoArmy; }

// Goals are stored as asked: the free-point search of the work area
// (FindFreePointFrom of the grid, area and point queries) that moves a
// routed army's goal onto a free point is not built yet.
void StoreGoal(const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* goal, uint8_t* goalNode) {
  *goal = point;
  *goalNode = StoredNode(node);
}

// The AI record of an army that may be followed: active and on a node.
const ArmyAiRecord* FollowableArmy(int32_t army) {
  const ArmyAiRecord* other = GetArmyAiRecord(army);
  if (other == nullptr || (other->flags & kArmyAiActive) == 0 || other->node >= kSimRouteNodes) return nullptr;
  return other;
}

}  // namespace

float WrapArmyHeading(float heading) {
  if (heading > hxgl::kPi) return heading - hxgl::kTwoPi;
  if (heading <= -hxgl::kPi) return heading + hxgl::kTwoPi;
  return heading;
}

void SetArmyMoveGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node, float heading) {
  if (record == nullptr) return;
  StoreGoal(point, node, &record->moveGoal, &record->moveGoalNode);
  record->moveGoalHeading = heading;
}

void SetArmyStateGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node) {
  if (record == nullptr) return;
  StoreGoal(point, node, &record->stateGoal, &record->stateGoalNode);
}

void SetArmyOrderGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node) {
  if (record == nullptr) return;
  StoreGoal(point, node, &record->orderGoal, &record->orderGoalNode);
}

bool GetArmyBaseGoal(int32_t base, hxgl::S_VECTOR4* point, int32_t* node) {
  *point = kSimOrigin;
  *node = kSimNoNode;
  const BattleSimBlock* block = GetBattleSimBlock();
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (block == nullptr || record == nullptr || base < 0 || base >= kSimBases) return false;
  const uint8_t baseNode = block->bases[base].node;
  if (baseNode == 0 || baseNode >= kSimRouteNodes) return false;
  *point = hxgl::S_VECTOR4{record->position[0], record->position[1], record->position[2], 1.0f};
  *node = baseNode;
  return true;
}

// ------------------------------------------------------------ the state

void EnterArmyState(int32_t state, ArmyAiRecord* record) {
  if (record == nullptr) return;
  record->state = state;
  SetArmyStateGoal(record->position, record, record->node);
  record->stateTargetArmy = kSimNoArmy;
  record->stateTargetBase = static_cast<uint8_t>(kSimNoBase);
  record->stateHeading = 0.0f;
}

void EnterArmyStateAtPoint(int32_t state, ArmyAiRecord* record, int32_t node, const hxgl::S_VECTOR4& point,
                           float heading) {
  if (record == nullptr) return;
  EnterArmyState(state, record);
  SetArmyStateGoal(point, record, node);
  record->stateHeading = WrapArmyHeading(heading);
}

void EnterArmyStateAtBase(int32_t state, ArmyAiRecord* record, int32_t base) {
  if (record == nullptr) return;
  record->state = state;
  record->stateTargetBase = StoredBase(base);
  record->stateTargetArmy = kSimNoArmy;
  record->stateHeading = 0.0f;
  hxgl::S_VECTOR4 point;
  int32_t node;
  GetArmyBaseGoal(base, &point, &node);
  SetArmyStateGoal(point, record, node);
}

void EnterArmyStateOnArmy(int32_t state, ArmyAiRecord* record, int32_t army) {
  if (record == nullptr) return;
  const ArmyAiRecord* other = FollowableArmy(army);
  if (other == nullptr) return;
  record->state = state;
  record->stateTargetArmy = army;
  record->stateTargetBase = static_cast<uint8_t>(kSimNoBase);
  record->stateHeading = 0.0f;
  SetArmyStateGoal(other->position, record, other->node);
}

void EnterBaseStandoff(ArmyAiRecord* record, int32_t base, int32_t army) {
  if (record == nullptr) return;
  constexpr int32_t kBaseStandoffState = 31;
  EnterArmyStateAtBase(kBaseStandoffState, record, base);
  record->stateTargetArmy = StoredArmy(army);
}

// ------------------------------------------------------------ the order

void SetArmyOrder(int32_t order, ArmyAiRecord* record) {
  if (record == nullptr) return;
  record->order = order;
  SetArmyOrderGoal(record->position, record, record->node);
  record->orderTargetArmy = kSimNoArmy;
  record->orderTargetBase = static_cast<uint8_t>(kSimNoBase);
  record->orderHeading = 0.0f;
}

void SetArmyOrderAtPoint(int32_t order, ArmyAiRecord* record, int32_t node, const hxgl::S_VECTOR4& point,
                         float heading) {
  if (record == nullptr) return;
  SetArmyOrder(order, record);
  SetArmyOrderGoal(point, record, node);
  record->orderHeading = WrapArmyHeading(heading);
}

void SetArmyOrderAtBase(int32_t order, ArmyAiRecord* record, int32_t base) {
  if (record == nullptr) return;
  record->order = order;
  record->orderTargetBase = StoredBase(base);
  record->orderTargetArmy = kSimNoArmy;
  record->orderHeading = 0.0f;
  hxgl::S_VECTOR4 point;
  int32_t node;
  GetArmyBaseGoal(base, &point, &node);
  SetArmyOrderGoal(point, record, node);
}

void SetArmyOrderOnArmy(int32_t order, ArmyAiRecord* record, int32_t army) {
  if (record == nullptr) return;
  const ArmyAiRecord* other = FollowableArmy(army);
  if (other == nullptr) return;
  record->order = order;
  record->orderTargetArmy = army;
  record->orderTargetBase = static_cast<uint8_t>(kSimNoBase);
  record->orderHeading = 0.0f;
  SetArmyOrderGoal(other->position, record, other->node);
}

// ------------------------------------------------------------ the policy

void InitArmyAiRecord(ArmyAiRecord* record, int32_t policy) {
  if (record == nullptr) return;
  record->policy = policy;
  record->policyTargetArmy = kSimNoArmy;
  record->policyTargetBase = static_cast<uint8_t>(kSimNoBase);
  record->policyGoalNode = kSimNoNode;
  record->policyGoal = kSimOrigin;
  record->flags &= ~kArmyAiRetreatFromTable;
}
