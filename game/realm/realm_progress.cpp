/*
 * Reads and writes the player's progress fields straight in the realm calendar block, which each
 * call fetches anew, so nothing is cached here. Input outside a field's range is mostly dropped,
 * not clamped. Recording a new category and writing byte B4 also report achievement events, so a
 * direct write to the block would skip them.
 */
#include "game/realm/realm_progress.h"

#include "game/data/state/achievement_hook.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/realm/realm_accessors.h"

namespace {

// The four bytes lead the eight single bytes that follow the category set.
uint8_t* ProgressByte(REALM_PROGRESS_BYTE_ID id) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // The id is unsigned, so one upper bound is enough. Its number is the index into usedBytes, so
  // reordering the enum would make stored values read as other bytes.
  if (calendar == nullptr || id >= REALM_PROGRESS_BYTE_COUNT) return nullptr;
  return &calendar->usedBytes[id];
}

}  // namespace

// --------------------------------------------------------------- difficulty

int32_t GetRealmDifficulty() {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // Read signed: a calendar whose class was never set holds 255, none.
  return calendar != nullptr ? static_cast<int8_t>(calendar->setting) : -1;
}

void SetRealmDifficulty(int32_t difficulty) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr || difficulty < 0 || difficulty > kRealmDifficultyMax) return;
  calendar->setting = static_cast<uint8_t>(difficulty);
}

// ------------------------------------------------------------ the category set

bool TestRealmCategory(int32_t category) {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // As unsigned, a negative category becomes a huge number, so this one comparison rejects both
  // ends before the set is indexed.
  if (calendar == nullptr || static_cast<uint32_t>(category) >= static_cast<uint32_t>(kRealmCategoryBits)) {
    return false;
  }
  // Category 70 is bit 6 (70 & 31) of word 2 (70 >> 5).
  return ((calendar->usedSet[category >> 5] >> (category & 31)) & 1u) != 0;
}

bool RecordRealmCategory(int32_t category) {
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return false;
  // A category outside 0..99 has no bit to remember it, so each such call reports the event again
  // and returns true.
  const bool inSet = static_cast<uint32_t>(category) < static_cast<uint32_t>(kRealmCategoryBits);
  if (inSet && TestRealmCategory(category)) return false;
  if (inSet) calendar->usedSet[category >> 5] |= 1u << (category & 31);
  ReportAchievementEvent(kRealmCategoryEvent);
  return true;
}

// ------------------------------------------------------------ the four bytes

int32_t GetRealmProgressByte(REALM_PROGRESS_BYTE_ID id) {
  const uint8_t* byte = ProgressByte(id);
  return byte != nullptr ? *byte : 0;
}

void SetRealmProgressByte(REALM_PROGRESS_BYTE_ID id, int32_t value) {
  uint8_t* byte = ProgressByte(id);
  if (byte == nullptr) return;
  // B4 hands its value to the helper unchecked, because the event has to go out even for a value
  // that is not stored.
  if (id == REALM_PROGRESS_B4) {
    SetByteWithEvent(byte, value);
  } else if (value >= 0 && value <= 255) {
    *byte = static_cast<uint8_t>(value);
  }
}

void SetRealmProgressBit(REALM_PROGRESS_BYTE_ID id, int32_t bit) {
  uint8_t* byte = ProgressByte(id);
  if (byte == nullptr || bit < 0 || bit > 7) return;
  *byte = static_cast<uint8_t>(*byte | (1u << bit));
}

bool TestRealmProgressBit(REALM_PROGRESS_BYTE_ID id, int32_t bit) {
  if (bit < 0 || bit > 7) return false;
  // Without the record the getter gives 0, so every bit reads as clear.
  return ((GetRealmProgressByte(id) >> bit) & 1) != 0;
}

int32_t IncrementRealmProgressCounter(REALM_PROGRESS_BYTE_ID id) {
  uint8_t* byte = ProgressByte(id);
  if (byte == nullptr) return 0;
  if (id == REALM_PROGRESS_B4) return IncrementByteWithEvent(byte);
  return IncrementSaturating(byte, 1, 0);
}

// ---------------------------------------------------------------- parity

bool IsRealmCalendarParityOdd() { return (GetMonthCounter() & 1) != 0; }
