/*
 * Holds the single demo parameter block behind one global pointer, which the table slot allocates
 * and releases, and reads or writes its bytes as 16-bit values through one field descriptor. The
 * table operations carry an empty reset, so the block is cleared only by a direct reset call or
 * when it is constructed.
 */
#include "game/data/state/demo_param_block.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

constexpr MasterField kWords =
    MasterStored<uint16_t>(offsetof(DemoParamBlock, bytes), kDemoParamWords);

DemoParamBlock* g_demoParamBlock = nullptr;
using Slot = GameStateTableSlot<DemoParamBlock, g_demoParamBlock, ConstructDemoParamBlock,
                                ResetDemoParamBlock>;

}  // namespace

void ConstructDemoParamBlock(DemoParamBlock* block) {
  if (block != nullptr) std::memset(block, 0, sizeof(*block));
}
void ResetDemoParamBlock(DemoParamBlock* block) { ConstructDemoParamBlock(block); }
bool AllocateDemoParamBlock() { return Slot::Allocate(); }
void ReleaseDemoParamBlock() { Slot::Release(); }
DemoParamBlock* GetDemoParamBlock() { return g_demoParamBlock; }
const GameStateTableOps kDemoParamBlockOps = {
    "DemoParamBlock", AllocateDemoParamBlock, [] {}, ReleaseDemoParamBlock, nullptr, nullptr,
};

int32_t GetDemoParamWord(const DemoParamBlock* block, int32_t n) {
  return ReadMasterField(block, kWords, n);
}
void SetDemoParamWord(DemoParamBlock* block, int32_t n, int32_t value) {
  WriteMasterField(block, kWords, value, n);
}

bool SerializeDemoParamBlock(CArchive& archive, DemoParamBlock* block) {
  if (block == nullptr || archive.HasFailed()) return false;
  // Works on a copy because a stream can fail inside the array; assigning only after the second
  // failure check keeps half-read bytes out of the block.
  DemoParamBlock copy = *block;
  archive.SerializeArray(copy.bytes);
  if (archive.HasFailed()) return false;
  *block = copy;
  return true;
}
