#pragma once
// SaveRequest: the small record a screen keeps to save the system data,
// stepped once per frame by StepSaveRequest until it reports an outcome.
// The routine starts the write when the save manager allows it, waits
// while the manager is busy and turns the manager's state into a plain
// outcome.
//
// Life of a record: set up by the screen (outcome 0, request 1 or 2, the
// save kind and the two flags), started (request 0, the manager busy),
// finished (outcome 1 or 2). Without a pending request the first call
// finishes with the verdict of the manager's current state. A new save
// needs the record set up again.

#include <cstdint>

enum SAVE_OUTCOME_ID : uint32_t {
  SAVE_OUTCOME_RUNNING = 0,
  SAVE_OUTCOME_SUCCEEDED = 1,
  SAVE_OUTCOME_FAILED = 2,
};

// The shell's screens start their requests with StartSaveRequest
// (game/app/save_requests.h), which fills the fields after `saveKind`; the
// outcome is then 2 while it sets the request up and 0 while it runs.
inline constexpr uint32_t kSaveOutcomeNone = 0xFFFFFFFFu;  // never started

struct SaveRequest {
  uint32_t outcome;        // SAVE_OUTCOME_ID
  uint32_t request;        // 1 or 2: a save is to be started; 0 once started
  uint8_t waitForMessage;  // set while a platform message is open
  uint8_t closeMessage;    // close the screen's message window at the end
  uint8_t reserved[2];
  uint32_t saveKind;       // 6 or 7 select a save-manager operation of kind 4, else kind 0
  int32_t requestKind = 7;    // the shell's request kind 0..6
  int32_t operation = -1;     // the save-manager operation it started
  uint16_t slot = 0;          // slot or file number
  uint8_t silent = 0;         // runs without the save indicator
  uint8_t showIndicator = 0;  // not silent
  uint8_t indicatorShown = 0; // the screen's save indicator was opened for it
  int32_t messageKind = -1;   // 0, 2, 4 or 7
};

// One step. True while the outcome is still running (call again next
// frame), false once it is set:
//  - a set outcome: false at once, nothing changes;
//  - waiting for a message: true while the platform message is open, then
//    the request ends failed;
//  - otherwise true while the save manager is busy; the verdict is success
//    when a manager exists and its last operation ended with result 0;
//  - a pending request with a successful verdict starts the save (realm
//    unlocks merged, the game-state root stamped, the live progress copy
//    saved, a system-save operation begun) and returns true; a start the
//    manager refuses (a held slot) ends the request failed;
//  - else the request finishes: the shell's message state is cleared, the
//    screen's message window closed when asked, and the outcome set.
// False for a null record.
bool StepSaveRequest(SaveRequest* record);
