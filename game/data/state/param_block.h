#pragma once
// The master data's two raw parameter blocks: RanbuParamBlock (468 bytes,
// among them the weapon-type runs that pick a look) and DemoParamBlock (80
// bytes that their users read as forty 16-bit values). Other subsystems
// read both as raw values. One implementation serves both; they differ
// only in size, in the width of the values their accessors read, and in
// what a new game does to them (ResetGameState clears RanbuParamBlock and
// leaves DemoParamBlock as the load filled it).
//
// Sections: the blocks, RanbuParamBlock, DemoParamBlock.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

// ---------------------------------------------------------------- the blocks
inline constexpr int32_t kRanbuParamBytes = 468;
inline constexpr int32_t kDemoParamBytes = 80;
inline constexpr int32_t kDemoParamWords = 40;

struct RanbuParamBlock {
  uint8_t bytes[kRanbuParamBytes];
};
static_assert(sizeof(RanbuParamBlock) == 468);

struct DemoParamBlock {
  uint8_t bytes[kDemoParamBytes];  // little-endian 16-bit values
};
static_assert(sizeof(DemoParamBlock) == 80);

// Each block's serialiser moves its bytes in order, each on its own, so no
// mode reverses them; a short stream leaves the block as it was.

// ----------------------------------------------------------- RanbuParamBlock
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

bool SerializeRanbuParamBlock(CArchive& archive, RanbuParamBlock* block);

// ------------------------------------------------------------ DemoParamBlock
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

bool SerializeDemoParamBlock(CArchive& archive, DemoParamBlock* block);
