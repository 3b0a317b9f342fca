#pragma once
// The realm master file (LINKDATA file 1): a container of twenty XL tables,
// 0..19, each moved by its reader into a realm work table or block.
//
// Sections: reading the file, the realm's start-up load.
//
// A table is read straight out of the file's buffer through a read-only
// archive over its rows (mode 1). ReadRealmMasterTables lets each table
// stand alone: one that cannot be read leaves its destination as it was
// and the others are still read. The start-up load is stricter: it checks
// the whole file first and reads nothing from a file that fails the check,
// so a realm never starts on tables from two different files.

#include <cstdint>

class LinkDataContainer;
struct WeaponKindTable;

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
// additional content (52..80) come from the items' own tables afterwards
// (LoadAddOnWeaponKinds, which the realm's start-up load runs).
uint32_t LoadRealmMasterTables();

// ------------------------------------------------ the realm's start-up load

// Additional-content file 73,150 + k gives weapon kind 52 + k (k 0..28).
inline constexpr int32_t kAddOnWeaponKindFileBase = 73150;
inline constexpr int32_t kAddOnWeaponKindFiles = 29;

enum REALM_MASTER_LOAD_ID : int32_t {
  REALM_MASTER_LOADED = 0,
  REALM_MASTER_MISSING,  // file 1 could not be read
  REALM_MASTER_DAMAGED,  // a table failed the check: nothing was read
};

struct RealmMasterLoadResult {
  REALM_MASTER_LOAD_ID status = REALM_MASTER_MISSING;
  int32_t damagedTable = -1;  // the first table that failed the check
  uint32_t tables = 0;        // as ReadRealmMasterTables
  uint32_t addOnKinds = 0;    // bit k: kind 52 + k came from its file
};

// The first of tables 0..19 of `container` that is missing, is no sound XL
// table or holds fewer bytes than its records need, read into a scratch
// copy of its destination's type; -1 when every table is whole.
int32_t FindDamagedRealmMasterTable(const LinkDataContainer& container);

// Weapon kinds 52..80 from their additional-content files: the byte cell of
// row 0, column 0 of file 73,150 + k as an XL table (0 when that column is
// no byte column) into kind 52 + k. A file that is absent, no sound XL
// table or without a row leaves its kind as it was. Returns bit k for every
// kind stored; 0 for a null table.
uint32_t LoadAddOnWeaponKinds(WeaponKindTable* table);

// The realm's start-up load of file 1: the file read whole, checked
// (FindDamagedRealmMasterTable) and only when whole read into the realm
// tables (ReadRealmMasterTables); then, unless `skipAddOnKinds` (the
// running screen's flag 0x40), the weapon kinds of additional content
// (LoadAddOnWeaponKinds). A missing or damaged file reads nothing at all,
// the additional-content kinds included.
RealmMasterLoadResult LoadRealmMasterData(bool skipAddOnKinds);
