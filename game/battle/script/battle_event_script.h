#pragma once
// The battle's event script as the battle tables' load leaves it: the
// script bytes (held in the battle container's work buffer) and, checked
// once on load, the six groups' tables of events.
//
// Script layout (little-endian): six int32 group counts, six int32 offsets
// of the groups' tables, then from byte 48 the tables, one int32 event
// offset per entry, the six groups one after another. An event is a
// 48-byte header (BattleEvent) whose pointer fields (+24, +28, +36,
// +44) are offsets from the script's start, 0 for none. Group 0 is always
// active; group k (1..5) belongs to phase k.
//
// The pointer fields stay offsets: a reader resolves them with
// ResolveScriptOffset, which hands out only addresses inside the script.
// LoadEventScript checks every group table, every event header and every
// non-zero pointer field before the script is kept, so a script that
// passed can be walked without further range tests of those fields; the
// command records behind a list are checked by the decoder, which knows
// each record's size.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kEventScriptGroups = 6;
inline constexpr uint32_t kEventScriptHeaderBytes = 48;
inline constexpr uint32_t kBattleEventHeaderBytes = 48;
inline constexpr int32_t kEventPhaseCount = 6;  // phases 0..5
// Event block flag: script events with ids under 9000 are not queued.
inline constexpr uint32_t kEventFlagSkipLowScriptEvents = 0x10u;
inline constexpr int32_t kFirstUnskippedScriptEventId = 9000;
// The flag word of an event: bit 31 marks a posted event; a script event
// names its flag in bits 0-29 (and set B by bit 30), each set holding
// flags 0..1535.
inline constexpr uint32_t kEventPostedBit = 0x80000000u;
inline constexpr uint32_t kEventFlagNumberMask = 0x3FFFFFFFu;
inline constexpr uint32_t kEventFlagsPerSet = 1536;

// The event header as it lies in the script (and in posted events).
struct BattleEvent {
  uint32_t flagWord;      // bit 31 clear: script event; bits 0-29 its flag, bit 30 set B
  int32_t phaseOwner;     // non-zero: the event may start only in this phase
  int32_t eventId;        // selects the queue
  uint32_t neverStarts;   // bit 0 or 1 set: never starts
  int32_t postedCapacity;
  int32_t zero;
  uint32_t conditions;    // offset of the start conditions, 0 none
  uint32_t conditionsB;   // offset of the second condition list, 0 none
  int32_t listCount0;
  uint32_t list0;         // offset of command list 0's first record
  int32_t listCount1;
  uint32_t list1;
};
static_assert(sizeof(BattleEvent) == kBattleEventHeaderBytes);
static_assert(offsetof(BattleEvent, conditions) == 24);
static_assert(offsetof(BattleEvent, conditionsB) == 28);
static_assert(offsetof(BattleEvent, list0) == 36);
static_assert(offsetof(BattleEvent, list1) == 44);

// The script part of the running battle's event block.
struct BattleEventBlock {
  uint32_t flagWord = 0;  // 0x10: script events with ids under 9000 are not queued
  int32_t phase = 0;      // current phase 0..5
  int32_t requestedPhase = 0;
  const uint8_t* script = nullptr;  // null: no script loaded
  uint32_t scriptSize = 0;
  int32_t groupCounts[kEventScriptGroups] = {};
  uint32_t groupTables[kEventScriptGroups] = {};  // offsets of the groups' tables
};

// The running battle's block (one per process; the battle tables' release
// resets it).
BattleEventBlock& GetBattleEventBlock();

// Checks `script` (`size` bytes) and keeps it in `block` with its groups.
// False, and the block's script left empty (no group, no event), when the
// header, a group table, an event header or a non-zero pointer field lies
// outside the script, a count is negative, a command list that has
// records has no first record inside the script, or an event's flag word
// has the posted bit or a flag number past the flag sets.
//
// The events of group 0 and of the current phase's group are the ones to
// be posted to the event queues (ids under 9000 not while flag 0x10 is
// set); ForEachEventToPost names them, and the event queues, which sit
// above this library, take them once the battle's files have loaded
// (game/battle/event/battle_event_system.h).
bool LoadEventScript(BattleEventBlock* block, const uint8_t* script, uint32_t size);
// Whether every pointer field of `event` lies inside a record or script of
// `size` bytes past the 48-byte header (0 meaning none), and every command
// list with records has a first record inside with room for each record's
// kind word.
bool EventFieldsInside(const BattleEvent& event, uint32_t size);
// Forgets the script (its bytes belong to the battle container's buffer).
void ClearEventScript(BattleEventBlock* block);
// The block as a new battle's work has it: no script, phase 0, no phase
// asked for, flag word 0.
void ResetBattleEventBlock(BattleEventBlock* block);

// The address of `bytes` bytes at script offset `offset`, or null when the
// block has no script, the offset is 0 or the range leaves the script.
const uint8_t* ResolveScriptOffset(const BattleEventBlock& block, uint32_t offset, uint32_t bytes);
// Event `index` of group `group`, copied out; false out of range or
// without a script.
bool GetScriptEvent(const BattleEventBlock& block, int32_t group, int32_t index, BattleEvent* event,
                    uint32_t* offset = nullptr);
// Calls `visit(offset, header)` for each event that the load posts: group
// 0's events, then those of the current phase's group (phases 1..5), in
// table order, skipping ids under 9000 while flag 0x10 is set. Returns how
// many were visited.
template <typename Visit>
int32_t ForEachEventToPost(const BattleEventBlock& block, Visit visit) {
  int32_t visited = 0;
  const int32_t groups[2] = {0, block.phase >= 1 && block.phase < kEventScriptGroups ? block.phase : -1};
  for (int32_t group : groups) {
    if (group < 0) continue;
    for (int32_t i = 0; i < (block.script != nullptr ? block.groupCounts[group] : 0); ++i) {
      BattleEvent event;
      uint32_t offset = 0;
      if (!GetScriptEvent(block, group, i, &event, &offset)) continue;
      if ((block.flagWord & kEventFlagSkipLowScriptEvents) != 0 && event.eventId < kFirstUnskippedScriptEventId) {
        continue;
      }
      visit(offset, event);
      ++visited;
    }
  }
  return visited;
}
