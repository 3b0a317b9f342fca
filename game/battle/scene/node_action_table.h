#pragma once
// The battle's node action table: the actions that route nodes start (a
// node's action slots of kind 5 in the master table), one entry per
// running action, and a short ring of the entries started last. One table
// per battle, on the program heap from the battle systems' allocation to
// their release (battle_data_setup.h); used on the thread that steps the
// scene.
//
// The entries are written by the node actions' owner (the battle rules of
// the route nodes, not built yet) and read back when a saved battle
// resumes; until that owner exists every entry stays free.

#include <cstdint>

inline constexpr int32_t kNodeActionEntries = 20;
inline constexpr int32_t kNodeActionRingEntries = 3;
// An entry's route node when it is free.
inline constexpr int32_t kNodeActionNoNode = 128;

struct NodeActionEntry {
  int32_t node = kNodeActionNoNode;  // 0..127 in use
  int32_t state = 0;                 // 3: the action runs
  uint8_t started = 0;
  uint8_t invertedSide = 0;
  int32_t params[4] = {0, 0, 0, 0};  // the AI search's four parameters
  int32_t result = 0;                // the search result last applied
};

struct NodeActionTable {
  NodeActionEntry entries[kNodeActionEntries];
  // The entries started last: `count` from `head`.
  int32_t ring[kNodeActionRingEntries];
  int32_t head;
  int32_t count;
};

// The constructed state: every entry free, the ring empty.
void ConstructNodeActionTable(NodeActionTable* table);
// The battle's start state; the same as the construction (a table is
// made afresh for every battle).
void InitNodeActionTable(NodeActionTable* table);
// The battle's table, taken from the program heap and constructed when
// there is none; null when the heap has no room.
NodeActionTable* AllocNodeActionTable();
// The battle's table; null outside the battle systems' life.
NodeActionTable* GetNodeActionTable();
// Returns the table to the program heap and clears its pointer; nothing
// without one.
void ReleaseNodeActionTable();
