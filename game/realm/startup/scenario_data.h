#pragma once
// Scenario data loading: the scenario id space and its files, the
// scenario set-up data read from a scenario container, the land colour
// tables of the five built-in scenarios, the tables of the
// additional-content scenarios and the extra file of the one chosen.
//
// Sections: scenario ids, the set-up data, the additional-content tables,
// the extra file.
//
// A scenario container is a kind-0 archive container: sub-file 0 the
// header word, 1 the 40 influence set-ups, 2 the twenty values, 3 the 24
// land set-ups, 4 both officer blocks, 5 the last block, 6 the scenario's
// text table. A file is taken whole or not at all: one whose sub-files 0..5
// do not all hold their blocks leaves the set-up data as it was.
//
// Threads: the main thread, except LoadDlcHeroTables and
// RegisterDlcScenarioTable, which the set-up frame's background job runs
// on reader 0 while the main thread leaves the tables alone.

#include <cstdint>

class CXLSBinary;

// ------------------------------------------------------------- scenario ids

inline constexpr int32_t kScenarioNone = -1;
inline constexpr int32_t kBuiltinScenarios = 5;          // 0..4
inline constexpr int32_t kHeroScenario = 5;
inline constexpr int32_t kEditScenario = 28;             // the edit-scenario save
inline constexpr int32_t kFirstEditScenarioSlot = 28;
inline constexpr int32_t kLastEditScenarioSlot = 77;
inline constexpr int32_t kFirstDlcScenario = 78;
inline constexpr int32_t kLastDlcScenario = 127;
inline constexpr int32_t kDlcScenarios = 50;
inline constexpr int32_t kFirstDlcScenarioContentFile = 73540;  // id - 78 + this
inline constexpr int32_t kDlcItemFileBase = 67117;              // item = file - this
inline constexpr int32_t kDlcScenarioExtraFileBase = 73162;     // id + this

// The archive file of scenario `id`: 0..4 files 71..75, 5 file 76, 20..22
// files 77..79, 78..127 id + 73112; any other id file 71.
int32_t ScenarioFileId(int32_t id);
// The content file of additional-content scenario `id` (78..127):
// 73540..73589; -1 for another id.
int32_t DlcScenarioContentFile(int32_t id);

// ------------------------------------------------------------- the set-up data

inline constexpr int32_t kScenarioInfluences = 40;
inline constexpr int32_t kScenarioInfluenceBytes = 64;
inline constexpr int32_t kScenarioValues = 20;
inline constexpr int32_t kScenarioLands = 24;
inline constexpr int32_t kScenarioOfficerBlockBytes = 17000;
inline constexpr int32_t kScenarioLastBlockBytes = 6520;
inline constexpr uint32_t kScenarioTextSubFile = 6;

struct ScenarioLandSetup {
  int16_t value;
  uint8_t bytes[2];
};

struct ScenarioSetupData {
  int16_t header;
  uint8_t influences[kScenarioInfluences][kScenarioInfluenceBytes];
  int16_t values[kScenarioValues];
  ScenarioLandSetup lands[kScenarioLands];
  uint8_t officers[kScenarioOfficerBlockBytes];
  uint8_t officersB[kScenarioOfficerBlockBytes];
  uint8_t lastBlock[kScenarioLastBlockBytes];
};

// The one set-up data of the realm.
ScenarioSetupData& GetScenarioSetupData();

// Reads sub-files 0..5 of the container image into `out`; false, `out`
// unchanged, when the image is no kind-0 container or a sub-file is
// missing or shorter than its blocks.
bool ReadScenarioContainer(const uint8_t* file, uint32_t size, ScenarioSetupData* out);

// Attaches `out` to sub-file 6 of the container image, the scenario's text
// table; false, `out` detached, when the image is no kind-0 container or
// the sub-file is missing or no whole XL table. `out` points into the image.
bool AttachScenarioTextSubFile(const uint8_t* file, uint32_t size, CXLSBinary* out);

// Nothing while the realm-loaded flag is set. Otherwise reads the
// scenario's file into the set-up data; false (the data unchanged) when
// the file is missing or damaged. For an id of 0 or more the file's text
// table then becomes the realm's scenario text table (SetScenarioTextTable;
// none when the file holds no whole one).
bool LoadScenarioData(int32_t id);

// The loaded data applied to the realm tables: the influences
// (InitForceTable), the land holders and facilities (InitLandTable), the
// follower posts, the placements of officers 0..849 (LoadRealmOfficers) and
// the start year (when below 9999). Tables that do not exist are passed
// over.
void ApplyScenarioPreset(const ScenarioSetupData& data);

// The realm's set-up data applied as the start of scenario `scenario`
// (0..127; false, nothing changed, for another id): the calendar reset
// (InitRealmCalendarBlock) and given the scenario's id; the influences, the
// 20 slots, the lands, officers 0..849 and the start year
// (ApplyScenarioPreset); then the created officers 850..2049, from the
// second officer block (InitRealmOfficers) for the edit scenarios 28..77
// and for the edited scenarios' start data 22 with `editFlag`, otherwise
// from the first 306 entries of the last block (InitRealmOfficersLate,
// officers 1702..2007). Without the officer table the created officers are
// passed over like the other missing tables.
bool ApplyScenarioStartData(int32_t scenario, bool editFlag);

// Start data n read (LoadScenarioData) and applied to the realm tables
// (ApplyScenarioStartData with `editFlag`); false, nothing applied, when
// it cannot be read.
bool LoadScenarioStartData(int32_t n, bool editFlag);

// ------------------------------------------------- the additional-content tables

inline constexpr int32_t kDlcRulers = 40;
inline constexpr int32_t kDlcRulerNameBytes = 13;
inline constexpr int32_t kDlcNameIdMax = 57;
inline constexpr uint8_t kDlcByteNone = 0xFF;

struct DlcRulerEntry {
  int16_t officer = -1;              // 0..2102, -1 none
  uint8_t nameId = kDlcByteNone;     // 0..57
  uint8_t colour = kDlcByteNone;     // 0..23
  char name[kDlcRulerNameBytes] = {};
};

// The tables the scenario select previews.
struct DlcScenarioTables {
  uint8_t colours[kDlcScenarios][kScenarioLands];
  DlcRulerEntry rulers[kDlcScenarios][kDlcRulers];
  int32_t builtinColours[kBuiltinScenarios][kScenarioLands];
};

// Every colour 0xFF, every ruler entry reset, the built-in colours 0.
void ResetDlcScenarioTables(DlcScenarioTables* tables);

// Fills scenario `index`'s (78..127) colours and ruler entries from an
// attached table (columns: 0 name id, 1 officer, 2 colour index, 3 land
// colour, 16-bit each; 4 the name): a value outside its range keeps the
// reset value; a numeric column of another kind reads 0, a name column of
// another kind an empty name. False, nothing changed, for another index,
// a null table or a table (attached unchecked) whose name texts do not lie
// whole inside its image.
bool RegisterDlcScenarioTable(int32_t index, DlcScenarioTables* tables, const CXLSBinary& table);

// The hero tables of the additional-content characters 78..127, in order:
// for each whose pack is present its content file (73462 + c) is read
// whole and registered (RegisterDlcScenarioTable). A pack whose file is
// missing or no XL table changes nothing and the next character is tried.
// Returns the number of present packs whose file could not be taken (0
// when every present pack gave its table); -1, nothing read, without
// `tables`.
int32_t LoadDlcHeroTables(DlcScenarioTables* tables);

// Built-in colour table k (0..4) from archive file 80 + k: rows 0..23 of
// its first column when it is 16-bit, else 0.
void LoadBuiltinLandTables(DlcScenarioTables* tables);

// The shown name id of an additional-content ruler entry's influence:
// 0..15 an influence name, 16..55 the name of entry (id - 16) of the same
// scenario. Null for a larger id, whose entry would lie past the 40 (the
// ruler officer's name is shown).
const char* DlcRulerEntryName(const DlcScenarioTables& tables, int32_t index, int32_t nameId);

// ------------------------------------------------------------- the extra file

// Keeps additional-content scenario `id`'s extra file (id + 73162) in the
// process-wide slot (the one kept before freed); false when the id is not
// 78..127 or the file cannot be read.
bool LoadDlcScenarioExtra(int32_t id);
// Null (size 0) when none is kept.
const uint8_t* GetDlcScenarioExtra(uint32_t* size);
void FreeDlcScenarioExtra();
