#pragma once
// Allocation tags: the {kind, detail} record every engine allocation carries.
//
// Allocators compare only the low 16 bits of the kind, so a kind must stay
// unique in those bits. Add a kind here before any code passes it.

#include <cstddef>
#include <cstdint>

enum ALLOC_KIND_ID : uint32_t {
  ALLOC_KIND_SYSTEM = 2,              // system objects, locks, threads, the file device
  ALLOC_KIND_GRAPHICS_RESOURCE = 5,
  ALLOC_KIND_SHADER = 6,
  ALLOC_KIND_DISPLAY_LIST = 7,        // display lists and face data
  ALLOC_KIND_CLOTH = 8,
  ALLOC_KIND_ENGINE_EFFECT = 9,
  ALLOC_KIND_WORK_CHANNEL = 12,       // engine work channels and their results
  ALLOC_KIND_FIGURE = 13,
  ALLOC_KIND_SOUND_FRONT_END = 15,    // always with detail 0
  ALLOC_KIND_SAVE_BUFFER = 16,
  ALLOC_KIND_COLLISION_WORLD = 17,    // collision worlds and containers
  ALLOC_KIND_IK = 18,
  ALLOC_KIND_TEMPORARY_TABLE = 21,   // also terrains and terrain display lists
  ALLOC_KIND_PHYSICS = 22,
  ALLOC_KIND_POST_EFFECT = 25,
  ALLOC_KIND_TREE_WIND = 27,
  ALLOC_KIND_COLLISION_FILE = 28,
  ALLOC_KIND_OCCLUDER = 36,
  ALLOC_KIND_GAME_WORK = 41,          // game work memory
};

// Two words kept in the header of a used block of a binned heap.
struct AllocTag {
  uint32_t kind;
  uint32_t detail;
};
static_assert(sizeof(AllocTag) == 8);
static_assert(offsetof(AllocTag, detail) == 4);

inline constexpr uint32_t kAllocKindCompareMask = 0xFFFFu;

constexpr AllocTag MakeAllocTag(ALLOC_KIND_ID kind, uint32_t detail = 0) {
  return AllocTag{static_cast<uint32_t>(kind), detail};
}

// The tag of every lock, thread object and system object: {2, 0}.
inline constexpr AllocTag kSystemObjectTag = MakeAllocTag(ALLOC_KIND_SYSTEM);
// The tag of game work memory: {41, 0}.
inline constexpr AllocTag kGameWorkTag = MakeAllocTag(ALLOC_KIND_GAME_WORK);
