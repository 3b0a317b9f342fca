/*
 * Looks up, searches and ticks entries of the AI table, bounding list counts and listed bytes
 * before they serve as indexes. The value lookup and the search's fallback share the same list
 * helpers, so both treat a damaged list alike. The timer works on an entry directly, without the
 * lists.
 */
#include "game/battle/sim/ai_entry_table.h"

#include <algorithm>

#include "game/battle/mode/battle_data_block.h"

namespace {

// The list's count and capacity as a walk may use them.
int32_t ListCapacity(const AiEntrySideList& list) { return std::clamp(list.capacity, 0, kAiEntries); }
// Capacity is bounded first: count 90 with capacity 100 gives 80, and a negative capacity gives 0.
int32_t ListCount(const AiEntrySideList& list) { return std::clamp(list.count, 0, ListCapacity(list)); }
// A listed byte that names no entry reads as entry 0.
int32_t ListedEntry(const AiEntrySideList& list, int32_t position) {
  return list.entries[position] < kAiEntries ? list.entries[position] : 0;
}

}  // namespace

int32_t* GetSideListEntryValue(AiEntryTable* table, int32_t side, int32_t position) {
  if (table == nullptr || side < 0 || side >= kAiEntrySides) return nullptr;
  const AiEntrySideList& list = table->sides[side];
  const int32_t entry = position >= 0 && position < ListCount(list) ? ListedEntry(list, position) : 0;
  return &table->entries[entry].value;
}

bool FindEntryByKeyOrFullSideList(const AiEntryTable* table, int32_t army, int32_t skipped, int32_t key,
                                  int32_t* out) {
  if (table == nullptr || out == nullptr) return false;
  for (int32_t i = 0; i < kAiEntries; ++i) {
    const AiEntry& entry = table->entries[i];
    if (i == skipped || entry.key == kAiEntryNoKey || entry.key != key || entry.army != army) continue;
    *out = i;
    return true;
  }
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || record->side < 0 || record->side >= kAiEntrySides) return false;
  const AiEntrySideList& list = table->sides[record->side];
  const int32_t count = ListCount(list);
  // The count never exceeds the capacity here, so passing means they are equal.
  if (count < ListCapacity(list)) return false;
  *out = count > 0 ? ListedEntry(list, 0) : 0;
  return true;
}

void TickEntryTimer(AiEntryTable* table, int32_t entry, int32_t step) {
  if (table == nullptr || entry < 0 || entry >= kAiEntries) return;
  AiEntry& record = table->entries[entry];
  if (record.timer != 0) {
    record.timer = record.timer > step ? record.timer - step : 0;
    return;
  }
  // The reload takes a call of its own: with step 1, 60 calls reach 0 and the 61st reloads.
  record.timer = kAiEntryTimerTicks;
  if (record.secondFlag == 0) record.secondFlag = 1;
}
