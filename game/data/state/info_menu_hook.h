#pragma once
// The two player slot entries of the in-battle info menu window: the entry
// whose weapons the menu lists and the entry whose stratagems it lists.
// The info menu sits above this library; its query for them is the
// StateServices member `infoMenu` (state_services.h). Without the query (or
// while the window does not exist) there is no entry: both read -1, which
// names no player slot.

#include <cstdint>

struct InfoMenuEntries {
  int32_t weaponEntry;
  int32_t stratagemEntry;
};

// Fills `out` and returns true, or returns false when there is no window.
using InfoMenuEntryQuery = bool (*)(InfoMenuEntries* out);

// The window's entries; -1 each without an answer.
int32_t GetInfoMenuWeaponEntry();
int32_t GetInfoMenuStratagemEntry();
