#pragma once
// The battle's node action table: 20 entries and a ring of the last three
// entries started. One table per battle, on the program heap from the
// battle systems' allocation to their release (battle_data_setup.h); used
// on the thread that steps the scene.
//
// Nothing writes or reads the entries yet: their fields beyond the route
// node and the state join with the route nodes' actions, so until then
// every entry stays free.

#include <cstdint>

inline constexpr int32_t kNodeActionEntries = 20;
inline constexpr int32_t kNodeActionRingEntries = 3;
// An entry's route node when it is free.
inline constexpr int32_t kNodeActionNoNode = 128;

struct NodeActionEntry {
  int32_t node = kNodeActionNoNode;  // 0..127 in use
  int32_t state = 0;                 // 0: free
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
