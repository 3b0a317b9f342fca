#pragma once
// RanbuParamBlock: 468 bytes of parameters that other subsystems read as
// raw values (among them the weapon-type runs that pick a look).

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

inline constexpr int32_t kRanbuParamBytes = 468;

struct RanbuParamBlock {
  uint8_t bytes[kRanbuParamBytes];
};
static_assert(sizeof(RanbuParamBlock) == 468);

void ConstructRanbuParamBlock(RanbuParamBlock* block);  // all zero
void ResetRanbuParamBlock(RanbuParamBlock* block);      // all zero
bool AllocateRanbuParamBlock();
void ReleaseRanbuParamBlock();
RanbuParamBlock* GetRanbuParamBlock();
extern const GameStateTableOps kRanbuParamBlockOps;

// Byte n (0..467) as stored, 0..255; -1 for another n or a null block, so
// that no stored byte can be mistaken for "outside".
int32_t GetRanbuParamByte(const RanbuParamBlock* block, int32_t n);
void SetRanbuParamByte(RanbuParamBlock* block, int32_t n, int32_t value);  // 0..255

// The 468 bytes in order, each on its own, so no mode reverses them. A
// short stream leaves the block as it was.
bool SerializeRanbuParamBlock(CArchive& archive, RanbuParamBlock* block);
