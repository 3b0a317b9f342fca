#pragma once
// The realm master file (LINKDATA file 1): a container of twenty XL tables,
// 0..19, each moved by its reader into a realm work table or block.
//
// Sections: reading the file.
//
// A table is read straight out of the file's buffer through a read-only
// archive over its rows (mode 1). Each table stands alone: one that cannot
// be read leaves its destination as it was and the others are still read,
// so a damaged file never takes good tables down with it.

#include <cstdint>

class LinkDataContainer;

inline constexpr int32_t kRealmMasterFileId = 1;
inline constexpr uint32_t kRealmMasterTableCount = 20;

// ------------------------------------------------------- reading the file
// Reads the tables of `container` (the whole file in memory) in the order
// 0, 1, 3, 4, 2, 5, 6, ..., 19 into their destinations, the game-side
// singletons. A table is skipped when its destination does not exist, its
// sub-file is missing or is no sound XL table, or its rows hold fewer bytes
// than its records need. Returns bit t set for every table t read in full.
uint32_t ReadRealmMasterTables(const LinkDataContainer& container);

// Reads file 1 whole (a kind-0 container), reads its tables as above and
// frees the file again; 0 when the file cannot be read. The weapon kinds of
// additional content (52..80) come from the items' own tables afterwards:
// the caller, which knows which items are present, stores them with
// StoreAddOnWeaponKindValue.
uint32_t LoadRealmMasterTables();
