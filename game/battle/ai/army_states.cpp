#include "game/battle/ai/army_states.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/army_orders.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/sim_constants.h"

// Sections: shared pieces, moving states, following states, base states,
// the battle object and stratagem states.

namespace {

constexpr uint8_t kGroupOffFieldFlags = kGroupOut | kGroupLeaderless | kGroupEmpty;
// A link whose two state bytes are both 1 is closed both ways.
constexpr uint8_t kLinkClosedBoth = 1;
constexpr int32_t kGarrisonReachEntry = 22;
constexpr int32_t kSpecialReachEntry = 84;
constexpr int32_t kFirstSpecialArmy = 242;
constexpr int32_t kLastSpecialArmy = 249;
constexpr int32_t kFarReachingSpecialKind = 1;
constexpr int32_t kLastRouteState = 5;

bool IsNode(int32_t node) { return node >= 0 && node < kBattleRouteNodes; }

bool IsStationary(const ArmyAiRecord& record) { return (record.flags & kArmyAiStationary) != 0; }

bool IsArmyOffField(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record == nullptr || (record->flags & kArmyOutOfPlay) != 0;
}

void EndState(ArmyAiRecord* record) { EnterArmyState(ARMY_STATE_IDLE, record); }

void EndAndStop(ArmyAiContext& context, float heading) {
  EndState(context.record);
  StopArmy(context.record, heading);
}

// The owner the AI sees of base `base`; 2 for none.
int32_t BaseAiOwner(int32_t base) {
  const BaseAiRecord* record = GetArmyAiBase(base);
  return record != nullptr ? record->owner : kBattleNoSide;
}

// The node of a base AI record (1..127); 128 for none.
int32_t BaseAiNode(const BaseAiRecord* base) {
  return base != nullptr && base->node >= 1 && base->node < kBattleRouteNodes ? base->node : kSimNoNode;
}

// The base byte of route node `node`; 20 for none.
int32_t BaseOfNode(int32_t node) {
  const BattleRouteNodeRecord* record = IsNode(node) ? GetRouteNodeRecord(node) : nullptr;
  return record != nullptr && record->base < kBattleBases ? record->base : kBattleNoBase;
}

// Where to close on `target` when it stands on a gate or wall node: the
// approach point of the work area, else the army's own place.
void ApproachPointOf(const ArmyAiRecord& record, const ArmyAiRecord& target, hxgl::S_VECTOR4* point, int32_t* node) {
  *point = target.position;
  *node = target.node;
  if (!IsRouteNodeState3Or4(target.node)) return;
  const BattleSimBlock* work = GetBattleSimBlock();
  if (work == nullptr || !FindApproachPoint(*work, target, point, node)) {
    *point = record.position;
    *node = record.node;
  }
}

}  // namespace

// ------------------------------------------------------------ shared pieces

int32_t ArmyAiSideOf(const ArmyAiRecord& record) {
  const BattleArmyRecord* army = GetArmyRecord(record.army);
  return army != nullptr && army->side >= 0 && army->side < kBattleDataSides ? army->side : kBattleNoSide;
}

int32_t OpposingSide(int32_t side) {
  if (side == 0) return 1;
  if (side == 1) return 0;
  return kBattleNoSide;
}

bool IsArmyNear(const ArmyAiRecord& record, const hxgl::S_VECTOR4& point, int32_t node) {
  return IsWithinRangeOfAiRecord(record, point, node, kArrivalDistance);
}

void StopArmy(ArmyAiRecord* record, float heading) {
  if (record != nullptr) SetArmyMoveGoal(record->position, record, record->node, heading);
}

bool IsNodeOfBase(int32_t base, int32_t node) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr || !IsNode(node)) return false;
  const int32_t count = record->routeNodeCount < 0 ? 0 : std::min(record->routeNodeCount, kBaseRouteNodes);
  for (int32_t i = 0; i < count; ++i) {
    if (record->routeNodes[i] == node) return true;
  }
  return false;
}

BaseAiRecord* GetArmyAiBase(int32_t base) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || base < 0 || base >= kSimBases) return nullptr;
  return &block->bases[base];
}

namespace {

// The battle parameter of a base defender's engagement reach: a special
// army (242..249) of kind 1 reaches as far as parameter 84, every other
// defender parameter 22.
int32_t GarrisonReachEntry(int32_t guard) {
  if (guard >= kFirstSpecialArmy && guard <= kLastSpecialArmy &&
      GetBattleAiServices().specialArmyKind(guard) == kFarReachingSpecialKind) {
    return kSpecialReachEntry;
  }
  return kGarrisonReachEntry;
}

// Base `base`'s garrison army while it is in play, with its reach (battle
// tuning parameter 22, or 84 for a far-reaching special army, in
// thousandths); null without either.
const BattleArmyRecord* GarrisonInPlay(const BattleBaseRecord& base, float* reach) {
  const BattleArmyRecord* garrison = GetArmyRecord(base.guardArmy);
  if (garrison == nullptr || (garrison->flags & kArmyOutOfPlay) != 0) return nullptr;
  int32_t reachThousandths = 0;
  if (!GetBattleAiServices().tuningParameter(GarrisonReachEntry(base.guardArmy), &reachThousandths)) return nullptr;
  *reach = static_cast<float>(reachThousandths) / 1000.0f;
  return garrison;
}

// A group of the garrison in play lies closer than `reach` to `position`.
bool IsGarrisonWithinReach(const BattleArmyRecord& garrison, const float position[4], float reach) {
  const int32_t groups = garrison.groupCount < 0 ? 0 : std::min(garrison.groupCount, kArmyGroupListCapacity);
  for (int32_t g = 0; g < groups; ++g) {
    const BattleGroupRecord* group = GetGroupRecord(garrison.groupList[g]);
    if (group == nullptr || (group->flags & kGroupOffFieldFlags) != 0) continue;
    if (HorizontalDistance(group->position, position) < reach) return true;
  }
  return false;
}

// ------------------------------------------------- the stratagem waypoints

constexpr int32_t kNoStratagemSlot = 6;
constexpr int32_t kStratagemCandidateGroups = 6;
// A stratagem waypoint lies at least this far from what it aims at.
constexpr int32_t kStratagemLeastDistance = 5000;
constexpr int32_t kStratagemHeadingSpread = 91;  // degrees -45..45
constexpr int32_t kStratagemHeadingOffset = 45;
// Cells in the last row or column take no waypoint.
constexpr int32_t kLastWaypointCell = 127;

// The heading from `from` toward `to`, turned by a draw of -45..45
// degrees and kept in (-pi, pi].
float DrawnHeading(const float from[3], const hxgl::S_VECTOR4& to) {
  const float heading = std::atan2(to.x - from[0], to.z - from[2]);
  const int32_t turn = static_cast<int32_t>(RandomInt(kStratagemHeadingSpread)) - kStratagemHeadingOffset;
  return WrapArmyHeading(heading + static_cast<float>(turn) * hxgl::kDegToRad);
}

// 5,000, or 5,000 and a draw below the reach past it when the reach is
// longer.
float DrawnDistance(int32_t reach) {
  if (reach <= kStratagemLeastDistance) return static_cast<float>(kStratagemLeastDistance);
  return static_cast<float>(kStratagemLeastDistance +
                            static_cast<int32_t>(RandomInt(uint32_t(reach - kStratagemLeastDistance))));
}

// `distance` from `from` along `heading`, every coordinate kept within
// the battlefield's 0..128,000.
hxgl::S_VECTOR4 PointAtHeading(const float from[3], float heading, float distance) {
  const auto inField = [](float v) { return std::clamp(v, 0.0f, kBattleRecordWorldExtent); };
  return hxgl::S_VECTOR4{inField(from[0] + std::sin(heading) * distance), inField(from[1]),
                         inField(from[2] + std::cos(heading) * distance), 1.0f};
}

// The node's control value for `side` is beyond 84: the side holds it
// firmly.
bool IsNodeFirmlyHeld(int32_t node, int32_t side) {
  return IsNode(node) && IsNodeBalanceAbove84(GetRouteNodeRecord(node), side);
}

// Whether `point` may be the army's stratagem waypoint against base
// `base` for side `side`: inside the battlefield on a route node that is
// not the base's, not firmly held by the side, of no base or of a base the
// side holds, away from the last row and column, with every cell of the
// `cells` x `cells` block from the point's cell free for that node. The
// node goes to `node`.
bool IsStratagemWaypoint(const hxgl::S_VECTOR4& point, int32_t base, int32_t side, int32_t cells, int32_t* node) {
  const BattleSimBlock* work = GetBattleSimBlock();
  if (work == nullptr || !IsInBattleWorldBounds(point)) {
    return false;
  }
  int32_t cx = 0;
  int32_t cz = 0;
  WorldToGridCell(point, &cx, &cz);
  const int32_t at = GetGridCellInfluence(point);
  if (at <= 0 || !IsNode(at) || cx >= kLastWaypointCell || cz >= kLastWaypointCell) return false;
  const int32_t owner = BaseOfNode(at);
  if (owner == base || IsNodeFirmlyHeld(at, side)) return false;
  if (owner < kBattleNoBase && BaseAiOwner(owner) != side) return false;
  for (int32_t dx = 0; dx < cells; ++dx) {
    for (int32_t dz = 0; dz < cells; ++dz) {
      if (!IsCellFreeForNode(cx + dx, cz + dz, *work, at, true)) return false;
    }
  }
  *node = at;
  return true;
}

void EnterStratagemWaypoint(ArmyAiRecord* record, int32_t state, const hxgl::S_VECTOR4& point, int32_t node) {
  EnterArmyStateAtPoint(state, record, node, point, 0.0f);
  SetArmyMoveGoal(point, record, node, record->heading);
}

// The base's defenders in play: a waypoint at a drawn heading and
// distance (within the engagement radius) from one of their groups in
// play, for a stratagem against them (state 32).
bool TryStratagemAtDefenders(ArmyAiRecord* record, const BattleBaseRecord& baseRecord, int32_t base, int32_t side) {
  const BattleArmyRecord* defenders = GetArmyRecord(baseRecord.guardArmy);
  if (defenders == nullptr || (defenders->flags & kArmyOutOfPlay) != 0) return false;
  const BattleAiServices& services = GetBattleAiServices();
  if (services.findUsableStratagemSlot(record->army, true) >= kNoStratagemSlot) return false;
  int32_t radius = 0;
  if (!services.tuningParameter(GarrisonReachEntry(baseRecord.guardArmy), &radius)) radius = 0;
  radius /= 1000;
  int32_t candidates[kStratagemCandidateGroups];
  int32_t count = 0;
  const int32_t groups = std::clamp(defenders->groupCount, 0, kArmyGroupListCapacity);
  for (int32_t g = 0; g < groups && count < kStratagemCandidateGroups; ++g) {
    const BattleGroupRecord* group = GetGroupRecord(defenders->groupList[g]);
    if (group != nullptr && (group->flags & kGroupOffFieldFlags) == 0) candidates[count++] = defenders->groupList[g];
  }
  if (count == 0) return false;
  const BattleGroupRecord* group = GetGroupRecord(candidates[RandomInt(static_cast<uint32_t>(count))]);
  const float heading = DrawnHeading(group->position, record->position);
  const hxgl::S_VECTOR4 point = PointAtHeading(group->position, heading, DrawnDistance(radius));
  int32_t node = kSimNoNode;
  if (!IsStratagemWaypoint(point, base, side, 2, &node)) return false;
  EnterStratagemWaypoint(record, kArmyAiStateStratagemPointNearGroup, point, node);
  return true;
}

// A waypoint at a drawn heading from the base, 5,000 or more toward the
// stratagem's range, for a stratagem against the base (state 33).
bool TryStratagemAtBase(ArmyAiRecord* record, const BattleBaseRecord& baseRecord, int32_t base, int32_t side) {
  const BattleAiServices& services = GetBattleAiServices();
  const int32_t slot = services.findUsableStratagemSlot(record->army, false);
  const SideSetupEntry* entry = GetSideSetupEntry(record->army);
  if (slot < 0 || slot >= kNoStratagemSlot || entry == nullptr) return false;
  int32_t range = 0;
  if (!services.stratagemRange(entry->itemSlots[slot], &range)) range = 0;
  range = static_cast<int16_t>(range);
  const float heading = DrawnHeading(baseRecord.position, record->position);
  const hxgl::S_VECTOR4 point = PointAtHeading(baseRecord.position, heading, DrawnDistance(range));
  int32_t node = kSimNoNode;
  if (!IsStratagemWaypoint(point, base, side, 1, &node)) return false;
  EnterStratagemWaypoint(record, kArmyAiStateStratagemPointNearBase, point, node);
  return true;
}

}  // namespace

int32_t FindArmyFightingGarrison(int32_t base, int32_t side) {
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  const BattleSideRecord* sideRecord = GetSideRecord(side);
  float reach = 0.0f;
  const BattleArmyRecord* garrison = baseRecord != nullptr ? GarrisonInPlay(*baseRecord, &reach) : nullptr;
  if (garrison == nullptr || sideRecord == nullptr) return kBattleNoArmy;
  for (int32_t i = 0; i < sideRecord->regularArmies.Size(); ++i) {
    const int32_t army = sideRecord->regularArmies.entries[i];
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record != nullptr && IsGarrisonWithinReach(*garrison, record->position, reach)) return army;
  }
  return kBattleNoArmy;
}

bool IsBattleObjectAttackable(const ArmyAiRecord& record, int32_t object, hxgl::S_VECTOR4* point, int32_t* node) {
  const BattleAiServices& services = GetBattleAiServices();
  if (object < 0 || object >= kArmyAiNoBattleObject || !services.battleObjectPoint(object, point)) return false;
  const int32_t side = ArmyAiSideOf(record);
  if (side >= kBattleNoSide || services.battleObjectSide(object) == side) return false;
  *node = GetGridCellInfluence(*point);
  if (!IsNode(*node)) return false;
  if (FindBaseOnRoute(record.node, *node, OpposingSide(side)) != kBattleNoBase) return false;
  if (IsNodeFirmlyHeld(*node, side)) return false;
  return IsNodeInReach(record.node, *node);
}

bool FindEnemyObjectNodeAtBase(int32_t base, int32_t side, int32_t* node) {
  const int32_t object = FindEnemyObjectAtBase(base, side);
  hxgl::S_VECTOR4 point;
  if (object < 0 || object >= kArmyAiNoBattleObject || !GetBattleAiServices().battleObjectPoint(object, &point)) {
    return false;
  }
  *node = GetGridCellInfluence(point);
  return true;
}

int32_t NextArmyRouteHop(int32_t from, int32_t to) {
  return NextAreaToward(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), from, to, kRouteTableA,
                        false);
}

// ------------------------------------------------------------ moving states

void RunMoveDirectState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (IsRouteNodeClosed(record->stateGoalNode)) {
    EndState(record);
    return;
  }
  if ((record->order == kArmyAiOrderCaptureBase || record->order == kArmyAiOrderGoToBaseNode) &&
      record->orderTargetBase < kSimBases && BaseAiOwner(record->orderTargetBase) == ArmyAiSideOf(*record)) {
    EndState(record);
    return;
  }
  SetArmyMoveGoal(record->stateGoal, record, record->stateGoalNode, GetIdleFacing(context));
}

void RunRecoverState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  StopArmy(record, GetIdleFacing(context));
  if (!IsAtHoldingPoint(*record, record->node) || IsBackToStrength(*record)) EndState(record);
}

void RunHoldForBaseState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  StopArmy(record, GetIdleFacing(context));
  if (IsBaseApproachDone(GetArmyAiBase(record->stateTargetBase), *record)) EndState(record);
}

void RunMoveToNodeState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (IsStationary(*record)) {
    EndState(record);
    return;
  }
  SetArmyMoveGoal(record->stateGoal, record, record->stateGoalNode, record->heading);
  if (record->node == record->stateGoalNode) {
    EndState(record);
    return;
  }
  if (record->order == kArmyAiOrderWithdrawToBase &&
      IsRouteBlocked(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), ArmyAiSideOf(*record),
                     record->node, record->stateGoalNode, 0)) {
    EndState(record);
  }
}

void RunRouteMarchState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t goalNode = record->stateGoalNode;
  const BattleRouteNodeRecord* goal = IsNode(goalNode) ? GetRouteNodeRecord(goalNode) : nullptr;
  if (IsStationary(*record) || goalNode == 0 || goal == nullptr || goal->state > kLastRouteState ||
      IsRouteNodeClosed(goalNode)) {
    EndState(record);
    return;
  }
  SetArmyMoveGoal(record->stateGoal, record, goalNode, record->heading);

  // A march stops where the next passage toward the goal is shut both ways;
  // the order then decides anew.
  const int32_t hop = NextArmyRouteHop(record->node, goalNode);
  if (IsNode(hop) && IsNode(record->node) && hop != record->node) {
    for (const uint8_t* link : GetRouteNodeRecord(record->node)->links) {
      if (link[kRouteLinkNodeByte] != hop) continue;
      if (link[kRouteLinkOpenByte] == kLinkClosedBoth && link[kRouteLinkKindByte] == kLinkClosedBoth) {
        EndState(record);
        return;
      }
      break;
    }
  }
  if (ArrivedAtStateGoal(*record)) {
    EndState(record);
    return;
  }
  const int32_t base = record->orderTargetBase;
  if (base >= kSimBases) return;
  const int32_t side = ArmyAiSideOf(*record);
  if (record->order == kArmyAiOrderRetakeBase) {
    if (BaseAiOwner(base) == side || IsNodeOfBase(base, record->node)) EndState(record);
  } else if (record->order == kArmyAiOrderCaptureBase || record->order == kArmyAiOrderGoToBaseNode) {
    if (record->node == goalNode && IsNodeOfBase(base, goalNode) && BaseAiOwner(base) == side) EndState(record);
  }
}

void RunHoldFacingState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (IsRouteNodeClosed(record->stateGoalNode)) {
    EndState(record);
    return;
  }
  SetArmyMoveGoal(record->stateGoal, record, record->stateGoalNode, record->stateHeading);
}

void RunMapSlotPointState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  const BattleMapSlotRecord* slot = army != nullptr ? GetMapSlotRecord(army->mapSlot) : nullptr;
  if (slot == nullptr) {
    EndState(record);
    SetArmyOrder(0, record);
    return;
  }
  SetArmyMoveGoal(record->stateGoal, record, record->stateGoalNode, slot->heading);
}

// --------------------------------------------------------- following states

namespace {

// States 6, 7 and 12: close on the state target army while it is a valid
// enemy; a stationary army aims at its exact place.
void PursueStateTarget(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  const ArmyAiRecord* target = GetArmyAiRecord(record->stateTargetArmy);
  if (!CanTargetArmy(target, *record)) {
    EndAndStop(context, GetIdleFacing(context));
    return;
  }
  hxgl::S_VECTOR4 point = target->position;
  int32_t node = target->node;
  if (!IsStationary(*record)) ApproachPointOf(*record, *target, &point, &node);
  SetArmyMoveGoal(point, record, node, record->heading);
}

// States 21 and 23: with the target army on the field, march to it.
// Returns whether the army is within 500 of it on its node.
bool JoinStateTarget(ArmyAiContext& context, bool stationaryStops) {
  ArmyAiRecord* record = context.record;
  const BattleArmyRecord* army = GetArmyRecord(record->stateTargetArmy);
  const ArmyAiRecord* target = GetArmyAiRecord(record->stateTargetArmy);
  if (army == nullptr || target == nullptr || army->side < 0 || army->side >= kBattleDataSides ||
      IsArmyOffField(record->stateTargetArmy)) {
    EndAndStop(context, record->heading);
    return false;
  }
  if (stationaryStops && IsStationary(*record)) {
    StopArmy(record, GetIdleFacing(context));
  } else {
    SetArmyMoveGoal(target->position, record, target->node, record->heading);
  }
  return IsArmyNear(*record, target->position, target->node);
}

}  // namespace

void RunPursueState(ArmyAiContext& context) {
  if (context.record != nullptr) PursueStateTarget(context);
}

void RunPursueMobileState(ArmyAiContext& context) {
  if (context.record == nullptr) return;
  if (IsStationary(*context.record)) {
    EndState(context.record);
    return;
  }
  PursueStateTarget(context);
}

void RunFollowAllyState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  if (IsStationary(*record)) {
    EndState(record);
    return;
  }
  const ArmyAiRecord* target = GetArmyAiRecord(record->stateTargetArmy);
  if (target == nullptr || (target->flags & kArmyAiActive) == 0 || SideSeesArmy(*record, *target)) {
    EndAndStop(context, record->heading);
    return;
  }
  hxgl::S_VECTOR4 point;
  int32_t node;
  ApproachPointOf(*record, *target, &point, &node);
  SetArmyMoveGoal(point, record, node, record->heading);
}

void RunAccompanyState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const ArmyAiRecord* target = GetArmyAiRecord(record->stateTargetArmy);
  if (IsEscortable(target, *record)) {
    SetArmyMoveGoal(target->position, record, target->node, target->heading);
    return;
  }
  EndState(record);
  SetArmyOrder(0, record);
  StopArmy(record, GetIdleFacing(context));
}

void RunJoinArmyState(ArmyAiContext& context) {
  if (context.record == nullptr) return;
  if (JoinStateTarget(context, false)) EndState(context.record);
}

void RunStayWithArmyState(ArmyAiContext& context) {
  if (context.record != nullptr) JoinStateTarget(context, true);
}

// -------------------------------------------------------------- base states

void RunGuardBaseState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t base = record->stateTargetBase;
  hxgl::S_VECTOR4 point;
  int32_t node;
  if (!GetArmyBaseGoal(base, &point, &node)) {
    EndState(record);
    return;
  }
  const int32_t other = OpposingSide(ArmyAiSideOf(*record));
  int32_t objectNode = kSimNoNode;
  if (FindEnemyObjectNodeAtBase(base, other, &objectNode) && IsNodeOfBase(base, objectNode)) {
    EndState(record);
    return;
  }
  const int32_t enemy = FindEnemyArmyAtBase(base, other);
  const ArmyAiRecord* intruder = GetArmyAiRecord(enemy);
  if (CanTargetArmy(intruder, *record) && IsNodeOfBase(base, intruder->node)) {
    EndState(record);
    return;
  }
  SetArmyMoveGoal(point, record, node, GetIdleFacing(context));
}

void RunWaitOffRouteState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BaseAiRecord* base = GetArmyAiBase(record->stateTargetBase);
  // Node 0 is no place on the route network either.
  const bool onNode = record->node >= 1 && record->node < kBattleRouteNodes;
  if (BaseAiNode(base) >= kSimNoNode || onNode) {
    EndAndStop(context, record->heading);
    return;
  }
  if (base->firstArmies.Size() > 0 && base->secondArmies.Size() > 0) {
    EndAndStop(context, GetIdleFacing(context));
    return;
  }
  // Waiting: stay where the army is; it stands on no node.
  SetArmyMoveGoal(record->position, record, kSimNoNode, GetIdleFacing(context));
}

void RunHoldApproachState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BaseAiRecord* base = GetArmyAiBase(record->stateTargetBase);
  // An approach node of 0 means the base cannot be approached: no army
  // holds it, not even one standing on node 0.
  const int32_t approach = BaseAiNode(base) < kSimNoNode ? GetBaseApproachNode(record->army, base) : 0;
  if (approach == 0 || record->node != approach) {
    EndAndStop(context, record->heading);
    return;
  }
  const ArmyAiRecord* target = GetArmyAiRecord(record->stateTargetArmy);
  if (!CanTargetArmy(target, *record)) {
    EndAndStop(context, record->heading);
    return;
  }
  if (target->node == record->node) {
    SetArmyMoveGoal(target->position, record, target->node, record->heading);
  } else {
    StopArmy(record, GetIdleFacing(context));
  }
}

void RunAdvanceOnBaseState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t baseIndex = record->stateTargetBase;
  const BaseAiRecord* base = GetArmyAiBase(baseIndex);
  const BattleBaseRecord* baseRecord = GetBaseRecord(baseIndex);
  if (base == nullptr || baseRecord == nullptr || base->owner == ArmyAiSideOf(*record)) {
    EndAndStop(context, record->heading);
    return;
  }
  // Another side's army already at the base ends the advance, but the army
  // still takes this step toward it.
  if (base->owner < kBattleDataSides && (base->presenceMask >> base->owner & 1u) != 0) EndState(record);
  const hxgl::S_VECTOR4 point{baseRecord->position[0], baseRecord->position[1], baseRecord->position[2], 1.0f};
  SetArmyMoveGoal(point, record, BaseAiNode(base), GetIdleFacing(context));
}

void UpdateArmyAdvanceOnBase(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t base = record->stateTargetBase;
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  const BattleSimBlock* work = GetBattleSimBlock();
  const int32_t side = ArmyAiSideOf(*record);
  if (baseRecord == nullptr || work == nullptr || BaseAiOwner(base) == side) {
    EndState(record);
    return;
  }
  hxgl::S_VECTOR4 point;
  // The node's own base byte says whether the army already stands in the
  // base, as the waypoint test reads it.
  if (BaseOfNode(record->node) == base) {
    GetAreaCellCentre(*work, record->node, record->army, &point);
    SetArmyMoveGoal(point, record, record->node, record->heading);
    return;
  }
  const int32_t ally = FindArmyFightingGarrison(base, side);
  if (ally != kBattleNoArmy) {
    // The army stands off beside the ally, marching to the ally's place at
    // the node of its active group (node 0 when it has none).
    EnterBaseStandoff(record, base, ally);
    if (const BattleArmyRecord* allyRecord = GetArmyRecord(ally)) {
      const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(*allyRecord));
      const int32_t node = group != nullptr ? group->node : 0;
      const hxgl::S_VECTOR4 at{allyRecord->position[0], allyRecord->position[1], allyRecord->position[2], 1.0f};
      SetArmyMoveGoal(at, record, node, record->heading);
    }
    return;
  }
  // On the way, a stratagem against the defenders, else against the base,
  // sends the army to its waypoint first.
  if (TryStratagemAtDefenders(record, *baseRecord, base, side)) return;
  if (TryStratagemAtBase(record, *baseRecord, base, side)) return;
  const int32_t node = baseRecord->routeNode;
  GetAreaCellCentre(*work, node, record->army, &point);
  SetArmyMoveGoal(point, record, node, record->heading);
}

void RunBaseStandoffState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const int32_t base = record->stateTargetBase;
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  const BattleArmyRecord* ally = GetArmyRecord(record->stateTargetArmy);
  if (baseRecord == nullptr || ally == nullptr || IsArmyOffField(record->stateTargetArmy) ||
      BaseOfNode(record->node) == base) {
    EndAndStop(context, record->heading);
    return;
  }
  float reach = 0.0f;
  const BattleArmyRecord* garrison = GarrisonInPlay(*baseRecord, &reach);
  // Stand while the fight at the base goes on.
  if (garrison != nullptr && IsGarrisonWithinReach(*garrison, ally->position, reach)) return;
  EndAndStop(context, record->heading);
}

// ------------------------------------------- battle object and stratagem states

void RunAttackObjectState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  hxgl::S_VECTOR4 point;
  int32_t node = kSimNoNode;
  if (!IsBattleObjectAttackable(*record, record->orderBattleObject, &point, &node)) {
    EndAndStop(context, record->heading);
    return;
  }
  if (IsStationary(*record)) {
    StopArmy(record, record->heading);
  } else {
    SetArmyMoveGoal(point, record, node, record->heading);
  }
}

namespace {

// States 32 and 33: march to the waypoint; there cast the first usable
// slot's stratagem at it, turn toward the base the policy faces, end, and
// pay the stratagem's points. The state gives up as soon as no slot is
// usable any more.
void RunStratagemPointState(ArmyAiContext& context, bool againstDefenders) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BattleAiServices& services = GetBattleAiServices();
  const int32_t slot = record->army >= 0 && record->army < kBattleSideSetupEntries
                           ? services.findUsableStratagemSlot(record->army, againstDefenders)
                           : kNoStratagemSlot;
  // The march keeps the army's own heading; the state's heading is where
  // it faces on arrival, not on the way.
  if (slot < 0 || slot >= kNoStratagemSlot) {
    EndAndStop(context, record->heading);
    return;
  }
  if (!IsArmyNear(*record, record->stateGoal, record->stateGoalNode)) {
    SetArmyMoveGoal(record->stateGoal, record, record->stateGoalNode, record->heading);
    return;
  }
  services.allocStratagemRecord(record->army, slot, record->stateGoal);
  float heading = record->heading;
  if (const BattleBaseRecord* base = GetBaseRecord(record->policyTargetBase); base != nullptr) {
    const float dx = base->position[0] - record->position.x;
    const float dz = base->position[2] - record->position.z;
    if (dx != 0.0f || dz != 0.0f) heading = std::atan2(dx, dz);
  }
  EndAndStop(context, heading);
  // The set-up entry pays, also for an army under a player's command.
  services.spendStratagemPoints(record->army, slot);
}

}  // namespace

void UpdateArmyStratagemAtDefenders(ArmyAiContext& context) { RunStratagemPointState(context, true); }

void UpdateArmyStratagemAtBase(ArmyAiContext& context) { RunStratagemPointState(context, false); }
