#pragma once
// The movement operation the unit behaviours share: a unit walks toward a
// point in a route node until it stands in that node within a stop
// distance, and the two shorthands toward its group's place and its
// target.
//
// So far the mover takes its next waypoint from the units' waypoint
// steering, stops the unit (its movement request cleared, still on its
// way) when that waypoint lies within the stop distance in its own cell
// and node, and otherwise steers (direct) or requests the heading along
// it; the blocked-way turns and the simple mover of second-flag bit 21
// are not here yet.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct UnitRuntimeRecord;

// Second flag word bit 9: the unit is held and cannot move.
inline constexpr uint32_t kUnitHeldInPlace = 0x200u;
// Within this distance of the point the direct flag steers straight on.
inline constexpr float kMoverDirectRange = 500.0f;
// The actor event under which a unit does not steer straight on.
inline constexpr int32_t kActorEventNoDirect = 6;

// True while the unit is on its way (a turn or step was ordered); false
// when it has arrived (its route node is `node` and its x/z distance to
// `point` is at most `stop`), when it is held (active with second flag
// bit 9) or for a null unit.
bool MoveUnitToward(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node, float stop, bool direct);
// MoveUnitToward the position of the unit's group AI record at its route
// node; false without a group.
bool MoveUnitToGroup(UnitRuntimeRecord* unit, float stop, bool direct);
// MoveUnitToward the target's position at the target's route node; false
// at once without a target.
bool MoveUnitToTarget(UnitRuntimeRecord* unit, float stop, bool direct);
// Steers the unit toward `angle`, turned aside around obstacles first
// (AvoidObstacleHeading).
void SteerUnitAvoiding(UnitRuntimeRecord* unit, float angle);
