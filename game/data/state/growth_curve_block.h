#pragma once
// GrowthCurveBlock: per-level experience thresholds and three byte arrays
// (B is the rank byte), levels 0..98.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

inline constexpr int32_t kGrowthCurveLevels = 99;

struct GrowthCurveBlock {
  uint32_t thresholds[kGrowthCurveLevels];
  uint8_t b[kGrowthCurveLevels];
  uint8_t c[kGrowthCurveLevels];
  uint8_t d[kGrowthCurveLevels];
  uint8_t pad[3];
};
static_assert(sizeof(GrowthCurveBlock) == 696);
static_assert(offsetof(GrowthCurveBlock, b) == 396);
static_assert(offsetof(GrowthCurveBlock, d) == 594);

inline constexpr uint32_t kGrowthCurveRowBytes = 7;

void ConstructGrowthCurveBlock(GrowthCurveBlock* block);
void ResetGrowthCurveBlock(GrowthCurveBlock* block);  // zero
bool AllocateGrowthCurveBlock();
void ReleaseGrowthCurveBlock();
GrowthCurveBlock* GetGrowthCurveBlock();
extern const GameStateTableOps kGrowthCurveBlockOps;

// min(threshold, 999,999); 999,999 for a level outside 0..98.
uint32_t GetGrowthCurveThreshold(const GrowthCurveBlock* block, int32_t level);
// min(B, 3): the rank byte; 0 outside 0..98.
int32_t GetGrowthCurveRank(const GrowthCurveBlock* block, int32_t level);
// min(C, 8); 0 outside 0..98.
int32_t GetGrowthCurveC(const GrowthCurveBlock* block, int32_t level);
// D when at most 6, else 1 (also for a level outside 0..98).
int32_t GetGrowthCurveD(const GrowthCurveBlock* block, int32_t level);

// 99 rows of 7 bytes: threshold, B, C, D.
bool SerializeGrowthCurveBlock(CArchive& archive, GrowthCurveBlock* block);
