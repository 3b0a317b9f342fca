#pragma once
// Point queries of the battle simulation over the battle data block: the
// route nodes under a point and under a unit's actor, the placement test,
// and the unit queue's filling at a battle's set-up.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"

// The point's route nodes from its grid cell: `second` = the cell's second
// route node byte, `first` = its first when the point lies in the cell's
// half, else 128. Both 128 outside the grid.
void GetPointRouteNodes(const float point[4], int32_t* second, int32_t* first);

// The position of a unit's actor: the record's first word is its actor
// index. The zero point (0, 0, 0, 1) for a null record, a record naming no
// unit (its index outside 0..149) or an empty actor slot.
hxgl::S_VECTOR4 GetActorPositionOf(const BattleUnitRecord* unit);
// The same for unit `unit` (0..149) of the current battle data block; the
// zero point for another index or without a block.
hxgl::S_VECTOR4 GetUnitActorPosition(int32_t unit);
// The route node byte under a unit's actor: TestGridCellAt on the cell of
// the actor's position, at its own height. 128 without a battle or for a
// null record.
uint8_t TestGridCellAtActor(const BattleUnitRecord* unit);

// Whether a point may take an army or a unit: inside the battle bounds, on
// a grid cell of the route network (kind 6 is outside it) whose route node
// (as GetPointRouteNodes, the second node unless the point lies in the
// first's half) is a node 0..127. `node` gets that node and `adjusted` the
// point on the ground plane (y 0, w 1). The coarse-cell, area and stage
// checks join here with the occupancy map and the stage root.
bool TestPointPlacement(const float point[4], int32_t* node, float adjusted[4]);

// The first of the node's eight link slots whose linked node is `node`:
// its index when both its state bytes are 2 (an open link), else 8 (also
// when no slot names the node). Later slots naming the node are not looked
// at.
int32_t FindPairedSlot(const BattleRouteNodeRecord& record, int32_t node);

// Whether a unit spawn of route node `node` (128 or more reads as 0) may
// take the point: inside the battle world, not on a closed stage cell
// class, the node not in a closed zone, and the point's route node from
// its grid cell (the cell's second node, or its first in the cell's half)
// within the node's reach (the node itself or an open link of it). The
// chosen node goes to `chosen`; the point is then snapped onto the ground
// (SnapToGround with options from the cell and the node). `force` lets an
// unmarked cell take the collision height.
bool ValidateSpawnPoint(float point[4], int32_t node, bool keepPosition, int32_t* chosen, bool force);

// Gives the point a height: the deploy height with `deploy` (refused where
// there is none); otherwise from the stage's walk maps at the point's
// 100-unit cell (the collision height where map 0 marks it, a refusal
// where map 1 marks it and `refuseMarked` is on), else the terrain height
// unless `noTerrain`. Without `keepPosition` x and z first move to their
// cell's centre; with it, only a collision height that was found moves
// them. A point off the walk maps (x or z outside the battle world, or not
// a number) is refused where it would need its cell. True when the point
// got a height.
bool SnapToGround(bool useCollision, float point[4], bool refuseMarked, bool noTerrain, bool keepPosition,
                  bool deploy, bool acceptUnmarked);

// The unit queue filled with units 0 .. count - 1 in order (count cut into
// 1..150; 0 or less means 150), and the army rings with their armies in
// order (see BattleUnitIndexQueues).
void QueueUnitIndices(BattleUnitIndexQueues* queues, int32_t count);

// Moves army `army` to `position` facing `angle`: nothing for an army
// without a side, with flag bit 0 or 2, or for a point outside the battle
// bounds (x or z outside [0, 128000), y negative). Otherwise the army's
// position and angle, its AI record's position, heading and route node,
// and each movable group's target at its formation slot around the point
// (the point itself on moving ground, or when the slot's place finds no
// route node for the army's node) with its route node (army_placement.h).
void SetArmyTargetPosition(const float position[4], int32_t army, float angle);
