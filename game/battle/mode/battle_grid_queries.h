#pragma once
// Read-only queries on the battle grid: the cell under a world position,
// the route node of the cell part a position lies in, and the base a cell
// gives one of its route nodes for a side.
//
// A cell covers 1,000 x 1,000 world units; the grid's cell number is
// z index x 128 + x index. A coordinate outside [0, 128000) (negative,
// too large or not a number) reads index 0 of its axis, never an error.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"

// The cell number (0..16,383) under the position.
int32_t GridCellNumberAt(const hxgl::S_VECTOR4& position);

// The cell (x index first, then z) of a record's position (`position` x
// at [0], z at [2]).
void WorldToGridCellPair(int32_t out[2], const float* position);

// The route node byte of the part of `cell` the position lies in: split
// kinds 1..4 cut the cell along a diagonal into the half of its first
// route node (byte 0) and the rest, which is its second route node's
// (byte 1); kind 5 splits it by a walkable surface under the position,
// which is not probed here (the stage's collision heights sit above this
// library and no service hands them down yet), so it answers byte 1 as it does while game-mode flag 0x10000 is clear;
// other kinds answer byte 1.
uint8_t TestGridCellAt(const hxgl::S_VECTOR4& position, const BattleGridCell& cell);

// The base (0..19) that `cell` gives route node `node` (1..127) for side 0
// or 1, the second route node's first when the cell names the node twice;
// 20 when the node is not one of the cell's two nodes or for another side
// or node.
uint8_t GridCellBaseOf(const BattleGridCell& cell, int32_t node, int32_t side);

// The route node under a position on the current battle data block's grid
// (TestGridCellAt on the position's cell); 128 without a block.
int32_t GetGridCellInfluence(const hxgl::S_VECTOR4& position);
