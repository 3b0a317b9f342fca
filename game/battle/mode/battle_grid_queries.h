#pragma once
// Read-only queries on the battle grid: the cell under a world position,
// the route node of the cell part a position lies in (at its own height,
// from above, or of an actor's position elsewhere), the two route nodes and
// the split of a cell, the coarse-cell test, and the base a cell gives one
// of its route nodes for a side.
//
// A cell covers 1,000 x 1,000 world units; the grid's cell number is
// z index x 128 + x index. A coordinate outside [0, 128000) (negative,
// too large or not a number) reads index 0 of its axis, never an error;
// so does a cell index of 128 or more. Only the two conversions to a cell
// (WorldToGridCell, WorldToGridCellPair) hand the index on unfolded.
//
// The queries are constant time and allocate nothing: the unit and mount
// steps ask them for every unit every frame, on the stepping thread and on
// the "ThreadUpdateAlgo" worker. Only the surface-split cells (kind 5) ask
// the stage's collision heights, through GameModeServices.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_world_bounds.h"

// The height a route node query probes a surface-split cell from: above
// everything on a stage.
inline constexpr float kGridProbeHeight = 30000.0f;

// The cell number (0..16,383) under the position.
int32_t GridCellNumberAt(const hxgl::S_VECTOR4& position);

// The cell (x index first, then z) of a record's position (`position` x
// at [0], z at [2]).
void WorldToGridCellPair(int32_t out[2], const float* position);
// The same for a position: each coordinate truncated toward zero and
// divided by 1000 as an unsigned number. The indices are not folded: a
// point off the field gives 128 or more (x = -1 gives 4,294,967), which
// the caller bounds or reads as 0 as its use needs.
void WorldToGridCell(const hxgl::S_VECTOR4& position, int32_t* outX, int32_t* outZ);

// Whether there is a walkable stage surface under the position: false
// unless game-mode flag 0x10000 (first word) is set; then whether the
// stage's collision height query under it hits a surface (its hit group
// is not -1).
bool HasCollisionSurfaceAt(const hxgl::S_VECTOR4& position);

// The route node byte of the part of `cell` the position lies in. With
// xm, zm the remainders of the truncated x and z by 1000, the position
// lies in the part of byte 1 (the cell's route node) when: kind 1 xm + zm
// < 1000; kind 2 xm - zm < 0; kind 3 xm + zm >= 1000; kind 4 xm - zm >= 0;
// kind 5 there is no walkable surface under the position
// (HasCollisionSurfaceAt, the only use of the position's y); any other
// kind always. Otherwise it lies in the part of byte 0.
uint8_t TestGridCellAt(const hxgl::S_VECTOR4& position, const BattleGridCell& cell);
// The route node byte under a point: TestGridCellAt on its cell with the
// position (x, 30000, z, 1), so that a surface-split cell is probed from
// above everything on the stage. 128 without a battle.
uint8_t TestGridCellAtPoint(const hxgl::S_VECTOR4& point);
// With `test` false byte 1 of the cell, without looking at the position;
// with `test` true TestGridCellAt with (x, 30000, z, 1).
uint8_t TestGridCellAtOptional(const hxgl::S_VECTOR4& position, const BattleGridCell& cell, bool test);
// Byte 1 and byte 0 of cell (x index i, z index j), as 32-bit values; 0
// (no node) for both without a battle.
void GetGridCellKinds(int32_t i, int32_t j, int32_t* outByte1, int32_t* outByte0);
// Whether the grid cell under 250-unit coarse cell (c along x, r along z)
// names `node` as byte 1 or byte 0. The grid cell is (c * 250 / 1000,
// r * 250 / 1000) in unsigned 32-bit arithmetic, so c = 512 reads index 0.
// False without a battle.
bool TestGridCellKindCoarse(int32_t c, int32_t r, int32_t node);
// False, nothing written, for a position outside the battle world
// (IsInBattleWorldBounds) or without a battle. Otherwise, on the
// position's cell: `outKind5` (when given) whether its split kind is 5,
// `outSecond` (when given) whether TestGridCellAt at the position's own
// height gives the cell's byte 1; true.
bool GetGridCellSplitInfo(const hxgl::S_VECTOR4& position, bool* outKind5, bool* outSecond);

// The base (0..19) that `cell` gives route node `node` (1..127) for side 0
// or 1, the second route node's first when the cell names the node twice;
// 20 when the node is not one of the cell's two nodes or for another side
// or node.
uint8_t GridCellBaseOf(const BattleGridCell& cell, int32_t node, int32_t side);

// The route node under a position on the current battle data block's grid
// (TestGridCellAt on the position's cell, at the position's own height);
// 128 without a block.
int32_t GetGridCellInfluence(const hxgl::S_VECTOR4& position);
