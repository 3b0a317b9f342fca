#pragma once
// The designers' model cache: three lists (0 officers, 1 soldiers, 2
// horses) of 20 reference-counted entries keyed by model number (the
// officer's edit record number, the soldier slot, the horse slot). Each
// entry owns one pose block that the character model reads when it builds
// the skeleton: a scale, an offset, three angles and a rotation per bone,
// with two flags per bone (moved, turned).
//
// One process-wide table. Main thread (the viewers and the scene start).

#include <cstdint>

inline constexpr int32_t kCountedIdLists = 3;
inline constexpr int32_t kCountedIdEntries = 20;
inline constexpr int32_t kCountedIdOfficers = 0;
inline constexpr int32_t kCountedIdSoldiers = 1;
inline constexpr int32_t kCountedIdHorses = 2;
inline constexpr int32_t kCharaPoseBones = 111;
// A horse's skeleton is smaller: its entries reset only these bones.
inline constexpr int32_t kCharaPoseHorseBones = 46;

struct CharaPoseBlock {
  float scale[kCharaPoseBones][4];  // w 1.0 once a base pose was applied
  float offset[kCharaPoseBones][4];
  float angles[kCharaPoseBones][4];  // x, y, z radians
  float rotation[kCharaPoseBones][4];
  uint8_t moved[kCharaPoseBones];
  uint8_t turned[kCharaPoseBones];
};

struct CountedIdEntry {
  int32_t id = -1;  // -1: free
  uint8_t inUse = 0;
  int32_t count = 0;
  CharaPoseBlock pose{};
};

struct CountedIdTable {
  CountedIdEntry lists[kCountedIdLists][kCountedIdEntries];
};

// The program's table (all entries free until a viewer or a scene start
// adds one).
CountedIdTable* GetCountedIdTable();

// Every bone of the first `bones` of `block`: scale (1, 1, 1, 0), offset,
// angles and rotation 0, both flags 0. Nothing for a null block.
void ResetCharaPoseBlock(CharaPoseBlock* block, int32_t bones);
// Every operation below treats a null table as holding nothing: false,
// null, or nothing done.
//
// True when an in-use entry of `list` has `id`; false for a list outside
// 0..2.
bool IsCountedIdFlagged(int32_t list, const CountedIdTable* table, int32_t id);
// An in-use entry with `id` takes one more reference; otherwise the first
// free entry takes the id with one reference and a reset pose block (111
// bones for officers and soldiers, 46 for horses). False for a list
// outside 0..2 or when all 20 entries are in use.
bool AddCountedId(int32_t id, CountedIdTable* table, int32_t list);
// The in-use entry with `id` drops one reference; at 0 it is free again.
// Nothing when no entry has the id.
void ReleaseCountedId(int32_t id, CountedIdTable* table, int32_t list);
// The pose block of the id's in-use entry; the list's first block when the
// id is not cached (posing an uncached id overwrites that slot). Null for
// a list outside 0..2.
CharaPoseBlock* GetCountedIdPose(int32_t list, CountedIdTable* table, int32_t id);

// The arrays of the id's pose block by the same rule as GetCountedIdPose
// (the list's first block when the id is not cached); null for a list
// outside 0..2.
float (*GetCountedIdSlot(int32_t list, CountedIdTable* table, int32_t id))[4];  // scales
float (*GetCountedIdOffsets(int32_t list, CountedIdTable* table, int32_t id))[4];
float (*GetCountedIdAngles(int32_t list, CountedIdTable* table, int32_t id))[4];
float (*GetCountedIdRotations(int32_t list, CountedIdTable* table, int32_t id))[4];
uint8_t* GetCountedIdMovedFlags(int32_t list, CountedIdTable* table, int32_t id);
uint8_t* GetCountedIdTurnedFlags(int32_t list, CountedIdTable* table, int32_t id);
