#include "game/modes/edit/edit_scenario_files.h"

// Sections: the realm from the scenario, the running operation, saving,
// loading.

#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/realm/realm_data_upkeep.h"

// ============================================== the realm from the scenario

bool RebuildRealmFromEditScenario() {
  const EditScenarioBlock* scenario = GetEditScenarioBlock();
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  InfluenceTable* influences = GetInfluenceTable();
  RealmOfficerSlots* slots = GetRealmOfficerSlotTable();
  LandTable* lands = GetLandTable();
  OfficerTable* officers = GetOfficerTable();
  if (scenario == nullptr || calendar == nullptr || influences == nullptr || slots == nullptr ||
      lands == nullptr || officers == nullptr) {
    return false;
  }
  InitRealmCalendarBlock(calendar);
  calendar->word3868 = static_cast<uint16_t>(kEditScenarioStartData);
  const uint32_t year = scenario->head.leadWord & 0xFFFFu;
  if (year < static_cast<uint32_t>(kEditScenarioYearLimit)) calendar->baseYear = static_cast<uint16_t>(year);
  InitForceTable(influences, &scenario->head.influences);
  SetRealmOfficerSlots(slots, scenario->head.officerSlots.officers);
  InitLandTable(lands, &scenario->head.lands);
  (void)LoadRealmOfficers(officers, scenario->areas.first);
  (void)InitRealmOfficers(officers, scenario->areas.second);
  return true;
}

namespace {

// ================================================== the running operation

// One operation at a time: the one this module started, and for a load
// the edit-officer table as it was before.
int32_t g_operation = -1;
EditOfficerTable* g_keptTable = nullptr;

void FreeKeptTable() {
  if (g_keptTable == nullptr) return;
  g_keptTable->~EditOfficerTable();
  GetProgramHeap().heap.Free(g_keptTable);
  g_keptTable = nullptr;
}

SaveManager* IdleManager() {
  SaveManager* manager = GetSaveManager();
  return manager != nullptr && g_operation < 0 && !SaveData::ReadBusy(manager) ? manager : nullptr;
}

// Begins the operation; false when the manager refused it.
bool Begin(SaveManager* manager, int32_t operation) {
  SaveData::BeginOperation(manager, operation, kEditScenarioSaveType, 0);
  if (!SaveData::ReadBusy(manager)) return false;
  g_operation = operation;
  return true;
}

}  // namespace

// ================================================================= saving

bool StartEditScenarioSave() {
  SaveManager* manager = IdleManager();
  if (manager == nullptr || !StoreRealmInScenario()) return false;
  return Begin(manager, kEditScenarioWriteOperation);
}

// ================================================================ loading

bool StartEditScenarioLoad() {
  SaveManager* manager = IdleManager();
  EditOfficerTable* table = GetEditOfficerTable();
  if (manager == nullptr || table == nullptr) return false;
  void* block = GetProgramHeap().heap.AllocAligned(sizeof(EditOfficerTable), alignof(EditOfficerTable));
  if (block == nullptr) return false;
  g_keptTable = new (block) EditOfficerTable(*table);
  InitEditOfficerTable(table);
  if (!Begin(manager, kEditScenarioReadOperation)) {
    *table = *g_keptTable;
    FreeKeptTable();
    return false;
  }
  return true;
}

EDIT_SCENARIO_FILE_ID FinishEditScenarioLoad(bool read) {
  EditOfficerTable* table = GetEditOfficerTable();
  const bool rebuilt = read && RebuildRealmFromEditScenario();
  if (!rebuilt && g_keptTable != nullptr && table != nullptr) *table = *g_keptTable;
  FreeKeptTable();
  if (g_operation == kEditScenarioReadOperation) g_operation = -1;
  return rebuilt ? EDIT_SCENARIO_FILE_DONE : EDIT_SCENARIO_FILE_FAILED;
}

EDIT_SCENARIO_FILE_ID PollEditScenarioFile() {
  if (g_operation < 0) return EDIT_SCENARIO_FILE_IDLE;
  SaveManager* manager = GetSaveManager();
  if (manager != nullptr) {
    SaveData::Poll(manager);
    if (SaveData::ReadBusy(manager)) return EDIT_SCENARIO_FILE_RUNNING;
  }
  // The done flag: the file was written, or read and applied whole.
  const bool done = manager != nullptr && SaveData::GetFlag();
  if (g_operation == kEditScenarioReadOperation) return FinishEditScenarioLoad(done);
  g_operation = -1;
  return done ? EDIT_SCENARIO_FILE_DONE : EDIT_SCENARIO_FILE_FAILED;
}
