#pragma once
// DemoParamBlock: 80 bytes of demo parameters, read by their users as
// forty 16-bit values. ResetGameState leaves the block as the load filled
// it; only its own reset clears it.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

inline constexpr int32_t kDemoParamBytes = 80;
inline constexpr int32_t kDemoParamWords = 40;

struct DemoParamBlock {
  uint8_t bytes[kDemoParamBytes];  // little-endian 16-bit values
};
static_assert(sizeof(DemoParamBlock) == 80);

void ConstructDemoParamBlock(DemoParamBlock* block);  // all zero
void ResetDemoParamBlock(DemoParamBlock* block);      // all zero
bool AllocateDemoParamBlock();
void ReleaseDemoParamBlock();
DemoParamBlock* GetDemoParamBlock();
// Its reset entry does nothing: a new game keeps the loaded parameters.
extern const GameStateTableOps kDemoParamBlockOps;

// Value n (0..39), 0..65535 as stored; -1 for another n or a null block.
int32_t GetDemoParamWord(const DemoParamBlock* block, int32_t n);
void SetDemoParamWord(DemoParamBlock* block, int32_t n, int32_t value);  // 0..65535

// The 80 bytes in order, each on its own, so no mode reverses them. A
// short stream leaves the block as it was.
bool SerializeDemoParamBlock(CArchive& archive, DemoParamBlock* block);
