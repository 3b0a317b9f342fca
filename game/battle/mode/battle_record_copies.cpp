#include "game/battle/mode/battle_record_copies.h"

#include <algorithm>
#include <cstring>

#include "game/battle/mode/battle_data_block.h"

namespace {

constexpr int32_t kWorldLast = 127999;

int32_t ToWorld(int32_t stored) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{stored} * 100, 0, kWorldLast));
}

}  // namespace

void SetByteEntriesFromLayout(BattleDataBlock* block, const uint8_t layout[24]) {
  if (block == nullptr || layout == nullptr) return;
  for (int32_t i = 0; i < kBattleAreas; ++i) {
    block->areas[i].code = layout[i];
    block->areas[i].bytes[0] = 0;
    block->areas[i].bytes[1] = 0;
  }
}

void ConvertPlacementRow(const int32_t row[kPlacementRowValues], PlacementRecord* record) {
  if (row == nullptr || record == nullptr) return;
  std::memcpy(record->values, row, sizeof(record->values));
  const int32_t kind = row[kPlacementRowKind];
  if (kind == 0 || kind == 1) {
    record->values[kPlacementRowX] = ToWorld(row[kPlacementRowX]);
    record->values[kPlacementRowZ] = ToWorld(row[kPlacementRowZ]);
    int32_t degrees = static_cast<int32_t>(std::clamp<int64_t>(int64_t{row[kPlacementRowDirection]} * 45, 0, 360));
    if (degrees > 180) degrees -= 360;
    record->values[kPlacementRowDirection] = degrees;
  }
  record->state = 2;
  record->weight = 0.0f;
  record->index = -1;
  record->id = row[0];
}

void ConvertPlacementRows16(const int32_t rows[][kPlacementRowValues], PlacementRecord records[kPlacementRows]) {
  if (rows == nullptr || records == nullptr) return;
  for (int32_t r = 0; r < kPlacementRows; ++r) ConvertPlacementRow(rows[r], &records[r]);
}

PlacementRecord* GetPlacementTable() {
  static PlacementRecord table[kPlacementRows] = {};
  return table;
}

void ConvertRowsToPlacementTable(const int32_t rows[][kPlacementRowValues]) {
  ConvertPlacementRows16(rows, GetPlacementTable());
}
