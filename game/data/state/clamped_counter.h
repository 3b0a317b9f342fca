#pragma once
// Clamped adders: the only way rules change a number of the game state by a
// signed amount. Each keeps its field inside fixed bounds and returns the
// value the field holds afterwards.
//
// Sections: the common rule, signed fields, officer fields, "old first
// limited" fields, increments and small setters, stat raising.
//
// The common rule, for a field f, an amount a and bounds lo..hi: the sum is
// formed exactly (no wrap, whatever the field's width); a rise past hi
// stores hi, a fall below lo stores lo, a sum inside the bounds is stored.
// A field that already held a value outside its bounds and is moved by an
// amount that does not bring it back (or by 0) keeps its value. Every adder
// returns what the field holds once it is done, and 0 for a null field.
//
// The three-counter block has its own adders in counter_block.h.

#include <cstdint>

// ------------------------------------------------------- the common rule
// Exposed for the record code that keeps a field of its own with the same
// behaviour; the named adders below are what rules call.
int32_t AddClampedInt32(int32_t* field, int32_t amount, int32_t lo, int32_t hi);
uint32_t AddClampedUInt32(uint32_t* field, int32_t amount, uint32_t lo, uint32_t hi);
int32_t AddClampedInt16(int16_t* field, int32_t amount, int32_t lo, int32_t hi);
int32_t AddClampedUInt16(uint16_t* field, int32_t amount, int32_t lo, int32_t hi);
int32_t AddClampedInt8(int8_t* field, int32_t amount, int32_t lo, int32_t hi);
int32_t AddClampedUInt8(uint8_t* field, int32_t amount, int32_t lo, int32_t hi);

// ---------------------------------------------------------- signed fields
inline constexpr int32_t kCounterMin = -999999;
inline constexpr int32_t kCounterMax = 999999;
inline constexpr int32_t kScoreLimit = 9999;
inline constexpr int32_t kAdjustmentMin = -30;
inline constexpr int32_t kAdjustmentMax = 29;

// An influence's relation towards another, -128..127 (each direction is its
// own byte and needs its own call).
int32_t AddClampedByte(int8_t* relation, int32_t amount);
// A land's adjustment byte, -30..29.
int32_t AddClampedSmall(int8_t* adjustment, int32_t amount);
// An officer's score word, -9,999..9,999.
int32_t AddClampedScore(int16_t* score, int32_t amount);

// --------------------------------------------------------- officer fields
inline constexpr uint32_t kOfficerCounterMax = 999999;
inline constexpr int32_t kStatMax = 1000;
inline constexpr int32_t kLevelMax = 98;

// The three stat words moved by AddOfficerStat: W1 may reach 0, W2 and W3
// stop at 1.
enum OFFICER_STAT_ID : int32_t {
  OFFICER_STAT_W1 = 0,
  OFFICER_STAT_W2 = 1,
  OFFICER_STAT_W3 = 2,
};

// The total counter, 0..999,999.
uint32_t AddOfficerCounterTotal(uint32_t* total, int32_t amount);
// Counter A (or B) and its running sum each take the same amount; the
// counter's new value is returned.
uint32_t AddOfficerCounterA(uint32_t* counter, uint32_t* runningSum, int32_t amount);
uint32_t AddOfficerCounterB(uint32_t* counter, uint32_t* runningSum, int32_t amount);
// A running sum alone takes `amount` only while the result stays within
// 0..999,999; a result outside leaves it as it was (no clamp).
uint32_t AddOfficerRunningSumWithin(uint32_t* runningSum, int32_t amount);
// Stat W1 0..1,000, W2 and W3 1..1,000; another stat changes nothing.
int32_t AddOfficerStat(uint16_t* word, int32_t stat, int32_t amount);
// Stat W4, 0..1,000.
int32_t AddOfficerStatExtra(uint16_t* word, int32_t amount);
// The level byte, 0..98.
int32_t AddOfficerLevel(uint8_t* level, int32_t amount);
// The rank byte, 1..10. Only a caller that allows the top rank can raise it
// to 10; otherwise a rise stops at 9 and a rank already above 9 is left
// alone. A fall stops at 1.
int32_t AddOfficerRank(uint8_t* rank, int32_t amount, bool allowTopRank);
// A plain byte, 0..255.
int32_t AddOfficerByte(uint8_t* value, int32_t amount);

// -------------------------------------------- "old first limited" fields
// The stored value is first cut to the upper bound, then the amount is
// added by the common rule, so a corrupt value above the bound never
// survives an addition.
uint32_t AddClampedDwordLimited(uint32_t* counter, int32_t amount);   // 0..999,999
int32_t AddClampedLevelLimited(uint8_t* level, int32_t amount);       // 0..98
int32_t AddClampedStatLimited(uint16_t* stat, int32_t amount);        // 0..1,000

inline constexpr uint32_t kTimeCounterMax = 3599999;
// A progress time counter, 0..3,599,999; the amount is unsigned and the
// sum is cut to the bound.
uint32_t AddClampedTimeCounter(uint32_t* counter, uint32_t amount);

// The 16-bit value of a battle set-up slot: the sum is cut at 0 and at the
// largest value the field can hold.
int32_t AddClampedSlotValue(uint16_t* value, int32_t amount);

// ------------------------------------------- increments and small setters
// The realm calendar's month count: returns min(old + 1, 999) but writes
// only while old + 1 < 999, so the stored count stops at 998.
int32_t IncrementCapped999(uint16_t* monthCount);
// counters[index] + 1 up to 255; an index outside 0..count-1 changes
// nothing and gives 0.
int32_t IncrementSaturating(uint8_t* counters, uint32_t count, int32_t index);

inline constexpr int32_t kAchievementCappedSix = 10;
inline constexpr int32_t kAchievementByteCounter = 18;

// old + 1 up to 6; reports achievement event 10 on every call.
int32_t IncrementCappedSix(uint8_t* count);
// old + 1 up to 255; reports achievement event 18 on every call.
int32_t IncrementByteWithEvent(uint8_t* counter);
// Stores 0..6 and reports event 10; any other value changes and reports
// nothing. Returns the value held.
int32_t SetCappedSix(uint8_t* count, int32_t value);
// Stores 0..255; reports event 18 whatever the value. Returns the value
// held.
int32_t SetByteWithEvent(uint8_t* counter, int32_t value);
// Stores the value limited to 0..12 and returns it.
int32_t SetClampedTwelve(uint8_t* setting, int32_t value);

// ---------------------------------------------------------- stat raising
// One of four stat bytes of a growth record rises by 4 toward its cap:
// new = min(cap, min(current, 100) + 4), stored when at most 100. An index
// outside 0..3 changes nothing. Returns the value held.
int32_t RaiseTowardCap(uint8_t* stats, const uint8_t* caps, int32_t index);
