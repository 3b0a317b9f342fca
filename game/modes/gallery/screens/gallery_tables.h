#pragma once
// GalleryTables: the gallery's eight voice tables, one container file of
// the archive whose eight sub-files are XL tables. Tables 0..5 list the six
// battle-voice groups, table 6 the politic voices, table 7 which officers
// have three of the politic lines. One exists per gallery screen.
//
// Sections: the object, its life, cell reads.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/xls_binary.h"

inline constexpr int32_t kGalleryTablesFile = 30405;
inline constexpr int32_t kGalleryTableCount = 8;
inline constexpr int32_t kGalleryPoliticTable = 6;
inline constexpr int32_t kGalleryOfficerLinesTable = 7;

// ------------------------------------------------------------- the object ---

struct GalleryTables {
  // Every table without an image: all eight read as absent.
  CXLSBinary tables[kGalleryTableCount];
  // The file the tables read from (kind 0: count word, offset and size).
  LinkDataContainer container;
};

// Detaches the tables and releases the file.
void ClearGalleryTables(GalleryTables* tables);
// Attaches `size` bytes at `buffer` (not taken over) as the tables' file.
// A buffer that is not a container of exactly eight sub-files, or whose
// sub-files do not all lie inside it, leaves every table empty (false). A
// sub-file that is not a sound XL table stays empty by itself; the others
// are attached (true).
bool AttachGalleryTables(GalleryTables* tables, void* buffer, uint32_t size);
// Reads archive file 30405 into a buffer the tables own and attaches it as
// above; a missing or refused file is released at once and leaves every
// table empty (false).
bool LoadGalleryVoiceTable(GalleryTables* tables);

// ---------------------------------------------------------------- its life ---

// Makes the process-wide tables when there are none (all empty) and
// returns them; null when the allocation was refused.
GalleryTables* CreateGalleryTables();
// Releases the file and frees the object.
void ReleaseGalleryTables();
// The tables, null outside a gallery screen.
GalleryTables* GetGalleryTables();

// -------------------------------------------------------------- cell reads ---

// Table `table` (0..7) when it has an image attached; else null.
const CXLSBinary* GetGalleryTable(const GalleryTables* tables, int32_t table);
// The signed byte at (row, column) of table `table`: true with *value set
// when the table is attached, the column is a byte column (kind 3) and
// the row exists; false otherwise (the caller decides what an absent cell
// means).
bool ReadGalleryTableByte(const GalleryTables* tables, int32_t table, int32_t row, int32_t column, int8_t* value);
