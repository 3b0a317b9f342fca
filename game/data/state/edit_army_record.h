#pragma once
// EditArmyRecord: an army of the edit mode (ten created officers with a
// flag, a horse and a soldier design), with the realm's form of an army
// (RealmArmyRecord) and the package an army is exchanged in
// (EditArmyPackage).
//
// Sections: records, the edit army, the realm army, serialisers.

#include <cstddef>
#include <cstdint>

#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"

class CArchive;

inline constexpr int32_t kArmyOfficerSlots = 10;
inline constexpr int32_t kArmyNameBytes = 13;
// The index ranges an army may name; the edit tables hold fewer designs
// than that, and the table accessors answer none beyond what they hold.
inline constexpr int32_t kArmyFlagIndexLimit = 42;     // 0..41
inline constexpr int32_t kArmyHorseIndexLimit = 200;   // 0..199
inline constexpr int32_t kArmySoldierIndexLimit = 100; // 0..99
inline constexpr uint8_t kArmyNoIndex = 255;
inline constexpr uint32_t kEditArmyPackageSavedBytes = 2096;

// ---------------------------------------------------------------- records
struct EditArmyRecord {
  int16_t officers[kArmyOfficerSlots];  // EditDataBlock officers; -1 empty
  uint16_t armyWord;                    // bit 0: the army is in use
  uint8_t armyBytes[2];
  char name[kArmyNameBytes];
  uint8_t flagIndex;
  uint8_t horseIndex;
  uint8_t soldierIndex;
  EditBits64 bits40;
  EditBits64 bits48;
  uint8_t tail[8];
};
static_assert(sizeof(EditArmyRecord) == 64);
static_assert(offsetof(EditArmyRecord, armyWord) == 20);
static_assert(offsetof(EditArmyRecord, armyBytes) == 22);
static_assert(offsetof(EditArmyRecord, name) == 24);
static_assert(offsetof(EditArmyRecord, flagIndex) == 37);
static_assert(offsetof(EditArmyRecord, soldierIndex) == 39);
static_assert(offsetof(EditArmyRecord, bits40) == 40);
static_assert(offsetof(EditArmyRecord, bits48) == 48);
static_assert(offsetof(EditArmyRecord, tail) == 56);

struct RealmArmyRecord {
  EditBits64 bits0;
  int16_t officers[kArmyOfficerSlots];
  uint8_t flagIndex;
  uint8_t horseIndex;
  uint8_t soldierIndex;
  uint8_t byte31;
  EditBits64 bits32;
  uint8_t flags;  // bit 0: the army exists; bit 1: the realm's own mark
  uint8_t tail[15];
};
static_assert(sizeof(RealmArmyRecord) == 56);
static_assert(offsetof(RealmArmyRecord, officers) == 8);
static_assert(offsetof(RealmArmyRecord, flagIndex) == 28);
static_assert(offsetof(RealmArmyRecord, byte31) == 31);
static_assert(offsetof(RealmArmyRecord, bits32) == 32);
static_assert(offsetof(RealmArmyRecord, flags) == 40);
static_assert(offsetof(RealmArmyRecord, tail) == 41);

struct EditArmyPackage {
  EditArmyRecord army;
  EditOfficerRecord officers[kArmyOfficerSlots];
  EditFlagRecord flag;
  EditHorseRecord horse;
  EditSoldierRecord soldier;
};
static_assert(sizeof(EditArmyPackage) == 2336);
static_assert(offsetof(EditArmyPackage, officers) == 64);
static_assert(offsetof(EditArmyPackage, flag) == 2224);
static_assert(offsetof(EditArmyPackage, horse) == 2240);
static_assert(offsetof(EditArmyPackage, soldier) == 2316);

// ----------------------------------------------------------- the edit army
// The empty army: officer slots -1, army word 0, name cleared and the three
// indices 255. The army bytes at 22 and 23 and everything from 40 on keep
// their values. Nothing for null.
void InitEditArmyRecord(EditArmyRecord* army);
// An empty army, ten empty officers and default flag, horse and soldier.
void InitEditArmyPackage(EditArmyPackage* package);

bool IsEditArmyInUse(const EditArmyRecord* army);
void SetEditArmyInUse(EditArmyRecord* army, bool on);
// Officer slot 0..9: the created officer 0..849 it names, else -1 (the
// stored word may name 850..1,199, which no edit officer has). The setter
// takes 0..849 or -1.
int32_t GetEditArmyOfficer(const EditArmyRecord* army, int32_t slot);
void SetEditArmyOfficer(EditArmyRecord* army, int32_t slot, int32_t officer);
// The indices: 0..41 flags, 0..199 horses, 0..99 soldiers; -1 when none
// (255) or outside. Setters take the range or -1 (stored as 255).
int32_t GetEditArmyFlag(const EditArmyRecord* army);
void SetEditArmyFlag(EditArmyRecord* army, int32_t index);
int32_t GetEditArmyHorse(const EditArmyRecord* army);
void SetEditArmyHorse(EditArmyRecord* army, int32_t index);
int32_t GetEditArmySoldier(const EditArmyRecord* army);
void SetEditArmySoldier(EditArmyRecord* army, int32_t index);
int32_t GetEditArmyName(const EditArmyRecord* army, char* out, int32_t outBytes);
bool SetEditArmyName(EditArmyRecord* army, const char* text);
// The two 64-bit fields at 40 and 48 (field 0 or 1); 0 / ignored otherwise.
uint64_t GetEditArmyBits(const EditArmyRecord* army, int32_t field);
void SetEditArmyBits(EditArmyRecord* army, int32_t field, uint64_t value);

// ---------------------------------------------------------- the realm army
// Zero, with the officer slots and bytes 28..31 all 0xFF.
void InitRealmArmyRecord(RealmArmyRecord* army);
// The 64-bit fields at 0 and 32 (field 0 or 1).
uint64_t GetRealmArmyBits(const RealmArmyRecord* army, int32_t field);
void SetRealmArmyBits(RealmArmyRecord* army, int32_t field, uint64_t value);
// Flag bits 0 (exists) and 1; another bit reads false and is not changed.
bool TestRealmArmyFlag(const RealmArmyRecord* army, int32_t bit);
void SetRealmArmyFlag(RealmArmyRecord* army, int32_t bit, bool on);
int32_t GetRealmArmyByte31(const RealmArmyRecord* army);  // -1 for null
void SetRealmArmyByte31(RealmArmyRecord* army, int32_t value);  // 0..255
// Officer slot 0..9: the stored officer 0..2102, else -1. The setter takes
// 0..2102 or -1; ResetRealmArmyOfficer stores -1.
int32_t GetRealmArmyOfficer(const RealmArmyRecord* army, int32_t slot);
void SetRealmArmyOfficer(RealmArmyRecord* army, int32_t slot, int32_t officer);
void ResetRealmArmyOfficer(RealmArmyRecord* army, int32_t slot);

// ------------------------------------------------------------- serialisers
// A record the stream does not hold whole is left as it was (false).
bool SerializeEditArmyRecord(CArchive& archive, EditArmyRecord* army);     // 64 bytes
bool SerializeRealmArmyRecord(CArchive& archive, RealmArmyRecord* army);   // 56 bytes
// One package: army record, ten officers in their 192-byte form, flag,
// horse, soldier (2,096 bytes). Returns the stream position after it; a
// package that does not fit stops where the stream ran out, so the result
// is below the start plus 2,096 (0 for a null package).
uint32_t SerializeEditArmy(CArchive& archive, EditArmyPackage* package);
