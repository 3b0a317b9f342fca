#pragma once
// The small fixed-capacity structures embedded in the battle's AI and scene
// records whose rules are their own: short id lists, the four sorted id
// slots, the history ring's kind search, the position cell pairs, the slot
// word count, and the frame-driven timers (repeat and one-shot timer
// records, timer lists, envelopes).
//
// Sections: index rings; lists, slots and cells; timers.
//
// Timers count 60 Hz ticks; every call advances them by the frame step the
// caller passes (GetCurrentTicksPerFrame of engine/core/frame_timer.h in
// the product). Nothing here locks: the AI worker owns the lists of the
// simulation block, the main thread the scene's timers.

#include <cstdint>

#include "engine/core/math/vector4.h"

// -------------------------------------------------------------- index rings

// An index ring over caller storage: 32-bit items, its capacity, a count
// and a head. A pop takes the item at the head and moves the head on
// (modulo the capacity); an empty ring, or one without storage or
// capacity, answers its none value and changes nothing.
struct IndexRing {
  int32_t* items;
  int32_t capacity;
  int32_t count;
  int32_t head;
};
// The five rings the AI's records hold: two of free armies, two of free
// groups and one of free units, each answering its own none value.
int32_t PopArmyRingA(IndexRing* ring);
int32_t PopGroupRingA(IndexRing* ring);
int32_t PopArmyRingB(IndexRing* ring);
int32_t PopGroupRingB(IndexRing* ring);
int32_t PopUnitRing(IndexRing* ring);

// A free-slot ring: a byte ring of free entry numbers over a table of
// 40-byte entries, and the byte list of the entries in use.
inline constexpr int32_t kFreeSlotEntryBytes = 40;
struct FreeSlotRing {
  uint8_t* ring;
  int32_t capacity;
  int32_t count;
  int32_t head;
  uint8_t (*entries)[kFreeSlotEntryBytes];
  int32_t entryCount;
  uint8_t* used;
  int32_t usedCount;
  int32_t usedCapacity;
};
// Pops an entry number b, copies the 40 bytes of `source` into entry b,
// lists b among the used entries unless that list is full, and answers b.
// An empty ring answers 0 and copies nothing, so a caller for whom entry
// 0 is live tests the count first. A popped number that names no entry of
// the table is still taken from the ring (and listed) but nothing is
// copied, rather than writing past the table.
int32_t AllocEntryFromFreeRing(FreeSlotRing* ring, const uint8_t* source);

// ------------------------------------------------------ lists, slots and cells

// A short list: 16-bit items over caller storage, a count and a capacity.
struct ShortList {
  uint16_t* items;
  int32_t count;
  int32_t capacity;
};
// False when `key` is listed already or the list is full (or has no
// storage); otherwise `key` is appended (its low 16 bits) and true.
bool AddShortKeyUnique(ShortList* list, int32_t key);
// The index of the first item equal to `unit` as a 16-bit value; -1 for a
// unit of 150 or more, when none is equal, or for a null list.
int32_t IndexOfUnitInList(const ShortList* list, int32_t unit);

// Four id slots holding ids 0..34 in ascending order; a slot outside 0..34
// is empty.
inline constexpr int32_t kSortedIdSlots = 4;
inline constexpr int32_t kSortedIdCount = 35;
// Inserts `id` in order: nothing for an id outside 0..34 or one whose row
// of the 35-row table has flag bit 1 (0x2), or once a slot equal to it is
// met. An empty slot takes the id; a larger slot moves up with the ones
// after it (the last is dropped) to make room.
void InsertSortedId4(int32_t* slots, int32_t id);

// The number of steps back from the entry before `position` (that entry
// is 0 steps back; indices mod 64) to the first entry whose kind is 2; 64
// when none is. `kinds` holds
// the 64 entries' kind words.
inline constexpr int32_t kHistoryRingEntries = 64;
int32_t StepsSinceKind2(const int32_t* kinds, uint8_t position);

// Eight (x cell, z cell) pairs of 1,000-unit cells; an x cell of 128 marks
// a free pair.
inline constexpr int32_t kPositionCellPairs = 8;
inline constexpr int32_t kPositionCellFree = 128;
struct PositionCellPairs {
  int32_t cells[kPositionCellPairs][2];
};
// The first free pair takes the point's cell (trunc(x) / 1000, trunc(z) /
// 1000, divided as unsigned, so a negative coordinate gives a huge cell);
// nothing when every pair is used.
void AddPositionCell(PositionCellPairs* pairs, const hxgl::S_VECTOR4& point);
// How many of the four words are 0..99.
int32_t CountValidSlotValues(const int32_t* slots);

// ------------------------------------------------------------------- timers

// A timer record of the battle scene.
struct BattleTimer {
  int32_t running;
  int32_t repeat;
  int32_t remaining;  // ticks
  int32_t reload;     // ticks
};
// Running and repeating, remaining = reload = trunc(seconds x 60); a time
// under one tick gives remaining 0 and reload 1.
void StartRepeatTimer(BattleTimer* timer, float seconds);
// Running once, remaining = reload = trunc(seconds x 60); a time under one
// tick leaves the timer stopped with remaining 0 and reload 1.
void StartOneShotTimer(BattleTimer* timer, float seconds);

// A timer list: entries that call their callback whenever their remaining
// ticks reach 0.
using TimerCallback = void (*)(void* argument, void* argumentAgain);
struct TimerListEntry {
  int32_t remaining;
  int32_t reload;
  TimerCallback callback;
  void* argument;
};
struct TimerList {
  TimerListEntry* entries;
  int32_t capacity;
  int32_t count;
};
// For each entry in order: at 0 ticks its callback runs (the argument
// passed twice; a null callback is skipped) and remaining reloads; then
// remaining drops by `step`, stopping at 0.
void RunTimerList(TimerList* list, int32_t step);

// An envelope: idle (0), rising (1), holding (2), falling (3).
struct Envelope {
  int32_t state;
  int32_t counter;
};
// Idle does nothing; otherwise the counter grows by `step`: state 1 moves
// to 2 once above 7, state 2 to 3 once it reaches 128, state 3 to idle once
// above 7, each move restarting the counter at 0.
void StepEnvelope(Envelope* envelope, int32_t step);

// The small counters the AI and scene records step by the frame step. Each
// does nothing for a null count.
//
// A counter that runs down while positive and, seen at 0 or below, is
// reloaded with 60 (a single word or an entry of a word table).
inline constexpr int32_t kReloadCounterTicks = 60;
void StepReloadCounter(int32_t* counter, int32_t step);
// A countdown that stops at 0: always; only while `mode` is 1; only while
// `*active` is set, the byte cleared once the count reaches 0.
void StepCountdown(int32_t* count, int32_t step);
void StepCountdownInMode(int32_t* count, int32_t mode, int32_t step);
void StepActiveCountdown(int32_t* count, uint8_t* active, int32_t step);
// The two-state timer: in state 1 the count grows until it is above 11,
// then state 3; in state 2 until it is above 7, then state 0. Other states
// stand still. The count is left as it is at the change.
void StepTwoStateTimer(int32_t* state, int32_t* count, int32_t step);
// While `*active` is set the count grows; once it is above 60 the byte,
// the count and `*second` are cleared.
void StepActiveUpCounter(int32_t* count, uint8_t* active, int32_t* second, int32_t step);
// The count grows while `flagWord` is non-zero.
void StepFlaggedUpCounter(int32_t* count, uint32_t flagWord, int32_t step);
// The angle counter: value = (value + step) mod 180.
void StepAngleCounter(int32_t* value, int32_t step);
