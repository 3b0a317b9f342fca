#pragma once
// DemoHeap: the demo's own memory, one block of the program heap with a
// binned heap over it, rebuilt by every demo load. The demo's tables, the
// event scene and the realm-event request each take their arena from it.
//
// Sections: the holder, sizes, building and release, the table arenas.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"

struct DemoActorTable;
struct DemoEventObjectList;
struct DemoPropTable;

// ------------------------------------------------------------ the holder ---

struct DemoHeap {
  int32_t state = 0;
  void* block = nullptr;  // the program-heap block; null: no demo heap
  hxgl::CMemoryAllocator heap;
};

// The process's demo heap holder; null while it does not exist (its owner
// creates it with the other demo objects).
extern DemoHeap* gDemoHeap;

// ------------------------------------------------------------------ sizes ---

// By the game-mode flags: event scenes (0x800 or 0x200), realm events
// (0x1000), or neither.
inline constexpr uint32_t kDemoHeapEventSceneBytes = 0x294000;
inline constexpr uint32_t kDemoHeapRealmEventBytes = 0x488000;
inline constexpr uint32_t kDemoHeapIdleBytes = 0x14000;
inline constexpr uint32_t kDemoActorTableArenaBytes = 16384;
inline constexpr uint32_t kDemoPropTableArenaBytes = 16384;
inline constexpr uint32_t kDemoWorkTableArenaBytes = 32768;

// A scene that shows no demo at all (the realm event flag aside).
inline constexpr uint32_t kModeNoDemo = 0x2;

// The demo heap's size for the current game-mode flags.
uint32_t DemoHeapBytes();

// ---------------------------------------------------- building and release ---

// Gives back any block the holder still has, then takes a new one of
// DemoHeapBytes from the program heap and lays the heap over it. Without
// room the holder stays without a block and every arena taken from it is
// null. Nothing for a null holder.
void InitDemoHeap(DemoHeap* holder);
// The holder's heap; null without a holder or a block.
hxgl::IMemoryAllocator* DemoHeapAllocator(DemoHeap* holder);
// The state word cleared and the block returned to the program heap.
void ReleaseDemoHeap(DemoHeap* holder);

// ----------------------------------------------------------- table arenas ---

// A block of the table's arena size from the demo heap, recorded as the
// table's block with a heap over it. The demo heap was rebuilt since any
// earlier block, so that one is forgotten, not freed. Without a demo heap
// or room the table has no block. Nothing for a null table.
void InitDemoArena(DemoActorTable* table);
void InitDemoArena(DemoPropTable* table);
// The demo work table: the event-object lists.
void InitDemoArena(DemoEventObjectList* table);
