#pragma once
// The free mode's run: the menu, the battle and the result screen one after
// another until the player leaves the menu. The shell's CFree reaches it
// through ModeServices::runFreeMode, which InstallFreeMode fills.
//
// Sections: the run and its steps, the battle request of a free battle,
// installation.
//
// Each step runs one screen on the program heap (with the menu-screen flag
// set while it runs), then two blank pictures and the device's bindings
// dropped, and answers the next step: 0 menu, 1 battle, 2 result, 5 the
// run ends. FreeBattleSettings lives for one run.
//
// Threads: the main thread.

#include <cstdint>

// ------------------------------------------------------------ the run and its steps ---

inline constexpr int32_t kFreeModeSteps = 5;

enum FREE_STEP_ID : int32_t {
  kFreeStepMenu = 0,
  kFreeStepBattle = 1,
  kFreeStepResult = 2,
  // Steps 3 and 4 are never reached by the three screens; a step answering
  // them ends the run towards the title (3) or the main menu (4).
  kFreeStepToTitle = 3,
  kFreeStepToMainMenu = 4,
  kFreeStepEnd = 5,
};

struct FreeModeRun {
  using Step = int32_t (*)(FreeModeRun* mode);
  int32_t nextModeIndex = -1;
  int32_t stepIndex = 0;
  Step steps[kFreeModeSteps] = {};
};

// The production step table: menu, battle, result, and NextStepIndex twice.
void InitFreeModeRun(FreeModeRun* mode);
// Runs the steps until one answers 3 or more; the settings record is made
// for the run (when the heap allows) and freed after it. Answers the next
// mode: 2 (main menu) after leaving the menu or a result of 4, else -1 when
// the program quits and 1 (title) otherwise.
int32_t RunFreeMode(FreeModeRun* mode);
// The whole mode as ModeServices::runFreeMode: a fresh run of the
// production steps.
int32_t RunFreeModeService();

// Step 0: the menu screen. 1 when a battle follows, 5 when the screen ended
// with 2, 4 or 5 (or could not be made).
int32_t RunFreeMenuStep(FreeModeRun* mode);
// Step 1: the battle request filled from the set-up, the settings marked
// valid, the battle run and wound down. 5 when it ended with 4 or 5 (or
// could not be made, or there was no set-up to fill the request from),
// else 2.
int32_t RunFreeBattleStep(FreeModeRun* mode);
// Step 2: the result screen. 5 when it ended with 2, 4 or 5, else 0 (back
// to the menu; also when the screen could not be made).
int32_t RunFreeResultStep(FreeModeRun* mode);
// The current step index plus one.
int32_t NextStepIndex(FreeModeRun* mode);

// ------------------------------------------- the battle request of a free battle ---

// What the battle step writes before the battle: the battle state block's
// parameter record (difficulty, scenario, both players' officers) and the
// battle request (kind 2, time limit, players, stage, variant, scenario,
// strength rank, difficulty, a random value 0..9,999), from the battle
// set-up and the scenario's stage information record; the request's held
// second-player byte survives the request's reset. Then the settings
// record (when there is one) is marked valid and the set-up's outcome byte
// cleared to 255. False, changing nothing, without a set-up.
bool PrepareFreeBattle();

// ------------------------------------------------------------------ installation ---

// Puts RunFreeModeService into ModeServices::runFreeMode and the free
// battle's result screen into createScreen (SCREEN_FREE_BATTLE_RESULT),
// keeping the other screens of the set in place.
void InstallFreeMode();
