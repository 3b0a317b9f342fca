/*
 * Steps and edits small records owned by the caller; nothing here keeps state between calls. Both
 * kinds of ring pop take the item at the head, then advance it and lower the count, while the list
 * code holds a stored count to its capacity before reading storage. Timers are set in seconds or
 * directly in ticks, then advanced by the ticks passed in, so stepping one record twice in a frame
 * doubles its speed. The timer list is built on the plain countdown, and the sorted insert is the
 * one function that also consults a shared table.
 */
#include "game/battle/mode/battle_lists.h"

#include <algorithm>
#include <cstring>

#include "game/battle/mode/battle_none_values.h"
#include "game/data/state/table35_record.h"

namespace {

constexpr int32_t kHistoryKind2 = 2;
constexpr int32_t kCellSize = 1000;
constexpr int32_t kSlotValueLimit = 100;
constexpr float kTicksPerSecond = 60.0f;
constexpr int32_t kExcludedIdFlagBit = 1;
constexpr int32_t kEnvelopeEdgeTicks = 7;
constexpr int32_t kEnvelopeHoldTicks = 128;
constexpr int32_t kTwoStateRisingTicks = 11;
constexpr int32_t kTwoStateFallingTicks = 7;
constexpr int32_t kActiveUpCounterTicks = 60;
constexpr int32_t kAngleCounterPeriod = 180;

// Judges both stored slots and incoming ids, so a value that reads as a hole can never be
// inserted.
bool IsEmptyIdSlot(int32_t slot) { return slot < 0 || slot >= kSortedIdCount; }

int32_t SecondsToTicks(float seconds) {
  // Truncated toward zero like the float-to-int conversion it stands for;
  // a time that does not fit reads as no time.
  const float ticks = seconds * kTicksPerSecond;
  // Written as a negation because NaN fails both comparisons and must also return 0.
  if (!(ticks > -2147483648.0f && ticks < 2147483648.0f)) return 0;
  return static_cast<int32_t>(ticks);
}

uint32_t CellOf(float v) {
  // Out-of-range or NaN coordinates give the none cell rather than an
  // undefined conversion.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return static_cast<uint32_t>(kPositionCellFree);
  // The signed conversion comes first: 2500.7 gives cell 2, -0.5 truncates to cell 0, and -1 wraps
  // to 4294967295 and gives cell 4294967.
  return static_cast<uint32_t>(static_cast<int32_t>(v)) / static_cast<uint32_t>(kCellSize);
}

// With capacity 4, head 3 and count 2, this returns items[3] and leaves head 0 and count 1. The
// count is not compared with the capacity.
int32_t PopRing(IndexRing* ring, int32_t none) {
  if (ring == nullptr || ring->items == nullptr || ring->capacity <= 0 || ring->count <= 0) return none;
  // A head left outside the ring by a bad record reads from its start.
  if (ring->head < 0 || ring->head >= ring->capacity) ring->head = 0;
  const int32_t item = ring->items[ring->head];
  ring->head = (ring->head + 1) % ring->capacity;
  --ring->count;
  return item;
}

}  // namespace

// -------------------------------------------------------------- index rings

int32_t PopArmyRingA(IndexRing* ring) { return PopRing(ring, kBattleNoArmy); }
int32_t PopGroupRingA(IndexRing* ring) { return PopRing(ring, kBattleNoGroup); }
int32_t PopArmyRingB(IndexRing* ring) { return PopRing(ring, kBattleNoArmy); }
int32_t PopGroupRingB(IndexRing* ring) { return PopRing(ring, kBattleNoGroup); }
int32_t PopUnitRing(IndexRing* ring) { return PopRing(ring, kBattleNoUnit); }

int32_t AllocEntryFromFreeRing(FreeSlotRing* ring, const uint8_t* source) {
  if (ring == nullptr || ring->ring == nullptr || ring->capacity <= 0 || ring->count <= 0) return 0;
  if (ring->head < 0 || ring->head >= ring->capacity) ring->head = 0;
  const uint8_t b = ring->ring[ring->head];
  ring->head = (ring->head + 1) % ring->capacity;
  --ring->count;
  // With a null source the number is still handed out and the entry keeps its earlier bytes.
  if (source != nullptr && ring->entries != nullptr && b < ring->entryCount) {
    std::memcpy(ring->entries[b], source, kFreeSlotEntryBytes);
  }
  if (ring->used != nullptr && ring->usedCount >= 0 && ring->usedCount < ring->usedCapacity) {
    ring->used[ring->usedCount++] = b;
  }
  return b;
}

// ------------------------------------------------------ lists, slots and cells

bool AddShortKeyUnique(ShortList* list, int32_t key) {
  if (list == nullptr || list->items == nullptr) return false;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  const int32_t count = std::clamp(list->count, 0, std::max(list->capacity, 0));
  // Narrowed before the search so that duplicates are judged on what is stored: 65537 matches an
  // existing 1.
  const uint16_t item = static_cast<uint16_t>(key);
  for (int32_t i = 0; i < count; ++i) {
    if (list->items[i] == item) return false;
  }
  if (count >= list->capacity) return false;
  list->items[count] = item;
  list->count = count + 1;
  return true;
}

int32_t IndexOfUnitInList(const ShortList* list, int32_t unit) {
  // The range test precedes the 16-bit cast, so 65541 is rejected rather than found as 5.
  if (list == nullptr || list->items == nullptr || unit < 0 || unit >= kBattleNoUnit) return -1;
  const int32_t count = std::clamp(list->count, 0, std::max(list->capacity, 0));
  for (int32_t i = 0; i < count; ++i) {
    if (list->items[i] == static_cast<uint16_t>(unit)) return i;
  }
  return -1;
}

void InsertSortedId4(int32_t* slots, int32_t id) {
  if (slots == nullptr || IsEmptyIdSlot(id)) return;
  // An id without a table row is not excluded; only a row with the flag set blocks it.
  if (const Table35Record* row = GetTable35Record(GetTable35Table(), id);
      row != nullptr && TestTable35Flag(row, kExcludedIdFlagBit)) {
    return;
  }
  for (int32_t i = 0; i < kSortedIdSlots; ++i) {
    // The first hole takes the id without looking further, so order holds only while used slots
    // are packed at the front.
    if (IsEmptyIdSlot(slots[i])) {
      slots[i] = id;
      return;
    }
    if (slots[i] == id) return;
    if (slots[i] > id) {
      // Copies from the end so no value is overwritten before it moves: 7 into {3, 9, 20, 30}
      // gives {3, 7, 9, 20}. An id above four filled slots falls out of the loop and changes
      // nothing.
      for (int32_t j = kSortedIdSlots - 1; j > i; --j) slots[j] = slots[j - 1];
      slots[i] = id;
      return;
    }
  }
}

int32_t StepsSinceKind2(const int32_t* kinds, uint8_t position) {
  if (kinds == nullptr) return kHistoryRingEntries;
  // The entry just before the position is 0 steps back.
  for (int32_t steps = 0; steps < kHistoryRingEntries; ++steps) {
    // The remainder of a negative number is negative, hence the added 64: position 0 at step 0
    // gives -1, then 63.
    const int32_t index = ((position - 1 - steps) % kHistoryRingEntries + kHistoryRingEntries) % kHistoryRingEntries;
    if (kinds[index] == kHistoryKind2) return steps;
  }
  return kHistoryRingEntries;
}

void AddPositionCell(PositionCellPairs* pairs, const hxgl::S_VECTOR4& point) {
  if (pairs == nullptr) return;
  for (auto& pair : pairs->cells) {
    // A point whose x yields the free value leaves its pair reading as free, so the next call
    // reuses it.
    if (pair[0] != kPositionCellFree) continue;
    pair[0] = static_cast<int32_t>(CellOf(point.x));
    pair[1] = static_cast<int32_t>(CellOf(point.z));
    return;
  }
}

int32_t CountValidSlotValues(const int32_t* slots) {
  if (slots == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (slots[i] >= 0 && slots[i] < kSlotValueLimit) ++n;
  }
  return n;
}

// ------------------------------------------------------------------- timers

void StartRepeatTimer(BattleTimer* timer, float seconds) {
  if (timer == nullptr) return;
  const int32_t ticks = SecondsToTicks(seconds);
  timer->running = 1;
  timer->repeat = 1;
  timer->remaining = ticks;
  // Only an exact 0 is raised to 1: 0.01 seconds is 0.6 ticks, truncated to 0. A negative time
  // stays negative in both fields.
  timer->reload = ticks == 0 ? 1 : ticks;
}

void StartOneShotTimer(BattleTimer* timer, float seconds) {
  if (timer == nullptr) return;
  const int32_t ticks = SecondsToTicks(seconds);
  timer->running = ticks == 0 ? 0 : 1;
  timer->repeat = 0;
  timer->remaining = ticks;
  timer->reload = ticks == 0 ? 1 : ticks;
}

void RunTimerList(TimerList* list, int32_t step) {
  if (list == nullptr || list->entries == nullptr) return;
  // Read once, so a callback that changes the list's count does not affect this pass.
  const int32_t count = std::clamp(list->count, 0, std::max(list->capacity, 0));
  for (int32_t i = 0; i < count; ++i) {
    TimerListEntry& entry = list->entries[i];
    if (entry.remaining == 0) {
      if (entry.callback != nullptr) entry.callback(entry.argument, entry.argument);
      // Written after the callback, so it replaces any remaining time the callback set on this
      // entry. The countdown below runs in the same call: a reload of 60 at step 1 fires every 60
      // calls.
      entry.remaining = entry.reload;
    }
    StepCountdown(&entry.remaining, step);
  }
}

// At step 1 the phases last 8, 128 and 8 calls. Ticks beyond a threshold are dropped at the
// change, and idle lasts until the caller sets another state.
void StepEnvelope(Envelope* envelope, int32_t step) {
  if (envelope == nullptr || envelope->state == 0) return;
  envelope->counter += step;
  switch (envelope->state) {
    case 1:
      if (envelope->counter > kEnvelopeEdgeTicks) {
        envelope->state = 2;
        envelope->counter = 0;
      }
      break;
    case 2:
      if (envelope->counter >= kEnvelopeHoldTicks) {
        envelope->state = 3;
        envelope->counter = 0;
      }
      break;
    case 3:
      if (envelope->counter > kEnvelopeEdgeTicks) {
        envelope->state = 0;
        envelope->counter = 0;
      }
      break;
    default:
      break;
  }
}

// The reload takes a call of its own, so at step 1 the cycle is 61 calls. The count may dip below
// 0 first: at step 7 it goes from 4 to -3, then to 60.
void StepReloadCounter(int32_t* counter, int32_t step) {
  if (counter == nullptr) return;
  if (*counter > 0) {
    *counter -= step;
  } else {
    *counter = kReloadCounterTicks;
  }
}

void StepCountdown(int32_t* count, int32_t step) {
  if (count == nullptr) return;
  *count = *count > step ? *count - step : 0;
}

void StepCountdownInMode(int32_t* count, int32_t mode, int32_t step) {
  if (mode == 1) StepCountdown(count, step);
}

// An active counter already at 0 is switched off by its next step.
void StepActiveCountdown(int32_t* count, uint8_t* active, int32_t step) {
  if (count == nullptr || active == nullptr || *active == 0) return;
  StepCountdown(count, step);
  if (*count == 0) *active = 0;
}

// Whoever sets state 1 or 2 must also reset the count: a 12 left from state 1 would end state 2 on
// its first step.
void StepTwoStateTimer(int32_t* state, int32_t* count, int32_t step) {
  if (state == nullptr || count == nullptr) return;
  if (*state == 1) {
    *count += step;
    if (*count > kTwoStateRisingTicks) *state = 3;
  } else if (*state == 2) {
    *count += step;
    if (*count > kTwoStateFallingTicks) *state = 0;
  }
}

void StepActiveUpCounter(int32_t* count, uint8_t* active, int32_t* second, int32_t step) {
  if (count == nullptr || active == nullptr || *active == 0) return;
  *count += step;
  if (*count > kActiveUpCounterTicks) {
    *active = 0;
    *count = 0;
    if (second != nullptr) *second = 0;
  }
}

void StepFlaggedUpCounter(int32_t* count, uint32_t flagWord, int32_t step) {
  if (count != nullptr && flagWord != 0) *count += step;
}

// With a positive step 179 + 2 wraps to 1; a negative sum keeps its sign, so results span -179 to
// 179.
void StepAngleCounter(int32_t* value, int32_t step) {
  if (value == nullptr) return;
  // Widened so a counter near the word's end cannot overflow on the add.
  *value = static_cast<int32_t>((int64_t{*value} + step) % kAngleCounterPeriod);
}
