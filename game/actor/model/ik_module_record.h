#pragma once
// The weight blocks of an actor's IK module: each block's five weights
// start at 1.0 (full effect) with the words before them cleared, so a new
// module blends its IK in fully until the model code says otherwise.

#include <cstdint>

inline constexpr int32_t kIkWeightCount = 5;

// Seven cleared words, then the five weights.
struct IkWeightRecord {
  int32_t cleared[7];
  float weights[kIkWeightCount];
};
static_assert(sizeof(IkWeightRecord) == 48);

// Two words and a block of eight, then three weight groups (five weights,
// each but the last followed by seven cleared words) and nine closing
// words: 48 words in all.
struct IkModuleRecord {
  int32_t head[2];
  int32_t block[8];
  float weights0[kIkWeightCount];
  int32_t cleared0[7];
  float weights1[kIkWeightCount];
  int32_t cleared1[7];
  float weights2[kIkWeightCount];
  int32_t tail[9];
};
static_assert(sizeof(IkModuleRecord) == 192);

// Nothing for null in either.
void InitIkWeights(IkWeightRecord* record);
void InitIkModule(IkModuleRecord* module);
