#pragma once
// The strategy events installed into the residence: the turn start's
// choice of the month's event over the realm's event table, the runner set
// up for an event that the turn, the council or a command starts, and the
// handler set the runner plays it with (the event actions, the direction
// manager's scene and answer, the residence scene a message waits for, the
// happened bit, the end of the event).
//
// The runner is the one record of where an event stands: its node is the
// absolute node of the script, its action slot the one being played. The
// event actions read the realm's StrategyEventContext instead, whose step
// counts from the event's first node; every handler call first brings the
// context to the runner's node and slot, so the two never disagree while
// an action is started or answered.
//
// Threads: the main thread installs and creates; the rules and the
// handlers run on the thread that steps the residence.

#include <cstdint>

struct StrategyEventHandlers;
struct StrategyEventRunner;

// The realm services' aftermath event (startAftermathEvent,
// stepStrategyEventContext, strategyEventLeftScreen, dropAftermathEvent: a
// runner of its own, which leaves the screen when the event enters a
// battle) and the turn rules chooseTurnEvent and startStrategyEvent
// installed over the sets installed before, whose other members are kept.
void InstallStrategyEvents();

// The realm's strategy event context, made over the event tables the realm
// has loaded (none so far: every event is then at the default priority and
// has no script) when none exists yet. False when the heap has no room; the
// turn then chooses no event.
bool EnterStrategyEvents();
// The context returned to the heap (the realm mode's end, the start of a
// new or loaded realm).
void ReleaseStrategyEvents();

// The handlers the installed rules start the runner with.
const StrategyEventHandlers& GetStrategyEventHandlers();
// The context's step (the runner's node counted from the event's first
// node, -1 when the node lies outside the event), action slot and play
// state brought to the runner's. Nothing without a context or a runner.
void FollowStrategyEventRunner(const StrategyEventRunner* runner);
