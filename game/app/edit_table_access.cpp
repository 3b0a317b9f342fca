/*
 * Gives the rest of the program checked access to the one edit table: its records, work slots,
 * data tables, palettes and texts. Calls fetch the table afresh through GetEditTable, and small
 * templates turn a member array and an index into a pointer or null. The field readers build on
 * those pointers and answer a missing table or a bad index with a neutral value such as 0, -1 or
 * 1.0. Pointers handed out lead into the live table, so they end with DestroyEditTable and show
 * later changes. No lock is taken here, so callers that write must order their own access.
 */
#include "game/app/edit_table_access.h"

// Sections: lookups, records, work slots and current records, saved
// records, in use and copies, officer fields, character readings, data
// tables, palette colours, edit texts, areas.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/data/state/edit_officer_table.h"

// ================================================================= lookups

namespace {

constexpr char kEmptyText[] = "";

// Null before CreateEditTable and after DestroyEditTable. It is asked for on each access and not
// kept, so a table made or destroyed between two calls is noticed.
EditTableBlock* Block() {
  EditTable* table = GetEditTable();
  return table != nullptr ? &table->block : nullptr;
}

// Element n of `part` in the table's block, or null.
template <typename T, size_t N>
T* Element(T (EditTableBlock::*part)[N], int32_t n) {
  EditTableBlock* block = Block();
  // N is deduced from the member's array type, so the limit follows the declaration in
  // EditTableBlock. With 200 horses, index 199 is the last one accepted and 200 gives null.
  if (block == nullptr || n < 0 || static_cast<size_t>(n) >= N) return nullptr;
  return &(block->*part)[n];
}

// The same lookup inside the block's work slots, where each kind has kEditWorkSlotCount copies:
// slots 0..4 pass and 5 gives null.
template <typename T, size_t N>
T* WorkElement(T (EditWorkSlots::*part)[N], int32_t n) {
  EditTableBlock* block = Block();
  if (block == nullptr || n < 0 || static_cast<size_t>(n) >= N) return nullptr;
  return &(block->work.*part)[n];
}

// The data part of officer n without its appearance block. Callers either test the null or hand it
// on to the officer field functions.
EditOfficerData* OfficerData(int32_t n) {
  EditOfficerRecord* record = GetEditTableOfficer(n);
  return record != nullptr ? &record->data : nullptr;
}

// The current record of each kind, by kind.
constexpr int32_t kCurrentOfKind[EDIT_KIND_COUNT] = {EDIT_CURRENT_OFFICER, EDIT_CURRENT_SOLDIER,
                                                     EDIT_CURRENT_HORSE, EDIT_CURRENT_FLAG, EDIT_CURRENT_ARMY};

// Copies the whole record byte by byte. With either side null nothing is written, so a bad index
// or an unset current record leaves the destination as it was.
template <typename T>
void CopyRecord(T* destination, const T* source) {
  if (destination != nullptr && source != nullptr) std::memcpy(destination, source, sizeof(T));
}

// The level byte is the last of the 27 body steps (byte 96).
constexpr int32_t kLevelStep = kEditBodySteps - 1;
// Part colours 5..9 take colours 0..7 only.
constexpr int32_t kFirstLimitedPart = 5;
// Inclusive: part 9 is still limited and part 10 is not.
constexpr int32_t kLastLimitedPart = 9;
// A count, so the highest colour let through is 7.
constexpr int32_t kLimitedPartColours = 8;
// Where the two ranges of the mapped id meet: for one body, 59 maps to 159 while 60 jumps to 220.
constexpr int32_t kMappedIdSplit = 60;

// The palette entries with the three-byte colour of palette p at `index`.
const EditPaletteEntry* PaletteEntry(int32_t palette, int32_t index) {
  EditTableBlock* block = Block();
  // The size is 0 for a palette outside 0..9, so the test below refuses a bad palette as well as a
  // negative index.
  const int32_t size = GetEditPaletteSize(palette);
  if (block == nullptr || size == 0 || index < 0) return nullptr;
  if (index >= size) {
    // Palettes 3 and 5 read their first entry past their end.
    if (palette != 3 && palette != 5) return nullptr;
    // Palette 3 has 14 entries, so index 14 or 20 gives its entry 0. Palette 4 has 10, and there
    // index 10 gives null.
    index = 0;
  }
  // All palettes share one array. Palette 3 starts after 256 + 256 + 15 entries, so its index 2 is
  // entry 529.
  return &block->palettes[GetEditPaletteFirst(palette) + index];
}

}  // namespace

// ================================================================ records

EditOfficerRecord* GetEditTableOfficer(int32_t n) { return Element(&EditTableBlock::officers, n); }
EditSoldierRecord* GetEditTableSoldier(int32_t n) { return Element(&EditTableBlock::soldiers, n); }
EditHorseRecord* GetEditTableHorse(int32_t n) { return Element(&EditTableBlock::horses, n); }
EditFlagRecord* GetEditTableFlag(int32_t n) { return Element(&EditTableBlock::flags, n); }
EditArmyRecord* GetEditTableArmy(int32_t n) { return Element(&EditTableBlock::armies, n); }

// Goes through the officer table of edit_officer_table.h and not through Element, so what happens
// for an index outside is decided by GetEditOfficerEntry.
EditOfficerData* GetEditOfficerRecord(int32_t n) { return GetEditOfficerEntry(GetEditOfficerTable(), n); }

// ============================================ work slots and current records

EditOfficerRecord* GetEditWorkOfficer(int32_t slot) { return WorkElement(&EditWorkSlots::officers, slot); }
EditSoldierRecord* GetEditWorkSoldier(int32_t slot) { return WorkElement(&EditWorkSlots::soldiers, slot); }
EditHorseRecord* GetEditWorkHorse(int32_t slot) { return WorkElement(&EditWorkSlots::horses, slot); }
EditFlagRecord* GetEditWorkFlag(int32_t slot) { return WorkElement(&EditWorkSlots::flags, slot); }
EditArmyRecord* GetEditWorkArmy(int32_t slot) { return WorkElement(&EditWorkSlots::armies, slot); }

// The answer -1 stands for a stored "none", an unknown id and a missing table alike. Passed on as
// a record index it gives null, so callers can chain the lookups without a test between them.
int32_t GetEditCurrent(int32_t id) {
  const int32_t* current = Element(&EditTableBlock::current, id);
  return current != nullptr ? *current : -1;
}

// The value is stored as given, with no check against the number of records; the range is checked
// only when a record accessor uses it. An unknown id is ignored.
void SetEditCurrent(int32_t id, int32_t value) {
  if (int32_t* current = Element(&EditTableBlock::current, id)) *current = value;
}

// =========================================================== saved records

namespace {

// First saved record of each kind; -1 for a kind without saved records.
int32_t SavedFirst(int32_t kind, int32_t* count) {
  // The saved order is officers, flags, horses, soldiers, which differs from the kind numbers
  // (soldier 1, horse 2, flag 3). Each start is therefore the sum of the counts before it, and a
  // change of order must be made in the block's data too.
  switch (kind) {
    case EDIT_KIND_OFFICER: *count = kEditOfficerCount; return 0;
    case EDIT_KIND_FLAG: *count = kEditFlagCount; return kEditOfficerCount;
    case EDIT_KIND_HORSE: *count = kEditHorseCount; return kEditOfficerCount + kEditFlagCount;
    case EDIT_KIND_SOLDIER:
      *count = kEditSoldierCount;
      return kEditOfficerCount + kEditFlagCount + kEditHorseCount;
    // Armies end here: they have no saved records, and the -1 makes the caller return null.
    default: *count = 0; return -1;
  }
}

}  // namespace

EditSavedRecordEntry* GetEditSavedEntry(int32_t kind, int32_t n) {
  EditTable* table = GetEditTable();
  if (table == nullptr || n < 0) return nullptr;
  // The entries hold pointers and so live after the block in one array per kind. That is why n is
  // used directly here, without the running offset the saved words need.
  switch (kind) {
    case EDIT_KIND_OFFICER: return n < kEditOfficerCount ? &table->savedOfficers[n] : nullptr;
    case EDIT_KIND_FLAG: return n < kEditFlagCount ? &table->savedFlags[n] : nullptr;
    case EDIT_KIND_HORSE: return n < kEditHorseCount ? &table->savedHorses[n] : nullptr;
    case EDIT_KIND_SOLDIER: return n < kEditSoldierCount ? &table->savedSoldiers[n] : nullptr;
    default: return nullptr;
  }
}

uint32_t* GetEditSavedWord(int32_t kind, int32_t n) {
  int32_t count = 0;
  const int32_t first = SavedFirst(kind, &count);
  // The kind's own count must be tested here. Element knows only the length of the whole array, so
  // without this an officer index one too high would reach the first flag's word.
  if (first < 0 || n < 0 || n >= count) return nullptr;
  // Horse 2 is word kEditOfficerCount + kEditFlagCount + 2.
  return Element(&EditTableBlock::savedWords, first + n);
}

int32_t ScaleTo16Steps(int32_t value) {
  constexpr int32_t kSlotsPerBlock = 50;
  constexpr int32_t kLastBlock = 16;
  // Gives 17 results, 0..16: 49 gives 0, 799 gives 15, 800 gives 16, and 1000 is held at 16.
  // Negative values end at 0.
  return std::clamp(value / kSlotsPerBlock, 0, kLastBlock);
}

// ===================================================== in use and copies

void CopyCurrentEditRecord(int32_t slot, int32_t kind) {
  // Must come before the lookup below, which indexes kCurrentOfKind without a check of its own.
  if (kind < 0 || kind >= EDIT_KIND_COUNT) return;
  // The kinds and the current records are numbered differently: soldier is kind 1 but current
  // record 3. With no current record n is -1, the source is null and the work slot keeps its old
  // contents.
  const int32_t n = GetEditCurrent(kCurrentOfKind[kind]);
  switch (kind) {
    case EDIT_KIND_OFFICER: CopyRecord(GetEditWorkOfficer(slot), GetEditTableOfficer(n)); return;
    case EDIT_KIND_SOLDIER: CopyRecord(GetEditWorkSoldier(slot), GetEditTableSoldier(n)); return;
    case EDIT_KIND_HORSE: CopyRecord(GetEditWorkHorse(slot), GetEditTableHorse(n)); return;
    case EDIT_KIND_FLAG: CopyRecord(GetEditWorkFlag(slot), GetEditTableFlag(n)); return;
    case EDIT_KIND_ARMY: CopyRecord(GetEditWorkArmy(slot), GetEditTableArmy(n)); return;
    default: return;
  }
}

// Each kind has its own test. For an officer only the data part is looked at; the other kinds hand
// over the whole record. An unknown kind counts as not in use.
bool IsEditRecordInUse(int32_t n, int32_t kind) {
  switch (kind) {
    case EDIT_KIND_OFFICER: return IsEditOfficerInUse(OfficerData(n));
    case EDIT_KIND_SOLDIER: return IsEditSoldierInUse(GetEditTableSoldier(n));
    case EDIT_KIND_HORSE: return IsEditHorseInUse(GetEditTableHorse(n));
    case EDIT_KIND_FLAG: return IsEditFlagInUse(GetEditTableFlag(n));
    case EDIT_KIND_ARMY: return IsEditArmyInUse(GetEditTableArmy(n));
    default: return false;
  }
}

// Replaces the data part and the appearance block together; nothing happens for a bad index or a
// null source.
void CopyEditTableOfficer(int32_t n, const EditOfficerRecord* source) { CopyRecord(GetEditTableOfficer(n), source); }

void CopyEditTableHorse(int32_t n, const EditHorseRecord* source) { CopyRecord(GetEditTableHorse(n), source); }

const char* GetEditTableHorseName(int32_t n) {
  const EditHorseRecord* horse = GetEditTableHorse(n);
  if (horse == nullptr) return kEmptyText;
  const char* name = horse->look.name;
  // The search stops at the field's length, so a name without a terminator is given as the empty
  // text and a caller cannot run on into the bytes after it. Otherwise the pointer leads into the
  // record itself and changes with it.
  return std::memchr(name, 0, kHorseNameBytes) != nullptr ? name : kEmptyText;
}

// ============================================================ officer fields

EditAppearanceBlock* GetEditTableOfficerLook(int32_t n) {
  EditOfficerRecord* record = GetEditTableOfficer(n);
  return record != nullptr ? &record->appearance : nullptr;
}

int32_t GetEditTableOfficerLink(int32_t n) {
  const EditOfficerData* data = OfficerData(n);
  return data != nullptr ? data->reference : -1;
}

void SetEditTableOfficerPart(int32_t n, int32_t p, int32_t value) {
  // The value goes before the word index p in this call, the reverse of this function's own order.
  SetEditOfficerField(OfficerData(n), EDIT_OFFICER_APPEARANCE_WORD, value, p);
}

bool SetEditTableOfficerName(int32_t person, const char* text) {
  // Takes a person number and not a row: person 850 is row 0. A smaller number gives a negative
  // row and so a null record.
  return SetEditOfficerName(OfficerData(person - kEditOfficerEntryPerson), text);
}

void ClearEditTableOfficerBits(int32_t n) { SetEditOfficerBitsA(OfficerData(n), 0); }

int32_t GetEditTableOfficerPartByte(int32_t n, int32_t p) {
  const EditOfficerData* data = OfficerData(n);
  if (data == nullptr || p < 0 || p >= kEditAppearanceBytes) return 0;
  const int32_t value = data->appearanceBytes[p];
  // Part 6 holding 9 reads as 0 and holding 7 reads as 7, while part 4 holding 9 reads as 9. Only
  // the answer changes; the stored byte stays.
  if (p >= kFirstLimitedPart && p <= kLastLimitedPart && value >= kLimitedPartColours) return 0;
  return value;
}

int32_t GetEditTableOfficerBodyStep(int32_t n, int32_t i) { return GetEditOfficerBodyStep(OfficerData(n), i); }

float GetEditOfficerLevelScale(int32_t n) {
  const EditOfficerData* data = OfficerData(n);
  if (data == nullptr) return 0.0f;
  const int32_t level = data->bodySteps[kLevelStep];
  // The upper part of the level: 5 gives 0.0, 7 gives 0.4 and 10 gives 1.0, with no cap above
  // that. Everything under 5 is 0.0 and is left to GetEditOfficerQuarterLevel.
  return level >= 5 ? static_cast<float>(level - 5) / 5.0f : 0.0f;
}

float GetEditOfficerQuarterLevel(int32_t n) {
  const EditOfficerData* data = OfficerData(n);
  if (data == nullptr) return 0.0f;
  // The lower part of the level: 3 gives 0.75, and from 4 on the result stays 1.0.
  return static_cast<float>(std::min<int32_t>(data->bodySteps[kLevelStep], 4)) * 0.25f;
}

int32_t GetEditOfficerMappedId(int32_t n) {
  const EditOfficerData* data = OfficerData(n);
  if (data == nullptr) return -1;
  // Read as signed, so that a stored 0xFF becomes the -1 tested below.
  const int32_t v = static_cast<int8_t>(data->option121);
  // Only -1 means "none"; every other byte, negative ones too, maps by the
  // same rule, so a stored byte reads back as the id it was written for.
  if (v == -1) return -1;
  // The offsets depend on the body. Without the variant 5 gives 105 and 60 gives 220; with it 5
  // gives 165 and 60 gives 227.
  if (!IsEditOfficerBodyVariant(data)) return v < kMappedIdSplit ? v + 100 : v + 160;
  return v < kMappedIdSplit ? v + 160 : v + 167;
}

float ScaleLevelDifference(int32_t v, bool male, bool shift) {
  // The shift wraps by 7, so -10..10 lands in -3..3: 5 becomes -2 and -4 becomes 3. The first step
  // yields at most 3, so the second never undoes it.
  if (shift && v < -3) v += 7;
  if (shift && v > 3) v -= 7;
  // For v = -2 this is -0.05 for a male and -0.03 otherwise.
  return static_cast<float>(v) / 10.0f * (male ? 0.25f : 0.15f);
}

namespace {

// The edit officers are persons 850..2102; row = person - 850.
constexpr int32_t kVoiceFirstOfficer = kEditOfficerEntryPerson;
// Inclusive upper end of the person numbers that are looked up at all.
constexpr int32_t kVoiceLastOfficer = 2102;

// The officer's signed voice byte, scaled by the body: the voice value and
// the voice rate's exponent.
float VoiceValue(const EditOfficerData* data, bool shift) {
  // The byte is signed, and an officer without the body variant counts as male, which selects the
  // larger factor.
  return ScaleLevelDifference(static_cast<int8_t>(data->option103), !IsEditOfficerBodyVariant(data), shift);
}

}  // namespace

float GetVoiceRate(const EditOfficerRecord* officer) {
  if (officer == nullptr) return 1.0f;
  // The value is a negated power of two, always with the shift: a male byte of 3 gives 2^-0.075,
  // about 0.95, -3 gives about 1.05, and 0 leaves the rate at 1.0.
  return std::exp2(-VoiceValue(&officer->data, true));
}

float GetVoiceRateOfOfficer(int32_t index) {
  if (index < kVoiceFirstOfficer || index > kVoiceLastOfficer) return 1.0f;
  // The table has 1,200 officers, so persons 2050..2102 pass the range test but find no record;
  // the null then gives the neutral rate 1.0.
  return GetVoiceRate(GetEditTableOfficer(index - kVoiceFirstOfficer));
}

// The exponent itself, before the sign change in GetVoiceRate, and with the shift left to the
// caller. A missing officer gives 0.0, which matches a rate of 1.0.
float GetEditOfficerVoiceValue(int32_t n, bool shift) {
  const EditOfficerData* data = OfficerData(n);
  if (data == nullptr) return 0.0f;
  return VoiceValue(data, shift);
}

// ==================================================== character readings

bool IsEditCharaMale(int32_t n, int32_t source) {
  // Source 0 is an officer and 1 a soldier, and soldiers always count as male. False also covers a
  // missing officer and an unknown source, so it does not by itself mean female.
  if (source == 1) return true;
  if (source != 0) return false;
  const EditOfficerData* data = OfficerData(n);
  return data != nullptr && !IsEditOfficerBodyVariant(data);
}

int32_t GetEditCharaAttribute(int32_t n, int32_t i, int32_t source) {
  if (source == 0) {
    const EditOfficerData* data = OfficerData(n);
    if (data == nullptr || i < 0 || i >= kEditColourStyleBytes) return 0;
    return data->colourStyle[i];
  }
  if (source == 1) {
    const EditSoldierRecord* soldier = GetEditTableSoldier(n);
    if (soldier == nullptr || i < 0 || i >= static_cast<int32_t>(sizeof(soldier->bytes))) return 0;
    // Read as signed: 0xFF gives -1. Missing data gives 0 here, unlike the body shape below, which
    // gives -1.
    return static_cast<int8_t>(soldier->bytes[i]);
  }
  return 0;
}

int32_t GetEditCharaBodyShape(int32_t n, int32_t source) {
  if (source == 0) {
    const EditOfficerData* data = OfficerData(n);
    return data != nullptr ? data->selector : -1;
  }
  if (source == 1) {
    // Byte 9 of the record: the eighth of the bytes from 2 on.
    const EditSoldierRecord* soldier = GetEditTableSoldier(n);
    // A stored 0xFF reads as -1 too, the same answer as for a missing soldier.
    return soldier != nullptr ? static_cast<int8_t>(soldier->bytes[7]) : -1;
  }
  return -1;
}

float GetEditHorseQuarterValue(int32_t n) {
  const EditHorseRecord* horse = GetEditTableHorse(n);
  if (horse == nullptr) return 0.0f;
  // Byte 22 of the record: the eighth of the look bytes from 15 on.
  const int32_t value = static_cast<int8_t>(horse->look.bytes[7]);
  // Capped above only: 2 gives 0.5, 4 and 9 give 1.0, and a stored -1 gives -0.25.
  return static_cast<float>(std::min(value, 4)) * 0.25f;
}

// =============================================================== data tables

int32_t GetEditDefaultWeapon(int32_t type) {
  const EditWeaponTypeRow* row = Element(&EditTableBlock::weaponTypes, type);
  // A cleared table is filled with 0xFF, so its rows read as -1 as well: no weapon, wrong type and
  // unread file look the same here. The screens' view keeps them apart with INT32_MIN.
  return row != nullptr ? row->defaultWeapon : -1;
}

int32_t GetEditExType(int32_t type, int32_t i) {
  const EditWeaponTypeRow* row = Element(&EditTableBlock::weaponTypes, type);
  if (row == nullptr || i < 0 || i >= kEditExTypeCount) return -1;
  return row->exTypes[i];
}

int32_t GetEditPartModelValue(int32_t n) {
  const EditPartModelRecord* record = Element(&EditTableBlock::partModels, n);
  return record != nullptr ? record->value : -1;
}

float GetEditPartModelScale(int32_t n) {
  const EditPartModelRecord* record = Element(&EditTableBlock::partModels, n);
  // The scale is kept in hundredths, so 150 gives 1.5. A cleared record holds -1 and reads as
  // -0.01, while an index outside gives 0.0.
  return record != nullptr ? static_cast<float>(record->scale / 100.0) : 0.0f;
}

int32_t GetEditModelWord(int32_t model) {
  // Model 149 is word 0 and model 228 is word 79; other models give -1. The words are unsigned, so
  // a cleared one reads as 65535 and not as -1.
  const uint16_t* word = Element(&EditTableBlock::modelWords, model - kEditFirstWordModel);
  return word != nullptr ? *word : -1;
}

const EditFaceTemplate* GetEditFaceTemplate(int32_t n) { return Element(&EditTableBlock::faceTemplates, n); }

namespace {

// Record n of (table, group) in a part of `tableCount` tables whose sizes
// GetSize gives; null outside.
template <typename T, size_t N>
T* GroupedRecord(T (EditTableBlock::*part)[N], int32_t (*getSize)(int32_t), int32_t table, int32_t group,
                 int32_t n) {
  const int32_t size = getSize(table);
  // Size 0 marks an unknown table and must stop the call before the sum below. n is held against
  // one group's size, since a larger n would reach the other group or the next table.
  if (size == 0 || group < 0 || group >= kEditPartGroupCount || n < 0 || n >= size) return nullptr;
  int32_t first = 0;
  // Each earlier table takes two groups of its size. If tables 0 and 1 had 10 and 20 records per
  // group, record 3 of table 1, group 1 would be 20 + 20 + 3 = 43.
  for (int32_t t = 0; t < table; ++t) first += 2 * getSize(t);
  return Element(part, first + group * size + n);
}

}  // namespace

const EditPartRecord* GetEditPartRecord(int32_t table, int32_t group, int32_t n) {
  return GroupedRecord(&EditTableBlock::partRecords, &GetEditPartTableSize, table, group, n);
}

const EditExtraPartRecord* GetEditExtraPartRecord(int32_t table, int32_t group, int32_t n) {
  return GroupedRecord(&EditTableBlock::extraPartRecords, &GetEditExtraPartTableSize, table, group, n);
}

const EditPartCell* GetEditPartCell(int32_t table, int32_t group, int32_t n) {
  return GroupedRecord(&EditTableBlock::partCells, &GetEditPartCellTableSize, table, group, n);
}

int32_t GetEditMixRecordByte(int32_t a, int32_t group, int32_t i) {
  if (a < 0 || a > 1 || group < 0 || group > 1 || i < 0 || i >= static_cast<int32_t>(sizeof(EditMixRecord))) {
    return 0;
  }
  // The a index runs fastest: group 1 with a = 0 is record 2.
  const EditMixRecord* record = Element(&EditTableBlock::mixRecords, a + 2 * group);
  if (record == nullptr) return 0;
  int8_t value = 0;
  // i counts through the whole 47-byte record, across its fields: 44 and 45 are the two halves of
  // word44 and 46 is byte46. The copy also turns the byte into a signed value.
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + i, 1);
  return value;
}

int32_t GetEditMixTableByte(int32_t a, int32_t b, int32_t i) {
  if (a < 0 || a > 1 || b < 0 || b > 4 || i < 0 || i >= kEditMixTableBytes) return 0;
  // The two tables of one b lie side by side: b = 3 with a = 1 is table 7.
  const EditMixTable* table = Element(&EditTableBlock::mixTables, 2 * b + a);
  return table != nullptr ? table->bytes[i] : 0;
}

// ============================================================ palette colours

uint32_t GetEditPaletteColor(int32_t palette, int32_t index) {
  const EditPaletteEntry* entry = PaletteEntry(palette, index);
  if (entry == nullptr) return 0;
  // c0 goes into the lowest byte and the top byte is full alpha: 0x10, 0x20, 0x30 give 0xFF302010.
  // A missing entry gives 0, which differs from a stored black, 0xFF000000.
  return 0xFF000000u | uint32_t{entry->c2} << 16 | uint32_t{entry->c1} << 8 | entry->c0;
}

hxgl::S_VECTOR4 GetEditPaletteColorF(int32_t palette, int32_t index) {
  const EditPaletteEntry* entry = PaletteEntry(palette, index);
  if (entry == nullptr) return {0.0f, 0.0f, 0.0f, 0.0f};
  // The same entry as floats from 0 to 1, with c0 first: 51 gives 0.2. A real entry has alpha 1.0,
  // a missing one 0.0.
  return {entry->c0 / 255.0f, entry->c1 / 255.0f, entry->c2 / 255.0f, 1.0f};
}

uint32_t GetSoldierEmblemColor(int32_t soldier) {
  // Byte 16 of the record: the third of the tail bytes from 14 on.
  const EditSoldierRecord* record = GetEditTableSoldier(soldier);
  // Palette 1 has 256 entries, one for each value 0..255 of the colour byte.
  return record != nullptr ? GetEditPaletteColor(1, record->tail[2]) : 0;
}

uint32_t GetFlagEmblemColor(int32_t flag) {
  // Byte 6 of the record: the second of the bytes from 5 on.
  const EditFlagRecord* record = GetEditTableFlag(flag);
  return record != nullptr ? GetEditPaletteColor(1, record->bytes[1]) : 0;
}

// ============================================================ emblem bytes

namespace {

int32_t SoldierTailByte(int32_t soldier, int32_t i) {
  const EditSoldierRecord* record = GetEditTableSoldier(soldier);
  // i is not checked, so callers must stay within the tail; those here pass the constants 0 and 1.
  return record != nullptr ? record->tail[i] : -1;
}

int32_t FlagRecordByte(int32_t flag, int32_t position) {
  const EditFlagRecord* record = GetEditTableFlag(flag);
  // The position counts from the record's start and bytes begins at 5, so 7, 9 and 10 read bytes
  // 2, 4 and 5. A position under 5 must not be passed.
  return record != nullptr ? record->bytes[position - 5] : -1;
}

}  // namespace

int32_t GetSoldierEmblemId(int32_t soldier) { return SoldierTailByte(soldier, 1); }
// With no current soldier the index is -1, the record is null and the answer is -1.
int32_t GetCurrentSoldierEmblemKind() { return SoldierTailByte(GetEditCurrent(EDIT_CURRENT_SOLDIER), 0); }
int32_t GetFlagDesign(int32_t flag) { return FlagRecordByte(flag, 7); }
int32_t GetCurrentFlagEmblemKind() { return FlagRecordByte(GetEditCurrent(EDIT_CURRENT_FLAG), 9); }
int32_t GetCurrentFlagEmblemId() { return FlagRecordByte(GetEditCurrent(EDIT_CURRENT_FLAG), 10); }
int32_t GetEditHorseType(int32_t horse) {
  const EditHorseRecord* record = GetEditTableHorse(horse);
  return record != nullptr ? record->look.bytes[0] : -1;
}

// ================================================================ edit texts

const char* GetEditText(int32_t table, int32_t row) {
  const EditTable* edit = GetEditTable();
  // Only the lower end of row is checked here, before the cast would turn a negative row into a
  // huge number. The upper end is left to GetString.
  if (edit == nullptr || table < 0 || table >= kEditTextTableCount || row < 0) return kEmptyText;
  return edit->texts.tables[table].GetString(0, static_cast<uint32_t>(row));
}

// ===================================================================== areas

EditPaletteEntry* GetEditPalettes() {
  EditTableBlock* block = Block();
  // The first of all 607 entries, palettes back to back with no gaps; a caller finds its palette
  // with GetEditPaletteFirst and keeps to its size itself.
  return block != nullptr ? block->palettes : nullptr;
}

int16_t* GetEditHorseModels() {
  EditTableBlock* block = Block();
  return block != nullptr ? block->horseModels : nullptr;
}

CAllEditBodyShapeData* GetEditBodyShapeData() {
  EditTable* table = GetEditTable();
  // The object after the block and not the block's bodyShapeRegion, which only holds the place of
  // its 32-bit size.
  return table != nullptr ? &table->bodyShapes : nullptr;
}

void ClearEditFaceTemplates() {
  if (EditTableBlock* block = Block()) std::memset(block->faceTemplates, 0, sizeof(block->faceTemplates));
}

void ClearEditWeaponTypes() {
  EditTable* table = GetEditTable();
  if (table == nullptr) return;
  // Two 0xFF bytes make each 16-bit field -1, so the default weapons and the ex types all read as
  // none.
  std::memset(table->block.weaponTypes, 0xFF, sizeof(table->block.weaponTypes));
  // No row names a weapon now: the substitutes are none until file 54 is
  // read again.
  SetEditFileLoaded(table, kEditWeaponTypeFileId, false);
}
