/*
 * Checks stored numbers against fixed inclusive ranges and turns an unusable one into a fallback:
 * 0 for costumes, -1 for models, horses and weapon slots, false for gallery entries. The public
 * functions deal with null records and pick out the field, while small shared helpers hold the
 * rules, so a record and a progress copy are judged alike. One range test for additional gallery
 * entries serves both the availability query and the wallpaper adjustment. Only the wallpaper
 * functions write to what they are given.
 */
#include "game/data/state/content_availability.h"

#include <cstring>

#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/wallpaper_record.h"

namespace {

// The last valid indices are inclusive: model 238 is returned as it is and 239 gives -1.
constexpr int32_t kLastModelIndex = 238;
constexpr int32_t kLastHorseIndex = 2917;
constexpr int32_t kWeaponSlots = 3;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Costumes 8..23 exist only for officers 0..76 and 24..47 only for 0..81;
// every other officer falls back to the base costume.
int32_t CheckCostume(int32_t costume, int32_t officer) {
  // The costume picks the branch and the officer then decides within it. Costume 30 with officer
  // 80 stays 30, but costume 10 with officer 80 becomes 0, because the 8..23 group ends at officer
  // 76.
  if (InRange(costume, 0, 7)) return costume;
  if (InRange(costume, 8, 23)) return InRange(officer, 0, 76) ? costume : 0;
  if (InRange(costume, 24, 47)) return InRange(officer, 0, 81) ? costume : 0;
  return 0;
}

int32_t CheckWeaponSlot(const int8_t* slots, int32_t slot) {
  // The slot is tested before it is used as an index, so -1 can mean either a bad slot number or
  // an empty slot.
  if (!InRange(slot, 0, kWeaponSlots - 1)) return -1;
  return slots[slot];
}

// Additional-content values of the 14 appearance words. The last two ranges
// exist only for the first body variant.
struct PartRange {
  int16_t low;
  int16_t high;
  bool firstVariantOnly;
};
// Row n belongs to appearance word n, so the order must follow the record. A row left out would be
// zero-filled at the end of the table and would then match a word of 0.
constexpr PartRange kPartRanges[kEditAppearanceWords] = {
    {3, 9, false},    {54, 91, false},  {27, 91, false},  {27, 91, false},  {68, 124, false},
    {68, 199, false}, {68, 199, false}, {68, 199, false}, {68, 199, false}, {68, 199, false},
    {47, 69, false},  {27, 69, false},  {7, 49, true},    {7, 43, true},
};
constexpr uint16_t kSecondBodyVariant = 1u << 1;

}  // namespace

// --------------------------------------------------------------- costumes

int32_t GetAvailableCostume(const CharacterRecord* record) {
  if (record == nullptr) return 0;
  return CheckCostume(record->costume, record->officer);
}

int32_t GetAvailableCostumeOf(int32_t position, const GameProgressCopy* copy) {
  // Tested before the copy, so a bad position gives -1 even when the copy is null.
  if (!InRange(position, 0, kProgressCostumeCount - 1)) return -1;
  if (copy == nullptr) return 0;
  // The raw byte, not GetCostumeOf: a stored value above 63 must fall back
  // to the base costume rather than read as "none".
  return CheckCostume(static_cast<int8_t>(copy->costumes[position]), position);
}

// ------------------------------------------------ model and horse indices

int32_t ResolveDlcModelIndex(const CharacterRecord* record) {
  if (record == nullptr || !InRange(record->model, 0, kLastModelIndex)) return -1;
  return record->model;
}

int32_t ResolveDlcHorseIndex(const AnimalRecord* record) {
  if (record == nullptr || !InRange(record->kind, 0, kLastHorseIndex)) return -1;
  return record->kind;
}

// ----------------------------------------------------------- weapon slots

int32_t GetAvailableWeaponSlot(const OfficerStateBlock* block, int32_t slot) {
  if (block == nullptr) return -1;
  return CheckWeaponSlot(block->weaponSlots, slot);
}

int32_t GetAvailableWeaponSlotOf(const RealmCalendarBlock* calendar, int32_t slot) {
  if (calendar == nullptr) return -1;
  int8_t slots[kWeaponSlots];
  // Copies the three raw bytes into signed ones, so a stored 255 reads as -1 here just as it does
  // for an officer's block.
  std::memcpy(slots, calendar->weaponSlots, sizeof slots);
  return CheckWeaponSlot(slots, slot);
}

// -------------------------------------------------------- gallery entries

bool IsDlcGalleryEntry(int32_t entry) {
  return InRange(entry, 162, 498) || InRange(entry, 513, 999);
}

bool IsGalleryEntryAvailable(int32_t entry, const GameProgressCopy* copy) {
  // Decided before the copy is looked at, so these entries are available even with a null copy.
  if (IsDlcGalleryEntry(entry)) return true;
  if (InRange(entry, 0, 161) || InRange(entry, 499, 512)) {
    return TestProgressFlag(copy, PROGRESS_SET_GALLERY, entry);
  }
  return false;
}

// ------------------------------------------------- created-officer parts

bool UsesAdditionalContentParts(const EditOfficerData* data) {
  if (data == nullptr) return false;
  const bool secondVariant = (data->flags & kSecondBodyVariant) != 0;
  for (int32_t slot = 0; slot < kEditAppearanceWords; ++slot) {
    const PartRange& range = kPartRanges[slot];
    // The skip keeps such a value from counting for the second variant: 20 in word 12 is a match
    // for the first variant and is ignored for the second.
    if (range.firstVariantOnly && secondVariant) continue;
    if (InRange(data->appearanceWords[slot], range.low, range.high)) return true;
  }
  return false;
}

// ------------------------------------------------ gallery record adjustment

void AdjustDlcWallpaperRecord(WallpaperRecord* record) {
  if (record == nullptr || !IsDlcGalleryEntry(record->index) || record->word2 != 5) return;
  // Saturate rather than wrap a stored word near the top of its range.
  const int32_t raised = record->word3 + 10;
  // The sum is formed in 32 bits, so 32,760 + 10 gives 32,770 and is stored as 32,767.
  record->word3 = static_cast<int16_t>(raised > INT16_MAX ? INT16_MAX : raised);
}

void AdjustDlcWallpaperTable(WallpaperTable* table) {
  if (table == nullptr) return;
  for (WallpaperRecord& record : table->records) AdjustDlcWallpaperRecord(&record);
}
