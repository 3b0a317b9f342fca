/*
 * Keeps a fixed-size table of resource entries for a list, and carves aligned pieces out of a
 * caller's buffer. An entry is added holding its source data; RequestRscEntryLoads later has the
 * list's CreateResource turn that into a resource, and the entry's created bit then decides which
 * release hook applies. InitRscEntryList has to succeed before an add can, and usedCount must
 * always equal the number of entries with an id of 0 or more.
 */
#include "game/actor/resource/act_rsc_list.h"

#include <cstddef>

#include "engine/core/memory/program_heap.h"

namespace {

// An id of -1 marks the entry as free; an owner of -1 makes it match every owner.
void ResetEntry(ActRscEntry* entry) {
  *entry = ActRscEntry{nullptr, -1, -1, -1, 0, -1, -1};
}

// A negative on either side is a wildcard: stored 5 matches wanted 5 or -1 but not 7, while stored
// -1 matches 7 too.
bool OwnerMatches(int32_t stored, int32_t wanted) { return wanted < 0 || stored < 0 || stored == wanted; }

// Calls `visit` on each used entry in table order, stopping after the
// list's used count; `visit` returns true to stop early.
template <typename Visit>
void ForEachUsedEntry(const CActRscListBase* list, Visit visit) {
  if (list->entries == nullptr) return;
  // A visitor must not release entries, since that lowers usedCount while `seen` rises: with four
  // used, the walk would stop after two.
  uint32_t seen = 0;
  for (uint32_t i = 0; i < list->capacity && seen < list->usedCount; ++i) {
    ActRscEntry* entry = list->entries[i];
    if (entry->id < 0) continue;
    ++seen;
    if (visit(entry)) return;
  }
}

void ReleaseEntry(CActRscListBase* list, ActRscEntry* entry, int32_t ownerId) {
  if ((entry->state & kRscEntryCreated) != 0) {
    list->ReleaseCreated(entry->data, entry->id, ownerId);
  } else {
    list->ReleaseUncreated(entry->data);
  }
  ResetEntry(entry);
  --list->usedCount;
}

}  // namespace

void InitRscEntryList(CActRscListBase* list, uint32_t n) {
  FreeRscEntryList(list);
  if (n == 0 || n > 0xFFFFu) return;
  const uint32_t tableBytes = CarvedBytes(n * static_cast<uint32_t>(sizeof(ActRscEntry*)));
  // The pointer table and the records share one block, so freeing `entries` gives back both.
  const uint32_t bytes = tableBytes + n * static_cast<uint32_t>(sizeof(ActRscEntry));
  auto* block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(bytes, 16));
  // Without a table the list stays at capacity 0: every add fails and a
  // load request has nothing to wait for.
  if (block == nullptr) return;
  list->entries = reinterpret_cast<ActRscEntry**>(block);
  auto* records = reinterpret_cast<ActRscEntry*>(block + tableBytes);
  for (uint32_t i = 0; i < n; ++i) {
    list->entries[i] = records + i;
    ResetEntry(records + i);
  }
  list->capacity = static_cast<uint16_t>(n);
  list->usedCount = 0;
  list->listFlags |= kRscListAllocated;
}

// Gives back only the table; resources still held need ReleaseAllRscEntries first, while the
// entries can still be reached.
void FreeRscEntryList(CActRscListBase* list) {
  if (list->entries != nullptr) {
    for (uint32_t i = 0; i < list->capacity; ++i) list->entries[i] = nullptr;
    GetProgramHeap().heap.Free(list->entries);
    list->entries = nullptr;
  }
  list->capacity = 0;
  list->usedCount = 0;
  list->listFlags = 0;
}

bool AddRscEntry(CActRscListBase* list, uint32_t size, void* data, int32_t id) {
  return AddRscEntryWithReadKey(list, size, data, id, nullptr);
}

bool AddRscEntryWithReadKey(CActRscListBase* list, uint32_t size, void* data, int32_t id,
                            const ActRscReadKey* readKey) {
  if (list->entries == nullptr) return false;
  // The id must not be negative, or the slot would be counted as used yet still look free.
  // Duplicate ids are accepted, and lookups return the first match in table order.
  for (uint32_t i = 0; i < list->capacity; ++i) {
    ActRscEntry* entry = list->entries[i];
    if (entry->id >= 0) continue;
    entry->data = data;
    entry->id = id;
    entry->spare = -1;
    // The size shares this word with the flags, so it is masked to keep large sizes from setting
    // them.
    entry->state = (size & kRscEntrySizeMask) | (entry->state & kRscEntryReady);
    if (readKey != nullptr) {
      entry->ownerId = readKey->ownerId;
      entry->readBaseId = readKey->baseId;
      entry->readVariant = readKey->variant;
    }
    ++list->usedCount;
    return true;
  }
  return false;
}

ActRscEntry* FindRscEntryByKeyB(const CActRscListBase* list, int32_t id, int32_t ownerId) {
  ActRscEntry* found = nullptr;
  ForEachUsedEntry(list, [&](ActRscEntry* entry) {
    if (entry->id != id || !OwnerMatches(entry->ownerId, ownerId)) return false;
    found = entry;
    return true;
  });
  return found;
}

void* FindRscEntryByKey(const CActRscListBase* list, int32_t id) {
  ActRscEntry* entry = FindRscEntryByKeyB(list, id, -1);
  return entry != nullptr ? entry->data : nullptr;
}

void* FindCreatedRscEntry(const CActRscListBase* list, int32_t id) {
  ActRscEntry* entry = FindRscEntryByKeyB(list, id, -1);
  return entry != nullptr && (entry->state & kRscEntryCreated) != 0 ? entry->data : nullptr;
}

void ReleaseRscEntry(CActRscListBase* list, int32_t id, int32_t ownerId) {
  ActRscEntry* entry = FindRscEntryByKeyB(list, id, ownerId);
  if (entry != nullptr) ReleaseEntry(list, entry, ownerId);
}

void ReleaseRscEntryById(CActRscListBase* list, int32_t id) { ReleaseRscEntry(list, id, -1); }

void ReleaseAllRscEntries(CActRscListBase* list) {
  if (list->entries == nullptr) return;
  for (uint32_t i = 0; i < list->capacity && list->usedCount > 0; ++i) {
    ActRscEntry* entry = list->entries[i];
    if (entry->id >= 0) ReleaseEntry(list, entry, -1);
  }
}

// Can be called repeatedly: created entries are skipped and failed ones keep their source data for
// another try. An empty list returns true.
bool RequestRscEntryLoads(CActRscListBase* list) {
  bool allCreated = true;
  ForEachUsedEntry(list, [&](ActRscEntry* entry) {
    if ((entry->state & kRscEntryCreated) != 0) return false;
    const ActRscReadKey key{entry->readBaseId, entry->ownerId, entry->readVariant};
    const int32_t kind = list->GetCreateKind(entry->id) ? 1 : 0;
    void* made = list->CreateResource(entry->data, entry->state & kRscEntrySizeMask, entry->id, kind, &key);
    if (made == nullptr) {
      allCreated = false;
    } else {
      entry->data = made;
      entry->state |= kRscEntryCreated;
    }
    return false;
  });
  return allCreated;
}

void SwapRscEntryOwners(CActRscListBase* list, int32_t a, int32_t b) {
  ForEachUsedEntry(list, [&](ActRscEntry* entry) {
    // The else-if matters: without it, an entry just changed from a to b would be changed straight
    // back.
    if (entry->ownerId == a) {
      entry->ownerId = b;
    } else if (entry->ownerId == b) {
      entry->ownerId = a;
    }
    return false;
  });
}

void* CarveAligned(CarveCursor* cursor, uint32_t n) {
  if (cursor->base == nullptr) return nullptr;
  const uintptr_t position = reinterpret_cast<uintptr_t>(cursor->base) + cursor->used;
  // Rounds the address, not the offset: base 0x1008 with 4 used gives 0x100C, rounded to 0x1010,
  // so start is 8.
  const uintptr_t aligned = (position + 15u) & ~uintptr_t{15};
  const uint64_t start = cursor->used + static_cast<uint64_t>(aligned - position);
  // The 64-bit sum cannot wrap for a huge n, and a failed carve leaves the cursor unchanged.
  if (start > cursor->limit || start + n > cursor->limit) return nullptr;
  cursor->used = static_cast<uint32_t>(start + n);
  return cursor->base + start;
}
