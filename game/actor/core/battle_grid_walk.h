#pragma once
// The walk of the battle grid between two points, which the siege-arms aim
// and the battle AI's shot test share: a shot, like a landing aim, may not
// pass a crossing of the battle grid that the battle refuses.

#include "engine/core/math/vector4.h"

// Walks from start to end in steps of 50 units (the last step ends exactly
// at the end). Where the grid values at the two ends of a step differ and
// the battle refuses that crossing, the walk stops: false, with the step's
// start in `stop`. A completed walk, and a segment shorter than
// 1.1920929e-05, answer true with the end in `stop`. A length that is not
// finite, or of more than 10^9 steps, answers false with the start.
bool WalkBattleGrid(const hxgl::S_VECTOR4& start, const hxgl::S_VECTOR4& end, hxgl::S_VECTOR4* stop);
