#pragma once
// The battle event runner: the start test of an event, the walk that
// takes the next ready event of a queue, the command lists, the drains of
// the opening and begin queues and the per-frame update of the queues.
//
// Threads: the thread that steps the scene; the preparation's opening
// drain runs on the background reader while the frames wait.

#include <cstdint>

#include "game/battle/event/battle_event_system.h"

struct BattleArmyRecord;

// Start states of CheckEventReady.
inline constexpr int32_t kEventStartList0 = 0;
inline constexpr int32_t kEventStartList1 = 1;  // a run-time event whose second list did not hold
inline constexpr int32_t kEventStartSkip = 2;

// The start test: state 2 (skip) and result 0 for a disabled or done
// event, a script event of another group than 0 and the active one, or
// start conditions that do not hold; a script event waits under game-mode
// flag 0x4 unless a condition marked it (kind 80), and during the
// preparation's run unless kind 50 marked it; a run-time event waits while
// run-time events are held and otherwise takes list 0 when its second
// list holds too (result: both masks ANDed), else list 1 (the first mask).
void CheckEventReady(BattleEventSystem* system, int32_t* state, uint32_t* result, const uint8_t* event);

// Walks `queue` from its cursor: under game-mode flag 0x4 only run-time
// events of ids 0, 3000..3999 and 5000..5999 are tried; with `useCache` a
// script event's cached start result decides, else CheckEventReady. The
// first event that may start is handed to `out` (StartEventRunner, its node
// noted), the cursor moves past it and the answer is false; at the end of
// the queue the cursor is cleared and the answer is true.
bool FetchNextEvent(BattleEventSystem* system, bool useCache, BattleEventQueue* queue, BattleEventRunner* out);

// True while the script waits, asked in this order: the busy countdown
// (the wait word) runs, the battle message window is busy, the current
// talk entry is busy, game-mode flags 0x180000 (A) or 0x1000 (B) hold, a
// demo of type 1 or 2 or kind 0, 1 or 4 runs, or a fade runs.
bool IsEventPaused(const BattleEventSystem& system);

// Runs `run`'s commands from its index. On an event's first call (index
// 0), unless flag 0x10 holds for a script event, the start test runs
// again (a script event's flag is cleared for it and set again when it
// may start): false when it may not. False for a run-time event while
// they are held. Events below id 6000 and 8000..8999 stop, answering true,
// while the system is busy, and go on at the same command next time. A
// list that runs past its memory ends the run there.
bool RunEventCommandList(BattleEventSystem* system, BattleEventRunner* run);

// The size in bytes of command `kind` (kind word included); 0 for a kind
// that is not a command.
int32_t EventCommandBytes(int32_t kind);
// Runs the command at `record` for `playerSlot` and returns the next
// record: `record` itself for a kind that is not a command, null for a
// record that runs past `end`. Commands whose owners are not built only
// step (event_commands.cpp lists them).
const uint8_t* ExecuteEventCommand(BattleEventSystem* system, int32_t playerSlot, const uint8_t* record,
                                   const uint8_t* end);
// The player slot of the command being run (army 120 names its army).
int32_t GetEventCommandPlayerSlot();
// A command's army operand: 120 the army of player slot `playerSlot`;
// 121..216, 250 and above, and negatives none (250).
int32_t ResolveEventCommandArmy(int32_t army, int32_t playerSlot);
// Army `army`'s record while it is on the field (side 0 or 1); null
// otherwise or without a battle.
BattleArmyRecord* GetEventFieldArmy(int32_t army);
// Officer row `officer`'s bit in the battle's officer bit set `set`
// (0..3); clear without a battle or out of range.
bool TestEventOfficerBit(int32_t set, int32_t officer);
// Sets or clears that bit; nothing without a battle or out of range.
void SetEventOfficerBit(int32_t set, int32_t officer, bool on);

// Drains queue E (the opening events) with flag 0x2 set meanwhile, and
// queue D (the battle-begin events) with flag 0x1: every ready event runs
// and leaves its queue, run-time records going back to the allocator.
void RunOpeningEvents(BattleEventSystem* system);
void RunBeginEvents(BattleEventSystem* system);
// The wrappers of the preparation and begin steps. The opening ones set
// flag 0x4 (preparation) or 0x8 (begin) around the drain and apply a
// pending group change before clearing it.
void RunOpeningEventsForPreparation(BattleEventSystem* system);
void RunOpeningEventsForBegin(BattleEventSystem* system);
// RunBeginEvents, then a pending group change.
void RunBeginEventsAndSelectGroup(BattleEventSystem* system);
// The same unless the battle is resumed (game-mode flag 0x20000).
void RunBeginEventsUnlessResuming(BattleEventSystem* system);
// RunBeginEvents with flag 0x8 set around it; no group change.
void RunBeginEventsMarked(BattleEventSystem* system);

// Runs the running event on; when it ran through its list, or did not run
// and was built at run time, it is finished (a run-time one leaves the
// main queue and its allocator); the running event is cleared unless it
// goes on.
void ContinueRunningEvent(BattleEventSystem* system);
// While the system is not busy: the running event goes on, and a finished
// one is followed by the next ready event of the main queue (a fresh walk
// each frame).
void RunMainEvents(BattleEventSystem* system);
// Once a frame (nothing under game-mode flag 0x8): queue B drained (an
// event leaving when it ran; the cache switch from flag 0x10), at most one
// event of queue C unless a talk entry plays or game-mode flags 0x180000
// (A) / 0x1000 (B) hold it (one that ran starts a busy countdown of 1), the
// main queue, the message and talk steps, the script clock
// (StepEventTimers), and the busy countdown down by one.
void UpdateBattleEvents(BattleEventSystem* system);
