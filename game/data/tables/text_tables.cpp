// Sections: the table record and its load, row helpers, short and list
// texts, system table getters, main table getters, special getters,
// built-in table getters.

#include "game/data/tables/text_tables.h"

#include <cstdint>
#include <iterator>

#include "engine/core/memory/program_heap.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/data/tables/language_index.h"
#include "game/data/tables/language_tables.h"
#include "game/data/tables/message_text_store.h"
#include "game/data/tables/tables_services.h"

namespace {

constexpr char kEmptyText[] = "";

const TablesServices& Sources() { return GetTablesServices(); }

}  // namespace

// ------------------------------------------- the table record and its load ---

TextTables& GetTextTables() {
  static TextTables tables;
  return tables;
}

void InitTextTables() {
  TextTables& t = GetTextTables();
  t.loaded.store(false);
  // Forgets the block without freeing it. On a record that holds one, UnloadTextTables has to come
  // first or the block is lost.
  t.languageBuffer = nullptr;
  t.languageBytes = 0;
  DetachLanguageTables(&t.container, t.tables, kTextTableCount);
}

bool LoadTextTables() {
  TextTables& t = GetTextTables();
  // A second load would overwrite languageBuffer and lose the block the attached tables still
  // point into.
  if (t.loaded.load()) return true;
  uint32_t bytes = 0;
  uint8_t* entry = ReadLanguageEntry(kTextTableFileId, &bytes);
  if (entry == nullptr) return true;
  // Stored before the attach, so that UnloadTextTables can find and free the block when the attach
  // fails.
  t.languageBuffer = entry;
  t.languageBytes = bytes;
  if (!AttachLanguageTables(&t.container, entry, bytes, t.tables, kTextTableCount)) {
    UnloadTextTables();
    return true;
  }
  // Set last: a thread that sees true here also sees the attached tables, since the atomic store
  // orders the writes before it.
  t.loaded.store(true);
  return true;
}

void UnloadTextTables() {
  TextTables& t = GetTextTables();
  // Flag first, so later getter calls stop at their test, then the tables, then the block they
  // point into. Nulling the pointer makes a second call free nothing.
  t.loaded.store(false);
  DetachLanguageTables(&t.container, t.tables, kTextTableCount);
  if (t.languageBuffer != nullptr) GetProgramHeap().heap.Free(t.languageBuffer);
  t.languageBuffer = nullptr;
  t.languageBytes = 0;
}

void ReleaseTextTables() { UnloadTextTables(); }

bool AreTextTablesLoaded() { return GetTextTables().loaded.load(); }

// ---------------------------------------------------------- row helpers ---

namespace {

// Column 0 of `row` of a loaded table; the empty text otherwise.
const char* TableRow(uint32_t table, int64_t row) {
  const TextTables& t = GetTextTables();
  // The sign is tested first, as the cast to uint32_t below would turn row -1 into 4,294,967,295.
  // Rows arrive as int64_t so that a base plus an int32_t id cannot overflow.
  if (!t.loaded.load() || row < 0) return kEmptyText;
  const CXLSBinary& xl = t.tables[table];
  // The count of the file's own table decides, so a table shorter than kMainTextRows or
  // kSystemTextRows gives the empty text for its missing rows.
  if (row >= int64_t{xl.GetRowCount()}) return kEmptyText;
  return xl.GetString(0, static_cast<uint32_t>(row));
}

const char* SystemRow(int64_t row) {
  return row < kSystemTextRows ? TableRow(TEXT_TABLE_SYSTEM, row) : kEmptyText;
}

const char* MainRow(int64_t row) {
  return row < kMainTextRows ? TableRow(TEXT_TABLE_MAIN, row) : kEmptyText;
}

// base + n for n in first..last, else the empty text.
const char* SystemRange(int32_t n, int32_t first, int32_t last, int32_t base) {
  // The limits keep an id inside its own block, not merely inside the table:
  // GetSystemTextRow853(20) reads row 873, while 21 gives the empty text although row 874 begins
  // the next getter's block.
  return n >= first && n <= last ? SystemRow(int64_t{base} + n) : kEmptyText;
}
const char* MainRange(int32_t n, int32_t first, int32_t last, int32_t base) {
  return n >= first && n <= last ? MainRow(int64_t{base} + n) : kEmptyText;
}
// Only the row is tested, so n may be negative or run past the block: GetWeaponNameById(-1) reads
// row 2,751.
const char* MainUnbounded(int32_t n, int32_t base) { return MainRow(int64_t{base} + n); }

// A record's index past its table's count counts as -1.
const char* MainOfRecord(int32_t index, int32_t count, int32_t base) {
  // Bad indexes, negative ones too, share the row before the block and do not give the empty text:
  // GetWeaponName(4944) becomes 2752 - 1 = row 2,751, where GetWeaponNameById(4944) reads row
  // 7,696.
  if (index < 0 || index >= count) index = -1;
  return MainRow(int64_t{base} + index);
}

}  // namespace

// -------------------------------------------------- short and list texts ---

const char* GetShortTextA(int32_t n) { return n >= 0 && n <= 99 ? TableRow(TEXT_TABLE_SHORT_A, n) : kEmptyText; }
const char* GetShortTextB(int32_t n) { return n >= 0 && n <= 99 ? TableRow(TEXT_TABLE_SHORT_B, n) : kEmptyText; }
const char* GetShortTextC(int32_t n) { return n >= 0 && n <= 99 ? TableRow(TEXT_TABLE_SHORT_C, n) : kEmptyText; }
const char* GetListText(int32_t n) { return n >= 0 && n <= 511 ? TableRow(TEXT_TABLE_LIST, n) : kEmptyText; }
const char* GetSettingsText(int32_t n) { return n >= 0 && n <= 399 ? TableRow(TEXT_TABLE_SETTINGS, n) : kEmptyText; }
const char* GetSingleTextA() { return TableRow(TEXT_TABLE_SINGLE_A, 2); }
const char* GetSingleTextB() { return TableRow(TEXT_TABLE_SINGLE_B, 2); }

// ------------------------------------------------- system table getters ---

const char* GetSystemText(int32_t n) { return SystemRange(n, 0, kSystemTextRows - 1, 0); }

const char* GetInfluenceName(int32_t n) {
  if (n >= 0 && n <= 8) return SystemRow(747 + n);
  if (n >= 9 && n <= 15) return SystemRow(747);
  if (n >= 16 && n <= 55) {
    // Ids 16..55 become forces 0..39, so 20 asks for force 4. An absent member and a null answer
    // both end as the empty text, and the loaded flag is not consulted for these names.
    const char* name = Sources().userForceName != nullptr ? Sources().userForceName(n - 16) : nullptr;
    return name != nullptr ? name : kEmptyText;
  }
  return kEmptyText;
}

// With no lower limit, n from -523 to -1 reads rows 0 to 522; anything smaller makes a negative
// row and gives the empty text.
const char* GetPositionName(int32_t n) { return n < 10 ? SystemRow(int64_t{523} + n) : kEmptyText; }
const char* GetSystemTextRow515(int32_t n) { return SystemRange(n, 0, 4, 515); }
const char* GetSystemTextRow853(int32_t n) { return SystemRange(n, 0, 20, 853); }
const char* GetSystemTextRow874(int32_t n) { return SystemRange(n, 0, 6, 874); }
const char* GetSystemTextFrom547(int32_t n) { return SystemRow(int64_t{547} + n); }
const char* GetSystemTextRow3051(int32_t n) { return SystemRange(n, 0, 3, 3051); }
const char* GetSystemTextRow3056(int32_t n) { return SystemRange(n, 0, 3, 3056); }
const char* GetSystemTextRow3018(int32_t n) { return SystemRange(n, 0, 31, 3018); }
const char* GetSystemTextRow2954(int32_t n) { return SystemRange(n, 0, 63, 2954); }
const char* GetSystemTextRow2890(int32_t n) { return SystemRange(n, 0, 63, 2890); }
const char* GetSystemTextRow2790(int32_t n) { return SystemRange(n, 0, 99, 2790); }
const char* GetSystemTextRow2690(int32_t n) { return n < 100 ? SystemRow(int64_t{2690} + n) : kEmptyText; }
const char* GetSystemTextRow3061(int32_t n) { return SystemRange(n, 0, 255, 3061); }

// The rows are not one run, so base + n cannot serve: 5 gives row 330 but 6 gives row 424. The
// limit in the test must follow the length of kRows.
const char* GetSystemTextListA(int32_t n) {
  static constexpr int32_t kRows[] = {325, 326, 327, 328, 329, 330, 424};
  return n >= 0 && n < 7 ? SystemRow(kRows[n]) : kEmptyText;
}

const char* GetSystemTextListB(int32_t n) {
  static constexpr int32_t kRows[] = {14, 15, 16, 17, 18, 423};
  return n >= 0 && n < 6 ? SystemRow(kRows[n]) : kEmptyText;
}

// --------------------------------------------------- main table getters ---

const char* GetMainText(int32_t n) { return MainRange(n, 0, kMainTextRows - 1, 0); }
const char* GetMainTextSigned(int32_t n) { return MainRange(n, 0, kMainTextRows - 1, 0); }
const char* GetMainTextRow256(int32_t n) { return MainUnbounded(n, 256); }
const char* GetWeaponNameById(int32_t n) { return MainUnbounded(n, 2752); }
const char* GetWeaponName(int32_t weaponId) { return MainOfRecord(weaponId, 4944, 2752); }
const char* GetMainTextRow2652(int32_t n) { return MainUnbounded(n, 2652); }
const char* GetWeaponTypeName(int32_t n) { return MainUnbounded(n, 12638); }
const char* GetWeaponTypeNameOfRecord(int32_t type) { return MainOfRecord(type, 125, 12638); }
const char* GetWeaponTypeNameB(int32_t n) { return MainUnbounded(n, 12888); }
const char* GetWeaponTypeNameBOfRecord(int32_t type) { return MainOfRecord(type, 125, 12888); }
const char* GetWeaponSkillTextA(int32_t n) { return MainUnbounded(n, 13013); }
const char* GetWeaponSkillTextAOfRecord(int32_t index) { return MainOfRecord(index, 50, 13013); }
const char* GetWeaponSkillTextB(int32_t n) { return MainUnbounded(n, 13113); }
const char* GetWeaponSkillTextBOfRecord(int32_t index) { return MainOfRecord(index, 50, 13113); }
const char* GetMainTextRow13165() { return MainRow(13165); }
const char* GetMainTextRow13167(int32_t n) { return MainUnbounded(n, 13167); }
const char* GetAnimalName(int32_t n) { return MainUnbounded(n, 13171); }
const char* GetAnimalNameOfRecord(int32_t index) { return MainOfRecord(index, 280, 13171); }
// Tested before the call, so a bad index gives the empty text and not row 13,170, which
// GetAnimalNameOfRecord falls back on.
const char* GetAnimalNameOf(int32_t animal) {
  return animal >= 0 && animal < 280 ? GetAnimalNameOfRecord(animal) : kEmptyText;
}
const char* GetMainTextRow13411(int32_t n) { return MainUnbounded(n, 13411); }
const char* GetTable35Name(int32_t n) { return MainUnbounded(n, 13446); }
const char* GetTable35NameOfRecord(int32_t index) { return MainOfRecord(index, 35, 13446); }
const char* GetMainTextRow13481(int32_t n) { return MainUnbounded(n, 13481); }
const char* GetSkillRecordName(int32_t n) { return MainUnbounded(n, 13689); }
const char* GetSkillRecordNameOfRecord(int32_t index) { return MainOfRecord(index, 104, 13689); }
const char* GetSkillDetailTextA(int32_t n) { return MainUnbounded(n, 13793); }
const char* GetSkillDetailTextB(int32_t n) { return MainUnbounded(n, 13897); }
const char* GetEventText(int32_t n) { return MainUnbounded(n, 16151); }
const char* GetMainTextRow16167(int32_t n) { return MainUnbounded(n, 16167); }
const char* GetMainTextRow16665(int32_t n) { return MainUnbounded(n, 16665); }
const char* GetMainTextRow17133(int32_t n) { return MainUnbounded(n, 17133); }
const char* GetMainTextRow17601(int32_t n) { return MainUnbounded(n, 17601); }
const char* GetMainTextRow18069(int32_t n) { return MainUnbounded(n, 18069); }
const char* GetMainTextPair18209(int32_t n, bool second) { return MainUnbounded(n, second ? 18349 : 18209); }
const char* GetMainTextRow20327(int32_t n) { return MainUnbounded(n, 20327); }
const char* GetGalleryTitle(int32_t n) { return MainUnbounded(n, 20375); }
const char* GetMainTextRow20575(int32_t n) { return MainUnbounded(n, 20575); }
const char* GetTable30Name(int32_t n) { return MainUnbounded(n, 20584); }
const char* GetTable30NameOfRecord(int32_t index) { return MainOfRecord(index, 30, 20584); }
const char* GetBattlePurposeText(int32_t n) { return MainUnbounded(n, 20678); }
const char* GetStratagemText(int32_t n) { return MainUnbounded(n, 20778); }
const char* GetStratagemName(int32_t n) { return MainRange(n, 0, 127, 20878); }
const char* GetMainTextRow21134(int32_t n) { return MainRange(n, 0, 127, 21134); }
const char* GetMainTextRow21262(int32_t n) { return MainRange(n, 0, 127, 21262); }
const char* GetEquipItemName(int32_t n) { return MainRange(n, 0, 127, 21390); }
const char* GetMainTextRow21518(int32_t n) { return MainRange(n, 0, 127, 21518); }
const char* GetMainTextRow21646(int32_t n) { return MainRange(n, 0, 127, 21646); }
const char* GetMainTextRow21774(int32_t n) { return MainRange(n, 0, 255, 21774); }
const char* GetMainTextRow22030(int32_t n) { return MainRange(n, 0, 255, 22030); }
const char* GetMainTextRow22286(int32_t n) { return MainRange(n, 0, 99, 22286); }
const char* GetMainTextRow22386(int32_t n) { return MainRange(n, 0, 99, 22386); }

namespace {

// The ids each additional-content text takes over from the main table, and
// the ids the main table answers for otherwise (at the getter's base).
struct AdditionalTextRange {
  int32_t first, last;          // served by the additional-content block
  int32_t mainFirst, mainLast;  // read from the main table
};
constexpr AdditionalTextRange kAdditionalTextRanges[] = {
    /* DLC_TEXT_STAGE_NAME */ {120, 255, INT32_MIN, INT32_MAX},
    /* DLC_TEXT_STAGE_TEXT */ {120, 255, INT32_MIN, INT32_MAX},
    /* DLC_TEXT_LAND_NAME */ {140, 179, INT32_MIN, INT32_MAX},
    /* DLC_TEXT_BGM_TITLE */ {700, 849, INT32_MIN, INT32_MAX},
    /* DLC_TEXT_BGM_COMMENT */ {700, 849, INT32_MIN, INT32_MAX},
    /* DLC_TEXT_MAIN_22486 */ {52, 80, 0, 51},
    /* DLC_TEXT_MAIN_22586 */ {52, 80, 0, 51},
};
static_assert(std::size(kAdditionalTextRanges) == DLC_TEXT_MAIN_22586 + 1);

// The additional-content text `kind` of n inside its range (the empty text
// without the block), else main row base + n.
const char* AdditionalOrMainText(DLC_TEXT_ID kind, int32_t n, int32_t base) {
  const AdditionalTextRange& range = kAdditionalTextRanges[kind];
  // An id in this range never falls back on its main row, even when the block is absent. For
  // GetMainTextRow22486, 51 reads row 22,537, 52 asks the block, and 81 lies in neither range and
  // gives the empty text.
  if (n >= range.first && n <= range.last) {
    const char* text = Sources().dlcText != nullptr ? Sources().dlcText(kind, n) : nullptr;
    return text != nullptr ? text : kEmptyText;
  }
  return MainRange(n, range.mainFirst, range.mainLast, base);
}

}  // namespace

const char* GetMainTextRow22486(int32_t n) { return AdditionalOrMainText(DLC_TEXT_MAIN_22486, n, 22486); }
const char* GetMainTextRow22586(int32_t n) { return AdditionalOrMainText(DLC_TEXT_MAIN_22586, n, 22586); }
const char* GetLandName(int32_t n) { return MainRange(n, 0, 23, 22686); }
const char* GetMainTextRow22734(int32_t n) { return MainRange(n, 0, 5, 22734); }

// ------------------------------------------------------- special getters ---

const char* GetPersonName(int32_t person) {
  // Must come before the table read: 512 + 1,020 is row 1,532, a legal main row that would be read
  // instead.
  if (person >= 1020 && person <= 2219) {
    const char* name = Sources().editOfficerName != nullptr ? Sources().editOfficerName(person) : nullptr;
    return name != nullptr ? name : kEmptyText;
  }
  // These ids would otherwise read rows 595..610 and 2,732..2,781; the second run reaches into the
  // weapon names, which start at 2,752.
  if ((person >= 83 && person <= 98) || (person >= 2220 && person <= 2269)) return kEmptyText;
  return MainUnbounded(person, 512);
}

const char* GetOfficerNameAlt(int32_t officer) {
  // Stays -1 for an officer out of range, an absent source or an answer outside 0..2,269, so all
  // of these end at one main row, 512 - 1 = 511.
  int32_t person = -1;
  if (officer >= 0 && officer <= 2102 && Sources().officerPerson != nullptr) {
    person = Sources().officerPerson(officer);
    if (person < 0 || person >= 2270) person = -1;
  }
  return GetPersonName(person);
}

const char* GetStageName(int32_t stage, bool secondForm) {
  // The two forms lie 600 rows apart: stage 5 is row 14,056 or 14,656. For stages 120..255 the
  // source is asked by stage alone, so secondForm has no effect there.
  return AdditionalOrMainText(DLC_TEXT_STAGE_NAME, stage, secondForm ? 14651 : 14051);
}
const char* GetStageText(int32_t stage) { return AdditionalOrMainText(DLC_TEXT_STAGE_TEXT, stage, 15251); }
const char* GetFreeBattleLandName(int32_t n) { return AdditionalOrMainText(DLC_TEXT_LAND_NAME, n, 15851); }
const char* GetBgmTitle(int32_t track) { return AdditionalOrMainText(DLC_TEXT_BGM_TITLE, track, 18579); }
const char* GetBgmComment(int32_t track) { return AdditionalOrMainText(DLC_TEXT_BGM_COMMENT, track, 19429); }

const char* GetCostumeName(int32_t n, int32_t set) {
  // Eight rows for each set: set 2, n 3 is 16577 + 16 + 3 = row 16,596. `set` has no limit of its
  // own; the 64-bit sum keeps a large one from overflowing and MainRow tests the row.
  if (n >= 0 && n <= 7) return MainRow(int64_t{16577} + int64_t{8} * set + n);
  if (n >= 8 && n <= 47) return MainRow(int64_t{16617} + n);
  return kEmptyText;
}

namespace {

constexpr uint32_t kDefaultTextColumn = 6;

uint32_t CharacterColumn(int32_t person) {
  // Created officers are numbered 850..2,049 here, not 1,020..2,219 as in GetPersonName, so an id
  // cannot be passed between the two unchanged.
  if (person >= 850 && person <= 2049) {
    const int32_t d = Sources().editOfficerModel != nullptr ? Sources().editOfficerModel(person) : -1;
    // Tested before the general rule, which would send model 189 to column 137. The base 97 is the
    // column after the 89..96 that models 100..107 use below.
    if (d >= 189 && d <= 228) return 97 + static_cast<uint32_t>(GetKeyCodeTable(d));
    // Models below 52 have no column of their own.
    return d >= 52 ? static_cast<uint32_t>(d - 52) : kDefaultTextColumn;
  }
  const int32_t d = Sources().characterModel != nullptr ? Sources().characterModel(person) : -1;
  if (d >= 0 && d <= 99) return static_cast<uint32_t>(d + 6);
  // Gives columns 89..96, which models 83..90 reach too through the + 6 rule above.
  if (d >= 100 && d <= 107) return static_cast<uint32_t>(d - 11);
  return kDefaultTextColumn;
}

}  // namespace

const char* GetCharacterColumnText(const CXLSBinary* table, int32_t row, bool perCharacter) {
  if (table == nullptr || row < 0 || static_cast<uint32_t>(row) >= table->GetRowCount()) return kEmptyText;
  const uint32_t r = static_cast<uint32_t>(row);
  const int32_t person = table->GetInt16(0, r);
  uint32_t column = kDefaultTextColumn;
  // Persons above 2,102 keep column 6 even with `perCharacter`; the model sources are not asked
  // about them.
  if (perCharacter && person <= 2102) column = CharacterColumn(person);
  return table->GetString(column, r);
}

// ------------------------------------------------- built-in table getters ---

const char* GetBuiltinSettingText(int32_t n) {
  // The loaded flag plays no part for built-in texts: IsBuiltinTextValid alone opens them, and it
  // is tested before the language index is used to pick a table.
  if (n < 0 || n > 199 || !IsBuiltinTextValid()) return kEmptyText;
  return GetBuiltinTextTables().tableB[GetLanguageIndex()].GetString(0, static_cast<uint32_t>(n));
}

const char* GetBuiltinTitleText() {
  if (!IsBuiltinTextValid()) return kEmptyText;
  return GetBuiltinTextTables().tableA[GetLanguageIndex()].GetString(0, 1);
}
