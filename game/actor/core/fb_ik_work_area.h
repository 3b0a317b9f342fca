#pragma once
// FbIkWorkArea: the memory the actors' full-body IK works in, embedded in
// the actor manager: arenas from the program heap carved into engine
// allocators, rings of ready-made poses, two per-player IK contexts,
// free-index rings and the IK definition table read from LINKDATA 23,071.
// Set up when the actor pools are built and torn down by the manager's
// reset, on the thread that builds the actor system while no actor runs.
//
// IK definition file: i32 entry count (at most 12), then one 8-byte header
// per entry whose first i32 is the entry's offset; an entry is an i16 row
// count K and K rows of twelve i16 values.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"

namespace hxgl {
class CPose;
class CSafeResource;
}  // namespace hxgl

inline constexpr int32_t kFbIkDefinitionFile = 23071;
inline constexpr int32_t kFbIkDefinitionTables = 12;
inline constexpr int32_t kFbIkCommonNodes = 22;
inline constexpr int32_t kFbIkPlayerPoses = 10;
inline constexpr int32_t kFbIkPlayerSettings = 10;

// A fixed ring over storage of its own: pushed at (head + count) mod
// capacity, taken at head.
template <typename T, uint32_t N>
struct FbIkRing {
  T items[N] = {};
  uint32_t capacity = N;
  uint32_t count = 0;
  uint32_t head = 0;

  bool Push(T value) {
    if (count >= capacity) return false;
    items[(head + count) % capacity] = value;
    ++count;
    return true;
  }
  bool Take(T* out) {
    if (count == 0) return false;
    *out = items[head];
    head = (head + 1) % capacity;
    --count;
    return true;
  }
};
using FbIkIndexRing8 = FbIkRing<int32_t, 8>;
using FbIkIndexRing15 = FbIkRing<int32_t, 15>;

// A linear buffer: size 0 when its allocation failed.
struct FbIkLinearBuffer {
  uint8_t* data = nullptr;
  uint32_t used = 0;
  uint32_t size = 0;
};

// Two blocks and an object an IK user parks here; the tear-down gives
// them back.
struct FbIkWorkRecord {
  void* blocks[2] = {};
  hxgl::CSafeResource* object = nullptr;
  int32_t value = 0;
};

// One IK definition row (64 bytes).
struct FbIkDefinition {
  float a[4];       // s6, s7, s8, 0
  float b[4];       // s9, s10, s11, 0
  int32_t nodes[3]; // s0, s1, s2
  float c[3];       // s3, s4, s5
  int32_t zero[2];
};
static_assert(sizeof(FbIkDefinition) == 64);

// An allocator over a block of its parent (or of the program heap).
struct FbIkArena {
  uint8_t* block = nullptr;  // from the parent; null when it could not be had
  hxgl::CMemoryAllocator allocator;
};

struct FbIkCommonContext {
  FbIkArena base;    // 81,920 bytes of the program heap
  FbIkArena second;  // 61,440 bytes of the base
  FbIkLinearBuffer work;  // 4,608 bytes of the base
  FbIkWorkRecord records[2];  // value -1 each
  int32_t nodes[kFbIkCommonNodes] = {};
  float angle = 0.0f;
  float distance = 0.0f;
  FbIkRing<int32_t, 2> values;
  FbIkRing<hxgl::CPose*, 2> poses[2];  // two poses of 46 nodes each
  uint16_t word = 0;
};

struct FbIkPlayerContext {
  FbIkArena base;    // 135,168 bytes of the program heap
  FbIkArena second;  // 102,400 bytes of the base
  FbIkLinearBuffer work;  // 11,008 bytes of the second
  hxgl::CPose* poses[kFbIkPlayerPoses] = {};  // 60 nodes each
  FbIkWorkRecord record;
  int32_t settings[kFbIkPlayerSettings] = {};
  uint8_t enabled = 0;
};

struct FbIkWorkArea {
  FbIkArena main;  // 1,310,720 bytes of the program heap
  FbIkArena blocks8;     // 131,072 bytes of the main allocator (the 8 work records)
  FbIkArena blocks15;    // 204,800 bytes (the 15 work records)
  FbIkArena poseMemory;  // 460,800 bytes (the pose rings)
  FbIkLinearBuffer work;  // 11,008 bytes of the main allocator
  FbIkWorkRecord work8[8];
  FbIkWorkRecord work15[15];
  FbIkIndexRing8 free8[2];
  FbIkIndexRing15 free15;
  FbIkRing<hxgl::CPose*, 8> poses8[3];
  FbIkRing<hxgl::CPose*, 15> poses15[3];
  FbIkDefinition* definitions[kFbIkDefinitionTables] = {};
  int32_t definitionCounts[kFbIkDefinitionTables] = {};
  int32_t* countBuffer = nullptr;  // (largest count x 4 + 4) bytes of the main allocator
  FbIkCommonContext common;
  FbIkPlayerContext players[2];
  int32_t values[2] = {};
  uint16_t word = 0;
  uint8_t registered = 0;  // the main allocator is the IK library's
};

// Tears down first, then builds every part in order; parts whose memory
// cannot be had stay empty (null poses, size-0 buffers).
void SetUpFbIkWorkArea(FbIkWorkArea* area);
// The same over the definition file's bytes (null: no file).
void SetUpFbIkWorkAreaFromBytes(FbIkWorkArea* area, const uint8_t* definitions, uint32_t size);
void SetUpFbIkCommonContext(FbIkCommonContext* context);
void SetUpFbIkPlayerContext(FbIkPlayerContext* context);
void SetUpFbIkPoseRings(FbIkWorkArea* area);
// Gives back everything the set-up took. The IK library stops using the
// main allocator (it falls back to the system's) so nothing allocates
// from the freed arena.
void TearDownFbIkWorkArea(FbIkWorkArea* area);
void TearDownFbIkCommonContext(FbIkCommonContext* context);
void TearDownFbIkPlayerContext(FbIkPlayerContext* context);
void TearDownFbIkPoseRings(FbIkWorkArea* area);
