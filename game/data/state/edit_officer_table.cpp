/*
 * Holds the realm's edit data in one global table and gives bounds-checked access to its parts.
 * Building the table zeroes it and then sets defaults; after that, getters hand out pointers into
 * it, copy-in functions overwrite one part, and the serialisers move the parts through a CArchive
 * in a fixed order. Accessors, copy-ins and serialisers take the table as an argument, so they
 * also work on one other than the global. The global pointer is null until allocation, so callers
 * must check what they get.
 */
#include "game/data/state/edit_officer_table.h"

// Sections: table life, part accessors, copy-in, initialisers, serialisers.

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/tables/serial_stream.h"

namespace {

EditOfficerTable* g_editOfficerTable = nullptr;

void ConstructEditOfficerTable(EditOfficerTable* table) {
  if (table == nullptr) return;
  // The zero fill must come first: InitEditOfficerTable does not touch the army names, so only
  // this makes them start empty, and a later fill would wipe defaults such as selector 2.
  std::memset(static_cast<void*>(table), 0, sizeof(*table));
  InitEditOfficerTable(table);
}

using EditOfficerSlot = GameStateTableSlot<EditOfficerTable, g_editOfficerTable,
                                           ConstructEditOfficerTable, InitEditOfficerTable>;

// No counts are written, so the order of these loops is the saved format. Reader and writer must
// use the same officerCount, at most kEditOfficerEntryCount.
bool SerializeTable(CArchive& archive, EditOfficerTable* table, int32_t officerCount) {
  if (table == nullptr) return false;
  for (int32_t i = 0; i < officerCount; ++i) {
    if (!SerializeEditOfficer(archive, &table->officers[i])) return false;
  }
  for (EditSoldierRecord& soldier : table->soldiers) {
    if (!SerializeEditSoldier(archive, &soldier)) return false;
  }
  for (HorseLook& horse : table->horses) {
    if (!SerializeHorseLook(archive, &horse)) return false;
  }
  for (EditFlagRecord& flag : table->flags) {
    if (!SerializeEditFlag(archive, &flag)) return false;
  }
  for (RealmArmyRecord& army : table->armies) {
    if (!SerializeRealmArmyRecord(archive, &army)) return false;
  }
  for (auto& name : table->armyNames) {
    // The name passes through a local copy, so a read that fails part way leaves the stored name
    // as it was. When writing, the copy back changes nothing.
    char moved[kArmyNameBytes];
    std::memcpy(moved, name, sizeof(moved));
    archive.SerializeArray(moved);
    if (archive.HasFailed()) return false;
    std::memcpy(name, moved, sizeof(moved));
  }
  return true;
}

}  // namespace

// -------------------------------------------------------------- table life

EditOfficerTable* GetEditOfficerTable() { return g_editOfficerTable; }
bool AllocateEditOfficerTable() { return EditOfficerSlot::Allocate(); }
void ReleaseEditOfficerTable() { EditOfficerSlot::Release(); }

const GameStateTableOps kEditOfficerTableOps = {
    "EditOfficerTable", AllocateEditOfficerTable, EditOfficerSlot::ResetIfPresent,
    ReleaseEditOfficerTable, nullptr, nullptr,
};

// ---------------------------------------------------------- part accessors

#define EDIT_TABLE_GETTER(Type, Name, member)                                 \
  Type* Name(EditOfficerTable* table, int32_t n) {                            \
    return table != nullptr ? TablePartAt(table->member, n) : nullptr;        \
  }                                                                           \
  const Type* Name(const EditOfficerTable* table, int32_t n) {                \
    return Name(const_cast<EditOfficerTable*>(table), n);                     \
  }
// In the const overload the cast selects the non-const overload; without it the function would
// call itself. The result becomes const again on return.
EDIT_TABLE_GETTER(EditOfficerData, GetEditOfficerEntry, officers)
EDIT_TABLE_GETTER(EditSoldierRecord, GetRealmEditSoldier, soldiers)
EDIT_TABLE_GETTER(HorseLook, GetRealmHorseLook, horses)
EDIT_TABLE_GETTER(EditFlagRecord, GetRealmEditFlag, flags)
EDIT_TABLE_GETTER(RealmArmyRecord, GetRealmArmy, armies)
#undef EDIT_TABLE_GETTER

EditOfficerData* GetEditOfficerEntryOfPerson(EditOfficerTable* table, int32_t person) {
  // Person 850 gives entry 0 and 2049 gives 1199; person 849 gives -1, which the getter turns into
  // null.
  return GetEditOfficerEntry(table, person - kEditOfficerEntryPerson);
}

int32_t GetRealmArmyName(const EditOfficerTable* table, int32_t n, char* out, int32_t outBytes) {
  const bool valid = table != nullptr && n >= 0 && n < kRealmArmyCount;
  return CopyEditText(valid ? table->armyNames[n] : nullptr, kArmyNameBytes, out, outBytes);
}

bool SetRealmArmyName(EditOfficerTable* table, int32_t n, const char* text) {
  if (table == nullptr || n < 0 || n >= kRealmArmyCount) return false;
  return StoreEditText(table->armyNames[n], kArmyNameBytes, text);
}

// ----------------------------------------------------------------- copy-in

void CopyEditOfficerEntry(EditOfficerTable* table, int32_t n, const EditOfficerData* source) {
  CopyScenarioOfficer(GetEditOfficerEntry(table, n), source);
}
void CopyRealmEditSoldier(EditOfficerTable* table, int32_t n, const EditSoldierRecord* source) {
  // The table is checked here because its member array is named in the call; the index and source
  // are left to CopyIntoTablePart.
  if (table != nullptr) CopyIntoTablePart(table->soldiers, n, source);
}
void CopyRealmHorseLook(EditOfficerTable* table, int32_t n, const HorseLook* source) {
  if (table != nullptr) CopyIntoTablePart(table->horses, n, source);
}
void CopyRealmEditFlag(EditOfficerTable* table, int32_t n, const EditFlagRecord* source) {
  if (table != nullptr) CopyIntoTablePart(table->flags, n, source);
}
void CopyRealmArmy(EditOfficerTable* table, int32_t n, const RealmArmyRecord* source) {
  if (table != nullptr) CopyIntoTablePart(table->armies, n, source);
}

// ------------------------------------------------------------ initialisers

void InitEditOfficerTable(EditOfficerTable* table) {
  if (table == nullptr) return;
  for (EditOfficerData& entry : table->officers) EditOfficer::Init(&entry);
  for (EditSoldierRecord& soldier : table->soldiers) ResetEditSoldier(&soldier);
  for (HorseLook& horse : table->horses) ResetHorseLook(&horse);
  for (EditFlagRecord& flag : table->flags) ResetEditFlag(&flag);
  for (RealmArmyRecord& army : table->armies) InitRealmArmyRecord(&army);
}

// Before allocation the getter returns null, which Init ignores, so an early call does nothing.
void ResetEditOfficerData(int32_t n) { EditOfficer::Init(GetEditOfficerEntry(g_editOfficerTable, n)); }

// ------------------------------------------------------------- serialisers

bool SerializeEditOfficerTable(CArchive& archive, EditOfficerTable* table) {
  return SerializeTable(archive, table, kEditOfficerEntryCount);
}

bool SerializeEditOfficerTableForScenario(CArchive& archive, EditOfficerTable* table) {
  // Leaves out 350 entries of 128 bytes, 44,800 in all; in the stream the soldiers follow entry
  // 849 directly.
  return SerializeTable(archive, table, kEditOfficerEntriesIn850Form);
}
