/*
 * Provides storage, raw value access and serialising for two parameter blocks. ParamBlockTmpl
 * holds the shared implementation; each block supplies its type, its live pointer and a
 * MasterField that says how wide its values are. The public functions forward to that template or
 * return the live pointer, and the two ops tables expose allocation, reset and release. The live
 * pointers start as null, so a block must be allocated before use.
 */
#include "game/data/state/param_block.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

// One parameter block: the pointer it lives behind and the rule by which
// its values are read and written.
template <typename Block, Block*& kLive, const MasterField& kValues>
struct ParamBlockTmpl {
  static void Clear(Block* block) {
    if (block != nullptr) std::memset(block, 0, sizeof(*block));
  }
  using Slot = GameStateTableSlot<Block, kLive, Clear, Clear>;

  static int32_t Read(const Block* block, int32_t n) { return ReadMasterField(block, kValues, n); }
  // The value comes before the index in WriteMasterField, the reverse of this signature; both are
  // int32_t, so a swap would still compile.
  static void Write(Block* block, int32_t n, int32_t value) {
    WriteMasterField(block, kValues, value, n);
  }
  static bool Serialize(CArchive& archive, Block* block) {
    return SerializeThroughCopy(archive, block,
                                [&](Block& moved) { archive.SerializeArray(moved.bytes); });
  }
};

// ------------------------------------------------------------- the two rows
RanbuParamBlock* g_ranbuParamBlock = nullptr;
// Needs static storage, because the template takes it by reference as an argument.
constexpr MasterField kRanbuBytes =
    MasterStored<uint8_t>(offsetof(RanbuParamBlock, bytes), kRanbuParamBytes);
using Ranbu = ParamBlockTmpl<RanbuParamBlock, g_ranbuParamBlock, kRanbuBytes>;

DemoParamBlock* g_demoParamBlock = nullptr;
// Value n covers bytes 2n and 2n+1, low byte first: bytes 52 and 18 read as 52 + 18 x 256 = 4660,
// and value 39 ends at byte 79.
constexpr MasterField kDemoWords =
    MasterStored<uint16_t>(offsetof(DemoParamBlock, bytes), kDemoParamWords);
using Demo = ParamBlockTmpl<DemoParamBlock, g_demoParamBlock, kDemoWords>;

}  // namespace

// ----------------------------------------------------------- RanbuParamBlock
void ConstructRanbuParamBlock(RanbuParamBlock* block) { Ranbu::Clear(block); }
void ResetRanbuParamBlock(RanbuParamBlock* block) { Ranbu::Clear(block); }
bool AllocateRanbuParamBlock() { return Ranbu::Slot::Allocate(); }
void ReleaseRanbuParamBlock() { Ranbu::Slot::Release(); }
RanbuParamBlock* GetRanbuParamBlock() { return g_ranbuParamBlock; }
// ResetIfPresent takes no block and works on the live one, unlike ResetRanbuParamBlock, which
// clears the block its caller passes.
const GameStateTableOps kRanbuParamBlockOps = {
    "RanbuParamBlock", AllocateRanbuParamBlock, Ranbu::Slot::ResetIfPresent, ReleaseRanbuParamBlock,
    nullptr,           nullptr,
};
int32_t GetRanbuParamByte(const RanbuParamBlock* block, int32_t n) { return Ranbu::Read(block, n); }
void SetRanbuParamByte(RanbuParamBlock* block, int32_t n, int32_t value) {
  Ranbu::Write(block, n, value);
}
bool SerializeRanbuParamBlock(CArchive& archive, RanbuParamBlock* block) {
  return Ranbu::Serialize(archive, block);
}

// ------------------------------------------------------------ DemoParamBlock
void ConstructDemoParamBlock(DemoParamBlock* block) { Demo::Clear(block); }
void ResetDemoParamBlock(DemoParamBlock* block) { Demo::Clear(block); }
bool AllocateDemoParamBlock() { return Demo::Slot::Allocate(); }
void ReleaseDemoParamBlock() { Demo::Slot::Release(); }
DemoParamBlock* GetDemoParamBlock() { return g_demoParamBlock; }
// The empty reset entry affects this table alone: ResetDemoParamBlock still zeroes the block it is
// given.
const GameStateTableOps kDemoParamBlockOps = {
    "DemoParamBlock", AllocateDemoParamBlock, [] {}, ReleaseDemoParamBlock, nullptr, nullptr,
};
int32_t GetDemoParamWord(const DemoParamBlock* block, int32_t n) { return Demo::Read(block, n); }
void SetDemoParamWord(DemoParamBlock* block, int32_t n, int32_t value) {
  Demo::Write(block, n, value);
}
bool SerializeDemoParamBlock(CArchive& archive, DemoParamBlock* block) {
  return Demo::Serialize(archive, block);
}
