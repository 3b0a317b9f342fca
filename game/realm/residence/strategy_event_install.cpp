#include "game/realm/residence/strategy_event_install.h"

#include "game/data/state/realm_calendar_block.h"
#include "game/realm/direction/strategy_direction_mgr.h"
#include "game/realm/events/event_bookkeeping.h"
#include "game/realm/events/strategy_event_actions.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/events/scene_rules_residence.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"

namespace {

ResidenceTurnRules g_eventTurnRules;
// The event actions' own set and the set the runner receives, which wraps
// it.
StrategyEventHandlers g_actions;
StrategyEventHandlers g_handlers;
RealmServices g_eventRealm;

bool IsEventId(int32_t id) { return id >= 0 && id < kStrategyEventIds; }

const StrategyEventScript* Script() {
  const StrategyEventContext* context = GetStrategyEventContext();
  return context != nullptr ? context->tables.script : nullptr;
}

// An accepted action runs; a refused one ends the run without the end
// hook, and the context then has nothing to play either.
bool Played(bool accepted) {
  StrategyEventContext* context = GetStrategyEventContext();
  if (context != nullptr) context->runnerState = accepted ? kEventPhaseRunning : -1;
  return accepted;
}

template <class F>
bool Begin(F action, StrategyEventRunner* runner, int32_t parameter) {
  FollowStrategyEventRunner(runner);
  return Played(action != nullptr && action(runner, parameter));
}

bool BeginRule(StrategyEventRunner* runner, int32_t parameter) {
  return Begin(g_actions.runTurnPhase, runner, parameter);
}
bool BeginScene(StrategyEventRunner* runner, int32_t parameter) {
  return Begin(g_actions.resolveStrategyEvent, runner, parameter);
}
// The presentation request of an event scene handed to the presentation.
constexpr int32_t kScenePresentation = 3;

bool BeginBattle(StrategyEventRunner* runner, int32_t parameter) {
  if (!Begin(g_actions.checkBattle, runner, parameter)) return false;
  if (StrategyEventContext* context = GetStrategyEventContext()) context->presentationRequest = kScenePresentation;
  return true;
}

void Answer(StrategyEventRunner* runner, int32_t branch) {
  FollowStrategyEventRunner(runner);
  if (g_actions.applyAnswer != nullptr) g_actions.applyAnswer(runner, branch);
}

// The residence scene of the running frame; null between frames.
IResidenceScene* Scene() {
  const ResidenceTurnController* c = GetResidenceTurnController();
  return c != nullptr ? c->windows.frame : nullptr;
}

// A state word of 4 is the scene still changing over.
constexpr int32_t kSceneChanging = 4;

bool IsSceneSettled() {
  IResidenceScene* scene = Scene();
  return scene == nullptr || (scene->IsSceneReady() && scene->GetSceneStateWord() != kSceneChanging);
}

void ClearSceneShown() {
  if (IResidenceScene* scene = Scene()) scene->SetSceneShown(false);
}

void MarkHappened(int32_t id) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr || !IsEventId(id)) return;
  calendar->happenedSet[id / 32] |= 1u << (id % 32);
}

void EndEvent(StrategyEventRunner* runner) {
  StrategyEventContext* context = GetStrategyEventContext();
  if (context == nullptr) return;
  // The context still follows the run's last step.
  if (runner != nullptr) RecordEventOutcome(runner->state.eventId, context->state.step);
  InitStrategyEventState(&context->state);
  context->genericMode = 0;
  context->runnerState = -1;
  context->presentationRequest = 0;
}

// The context keeps an event that was selected or forced for this id (its
// slots are the event's); any other start is a forced offer of the id.
void StartEvent(StrategyEventRunner* runner, int32_t eventId) {
  if (runner == nullptr) return;
  StrategyEventContext* context = GetStrategyEventContext();
  if (context != nullptr && context->state.pendingEvent != eventId) {
    OfferStrategyEvent(-1, context, eventId, true);
  }
  StartStrategyEvent(runner, Script(), &g_handlers, eventId, GetStrategyEventPriority(context, eventId));
  FollowStrategyEventRunner(runner);
}

// The runner of the events started away from the turn: the battle
// result's aftermath items, played on the result screen while the
// residence's own runner stands still.
StrategyEventRunner g_aftermathRunner;
constexpr int32_t kAftermathParameterWords = 3;

// The context reset and forced to the event (every earlier offer dropped),
// the item's three words in its first parameter block (the block marked
// as the event's), the runner started at the event's priority (the
// default one for an id without a definition).
void StartAftermathEvent(int32_t id, const int32_t* parameters) {
  StrategyEventContext* context = GetStrategyEventContext();
  if (context == nullptr) return;
  (void)OfferStrategyEvent(-1, context, id, true);
  context->state.eventId = id;
  if (parameters != nullptr) {
    for (int32_t w = 0; w < kAftermathParameterWords; ++w) context->paramSlots[0].words[w] = parameters[w];
  }
  // The parameter block is the event's: its actors are read from it.
  context->genericMode = 1;
  StartStrategyEvent(&g_aftermathRunner, Script(), &g_handlers, id, GetStrategyEventPriority(context, id));
  FollowStrategyEventRunner(&g_aftermathRunner);
}

// Nothing to step leaves the context as the other starters left it.
bool StepAftermathEvent() {
  if (g_aftermathRunner.running == 0) return true;
  const bool ended = ResidenceTurnStep(&g_aftermathRunner);
  FollowStrategyEventRunner(&g_aftermathRunner);
  return ended;
}

void DropAftermathEvent() {
  g_aftermathRunner.running = 0;
  g_aftermathRunner.phase = kEventPhaseFinished;
  g_aftermathRunner.outcome = kEventOutcomeNone;
}

// An event that enters a battle takes the game to the battle's screens.
bool AftermathEventLeftScreen() {
  return g_aftermathRunner.running != 0 && g_aftermathRunner.outcome == kEventOutcomeBattle;
}

bool ChooseEvent(StrategyEventRunner* runner) {
  if (runner == nullptr || !SelectRealmStrategyEvent()) return false;
  StartEvent(runner, GetStrategyEventContext()->state.pendingEvent);
  return runner->running != 0;
}

void BuildHandlers() {
  g_actions = StrategyEventHandlers{};
  InstallStrategyEventActions(&g_actions);
  g_handlers = StrategyEventHandlers{};
  g_handlers.runTurnPhase = &BeginRule;
  g_handlers.resolveStrategyEvent = &BeginScene;
  g_handlers.checkBattle = &BeginBattle;
  g_handlers.applyAnswer = &Answer;
  g_handlers.isScenePlaying = &IsDirectionScenePlaying;
  g_handlers.sceneAnswer = &GetDirectionSceneResult;
  g_handlers.isSceneSettled = &IsSceneSettled;
  g_handlers.clearSceneShown = &ClearSceneShown;
  g_handlers.markHappened = &MarkHappened;
  g_handlers.endHook = &EndEvent;
}

}  // namespace

void InstallStrategyEvents() {
  BuildHandlers();
  g_eventRealm = GetRealmServices();
  g_eventRealm.runResidenceSceneRule = &RunResidenceSceneRule;
  g_eventRealm.countOfficer1700Retirement = [] { CountOfficer1700Retirement(); };
  g_eventRealm.startAftermathEvent = &StartAftermathEvent;
  g_eventRealm.stepStrategyEventContext = &StepAftermathEvent;
  g_eventRealm.strategyEventLeftScreen = &AftermathEventLeftScreen;
  g_eventRealm.dropAftermathEvent = &DropAftermathEvent;
  InstallRealmServices(&g_eventRealm);
  g_eventTurnRules = GetResidenceTurnRules();
  g_eventTurnRules.chooseTurnEvent = &ChooseEvent;
  g_eventTurnRules.startStrategyEvent = &StartEvent;
  InstallResidenceTurnRules(&g_eventTurnRules);
}

bool EnterStrategyEvents() {
  if (GetStrategyEventContext() != nullptr) return true;
  return CreateStrategyEventContext(StrategyEventTables{});
}

void ReleaseStrategyEvents() { ReleaseStrategyEventContext(); }

const StrategyEventHandlers& GetStrategyEventHandlers() {
  if (g_handlers.runTurnPhase == nullptr) BuildHandlers();
  return g_handlers;
}

void FollowStrategyEventRunner(const StrategyEventRunner* runner) {
  StrategyEventContext* context = GetStrategyEventContext();
  if (context == nullptr || runner == nullptr) return;
  StrategyEventState& state = context->state;
  const int32_t id = runner->state.eventId;
  const int32_t first = IsEventId(id) && state.indexBuilt != 0 ? state.firstStep[id] : -1;
  const int32_t node = runner->state.stepIndex;
  state.step = first >= 0 && node >= first ? node - first : -1;
  state.actionIndex = runner->state.actionIndex;
  context->runnerState = runner->phase == kEventPhaseBegin || runner->phase == kEventPhaseRunning ? runner->phase : -1;
}
