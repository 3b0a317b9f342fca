#pragma once
// BattleEventSystem: the running battle's event queues, the running event,
// the allocator of events built at run time, the script clock (timers,
// variables, event flags and the deferred queue) and the busy countdown.
//
// Sections: flag bits and sizes, records, life, event records, posting
// and groups, the deferred queue and timers, active lists and their
// restore.
//
// The flag word, the active and requested event groups and the script
// itself are the script block's (BattleEventBlock: flagWord, phase,
// requestedPhase), which the battle files' load fills; the system reads
// and writes them there so there is one copy of each.
//
// Event records keep their pointer fields as 32-bit offsets: a script
// event's from the script's start, an event built at run time (first word
// with bit 31, its size in bits 0..29) from its own start. So a stored
// run-time record is restored by copying its bytes.
//
// Threads: all of it runs on the thread that steps the scene (the
// preparation's drains on the background reader while the frames wait).

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "game/battle/event/event_lists.h"
#include "game/battle/script/battle_event_script.h"

// ------------------------------------------------------ flag bits and sizes

// Bits of the flag word (BattleEventBlock::flagWord).
inline constexpr uint32_t kEventDrainingBegin = 0x1;    // queue D drains
inline constexpr uint32_t kEventDrainingOpening = 0x2;  // queue E drains
// The preparation's opening run: conditions that depend on the battle's
// course do not hold, and an event runs only when a condition marked it
// (kEventMarkModeFlag).
inline constexpr uint32_t kEventPreparationRun = 0x4;
inline constexpr uint32_t kEventBeginRun = 0x8;
// 0x10 (kEventFlagSkipLowScriptEvents): also the walk's use-cache switch
// of queue B.
inline constexpr uint32_t kEventUseCache = kEventFlagSkipLowScriptEvents;
// Events built at run time are held (they neither start nor run).
inline constexpr uint32_t kEventPostedHeld = 0x20;
inline constexpr uint32_t kEventNoPresentation = 0x40;
// Condition marks, cleared before each start test.
inline constexpr uint32_t kEventMarkConditionB = 0x80;    // kind 80
inline constexpr uint32_t kEventMarkModeFlag = 0x100;     // kind 50
inline constexpr uint32_t kEventMarkBeginRun = 0x200;     // kind 70
inline constexpr uint32_t kEventConditionMarks = 0x380;

inline constexpr int32_t kBattleEventQueues = 5;
enum BattleEventQueueId : int32_t {
  kEventQueueMain = 0,  // ids below 6000 and 8000..8999; may run over frames
  kEventQueueB = 1,     // 7000..7999
  kEventQueueC = 2,     // 6000..6999; one event a frame
  kEventQueueD = 3,     // 9000..9999: the battle-begin events
  kEventQueueE = 4,     // 10000 and above: the opening events
};

// The arena of events built at run time: the object's first 10,240 bytes
// less the 64 that lead it.
inline constexpr uint32_t kBattleEventArenaBytes = 10176;
inline constexpr int32_t kEventTimers = 16;
inline constexpr int32_t kEventTimerExtraWords = 48;
inline constexpr int32_t kEventVariables = 46;
inline constexpr int32_t kEventFlagSetWords = kEventFlagsPerSet / 32;
inline constexpr int32_t kEventDeferredCapacity = 256;
inline constexpr int32_t kEventGroupNone = -1;

// -------------------------------------------------------------------- records

// A queue: its records in descending event-id order, with each record's
// cached start result beside it (bit 0 the list, bits 1..2 the players),
// and the node at which the next walk starts (-1 none).
struct BattleEventQueue {
  ActiveEventLists lists;
  int32_t cursor;
};

// Unlinks `node` from the queue, moving its cursor past it when it stood
// there.
void RemoveQueueNode(BattleEventQueue* queue, int32_t node);

// The running event, or the run state of an active event: the record, the
// list it runs (0 or 1; 2 none), that list's command count, the index and
// offset (from the record's base) of the next command, the record's node in
// its queue and the player the run speaks for (the lowest bit of its start
// result; -1 none).
struct BattleEventRunner {
  const uint8_t* event = nullptr;
  int32_t selector = 2;
  int32_t count = 0;
  int32_t index = 0;
  uint32_t command = 0;
  int32_t node = kEventListNone;
  int32_t playerSlot = -1;
};

// The script clock and the event flags. The timers count ticks while
// their run flag is not 0; the flag sets hold the script events' flags
// (set while and after an event runs) and are the sets the deferred queue
// and the active lists test.
struct EventTimerBlock {
  uint32_t timers[kEventTimers];
  int32_t runFlags[kEventTimers];
  int32_t extraWords[kEventTimerExtraWords];  // commands 190, 200 with indexes 16..63
  int32_t variables[kEventVariables];
  uint32_t switchWord;
  uint32_t flagSets[2][kEventFlagSetWords];
  // Event references waiting to be registered again.
  int32_t deferred[kEventDeferredCapacity];
  int32_t deferredCapacity;
  int32_t deferredCount;
  int32_t deferredHead;
};

// A talk entry: an officer's voice line waiting for the talk window. While
// the current one is busy the script waits; while either one plays (busy
// word kTalkEntryPlaying, set by the talk step that took it; 1 is queued)
// queue C takes no event.
inline constexpr int32_t kBattleTalkEntries = 2;
inline constexpr int32_t kTalkEntryPlaying = 2;
inline constexpr int32_t kBattleTalkTextBytes = 130;
struct BattleTalkEntry {
  int32_t busy;
  int32_t officer;
  int32_t colour;
  int32_t picture;
  int32_t voiceId;
  char text[kBattleTalkTextBytes];
  int16_t army;  // 250 none
};
static_assert(sizeof(BattleTalkEntry) == 152);

struct BattleEventSystem {
  BattleEventBlock* script = nullptr;  // flag word, groups and the script
  BattleEventRunner running;
  BattleEventQueue queues[kBattleEventQueues];
  EventTimerBlock clock;
  // Frames during which the script waits (the busy countdown).
  int32_t busyCountdown = 0;
  BattleTalkEntry talk[kBattleTalkEntries] = {};
  int32_t talkIndex = 0;  // the current talk entry
  hxgl::CMemoryAllocator allocator;
  alignas(16) uint8_t arena[kBattleEventArenaBytes];
};

// ---------------------------------------------------------------------- life

// The battle's system on the program heap, bound to the process's script
// block; null (and nothing made) when the heap has no room. A system that
// exists is kept.
BattleEventSystem* AllocBattleEventSystem();
// The system of the running battle; null outside one.
BattleEventSystem* GetBattleEventSystem();
// The running event and every queue emptied and the arena's owner
// dropped; the object stays. Nothing for null.
void ReleaseBattleEventQueues(BattleEventSystem* system);
// ReleaseBattleEventQueues on the battle's system, then the object
// destroyed, freed and its pointer cleared.
void ReleaseBattleEventSystem();
// Binds `system` to `script` and sets it up as ResetBattleEventSystem.
void ConstructBattleEventSystem(BattleEventSystem* system, BattleEventBlock* script);
// The set-up of a battle: the allocator over the arena, the flag word and
// groups cleared, every queue empty, no running event, the clock as
// ConstructEventTimerBlock, no busy countdown.
void ResetBattleEventSystem(BattleEventSystem* system);
// A battle's reset: the running event goes back to the main queue, every
// queue is emptied, the allocator reset (run-time events are dropped) and
// the requested group cleared.
void ClearBattleEventSystem(BattleEventSystem* system);
// ClearBattleEventSystem, then the script events of group 0 and of the
// active group put back in their queues (ids under 9000 only while flag
// 0x10 is clear).
void ClearBattleEventsForBattle(BattleEventSystem* system);

// -------------------------------------------------------------- event records

bool IsRuntimeEvent(const uint8_t* event);
BattleEvent ReadEventHeader(const uint8_t* event);
// The address of the `bytes` bytes at pointer field offset `offset` of
// `event`, with the end of the memory the record's fields may address;
// null for offset 0 or a range outside the record (run-time) or the script.
const uint8_t* ResolveEventField(const BattleEventSystem& system, const uint8_t* event, uint32_t offset,
                                 uint32_t bytes, const uint8_t** end);
// Whether `bytes` (`size` bytes) hold a whole run-time record: a header
// whose first word is 0x80000000 | size and whose fields lie inside it.
bool IsRuntimeEventIntact(const uint8_t* bytes, uint32_t size);
// Takes a run-time record of `size` bytes from the event allocator and
// copies `bytes` into it; null when the record is not intact
// (IsRuntimeEventIntact) or the allocator has no room.
uint8_t* CopyRuntimeEvent(BattleEventSystem* system, const uint8_t* bytes, uint32_t size);
// Returns a run-time record to the allocator; script events are kept.
void FreeRuntimeEvent(BattleEventSystem* system, const uint8_t* event);

// --------------------------------------------------------- posting and groups

// The queue of an event id.
BattleEventQueueId EventQueueOfId(uint32_t eventId);
// Puts `event` into the queue of its id, before the first record with a
// smaller id; the node, or -1 when the queue is full (nothing queued).
int32_t QueueBattleEvent(const uint8_t* event, BattleEventSystem* system);
// CopyRuntimeEvent and QueueBattleEvent; false (record returned) when the
// queue is full or the record could not be made.
bool PostBattleEvent(BattleEventSystem* system, const uint8_t* bytes, uint32_t size);
// Queues the script events the load posts: group 0's and the active
// group's (ids under 9000 not while flag 0x10 is set). Returns how many.
int32_t QueueScriptEvents(BattleEventSystem* system);
// Makes `phase` (0..5) the current phase: the records of the old phase
// (phases 1..5; keyed by their second word) leave the queues, run-time
// ones going back to the allocator, and the new phase's script events
// enter them (ids under 9000 only while flag 0x10 is clear); it becomes the
// current and the requested phase. Nothing for a phase outside 0..5 or
// while an event runs its command list.
void SwitchEventPhase(BattleEventSystem* system, int32_t phase);
// SwitchEventPhase with the requested phase when it differs from the current
// one.
void ApplyRequestedEventGroup(BattleEventSystem* system);

// ---------------------------------------------- the deferred queue and timers

// The clock as a battle starts: timers, run flags, words and flag sets 0,
// the deferred queue empty (capacity 256), and timer 0 running.
void ConstructEventTimerBlock(EventTimerBlock* block);
// Script event flags by reference (bit 30 the set, bits 0..29 the flag);
// a reference past the sets or negative reads clear and writes nothing.
bool TestEventFlag(const EventTimerBlock& block, int32_t reference);
void SetEventFlag(EventTimerBlock* block, int32_t reference, bool on);
// Appends a reference to the deferred queue; false when it is full.
bool DeferEventReference(EventTimerBlock* block, int32_t reference);
// Drains the deferred queue (a reference whose flag is set has it cleared
// and its event registered again, unless flag 0x10 is set; the rest are
// dropped), then, unless game-mode flag 0x4 is set, advances each running
// timer by the frame's ticks.
void StepEventTimers(BattleEventSystem* system);
// An item of kind 53..82 taken up in the battle: script variable (kind -
// 37), 16..45, counts it (a result below 0 reads 0). Nothing for other
// kinds or without a system.
void CountItemUse(BattleEventSystem* system, int32_t itemKind);
// The script event of table index `index`: group 0's events first, then
// the active group's; null out of range.
const uint8_t* LookupScriptEvent(const BattleEventSystem& system, int32_t index);

// ------------------------------------------------ active lists and restore

// Fills `run` for `event` on list `selector` (0 or 1) with start result
// `mask`, and sets the script event's flag.
void StartEventRunner(BattleEventSystem* system, BattleEventRunner* run, const uint8_t* event, int32_t selector,
                   uint32_t mask);
// The none form: no record, list 2, counts 0, player -1.
void ClearEventRun(BattleEventRunner* run);
// Removes every record whose flag is clear in the flag sets (a run-time
// record's first word read without bit 31 names its flag); a removed
// run-time record is returned to the allocator.
void PruneActiveEvents(BattleEventSystem* system, ActiveEventLists* lists);
// Returns every run-time record of `lists` to the allocator and empties
// them.
void DestroyActiveEvents(BattleEventSystem* system, ActiveEventLists* lists);

// The stored form of an active list (little-endian words): the entry
// count, then per entry its index word: 0 or more names a script event of
// the table (LookupScriptEvent), below 0 a run-time record whose size
// word and bytes follow. Entries are appended in order (a full list drops
// the rest); a record the allocator cannot hold, or that is damaged, is
// skipped. Returns the entries appended; -1 when the stored form is cut
// short or a count or size is impossible (what was appended stays).
// With `entryNodes` (room for kEventListCapacity), entry i's node goes to
// entryNodes[i] for i below that room, -1 for an entry that was skipped,
// so a reader can find again what stood at a stored position.
int32_t RestoreActiveEvents(BattleEventSystem* system, ActiveEventLists* lists, const uint8_t* stored,
                            uint32_t size, int32_t* entryNodes = nullptr);

// The stored running event.
struct StoredEventRun {
  uint8_t present;
  // 0 or more: the event of the script table; below 0: the run-time
  // record at node position `position` of the main queue.
  int32_t eventIndex;
  int32_t position;
  int32_t selector;
  int32_t count;
  int32_t index;
  uint32_t commandOffset;  // from the start of the selected list
  int32_t playerSlot;
};
// The running event from its stored form; the none form when it is not
// present, its event is missing, or its list, count, index or offset do
// not fit the event's command list. Returns whether an event was restored.
bool RestoreEventRun(BattleEventSystem* system, BattleEventRunner* run, const StoredEventRun& stored);
