/*
 * Steps one strategy event's script through its nodes and actions. StartStrategyEvent resets the
 * runner and places it on the event's first node; ResidenceTurnStep then alternates between
 * BeginAction, which asks a handler to start the current action, and FinishAction, which waits for
 * it, moves to the next slot or node, or ends the event. They communicate through the runner's
 * phase, outcome and state. A refused action or an unusable node leaves the phase finished, and
 * the following step stops the runner.
 */
#include "game/realm/events/strategy_event_runner.h"

namespace {

// Null for any index outside the table, so a negative next-node index can be looked up without a
// check by the caller.
const StrategyEventNode* Node(const StrategyEventRunner* runner, int32_t index) {
  const StrategyEventScript* script = runner->script;
  if (script == nullptr || script->nodes == nullptr || index < 0) return nullptr;
  const int32_t count = script->nodeCount < kEventScriptNodes ? script->nodeCount : kEventScriptNodes;
  return index < count ? &script->nodes[index] : nullptr;
}

const StrategyEventAction* ActionAt(const StrategyEventRunner* runner, const StrategyEventNode* node, int32_t slot) {
  const StrategyEventScript* script = runner->script;
  if (node == nullptr || slot < 0 || slot >= kEventNodeActions || script->actions == nullptr) return nullptr;
  const int32_t index = node->actions[slot];
  const int32_t count = script->actionCount < kEventScriptActions ? script->actionCount : kEventScriptActions;
  return index >= 0 && index < count ? &script->actions[index] : nullptr;
}

// The kind of the current action, -1 for an empty slot.
int32_t CurrentKind(const StrategyEventRunner* runner, int32_t* parameter) {
  const StrategyEventAction* action =
      ActionAt(runner, Node(runner, runner->state.stepIndex), runner->state.actionIndex);
  if (action == nullptr) return -1;
  // Written only for a filled slot; BeginAction therefore presets its parameter to 0.
  if (parameter != nullptr) *parameter = action->parameter;
  return action->kind;
}

// Slot 0 decides whether a node can be played at all: actions are read from slot 0 upwards and the
// first empty slot ends the node.
bool HasFirstAction(const StrategyEventRunner* runner, int32_t node) {
  return ActionAt(runner, Node(runner, node), 0) != nullptr;
}

// The event stops where it stands: the state re-initialised, not running.
void Stop(StrategyEventRunner* runner) {
  // This resets eventId to -1, so anything that needs the id has to run before Stop. The outcome
  // is not touched.
  InitStrategyEventState(&runner->state);
  runner->running = 0;
  runner->phase = kEventPhaseFinished;
}

// Runs the handler when it exists; a missing one refuses.
template <class F, class... A>
bool Ask(F function, A... arguments) {
  return function != nullptr && function(arguments...);
}

void BeginAction(StrategyEventRunner* runner) {
  const StrategyEventHandlers& handlers = *runner->handlers;
  int32_t parameter = 0;
  switch (CurrentKind(runner, &parameter)) {
    case kEventActionRule:
      runner->phase = Ask(handlers.runTurnPhase, runner, parameter) ? kEventPhaseRunning : kEventPhaseFinished;
      break;
    case kEventActionScene:
      runner->phase = Ask(handlers.resolveStrategyEvent, runner, parameter) ? kEventPhaseRunning : kEventPhaseFinished;
      break;
    case kEventActionBattle:
      if (Ask(handlers.checkBattle, runner, parameter)) {
        // Raised only once the battle is accepted; FinishAction takes it back when the action
        // completes.
        runner->outcome = kEventOutcomeBattle;
        runner->phase = kEventPhaseRunning;
      } else {
        runner->phase = kEventPhaseFinished;
      }
      break;
    default: runner->phase = kEventPhaseFinished; break;
  }
}

// True when the event ended with this step.
bool FinishAction(StrategyEventRunner* runner) {
  const StrategyEventHandlers& handlers = *runner->handlers;
  const int32_t kind = CurrentKind(runner, nullptr);
  // Any nonzero branch follows next[0]. Only a scene can change this 1, so rule and battle actions
  // take the first branch.
  int32_t branch = 1;
  switch (kind) {
    case kEventActionScene:
      // The phase stays running, so the next step asks again about the same action.
      if (Ask(handlers.isScenePlaying)) return false;
      // A missing answer handler counts as answer 0 and leads to next[1].
      branch = handlers.sceneAnswer != nullptr ? handlers.sceneAnswer() : 0;
      if (handlers.applyAnswer != nullptr) handlers.applyAnswer(runner, branch);
      break;
    case kEventActionBattle:
      if (handlers.clearSceneShown != nullptr) handlers.clearSceneShown();
      runner->outcome = kEventOutcomeNone;
      break;
    case kEventActionRule:
      // Without a way to ask, the scene counts as settled.
      if (handlers.isSceneSettled != nullptr && !handlers.isSceneSettled()) return false;
      if (handlers.clearSceneShown != nullptr) handlers.clearSceneShown();
      break;
    default: runner->phase = kEventPhaseFinished; return false;
  }
  const StrategyEventNode* node = Node(runner, runner->state.stepIndex);
  if (node == nullptr) {
    Stop(runner);
    return true;
  }
  // Set after the battle case has cleared the outcome, so a leave node that ends in a battle
  // action still reports 1.
  if (node->kind == kEventNodeLeave) runner->outcome = kEventOutcomeLeave;
  // After slot 7 the index becomes 8, which fails the check below and moves on to the branch.
  if (runner->state.actionIndex < kEventNodeActions) ++runner->state.actionIndex;
  if (runner->state.actionIndex < kEventNodeActions && ActionAt(runner, node, runner->state.actionIndex) != nullptr) {
    runner->phase = kEventPhaseBegin;
    return false;
  }
  const int32_t next = branch == 0 ? node->next[1] : node->next[0];
  if (next < 0) {
    // Both calls come before Stop, while the state still holds the event id.
    if (handlers.markHappened != nullptr && runner->state.eventId >= 0 && runner->state.eventId < kStrategyEventIds) {
      handlers.markHappened(runner->state.eventId);
    }
    if (handlers.endHook != nullptr) handlers.endHook(runner);
    Stop(runner);
    return true;
  }
  runner->phase = kEventPhaseBegin;
  runner->state.actionIndex = 0;
  runner->state.stepIndex = next;
  // After a rule or battle action the target node itself is passed over: with next 12 and node
  // 12's next[0] at 15, the event continues at 15. After a scene it continues at 12.
  if (kind != kEventActionScene) {
    const StrategyEventNode* moved = Node(runner, next);
    runner->state.stepIndex = moved != nullptr ? moved->next[0] : -1;
  }
  // Covers a -1 from the line above too; the following step then stops the event without marking
  // it or running the end hook.
  if (!HasFirstAction(runner, runner->state.stepIndex)) runner->phase = kEventPhaseFinished;
  return false;
}

constexpr StrategyEventHandlers kNoHandlers{};

}  // namespace

StrategyEventState* InitStrategyEventState(StrategyEventState* state) {
  if (state == nullptr) return nullptr;
  state->eventId = -1;
  state->stepIndex = -1;
  state->actionIndex = 0;
  state->pendingEvent = kNoPendingEvent;
  state->goldAmount = state->counterAmount = 0;
  for (int32_t& officer : state->officerSlots) officer = -1;
  state->parameter = 0;
  state->forced = 0;
  state->pendingPhaseType = -1;
  state->bestPriority = 0;
  state->step = 0;
  return state;
}

void StartStrategyEvent(StrategyEventRunner* runner, const StrategyEventScript* script,
                        const StrategyEventHandlers* handlers, int32_t eventId, int32_t parameter) {
  if (runner == nullptr) return;
  InitStrategyEventState(&runner->state);
  runner->script = script;
  runner->handlers = handlers != nullptr ? handlers : &kNoHandlers;
  runner->outcome = kEventOutcomeNone;
  runner->state.eventId = eventId;
  runner->state.parameter = parameter;
  runner->state.actionIndex = 0;
  runner->running = 1;
  // Running but finished is the state left by the early return: the first step then stops the
  // runner and reports the end.
  runner->phase = kEventPhaseFinished;
  if (script == nullptr || script->firstNodes == nullptr || eventId < 0 || eventId >= kStrategyEventIds ||
      eventId >= script->eventCount) {
    return;
  }
  runner->state.stepIndex = script->firstNodes[eventId];
  if (HasFirstAction(runner, runner->state.stepIndex)) runner->phase = kEventPhaseBegin;
}

bool ResidenceTurnStep(StrategyEventRunner* runner) {
  if (runner == nullptr || runner->running == 0) return true;
  // BeginAction and FinishAction dereference the handler set unchecked, so a runner that was not
  // set up through StartStrategyEvent gets the empty set here.
  if (runner->handlers == nullptr) runner->handlers = &kNoHandlers;
  if (runner->phase == kEventPhaseBegin) {
    BeginAction(runner);
    return false;
  }
  if (runner->phase == kEventPhaseRunning) return FinishAction(runner);
  // A refused action or a missing node: the event is over without its end
  // hook (the script did not reach its end).
  Stop(runner);
  return true;
}
