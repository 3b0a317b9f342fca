#pragma once
// The sounds of the stage's ground: the sound a cell's ground makes (which
// the battle sound code plays as ambience and the footsteps follow), and
// the sounds of the four features filed with each cell (water, wind,
// birds and the like).
//
// Both read the cell's sound bytes of the layout; a cell outside the
// layout, or a byte outside its table, gives -1 (no sound).

#include <cstdint>

struct StageLayout;

// The sound of the cell's ground: by its sound material (0..6; -1 for the
// others), replaced by the one of player 0's ambient kind in the active
// settings when that kind gives one; rain (ambient kinds 1 and 2) turns
// the three open-ground sounds into the wet one.
int32_t GetStageSeForCell(const StageLayout* layout, int32_t cellX, int32_t cellZ);
// The same on the active layout.
int32_t GetStageSeAtCell(int32_t cellX, int32_t cellZ);

// The sound of feature `layer` (0..3) of the cell; -1 for another layer.
// The stage variant (0..3; any other: none) picks its own sound for the
// three variant-dependent features.
int32_t GetStageLayerSe(const StageLayout* layout, int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant);
// The same on the active layout.
int32_t GetStageLayerSeAtCell(int32_t cellX, int32_t cellZ, int32_t layer, int32_t variant);
