/*
 * Puts small fixed-layout records into their starting state, adds pointers to a slot table and
 * copies one record, all in place on memory the caller owns. The sized tab functions share one
 * template, and the two add functions share one helper and differ only in the flag they pass. No
 * call keeps state for the next one.
 */
#include "game/data/state/small_record_ops.h"

#include <cstring>

namespace {

template <int32_t N>
void InitCategoryTabs(CategoryTabBlock<N>* block) {
  if (block == nullptr) return;
  // The loop below reads these bytes, so they must be filled first. With N = 4 it appends 0, 1, 2,
  // 3 and leaves count at 4.
  std::memset(block->enabled, 1, sizeof(block->enabled));
  std::memset(block->spare, 0, sizeof(block->spare));
  block->count = 0;
  for (int32_t i = 0; i < N; ++i) {
    if (block->enabled[i] != 0) block->categories[block->count++] = i;
  }
}

int32_t AddEntry(RealmSlotTable* table, void* entry, uint32_t flag) {
  // The failure result is one past the last slot, so a caller must compare it with kSlotTableSlots
  // before using it as an index.
  if (table == nullptr || entry == nullptr) return kSlotTableSlots;
  for (int32_t slot = 0; slot < kSlotTableSlots; ++slot) {
    // The lowest free slot wins: with 0, 1 and 3 taken, the entry goes to 2. Entries are not
    // compared, so adding the same pointer twice takes two slots.
    if (table->entries[slot] != nullptr) continue;
    table->entries[slot] = entry;
    table->flags[slot] = flag;
    return slot;
  }
  return kSlotTableSlots;
}

}  // namespace

// ============================================================ category tabs

void InitCategoryTabs4(CategoryTabBlock4* block) { InitCategoryTabs(block); }
void InitCategoryTabs5(CategoryTabBlock5* block) { InitCategoryTabs(block); }
void InitCategoryTabs6(CategoryTabBlock6* block) { InitCategoryTabs(block); }

// ============================================================== slot tables

int32_t AddSlotEntry(RealmSlotTable* table, void* entry) { return AddEntry(table, entry, 0); }
int32_t AddFlaggedSlotEntry(RealmSlotTable* table, void* entry) {
  return AddEntry(table, entry, 1);
}

// =============================================================== id records

void ResetIdRecord(IdRecord* record) {
  if (record == nullptr) return;
  record->idA = -1;
  record->valueA = 0;
  record->idB = -1;
  record->valueB = 0;
  record->id32 = -1;
  record->idC = -1;
  record->valueC = 0;
  record->marks[0] = record->marks[1] = 255;
  record->spare[0] = record->spare[1] = 0;
}

// ========================================================== 12-byte records

void CopyTwelveByteRecord(TwelveByteRecord* destination, const TwelveByteRecord* source) {
  if (destination == nullptr || source == nullptr) return;
  destination->values[0] = source->values[0];
  destination->values[1] = source->values[1];
  // memmove also allows both arguments to be the same record, which memcpy does not.
  std::memmove(destination->bytes, source->bytes, sizeof(destination->bytes));
}

// ==================================================================== names

void ClearName13(char* name) {
  if (name != nullptr) std::memset(name, 0, kName13Bytes);
}
