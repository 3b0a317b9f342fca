/*
 * Fills in created officers whose appearance stats still show the blank pattern.
 * RefreshEditOfficerLooks walks the officers of the block, passes over those that are unused or
 * already changed, and gives the rest to CompleteOfficer. That writes the appearance first and the
 * officer part after it, from the class row, the weapon type record and fixed values. Values from
 * the tables are range checked, and one outside its range leaves the field with what it held
 * before.
 */
#include "game/data/save/edit_look_refresh.h"

// Sections: completing one officer, the block.

#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/weapon_type_record.h"

namespace {

constexpr int32_t kFirstWorkBlockModel = 149;
constexpr int32_t kLastWorkBlockModel = 228;
// Exclusive, so 126 is the largest value stored in byte 30.
constexpr int32_t kByte30Limit = 127;
constexpr int16_t kBlankStats[7] = {1, 1, 0, 0, 0, 1, 1};
// Together 0x80000206; the bits are added to the flags and the others stay as they are.
constexpr uint32_t kCompletedFlagBits = (1u << 1) | (1u << 2) | (1u << 9) | (1u << 31);
constexpr int32_t kFirstCreatedPerson = 1020;
constexpr int32_t kLastPerson = 2269;

// Compares the first seven stats; stats[7] is not looked at. Completion sets stats[4] to 40 where
// the pattern has 0, so a completed officer no longer matches and a second refresh leaves it
// alone.
bool HasBlankStats(const EditAppearanceBlock& appearance) {
  for (int32_t i = 0; i < 7; ++i) {
    if (appearance.stats[i] != kBlankStats[i]) return false;
  }
  return true;
}

// Class words as the completion reads them: unsigned, except the two that
// may hold -1.
uint32_t Word(const Table13Record* row, int32_t i) { return static_cast<uint16_t>(row->words[i]); }

// A word of -1 arrives as 65535, above each upper limit used here, so it leaves the field
// unchanged.
void StoreIf(int16_t* field, uint32_t value, uint32_t low, uint32_t high) {
  if (value >= low && value <= high) *field = static_cast<int16_t>(value);
}

void StoreByteOrNone(int8_t* field, int16_t value) {
  if ((value >= 0 && value <= 127) || value == -1) *field = static_cast<int8_t>(value);
}

// Works on a temporary character record filled from the appearance, because the model lookup takes
// one. Models outside 149..228 give -1, which the caller does not store.
int32_t Byte30Value(const EditAppearanceBlock& appearance) {
  CharacterRecord character{};
  CopyEditAppearanceToCharacter(&appearance, &character);
  const int32_t model = ResolveDlcModelIndex(&character);
  if (model < kFirstWorkBlockModel || model > kLastWorkBlockModel) return -1;
  return GetEditScreenModelValue(model);
}

// --------------------------------------------------------- completing one officer
void CompleteOfficer(EditOfficerRecord* record, int32_t n, const Table13Table* classes,
                     const WeaponTypeTable* types) {
  EditAppearanceBlock& look = record->appearance;
  OfficerMasterPart& officer = record->officer;
  int32_t officerClass = record->data.officerClass;
  // An unknown class is completed as class 0; the record's own class byte is not changed.
  if (officerClass < 0 || officerClass >= kTable13RecordCount) officerClass = 0;
  const Table13Record* row = GetTable13Record(classes, officerClass);
  const int32_t type = look.weaponType;
  const WeaponTypeRecord* weaponType =
      types != nullptr && type >= 0 && type < kWeaponTypeCount ? &types->records[type] : nullptr;

  if (row != nullptr) {
    StoreIf(&look.stats[0], Word(row, 0), 1, 1000);
    StoreIf(&look.stats[1], Word(row, 1), 1, 1000);
    StoreIf(&look.stats[2], Word(row, 2), 0, 1000);
    StoreIf(&look.stats[3], Word(row, 3), 0, 1500);
    // From here the word index lags the stat index by one, since stats[4] takes no class word but
    // the fixed 40 below.
    StoreIf(&look.stats[5], Word(row, 4), 1, 500);
    StoreIf(&look.stats[6], Word(row, 5), 1, 500);
    StoreIf(&look.stats[7], Word(row, 6), 1, 500);
  }
  look.stats[4] = 40;
  look.value27 = 5;
  look.value29 = -1;
  look.rank = 1;
  look.byte31 = 1;
  // Both bytes start at -1, so a missing weapon type or an out-of-range byte leaves them at that.
  look.byte32 = -1;
  look.byte34 = -1;
  if (weaponType != nullptr) {
    if (weaponType->byteC >= 0 && weaponType->byteC <= 49) look.byte32 = weaponType->byteC;
    if (weaponType->byteD >= 0 && weaponType->byteD <= 7) look.byte34 = weaponType->byteD;
  }
  look.animal = 0;
  look.byte35 = 0;
  look.byte36 = 4;
  look.costume = 0;
  look.flags |= kCompletedFlagBits;
  // Has to come after the appearance fields above, because the lookup copies the appearance as it
  // stands at this moment.
  const int32_t byte30 = Byte30Value(look);
  if (byte30 >= 0 && byte30 < kByte30Limit) look.byte30 = static_cast<int8_t>(byte30);
  // Officer 0 becomes person 1020 and officer 849 person 1869.
  if (kFirstCreatedPerson + n <= kLastPerson) look.person = static_cast<int16_t>(kFirstCreatedPerson + n);

  officer.wordA = -1;
  if (row != nullptr && Word(row, 7) < 1000) officer.wordB = static_cast<uint16_t>(Word(row, 7));
  for (int8_t& value : officer.byteGroup1) value = -1;
  if (weaponType != nullptr) {
    for (int32_t j = 0; j < kWeaponTypeStats; ++j) {
      // Checked stat by stat, so one value above 100 leaves just its own entry unchanged.
      if (weaponType->stats[j] <= 100) officer.valueGroup[j] = weaponType->stats[j];
    }
  }
  if (row != nullptr) {
    StoreByteOrNone(&officer.byteGroup2[0], row->words[8]);
    StoreByteOrNone(&officer.byteGroup2[1], row->words[9]);
  }
  for (int8_t& value : officer.byteGroup3) value = -1;
  officer.byteD = IsEditOfficerBodyVariant(&record->data) ? 1 : 0;
  officer.byteE = 0;
  officer.byteF = 0;
  officer.byteG = 24;
}

}  // namespace

// ------------------------------------------------------------------ the block

void RefreshEditOfficerLooks(EditDataBlock* block, const Table13Table* classes,
                             const WeaponTypeTable* types) {
  if (block == nullptr) return;
  for (int32_t n = 0; n < kEditOfficerCount; ++n) {
    EditOfficerRecord* record = &block->officers[n];
    if (!IsEditOfficerInUse(&record->data) || !HasBlankStats(record->appearance)) continue;
    CompleteOfficer(record, n, classes, types);
  }
}

void RefreshEditOfficerLooks(EditDataBlock* block) {
  RefreshEditOfficerLooks(block, GetTable13Table(), GetWeaponTypeTable());
}
