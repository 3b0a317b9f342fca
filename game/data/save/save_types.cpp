/*
 * Looks up directory, payload size and required stamp by save type, from one table whose row
 * number is the type.
 */
#include "game/data/save/save_types.h"

namespace {

// Type 6 carries the blocks of type 0 plus the 32-bit free-play word: 217676 + 4 = 217680.
constexpr SaveTypeInfo kSaveTypes[kSaveTypeCount] = {
    {"Saves\\SYSTEM", 217676, kSaveStampCurrent},
    {"Saves\\DOMINY", 1075640, kSaveStampCurrent},
    {"Saves\\QUICK", 1075640, kSaveStampCurrent},
    {"Saves\\EDITBUSHOU", 196, kSaveStampCurrent},
    {"Saves\\EDITTEAM", 68, kSaveStampCurrent},
    {"Saves\\EDITSCENARIO", 286252, kSaveStampCurrent},
    {"Saves\\SYSTEM_FREEPLAY", 217680, kSaveStampExtended},
    {"Saves\\SYSTEM_EDITTRIAL", 178708, kSaveStampExtended},
    {"Saves\\EDITBUSHOU", 196, kSaveStampExtended},
    {"Saves\\EDITBUSHOU", 196, kSaveStampExtended},
    {"", kLegacySystemSaveSize, 0},
    {"", kLegacyEditSaveSize, 0},
};

constexpr uint32_t kOutOfRangeSaveSize = 196;

}  // namespace

const SaveTypeInfo* GetSaveTypeInfo(int32_t type) {
  if (type < 0 || type >= kSaveTypeCount) return nullptr;
  return &kSaveTypes[type];
}

// A type without a row still gets a non-zero size, so the size cannot tell whether a type exists;
// a null from GetSaveTypeInfo can.
uint32_t GetSaveSize(int32_t type) {
  const SaveTypeInfo* info = GetSaveTypeInfo(type);
  return info ? info->payloadSize : kOutOfRangeSaveSize;
}

// Counts the legacy rows too, so the result covers the payload size of each type in the table.
uint32_t GetLargestSaveSize() {
  uint32_t largest = 0;
  for (const SaveTypeInfo& info : kSaveTypes) {
    if (info.payloadSize > largest) largest = info.payloadSize;
  }
  return largest;
}
