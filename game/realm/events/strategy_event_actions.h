#pragma once
// The strategy-event action dispatch: how the runner starts a message or a
// scene action and concludes a choice. One key, made of the event, the
// action's value and the step number mod 10, chooses the event-specific
// routine in all of them, so one engine plays every event while each event
// keeps its own rules for who takes part and what changes
// (event_actor_routines.h for the participants, event_choice_follow_ups.h
// for the consequences of an answer).
//
// Sections: the current action, the key, the action routines, the
// runner's handler set.
//
// The participants are resolved and the message or scene handed to the
// event presentation through RealmServices (realm_services.h).
//
// Threads: the thread that steps the residence.

#include <cstddef>
#include <cstdint>

#include "game/realm/events/event_action_inputs.h"

struct StrategyEventRunner;
struct StrategyEventHandlers;

// ------------------------------------------------------------ the current action
// The kind (0 message, 1 choice, 2 scene) and the value (the message,
// choice or scene number) of the runner's current action; -1 when the
// step record, the action entry or the action record is missing.
int32_t GetEventActionKind(const StrategyEventRunner* runner);
int32_t GetEventActionValue(const StrategyEventRunner* runner);
// The current step counted from the event's first step; -1 without one.
int32_t GetEventStepNumber(const StrategyEventRunner* runner);
// The parameter slot of the current action; null past the last action.
const ActionParamSlot* GetCurrentParamSlot(const StrategyEventRunner* runner);

// ------------------------------------------------------------------- the key
// (eventId x 256 + value) x 10 + step mod 10, in 32-bit arithmetic as the
// event tables are keyed.
int32_t StrategyEventActionKey(int32_t eventId, int32_t value, int32_t step);
// The key of the runner's current action; -1, which selects nothing, when
// the action or the step is missing.
int32_t CurrentEventActionKey(const StrategyEventRunner* runner);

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
using EventActorRoutine = bool (*)(StrategyEventRunner* runner, EventActorSlots* actors);
// The routine a message or scene key selects; null for a key without a row.
// The generic message keys select the routine that names no officer.
EventActorRoutine FindMessageRoutine(int32_t key);
EventActorRoutine FindSceneRoutine(int32_t key);

// --------------------------------------------------------- the action routines
// Starts the current message: the shared message's kind back to 0, the
// eight pairs resolved (in generic mode from the current parameter slot's
// three officers, otherwise by the key's routine), the message handed to
// the presentation and its pending flag raised. False, with nothing handed
// over, when the key has no routine or the routine refuses.
bool StartMessageAction(StrategyEventRunner* runner);
// Starts the current scene in the same way with nine pairs; the
// presentation receives the scene number and the pairs (19 words).
bool StartSceneAction(StrategyEventRunner* runner);
// The consequences of the current choice after the player answered it
// (`answer` non-zero: the first option); generic mode is not consulted and
// a key without a follow-up changes nothing.
void RunChoiceFollowUp(StrategyEventRunner* runner, int32_t answer);

// ------------------------------------------------------ the runner's handler set
// Message actions (the runner's kind 0), scene actions (kind 2) and the
// answer of a choice (kind 1) run through the routines above; the start
// of a choice and the other members are left as they are.
void InstallStrategyEventActions(StrategyEventHandlers* handlers);
