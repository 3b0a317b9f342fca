#pragma once
// StrategyEventRunner: the one record of a realm game through which a
// strategy event's script runs, one step per frame step. The script is a
// node table (each node two next-node indices, a kind byte and eight action
// slots) over an action table (kind and parameter); an event id selects its
// first node. What an action does (the event's rule handler, its scene, the
// battle check, the answer step, the end hook) belongs to the event rules
// and the residence's scene; the runner receives them as a handler set when
// it is set up, and a missing handler answers "refused".
//
// Sections: the script, the runner, the step.
//
// Threads: the thread that steps the residence.

#include <cstdint>

// ------------------------------------------------------------------ the script

inline constexpr int32_t kEventNodeActions = 8;
inline constexpr int32_t kEventScriptNodes = 1024;
inline constexpr int32_t kEventScriptActions = 512;
inline constexpr int32_t kStrategyEventIds = 576;
inline constexpr int32_t kNoPendingEvent = 577;
inline constexpr int32_t kEventOfficerSlots = 17;

// Action kinds.
inline constexpr int32_t kEventActionRule = 0;
inline constexpr int32_t kEventActionScene = 1;
inline constexpr int32_t kEventActionBattle = 2;
// A node of this kind makes the event leave the residence (outcome 1).
inline constexpr uint8_t kEventNodeLeave = 2;

struct StrategyEventNode {
  int16_t next[2];                        // 0: first branch, 1: second branch; negative ends
  uint8_t kind;
  uint8_t reserved;
  int16_t actions[kEventNodeActions];     // action table indices, -1 empty
};

struct StrategyEventAction {
  int32_t kind;
  int32_t parameter;
};

// A view of the loaded script tables; counts beyond the limits are read as
// the limits.
struct StrategyEventScript {
  const StrategyEventNode* nodes = nullptr;
  int32_t nodeCount = 0;
  const StrategyEventAction* actions = nullptr;
  int32_t actionCount = 0;
  const int16_t* firstNodes = nullptr;   // per event id
  int32_t eventCount = 0;
};

// ------------------------------------------------------------------ the runner

// Outcomes.
inline constexpr int32_t kEventOutcomeNone = 0;
inline constexpr int32_t kEventOutcomeLeave = 1;
inline constexpr int32_t kEventOutcomeBattle = 3;
// Phases: 0 begin the action, 1 the action runs, any other value finished.
inline constexpr int32_t kEventPhaseBegin = 0;
inline constexpr int32_t kEventPhaseRunning = 1;
inline constexpr int32_t kEventPhaseFinished = -1;

// The event chosen for the turn and the event being played. The turn's
// selection (strategy_event_table.h) fills pendingEvent, the officer slots,
// the two amounts (for the money and the officer-counter follow-ups) and
// the fields after `parameter`; actionIndex doubles as the candidate record
// index of a forced event's prepared alternatives.
struct StrategyEventState {
  int32_t eventId;
  int32_t stepIndex;     // the current node
  int32_t actionIndex;   // 0..8
  int32_t pendingEvent;
  int32_t officerSlots[kEventOfficerSlots];
  int32_t goldAmount;
  int32_t counterAmount;
  int32_t parameter;
  uint8_t forced;            // the pending event was forced
  uint8_t indexBuilt;        // firstStep holds the script index
  int32_t pendingPhaseType;  // the phase type the pending event was found in, -1
  int32_t bestPriority;      // the pending event's priority, compared unsigned
  int32_t step;              // script step, counted from the event's first node
  int16_t firstStep[kStrategyEventIds];  // first node per event id, -1 none
};

struct StrategyEventRunner;

// What the actions do. Every member may be null.
struct StrategyEventHandlers {
  // Kind 0: the event's rule handler accepts the action.
  bool (*runTurnPhase)(StrategyEventRunner* runner, int32_t parameter) = nullptr;
  // Kind 1: the event's scene started.
  bool (*resolveStrategyEvent)(StrategyEventRunner* runner, int32_t parameter) = nullptr;
  // Kind 2: the battle check accepts (the battle is then entered).
  bool (*checkBattle)(StrategyEventRunner* runner, int32_t parameter) = nullptr;
  // The event scene still plays; its answer byte once it has ended.
  bool (*isScenePlaying)() = nullptr;
  int32_t (*sceneAnswer)() = nullptr;
  // The event's answer step with the branch of a scene action.
  void (*applyAnswer)(StrategyEventRunner* runner, int32_t branch) = nullptr;
  // The residence scene is ready and not in state 4.
  bool (*isSceneSettled)() = nullptr;
  void (*clearSceneShown)() = nullptr;
  // Runs when the event ends.
  void (*endHook)(StrategyEventRunner* runner) = nullptr;
  // The calendar's happened set; the event id's bit is set when it ends.
  void (*markHappened)(int32_t eventId) = nullptr;
};

struct StrategyEventRunner {
  int32_t phase = kEventPhaseFinished;
  int32_t outcome = kEventOutcomeNone;
  StrategyEventState state{};
  uint8_t running = 0;
  const StrategyEventScript* script = nullptr;
  const StrategyEventHandlers* handlers = nullptr;
};

// Event id -1, pending event 577 (none), both amounts 0, officer slots -1,
// not forced, pending phase type -1, best priority 0, step 0; the script
// index and its flag are kept, so the index survives every new event.
// Returns `state` (null for null).
StrategyEventState* InitStrategyEventState(StrategyEventState* state);
// The runner set up for `eventId` with its parameter: the state
// initialised, the first node of the event, action 0, phase 0, outcome 0,
// running. An event without a script, or whose first node is missing or
// has no first action, is set up finished (phase -1).
void StartStrategyEvent(StrategyEventRunner* runner, const StrategyEventScript* script,
                        const StrategyEventHandlers* handlers, int32_t eventId, int32_t parameter);

// -------------------------------------------------------------------- the step

// One step of the running event; true when the event has ended (also for
// a runner that is not running, or a null one). The outcome stays readable
// after the end.
bool ResidenceTurnStep(StrategyEventRunner* runner);
