#pragma once
// The place services of the unit behaviours: the closed-cell test of a
// point, the area under a point, whether two points share a coarse cell,
// the release of a unit's target, the step and ray tests ahead of a unit,
// the heading around an obstacle and the height reach of a unit.
//
// Sections: places and areas, the step ahead, turns, reach.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/unit_behaviour_states.h"

struct BattleGridCell;
struct UnitRuntimeRecord;

// Whether the point stands in a closed cell: never in the first area of
// a cell its two areas share (shape 5); else the coarse cell's stage
// blocking.
bool IsPointCellBlocked(const hxgl::S_VECTOR4& point);
// The area (route node) under the point: its grid cell's part the point
// lies in; 128 without a battle data block.
int32_t FindRouteNodeAt(const hxgl::S_VECTOR4& point);
// The first link slot of area `from` (128 or more reads area 0) that
// names area `to`; -1 for none.
int32_t LinkSlotToward(int32_t from, int32_t to);
// The link mask of the cell part that belongs to `area`: the first part's
// when its area byte is `area`, else the second's.
uint8_t CellLinkMask(const BattleGridCell& cell, int32_t area);
// Both points lie in one 250-unit coarse cell.
bool IsSameCoarseCell(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// Drops the unit's target: an active target that keeps an attacker list
// loses the unit from it, and when that target is bound to an actor and
// the unit's role is 0 the player whose unit it is has one attacker less;
// then the has-target bit, the target and the cool-down are cleared.
void ReleaseRuntimeTargets(UnitRuntimeRecord* unit);

// ---------------------------------------------------------- the step ahead

// The ground height under a point: 0 outside the battle world; else the
// highest of the collision height, the terrain height and the stage grid
// height where each is above 0.
float GetBattleGroundHeight(const hxgl::S_VECTOR4& point);
// Whether a step of `distance` from `point` along `angle` is barred: it
// leaves the area under the point through a link slot this cell crosses
// but the area ahead has no way back in its cell, or the ground ahead lies
// more than `distance` below the point.
bool TestCrossingAhead(const hxgl::S_VECTOR4& point, float angle, float distance);
// TestCrossingAhead over 200, from the point or (`leadIn`) from 100 ahead.
bool TestStepAhead(const hxgl::S_VECTOR4& point, float angle, bool leadIn);
// Whether the straight ray of `distance` from the point along `angle`
// (not clamped to the battle world) is stopped: by a collision object
// (a hit id 0..1023), else by a blocking cell of the stage's wall grid.
bool IsRayBlocked(const hxgl::S_VECTOR4& point, float angle, float distance);

// Whether a unit at `position` cannot walk along `angle`: the step probe
// (TestStepAhead, from 100 ahead with `fromAhead`) is barred. Closed cells
// and walls on the way are not its concern (AvoidObstacleHeading adds them).
bool IsWayBlocked(const hxgl::S_VECTOR4& position, float angle, bool fromAhead);

// ------------------------------------------------------------------ turns

// Flag bit of UnitRuntimeRecord::flags: the unit's last wanted heading was
// turned aside by AvoidObstacleHeading (never cleared there).
inline constexpr uint32_t kUnitHeadingAvoided = kBehaviourFacing;
// A heading near `wanted` along which the unit can walk: the wanted angle
// itself when the probe point 100 ahead (300 for a mounted unit) is not
// in a closed cell, the ray there is free and the step is not barred;
// else the first of seven turns by pi/4 all one way (counter-clockwise
// for a unit whose side word has bit 0), else a random angle in
// [-pi, pi) from one draw. Any answer but the wanted angle sets
// kUnitHeadingAvoided.
float AvoidObstacleHeading(UnitRuntimeRecord* unit, float wanted);

// One draw always; in one case of five, with `angle` more than pi/4 off
// the unit's heading, the unit turns to it in place (true).
bool MaybeTurnInPlace(UnitRuntimeRecord* unit, float angle);
// A mounted elite unit whose mount may take an owner and whose mount type
// row's word at bytes 12..13 is 0 holds its mount.
bool IsMountHoldWanted(const UnitRuntimeRecord* unit);

// ------------------------------------------------------------------ reach

// How far a unit with the long-reach bit (second flag bit 10) reaches up
// to `height`: its category's word 0 less the height above the unit,
// within 0..10000; -1 for an inactive unit or one without the bit.
float GetHeightReachMargin(const UnitRuntimeRecord* unit, float height);

