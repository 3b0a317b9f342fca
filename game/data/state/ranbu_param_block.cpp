/*
 * Holds one block of 468 parameter bytes behind a single file-level pointer that starts out null.
 * The game-state table entry at the end of the setup code creates, resets and frees the block
 * through the slot type, and callers fetch the pointer and pass it to the byte accessors or the
 * serialiser. Fetching never allocates, so allocation has to come before any use of the block.
 */
#include "game/data/state/ranbu_param_block.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

// Both accessors go through this one description, so reads and writes share the same offset, width
// and count.
constexpr MasterField kBytes =
    MasterStored<uint8_t>(offsetof(RanbuParamBlock, bytes), kRanbuParamBytes);

RanbuParamBlock* g_ranbuParamBlock = nullptr;
using Slot = GameStateTableSlot<RanbuParamBlock, g_ranbuParamBlock, ConstructRanbuParamBlock,
                                ResetRanbuParamBlock>;

}  // namespace

void ConstructRanbuParamBlock(RanbuParamBlock* block) {
  if (block != nullptr) std::memset(block, 0, sizeof(*block));
}
void ResetRanbuParamBlock(RanbuParamBlock* block) { ConstructRanbuParamBlock(block); }
bool AllocateRanbuParamBlock() { return Slot::Allocate(); }
void ReleaseRanbuParamBlock() { Slot::Release(); }
RanbuParamBlock* GetRanbuParamBlock() { return g_ranbuParamBlock; }
const GameStateTableOps kRanbuParamBlockOps = {
    "RanbuParamBlock", AllocateRanbuParamBlock, Slot::ResetIfPresent, ReleaseRanbuParamBlock,
    nullptr,           nullptr,
};

int32_t GetRanbuParamByte(const RanbuParamBlock* block, int32_t n) {
  return ReadMasterField(block, kBytes, n);
}
void SetRanbuParamByte(RanbuParamBlock* block, int32_t n, int32_t value) {
  WriteMasterField(block, kBytes, value, n);
}

bool SerializeRanbuParamBlock(CArchive& archive, RanbuParamBlock* block) {
  if (block == nullptr || archive.HasFailed()) return false;
  // A read fills the copy first, so a stream that ends after, say, 200 bytes cannot leave a
  // half-new block.
  RanbuParamBlock copy = *block;
  archive.SerializeArray(copy.bytes);
  if (archive.HasFailed()) return false;
  *block = copy;
  return true;
}
