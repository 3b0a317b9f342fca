#pragma once
// The scenario edit file (save type 5, "EditScenarioSave%02d.dat" in the
// save manager's current slot): the edit-scenario save block, that is the
// scenario's text block, its source table (start year, influences, the 20
// officer words, lands, officers and their states), its edit-officer table
// and its officers' master parts. Saving stores the realm work tables into
// the source table first; loading rebuilds the realm work tables from it.
// The scenario editor's controllers call these as plain functions: start
// an operation, then poll it once per frame until it has ended.
//
// Sections: the realm from the scenario, saving, loading.
//
// A file is outside data: the save layer checks its length, checksum and
// stamp, and the save manager applies a payload whole or not at all
// (save_apply.h). A load that fails, or finds no file, leaves the realm
// tables and the scenario's edit-officer table as they were.
//
// Threads: the thread that steps the edit screens; the save manager runs
// its operation on the save thread and is only polled here.

#include <cstdint>

inline constexpr int32_t kEditScenarioSaveType = 5;
// The save manager's operations on the file: confirm, then write or read.
inline constexpr int32_t kEditScenarioWriteOperation = 2;
inline constexpr int32_t kEditScenarioReadOperation = 3;
// The start-data number an edited scenario's realm carries.
inline constexpr int32_t kEditScenarioStartData = 22;
// Start years from this on are no years: the calendar keeps its own.
inline constexpr int32_t kEditScenarioYearLimit = 9999;

// ============================================== the realm from the scenario

// The realm work tables rebuilt from the edit-scenario block, in the
// block's order: the calendar reset (its scenario word 22, its year the
// block's start year when below 9999), the influences (InitForceTable),
// the 20 officer slots, the lands (InitLandTable), officers 0..849 from the
// first entry area (LoadRealmOfficers) and 850..1699 from the second
// (InitRealmOfficers). False, with nothing changed, when the block or any
// realm table is missing: a realm rebuilt in part would mix two realms.
bool RebuildRealmFromEditScenario();

// ================================================================= saving

enum EDIT_SCENARIO_FILE_ID : int32_t {
  EDIT_SCENARIO_FILE_IDLE = 0,     // no operation of this module runs
  EDIT_SCENARIO_FILE_RUNNING,      // poll again next frame
  EDIT_SCENARIO_FILE_DONE,         // written, or read and the realm rebuilt
  EDIT_SCENARIO_FILE_FAILED,       // refused, not written, or no file read
};

// The realm work tables stored into the scenario (StoreRealmInScenario),
// then the write started. False, nothing started and the block as it was,
// without a save manager, while it is busy or an operation of this module
// runs, or when the realm tables are missing.
bool StartEditScenarioSave();

// ================================================================ loading

// The scenario's edit-officer table reset (InitEditOfficerTable) and the
// read started; the table is kept aside first so that a failed read can
// put it back. False, nothing changed, without a save manager or the
// table, while the manager is busy or an operation of this module runs,
// or when the program heap has no room for the copy.
bool StartEditScenarioLoad();

// Once per frame after a start: RUNNING while the save manager is busy;
// then the operation's end. For a load that read a file, the realm rebuilt
// (FinishEditScenarioLoad); for one that did not, the kept table back.
// IDLE when nothing was started.
EDIT_SCENARIO_FILE_ID PollEditScenarioFile();

// The end of a load: `read` (the save manager read and applied a file):
// the realm rebuilt from the scenario, DONE. Otherwise the edit-officer
// table put back as it was before the load started, FAILED. The kept copy
// is freed either way.
EDIT_SCENARIO_FILE_ID FinishEditScenarioLoad(bool read);
