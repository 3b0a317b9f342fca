#pragma once
// The object data file of a stage ("DJBO") and what is built from it: the
// definitions of every placed object and part that the object set and the
// gimmicks read.
//
// File layout (little-endian):
//   bytes 0..15   header: "DJBO", version 1 (16-bit at 4), 16-bit words at
//                 6, 8 (the group count), 10 and 12 (the key count)
//   then four blocks, each a 16-byte block header whose 32-bit word at byte
//   8 is the block's byte size, followed by that many bytes:
//   block 1       part records (kObjectPartRecordBytes each)
//   block 2       group records (kObjectGroupRecordBytes each, at least the
//                 group count of them)
//   block 3       effect placements (32 bytes: position, rotation)
//   block 4       collision records (32 bytes: a shape or a box)
//
// Group record (512 bytes): position (4 floats) at 0, rotation (quaternion)
// at 16, reference point (4 floats) at 32, first part (u32) at 48, part
// count (u16) at 52, gimmick kind (i16, -1 none) at 54, durability class
// (i8) at 56, target side (i8, -1..3) at 57, hit filter (u8, 0..5) at 58,
// point mode (i8) at 59, group flags (u8) at 60, parameter number (i16) at
// 62, placement record at 64 (link id i16, param1 i8, param2 u8, index
// i32), battle word (i32) at 72; eight 48-byte sub-entries from byte 112
// (first 16-bit word a kind, second a map bit).
//
// Part record (96 bytes): position (4 floats) at 0, rotation at 16, local
// box minimum (3 floats) at 32 and maximum at 44, collision option (i8) at
// 56, material (u8, 0..15) at 57, level-of-detail class (i8) at 58, debris
// class (u8) at 59, debris flags (u32) at 60, obstacle (u8) at 64, deploy
// mark (u8) at 65, kind byte (u8, 0..4) at 66, count byte (i8) at 67, part
// flags (u16) at 68, effect slot count (u8, 0..8) at 70, far collision
// byte (u8) at 71, first effect
// placement (u32) at 72, shape count (u16) at 76, box count (u16) at 78,
// first shape (u32) at 80 and first box (u32) at 84 (both in block 4).
//
// Collision record (32 bytes): a shape is its offset (4 floats) and its
// template kind (i32) at 16 and template index (i32) at 20; a box is its
// centre (4 floats) and its size (4 floats).
//
// A file whose magic, version, blocks, counts or indexes do not fit is
// refused whole: nothing stays loaded.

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
inline constexpr uint32_t kObjectPartRecordBytes = 96;
inline constexpr uint32_t kObjectPlacementRecordBytes = 32;
inline constexpr uint32_t kObjectCollisionRecordBytes = 32;
inline constexpr uint32_t kObjectSubEntryOffset = 112;
inline constexpr uint32_t kObjectSubEntryBytes = 48;
inline constexpr int32_t kObjectSubEntryCount = 8;
// The most parts all groups may name together (groups may share part
// records; every named part becomes an entry with a 16-bit object id).
inline constexpr uint32_t kObjectDataMaxEntries = 65535;

// Why a file was refused.
enum OBJECT_DATA_RESULT : int32_t {
  OBJECT_DATA_OK = 0,
  OBJECT_DATA_TRUNCATED = -1,     // a header or block runs past the end
  OBJECT_DATA_BAD_MAGIC = -2,     // not "DJBO" or not version 1
  OBJECT_DATA_BAD_COUNT = -3,     // fewer group records than the group count, a ragged block, or
                                  // more than kObjectDataMaxEntries parts named
  OBJECT_DATA_BAD_INDEX = -4,     // a part, placement or collision run outside its block
  OBJECT_DATA_BAD_VALUE = -5,     // a field outside its range (kind, side, filter, material, slots)
  OBJECT_DATA_NO_MEMORY = -6,     // no allocator or no room
};

// The loaded object data: the header copy, the four blocks as copied, and
// the definitions built from them, all from `allocator` (tag 41, alignment
// 16). `objectDefinitions`, `placements` and `groupRecords` hold one per
// group; the part arrays one per part record.
struct StageObjectData {
  uint8_t header[kObjectDataHeaderBytes] = {};
  bool hasHeader = false;
  uint8_t* blocks[kObjectDataBlockCount] = {};
  uint32_t blockSizes[kObjectDataBlockCount] = {};
  int32_t groupCount = 0;
  int32_t partCount = 0;
  StageObjectDefinition* objectDefinitions = nullptr;
  StageObjectPlacement* placements = nullptr;
  StagePartDefinition* partDefinitions = nullptr;
  StagePartEffectDefinition* effectDefinitions = nullptr;
  StagePartCollisionData* collisionData = nullptr;
  StagePartEffectPlacement* effectPlacements = nullptr;
  StagePartShape* shapes = nullptr;
  StagePartBox* boxes = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;
};

// Releases the record's allocations, clears every field and keeps (or
// sets) the allocator.
void InitObjectDataRecord(StageObjectData* data, hxgl::IMemoryAllocator* allocator);
// Every allocation back to the record's allocator; the record is empty.
void ReleaseObjectDataRecord(StageObjectData* data);
// Reads a file image into the record (releasing what it held). Refused
// files leave it empty.
OBJECT_DATA_RESULT ReadObjectData(const uint8_t* image, uint32_t size, StageObjectData* data);
// The header copy exists with the magic and version 1.
bool IsObjectDataValid(const StageObjectData* data);
// The 16-bit header word at byte 6, 8, 10 or 12; 0 without header or for
// another byte.
uint16_t GetObjectDataHeaderWord(const StageObjectData* data, uint32_t byte);
// The group record n of block 2 (kObjectGroupRecordBytes), null out of
// range.
const uint8_t* GetObjectGroupRecord(const StageObjectData* data, int32_t n);
// Over the eight sub-entries of a group record, whose first 16-bit word is
// a kind: out[0] := 0; out[1] := out[2] := the first sub-entry of non-zero
// kind (8 when none); then the run of kind 1 that follows (out[3] its
// length, out[4] the index after it), the run of kind 2 (out[5] and out[6])
// and the run of kind 4 (out[7] its length).
void CountGroupSubEntryRuns(uint8_t out[8], const uint8_t* groupRecord);
