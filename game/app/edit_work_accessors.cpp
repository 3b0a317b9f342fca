/*
 * Reads and changes the edit table's soldiers, horses, banners, armies and officers for the
 * editors, mostly by a slot number where -1 stands for the record being edited. Such calls resolve
 * the slot, look the record up and do nothing or give a neutral answer when it is missing. An edit
 * officer is spread over two places, its edit table record and a row of the character table, and
 * the officer functions touch one or both. The modified tests compare the current record with work
 * slot 0, which the Load functions here do not fill.
 */
#include "game/app/edit_work_accessors.h"

// Sections: lookups, flag tests, current soldier, horse and banner, working
// copies, records and modified tests, edit officers and their characters,
// edit data texts.

#include <algorithm>
#include <cstring>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/table13_record.h"
#include "game/data/tables/text_tables.h"
#include "game/data/tables/xls_binary.h"

// ================================================================= lookups

namespace {

constexpr char kEmptyText[] = "";

// Bits of the records' flags.
constexpr uint32_t kUsedBit = 0x1;
constexpr uint32_t kMarkedBit = 0x2;
// The same value as kMarkedBit, but in an officer's flags it means female, so the marked test has
// no meaning for officers.
constexpr uint32_t kFemaleBit = 0x2;
constexpr uint32_t kThirdBit = 0x4;

constexpr int32_t kSoldierKindMax = 13;
constexpr int32_t kHorseKindCount = 9;
constexpr int32_t kHorseValueCount = 5;
constexpr int32_t kHorseValueCap = 500;
constexpr int32_t kHorseAbilityMax = 34;
constexpr int32_t kOfficerPresetCount = 256;
constexpr int32_t kOfficerTypeCount = 13;
constexpr int32_t kOfficerLast = 2102;
constexpr int32_t kPersonNone = 2270;
constexpr int32_t kPartModelLimit = 468;
constexpr int32_t kWeaponTypeLimit = 125;
constexpr int32_t kAttributeColourLimit = 8;

// Only -1 is replaced by the current record; other numbers pass through unchanged and the checked
// lookup rejects those out of range. Without a current record the result is still -1, for which
// the lookup gives null.
int32_t Resolve(int32_t slot, int32_t current) { return slot == -1 ? GetEditCurrent(current) : slot; }

EditSoldierRecord* Soldier(int32_t slot) { return GetEditTableSoldier(Resolve(slot, EDIT_CURRENT_SOLDIER)); }
EditHorseRecord* Horse(int32_t slot) { return GetEditTableHorse(Resolve(slot, EDIT_CURRENT_HORSE)); }
EditFlagRecord* Flag(int32_t slot) { return GetEditTableFlag(Resolve(slot, EDIT_CURRENT_FLAG)); }
EditArmyRecord* Army(int32_t slot) { return GetEditTableArmy(Resolve(slot, EDIT_CURRENT_ARMY)); }

// Slot -1 takes the officer from the edit selection, not from a GetEditCurrent id as the other
// four kinds do.
EditOfficerRecord* Officer(int32_t slot) {
  return GetEditTableOfficer(slot == -1 ? GetSelectedEditOfficer() : slot);
}
EditOfficerRecord* SelectedOfficer() { return GetEditTableOfficer(GetSelectedEditOfficer()); }

// Master row 850 + n of edit officer n; null past the character table.
CharacterRecord* PersonRow(int32_t n) {
  if (n < 0 || n >= kEditWorkOfficerCount) return nullptr;
  return GetCharacterRecord(GetCharacterTable(), kCreatedCharacterFirst + n);
}
CharacterRecord* SelectedPersonRow() { return PersonRow(GetSelectedEditOfficer()); }

template <typename T>
bool HasBit(const T* record, uint32_t bit) {
  // Works for records whose flags are in a member called word: soldiers, banners and a horse's
  // look. Officers and armies keep theirs under other names and need the two functions below.
  return record != nullptr && (record->word & bit) != 0;
}

bool OfficerBit(int32_t slot, uint32_t bit) {
  const EditOfficerRecord* officer = Officer(slot);
  return officer != nullptr && (officer->data.flags & bit) != 0;
}

bool ArmyBit(int32_t slot, uint32_t bit) {
  const EditArmyRecord* army = Army(slot);
  return army != nullptr && (army->armyWord & bit) != 0;
}

}  // namespace

// ================================================================ flag tests

bool IsEditSoldierUsed(int32_t slot) { return HasBit(Soldier(slot), kUsedBit); }
bool IsEditSoldierMarked(int32_t slot) { return HasBit(Soldier(slot), kMarkedBit); }
bool IsEditHorseUsed(int32_t slot) {
  const EditHorseRecord* horse = Horse(slot);
  return horse != nullptr && HasBit(&horse->look, kUsedBit);
}
bool IsEditHorseMarked(int32_t slot) {
  const EditHorseRecord* horse = Horse(slot);
  return horse != nullptr && HasBit(&horse->look, kMarkedBit);
}
bool IsEditFlagUsed(int32_t slot) { return HasBit(Flag(slot), kUsedBit); }
bool IsEditFlagMarked(int32_t slot) { return HasBit(Flag(slot), kMarkedBit); }
bool IsEditArmyUsed(int32_t slot) { return ArmyBit(slot, kUsedBit); }
bool IsEditArmyMarked(int32_t slot) { return ArmyBit(slot, kMarkedBit); }
bool IsEditOfficerUsed(int32_t slot) { return OfficerBit(slot, kUsedBit); }
bool IsEditOfficerThirdFlag(int32_t slot) { return OfficerBit(slot, kThirdBit); }

bool IsSelectedEditOfficerMale() {
  const EditOfficerRecord* officer = SelectedOfficer();
  // A missing officer also gives false, so false alone does not mean female.
  return officer != nullptr && (officer->data.flags & kFemaleBit) == 0;
}

// ============================================ current soldier, horse and banner
// The records keep their bytes from position 2 (soldier), 15 (horse look)
// and 5 (banner) on in arrays; the byte numbers below are the records'.

void SetEditSoldierKind(int32_t value) {
  EditSoldierRecord* soldier = Soldier(-1);
  if (soldier == nullptr) return;
  // Out-of-range kinds are clamped, not refused: 20 becomes 13 and -3 becomes 0. The clamp must
  // come before the cast, which would otherwise turn -3 into 253.
  const uint8_t kind = static_cast<uint8_t>(std::clamp(value, 0, kSoldierKindMax));
  if (soldier->bytes[8 - 2] != kind) soldier->bytes[8 - 2] = kind;
}

void SetEditSoldierByte14(int32_t value) {
  EditSoldierRecord* soldier = Soldier(-1);
  // Unlike the kind above, a value outside 0..3 is ignored and the old byte stays.
  if (soldier != nullptr && value >= 0 && value < 4) soldier->tail[14 - 14] = static_cast<uint8_t>(value);
}

void SetEditSoldierByte15(int32_t value) {
  // No range check: the cast keeps the low eight bits, so -1 is stored as 255 and 256 as 0.
  if (EditSoldierRecord* soldier = Soldier(-1)) soldier->tail[15 - 14] = static_cast<uint8_t>(value);
}

void StoreHorseValue(EditHorseRecord* horse, int32_t i, int32_t value) {
  if (horse == nullptr || i < 0 || i >= kHorseValueCount) return;
  // A value is held to 0..500 rather than refused, so 620 is stored as 500.
  horse->words36[i] = static_cast<uint16_t>(std::clamp(value, 0, kHorseValueCap));
}

bool StoreEditHorseKind(EditHorseRecord* horse, int32_t kind) {
  // False means that nothing was changed. Once the kind byte is written the answer is true, even
  // when there is no preset row to take values from.
  if (horse == nullptr || kind < 0 || kind >= kHorseKindCount) return false;
  horse->look.bytes[24 - 15] = static_cast<uint8_t>(kind);
  // The horse's animal row (from byte 28, laid out as an animal record)
  // takes its status values and abilities from the kind.
  const Table9Record* preset = GetTable9Record(GetTable9Table(), kind);
  if (preset == nullptr) return true;
  for (int32_t i = 0; i < kHorseValueCount; ++i) StoreHorseValue(horse, i, preset->stats[i]);
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t ability = preset->links[i];
    // Abilities 0..34 are kept and anything else, such as a link of -1, is stored as 255.
    horse->bytes46[i] = ability >= 0 && ability <= kHorseAbilityMax ? static_cast<uint8_t>(ability) : 255;
  }
  return true;
}

void SetEditHorseKind(int32_t kind) { (void)StoreEditHorseKind(Horse(-1), kind); }

namespace {

// Banner byte `position` (5..15).
void SetFlagByte(int32_t position, int32_t value, int32_t limit) {
  EditFlagRecord* flag = Flag(-1);
  // The limit is exclusive and a refused value leaves the byte alone: with a limit of 22, 21 is
  // stored and 22 is not. Position 7 lands in bytes[2], because the array starts at record byte 5.
  if (flag == nullptr || value < 0 || value >= limit) return;
  flag->bytes[position - 5] = static_cast<uint8_t>(value);
}

}  // namespace

void SetEditFlagByte7(int32_t value) { SetFlagByte(7, value, 22); }
void SetEditFlagByte8(int32_t value) { SetFlagByte(8, value, 14); }
void SetEditFlagByte9(int32_t value) { SetFlagByte(9, value, 4); }

void SetEditFlagByte10(int32_t value) {
  // Takes any value and keeps its low eight bits, unlike the three limited setters above.
  if (EditFlagRecord* flag = Flag(-1)) flag->bytes[10 - 5] = static_cast<uint8_t>(value);
}

void SetEditFlagByte11(int32_t value) {
  EditFlagRecord* flag = Flag(-1);
  if (flag == nullptr) return;
  const uint8_t byte = static_cast<uint8_t>(value);
  if (flag->bytes[11 - 5] != byte) flag->bytes[11 - 5] = byte;
}

// ========================================================= working copies

namespace {

// Work slot 0 of each kind is its saved copy, which the modified tests
// compare with; the working copies follow it.
constexpr int32_t kEditWorkFirstCopy = 2;
// The same slot number as the army copy below; they do not collide because each kind has its own
// work slots.
constexpr int32_t kEditWorkSecondCopy = 1;
constexpr int32_t kEditWorkArmyCopy = 1;

}  // namespace

// This and the following loads copy from the current record to a work slot, not back. With no
// current record the slot keeps what it held before.
void LoadEditSoldierWork() { CopyCurrentEditRecord(kEditWorkFirstCopy, EDIT_KIND_SOLDIER); }
void LoadEditSoldierWorkB() { CopyCurrentEditRecord(kEditWorkSecondCopy, EDIT_KIND_SOLDIER); }
void LoadEditHorseWork() { CopyCurrentEditRecord(kEditWorkFirstCopy, EDIT_KIND_HORSE); }
void LoadEditHorseWorkB() { CopyCurrentEditRecord(kEditWorkSecondCopy, EDIT_KIND_HORSE); }
void LoadEditFlagWork() { CopyCurrentEditRecord(kEditWorkFirstCopy, EDIT_KIND_FLAG); }
void LoadEditFlagWorkB() { CopyCurrentEditRecord(kEditWorkSecondCopy, EDIT_KIND_FLAG); }
void LoadEditArmyWork() { CopyCurrentEditRecord(kEditWorkArmyCopy, EDIT_KIND_ARMY); }

// ================================================ records and modified tests

void StoreEditSoldierSlot(int32_t n, const EditSoldierRecord* record) {
  EditSoldierRecord* soldier = GetEditTableSoldier(n);
  // Replaces the whole record, flag word included. memmove allows a source that overlaps the
  // target, such as the record itself.
  if (soldier != nullptr && record != nullptr) std::memmove(soldier, record, sizeof *soldier);
}

EditArmyRecord* GetEditArmyRecord(int32_t slot) { return Army(slot); }
EditHorseRecord* GetEditHorseRecord(int32_t slot) { return Horse(slot); }

// The saved copies are work slot 0 of each kind.
bool IsEditSoldierModified() {
  const EditSoldierRecord* current = Soldier(-1);
  // A current record can only be found when the table exists, and then work slot 0 exists too, so
  // it is passed on without a check of its own.
  return current != nullptr && !IsSameEditSoldier(current, GetEditWorkSoldier(0));
}

bool IsEditHorseModified() {
  const EditHorseRecord* current = Horse(-1);
  const EditHorseRecord* saved = GetEditWorkHorse(0);
  // Only the looks are compared: a change to the status values or abilities alone does not count
  // as modified. The saved record is checked first because its member's address is taken here.
  return current != nullptr && saved != nullptr && !IsSameHorseLook(&current->look, &saved->look);
}

bool IsEditFlagModified() {
  const EditFlagRecord* current = Flag(-1);
  return current != nullptr && !IsSameEditFlag(current, GetEditWorkFlag(0));
}

bool IsEditArmyModified() {
  const EditArmyRecord* current = Army(-1);
  return current != nullptr && !IsSameEditArmy(current, GetEditWorkArmy(0));
}

int32_t GetEditSoldierByte8(int32_t slot) {
  const EditSoldierRecord* soldier = Soldier(slot);
  return soldier != nullptr ? soldier->bytes[8 - 2] : -1;
}

int32_t GetEditSoldierByte9(int32_t slot) {
  const EditSoldierRecord* soldier = Soldier(slot);
  return soldier != nullptr ? soldier->bytes[9 - 2] : -1;
}

int32_t GetEditHorseKind(int32_t slot) {
  const EditHorseRecord* horse = Horse(slot);
  return horse != nullptr ? horse->look.bytes[24 - 15] : -1;
}

int32_t GetEditFlagByte11(int32_t slot) {
  const EditFlagRecord* flag = Flag(slot);
  return flag != nullptr ? flag->bytes[11 - 5] : -1;
}

namespace {

// A 13-byte name field cleared and given at most its first 12 bytes of
// `text`; the screens' keyboards hand over texts up to the field's size,
// a longer one is cut rather than refused.
void StoreEditNameCut(char* field, const char* text) {
  constexpr size_t kFieldBytes = 13;
  static_assert(kHorseNameBytes == kFieldBytes && kArmyNameBytes == kFieldBytes);
  if (field == nullptr || text == nullptr) return;
  // Clearing the whole field first leaves no remains of a longer old name, and since at most 12
  // bytes follow, the 13th stays as the terminator. The text must not point into the field itself,
  // or it would be wiped before it is copied.
  std::memset(field, 0, kFieldBytes);
  std::memcpy(field, text, strnlen(text, kFieldBytes - 1));
}

// The field, or the empty text when it holds no terminator.
const char* EditNameOrEmpty(const char* field, size_t bytes) {
  // The search is bounded by the field's size, so a name without a terminator is never handed on
  // to be read past its end.
  return std::memchr(field, 0, bytes) != nullptr ? field : kEmptyText;
}

}  // namespace

void SetEditHorseName(int32_t slot, const char* text) {
  if (EditHorseRecord* horse = Horse(slot)) StoreEditNameCut(horse->look.name, text);
}

const char* GetEditArmyName(int32_t slot) {
  const EditArmyRecord* army = Army(slot);
  return army != nullptr ? EditNameOrEmpty(army->name, kArmyNameBytes) : kEmptyText;
}

void SetEditArmyName(int32_t slot, const char* text) {
  if (EditArmyRecord* army = Army(slot)) StoreEditNameCut(army->name, text);
}

bool EditArmyHasWord0(int32_t slot) {
  const EditArmyRecord* army = Army(slot);
  // An officer word of -1 marks an empty place; this one is the leader's.
  return army != nullptr && army->officers[0] != -1;
}

bool EditArmyHasMembers(int32_t slot) {
  const EditArmyRecord* army = Army(slot);
  // An army with a leader but nobody in words 1..8 also gives false.
  if (army == nullptr) return false;
  // Words 1..8; word 0 is the leader and word 9 no member.
  return std::any_of(army->officers + 1, army->officers + 9, [](int16_t word) { return word != -1; });
}

// ================================== edit officers and their characters

void ResetEditPersonBody() {
  // Works on the character row of the selected officer; the officer's edit table record is not
  // touched.
  CharacterRecord* row = SelectedPersonRow();
  if (row == nullptr) return;
  row->weapon = 6;
  row->model = 149;
  // The four model-part words start at the first model of each band.
  constexpr int16_t kFirstParts[kCharacterLookWords] = {0, 102, 194, 291};
  std::copy(std::begin(kFirstParts), std::end(kFirstParts), row->lookWords);
}

void ApplyOfficerPreset(int32_t preset) {
  EditOfficerRecord* officer = SelectedOfficer();
  const EditFaceTemplate* entry = preset >= 0 && preset < kOfficerPresetCount ? GetEditFaceTemplate(preset) : nullptr;
  // Both pointers are checked before the first write, so a bad preset number or a missing officer
  // leaves everything as it was.
  if (officer == nullptr || entry == nullptr) return;
  // The preset's layout: 14 appearance words at 4; the 14 appearance bytes
  // and then the ten part bytes each in the low byte of a half-word, from
  // 32 and from 60; 27 body steps (16-bit) at 80. Positions 5..9 are the
  // colours, which stay the user's.
  const uint8_t* bytes = entry->bytes;
  EditOfficerData& data = officer->data;
  for (int32_t i = 0; i < kEditAppearanceWords; ++i) {
    // Skips the word as well as the byte of positions 5..9, so neither half of a colour part is
    // replaced.
    if (i >= 5 && i <= 9) continue;
    int16_t word = 0;
    // Copied bytewise because the template is a plain byte array, which should not be read through
    // an int16_t pointer.
    std::memcpy(&word, bytes + 4 + 2 * i, sizeof word);
    data.appearanceWords[i] = word;
    data.appearanceBytes[i] = bytes[32 + 2 * i];
  }
  for (int32_t i = 0; i < kEditPartBytes; ++i) {
    data.partBytes1[i] = bytes[60 + 2 * i];
    // The second group follows the first: with five bytes to a group, i = 0 reads byte 70 and i =
    // 4 reads byte 78, just before the body steps at 80.
    data.partBytes2[i] = bytes[60 + 2 * (kEditPartBytes + i)];
  }
  for (int32_t k = 0; k < kEditBodySteps; ++k) {
    int16_t step = 0;
    std::memcpy(&step, bytes + 80 + 2 * k, sizeof step);
    BuildStatCapTable27(&data, k, step);
  }
}

void ApplyOfficerTypePreset(int32_t type) {
  EditOfficerRecord* officer = SelectedOfficer();
  if (officer == nullptr || type < 0 || type >= kOfficerTypeCount) return;
  // The class is stored before the preset row is looked up, so it changes even when that row is
  // missing and the stats stay as they were.
  officer->data.officerClass = static_cast<uint8_t>(type);
  const Table13Record* preset = GetTable13Record(GetTable13Table(), type);
  if (preset == nullptr) return;
  const int16_t* c = preset->words;
  int16_t* stats = officer->appearance.stats;
  auto store = [](int16_t* field, int32_t value, int32_t low, int32_t high) {
    // A value outside its range is skipped, not clamped: a first word of 0 leaves stats[0]
    // unchanged, while 1 is stored.
    if (value >= low && value <= high) *field = static_cast<int16_t>(value);
  };
  store(&stats[0], c[0], 1, 1000);  // byte 158
  store(&stats[1], c[1], 1, 1000);  // 160
  store(&stats[2], c[2], 0, 1000);  // 162
  store(&stats[3], c[3], 0, 1500);  // 164
  // From here the preset word and the stat index differ by one, because stats[4] (byte 166) is not
  // set by the preset.
  store(&stats[5], c[4], 1, 500);   // 168
  store(&stats[6], c[5], 1, 500);   // 170
  store(&stats[7], c[6], 1, 500);   // 172
  OfficerMasterPart& master = officer->officer;
  if (c[7] >= 0 && c[7] < 1000) master.wordB = static_cast<uint16_t>(c[7]);  // 194
  for (int32_t i = 0; i < 2; ++i) {
    // Here -1 is a valid value, and the upper limit of 127 keeps the cast to a signed byte exact.
    if (c[8 + i] >= -1 && c[8 + i] <= 127) master.byteGroup2[i] = static_cast<int8_t>(c[8 + i]);  // 206, 207
  }
}

int32_t GetOfficerTypePreset() {
  const EditOfficerRecord* officer = SelectedOfficer();
  return officer != nullptr ? officer->data.officerClass : -1;
}

int32_t GetCharaAttrByte(int32_t kind) {
  // Kinds 16..20 are part bytes 5, 6, 8, 7 and 9 (record bytes 51..55).
  constexpr int32_t kPartOfKind[5] = {5, 6, 8, 7, 9};
  const EditOfficerRecord* officer = SelectedOfficer();
  if (officer == nullptr || kind < 16 || kind > 20) return 0;
  // The table swaps 7 and 8: kind 18 reads part 8 and kind 19 part 7. A stored colour of 8 or more
  // reads as 0, the same answer as for a missing officer or another kind.
  const int32_t value = officer->data.appearanceBytes[kPartOfKind[kind - 16]];
  return value < kAttributeColourLimit ? value : 0;
}

int32_t GetEditOfficerByte15(int32_t slot) {
  const EditOfficerRecord* officer = Officer(slot);
  return officer != nullptr ? officer->data.selector : -1;
}

int32_t GetEditOfficerByte60(int32_t slot, int32_t i) {
  const EditOfficerRecord* officer = Officer(slot);
  if (officer == nullptr || i < 0 || i >= 2 * kEditPartBytes) return -1;
  // The two groups read as one row of ten: i = 7 gives partBytes2[2].
  return i < kEditPartBytes ? officer->data.partBytes1[i] : officer->data.partBytes2[i - kEditPartBytes];
}

namespace {

// The record's name field, or the empty text when it holds no terminator.
const char* OwnName(const EditOfficerRecord* officer) {
  return officer != nullptr ? EditNameOrEmpty(officer->data.name, kEditNameBytes) : kEmptyText;
}

}  // namespace

const char* GetSelectedEditOfficerName() { return OwnName(SelectedOfficer()); }

const char* GetEditOfficerDisplayName(int32_t slot) {
  const EditOfficerRecord* officer = Officer(slot);
  if (officer == nullptr) return kEmptyText;
  const int32_t link = officer->data.reference;
  // Only an officer without a valid character link shows its own name field. For a linked one the
  // name comes from the character row's person.
  if (link < 0 || link >= kCharacterCount) return OwnName(officer);
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), link);
  // A missing row or a person outside 0..2269 becomes -1 for the name lookup; the officer's own
  // name is not used instead.
  const int32_t person = row != nullptr && row->person >= 0 && row->person < kPersonNone ? row->person : -1;
  return GetPersonName(person);
}

int32_t GetEditPersonPartModel(int32_t part) {
  const CharacterRecord* row = SelectedPersonRow();
  if (row == nullptr || part < 0 || part >= kCharacterLookWords) return -1;
  const int32_t model = row->lookWords[part];
  // A stored model outside 0..467 reads as -1, the same as a missing row or part.
  return model >= 0 && model < kPartModelLimit ? model : -1;
}

int32_t GetEditPersonWeaponType() {
  const CharacterRecord* row = SelectedPersonRow();
  return row != nullptr && row->weaponType >= 0 && row->weaponType < kWeaponTypeLimit ? row->weaponType : -1;
}

int32_t GetEditPersonWord28() {
  const CharacterRecord* row = SelectedPersonRow();
  return row != nullptr ? row->value18 : -1;
}

void SetEditPersonWord28(int32_t value) {
  // The cast keeps the low 16 bits, so callers should pass values within -32,768..32,767.
  if (CharacterRecord* row = SelectedPersonRow()) row->value18 = static_cast<int16_t>(value);
}

void CopyEditOfficerSlot(int32_t target, int32_t source) {
  EditOfficerRecord* to = GetEditTableOfficer(target);
  const EditOfficerRecord* from = GetEditTableOfficer(source);
  // Copying a slot onto itself ends here, since memcpy does not allow its source and target to
  // overlap.
  if (to == nullptr || from == nullptr || to == from) return;
  std::memcpy(to, from, sizeof *to);
  // An officer word that names no officer must not reach the realm.
  auto realOfficer = [](int16_t word) -> int16_t { return word < -1 || word > kOfficerLast ? int16_t{-1} : word; };
  to->appearance.officer = realOfficer(to->appearance.officer);
  CharacterRecord* toRow = PersonRow(target);
  const CharacterRecord* fromRow = PersonRow(source);
  // The table record has already been copied at this point; without both character rows only that
  // half of the officer is copied.
  if (toRow == nullptr || fromRow == nullptr) return;
  // The appearance block only: the marker and the row's own index stay
  // the target row's, and so does the realm officer the row is linked to.
  const int16_t ownOfficer = toRow->officer;
  std::memcpy(toRow, fromRow, kCharacterAppearanceBytes);
  toRow->officer = realOfficer(ownOfficer);
}

void SelectEditOfficerCopy(int32_t a, int32_t b) {
  // Both numbers are checked before the selection moves, so a bad source does not leave officer a
  // selected without its copy. With a equal to b only the selection changes.
  if (a < 0 || a >= kEditWorkOfficerCount || b < 0 || b >= kEditWorkOfficerCount) return;
  SetSelectedEditOfficer(a);
  CopyEditOfficerSlot(a, b);
}

// ======================================================= edit data texts

const char* GetEditDataRowText(const CXLSBinary* table, int32_t row) {
  // Negative rows must stop here, because the cast below would turn -1 into 4,294,967,295.
  if (table == nullptr || row < 0) return kEmptyText;
  return table->GetString(0, static_cast<uint32_t>(row));
}

const CXLSBinary* GetEditDataTextTable() {
  const EditTable* table = GetEditTable();
  // Points into the edit table, so it is valid only as long as that table is. A null result can go
  // straight to GetEditDataRowText, which answers it with the empty text.
  return table != nullptr ? &table->texts.tables[0] : nullptr;
}
