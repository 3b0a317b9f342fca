/*
 * Changes small stored counters in place through pointers and keeps them within bounds. The typed
 * wrappers for the common field widths share one template rule, and the officer and signed-field
 * functions supply that rule with their own limits. A second template first cuts an oversized
 * stored value and then applies the same rule. The capped increments, setters and the stat raise
 * do their own arithmetic, and some of them also report an achievement event. Null pointers give
 * 0, which a caller cannot tell from a field that holds 0.
 */
#include "game/data/state/clamped_counter.h"

#include <algorithm>

#include "game/data/state/achievement_hook.h"

// Sections: the common rule, signed fields, officer fields, "old first
// limited" fields, increments and small setters, stat raising.

namespace {

// ------------------------------------------------------- the common rule

// The sum is formed in 64 bits: a 32-bit field plus any 32-bit amount
// cannot wrap there, so a huge rise clamps to hi instead of wrapping into a
// negative sum, and a fall below an unsigned field's zero is seen as such.
template <typename T>
int64_t AddByCommonRule(T* field, int32_t amount, int64_t lo, int64_t hi) {
  if (field == nullptr) return 0;
  const int64_t sum = static_cast<int64_t>(*field) + amount;
  // The sign of the amount decides which bound can clamp, so a rise never lifts a field to lo and
  // a fall never pulls one down to hi. With hi 1000, a field of 1200 and an amount of -100 gives
  // 1100, which matches no branch and leaves 1200; an amount of -300 gives 900, which is stored.
  if (amount > 0 && sum > hi) {
    *field = static_cast<T>(hi);
  } else if (amount < 0 && sum < lo) {
    *field = static_cast<T>(lo);
  } else if (sum >= lo && sum <= hi) {
    *field = static_cast<T>(sum);
  }
  // Otherwise the field held a value outside its bounds and the amount did
  // not bring it back: it keeps that value, and that is what is returned.
  return static_cast<int64_t>(*field);
}

// The stored value cut to the upper bound before the common rule.
template <typename T>
int64_t AddLimitedFirst(T* field, int32_t amount, int64_t lo, int64_t hi) {
  if (field == nullptr) return 0;
  // Cutting first makes a fall count from the bound: with hi 1000, a stored 1200 and an amount of
  // -100 ends at 900, where the common rule alone would leave 1200. The cut is stored even when
  // the amount is 0.
  if (static_cast<int64_t>(*field) > hi) *field = static_cast<T>(hi);
  return AddByCommonRule(field, amount, lo, hi);
}

}  // namespace

int32_t AddClampedInt32(int32_t* field, int32_t amount, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(AddByCommonRule(field, amount, lo, hi));
}

uint32_t AddClampedUInt32(uint32_t* field, int32_t amount, uint32_t lo, uint32_t hi) {
  return static_cast<uint32_t>(AddByCommonRule(field, amount, lo, hi));
}

// The bounds are wider than the field and are narrowed when stored, so callers must pass limits
// that an int16_t can hold. The other narrow wrappers need the same of their own types.
int32_t AddClampedInt16(int16_t* field, int32_t amount, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(AddByCommonRule(field, amount, lo, hi));
}

int32_t AddClampedUInt16(uint16_t* field, int32_t amount, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(AddByCommonRule(field, amount, lo, hi));
}

int32_t AddClampedInt8(int8_t* field, int32_t amount, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(AddByCommonRule(field, amount, lo, hi));
}

int32_t AddClampedUInt8(uint8_t* field, int32_t amount, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(AddByCommonRule(field, amount, lo, hi));
}

// ---------------------------------------------------------- signed fields

int32_t AddClampedByte(int8_t* relation, int32_t amount) {
  // These bounds are the whole int8_t range, so no stored value lies outside them and the sum
  // simply saturates: 120 plus 20 gives 127.
  return AddClampedInt8(relation, amount, -128, 127);
}

int32_t AddClampedSmall(int8_t* adjustment, int32_t amount) {
  return AddClampedInt8(adjustment, amount, kAdjustmentMin, kAdjustmentMax);
}

int32_t AddClampedScore(int16_t* score, int32_t amount) {
  return AddClampedInt16(score, amount, -kScoreLimit, kScoreLimit);
}

// --------------------------------------------------------- officer fields

uint32_t AddOfficerCounterTotal(uint32_t* total, int32_t amount) {
  return AddClampedUInt32(total, amount, 0, kOfficerCounterMax);
}

uint32_t AddOfficerCounterA(uint32_t* counter, uint32_t* runningSum, int32_t amount) {
  // The two fields are clamped separately, so once one sits at a bound the other can still move
  // and their difference changes. A null running sum does not stop the counter from being updated.
  AddClampedUInt32(runningSum, amount, 0, kOfficerCounterMax);
  return AddClampedUInt32(counter, amount, 0, kOfficerCounterMax);
}

uint32_t AddOfficerCounterB(uint32_t* counter, uint32_t* runningSum, int32_t amount) {
  return AddOfficerCounterA(counter, runningSum, amount);
}

uint32_t AddOfficerRunningSumWithin(uint32_t* runningSum, int32_t amount) {
  if (runningSum == nullptr) return 0;
  const int64_t sum = static_cast<int64_t>(*runningSum) + amount;
  // A sum outside the range is dropped whole instead of clamped: 100 with an amount of -150 stays
  // 100, where AddOfficerCounterTotal would store 0.
  if (sum >= 0 && sum <= kOfficerCounterMax) *runningSum = static_cast<uint32_t>(sum);
  return *runningSum;
}

int32_t AddOfficerStat(uint16_t* word, int32_t stat, int32_t amount) {
  if (word == nullptr) return 0;
  switch (stat) {
    case OFFICER_STAT_W1:
      return AddClampedUInt16(word, amount, 0, kStatMax);
    case OFFICER_STAT_W2:
    case OFFICER_STAT_W3:
      // These two stats bottom out at 1: a word of 5 with an amount of -10 becomes 1 here, but 0
      // for OFFICER_STAT_W1.
      return AddClampedUInt16(word, amount, 1, kStatMax);
    default:
      return *word;
  }
}

int32_t AddOfficerStatExtra(uint16_t* word, int32_t amount) {
  return AddClampedUInt16(word, amount, 0, kStatMax);
}

int32_t AddOfficerLevel(uint8_t* level, int32_t amount) {
  return AddClampedUInt8(level, amount, 0, kLevelMax);
}

int32_t AddOfficerRank(uint8_t* rank, int32_t amount, bool allowTopRank) {
  if (rank == nullptr) return 0;
  if (amount > 0) {
    // Without this return, a rank of 10 would exceed the bound of 9 passed below, and a rise would
    // lower it to 9.
    if (!allowTopRank && *rank > 9) return *rank;
    return AddClampedUInt8(rank, amount, 1, allowTopRank ? 10 : 9);
  }
  // A fall may start from 10 whether or not the caller allows it.
  return AddClampedUInt8(rank, amount, 1, 10);
}

int32_t AddOfficerByte(uint8_t* value, int32_t amount) {
  return AddClampedUInt8(value, amount, 0, 255);
}

// -------------------------------------------- "old first limited" fields

uint32_t AddClampedDwordLimited(uint32_t* counter, int32_t amount) {
  return static_cast<uint32_t>(AddLimitedFirst(counter, amount, 0, kOfficerCounterMax));
}

int32_t AddClampedLevelLimited(uint8_t* level, int32_t amount) {
  return static_cast<int32_t>(AddLimitedFirst(level, amount, 0, kLevelMax));
}

int32_t AddClampedStatLimited(uint16_t* stat, int32_t amount) {
  return static_cast<int32_t>(AddLimitedFirst(stat, amount, 0, kStatMax));
}

uint32_t AddClampedTimeCounter(uint32_t* counter, uint32_t amount) {
  if (counter == nullptr) return 0;
  // The amount is unsigned, so this counter can only rise, apart from an oversized old value being
  // cut to the maximum. The 64-bit sum cannot wrap before the limit is applied.
  const uint64_t old = std::min<uint64_t>(*counter, kTimeCounterMax);
  *counter = static_cast<uint32_t>(std::min<uint64_t>(old + amount, kTimeCounterMax));
  return *counter;
}

int32_t AddClampedSlotValue(uint16_t* value, int32_t amount) {
  if (value == nullptr) return 0;
  const int64_t sum = int64_t{*value} + amount;
  *value = static_cast<uint16_t>(std::clamp<int64_t>(sum, 0, UINT16_MAX));
  return *value;
}

// ------------------------------------------- increments and small setters

int32_t IncrementCapped999(uint16_t* monthCount) {
  if (monthCount == nullptr) return 0;
  const int32_t next = int32_t{*monthCount} + 1;
  if (next < 999) *monthCount = static_cast<uint16_t>(next);
  return std::min(next, 999);
}

int32_t IncrementSaturating(uint8_t* counters, uint32_t count, int32_t index) {
  if (counters == nullptr || index < 0 || static_cast<uint32_t>(index) >= count) return 0;
  uint8_t& counter = counters[index];
  // Stopping at 255 keeps the byte from wrapping to 0.
  if (counter != 255) ++counter;
  return counter;
}

int32_t IncrementCappedSix(uint8_t* count) {
  if (count == nullptr) return 0;
  // Reported on each call with a valid pointer, even when the count already stands at 6 and does
  // not change.
  ReportAchievementEvent(kAchievementCappedSix);
  *count = static_cast<uint8_t>(std::min(int32_t{*count} + 1, 6));
  return *count;
}

int32_t IncrementByteWithEvent(uint8_t* counter) {
  if (counter == nullptr) return 0;
  ReportAchievementEvent(kAchievementByteCounter);
  if (*counter != 255) ++*counter;
  return *counter;
}

int32_t SetCappedSix(uint8_t* count, int32_t value) {
  if (count == nullptr) return 0;
  // A value outside 0..6 is refused before the event, so it neither changes the count nor reports
  // anything.
  if (value < 0 || value > 6) return *count;
  ReportAchievementEvent(kAchievementCappedSix);
  *count = static_cast<uint8_t>(value);
  return *count;
}

int32_t SetByteWithEvent(uint8_t* counter, int32_t value) {
  if (counter == nullptr) return 0;
  // Here the event comes before the range check: a value of 300 still reports it, while the byte
  // keeps its old value.
  ReportAchievementEvent(kAchievementByteCounter);
  if (value >= 0 && value <= 255) *counter = static_cast<uint8_t>(value);
  return *counter;
}

int32_t SetClampedTwelve(uint8_t* setting, int32_t value) {
  if (setting == nullptr) return 0;
  *setting = static_cast<uint8_t>(std::clamp(value, 0, 12));
  return *setting;
}

// ---------------------------------------------------------- stat raising

int32_t RaiseTowardCap(uint8_t* stats, const uint8_t* caps, int32_t index) {
  if (stats == nullptr || caps == nullptr || index < 0 || index > 3) return 0;
  // One call adds up to 4 and stops at the stat's own cap: with a cap of 90, a stat of 50 becomes
  // 54 and a stat of 88 becomes 90.
  const int32_t raised = std::min<int32_t>(caps[index], std::min<int32_t>(stats[index], 100) + 4);
  if (raised <= 100) stats[index] = static_cast<uint8_t>(raised);
  return stats[index];
}
