#pragma once
// CharacterRecord: the 2,360 characters of the master data (sub-file 0),
// followed in the same table by the defaults copy they are restored from.
//
// Sections: the record and its table, table life, record access, field
// accessors, index and flag bits, copies between records, row serialiser,
// operations on the whole table, predicates.
//
// Character ids: 0..849 fixed characters, 850..2049 the created-officer
// slots (character 850 + n belongs to created officer n), 2050..2359
// further fixed characters, among them 2308 and 2309, which several rules
// treat apart.
//
// The first 64 bytes of a record (person .. flags) are the appearance
// block that a created officer carries and the save data stores.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kCharacterCount = 2360;
inline constexpr int32_t kCreatedCharacterFirst = 850;
inline constexpr int32_t kCreatedCharacterLast = 2049;
inline constexpr int32_t kCharacterLookBytes = 6;
inline constexpr int32_t kCharacterLookWords = 4;
inline constexpr int32_t kCharacterStats = 8;
inline constexpr int32_t kCharacterFlagBits = 32;
// Bytes of one character row in the master data.
inline constexpr uint32_t kCharacterRowBytes = 92;
inline constexpr uint32_t kCharacterAppearanceBytes = 64;

// ------------------------------------------------- the record and table
struct CharacterRecord {
  int16_t person;   // 0..2269
  int16_t rank;     // 0..3
  int16_t model;    // 0..238
  int16_t kind;     // 0..2917
  int8_t lookBytes[kCharacterLookBytes];  // bounds 79, 44, 24, 24, 79, 24
  int16_t typeCode;                       // 0..254
  int16_t lookWords[kCharacterLookWords]; // 0..467 each
  int16_t weaponType;  // WeaponTypeRecord index 0..124
  int16_t weapon;      // WeaponRecord index 0..4943
  int16_t value18;
  int16_t stats[kCharacterStats];  // stats 1..8
  int16_t value27;
  int16_t officer;     // linked OfficerRecord index 0..2102
  int16_t value29;
  int8_t byte30;       // 0..126
  int8_t byte31;       // 0..23
  int8_t byte32;       // 0..49
  int8_t animal;       // AnimalRecord index, see the animal accessor
  int8_t byte34;       // 0..7
  int8_t byte35;       // 0..12
  int8_t byte36;       // 0..9
  int8_t costume;      // any value below 64, negative ones included
  uint32_t flags;      // bits 0..31
  // End of the appearance block.
  uint8_t marker;      // cleared by every load
  uint8_t reserved[3];
  int32_t index;       // own position 0..2359, -1 when not set
};
static_assert(sizeof(CharacterRecord) == 72);
static_assert(offsetof(CharacterRecord, lookBytes) == 8);
static_assert(offsetof(CharacterRecord, typeCode) == 14);
static_assert(offsetof(CharacterRecord, lookWords) == 16);
static_assert(offsetof(CharacterRecord, weaponType) == 24);
static_assert(offsetof(CharacterRecord, stats) == 30);
static_assert(offsetof(CharacterRecord, officer) == 48);
static_assert(offsetof(CharacterRecord, byte30) == 52);
static_assert(offsetof(CharacterRecord, costume) == 59);
static_assert(offsetof(CharacterRecord, flags) == 60);
static_assert(offsetof(CharacterRecord, marker) == kCharacterAppearanceBytes);
static_assert(offsetof(CharacterRecord, index) == 68);

// Record i of `defaults` is the default of record i of `records`.
struct CharacterTable {
  CharacterRecord records[kCharacterCount];
  CharacterRecord defaults[kCharacterCount];
};
static_assert(sizeof(CharacterTable) == 339840);
static_assert(offsetof(CharacterTable, defaults) == 169920);

// --------------------------------------------------------- table life
// The global table: null until AllocateCharacterTable, which constructs a
// new table and then clears its first copy (nothing when it exists; false
// when the program heap has no room). ReleaseCharacterTable frees it and
// clears the pointer.
CharacterTable* GetCharacterTable();
bool AllocateCharacterTable();
void ReleaseCharacterTable();
// The root's entry for this table: its reset clears the first copy and
// keeps the defaults; reverting the game state runs
// Character::RestoreDefaults; saving the state leaves the table alone.
extern const GameStateTableOps kCharacterTableOps;

// Both copies: every record initialised as by InitCharacterRecord.
void ConstructCharacterTable(CharacterTable* table);
// Appearance block and marker cleared, index -1; nothing for null.
void InitCharacterRecord(CharacterRecord* record);
// Every byte of the record zero, the index included; nothing for null.
void ClearCharacterRecord(CharacterRecord* record);

// ------------------------------------------------------- record access
// Record i (0..2359) of the first copy, or of the defaults copy; null for
// another i or a null table.
CharacterRecord* GetCharacterRecord(CharacterTable* table, int32_t i);
const CharacterRecord* GetCharacterRecord(const CharacterTable* table, int32_t i);
CharacterRecord* GetCharacterDefaultRecord(CharacterTable* table, int32_t i);
const CharacterRecord* GetCharacterDefaultRecord(const CharacterTable* table, int32_t i);

// ----------------------------------------------------- field accessors
// Getters answer -1 for a null record and for a stored value outside the
// field's valid set; free values and stats read as stored (a null record
// reads -1 there too). Setters ignore a null record and any value outside
// the accepted set, and never store a value their width cannot hold back.
enum CHARACTER_FIELD_ID : uint8_t {
  CHARACTER_PERSON,       // 0..2269; the setter takes no -1
  CHARACTER_RANK,         // 0..3 or -1
  CHARACTER_MODEL,        // 0..238 or -1
  CHARACTER_KIND,         // 0..2917 or -1
  CHARACTER_LOOK_BYTE1,   // read 0..79; no setter, see ResetCharacterLookByte
  CHARACTER_LOOK_BYTE2,   // read 0..44
  CHARACTER_LOOK_BYTE3,   // read 0..24
  CHARACTER_LOOK_BYTE4,   // read 0..24
  CHARACTER_LOOK_BYTE5,   // read 0..79
  CHARACTER_LOOK_BYTE6,   // read 0..24
  CHARACTER_TYPE_CODE,    // 0..254 or -1
  CHARACTER_LOOK_WORD,    // element 0..3; 0..467 or -1
  CHARACTER_WEAPON_TYPE,  // 0..124 or -1
  CHARACTER_WEAPON,       // 0..4943 or -1
  CHARACTER_VALUE18,      // any 16-bit value
  CHARACTER_STAT1,        // set 0..1000; read as stored
  CHARACTER_STAT2,        // set 0..1000
  CHARACTER_STAT3,        // set 0..1000
  CHARACTER_STAT4,        // set 0..1500
  CHARACTER_STAT5,        // set 0..800
  CHARACTER_STAT6,        // set 0..500
  CHARACTER_STAT7,        // set 0..500
  CHARACTER_STAT8,        // set 1..500
  CHARACTER_VALUE27,      // any 16-bit value
  CHARACTER_OFFICER,      // 0..2102 or -1
  CHARACTER_VALUE29,      // any 16-bit value
  CHARACTER_BYTE30,       // 0..126 or -1
  CHARACTER_BYTE31,       // 0..23 or -1
  CHARACTER_BYTE32,       // 0..49 or -1
  // An animal id is checked against the 280 animals, but the field is one
  // signed byte: only 0..127 (or -1) can be stored and read back, so the
  // setter takes only those instead of storing a cut-down id.
  CHARACTER_ANIMAL,
  CHARACTER_BYTE34,       // 0..7 or -1
  CHARACTER_BYTE35,       // 0..12 or -1
  CHARACTER_BYTE36,       // 0..9 or -1
  CHARACTER_COSTUME,      // any value -128..63, read as stored
  CHARACTER_FIELD_COUNT,
};
int32_t GetCharacterField(const CharacterRecord* record, CHARACTER_FIELD_ID id,
                          int32_t element = 0);
void SetCharacterField(CharacterRecord* record, CHARACTER_FIELD_ID id, int32_t value,
                       int32_t element = 0);
// Stat n (1..8) through its field; -1 / ignored for another n.
int32_t GetCharacterStat(const CharacterRecord* record, int32_t n);
void SetCharacterStat(CharacterRecord* record, int32_t n, int32_t value);
// Stores none (255) in look byte `slot` (0..5, fields look byte 1..6);
// nothing for another slot.
void ResetCharacterLookByte(CharacterRecord* record, int32_t slot);
// The weapon type carried: 0..124, else -1.
int32_t GetWeaponTypeOf(const CharacterRecord* record);

// The four bytes of the flag word (record bytes 60..63) as the actor code
// reads them: the class flags (0x8 .. 0x80 the soldier class, 0x1 a special
// character), the mark flags, the record's second flag byte (0x1 a battle
// state, 0x8 a generic soldier, and on siege arms a crew), the state flags
// (byte 62, which the actor code does not read) and the high flags (0x80 weapon
// from the action slot, 0x20 a special character). 0 for a null record.
enum CHARACTER_FLAG_BYTE_ID : uint8_t {
  CHARACTER_CLASS_FLAGS,
  CHARACTER_MARK_FLAGS,
  CHARACTER_STATE_FLAGS,
  CHARACTER_HIGH_FLAGS,
};
uint32_t GetCharacterFlagByte(const CharacterRecord* record, CHARACTER_FLAG_BYTE_ID id);
// The three move speeds in tenths, held in the free words in record order
// C (value18), A (value27), B (value29); 0 for a null record.
enum CHARACTER_SPEED_ID : uint8_t { CHARACTER_SPEED_C, CHARACTER_SPEED_A, CHARACTER_SPEED_B };
int32_t GetCharacterSpeed(const CharacterRecord* record, CHARACTER_SPEED_ID id);

// ---------------------------------------------------- index and flag bits
// 0..2359, else -1. The setter takes 0..2359 or -1.
int32_t GetCharacterIndex(const CharacterRecord* record);
void SetCharacterIndex(CharacterRecord* record, int32_t i);
// Bits 0..31; another bit reads false and is not changed.
void SetCharacterFlag(CharacterRecord* record, int32_t bit, bool on);
bool TestCharacterFlag(const CharacterRecord* record, int32_t bit);
// The marker byte beside the row (not part of it; every load clears it,
// the battle script sets it on an army's officer row): 1 on, 0 off.
// Nothing for null.
void SetCharacterMarker(CharacterRecord* record, bool on);

// --------------------------------------------- copies between records
// Each does nothing when a record is null or both are the same record.
// The whole record but the destination's own index, which comes back as
// it read before (-1 when it was outside 0..2359).
void CopyCharacterRecord(const CharacterRecord* source, CharacterRecord* destination);
// The whole record, index included: b into a when `toA`, else a into b.
void TransferCharacterRecord(CharacterRecord* a, CharacterRecord* b, bool toA);
// The 64-byte appearance block the same way.
void TransferAppearanceBlock(CharacterRecord* a, CharacterRecord* b, bool toA);
void ClearAppearanceBlock(CharacterRecord* record);

// ---------------------------------------------------- row serialiser
// One record's 92-byte row in either direction by the archive's mode: the
// fields in row order, flag bits one byte each (written 1 or 0; on reading
// any non-zero byte sets the bit). The index and the marker are not part
// of the row. A row that does not fit leaves the record as it was and
// makes the result false.
bool SerializeCharacterRecord(CArchive& archive, CharacterRecord* record);
// All 2,360 rows in index order. Reading gives each record its index
// before its row and clears its marker after, then copies every record
// into its defaults record, so that both copies are equal after a load.
// A read that runs out keeps the rows read so far, leaves the later
// records and the whole defaults copy as they were, and returns false.
// Writing only reads the table.
bool SerializeCharacterTable(CArchive& archive, CharacterTable* table);

// ------------------------------------ operations on the whole table
// Each does nothing for a null table.
namespace Character {
// Every first-copy record outside 850..2049 copied whole from its
// defaults record; the created-officer characters keep theirs.
void RestoreDefaults(CharacterTable* table);
// For every record 0..2359, stats 1..3 taken from its defaults record by
// CopyStats. A record whose index is 2308 or 2309 while it links to an
// officer 0..2102 is skipped. No other field changes.
void RestoreDefaultStats(CharacterTable* table);
// Records 850..2049 copied into their defaults records.
void SaveCreatedDefaults(CharacterTable* table);
// Records 850..1699 link to the officer of their own number.
void InitEditLinks(CharacterTable* table);
// Records 850..1699 take persons 1020..1869 (1020 + number - 850).
void InitEditPersons(CharacterTable* table);
// The first copy zeroed whole, indexes included; the defaults are kept.
void ClearTable(CharacterTable* table);
// Stats 1 and 2 copied when 1..1000, stat 3 when 0..1000, each by itself.
void CopyStats(const CharacterRecord* source, CharacterRecord* destination);

// ---------------------------------------------------------- predicates
// Each on one record: false for a null record and for a record whose
// index is outside 0..2359; the type-code ones also for a type code
// outside 0..254.
bool IsTypeCode205(const CharacterRecord* record);
bool IsTypeCode183(const CharacterRecord* record);
bool IsTypeCode16(const CharacterRecord* record);
bool IsTypeCode185(const CharacterRecord* record);
bool IsTypeCode189(const CharacterRecord* record);
bool IsTypeCode192(const CharacterRecord* record);
bool IsTypeCode191(const CharacterRecord* record);
bool IsTypeCode191Or192(const CharacterRecord* record);
bool IsTypeCode184To197(const CharacterRecord* record);
bool IsTypeCode198To204Or208To217(const CharacterRecord* record);
// Kind word 123, 126, 127, 128 or 130.
bool IsKindSpecial(const CharacterRecord* record);
// Kind word outside 0..2917, or else look byte 5 in 0..79.
bool IsKindUnsetOrLookByte5Set(const CharacterRecord* record);
bool IsFlag11Set(const CharacterRecord* record);
// Flag bit 1 set and the marker zero.
bool IsFlag1SetUnmarked(const CharacterRecord* record);
bool IsIndex2050(const CharacterRecord* record);
// Officer link 0..2102.
bool HasOfficerLink(const CharacterRecord* record);
// Officer link 100..837 or 2053..2102.
bool IsLinkIn100To837Or2053To2102(const CharacterRecord* record);
// Officer link 0..99 (no link is not below 100).
bool IsLinkBelow100(const CharacterRecord* record);
// For characters 2308 and 2309: the index must be one of them, and be
// 2308 + selector when the selector is 0 or 1 (any other selector takes
// either); then whether the record links to an officer 0..2102.
bool IsLinkedSpecialCharacter(const CharacterRecord* record, int32_t selector);
// Index 2308 or 2309, else rank 0..3.
bool IsSpecialGroup(const CharacterRecord* record);
// Stats 1..8 still at the created-officer defaults: stat 3 0, stats 1, 2,
// 6 and 7 1, stats 4 and 5 0 (stat 8 not looked at).
bool HasDefaultStats(const CharacterRecord* record);
bool IsStat1TwoOrThree(const CharacterRecord* record);
// With flag bit 31 set, the officer link (-1 outside 0..2102) minus 850:
// the created officer 0..1199 for a link 850..2049, other links giving
// -850..-1 or 1200..1252 and no link -851. -1 with the flag clear.
int32_t GetCreatedOfficerNumber(const CharacterRecord* record);
}  // namespace Character
