/*
 * Copies live officer state blocks into scenario entries, one officer per entry. Both table
 * exports run through StoreRange and differ in the first officer alone: entry i takes officer
 * firstOfficer + i. The entries must already hold usable values, because a field whose live value
 * is out of bounds is skipped, not reset.
 */
#include "game/data/state/scenario_officer_export.h"

#include "game/data/state/bounded_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"

namespace {

constexpr int32_t kMaxEntryLevel = 98;
constexpr int32_t kMaxScore = 9999;
constexpr int32_t kMaxWeaponKind = 80;

bool StoreRange(const OfficerTable* table, std::span<ScenarioOfficerEntry> entries,
                int32_t firstOfficer) {
  // The size test comes before the loop, so a short span is refused whole and is never half
  // written.
  if (table == nullptr || entries.size() < static_cast<size_t>(kScenarioOfficerEntryCount)) {
    return false;
  }
  for (int32_t i = 0; i < kScenarioOfficerEntryCount; ++i) {
    // An officer without a state block leaves its entry untouched, and the export still returns
    // true.
    StoreScenarioOfficerEntry(GetOfficerRecord(table, firstOfficer + i), &entries[i]);
  }
  return true;
}

}  // namespace

void StoreScenarioOfficerEntry(const OfficerRecord* record, ScenarioOfficerEntry* entry) {
  const OfficerStateBlock* block = GetOfficerStateBlock(record);
  if (block == nullptr || entry == nullptr) return;

  entry->state = static_cast<uint8_t>(block->state);
  entry->officerClass = static_cast<uint8_t>(block->officerClass);
  entry->influence = block->influence;
  entry->extra = static_cast<uint8_t>(block->extra);
  // The level byte is unsigned: 99..255 are all out of the entry's set.
  if (block->level <= kMaxEntryLevel) entry->level = block->level;
  if (IsIdOrNone(block->link, 0, kOfficerCount - 1)) entry->link = block->link;
  if (block->score >= -kMaxScore && block->score <= kMaxScore) entry->score = block->score;
  // The entry keeps style bytes 1, 3, 2 in that order.
  entry->style1 = block->styles[0];
  entry->style2 = block->styles[1];
  entry->style3 = block->styles[2];
  for (int32_t slot = 0; slot < 3; ++slot) {
    // Each slot is judged alone: live slots 5, 90, -1 write the first and third and leave the
    // second as the entry had it.
    if (IsIdOrNone(block->weaponSlots[slot], 0, kMaxWeaponKind)) {
      entry->weaponSlots[slot] = block->weaponSlots[slot];
    }
  }
  entry->flags = block->flags;
}

bool StoreScenarioOfficerEntries(const OfficerTable* table,
                                 std::span<ScenarioOfficerEntry> entries) {
  return StoreRange(table, entries, 0);
}

bool StoreEditScenarioOfficerEntries(std::span<ScenarioOfficerEntry> entries,
                                     const OfficerTable* table) {
  return StoreRange(table, entries, kFirstCreatedOfficer);
}
