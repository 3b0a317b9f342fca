/*
 * Turns a scenario id into an archive file, reads that file's blocks into one process-wide
 * ScenarioSetupData, and from there fills the realm's influence, land, officer, post and calendar
 * tables. Loading and applying are separate steps joined by that shared data:
 * ApplyScenarioStartData applies whatever the last load or a direct assignment left there. A
 * second group fills preview tables that the caller owns and must reset before registering into
 * them, since out-of-range cells are skipped rather than written. The extra file lives apart from
 * both, in a slot that owns its heap block.
 */
#include "game/realm/startup/scenario_data.h"

#include <cstring>
#include <memory>
#include <span>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/data/tables/scenario_text_table.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/text_tables.h"
#include "game/data/tables/xls_binary.h"
#include "game/realm/startup/realm_start_flags.h"

namespace {

constexpr int32_t kDefaultScenarioFile = 71;
constexpr int32_t kHeroScenarioFile = 76;
constexpr int32_t kFirstHeroVariant = 20;
constexpr int32_t kLastHeroVariant = 22;
constexpr int32_t kFirstHeroVariantFile = 77;
// Added to the id itself, not to its distance from 78: ids 78..127 give files 73190..73239.
constexpr int32_t kDlcScenarioFileBase = 73112;
constexpr int32_t kFirstLandTableFile = 80;
constexpr int32_t kLastInfluenceNameId = 15;
constexpr int32_t kFirstEntryNameId = 16;
constexpr uint32_t kScenarioContainerKind = 0;
constexpr int32_t kMaxOfficer = 2102;

// Columns of one additional-content table. A row has two meanings: under kColumnLandColour it is a
// land (0..23), under the other columns a ruler entry (0..39).
constexpr uint32_t kColumnNameId = 0;
constexpr uint32_t kColumnOfficer = 1;
constexpr uint32_t kColumnColour = 2;
constexpr uint32_t kColumnLandColour = 3;
constexpr uint32_t kColumnName = 4;

uint8_t* g_extra = nullptr;
uint32_t g_extraSize = 0;

// Sub-file `n` and its size; null when it is empty or not inside the image.
const uint8_t* SubFileBytes(const LinkDataContainer& container, uint32_t n, uint32_t* size) {
  uint32_t offset = 0;
  if (!container.GetSubFileRange(n, &offset, size) || *size == 0) return nullptr;
  return static_cast<const uint8_t*>(container.GetSubFile(n));
}

// A read-mode archive over sub-file `n`; false when the sub-file is not
// inside the image.
bool OpenSubFile(const LinkDataContainer& container, uint32_t n, CArchive* archive) {
  uint32_t size = 0;
  const uint8_t* bytes = SubFileBytes(container, n, &size);
  return bytes != nullptr && archive->OpenTable(bytes, size);
}

// Reads the six data sub-files in order, reopening one archive for each. It stops at the first
// failure with `data` partly filled, which is why ReadScenarioContainer passes a scratch copy and
// not the caller's data.
bool ReadBlocks(const LinkDataContainer& container, ScenarioSetupData* data) {
  CArchive archive;
  if (!OpenSubFile(container, 0, &archive) || archive.SerializeU16(&data->header) == 0) return false;
  if (!OpenSubFile(container, 1, &archive) || archive.ReadBytes(data->influences, sizeof(data->influences)) == 0) {
    return false;
  }
  if (!OpenSubFile(container, 2, &archive) || archive.SerializeArray(data->values) == 0) return false;
  if (!OpenSubFile(container, 3, &archive)) return false;
  // The reads in this loop are not tested one by one; HasFailed after it catches a short sub-file.
  // Each land takes 2 + 2 bytes, so the 24 lands need 96.
  for (ScenarioLandSetup& land : data->lands) {
    archive.SerializeU16(&land.value);
    archive.SerializeArray(land.bytes);
  }
  if (archive.HasFailed()) return false;
  if (!OpenSubFile(container, 4, &archive)) return false;
  archive.ReadBytes(data->officers, sizeof(data->officers));
  archive.ReadBytes(data->officersB, sizeof(data->officersB));
  if (archive.HasFailed()) return false;
  return OpenSubFile(container, 5, &archive) && archive.ReadBytes(data->lastBlock, sizeof(data->lastBlock)) != 0;
}

}  // namespace

// ------------------------------------------------------------- scenario ids

int32_t ScenarioFileId(int32_t id) {
  // The ranges are tested in turn and an id that matches none ends at file 71. The edit slots
  // 28..77 therefore read the first built-in scenario's file. Id 21 gives 77 + 1 = 78.
  if (id >= 0 && id < kBuiltinScenarios) return kDefaultScenarioFile + id;
  if (id == kHeroScenario) return kHeroScenarioFile;
  if (id >= kFirstHeroVariant && id <= kLastHeroVariant) return kFirstHeroVariantFile + (id - kFirstHeroVariant);
  if (id >= kFirstDlcScenario && id <= kLastDlcScenario) return id + kDlcScenarioFileBase;
  return kDefaultScenarioFile;
}

int32_t DlcScenarioContentFile(int32_t id) {
  if (id < kFirstDlcScenario || id > kLastDlcScenario) return -1;
  return kFirstDlcScenarioContentFile + (id - kFirstDlcScenario);
}

// ------------------------------------------------------------- the set-up data

ScenarioSetupData& GetScenarioSetupData() {
  static ScenarioSetupData data{};
  return data;
}

// The set-up data is more than 43,000 bytes, hence a scratch copy on the heap. `out` changes in
// one assignment, after all six sub-files have been read.
bool ReadScenarioContainer(const uint8_t* file, uint32_t size, ScenarioSetupData* out) {
  if (file == nullptr || out == nullptr) return false;
  LinkDataContainer container;
  // The container only describes the image; it is not changed.
  if (!container.Attach(kScenarioContainerKind, const_cast<uint8_t*>(file), size)) return false;
  // Read aside first, so a damaged file changes nothing.
  auto scratch = std::make_unique<ScenarioSetupData>();
  *scratch = *out;
  if (!ReadBlocks(container, scratch.get())) return false;
  *out = *scratch;
  return true;
}

bool AttachScenarioTextSubFile(const uint8_t* file, uint32_t size, CXLSBinary* out) {
  if (out == nullptr) return false;
  out->Detach();
  if (file == nullptr) return false;
  LinkDataContainer container;
  if (!container.Attach(kScenarioContainerKind, const_cast<uint8_t*>(file), size)) return false;
  uint32_t tableSize = 0;
  const uint8_t* table = SubFileBytes(container, kScenarioTextSubFile, &tableSize);
  if (table == nullptr) return false;
  if (!out->Attach(table, tableSize)) {
    out->Detach();
    return false;
  }
  return true;
}

// The set-up data is replaced before the texts are looked at, so a container with whole blocks but
// no usable text table still returns true. A negative id reads file 71 and leaves the scenario
// text table alone.
bool LoadScenarioData(int32_t id) {
  if (IsRealmLoaded()) return false;
  WholeLinkDataFile file(ScenarioFileId(id));
  if (!ReadScenarioContainer(file.data(), file.size(), &GetScenarioSetupData())) return false;
  if (id >= 0) {
    // The file is released on return: the realm keeps its own copy, and a
    // container without a sound table leaves the realm without one rather
    // than with the previous scenario's texts.
    CXLSBinary texts;
    (void)AttachScenarioTextSubFile(file.data(), file.size(), &texts);
    (void)SetScenarioTextTable(texts);
  }
  return true;
}

// Copies each raw block into the typed table its initialiser takes. The static_asserts tie the
// byte sizes together, so a changed record size stops the build instead of shifting fields. Each
// realm table is handled on its own; a null one does not stop those after it.
void ApplyScenarioPreset(const ScenarioSetupData& data) {
  static_assert(sizeof(data.influences) == sizeof(ScenarioInfluenceTable));
  static_assert(sizeof(data.officers) == sizeof(ScenarioOfficerEntry) * kScenarioOfficerEntryCount);
  if (InfluenceTable* influences = GetInfluenceTable()) {
    ScenarioInfluenceTable scenario;
    std::memcpy(&scenario, data.influences, sizeof(scenario));
    InitForceTable(influences, &scenario);
  }
  if (LandTable* lands = GetLandTable()) {
    ScenarioLandTable scenario;
    for (int32_t land = 0; land < kScenarioLands; ++land) {
      scenario.records[land].rulingOfficer = data.lands[land].value;
      std::memcpy(scenario.records[land].stateBytes, data.lands[land].bytes, sizeof(data.lands[land].bytes));
    }
    InitLandTable(lands, &scenario);
  }
  if (RealmOfficerSlots* posts = GetRealmOfficerSlotTable()) SetRealmOfficerSlots(posts, data.values);
  if (OfficerTable* officers = GetOfficerTable()) {
    // Static: 17,000 bytes is too much for the screen thread's stack.
    static ScenarioOfficerEntry entries[kScenarioOfficerEntryCount];
    std::memcpy(entries, data.officers, sizeof(entries));
    (void)LoadRealmOfficers(officers, entries);
  }
  constexpr int32_t kYearLimit = 9999;
  RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // A year outside 0..9998 leaves the base year the calendar already has: 9998 is stored, 9999 and
  // -1 are not.
  if (calendar != nullptr && data.header >= 0 && data.header < kYearLimit) {
    calendar->baseYear = static_cast<uint16_t>(data.header);
  }
}

// The calendar is reset before ApplyScenarioPreset because the preset writes the base year into
// it; in the other order the reset would follow the year. Officers are set in two passes: the
// preset's block, then one of two further blocks chosen by editStates.
bool ApplyScenarioStartData(int32_t scenario, bool editFlag) {
  constexpr int32_t kLastScenario = 127;
  constexpr int32_t kEditedStartData = 22;
  if (scenario < 0 || scenario > kLastScenario) return false;
  if (RealmCalendarBlock* calendar = GetRealmCalendarBlock()) {
    InitRealmCalendarBlock(calendar);
    calendar->word3868 = static_cast<uint16_t>(scenario);
  }
  const ScenarioSetupData& data = GetScenarioSetupData();
  ApplyScenarioPreset(data);
  OfficerTable* officers = GetOfficerTable();
  if (officers == nullptr) return true;
  // Scenario 40 takes the second officer block whatever editFlag says, scenario 22 takes it only
  // with editFlag set, and scenario 3 takes the last block even with the flag set.
  const bool editStates = (scenario >= kFirstEditScenarioSlot && scenario <= kLastEditScenarioSlot) ||
                          (scenario == kEditedStartData && editFlag);
  // Static: 17,000 bytes is too much for the screen thread's stack.
  static ScenarioOfficerEntry entries[kScenarioOfficerEntryCount];
  if (editStates) {
    static_assert(sizeof(data.officersB) == sizeof(entries));
    std::memcpy(entries, data.officersB, sizeof(entries));
    (void)InitRealmOfficers(officers, entries);
  } else {
    constexpr size_t kLateBytes = sizeof(ScenarioOfficerEntry) * kLateScenarioEntryCount;
    static_assert(sizeof(data.lastBlock) >= kLateBytes);
    // Fills just the front of the static buffer. What lies behind may remain from an earlier call,
    // so the span passed on is cut to kLateScenarioEntryCount entries.
    std::memcpy(entries, data.lastBlock, kLateBytes);
    (void)InitRealmOfficersLate(officers, std::span<const ScenarioOfficerEntry>(entries, kLateScenarioEntryCount));
  }
  return true;
}

// Applying after a failed load would put the previous scenario's data under the new id, so a false
// load ends here. A set realm-loaded flag counts as such a failure.
bool LoadScenarioStartData(int32_t n, bool editFlag) {
  if (!LoadScenarioData(n)) return false;
  return ApplyScenarioStartData(n, editFlag);
}

// ------------------------------------------------- the additional-content tables

void ResetDlcScenarioTables(DlcScenarioTables* tables) {
  if (tables == nullptr) return;
  std::memset(tables->colours, kDlcByteNone, sizeof(tables->colours));
  for (auto& scenario : tables->rulers) {
    for (DlcRulerEntry& entry : scenario) entry = DlcRulerEntry{};
  }
  std::memset(tables->builtinColours, 0, sizeof(tables->builtinColours));
}

namespace {

// Every name the entries take lies whole inside the image. Attach checks
// the rows but not the text area after them, so a file cut inside its
// texts would otherwise register its numbers with the cut names empty.
bool DlcNamesInsideImage(const CXLSBinary& table, uint32_t rows) {
  if (table.GetColumnKind(kColumnName) != XL_KIND_TEXT) return true;
  const uint8_t* image = table.GetImage();
  const uint32_t size = table.GetImageSize();
  for (uint32_t row = 0; row < kDlcRulers && row < rows; ++row) {
    const void* cell = table.GetCell(row, kColumnName);
    if (cell == nullptr) return false;
    uint32_t offset;
    // The cell holds a 32-bit offset from the data area, copied out to avoid an unaligned read.
    // The sum is formed in 64 bits: an offset of 0xFFFFFFF0 plus a data offset of 0x40 would wrap
    // to 0x30 in 32 bits and pass the size test.
    std::memcpy(&offset, cell, sizeof(offset));
    const uint64_t text = uint64_t{table.GetDataOffset()} + offset;
    if (text >= size || std::memchr(image + text, 0, size - text) == nullptr) return false;
  }
  return true;
}

}  // namespace

bool RegisterDlcScenarioTable(int32_t index, DlcScenarioTables* tables, const CXLSBinary& table) {
  if (tables == nullptr || index < kFirstDlcScenario || index > kLastDlcScenario) return false;
  if (table.GetImage() == nullptr || !DlcNamesInsideImage(table, table.GetRowCount())) return false;
  const int32_t k = index - kFirstDlcScenario;
  const uint32_t rows = table.GetRowCount();
  for (uint32_t land = 0; land < kScenarioLands && land < rows; ++land) {
    const int16_t colour = table.GetInt16(kColumnLandColour, land);
    if (colour >= 0 && colour < kScenarioLands) tables->colours[k][land] = static_cast<uint8_t>(colour);
  }
  for (uint32_t row = 0; row < kDlcRulers && row < rows; ++row) {
    DlcRulerEntry& entry = tables->rulers[k][row];
    const int16_t officer = table.GetInt16(kColumnOfficer, row);
    if (officer >= -1 && officer <= kMaxOfficer) entry.officer = officer;
    const int16_t nameId = table.GetInt16(kColumnNameId, row);
    // -1 passes the test and is stored as 255, which equals kDlcByteNone; 58 fails it and leaves
    // the entry as it was. The colour below is treated the same way.
    if (nameId >= -1 && nameId <= kDlcNameIdMax) entry.nameId = static_cast<uint8_t>(nameId);
    const int16_t colour = table.GetInt16(kColumnColour, row);
    if (colour >= -1 && colour < kScenarioLands) entry.colour = static_cast<uint8_t>(colour);
    std::memset(entry.name, 0, sizeof(entry.name));
    // A column of another kind reads as the empty text.
    const char* name = table.GetString(kColumnName, row);
    // At most 12 of the 13 bytes are copied, so the last one stays zero and ends the name.
    std::memcpy(entry.name, name, strnlen(name, sizeof(entry.name) - 1));
  }
  return true;
}

int32_t LoadDlcHeroTables(DlcScenarioTables* tables) {
  if (tables == nullptr) return -1;
  const DlcRegistry& registry = GetDlcRegistry();
  int32_t refused = 0;
  for (int32_t id = kFirstDlcScenario; id <= kLastDlcScenario; ++id) {
    const int32_t file = DlcScenarioContentFile(id);
    if (!registry.IsItemRegistered(static_cast<uint32_t>(file - kDlcItemFileBase))) continue;
    WholeLinkDataFile content(file);
    CXLSBinary table;
    // Attach checks the table's counts and rows against the file and the
    // registration its names: a damaged or cut file registers nothing.
    const bool taken = content.data() != nullptr && table.Attach(content.data(), content.size()) &&
                       RegisterDlcScenarioTable(id, tables, table);
    if (!taken) ++refused;
    // The table points into `content`, so it is detached before that file is released at the end
    // of the pass.
    table.Detach();
  }
  return refused;
}

void LoadBuiltinLandTables(DlcScenarioTables* tables) {
  if (tables == nullptr) return;
  for (int32_t k = 0; k < kBuiltinScenarios; ++k) {
    WholeLinkDataFile file(kFirstLandTableFile + k);
    CXLSBinary table;
    const bool attached = file.data() != nullptr && table.Attach(file.data(), file.size());
    for (uint32_t land = 0; land < kScenarioLands; ++land) {
      const bool present = attached && land < table.GetRowCount();
      tables->builtinColours[k][land] = present ? table.GetInt16(0, land) : 0;
    }
    table.Detach();
  }
}

// An entry without a name id passes 255 here and gets null, like 56 and 57. For scenario 80, id 20
// gives entry 4 of rulers[2]. That pointer leads into `tables` and lasts no longer than they do.
const char* DlcRulerEntryName(const DlcScenarioTables& tables, int32_t index, int32_t nameId) {
  if (index < kFirstDlcScenario || index > kLastDlcScenario || nameId < 0) return nullptr;
  if (nameId <= kLastInfluenceNameId) return GetInfluenceName(nameId);
  // Ids 56 and 57 would name entries 40 and 41, which a scenario does not
  // have: they show the ruler officer's name like the larger ids.
  const int32_t entry = nameId - kFirstEntryNameId;
  if (nameId > kDlcNameIdMax || entry >= kDlcRulers) return nullptr;
  return tables.rulers[index - kFirstDlcScenario][entry].name;
}

// ------------------------------------------------------------- the extra file

bool LoadDlcScenarioExtra(int32_t id) {
  if (id < kFirstDlcScenario || id > kLastDlcScenario) return false;
  // The old block is freed before the new file is opened, so a failed read leaves the slot empty.
  // A bad id returns earlier and keeps the old block.
  FreeDlcScenarioExtra();
  WholeLinkDataFile file(id + kDlcScenarioExtraFileBase);
  if (file.data() == nullptr) return false;
  g_extraSize = file.size();
  g_extra = file.Take();
  return true;
}

const uint8_t* GetDlcScenarioExtra(uint32_t* size) {
  if (size != nullptr) *size = g_extraSize;
  return g_extra;
}

void FreeDlcScenarioExtra() {
  // Pointers handed out by GetDlcScenarioExtra end here. Clearing the slot keeps a second call
  // from freeing the block again.
  if (g_extra != nullptr) GetProgramHeap().heap.Free(g_extra);
  g_extra = nullptr;
  g_extraSize = 0;
}
