#include "game/battle/behaviour/unit_movers.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

// A turn wider than this is made in place rather than on the move.
constexpr float kWideTurn = 0.7853982f;

// The next waypoint toward the goal, planned for `unit` as the steered
// unit of the block's behaviour context (put back afterwards, so a
// handler called from outside the unit step plans for its own unit).
// `adjust` (may be null) says the planner found no open way nearer than
// the point itself, so a heading straight at it is to be turned around
// the obstacles.
UnitWaypoint NextWaypoint(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node,
                          bool* adjust = nullptr) {
  UnitWaypoint waypoint{point, node};
  if (adjust != nullptr) *adjust = false;
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return waypoint;
  UnitRuntimeRecord* const saved = block->behaviour.current;
  block->behaviour.current = unit;
  const bool blind = ComputeNextWaypoint(&block->behaviour, point, node, &waypoint);
  block->behaviour.current = saved;
  if (adjust != nullptr) *adjust = blind;
  return waypoint;
}

// The heading from the unit to its path point, turned around the
// obstacles when the planner asked for it.
float PathHeading(UnitRuntimeRecord* unit, const UnitWaypoint& waypoint, bool adjust) {
  const float angle = HorizontalAngleTo(waypoint.point, unit->position);
  return adjust ? AvoidObstacleHeading(unit, angle) : angle;
}

bool HasArrived(const UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop) {
  return static_cast<int32_t>(unit->node) == node && HorizontalDistance(unit->position, point) <= stop;
}

// The path point already stands in the unit's own coarse cell and node
// within `reach` (the planner gives the unit's own spot when there is no
// way on): a heading toward it would be meaningless.
bool IsPathPointReached(const UnitRuntimeRecord* unit, const UnitWaypoint& waypoint, float reach) {
  return waypoint.area == static_cast<int32_t>(unit->node) && IsSameCoarseCell(waypoint.point, unit->position) &&
         HorizontalDistance(unit->position, waypoint.point) <= reach;
}

// The way from the unit to its path point, along `angle`. True while the
// unit is on its way; false when it stopped for the simple mover.
bool StepAlong(UnitRuntimeRecord* unit, float angle, bool straight) {
  const UnitMoverOps& ops = GetUnitMoverOps();
  const bool mounted = UnitAccepts(unit, kActorEventMounted);
  if (mounted && ops.avoidCollision != nullptr && ops.avoidCollision(unit, angle)) return true;
  if (IsWayBlocked(unit->position, angle, mounted)) {
    if (AngleDifference(unit->heading, angle) > kWideTurn) {
      SetBehaviourTurnValue(unit, angle);
    } else if (mounted) {
      if (ops.needsSimpleMover != nullptr && ops.needsSimpleMover(unit)) {
        unit->flags |= kUnitMoverStopped;
        return false;
      }
      StartBehaviourTurnB(unit, angle);
    } else {
      SetHoldTurn(unit, angle);
    }
    return true;
  }
  if (straight) {
    SteerUnitToward(unit, angle);
  } else {
    SetBehaviourTurnValue(unit, angle);
  }
  return true;
}

}  // namespace

UnitMoverOps& GetUnitMoverOps() {
  static UnitMoverOps ops;
  return ops;
}

bool MoveUnitToward(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop, bool direct) {
  if (unit == nullptr) return false;
  if (IsActiveWithFlag2(unit, kUnitHeldInPlace)) return false;
  if ((unit->flags2 & kUnitUsesSimpleMover) != 0) return MoveUnitTowardSimple(unit, point, node, stop);
  const float distance = HorizontalDistance(unit->position, point);
  const bool straight = direct && distance < kMoverDirectRange && !UnitAccepts(unit, kActorEventNoDirect);
  if (HasArrived(unit, point, node, stop)) return false;
  bool adjust = false;
  const UnitWaypoint waypoint = NextWaypoint(unit, point, node, &adjust);
  if (IsPathPointReached(unit, waypoint, stop)) {
    ResetBehaviourState(unit);
    return true;
  }
  return StepAlong(unit, PathHeading(unit, waypoint, adjust), straight);
}

bool MoveUnitTowardSimple(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop) {
  if (unit == nullptr) return false;
  if (HasArrived(unit, point, node, stop)) return false;
  const UnitWaypoint waypoint = NextWaypoint(unit, point, node);
  if (IsPathPointReached(unit, waypoint, stop)) {
    FinishBehaviourKind(unit);
    return true;
  }
  SetHoldTurn(unit, HorizontalAngleTo(waypoint.point, unit->position));
  return true;
}

bool MoveUnitTowardPlain(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop) {
  if (unit == nullptr) return false;
  if (IsActiveWithFlag2(unit, kUnitHeldInPlace)) return false;
  if (HasArrived(unit, point, node, stop)) return false;
  bool adjust = false;
  const UnitWaypoint waypoint = NextWaypoint(unit, point, node, &adjust);
  if (IsPathPointReached(unit, waypoint, kMoverPathPointReach)) {
    ResetBehaviourState(unit);
    return true;
  }
  return StepAlong(unit, PathHeading(unit, waypoint, adjust), false);
}

bool MoveUnitToGroup(UnitRuntimeRecord* unit, float stop, bool direct) {
  if (unit == nullptr || unit->group == nullptr) return false;
  return MoveUnitToward(unit, unit->group->position, unit->group->node, stop, direct);
}

bool MoveUnitToTarget(UnitRuntimeRecord* unit, float stop, bool direct) {
  if (unit == nullptr || unit->target == nullptr) return false;
  return MoveUnitToward(unit, unit->target->position, unit->target->node, stop, direct);
}

void SteerUnitAvoiding(UnitRuntimeRecord* unit, float angle) {
  if (unit != nullptr) SteerUnitToward(unit, AvoidObstacleHeading(unit, angle));
}
