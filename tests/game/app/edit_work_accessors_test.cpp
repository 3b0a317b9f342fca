// The edit work table's accessors: flag bits of a slot and of the current
// record, the range rules of the setters, horse kinds and officer presets,
// the modified tests, the officers' master rows and the officer copy.

#include "game/app/edit_work_accessors.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/table13_record.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

using EditWorkAccessorTest = EditWorkFixture;

// ------------------------------------------------------------- flag tests

struct FlagCase {
  // Becomes the suffix of the generated test name, so it must be unique within the table and hold
  // only letters, digits or underscores, as GoogleTest requires.
  const char* name;
  // Overwrites the whole flag word and does not OR into it, so a call also clears bits set by the
  // call before.
  std::function<void(uint16_t)> setFlags;  // slot 3's flags
  int32_t current;                         // EDIT_CURRENT_ID, -1 officers
  // Takes a slot number, or -1 for the current record; the test uses both forms.
  bool (*used)(int32_t);
  bool (*marked)(int32_t);
  // A mask, not a bit index: 2 for the first four kinds, 4 for officers.
  uint16_t markedBit;
};

// The lambdas write slot 3, the same slot the test body queries, so the two must change together.
// The officer row differs twice: its mark is mask 4, and its current of -1 sends SetCurrent to the
// officer selection.
const FlagCase kFlagCases[] = {
    {"Soldier", [](uint16_t f) { GetEditTableSoldier(3)->word = f; }, EDIT_CURRENT_SOLDIER, &IsEditSoldierUsed,
     &IsEditSoldierMarked, 2},
    {"Horse", [](uint16_t f) { GetEditTableHorse(3)->look.word = f; }, EDIT_CURRENT_HORSE, &IsEditHorseUsed,
     &IsEditHorseMarked, 2},
    {"Flag", [](uint16_t f) { GetEditTableFlag(3)->word = f; }, EDIT_CURRENT_FLAG, &IsEditFlagUsed,
     &IsEditFlagMarked, 2},
    {"Army", [](uint16_t f) { GetEditTableArmy(3)->armyWord = f; }, EDIT_CURRENT_ARMY, &IsEditArmyUsed,
     &IsEditArmyMarked, 2},
    {"Officer", [](uint16_t f) { GetEditTableOfficer(3)->data.flags = f; }, -1, &IsEditOfficerUsed,
     &IsEditOfficerThirdFlag, 4},
};

class FlagTest : public EditWorkFixture, public ::testing::WithParamInterface<FlagCase> {
 protected:
  void SetCurrent(int32_t slot) const {
    // Officers have no EDIT_CURRENT_ID in this table; their current record is the selected
    // officer, which has its own setter. A negative id therefore picks the selection, and other
    // ids go through SetEditCurrent.
    if (GetParam().current < 0) {
      SetSelectedEditOfficer(slot);
    } else {
      SetEditCurrent(GetParam().current, slot);
    }
  }
};

// Bits are tested first by slot number and then through -1. The second half depends on the flags
// the first half leaves in slot 3.
TEST_P(FlagTest, BitsOfASlotAndOfTheCurrentRecord) {
  const FlagCase& c = GetParam();
  // Gives 1 | 2 = 3 for most kinds and 1 | 4 = 5 for officers.
  c.setFlags(static_cast<uint16_t>(1 | c.markedBit));
  EXPECT_TRUE(c.used(3));
  EXPECT_TRUE(c.marked(3));
  // Drops bit 0 and keeps the mark, which shows that the mark is read on its own and does not need
  // the used bit.
  c.setFlags(c.markedBit);
  EXPECT_FALSE(c.used(3));
  EXPECT_TRUE(c.marked(3));
  // The other of bits 1 and 2 is not the mark.
  c.setFlags(static_cast<uint16_t>(1 | (6 & ~c.markedBit)));
  // With mark 2 the word was 1 | (6 & ~2) = 5, with mark 4 it was 1 | (6 & ~4) = 3. Bit 0 stays
  // set on purpose: the checks below need slot 3 to count as used.
  EXPECT_FALSE(c.marked(3));

  // Slot 3 is still flagged as used here, so the false answer for -1 comes from having no current
  // record, not from empty flags.
  SetCurrent(-1);
  EXPECT_FALSE(c.used(-1));  // no current record
  SetCurrent(3);
  EXPECT_TRUE(c.used(-1));
  // Slot 3 is current and used, slot 4 was not written. A false result shows that an explicit slot
  // number is not replaced by the current one.
  EXPECT_FALSE(c.used(4));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlagTest, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditWorkAccessorTest, TheSelectedOfficersGenderIsItsSecondBit) {
  // False also stands for "nobody selected", so a caller cannot read it as proof that the gender
  // bit is set.
  EXPECT_FALSE(IsSelectedEditOfficerMale());  // none selected
  SetSelectedEditOfficer(7);
  // Slot 7 has not been written by this test, so the line depends on the fixture leaving mask 2
  // clear. A clear bit means male.
  EXPECT_TRUE(IsSelectedEditOfficerMale());
  GetEditTableOfficer(7)->data.flags = 2;
  EXPECT_FALSE(IsSelectedEditOfficerMale());
}

// -------------------------------------------------------------- setters

struct SetterCase {
  const char* name;
  // Setters receive only the value; the record they change is the current one of their kind, slot
  // 2 in this test.
  void (*set)(int32_t);
  int32_t (*read)();
  int32_t value;
  int32_t expected;  // 77: the byte kept its old value
};

// Maps a record byte number to the array that holds it: bytes starts at record byte 2, tail at 14.
// Byte 8 is bytes[6], byte 14 is tail[0]. Callers must pass 2..10 or 14 and up, since 11..13 would
// give a negative tail index.
int32_t SoldierByte(int32_t k) {
  const EditSoldierRecord* s = GetEditTableSoldier(2);
  return k < 11 ? s->bytes[k - 2] : s->tail[k - 14];
}
// The flag's array starts at record byte 5, so byte 7 is bytes[2] and byte 11 is bytes[6].
int32_t FlagByte(int32_t k) { return GetEditTableFlag(2)->bytes[k - 5]; }

// Two rules are covered. The soldier kind is clamped to 0..13, so 20 becomes 13 and -3 becomes 0.
// The setters with a "Past" or "Negative" row refuse a bad value and leave the old byte. The
// filler 77 lies outside those limited ranges and is no input here, so a kept byte cannot be
// mistaken for a stored one. The 200 and 250 rows show that these bytes read back as unsigned.
const SetterCase kSetterCases[] = {
    {"SoldierKindAbove", &SetEditSoldierKind, [] { return SoldierByte(8); }, 20, 13},
    {"SoldierKindBelow", &SetEditSoldierKind, [] { return SoldierByte(8); }, -3, 0},
    {"SoldierKindInside", &SetEditSoldierKind, [] { return SoldierByte(8); }, 13, 13},
    {"SoldierByte14Top", &SetEditSoldierByte14, [] { return SoldierByte(14); }, 3, 3},
    {"SoldierByte14Past", &SetEditSoldierByte14, [] { return SoldierByte(14); }, 4, 77},
    {"SoldierByte14Negative", &SetEditSoldierByte14, [] { return SoldierByte(14); }, -1, 77},
    {"SoldierByte15", &SetEditSoldierByte15, [] { return SoldierByte(15); }, 200, 200},
    {"FlagByte7Top", &SetEditFlagByte7, [] { return FlagByte(7); }, 21, 21},
    {"FlagByte7Past", &SetEditFlagByte7, [] { return FlagByte(7); }, 22, 77},
    {"FlagByte8Top", &SetEditFlagByte8, [] { return FlagByte(8); }, 13, 13},
    {"FlagByte8Past", &SetEditFlagByte8, [] { return FlagByte(8); }, 14, 77},
    {"FlagByte9Top", &SetEditFlagByte9, [] { return FlagByte(9); }, 3, 3},
    {"FlagByte9Past", &SetEditFlagByte9, [] { return FlagByte(9); }, 4, 77},
    {"FlagByte10", &SetEditFlagByte10, [] { return FlagByte(10); }, 250, 250},
    {"FlagByte11", &SetEditFlagByte11, [] { return FlagByte(11); }, 9, 9},
};

class SetterTest : public EditWorkFixture, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SetterTest, TheCurrentRecordTakesOnlyItsRange) {
  const SetterCase& c = GetParam();
  // Both records are filled whatever the case, because a case does not say which kind its setter
  // belongs to.
  std::memset(GetEditTableSoldier(2), 77, sizeof(EditSoldierRecord));
  std::memset(GetEditTableFlag(2), 77, sizeof(EditFlagRecord));
  c.set(c.value);  // no current record: nothing
  EXPECT_EQ(c.read(), 77);
  // Soldier and flag are made current together; the test relies on each kind having its own
  // current slot, so the second call does not undo the first.
  SetEditCurrent(EDIT_CURRENT_SOLDIER, 2);
  SetEditCurrent(EDIT_CURRENT_FLAG, 2);
  c.set(c.value);
  EXPECT_EQ(c.read(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Setters, SetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The kind's values go to the horse's animal row (status values from byte
// 36, abilities from 46); its person, kind and type code words stay.
TEST_F(EditWorkAccessorTest, AHorseKindGivesTheAnimalRowItsValuesWithinTheirRanges) {
  // Kind 4 is filled with test values first; the ASSERT below stops the test before a null row
  // would be written through.
  Table9Record* kind = GetTable9Record(GetTable9Table(), 4);
  ASSERT_NE(kind, nullptr);
  // 600 and 501 lie above the limit of 500, 500 sits on it, and 0 is the low end.
  const uint16_t stats[5] = {600, 10, 0, 500, 501};
  std::memcpy(kind->stats, stats, sizeof stats);
  // 34 is the highest link accepted and 35 the first one past it; -1 means no link.
  const int8_t links[4] = {35, 3, -1, 34};
  std::memcpy(kind->links, links, sizeof links);
  EditHorseRecord* horse = GetEditTableHorse(6);
  // The filler makes untouched fields recognisable later: a byte reads 0x11 and a half-word
  // 0x1111.
  std::memset(horse, 0x11, sizeof *horse);
  SetEditCurrent(EDIT_CURRENT_HORSE, 6);

  // The refused kind must leave the old kind byte, which is still the filler 0x11.
  SetEditHorseKind(9);  // no such kind
  EXPECT_EQ(GetEditHorseKind(6), 0x11);
  SetEditHorseKind(4);
  // Here -1 reads through the current horse, slot 6, where the check above named the slot.
  EXPECT_EQ(GetEditHorseKind(-1), 4);
  // Status values are clamped, not refused: 600 and 501 both become 500.
  const uint16_t expectedStats[5] = {500, 10, 0, 500, 500};
  EXPECT_EQ(std::memcmp(horse->words36, expectedStats, sizeof expectedStats), 0);
  // Abilities are not clamped to the top value: 35 turns into "none", stored as 255, the unsigned
  // form of -1. The source's own -1 gives the same byte, and 3 and 34 pass unchanged.
  const uint8_t expectedAbilities[4] = {255, 3, 255, 34};
  EXPECT_EQ(std::memcmp(horse->bytes46, expectedAbilities, sizeof expectedAbilities), 0);
  EXPECT_EQ(horse->words28[0], 0x1111);
  EXPECT_EQ(horse->byte34, 0x11);
}

// ---------------------------------------------------------------- presets

TEST_F(EditWorkAccessorTest, ATypePresetCopiesOnlyValuesInsideTheirRanges) {
  // The preset call takes no slot, so the officer must be selected before it.
  SetSelectedEditOfficer(5);
  EditOfficerRecord* officer = GetEditTableOfficer(5);
  // 77 marks a field that was not written; it does not occur among the preset's words, so a 77
  // afterwards means the value was refused or has no source.
  for (int16_t& stat : officer->appearance.stats) stat = 77;
  officer->officer.wordB = 77;
  officer->officer.byteGroup2[0] = 77;
  officer->officer.byteGroup2[1] = 77;
  Table13Record* type = GetTable13Record(GetTable13Table(), 12);
  // Stats 1, 2 (1..1,000), 3 (0..1,000), 4 (0..1,500), 6..8 (1..500), the
  // officer word (below 1,000), the two bytes (0..127 or -1).
  const int16_t words[10] = {0, 1000, 0, 1501, 500, 501, 1, 999, -1, 128};
  std::memcpy(type->words, words, sizeof words);

  // A refused type must not be remembered as the applied preset, which still reads 0.
  ApplyOfficerTypePreset(13);  // no such type
  EXPECT_EQ(GetOfficerTypePreset(), 0);
  ApplyOfficerTypePreset(12);
  EXPECT_EQ(GetOfficerTypePreset(), 12);
  // Words 0..3 feed stats 0..3 and words 4..6 feed stats 5..7; stat 4 has no source and keeps 77.
  // Word 0 is 0, below its minimum of 1, so stat 0 stays. 1501 and 501 are one too high, so stats
  // 3 and 6 stay. 500 lands in stat 5 and 1 in stat 7.
  const int16_t expected[8] = {77, 1000, 0, 77, 77, 500, 77, 1};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(officer->appearance.stats[i], expected[i]) << "stat " << i;
  EXPECT_EQ(officer->officer.wordB, 999);
  // -1 is accepted beside 0..127, while 128 is one too high and leaves the second byte at 77.
  EXPECT_EQ(officer->officer.byteGroup2[0], -1);
  EXPECT_EQ(officer->officer.byteGroup2[1], 77);
}

// A face template keeps its part bytes and its ten bytes for record bytes
// 60..69 in the low bytes of half-words (from 32 and from 60); the high
// bytes are filled with a value no field may take.
TEST_F(EditWorkAccessorTest, AnOfficerPresetKeepsTheColoursAndCapsTheBodySteps) {
  EditFaceTemplate* preset = &GetEditTable()->block.faceTemplates[9];
  std::memset(preset->bytes, 0xEE, sizeof preset->bytes);
  // Fourteen half-words at bytes 4..31 hold 300..313, and the low bytes of the fourteen half-words
  // at 32..59 hold 40..53. Distinct values per index expose a swapped or shifted part.
  for (int32_t i = 0; i < 14; ++i) {
    const int16_t word = static_cast<int16_t>(300 + i);
    std::memcpy(preset->bytes + 4 + 2 * i, &word, 2);
    preset->bytes[32 + 2 * i] = static_cast<uint8_t>(40 + i);
  }
  for (int32_t i = 0; i < 10; ++i) preset->bytes[60 + 2 * i] = static_cast<uint8_t>(60 + i);
  // The 27 signed body steps start at byte 80. Step 0 is below the range, step 12 above it, and
  // the others hold a plain 3.
  for (int32_t k = 0; k < 27; ++k) {
    const int16_t step = k == 12 ? 30 : (k == 0 ? -4 : 3);
    std::memcpy(preset->bytes + 80 + 2 * k, &step, 2);
  }
  SetSelectedEditOfficer(8);
  EditOfficerData& data = GetEditTableOfficer(8)->data;
  // Zeroed first, so that a colour entry the preset skips still reads 0 and differs from the 300s
  // and 40s it could have received.
  std::memset(data.appearanceWords, 0, sizeof data.appearanceWords);
  std::memset(data.appearanceBytes, 0, sizeof data.appearanceBytes);

  ApplyOfficerPreset(256);  // no such preset
  EXPECT_EQ(data.appearanceWords[0], 0);
  ApplyOfficerPreset(9);
  for (int32_t i = 0; i < 14; ++i) {
    // Entries 5..9 are the colours; the preset leaves both their word and their byte alone. Entry
    // 4, by contrast, must read 304 and 44.
    const bool colour = i >= 5 && i <= 9;
    EXPECT_EQ(data.appearanceWords[i], colour ? 0 : 300 + i) << i;
    EXPECT_EQ(data.appearanceBytes[i], colour ? 0 : 40 + i) << i;
  }
  // Reading the wrong half of a half-word would give the filler 0xEE instead of 60..69.
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(GetEditOfficerByte60(8, i), 60 + i);
  // Steps are clamped to 0..18: -4 becomes 0, 30 becomes 18, and 3 stays.
  EXPECT_EQ(data.bodySteps[0], 0);
  EXPECT_EQ(data.bodySteps[12], 18);
  EXPECT_EQ(data.bodySteps[26], 3);
}

// ---------------------------------------------------------- modified tests

struct ModifiedCase {
  const char* name;
  int32_t current;
  // Copies the current record into work slot 0, the saved copy that the modified test compares
  // against. It needs a current record, so the test sets one first.
  void (*copySaved)();
  bool (*modified)();
  std::function<void(int32_t byte)> poke;  // changes record byte k of slot 1
  // In each table row the ignored byte directly follows the compared one, so a comparison that
  // runs one byte too far, or stops one short, fails.
  int32_t comparedByte;
  int32_t ignoredByte;
};

template <typename T>
void Poke(T* record, int32_t k) {
  // XOR with a nonzero mask is certain to change the byte, and a second poke of the same byte
  // restores it. There is no bounds check: k must be below the record's size.
  reinterpret_cast<uint8_t*>(record)[k] ^= 0x5A;
}

// The lambdas poke slot 1, which the test makes current; both must name the same slot.
const ModifiedCase kModifiedCases[] = {
    {"Soldier", EDIT_CURRENT_SOLDIER, [] { CopyCurrentEditRecord(0, EDIT_KIND_SOLDIER); }, &IsEditSoldierModified,
     [](int32_t k) { Poke(GetEditTableSoldier(1), k); }, 16, 17},
    {"Horse", EDIT_CURRENT_HORSE, [] { CopyCurrentEditRecord(0, EDIT_KIND_HORSE); }, &IsEditHorseModified,
     [](int32_t k) { Poke(GetEditTableHorse(1), k); }, 24, 25},
    {"Flag", EDIT_CURRENT_FLAG, [] { CopyCurrentEditRecord(0, EDIT_KIND_FLAG); }, &IsEditFlagModified,
     [](int32_t k) { Poke(GetEditTableFlag(1), k); }, 11, 12},
    {"Army", EDIT_CURRENT_ARMY, [] { CopyCurrentEditRecord(0, EDIT_KIND_ARMY); }, &IsEditArmyModified,
     [](int32_t k) { Poke(GetEditTableArmy(1), k); }, 39, 40},
};

class ModifiedTest : public EditWorkFixture, public ::testing::WithParamInterface<ModifiedCase> {};

TEST_P(ModifiedTest, OnlyTheKeptFieldsCountAsAChange) {
  const ModifiedCase& c = GetParam();
  EXPECT_FALSE(c.modified());  // no current record
  SetEditCurrent(c.current, 1);
  // Changing the record before saving matters: if the copy did nothing, the saved slot would lack
  // this change and the next check would fail.
  c.poke(c.comparedByte);
  c.copySaved();
  EXPECT_FALSE(c.modified());
  c.poke(c.ignoredByte);
  EXPECT_FALSE(c.modified());
  // The second poke turns the byte back to its first value, which now differs from the saved copy,
  // so the record counts as modified.
  c.poke(c.comparedByte);
  EXPECT_TRUE(c.modified());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModifiedTest, ::testing::ValuesIn(kModifiedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditWorkAccessorTest, ArmyWordsAndMembers) {
  EditArmyRecord* army = GetEditTableArmy(2);
  // -1 marks an empty member word, so the army starts with no members.
  std::fill(std::begin(army->officers), std::end(army->officers), int16_t{-1});
  army->officers[9] = 4;  // the tenth word is no member
  EXPECT_FALSE(EditArmyHasMembers(2));
  EXPECT_FALSE(EditArmyHasWord0(2));
  // Index 8 is the last word that counts as a member.
  army->officers[8] = 4;
  EXPECT_TRUE(EditArmyHasMembers(2));
  // Officer 0 is a valid member, so word 0 must be compared with the empty mark and not tested for
  // nonzero.
  army->officers[0] = 0;
  EXPECT_TRUE(EditArmyHasWord0(2));
  SetEditCurrent(EDIT_CURRENT_ARMY, 2);
  // Compares addresses: the accessor hands out the table's own record, not a copy, so writes
  // through it change the table.
  EXPECT_EQ(GetEditArmyRecord(-1), army);
  EXPECT_TRUE(EditArmyHasMembers(-1));
}

// ---------------------------------------------------------- working copies

struct WorkCopyCase {
  const char* name;
  int32_t current;  // EDIT_CURRENT_ID
  void (*load)();
  // Byte views of the table record and of the work copy let one test body serve four record types;
  // the size must therefore come from the row.
  uint8_t* (*slotBytes)(int32_t n);
  uint8_t* (*workBytes)(int32_t slot);
  int32_t workSlot;
  size_t bytes;
};

template <typename T>
uint8_t* BytesOf(T* record) {
  return reinterpret_cast<uint8_t*>(record);
}

// For soldiers, horses and flags the plain loader fills work slot 2 and the B loader slot 1. The
// army has a single loader here, and it fills slot 1.
const WorkCopyCase kWorkCopyCases[] = {
    {"Soldier", EDIT_CURRENT_SOLDIER, &LoadEditSoldierWork, [](int32_t n) { return BytesOf(GetEditTableSoldier(n)); },
     [](int32_t s) { return BytesOf(GetEditWorkSoldier(s)); }, 2, sizeof(EditSoldierRecord)},
    {"SoldierB", EDIT_CURRENT_SOLDIER, &LoadEditSoldierWorkB,
     [](int32_t n) { return BytesOf(GetEditTableSoldier(n)); }, [](int32_t s) { return BytesOf(GetEditWorkSoldier(s)); },
     1, sizeof(EditSoldierRecord)},
    {"Horse", EDIT_CURRENT_HORSE, &LoadEditHorseWork, [](int32_t n) { return BytesOf(GetEditTableHorse(n)); },
     [](int32_t s) { return BytesOf(GetEditWorkHorse(s)); }, 2, sizeof(EditHorseRecord)},
    {"HorseB", EDIT_CURRENT_HORSE, &LoadEditHorseWorkB, [](int32_t n) { return BytesOf(GetEditTableHorse(n)); },
     [](int32_t s) { return BytesOf(GetEditWorkHorse(s)); }, 1, sizeof(EditHorseRecord)},
    {"Flag", EDIT_CURRENT_FLAG, &LoadEditFlagWork, [](int32_t n) { return BytesOf(GetEditTableFlag(n)); },
     [](int32_t s) { return BytesOf(GetEditWorkFlag(s)); }, 2, sizeof(EditFlagRecord)},
    {"FlagB", EDIT_CURRENT_FLAG, &LoadEditFlagWorkB, [](int32_t n) { return BytesOf(GetEditTableFlag(n)); },
     [](int32_t s) { return BytesOf(GetEditWorkFlag(s)); }, 1, sizeof(EditFlagRecord)},
    {"Army", EDIT_CURRENT_ARMY, &LoadEditArmyWork, [](int32_t n) { return BytesOf(GetEditTableArmy(n)); },
     [](int32_t s) { return BytesOf(GetEditWorkArmy(s)); }, 1, sizeof(EditArmyRecord)},
};

class WorkCopyTest : public EditWorkFixture, public ::testing::WithParamInterface<WorkCopyCase> {};

// Only the named work copy takes the current record: the saved copy (slot
// 0) that the modified tests compare with and the other copies keep theirs.
TEST_P(WorkCopyTest, TheCurrentRecordGoesToItsOwnWorkCopyOnly) {
  const WorkCopyCase& c = GetParam();
  // Fills the work slots with one value, slot 0 included, so a write to a wrong slot shows.
  for (int32_t s = 0; s < kEditWorkSlotCount; ++s) std::memset(c.workBytes(s), 0xEE, c.bytes);
  // Neighbouring bytes get different values, so a shifted or shortened copy fails the comparison.
  for (size_t i = 0; i < c.bytes; ++i) c.slotBytes(5)[i] = static_cast<uint8_t>(i + 1);

  c.load();  // nothing current
  for (size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(c.workBytes(c.workSlot)[i], 0xEE) << i;

  SetEditCurrent(c.current, 5);
  c.load();
  EXPECT_EQ(std::memcmp(c.workBytes(c.workSlot), c.slotBytes(5), c.bytes), 0);
  // ASSERT ends the test at the first changed byte and avoids a flood of failures for one wrong
  // copy.
  for (int32_t s = 0; s < kEditWorkSlotCount; ++s) {
    if (s == c.workSlot) continue;
    for (size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(c.workBytes(s)[i], 0xEE) << "slot " << s << " byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkCopyTest, ::testing::ValuesIn(kWorkCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ names

struct NameCase {
  const char* name;
  int32_t current;  // EDIT_CURRENT_ID
  // Returns a pointer into the table itself, so the test sees what the setter writes without
  // fetching the field again.
  char* (*field)(int32_t n);
  void (*set)(int32_t slot, const char* text);
};

const NameCase kNameCases[] = {
    {"Horse", EDIT_CURRENT_HORSE, [](int32_t n) { return GetEditTableHorse(n)->look.name; }, &SetEditHorseName},
    {"Army", EDIT_CURRENT_ARMY, [](int32_t n) { return GetEditTableArmy(n)->name; },
     [](int32_t slot, const char* text) { SetEditArmyName(slot, text); }},
};

class NameTest : public EditWorkFixture, public ::testing::WithParamInterface<NameCase> {};

// The whole 13-byte field is cleared before the text goes in, a text of
// more than 12 bytes is cut to 12 and the terminator always stays.
TEST_P(NameTest, TheFieldIsClearedAndKeepsItsTerminator) {
  const NameCase& c = GetParam();
  char* field = c.field(7);
  // Leaves the field without a terminator, so the setter has to supply it.
  std::memset(field, 'x', 13);
  c.set(7, "ab");
  EXPECT_STREQ(field, "ab");
  for (int32_t i = 2; i < 13; ++i) EXPECT_EQ(field[i], '\0') << i;

  c.set(7, "0123456789ABCDEF");
  // The 16-byte text is cut after "B", its twelfth byte. Comparing 13 bytes, not a C string,
  // checks the terminator's position too.
  EXPECT_EQ(std::string(field, 13), std::string("0123456789AB") + '\0');

  c.set(7, nullptr);  // nothing to store: the name stays
  EXPECT_STREQ(field, "0123456789AB");
  c.set(-1, "zz");  // no current record
  EXPECT_STREQ(field, "0123456789AB");
  SetEditCurrent(c.current, 7);
  // Bytes with the high bit set must be stored unchanged; -1 now reaches slot 7 because it was
  // just made current.
  c.set(-1, "\xA4\x40");
  EXPECT_STREQ(field, "\xA4\x40");
  // The sum of both counts is past the end of either table, so one number serves both rows. The
  // call only has to return; no result is checked after it.
  c.set(kEditWorkArmyCount + kEditWorkHorseCount, "zz");  // outside both parts
}

INSTANTIATE_TEST_SUITE_P(Kinds, NameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditWorkAccessorTest, AnArmyNameReadsEmptyWithoutATerminator) {
  EXPECT_STREQ(GetEditArmyName(-1), "");
  // The count itself is the first slot past the end, and it reads as an empty string, not null.
  EXPECT_STREQ(GetEditArmyName(kEditWorkArmyCount), "");
  SetEditArmyName(4, "Blue");
  EXPECT_STREQ(GetEditArmyName(4), "Blue");
  SetEditCurrent(EDIT_CURRENT_ARMY, 4);
  EXPECT_STREQ(GetEditArmyName(-1), "Blue");
  // With no terminator in the field, the getter must return an empty text instead of reading on
  // into the bytes behind the name.
  std::memset(GetEditTableArmy(4)->name, 'x', kArmyNameBytes);
  EXPECT_STREQ(GetEditArmyName(4), "");
}

// ------------------------------------------------- officers and master rows

CharacterRecord* Row(int32_t officer) { return GetCharacterRecord(GetCharacterTable(), 850 + officer); }

// Row(3) is character row 853, since the officers' rows start at 850. The accessors find it
// through the selected officer.
TEST_F(EditWorkAccessorTest, TheSelectedOfficersMasterRow) {
  EXPECT_EQ(GetEditPersonPartModel(0), -1);  // none selected
  SetSelectedEditOfficer(3);
  // Puts the starting body into the master row: weapon 6, model 149 and the four part models
  // listed below.
  ResetEditPersonBody();
  EXPECT_EQ(Row(3)->weapon, 6);
  EXPECT_EQ(Row(3)->model, 149);
  const int32_t firstParts[4] = {0, 102, 194, 291};
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(GetEditPersonPartModel(p), firstParts[p]);
  // 468 is outside what part 1 accepts, so the getter answers -1 although the row still holds the
  // number.
  Row(3)->lookWords[1] = 468;
  EXPECT_EQ(GetEditPersonPartModel(1), -1);
  // 124 is the last weapon type accepted; 125 reads as -1.
  Row(3)->weaponType = 124;
  EXPECT_EQ(GetEditPersonWeaponType(), 124);
  Row(3)->weaponType = 125;
  EXPECT_EQ(GetEditPersonWeaponType(), -1);
  // A negative value must survive the round trip, so the word is kept signed.
  SetEditPersonWord28(-5);
  EXPECT_EQ(GetEditPersonWord28(), -5);
}

// Kinds 16, 17 and 20 read array entries 5, 6 and 9, but 18 and 19 are crossed: 18 reads entry 8
// and 19 reads entry 7. Entry i is record byte 46 + i. Entry 8 holds 9, which is no colour and
// reads as 0, and so does kind 21, past the last one tested with a colour.
TEST_F(EditWorkAccessorTest, AttributeBytesReadTheirPartColours) {
  SetSelectedEditOfficer(1);
  uint8_t* bytes = GetEditTableOfficer(1)->data.appearanceBytes;
  bytes[5] = 1;  // byte 51
  bytes[6] = 2;
  bytes[7] = 3;  // byte 53: kind 19
  bytes[8] = 9;  // byte 54: kind 18, out of the colours
  bytes[9] = 7;
  EXPECT_EQ(GetCharaAttrByte(16), 1);
  EXPECT_EQ(GetCharaAttrByte(17), 2);
  EXPECT_EQ(GetCharaAttrByte(18), 0);
  EXPECT_EQ(GetCharaAttrByte(19), 3);
  EXPECT_EQ(GetCharaAttrByte(20), 7);
  EXPECT_EQ(GetCharaAttrByte(21), 0);
}

// The target's master row takes the source's look but keeps its own
// officer link (one that names no officer becomes -1).
TEST_F(EditWorkAccessorTest, ACopiedOfficerIsSelectedAndKeepsItsOwnOfficerLink) {
  EditOfficerRecord* source = GetEditTableOfficer(4);
  ASSERT_TRUE(SetEditOfficerName(&source->data, "Mei"));
  source->appearance.officer = 3000;
  // 77 is the source row's link and must not reach the target; the look word 55 must.
  Row(4)->officer = 77;
  Row(4)->lookWords[0] = 55;
  // The two targets cover both outcomes: 1234 is a link that is kept, 3000 one that becomes -1.
  Row(9)->officer = 1234;
  Row(11)->officer = 3000;
  const int32_t ownIndex = Row(9)->index;

  // The source is checked before the selection changes, so a bad source leaves nobody selected.
  SelectEditOfficerCopy(9, 1200);  // no such source: nothing
  EXPECT_EQ(GetSelectedEditOfficer(), -1);
  SelectEditOfficerCopy(9, 4);
  EXPECT_EQ(GetSelectedEditOfficer(), 9);
  EXPECT_STREQ(GetSelectedEditOfficerName(), "Mei");
  // The source entry held 3000 here, and that number must not arrive in the copy.
  EXPECT_EQ(GetEditTableOfficer(9)->appearance.officer, -1);
  EXPECT_EQ(Row(9)->officer, 1234);
  EXPECT_EQ(Row(9)->lookWords[0], 55);
  EXPECT_EQ(Row(9)->index, ownIndex);
  // The plain copy applies the same rule to the master row without going through the selection.
  CopyEditOfficerSlot(11, 4);
  EXPECT_EQ(Row(11)->officer, -1);
  EXPECT_EQ(Row(11)->lookWords[0], 55);
}

// A slot copied over itself changes neither its entry nor its master row,
// and a slot outside the table copies nothing.
TEST_F(EditWorkAccessorTest, ASlotCopiedOverItselfStaysAsItWas) {
  EditOfficerRecord* slot = GetEditTableOfficer(6);
  ASSERT_TRUE(SetEditOfficerName(&slot->data, "Hua"));
  // The entry and its master row get different links, 900 and 905, so a self-copy that carries one
  // into the other is noticed.
  slot->appearance.officer = 900;
  Row(6)->officer = 905;
  Row(6)->lookWords[0] = 21;
  // Snapshots by value; a pointer or reference would follow the slot and compare it with itself.
  const EditOfficerRecord entry = *slot;
  const CharacterRecord row = *Row(6);
  CopyEditOfficerSlot(6, 6);
  // A bad source and a bad target are tried in turn, with slot 6 as the valid side both times, so
  // a stray write into it shows in the comparison below.
  CopyEditOfficerSlot(6, 1200);
  CopyEditOfficerSlot(-1, 6);
  EXPECT_EQ(std::memcmp(slot, &entry, sizeof entry), 0);
  EXPECT_EQ(std::memcmp(Row(6), &row, sizeof row), 0);
}

TEST_F(EditWorkAccessorTest, AnUnlinkedOfficerShowsItsOwnName) {
  EditOfficerRecord* officer = GetEditTableOfficer(2);
  ASSERT_TRUE(SetEditOfficerName(&officer->data, "Lan"));
  officer->data.reference = -1;
  EXPECT_STREQ(GetEditOfficerDisplayName(2), "Lan");
  // 2360 names no officer either, so the display falls back to the entry's own name just as for
  // -1.
  officer->data.reference = 2360;
  EXPECT_STREQ(GetEditOfficerDisplayName(2), "Lan");
  // A slot outside the table gives an empty string, so the result can be used as text without a
  // null test.
  EXPECT_STREQ(GetEditOfficerDisplayName(1200), "");
}

TEST_F(EditWorkAccessorTest, EditDataTextsAreEmptyUntilLoaded) {
  EXPECT_STREQ(GetEditDataRowText(GetEditDataTextTable(), 68), "");
  LoadEditTexts({{68, "Shape"}});
  EXPECT_STREQ(GetEditDataRowText(GetEditDataTextTable(), 68), "Shape");
  // Row 69 was not in the list given to the fixture's loader; the line relies on the loader
  // filling such a row with "R" and its number.
  EXPECT_STREQ(GetEditDataRowText(GetEditDataTextTable(), 69), "R69");
  EXPECT_STREQ(GetEditDataRowText(GetEditDataTextTable(), -1), "");
  // kTextRows is the first row past the end; like -1 and a null table, it gives an empty text.
  EXPECT_STREQ(GetEditDataRowText(GetEditDataTextTable(), kTextRows), "");
  EXPECT_STREQ(GetEditDataRowText(nullptr, 0), "");
}

}  // namespace
