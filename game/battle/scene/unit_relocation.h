#pragma once
// The relocation requests of the battle map record: a route node or a grid
// cell that closes under the players moves what stands in it to open
// ground nearby. Run once a frame by the battle systems update
// (ProcessRelocationRequests).
//
// Not built, so not run (their owners do not exist yet): the army AI's
// order-7 exception (armies chasing a player's army), the units' release
// of their assignments, moving a riding unit's mount instead of the unit,
// and the stage test that lets a closed node's own cell rate 3 (it rates
// 0).

#include <cstdint>

// kRelocationHoldFlags: the game-mode flags under which nothing is
// relocated; MarkMapPoint raises the requests.
#include "game/battle/mode/map_point_marks.h"

// Every used slot of the map record's ten: kind 1 RelocateFromRouteNode
// (first parameter), kind 2 RelocateFromCell (third, second parameter);
// then the slot is reset (kind 0, parameters 128).
void ProcessRelocationRequests();
// Moves what stands in route node `node` (1..127) to the nearest free
// cells of the open nodes it links to (the first player's army's cell when
// there is none).
void RelocateFromRouteNode(int32_t node);
// Moves what stands in free cell (x, z) (0..127 each; kind 0, with an
// area) to its best rated neighbour.
void RelocateFromCell(int32_t x, int32_t z);
// How good a neighbour cell is to move to from `node`: 0 no node; the same
// node 2, or 0 when it is closed (state 5); another open node 1 when the
// link from `node` to it is open, else 0.
int32_t RateRelocationCell(int32_t node, int32_t other, int32_t cell, const float position[4]);
// The free cell (kind 0) of route node `node` nearest (|dx| + |dz|) to
// cell `from`, the first of equal distances; -1 when the node has none.
int32_t FindFreeCellNear(int32_t node, int32_t from);
// Moves the players' armies, the armies and the units standing in `node`
// to the nearest of `count` candidate cells.
void MovePlayersToCells(const int32_t* cells, int32_t count, int32_t node);
// Moves the groups, units and the players' free mounts standing in `cell`
// to the centre of `target` on the ground.
void MoveUnitsToCell(int32_t cell, int32_t target);
