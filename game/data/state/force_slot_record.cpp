/*
 * Guards the realm mode's force slot records, which live in a game singleton and not in this code.
 * Setters drop a bad element or value and leave the old one standing, while getters check the
 * stored value again, so data that came in through an archive is bounded on reading too. Loading
 * and saving share one routine that works on a copy of the table.
 */
#include "game/data/state/force_slot_record.h"

// Sections: access, getters and setters, initialisers, the achievement
// mark, serialisation.

#include <algorithm>
#include <iterator>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/bounded_field.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

constexpr int32_t kAchievedByte = 2;

bool IsListElement(int32_t element) { return element >= 0 && element < kForceSlotListCount; }

}  // namespace

// --------------------------------------------------------------------- access

ForceSlotTable* GetForceSlotTable() {
  return static_cast<ForceSlotTable*>(GetGameSingleton(GAME_SINGLETON_FORCE_SLOTS));
}

ForceSlotRecord* GetForceSlotRecord(ForceSlotTable* table, int32_t i) {
  if (table == nullptr || i < 0 || i >= kForceSlotCount) return nullptr;
  return &table->records[i];
}

// -------------------------------------------------------- getters and setters

void SetForceSlotOfficer(ForceSlotRecord* record, int32_t element, int32_t officer) {
  // The officer is checked before the narrowing cast, so an oversized number is refused and cannot
  // wrap into a valid one.
  if (record == nullptr || !IsListElement(element) || !IsIdOrNone(officer, 0, kLastOfficer)) return;
  record->officers[element] = static_cast<int16_t>(officer);
}

int32_t GetForceSlotOfficer(const ForceSlotRecord* record, int32_t element) {
  if (record == nullptr || !IsListElement(element)) return -1;
  return BoundedValue(record->officers[element], 0, kLastOfficer);
}

void SetForceSlotValue(ForceSlotRecord* record, int32_t element, int32_t value) {
  if (record == nullptr || !IsListElement(element)) return;
  if (IsIdOrNone(value, 0, kForceSlotValueMax)) record->values[element] = static_cast<int16_t>(value);
}

int32_t GetForceSlotValue(const ForceSlotRecord* record, int32_t element) {
  if (record == nullptr || !IsListElement(element)) return -1;
  return BoundedValue(record->values[element], 0, kForceSlotValueMax);
}

// Only the upper bound is tested: a negative word is kept as given.
void SetForceSlotWord(ForceSlotRecord* record, int32_t value) {
  // The lower bound is there for the cast: -40000 would not fit 16 bits and is refused. -5 is
  // stored, yet GetForceSlotWord reports it as -1.
  if (record != nullptr && value < kForceSlotWordLimit && value >= INT16_MIN) {
    record->word = static_cast<int16_t>(value);
  }
}

int32_t GetForceSlotWord(const ForceSlotRecord* record) {
  return record != nullptr ? BoundedValue(record->word, 0, kForceSlotWordLimit - 1) : -1;
}

int32_t GetForceSlotAchieved(const ForceSlotRecord* record) {
  // Gives the raw byte, so a loaded record may yield values other than 0 and 1; test it against
  // zero.
  return record != nullptr ? record->bytes[kAchievedByte] : 0;
}

// --------------------------------------------------------------- initialisers

void InitForceSlotRecord(ForceSlotRecord* record) {
  if (record == nullptr) return;
  // -1 means no entry in both lists. Zero would not do, because 0 is a valid officer and a valid
  // value.
  std::fill(std::begin(record->officers), std::end(record->officers), int16_t{-1});
  std::fill(std::begin(record->values), std::end(record->values), int16_t{-1});
  record->word = -1;
  std::fill(std::begin(record->bytes), std::end(record->bytes), uint8_t{0});
}

void InitForceSlots(ForceSlotTable* table) {
  if (table == nullptr) return;
  for (ForceSlotRecord& record : table->records) InitForceSlotRecord(&record);
}

// -------------------------------------------------------- the achievement mark

void MarkForceSlotAchieved(ForceSlotRecord* record) {
  if (record == nullptr) return;
  // The byte is not tested first, so each call on a record reports the event again, even when the
  // slot is already marked.
  ReportAchievementEvent(kForceSlotAchievedEvent);
  record->bytes[kAchievedByte] = 1;
}

// -------------------------------------------------------------- serialisation

bool SerializeForceSlotTable(CArchive* archive, ForceSlotTable* table) {
  if (archive == nullptr) return false;
  return SerializeThroughCopy(*archive, table, [&](ForceSlotTable& moved) {
    // The order of these four steps is the saved layout: 18 + 18 + 2 + 6 = 44 bytes a record.
    // Changing it would make existing saves load into the wrong fields.
    for (ForceSlotRecord& record : moved.records) {
      archive->SerializeArray(record.officers);
      archive->SerializeArray(record.values);
      archive->SerializeU16(&record.word);
      archive->SerializeArray(record.bytes);
    }
  });
}
