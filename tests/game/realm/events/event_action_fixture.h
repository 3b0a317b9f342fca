#pragma once
// A runner standing on one action of one event: the event's first node at
// a chosen index, the runner on the node of the chosen step, the action
// (kind, value) in its first entry. The tables live in the fixture object.

#include <cstdint>
#include <vector>

#include "game/realm/events/event_action_inputs.h"
#include "game/realm/events/strategy_event_runner.h"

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
  std::vector<int16_t> first;
  StrategyEventScript script{};
  StrategyEventRunner runner{};

  // The runner at step `step` of `event` on the action (kind, value); its
  // state initialised, its inputs at their defaults.
  StrategyEventRunner* StandAt(int32_t event, int32_t step, int32_t kind, int32_t value, int32_t firstNode = 2) {
    nodes.assign(static_cast<size_t>(firstNode + step + 1), StrategyEventNode{});
    for (StrategyEventNode& node : nodes) {
      node.next[0] = node.next[1] = -1;
      for (int16_t& slot : node.actions) slot = -1;
    }
    nodes.back().actions[0] = 0;
    actions = {{kind, value}};
    first.assign(kStrategyEventIds, -1);
    first[static_cast<size_t>(event)] = static_cast<int16_t>(firstNode);
    script = StrategyEventScript{nodes.data(), static_cast<int32_t>(nodes.size()), actions.data(), 1,
                                 first.data(), kStrategyEventIds};
    runner = StrategyEventRunner{};
    InitStrategyEventState(&runner.state);
    runner.script = &script;
    runner.state.eventId = event;
    runner.state.stepIndex = firstNode + step;
    runner.state.actionIndex = 0;
    return &runner;
  }
};

}  // namespace event_actions
