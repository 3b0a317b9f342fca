#include "game/realm/events/strategy_event_actions.h"

#include "game/realm/events/event_actor_routines.h"
#include "game/realm/events/event_choice_follow_ups.h"
#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kMessageActors = 0;
constexpr int32_t kSceneActors = 1;

using KeyRow = EventKeyRow<EventActorRoutine>;

constexpr KeyRow kMessageRows[] = {
    {0, 0, 1, 0, &PickActorsWithNoOfficer},
    {44, 46, 19, 0, &PickActorsWithNoOfficer},
    {47, 49, 20, 0, &PickActorsWithNoOfficer},
    {114, 114, 1, 0, &PickActorsWithNoOfficer},

    {448, 448, 28, 0, &PickActorsFromParamSlot},
    {448, 448, 29, 0, &PickActorsFromParamSlot},
    {491, 497, 28, 0, &PickActorsFromParamSlot},
    {491, 497, 29, 0, &PickActorsFromParamSlot},

    {11, 11, 6, 2, &PickActorsFromMainOfficer},
    {11, 11, 9, 0, &PickActorsFromMainOfficer},
    {11, 11, 10, 1, &PickActorsFromMainOfficer},
    {12, 13, 0, 1, &PickActorsFromMainOfficer},
    {12, 13, 6, 2, &PickActorsFromMainOfficer},
    {20, 20, 28, 1, &PickActorsFromMainOfficer},
    {20, 20, 30, 1, &PickActorsFromMainOfficer},
    {38, 40, 17, 0, &PickActorsFromMainOfficer},
    {50, 52, 21, 0, &PickActorsFromMainOfficer},
    {80, 80, 32, 0, &PickActorsFromMainOfficer},
    {86, 86, 33, 0, &PickActorsFromMainOfficer},
    {86, 86, 34, 1, &PickActorsFromMainOfficer},
    {86, 86, 35, 2, &PickActorsFromMainOfficer},
    {96, 96, 22, 0, &PickActorsFromMainOfficer},
    {96, 96, 23, 1, &PickActorsFromMainOfficer},
    {96, 96, 24, 2, &PickActorsFromMainOfficer},
    {101, 101, 25, 0, &PickActorsFromMainOfficer},
    {101, 101, 26, 1, &PickActorsFromMainOfficer},
    {101, 101, 27, 2, &PickActorsFromMainOfficer},
    {105, 105, 50, 0, &PickActorsFromMainOfficer},
    {105, 105, 51, 1, &PickActorsFromMainOfficer},
    {105, 105, 52, 2, &PickActorsFromMainOfficer},
    {106, 106, 53, 0, &PickActorsFromMainOfficer},
    {106, 106, 54, 1, &PickActorsFromMainOfficer},
    {106, 106, 55, 2, &PickActorsFromMainOfficer},
    {107, 113, 28, 1, &PickActorsFromMainOfficer},
    {107, 113, 30, 1, &PickActorsFromMainOfficer},

    {3, 3, 3, 0, &PickActorsFromMainOfficerUnchecked},
    {3, 10, 4, 1, &PickActorsFromMainOfficerUnchecked},
    {3, 10, 6, 2, &PickActorsFromMainOfficerUnchecked},
    {7, 7, 46, 0, &PickActorsFromMainOfficerUnchecked},
    {4, 6, 8, 0, &PickActorsFromMainOfficerUnchecked},
    {8, 10, 8, 0, &PickActorsFromMainOfficerUnchecked},

    {2, 2, 0, 0, &PickActorsFromSecondOfficer},
    {16, 17, 11, 0, &PickActorsFromOfficerPair},

    {449, 449, 36, 0, &PickActorsFromOfficerPairUnchecked},
    {450, 450, 37, 0, &PickActorsFromOfficerPairUnchecked},
    {451, 451, 38, 0, &PickActorsFromOfficerPairUnchecked},
    {452, 452, 39, 0, &PickActorsFromOfficerPairUnchecked},
    {453, 453, 40, 0, &PickActorsFromOfficerPairUnchecked},
    {454, 454, 41, 0, &PickActorsFromOfficerPairUnchecked},
    {455, 455, 42, 0, &PickActorsFromOfficerPairUnchecked},
    {456, 456, 43, 0, &PickActorsFromOfficerPairUnchecked},
    {457, 457, 44, 0, &PickActorsFromOfficerPairUnchecked},
    {458, 458, 45, 0, &PickActorsFromOfficerPairUnchecked},
    {501, 501, 56, 0, &PickActorsFromOfficerPairUnchecked},

    {22, 22, 12, 0, &PickActorsFromCouple},
    {23, 29, 13, 0, &PickActorsFromCouple},
    {30, 30, 14, 0, &PickActorsFromCouple},
    {31, 31, 13, 0, &PickActorsFromCouple},

    {41, 43, 18, 0, &PickActorsFromPlayerRuler},
    {36, 37, 16, 0, &PickActorsIfPlayerFollowsLeader},

    {3, 3, 5, 1, &JoinMainOfficerInfluence},
    {5, 5, 7, 1, &TakePost2InMainOfficerInfluence},
    {6, 6, 7, 1, &TakePost3InMainOfficerInfluence},
    {7, 7, 5, 1, &DefectToMainOfficerInfluence},
    {8, 8, 7, 1, &DefectAsLeaderToMainOfficerInfluence},
    {9, 9, 7, 1, &DefectToPost2InMainOfficerInfluence},
    {10, 10, 7, 1, &DefectToPost3InMainOfficerInfluence},
    {4, 4, 7, 1, &JoinAsLeaderInMainOfficerInfluence},
    {35, 35, 57, 0, &BringInOfficer1700WithThird},
    {34, 34, 31, 0, &BringInOfficer1700WithSecondAndThird},
};

constexpr KeyRow kSceneRows[] = {
    {448, 448, 4, 0, &PickSceneActorsFromParamSlot},
    {491, 495, 4, 0, &PickSceneActorsFromParamSlot},
    {496, 497, 4, 1, &PickSceneActorsFromParamSlot},
    {496, 497, 4, 2, &PickSceneActorsFromParamSlot},

    {561, 561, 4, 0, &PickSceneActorsFromParamPair},
    {564, 568, 4, 0, &PickSceneActorsFromParamPair},
    {569, 570, 4, 1, &PickSceneActorsFromParamPair},
    {569, 570, 4, 2, &PickSceneActorsFromParamPair},

    {19, 19, 5, 1, &PickSceneActorsFromMainOfficer},
    {20, 20, 4, 3, &PickSceneActorsFromMainOfficer},
    {107, 111, 4, 3, &PickSceneActorsFromMainOfficer},
    {112, 113, 4, 5, &PickSceneActorsFromMainOfficer},
    {112, 113, 4, 6, &PickSceneActorsFromMainOfficer},

    {20, 20, 3, 0, &PickSceneActorsFromMainPair},
    {107, 113, 3, 0, &PickSceneActorsFromMainPair},

    {114, 114, 13, 0, &PickSceneActorsUnlessBattlePending},
};

// The actors as the presentation takes them: officer, value, pair by pair.
void PairWords(const EventActorSlots& actors, int32_t pairs, int32_t* words) {
  for (int32_t i = 0; i < pairs; ++i) {
    words[2 * i] = actors.pairs[i].officer;
    words[2 * i + 1] = actors.pairs[i].value;
  }
}

// In generic mode the current parameter slot names the officers; otherwise
// the key's routine decides.
bool FillActors(StrategyEventRunner* runner, int32_t kind, EventActorSlots* actors) {
  if (runner->actionInputs.genericMode != 0) {
    const ActionParamSlot* slot = GetCurrentParamSlot(runner);
    const ActionParamSlot none{};
    const int32_t* named = (slot != nullptr ? slot : &none)->officers;
    if (kind == kMessageActors) {
      ResolveMessageActors(runner, actors, named[0], named[1], named[2]);
    } else {
      ResolveSceneActors(runner, actors, named[0], named[1], named[2]);
    }
    return true;
  }
  const int32_t key = CurrentEventActionKey(runner);
  const EventActorRoutine routine = kind == kMessageActors ? FindMessageRoutine(key) : FindSceneRoutine(key);
  return routine != nullptr && routine(runner, actors);
}

}  // namespace

// ------------------------------------------------------------ the current action

int32_t GetEventActionKind(const StrategyEventRunner* runner) {
  const StrategyEventAction* action = GetCurrentEventAction(runner);
  return action != nullptr ? action->kind : -1;
}

int32_t GetEventActionValue(const StrategyEventRunner* runner) {
  const StrategyEventAction* action = GetCurrentEventAction(runner);
  return action != nullptr ? action->parameter : -1;
}

int32_t GetEventStepNumber(const StrategyEventRunner* runner) {
  if (runner == nullptr || runner->script == nullptr || runner->script->firstNodes == nullptr) return -1;
  const int32_t event = runner->state.eventId;
  if (event < 0 || event >= kStrategyEventIds || event >= runner->script->eventCount) return -1;
  const int32_t first = runner->script->firstNodes[event];
  if (first < 0 || runner->state.stepIndex < first) return -1;
  return runner->state.stepIndex - first;
}

const ActionParamSlot* GetCurrentParamSlot(const StrategyEventRunner* runner) {
  if (runner == nullptr) return nullptr;
  const int32_t index = runner->state.actionIndex;
  return index >= 0 && index < kActionParamSlots ? &runner->actionInputs.paramSlots[index] : nullptr;
}

// ------------------------------------------------------------------- the key

int32_t StrategyEventActionKey(int32_t eventId, int32_t value, int32_t step) {
  // Wrapping 32-bit arithmetic, as the tables were keyed; no real triple
  // comes near the limits.
  const uint32_t inner = static_cast<uint32_t>(eventId) * 256u + static_cast<uint32_t>(value);
  return static_cast<int32_t>(inner * 10u + static_cast<uint32_t>(step % 10));
}

int32_t CurrentEventActionKey(const StrategyEventRunner* runner) {
  const int32_t value = GetEventActionValue(runner);
  const int32_t step = GetEventStepNumber(runner);
  // A missing action or step would otherwise wrap onto a neighbour's key.
  if (value < 0 || step < 0) return -1;
  return StrategyEventActionKey(runner->state.eventId, value, step);
}

EventActorRoutine FindMessageRoutine(int32_t key) { return FindByEventKey(kMessageRows, key); }
EventActorRoutine FindSceneRoutine(int32_t key) { return FindByEventKey(kSceneRows, key); }

// --------------------------------------------------------- the action routines

bool StartMessageAction(StrategyEventRunner* runner) {
  if (runner == nullptr) return false;
  const RealmServices& services = GetRealmServices();
  services.resetSharedMessageKind();
  EventActorSlots actors;
  if (!FillActors(runner, kMessageActors, &actors)) return false;
  int32_t words[2 * kEventMessagePairs];
  PairWords(actors, kEventMessagePairs, words);
  services.storeEventMessage(GetEventActionValue(runner), words);
  services.raiseEventPresentationPending();
  return true;
}

bool StartSceneAction(StrategyEventRunner* runner) {
  if (runner == nullptr) return false;
  const RealmServices& services = GetRealmServices();
  services.resetSharedMessageKind();
  EventActorSlots actors;
  if (!FillActors(runner, kSceneActors, &actors)) return false;
  int32_t words[kEventSceneWords];
  words[0] = GetEventActionValue(runner);
  PairWords(actors, kEventScenePairs, words + 1);
  services.storeEventScene(words);
  return true;
}

void RunChoiceFollowUp(StrategyEventRunner* runner, int32_t answer) {
  if (runner == nullptr) return;
  const EventFollowUp followUp = FindChoiceFollowUp(CurrentEventActionKey(runner));
  if (followUp != nullptr) followUp(runner, answer);
}

// ------------------------------------------------------ the runner's handler set

void InstallStrategyEventActions(StrategyEventHandlers* handlers) {
  if (handlers == nullptr) return;
  handlers->runTurnPhase = [](StrategyEventRunner* runner, int32_t) { return StartMessageAction(runner); };
  handlers->checkBattle = [](StrategyEventRunner* runner, int32_t) { return StartSceneAction(runner); };
  handlers->applyAnswer = &RunChoiceFollowUp;
}
