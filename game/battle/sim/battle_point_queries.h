#pragma once
// Point queries of the battle simulation over the battle data block: the
// route nodes under a point, the placement test, and the unit queue's
// filling at a battle's set-up.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The point's route nodes from its grid cell: `second` = the cell's second
// route node byte, `first` = its first when the point lies in the cell's
// half, else 128. Both 128 outside the grid.
void GetPointRouteNodes(const float point[4], int32_t* second, int32_t* first);

// Whether a point may take an army or a unit: inside the battle bounds, on
// a grid cell of the route network (kind 6 is outside it) whose route node
// (as GetPointRouteNodes, the second node unless the point lies in the
// first's half) is a node 0..127. `node` gets that node and `adjusted` the
// point on the ground plane (y 0, w 1). The coarse-cell, area and stage
// checks join here with the occupancy map and the stage root.
bool TestPointPlacement(const float point[4], int32_t* node, float adjusted[4]);

// The unit queue filled with units 0 .. count - 1 in order (count cut into
// 1..150; 0 or less means 150).
void QueueUnitIndices(BattleUnitIndexQueues* queues, int32_t count);

// Moves army `army` to `position` facing `angle`: nothing for an army
// without a side, with flag bit 0 or 2, or for a point outside the battle
// bounds (x or z outside [0, 128000), y negative). Otherwise the army's
// position and angle, its AI record's position, heading and route node,
// and each movable group's target at its formation slot around the point
// (the point itself on moving ground, or when the slot's place finds no
// route node for the army's node) with its route node (army_placement.h).
void SetArmyTargetPosition(const float position[4], int32_t army, float angle);
