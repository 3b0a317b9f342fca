/*
 * Sorts a battle's event records into five queues by event id and keeps the clock, flags and
 * running event that go with them. Script records are queued as pointers into the script block,
 * run-time records as copies in the arena; both share the queues, and bit 31 of the first word
 * tells them apart when one is dropped. Starting a script event sets its flag; a deferred
 * reference later clears that flag and queues the event again. The script has to be bound before a
 * reset, and the main queue has to be filled before a stored run is restored.
 */
#include "game/battle/event/battle_event_system.h"

#include <cstdint>
#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

BattleEventSystem* g_eventSystem = nullptr;

constexpr uint32_t kEventSizeMask = kEventFlagNumberMask;
constexpr uint32_t kEventSetBBit = 0x40000000u;
constexpr uint32_t kModeEventsPaused = 0x4;  // game-mode flag word A

// Unlinks nodes only and frees no run-time record, so a caller must also reset, set up again or
// detach the allocator, or the arena space stays taken.
void EmptyQueue(BattleEventQueue* queue) {
  ResetEventLists(&queue->lists);
  queue->cursor = kEventListNone;
}

bool QueuedByGroupSwitch(const BattleEventBlock& block, const BattleEvent& event) {
  return (block.flagWord & kEventFlagSkipLowScriptEvents) == 0 || event.eventId >= kFirstUnskippedScriptEventId;
}

void QueueScriptGroup(BattleEventSystem* system, int32_t group) {
  const BattleEventBlock& block = *system->script;
  for (int32_t i = 0; i < block.groupCounts[group]; ++i) {
    BattleEvent event;
    uint32_t offset = 0;
    if (GetScriptEvent(block, group, i, &event, &offset) && QueuedByGroupSwitch(block, event)) {
      // Queues the address inside the script, not the local copy, which is gone after this pass
      // while the queue still holds the pointer.
      QueueBattleEvent(block.script + offset, system);
    }
  }
}

// The flag a record's first word names (bit 31, the run-time mark, read
// as clear).
int32_t FlagReferenceOfWord(uint32_t word) { return static_cast<int32_t>(word & ~kEventPostedBit); }

}  // namespace

// Compares the cursor after unlinking, because the removal yields the following node. Without the
// move, the next walk would start at a node that has left the list.
void RemoveQueueNode(BattleEventQueue* queue, int32_t node) {
  const int32_t after = RemoveEventNode(&queue->lists, node);
  if (queue->cursor == node) queue->cursor = after;
}

// ---------------------------------------------------------------------- life

BattleEventSystem* AllocBattleEventSystem() {
  // An existing system comes back as it stands: queues, clock and flags are not reset.
  if (g_eventSystem != nullptr) return g_eventSystem;
  BattleEventSystem* system = NewOnProgramHeap<BattleEventSystem>();
  if (system == nullptr) return nullptr;
  ConstructBattleEventSystem(system, &GetBattleEventBlock());
  g_eventSystem = system;
  return system;
}

BattleEventSystem* GetBattleEventSystem() { return g_eventSystem; }

// Drops the references to records before the allocator lets go of the arena they lie in.
// ResetBattleEventSystem gives the allocator its arena again.
void ReleaseBattleEventQueues(BattleEventSystem* system) {
  if (system == nullptr) return;
  ClearEventRun(&system->running);
  for (BattleEventQueue& queue : system->queues) EmptyQueue(&queue);
  system->allocator.Detach();
}

void ReleaseBattleEventSystem() {
  BattleEventSystem* system = g_eventSystem;
  if (system == nullptr) return;
  // Cleared first, so GetBattleEventSystem already answers null while the object is taken down.
  g_eventSystem = nullptr;
  ReleaseBattleEventQueues(system);
  DeleteOnProgramHeap(system);
}

// `script` must not be null, since the reset writes through it at once.
void ConstructBattleEventSystem(BattleEventSystem* system, BattleEventBlock* script) {
  system->script = script;
  ResetBattleEventSystem(system);
}

void ResetBattleEventSystem(BattleEventSystem* system) {
  system->allocator.InitOver(system->arena, kBattleEventArenaBytes);
  // These three live in the script block, so values put there before a reset are lost.
  system->script->flagWord = 0;
  system->script->phase = 0;
  system->script->requestedPhase = 0;
  ClearEventRun(&system->running);
  for (BattleEventQueue& queue : system->queues) EmptyQueue(&queue);
  ConstructEventTimerBlock(&system->clock);
  system->busyCountdown = 0;
  for (BattleTalkEntry& entry : system->talk) {
    entry = BattleTalkEntry{};
    entry.army = 250;
  }
  system->talkIndex = 0;
}

// Leaves the flag word, the active phase, the clock and the talk entries alone, which lets
// ClearBattleEventsForBattle queue the still active group again afterwards.
void ClearBattleEventSystem(BattleEventSystem* system) {
  // The running event never left the main queue; emptying the queues and
  // resetting the allocator drops it with every run-time record.
  ClearEventRun(&system->running);
  for (BattleEventQueue& queue : system->queues) EmptyQueue(&queue);
  system->allocator.Reset();
  // The active phase stays. With phase 3 active, the next ApplyRequestedEventGroup sees 0 against
  // 3 and switches to phase 0 unless a new request came first.
  system->script->requestedPhase = 0;
}

void ClearBattleEventsForBattle(BattleEventSystem* system) {
  ClearBattleEventSystem(system);
  QueueScriptEvents(system);
}

// -------------------------------------------------------------- event records

bool IsRuntimeEvent(const uint8_t* event) { return event != nullptr && (LoadLe32(event) & kEventPostedBit) != 0; }

BattleEvent ReadEventHeader(const uint8_t* event) {
  BattleEvent header;
  // Copied bytewise, so the record needs no particular alignment; a full header must be readable
  // there.
  std::memcpy(&header, event, sizeof header);
  return header;
}

const uint8_t* ResolveEventField(const BattleEventSystem& system, const uint8_t* event, uint32_t offset,
                                 uint32_t bytes, const uint8_t** end) {
  if (event == nullptr || offset == 0) return nullptr;
  if (IsRuntimeEvent(event)) {
    const uint32_t size = LoadLe32(event) & kEventSizeMask;
    // Summed in 64 bits: offset 0xFFFFFFFC with 4 bytes would wrap to 0 in 32 bits and pass the
    // test.
    if (uint64_t{offset} + bytes > size) return nullptr;
    if (end != nullptr) *end = event + size;
    return event + offset;
  }
  const BattleEventBlock& block = *system.script;
  const uint8_t* at = ResolveScriptOffset(block, offset, bytes);
  if (at != nullptr && end != nullptr) *end = block.script + block.scriptSize;
  return at;
}

bool IsRuntimeEventIntact(const uint8_t* bytes, uint32_t size) {
  // The size is tested before the header is read, so a buffer too short for a header is never
  // touched.
  if (bytes == nullptr || size < kBattleEventHeaderBytes || size > kEventSizeMask) return false;
  const BattleEvent header = ReadEventHeader(bytes);
  // Exact equality also demands that bit 30 be clear. A 256-byte record, for example, has to start
  // with 0x80000100.
  return header.flagWord == (kEventPostedBit | size) && EventFieldsInside(header, size);
}

uint8_t* CopyRuntimeEvent(BattleEventSystem* system, const uint8_t* bytes, uint32_t size) {
  if (!IsRuntimeEventIntact(bytes, size)) return nullptr;
  void* record = system->allocator.Alloc(size, kGameWorkTag);
  if (record == nullptr) return nullptr;
  std::memcpy(record, bytes, size);
  return static_cast<uint8_t*>(record);
}

// Can be called for either kind of record, or null: only one marked with bit 31 reaches the
// allocator, so callers need not tell them apart.
void FreeRuntimeEvent(BattleEventSystem* system, const uint8_t* event) {
  if (IsRuntimeEvent(event)) system->allocator.Free(const_cast<uint8_t*>(event));
}

// --------------------------------------------------------- posting and groups

BattleEventQueueId EventQueueOfId(uint32_t eventId) {
  // Tested from the top down, so 12000 stops here and 9500 at the next line. What no range takes,
  // such as 8500, falls through to the main queue.
  if (eventId >= 10000) return kEventQueueE;
  if (eventId >= 9000) return kEventQueueD;
  if (eventId >= 7000 && eventId < 8000) return kEventQueueB;
  if (eventId >= 6000 && eventId < 7000) return kEventQueueC;
  return kEventQueueMain;
}

int32_t QueueBattleEvent(const uint8_t* event, BattleEventSystem* system) {
  if (event == nullptr) return kEventListNone;
  // Compared unsigned here and in the walk, so an id with its top bit set counts as very large and
  // lands in queue E.
  const uint32_t id = static_cast<uint32_t>(ReadEventHeader(event).eventId);
  ActiveEventLists& lists = system->queues[EventQueueOfId(id)].lists;
  // Before the first record with a smaller id, after those with an equal one.
  int32_t before = FirstEventNode(lists);
  // With 7300, 7200, 7200, 7100 queued, a new 7200 stops at 7100 and goes in before it, so equal
  // ids keep their order of arrival.
  while (before != kEventListNone &&
         static_cast<uint32_t>(ReadEventHeader(lists.activeList[before]).eventId) >= id) {
    before = NextEventNode(lists, before);
  }
  return InsertEventNodeBefore(&lists, before, event, 0);
}

bool PostBattleEvent(BattleEventSystem* system, const uint8_t* bytes, uint32_t size) {
  uint8_t* record = CopyRuntimeEvent(system, bytes, size);
  if (record == nullptr) return false;
  if (QueueBattleEvent(record, system) == kEventListNone) {
    // No queue took the record, so this is the last chance to give its arena space back.
    FreeRuntimeEvent(system, record);
    return false;
  }
  return true;
}

// Does not empty the queues itself; ClearBattleEventsForBattle does that before calling it.
int32_t QueueScriptEvents(BattleEventSystem* system) {
  const BattleEventBlock& block = *system->script;
  int32_t queued = 0;
  ForEachEventToPost(block, [&](uint32_t offset, const BattleEvent&) {
    if (QueueBattleEvent(block.script + offset, system) != kEventListNone) ++queued;
  });
  return queued;
}

void SwitchEventPhase(BattleEventSystem* system, int32_t phase) {
  // A refused switch leaves the requested phase as it was, so ApplyRequestedEventGroup tries again
  // on its next call once no event is running.
  if (phase < 0 || phase >= kEventPhaseCount || system->running.event != nullptr) return;
  BattleEventBlock& block = *system->script;
  const int32_t current = block.phase;
  if (phase != current) {
    // Phase 0 stands for no extra group, so leaving it removes nothing and entering it queues
    // nothing.
    if (current != 0) {
      for (BattleEventQueue& queue : system->queues) {
        RemoveKeyedEntries(&queue.lists, current, [&](int32_t node, int32_t after, const uint8_t* event) {
          // The same cursor rule as in RemoveQueueNode, needed here because the entries are
          // unlinked by key and not through that function.
          if (queue.cursor == node) queue.cursor = after;
          FreeRuntimeEvent(system, event);
        });
      }
    }
    if (phase != 0 && block.script != nullptr) QueueScriptGroup(system, phase);
  }
  block.phase = phase;
  // Both are written so that the request counts as met and ApplyRequestedEventGroup stays idle.
  block.requestedPhase = phase;
}

void ApplyRequestedEventGroup(BattleEventSystem* system) {
  if (system->script->requestedPhase != system->script->phase) SwitchEventPhase(system, system->script->requestedPhase);
}

// ---------------------------------------------- the deferred queue and timers

void ConstructEventTimerBlock(EventTimerBlock* block) {
  std::memset(block, 0, sizeof *block);
  // Has to follow the memset: with capacity 0, DeferEventReference would refuse every reference.
  block->deferredCapacity = kEventDeferredCapacity;
  // Timer 0 runs from the start; a frame rate not set yet still counts.
  const int32_t ticks = GetCurrentTicksPerFrame();
  block->runFlags[0] = ticks != 0 ? ticks : 1;
}

bool TestEventFlag(const EventTimerBlock& block, int32_t reference) {
  // A word with bit 31 set is negative and reads as clear, so a caller with a run-time record's
  // first word must strip the mark beforehand.
  if (reference < 0) return false;
  const uint32_t flag = static_cast<uint32_t>(reference) & kEventFlagNumberMask;
  if (flag >= kEventFlagsPerSet) return false;
  const int32_t set = (static_cast<uint32_t>(reference) & kEventSetBBit) != 0 ? 1 : 0;
  // Reference 0x40000025 means set 1, flag 37: word 1 of that set, bit 5.
  return (block.flagSets[set][flag / 32] & (1u << (flag % 32))) != 0;
}

void SetEventFlag(EventTimerBlock* block, int32_t reference, bool on) {
  if (reference < 0) return;
  const uint32_t flag = static_cast<uint32_t>(reference) & kEventFlagNumberMask;
  if (flag >= kEventFlagsPerSet) return;
  const int32_t set = (static_cast<uint32_t>(reference) & kEventSetBBit) != 0 ? 1 : 0;
  uint32_t& word = block->flagSets[set][flag / 32];
  word = on ? word | (1u << (flag % 32)) : word & ~(1u << (flag % 32));
}

bool DeferEventReference(EventTimerBlock* block, int32_t reference) {
  if (block->deferredCount >= block->deferredCapacity) return false;
  // The queue is a ring: with head 250, count 10 and capacity 256 the new reference goes to slot
  // 4. StepEventTimers takes from the head, so the oldest comes out first.
  block->deferred[(block->deferredHead + block->deferredCount) % block->deferredCapacity] = reference;
  ++block->deferredCount;
  return true;
}

void CountItemUse(BattleEventSystem* system, int32_t itemKind) {
  constexpr int32_t kFirstCountedItem = 53;
  constexpr int32_t kLastCountedItem = 82;
  constexpr int32_t kItemVariableOffset = 37;
  if (system == nullptr || itemKind < kFirstCountedItem || itemKind > kLastCountedItem) return;
  // Kind 53 maps to variable 16 and kind 82 to 45, the last of the 46, so the range test above
  // also keeps the index inside the array.
  int32_t& count = system->clock.variables[itemKind - kItemVariableOffset];
  // Stops at the top value, because a signed overflow would be undefined. A variable holding -5
  // steps to -4 and is then raised to 0.
  if (count != INT32_MAX) ++count;
  if (count < 0) count = 0;
}

const uint8_t* LookupScriptEvent(const BattleEventSystem& system, int32_t index) {
  const BattleEventBlock& block = *system.script;
  if (block.script == nullptr || index < 0) return nullptr;
  int32_t group = 0;
  // With 40 events in group 0 and phase 2 active, index 45 is event 5 of group 2. An index past
  // group 0 therefore names another event after a phase switch.
  if (index >= block.groupCounts[0]) {
    if (block.phase < 1 || block.phase >= kEventScriptGroups) return nullptr;
    index -= block.groupCounts[0];
    group = block.phase;
  }
  BattleEvent event;
  uint32_t offset = 0;
  return GetScriptEvent(block, group, index, &event, &offset) ? block.script + offset : nullptr;
}

void StepEventTimers(BattleEventSystem* system) {
  EventTimerBlock& clock = system->clock;
  const bool held = (system->script->flagWord & kEventFlagSkipLowScriptEvents) != 0;
  while (clock.deferredCount > 0) {
    const int32_t reference = clock.deferred[clock.deferredHead];
    clock.deferredHead = (clock.deferredHead + 1) % clock.deferredCapacity;
    --clock.deferredCount;
    // A reference queued twice finds its flag cleared the second time.
    if (held || !TestEventFlag(clock, reference)) continue;
    SetEventFlag(&clock, reference, false);
    // The set bit is masked off, so references to either set look up the same table index. A null
    // result queues nothing, though the flag is already cleared.
    QueueBattleEvent(LookupScriptEvent(*system, reference & static_cast<int32_t>(kEventFlagNumberMask)), system);
  }
  // The pause stops only the timers; the deferred queue has been drained by now.
  if (TestGameModeFlags(kModeEventsPaused, 0)) return;
  const uint32_t ticks = static_cast<uint32_t>(GetCurrentTicksPerFrame());
  for (int32_t i = 0; i < kEventTimers; ++i) {
    // The run flag is only a switch; the amount added is this frame's tick count, whatever number
    // the flag holds.
    if (clock.runFlags[i] != 0) clock.timers[i] += ticks;
  }
}

// ------------------------------------------------ active lists and restore

void ClearEventRun(BattleEventRunner* run) { *run = BattleEventRunner{}; }

void StartEventRunner(BattleEventSystem* system, BattleEventRunner* run, const uint8_t* event, int32_t selector,
                   uint32_t mask) {
  const BattleEvent header = ReadEventHeader(event);
  run->event = event;
  run->selector = selector == 1 ? 1 : 0;
  run->count = run->selector == 1 ? header.listCount1 : header.listCount0;
  run->command = run->selector == 1 ? header.list1 : header.list0;
  run->index = 0;
  // The caller's place in a queue is not known here, so the node is left unset.
  run->node = kEventListNone;
  // Player 0 wins when both bits are set: mask 3 gives 0, mask 2 gives 1.
  run->playerSlot = (mask & 1u) != 0 ? 0 : ((mask & 2u) != 0 ? 1 : 0);
  // A script record's first word is its flag reference; a run-time record's holds the mark and its
  // size, so no flag is set for it.
  if (!IsRuntimeEvent(event)) SetEventFlag(&system->clock, static_cast<int32_t>(header.flagWord), true);
}

void PruneActiveEvents(BattleEventSystem* system, ActiveEventLists* lists) {
  int32_t node = FirstEventNode(*lists);
  while (node != kEventListNone) {
    const uint8_t* event = lists->activeList[node];
    if (TestEventFlag(system->clock, FlagReferenceOfWord(LoadLe32(event)))) {
      node = NextEventNode(*lists, node);
      continue;
    }
    // The removal returns the next node, so the walk goes on without reading the links of the
    // unlinked one.
    node = RemoveEventNode(lists, node);
    // A pruned run-time record has no other holder: keeping it would leak
    // the arena for the rest of the battle.
    FreeRuntimeEvent(system, event);
  }
}

void DestroyActiveEvents(BattleEventSystem* system, ActiveEventLists* lists) {
  for (int32_t node = FirstEventNode(*lists); node != kEventListNone; node = NextEventNode(*lists, node)) {
    FreeRuntimeEvent(system, lists->activeList[node]);
  }
  // Comes last, because the loop needs the links to find each following record.
  ResetEventLists(lists);
}

int32_t RestoreActiveEvents(BattleEventSystem* system, ActiveEventLists* lists, const uint8_t* stored,
                            uint32_t size, int32_t* entryNodes) {
  if (stored == nullptr || size < 4) return -1;
  const uint32_t entries = LoadLe32(stored);
  // Every entry takes at least its index word.
  if (entries > (size - 4) / 4) return -1;
  uint32_t at = 4;
  int32_t appended = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    // Run-time entries take more than one word, so the count test alone does not prove that this
    // one is present. `at` never passes `size`, so the subtraction cannot wrap.
    if (size - at < 4) return -1;
    const int32_t index = static_cast<int32_t>(LoadLe32(stored + at));
    at += 4;
    const uint8_t* event = nullptr;
    if (index >= 0) {
      event = LookupScriptEvent(*system, index);
    } else {
      if (size - at < 4) return -1;
      const uint32_t bytes = LoadLe32(stored + at);
      at += 4;
      if (bytes > size - at) return -1;
      event = CopyRuntimeEvent(system, stored + at, bytes);
      // Moves past the bytes even when the copy failed, so the entry after a skipped record is
      // read from its proper start.
      at += bytes;
    }
    const int32_t node = event != nullptr ? AppendEventNode(lists, event, 0) : kEventListNone;
    if (entryNodes != nullptr && i < uint32_t{kEventListCapacity}) entryNodes[i] = node;
    if (event == nullptr) continue;
    if (node == kEventListNone) {
      // A full list leaves the fresh copy without a holder; for a script event this does nothing.
      FreeRuntimeEvent(system, event);
      continue;
    }
    ++appended;
  }
  return appended;
}

// Clears `run` first and fills it only after every check, so each failure leaves the none form.
// The main queue must already be restored, because the node is looked up in it.
bool RestoreEventRun(BattleEventSystem* system, BattleEventRunner* run, const StoredEventRun& stored) {
  ClearEventRun(run);
  if (stored.present == 0 || (stored.selector != 0 && stored.selector != 1)) return false;
  const ActiveEventLists& main = system->queues[kEventQueueMain].lists;
  int32_t node = kEventListNone;
  const uint8_t* event = nullptr;
  if (stored.eventIndex < 0) {
    // A restored run-time record is a new copy at a new address, so it is found by position; a
    // script record standing there is refused.
    node = EventNodeAt(main, stored.position);
    if (node != kEventListNone && IsRuntimeEvent(main.activeList[node])) event = main.activeList[node];
  } else {
    event = LookupScriptEvent(*system, stored.eventIndex);
    if (event != nullptr) node = FindEventNode(main, event);
  }
  if (event == nullptr) return false;
  const BattleEvent header = ReadEventHeader(event);
  const int32_t count = stored.selector == 1 ? header.listCount1 : header.listCount0;
  const uint32_t list = stored.selector == 1 ? header.list1 : header.list0;
  // The stored count must match the record's own. An index equal to the count is allowed and means
  // that every command has run.
  if (stored.count != count || stored.index < 0 || stored.index > count || stored.commandOffset % 4 != 0) {
    return false;
  }
  // Widened to 64 bits so that a large stored offset cannot wrap round to a small one.
  const uint64_t command = uint64_t{list} + stored.commandOffset;
  if (count > 0) {
    // The next command lies inside the list's memory (at its end once
    // every command ran).
    const uint8_t* end = nullptr;
    const uint8_t* first = ResolveEventField(*system, event, list, 4, &end);
    // With the list at offset 100 and 60 bytes from there to the end, commands up to offset 160
    // pass, the end itself included.
    if (first == nullptr || command > uint64_t(end - first) + list) return false;
  } else if (stored.commandOffset != 0) {
    return false;
  }
  run->event = event;
  run->selector = stored.selector;
  run->count = count;
  run->index = stored.index;
  run->command = static_cast<uint32_t>(command);
  run->node = node;
  // Anything but 1 becomes player 0, a stored -1 included.
  run->playerSlot = stored.playerSlot == 1 ? 1 : 0;
  return true;
}
