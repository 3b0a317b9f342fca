#pragma once
// GameStateTableOps: the one entry through which the game-state root
// creates, resets and frees a table, and the slot template that gives
// every table the same allocation pattern.
//
// A table lives on the program heap from its allocation to its release and
// is reached through one global pointer, null while it does not exist.
// Allocation builds it in place: the constructor gives every record its
// initial values in index order, then the table's reset runs (so a new
// table already holds what ResetGameState would give it).

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/program_heap.h"

struct GameStateTableOps {
  const char* name;     // the record type the table holds
  bool (*allocate)();   // true when the table exists afterwards
  void (*reset)();      // the reset of ResetGameState; nothing when absent
  void (*release)();    // frees the table and clears its pointer
  void (*saveState)();    // live state into saved state; null when none
  void (*revertState)();  // saved state back into live; null when none
};

template <typename Table, Table*& Slot, void (*Construct)(Table*), void (*Reset)(Table*)>
struct GameStateTableSlot {
  static bool Allocate() {
    if (Slot != nullptr) return true;
    Table* table = NewOnProgramHeap<Table>();
    if (table == nullptr) return false;
    Construct(table);
    Reset(table);
    Slot = table;
    return true;
  }
  static void ResetIfPresent() {
    if (Slot != nullptr) Reset(Slot);
  }
  static void Release() {
    DeleteOnProgramHeap(Slot);
    Slot = nullptr;
  }
};

// Entry `n` of one of a table's fixed arrays; null outside the array.
template <typename Record, size_t N>
Record* TablePartAt(Record (&part)[N], int32_t n) {
  return (n >= 0 && static_cast<size_t>(n) < N) ? &part[n] : nullptr;
}

// `*source` copied over entry `n` of the array; nothing outside it or for
// a null source.
template <typename Record, size_t N>
void CopyIntoTablePart(Record (&part)[N], int32_t n, const Record* source) {
  Record* destination = TablePartAt(part, n);
  if (destination != nullptr && source != nullptr) *destination = *source;
}
