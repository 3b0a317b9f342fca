#pragma once
// HeapArenas: the three raw arenas of the process, taken from the operating
// system once at start-up and returned at exit.
//
// They are taken zeroed: the memory comes as fresh pages that cost nothing
// until touched, and the block heap can then skip clearing its arena.

#include <cstdint>

inline constexpr uint32_t kSystemArenaSize = 0x5100000;  // 84,934,656: system object and allocator
inline constexpr uint32_t kWorkArenaSize = 0xf00000;     // 15,728,640: the program heap's work allocator
inline constexpr uint32_t kBlockArenaSize = 0x9a00000;   // 161,480,704: the block heap

struct HeapArenas {
  void* systemArena;
  void* workArena;
  void* blockArena;
  uint32_t blockArenaSize;

  // Returns whatever is still held (FreeHeapArenas).
  ~HeapArenas();
};

// Which arena could not be had.
enum HEAP_ARENA_ID : uint32_t {
  HEAP_ARENA_NONE = 0,
  HEAP_ARENA_SYSTEM,
  HEAP_ARENA_WORK,
  HEAP_ARENA_BLOCK,
};

// The process's arena record, zeroed on first use.
HeapArenas& GetHeapArenas();

// Takes each arena that is still null, in the order system, work, block,
// and records the block arena's size. Stops at the first that cannot be had
// and names it (arenas taken before it stay recorded); HEAP_ARENA_NONE on
// success. Start-up reports the failure and ends.
HEAP_ARENA_ID AllocHeapArenas();

// Returns the arenas in the order block, work, system and clears the record.
void FreeHeapArenas();

// Bytes of an arena, for a start-up message.
uint32_t GetHeapArenaSize(HEAP_ARENA_ID arena);
