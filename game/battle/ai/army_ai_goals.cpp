/*
 * Writes targets and goals into the levels of an army AI record. State and order share one set of
 * helpers, which reach the level's fields through pointers to members, so a change to a helper
 * changes both levels. The setters pass their point through StoreGoal, which may move it and
 * reduces the node to a byte. Within a helper the value, targets and heading are written before
 * the goal. ReaimArmyOrderAndState later repeats the fitting setter for a level whose stored goal
 * has no node. The public functions test for a null record, because the helpers dereference it
 * untested.
 */
#include "game/battle/ai/army_ai_goals.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/sim_constants.h"

namespace {

// The range is tested before the cast to a byte. Without it, node 300 would wrap to 44 and name a
// real node.
uint8_t StoredNode(int32_t node) {
  return node >= 0 && node < kSimRouteNodes ? static_cast<uint8_t>(node) : kSimNoNode;
}

// The choice is made inside the cast, so -1 is stored as 20 rather than as 255.
uint8_t StoredBase(int32_t base) {
  return static_cast<uint8_t>(base >= 0 && base < kSimBases ? base : kBattleNoBase);
}

int32_t StoredArmy(int32_t army) { return army >= 0 && army < kSimArmies ? army : kBattleNoArmy; }

// An army whose battle record carries this flag (second flag word) goes
// straight to its goals; every other army's goal is moved onto a free
// standing point of the goal's node, so armies sent to one place spread
// over the node instead of piling onto one spot.
constexpr uint32_t kArmyGoesStraight = 0x2u;

// The goal stored for `record`'s army: the point and node as asked when
// the army goes straight, the node names no node or the free-point search
// finds nothing; else the free point (w 1) and its node.
void StoreGoal(const ArmyAiRecord& record, const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* goal,
               uint8_t* goalNode) {
  *goal = point;
  *goalNode = StoredNode(node);
  // The point and node as asked are already stored, so every return from here on leaves a complete
  // goal behind.
  const BattleArmyRecord* army = GetArmyRecord(record.army);
  if (army == nullptr || (army->flagsB & kArmyGoesStraight) != 0 || *goalNode >= kSimNoNode) return;
  hxgl::S_VECTOR4 spot{};
  int32_t freeNode = kSimNoNode;
  // A failed search leaves spot and freeNode unused. The node found goes through StoredNode again,
  // so an index outside the nodes is stored as 128.
  if (!GetBattleSimServices().findFreePointFrom(point, node, &spot, &freeNode)) return;
  *goal = hxgl::S_VECTOR4{spot.x, spot.y, spot.z, 1.0f};
  *goalNode = StoredNode(freeNode);
}

// The AI record of an army that may be followed: active and on a node.
const ArmyAiRecord* FollowableArmy(int32_t army) {
  const ArmyAiRecord* other = GetArmyAiRecord(army);
  // Node 0 passes this test, although GetArmyBaseGoal treats node 0 as none.
  if (other == nullptr || (other->flags & kArmyAiActive) == 0 || other->node >= kSimRouteNodes) return nullptr;
  return other;
}

}  // namespace

// A heading of 1.5 pi becomes -0.5 pi, and exactly -pi becomes pi, so one direction has a single
// value. An input further out, such as 3.5 pi, is still outside the range after the one
// correction.
float WrapArmyHeading(float heading) {
  if (heading > hxgl::kPi) return heading - hxgl::kTwoPi;
  if (heading <= -hxgl::kPi) return heading + hxgl::kTwoPi;
  return heading;
}

void SetArmyMoveGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node, float heading) {
  if (record == nullptr) return;
  StoreGoal(*record, point, node, &record->moveGoal, &record->moveGoalNode);
  // The heading is stored as given. Only the AtPoint setters wrap theirs, so the caller has to
  // pass a wrapped one if it needs that.
  record->moveGoalHeading = heading;
}

// Only the goal and its node change. The state value, its targets and its heading stay as they
// were, and the same holds for the order goal below.
void SetArmyStateGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node) {
  if (record == nullptr) return;
  StoreGoal(*record, point, node, &record->stateGoal, &record->stateGoalNode);
}

void SetArmyOrderGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node) {
  if (record == nullptr) return;
  StoreGoal(*record, point, node, &record->orderGoal, &record->orderGoalNode);
}

void SetArmyPolicyGoal(const hxgl::S_VECTOR4& point, ArmyAiRecord* record, int32_t node) {
  if (record == nullptr) return;
  StoreGoal(*record, point, node, &record->policyGoal, &record->policyGoalNode);
}

bool GetArmyBaseGoal(int32_t base, hxgl::S_VECTOR4* point, int32_t* node) {
  *point = kSimOrigin;
  *node = kSimNoNode;
  const BattleSimBlock* block = GetBattleSimBlock();
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (block == nullptr || record == nullptr || base < 0 || base >= kSimBases) return false;
  // Node 0 counts as no node here. The point and node were preset to none above, so a false return
  // still leaves both outputs filled.
  const uint8_t baseNode = block->bases[base].node;
  if (baseNode == 0 || baseNode >= kSimRouteNodes) return false;
  *point = hxgl::S_VECTOR4{record->position[0], record->position[1], record->position[2], 1.0f};
  *node = baseNode;
  return true;
}

// ------------------------------------------------- the state and the order

namespace {

// The order and the state levels take their targets alike; each form
// below serves both through the level's fields.
struct ArmyAiLevel {
  // Pointers to members hold no record: record->*level.value picks the field in whichever record
  // is passed, so one constant per level is enough.
  int32_t ArmyAiRecord::*value;
  hxgl::S_VECTOR4 ArmyAiRecord::*goal;
  uint8_t ArmyAiRecord::*goalNode;
  int32_t ArmyAiRecord::*targetArmy;
  uint8_t ArmyAiRecord::*targetBase;
  float ArmyAiRecord::*heading;
};

// The initialisers must follow the field order of ArmyAiLevel. Several fields share a type, so
// swapping, say, the goal node and the target base would compile and write the wrong field.
constexpr ArmyAiLevel kStateLevel{&ArmyAiRecord::state,           &ArmyAiRecord::stateGoal,
                                  &ArmyAiRecord::stateGoalNode,   &ArmyAiRecord::stateTargetArmy,
                                  &ArmyAiRecord::stateTargetBase, &ArmyAiRecord::stateHeading};
constexpr ArmyAiLevel kOrderLevel{&ArmyAiRecord::order,           &ArmyAiRecord::orderGoal,
                                  &ArmyAiRecord::orderGoalNode,   &ArmyAiRecord::orderTargetArmy,
                                  &ArmyAiRecord::orderTargetBase, &ArmyAiRecord::orderHeading};

// The goal and goal node are left untouched, so each caller stores a goal right afterwards.
// Otherwise the new value would run with the old goal.
void SetLevelTargets(const ArmyAiLevel& level, int32_t value, ArmyAiRecord* record, int32_t army, int32_t base) {
  record->*level.value = value;
  record->*level.targetArmy = StoredArmy(army);
  record->*level.targetBase = StoredBase(base);
  record->*level.heading = 0.0f;
}

void SetLevel(const ArmyAiLevel& level, int32_t value, ArmyAiRecord* record) {
  SetLevelTargets(level, value, record, kBattleNoArmy, kBattleNoBase);
  // The army's own position goes through the free-point search too, so the goal can differ from
  // the exact place where the army stands.
  StoreGoal(*record, record->position, record->node, &(record->*level.goal), &(record->*level.goalNode));
}

void SetLevelAtPoint(const ArmyAiLevel& level, int32_t value, ArmyAiRecord* record, int32_t node,
                     const hxgl::S_VECTOR4& point, float heading) {
  // This resets targets and goal before the point is read below. The point must therefore not
  // refer to this level's own goal field, or it would already hold the army's position.
  SetLevel(level, value, record);
  StoreGoal(*record, point, node, &(record->*level.goal), &(record->*level.goalNode));
  record->*level.heading = WrapArmyHeading(heading);
}

void SetLevelAtBase(const ArmyAiLevel& level, int32_t value, ArmyAiRecord* record, int32_t base) {
  SetLevelTargets(level, value, record, kBattleNoArmy, base);
  hxgl::S_VECTOR4 point;
  int32_t node;
  // The result can be ignored: on failure the outputs are the origin and node 128. The level still
  // takes its value and target base, and ReaimLevel can try again later.
  GetArmyBaseGoal(base, &point, &node);
  StoreGoal(*record, point, node, &(record->*level.goal), &(record->*level.goalNode));
}

void SetLevelOnArmy(const ArmyAiLevel& level, int32_t value, ArmyAiRecord* record, int32_t army) {
  const ArmyAiRecord* other = FollowableArmy(army);
  // Leaving before the first write keeps the previous value, targets and goal of the level.
  if (other == nullptr) return;
  SetLevelTargets(level, value, record, army, kBattleNoBase);
  StoreGoal(*record, other->position, other->node, &(record->*level.goal), &(record->*level.goalNode));
}

// A level whose goal has no node aimed again at its target army, else its
// target base, else the army's own place.
void ReaimLevel(const ArmyAiLevel& level, ArmyAiRecord* record) {
  const int32_t value = record->*level.value;
  // Value 0 means that the level is idle. A goal with a valid node is kept even if its target has
  // moved since.
  if (value == 0 || record->*level.goalNode < kSimRouteNodes) return;
  const int32_t army = record->*level.targetArmy;
  const int32_t base = record->*level.targetBase;
  if (army >= 0 && army < kSimArmies) {
    // If that army cannot be followed, nothing is written; the goal node stays none and the next
    // call tries again.
    SetLevelOnArmy(level, value, record, army);
  } else if (base < kSimBases) {
    SetLevelAtBase(level, value, record, base);
  } else {
    // With no target left the army's own place becomes the goal and the heading is reset to 0.
    SetLevel(level, value, record);
  }
}

}  // namespace

void EnterArmyState(int32_t state, ArmyAiRecord* record) {
  if (record != nullptr) SetLevel(kStateLevel, state, record);
}

void EnterArmyStateAtPoint(int32_t state, ArmyAiRecord* record, int32_t node, const hxgl::S_VECTOR4& point,
                           float heading) {
  if (record != nullptr) SetLevelAtPoint(kStateLevel, state, record, node, point, heading);
}

void EnterArmyStateAtBase(int32_t state, ArmyAiRecord* record, int32_t base) {
  if (record != nullptr) SetLevelAtBase(kStateLevel, state, record, base);
}

void EnterArmyStateOnArmy(int32_t state, ArmyAiRecord* record, int32_t army) {
  if (record != nullptr) SetLevelOnArmy(kStateLevel, state, record, army);
}

void EnterBaseStandoff(ArmyAiRecord* record, int32_t base, int32_t army) {
  if (record == nullptr) return;
  EnterArmyStateAtBase(kArmyAiStateBaseStandoff, record, base);
  // Stored after the base form, which clears the target army. With both targets set, ReaimLevel
  // would try the army before the base.
  record->stateTargetArmy = StoredArmy(army);
}

void SetArmyOrder(int32_t order, ArmyAiRecord* record) {
  if (record != nullptr) SetLevel(kOrderLevel, order, record);
}

void SetArmyOrderAtPoint(int32_t order, ArmyAiRecord* record, int32_t node, const hxgl::S_VECTOR4& point,
                         float heading) {
  if (record != nullptr) SetLevelAtPoint(kOrderLevel, order, record, node, point, heading);
}

void SetArmyOrderAtBase(int32_t order, ArmyAiRecord* record, int32_t base) {
  if (record != nullptr) SetLevelAtBase(kOrderLevel, order, record, base);
}

void SetArmyOrderOnArmy(int32_t order, ArmyAiRecord* record, int32_t army) {
  if (record != nullptr) SetLevelOnArmy(kOrderLevel, order, record, army);
}

void ReaimArmyOrderAndState(ArmyAiRecord* record) {
  if (record == nullptr) return;
  // The levels are judged separately, so one can be aimed again while the other keeps its goal.
  ReaimLevel(kOrderLevel, record);
  ReaimLevel(kStateLevel, record);
}

// ------------------------------------------------------------ the policy

void InitArmyAiRecord(ArmyAiRecord* record, int32_t policy) { InitAiRecordTargets(record, policy, kBattleNoArmy); }
