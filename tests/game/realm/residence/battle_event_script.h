#pragma once
// A strategy event script for the residence tests in which every event is
// one battle action at node 0, and a handler set whose battle check
// accepts: an event started with them enters its battle on its first step.

#include "game/realm/events/strategy_event_runner.h"

namespace residence_test {

inline const StrategyEventScript& BattleScript() {
  static const StrategyEventAction actions[] = {{kEventActionBattle, 0}};
  static const StrategyEventNode node{{-1, -1}, 0, 0, {0, -1, -1, -1, -1, -1, -1, -1}};
  static const int16_t first[kStrategyEventIds] = {};
  static const StrategyEventScript script{&node, 1, actions, 1, first, kStrategyEventIds};
  return script;
}

inline const StrategyEventHandlers& AcceptingBattleCheck() {
  static StrategyEventHandlers handlers;
  handlers.checkBattle = [](StrategyEventRunner*, int32_t) { return true; };
  return handlers;
}

}  // namespace residence_test
