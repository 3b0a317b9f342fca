#pragma once
// The strategy-event action dispatch: how the runner starts a message or a
// scene action and concludes a choice. One key, made of the event, the
// action's value and the step number mod 10, chooses the event-specific
// routine in all of them, so one engine plays every event while each event
// keeps its own rules for who takes part and what changes
// (event_actor_routines.h for the participants, event_choice_follow_ups.h
// for the consequences of an answer).
//
// Sections: the actor pairs, the current action, the key, the action
// routines, the runner's handler set.
//
// The actions work on the realm's StrategyEventContext
// (strategy_event_table.h): its pending event, script step, action index,
// officer slots, parameter slots and generic mode. The participants are
// resolved and the message or scene handed to the event presentation
// through RealmServices (realm_services.h).
//
// Threads: the thread that steps the residence.

#include <cstddef>
#include <cstdint>

struct ActionParamSlot;
struct StrategyEventContext;
struct StrategyEventHandlers;

// ------------------------------------------------------------- the actor pairs
inline constexpr int32_t kEventMessagePairs = 8;
inline constexpr int32_t kEventScenePairs = 9;
// The scene hand-over: the scene number, then nine pairs.
inline constexpr int32_t kEventSceneWords = 1 + 2 * kEventScenePairs;

// One participant of a message or actor of a scene: the officer and its
// side value, both -1 for an empty pair.
struct EventActorPair {
  int32_t officer = -1;
  int32_t value = -1;
};
// A message uses the first eight pairs, a scene all nine.
struct EventActorSlots {
  EventActorPair pairs[kEventScenePairs];
};
static_assert(sizeof(EventActorSlots) == 8 * kEventScenePairs);

// ------------------------------------------------------------ the current action
// The pending event's current action: action slot `actionIndex` of the
// script step `step` (strategy_event_resolution.h, FindEventScriptAction).
// Its kind (0 message, 1 choice, 2 scene) and value (the message, choice or
// scene number); -1 when the step, the entry or the record is missing.
int32_t GetEventActionKind(const StrategyEventContext* context);
int32_t GetEventActionValue(const StrategyEventContext* context);
// The parameter slot of the current action (its words 0..2 name three
// officers); null past the last action.
const ActionParamSlot* GetCurrentParamSlot(const StrategyEventContext* context);

// ------------------------------------------------------------------- the key
// (eventId x 256 + value) x 10 + step mod 10, in 32-bit arithmetic as the
// event tables are keyed (values go past 255, so unlike the direction
// scenes' key two events may share a key).
int32_t StrategyEventActionKey(int32_t eventId, int32_t value, int32_t step);
// The key of the current action; -1, which selects nothing, when the
// action or the step is missing.
int32_t CurrentEventActionKey(const StrategyEventContext* context);

// A row of a key table: events firstEvent..lastEvent, each with this
// action value and step (mod 10). Rows are matched by their keys, not by
// their fields, so that two triples with the same key select the same
// routine; the first matching row wins.
template <class Routine>
struct EventKeyRow {
  int16_t firstEvent;
  int16_t lastEvent;
  int16_t value;
  int8_t step;
  Routine routine;
};
template <class Routine, size_t N>
Routine FindByEventKey(const EventKeyRow<Routine> (&rows)[N], int32_t key) {
  for (const EventKeyRow<Routine>& row : rows) {
    for (int32_t event = row.firstEvent; event <= row.lastEvent; ++event) {
      if (StrategyEventActionKey(event, row.value, row.step) == key) return row.routine;
    }
  }
  return nullptr;
}

// A message or scene routine fills the pairs and answers true, or refuses.
using EventActorRoutine = bool (*)(StrategyEventContext* context, EventActorSlots* actors);
// The routine a message or scene key selects; null for a key without a row.
// The generic message keys select the routine that names no officer.
EventActorRoutine FindMessageRoutine(int32_t key);
EventActorRoutine FindSceneRoutine(int32_t key);

// --------------------------------------------------------- the action routines
// Starts the current message: the shared message state cleared, the eight
// pairs resolved (in generic mode from the current parameter slot's three
// officers, otherwise by the key's routine), the message handed to the
// presentation and its pending flag raised. False, with nothing handed
// over, when the key has no routine or the routine refuses.
bool StartMessageAction(StrategyEventContext* context);
// Starts the current scene in the same way with nine pairs; the
// presentation receives the scene number and the pairs (19 words).
bool StartSceneAction(StrategyEventContext* context);
// The consequences of the current choice after the player answered it
// (`answer` non-zero: the first option); generic mode is not consulted and
// a key without a follow-up changes nothing.
void RunChoiceFollowUp(StrategyEventContext* context, int32_t answer);

// ------------------------------------------------------ the runner's handler set
// Message actions (the runner's kind 0), scene actions (kind 2) and the
// answer of a choice (kind 1) run through the routines above, the start of
// a choice through ResolveStrategyEvent (strategy_event_resolution.h), all
// on the realm's strategy-event context (GetStrategyEventContext), whose
// state the turn step keeps at the action it plays; without a context they
// refuse. The other members are left as they are.
void InstallStrategyEventActions(StrategyEventHandlers* handlers);
