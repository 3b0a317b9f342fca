#pragma once
// The gimmick parameter file "DMIG" (the second sub-file of a stage's
// gimmick container): typed values keyed by the number of the gimmick that
// owns them, which gimmicks look up while they attach or run, and the
// keyframe tracks they follow.
//
// Sections: 1. the file's records; 2. loading; 3. lookups; 4. tracks.
//
// File: a 16-byte header (magic "DMIG", version 1, a 16-bit word count W,
// a 16-bit entry count E, 4 reserved bytes), W 32-bit words, E 16-byte
// entries (category, size, key, offset into the data area) and the data
// area, whose size is the sum of the entries' sizes. Categories: 0 a block
// of integers (default four -1), 1 and 2 keyframe tracks (default: no
// track), 3 one float (default 1000.0), 4 a float vector (default zeros).
//
// The file comes from the archive (outside data): the loader checks the
// header, the tables' lengths against the file and every entry against the
// data area before it takes anything, and a refused file changes nothing.
// Lookups read a value only within its entry's size.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/stage/stage_gimmick_set.h"

namespace hxgl {
class IMemoryAllocator;
}

// --- 1. Records ---

inline constexpr char kGimmickParamMagic[4] = {'D', 'M', 'I', 'G'};
inline constexpr uint32_t kGimmickParamVersion = 1;
inline constexpr uint32_t kGimmickParamHeaderSize = 16;
inline constexpr uint32_t kGimmickParamEntrySize = 16;

enum GimmickParamCategory_ID : uint32_t {
  GIMMICK_PARAM_INTS = 0,
  GIMMICK_PARAM_TRACK_B = 1,
  GIMMICK_PARAM_TRACK_A = 2,
  GIMMICK_PARAM_FLOAT = 3,
  GIMMICK_PARAM_VECTOR = 4,
};

struct GimmickParamEntry {
  uint32_t category;
  uint32_t size;    // bytes of the value
  uint32_t key;     // the owning gimmick's number
  uint32_t offset;  // from the start of the data area
};
static_assert(sizeof(GimmickParamEntry) == kGimmickParamEntrySize);

// One key of a track (32 bytes; a track holds up to 32 one after another).
struct GimmickTrackKey {
  float position[3];
  float anglesDeg[3];  // about x, y and z
  uint32_t frame;      // 60 a second
  uint8_t flags;       // bit 0 the key exists, bit 1 a hold key
  uint8_t reserved[3];
};
static_assert(sizeof(GimmickTrackKey) == 32);
inline constexpr int32_t kGimmickTrackKeys = 32;

// Why a file was refused.
enum GimmickParamError_ID : int32_t {
  GIMMICK_PARAM_OK = 0,
  GIMMICK_PARAM_TRUNCATED,      // shorter than its header, tables or data area
  GIMMICK_PARAM_BAD_MAGIC,      // the first four bytes are not "DMIG"
  GIMMICK_PARAM_BAD_VERSION,    // the version word is not 1
  GIMMICK_PARAM_BAD_ENTRY,      // an entry's value lies outside the data area
  GIMMICK_PARAM_NO_MEMORY,      // the allocator had no room
  GIMMICK_PARAM_BAD_ARGUMENTS,  // no record, allocator or bytes
};

// --- 2. Loading ---

// Loads the file into the record: one block of the allocator (game work
// tag, 16-aligned) with the header, words, entries and data area. The
// record's previous file is freed first once the new one is taken. A
// refused file (the result says why) leaves the record as it was.
GimmickParamError_ID LoadGimmickParamFile(GimmickParamFile* file, const uint8_t* bytes, uint32_t size,
                                          hxgl::IMemoryAllocator* allocator);
// Frees the record's block; the record is empty after.
void ReleaseGimmickParamFile(GimmickParamFile* file, hxgl::IMemoryAllocator* allocator);
// A file is loaded.
bool IsGimmickParamFileValid(const GimmickParamFile* file);

// --- 3. Lookups ---

// A value in the data area: its bytes and their count; null (size 0) when
// no file is loaded or no entry has the category and key (the first in
// file order wins).
struct GimmickParamValue {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};
GimmickParamValue FindGimmickParam(const GimmickParamFile* file, uint32_t key, uint32_t category);

// Word i of the word table; without it the word of all bits set, which
// names gimmick number -1 and request -1 (both reach nothing).
inline constexpr int32_t kGimmickParamNoWord = -1;
int32_t GetGimmickParamWord(const GimmickParamFile* file, uint32_t i);
// The key's block of integers (category 0): its words in the data area and
// their count; without an entry the default block of four words of -1.
struct GimmickParamInts {
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  // Word i of the block; -1 beyond it.
  int32_t At(uint32_t i) const;
};
GimmickParamInts GetGimmickParamInts(const GimmickParamFile* file, uint32_t key);
// Integer i of the key's block; -1 beyond it or without one.
int32_t GetGimmickParamInt(const GimmickParamFile* file, uint32_t key, uint32_t i);
// The key's float; 1000.0 without one.
float GetGimmickParamFloat(const GimmickParamFile* file, uint32_t key);
// The key's vector (floats beyond its size 0.0); zeros without one.
hxgl::S_VECTOR4 GetGimmickParamVector(const GimmickParamFile* file, uint32_t key);

// --- 4. Tracks ---

// A keyframe track copied out of the data area: the keys the value's bytes
// hold whole, the rest absent (all zero). Without an entry the empty track.
struct GimmickTrack {
  GimmickTrackKey keys[kGimmickTrackKeys];
};
GimmickTrack GetGimmickParamTrackA(const GimmickParamFile* file, uint32_t key);  // category 2
GimmickTrack GetGimmickParamTrackB(const GimmickParamFile* file, uint32_t key);  // category 1

// Key k of the key's track of the category (1 or 2); a key beyond the
// track's bytes is an absent one (all zero).
GimmickTrackKey GetGimmickTrackKey(const GimmickParamFile* file, uint32_t key, uint32_t category, int32_t k);

// Samples the track of the category-2 (A) or category-1 (B) at `seconds`:
// the pose of the key on that frame or between the two keys about it
// (position (x, y, z, 1), angles in radians (x, y, z, 0)) and whether the
// caller stands on a hold key. True when the track has ended (or there is
// none: then nothing is written), false between keys. A time that is
// negative or not a number samples frame 0.
bool SampleGimmickTrackA(const GimmickParamFile* file, uint32_t key, hxgl::S_VECTOR4* outPosition,
                         hxgl::S_VECTOR4* outRotation, bool* outHold, float seconds);
bool SampleGimmickTrackB(const GimmickParamFile* file, uint32_t key, hxgl::S_VECTOR4* outPosition,
                         hxgl::S_VECTOR4* outRotation, bool* outHold, float seconds);
