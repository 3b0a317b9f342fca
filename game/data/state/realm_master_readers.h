#pragma once
// Realm master readers: the readers of sixteen of the twenty tables of the
// realm master file (LINKDATA file 1), each moving a fixed number of
// records from the table's packed rows into its realm work table or block
// (tables 1, 2, 6 and 17 are read by scenario_table_readers.h).
//
// Sections: the blocks without a record type elsewhere, the readers by
// table, WorkRecord220.
//
// Every reader is a record serialiser (a storing archive writes the rows
// from the destination) and moves all of its records or none: a short
// table, a null argument or an archive that is not open gives false with
// the destination and the cursor as they were. Record bytes that a row
// leaves out keep what the destination's initialiser put there.

#include <cstddef>
#include <cstdint>

#include "game/data/state/work_record220.h"

class CArchive;
struct EventRunTable;
struct RealmTable0;
struct RealmTable7;
struct RealmTable8;
struct RealmTable9;
struct RealmTable10;
struct RealmTable13;
struct RealmTable14;
struct WeaponKindTable;
struct WorkRecord28Table;
struct WorkRecord8Table;
struct WorkRecord96Table;
struct WorkValueTable;

// ------------------------------------------------------------------ blocks
// The 208-byte block: ten records of a 12-byte group and two 32-bit values
// (table 5), then two words the table does not reach.
struct RealmTable5Record {
  WorkGroup12 group;
  int32_t value12;
  int32_t value16;
};
static_assert(sizeof(RealmTable5Record) == 20);
static_assert(offsetof(RealmTable5Record, value12) == 12);

inline constexpr int32_t kRealmTable5Records = 10;

struct RealmTable5 {
  RealmTable5Record records[kRealmTable5Records];
  uint32_t tail[2];
};
static_assert(sizeof(RealmTable5) == 208);

// The 120-byte block: ten 12-byte groups (table 19).
inline constexpr int32_t kRealmTable19Groups = 10;

struct RealmTable19 {
  WorkGroup12 groups[kRealmTable19Groups];
};
static_assert(sizeof(RealmTable19) == 120);

// The singletons, or null while they do not exist.
RealmTable5* GetRealmTable5();
RealmTable19* GetRealmTable19();

// ------------------------------------------------------- readers by table
// Stream bytes per record in brackets; offsets are record offsets.

// Table 0: the 100 strategy event records [75]: byte 0; u16 at 2..24;
// bytes 26..30; u16 at 32..70; bytes 72, 73, 76, 77, 78.
bool ReadRealmTable0(CArchive* archive, RealmTable0* table);
// Table 3: the 100 WorkRecord220 [205] in ReadWorkRecord220's form, all
// or none.
bool ReadRealmTable3(CArchive* archive, WorkRecord220Table* table);
// Table 4: the 256 event-run entries [16]: u16 at 0; bytes 4..6, 8..11;
// u16 at 12, 14; bytes 16..18.
bool ReadRealmTable4(CArchive* archive, EventRunTable* table);
// Table 5: the ten records of the 208-byte block [20]: group at 0; u32 at
// 12, 16. The two tail words are not in the table.
bool ReadRealmTable5(CArchive* archive, RealmTable5* block);
// Table 7: the 16 records of the 16 x 12 table, each a group [12].
bool ReadRealmTable7(CArchive* archive, RealmTable7* table);
// Table 8: the 1,024 records of 20 bytes [20]: bytes 0..3; u16 at 4..18.
bool ReadRealmTable8(CArchive* archive, RealmTable8* table);
// Table 9: the 512 records of 4 bytes [3]: byte 0; u16 at 2.
bool ReadRealmTable9(CArchive* archive, RealmTable9* table);
// Table 10: the 400 records of 12 bytes [10]: u16 at 0; bytes 4..11.
bool ReadRealmTable10(CArchive* archive, RealmTable10* table);
// Table 11: the 256 WorkRecord96 [80]: per 12-byte entry, bytes 0..2; u16
// at 4, 6, 8; byte 10.
bool ReadRealmTable11(CArchive* archive, WorkRecord96Table* table);
// Table 12: the 100 WorkRecord8 [8], bytes 0..7.
bool ReadRealmTable12(CArchive* archive, WorkRecord8Table* table);
// Table 13: the 40 records of 12 bytes [9], bytes 0..8.
bool ReadRealmTable13(CArchive* archive, RealmTable13* table);
// Table 14: the 576 records of 4 bytes [3]: u16 at 0; byte 2.
bool ReadRealmTable14(CArchive* archive, RealmTable14* table);
// Table 15: the 256 WorkRecord28 [24]: u16 at 0; u32 at 4, 8; u16 at
// 12..24.
bool ReadRealmTable15(CArchive* archive, WorkRecord28Table* table);
// Table 16: the 81 weapon-kind entries [1]: byte 0.
bool ReadRealmTable16(CArchive* archive, WeaponKindTable* table);
// Table 18: the four records of the 112-byte block [25]: u32 at 0, 4, 8;
// byte 12; u32 at 16, 20, 24.
bool ReadRealmTable18(CArchive* archive, WorkValueTable* table);
// Table 19: the ten groups of the 120-byte block [12].
bool ReadRealmTable19(CArchive* archive, RealmTable19* block);

// ------------------------------------------------------------ WorkRecord220
// One record in its 205 stream bytes: bytes 0, 1; u16 at 4; group at 8;
// bytes 20..25; u32 at 28, 32; u16 at 36, 38; the two side entries (u16,
// two bytes); the three sub-entries (u32 at 0, 4; bytes 8..10; u32 at 12,
// 16); bytes 108..114; u32 at 116; group at 120; u32 at 132..164; bytes
// 168..185; byte 188; u16 at 192, 194; u32 at 196..216. Bytes 2, 3, 6, 7,
// 26, 27, byte 11 of each sub-entry (59, 79, 99), 115, 186, 187 and
// 189..191 are not in the stream.
inline constexpr uint32_t kWorkRecord220StreamBytes = 205;
bool ReadWorkRecord220(CArchive* archive, WorkRecord220* record);
