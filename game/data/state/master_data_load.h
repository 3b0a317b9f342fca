#pragma once
// The loads of fixed archive files into the game state: the master data
// (file 0) with the officer maps, the stratagem effects (file 3), the
// parameter files 47 and 49 kept whole, the gallery tables and the edit
// body tables.
//
// Sections: the master data, the officer maps, the stratagem effects, the
// parameter files, the gallery and edit body tables.
//
// Every load reads its file whole, reads the tables straight out of that
// one buffer and frees it again. A file that cannot be read leaves its
// tables as they were. A table whose rows do not lie inside their sub-file
// is skipped, and a table with fewer rows than its record count is read
// only as far as its rows go, so a damaged file never makes a load read
// past the bytes it has.

#include <cstdint>

struct GameStateRoot;
struct CharacterTable;
struct StratagemEffectTable;
struct GalleryEventTable;
class CAllEditBodyShapeData;

inline constexpr int32_t kMasterDataFileId = 0;
inline constexpr int32_t kStratagemEffectFileId = 3;
inline constexpr int32_t kParameterFileAId = 47;
inline constexpr int32_t kParameterFileBId = 49;
inline constexpr int32_t kEditBodyFileId = 51;
inline constexpr int32_t kGalleryFileGroupsAB = 30409;
inline constexpr int32_t kGalleryFileGroupC = 30408;
inline constexpr int32_t kGalleryFileGroupD = 30410;
inline constexpr int32_t kGalleryFileClosing = 30411;
inline constexpr uint32_t kMasterSubFileCount = 25;

// --------------------------------------------------------- the master data
// Resets the pad maps, the entry name, progress copy 0 and the edit officer
// table; then, when file 0 can be read, fills the 25 master tables from
// its sub-files, rebuilds the created officers from their characters, sets
// the default weapon flags of both progress copies, loads the stratagem
// effects, builds the officer maps and makes the loaded state the saved
// state. Nothing for a null root.
void LoadMasterData(GameStateRoot* root);

// Which master tables the last LoadMasterData could read in full; bit k is
// sub-file k. 0 before any load or when file 0 was missing.
uint32_t GetLoadedMasterSubFiles();

// ------------------------------------------------------------ the officer maps
// For every officer: the created officers 850..2049 map to their own
// character, and to person i + 170 when that character names them; every
// other officer maps to the first character that names it and that
// character's person (0xFFFF when outside 0..2269). No match: both 0xFFFF.
// Nothing for a null root or table.
void BuildOfficerMaps(GameStateRoot* root, const CharacterTable* characters);

// ------------------------------------------------------ the stratagem effects
// Reads the 112 records from file 3; false, table unchanged, when the file
// cannot be read or is no sound XL table, or for a null table. A table with
// fewer rows reads the records it has (false).
bool LoadStratagemEffects(StratagemEffectTable* table);

// --------------------------------------------------------- the parameter files
// Reads files 47 and 49 whole and keeps them, with the parameter record
// beside them; true once both are held. When either is missing neither is
// kept and a later call tries again. Once loaded, later calls do nothing.
bool LoadFixedTables47And49();
// Frees both files; a later load reads them again.
void ReleaseFixedTables47And49();
bool AreFixedTables47And49Loaded();
// File 47 is the realm parameter table (RealmParameterTable): the realm
// rules read its row n as GetParameterAInt(n) (trunc(entry / 1000) formed
// in single precision) or GetParameterA(n).
// Entries are signed 32-bit thousandths. Entry i of file 47 or 49 as a
// float (value / 1000) or truncated toward zero; 0 without the file or
// for an i outside it.
float GetParameterA(int32_t i);
int32_t GetParameterAInt(int32_t i);
// Entry i of file 47 as stored, in thousandths; 0 without the file or for
// an i outside it. Rules that divide with their own rounding read this.
int32_t GetParameterAThousandths(int32_t i);
float GetParameterB(int32_t i);
int32_t GetParameterBInt(int32_t i);
// Entry i of file 49 as stored, in thousandths; 0 without the file or for
// an i outside it (GetParameterBCount tells the two apart).
int32_t GetParameterBThousandths(int32_t i);
// Entries the file holds; 0 without it.
uint32_t GetParameterACount();
uint32_t GetParameterBCount();
// Float i of the parameter record's list (0..20); 0.0 without the files
// or for another i.
inline constexpr int32_t kParameterFloatCount = 21;
float GetParameterFloat(int32_t i);

// --------------------------------------------- the gallery and edit body tables
// The 27 records from files 30,409 (groups A and B), 30,408 (C) and
// 30,410 (D), then the closing list from file 30,411. Nothing is read
// unless the first two files can be read; false then, and false when any
// reader ran out. Every buffer is freed.
bool LoadGalleryTables(GalleryEventTable* table);
// File 51: the 12 shape tables of part 0, the 4 size tables of part 1, the
// parts-size container of part 2 and the plain table of part 3. False when
// the file cannot be read or any table was refused; every table that could
// be copied is.
bool LoadEditBodyTables(CAllEditBodyShapeData* holder);
