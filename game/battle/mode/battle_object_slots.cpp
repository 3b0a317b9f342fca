/*
 * Resets the object slots and links all their places into a free list by index.
 */
#include "game/battle/mode/battle_object_slots.h"

void InitObjectSlotList(BattleObjectSlotTable* table) {
  if (table == nullptr) return;
  BattleObjectSlotList& list = table->freeList;
  // The last links are next[510] = 511 and next[511] = -1.
  for (int32_t i = 0; i < kBattleObjectSlotCount; ++i) list.next[i] = i + 1 < kBattleObjectSlotCount ? i + 1 : -1;
  list.head = 0;
  list.count = kBattleObjectSlotCount;
}

void ResetObjectSlots(BattleObjectSlotTable* table) {
  if (table == nullptr) return;
  for (BattleObjectSlot& slot : table->slots) slot = BattleObjectSlot{{-1, -1}, {0, 0}};
  InitObjectSlotList(table);
}
