#pragma once
// RealmWorkTables: the small realm work tables whose records have no
// rules of their own, each a game-side singleton that starts zeroed. The
// realm rules give them their meaning; what is known of each is the table
// of the realm master file that fills it, so RealmTableN is what table N
// holds: 7 (16 x 12), 14 (576 x 4), 13 (40 x 12), 10 (400 x 12), 9 (512 x 4)
// and 8 (1,024 x 20).
//
// Sections: records, tables, record getters, field readers.
//
// Readers of elements that callers are expected to keep in range still
// check them and answer -1 outside.

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------------ records
struct RealmTable7Record {
  uint8_t bytes[12];
};
struct RealmTable14Record {
  uint8_t bytes[4];
};
struct RealmTable13Record {
  int8_t bytes[12];
};
struct RealmTable10Record {
  int16_t word;
  int8_t bytes[10];
};
struct RealmTable9Record {
  int8_t byte;
  uint8_t pad1;
  int16_t word;
};
struct RealmTable8Record {
  uint8_t bytes[20];
};
static_assert(sizeof(RealmTable7Record) == 12);
static_assert(sizeof(RealmTable14Record) == 4);
static_assert(sizeof(RealmTable13Record) == 12);
static_assert(sizeof(RealmTable10Record) == 12);
static_assert(offsetof(RealmTable10Record, bytes) == 2);
static_assert(sizeof(RealmTable9Record) == 4);
static_assert(offsetof(RealmTable9Record, word) == 2);
static_assert(sizeof(RealmTable8Record) == 20);

// ------------------------------------------------------------------- tables
struct RealmTable7 {
  RealmTable7Record records[16];
};
struct RealmTable14 {
  RealmTable14Record records[576];
};
struct RealmTable13 {
  RealmTable13Record records[40];
};
struct RealmTable10 {
  RealmTable10Record records[400];
};
struct RealmTable9 {
  RealmTable9Record records[512];
};
struct RealmTable8 {
  RealmTable8Record records[1024];
};
static_assert(sizeof(RealmTable7) == 192);
static_assert(sizeof(RealmTable14) == 2304);
static_assert(sizeof(RealmTable13) == 480);
static_assert(sizeof(RealmTable10) == 4800);
static_assert(sizeof(RealmTable9) == 2048);
static_assert(sizeof(RealmTable8) == 20480);

// The singletons, or null while they do not exist.
RealmTable7* GetRealmTable7();
RealmTable14* GetRealmTable14();
RealmTable13* GetRealmTable13();
RealmTable10* GetRealmTable10();
RealmTable9* GetRealmTable9();
RealmTable8* GetRealmTable8();

// ----------------------------------------------------------- record getters
// Null for a null table or an index outside the table.
RealmTable7Record* GetRealmTable7Record(RealmTable7* table, int32_t n);
RealmTable14Record* GetRealmTable14Record(RealmTable14* table, int32_t n);
RealmTable13Record* GetRealmTable13Record(RealmTable13* table, int32_t n);
RealmTable10Record* GetRealmTable10Record(RealmTable10* table, int32_t n);
RealmTable9Record* GetRealmTable9Record(RealmTable9* table, int32_t n);
RealmTable8Record* GetRealmTable8Record(RealmTable8* table, int32_t n);
// Clears the record (the 16 x 12 table's initialiser); nothing for null.
void InitRealmTable7Record(RealmTable7Record* record);

// ------------------------------------------------------------ field readers
// Signed, as stored; -1 for a null record or an element outside.
int32_t GetRealmTable13Byte(const RealmTable13Record* record, int32_t element);      // 0..11
int32_t GetRealmTable10Word(const RealmTable10Record* record);
int32_t GetRealmTable10Byte(const RealmTable10Record* record, int32_t element);  // 0..9
int32_t GetRealmTable9Byte(const RealmTable9Record* record);
int32_t GetRealmTable9Word(const RealmTable9Record* record);
