#pragma once
// The shared edit selection record: one 48-byte record on the program heap
// whose first word is the selected edit officer (the edit officer that the
// officer designer, the model view and the realm's selection windows work
// on; its character is master row 850 + n), -1 when none. The edit frame's
// set-up makes it; the words after the first belong to the screens that
// share it.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kEditSelectionRecordBytes = 48;

struct EditSelectionRecord {
  int32_t selectedOfficer;
  uint8_t words[kEditSelectionRecordBytes - 4];
};
static_assert(sizeof(EditSelectionRecord) == kEditSelectionRecordBytes);
static_assert(offsetof(EditSelectionRecord, words) == 4);

// Makes the record when it does not exist, with its first word -1 and the
// rest zero; a record that exists is kept as it is. False, nothing made,
// when the program heap has no room.
bool AllocSharedWork48();
// Frees the record and clears the pointer; nothing without one.
void FreeSharedWork48();
// The record; null before AllocSharedWork48 and after FreeSharedWork48.
EditSelectionRecord* GetSharedWork48();

// The first word; -1 without the record.
int32_t GetSelectedEditOfficer();
// Stores n as the first word; nothing without the record.
void SetSelectedEditOfficer(int32_t n);
