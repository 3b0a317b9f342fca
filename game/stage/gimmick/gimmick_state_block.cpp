/*
 * Copies gimmick states into a fixed-size block and back. Saving and restoring walk the set's
 * table in the same order and draw record numbers from NextGimmickStateRecord, so the n-th gimmick
 * of a category meets the same bytes both times. The counters belong to a single walk and start at
 * zero for each. Two tables fix the layout, from kind to category and from category to region, and
 * a compile-time check covers the regions.
 */
#include "game/stage/gimmick/gimmick_state_block.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/stage_root.h"

namespace {

// Each entry is first byte, record width and record count. Category 0 starts at 16 and takes 16 *
// 80 bytes, so category 1 starts at 1296. The header check sees only magic, version, size and
// count, so a layout change that keeps the block size goes unnoticed unless the version is raised.
constexpr std::array<GimmickSaveCategoryLayout, kGimmickSaveCategoryCount> kCategories = {{
    {16, 16, 80},    {1296, 16, 80},  {2576, 16, 64},  {3600, 16, 72},  {4752, 16, 64},  {5776, 16, 96},
    {7312, 16, 576}, {16528, 16, 32}, {17040, 16, 64}, {18064, 16, 4},  {18128, 16, 8},  {18256, 16, 8},
    {18384, 16, 8},  {18512, 16, 16}, {18768, 16, 16}, {19024, 32, 64}, {21072, 48, 16}, {21840, 16, 32},
    {22352, 16, 16}, {22608, 16, 32}, {23120, 16, 64}, {24144, 16, 64}, {25168, 16, 16}, {25424, 16, 64},
    {26448, 16, 32}, {26960, 16, 16}, {27216, 16, 16}, {27472, 16, 248}, {31440, 16, 168}, {34128, 16, 1},
    {34144, 24, 120},
}};

// The regions follow the header and one another without gaps and end with
// the block; a slip in the table would put two categories' records on the
// same bytes.
constexpr bool RegionsTileTheBlock() {
  // The sum starts behind the header and has to arrive at each region's first byte in turn. The
  // last region ends at 34144 + 24 * 120 = 37024, the block size.
  uint32_t at = kGimmickStateHeaderSize;
  for (const GimmickSaveCategoryLayout& c : kCategories) {
    if (c.firstByte != at || c.recordBytes % 4 != 0) return false;
    at += c.recordBytes * static_cast<uint32_t>(c.records);
  }
  return at == kGimmickStateBlockSize;
}
static_assert(RegionsTileTheBlock());

// The save category of each kind 0..58 (-1: not saved).
constexpr std::array<int8_t, kGimmickKindCount> kKindCategories = {
    0,  0,  0,  0,  0,  1,  -1, -1, -1, 2,   // 0..9
    3,  4,  4,  5,  6,  7,  8,  9,  3,  10,  // 10..19
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19,  // 20..29
    20, 21, -1, 22, 23, 24, 25, -1, 26, -1,  // 30..39
    3,  6,  27, 28, -1, 3,  -1, -1, 29, 6,   // 40..49
    -1, 2,  -1, 25, 5,  30, 30, -1, -1,      // 50..58
};

// The width copied between a class record and the block: a class record
// holds at most nine words.
uint32_t CopyBytes(const GimmickSaveCategoryLayout& layout) {
  // Limits the copy on both sides: a 16-byte record takes only the first four words, and the
  // 48-byte records of category 16 take just the nine words a class record has.
  return std::min<uint32_t>(layout.recordBytes, sizeof(GimmickSaveRecord::words));
}

GimmickStateError_ID CheckHeader(std::span<const uint8_t> block, int32_t count) {
  if (block.size() < kGimmickStateBlockSize) return GIMMICK_STATE_TRUNCATED;
  GimmickStateHeader header;
  // Copied out rather than read through a cast pointer, because a span of bytes promises no
  // alignment for the header's words. The length check above makes the read possible.
  std::memcpy(&header, block.data(), sizeof(header));
  if (std::memcmp(header.magic, kGimmickStateMagic, sizeof(header.magic)) != 0) return GIMMICK_STATE_BAD_MAGIC;
  if (header.version != kGimmickStateVersion) return GIMMICK_STATE_BAD_VERSION;
  if (header.size != kGimmickStateBlockSize) return GIMMICK_STATE_BAD_SIZE;
  if (header.count != count) return GIMMICK_STATE_COUNT_MISMATCH;
  return GIMMICK_STATE_OK;
}

}  // namespace

const GimmickSaveCategoryLayout* GetGimmickSaveCategoryLayout(int32_t category) {
  if (category < 0 || category >= kGimmickSaveCategoryCount) return nullptr;
  return &kCategories[static_cast<size_t>(category)];
}

int32_t GetGimmickSaveCategory(GimmickKind kind) {
  if (kind < 0 || kind >= kGimmickKindCount) return -1;
  return kKindCategories[static_cast<size_t>(kind)];
}

void WriteGimmickStateHeader(std::span<uint8_t> block, int32_t count) {
  if (block.size() < kGimmickStateHeaderSize) return;
  GimmickStateHeader header;
  std::memcpy(header.magic, kGimmickStateMagic, sizeof(header.magic));
  header.version = kGimmickStateVersion;
  header.size = kGimmickStateBlockSize;
  header.count = count;
  std::memcpy(block.data(), &header, sizeof(header));
}

bool CheckGimmickStateHeader(std::span<const uint8_t> block, int32_t count) {
  return CheckHeader(block, count) == GIMMICK_STATE_OK;
}

int32_t NextGimmickStateRecord(GimmickStateCounters* counters, std::span<const uint8_t> block, int32_t category) {
  const GimmickSaveCategoryLayout* layout = GetGimmickSaveCategoryLayout(category);
  if (counters == nullptr || layout == nullptr || block.size() < kGimmickStateBlockSize) return -1;
  // A reference, so raising it below advances the caller's counter. For category 15 with two
  // records already taken, the offset is 19024 + 32 * 2 = 19088.
  int32_t& next = counters->next[category];
  if (next < 0 || next >= layout->records) return -1;
  const uint32_t offset = layout->firstByte + layout->recordBytes * static_cast<uint32_t>(next);
  ++next;
  return static_cast<int32_t>(offset);
}

bool SaveGimmickStates(std::span<uint8_t> block, const StageGimmickSet* set) {
  if (set == nullptr || block.size() < kGimmickStateBlockSize) return false;
  WriteGimmickStateHeader(block, set->placedCount);
  GimmickStateCounters counters;
  // Every slot, not only those below the count: a gimmick taken out of the
  // table leaves a hole, and the gimmicks after it must still be kept.
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick == nullptr) continue;
    const int32_t category = GetGimmickSaveCategory(gimmick->kind);
    if (category < 0) continue;
    // The record is taken before the gimmick is asked for its state. One that answers false still
    // uses up its number, so the gimmicks after it land where the restore will look for them.
    const int32_t offset = NextGimmickStateRecord(&counters, block, category);
    if (offset < 0) continue;
    GimmickSaveRecord record;
    if (!gimmick->GetSaveState(&record)) continue;
    std::memcpy(block.data() + offset, record.words, CopyBytes(kCategories[static_cast<size_t>(category)]));
  }
  return true;
}

bool RestoreGimmickStates(std::span<const uint8_t> block, StageGimmickSet* set, GimmickStateRestoreReport* report) {
  GimmickStateRestoreReport local;
  GimmickStateRestoreReport& out = report != nullptr ? *report : local;
  // Clears a report the caller may have used before, so the counts cover this restore alone.
  out = GimmickStateRestoreReport{};
  if (set == nullptr) {
    out.error = GIMMICK_STATE_NO_SET;
    return false;
  }
  // The set has to be checked first, since its placed count is what the header is compared with.
  out.error = CheckHeader(block, set->placedCount);
  if (out.error != GIMMICK_STATE_OK) return false;
  GimmickStateCounters counters;
  for (CGimmickBasic* gimmick : set->table) {
    if (gimmick == nullptr) continue;
    const int32_t category = GetGimmickSaveCategory(gimmick->kind);
    if (category < 0) continue;
    const int32_t offset = NextGimmickStateRecord(&counters, block, category);
    // A gimmick beyond its category's records counts as neither restored nor refused, so the
    // result can still be true.
    if (offset < 0) continue;
    GimmickSaveRecord record;
    // The destination is a fresh record for each gimmick, so words beyond the category's width
    // never carry over from the previous one.
    std::memcpy(record.words, block.data() + offset, CopyBytes(kCategories[static_cast<size_t>(category)]));
    if (gimmick->RestoreState(&record)) {
      ++out.restored;
    } else {
      ++out.refused;
    }
  }
  return out.refused == 0;
}

// The current set is looked up anew on each call, and a null set is answered with false by
// SaveGimmickStates.
bool SaveStageGimmickStates(std::span<uint8_t> block) { return SaveGimmickStates(block, GetCurStageSetSlot7()); }

bool RestoreStageGimmickStates(std::span<const uint8_t> block, GimmickStateRestoreReport* report) {
  return RestoreGimmickStates(block, GetCurStageSetSlot7(), report);
}
