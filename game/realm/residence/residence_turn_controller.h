#pragma once
// ResidenceTurnController: the one record of a realm game behind the
// residence frames. It walks the month through its states (turn start,
// turn event, computer phase, council, player phase, turn end, realm
// unified or lost), one step per frame step, and keeps where it stands
// when a frame ends for a battle or a scene, so the next residence frame
// resumes there. Its window pointers reach the controls of the running
// frame; they are valid only between the frame's scene start and its
// shutdown.
//
// Sections: the records, the controller, its life, the step, the scene
// change request, the turn procedures.
//
// Threads: the thread that steps the residence (the "FrameStepLoop"
// worker in the residence phase); nothing is locked.

#include <cstdint>

#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/ui/window.h"

class CDominyWindowBase;
class CDominyLifetitleCtrlWindow;
class CDominyCmdBase;
class CStrategyCtrlWindow;
class CDominyStrategyEventInvadeWin;
class CWarCouncilCtrlWindow;
class CNpcBtlProcess;

// ----------------------------------------------------------------- the records

enum ResidenceTurnState : int32_t {
  kTurnStart = 0,
  kTurnResumeAtEnd = 1,
  kTurnEvent = 4,
  kTurnComputerPhase = 5,
  kTurnCouncil = 6,
  kTurnPlayerPhase = 7,
  kTurnEnd = 8,
  kTurnRealmUnified = 9,
  kTurnRealmLost = 10,
};

// Exit codes: what the realm flow does after the frame ends.
inline constexpr int32_t kExitNone = -1;
inline constexpr int32_t kExitEventScene = 0;
inline constexpr int32_t kExitResidence = 1;
inline constexpr int32_t kExitStartFrame = 2;
inline constexpr int32_t kExitResidencePlayer = 3;
// The frame's result code that leaves the residence for the realm flow.
inline constexpr int32_t kResidenceLeave = 1;
inline constexpr int32_t kResumePlayerPhase = 1;
inline constexpr int32_t kResumeSubStep = 13;

// The residence views the strategy control's view key steps through.
inline constexpr int32_t kResidenceViews = 5;
inline constexpr int32_t kSceneActorPairs = 8;
inline constexpr int32_t kSceneActorWords = 16;
inline constexpr int32_t kResidenceScenes = 400;
inline constexpr int32_t kSceneCharacters = 2360;
inline constexpr int32_t kScenePoses = 13;
inline constexpr int32_t kSceneChangeTicks = 16;
inline constexpr float kSceneFadeSeconds = 0.25f;
inline constexpr int32_t kPendingBattleWords = 19;
inline constexpr int32_t kAllianceListSize = 40;

struct ResidenceSceneRequest {
  int32_t state = -1;   // 0 or -1 idle, 1..4 running
  int32_t look = 0;
  int32_t stageSet = 0;
  int32_t ticks = 0;
  int32_t actors[kSceneActorWords];  // (character, pose) pairs
  int32_t scene = 0;
};

struct TurnStartState {
  int32_t subStep = 0;
  CCtrlWindow* incomes = nullptr;
  CCtrlWindow* levelUp = nullptr;
  CCtrlWindow* allianceChange = nullptr;
  int32_t ticks = 0;
  int32_t levelsGained = 0;
  int32_t position = -1;
  // The influences whose alliance with the player ended this month.
  int32_t allianceCount = 0;
  int32_t alliances[kAllianceListSize] = {};
};

struct TurnEndState {
  int32_t subStep = 0;
  int32_t outcome = -1;   // -1, 9 realm unified, 10 realm lost
  IResidenceScene* frame = nullptr;
  CDominyLifetitleCtrlWindow* lifeTitles = nullptr;
  CNpcBtlProcess* computerBattles = nullptr;
};

// The controls of the running frame.
struct ResidenceWindows {
  CDominyWindowBase* mask = nullptr;
  CDominyWindowBase* information = nullptr;
  CStrategyCtrlWindow* strategy = nullptr;
  CWarCouncilCtrlWindow* council = nullptr;
  void* unused = nullptr;
  CCtrlWindow* battleResultInfo = nullptr;
  CDominyStrategyEventInvadeWin* invasion = nullptr;
  CNpcBtlProcess* computerBattles = nullptr;
  CDominyLifetitleCtrlWindow* lifeTitles = nullptr;
  CCtrlWindow* incomes = nullptr;
  CCtrlWindow* levelUp = nullptr;
  CCtrlWindow* allianceChange = nullptr;
  IResidenceScene* frame = nullptr;
};

// ------------------------------------------------------------- the controller

struct ResidenceTurnController {
  int32_t state = kTurnStart;
  int32_t previousState = -1;
  int32_t subStep = 0;
  int32_t playerPhaseStarted = 0;
  uint8_t sceneReady = 0;
  uint8_t realmUnified = 0;
  uint8_t realmLost = 0;
  int32_t viewIndex = 0;
  ResidenceSceneRequest sceneRequest;
  ResidenceWindows windows;
  CDominyCmdBase* runningCommand = nullptr;
  // The definition id the strategy control decided and handed over because
  // the command rules could not build its command; the player phase drops
  // it and returns the control to its command menu. -1 none.
  int32_t handedCommandId = -1;
  int32_t delayCounter = 0;
  int32_t exitCode = kExitNone;
  uint8_t resume = 0;
  int32_t resumePoint = -1;
  int32_t pendingBattle[kPendingBattleWords];
  TurnStartState turnStart;
  TurnEndState turnEnd;
  CCtrlWindow commandHost;
  int32_t eventCast[kSceneActorWords];
  int32_t eventScene = 0;
  int32_t lastInfluence = -1;
  // The month's strategy event and the realm's tutorial-due byte.
  StrategyEventRunner runner;
  uint8_t tutorialDue = 0;

  ResidenceTurnController();
};

// ---------------------------------------------------------------- its life

// Made on the program heap when there is none; false when the heap is out
// of room. The realm mode deletes it at its end.
bool CreateResidenceTurnController();
ResidenceTurnController* GetResidenceTurnController();
void DeleteResidenceTurnController();
// The controller's exit code, which the realm flow maps to its next step;
// -1 without the controller.
int32_t GetResidenceExitCode();
// The 19 words of `entry` become the controller's pending battle entry;
// nothing without either.
void StorePendingBattleEntry(const int32_t entry[kPendingBattleWords]);

// ------------------------------------------------------------------ the step

// One step of the controller (the residence phase, once per frame step).
void StepResidenceTurnController(ResidenceTurnController* controller);

// The turn-end record prepared from the window pointers whenever the frame
// exists (a missing life-title or computer-battle control is skipped by
// the turn end); the state becomes the turn end at sub-step -1 either way.
void PrepareTurnEnd(ResidenceTurnController* controller);

// ------------------------------------------------------- the scene change request

// An idle request (state 0 or -1) starts a stage change: `frame`'s scene
// is hidden, the request takes the stage set and the look, state 1 and
// counter 0, and `frame` starts a fade-out of 0.25 s. Without a frame the
// request still starts (its step drops it). A running request, or any
// other state, is left as it is: false.
bool StartStageChange(ResidenceSceneRequest* request, IResidenceScene* frame, int32_t stageSet, int32_t look);
// The actor words and the scene stored in the request and as the event
// cast; applied at once when the scene's stage set is active and the main
// officer's look is unchanged, else started (when idle) with a fade-out.
// `stageSet` (0..2) is the set the scene's backdrop belongs to, `look`
// the look value of its main officer.
void StartEventWithActorSlots(ResidenceTurnController* controller, const int32_t actors[kSceneActorWords],
                              int32_t scene, int32_t stageSet, int32_t look);
// The immediate form of a scene's set-up: the actor words and the scene
// stored as the controller's event cast and applied to `frame` at once,
// without a request, a stage set change or fades (the residence
// re-entered after a command's scene, whose stage sets the load has just
// put in place). Nothing without the controller, the words or the frame.
void ApplyEventSceneCast(ResidenceTurnController* controller, IResidenceScene* frame,
                         const int32_t actors[kSceneActorWords], int32_t scene);
// One step; true while the request runs (the controller does nothing else).
bool StepSceneRequest(ResidenceTurnController* controller);

// ------------------------------------------------------------ the turn procedures

// True when the turn start is done.
bool TurnStartStep(ResidenceTurnController* controller);
// True when the turn end is done; its outcome says what follows.
bool TurnEndStep(ResidenceTurnController* controller);
// The controller's listener call of the turn start's controls.
void OnTurnStartControlClosed(void* controller);
// Ends the frame for the battle the event or the command entered.
void LeaveForBattle(ResidenceTurnController* controller);
void TurnEventStep(ResidenceTurnController* controller);
void ComputerPhaseStep(ResidenceTurnController* controller);
void PlayerPhaseStep(ResidenceTurnController* controller);
// The player phase back at the strategy control's command menu (sub-step
// 3), the command the control handed over unbuilt forgotten.
void ReturnPlayerPhaseToCommandMenu(ResidenceTurnController* controller);
// The controller's listener on the strategy control: takes the focus from
// it and closes it. A command the control handed over unbuilt goes on as
// its command would: the turn end to the turn's end (sub-step 15), any
// other back to the command menu (sub-step 1 without a running command).
void OnStrategyCtrlDone(void* controller);
// The strategy control's view step: the view index on by one (0..4) and
// the residence scene set up again for the player with it.
void StepResidenceView(void* controller);
// Sets the controller on to the next month after a turn end without an
// end of the game.
void BeginNextTurn(ResidenceTurnController* controller);
