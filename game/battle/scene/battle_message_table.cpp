/*
 * Keeps a single battle message table record whose entries stand either on a zeroed static buffer
 * or on an allocated table marked by the owned flag. Reset and release both go through one
 * give-back helper, which returns early while the flag is 0, so the static buffer never reaches
 * the allocator.
 */
#include "game/battle/scene/battle_message_table.h"

#include <cstring>

#include "engine/core/memory/release_buffer.h"

static_assert(kBattleMessageTableBytes ==
              sizeof(int32_t) * kBattleMessageTableCapacity * kBattleMessageEntryValues);

namespace {

alignas(16) int32_t g_staticEntries[kBattleMessageTableCapacity * kBattleMessageEntryValues];

// The owned table back to the engine allocator; the record then points at
// nothing.
void GiveBackOwnedTable(BattleMessageTable* table) {
  if (table->owned == 0) return;
  if (table->entries != nullptr) {
    void* entries = table->entries;
    hxgl::ReleaseBufferPtr(&entries);
  }
  table->entries = nullptr;
  table->capacity = 0;
  table->count = 0;
  table->owned = 0;
}

}  // namespace

BattleMessageTable* GetBattleMessageTable() {
  static BattleMessageTable table = [] {
    BattleMessageTable built{};
    // The zero-filled record has owned 0, so this frees nothing and only installs the cleared
    // buffer.
    ResetBattleMessageTable(&built);
    return built;
  }();
  return &table;
}

void ResetBattleMessageTable(BattleMessageTable* table) {
  if (table == nullptr) return;
  // Must come before entries is overwritten below, or the owned table's only pointer here would be
  // lost.
  GiveBackOwnedTable(table);
  std::memset(g_staticEntries, 0, sizeof g_staticEntries);
  table->entries = g_staticEntries;
  table->capacity = kBattleMessageTableCapacity;
  table->count = 0;
  table->owned = 0;
}

void ReleaseBattleMessageTable(BattleMessageTable* table) {
  if (table == nullptr) return;
  GiveBackOwnedTable(table);
}

const int32_t* BattleMessageTableStaticBuffer() { return g_staticEntries; }
