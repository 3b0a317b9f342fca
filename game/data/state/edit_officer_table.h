#pragma once
// EditOfficerTable: the edit data as the realm uses it. Entry i is the edit
// data of person 850 + i (created officer i); then 42 soldier, horse and
// flag designs, the realm's 40 armies and their names. Saved with realm and
// scenario data.
//
// Sections: the table, table life, part accessors, copy-in, initialisers,
// serialisers.

#include <cstddef>
#include <cstdint>

#include "game/data/state/edit_army_record.h"
#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kEditOfficerEntryCount = 1200;
inline constexpr int32_t kEditOfficerEntryPerson = 850;  // person of entry 0
inline constexpr int32_t kEditOfficerEntriesIn850Form = 850;
inline constexpr int32_t kRealmDesignCount = 42;
inline constexpr int32_t kRealmArmyCount = 40;
inline constexpr uint32_t kEditOfficerTableSavedBytes = 159048;
inline constexpr uint32_t kEditOfficerTableSaved850Bytes = 114248;

// --------------------------------------------------------------- the table
struct EditOfficerTable {
  EditOfficerData officers[kEditOfficerEntryCount];
  EditSoldierRecord soldiers[kRealmDesignCount];
  HorseLook horses[kRealmDesignCount];
  EditFlagRecord flags[kRealmDesignCount];
  RealmArmyRecord armies[kRealmArmyCount];
  char armyNames[kRealmArmyCount][kArmyNameBytes];
};
static_assert(sizeof(EditOfficerTable) == 159048);
static_assert(offsetof(EditOfficerTable, soldiers) == 153600);
static_assert(offsetof(EditOfficerTable, horses) == 154440);
static_assert(offsetof(EditOfficerTable, flags) == 155616);
static_assert(offsetof(EditOfficerTable, armies) == 156288);
static_assert(offsetof(EditOfficerTable, armyNames) == 158528);

// -------------------------------------------------------------- table life
// The global table: null until AllocateEditOfficerTable, which builds it
// with InitEditOfficerTable (army names cleared); nothing when it exists,
// false when the program heap has no room.
EditOfficerTable* GetEditOfficerTable();
bool AllocateEditOfficerTable();
void ReleaseEditOfficerTable();
// The root's entry for this table; it keeps no saved state.
extern const GameStateTableOps kEditOfficerTableOps;

// -------------------------------------------------------- part accessors
// Each gives the record or null for a null table or an index outside the
// part. Armies name soldiers up to 99, horses up to 199 and flags up to
// 41, but only 42 of each exist here: those beyond give null.
EditOfficerData* GetEditOfficerEntry(EditOfficerTable* table, int32_t n);  // 0..1199
const EditOfficerData* GetEditOfficerEntry(const EditOfficerTable* table, int32_t n);
EditSoldierRecord* GetRealmEditSoldier(EditOfficerTable* table, int32_t n);  // 0..41
const EditSoldierRecord* GetRealmEditSoldier(const EditOfficerTable* table, int32_t n);
HorseLook* GetRealmHorseLook(EditOfficerTable* table, int32_t n);  // 0..41
const HorseLook* GetRealmHorseLook(const EditOfficerTable* table, int32_t n);
EditFlagRecord* GetRealmEditFlag(EditOfficerTable* table, int32_t n);  // 0..41
const EditFlagRecord* GetRealmEditFlag(const EditOfficerTable* table, int32_t n);
RealmArmyRecord* GetRealmArmy(EditOfficerTable* table, int32_t n);  // 0..39
const RealmArmyRecord* GetRealmArmy(const EditOfficerTable* table, int32_t n);
// The entry of person 850..2049; null for another person.
EditOfficerData* GetEditOfficerEntryOfPerson(EditOfficerTable* table, int32_t person);
// Army name n (0..39): copy-out and store as CopyEditText / StoreEditText.
int32_t GetRealmArmyName(const EditOfficerTable* table, int32_t n, char* out, int32_t outBytes);
bool SetRealmArmyName(EditOfficerTable* table, int32_t n, const char* text);

// ------------------------------------------------------------------ copy-in
// Copies `source` over part n; nothing for a null argument or an index
// outside the part. The entry copy is CopyScenarioOfficer.
void CopyEditOfficerEntry(EditOfficerTable* table, int32_t n, const EditOfficerData* source);
void CopyRealmEditSoldier(EditOfficerTable* table, int32_t n, const EditSoldierRecord* source);
void CopyRealmHorseLook(EditOfficerTable* table, int32_t n, const HorseLook* source);
void CopyRealmEditFlag(EditOfficerTable* table, int32_t n, const EditFlagRecord* source);
void CopyRealmArmy(EditOfficerTable* table, int32_t n, const RealmArmyRecord* source);

// ------------------------------------------------------------ initialisers
// EditOfficer::Init on every entry, the designs reset and every realm army
// to its default; the army names are not touched. Nothing for null.
void InitEditOfficerTable(EditOfficerTable* table);
// EditOfficer::Init on entry n of the global table when n is 0..1199.
void ResetEditOfficerData(int32_t n);

// ------------------------------------------------------------ serialisers
// Entries, soldiers, horse looks, flags, realm armies and names: 159,048
// bytes with all 1,200 entries; the 850 form (114,248 bytes) moves entries
// 0..849 and leaves 850..1199 as they are. False when the stream does not
// hold the whole table; the records before the first one that did not fit
// have moved, the others are as they were.
bool SerializeEditOfficerTable(CArchive& archive, EditOfficerTable* table);
bool SerializeEditOfficerTableForScenario(CArchive& archive, EditOfficerTable* table);
