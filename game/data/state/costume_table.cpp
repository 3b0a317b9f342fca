/*
 * Keeps one shared costume table behind a slot that allocates, resets and releases it, and answers
 * flag queries on whichever table the caller passes in. Bytes are read as signed, so the 0xFF fill
 * comes back as -1 until a row is loaded or a flag is cleared. Higher model numbers have no
 * storage and are answered by rule alone.
 */
#include "game/data/state/costume_table.h"

#include <cstring>

namespace {

CostumeTable* g_costumeTable = nullptr;
using CostumeSlot =
    GameStateTableSlot<CostumeTable, g_costumeTable, ConstructCostumeTable, ResetCostumeTable>;

bool IsModelFlag(int32_t n, int32_t k) {
  return n >= 0 && n < kCostumeModels && k >= 0 && k < kCostumeFlags;
}

}  // namespace

void ConstructCostumeTable(CostumeTable* table) { ResetCostumeTable(table); }
void ResetCostumeTable(CostumeTable* table) {
  if (table != nullptr) std::memset(table, 0xFF, sizeof(*table));
}
bool AllocateCostumeTable() { return CostumeSlot::Allocate(); }
void ReleaseCostumeTable() { CostumeSlot::Release(); }
CostumeTable* GetCostumeTable() { return g_costumeTable; }

const GameStateTableOps kCostumeTableOps = {
    "CostumeTable", AllocateCostumeTable, CostumeSlot::ResetIfPresent,
    ReleaseCostumeTable, nullptr, nullptr,
};

int32_t GetPartFlag(const CostumeTable* table, int32_t n, int32_t k) {
  if (IsModelFlag(n, k)) {
    if (table == nullptr) return -1;
    const int32_t value = static_cast<int8_t>(table->flags[n][k]);
    // Any byte other than 0 or 1 also reads as -1, so callers see three possible answers.
    return (value == 0 || value == 1) ? value : -1;
  }
  if (n >= 850 && n <= 2049) return k == 0 ? 0 : -1;
  // Reached without touching the table, so null is fine here. Model 100 gives 0 for k = 8 and -1
  // for k = 9; models 838..849 fall through to -1.
  if (n >= 100 && n <= 837 && k >= 0 && k < kCostumeFlags) return k < 9 ? 0 : -1;
  return -1;
}

void ClearPartFlag(CostumeTable* table, int32_t n, int32_t k) {
  if (table != nullptr && IsModelFlag(n, k)) table->flags[n][k] = 0;
}

int32_t GetCostumeModelByte(const CostumeTable* table, int32_t n) {
  if (table == nullptr || n < 0 || n >= kCostumeModels) return 0;
  const int32_t value = static_cast<int8_t>(table->modelBytes[n]);
  return (value >= 0 && value <= 4) ? value : -1;
}

bool SerializeCostumeTable(CArchive& archive, CostumeTable* table) {
  if (table == nullptr || archive.HasFailed()) return false;
  for (int32_t n = 0; n < kCostumeModels; ++n) {
    uint8_t row[kCostumeRowBytes];
    // The row is filled first because the same call also writes when the archive is storing. After
    // a failed read this row is unchanged, but earlier rows keep their new bytes.
    std::memcpy(row, table->flags[n], kCostumeFlags);
    row[kCostumeFlags] = table->modelBytes[n];
    archive.SerializeArray(row);
    if (archive.HasFailed()) return false;
    std::memcpy(table->flags[n], row, kCostumeFlags);
    table->modelBytes[n] = row[kCostumeFlags];
  }
  return true;
}
