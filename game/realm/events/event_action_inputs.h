#pragma once
// What a strategy event's message, choice and scene actions read besides
// the event state: the parameter slot of each action of the current step
// (its three officers and the seven words of a choice), the target
// influence of the events that name one, and the generic mode in which
// every message and scene takes its participants from the parameter
// slots; and the actor pairs a message or a scene is handed over with.
//
// The event rules fill the inputs when they choose an event; the runner
// keeps them beside its state (StrategyEventRunner::actionInputs).
//
// Threads: the thread that steps the residence.

#include <cstdint>

inline constexpr int32_t kActionParamSlots = 8;
inline constexpr int32_t kActionParamChoiceWords = 7;
inline constexpr int32_t kEventMessagePairs = 8;
inline constexpr int32_t kEventScenePairs = 9;
// The scene hand-over: the scene number, then nine pairs.
inline constexpr int32_t kEventSceneWords = 1 + 2 * kEventScenePairs;

struct ActionParamSlot {
  int32_t officers[3] = {-1, -1, -1};  // first, second, third; -1 none
  int32_t choice[kActionParamChoiceWords] = {-1, -1, -1, -1, -1, -1, -1};
};
static_assert(sizeof(ActionParamSlot) == 40);

struct StrategyEventActionInputs {
  int32_t targetInfluence = -1;   // 0..39 when the event fixed one
  ActionParamSlot paramSlots[kActionParamSlots];
  uint8_t genericMode = 0;        // cleared when the event ends
};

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
