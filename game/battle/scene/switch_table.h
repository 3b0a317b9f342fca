#pragma once
// The battle's switch table: 600 switch entries in three groups of 200 and
// the pending set of the first 200. A switch refreshes a stage object,
// sets or clears one of the map record's switch bits and changes up to ten
// route links; the route preparation applies the pending ones
// (ApplyPendingSwitches).
//
// Made on the program heap by the battle data set-up and freed with the
// battle's work objects (battle_data_setup.h); the battle files fill the
// entries.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

inline constexpr int32_t kSwitchEntries = 600;
inline constexpr int32_t kSwitchLinkChanges = 10;
inline constexpr int32_t kSwitchPendingWords = 25;
inline constexpr uint8_t kSwitchNoMapBit = 255;
inline constexpr uint8_t kSwitchNoNode = 255;
// Object ids below this name a stage object.
inline constexpr uint8_t kSwitchStageObjects = 200;

// One route link change: the link from node a to node b gets the two
// state bytes (node a 255: no change).
struct SwitchLinkChange {
  uint8_t nodeA;
  uint8_t nodeB;
  uint8_t states[2];
};

struct SwitchEntry {
  uint8_t objectId;  // below 200 a stage object
  uint8_t second;
  uint8_t mapBit;  // 255 none
  uint8_t value;   // 0 clears the map bit, else sets it
  SwitchLinkChange changes[kSwitchLinkChanges];
};

struct SwitchTable {
  SwitchEntry entries[kSwitchEntries];
  // Bit j of word k stands for entry 8 x k + j.
  uint64_t pending[kSwitchPendingWords];
};

// The battle's switch table; null outside a battle data set-up.
SwitchTable* GetSwitchTable();

// Nothing without a table or a block, or with game-mode flag 0x20000 (a
// resumed battle keeps the state it saved). Otherwise every pending entry,
// word by word and bit by bit from bit 0, is cleared from the pending set
// and applied to `block`: its map bit set or cleared, then its route link
// changes made. The stage object of an entry is not refreshed: the stage
// set's objects are not built.
void ApplyPendingSwitches(SwitchTable* table, BattleDataBlock* block);
