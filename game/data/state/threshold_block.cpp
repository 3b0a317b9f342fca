/*
 * Stores two parallel arrays of five limits in a single block and limits their values when they
 * are read, not when they are loaded. The block therefore keeps the raw numbers, and serialization
 * passes them on unchanged.
 */
#include "game/data/state/threshold_block.h"

#include <cstring>

namespace {

ThresholdBlock* g_thresholdBlock = nullptr;
using ThresholdSlot = GameStateTableSlot<ThresholdBlock, g_thresholdBlock,
                                         ConstructThresholdBlock, ResetThresholdBlock>;

// For example, a stored 12000 reads as 9999 and -20000 reads as -9999.
int32_t Clamp9999(int32_t value) {
  return value < -9999 ? -9999 : (value > 9999 ? 9999 : value);
}

}  // namespace

void ConstructThresholdBlock(ThresholdBlock* block) { ResetThresholdBlock(block); }
void ResetThresholdBlock(ThresholdBlock* block) {
  if (block != nullptr) std::memset(block, 0, sizeof(*block));
}
bool AllocateThresholdBlock() { return ThresholdSlot::Allocate(); }
void ReleaseThresholdBlock() { ThresholdSlot::Release(); }
ThresholdBlock* GetThresholdBlock() { return g_thresholdBlock; }

const GameStateTableOps kThresholdBlockOps = {
    "ThresholdBlock", AllocateThresholdBlock, ThresholdSlot::ResetIfPresent,
    ReleaseThresholdBlock, nullptr, nullptr,
};

int32_t GetThresholdA(const ThresholdBlock* block, int32_t n) {
  if (block == nullptr || n < 0 || n > 4) return -9999;
  return Clamp9999(block->a[n]);
}
int32_t GetThresholdB(const ThresholdBlock* block, int32_t n) {
  // The fallback is the upper end of the range, opposite to GetThresholdA. A caller cannot tell it
  // from a stored 9999.
  if (block == nullptr || n < 0 || n > 4) return 9999;
  return Clamp9999(block->b[n]);
}

bool SerializeThresholdBlock(CArchive& archive, ThresholdBlock* block) {
  if (block == nullptr || archive.HasFailed()) return false;
  for (int32_t i = 0; i < 5; ++i) {
    // The pair is filled from the block first so that a storing archive writes the current values.
    // Copying back waits for the failure check, so a failed row keeps its old values while earlier
    // rows stay updated.
    int16_t pair[2] = {block->a[i], block->b[i]};
    archive.SerializeArray(pair);
    if (archive.HasFailed()) return false;
    block->a[i] = pair[0];
    block->b[i] = pair[1];
  }
  return true;
}
