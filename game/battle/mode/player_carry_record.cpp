/*
 * Both entry points share one reset of a half: construction applies it to the two halves after
 * zeroing the record, and carrying applies it after the copy to a half whose state is neither 1
 * nor 2.
 */
#include "game/battle/mode/player_carry_record.h"

#include <cstring>

#include "game/battle/mode/battle_data_block.h"

namespace {

void ResetCarryHalf(PlayerCarryHalf* half) {
  *half = PlayerCarryHalf{};
  half->state = 0;
  half->id = -1;
  half->value = 3;
  half->ids[0] = half->ids[1] = -1;
  half->army = static_cast<int16_t>(kBattleNoArmy);
}

}  // namespace

void ConstructPlayerCarryRecord(PlayerCarryRecord* record) {
  if (record == nullptr) return;
  *record = PlayerCarryRecord{};
  for (PlayerCarryHalf& half : record->halves) ResetCarryHalf(&half);
  record->army = kBattleNoArmy;
  record->id = -1;
  record->unit = kBattleNoUnit;
  record->ids[0] = record->ids[1] = -1;
}

bool CarryPlayerRecord(PlayerCarryRecord* record, const PlayerCarryRecord* source) {
  if (record == nullptr || source == nullptr) return false;
  // memmove: a record carried onto itself only has its halves sorted.
  std::memmove(static_cast<void*>(record), static_cast<const void*>(source), sizeof(PlayerCarryRecord));
  for (PlayerCarryHalf& half : record->halves) {
    // The test reads the copied state, so a half in state 2 arrives as 1, while one in state 3
    // loses its copied ids and data.
    if (half.state == 1 || half.state == 2) {
      half.state = 1;
    } else {
      ResetCarryHalf(&half);
    }
  }
  return true;
}
