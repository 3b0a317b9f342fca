#pragma once
// The slot headers the save and load lists show: one record per slot of a
// file kind (up to 30), filled by the save manager's header scan before
// each opening, and the slots' names. The list sorts the records newest
// first; a record keeps its slot number, so its file stays known.
//
// Threads: the thread that steps the screen.

#include <cstdint>

inline constexpr int32_t kSaveSlotCount = 30;
inline constexpr int32_t kSaveSlotNameBytes = 128;

struct SaveSlotInfo {
  uint8_t present;       // the slot's file header was read
  const char* name;      // the slot's name, or the empty text
  uint32_t timeLow;      // save time, FILETIME halves
  uint32_t timeHigh;
  int32_t year;          // from a realm caption
  int32_t month;
  int32_t monthCounter;
  int32_t rank;          // 0..9, 10 when no rank text matched
  int32_t mode;          // 0 or 1, 4 when no mode text matched
  int32_t level;         // 0..5, 6 when no level text matched
  int32_t slotIndex;     // the slot number (0 for the quick save), -1 when absent
};

// What the list shows: one record per slot and the slots' names.
struct SaveSlotTable {
  SaveSlotInfo slots[kSaveSlotCount];
  char names[kSaveSlotCount][kSaveSlotNameBytes];
};

// One record empty: not present, the empty name, time 0, slot -1.
void ResetSaveSlotHeader(SaveSlotInfo* info);
// Every record empty; the names are left alone.
void ResetSaveSlotHeaders(SaveSlotTable* table);
// Newest save time first, empty records (time 0) last; equal times keep
// their order.
void SortSaveSlotHeaders(SaveSlotTable* table);
// The lowest slot number 0..29 that no present record uses; -1 when all
// are used.
int32_t FindFreeSaveSlot(const SaveSlotTable& table);
