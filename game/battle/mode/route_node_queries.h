#pragma once
// Read-only queries on the route-node records of the battle data block:
// whether a node links to another by a link of a given type, the node
// state tests the AI and the unit steps ask, and the grid cell of a node's
// reference point.
//
// A node index of 128 or more reads as node 0 where a record is read; the
// state tests answer false for it instead. All of them answer "nothing"
// (false, cell 0) without a battle data block.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// Route node states the queries test.
inline constexpr int32_t kRouteNodeGateState = 3;
inline constexpr int32_t kRouteNodeWallState = 4;
inline constexpr int32_t kRouteNodeState5 = 5;
// The link type byte (byte 2 of a link slot) of a link two nodes share
// both ways.
inline constexpr uint8_t kRouteLinkTypeShared = 2;
// What FindSlotByKindByte answers when no slot names the area.
inline constexpr int32_t kRouteNoLinkSlot = 8;

// The first of the record's eight link slots whose neighbour byte is
// `area`; kRouteNoLinkSlot when none (or for a null record).
int32_t FindSlotByKindByte(const BattleRouteNodeRecord* record, int32_t area);

// True when the first of node a's link slots that names b has link type 2;
// a later slot naming b is not looked at.
bool FindRouteNodeLink(int32_t a, int32_t b);
// False for a node of 128 or more; else whether the node's state is 5.
bool IsRouteNodeState5(int32_t node);
// False for a node of 128 or more; else whether the node's state is 3 or 4
// (a gate or a wall node).
bool IsRouteNodeState3Or4(int32_t node);
// Route node states from this one on are never stood on.
inline constexpr int32_t kRouteNodeUnusableState = 6;
// The node record's barrier byte of a closed node.
inline constexpr uint8_t kRouteNodeClosed = 3;
// False for a node of 128 or more; else whether its barrier byte is 3.
bool IsRouteNodeClosed(int32_t node);
// Whether route node `node` may be stood on: 1..127, its state below 6 and
// not closed. False without a battle.
bool IsRouteNodeUsable(int32_t node);

// The grid cell (x index, z index) of the node's reference point; an axis
// outside the grid reads index 0.
void GetRouteNodeCell(int32_t node, int32_t* outX, int32_t* outZ);

// Whether the node's gate is closed: its zone byte (0..4; 5 or more names
// none) names one of the block's five zone records that is active (1) with
// a level below 3 (hostile ground). A node of 128 or more reads as node 0.
bool IsRouteNodeGateClosed(int32_t node);
// Whether grid cell (x, z) (an index outside 0..127 reads 0) names a route
// node 1..127 other than `node` whose gate is closed: its byte 1, or its
// byte 0 when that differs from byte 1. `node` 128 matches no node, so it
// tests both parts. False without a battle.
bool IsGridCellRegionBlocked(int32_t x, int32_t z, int32_t node);

// The cell kind whose first route-node byte a caller may ask for instead
// of the second (a cell the two nodes share along a line).
inline constexpr uint8_t kRouteCellKindShared = 5;
// The route-node byte of grid cell (x, z) (an index outside 0..127 reads
// 0): with `useSharedKind` and a cell of kind 5 its first node byte,
// otherwise its second. 128 (none) without a battle.
uint8_t GetCellNodeByte(int32_t x, int32_t z, bool useSharedKind);

// The balance a node must exceed for a side to hold it firmly.
inline constexpr int32_t kRouteNodeFirmBalance = 84;
// Whether the node's signed balance byte (`front`, read negated for side
// 1) is 85 or more. False for a null record.
bool IsNodeBalanceAbove84(const BattleRouteNodeRecord* record, int32_t side);
