#pragma once
// The stage's battle layout copied into the battle records: the scene's
// layout step walks the layout and hands each record's bytes (as the
// stage's file holds them, little-endian) to the copy of its kind, which
// writes it into the matching battle record. A record the copy finds fixed
// already is left alone; a record whose bytes are missing or shorter than
// their kind's size is refused and its battle record is not touched.
//
// Copied: a route node's links, link costs, area word, 16-bit and 8-bit
// words and map byte (LoadRouteNode); a base's flag word, owning side,
// garrison army, defence count, kind (byte 184) and state (byte 185)
// (LoadBase); an army's position, flag words, cap, group list and its
// bytes that the battle records hold (index, target base and route node,
// side, list position; LoadArmy); a group's unit list (LoadGroup). A
// value out of its range becomes its none value. Not built, so not copied:
// the layout's words that the battle records do not hold yet (a base's ids
// and other words, its value, whose per-kind tables the stage layout data
// does not bring here; an army's other ids, counts and words, its kind and
// officer bytes; a group's id, words and bytes, whose places in the group
// record are not laid out), and the side, path and map records, whose
// layouts (offsets) are not known here.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The layout's record sizes.
inline constexpr uint32_t kLayoutRouteNodeRecordBytes = 24;
inline constexpr uint32_t kLayoutBaseRecordBytes = 192;
inline constexpr uint32_t kLayoutArmyRecordBytes = 216;
inline constexpr uint32_t kLayoutGroupRecordBytes = 102;

enum class LayoutCopyResult : int32_t {
  kCopied = 0,
  // The record was fixed already (a route node in state 6 or above, a
  // base without flag bit 0): nothing copied.
  kKept = 1,
  // No record, no bytes or too few: nothing copied.
  kRefused = -1,
};

// Unless the node's state is 6 or above: the eight link slots' nodes (128
// and above: none) and costs, the area word, the 16-bit and 8-bit words and
// the map byte.
LayoutCopyResult LoadRouteNode(BattleRouteNodeRecord* node, const uint8_t* layout, uint32_t size);
// Only when bit 0 of the base's flag word is set: the flag word, the
// owning side (0, 1; else 2), the garrison army (250 and above: none),
// the defence count (the layout's count, byte 183, held to its defence
// limit, byte 182), the kind (byte 184: 1 a home base, 3 a special one)
// and the state (byte 185: the counted types 3..5).
LayoutCopyResult LoadBase(BattleBaseRecord* base, const uint8_t* layout, uint32_t size);
// The position (w 1), the two flag words, the cap (the smaller of the
// army's and the layout's), the group list rebuilt from the layout's six
// slots up to the first index of 600 or above, the army index (250 and
// above: none), target base and route node, side (0, 1; else 2) and list
// position (cut into the list).
LayoutCopyResult LoadArmy(BattleArmyRecord* army, const uint8_t* layout, uint32_t size);
// The group's unit list (its inline pool: entry words[0] the unit,
// listed through `indexEntries`, the walk the unit targeting makes)
// emptied and refilled from the layout's thirty 16-bit slots (byte 34)
// up to the first index of 150 or above.
LayoutCopyResult LoadGroup(BattleGroupRecord* group, const uint8_t* layout, uint32_t size);
// The side's three counters of held base types: its bases in the battle
// world whose state is 3, 4 or 5, the types a capture moves between the
// sides (base_capture.h). Nothing for a side outside 0..1 or without a
// block.
void CountSideBaseKinds(BattleDataBlock* block, int32_t side);
