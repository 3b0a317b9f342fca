#include "game/battle/behaviour/unit_movers.h"

#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

// The next waypoint toward the goal, planned for `unit` as the steered
// unit of the block's behaviour context (put back afterwards, so a
// handler called from outside the unit step plans for its own unit).
UnitWaypoint NextWaypoint(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node) {
  UnitWaypoint waypoint{point, node};
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return waypoint;
  UnitRuntimeRecord* const saved = block->behaviour.current;
  block->behaviour.current = unit;
  ComputeNextWaypoint(&block->behaviour, point, node, &waypoint);
  block->behaviour.current = saved;
  return waypoint;
}

}  // namespace

bool MoveUnitToward(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop, bool direct) {
  if (unit == nullptr) return false;
  if (IsActiveWithFlag2(unit, kUnitHeldInPlace)) return false;
  const float distance = HorizontalDistance(unit->position, point);
  if (static_cast<int32_t>(unit->node) == node && distance <= stop) return false;
  const bool straight = direct && distance < kMoverDirectRange && !UnitAccepts(unit, kActorEventNoDirect);
  const UnitWaypoint waypoint = NextWaypoint(unit, point, node);
  // A waypoint already reached in the unit's own cell and node (the
  // planner gives the unit's own spot when there is no way on) stops the
  // unit; a heading toward it would be meaningless.
  if (waypoint.area == static_cast<int32_t>(unit->node) && IsSameCoarseCell(waypoint.point, unit->position) &&
      HorizontalDistance(unit->position, waypoint.point) <= stop) {
    ResetBehaviourState(unit);
    return true;
  }
  const float angle = HorizontalAngleTo(waypoint.point, unit->position);
  if (straight) {
    SteerUnitToward(unit, angle);
  } else {
    SetBehaviourTurnValue(unit, angle);
  }
  return true;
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
