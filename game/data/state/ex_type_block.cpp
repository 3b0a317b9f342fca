/*
 * Owns the single block of entry classes, reads and writes its three arrays through a field table,
 * and moves it to or from an archive. Allocation, reset and release go through one slot, which the
 * exported operations table also uses.
 */
#include "game/data/state/ex_type_block.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using B = ExTypeBlock;

// The rows stand in the order of EX_TYPE_FIELD_ID, so a new id needs its row at the same position.
constexpr MasterField kFields[EX_TYPE_FIELD_COUNT] = {
    /* A */ MasterStored<int8_t>(offsetof(B, a), kExTypeEntryCount),
    /* B */ MasterStored<int8_t>(offsetof(B, b), kExTypeEntryCount),
    /* C */ MasterStored<int8_t>(offsetof(B, c), kExTypeEntryCount),
};
constexpr MasterFieldTable<ExTypeBlock, EX_TYPE_FIELD_ID, EX_TYPE_FIELD_COUNT> kTable{kFields};

ExTypeBlock* g_exTypeBlock = nullptr;
using Slot =
    GameStateTableSlot<ExTypeBlock, g_exTypeBlock, ConstructExTypeBlock, ResetExTypeBlock>;

}  // namespace

void ConstructExTypeBlock(ExTypeBlock* block) {
  if (block != nullptr) std::memset(block, 0, sizeof(*block));
}
void ResetExTypeBlock(ExTypeBlock* block) { ConstructExTypeBlock(block); }
bool AllocateExTypeBlock() { return Slot::Allocate(); }
void ReleaseExTypeBlock() { Slot::Release(); }
ExTypeBlock* GetExTypeBlock() { return g_exTypeBlock; }
const GameStateTableOps kExTypeBlockOps = {
    "ExTypeBlock", AllocateExTypeBlock, Slot::ResetIfPresent, ReleaseExTypeBlock, nullptr, nullptr,
};

int32_t GetExTypeField(const ExTypeBlock* block, EX_TYPE_FIELD_ID id, int32_t n) {
  return kTable.Get(block, id, n);
}
void SetExTypeField(ExTypeBlock* block, EX_TYPE_FIELD_ID id, int32_t n, int32_t value) {
  // The table takes the value before the element, the reverse of this function's own order.
  kTable.Set(block, id, value, n);
}
int32_t GetExTypeKind(const ExTypeBlock* block, int32_t n) {
  if (block == nullptr || n < 0 || n >= kExTypeEntryCount) return 0;
  // A decides first: A = -1 gives 0 whatever C holds. A = 10 gives 2 with C = 3 and 1 with C = 6.
  // A zeroed entry gives 2, since 0 lies in both ranges.
  if (block->a[n] < 0 || block->a[n] > 124) return 0;
  return (block->c[n] >= 0 && block->c[n] <= 5) ? 2 : 1;
}

bool SerializeExTypeBlock(CArchive& archive, ExTypeBlock* block) {
  if (block == nullptr || archive.HasFailed()) return false;
  for (int32_t n = 0; n < kExTypeEntryCount; ++n) {
    // The row gathers one element of each array, and is copied back only after the archive has
    // taken it whole.
    int8_t row[kExTypeRowBytes] = {block->a[n], block->b[n], block->c[n]};
    archive.SerializeArray(row);
    if (archive.HasFailed()) return false;
    block->a[n] = row[0];
    block->b[n] = row[1];
    block->c[n] = row[2];
  }
  return true;
}
