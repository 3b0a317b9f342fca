/*
 * Small arithmetic and lookup helpers for battle values: capped counters, mask records, bar
 * gauges, hundredths, a countdown and bounds-checked reads of tables. They work on the record the
 * caller passes in, and a null record is left out of the work with a neutral result. The clamped
 * adds take their sums in 64 bits and limit them before storing, so a large step ends at a bound
 * instead of wrapping. The state shared between calls is the scene countdown pointer, which
 * AttachSceneCountdown must set before SetCountdownSeconds has an effect. Lookups answer a bad
 * index with a fixed default, which may also be a real table value.
 */
#include "game/battle/mode/battle_value_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/data/tables/xls_binary.h"

namespace {

int32_t Clamp(int64_t v, int64_t low, int64_t high) {
  // std::clamp needs low <= high, so a maximum below the low bound is raised to it: with low 0 and
  // maximum -5 the result is 0.
  return static_cast<int32_t>(std::clamp(v, low, std::max(low, high)));
}

// trunc(x x scale) into 32 bits; NaN gives 0 and values past the range
// saturate, so a wild argument cannot reach undefined conversion.
int64_t TruncScaled(float x, float scale) {
  const double v = std::trunc(static_cast<double>(x) * static_cast<double>(scale));
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int64_t>(v);
}

// The cap is tested before the increment, so the counter cannot wrap, and a value already past the
// cap is pulled back: with cap 100, both 99 and 250 give 100.
uint32_t IncrementCapped(uint32_t* value, uint32_t cap) {
  if (value == nullptr) return 0;
  *value = *value >= cap ? cap : *value + 1u;
  return *value;
}

SceneCountdown* gSceneCountdown = nullptr;

}  // namespace

// ------------------------------------------------------ counters and clamps ---
int32_t AddClamped0To150(int32_t* value, int32_t a) {
  if (value == nullptr) return 0;
  *value = Clamp(int64_t{*value} + a, 0, 150);
  return *value;
}

uint32_t IncrementCapped9999(uint32_t* value) { return IncrementCapped(value, 9999); }
uint32_t IncrementCapped100A(Capped100Counters* c) { return c == nullptr ? 0 : IncrementCapped(&c->a, 100); }
uint32_t IncrementCapped100B(Capped100Counters* c) { return c == nullptr ? 0 : IncrementCapped(&c->b, 100); }
uint32_t IncrementCapped100C(Capped100Counters* c) { return c == nullptr ? 0 : IncrementCapped(&c->c, 100); }

int32_t AddClampedToField(ClampedField* field, int32_t a) {
  if (field == nullptr) return 0;
  // A negative maximum makes the result 0, because Clamp lets the low bound win.
  field->value = Clamp(int64_t{field->value} + a, 0, field->maximum);
  return field->value;
}

int32_t AddClampedMinus1000ToMax(ClampedField* field, int32_t a) {
  if (field == nullptr) return 0;
  field->value = Clamp(int64_t{field->value} + a, -1000, field->maximum);
  return field->value;
}

int32_t AddClamped0To1000(int32_t* value, int32_t a) {
  if (value == nullptr) return 0;
  *value = Clamp(int64_t{*value} + a, 0, 1000);
  return *value;
}

void AddClampedToMax(int32_t a, BoundedValue* bounded) {
  if (bounded == nullptr) return;
  // The value is unsigned 32-bit and may lie above INT32_MAX, so this does not use Clamp, which
  // returns a signed result. A value of 5 with a step of -8 sums to -3 and stores 0.
  const int64_t sum = int64_t{bounded->value} + a;
  if (sum < 0) {
    bounded->value = 0;
  } else if (sum > int64_t{bounded->maximum}) {
    bounded->value = bounded->maximum;
  } else {
    bounded->value = static_cast<uint32_t>(sum);
  }
}

uint8_t DecrementByteToZero(uint8_t* counter) {
  if (counter == nullptr) return 0;
  if (*counter != 0) --*counter;
  return *counter;
}

int32_t SetByteUpTo2(uint8_t* field, int32_t a) {
  // The unsigned comparison also rejects negatives, since -1 becomes 4294967295. A rejected value
  // stores 255 but returns -1.
  if (static_cast<uint32_t>(a) <= 2) {
    if (field != nullptr) *field = static_cast<uint8_t>(a);
    return a;
  }
  if (field != nullptr) *field = 255;
  return -1;
}

int32_t ClampField0To38(int32_t value) { return std::clamp(value, 0, 38); }
int32_t ClampRowField(int32_t value) { return std::clamp(value, 0, 2359); }
// Unlike ClampFieldB0To12, this lets -1 through; -2 still becomes 0.
int32_t ClampField0To12(int32_t value) { return value == -1 ? -1 : std::clamp(value, 0, 12); }
int32_t ClampField0To1(int32_t value) { return std::clamp(value, 0, 1); }
int32_t ClampFieldB0To12(int32_t value) { return std::clamp(value, 0, 12); }

void RefreshCachedRow(CachedRowRecord* record) {
  if (record == nullptr) return;
  // A cached row within 0..2359 counts as filled, so later changes to baseRow or firstWord are not
  // picked up until cachedRow is set outside that range.
  if (record->cachedRow >= 0 && record->cachedRow <= 2359) return;
  record->cachedRow = ClampRowField(record->baseRow);
  record->cachedFirstWord = record->firstWord;
}

void SetIdIfAllowed(int32_t* field, int32_t a) {
  if (field == nullptr) return;
  // 1701 and 2008..2048 are among the refused ids; a refused id leaves the field as it was.
  const bool allowed = (a >= 0 && a <= 1700) || (a >= 1702 && a <= 2007) || a == 2049 || a == -1;
  if (allowed) *field = a;
}

// ---------------------------------------------------------------- masks ---
void SetFlag100(uint16_t* flags, bool on) {
  if (flags == nullptr) return;
  *flags = static_cast<uint16_t>(on ? (*flags | 0x100u) : (*flags & ~0x100u));
}

void SetMaskPair(MaskAngleRecord* record, uint64_t mask, bool on) {
  if (record == nullptr) return;
  // The second copy of the mask sits 23 bits higher, so mask 0x1 becomes 0x800001.
  const uint64_t pair = mask | (mask << 23);
  if (on) {
    // If any bit of the upper copy is already set, the record stays as it is, flags included.
    if ((record->mask & (mask << 23)) != 0) return;
    record->flags |= kMaskPairFlag;
    record->mask = pair;
  } else {
    // Switching off stores the pair as well; the flag is what differs from the on state.
    record->mask = pair;
    record->flags &= ~kMaskPairFlag;
  }
}

void SetMaskAngle(MaskAngleRecord* record, float value) {
  if (record == nullptr) return;
  // The angle is taken only when the mask equals kMaskAngleOnly exactly; one extra bit sends the
  // call to the reset below.
  if (record->mask == kMaskAngleOnly) {
    record->flags |= kMaskAngleFlag;
    record->angle = value;
    return;
  }
  record->flags &= ~kMaskAngleFlag;
  record->angle = kNoMaskAngle;
  // The default mask replaces only a mask that shares no bit with kMaskAngleOnly; a partly
  // matching mask is kept.
  if ((record->mask & kMaskAngleOnly) == 0) {
    record->mask = kMaskAngleDefault;
    record->flags |= kMaskPairFlag;
  }
}

// --------------------------------------------------- gauges and hundredths ---
void AddGaugeBars(BarGauge* gauge, int32_t a) {
  if (gauge == nullptr) return;
  const int64_t bars = int64_t{gauge->bars} + a;
  // The fraction survives only while the bars stay below the maximum: from 1 bar of 3, adding 1
  // keeps it, and adding 2 fills the gauge and clears it.
  if (bars >= gauge->maxBars) {
    gauge->bars = gauge->maxBars;
    gauge->fraction = 0;
  } else if (bars < 0) {
    gauge->bars = 0;
    gauge->fraction = 0;
  } else {
    gauge->bars = static_cast<uint8_t>(bars);
  }
}

int32_t AdvanceGauge(BarGauge* gauge, float x) {
  if (gauge == nullptr) return 0;
  int64_t fraction = int64_t{gauge->fraction} + TruncScaled(x, 100.0f);
  int64_t bars = gauge->bars;
  // The carry is one bar per bar size either way; a floor division gives
  // the same bars and remainder as stepping bar by bar, without a loop as
  // long as the value. Without a bar size there is nothing to carry.
  if (gauge->barSize > 0) {
    const int64_t size = gauge->barSize;
    int64_t carried = fraction / size;
    // Integer division rounds toward zero, so a negative remainder means the floor is one lower.
    // With bar size 1000 and fraction -300, the quotient 0 becomes -1 and the fraction ends at
    // -300 + 1000 = 700.
    if (fraction % size < 0) --carried;
    bars += carried;
    fraction -= carried * size;
  }
  if (bars >= 0 && bars < gauge->maxBars) {
    gauge->bars = static_cast<uint8_t>(bars);
    gauge->fraction = static_cast<int32_t>(fraction);
  } else {
    gauge->bars = bars < 0 ? 0 : gauge->maxBars;
    gauge->fraction = 0;
  }
  // The return is the bar count before it is limited to the gauge: 2 bars plus a carry of 4 with a
  // maximum of 3 stores 3 but returns 6.
  return static_cast<int32_t>(std::clamp<int64_t>(bars, INT32_MIN, INT32_MAX));
}

void SetFixed100(Fixed100Value* value, float a) {
  if (value == nullptr) return;
  value->cleared = 0;
  // The value is unsigned: a negative argument stores 0.
  const double v = std::trunc(static_cast<double>(a) * 100.0);
  // NaN is tested first because it fails both comparisons and would reach the cast, which is
  // undefined for it. Fractions of a hundredth are dropped, so 1.239 stores 123.
  value->hundredths = std::isnan(v) || v <= 0.0 ? 0u : v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
}

float GetFixed100(const Fixed100Value* value) {
  if (value == nullptr) return 0.0f;
  return static_cast<float>(value->hundredths) / 100.0f;
}

// -------------------------------------------------- countdown and timers ---
SceneCountdown* GetSceneCountdown() { return gSceneCountdown; }
// Only the pointer is kept, so the countdown must outlive its use here; attaching null detaches
// it.
void AttachSceneCountdown(SceneCountdown* countdown) { gSceneCountdown = countdown; }

int32_t SetCountdownSeconds(float s) {
  SceneCountdown* countdown = gSceneCountdown;
  if (countdown == nullptr) return 0;
  // Sixty frames make a second: 1.5 gives 90, while 0.01 truncates to 0 and stops the countdown,
  // as a negative time does.
  const int32_t frames = static_cast<int32_t>(std::max<int64_t>(0, TruncScaled(s, 60.0f)));
  countdown->counterA = 0;
  countdown->counterB = 0;
  if (frames == 0) {
    countdown->running = 0;
    countdown->remaining = 0;
    // A total of 1 keeps remaining / total defined, with the value 0, while stopped.
    countdown->total = 1;
    return 0;
  }
  countdown->running = 1;
  countdown->remaining = frames;
  countdown->total = frames;
  return frames;
}

void DecrementTimerWithReset(ResetTimer* timer) {
  if (timer == nullptr || timer->count == 0) return;
  --timer->count;
  // With count 2 and next 300, the first call leaves count 1 and current 180, and the second
  // leaves both at 0. Further calls change nothing.
  timer->current = timer->count == 0 ? 0 : std::min(timer->next, 180);
  timer->phase = 0;
}

// ----------------------------------------------------------- small lookups ---
int32_t HexDigitChar(int32_t d) { return d > 9 ? d + 55 : d + 48; }

bool CompareByOp(int32_t a, int32_t b, int32_t op) {
  // The ops run from a above b (0) through equal (2) to a below b (4); for equal values 1, 2 and 3
  // hold.
  switch (op) {
    case 0: return b < a;
    case 1: return a >= b;
    case 2: return a == b;
    case 3: return b >= a;
    case 4: return a < b;
    default: return false;
  }
}

bool TestThresholdByKind(int32_t a, uint8_t kind, int32_t n) {
  const int64_t sum = int64_t{a} + n;
  const int64_t difference = int64_t{a} - n;
  // Kinds 1 and 3 are opposites around a sum of 1000, and kinds 2 and 4 around a difference of 0,
  // so a = 990 with n = 10 passes kind 1 and fails kind 3.
  switch (kind) {
    case 1: return sum >= 1000;
    case 2: return difference >= 0;
    case 3: return sum < 1000;
    case 4: return difference < 0;
    case 5: return true;
    default: return false;
  }
}

int32_t PickFromPair(int32_t a, int32_t i, const uint8_t* data) {
  if (data == nullptr || a < 1 || a > 127 || i < 0 || i > 1) return 20;
  // data[1] is tried before data[0], so bytes 10 and 11 win when both match. `data` must hold at
  // least 12 bytes.
  if (a == data[1]) return data[10 + i];
  if (a == data[0]) return data[8 + i];
  return 20;
}

int32_t GetSlotValue26A(const int32_t* values, int32_t i) {
  return values == nullptr || i < 0 || i >= kSlotValues26 ? 0 : values[i];
}
int32_t GetSlotValue26B(const int32_t* values, int32_t i) { return GetSlotValue26A(values, i); }

int32_t GetNineEntryKind(const int32_t* kinds, int32_t i) {
  return kinds == nullptr || i < 0 || i >= kNineEntries ? 6 : kinds[i];
}

// Returns the first match, or kNineEntries if there is none. GetNineEntryKind answers 6 for that
// index too, so test the result here before using it.
int32_t FindNineEntryOfKind6(const int32_t* kinds) {
  if (kinds == nullptr) return kNineEntries;
  for (int32_t i = 0; i < kNineEntries; ++i) {
    if (kinds[i] == 6) return i;
  }
  return kNineEntries;
}

int32_t PickLowestValuedItem(const uint8_t* items, int32_t count, const uint32_t* values, int32_t valueCount) {
  if (items == nullptr || values == nullptr || count <= 0) return 20;
  int32_t best = 20;
  uint32_t bestValue = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t item = items[k];
    if (item >= valueCount) continue;
    // The strict comparison keeps the earlier item on a tie: items 3, 5, 7 valued 40, 10, 10 give
    // 5.
    if (best == 20 || values[item] < bestValue) {
      best = item;
      bestValue = values[item];
    }
  }
  return best;
}

bool TestLowBitOfPair(uint8_t field, int32_t b) { return (b == 0 || b == 1) && ((field >> b) & 1u) != 0; }

bool IsKind17OrFlaggedOrState4(uint32_t flags, int32_t kind, int32_t state) {
  if ((flags & 0x80u) != 0 || kind == 17) return true;
  return state == 4;
}

int32_t GetByteTableEntry(int32_t a, int32_t i, const uint8_t* data) {
  if (data == nullptr || a < 0 || a > 124 || i < 0 || i > 8) return 2;
  // Rows are 16 bytes apart and only their first nine bytes are read: a = 2, i = 3 reads byte 35.
  // The last reachable byte is 124 * 16 + 8 = 1992.
  return data[a * 16 + i];
}

float GetRangeAtLeast600(const int16_t (*table)[4], int32_t count, int32_t i) {
  // A bad index gives the same floor as a short range, so the caller cannot tell them apart.
  if (table == nullptr || i < 0 || i >= count) return static_cast<float>(kLeastTableRange);
  const int32_t range = table[i][1];
  return static_cast<float>(range < kLeastTableRange ? kLeastTableRange : range);
}

int32_t CountSetBytesOf22(const uint8_t* bytes) {
  if (bytes == nullptr) return 0;
  int32_t n = 0;
  for (int32_t k = 0; k < 22; ++k) n += bytes[k] != 0 ? 1 : 0;
  return n;
}

bool IsFlagSetAndNotDone(int32_t flag, int32_t done) { return flag != 0 && done == 0; }

uint32_t GetAveragePerStep(uint32_t total, uint32_t count) {
  // A count of 1 would divide by 0: it has no steps, so no average.
  if (count <= 1) return 0;
  // `count` points enclose count - 1 steps, so a total of 90 over 4 points gives 30; the remainder
  // is dropped.
  return total / (count - 1);
}

void GetRecordPosition(float out[4], const float position[4]) {
  if (out == nullptr || position == nullptr) return;
  std::memcpy(out, position, sizeof(float) * 4);
}

void SetRectCorners(float corners[8], float x, float z, float hx, float hz) {
  if (corners == nullptr) return;
  // Corners are x, z pairs, row by row rather than around the edge: centre (10, 20) with half
  // sizes 2 and 3 gives (8, 17), (12, 17), (8, 23), (12, 23).
  const float values[8] = {x - hx, z - hz, x + hx, z - hz, x - hx, z + hz, x + hx, z + hz};
  std::memcpy(corners, values, sizeof(values));
}

void CopyPoseParams(PoseParams* record, const float source[4], int32_t value, float f) {
  if (record == nullptr) return;
  // A null source keeps the old vector, while value and f are still replaced.
  if (source != nullptr) std::memcpy(record->vector, source, sizeof(record->vector));
  record->value = value;
  record->f = f;
}

int32_t XlByteColumn(uint32_t row, const CXLSBinary* table, uint32_t column) {
  if (table == nullptr || row >= table->GetRowCount() || table->GetColumnKind(column) != XL_KIND_INT8) return 0;
  // GetInt8 takes the column first, the reverse of this function's order.
  return table->GetInt8(column, row);
}

int32_t GetXlByteColumn1(uint32_t row, const CXLSBinary* table) { return XlByteColumn(row, table, 1); }
int32_t GetXlByteColumn2(uint32_t row, const CXLSBinary* table) { return XlByteColumn(row, table, 2); }
