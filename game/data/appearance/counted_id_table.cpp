/*
 * Shares pose blocks by reference count, in fixed lists of entries searched linearly by id. An add
 * either raises the count of the entry that already holds the id or claims a free one and resets
 * its pose; a release undoes one add. The array getters find their block through GetCountedIdPose,
 * so they share its fallback and return pointers straight into the table. Nothing here locks, so
 * calls on one table must not overlap.
 */
#include "game/data/appearance/counted_id_table.h"

namespace {

CountedIdTable g_countedIds;

// A table to look in and a list it has.
bool IsListIndex(const CountedIdTable* table, int32_t list) {
  return table != nullptr && list >= 0 && list < kCountedIdLists;
}

// The id alone is not enough: free entries carry id -1, so without the inUse test a lookup of -1
// would match one.
const CountedIdEntry* FindInUse(const CountedIdTable* table, int32_t list, int32_t id) {
  for (const CountedIdEntry& entry : table->lists[list]) {
    if (entry.inUse != 0 && entry.id == id) return &entry;
  }
  return nullptr;
}

CountedIdEntry* FindInUse(CountedIdTable* table, int32_t list, int32_t id) {
  return const_cast<CountedIdEntry*>(FindInUse(static_cast<const CountedIdTable*>(table), list, id));
}

}  // namespace

CountedIdTable* GetCountedIdTable() { return &g_countedIds; }

void ResetCharaPoseBlock(CharaPoseBlock* block, int32_t bones) {
  if (block == nullptr) return;
  // Clamped to the rows the arrays have; a zero or negative count runs no loop and changes
  // nothing.
  if (bones > kCharaPoseBones) bones = kCharaPoseBones;
  for (int32_t b = 0; b < bones; ++b) {
    for (int32_t c = 0; c < 4; ++c) {
      block->scale[b][c] = c < 3 ? 1.0f : 0.0f;
      block->offset[b][c] = 0.0f;
      block->angles[b][c] = 0.0f;
      block->rotation[b][c] = 0.0f;
    }
    block->moved[b] = 0;
    block->turned[b] = 0;
  }
}

bool IsCountedIdFlagged(int32_t list, const CountedIdTable* table, int32_t id) {
  return IsListIndex(table, list) && FindInUse(table, list, id) != nullptr;
}

bool AddCountedId(int32_t id, CountedIdTable* table, int32_t list) {
  if (!IsListIndex(table, list)) return false;
  if (CountedIdEntry* held = FindInUse(table, list, id)) {
    ++held->count;
    return true;
  }
  // Reached only when no in-use entry has the id, which keeps an id to one entry per list.
  for (CountedIdEntry& entry : table->lists[list]) {
    if (entry.inUse != 0) continue;
    entry.id = id;
    entry.inUse = 1;
    entry.count = 1;
    ResetCharaPoseBlock(&entry.pose, list == kCountedIdHorses ? kCharaPoseHorseBones : kCharaPoseBones);
    return true;
  }
  return false;
}

void ReleaseCountedId(int32_t id, CountedIdTable* table, int32_t list) {
  if (!IsListIndex(table, list)) return;
  CountedIdEntry* entry = FindInUse(table, list, id);
  if (entry == nullptr) return;
  // From count 2 this leaves 1 and returns; from count 1 it reaches 0 and the entry is freed. The
  // pose values stay until an add claims the entry.
  if (--entry->count > 0) return;
  entry->count = 0;
  entry->id = -1;
  entry->inUse = 0;
}

CharaPoseBlock* GetCountedIdPose(int32_t list, CountedIdTable* table, int32_t id) {
  if (!IsListIndex(table, list)) return nullptr;
  CountedIdEntry* entry = FindInUse(table, list, id);
  // A non-null result does not prove that the id is cached; IsCountedIdFlagged tells that.
  return entry != nullptr ? &entry->pose : &table->lists[list][0].pose;
}

float (*GetCountedIdSlot(int32_t list, CountedIdTable* table, int32_t id))[4] {
  CharaPoseBlock* block = GetCountedIdPose(list, table, id);
  return block != nullptr ? block->scale : nullptr;
}

float (*GetCountedIdOffsets(int32_t list, CountedIdTable* table, int32_t id))[4] {
  CharaPoseBlock* block = GetCountedIdPose(list, table, id);
  return block != nullptr ? block->offset : nullptr;
}

float (*GetCountedIdAngles(int32_t list, CountedIdTable* table, int32_t id))[4] {
  CharaPoseBlock* block = GetCountedIdPose(list, table, id);
  return block != nullptr ? block->angles : nullptr;
}

float (*GetCountedIdRotations(int32_t list, CountedIdTable* table, int32_t id))[4] {
  CharaPoseBlock* block = GetCountedIdPose(list, table, id);
  return block != nullptr ? block->rotation : nullptr;
}

uint8_t* GetCountedIdMovedFlags(int32_t list, CountedIdTable* table, int32_t id) {
  CharaPoseBlock* block = GetCountedIdPose(list, table, id);
  return block != nullptr ? block->moved : nullptr;
}

uint8_t* GetCountedIdTurnedFlags(int32_t list, CountedIdTable* table, int32_t id) {
  CharaPoseBlock* block = GetCountedIdPose(list, table, id);
  return block != nullptr ? block->turned : nullptr;
}
