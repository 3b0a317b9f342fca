/*
 * Stores designer values in the look bytes of soldier and horse records, clamped to the range of
 * each byte. The maximum lookups double as the setters' index check, -1 meaning no such look byte.
 */
#include "game/data/state/edit_look_bytes.h"

#include <algorithm>

#include "game/data/state/edit_design_records.h"

namespace {

constexpr int32_t kSoldierLookMax[kSoldierLookBytes] = {4, 20, 20, 4, 4, 4};
constexpr int32_t kHorseLookMax = 4;
// Record positions of look byte 0, and of the byte arrays that hold them.
constexpr int32_t kSoldierFirstLook = 2;
constexpr int32_t kSoldierBytesAt = 2;  // EditSoldierRecord::bytes
constexpr int32_t kHorseFirstLook = 16;
constexpr int32_t kHorseBytesAt = 15;  // HorseLook::bytes

uint8_t Clamp(int32_t value, int32_t maximum) { return static_cast<uint8_t>(std::clamp(value, 0, maximum)); }

}  // namespace

int32_t GetSoldierLookMax(int32_t index) {
  return index >= 0 && index < kSoldierLookBytes ? kSoldierLookMax[index] : -1;
}

int32_t GetHorseLookMax(int32_t index) { return index >= 0 && index < kHorseLookBytes ? kHorseLookMax : -1; }

void SetSoldierLookByte(int32_t index, int32_t value, EditSoldierRecord* record) {
  const int32_t maximum = GetSoldierLookMax(index);
  if (record == nullptr || maximum < 0) return;
  // Index 1 has maximum 20, so 25 is stored as 20 and -3 as 0.
  record->bytes[kSoldierFirstLook - kSoldierBytesAt + index] = Clamp(value, maximum);
}

void SetHorseLookByte(int32_t index, int32_t value, EditHorseRecord* record) {
  const int32_t maximum = GetHorseLookMax(index);
  if (record == nullptr || maximum < 0) return;
  // The array starts one position before the first look byte, so index 0 goes to bytes[1] and
  // index 6 to bytes[7]; bytes[0] cannot be reached here.
  record->look.bytes[kHorseFirstLook - kHorseBytesAt + index] = Clamp(value, maximum);
}
