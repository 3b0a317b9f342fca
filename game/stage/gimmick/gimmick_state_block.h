#pragma once
// The gimmick state block "SGTS": the part of the save data that keeps the
// state of a stage's gimmicks, and its writer and reader.
//
// Sections: 1. the layout (header, the 31 save categories and their record
// regions); 2. header and record access; 3. saving and restoring a set.
//
// Layout. A 16-byte header (magic "SGTS", version 2, block size 37024, the
// set's placed-gimmick count when saved) and then one region per save
// category. Each gimmick kind has a category (or none: not saved); the n-th
// gimmick of a category, counted in table slot order, keeps its save record
// in record n of the category's region. Records are matched by category
// and order alone, so a block only fits the stage that wrote it, built the
// same way; the count in the header is the check of that.
//
// A region's record is as wide as the widest class record of its category
// (16 bytes for most, 24 for the dynamic bases, 32 for the chained ships,
// 48 for the moving ships). A class hands its record over in a
// GimmickSaveRecord of its own (up to nine words); only the record's width
// is copied into the block and back, so no class writes past its record
// into the next one, and a restored class sees zeros beyond its width.
//
// The block comes back from save data (outside data): the reader checks the
// buffer's length and the whole header before it touches a gimmick, and a
// refused block changes nothing.

#include <cstdint>
#include <span>

#include "game/stage/gimmick/gimmick_kind.h"
#include "game/stage/stage_gimmick_set.h"

// --- 1. Layout ---

inline constexpr char kGimmickStateMagic[4] = {'S', 'G', 'T', 'S'};
inline constexpr int32_t kGimmickStateVersion = 2;
inline constexpr uint32_t kGimmickStateBlockSize = 37024;
inline constexpr uint32_t kGimmickStateHeaderSize = 16;
inline constexpr int32_t kGimmickSaveCategoryCount = 31;

// The header as it lies in the block (little-endian words).
struct GimmickStateHeader {
  char magic[4];
  int32_t version;
  uint32_t size;
  int32_t count;  // the set's placed-gimmick count when saved
};
static_assert(sizeof(GimmickStateHeader) == kGimmickStateHeaderSize);

// Where a category's records lie in the block.
struct GimmickSaveCategoryLayout {
  uint32_t firstByte;
  uint32_t recordBytes;
  int32_t records;
};

// The layout of a category 0..30; null for any other.
const GimmickSaveCategoryLayout* GetGimmickSaveCategoryLayout(int32_t category);

// The save category of a kind 0..58; -1 for a kind that is not saved or
// lies outside 0..58.
int32_t GetGimmickSaveCategory(GimmickKind kind);

// --- 2. Header and records ---

// Writes magic, version, size and count into the block's first 16 bytes;
// nothing for a block shorter than the header.
void WriteGimmickStateHeader(std::span<uint8_t> block, int32_t count);
// The block is at least a whole block long and its header carries magic,
// version, size and this count.
bool CheckGimmickStateHeader(std::span<const uint8_t> block, int32_t count);

// Per-category counters of a walk over a set (all zero at its start).
struct GimmickStateCounters {
  int32_t next[kGimmickSaveCategoryCount] = {};
};

// The next record of the category in a whole block (its offset from the
// block's start) and the category's counter raised; -1, with the counter
// unchanged, for a category outside 0..30, a category whose records are all
// taken, or a block shorter than a whole block.
int32_t NextGimmickStateRecord(GimmickStateCounters* counters, std::span<const uint8_t> block, int32_t category);

// --- 3. Saving and restoring ---

// Writes the set's gimmicks into the block: the header with the set's
// placed-gimmick count, then, in table slot order over all 512 slots, the
// record of every gimmick of a saved category whose GetSaveState answers
// true. Gimmicks of a category beyond its records are not written. Bytes
// no gimmick writes keep what the buffer held. False, with nothing
// written, without a set or for a buffer shorter than a whole block.
bool SaveGimmickStates(std::span<uint8_t> block, const StageGimmickSet* set);

// Why a block was refused.
enum GimmickStateError_ID : int32_t {
  GIMMICK_STATE_OK = 0,
  GIMMICK_STATE_NO_SET,          // no gimmick set to restore into
  GIMMICK_STATE_TRUNCATED,       // the buffer is shorter than a whole block
  GIMMICK_STATE_BAD_MAGIC,       // the first four bytes are not "SGTS"
  GIMMICK_STATE_BAD_VERSION,     // the version word is not 2
  GIMMICK_STATE_BAD_SIZE,        // the size word is not 37024
  GIMMICK_STATE_COUNT_MISMATCH,  // saved from a set of another gimmick count
};

// What a restore did.
struct GimmickStateRestoreReport {
  GimmickStateError_ID error = GIMMICK_STATE_OK;
  int32_t restored = 0;  // records a gimmick took
  int32_t refused = 0;   // records a gimmick refused (that gimmick keeps its state)
};

// Applies a block to the set: refused (false, nothing changed, the report's
// error says why) unless the buffer holds a whole block whose header
// matches the set's placed-gimmick count; otherwise the same walk as the
// save hands each gimmick its record through RestoreState. True when every
// gimmick took its record; a gimmick that refuses its record keeps its
// state and the others still take theirs (the report counts both).
bool RestoreGimmickStates(std::span<const uint8_t> block, StageGimmickSet* set,
                          GimmickStateRestoreReport* report = nullptr);

// The two on the active stage set's gimmick set (GetCurStageSetSlot7).
bool SaveStageGimmickStates(std::span<uint8_t> block);
bool RestoreStageGimmickStates(std::span<const uint8_t> block, GimmickStateRestoreReport* report = nullptr);
