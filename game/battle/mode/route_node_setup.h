#pragma once
// The route nodes' and the grid's start from the battle's map layout, and
// the small link reads and edits on them that the route tables' build
// (game/battle/sim/route_table_build.h) and the battle AI sit on.
//
// Sections: the route node's start values and the three layout fills;
// link byte 1; a link's flags set by a position; the grid cells'
// link masks with the map record's remembered edits.
//
// Every operation checks its indices and its layout's size: a node outside
// 0..127, a cell outside the grid or a layout shorter than its table gives
// the failure answer named below and writes nothing.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"

// ------------------------------------------------------- start and layout ---

// The layout tables' entry sizes and counts: one 5-byte entry per route
// node (state, x cell, z cell and two bytes not read here), one 24-byte
// record of eight (neighbour, flag A, flag B) triples per node, one 5-byte
// entry per grid cell (its two route-node bytes, its two link masks and its
// kind byte), cells in the grid's order (z x 128 + x).
inline constexpr uint32_t kRouteNodeLayoutEntryBytes = 5;
inline constexpr uint32_t kRouteLinkLayoutRecordBytes = 24;
inline constexpr uint32_t kGridLayoutEntryBytes = 5;
inline constexpr uint32_t kRouteNodeLayoutBytes = kRouteNodeLayoutEntryBytes * kBattleRouteNodes;
inline constexpr uint32_t kRouteLinkLayoutBytes = kRouteLinkLayoutRecordBytes * kBattleRouteNodes;
inline constexpr uint32_t kGridLayoutBytes = kGridLayoutEntryBytes * kBattleGridCells;

// A route node before the layout gives it anything: the record's none
// values (ConstructRouteNode: no links, unreached rows, position
// (0, 0, 0, 1), no base, no zone levels), then closed (state 6), of no
// route zone (255) and of node type 4.
void InitRouteNode(BattleRouteNodeRecord* node);
// Every node i: InitRouteNode, then state = layout byte 0 of entry i, its
// point the middle of cell (byte 1, byte 2) on the ground ((x x 1000 + 500,
// 0, z x 1000 + 500, 1)), zone 0 and node type 0. False, nothing written,
// without a block or with fewer than kRouteNodeLayoutBytes bytes.
bool InitRouteNodesFromLayout(BattleDataBlock* block, const uint8_t* layout, uint32_t size);
// Every node's eight link slots from its record's eight triples: byte 0 the
// neighbour as given (bit 7 set: an empty slot), byte 1 = 64, bytes 2 and 4
// flag A, bytes 3 and 5 flag B. False, nothing written, without a block or
// with fewer than kRouteLinkLayoutBytes bytes.
bool InitRouteLinksFromLayout(BattleDataBlock* block, const uint8_t* layout, uint32_t size);
// Every grid cell k from entry k: the two route-node bytes, the two link
// masks and the kind byte as given, the four base bytes of each part (the
// cell's `pair` and `spread`) 20; the cell's value byte is left alone.
// False, nothing written, without a block or with fewer than
// kGridLayoutBytes bytes.
bool InitGridFromLayout(BattleDataBlock* block, const uint8_t* layout, uint32_t size);

// ------------------------------------------------------------- link byte 1 ---

// What GetLinkByte1 answers when no slot leads to the neighbour.
inline constexpr uint8_t kRouteLinkNoSlotByte = 64;
// Byte 1 of the first of the record's link slots whose neighbour byte is
// `neighbour`; 64 when none does (or for a null record).
uint8_t GetLinkByte1(int32_t neighbour, const BattleRouteNodeRecord* record);

// ------------------------------------------------------ link at a position ---

// The link of node `node` that leads into the grid cell under `position`:
// the slot naming the cell's second route node, else the one naming its
// first (each byte only when bit 7 is clear: a node), gets flag A `flagA` and flag B
// `flagB` (bytes 2 and 3; the layout's bytes 4 and 5 are kept). The
// neighbour whose slot was set; 128 when no slot matched, for a node
// outside 0..127 or without a block. Only `node`'s side of the link is
// set, and the route tables are not restarted: the caller decides that.
int32_t SetRouteLinkAtPosition(BattleDataBlock* block, int32_t node, const hxgl::S_VECTOR4& position,
                               uint8_t flagA, uint8_t flagB);

// ------------------------------------------------------- cell link masks ---

// ToggleCellLinkBit on the map record's remembered edits of the block:
// byte 3 of a grid cell (the link mask of its second route node, bit g =
// link slot g) switched for one neighbour. The first edit of a cell
// remembers it with its mask as it stood, in the first free of the four
// entries; later edits of the cell change that entry. A cell that is not
// remembered yet is taken only when its second node is 1..127, its kind is
// 0, a slot of that node leads to `neighbour` (0..127; other values lead
// through no slot) and the mask has that slot's bit; with the four entries
// taken by other cells nothing changes. Then
// the slot's bit is set (`on`) or cleared in the entry's mask, which is
// stored in the entry and in the cell. True when a mask was stored; false
// for a cell outside the grid or without a block.
bool ToggleCellLinkBit(CellLinkEditRecord* edits, BattleDataBlock* block, int32_t x, int32_t z, int32_t neighbour,
                       bool on);
// Every cell the map record remembers gets its current mask in byte 3
// again: a resumed battle's grid comes from the layout, its edits from the
// save. Free entries are skipped; nothing without a block.
void ApplyCellLinkEdits(BattleDataBlock* block);
