#pragma once

#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
class CExclusiveSafeMemoryAllocator;
}  // namespace hxgl

// The collision world and the physics scene each own an arena of the
// program heap with its allocator placed at the arena's start; the heap the
// allocator manages begins at the next 16-byte boundary after it and ends
// at arena + heapEnd.

// Places the allocator and sets it over its heap. False when it cannot
// manage that heap; the allocator is placed all the same, for FreeArena.
bool PlaceArenaAllocator(void* arena, uint32_t heapEnd, hxgl::CDX9CriticalSection* lock,
                         hxgl::CExclusiveSafeMemoryAllocator** allocator);

// The allocator stopped and destroyed, then its arena back to the program
// heap. Either may be null.
void FreeArena(void* arena, hxgl::CExclusiveSafeMemoryAllocator* allocator);
