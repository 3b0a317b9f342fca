#pragma once
// RealmTable2Record: the records of the realm's 24 x 36 work table, which
// table 2 of the realm master file fills: one land side record
// (LandSideRecord) per land, static while the realm runs. A new table has
// the first 12 bytes of every record cleared (the game-side block starts
// zeroed as a whole).
//
// The fields the realm rules name: `head` holds the land's base income, a
// Purse of three amounts (amount 0 first) that the monthly incomes start
// from; `byte12` is the land's facility count (at most two slots used);
// `five` are its neighbour lands (a byte above 23 is none).

#include <cstddef>
#include <cstdint>

struct RealmTable2Record {
  uint8_t head[12];
  uint8_t byte12;
  int8_t five[5];
  int8_t four[4];
  int8_t three[3];
  int8_t two[2];
  uint8_t pad27;
  int16_t words[4];
};
static_assert(sizeof(RealmTable2Record) == 36);
static_assert(offsetof(RealmTable2Record, byte12) == 12);
static_assert(offsetof(RealmTable2Record, five) == 13);
static_assert(offsetof(RealmTable2Record, four) == 18);
static_assert(offsetof(RealmTable2Record, three) == 22);
static_assert(offsetof(RealmTable2Record, two) == 25);
static_assert(offsetof(RealmTable2Record, words) == 28);

using LandSideRecord = RealmTable2Record;

inline constexpr int32_t kRealmTable2Records = 24;

struct RealmTable2 {
  RealmTable2Record records[kRealmTable2Records];
};
static_assert(sizeof(RealmTable2) == 24 * 36);

RealmTable2* GetRealmTable2();  // the singleton, or null
// Null for a null table or an index outside 0..23.
RealmTable2Record* GetRealmTable2Record(RealmTable2* table, int32_t n);
const RealmTable2Record* GetRealmTable2Record(const RealmTable2* table, int32_t n);
// Clears the first 12 bytes.
void InitRealmTable2Record(RealmTable2Record* record);

enum REALM_TABLE2_FIELD_ID : uint8_t {
  REALM_TABLE2_BYTE12,  // unsigned
  REALM_TABLE2_FIVE,    // element 0..4
  REALM_TABLE2_FOUR,    // element 0..3
  REALM_TABLE2_THREE,   // element 0..2
  REALM_TABLE2_TWO,     // element 0..1
  REALM_TABLE2_WORD,    // element 0..3
  REALM_TABLE2_FIELD_COUNT,
};
// As stored; -1 for a null record or an element outside the field.
int32_t GetRealmTable2Field(const RealmTable2Record* record, REALM_TABLE2_FIELD_ID id,
                             int32_t element = 0);
