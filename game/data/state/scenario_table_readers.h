#pragma once
// Scenario table readers: the two officer entry tables of a scenario file
// and four tables of the realm master file (LINKDATA file 1), moved from
// their packed rows into the game-side blocks that hold them.
//
// Sections: the 12-byte group, destinations (table 1's records, the
// officer entry areas of the edit-scenario block), scenario file readers,
// realm master file readers.
//
// Every reader is a record serialiser: on a loading archive it fills the
// destination from the table's rows, on a storing one it writes the rows
// from the destination (the scenario editor and the tests build tables that
// way). Each moves a fixed number of records and first checks that the
// archive holds all of them: a short table, a null argument or an archive
// that is not open gives false with the destination and the cursor as they
// were, so a damaged table never leaves half its records replaced. Record
// bytes that a row leaves out keep what they held.

#include <cstddef>
#include <cstdint>
#include <span>

#include "game/data/state/officer_start_values.h"
#include "game/data/state/work_record220.h"

class CArchive;
struct RealmTable2;
struct RealmTable6;
struct WorkRecord24Table;

// --------------------------------------------------------- the 12-byte group
// A WorkGroup12 in its 12 stream bytes: the four bytes as one unit (their
// order reversed in the byte-swapped modes), the word at group byte 8, then
// the word at group byte 4. False, nothing moved, as for the readers.
bool SerializeWorkGroup12(CArchive* archive, WorkGroup12* group);

// ------------------------------------------------------------- destinations
// One record of table 1 of the realm master file. The realm rules give the
// words and groups their meaning; bytes 2 and 3 are not in the table.
struct RealmTable1Record {
  int16_t wordA;
  uint8_t pad2[2];
  WorkGroup12 groupA;
  int16_t wordB;
  int16_t wordC;
  WorkGroup12 groupB;
  int16_t wordD;
  int16_t wordE;
};
static_assert(sizeof(RealmTable1Record) == 36);
static_assert(offsetof(RealmTable1Record, groupA) == 4);
static_assert(offsetof(RealmTable1Record, wordB) == 16);
static_assert(offsetof(RealmTable1Record, groupB) == 20);
static_assert(offsetof(RealmTable1Record, wordD) == 32);

inline constexpr int32_t kRealmTable1Records = 3;

struct RealmTable1 {
  RealmTable1Record records[kRealmTable1Records];
};
static_assert(sizeof(RealmTable1) == 108);

// The three records in a game-side block of their own, or null while it
// does not exist. The 112-byte block is table 18's: table 18 is read after
// table 1 and would overwrite these records there.
RealmTable1* GetRealmTable1();

// The officer entry areas that follow the head of the edit-scenario block:
// the scenario's own officers, the created officers' entries, and the
// late-start list that only the scenario file fills (it is never saved).
inline constexpr int32_t kScenarioLateEntryAreaCount = 326;

struct EditScenarioOfficerAreas {
  ScenarioOfficerEntry first[kScenarioOfficerEntryCount];
  ScenarioOfficerEntry second[kScenarioOfficerEntryCount];
  ScenarioOfficerEntry late[kScenarioLateEntryAreaCount];
};
static_assert(sizeof(EditScenarioOfficerAreas) == 2 * 17000 + 6520);

// The areas inside the edit-scenario singleton, or null while it does not
// exist.
EditScenarioOfficerAreas* GetEditScenarioOfficerAreas();

// ----------------------------------------------------- scenario file readers
// An entry's 18 stream bytes: state, level, class, influence, extra (entry
// bytes 6..10); link, the word at 2 and score (u16 at 0, 2, 4); the three
// weapon slots (11..13); style bytes 1, 3, 2 and the flags (14..17). Entry
// bytes 18 and 19 are not in the file.
inline constexpr uint32_t kScenarioOfficerEntryStreamBytes = 18;

// Table 4 of a scenario file: 850 entries (15,300 bytes) into the first
// area. False when `entries` holds fewer than 850.
bool ReadScenarioOfficerEntries(CArchive* archive, std::span<ScenarioOfficerEntry> entries);
// Table 5: 326 entries (5,868 bytes) into the late-start area. False when
// `entries` holds fewer than 326.
bool ReadScenarioLateOfficerEntries(CArchive* archive, std::span<ScenarioOfficerEntry> entries);

// ------------------------------------------------ realm master file readers
// Table 1: three records of 34 stream bytes (u16 at 0; group at 4; u16 at
// 16 and 18; group at 20; u16 at 32 and 34).
bool ReadRealmRecords3(CArchive* archive, RealmTable1* table);
// Table 2: 24 RealmTable2Record of 35 stream bytes (group at 0; bytes 12..26;
// u16 at 28, 30, 32, 34); byte 27 is not in the table.
bool ReadRealmRecords24(CArchive* archive, RealmTable2* table);
// Table 6: the 64 records of 80 bytes, 74 stream bytes each (bytes 0..3;
// u32 at 4; bytes 8, 9; u32 at 12, 16; byte 20; u32 at 24, then 40; group
// at 28; u32 at 44..56; u16 at 60, 62, 64; bytes 66..78). Bytes 10, 11,
// 21..23 and 79 are not in the table.
bool ReadRealmRecords64(CArchive* archive, RealmTable6* table);
// Table 17: the 32 WorkRecord24 of the 768-byte block, 24 stream bytes
// each (bytes 0, 1; eleven u16 from 2 to 22).
bool ReadRealmRecords32(CArchive* archive, WorkRecord24Table* table);
