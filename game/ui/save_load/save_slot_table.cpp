/*
 * Empties, orders and searches the slot records behind the save and load lists. Sorting moves
 * whole records, so a record's position need not match its slotIndex afterwards, and the free-slot
 * search goes by slotIndex alone.
 */
#include "game/ui/save_load/save_slot_table.h"

#include <algorithm>

namespace {

uint64_t SaveTimeOf(const SaveSlotInfo& info) {
  return (static_cast<uint64_t>(info.timeHigh) << 32) | info.timeLow;
}

}  // namespace

void ResetSaveSlotHeader(SaveSlotInfo* info) {
  if (info == nullptr) return;
  *info = SaveSlotInfo{};
  info->name = "";
  info->slotIndex = -1;
}

void ResetSaveSlotHeaders(SaveSlotTable* table) {
  if (table == nullptr) return;
  for (SaveSlotInfo& info : table->slots) ResetSaveSlotHeader(&info);
}

void SortSaveSlotHeaders(SaveSlotTable* table) {
  if (table == nullptr) return;
  std::stable_sort(table->slots, table->slots + kSaveSlotCount,
                   [](const SaveSlotInfo& a, const SaveSlotInfo& b) { return SaveTimeOf(a) > SaveTimeOf(b); });
}

int32_t FindFreeSaveSlot(const SaveSlotTable& table) {
  bool used[kSaveSlotCount] = {};
  for (const SaveSlotInfo& info : table.slots) {
    // The range test keeps an index outside used from being written. Records sharing a number just
    // mark it twice.
    if (info.present != 0 && info.slotIndex >= 0 && info.slotIndex < kSaveSlotCount) used[info.slotIndex] = true;
  }
  for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
    if (!used[slot]) return slot;
  }
  return -1;
}
