#pragma once
// The object data file of a stage ("DJBO") and the records the object set
// builds its groups and parts from.
//
// File layout (little-endian), as far as it is known:
//   bytes 0..15   header: "DJBO", version 1 (16-bit at 4), 16-bit words at
//                 6, 8 (the group count), 10 and 12 (the key count)
//   then four blocks, each a 16-byte block header whose 32-bit word at byte
//   8 is the block's byte size, followed by that many bytes:
//   block 1       entry data
//   block 2       group records of 512 bytes, eight 48-byte sub-entries
//                 from byte 112 (first 16-bit word a kind, second a bit of
//                 the 256 x 256 sub-entry map)
//   block 3, 4    not interpreted
//
// The fields of a group record before its sub-entries, the entry data and
// blocks 3 and 4 are not known: the reader keeps the blocks as copied, and
// the group and part sources below (what AllocateStageObjectGroups reads)
// stay empty until those records can be decoded. A set whose file names
// groups therefore refuses to load with OBJECT_DATA_RECORDS_UNREAD rather
// than build objects from guesses.

#include <cstdint>

#include "game/stage/stage_object_set.h"

namespace hxgl {
class IMemoryAllocator;
}

inline constexpr uint32_t kObjectDataMagic = 0x4F424A44;  // "DJBO" as stored
inline constexpr uint16_t kObjectDataVersion = 1;
inline constexpr uint32_t kObjectDataHeaderBytes = 16;
inline constexpr uint32_t kObjectDataBlockHeaderBytes = 16;
inline constexpr int32_t kObjectDataBlockCount = 4;
inline constexpr uint32_t kObjectGroupRecordBytes = 512;
inline constexpr uint32_t kObjectSubEntryOffset = 112;
inline constexpr uint32_t kObjectSubEntryBytes = 48;
inline constexpr int32_t kObjectSubEntryCount = 8;
// The sub-entry kind whose map bit the reader sets.
inline constexpr uint16_t kObjectSubEntryMapped = 1;
inline constexpr uint32_t kObjectSubEntryMapBits = 256 * 256;
// The most entries all groups may name together (entries have 16-bit
// object ids).
inline constexpr uint32_t kObjectDataMaxEntries = 65535;

// Why a file or a load was refused.
enum OBJECT_DATA_RESULT : int32_t {
  OBJECT_DATA_OK = 0,
  OBJECT_DATA_TRUNCATED = -1,       // a header or block runs past the end
  OBJECT_DATA_BAD_MAGIC = -2,       // not "DJBO" or not version 1
  OBJECT_DATA_BAD_COUNT = -3,       // fewer group records than the group count
  OBJECT_DATA_BAD_INDEX = -4,       // a group's parts outside the part sources, or more than
                                    // kObjectDataMaxEntries named
  OBJECT_DATA_NO_MEMORY = -6,       // no allocator or no room
  OBJECT_DATA_RECORDS_UNREAD = -7,  // groups named, but no group and part sources to build them from
};

// What a group is built from: its placement, its run of part sources and
// its flags and battle word.
struct StageObjectGroupSource {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion
  uint32_t firstPart = 0;
  uint16_t partCount = 0;
  uint8_t flags = 0;  // kStageGroup... bits; the list bits come from the parts
  int32_t battleWord = -1;
};

// What an entry is built from besides its definitions: its rotation in the
// object's frame, its local box, its flags and deploy mark.
struct StagePartSource {
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 localMin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 localMax{0.0f, 0.0f, 0.0f, 1.0f};
  uint16_t flags = 0;
  uint8_t deployMark = 0;
};

// The loaded object data: the header copy, the four blocks as copied, the
// sub-entry map, and the sources and definitions the groups and entries are
// built from (one per group: groupSources, objectDefinitions, placements;
// one per part source: partSources, partDefinitions, effectDefinitions,
// collisionData), all from `allocator` (tag 41, alignment 16).
struct StageObjectData {
  uint8_t header[kObjectDataHeaderBytes] = {};
  bool hasHeader = false;
  uint8_t* blocks[kObjectDataBlockCount] = {};
  uint32_t blockSizes[kObjectDataBlockCount] = {};
  uint8_t subEntryMap[kObjectSubEntryMapBits / 8] = {};
  int32_t partCount = 0;
  StageObjectGroupSource* groupSources = nullptr;
  StageObjectDefinition* objectDefinitions = nullptr;
  StageObjectPlacement* placements = nullptr;
  StagePartSource* partSources = nullptr;
  StagePartDefinition* partDefinitions = nullptr;
  StagePartEffectDefinition* effectDefinitions = nullptr;
  StagePartCollisionData* collisionData = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;
};

// Releases the record's allocations, clears every field and sets the
// allocator.
void InitObjectDataRecord(StageObjectData* data, hxgl::IMemoryAllocator* allocator);
// Every allocation back to the record's allocator; the record is empty.
void ReleaseObjectDataRecord(StageObjectData* data);
// Reads a file image into the record (releasing what it held): the header
// and the four blocks copied, and the map bit of every kind-1 sub-entry of
// the group records set. A refused file leaves the record empty.
OBJECT_DATA_RESULT ReadObjectData(const uint8_t* image, uint32_t size, StageObjectData* data);
// The per-group and per-part arrays for the group count of the header and
// `partCount` part sources, each record at its initial state; false (with
// none kept) when there is no room.
bool AllocateObjectDataSources(StageObjectData* data, int32_t partCount);
// The header copy exists with the magic and version 1.
bool IsObjectDataValid(const StageObjectData* data);
// The 16-bit header word at byte 6, 8, 10 or 12; 0 without header or for
// another byte.
uint16_t GetObjectDataHeaderWord(const StageObjectData* data, uint32_t byte);
// The group record n of block 2 (kObjectGroupRecordBytes), null out of
// range.
const uint8_t* GetObjectGroupRecord(const StageObjectData* data, int32_t n);
// Bit z * 256 + x of the sub-entry map (the bit index is clamped to the
// map).
bool TestObjectSubEntryBit(const StageObjectData* data, uint32_t bit);
// Over the eight sub-entries of a group record, whose first 16-bit word is
// a kind: out[0] := 0; out[1] := out[2] := the first sub-entry of non-zero
// kind (8 when none); then the run of kind 1 that follows (out[3] its
// length, out[4] the index after it), the run of kind 2 (out[5] and out[6])
// and the run of kind 4 (out[7] its length).
void CountGroupSubEntryRuns(uint8_t out[8], const uint8_t* groupRecord);
