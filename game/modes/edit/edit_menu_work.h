#pragma once
// EditMenuWork: the edit menu's view of its character list: for each of
// the 815 character entries the officer it stands for, and whether an edit
// officer already uses that officer's character (the list marks those).
// One record per process, made once on the program heap and kept until
// released; the edit menu's set-up fills the entries' officers.
//
// Threads: the thread that steps the screens.

#include <cstdint>

inline constexpr int32_t kEditMenuCharaEntries = 815;

struct EditMenuWork {
  // Officer 0..2102 of each entry; -1 (any value outside) for none.
  int16_t entryOfficers[kEditMenuCharaEntries];
  // 1 when the entry's character is already used by an edit officer.
  uint8_t used[kEditMenuCharaEntries];
};

// Makes the record when absent (every entry without officer, none used)
// and returns it; null when the program heap has no room.
EditMenuWork* CreateEditMenuWork();
// The record, null before CreateEditMenuWork and after the release.
EditMenuWork* GetEditMenuWork();
void ReleaseEditMenuWork();
