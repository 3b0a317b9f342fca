#pragma once
// The battle files and battle tables: LoadBattleTables reads a battle's
// files from the archive before it starts and spreads them over the battle
// data block, the event block, the battle text holder, the stage object
// table and the battle tables below; ReleaseBattleTables lets go of what
// they point into.
//
// Sections: file ids, the battle tables, services, the load and release.
//
// File ids (LINKDATA; n the battle number, m the map number, b the game-mode
// state's battle number): common texts 24177, common tables 24175, battle
// parameters 24180, battle container 24181 + n, message file 24437 + n,
// map container 25133 + m, base table 25227 + m, stage object table
// 25306 + b, edit-army index 25272 and edit armies 25273 + m (numbers up
// to 255). Battles 120..255 (73832 + n, 73968 + n; item n + 6353) and the
// base and stage object tables of maps and battles 140..179 (71585 + m,
// 71596 + b; item m + 6469) come from additional content, used only while
// the registry holds the item named; map containers 140..149 are 71575 + m
// and 150..179 share 25133.
//
// What the load checks for presence only, its records staying as
// constructed (their record layout is not fixed): common tables sub-files
// 1 and 2 (and sub-file 1 into the battle parameter block), map container sub-files 0, 1 (route
// nodes) and 3 (base owners), and the battle container's sub-file 5 (map
// names). Not done by the load: telling the text tables the battle number,
// posting the script's events (ForEachEventToPost names them) and
// registering the stage set's objects with the simulation.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_parameter_tables.h"
#include "game/battle/script/battle_table_readers.h"

// ---------------------------------------------------------------- file ids ---
inline constexpr int32_t kCommonBattleTextsFile = 24177;
inline constexpr int32_t kCommonBattleTablesFile = 24175;
inline constexpr int32_t kBattleParametersFile = 24180;
inline constexpr int32_t kBattleContainerFile = 24181;
inline constexpr int32_t kBattleMessageFile = 24437;
inline constexpr int32_t kDlcBattleContainerFile = 73832;
inline constexpr int32_t kDlcBattleMessageFile = 73968;
inline constexpr int32_t kDlcBattleItemBase = 6353;
inline constexpr int32_t kMapContainerFile = 25133;
inline constexpr int32_t kDlcMapContainerFile = 71575;
inline constexpr int32_t kBaseTableFile = 25227;
inline constexpr int32_t kDlcBaseTableFile = 71585;
inline constexpr int32_t kDlcMapItemBase = 6469;
inline constexpr int32_t kStageObjectTableFile = 25306;
inline constexpr int32_t kDlcStageObjectTableFile = 71596;
inline constexpr int32_t kEditArmyIndexFile = 25272;
inline constexpr int32_t kEditArmyFile = 25273;
inline constexpr int32_t kMapImageSetContainerFile = 25453;
inline constexpr int32_t kMapImageSetImageFile = 25633;
inline constexpr int32_t kDlcMapImageSetContainerFile = 73802;
inline constexpr int32_t kDlcMapImageSetImageFile = 71646;
inline constexpr int32_t kBattleMapImageSets = 300;

inline constexpr uint32_t kCommonBattleTextsMax = 10240;
inline constexpr uint32_t kBattleContainerMax = 204800;
inline constexpr uint32_t kBattleMessagesMax = 30720;
inline constexpr int32_t kCommonBattleTableCount = 7;
inline constexpr int32_t kMapContainerSubFiles = 5;
inline constexpr int32_t kEditBattleKind = 12;
inline constexpr int32_t kBattleWithoutEditArmy = 82;
inline constexpr int32_t kEditArmyIndexStride = 33;
inline constexpr int32_t kFirstEditBattle = 40;

// The battle container's sub-files.
enum BattleContainerSubFile : uint32_t {
  kBattleSideRows = 0,
  kBattleDeploymentRecords = 1,
  kBattleSlotRecords = 2,
  kBattlePairRecords = 3,
  kBattleDeploymentBlock = 4,
  kBattleMapNames = 5,
  kBattleEventScript = 6,
  kBattleExtraDeployment = 7,
};

// ---------------------------------------------------------- battle tables ---
// One of the battle's item placements: kind (0..23 places), the two
// parameters, a weapon index for weapon items and an item row for kind 11;
// the two other words are not read by the preparation.
struct BattleItemPlacement {
  int16_t kind;
  int16_t parameterA;
  int16_t parameterB;
  int16_t unused0;
  int16_t weapon;
  int16_t itemRow;
  int16_t unused1;
};
inline constexpr int32_t kBattleItemPlacements = 30;

// The tables beside the battle data block, one process-wide record.
struct BattleTables {
  GroupTypeRow groupTypes[kGroupTypeRows];
  int32_t modifiers[kModifierRows][kModifierValues];
  BattlePointSets pointSets;
  int32_t musicTracks[kMusicTracks];
  // The battle's track: the set-up's battle land's (under 24); -1 none.
  int32_t musicTrack;
  uint8_t editArmy[kEditArmyRowBytes];
  bool hasEditArmy;
  StageObjectTable stageObjects;
  // The battle's item placements (kind -1: none) and each base's gate
  // state (-1 none, else 0..82). The load does not fill them yet (their
  // place in the battle files is not fixed), so a battle places no items
  // and sets no gates.
  BattleItemPlacement itemPlacements[kBattleItemPlacements];
  int16_t baseGateStates[kBattleBases];
  // The battle parameter file's seven tables, as the last load read them.
  BattleParameterTables parameters;
};
BattleTables& GetBattleTables();

// ---------------------------------------------------------------- services ---
// What the battle script asks of the stage. Production: the battle scene
// (InstallBattleScene) installs what the stage's gimmick set answers.
struct BattleScriptServices {
  // Whether stage object `object` (0..199) of the current stage set is
  // ready. Awaits the stage's ready test: no stage object reports ready,
  // so the stage object table changes no event bit.
  bool (*isStageObjectReady)(int32_t object) = [](int32_t) { return false; };
  // Sets the state of gimmick object `object` of the current stage set.
  // Production: a base's object (kFirstBaseGimmickObject + base) is the
  // crate the set files under the base's index, and the state its content
  // (SetBreakTarget); other objects change nothing. Null: no base state is
  // applied.
  void (*setStageGimmickState)(int32_t object, int32_t state) = nullptr;
};
BattleScriptServices& GetBattleScriptServices();
void InstallBattleScriptServices(const BattleScriptServices& services);

// --------------------------------------------------------- load and release ---
// Reads container `fileId`'s offset table; when it holds exactly one
// sub-file of at most `maximum` bytes, reads that sub-file into `buffer`
// and returns it (its size in `size`). Null otherwise.
void* ReadSingleFileContainer(int32_t fileId, void* buffer, uint32_t maximum, uint32_t* size = nullptr);
// The battle container and message file of battle `battleNumber`; false
// when the battle cannot load (additional content not held, or a number
// outside 0..255).
bool ResolveBattleFileIds(int32_t battleNumber, int32_t* container, int32_t* messageFile);
// The map container of map `mapNumber`; -1 outside 0..255.
int32_t GetBattleMapContainerId(int32_t mapNumber);
// The container of stage sub-data `number`: 25133 + number, and 25133 for
// the additional maps 140..179; -1 outside 0..255.
int32_t GetStageSubDataFileId(int32_t number);
// The files of battle map image set `set` (its container of five tables
// and its image file) and the set number the maps then show: sets 0..32
// their own (25453 + set, 25633 + set); 33..139 set 0's, shown as 0;
// 140..149 their additional content (73802 + set, 71646 + set) while the
// registry holds item set + 6469, else set 0's, shown as 0. False for sets
// 150..299, which load nothing and stay shown under their own number, and
// for a set outside 0..299, which leaves `shown` alone; `container` and
// `image` are written only on true.
bool ResolveMapImageSetFiles(int32_t set, int32_t* container, int32_t* image, int32_t* shown);
// The base table of map `mapNumber`; -1 when it cannot be had.
int32_t GetBattleBaseTableId(int32_t mapNumber);
// The stage object table of battle `battleNumber`; -1: none is loaded.
int32_t GetStageObjectTableId(int32_t battleNumber);
// The battles whose stage object tables a realm event's stage takes, one
// per group of the table.
inline constexpr int32_t kRealmStageObjectBattles[kStageObjectGroups] = {33, 40, 74};
// Those tables (sub-file 0 of each container) into groups 0, 1 and 2 of
// `table`; every entry they do not hold empty and no entry pending. False
// when a file is missing or damaged: its group stays empty, the others are
// still read.
bool LoadRealmStageObjectGroups(StageObjectTable* table);

// Every step in order, each needing the one before; false at the first
// file that is missing, too large or damaged, keeping what was loaded so
// far; false for a map number outside 0..255. The block's three work buffers (set up by the battle's set-up) hold
// the common texts, the messages and the battle container.
bool LoadBattleTables(BattleDataBlock* block, int32_t mapNumber, int32_t battleNumber);
// The caller's name for the load (the stage's number is the map number).
bool LoadBattleData(BattleDataBlock* block, int32_t mapNumber, int32_t battleNumber);
// The map container's loaders, each false (having written part of its
// records at most) for missing or misshapen bytes: the route nodes from
// sub-files 0 and 1 (their layout is not fixed: both are checked present
// and the nodes keep what they hold), the grid from sub-file 2 and the
// bases' route-node lists from sub-file 4.
bool LoadRouteNodeData(BattleDataBlock* block, const uint8_t* nodes, uint32_t nodesSize, const uint8_t* links,
                       uint32_t linksSize);
bool LoadGridData(BattleDataBlock* block, const uint8_t* data, uint32_t size);
bool LoadBaseData(BattleDataBlock* block, const uint8_t* data, uint32_t size);
// The battle map data of stage sub-data `number` (GetStageSubDataFileId)
// read whole and handed to the loaders above, for scenes that show a
// battle without loading it; the file's buffer is freed again. False
// without a block, for a number outside 0..255, a missing file or a
// loader's failure.
bool LoadStageSubData(BattleDataBlock* block, int32_t number);

// Detaches the text tables, resets the event block (no script, phase 0,
// flag word 0) and empties the tables. The work buffers stay with the battle's set-up, which frees
// them after this.
void ReleaseBattleTables(BattleDataBlock* block);

// Unless game-mode flag 0x20000 is set: for each of the first 200 entries
// with an event bit (0..31) and a stage object under 200 that the stage
// reports ready, the block's event bit is set (entry on) or cleared.
void ApplyStageObjectTable(const StageObjectTable& table, BattleDataBlock* block);
