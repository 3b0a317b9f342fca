/*
 * Keeps one process-wide record of two message-table views and the buffer behind them, with
 * release ending in the same empty state that initialisation sets.
 */
#include "game/battle/script/battle_text_holder.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"

BattleTextHolder& GetBattleTextHolder() {
  static BattleTextHolder holder;
  return holder;
}

// Frees nothing, so a holder that still owns a buffer must go through ReleaseBattleTextHolder
// instead.
void InitBattleTextHolder(BattleTextHolder* holder) {
  holder->buffer = nullptr;
  holder->allocator = nullptr;
  holder->owned = false;
  holder->fileId = -1;
  holder->tableA.Detach();
  holder->tableB.Detach();
}

void ReleaseBattleTextHolder(BattleTextHolder* holder) {
  // The views go first: nothing may read the buffer once it is freed.
  holder->tableA.Detach();
  holder->tableB.Detach();
  if (holder->owned && holder->buffer != nullptr) {
    if (holder->allocator != nullptr) {
      holder->allocator->Free(holder->buffer);
    } else {
      GetProgramHeap().heap.Free(holder->buffer);
    }
  }
  // Clearing the pointer and the owned flag makes a second release free nothing.
  InitBattleTextHolder(holder);
}

const char* GetBattleMessageText(const CXLSBinary& table, uint32_t row) {
  if (row >= kBattleMessageRows) return "";
  return table.GetString(kBattleMessageColumnText, row);
}
