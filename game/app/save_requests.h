#pragma once
// The shell's save requests: the one process-wide SaveRequest record the
// screens start their saves and loads through, the play time accounted at
// every start, and the save indicator or busy sign shown while it runs.
// StepSaveRequest (game/data/save/save_request.h) polls the record.
//
// Request kinds, the save type each names (the record's `operation`) and
// what runs before:
//   0  type 0  the live progress copy is committed as the saved one
//   1  type 1  the game state is reset for a load
//   2  type 2  the game state is reset for a load
//   3  type 3
//   4  type 4
//   5  type 6
//   6  type 7
// Any other kind names type 0. The save manager's operation is the
// record's message kind: for kinds 0, 5 and 6 4 (write, with the
// indicator) or 0 (write, silent); for the others 7 (write, with the
// indicator) or 2 (the slot list first, silent).
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/data/save/save_request.h"
#include "game/data/save/save_shell_services.h"

struct GameSystem;

inline constexpr uint32_t kPlayTimeCap = 3599999;  // 999:59:59
// The outcome while StartSaveRequest sets a request up.
inline constexpr uint32_t kSaveOutcomeStarting = 2;

// The process-wide record; never started (outcome kSaveOutcomeNone, kind 7,
// operation -1) on first use.
SaveRequest* GetSaveRequest();

// The time since the main object's play-time stamp, in clock counts
// (the high-resolution counter when there is one, else the millisecond
// clock), and the stamp set to now.
int64_t GetPlayTimeElapsed(const GameSystem* system);
void RestampPlayTime(GameSystem* system);

// Starts a request of `kind` on `record`: the play time since the last
// start is added to both progress copies (capped at 3,599,999 s), the
// pad block's save-busy byte is set, the current screen's save indicator
// opens (or, silent, the fade record's busy sign kind 3 shows), and the
// save manager begins the operation.
//
// A request still running is waited for first, never spun on: a file job
// is waited for on the save worker. While the previous request waits in
// the slot list (or for a platform message) it cannot end during this
// call: false is returned and nothing changes; the caller tries again on
// its next step. True once the request was started; a start the save
// manager refuses (a held save slot) is true too, with the outcome failed
// and the busy byte and sign cleared again.
bool StartSaveRequest(int32_t kind, SaveRequest* record, int32_t slot, bool silent);

// The shell's answers to a finishing save request (the SaveServices member
// `shell`): the platform message is the process-wide SystemMessageAnswer;
// the state a start leaves set is the fade record's busy sign with its two
// counters and the pad block's save-busy byte; the screen's message is the
// current screen's message window, closed not at once.
ISaveShellServices* GetShellSaveServices();
