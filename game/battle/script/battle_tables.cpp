#include "game/battle/script/battle_tables.h"

#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_event_script.h"
#include "game/battle/script/battle_text_holder.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/battle_setup.h"
#include "game/data/tables/xls_binary.h"

namespace {

// Game-mode flags read by the load (first word).
constexpr uint32_t kModeDropBasePaths = 0x2u;
constexpr uint32_t kModeResumedBattle = 0x20000u;
constexpr uint32_t kModeKeepGarrisons = 0x800000u;

constexpr uint32_t kContainerKind = 0;
constexpr int32_t kLastBattle = 255;
constexpr int32_t kFirstDlcBattle = 120;
constexpr int32_t kFirstDlcMap = 140;
constexpr int32_t kLastDlcMapContainer = 149;
constexpr int32_t kLastDlcMap = 179;
// Map numbers come from the game-mode state, which a save restores: a
// number past the last is refused before any file id is formed from it.
constexpr int32_t kLastMap = 255;

BattleScriptServices g_services;

bool ItemHeld(int32_t item) { return item >= 0 && IsServedDlcItemRegistered(static_cast<uint32_t>(item)); }

// Sub-file `n` of a loaded container, with its size.
bool SubFile(const LinkDataContainer& container, uint32_t n, const uint8_t** data, uint32_t* size) {
  uint32_t offset = 0;
  uint32_t bytes = 0;
  if (!container.GetSubFileRange(n, &offset, &bytes)) return false;
  *data = static_cast<const uint8_t*>(container.GetBuffer()) + offset;
  *size = bytes;
  return true;
}

template <typename Reader>
bool ReadSub(const LinkDataContainer& container, uint32_t n, Reader reader) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  return SubFile(container, n, &data, &size) && reader(data, size);
}

bool HasSubFiles(const LinkDataContainer& container, uint32_t count) {
  for (uint32_t n = 0; n < count; ++n) {
    uint32_t offset = 0;
    uint32_t size = 0;
    // An empty sub-file has nothing its reader could take.
    if (!container.GetSubFileRange(n, &offset, &size) || size == 0) return false;
  }
  return true;
}

// A whole archive file into `buffer` (at most `maximum` bytes).
bool LoadWhole(int32_t fileId, void* buffer, uint32_t maximum, uint32_t* size) {
  const uint32_t bytes = GetLinkDataFileSize(fileId);
  if (bytes == 0 || bytes > maximum) return false;
  if (LoadLinkDataFile(fileId, buffer, 0, bytes) == nullptr) return false;
  *size = bytes;
  return true;
}

// Step 1: the common texts into buffer A, table A over its sub-file 0.
bool LoadCommonTexts(void* buffer) {
  uint32_t size = 0;
  if (ReadSingleFileContainer(kCommonBattleTextsFile, buffer, kCommonBattleTextsMax, &size) == nullptr) return false;
  LinkDataContainer container;
  const uint8_t* table = nullptr;
  uint32_t tableSize = 0;
  if (!container.Attach(kContainerKind, buffer, size) || !SubFile(container, 0, &table, &tableSize)) return false;
  return GetBattleTextHolder().tableA.Attach(table, tableSize);
}

// Step 4: the common tables and the battle parameters.
bool LoadCommonTables(BattleDataBlock* block, BattleTables* tables) {
  LinkDataContainer common;
  if (!common.Load(kCommonBattleTablesFile, kContainerKind)) return false;
  // Sub-files 1 and 2 (and sub-file 1 again, into the battle parameter
  // block) belong to readers of the battle data's own tables whose record
  // layout is not fixed: they are checked for presence only, and the
  // records they would fill stay as constructed. Sub-file 6 is read only
  // for a battle land of the realm (under 24), whose music track it gives.
  const int32_t land = GetBattleSetupLand();
  const bool withMusic = land >= 0 && land < kMusicTracks;
  const bool read =
      HasSubFiles(common, kCommonBattleTableCount - 1) && (!withMusic || HasSubFiles(common, kCommonBattleTableCount)) &&
      ReadSub(common, 0, [&](const uint8_t* d, uint32_t s) { return ReadGroupTypeTable(d, s, tables->groupTypes); }) &&
      ReadSub(common, 3, [&](const uint8_t* d, uint32_t s) { return ReadModifierTable(d, s, tables->modifiers); }) &&
      ReadSub(common, 4, [&](const uint8_t* d, uint32_t s) { return ReadMapPalettes(d, s, &block->map); }) &&
      (!withMusic ||
       ReadSub(common, 6, [&](const uint8_t* d, uint32_t s) { return ReadMusicTracks(d, s, tables->musicTracks); })) &&
      ReadSub(common, 5, [&](const uint8_t* d, uint32_t s) { return ReadPointSets(d, s, &tables->pointSets); });
  common.Release();
  if (!read) return false;
  if (withMusic) tables->musicTrack = tables->musicTracks[land];
  // The seven tables of the battle parameters, each copied into its kept
  // form; a sub-file of the wrong size refuses the battle.
  LinkDataContainer parameters;
  if (!parameters.Load(kBattleParametersFile, kContainerKind)) return false;
  const bool present = HasSubFiles(parameters, kParameterTableSubFiles) &&
                       ReadBattleParameterTables(parameters, &tables->parameters);
  parameters.Release();
  return present;
}

// Step 5: the edit army of an edit battle. True when there is none.
bool LoadEditArmy(int32_t mapNumber, int32_t battleNumber, BattleTables* tables) {
  tables->hasEditArmy = false;
  if (battleNumber == kBattleWithoutEditArmy) return true;
  const int64_t position = (int64_t{battleNumber} - kFirstEditBattle) * kEditArmyIndexStride + mapNumber;
  const uint32_t indexBytes = GetLinkDataFileSize(kEditArmyIndexFile);
  if (indexBytes == 0) return false;
  if (position < 0 || (position + 1) * 4 > indexBytes) return false;
  uint8_t word[4];
  if (LoadLinkDataFile(kEditArmyIndexFile, word, static_cast<uint32_t>(position * 4), 4) == nullptr) return false;
  const int32_t entry = static_cast<int32_t>(LoadLe32(word));
  if (entry == -1) return true;
  if (entry < 0) return false;
  LinkDataContainer armies;
  if (!armies.Load(kEditArmyFile + mapNumber, kContainerKind)) return false;
  const uint8_t* image = nullptr;
  uint32_t imageSize = 0;
  CXLSBinary table;
  bool read = SubFile(armies, static_cast<uint32_t>(entry), &image, &imageSize) && table.Attach(image, imageSize) &&
              table.GetRowCount() >= 1 && table.GetRowSize() >= kEditArmyRowBytes;
  if (read) {
    std::memcpy(tables->editArmy, image + table.GetDataOffset(), kEditArmyRowBytes);
    tables->hasEditArmy = true;
  }
  table.Detach();
  armies.Release();
  return read;
}

// A map container's route nodes, grid and bases into the block: the
// battle's load and the stage sub-data read the same container. Sub-file
// 3 (base owners) is checked for presence only, its layout not being fixed.
bool LoadMapContainerData(BattleDataBlock* block, const LinkDataContainer& map) {
  const uint8_t* data[kMapContainerSubFiles] = {};
  uint32_t size[kMapContainerSubFiles] = {};
  if (!HasSubFiles(map, kMapContainerSubFiles)) return false;
  for (uint32_t n = 0; n < uint32_t(kMapContainerSubFiles); ++n) {
    if (!SubFile(map, n, &data[n], &size[n])) return false;
  }
  return LoadRouteNodeData(block, data[0], size[0], data[1], size[1]) && LoadGridData(block, data[2], size[2]) &&
         LoadBaseData(block, data[4], size[4]);
}

// Step 6: the map container and the base table.
bool LoadMap(BattleDataBlock* block, int32_t mapNumber) {
  LinkDataContainer map;
  if (!map.Load(GetBattleMapContainerId(mapNumber), kContainerKind)) return false;
  const bool read = LoadMapContainerData(block, map);
  map.Release();
  if (!read) return false;
  const int32_t baseTableId = GetBattleBaseTableId(mapNumber);
  if (baseTableId < 0) return false;
  LinkDataContainer bases;
  if (!bases.Load(baseTableId, kContainerKind)) return false;
  const bool dropPaths = TestGameModeFlags(kModeDropBasePaths, 0);
  const bool based = ReadSub(bases, 0, [&](const uint8_t* d, uint32_t s) { return ReadBaseRows(d, s, block); }) &&
                     ReadSub(bases, 1, [&](const uint8_t* d, uint32_t s) { return ReadBasePaths(d, s, block, dropPaths); });
  bases.Release();
  return based;
}

// Step 7: the battle container's deployment set and script, table B.
bool LoadBattleContainer(BattleDataBlock* block, const LinkDataContainer& battle, const LinkDataContainer& messages,
                         bool withExtraDeployment) {
  BattleSideOrderArea* area = &block->sideOrder;
  BattleDeploymentExtras* extras = &block->deployment;
  if (!ReadSub(battle, kBattleSideRows, [&](const uint8_t* d, uint32_t s) { return ReadSideRows(d, s, area); }) ||
      !ReadSub(battle, kBattleDeploymentRecords,
               [&](const uint8_t* d, uint32_t s) { return ReadDeploymentRecords(d, s, area); })) {
    return false;
  }
  if (!TestGameModeFlags(kModeKeepGarrisons, 0)) ResetBaseGarrisonEntries(area);
  if (!ReadSub(battle, kBattleSlotRecords, [&](const uint8_t* d, uint32_t s) { return ReadDeploymentSlotRecords(d, s, extras); }) ||
      !ReadSub(battle, kBattlePairRecords, [&](const uint8_t* d, uint32_t s) { return ReadDeploymentPairRecords(d, s, extras); }) ||
      !ReadSub(battle, kBattleDeploymentBlock, [&](const uint8_t* d, uint32_t s) { return ReadDeploymentBlock(d, s, extras); })) {
    return false;
  }
  if (withExtraDeployment &&
      !ReadSub(battle, kBattleExtraDeployment, [&](const uint8_t* d, uint32_t s) { return ReadExtraDeployment(d, s, extras); })) {
    return false;
  }
  if (!ReadSub(battle, kBattleEventScript,
               [&](const uint8_t* d, uint32_t s) { return LoadEventScript(&GetBattleEventBlock(), d, s); })) {
    return false;
  }
  const uint8_t* table = nullptr;
  uint32_t tableSize = 0;
  if (!SubFile(messages, 0, &table, &tableSize) || !GetBattleTextHolder().tableB.Attach(table, tableSize)) return false;
  // Sub-file 5 (the map names and labels taken from the text tables by
  // row): its record layout is not fixed; checked for presence only, the
  // map record's names stay as constructed.
  return HasSubFiles(battle, kBattleMapNames + 1);
}

// Step 8: the stage object table (none for a battle whose table cannot be had).
bool LoadStageObjects(BattleDataBlock* block, BattleTables* tables) {
  ClearStageObjectTable(&tables->stageObjects);
  const int32_t id = GetStageObjectTableId(GetGameModeBattleId());
  // Battles of additional content whose item is not held have none.
  if (id >= 0) {
    LinkDataContainer objects;
    if (!objects.Load(id, kContainerKind)) return false;
    const bool read = ReadSub(objects, 0, [&](const uint8_t* d, uint32_t s) {
      return ReadStageObjectTable(d, s, &tables->stageObjects);
    });
    objects.Release();
    if (!read) return false;
  }
  ApplyStageObjectTable(tables->stageObjects, block);
  // The stage set's spawn objects join the simulation's spawn spots when
  // the simulation is set up (RegisterStageObjects): that needs the AI
  // parameter file read first, and the simulation block sits above this
  // library.
  return true;
}

void ClearBattleTables(BattleTables* tables) {
  std::memset(tables->groupTypes, 0, sizeof tables->groupTypes);
  std::memset(tables->modifiers, 0, sizeof tables->modifiers);
  tables->pointSets = BattlePointSets{};
  for (int32_t& track : tables->musicTracks) track = -1;
  tables->musicTrack = -1;
  std::memset(tables->editArmy, 0, sizeof tables->editArmy);
  tables->hasEditArmy = false;
  ClearStageObjectTable(&tables->stageObjects);
  for (BattleItemPlacement& placement : tables->itemPlacements) placement = {-1, -1, -1, -1, -1, -1, -1};
  for (int16_t& state : tables->baseGateStates) state = -1;
}

}  // namespace

BattleTables& GetBattleTables() {
  // Cleared in place: the first use may come on a reader thread, whose
  // stack is no place for a copy of the tables.
  static BattleTables tables;
  static const bool cleared = [] {
    ClearBattleTables(&tables);
    return true;
  }();
  (void)cleared;
  return tables;
}

BattleScriptServices& GetBattleScriptServices() { return g_services; }
void InstallBattleScriptServices(const BattleScriptServices& services) { g_services = services; }

void* ReadSingleFileContainer(int32_t fileId, void* buffer, uint32_t maximum, uint32_t* size) {
  if (buffer == nullptr) return nullptr;
  LinkDataContainer container;
  if (!container.LoadOffsetTable(fileId, nullptr)) return nullptr;
  void* read = nullptr;
  const uint32_t bytes = container.GetSubFileSize(0);
  if (container.GetCount() == 1 && bytes > 0 && bytes <= maximum) read = container.ReadSubFile(0, buffer, bytes);
  container.Release();
  if (read != nullptr && size != nullptr) *size = bytes;
  return read;
}

bool ResolveBattleFileIds(int32_t battleNumber, int32_t* container, int32_t* messageFile) {
  if (battleNumber < 0 || battleNumber > kLastBattle) return false;
  if (battleNumber >= kFirstDlcBattle) {
    if (!ItemHeld(battleNumber + kDlcBattleItemBase)) return false;
    *container = kDlcBattleContainerFile + battleNumber;
    *messageFile = kDlcBattleMessageFile + battleNumber;
    return true;
  }
  *container = kBattleContainerFile + battleNumber;
  *messageFile = kBattleMessageFile + battleNumber;
  return true;
}

int32_t GetBattleMapContainerId(int32_t mapNumber) {
  if (mapNumber < 0 || mapNumber > kLastMap) return -1;
  if (mapNumber >= kFirstDlcMap && mapNumber <= kLastDlcMapContainer) return kDlcMapContainerFile + mapNumber;
  if (mapNumber > kLastDlcMapContainer && mapNumber <= kLastDlcMap) return kMapContainerFile;
  return kMapContainerFile + mapNumber;
}

int32_t GetStageSubDataFileId(int32_t number) {
  if (number < 0 || number > kLastMap) return -1;
  // The additional maps have no sub-data of their own: they show map 0's.
  if (number >= kFirstDlcMap && number <= kLastDlcMap) return kMapContainerFile;
  return kMapContainerFile + number;
}

bool ResolveMapImageSetFiles(int32_t set, int32_t* container, int32_t* image, int32_t* shown) {
  // Sets 0..32 have files of their own, 140..149 come with additional
  // content, 150..299 have none; the rest show set 0.
  constexpr int32_t kLastOwnSet = 32;
  constexpr int32_t kFirstDlcSet = 140;
  constexpr int32_t kLastDlcSet = 149;
  if (set < 0 || set >= kBattleMapImageSets || container == nullptr || image == nullptr || shown == nullptr) return false;
  *shown = set;
  if (set > kLastDlcSet) return false;
  if (set <= kLastOwnSet) {
    *container = kMapImageSetContainerFile + set;
    *image = kMapImageSetImageFile + set;
  } else if (set >= kFirstDlcSet && ItemHeld(set + kDlcMapItemBase)) {
    *container = kDlcMapImageSetContainerFile + set;
    *image = kDlcMapImageSetImageFile + set;
  } else {
    *container = kMapImageSetContainerFile;
    *image = kMapImageSetImageFile;
    *shown = 0;
  }
  return true;
}

bool LoadRouteNodeData(BattleDataBlock* block, const uint8_t* nodes, uint32_t nodesSize, const uint8_t* links,
                       uint32_t linksSize) {
  // The two route-node sub-files' layout is not fixed: they are taken as
  // present, and the route nodes stay as the battle's set-up made them.
  return block != nullptr && nodes != nullptr && nodesSize > 0 && links != nullptr && linksSize > 0;
}

bool LoadGridData(BattleDataBlock* block, const uint8_t* data, uint32_t size) {
  return block != nullptr && ReadGridCells(data, size, block);
}

bool LoadBaseData(BattleDataBlock* block, const uint8_t* data, uint32_t size) {
  return block != nullptr && ReadBaseRouteLists(data, size, block);
}

bool LoadStageSubData(BattleDataBlock* block, int32_t number) {
  const int32_t fileId = GetStageSubDataFileId(number);
  if (block == nullptr || fileId < 0) return false;
  LinkDataContainer map;
  if (!map.Load(fileId, kContainerKind)) return false;
  const bool read = LoadMapContainerData(block, map);
  map.Release();
  return read;
}

int32_t GetBattleBaseTableId(int32_t mapNumber) {
  if (mapNumber >= kFirstDlcMap && mapNumber <= kLastDlcMap) {
    return ItemHeld(mapNumber + kDlcMapItemBase) ? kDlcBaseTableFile + mapNumber : -1;
  }
  return mapNumber >= 0 && mapNumber <= kLastMap ? kBaseTableFile + mapNumber : -1;
}

bool LoadRealmStageObjectGroups(StageObjectTable* table) {
  if (table == nullptr) return false;
  ClearStageObjectTable(table);
  bool all = true;
  for (int32_t g = 0; g < kStageObjectGroups; ++g) {
    LinkDataContainer objects;
    const bool read = objects.Load(kStageObjectTableFile + kRealmStageObjectBattles[g], kContainerKind) &&
                      ReadSub(objects, 0, [&](const uint8_t* d, uint32_t s) {
                        return ReadStageObjectGroup(d, s, table, g);
                      });
    objects.Release();
    all = all && read;
  }
  return all;
}

int32_t GetStageObjectTableId(int32_t battleNumber) {
  if (battleNumber >= kFirstDlcMap && battleNumber <= kLastDlcMap) {
    return ItemHeld(battleNumber + kDlcMapItemBase) ? kDlcStageObjectTableFile + battleNumber : -1;
  }
  return battleNumber >= 0 && battleNumber <= kLastMap ? kStageObjectTableFile + battleNumber : -1;
}

bool LoadBattleTables(BattleDataBlock* block, int32_t mapNumber, int32_t battleNumber) {
  if (block == nullptr || mapNumber < 0 || mapNumber > kLastMap) return false;
  void* bufferA = block->workBuffers[0];
  void* bufferB = block->workBuffers[1];
  void* bufferC = block->workBuffers[2];
  if (bufferA == nullptr || bufferB == nullptr || bufferC == nullptr) return false;
  BattleTables* tables = &GetBattleTables();
  // A load starts from nothing: views of an earlier load would read the
  // buffers this one overwrites.
  ReleaseBattleTables(block);

  if (!LoadCommonTexts(bufferA)) return false;

  int32_t battleFile = -1;
  int32_t messageFile = -1;
  if (!ResolveBattleFileIds(battleNumber, &battleFile, &messageFile)) return false;
  uint32_t battleSize = 0;
  if (!LoadWhole(battleFile, bufferC, kBattleContainerMax, &battleSize)) return false;
  LinkDataContainer battle;
  if (!battle.Attach(kContainerKind, bufferC, battleSize)) return false;
  uint32_t messageSize = 0;
  if (ReadSingleFileContainer(messageFile, bufferB, kBattleMessagesMax, &messageSize) == nullptr) return false;
  LinkDataContainer messages;
  if (!messages.Attach(kContainerKind, bufferB, messageSize)) return false;
  // The text tables' battle number is not kept by them yet.

  if (!LoadCommonTables(block, tables)) return false;
  const bool editBattle = GetBattleSetupKind() == kEditBattleKind;
  if (editBattle && !LoadEditArmy(mapNumber, battleNumber, tables)) return false;
  if (!LoadMap(block, mapNumber)) return false;
  // The point sets' areas come from the grid, which the map brings.
  AssignPointAreas(*block, &tables->pointSets);
  if (!LoadBattleContainer(block, battle, messages, editBattle && tables->hasEditArmy)) return false;
  return LoadStageObjects(block, tables);
}

bool LoadBattleData(BattleDataBlock* block, int32_t mapNumber, int32_t battleNumber) {
  return LoadBattleTables(block, mapNumber, battleNumber);
}

void ReleaseBattleTables(BattleDataBlock* block) {
  (void)block;
  ReleaseBattleTextHolder(&GetBattleTextHolder());
  ResetBattleEventBlock(&GetBattleEventBlock());
  ClearBattleTables(&GetBattleTables());
}

void ApplyStageObjectTable(const StageObjectTable& table, BattleDataBlock* block) {
  if (block == nullptr || TestGameModeFlags(kModeResumedBattle, 0)) return;
  for (const StageObjectTableEntry& entry : table.entries[0]) {
    if (entry.eventBit >= kBattleEventBits || entry.object >= kNoStageObject) continue;
    if (!g_services.isStageObjectReady(entry.object)) continue;
    const uint32_t bit = 1u << entry.eventBit;
    if (entry.on != 0) {
      block->eventBits |= bit;
    } else {
      block->eventBits &= ~bit;
    }
  }
}
