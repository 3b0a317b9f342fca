/*
 * Moves loaded set-up values into battle records, range-checking or rescaling some of them on the
 * way. The placement functions build on each other: the table fill passes the shared table to the
 * 16-row loop, which converts one row at a time. Null arguments end a call before anything is
 * written.
 */
#include "game/battle/mode/battle_record_copies.h"

#include <algorithm>
#include <cstring>

#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/slot_setting_hook.h"

namespace {

constexpr int32_t kWorldLast = 127999;

int32_t ToWorld(int32_t stored) {
  // The product is taken in 64 bits so a large stored value cannot overflow before the clamp; 1280
  // gives 128000 and is stored as 127999.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{stored} * 100, 0, kWorldLast));
}

}  // namespace

bool CopyCheckedSlotSetting(const int32_t* source, int32_t* destination) {
  if (source == nullptr || destination == nullptr) return false;
  const auto within = [](int32_t v, int32_t last) { return v == -1 || (v >= 0 && v <= last); };
  if (within(source[0], 99)) destination[0] = source[0];
  if (within(source[1], 2)) destination[1] = source[1];
  if (within(source[2], 2102)) destination[2] = source[2];
  for (int32_t k = 3; k < kSlotSettingValues; ++k) destination[k] = source[k];
  // Read from the destination, so when source purpose 120 is refused, the purpose already held
  // there decides whether value 5 follows the newly copied value 4.
  const int32_t purpose = destination[0];
  if (purpose >= 0 && purpose <= 99) {
    const BattlePurposeRecord* record = GetBattlePurposeRecord(GetBattlePurposeTable(), purpose);
    if (record != nullptr && record->words[1] == 2) destination[5] = destination[4];
  }
  return true;
}

void CopySetupSidePairs(BattleDataBlock* block) {
  const BattleSetup* setup = GetBattleSetup();
  if (block == nullptr || setup == nullptr) return;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const BattleSideHeader& header = setup->sides[s].header;
    // Flat index 3 reads pair 1, second value.
    for (int32_t i = 0; i < 6; ++i) block->sides[s].setupValues[i] = header.idPairs[i / 2][i % 2];
  }
}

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
    // Out-of-range directions clamp rather than wrap: -1 gives 0, and 9 gives 405, then 360, then
    // 0 below. Step 5 gives 225, stored as -135, while 4 stays 180.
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
  // Every caller shares this storage; until the first fill all fields read 0, including state and
  // index.
  static PlacementRecord table[kPlacementRows] = {};
  return table;
}

void ConvertRowsToPlacementTable(const int32_t rows[][kPlacementRowValues]) {
  ConvertPlacementRows16(rows, GetPlacementTable());
}
