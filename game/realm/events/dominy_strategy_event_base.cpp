/*
 * Keeps a step word and a done flag; Reset clears both, MarkDone touches the flag alone.
 */
#include "game/realm/events/dominy_strategy_event_base.h"

CDominyStrategyEventBase::~CDominyStrategyEventBase() = default;

void CDominyStrategyEventBase::Reset() {
  step_ = 0;
  done_ = 0;
}

void CDominyStrategyEventBase::OnHook() {}

void CDominyStrategyEventBase::MarkDone() { done_ = 1; }
