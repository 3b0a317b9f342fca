/*
 * Runs one step of a unit's group and army movement behaviours: it works out a goal from the
 * group, army or player records, hands it to the movement hooks, and ends or resets the behaviour
 * when the goal is reached or no longer applies. The handlers keep no journey of their own; a step
 * recomputes its goal from the records, apart from the flags, counters and first stored point kept
 * in the unit. A mover that returns true means the unit is still under way, so a handler falls
 * through to its ending on false. The hooks come from one installed table, which the one-argument
 * entries at the end pass to the handlers.
 */
#include "game/battle/behaviour/group_follow_actions.h"

#include <algorithm>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_actions_orders.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/unit_movers.h"
#include "game/battle/behaviour/unit_place_offsets.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"

static_assert(kUnitHoldRequest == kUnitOnSurface, "the hold request is the on-surface flag");

// Sections: the services, the shared points, the handlers, the table's
// entries.

namespace {

constexpr float kPointMost = 128000.0f;
// Stop distances handed to the movers. Single points use the tight ones, while followers who head
// for a shared anchor instead of their own slot stop as far as 1,000 away.
constexpr float kArriveNear = 120.0f;
constexpr float kArriveSlot = 200.0f;
constexpr float kArriveLeader = 500.0f;
constexpr float kArriveLeaderOfPlayer = 700.0f;
constexpr float kArriveAnchor = 1000.0f;
constexpr float kBusyNearReach = 500.0f;
// Route nodes whose area number is below 24 count as base areas here; a node without a record is
// given 24 itself, so it fails the same test.
constexpr int32_t kBaseAreas = 24;
constexpr int32_t kNoSlot = 30;
constexpr int32_t kArmyKindFollowsLeader = 7;
constexpr int32_t kFirstPlayerEscortArmy = 140;
constexpr int32_t kLastPlayerEscortArmy = 141;
constexpr uint8_t kEscortRoleA = 25;
constexpr uint8_t kEscortRoleB = 26;
constexpr uint8_t kSharedCellShape = 5;
constexpr int32_t kStateGate = 3;
constexpr int32_t kStateWall = 4;

// The movement operation, the avoiding steer and the approach radius are
// joined; the other members wait for their owners.
GroupFollowOps JoinedGroupFollowOps() {
  // Members not assigned here keep their defaults, so the handlers test a hook for null before
  // calling it and choose a fallback for its absence.
  GroupFollowOps ops;
  ops.moveUnitToward = &MoveUnitToward;
  ops.steerUnitAvoiding = &SteerUnitAvoiding;
  ops.approachRadius = [](const UnitRuntimeRecord* unit) { return static_cast<float>(GetUnitWeaponReach(unit)); };
  return ops;
}

// Shared by all units: replacing this table changes the behaviour of every handler called through
// the one-argument entries.
GroupFollowOps g_installed = JoinedGroupFollowOps();

// Accepts a null range as well as a range holding a null unit; the handlers return at once on the
// null result.
UnitRuntimeRecord* UnitOf(UnitRuntimeRecord* const* range) { return range != nullptr ? *range : nullptr; }

// Resets the state but leaves the unit in its present kind, so the same handler can run again. Use
// ReleaseAndFinish where the behaviour itself is over.
void Release(UnitRuntimeRecord* unit) { ResetBehaviourState(unit); }

void ReleaseAndFinish(UnitRuntimeRecord* unit) { FinishBehaviourKind(unit); }

// False means arrived, stuck or no mover installed, without telling them apart. Callers must
// therefore treat false as the end of the walk, not as proof that the unit stands at the point.
bool Move(const GroupFollowOps& ops, UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop,
          bool direct) {
  return ops.moveUnitToward != nullptr && ops.moveUnitToward(unit, point, node, stop, direct);
}

// A unit with a busy actor close to its point takes the near mover.
bool MoveOrNear(const GroupFollowOps& ops, UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node,
                float stop, bool direct) {
  // The near mover has no `direct` argument, so that choice is lost on this path. A busy unit 499
  // from its point takes the near mover; at exactly 500 it takes the ordinary one.
  const bool busy = ops.isActorBusy != nullptr && ops.isActorBusy(unit);
  if (busy && HorizontalDistance(unit->position, point) < kBusyNearReach) {
    return ops.moveUnitNear != nullptr && ops.moveUnitNear(unit, point, node, stop);
  }
  return Move(ops, unit, point, node, stop, direct);
}

// The two bits live in different flag words, and both are needed: a unit marked as leading its
// group stops counting as leader once it is no longer active.
bool IsLeader(const UnitRuntimeRecord* unit) {
  return (unit->flags & kUnitRuntimeActive) != 0 && (unit->flags2 & kUnitLeadsGroup) != 0;
}

// An index out of range or a missing record gives -1, which matches neither the gate and wall
// states nor state 5, so such a node adds no restriction.
int32_t RouteNodeState(int32_t node) {
  const BattleRouteNodeRecord* record = node >= 0 && node < kBattleRouteNodes ? GetRouteNodeRecord(node) : nullptr;
  return record != nullptr ? record->state : -1;
}

bool IsGateOrWallState(int32_t state) { return state == kStateGate || state == kStateWall; }

hxgl::S_VECTOR4 NodePosition(const BattleRouteNodeRecord& record) {
  return hxgl::S_VECTOR4{record.position[0], record.position[1], record.position[2], 1.0f};
}

// The unit has a live target that a player's actor is bound to.
bool HasActorBoundTarget(const UnitRuntimeRecord* unit) {
  const UnitRuntimeRecord* target = ResolveTargetRecord(unit);
  return target != nullptr && IsTargetActorBound(target);
}

bool IsArmyOfPlayerEscorts(const UnitRuntimeRecord* unit) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  return army != nullptr && army->army >= kFirstPlayerEscortArmy && army->army <= kLastPlayerEscortArmy;
}

// The stop distance of a leader: 700 toward a leader army under a player's
// command for an army that follows its leader army, else 500.
float LeaderStop(const GroupFollowOps& ops, const UnitRuntimeRecord* unit) {
  // Both conditions are needed for 700: an army with order 7 whose leader army is not under a
  // player stops at 500, and so does an army with another order. A missing hook counts as no
  // player.
  const int32_t kind = GetUnitArmyOrder(unit);
  const bool player = ops.leaderArmyUnderPlayer != nullptr && ops.leaderArmyUnderPlayer(unit);
  return kind == kArmyKindFollowsLeader && player ? kArriveLeaderOfPlayer : kArriveLeader;
}

}  // namespace

// --------------------------------------------------------------- the services

const GroupFollowOps& GetGroupFollowOps() { return g_installed; }

// The table is copied, so the caller's struct need not outlive the call. Null puts the default
// hooks back rather than clearing them.
void SetGroupFollowOps(const GroupFollowOps* ops) { g_installed = ops != nullptr ? *ops : JoinedGroupFollowOps(); }

// ---------------------------------------------------------- the shared points

bool UsesDirectSteering(const UnitRuntimeRecord* unit) {
  // Role 0 alone can steer directly, and it loses that while IsActiveWithFlag2 holds for the
  // team-check flag.
  if (unit == nullptr || unit->role != 0) return false;
  return !IsActiveWithFlag2(unit, kUnitTeamCheck);
}

namespace {

// The free spot of the unit's formation slot around `anchor` (at `node`)
// for `heading`; without one the anchor itself at its node, and false.
bool FormationPointAround(const UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& anchor, int32_t node, float heading,
                          hxgl::S_VECTOR4* outPoint, int32_t* outNode) {
  *outPoint = anchor;
  *outNode = node;
  // Both outputs already hold the anchor and its node, so a failed search below still leaves the
  // caller with a destination. Callers that ignore the result depend on this.
  const BattleUnitRecord* record = GetUnitRecord(unit->unit);
  const int32_t slot = record != nullptr ? record->word30 : kNoSlot;
  float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  GetGroupPlaceOffset(unit->group, slot, offset, heading);
  hxgl::S_VECTOR4 point = anchor;
  // Each axis is clamped on its own, so a slot beyond the border is pulled back to the edge
  // instead of being dropped: x 127,900 with offset 300 becomes 128,000, and x 100 with offset
  // -150 becomes 0.
  point.x = std::clamp(point.x + offset[0], 0.0f, kPointMost);
  point.y = std::clamp(point.y + offset[1], 0.0f, kPointMost);
  point.z = std::clamp(point.z + offset[2], 0.0f, kPointMost);
  hxgl::S_VECTOR4 spot{};
  int32_t area = node;
  // The search is strict about the anchor's node, even when the offset carries the point into
  // another area. The area it reports is returned with the spot so that the two stay a pair.
  if (!FindFreePointFrom(&spot, &area, node, true, point)) return false;
  *outPoint = spot;
  *outNode = area;
  return true;
}

}  // namespace

// False has two meanings: with a null argument or no group the outputs are untouched, while after
// a failed search they hold the group's formation goal and node. A caller that skips the result
// must have checked the unit and group first.
bool GetFormationPoint(const UnitRuntimeRecord* unit, hxgl::S_VECTOR4* outPoint, int32_t* outNode) {
  if (unit == nullptr || unit->group == nullptr || outPoint == nullptr || outNode == nullptr) return false;
  const GroupAiRecord* group = unit->group;
  return FormationPointAround(unit, group->formationGoal, group->formationNode, group->heading, outPoint, outNode);
}

// ---------------------------------------------------------------- the handlers

void FollowGroupRoute(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  // Losing the follow flag or the army resets the state without finishing the kind.
  if ((unit->flags2 & kUnitFollowsRoute) == 0 || army == nullptr) {
    Release(unit);
    return;
  }
  const GroupAiRecord* group = unit->group;
  hxgl::S_VECTOR4 point = group->moveTarget;
  int32_t node = group->moveTargetNode;
  const BattleRouteNodeRecord* record = node < kBattleRouteNodes ? GetRouteNodeRecord(node) : nullptr;
  // The area of the target node doubles as the gathering slot number. The fallback of 24 forces a
  // replacement below when the node has no record.
  const int32_t slot = record != nullptr ? record->area : kBaseAreas;
  const bool fromTable = (army->flags & kArmyAiRetreatFromTable) != 0;
  // The order matters: the slot hook is asked only about slots below 24, and the way test is
  // skipped for an army that retreats by the table. Slot 24 is replaced without calling either
  // hook.
  const bool replace = slot >= kBaseAreas || (ops.gatheringSlotFails != nullptr && ops.gatheringSlotFails(slot)) ||
                       (!fromTable && ops.wayTestHolds != nullptr && ops.wayTestHolds(unit, node));
  if (replace) {
    constexpr uint8_t kNoAreaBit = 0x80;
    if (fromTable) {
      const BattleAreaEntry* entry = GetRetreatNodeEntry(army->retreatSlot);
      // The top bit of the code means no node, and a missing entry is given the same value. Code
      // 0x05 leads to node 5, while 0x85 keeps the group's own target.
      const uint8_t code = entry != nullptr ? entry->code : kNoAreaBit;
      const BattleRouteNodeRecord* slotNode = (code & kNoAreaBit) == 0 ? GetRouteNodeRecord(code) : nullptr;
      if (slotNode != nullptr) {
        point = NodePosition(*slotNode);
        node = code;
      }
    } else if (ops.planFallBack != nullptr) {
      hxgl::S_VECTOR4 planned{};
      int32_t plannedNode = kBattleNoRouteNode;
      // The plan goes into locals first, so a planner that fails cannot leave a half-written
      // target; the group's move target then stands.
      if (ops.planFallBack(unit, &planned, &plannedNode)) {
        point = planned;
        node = plannedNode;
      }
    }
  }
  // Arrived: released, the kind stays while the army falls back.
  if (!Move(ops, unit, point, node, kArriveNear, false)) Release(unit);
}

void LeaveRestrictedNode(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  // A unit counts as restricted when its own node is in a gate or wall state, or when UnitAccepts
  // holds for 0. Once neither is true the behaviour has done its work and finishes.
  const bool restricted = IsGateOrWallState(RouteNodeState(unit->node)) || UnitAccepts(unit, 0);
  if (!restricted || unit->group == nullptr) {
    ReleaseAndFinish(unit);
    return;
  }
  const GroupAiRecord* group = unit->group;
  hxgl::S_VECTOR4 point = group->moveTarget;
  int32_t node = group->moveTargetNode;
  // This is the state of the node the group is heading for, not the one the unit is leaving. The
  // target may itself be restricted, and then it has to pass a check or be swapped for a free
  // point.
  const int32_t state = RouteNodeState(node);
  bool found = true;
  if (state == 5) {
    // In state 5 the group's point is taken unchanged or refused; no substitute is searched for,
    // unlike for a gate or wall node below.
    found = !IsPointCellBlocked(point);
  } else if (IsGateOrWallState(state)) {
    found = FindFreePointFrom(&point, &node, node, true, group->moveTarget);
  }
  if (!found) {
    // Marks on the unit that no point could be found. The kind is not finished, so a later step
    // can try again if the group's target changes.
    unit->flags |= kUnitNoFreeNodePoint;
    Release(unit);
    return;
  }
  // Arrived or stuck: the kind stays and the choice step decides again.
  if (!Move(ops, unit, point, node, kArriveNear, false)) Release(unit);
}

void LeaveBlockedCell(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  bool blocked = false;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block != nullptr) {
    const BattleGridCell& cell = block->grid[GridCellNumberAt(unit->position)];
    // A unit on a shared cell that belongs to the cell's first node is not treated as blocked,
    // even when the coarse cell's occupancy bit is set.
    const bool onSharedFirst = cell.kind == kSharedCellShape && unit->node == cell.routeNodes[0];
    // Occupancy is kept per 250-unit cell, finer than the question of which node the unit is on:
    // position x 1030, z 510 tests coarse cell (4, 2).
    const CoarseCell coarse = CoarseCellAt(unit->position);
    blocked = !onSharedFirst && IsCoarseCellOccupied(coarse.x, coarse.z);
  }
  const BattleRouteNodeRecord* record = unit->node < kBattleRouteNodes ? GetRouteNodeRecord(unit->node) : nullptr;
  // Without a battle data block `blocked` is still false, so the unit finishes here rather than
  // wandering in search of a spot.
  if (!blocked || record == nullptr) {
    ReleaseAndFinish(unit);
    return;
  }
  hxgl::S_VECTOR4 spot{};
  int32_t area = unit->node;
  if (FindFreePointFrom(&spot, &area, unit->node, true, unit->position)) {
    // HorizontalAngleTo takes the destination first and the origin second, so this heading points
    // from the unit to the spot. The unit is only steered, not sent to a goal; the next step
    // repeats the occupancy test and finishes once the unit is out.
    if (ops.steerUnitAvoiding != nullptr) ops.steerUnitAvoiding(unit, HorizontalAngleTo(spot, unit->position));
    return;
  }
  // With no free spot near the unit, the centre of its own node is the last resort.
  if (!Move(ops, unit, NodePosition(*record), unit->node, kArriveNear, false)) Release(unit);
}

void RejoinGroupNode(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  const GroupAiRecord* group = unit->group;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  if (group == nullptr || army == nullptr) {
    ReleaseAndFinish(unit);
    return;
  }
  const bool direct = UsesDirectSteering(unit);
  // The rejoin flags are tested in order: the group's cell first, then the army's waypoint, then
  // the plain return. A unit carrying both flags follows the first.
  if ((unit->flags2 & kUnitRejoinCell) != 0) {
    const BattleDataBlock* block = GetBattleDataBlock();
    if (block == nullptr) {
      ReleaseAndFinish(unit);
      return;
    }
    const BattleGridCell& cell = block->grid[GridCellNumberAt(group->position)];
    // A cell can name two nodes, and standing on either one counts as having rejoined the group.
    if (unit->node == cell.routeNodes[0] || unit->node == cell.routeNodes[1]) {
      ReleaseAndFinish(unit);
      return;
    }
    const int32_t node = FindRouteNodeAt(group->position);
    // A closed way resets the state but keeps the kind, so the rejoin can be tried again; arrival
    // finishes it.
    if (ops.isWayBlockedForSide != nullptr && ops.isWayBlockedForSide(unit, node)) {
      Release(unit);
      return;
    }
    if (!Move(ops, unit, group->position, node, kArriveNear, direct)) ReleaseAndFinish(unit);
    return;
  }
  if ((unit->flags2 & kUnitRejoinWaypoint) != 0) {
    const float stop = IsLeader(unit) ? kArriveLeader : kArriveAnchor;
    // The distance is tested before the mover is called, so a unit already within its stop
    // distance gets no new movement order.
    if (HorizontalDistance(unit->position, army->moveGoal) <= stop ||
        !Move(ops, unit, army->moveGoal, army->moveGoalNode, stop, direct)) {
      ReleaseAndFinish(unit);
    }
    return;
  }
  // A live target ends the plain return only. The two flagged returns above were handled before
  // this test, so they go on despite a target.
  if (HasLiveTarget(unit)) {
    ReleaseAndFinish(unit);
    return;
  }
  hxgl::S_VECTOR4 point = group->moveTarget;
  int32_t node = group->moveTargetNode;
  float stop = LeaderStop(ops, unit);
  if (!IsLeader(unit)) {
    stop = kArriveAnchor;
    // Followers head for the formation goal while its node is in a state below the unusable one;
    // otherwise they keep the group's move target, still with the 1,000 stop.
    if (RouteNodeState(group->formationNode) < kRouteNodeUnusableState) {
      point = group->formationGoal;
      node = group->formationNode;
    }
  }
  if (!Move(ops, unit, point, node, stop, direct)) ReleaseAndFinish(unit);
}

void TakeFormationPlace(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  GroupAiRecord* group = unit->group;
  if (group == nullptr) {
    ReleaseAndFinish(unit);
    return;
  }
  const bool leader = IsLeader(unit);
  const bool keeps = (GetUnitArmyAiFlags(unit) & kArmyAiKeepsFormation) != 0;
  hxgl::S_VECTOR4 point{};
  int32_t node = 0;
  float stop = kArriveSlot;
  if (leader || keeps) {
    // Holding returns without finishing, so the unit stays in this kind and the hold test is asked
    // again on the next step. Followers in an army that does not keep formation never reach this
    // test.
    if ((unit->flags & kUnitHoldRequest) != 0 && ops.passesHoldTest != nullptr && ops.passesHoldTest(unit)) {
      SetHoldTurn(unit, unit->heading);
      return;
    }
    stop = kArriveLeader;
    if (leader) {
      point = group->moveTarget;
      node = group->moveTargetNode;
    } else {
      // The result can be ignored because the group was checked above: without a free slot, the
      // point is the formation goal.
      GetFormationPoint(unit, &point, &node);
    }
    if ((unit->role == kEscortRoleA || unit->role == kEscortRoleB) && IsArmyOfPlayerEscorts(unit)) {
      // The unit's weapon reach is added to the leader distance, so a long-ranged escort stops
      // further out: a reach of 800 gives 1,300.
      stop = (ops.approachRadius != nullptr ? ops.approachRadius(unit) : 0.0f) + kArriveLeader;
    }
  } else {
    // Without the hook the index is kBattleNoUnit, which fails the range test below and leaves no
    // leader record; the unit then simply looks for its slot.
    const int32_t leaderUnit = ops.groupLeader != nullptr ? ops.groupLeader(group) : kBattleNoUnit;
    const UnitRuntimeRecord* leaderRecord = nullptr;
    if (leaderUnit >= 0 && leaderUnit < kBattleNoUnit && GetBattleSimBlock() != nullptr) {
      leaderRecord = &GetBattleSimBlock()->units[leaderUnit];
    }
    const bool leaderEngaged = leaderRecord != nullptr && HasActorBoundTarget(leaderRecord);
    // When the leader is engaged the slot search is skipped altogether. The follower then closes
    // on the formation goal with the loose 1,000 stop, as it does when its slot has no free spot.
    if (leaderEngaged || !GetFormationPoint(unit, &point, &node)) {
      point = group->formationGoal;
      node = group->formationNode;
      stop = kArriveAnchor;
    }
  }
  if (MoveOrNear(ops, unit, point, node, stop, UsesDirectSteering(unit))) return;
  // Arrived: face the formation's heading, then the place is taken.
  if (TurnUnitToward(unit, group->heading, hxgl::kPi / 8.0f)) return;
  ReleaseAndFinish(unit);
}

void GoToRallyNode(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  const BattleRouteNodeRecord* own = unit->node < kBattleRouteNodes ? GetRouteNodeRecord(unit->node) : nullptr;
  const int32_t rally = ops.rallyNodeOf != nullptr ? ops.rallyNodeOf(unit->node) : kBattleNoRouteNode;
  const BattleRouteNodeRecord* rallyRecord =
      rally >= 0 && rally < kBattleRouteNodes ? GetRouteNodeRecord(rally) : nullptr;
  // The move comes last in the chain, so no order is given unless the unit is in a base area, has
  // no target bound to a player and a rally node exists. Failing any of these, or arriving,
  // finishes the kind.
  if (own != nullptr && own->area < kBaseAreas && !HasActorBoundTarget(unit) && rallyRecord != nullptr &&
      Move(ops, unit, NodePosition(*rallyRecord), rally, kArriveSlot, false)) {
    return;
  }
  ReleaseAndFinish(unit);
}

void KeepClearOfUnit(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  constexpr uint32_t kKeepClearTicks = 180;
  constexpr float kClearDistance = 1000.0f;
  // The stored index is range-checked before the lookup; a unit with no near player finishes at
  // once.
  const UnitRuntimeRecord* partner =
      unit->nearestPlayerUnit >= 0 && unit->nearestPlayerUnit < kBattleNoUnit ? GetUnitRuntimeRecord(unit->nearestPlayerUnit)
                                                                        : nullptr;
  if (partner != nullptr && GetKindElapsedTicks(unit) <= kKeepClearTicks) {
    // Measured from the partner to the unit, so the goal lies on the side where the unit already
    // is. With the partner at x 5000 and the unit at x 5300 on the same z, the wanted point is x
    // 6000.
    const float away = HorizontalAngleTo(unit->position, partner->position);
    const hxgl::S_VECTOR4 wanted = PointAtAngle(partner->position, away, kClearDistance);
    hxgl::S_VECTOR4 point{};
    int32_t node = unit->node;
    // The goal is recomputed each step from the partner's present position, so it shifts as the
    // partner moves. The node is the unit's own, which keeps the free point from being sought in
    // another area.
    if (FindFreePointFrom(&point, &node, unit->node, true, wanted) &&
        Move(ops, unit, point, node, kArriveLeader, false)) {
      return;
    }
  }
  ReleaseAndFinish(unit);
}

namespace {

// The hold request with the hold test passed: the unit stays, facing on.
bool HoldsPlace(UnitRuntimeRecord* unit, const GroupFollowOps& ops) {
  // A missing hold test counts as not passed, so the request flag alone does not stop a unit.
  if ((unit->flags & kUnitHoldRequest) == 0 || ops.passesHoldTest == nullptr || !ops.passesHoldTest(unit)) {
    return false;
  }
  SetHoldTurn(unit, unit->heading);
  return true;
}

// Finishes the present kind and names the one to follow, where ReleaseAndFinish names none.
void HandOver(UnitRuntimeRecord* unit, BehaviourKind next) { FinishBehaviourKind(unit, ToKind(next)); }

}  // namespace

void GatherAtArmyPoint(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  if (army == nullptr || army->order != kArmyOrderTakePosition || unit->group == nullptr) {
    ReleaseAndFinish(unit);
    return;
  }
  // Holding comes before the targets are dropped further down, so a unit that holds its place
  // keeps its target.
  if (HoldsPlace(unit, ops)) return;
  hxgl::S_VECTOR4 point = army->orderGoal;
  int32_t node = army->orderGoalNode;
  float stop = kArriveLeader;
  if (!IsLeader(unit)) {
    // For a follower the order goal is replaced even when no slot is free, because the outputs
    // then carry the formation goal.
    GetFormationPoint(unit, &point, &node);
    stop = kArriveAnchor;
  }
  if (HasLiveTarget(unit)) ReleaseRuntimeTargets(unit);
  const bool busy = ops.isActorBusy != nullptr && ops.isActorBusy(unit);
  bool moving = false;
  // Written out instead of using MoveOrNear because the near mover takes over at 1,000 here, not
  // at 500.
  if (busy && HorizontalDistance(unit->position, point) < kArriveAnchor) {
    moving = ops.moveUnitNear != nullptr && ops.moveUnitNear(unit, point, node, stop);
  } else {
    moving = Move(ops, unit, point, node, stop, UsesDirectSteering(unit));
  }
  if (!moving) HandOver(unit, BehaviourKind::TakeOrderPosition);
}

void HoldGuardPoint(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  constexpr float kGuardReach = 5000.0f;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  if (army == nullptr || army->order != kArmyOrderFormUp) {
    ReleaseAndFinish(unit);
    return;
  }
  if (HoldsPlace(unit, ops)) return;
  const UnitRuntimeRecord* target = ResolveTargetRecord(unit);
  // The guard is left only for a target bound to a player and in a linked area, and then only near
  // the post or with the hold-guard flag. A unit 5,200 from the order goal without the flag walks
  // on to its guard point.
  if (target != nullptr && IsTargetActorBound(target) && AreAreasLinked(target->node, unit->node) &&
      ((army->flags & kArmyAiHoldGuard) != 0 || HorizontalDistance(unit->position, army->orderGoal) <= kGuardReach)) {
    ReleaseAndFinish(unit);
    return;
  }
  // MakeWayForPlayers writes its chosen spot to this same entry, so the value is meaningful only
  // for the kind that is running.
  const hxgl::S_VECTOR4 point = unit->points[0];
  const int32_t node = FindRouteNodeAt(point);
  // The guard point is walked to directly, whatever the unit's role.
  if (!Move(ops, unit, point, node, kArriveSlot, true)) {
    HandOver(unit, BehaviourKind::ShootFromFormation);
  }
}

namespace {

// Where kind 39 sends a unit: a point, its node and the heading the
// formation turns to.
struct Objective {
  // Defaults for orders that set only part of the goal: no node, and the leader stop of 500.
  hxgl::S_VECTOR4 point{};
  int32_t node = kBattleNoRouteNode;
  float heading = 0.0f;
  float stop = kArriveLeader;
};

const ArmyAiRecord* ArmyAiOf(int32_t army) {
  // Null without a simulation block or for an index outside the armies, so an order that names no
  // valid army is refused by ArmyPlace.
  BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr && army >= 0 && army < kSimArmies ? &block->armies[army] : nullptr;
}

// An army's position at the node of its active group.
bool ArmyPlace(const ArmyAiRecord* army, Objective* out) {
  if (army == nullptr) return false;
  out->point = army->position;
  out->node = army->node;
  const BattleArmyRecord* record = GetArmyRecord(army->army);
  const int32_t group = record != nullptr ? GetArmyCurrentGroup(*record) : 600;
  // The block is used without a test because the army passed in came from ArmyAiOf, which returns
  // a record only when the block exists. Keep that condition for new callers.
  const GroupAiRecord* active = group >= 0 && group < kSimGroups ? &GetBattleSimBlock()->groups[group] : nullptr;
  if (active != nullptr) out->node = active->node;
  return true;
}

bool FindObjective(const UnitRuntimeRecord* unit, const ArmyAiRecord& army, const GroupFollowOps& ops,
                   Objective* out) {
  // The unit's group must exist; ReturnToArmyObjective checks it before calling. The group's
  // heading stands for the orders that set no other.
  out->heading = unit->group->heading;
  switch (army.order) {
    case 4:
      // Order 4 depends on the army's state: 32 and 33 use its own move goal, 31 goes to the
      // target army, and any other state gives no objective.
      if (army.state == 32 || army.state == 33) {
        out->point = army.moveGoal;
        out->node = army.moveGoalNode;
        return true;
      }
      return army.state == 31 && ArmyPlace(ArmyAiOf(army.orderTargetArmy), out);
    case 5:
    case 15:
    case 23:
      out->point = army.orderGoal;
      out->node = army.orderGoalNode;
      return true;
    case 6:
    case 14:
    case 39: {
      const BattleBaseRecord* base = GetBaseRecord(army.orderTargetBase);
      if (base == nullptr) return false;
      out->point = hxgl::S_VECTOR4{base->position[0], base->position[1], base->position[2], 1.0f};
      const BattleSimBlock* block = GetBattleSimBlock();
      // The position comes from the base record but the node from the simulation block, so without
      // that block the objective has a point and no node.
      out->node = block != nullptr && army.orderTargetBase < kSimBases ? block->bases[army.orderTargetBase].node
                                                                       : kBattleNoRouteNode;
      return true;
    }
    case kArmyKindFollowsLeader: {
      const ArmyAiRecord* leader = ArmyAiOf(army.orderTargetArmy);
      if (!ArmyPlace(leader, out)) return false;
      // The formation turns with the leader army's goal, not with the unit's own group. The stop
      // may widen to 700 here when a player commands that army.
      out->heading = leader->moveGoalHeading;
      out->stop = LeaderStop(ops, unit);
      return true;
    }
    case 10:
      out->heading = army.moveGoalHeading;
      return ops.ownBaseOf != nullptr && ops.ownBaseOf(unit, &out->point, &out->node);
    case 12: {
      const BattleArmyRecord* record = GetArmyRecord(army.army);
      if (record == nullptr || record->mapSlot < 0 || record->mapSlot >= 64) return false;
      // Success is judged by the returned number being a real route node; only slots 0 to 63 are
      // asked for.
      return GetMapSlotStandPoint(record->mapSlot, &out->point, &out->heading, &out->node) < kBattleNoRouteNode;
    }
    default:
      return false;
  }
}

}  // namespace

void ReturnToArmyObjective(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  constexpr float kKeepNear = 18500.0f;
  constexpr float kKeepNearShort = 4000.0f;
  constexpr float kPartnerObjective = 2500.0f;
  constexpr float kPartnerNear = 500.0f;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  Objective goal;
  // The null tests must stay first, since FindObjective reads the group and takes the army by
  // reference.
  if (army == nullptr || unit->group == nullptr || !FindObjective(unit, *army, ops, &goal)) {
    ReleaseAndFinish(unit);
    return;
  }
  if (IsLeader(unit) || (army->flags & kArmyAiKeepsFormation) != 0) {
    // The slot's place around the objective, turned to its heading.
    const hxgl::S_VECTOR4 objective = goal.point;
    // Without a free spot the goal falls back to the objective itself.
    FormationPointAround(unit, objective, goal.node, goal.heading, &goal.point, &goal.node);
  } else {
    // Followers gather on the group's formation goal, so the objective's point is replaced;
    // finding the objective still decided whether this behaviour may run at all.
    GetFormationPoint(unit, &goal.point, &goal.node);
    goal.stop = kArriveAnchor;
  }
  // The goal is settled before this test because the range is measured to it. At 5,000 away, a
  // unit bound to a player's target finishes and keeps the target, but with the short-range flag
  // (4,000) it drops the target and walks on.
  if (HasLiveTarget(unit)) {
    const float distance = HorizontalDistance(unit->position, goal.point);
    const float keep = (army->flags & kArmyAiShortHoldRange) != 0 ? kKeepNearShort : kKeepNear;
    if (HasActorBoundTarget(unit) && ((army->flags & kArmyAiHoldsTarget) != 0 || distance < keep)) {
      ReleaseAndFinish(unit);
      return;
    }
    ReleaseRuntimeTargets(unit);
  }
  if ((unit->flags & kUnitRuntimeReevaluate) != 0 && ops.partnerRuleHolds != nullptr && ops.partnerRuleHolds(unit)) {
    const UnitRuntimeRecord* partner = unit->nearestPlayerUnit >= 0 && unit->nearestPlayerUnit < kBattleNoUnit
                                           ? GetUnitRuntimeRecord(unit->nearestPlayerUnit)
                                           : nullptr;
    // Both distances must hold: the unit has to be near the objective and close to the player's
    // unit before this ends the return early.
    if (partner != nullptr && HorizontalDistance(unit->position, goal.point) <= kPartnerObjective &&
        HorizontalDistance(unit->position, partner->position) <= kPartnerNear) {
      ReleaseAndFinish(unit);
      return;
    }
  }
  const int32_t next = ops.nextNodeToward != nullptr ? ops.nextNodeToward(unit, goal.node) : kBattleNoRouteNode;
  // Only the first link of the route is tested. A closed link ends the behaviour instead of
  // sending the unit against it; without the hook the test is skipped.
  if (next < kBattleNoRouteNode && next != unit->node && IsLinkClosedBetween(unit->node, next)) {
    ReleaseAndFinish(unit);
    return;
  }
  if (!MoveOrNear(ops, unit, goal.point, goal.node, goal.stop, UsesDirectSteering(unit))) ReleaseAndFinish(unit);
}

void ServeDepotArmy(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  constexpr int32_t kArmyStateServing = 10;
  constexpr int32_t kFirstDepotArmy = 100;
  constexpr int32_t kDepotSpent = 100;
  constexpr uint32_t kArmyOutOfPlayBit = 0x1u;
  // Read before anything changes the flags: it tells whether an earlier step already completed the
  // hand-over, which decides how the unit leaves.
  const bool handedOver = (unit->flags & kBehaviourPhase) != 0;
  auto leave = [&] {
    if (handedOver && ops.pressRun != nullptr) {
      ops.pressRun(unit);
    } else {
      Release(unit);
    }
    unit->flags |= kBehaviourDone;
  };
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  const int32_t depot = army != nullptr ? army->stateTargetArmy : kSimArmies;
  const BattleArmyRecord* depotRecord = depot >= kFirstDepotArmy ? GetArmyRecord(depot) : nullptr;
  DepotStop stop;
  // The depot hook comes last, so it is asked only for an army in the serving state with a depot
  // of the same side still in play. `stop` is filled by that call and must not be read before it
  // succeeds.
  if (army == nullptr || army->state != kArmyStateServing || depotRecord == nullptr ||
      depotRecord->side != GetUnitRecordSide(unit->unit) || (depotRecord->flags & kArmyOutOfPlayBit) != 0 ||
      ops.depotOf == nullptr || !ops.depotOf(unit, depot, &stop)) {
    leave();
    return;
  }
  // An entry below 100 that names another army finishes the kind, whereas an entry of 100 or more
  // takes the leaving path and marks the behaviour done.
  if (stop.entry < kDepotSpent && stop.modeNamesOtherArmy) {
    ReleaseAndFinish(unit);
    return;
  }
  if (stop.entry >= kDepotSpent) {
    leave();
    return;
  }
  // Walking, turning and handing over are separate stages: each returns while it is under way, so
  // the hand-over happens only once the unit stands at the stop and faces within the given angle.
  if (Move(ops, unit, stop.point, stop.node, kArriveNear, true)) return;
  if (TurnUnitToward(unit, stop.heading, hxgl::kPi / 16.0f)) return;
  if (ops.handOverAtDepot != nullptr) ops.handOverAtDepot(unit, depot);
  // The phase bit is what makes a later step leave through pressRun instead of a plain release.
  unit->flags |= kBehaviourPhase | kBehaviourDone;
}

namespace {

constexpr uint32_t kMakeWayTicks = 180;
constexpr float kMakeWayDistance = 1000.0f;
constexpr uint32_t kMakeWayRetryFrames = 60;

const UnitRuntimeRecord* PlayerRecord(int32_t player) {
  // Null covers a player without a unit, so the callers can treat an absent second player like any
  // other missing record.
  const int32_t unit = GetBattleSimServices().playerUnit(player);
  return unit >= 0 && unit < kBattleNoUnit ? GetUnitRuntimeRecord(unit) : nullptr;
}

bool IsPlayerNear(const UnitRuntimeRecord* unit) {
  // Either player within 1,000 is enough, and the limit itself counts as near.
  for (int32_t player = 0; player < 2; ++player) {
    const UnitRuntimeRecord* record = PlayerRecord(player);
    if (record != nullptr && HorizontalDistance(record->position, unit->position) <= kMakeWayDistance) return true;
  }
  return false;
}

// The spot's choice around `from` (a player's unit), away from `other`
// (the other player's unit) when there is one.
void ChooseMakeWaySpot(UnitRuntimeRecord* unit, const UnitRuntimeRecord* from, const UnitRuntimeRecord* other,
                       const GroupFollowOps& ops) {
  // The first try is straight away from the player, then a quarter turn further each time. With
  // away at 3.0, the second try is 4.571, which wraps to about -1.712.
  const float away = HorizontalAngleTo(unit->position, from->position);
  for (int32_t quarter = 0; quarter < 4; ++quarter) {
    // At most three quarter turns past a heading in (-pi, pi]: one wrap.
    const float angle = WrapAngleOnce(away + static_cast<float>(quarter) * hxgl::kHalfPi);
    const hxgl::S_VECTOR4 wanted = PointAtAngle(from->position, angle, kMakeWayDistance);
    const int32_t node = FindRouteNodeAt(wanted);
    if (!IsRouteNodeUsable(node)) continue;
    // A spot that clears one player but crowds the other is passed over. The distance is taken to
    // the wanted point, before the search for free ground shifts it.
    if (other != nullptr && HorizontalDistance(other->position, wanted) < kMakeWayDistance) continue;
    hxgl::S_VECTOR4 spot{};
    int32_t area = node;
    if (!FindFreePointFrom(&spot, &area, node, true, wanted)) continue;
    unit->points[0] = spot;
    unit->destinationArea = static_cast<uint8_t>(area);
    // Scratch 0 with the phase bit means a spot is stored and the unit walks to it; scratch 1
    // means it is waiting to choose again.
    unit->kindScratch = 0;
    unit->flags |= kBehaviourPhase;
    return;
  }
  // Nowhere to stand: walk off and try again later.
  if (ops.steerUnitAvoiding != nullptr) ops.steerUnitAvoiding(unit, away);
  // The handler does nothing while this counter is above zero, and the counter is not lowered
  // here.
  unit->kindCounter = kMakeWayRetryFrames;
  unit->kindScratch = 1;
  unit->flags |= kBehaviourPhase;
}

}  // namespace

void MakeWayForPlayers(UnitRuntimeRecord* const* range, const GroupFollowOps& ops) {
  UnitRuntimeRecord* unit = UnitOf(range);
  if (unit == nullptr) return;
  // The time limit comes before the counter test, so it also ends a unit that is still in its
  // retry wait.
  if (GetKindElapsedTicks(unit) > kMakeWayTicks) {
    ReleaseAndFinish(unit);
    return;
  }
  if (unit->kindCounter != 0) return;
  if ((unit->flags & kBehaviourPhase) != 0) {
    if (unit->kindScratch != 0) {
      // The retry wait is over: choose again.
      Release(unit);
      // Clearing the phase bit sends the next step back to choosing a spot; with the bit left set
      // it would enter this branch again.
      unit->flags &= ~kBehaviourPhase;
      return;
    }
    if (!IsPlayerNear(unit)) {
      Release(unit);
      return;
    }
    // The point and area were stored together when the spot was chosen, so the walk keeps one goal
    // while the players move about.
    if (!Move(ops, unit, unit->points[0], unit->destinationArea, kArriveNear, false)) ReleaseAndFinish(unit);
    return;
  }
  const UnitRuntimeRecord* first = PlayerRecord(0);
  const UnitRuntimeRecord* second = PlayerRecord(1);
  // In the shared-view mode the second player is disregarded even when that player has a unit, so
  // the first player's unit alone decides the direction.
  const bool onePlayer = second == nullptr || TestGameModeFlags(kModeSharedView, 0);
  const UnitRuntimeRecord* from = onePlayer ? first : nullptr;
  const UnitRuntimeRecord* other = nullptr;
  if (!onePlayer) {
    const int32_t partner = unit->nearestPlayerUnit;
    from = partner >= 0 && partner < kBattleNoUnit ? GetUnitRuntimeRecord(partner) : nullptr;
    // With two players, the unit backs away from its nearest one, and the remaining player becomes
    // the one whose surroundings are avoided.
    other = from == first ? second : first;
  }
  if (from == nullptr) {
    ReleaseAndFinish(unit);
    return;
  }
  ChooseMakeWaySpot(unit, from, other, ops);
}

// ------------------------------------------------------------ the table's entries

void FollowGroupRoute(UnitRuntimeRecord* const* range) { FollowGroupRoute(range, GetGroupFollowOps()); }
// The table is looked up at each call, so hooks set through SetGroupFollowOps take effect from the
// next step without these entries being registered again.
void LeaveRestrictedNode(UnitRuntimeRecord* const* range) { LeaveRestrictedNode(range, GetGroupFollowOps()); }
void LeaveBlockedCell(UnitRuntimeRecord* const* range) { LeaveBlockedCell(range, GetGroupFollowOps()); }
void RejoinGroupNode(UnitRuntimeRecord* const* range) { RejoinGroupNode(range, GetGroupFollowOps()); }
void TakeFormationPlace(UnitRuntimeRecord* const* range) { TakeFormationPlace(range, GetGroupFollowOps()); }
void GoToRallyNode(UnitRuntimeRecord* const* range) { GoToRallyNode(range, GetGroupFollowOps()); }
void KeepClearOfUnit(UnitRuntimeRecord* const* range) { KeepClearOfUnit(range, GetGroupFollowOps()); }
void GatherAtArmyPoint(UnitRuntimeRecord* const* range) { GatherAtArmyPoint(range, GetGroupFollowOps()); }
void ReturnToArmyObjective(UnitRuntimeRecord* const* range) { ReturnToArmyObjective(range, GetGroupFollowOps()); }
void ServeDepotArmy(UnitRuntimeRecord* const* range) { ServeDepotArmy(range, GetGroupFollowOps()); }
void HoldGuardPoint(UnitRuntimeRecord* const* range) { HoldGuardPoint(range, GetGroupFollowOps()); }
void MakeWayForPlayers(UnitRuntimeRecord* const* range) { MakeWayForPlayers(range, GetGroupFollowOps()); }
