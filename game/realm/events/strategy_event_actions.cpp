/*
 * Carries out the current action of the pending strategy event. The event, the action's value and
 * the step are packed into one key; a table finds the routine for that key, which fills in the
 * actors, and these go to the realm services as a flat row of words. Messages and scenes have
 * separate tables, and a player's answer finds its follow-up through the same key. In generic mode
 * the actors come from a parameter slot instead of a table. The position in the script is read
 * from the context each time, so the context must still stand on the action being handled.
 */
#include "game/realm/events/strategy_event_actions.h"

#include "game/realm/events/event_actor_routines.h"
#include "game/realm/events/event_choice_follow_ups.h"
#include "game/realm/events/strategy_event_resolution.h"
#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kMessageActors = 0;
constexpr int32_t kSceneActors = 1;

using KeyRow = EventKeyRow<EventActorRoutine>;

// A row gives the first and last event it covers, both included, then the value, the step and the
// routine. The row for events 12 to 13 with value 6 and step 2 thus answers to the keys 30782 and
// 33342. A lookup yields one routine, so a combination should stand in one row only.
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

// Rows have the same form as the message rows but are searched apart from them, so an event can
// have entries in both tables. The step matters as much as the value: value 4 belongs to step 3
// for events 107 to 111, but to steps 5 and 6 for 112 and 113.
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
  // The target needs room for twice the number of pairs: pair 0 fills words 0 and 1, pair 1 fills
  // words 2 and 3.
  for (int32_t i = 0; i < pairs; ++i) {
    words[2 * i] = actors.pairs[i].officer;
    words[2 * i + 1] = actors.pairs[i].value;
  }
}

// In generic mode the current parameter slot names the officers; otherwise
// the key's routine decides.
bool FillActors(StrategyEventContext* context, int32_t kind, EventActorSlots* actors) {
  if (context->genericMode != 0) {
    const ActionParamSlot* slot = GetCurrentParamSlot(context);
    // A missing slot reads as three times -1, and the resolver is still called with them.
    const int32_t a = slot != nullptr ? slot->words[0] : -1;
    const int32_t b = slot != nullptr ? slot->words[1] : -1;
    const int32_t c = slot != nullptr ? slot->words[2] : -1;
    if (kind == kMessageActors) {
      ResolveMessageActors(context, actors, a, b, c);
    } else {
      ResolveSceneActors(context, actors, a, b, c);
    }
    // Generic mode reports success in every case; only the table path below can fail.
    return true;
  }
  const int32_t key = CurrentEventActionKey(context);
  const EventActorRoutine routine = kind == kMessageActors ? FindMessageRoutine(key) : FindSceneRoutine(key);
  // False means either that the key has no row or that the routine itself declined; the callers
  // treat both alike. A missing action gives the key -1, which matches no row, since the lowest
  // key in the tables is 10, for event 0, value 1, step 0.
  return routine != nullptr && routine(context, actors);
}

// Finds the action from three fields of the state: pending event, action index and step. The
// result is null without a context, and the getters below turn null into -1.
const StrategyEventAction* CurrentAction(const StrategyEventContext* context) {
  if (context == nullptr) return nullptr;
  const StrategyEventState& state = context->state;
  return FindEventScriptAction(context, state.pendingEvent, state.actionIndex, state.step);
}

}  // namespace

// ------------------------------------------------------------ the current action

int32_t GetEventActionKind(const StrategyEventContext* context) {
  const StrategyEventAction* action = CurrentAction(context);
  return action != nullptr ? action->kind : -1;
}

// The value serves twice: it is the middle part of the key, and it is stored with the actors as
// the message or scene to show.
int32_t GetEventActionValue(const StrategyEventContext* context) {
  const StrategyEventAction* action = CurrentAction(context);
  return action != nullptr ? action->parameter : -1;
}

const ActionParamSlot* GetCurrentParamSlot(const StrategyEventContext* context) {
  if (context == nullptr) return nullptr;
  const int32_t index = context->state.actionIndex;
  // The pointer leads into the context itself, so it is good only as long as the context is and
  // must not be freed.
  return index >= 0 && index < kActionParamSlots ? &context->paramSlots[index] : nullptr;
}

// ------------------------------------------------------------------- the key

int32_t StrategyEventActionKey(int32_t eventId, int32_t value, int32_t step) {
  // Wrapping 32-bit arithmetic, as the tables were keyed; no real triple
  // comes near the limits.
  const uint32_t inner = static_cast<uint32_t>(eventId) * 256u + static_cast<uint32_t>(value);
  // Event 3, value 5, step 1 gives (3 * 256 + 5) * 10 + 1 = 7731. Values must stay below 256, or
  // they run into the next event: event 3 with value 256 has the key of event 4 with value 0.
  // Steps ten apart share a key, so 11 reads as 1.
  return static_cast<int32_t>(inner * 10u + static_cast<uint32_t>(step % 10));
}

int32_t CurrentEventActionKey(const StrategyEventContext* context) {
  // Also covers a null context, for which the value is -1. Unchecked, event 4 with value -1 would
  // get the key of event 3 with value 255.
  const int32_t value = GetEventActionValue(context);
  // A missing action would otherwise wrap onto a neighbour's key.
  if (value < 0) return -1;
  // A value of 0 or more proves that the context is not null, so it can be used here without
  // another test.
  return StrategyEventActionKey(context->state.pendingEvent, value, context->state.step);
}

EventActorRoutine FindMessageRoutine(int32_t key) { return FindByEventKey(kMessageRows, key); }
EventActorRoutine FindSceneRoutine(int32_t key) { return FindByEventKey(kSceneRows, key); }

// --------------------------------------------------------- the action routines

bool StartMessageAction(StrategyEventContext* context) {
  if (context == nullptr) return false;
  const RealmServices& services = GetRealmServices();
  // Cleared before the actors are looked for, so the old message state is gone even when no
  // routine is found and the action fails.
  services.clearSharedMessageState();
  EventActorSlots actors;
  if (!FillActors(context, kMessageActors, &actors)) return false;
  int32_t words[2 * kEventMessagePairs];
  PairWords(actors, kEventMessagePairs, words);
  services.storeEventMessage(GetEventActionValue(context), words);
  // Raised only after the message is stored, so whoever sees the presentation pending finds the
  // new message in place.
  services.raiseEventPresentationPending();
  return true;
}

// Works like StartMessageAction with two differences: the value travels as word 0 in front of the
// actor pairs, and no pending presentation is raised.
bool StartSceneAction(StrategyEventContext* context) {
  if (context == nullptr) return false;
  const RealmServices& services = GetRealmServices();
  services.clearSharedMessageState();
  EventActorSlots actors;
  if (!FillActors(context, kSceneActors, &actors)) return false;
  int32_t words[kEventSceneWords];
  words[0] = GetEventActionValue(context);
  // The pairs start at word 1, behind the value, so the array must hold one word more than twice
  // the number of scene pairs.
  PairWords(actors, kEventScenePairs, words + 1);
  services.storeEventScene(words);
  return true;
}

void RunChoiceFollowUp(StrategyEventContext* context, int32_t answer) {
  if (context == nullptr) return;
  // The key comes from the state at this moment, so the answer has to be applied before the action
  // index or step moves on. An action without a follow-up ignores the answer.
  const EventFollowUp followUp = FindChoiceFollowUp(CurrentEventActionKey(context));
  if (followUp != nullptr) followUp(context, answer);
}

// ------------------------------------------------------ the runner's handler set

void InstallStrategyEventActions(StrategyEventHandlers* handlers) {
  if (handlers == nullptr) return;
  // The handlers ignore the runner they are given and fetch the context at each call, so nothing
  // is bound when they are installed. This one starts the message actions.
  handlers->runTurnPhase = [](StrategyEventRunner*, int32_t) { return StartMessageAction(GetStrategyEventContext()); };
  handlers->resolveStrategyEvent = [](StrategyEventRunner*, int32_t) {
    return ResolveStrategyEvent(GetStrategyEventContext());
  };
  // Starts the scene actions, whatever the member's name suggests; its result tells whether a
  // scene was stored.
  handlers->checkBattle = [](StrategyEventRunner*, int32_t) { return StartSceneAction(GetStrategyEventContext()); };
  handlers->applyAnswer = [](StrategyEventRunner*, int32_t answer) {
    RunChoiceFollowUp(GetStrategyEventContext(), answer);
  };
}
