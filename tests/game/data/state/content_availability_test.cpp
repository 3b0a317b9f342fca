/*
 * Checks the rules that decide whether a stored costume, model, horse, weapon slot or gallery
 * entry may be used, and which value stands in when it may not. Most tests walk a table of range
 * edges, write each value into a fresh or reused record, call one lookup and compare, then try a
 * null record. The costume table drives both the character lookup and the progress-copy lookup,
 * and the slot table drives both the officer block and the realm calendar, so each pair must
 * agree. The wallpaper test differs in that the call rewrites records in place and the test reads
 * the result back.
 */
#include "game/data/state/content_availability.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/wallpaper_record.h"

namespace {

// T has to be trivially copyable, because the memset writes over the finished object. It also
// clears padding and any field whose default is not zero, so a test sees a nonzero value only
// where it wrote one.
template <typename T>
std::unique_ptr<T> Zeroed() {
  auto value = std::make_unique<T>();
  std::memset(value.get(), 0, sizeof(T));
  return value;
}

// --------------------------------------------------------------- costumes

struct CostumeCase {
  int32_t costume;
  // The character test stores this as the record's officer word, while the progress-copy test uses
  // it as the position in the costume array.
  int32_t officer;
  int32_t expected;
};

// Each range's edges, with the officer just inside and just outside.
constexpr CostumeCase kCostumeCases[] = {
    {0, -1, 0},   {7, 2000, 7},  {8, 76, 8},   {8, 77, 0},  {23, 0, 23},  {23, -1, 0},
    {24, 81, 24}, {30, 81, 30},  {30, 82, 0},  {47, 0, 47}, {47, -1, 0},  {48, 0, 0},
    {63, 0, 0},   {-1, 0, 0},    {-128, 0, 0},
};

TEST(ContentAvailability, CostumeOfCharacterFollowsItsOfficer) {
  for (const CostumeCase& c : kCostumeCases) {
    CharacterRecord record{};
    record.costume = static_cast<int8_t>(c.costume);
    record.officer = static_cast<int16_t>(c.officer);
    // The same costume can pass or fail by officer alone: costume 8 is kept for officer 76 but
    // becomes 0 for 77, and costume 23 is kept for officer 0 but becomes 0 for -1. Costumes 48 and
    // 63 give 0 even with officer 0.
    EXPECT_EQ(GetAvailableCostume(&record), c.expected)
        << "costume " << c.costume << ", officer " << c.officer;
  }
  EXPECT_EQ(GetAvailableCostume(nullptr), 0);
}

TEST(ContentAvailability, CostumeOfPositionFollowsThePosition) {
  auto copy = Zeroed<GameProgressCopy>();
  for (const CostumeCase& c : kCostumeCases) {
    // Rows such as officer 2000 or -1 would write outside the costume array, so they are left to
    // the character test.
    if (c.officer < 0 || c.officer > 99) continue;
    // The array holds unsigned bytes, so costume -1 is stored as 255 and -128 as 128. Both must
    // still come back as 0.
    copy->costumes[c.officer] = static_cast<uint8_t>(c.costume);
    EXPECT_EQ(GetAvailableCostumeOf(c.officer, copy.get()), c.expected)
        << "costume " << c.costume << ", position " << c.officer;
  }
}

TEST(ContentAvailability, CostumeOfPositionOutsideTheCopy) {
  auto copy = Zeroed<GameProgressCopy>();
  // Costume 5 is below 8, where the case table accepts even officer 2000, so the position is what
  // decides the result here.
  std::memset(copy->costumes, 5, sizeof copy->costumes);
  for (int32_t p = 0; p < kProgressCostumeCount; ++p) {
    EXPECT_EQ(GetAvailableCostumeOf(p, copy.get()), 5) << "position " << p;
  }
  // A position outside the array gives -1, which a caller can tell apart from the base costume 0.
  EXPECT_EQ(GetAvailableCostumeOf(100, copy.get()), -1);
  EXPECT_EQ(GetAvailableCostumeOf(-1, copy.get()), -1);
  EXPECT_EQ(GetAvailableCostumeOf(INT32_MIN, copy.get()), -1);
  // A stored byte the setter would refuse still falls back to the base.
  copy->costumes[3] = 64;
  EXPECT_EQ(GetAvailableCostumeOf(3, copy.get()), 0);
  // A missing copy gives the base costume 0, not the -1 of a bad position.
  EXPECT_EQ(GetAvailableCostumeOf(3, nullptr), 0);
}

// ------------------------------------------------ model and horse indices

struct IndexCase {
  int32_t stored;
  int32_t expected;
};

TEST(ContentAvailability, ModelIndexOfCharacter) {
  // 238 is the last model accepted and 239 the first refused. The other rows take the signed
  // 16-bit word to both its ends.
  constexpr IndexCase kCases[] = {{0, 0}, {200, 200}, {238, 238}, {239, -1}, {-1, -1},
                                  {-32768, -1}, {32767, -1}};
  for (const IndexCase& c : kCases) {
    CharacterRecord record{};
    record.model = static_cast<int16_t>(c.stored);
    EXPECT_EQ(ResolveDlcModelIndex(&record), c.expected) << "model word " << c.stored;
  }
  EXPECT_EQ(ResolveDlcModelIndex(nullptr), -1);
}

TEST(ContentAvailability, HorseIndexOfAnimal) {
  // The accepted kinds end at 2917, so 2918 gives -1 just as a negative kind does.
  constexpr IndexCase kCases[] = {{0, 0}, {1500, 1500}, {2917, 2917}, {2918, -1}, {-1, -1}};
  for (const IndexCase& c : kCases) {
    AnimalRecord record{};
    record.kind = static_cast<int16_t>(c.stored);
    EXPECT_EQ(ResolveDlcHorseIndex(&record), c.expected) << "kind word " << c.stored;
  }
  EXPECT_EQ(ResolveDlcHorseIndex(nullptr), -1);
}

// ----------------------------------------------------------- weapon slots

struct SlotCase {
  int32_t slot;
  int32_t expected;
};
// Slots hold 60 (an additional-content weapon), 255 (empty) and 80.
constexpr SlotCase kSlotCases[] = {{0, 60}, {1, -1}, {2, 80}, {3, -1}, {-1, -1}, {INT32_MIN, -1}};

TEST(ContentAvailability, WeaponSlotOfOfficer) {
  OfficerStateBlock block{};
  block.weaponSlots[0] = 60;
  // The slot is a signed byte here, so the cast stores -1. The calendar holds the same bits as an
  // unsigned 255, and both must read as an empty slot.
  block.weaponSlots[1] = static_cast<int8_t>(255);
  block.weaponSlots[2] = 80;
  block.byte25 = 7;  // the byte after the slots must not be read as slot 3
  for (const SlotCase& c : kSlotCases) {
    EXPECT_EQ(GetAvailableWeaponSlot(&block, c.slot), c.expected) << "slot " << c.slot;
  }
  EXPECT_EQ(GetAvailableWeaponSlot(nullptr, 0), -1);
}

TEST(ContentAvailability, WeaponSlotOfRealmCalendar) {
  auto calendar = Zeroed<RealmCalendarBlock>();
  // The bytes around the slots become 17, so a read at slot 3 or -1 would show up as 17 instead of
  // -1.
  std::memset(calendar.get(), 0x11, sizeof(RealmCalendarBlock));
  calendar->weaponSlots[0] = 60;
  calendar->weaponSlots[1] = 255;
  calendar->weaponSlots[2] = 80;
  for (const SlotCase& c : kSlotCases) {
    EXPECT_EQ(GetAvailableWeaponSlotOf(calendar.get(), c.slot), c.expected) << "slot " << c.slot;
  }
  EXPECT_EQ(GetAvailableWeaponSlotOf(nullptr, 0), -1);
}

// -------------------------------------------------------- gallery entries

TEST(ContentAvailability, GalleryEntryByRange) {
  // kFollowsBit entries are available when their progress flag is set, kAlways entries ignore the
  // flag, and kNever entries lie outside 0 to 999.
  enum Rule { kFollowsBit, kAlways, kNever };
  struct Case {
    int32_t entry;
    Rule rule;
  };
  constexpr Case kCases[] = {
      {-1, kNever},        {0, kFollowsBit},   {161, kFollowsBit}, {162, kAlways},
      {498, kAlways},      {499, kFollowsBit}, {512, kFollowsBit}, {513, kAlways},
      {998, kAlways},      {999, kAlways},     {1000, kNever},     {INT32_MIN, kNever},
  };
  auto copy = Zeroed<GameProgressCopy>();
  for (const Case& c : kCases) {
    for (const bool bit : {false, true}) {
      // The setter is called just for entries that have a flag; the others are still looked up
      // below and must be unavailable.
      if (c.entry >= 0 && c.entry < 1000) SetProgressFlag(copy.get(), PROGRESS_SET_GALLERY, c.entry, bit);
      const bool expected = c.rule == kAlways || (c.rule == kFollowsBit && bit);
      EXPECT_EQ(IsGalleryEntryAvailable(c.entry, copy.get()), expected)
          << "entry " << c.entry << ", bit " << bit;
    }
    // Without a copy a flag counts as clear: entry 161 becomes unavailable while its neighbour 162
    // stays available.
    EXPECT_EQ(IsGalleryEntryAvailable(c.entry, nullptr), c.rule == kAlways) << "entry " << c.entry;
  }
}

// ------------------------------------------------- created-officer parts

TEST(ContentAvailability, AdditionalContentPartsBySlot) {
  struct Case {
    int32_t slot;
    int32_t value;
    bool secondVariant;
    bool expected;
  };
  constexpr Case kCases[] = {
      {0, 2, false, false},    {0, 3, false, true},     {0, 9, false, true},
      {0, 10, false, false},   {1, 53, false, false},   {1, 54, false, true},
      {1, 91, false, true},    {1, 92, false, false},   {2, 27, false, true},
      {3, 26, false, false},   {3, 91, true, true},     {4, 67, false, false},
      {4, 68, false, true},    {4, 124, false, true},   {4, 125, false, false},
      {5, 68, false, true},    {7, 199, false, true},   {9, 200, false, false},
      {10, 46, false, false},  {10, 47, false, true},   {10, 69, false, true},
      {10, 70, false, false},  {11, 27, false, true},   {11, 70, false, false},
      {12, 6, false, false},   {12, 7, false, true},    {12, 49, false, true},
      {12, 50, false, false},  {12, 7, true, false},    {13, 43, false, true},
      {13, 44, false, false},  {13, 43, true, false},   {13, -1, false, false},
  };
  for (const Case& c : kCases) {
    auto data = Zeroed<EditOfficerData>();
    // Bit 1 selects the second variant. Bit 0 is set in both cases.
    data->flags = c.secondVariant ? 0x3 : 0x1;
    // The other slots stay 0, so a row expecting false also shows that 0 in those slots does not
    // count as additional content.
    data->appearanceWords[c.slot] = static_cast<int16_t>(c.value);
    EXPECT_EQ(UsesAdditionalContentParts(data.get()), c.expected)
        << "slot " << c.slot << ", value " << c.value << ", second variant " << c.secondVariant;
  }
  EXPECT_FALSE(UsesAdditionalContentParts(nullptr));
}

TEST(ContentAvailability, AdditionalContentPartsAnySlotDecides) {
  auto data = Zeroed<EditOfficerData>();
  // Bit 1 alone is enough to select the second variant, under which slot 12 does not count.
  data->flags = 0x2;
  data->appearanceWords[12] = 20;  // not additional content for this variant
  EXPECT_FALSE(UsesAdditionalContentParts(data.get()));
  // One matching slot is enough: slot 6 turns the result true although slot 12 still does not
  // match.
  data->appearanceWords[6] = 150;
  EXPECT_TRUE(UsesAdditionalContentParts(data.get()));
}

// ------------------------------------------------ gallery record adjustment

TEST(ContentAvailability, WallpaperAdjustmentOfAdditionalEntries) {
  struct Case {
    int32_t index;
    int16_t word2;
    int16_t word3;
    int16_t expected;
  };
  constexpr Case kCases[] = {
      {161, 5, 0, 0},    {162, 5, 0, 10},   {300, 5, -4, 6},     {498, 5, 1, 11},
      {499, 5, 1, 1},    {512, 5, 1, 1},    {513, 5, 1, 11},     {999, 5, 2, 12},
      {300, 4, 3, 3},    {300, -1, 3, 3},   {-1, 5, 3, 3},       {300, 5, 32760, 32767},
  };
  auto table = Zeroed<WallpaperTable>();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    // Each case sits in record i whatever its index field says, so the adjustment has to go by the
    // stored index, not by the place in the table.
    WallpaperRecord& record = table->records[i];
    record.index = kCases[i].index;
    record.word2 = kCases[i].word2;
    record.word3 = kCases[i].word3;
  }
  // Word3 gains 10 when word2 is 5 and the index lies in 162 to 498 or 513 to 999. For index 300,
  // -4 becomes 6, and 32760 stops at 32767 instead of wrapping.
  AdjustDlcWallpaperTable(table.get());
  for (size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(table->records[i].word3, kCases[i].expected) << "index " << kCases[i].index;
  }
  AdjustDlcWallpaperTable(nullptr);
  AdjustDlcWallpaperRecord(nullptr);
}

}  // namespace
