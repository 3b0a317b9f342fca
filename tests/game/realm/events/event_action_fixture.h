#pragma once
// A strategy-event context standing on one action of one event: the
// event's first node at a chosen index of a one-action script, the
// context's pending event, step and action index on it, the action (kind,
// value) in the step's first entry. The tables live in the fixture object.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/realm/events/strategy_event_actions.h"
#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/events/strategy_event_table.h"

namespace event_actions {

// The resolver's calls, for a RealmServices resolveEventActors that
// records them; pair i gets officer 100 + i and value 200 + i.
struct ResolvedActors {
  int32_t kind, number, a, b, c;
};
inline std::vector<ResolvedActors>& ResolvedCalls() {
  static std::vector<ResolvedActors> calls;
  return calls;
}
inline void RecordingResolver(int32_t kind, int32_t number, int32_t* pairs, int32_t a, int32_t b, int32_t c) {
  ResolvedCalls().push_back({kind, number, a, b, c});
  const int32_t count = kind == 0 ? kEventMessagePairs : kEventScenePairs;
  for (int32_t i = 0; i < count; ++i) {
    pairs[2 * i] = 100 + i;
    pairs[2 * i + 1] = 200 + i;
  }
}

struct OneActionScript {
  std::vector<StrategyEventNode> nodes;
  std::vector<StrategyEventAction> actions;
  StrategyEventScript script{};
  std::unique_ptr<StrategyEventContext> context = std::make_unique<StrategyEventContext>();

  // The context at step `step` of `event` on the action (kind, value): the
  // state initialised, the target influence and every parameter word -1,
  // generic mode off.
  StrategyEventContext* StandAt(int32_t event, int32_t step, int32_t kind, int32_t value, int32_t firstNode = 2) {
    nodes.assign(static_cast<size_t>(firstNode + step + 1), StrategyEventNode{});
    for (StrategyEventNode& node : nodes) {
      node.next[0] = node.next[1] = -1;
      for (int16_t& slot : node.actions) slot = -1;
    }
    nodes.back().actions[0] = 0;
    actions = {{kind, value}};
    script = StrategyEventScript{nodes.data(), static_cast<int32_t>(nodes.size()), actions.data(), 1, nullptr, 0};
    *context = StrategyEventContext{};
    StrategyEventState& state = context->state;
    InitStrategyEventState(&state);
    for (int16_t& first : state.firstStep) first = -1;
    state.firstStep[event] = static_cast<int16_t>(firstNode);
    state.indexBuilt = 1;
    state.pendingEvent = event;
    state.step = step;
    state.actionIndex = 0;
    context->tables.script = &script;
    context->targetInfluence = -1;
    for (ActionParamSlot& slot : context->paramSlots) {
      for (int32_t& word : slot.words) word = -1;
    }
    return context.get();
  }
};

}  // namespace event_actions
