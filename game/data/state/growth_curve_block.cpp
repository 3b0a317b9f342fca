/*
 * Keeps one table of experience thresholds and three bytes per level, and fills it row by row from
 * an archive. Stored values stay as read; the getters bound them on the way out and give a fixed
 * answer for a null block or a bad level. Allocation comes before loading, and a reset leaves
 * zeros until the rows are loaded again.
 */
#include "game/data/state/growth_curve_block.h"

#include <cstring>

namespace {

GrowthCurveBlock* g_growthCurveBlock = nullptr;
using CurveSlot = GameStateTableSlot<GrowthCurveBlock, g_growthCurveBlock,
                                     ConstructGrowthCurveBlock, ResetGrowthCurveBlock>;

bool IsLevel(const GrowthCurveBlock* block, int32_t level) {
  return block != nullptr && level >= 0 && level < kGrowthCurveLevels;
}

}  // namespace

void ConstructGrowthCurveBlock(GrowthCurveBlock* block) { ResetGrowthCurveBlock(block); }
void ResetGrowthCurveBlock(GrowthCurveBlock* block) {
  if (block != nullptr) std::memset(block, 0, sizeof(*block));
}
bool AllocateGrowthCurveBlock() { return CurveSlot::Allocate(); }
void ReleaseGrowthCurveBlock() { CurveSlot::Release(); }
GrowthCurveBlock* GetGrowthCurveBlock() { return g_growthCurveBlock; }

const GameStateTableOps kGrowthCurveBlockOps = {
    "GrowthCurveBlock", AllocateGrowthCurveBlock, CurveSlot::ResetIfPresent,
    ReleaseGrowthCurveBlock, nullptr, nullptr,
};

// A stored 1,200,000 reads as 999,999, the same answer a null block gets.
uint32_t GetGrowthCurveThreshold(const GrowthCurveBlock* block, int32_t level) {
  if (!IsLevel(block, level)) return 999999;
  const uint32_t value = block->thresholds[level];
  return value > 999999 ? 999999 : value;
}
int32_t GetGrowthCurveRank(const GrowthCurveBlock* block, int32_t level) {
  if (!IsLevel(block, level)) return 0;
  return block->b[level] > 3 ? 3 : block->b[level];
}
int32_t GetGrowthCurveC(const GrowthCurveBlock* block, int32_t level) {
  if (!IsLevel(block, level)) return 0;
  return block->c[level] > 8 ? 8 : block->c[level];
}
// An oversized D falls back instead of being clamped: 6 stays 6, but 7 reads as 1.
int32_t GetGrowthCurveD(const GrowthCurveBlock* block, int32_t level) {
  if (!IsLevel(block, level)) return 1;
  return block->d[level] <= 6 ? block->d[level] : 1;
}

bool SerializeGrowthCurveBlock(CArchive& archive, GrowthCurveBlock* block) {
  if (block == nullptr || archive.HasFailed()) return false;
  for (int32_t level = 0; level < kGrowthCurveLevels; ++level) {
    // The row goes through locals so that a failed read leaves this level as it was; earlier
    // levels already hold their new values.
    uint32_t threshold = block->thresholds[level];
    uint8_t bytes[3] = {block->b[level], block->c[level], block->d[level]};
    archive.SerializeDword(&threshold);
    archive.SerializeArray(bytes);
    if (archive.HasFailed()) return false;
    block->thresholds[level] = threshold;
    block->b[level] = bytes[0];
    block->c[level] = bytes[1];
    block->d[level] = bytes[2];
  }
  return true;
}
