#pragma once
// The battle object slot table: 512 slots, each two ids (-1 none) and two
// words (0), with a pooled free list over its 512 places (place n's next
// place in `next[n]`, -1 ends the list). The slots' readers give the ids
// and words their roles.

#include <cstdint>

inline constexpr int32_t kBattleObjectSlotCount = 512;

struct BattleObjectSlot {
  int32_t ids[2];    // -1 none
  int32_t words[2];  // 0
};

struct BattleObjectSlotList {
  int32_t next[kBattleObjectSlotCount];
  int32_t head;   // -1: no free place
  int32_t count;  // free places
};

struct BattleObjectSlotTable {
  BattleObjectSlot slots[kBattleObjectSlotCount];
  BattleObjectSlotList freeList;
};

// The table's free list built over all 512 places, in order (head 0, place
// n followed by n + 1, the last ending the list). Nothing for null.
void InitObjectSlotList(BattleObjectSlotTable* table);
// Every slot back to (-1, -1, 0, 0) and the free list built again.
void ResetObjectSlots(BattleObjectSlotTable* table);
