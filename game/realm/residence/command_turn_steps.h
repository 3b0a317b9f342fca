#pragma once
// The player phase's steps around one command, as the residence's turn
// rules (checkRunningCommand, resolveRunningCommand, checkTurnEndBattles)
// call them: the check of a running command, the finishing of a resolved
// command with its result and follow-up events, and the month scene the
// turn may offer once the command is done.
//
// Sub-steps these steps set: 3 idle, 5 show the result, 6 follow-up event
// running, 8 follow-up window open, 9 result event running, 11 battle, 15
// command finished, 16 month scene handed to the event-scene step, 17 no
// month scene.
//
// Threads: the thread that steps the residence.

struct ResidenceTurnController;

// Sub-step 1. Nothing while the running command has not ended; without a
// command, or for a cancelled command or one of kind 8, back to the
// command menu. A result not shown yet (or to be shown again): the battle
// kinds 1 and 15 leave the residence (11), others go on to 5. A shown
// result: the command's follow-up event starts (6). The delay counter
// starts again.
void AfterCommandStep(ResidenceTurnController* controller);

// Sub-step 5 once its delay has passed: the command resolves; a result not
// shown yet starts the result event of its message row (9) or, without
// one, opens the follow-up window when the command asks for it and has a
// notice (8; its close sets 15), else drops the command (15). A result
// shown already starts the event the command armed (9). The command is
// booked (RecordCommandDone) unless the step stayed at 5.
void FinishCommandStep(ResidenceTurnController* controller);

// Sub-step 15: the month scene due (PrepareMonthScene) becomes the pending
// event-scene entry (word 0 the scene, then its nine actor pairs), and the
// frame ends for the event-scene step (16); without one, 17.
void MonthSceneStep(ResidenceTurnController* controller);
