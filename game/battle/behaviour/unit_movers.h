#pragma once
// The movement operations the unit behaviours share: a unit walks toward a
// point in a route node until it stands in that node within an arrive
// distance; the simple mover of units that cannot take the full one; the
// plain mover without the simple switch and the straight run; and the two
// shorthands toward the unit's group and its target.
//
// The mover takes its next path point from the units' waypoint steering.
// A mounted unit's collision avoidance is the random turn in place, and a
// blocked mounted unit stops for the simple mover when it holds its mount
// (the heading services' MaybeTurnInPlace and IsMountHoldWanted, as the
// steering uses them); UnitMoverOps carries them so a test can put its
// own (null: no avoidance, never simple).
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/behaviour/heading_place_services.h"

struct UnitRuntimeRecord;

// Second flag word bit 9: the unit is held and cannot move.
inline constexpr uint32_t kUnitHeldInPlace = 0x200u;
// Second flag word bit 21: the unit takes the simple mover.
inline constexpr uint32_t kUnitUsesSimpleMover = 0x200000u;
// Flag word bit the mover sets when a blocked mounted unit stops for good
// (the simple mover's test held).
inline constexpr uint32_t kUnitMoverStopped = 0x200000u;
// Within this distance of the point the direct flag steers straight on.
inline constexpr float kMoverDirectRange = 500.0f;
// The plain movers arrive within this distance of the path point.
inline constexpr float kMoverPathPointReach = 120.0f;
// The actor event under which a unit does not steer straight on.
inline constexpr int32_t kActorEventNoDirect = 6;

// The avoidance and the simple-mover test of a mounted unit.
struct UnitMoverOps {
  // The collision avoidance of a mounted unit heading along `angle`: true
  // when it took over the unit's step.
  bool (*avoidCollision)(UnitRuntimeRecord* unit, float angle) = &MaybeTurnInPlace;
  // A blocked mounted unit is to stop and take the simple mover.
  bool (*needsSimpleMover)(const UnitRuntimeRecord* unit) = &IsMountHoldWanted;
};
// The operations in use (the defaults above unless a test put its own).
UnitMoverOps& GetUnitMoverOps();

// True while the unit is on its way (a turn or step was ordered); false
// when it has arrived (its route node is `node` and its x/z distance to
// `point` is at most `stop`), cannot move (active with second flag bit 9),
// was stopped for the simple mover, or for a null unit. A unit with second
// flag bit 21 answers what MoveUnitTowardSimple answers. The heading to
// the path point is turned around obstacles (AvoidObstacleHeading) when
// the planner found no open way nearer than the point itself (the answer
// of ComputeNextWaypoint). The way to the path point: a mounted unit
// (actor event 15) first lets the collision
// avoidance act; a blocked way turns the unit in place when the turn is
// wider than pi/4, else a mounted unit starts a turning step (or stops for
// the simple mover) and any other unit takes the plain turn; a free way
// steers straight on in direct mode (the direct flag, within 500 of the
// point, actor not under event 6), else requests the heading.
bool MoveUnitToward(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop, bool direct);
// Arrival as MoveUnitToward; a path point within `stop` in the unit's own
// coarse cell and node ends the kind (the pad reset, the done flag); any
// other point takes a plain turn toward it. True unless arrived.
bool MoveUnitTowardSimple(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop);
// MoveUnitToward without the simple switch and without direct mode; the
// path point counts as reached within 120.
bool MoveUnitTowardPlain(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop);
// MoveUnitToward the position of the unit's group AI record at its route
// node; false without a group.
bool MoveUnitToGroup(UnitRuntimeRecord* unit, float stop, bool direct);
// MoveUnitToward the target's position at the target's route node; false
// at once without a target.
bool MoveUnitToTarget(UnitRuntimeRecord* unit, float stop, bool direct);
// Steers the unit toward `angle`, turned aside around obstacles first
// (AvoidObstacleHeading).
void SteerUnitAvoiding(UnitRuntimeRecord* unit, float angle);
