#pragma once
// AiEntryTable: the battle AI's table of 80 entries of 24 words with a
// byte list per side naming the entries each side holds, and the three
// operations the battle records use on it: the value word of a side's
// listed entry, the search for an army's keyed entry (or a full side's
// first entry), and an entry's once-a-second timer.
//
// Only the words these operations read have names; the rest of an entry
// is the AI's own. Not locked: the "ThreadUpdateAlgo" worker owns the
// table.

#include <cstdint>

inline constexpr int32_t kAiEntries = 80;
inline constexpr int32_t kAiEntryWords = 24;
inline constexpr int32_t kAiEntrySides = 2;
// A key word of -1 names no key.
inline constexpr int32_t kAiEntryNoKey = -1;
// The entry timer's reload: one second of 60 Hz ticks.
inline constexpr int32_t kAiEntryTimerTicks = 60;

// Words in table order; the aiWords groups are the AI's own.
struct AiEntry {
  int32_t type;
  int32_t side;
  int32_t key;  // -1 none
  int32_t aiWordsA[2];
  int32_t army;
  int32_t aiWordsB[3];
  int32_t value;
  int32_t timer;       // ticks to the next second
  int32_t secondFlag;  // 1 once a second ran out
  int32_t aiWordsC[12];
};
static_assert(sizeof(AiEntry) == kAiEntryWords * 4);

// Entry numbers (0..79) in the side's order; `capacity` at most 80.
struct AiEntrySideList {
  uint8_t entries[kAiEntries];
  int32_t count;
  int32_t capacity;
};

struct AiEntryTable {
  AiEntry entries[kAiEntries];
  AiEntrySideList sides[kAiEntrySides];
};

// The value word of the entry at position `position` of side `side`'s
// list; entry 0's when the position is not one of the list's. A listed
// byte of 80 or more names no entry and reads as entry 0 here and below.
// Null for a side outside 0..1 or a null table.
int32_t* GetSideListEntryValue(AiEntryTable* table, int32_t side, int32_t position);

// The first entry, in index order and other than `skipped`, whose key is
// `key` (not -1) and whose army is `army`: its index in *out and true.
// Without one, a full list of the army's side (its battle record's side)
// gives its first entry (0 for a list of capacity 0) and true; a side
// whose list has room, an army without a side, or a null table or out
// gives false with *out untouched.
bool FindEntryByKeyOrFullSideList(const AiEntryTable* table, int32_t army, int32_t skipped, int32_t key,
                                  int32_t* out);

// Entry `entry`'s timer over a frame of `step` ticks: a running timer
// drops by the step (stopping at 0, so a step larger than what is left
// cannot carry it below 0 and stop it for good); one at 0 reloads 60 ticks
// and raises the entry's second flag to 1 when it was 0. Nothing for an
// entry outside 0..79 or a null table.
void TickEntryTimer(AiEntryTable* table, int32_t entry, int32_t step);
