/*
 * Runs the free mode as a loop over a table of step functions, where each step's answer is the
 * index of the next one. The menu, battle and result steps pass nothing to each other directly:
 * the menu's choices reach the battle through the shared battle set-up, which PrepareFreeBattle
 * turns into the battle request before the scene starts. The request therefore has to be filled
 * after the menu and before the game-mode state is initialised. InstallFreeMode hooks the run and
 * its result screen into the mode services, passing requests for other screens on to the functions
 * installed earlier.
 */
#include "game/modes/free/free_mode.h"

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/frame.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/app/gameflow.h"
#include "game/app/mode_services.h"
#include "game/battle/mode/battle_mode_state.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_main.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/setup_strength_rank.h"
#include "game/data/state/stage_info_record.h"
#include "game/modes/free/free_battle_result_frame.h"
#include "game/modes/free/free_battle_settings.h"
#include "game/modes/free/free_battle_setup.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "game/modes/free/free_frame.h"

// Sections: the run and its steps, the battle request of a free battle,
// installation.

namespace {

// The menu-screen flag of a screen that a mode runs.
constexpr uint32_t kFlagMenuScreen = 0x20;
// RunBattleSceneFrame is not followed by these blank frames here; only the screens going through
// RunModeScreen are.
constexpr int32_t kBlankFramesAfterScreen = 2;
// A result screen that could not be made counts as this ending.
constexpr int32_t kResultNotMade = 6;
constexpr int32_t kTimeLimitFactor = 60;
constexpr int32_t kLastVariant = 7;
constexpr uint32_t kRandomValues = 10000;
constexpr int8_t kFirstPlayerMark = 1;
constexpr int8_t kSecondPlayerMark = 2;

// For the menu and result screens only. The battle step tests the two frame codes itself, because
// a battle that ends with 2 still goes on to the result screen.
bool EndsMode(int32_t result) { return result == 2 || result == kFrameSoftReset || result == kFrameQuit; }

void AfterScreen() {
  PresentBlankFrames(GetGameSystem(), kBlankFramesAfterScreen);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
}

// Runs a screen made on the program heap to its end and gives it back.
template <class Screen>
int32_t RunModeScreen(Screen* screen) {
  // The screen must not be null, so callers test their allocation first. The flag is set for the
  // run alone, and the result is kept in a local because the screen is gone after the delete.
  screen->flags |= kFlagMenuScreen;
  const int32_t result = RunFrame(GetGameSystem(), screen);
  screen->flags &= ~kFlagMenuScreen;
  DeleteOnProgramHeap(screen);
  AfterScreen();
  return result;
}

// The officer of side 0's first slot carrying `mark`; -1 when none does.
int32_t FindMarkedOfficer(const BattleSetup* setup, int8_t mark) {
  // Only side 0 is searched, and the lowest slot wins when several carry the mark.
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    if (GetSlotKind(setup, 0, slot) == mark) return GetSlotOfficer(setup, 0, slot);
  }
  return -1;
}

// Static because InstallModeServices is given its address, which has to stay valid after
// InstallFreeMode returns.
ModeServices g_services;
// The creator and destroyer that were in the services before this mode's own; null until
// InstallFreeMode runs, and possibly after it, so both are tested before a call.
CFrame* (*g_createOther)(SCREEN_ID) = nullptr;
void (*g_destroyOther)(CFrame*) = nullptr;

CFrame* CreateFreeScreen(SCREEN_ID id) {
  if (id == SCREEN_FREE_BATTLE_RESULT) return NewOnProgramHeap<CFreeBattleResultFrame>();
  return g_createOther != nullptr ? g_createOther(id) : nullptr;
}

void DestroyFreeScreen(CFrame* frame) {
  // Mirrors CreateFreeScreen: a result screen is recognised by its type and returned to the
  // program heap it came from. A null frame fails the cast and goes on to the earlier destroyer.
  if (auto* result = dynamic_cast<CFreeBattleResultFrame*>(frame)) {
    DeleteOnProgramHeap(result);
    return;
  }
  if (g_destroyOther != nullptr) g_destroyOther(frame);
}

}  // namespace

// ------------------------------------------------------------ the run and its steps ---

void InitFreeModeRun(FreeModeRun* mode) {
  if (mode == nullptr) return;
  mode->nextModeIndex = kModeEnd;
  mode->stepIndex = kFreeStepMenu;
  mode->steps[kFreeStepMenu] = &RunFreeMenuStep;
  mode->steps[kFreeStepBattle] = &RunFreeBattleStep;
  mode->steps[kFreeStepResult] = &RunFreeResultStep;
  // These two slots only matter to a run started at step 3 or 4, since RunFreeMode leaves its loop
  // as soon as a step answers either index.
  mode->steps[kFreeStepToTitle] = &NextStepIndex;
  mode->steps[kFreeStepToMainMenu] = &NextStepIndex;
}

int32_t RunFreeMode(FreeModeRun* mode) {
  if (mode == nullptr) return kModeMainMenu;
  mode->nextModeIndex = kModeMainMenu;
  // Without the record the windows neither restore nor keep their values;
  // the mode runs all the same.
  (void)AllocFreeBattleSettings();
  // An answer outside 0..4 ends the loop, as does an empty table slot, which counts as
  // kFreeStepEnd. In that case nextModeIndex keeps the main menu value set above.
  while (mode->stepIndex >= 0 && mode->stepIndex < kFreeModeSteps) {
    FreeModeRun::Step step = mode->steps[mode->stepIndex];
    const int32_t next = step != nullptr ? step(mode) : kFreeStepEnd;
    mode->stepIndex = next;
    if (next == kFreeStepToTitle) {
      mode->nextModeIndex = kModeTitle;
      break;
    }
    if (next == kFreeStepToMainMenu) {
      mode->nextModeIndex = kModeMainMenu;
      break;
    }
  }
  // With the steps installed here, only an answer of kFreeStepToTitle could leave another value
  // than the main menu; the title then gives way to kModeEnd if the program is quitting.
  if (mode->nextModeIndex != kModeMainMenu) {
    mode->nextModeIndex = GetGameSystem()->IsQuitting() ? kModeEnd : kModeTitle;
  }
  // Both breaks and the loop's normal end pass through here, so the settings are released on each
  // path that allocated them. A return from inside the loop would skip this.
  FreeFreeBattleSettings();
  return mode->nextModeIndex;
}

int32_t RunFreeModeService() {
  // A new run on the stack each time, so every visit starts at the menu with no step left over
  // from the last one.
  FreeModeRun mode;
  InitFreeModeRun(&mode);
  return RunFreeMode(&mode);
}

int32_t RunFreeMenuStep(FreeModeRun*) {
  CFreeFrame* frame = NewOnProgramHeap<CFreeFrame>();
  if (frame == nullptr) return kFreeStepEnd;
  const int32_t result = RunModeScreen(frame);
  return EndsMode(result) ? kFreeStepEnd : kFreeStepBattle;
}

int32_t RunFreeBattleStep(FreeModeRun*) {
  // Without a set-up the request still holds the last battle's values;
  // fighting on them would show a battle the player never set up.
  if (!PrepareFreeBattle()) return kFreeStepEnd;
  // The battle's game-mode words (its time limit among them) come from the
  // request just filled.
  InitBattleModeState(GetGameModeState(), false, false);
  const int32_t result = RunBattleSceneFrame(kFlagMenuScreen);
  return result == kFrameSoftReset || result == kFrameQuit ? kFreeStepEnd : kFreeStepResult;
}

int32_t RunFreeResultStep(FreeModeRun*) {
  CFreeBattleResultFrame* frame = NewOnProgramHeap<CFreeBattleResultFrame>();
  // A missing screen yields 6, which EndsMode does not count as an end, so the player returns to
  // the menu instead of dropping out of the mode.
  const int32_t result = frame != nullptr ? RunModeScreen(frame) : kResultNotMade;
  return EndsMode(result) ? kFreeStepEnd : kFreeStepMenu;
}

// Called with stepIndex 3, it answers 4, which RunFreeMode takes as the way to the main menu.
int32_t NextStepIndex(FreeModeRun* mode) { return mode != nullptr ? mode->stepIndex + 1 : kFreeStepEnd; }

// ------------------------------------------- the battle request of a free battle ---

bool PrepareFreeBattle() {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  const FreeSetupHeader header = ReadFreeSetupHeader(setup);
  const int32_t firstOfficer = FindMarkedOfficer(setup, kFirstPlayerMark);
  const int32_t secondOfficer = FindMarkedOfficer(setup, kSecondPlayerMark);
  // A request battle takes its rank from the scenario, the other kinds from the set-up; the result
  // ends up in levelBasis.
  const int32_t rank = header.battleKind == kFreeSetupKindRequest ? GetScenarioStrengthRank(setup)
                                                                  : GetSetupStrengthRank(setup);
  const StageInfoRecord* scenario = GetStageInfoRecord(GetStageInfoTable(), header.scenarioId);

  // The block resets itself on its first use in the process only.
  BattleStateBlock* block = GetBattleStateBlock();
  InitBattleParamRecord(&block->params);
  block->params.group1[0] = static_cast<int16_t>(header.difficulty);
  block->params.group2[0] = static_cast<int16_t>(header.scenarioId);
  block->params.group3[0][0] = static_cast<int16_t>(firstOfficer);
  block->params.group3[0][1] = static_cast<int16_t>(secondOfficer);

  // Has to be read before the reset below. It counts towards playerCount and is written back once
  // the other fields are filled.
  const uint8_t held = GetBattleRequest()->pendingFlag;
  BattleRequest* request = ResetBattleRequest();
  request->requestKind = kFreeBattleRequestKind;
  const int32_t timeByte = scenario != nullptr ? scenario->byte4 : 0;
  // A byte4 of 10 gives 600 seconds; 0, or a scenario without a record, gives -1.
  request->timeLimitSeconds = timeByte != 0 ? timeByte * kTimeLimitFactor : -1;
  request->playerCount = IsOfficer(secondOfficer) || held != 0 ? 2 : 1;
  request->playerOfficer[0] = static_cast<int16_t>(firstOfficer);
  // With the held byte set but no second officer, playerCount is 2 while this entry keeps the
  // value the reset gave it.
  if (IsOfficer(secondOfficer)) request->playerOfficer[1] = static_cast<int16_t>(secondOfficer);
  request->stageId = static_cast<int16_t>(header.stageId);
  const int32_t variant = scenario != nullptr ? scenario->bytes16[0] : -1;
  // Only 0..7 pass: 7 stays 7, while 8 or a missing scenario record becomes -1.
  request->environmentRow = static_cast<int16_t>(variant >= 0 && variant <= kLastVariant ? variant : -1);
  request->season = 0;
  request->battleId = static_cast<int16_t>(header.scenarioId);
  request->levelBasis = static_cast<uint16_t>(rank);
  request->battleLevel = static_cast<int16_t>(header.difficulty);
  request->seed = static_cast<int32_t>(NextRandom() % kRandomValues);
  request->pendingFlag = held;

  // The record can be missing, because RunFreeMode carries on when its allocation fails.
  if (FreeBattleSettings* settings = GetFreeBattleSettings()) settings->valid = 1;
  // Cleared before the fight so that the set-up carries no outcome of an earlier battle into this
  // one.
  SetFreeSetupOutcome(setup, kFreeSetupNoOutcome);
  return true;
}

// ------------------------------------------------------------------ installation ---

void InstallFreeMode() {
  g_services = GetModeServices();
  // Saved before the two fields are overwritten; in the other order the fallback would be this
  // mode's own function, which would call itself without end for other screens.
  g_createOther = g_services.createScreen;
  g_destroyOther = g_services.destroyScreen;
  g_services.createScreen = &CreateFreeScreen;
  g_services.destroyScreen = &DestroyFreeScreen;
  g_services.runFreeMode = &RunFreeModeService;
  InstallModeServices(&g_services);
}
