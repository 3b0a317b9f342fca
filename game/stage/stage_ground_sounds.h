#pragma once
// The sounds of the stage's ground: the sound a cell's ground makes (which
// the battle sound code plays as ambience and the footsteps follow), and
// the sounds of the four features filed with each cell (water, wind,
// birds and the like).
//
// Both read the cell's sound bytes of the layout; a cell outside the
// layout, or a byte outside its table, gives -1 (no sound).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageLayout;

// The sound of the cell's ground: the wind's (831, for any cell) while
// player 0 stands in a blowing gust; else by its sound material (0..6; -1
// for the others), replaced by the one of player 0's ambient kind in the
// active settings when that kind gives one; rain (ambient kinds 1 and 2)
// turns the three open-ground sounds into the wet one.
int32_t GetStageSeForCell(const StageLayout* layout, int32_t cellX, int32_t cellZ);
// The same on the active layout.
int32_t GetStageSeAtCell(int32_t cellX, int32_t cellZ);

// The sound of feature `layer` (0..3) of the cell; -1 for another layer.
// The stage variant (0..3; any other: none) picks its own sound for the
// three variant-dependent features. Either player's officer in a battle
// grid cell of state 1 makes every feature sound 842, except on stages
// 110..139.
int32_t GetStageLayerSe(const StageLayout* layout, int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant);
// The same on the active layout.
int32_t GetStageLayerSeAtCell(int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant);

// --- the stage's sound points and lines ---

// The time-of-day id that leaves the sound points' sounds as filed.
inline constexpr int32_t kStageNoTimeId = -1;

// The sound of sound point `row` of the layout, and in `outPoint` the
// centre of its cell at the terrain's height there: kinds 0..9 give a
// sound, 10..15 none. At time id 3 (night) the point kind that sounds 860
// sounds 863, at time id 1 the one that sounds 863 sounds 860. -1 without
// the table, for a row outside the count or a kind of 16 or more (the
// point is then untouched).
int32_t GetStageSoundPoint(hxgl::S_VECTOR4* outPoint, const StageLayout* layout, int32_t row, int32_t timeId);
// The same on the active layout. The stage's time controller is not kept
// by the stage settings yet, so the points sound as filed.
int32_t GetStageSoundPointInActiveLayout(hxgl::S_VECTOR4* outPoint, int32_t row);

// The sound of line group `group` (0..3; -1 for any other, at once), and
// the nearest point of the group's lines to `point` (at its height) with
// its distance. The outs start at the largest float (the point's w 1) and
// stay there when no line is found: for a point outside 0..128000 in x or
// z, or a group without a line of two distinct cells. A kept point nearer
// than 5000 takes the terrain's height.
int32_t FindNearestStageSoundLine(const StageLayout* layout, float* outDistance, const hxgl::S_VECTOR4* point,
                                  int32_t group, hxgl::S_VECTOR4* outPoint);
// The same on the active layout.
int32_t FindNearestStageSoundLineInActiveLayout(float* outDistance, const hxgl::S_VECTOR4* point, int32_t group,
                                                hxgl::S_VECTOR4* outPoint);
