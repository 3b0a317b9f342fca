/*
 * Keeps one global table of effect records and fills it from a loading archive. Allocation gives
 * the records their starting values, and ReadStratagemEffectTable then replaces them row by row
 * through MoveRow. The flag cells of a row are packed into two 16-bit halves, which the flag
 * getters join again.
 */
#include "game/data/state/stratagem_effect_record.h"

#include <cstring>
#include <new>

#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

namespace {

StratagemEffectTable* g_stratagemEffectTable = nullptr;

// One row in table order; the flags come as one 16-bit cell per bit.
void MoveRow(CArchive& archive, StratagemEffectRecord& row) {
  // The calls follow the cells of the row: 2 + 12 + 18 + 32 + 3 + 21 = 88. The flags come before
  // the three values here but after them in the record, so a row cannot be read as one block.
  archive.SerializeU16Array(row.pair, 2);
  for (auto& group : row.groups) archive.SerializeU16Array(group, 4);
  archive.SerializeU16Array(row.values18, 18);
  uint32_t flags = 0;
  for (int32_t bit = 0; bit < kStratagemEffectFlagBits; ++bit) {
    uint16_t cell = 0;
    archive.SerializeU16(&cell);
    // A cell of 5 at position 17 sets bit 17, which ends up as bit 1 of flagsHigh.
    if (cell != 0) flags |= 1u << bit;
  }
  row.flagsLow = static_cast<uint16_t>(flags);
  row.flagsHigh = static_cast<uint16_t>(flags >> 16);
  archive.SerializeU16Array(row.values3, 3);
  archive.SerializeU16Array(row.values21, 21);
}

}  // namespace

void ConstructStratagemEffectTable(StratagemEffectTable* table) {
  if (table == nullptr) return;
  std::memset(table, 0, sizeof(*table));
  for (StratagemEffectRecord& record : table->records) {
    record.pair[0] = record.pair[1] = -1;
    for (auto& group : record.groups) {
      for (int16_t& value : group) value = -1;
    }
    for (int32_t i = 0; i < 15; ++i) record.values18[i] = -1;
  }
}
// Unlike the other tables this one comes from the general free store, not
// the program heap, and the game-state release leaves it alone: it outlives
// a game-state rebuild, and only ReleaseTable frees it.
bool AllocateStratagemEffectTable() {
  if (g_stratagemEffectTable != nullptr) return true;
  // Plain new leaves the records uninitialised, so they are constructed before the global pointer
  // makes them visible.
  StratagemEffectTable* table = new (std::nothrow) StratagemEffectTable;
  if (table == nullptr) return false;
  ConstructStratagemEffectTable(table);
  g_stratagemEffectTable = table;
  return true;
}
void ReleaseStratagemEffectTable() {
  // Deleting null does nothing, so a release without a table has no effect.
  delete g_stratagemEffectTable;
  g_stratagemEffectTable = nullptr;
}
StratagemEffectTable* GetStratagemEffectTable() { return g_stratagemEffectTable; }
const GameStateTableOps kStratagemEffectTableOps = {
    "StratagemEffectRecord", AllocateStratagemEffectTable, nullptr, ReleaseStratagemEffectTable,
    nullptr, nullptr,
};

StratagemEffectRecord* GetStratagemEffectRecord(StratagemEffectTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
uint32_t GetStratagemEffectFlags(const StratagemEffectRecord* record) {
  if (record == nullptr) return 0;
  return record->flagsLow | (uint32_t{record->flagsHigh} << 16);
}
bool TestStratagemEffectFlag(const StratagemEffectRecord* record, int32_t bit) {
  // Checked before the shift, which is undefined for a negative count or for 32 and above.
  if (bit < 0 || bit >= kStratagemEffectFlagBits) return false;
  return (GetStratagemEffectFlags(record) >> bit) & 1u;
}

bool ReadStratagemEffectTable(CArchive& archive, StratagemEffectTable* table) {
  // MoveRow starts its flag cells at 0 instead of taking them from the record, so it can only
  // load; a saving archive is refused here.
  if (table == nullptr || !archive.IsLoading()) return false;
  return SerializeMasterRows(archive, table->records,
                             [](CArchive& ar, StratagemEffectRecord& row, int32_t i) {
                               row.index = static_cast<int16_t>(i);
                               MoveRow(ar, row);
                             });
}
