/*
 * Decides which battle events may start and runs their command lists, both in the frame's update
 * and in the opening and begin drains. FetchNextEvent walks a queue from its cursor, lets
 * CheckEventReady or a cached result choose a list and fills a runner; RunEventCommandList then
 * steps through the commands. Queues B, C, D and E use a local runner that is dropped after one
 * call, while the main queue's runner lives in system->running, so its event can stop partway and
 * go on in a later frame. The script's flag word is shared by the drains, the start test and the
 * command runner.
 */
#include "game/battle/event/event_runner.h"

#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/event_conditions.h"
#include "game/battle/mode/game_mode_state.h"

// Sections: the start test and the walk, the command lists, the drains,
// the running event and the frame's update.

namespace {

constexpr uint32_t kModeEventsPaused = 0x4;       // A: only some run-time events are tried
constexpr uint32_t kModeBattleEnding = 0x8;       // A: the events stand still
constexpr uint32_t kModeScriptHeldA = 0x180000;   // A: event scenes and menus hold the script
constexpr uint32_t kModeScriptHeldB = 0x1000;     // B
constexpr uint32_t kModeResuming = 0x20000;       // A

// Under game-mode flag 0x4 the run-time events that still run.
bool TriedWhilePaused(int32_t eventId) {
  return eventId == 0 || (eventId >= 3000 && eventId <= 3999) || (eventId >= 5000 && eventId <= 5999);
}

// Events below 6000 and 8000..8999 wait for the presentation.
bool WaitsForPresentation(int32_t eventId) { return eventId < 6000 || (eventId >= 8000 && eventId <= 8999); }

// Evaluates the condition list at pointer field `offset` of `event` as one
// condition (an absent list holds).
uint32_t EvaluateList(BattleEventSystem* system, const uint8_t* event, uint32_t offset) {
  uint32_t result = 0;
  if (offset == 0) {
    EvaluateEventCondition(system, nullptr, nullptr, &result);
    return result;
  }
  const uint8_t* end = nullptr;
  const uint8_t* record = ResolveEventField(*system, event, offset, 4, &end);
  // A list outside the event's memory does not hold.
  if (record != nullptr) EvaluateEventCondition(system, record, end, &result);
  return result;
}

// `run` must come from a fetch on this same `queue`, since its node index means nothing in
// another. The node is unlinked first, so the queue does not list a record that has been freed.
void RemoveFromQueue(BattleEventSystem* system, BattleEventQueue* queue, const BattleEventRunner& run) {
  RemoveQueueNode(queue, run.node);
  FreeRuntimeEvent(system, run.event);
}

// Runs every ready event of `queue`; an event leaves when `removeAlways`
// or when it ran.
void DrainQueue(BattleEventSystem* system, BattleEventQueue* queue, bool useCache, bool removeAlways) {
  // Starts at the head whatever an earlier walk left in the cursor. An event that is skipped or
  // kept is not tried again in this drain, because the cursor only moves on.
  queue->cursor = FirstEventNode(queue->lists);
  BattleEventRunner run;
  while (!FetchNextEvent(system, useCache, queue, &run)) {
    const bool ran = RunEventCommandList(system, &run);
    if (removeAlways || ran) RemoveFromQueue(system, queue, run);
  }
}

void WithFlag(BattleEventSystem* system, uint32_t flag, void (*drain)(BattleEventSystem*), bool selectGroup) {
  system->script->flagWord |= flag;
  drain(system);
  if (selectGroup) ApplyRequestedEventGroup(system);
  // The flag is cleared, not put back to its earlier state, so nesting two calls with the same
  // flag would end it too early for the outer one.
  system->script->flagWord &= ~flag;
}

}  // namespace

// ------------------------------------------------ the start test and the walk

void CheckEventReady(BattleEventSystem* system, int32_t* state, uint32_t* result, const uint8_t* event) {
  *state = kEventStartSkip;
  *result = 0;
  if (event == nullptr) return;
  const BattleEvent header = ReadEventHeader(event);
  const bool runtime = IsRuntimeEvent(event);
  BattleEventBlock& block = *system->script;
  if ((header.neverStarts & 0x3) != 0) return;
  if (!runtime && header.phaseOwner != 0 && header.phaseOwner != block.phase) return;
  // Cleared before the conditions are evaluated, so that the marks tested below come from this
  // event's own list and not from the event tested before it.
  block.flagWord &= ~kEventConditionMarks;
  const uint32_t first = EvaluateList(system, event, header.conditions);
  if (first == 0) return;
  if (!runtime) {
    if (TestGameModeFlags(kModeEventsPaused, 0) && (block.flagWord & kEventMarkConditionB) == 0) return;
    if ((block.flagWord & kEventPreparationRun) != 0 && (block.flagWord & kEventMarkModeFlag) == 0) return;
    *state = kEventStartList0;
    *result = first;
    return;
  }
  if ((block.flagWord & kEventPostedHeld) != 0) return;
  // The two masks must share a bit; it is not enough that both lists hold. With first 3 and second
  // 2, list 0 starts with result 2; with first 2 and second 1 the AND is 0, so list 1 starts with
  // result 2.
  const uint32_t both = first & EvaluateList(system, event, header.conditionsB);
  *state = both != 0 ? kEventStartList0 : kEventStartList1;
  *result = both != 0 ? both : first;
}

bool FetchNextEvent(BattleEventSystem* system, bool useCache, BattleEventQueue* queue, BattleEventRunner* out) {
  const ActiveEventLists& lists = queue->lists;
  for (int32_t node = queue->cursor; IsEventNodeListed(lists, node); node = NextEventNode(lists, node)) {
    const uint8_t* event = lists.activeList[node];
    const bool runtime = IsRuntimeEvent(event);
    if (runtime && TestGameModeFlags(kModeEventsPaused, 0) && !TriedWhilePaused(ReadEventHeader(event).eventId)) {
      continue;
    }
    int32_t state = kEventStartSkip;
    uint32_t result = 0;
    if (useCache && !runtime) {
      // Bit 0 holds the start list and bits 1 and 2 the result mask: a cached 5 gives state 1 and
      // result 2. One bit cannot express kEventStartSkip, so the cache by itself never yields a
      // skip.
      const int32_t cached = lists.stateList[node];
      state = cached & 1;
      result = static_cast<uint32_t>(cached >> 1) & 3u;
    } else {
      CheckEventReady(system, &state, &result, event);
    }
    if (state == kEventStartSkip) continue;
    StartEventRunner(system, out, event, state, result);
    out->node = node;
    // Stepped past the event before it is handed out, because the caller may remove its node
    // before fetching again.
    queue->cursor = NextEventNode(lists, node);
    return false;
  }
  queue->cursor = kEventListNone;
  return true;
}

bool IsEventPaused(const BattleEventSystem& system) {
  const BattleEventServices& services = GetBattleEventServices();
  // An index other than 1 falls back to entry 0, so a stray value cannot read outside the two
  // entries.
  const BattleTalkEntry& talk = system.talk[system.talkIndex == 1 ? 1 : 0];
  return system.busyCountdown > 0 || services.messageWindowBusy() || talk.busy != 0 ||
         TestGameModeFlags(kModeScriptHeldA, kModeScriptHeldB) || services.demoType12OrKind014() ||
         services.fadeRunning();
}

// ------------------------------------------------------------ the command lists

bool RunEventCommandList(BattleEventSystem* system, BattleEventRunner* run) {
  if (run->event == nullptr) return false;
  const uint8_t* event = run->event;
  const BattleEvent header = ReadEventHeader(event);
  const bool runtime = IsRuntimeEvent(event);
  BattleEventBlock& block = *system->script;
  // Index 0 means that no command has run yet. An event that was held before its first command
  // still has index 0, so it takes the test again on the next call and may fail it then.
  if (run->index == 0 && ((block.flagWord & kEventFlagSkipLowScriptEvents) == 0 || runtime)) {
    const int32_t flag = static_cast<int32_t>(header.flagWord);
    if (!runtime) SetEventFlag(&system->clock, flag, false);
    int32_t state = kEventStartSkip;
    uint32_t result = 0;
    CheckEventReady(system, &state, &result, event);
    // Only a skip matters here: the run keeps the list it was started with, even if this test
    // would now name the other one. A script event that fails leaves with its flag cleared.
    if (state == kEventStartSkip) return false;
    if (!runtime) SetEventFlag(&system->clock, flag, true);
  }
  // The start test checks this only at index 0; here it also stops a run-time event that is
  // resumed in the middle of its list.
  if (runtime && (block.flagWord & kEventPostedHeld) != 0) return false;
  const bool waits = WaitsForPresentation(header.eventId);
  const uint8_t* end = nullptr;
  // The run keeps an offset from the event's start rather than a pointer, so the record and its
  // memory's end are resolved anew on each call.
  const uint8_t* record = run->index < run->count ? ResolveEventField(*system, event, run->command, 4, &end) : nullptr;
  while (run->index < run->count) {
    // Asked before every command, so one that opens a message or starts a fade holds back the
    // command after it.
    if (waits && IsEventPaused(*system)) return true;
    const uint8_t* next = record != nullptr ? ExecuteEventCommand(system, run->playerSlot, record, end) : nullptr;
    if (next == nullptr) {
      // The rest of the list lies outside the event's memory.
      run->index = run->count;
      break;
    }
    // A 12-byte record moves the offset from 40 to 52. For a kind that is not a command,
    // ExecuteEventCommand returns the same record: the offset stands still, but the index still
    // rises, so the loop ends.
    ++run->index;
    run->command += static_cast<uint32_t>(next - record);
    record = next;
  }
  return true;
}

// ------------------------------------------------------------------- drains

void RunOpeningEvents(BattleEventSystem* system) {
  system->script->flagWord |= kEventDrainingOpening;
  // A fetched event leaves the queue even when its second start test fails; events the walk
  // skipped stay listed.
  DrainQueue(system, &system->queues[kEventQueueE], false, true);
  system->script->flagWord &= ~kEventDrainingOpening;
}

void RunBeginEvents(BattleEventSystem* system) {
  system->script->flagWord |= kEventDrainingBegin;
  DrainQueue(system, &system->queues[kEventQueueD], false, true);
  system->script->flagWord &= ~kEventDrainingBegin;
}

void RunOpeningEventsForPreparation(BattleEventSystem* system) {
  WithFlag(system, kEventPreparationRun, &RunOpeningEvents, true);
}

void RunOpeningEventsForBegin(BattleEventSystem* system) { WithFlag(system, kEventBeginRun, &RunOpeningEvents, true); }

void RunBeginEventsAndSelectGroup(BattleEventSystem* system) {
  RunBeginEvents(system);
  ApplyRequestedEventGroup(system);
}

void RunBeginEventsUnlessResuming(BattleEventSystem* system) {
  if (!TestGameModeFlags(kModeResuming, 0)) RunBeginEventsAndSelectGroup(system);
}

void RunBeginEventsMarked(BattleEventSystem* system) { WithFlag(system, kEventBeginRun, &RunBeginEvents, false); }

// ------------------------------------------------ the running event and the frame

void ContinueRunningEvent(BattleEventSystem* system) {
  BattleEventRunner& run = system->running;
  if (run.event == nullptr) return;
  const bool ran = RunEventCommandList(system, &run);
  // Read before the removal below, which may free the record.
  const bool runtime = IsRuntimeEvent(run.event);
  const bool goesOn = ran && run.index < run.count;
  const bool finished = (ran && run.index >= run.count) || (!ran && runtime);
  // A finished script event stays listed, so a later walk can start it again if its conditions
  // hold.
  if (finished && runtime) RemoveFromQueue(system, &system->queues[kEventQueueMain], run);
  // Comes last because the removal needs the run's node and event. A finished run never counts as
  // going on, so no pointer to a freed record stays behind.
  if (!goesOn) ClearEventRun(&run);
}

void RunMainEvents(BattleEventSystem* system) {
  BattleEventQueue& main = system->queues[kEventQueueMain];
  main.cursor = FirstEventNode(main.lists);
  while (!IsEventPaused(*system)) {
    if (system->running.event != nullptr) {
      ContinueRunningEvent(system);
      // Still set means the event stopped partway to wait, so no other main event may start.
      if (system->running.event != nullptr) return;
    }
    BattleEventRunner next;
    if (FetchNextEvent(system, false, &main, &next)) return;
    // Only stored here; the loop asks IsEventPaused again before the first command runs.
    system->running = next;
  }
}

void UpdateBattleEvents(BattleEventSystem* system) {
  if (system == nullptr || TestGameModeFlags(kModeBattleEnding, 0)) return;
  const BattleEventServices& services = GetBattleEventServices();
  DrainQueue(system, &system->queues[kEventQueueB], (system->script->flagWord & kEventUseCache) != 0, false);

  BattleEventQueue& queueC = system->queues[kEventQueueC];
  // Both talk entries count here, whereas IsEventPaused looks only at the current one.
  const bool talkPlays =
      system->talk[0].busy == kTalkEntryPlaying || system->talk[1].busy == kTalkEntryPlaying;
  if (!talkPlays && !TestGameModeFlags(kModeScriptHeldA, kModeScriptHeldB)) {
    queueC.cursor = FirstEventNode(queueC.lists);
    BattleEventRunner run;
    if (!FetchNextEvent(system, false, &queueC, &run) && RunEventCommandList(system, &run)) {
      RemoveFromQueue(system, &queueC, run);
      // A countdown of 1 makes IsEventPaused hold in RunMainEvents below, so the main queue rests
      // for this frame. A longer wait already running is kept.
      if (system->busyCountdown == 0) system->busyCountdown = 1;
    }
  }

  RunMainEvents(system);
  services.stepMessages();
  // The script clock steps before the countdown falls.
  StepEventTimers(system);
  // A wait of 2 set by a main event falls to 1 here, holds the main queue through the next frame
  // and reaches 0 at that frame's end.
  if (system->busyCountdown > 0) --system->busyCountdown;
}
