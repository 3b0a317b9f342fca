#pragma once
// The place services of the unit behaviours: the closed-cell test of a
// point, the area under a point, whether two points share a coarse cell,
// and the release of a unit's target.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct UnitRuntimeRecord;

// Whether the point stands in a closed cell: never in the first area of
// a cell its two areas share (shape 5); else the coarse cell's stage
// blocking.
bool IsPointCellBlocked(const hxgl::S_VECTOR4& point);
// The area (route node) under the point: its grid cell's part the point
// lies in; 128 without a battle data block.
int32_t FindRouteNodeAt(const hxgl::S_VECTOR4& point);
// Both points lie in one 250-unit coarse cell.
bool IsSameCoarseCell(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// Drops the unit's target: an active target that keeps an attacker list
// loses the unit from it, and when that target is bound to an actor and
// the unit's role is 0 the player whose unit it is has one attacker less;
// then the has-target bit, the target and the cool-down are cleared.
void ReleaseRuntimeTargets(UnitRuntimeRecord* unit);
