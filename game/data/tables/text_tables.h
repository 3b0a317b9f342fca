#pragma once
// The nine text tables of the language entry of LINKDATA file 4 and every
// getter that maps an id to one of their texts.
//
// Sections: the table record and its load, sources owned by other tables
// (the additional-content text ids), short and list texts,
// system table getters, main table getters, special getters, built-in
// table getters.
//
// Every getter returns a zero-terminated CP950 text pointing into its
// table, valid until the tables are released, and the empty text before
// the tables are loaded, for an id outside its range, or for a row past
// the table. Callers compare contents, never addresses.

#include <atomic>
#include <cstdint>

#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/xls_binary.h"

// ------------------------------------------- the table record and its load ---

inline constexpr int32_t kTextTableFileId = 4;
inline constexpr uint32_t kTextTableCount = 9;

enum TEXT_TABLE_ID : uint32_t {
  TEXT_TABLE_SHORT_A = 0,
  TEXT_TABLE_SHORT_B = 1,
  TEXT_TABLE_SHORT_C = 2,
  TEXT_TABLE_LIST = 3,
  TEXT_TABLE_SYSTEM = 4,
  TEXT_TABLE_MAIN = 5,
  TEXT_TABLE_SINGLE_A = 6,
  TEXT_TABLE_SINGLE_B = 7,
  TEXT_TABLE_SETTINGS = 8,
};

inline constexpr int32_t kSystemTextRows = 3686;
inline constexpr int32_t kMainTextRows = 22746;

struct TextTables {
  // Set once all nine tables are attached; every getter tests it first.
  std::atomic<bool> loaded{false};
  // The language entry of file 4, a program-heap block.
  uint8_t* languageBuffer = nullptr;
  uint32_t languageBytes = 0;
  // The language entry seen as a container of nine sub-files; it does not
  // own the language buffer.
  LinkDataContainer container;
  CXLSBinary tables[kTextTableCount];
};

TextTables& GetTextTables();

// Clears the flag, the buffer, the container and the nine tables.
void InitTextTables();
// Reads file 4's entry for the current language and attaches the nine
// tables. Always true: a missing or malformed file leaves the tables
// unloaded and every getter empty. Does nothing once loaded.
bool LoadTextTables();
// Detaches the tables, frees the language buffer, clears the flag.
void UnloadTextTables();
void ReleaseTextTables();
bool AreTextTablesLoaded();

// ------------------------------------------ sources owned by other tables ---
// The game-state tables and the additional-content registry sit above this
// library; what the getters need of them comes through TablesServices
// (tables_services.h). A missing source reads as "none".

enum DLC_TEXT_ID : uint32_t {
  DLC_TEXT_STAGE_NAME = 0,   // stages 120..255, 25 bytes
  DLC_TEXT_STAGE_TEXT = 1,   // stages 120..255, 124 bytes
  DLC_TEXT_LAND_NAME = 2,    // free battle lands 140..179, 21 bytes
  DLC_TEXT_BGM_TITLE = 3,    // tracks 700..849, 29 bytes
  DLC_TEXT_BGM_COMMENT = 4,  // tracks 700..849, 42 bytes
  DLC_TEXT_MAIN_22486 = 5,   // n 52..80 of GetMainTextRow22486
  DLC_TEXT_MAIN_22586 = 6,   // n 52..80 of GetMainTextRow22586
};


// -------------------------------------------------- short and list texts ---

const char* GetShortTextA(int32_t n);    // table 0, 0..99
const char* GetShortTextB(int32_t n);    // table 1, 0..99
const char* GetShortTextC(int32_t n);    // table 2, 0..99
// The network messages the online lobby and the info menu's online
// command show: table 2's rows 0..99.
inline const char* GetNetworkMessageText(int32_t n) { return GetShortTextC(n); }
// The platform messages (notices of the save layer, the trades and the
// main menu's continue): table 1's rows 0..99.
inline const char* GetPlatformMessageText(int32_t n) { return GetShortTextB(n); }
const char* GetListText(int32_t n);      // table 3, 0..511
const char* GetSettingsText(int32_t n);  // table 8, 0..399
const char* GetSingleTextA();            // table 6 row 2
const char* GetSingleTextB();            // table 7 row 2

// ------------------------------------------------- system table getters ---

const char* GetSystemText(int32_t n);
// 0..8 their own rows, 9..15 the first one, 16..55 the user forces.
const char* GetInfluenceName(int32_t n);
// Any n below 10: -1 reads the row before the first position.
const char* GetPositionName(int32_t n);
const char* GetSystemTextRow515(int32_t n);
const char* GetSystemTextRow853(int32_t n);
const char* GetSystemTextRow874(int32_t n);
const char* GetSystemTextFrom547(int32_t n);
const char* GetSystemTextRow3051(int32_t n);
const char* GetSystemTextRow3056(int32_t n);
const char* GetSystemTextRow3018(int32_t n);
const char* GetSystemTextRow2954(int32_t n);
const char* GetSystemTextRow2890(int32_t n);
const char* GetSystemTextRow2790(int32_t n);
const char* GetSystemTextRow2690(int32_t n);
const char* GetSystemTextRow3061(int32_t n);
const char* GetSystemTextListA(int32_t n);
const char* GetSystemTextListB(int32_t n);

// --------------------------------------------------- main table getters ---
// Getters without a range test only that the row lies in the table.
// The ...OfRecord forms take a record's index field: an index past the
// record table's count reads the row just before the block.

const char* GetMainText(int32_t n);
const char* GetMainTextSigned(int32_t n);
const char* GetMainTextRow256(int32_t n);
const char* GetWeaponNameById(int32_t n);
const char* GetWeaponName(int32_t weaponId);  // a weapon record's id, 0..4,943
const char* GetMainTextRow2652(int32_t n);
const char* GetWeaponTypeName(int32_t n);
const char* GetWeaponTypeNameOfRecord(int32_t type);  // 0..124
const char* GetWeaponTypeNameB(int32_t n);
const char* GetWeaponTypeNameBOfRecord(int32_t type);  // 0..124
const char* GetWeaponSkillTextA(int32_t n);
const char* GetWeaponSkillTextAOfRecord(int32_t index);  // 0..49
const char* GetWeaponSkillTextB(int32_t n);
const char* GetWeaponSkillTextBOfRecord(int32_t index);  // 0..49
const char* GetMainTextRow13165();
const char* GetMainTextRow13167(int32_t n);
const char* GetAnimalName(int32_t n);
const char* GetAnimalNameOfRecord(int32_t index);  // 0..279
// A record holding an animal index: 0..279, else the empty text.
const char* GetAnimalNameOf(int32_t animal);
const char* GetMainTextRow13411(int32_t n);
const char* GetTable35Name(int32_t n);
const char* GetTable35NameOfRecord(int32_t index);  // 0..34
const char* GetMainTextRow13481(int32_t n);
const char* GetSkillRecordName(int32_t n);
const char* GetSkillRecordNameOfRecord(int32_t index);  // 0..103
const char* GetSkillDetailTextA(int32_t n);
const char* GetSkillDetailTextB(int32_t n);
const char* GetEventText(int32_t n);
const char* GetMainTextRow16167(int32_t n);
const char* GetMainTextRow16665(int32_t n);
const char* GetMainTextRow17133(int32_t n);
const char* GetMainTextRow17601(int32_t n);
const char* GetMainTextRow18069(int32_t n);
const char* GetMainTextPair18209(int32_t n, bool second);
const char* GetMainTextRow20327(int32_t n);
const char* GetGalleryTitle(int32_t n);
const char* GetMainTextRow20575(int32_t n);
const char* GetTable30Name(int32_t n);
const char* GetTable30NameOfRecord(int32_t index);  // 0..29
const char* GetBattlePurposeText(int32_t n);
const char* GetStratagemText(int32_t n);
const char* GetStratagemName(int32_t n);
const char* GetMainTextRow21134(int32_t n);
const char* GetMainTextRow21262(int32_t n);
const char* GetEquipItemName(int32_t n);
const char* GetMainTextRow21518(int32_t n);
const char* GetMainTextRow21646(int32_t n);
const char* GetMainTextRow21774(int32_t n);
const char* GetMainTextRow22030(int32_t n);
const char* GetMainTextRow22286(int32_t n);
const char* GetMainTextRow22386(int32_t n);
const char* GetMainTextRow22486(int32_t n);
const char* GetMainTextRow22586(int32_t n);
const char* GetLandName(int32_t n);
const char* GetMainTextRow22734(int32_t n);

// ------------------------------------------------------- special getters ---

// Created officers 1,020..2,219 by their own name; 83..98 and
// 2,220..2,269 empty; any other id the main table at 512 + id.
const char* GetPersonName(int32_t person);
// Officer 0..2,102 through the officer-to-person map; GetPersonName(-1)
// when the officer has no person. The record forms GetOfficerName (an
// officer record's own index) and GetOfficerNameByField (a growth record's
// owner) live beside the records (game/data/state/record_text_getters.h)
// and name through this one rule.
const char* GetOfficerNameAlt(int32_t officer);
const char* GetStageName(int32_t stage, bool secondForm);
const char* GetStageText(int32_t stage);
const char* GetFreeBattleLandName(int32_t n);
const char* GetBgmTitle(int32_t track);
const char* GetBgmComment(int32_t track);
const char* GetCostumeName(int32_t n, int32_t set);
// Column 6 of an XL text table whose column 0 holds a person id, or with
// `perCharacter` the column of the person's model.
const char* GetCharacterColumnText(const CXLSBinary* table, int32_t row, bool perCharacter);

// ------------------------------------------------- built-in table getters ---

const char* GetBuiltinSettingText(int32_t n);  // table B, 0..199
const char* GetBuiltinTitleText();             // table A row 1
