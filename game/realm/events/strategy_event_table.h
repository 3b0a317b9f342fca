#pragma once
// The strategy event table and its dispatcher: the realm's one
// StrategyEventContext, which holds a handler slot per event id and the
// event chosen for the turn, the turn's selection that runs the handlers
// phase by phase and keeps the offer of highest priority, and the
// residence request block.
//
// Sections: the definitions, the context, its life, the dispatcher, the
// residence request block.
//
// Event ids 0..255 are offered in phase type 0, 256..319 in phase type 1
// (only while the player's officer serves an influence), 320..383 in 2 and
// 384..447 in 3; ids 448..575 are never dispatched and only start forced
// (OfferStrategyEvent with force, strategy_event_rules.h).
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/events/strategy_event_runner.h"

// ------------------------------------------------------------ the definitions

inline constexpr int32_t kStrategyEventDefaultPriority = 1000;
inline constexpr int32_t kStrategyEventPhaseTypes = 4;

// One per event id 0..575, in id order (realm data).
struct StrategyEventDefinition {
  int16_t priority;
  uint8_t oneTime;  // nonzero: not dispatched once the event has happened
  uint8_t spare;
};
static_assert(sizeof(StrategyEventDefinition) == 4);

// The realm data the context reads: the definition table (kStrategyEventIds
// entries) and the event script. Either may be null while it is not loaded.
struct StrategyEventTables {
  const StrategyEventDefinition* definitions = nullptr;
  const StrategyEventScript* script = nullptr;
};

// ---------------------------------------------------------------- the context

inline constexpr int32_t kActionParamSlots = 8;
inline constexpr int32_t kActionParamWords = 10;

// A prepared alternative of a forced event (filled by the residence
// screens): words 0..2 officers, the rest the values its scene shows.
struct ActionParamSlot {
  int32_t words[kActionParamWords];
};

struct StrategyEventContext;
// Tests its event's conditions against the realm and may offer the event.
using StrategyEventHandler = void (*)(StrategyEventContext* context);

struct StrategyEventContext {
  // -1 while no event is to be played; 0 once one is selected or forced;
  // the residence's turn step advances it while it plays the event.
  int32_t runnerState;
  // The turn step's work word while it plays the event; 0 whenever
  // runnerState is set.
  int32_t presentationRequest;
  StrategyEventState state;
  // An influence fixed by a handler; InitStrategyEventState keeps it.
  int32_t targetInfluence;
  ActionParamSlot paramSlots[kActionParamSlots];
  StrategyEventHandler handlers[kStrategyEventIds];
  // The param slots belong to the pending event; every offer clears it.
  uint8_t genericMode;
  StrategyEventTables tables;
};

// The officer the event state names in `slot` (0..16; the caller keeps it in
// range).
inline int32_t GetEventOfficerSlot(const StrategyEventContext* context, int32_t slot) {
  return context->state.officerSlots[slot];
}

// ------------------------------------------------------------------ its life

// A new context on the program heap, built over `tables`, made the realm's
// context (an earlier one is released first). False, with no context, when
// the heap has no room.
bool CreateStrategyEventContext(const StrategyEventTables& tables);
// The realm's context; null while none exists.
StrategyEventContext* GetStrategyEventContext();
// Returns the realm's context to the program heap and clears the reference.
void ReleaseStrategyEventContext();

// runnerState -1, presentationRequest 0, the script index rebuilt from
// `tables`, the state initialised, targetInfluence and every param slot
// word -1, genericMode 0, and the handler slots cleared and filled by id.
StrategyEventContext* BuildStrategyEventTable(StrategyEventContext* context, const StrategyEventTables& tables);
// When the index is not built yet: every firstStep -1, then the script's
// first node of each event id it has (at most kStrategyEventIds); the flag
// set. Nothing for a null state.
void BuildEventFirstStepIndex(StrategyEventState* state, const StrategyEventScript* script);

// The definition of `id`; null without the table or for an id outside
// 0..575.
const StrategyEventDefinition* GetStrategyEventDefinition(const StrategyEventContext* context, int32_t id);
// The definition priority (sign-extended); kStrategyEventDefaultPriority
// without a definition.
int32_t GetStrategyEventPriority(const StrategyEventContext* context, int32_t id);
// The calendar's happened bit of `id`; false without the calendar or for
// an id outside 0..575.
bool HasStrategyEventHappened(int32_t id);

// -------------------------------------------------------------- the dispatcher

// Runs every handler of the phase type's id range in ascending order,
// skipping one-time events that have happened. True when an event 0..575
// is pending afterwards (its phase type is then stored). Phase type 1 runs
// nothing unless the player's officer serves an influence 0..39; another
// phase type runs nothing.
bool DispatchStrategyEvents(StrategyEventContext* context, int32_t phaseType);
// The turn's selection: nothing in the first turn (or without the
// calendar); otherwise the state reset, then the phase types from the
// first (3 while the player holds a position 0..6 and has no plan
// countdown, else 0) up to 3 until one leaves an event pending, which sets
// runnerState 0 and answers true.
bool SelectStrategyEvent(StrategyEventContext* context);
// SelectStrategyEvent on the realm's context; false without one.
bool SelectRealmStrategyEvent();

// ---------------------------------------------------- the residence request block

inline constexpr int32_t kResidenceRequestWords = 7;

// Process-wide, created zeroed on first use and kept to the end of the
// program; the residence screens reset and read it, the scene rules raise
// and clear the pending flag.
struct ResidenceRequestBlock {
  int32_t words[kResidenceRequestWords];
  int32_t kind;         // -1 none, 1..5
  int32_t pendingStep;
  int32_t pendingFlag;  // its low byte
};
static_assert(sizeof(ResidenceRequestBlock) == 40);

ResidenceRequestBlock* GetResidenceRequestBlock();
