#pragma once
// ThresholdBlock: two arrays of five signed values, read clamped to
// -9,999..9,999.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct ThresholdBlock {
  int16_t a[5];
  int16_t b[5];
};
static_assert(sizeof(ThresholdBlock) == 20);
static_assert(offsetof(ThresholdBlock, b) == 10);

inline constexpr uint32_t kThresholdRowBytes = 4;

void ConstructThresholdBlock(ThresholdBlock* block);
void ResetThresholdBlock(ThresholdBlock* block);  // zero
bool AllocateThresholdBlock();
void ReleaseThresholdBlock();
ThresholdBlock* GetThresholdBlock();
extern const GameStateTableOps kThresholdBlockOps;

// A[n] clamped; -9,999 for an element outside 0..4.
int32_t GetThresholdA(const ThresholdBlock* block, int32_t n);
// B[n] clamped; 9,999 for an element outside 0..4.
int32_t GetThresholdB(const ThresholdBlock* block, int32_t n);

// 5 rows of 4 bytes: A[i], B[i].
bool SerializeThresholdBlock(CArchive& archive, ThresholdBlock* block);
