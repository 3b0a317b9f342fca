#pragma once
// The battle's node action table: 20 entries and a ring of the last three
// entries started. One table per battle, on the program heap from the
// battle systems' allocation to their release (battle_data_setup.h); used
// on the thread that steps the scene.
//
// Nothing starts an entry yet (that joins with the route nodes' actions),
// so until then every entry stays free; a restored battle's begin step
// starts its running entries again (RestoreNodeActionTable).

#include <cstdint>

inline constexpr int32_t kNodeActionEntries = 20;
inline constexpr int32_t kNodeActionRingEntries = 3;
// An entry's route node when it is free.
inline constexpr int32_t kNodeActionNoNode = 128;

inline constexpr int32_t kNodeActionRunning = 3;
inline constexpr int32_t kNodeActionParams = 4;
// The stage effect slots the started entries place at the bases.
inline constexpr int32_t kNodeActionEffectSlots = 40;
inline constexpr int32_t kNodeActionBases = 20;

struct NodeActionEntry {
  int32_t node = kNodeActionNoNode;  // 0..127 in use
  int32_t state = 0;                 // 0: free; kNodeActionRunning
  uint8_t started = 0;
  uint8_t side = 0;  // the side flag the AI search takes inverted
  int32_t params[kNodeActionParams] = {};
  int32_t result = 0;  // the AI search's result last applied
};

struct NodeActionTable {
  NodeActionEntry entries[kNodeActionEntries];
  // The entries started last: `count` from `head`.
  int32_t ring[kNodeActionRingEntries];
  int32_t head;
  int32_t count;
  // The stage effect slot taken last (-1 none) and the slot each base's
  // effect holds (-1 none).
  int32_t effectSlot;
  int32_t baseEffectSlots[kNodeActionBases];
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
// A restored battle's running entries started again: for each entry on a
// route node (0..127) in state kNodeActionRunning and each of the node's
// three action slots of kind 5, a node action value of 5 marks the entry
// started, runs the node's start call, places a stage effect at every
// base inside the battle world (each in the next of the 40 effect slots,
// remembered per base) and applies a fresh AI search over the entry's
// parameters and inverted side flag; a value of 0 applies the stored
// result again; other values leave the entry. Reaches the route nodes,
// the stage and the AI through the scene services (absent: skipped).
void RestoreNodeActionTable(NodeActionTable* table);
// Returns the table to the program heap and clears its pointer; nothing
// without one.
void ReleaseNodeActionTable();
