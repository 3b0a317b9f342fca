/*
 * Reads and writes the edited scenario through the save manager, and turns the file menu's
 * commands into the next thing its controller has to do. A start function claims the single word
 * g_operation, after which PollEditScenarioFile is called once per frame until the operation has
 * ended and the word is -1 again. A load first sets a copy of the edit-officer table aside, which
 * is dropped once the realm tables are rebuilt or copied back on failure. The menu functions touch
 * no window: they raise flags in EditScenarioFileSel and answer with an EDIT_SCENARIO_NEXT_ID.
 */
#include "game/modes/edit/edit_scenario_files.h"

// Sections: the realm from the scenario, the running operation, saving,
// loading, the file list's commands.

#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/modes/edit/edit_scenario_texts.h"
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
  // The year is the low half of leadWord; 0x000100B8, for instance, gives 184. At 9999 or above,
  // baseYear stays as the calendar's reset left it.
  const uint32_t year = scenario->head.leadWord & 0xFFFFu;
  if (year < static_cast<uint32_t>(kEditScenarioYearLimit)) calendar->baseYear = static_cast<uint16_t>(year);
  InitForceTable(influences, &scenario->head.influences);
  SetRealmOfficerSlots(slots, scenario->head.officerSlots.officers);
  InitLandTable(lands, &scenario->head.lands);
  (void)LoadRealmOfficers(officers, scenario->areas.first);
  (void)InitRealmOfficers(officers, scenario->areas.second);
  RefreshOfficerBaseValues();
  return true;
}

namespace {

// ================================================== the running operation

// One operation at a time: the one this module started, and for a load
// the edit-officer table as it was before.
int32_t g_operation = -1;
// Owned by this module and non-null only from the start of a load until its end; FreeKeptTable is
// the one place that releases it.
EditOfficerTable* g_keptTable = nullptr;

// The copy was made with placement new in a raw heap block, so its destructor is run by hand
// before the block goes back to the same heap. Without a copy nothing happens.
void FreeKeptTable() {
  if (g_keptTable == nullptr) return;
  g_keptTable->~EditOfficerTable();
  GetProgramHeap().heap.Free(g_keptTable);
  g_keptTable = nullptr;
}

// Null covers three cases alike: no manager, an operation of this module not yet polled to its
// end, and a manager busy with somebody else's work.
SaveManager* IdleManager() {
  SaveManager* manager = GetSaveManager();
  return manager != nullptr && g_operation < 0 && !SaveData::ReadBusy(manager) ? manager : nullptr;
}

// Begins the operation; false when the manager refused it.
bool Begin(SaveManager* manager, int32_t operation) {
  // The busy state right after the call is the sign of acceptance. g_operation is written only
  // then, so a refusal leaves the module idle and a later start possible.
  SaveData::BeginOperation(manager, operation, kEditScenarioSaveType, 0);
  if (!SaveData::ReadBusy(manager)) return false;
  g_operation = operation;
  return true;
}

}  // namespace

// ================================================================= saving

bool StartEditScenarioSave() {
  SaveManager* manager = IdleManager();
  // The manager is tested first: while it is busy the realm is not stored, and the scenario block
  // keeps its contents.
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
  // The copy has to come before the reset below, which works on the live table; afterwards the old
  // entries exist nowhere else.
  g_keptTable = new (block) EditOfficerTable(*table);
  InitEditOfficerTable(table);
  if (!Begin(manager, kEditScenarioReadOperation)) {
    *table = *g_keptTable;
    FreeKeptTable();
    return false;
  }
  return true;
}

// A file that was read but could not be turned into a realm counts as failed too, and the kept
// table goes back over the entries just read. Only a read clears g_operation here, so a write in
// progress would keep its word.
EDIT_SCENARIO_FILE_ID FinishEditScenarioLoad(bool read) {
  EditOfficerTable* table = GetEditOfficerTable();
  const bool rebuilt = read && RebuildRealmFromEditScenario();
  if (!rebuilt && g_keptTable != nullptr && table != nullptr) *table = *g_keptTable;
  FreeKeptTable();
  if (g_operation == kEditScenarioReadOperation) g_operation = -1;
  return rebuilt ? EDIT_SCENARIO_FILE_DONE : EDIT_SCENARIO_FILE_FAILED;
}

// A manager that has disappeared ends the operation as failed instead of leaving it running for
// good.
EDIT_SCENARIO_FILE_ID PollEditScenarioFile() {
  if (g_operation < 0) return EDIT_SCENARIO_FILE_IDLE;
  SaveManager* manager = GetSaveManager();
  if (manager != nullptr) {
    SaveData::Poll(manager);
    if (SaveData::ReadBusy(manager)) return EDIT_SCENARIO_FILE_RUNNING;
  }
  // The done flag: the file was written, or read and applied whole.
  const bool done = manager != nullptr && SaveData::GetFlag();
  // FinishEditScenarioLoad clears g_operation on this path; the line below does it for a write.
  if (g_operation == kEditScenarioReadOperation) return FinishEditScenarioLoad(done);
  g_operation = -1;
  return done ? EDIT_SCENARIO_FILE_DONE : EDIT_SCENARIO_FILE_FAILED;
}

// ================================================== the file list's commands

int32_t GetScenarioCommandLabelText(int32_t command) {
  constexpr int32_t kLabels[EDIT_SCENARIO_COMMAND_COUNT] = {930, 540, 538, 539};
  return command >= 0 && command < EDIT_SCENARIO_COMMAND_COUNT ? kLabels[command] : -1;
}

namespace {

bool IsPending(const EditScenarioFileSel& sel) {
  return sel.busy != 0 || sel.editLoad != 0 || sel.uploadLoad != 0 || sel.exchange.uploadRunning != 0 ||
         sel.exchange.downloadRunning != 0;
}

// One frame of a load: started when the manager had no room for it yet,
// then polled to its end.
EDIT_SCENARIO_NEXT_ID StepLoad(uint8_t* load, EDIT_SCENARIO_NEXT_ID onRead) {
  // A save still running owns g_operation. It is polled to its end first with its result dropped,
  // and the load starts on a later frame.
  if (g_operation == kEditScenarioWriteOperation) {
    (void)PollEditScenarioFile();
    return EDIT_SCENARIO_NEXT_NONE;
  }
  // A start that succeeds falls through to the first poll in the same frame.
  if (g_operation < 0 && !StartEditScenarioLoad()) {
    // Only a busy manager takes the read later; without a manager, the
    // table or room for its copy the read never starts.
    SaveManager* manager = GetSaveManager();
    if (manager != nullptr && SaveData::ReadBusy(manager)) return EDIT_SCENARIO_NEXT_NONE;
    *load = 0;
    return EDIT_SCENARIO_NEXT_COMMANDS;
  }
  const EDIT_SCENARIO_FILE_ID state = PollEditScenarioFile();
  // Past this point the read is over, so the flag drops on success and failure alike; left set, it
  // would make IsPending refuse every further command.
  if (state == EDIT_SCENARIO_FILE_RUNNING) return EDIT_SCENARIO_NEXT_NONE;
  *load = 0;
  return state == EDIT_SCENARIO_FILE_DONE ? onRead : EDIT_SCENARIO_NEXT_COMMANDS;
}

}  // namespace

EDIT_SCENARIO_NEXT_ID OnScenarioFileCommand(EditScenarioFileSel* sel, int32_t command) {
  if (sel == nullptr || IsPending(*sel)) return EDIT_SCENARIO_NEXT_NONE;
  switch (command) {
    case -1: return EDIT_SCENARIO_NEXT_LEAVE;
    case EDIT_SCENARIO_COMMAND_NEW:
      return GetModeServices().prepareNewEditScenario() ? EDIT_SCENARIO_NEXT_INITIAL_SETTINGS
                                                        : EDIT_SCENARIO_NEXT_COMMANDS;
    // The flag goes up whatever the start answers, because StepLoad starts the read again while
    // g_operation is still -1.
    case EDIT_SCENARIO_COMMAND_EDIT:
    case EDIT_SCENARIO_COMMAND_UPLOAD:
      (command == EDIT_SCENARIO_COMMAND_EDIT ? sel->editLoad : sel->uploadLoad) = 1;
      // A manager still busy takes the read on a later frame.
      (void)StartEditScenarioLoad();
      return EDIT_SCENARIO_NEXT_WAIT;
    case EDIT_SCENARIO_COMMAND_DOWNLOAD: return EDIT_SCENARIO_NEXT_DOWNLOAD_TAGS;
    default: return EDIT_SCENARIO_NEXT_NONE;
  }
}

EDIT_SCENARIO_NEXT_ID UpdateScenarioFileSel(EditScenarioFileSel* sel, IEditExchangeOwner* owner) {
  if (sel == nullptr) return EDIT_SCENARIO_NEXT_NONE;
  // A pending load returns at once, so an exchange never steps in the same call. The exchange
  // steps report through `owner`, not through the return value.
  if (sel->editLoad != 0) return StepLoad(&sel->editLoad, EDIT_SCENARIO_NEXT_EDITOR);
  if (sel->uploadLoad != 0) return StepLoad(&sel->uploadLoad, EDIT_SCENARIO_NEXT_UPLOAD_TAGS);
  if (sel->exchange.uploadRunning != 0) {
    UploadEditScenarioStep(&sel->exchange, owner);
  } else if (sel->exchange.downloadRunning != 0) {
    DownloadEditScenarioStep(&sel->exchange, owner);
  }
  return EDIT_SCENARIO_NEXT_NONE;
}
