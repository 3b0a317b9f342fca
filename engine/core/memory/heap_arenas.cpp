/*
 * Keeps one record of the arenas in which null means not held. AllocHeapArenas fills only null
 * entries, so a call after a failure resumes where it stopped; FreeHeapArenas nulls each entry, so
 * a second call frees nothing.
 */
#include "engine/core/memory/heap_arenas.h"

#include "pf/os/system.h"

// Frees what the process record holds, not this object's own fields: destroying another HeapArenas
// would return the process's arenas as well.
HeapArenas::~HeapArenas() { FreeHeapArenas(); }

HeapArenas& GetHeapArenas() {
  static HeapArenas arenas{};
  return arenas;
}

HEAP_ARENA_ID AllocHeapArenas() {
  HeapArenas& arenas = GetHeapArenas();
  if (arenas.systemArena == nullptr) {
    arenas.systemArena = pf::os::GlobalAlloc(kSystemArenaSize, true);
    if (arenas.systemArena == nullptr) return HEAP_ARENA_SYSTEM;
  }
  if (arenas.workArena == nullptr) {
    arenas.workArena = pf::os::GlobalAlloc(kWorkArenaSize, true);
    if (arenas.workArena == nullptr) return HEAP_ARENA_WORK;
  }
  if (arenas.blockArena == nullptr) {
    arenas.blockArena = pf::os::GlobalAlloc(kBlockArenaSize, true);
    if (arenas.blockArena == nullptr) return HEAP_ARENA_BLOCK;
    arenas.blockArenaSize = kBlockArenaSize;
  }
  return HEAP_ARENA_NONE;
}

void FreeHeapArenas() {
  HeapArenas& arenas = GetHeapArenas();
  if (arenas.blockArena != nullptr) pf::os::GlobalFree(arenas.blockArena);
  arenas.blockArena = nullptr;
  arenas.blockArenaSize = 0;
  if (arenas.workArena != nullptr) pf::os::GlobalFree(arenas.workArena);
  arenas.workArena = nullptr;
  if (arenas.systemArena != nullptr) pf::os::GlobalFree(arenas.systemArena);
  arenas.systemArena = nullptr;
}

uint32_t GetHeapArenaSize(HEAP_ARENA_ID arena) {
  switch (arena) {
    case HEAP_ARENA_SYSTEM: return kSystemArenaSize;
    case HEAP_ARENA_WORK: return kWorkArenaSize;
    case HEAP_ARENA_BLOCK: return kBlockArenaSize;
    case HEAP_ARENA_NONE: break;
  }
  return 0;
}
