#pragma once
// The small numeric fields of the battle records and the operations on
// them: capped counters, clamped values, bar gauges, values in hundredths,
// the scene countdown, checked ids, flag and mask words, and a few lookups
// over small tables. Each operation acts on the field (or small group of
// fields) its caller hands it; the record around it belongs to the caller.
//
// Sections: counters and clamps, masks, gauges and hundredths, the scene
// countdown and timers, small lookups.
//
// Every operation tolerates a null field by doing nothing and answering the
// neutral value (0, false or the stated "none").

#include <cstdint>

class CXLSBinary;

// ------------------------------------------------------ counters and clamps ---
// value = clamp(value + a, 0, 150); returns it.
int32_t AddClamped0To150(int32_t* value, int32_t a);
// value = min(value + 1, 9999) comparing unsigned (a value already past the
// cap is brought back to it); returns it.
uint32_t IncrementCapped9999(uint32_t* value);
// Three neighbouring counters capped at 100 (an officer's per-battle
// counts): each operation steps its own one.
struct Capped100Counters {
  uint32_t a;
  uint32_t b;
  uint32_t c;
};
uint32_t IncrementCapped100A(Capped100Counters* counters);
uint32_t IncrementCapped100B(Capped100Counters* counters);
uint32_t IncrementCapped100C(Capped100Counters* counters);

// A signed value with its maximum beside it.
struct ClampedField {
  int32_t value;
  int32_t maximum;
};
// value = clamp(value + a, 0, maximum); returns it.
int32_t AddClampedToField(ClampedField* field, int32_t a);
// value = clamp(value + a, -1000, maximum); returns it.
int32_t AddClampedMinus1000ToMax(ClampedField* field, int32_t a);
// value = clamp(value + a, 0, 1000); returns it.
int32_t AddClamped0To1000(int32_t* value, int32_t a);

// An unsigned value followed by its maximum.
struct BoundedValue {
  uint32_t value;
  uint32_t maximum;
};
// value + a in 64 bits: below 0 stores 0, above the maximum stores the
// maximum, otherwise the sum.
void AddClampedToMax(int32_t a, BoundedValue* bounded);

// Decreases a byte counter unless it is 0; returns the new value.
uint8_t DecrementByteToZero(uint8_t* counter);
// a <= 2 (unsigned): stored and returned. Otherwise 255 is stored and -1
// returned.
int32_t SetByteUpTo2(uint8_t* field, int32_t a);

// A field read back clamped: 0..38, a master row 0..2359, 0..12 keeping
// -1, 0..1 and 0..12.
int32_t ClampField0To38(int32_t value);
int32_t ClampRowField(int32_t value);
int32_t ClampField0To12(int32_t value);
int32_t ClampField0To1(int32_t value);
int32_t ClampFieldB0To12(int32_t value);

// A record's cached master row beside its base row: when the cache is
// outside 0..2359 it takes the base row clamped to 0..2359 and the word
// after the cache takes the record's first word.
struct CachedRowRecord {
  int32_t firstWord;
  int32_t baseRow;
  int32_t cachedRow;
  int32_t cachedFirstWord;
};
void RefreshCachedRow(CachedRowRecord* record);

// Stores `a` when it is an id of 0..1700, 1702..2007, 2049 or -1; any other
// value leaves the field as it is.
void SetIdIfAllowed(int32_t* field, int32_t a);

// ---------------------------------------------------------------- masks ---
// Sets or clears bit 0x100 of a 16-bit flag word.
void SetFlag100(uint16_t* flags, bool on);

// A 64-bit mask with its flag word and an angle (a heading; 2 pi none).
struct MaskAngleRecord {
  uint64_t mask;
  uint32_t flags;
  float angle;
};
inline constexpr uint32_t kMaskPairFlag = 0x10;
inline constexpr uint32_t kMaskAngleFlag = 0x8;
inline constexpr uint64_t kMaskAngleOnly = 0x10000000;
inline constexpr uint64_t kMaskAngleDefault = 0x10000020;
inline constexpr float kNoMaskAngle = 6.2831855f;
void SetMaskPair(MaskAngleRecord* record, uint64_t mask, bool on);
void SetMaskAngle(MaskAngleRecord* record, float value);

// --------------------------------------------------- gauges and hundredths ---
// A gauge of whole bars and a fraction of the next, both in hundredths.
struct BarGauge {
  int32_t fraction;
  int32_t barSize;
  uint8_t bars;
  uint8_t maxBars;
};
// bars + a: at or above the maximum gives the maximum and fraction 0, below
// 0 gives 0 bars and fraction 0; otherwise the fraction stays.
void AddGaugeBars(BarGauge* gauge, int32_t a);
// Adds trunc(x x 100) to the fraction and carries whole bars either way.
// A bar count inside 0..maximum - 1 is stored with its fraction; above it
// stores the maximum, below 0 stores 0, each with fraction 0. Returns the
// bar count before those limits. A gauge without a bar size (0 or less)
// only takes the limits.
int32_t AdvanceGauge(BarGauge* gauge, float x);

// A value kept in hundredths in its second word; the first word is cleared
// whenever the value is set.
struct Fixed100Value {
  uint32_t cleared;
  uint32_t hundredths;
};
void SetFixed100(Fixed100Value* value, float a);
float GetFixed100(const Fixed100Value* value);

// -------------------------------------------------- countdown and timers ---
// The battle scene's countdown: one per scene, reached through the
// process-wide pointer the scene sets (null without a scene timer).
struct SceneCountdown {
  uint8_t running;
  int32_t remaining;  // frames
  int32_t total;      // frames; 1 when the countdown was set to nothing
  int32_t counterA;
  int32_t counterB;
};
SceneCountdown* GetSceneCountdown();
// The scene's countdown record while it exists; null when it goes away.
void AttachSceneCountdown(SceneCountdown* countdown);
// Starts the countdown at trunc(s x 60) frames and returns that count; a
// count of 0 leaves it stopped with total 1. Without a countdown record
// nothing changes and the answer is 0.
int32_t SetCountdownSeconds(float s);

// A timer that counts down and then rests, or restarts at its next value.
struct ResetTimer {
  int32_t count;
  int32_t current;
  int32_t next;
  int32_t phase;
};
// When the count is not 0: one down; at 0 the current value becomes 0,
// otherwise the next value capped at 180; the phase becomes 0 either way.
void DecrementTimerWithReset(ResetTimer* timer);

// ----------------------------------------------------------- small lookups ---
// The character of hexadecimal digit d (upper-case letters from 10).
int32_t HexDigitChar(int32_t d);
// op 0: b < a; 1: a >= b; 2: a == b; 3: b >= a; 4: a < b; other ops false.
bool CompareByOp(int32_t a, int32_t b, int32_t op);
// By the kind byte: 1: a + n >= 1000; 2: a - n >= 0; 3: a + n < 1000;
// 4: a - n < 0; 5: true; other kinds false.
bool TestThresholdByKind(int32_t a, uint8_t kind, int32_t n);
// For a in 1..127 and i in 0..1: data byte 10 + i when a is data byte 1,
// data byte 8 + i when a is data byte 0; 20 otherwise. `data` holds at
// least 12 bytes.
int32_t PickFromPair(int32_t a, int32_t i, const uint8_t* data);
// Entry i of a 26-entry array; 0 for i outside 0..25. The A form reads any
// record's array, the B form the army record's indexed values.
inline constexpr int32_t kSlotValues26 = 26;
int32_t GetSlotValue26A(const int32_t* values, int32_t i);
int32_t GetSlotValue26B(const int32_t* values, int32_t i);
// The kind word of entry i (0..8) of a nine-entry table given as its nine
// kind words; 6 outside. FindNineEntryOfKind6: the first entry of kind 6,
// 9 when none.
inline constexpr int32_t kNineEntries = 9;
int32_t GetNineEntryKind(const int32_t* kinds, int32_t i);
int32_t FindNineEntryOfKind6(const int32_t* kinds);
// Over `count` items (each an index into `values`, which has `valueCount`
// entries), the item of the smallest value (unsigned; the first of equal
// ones). 20 when the list is empty; items outside the table are passed
// over.
int32_t PickLowestValuedItem(const uint8_t* items, int32_t count, const uint32_t* values, int32_t valueCount);
// Bit b (0 or 1) of a byte; false for other b.
bool TestLowBitOfPair(uint8_t field, int32_t b);
// Flag 0x80 set or kind 17: true; otherwise whether the state is 4.
bool IsKind17OrFlaggedOrState4(uint32_t flags, int32_t kind, int32_t state);
// Byte a x 16 + i of a 125 x 16 byte table for a 0..124 and i 0..8; 2
// otherwise.
int32_t GetByteTableEntry(int32_t a, int32_t i, const uint8_t* data);
// A range read from a table of four-word entries: the entry's second
// (signed 16-bit) word, raised to 600 when smaller, as a float. 600 for a
// null table or an entry outside 0..count-1.
inline constexpr int32_t kLeastTableRange = 600;
float GetRangeAtLeast600(const int16_t (*table)[4], int32_t count, int32_t i);
// Non-zero bytes among 22.
int32_t CountSetBytesOf22(const uint8_t* bytes);
bool IsFlagSetAndNotDone(int32_t flag, int32_t done);
// total / (count - 1) unsigned; 0 for a count of 0 or 1.
uint32_t GetAveragePerStep(uint32_t total, uint32_t count);
// Copies a four-word position.
void GetRecordPosition(float out[4], const float position[4]);
// The four corners of a rectangle around (x, z): (-,-), (+,-), (-,+), (+,+).
void SetRectCorners(float corners[8], float x, float z, float hx, float hz);
struct PoseParams {
  float vector[4];
  int32_t value;
  float f;
};
void CopyPoseParams(PoseParams* record, const float source[4], int32_t value, float f);
// The signed byte cell of `column` of `row` when that column is of kind 3;
// 0 without a table, past the rows or for another kind.
int32_t XlByteColumn(uint32_t row, const CXLSBinary* table, uint32_t column);
// The same for column 1 (or 2).
int32_t GetXlByteColumn1(uint32_t row, const CXLSBinary* table);
int32_t GetXlByteColumn2(uint32_t row, const CXLSBinary* table);
