#pragma once
// The battle line table: up to 60 lines between two points of the field
// that the behaviours lay for the scene to show (a free-entry search and a
// list of the entries in use), and the operation that lays one. No
// behaviour lays a line yet, and the battle scene holds no table yet.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kBattleLineCount = 60;
// The flag word of a line just laid. An entry is free while its flag word
// is 0: the table's own rule (the scene frees a line by clearing the word),
// since nothing else marks a free entry.
inline constexpr uint32_t kBattleLineLaid = 0x180000u;

struct BattleLineEntry {
  uint32_t word0;  // cleared when the line is laid
  hxgl::S_VECTOR4 from;
  hxgl::S_VECTOR4 to;
  uint16_t length;  // x/z distance between the points, truncated
  uint32_t flags;
  uint16_t kind;
};

struct BattleLineTable {
  BattleLineEntry entries[kBattleLineCount];
  // The entries in use, in the order they were laid.
  uint16_t used[kBattleLineCount];
  int32_t usedCount;
  int32_t usedCapacity;
};

// Every entry free, the used list empty with room for all 60.
void ResetBattleLineTable(BattleLineTable* table);
// The first free entry (flag word 0); -1 when all are taken or without a
// table.
int32_t FindFreeBattleLine(const BattleLineTable* table);
// Lays a line of `kind` from `from` to `to` in a free entry (none: nothing,
// -1). The to point stands on the ground when the stage covers it: the
// higher of the terrain and the collision height there, clamped to
// 0..30000; off the stage its height is 0. Returns the entry, which also
// joins the used list while that has room.
int32_t AddBattleLine(BattleLineTable* table, int32_t kind, const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to);
