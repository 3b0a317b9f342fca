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
// Sections: the realm from the scenario, saving, loading, the file list's
// commands.
//
// A file is outside data: the save layer checks its length, checksum and
// stamp, and the save manager applies a payload whole or not at all
// (save_apply.h). A load that fails, or finds no file, leaves the realm
// tables and the scenario's edit-officer table as they were.
//
// Threads: the thread that steps the edit screens; the save manager runs
// its operation on the save thread and is only polled here.

#include <cstdint>

#include "game/modes/edit/edit_exchange.h"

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
// (InitRealmOfficers), then the officers' base values from their master
// rows (RefreshOfficerBaseValues). False, with nothing changed, when the block or any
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

// ================================================== the file list's commands

// The scenario file list's four commands (cursor 0..3) and their labels
// (system texts 930, 540, 538, 539).
enum EDIT_SCENARIO_COMMAND_ID : int32_t {
  EDIT_SCENARIO_COMMAND_NEW = 0,
  EDIT_SCENARIO_COMMAND_EDIT = 1,
  EDIT_SCENARIO_COMMAND_UPLOAD = 2,
  EDIT_SCENARIO_COMMAND_DOWNLOAD = 3,
  EDIT_SCENARIO_COMMAND_COUNT = 4,
};
// -1 for another command.
int32_t GetScenarioCommandLabelText(int32_t command);

// What the file list's controller does next.
enum EDIT_SCENARIO_NEXT_ID : int32_t {
  EDIT_SCENARIO_NEXT_NONE = 0,         // nothing changes on the screen
  EDIT_SCENARIO_NEXT_LEAVE,            // the edit menu's end callback
  EDIT_SCENARIO_NEXT_COMMANDS,         // the command window takes the focus again
  EDIT_SCENARIO_NEXT_WAIT,             // the focus is removed while a file is read
  EDIT_SCENARIO_NEXT_INITIAL_SETTINGS, // the initial-settings window opens
  EDIT_SCENARIO_NEXT_EDITOR,           // OpenScenarioEditor
  EDIT_SCENARIO_NEXT_UPLOAD_TAGS,      // the upload tag controller opens
  EDIT_SCENARIO_NEXT_DOWNLOAD_TAGS,    // the download tag controller opens
};

// The file list's own words: the busy byte, the two loads that wait for the
// scenario file, and its exchange.
struct EditScenarioFileSel {
  uint8_t busy = 0;
  uint8_t editLoad = 0;
  uint8_t uploadLoad = 0;
  EditExchangeMachine exchange;
};

// The command window decided `command` (-1: cancelled). Ignored (NONE)
// while the busy byte or a load is pending, or an exchange runs. Cancel
// leaves; new prepares the scenario through the mode services
// (prepareNewEditScenario: the settings open, or the commands again when
// the start data cannot be read); edit and upload start the
// read of the scenario file (WAIT) and set their load; download opens its
// tags.
EDIT_SCENARIO_NEXT_ID OnScenarioFileCommand(EditScenarioFileSel* sel, int32_t command);

// Once per frame, first matching case only: the edit load, then the upload
// load (a read the save manager could not take yet is started again), one
// step of the upload, one step of the download. A read that ended: the
// editor opens (edit) or the upload tags (upload) once the file was read,
// else the commands again, as after a read that can never start (no
// save manager, no edit-officer table, no room for its copy). Exchange
// steps answer NONE.
EDIT_SCENARIO_NEXT_ID UpdateScenarioFileSel(EditScenarioFileSel* sel, IEditExchangeOwner* owner);
