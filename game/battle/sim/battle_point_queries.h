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

// The army's target position: unless the army has no side or its flags
// bit 0 or 2 is set, `position` kept inside the battle bounds (x and z in
// 0..127,999, y not below 0, w 1) becomes its position and `angle` its
// angle. The army AI record's update joins here with the simulation block.
void SetArmyTargetPosition(const float position[4], int32_t army, float angle);
