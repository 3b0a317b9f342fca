#pragma once
// BattleFilesWriter: builds the exact bytes of a battle's archive files
// (test fixtures, seeds): the common battle texts and the battle's message
// file (a container of one sub-file that is itself a container whose
// sub-file 0 is an XL message table of four columns: log flag, sound,
// window, text), the common battle tables, the battle parameters, the
// battle container (side rows, deployment records, the three deployment
// tables, map names, event script, extra deployment), the map container
// (route nodes, grid, base owners, base route lists), the base table
// (rows, paths), the stage object table and the edit-army files. Every
// table starts from a valid minimal value and can be changed field by
// field; a truncated or oversized sub-file is made with the Resize hooks.
//
//   datawriters::BattleFilesWriter files;
//   files.deployment[0].words[0] = 0;  // order entry 0 on side 0
//   datawriters::LinkDataArchiveWriter archive;
//   files.AddTo(&archive, /*map*/ 3, /*battle*/ 7);
//
// Layouts written are the battle tables' readers' (game/battle/script/):
// all little-endian, containers of kind 0.
//
// BuildEventScript writes an event script: six group counts, six table
// offsets, the tables from byte 48, then each event's 48-byte header with
// its command records (list 0, then list 1) and its condition records
// behind it.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace datawriters {

class LinkDataArchiveWriter;

struct BattleGroupTypeSpec {
  int32_t level = 1, valueA = 0, flagA = 0, flagB = 0, valueB = 0, valueC = 0, valueD = 0;
  std::array<int32_t, 60> small{};
  std::array<int32_t, 29> officers{};
};

struct BattlePointSpec {
  int32_t x = 0, z = 0;
  int16_t id = -1;
  uint8_t group = 0xFF, flag = 0xFF;
};

struct BattleDeploymentSpec {
  std::array<int32_t, 24> words;  // all -1: an unused entry
  BattleDeploymentSpec() { words.fill(-1); }
};

struct BattleBaseRowSpec {
  uint8_t kind = 0, flag = 0;
  uint16_t x = 0, z = 0;
  std::array<uint8_t, 8> neighbours{20, 20, 20, 20, 20, 20, 20, 20};
  uint8_t value = 255;
  uint8_t direction = 0;
};

struct BattleBasePathSpec {
  int16_t value = 0, count = 0;
  std::array<std::array<uint16_t, 2>, 10> points{};
};

struct BattleBaseRouteSpec {
  uint8_t base = 255;
  std::array<uint8_t, 24> nodes;  // 255: none
  BattleBaseRouteSpec() { nodes.fill(255); }
};

struct StageObjectEntrySpec {
  uint8_t object = 200, byte1 = 0, eventBit = 255, on = 0;
  std::array<uint8_t, 40> links;
  StageObjectEntrySpec() { links.fill(255); }
};

struct EventScriptEventSpec {
  uint32_t flagWord = 0;
  int32_t phaseOwner = 0;
  int32_t eventId = 0;
  uint32_t neverStarts = 0;
  std::vector<std::vector<int32_t>> list0;  // command records, each its words
  std::vector<std::vector<int32_t>> list1;
  // The start conditions and the second condition list, each one
  // condition record's words (empty: none), behind the command records.
  std::vector<int32_t> conditions;
  std::vector<int32_t> conditionsB;
};

// The script of six groups of events.
std::vector<uint8_t> BuildEventScript(const std::array<std::vector<EventScriptEventSpec>, 6>& groups);

// A container (kind 0) of one sub-file that is a container whose sub-file
// 0 is the message table of `texts` (row r: log 0, sound 0, window 0, text).
std::vector<uint8_t> BuildBattleMessageFile(const std::vector<std::string>& texts);

class BattleFilesWriter {
 public:
  static constexpr int32_t kCommonTextsFile = 24177;
  static constexpr int32_t kCommonTablesFile = 24175;
  static constexpr int32_t kParametersFile = 24180;
  static constexpr int32_t kBattleContainerFile = 24181;
  static constexpr int32_t kMessageFile = 24437;
  static constexpr int32_t kMapContainerFile = 25133;
  static constexpr int32_t kBaseTableFile = 25227;
  static constexpr int32_t kStageObjectTableFile = 25306;
  static constexpr int32_t kEditArmyIndexFile = 25272;
  static constexpr int32_t kEditArmyFile = 25273;
  // Additional content: battles 120..255, maps and battles 140..179.
  static constexpr int32_t kDlcBattleContainerFile = 73832;
  static constexpr int32_t kDlcMessageFile = 73968;
  static constexpr int32_t kDlcMapContainerFile = 71575;
  static constexpr int32_t kDlcBaseTableFile = 71585;
  static constexpr int32_t kDlcStageObjectTableFile = 71596;

  // The ids a battle's own files are written under: those of additional
  // content for the numbers that only additional content has (battle
  // container and messages from battle 120, the map container of maps
  // 140..149 (150..179 share map 0's), base tables of maps 140..179, stage
  // object tables of battles 140..179), the base ids otherwise.
  struct FileIds {
    int32_t battleContainer, messages, mapContainer, baseTable, stageObjects;
  };
  static FileIds IdsOf(int32_t map, int32_t battle);

  BattleFilesWriter();

  // The battle parameter tables' values start here (see Parameters()).
  int32_t parameterBase = 0;
  std::vector<std::string> commonTexts{"common"};
  std::vector<std::string> messages{"message"};
  std::array<BattleGroupTypeSpec, 39> groupTypes{};
  std::array<std::array<int32_t, 12>, 8> modifiers{};
  std::array<std::array<uint8_t, 256>, 3> palettes{};
  std::array<uint8_t, 128> shortPalette{};
  int32_t pointLead = 0;
  std::array<std::array<BattlePointSpec, 3>, 16> points{};
  std::array<int32_t, 24> music{};
  std::array<std::array<int32_t, 7>, 2> sideRows{};
  std::array<BattleDeploymentSpec, 120> deployment{};
  std::vector<uint8_t> slotRecords = std::vector<uint8_t>(64 * 16);
  std::vector<uint8_t> pairRecords = std::vector<uint8_t>(30 * 14);
  std::vector<uint8_t> deploymentBlock = std::vector<uint8_t>(1112);
  std::vector<uint8_t> mapNames = std::vector<uint8_t>(16);
  std::vector<uint8_t> eventScript;
  std::vector<uint8_t> extraDeployment = std::vector<uint8_t>(120 * 28);
  // The grid's 16,384 cells of 12 bytes; every cell (128, 128, 0, 0, 6, 24,
  // 20, 20, 20, 20, 20, 20) unless changed.
  std::vector<uint8_t> grid;
  std::vector<uint8_t> routeNodesA = std::vector<uint8_t>(16);
  std::vector<uint8_t> routeNodesB = std::vector<uint8_t>(16);
  std::vector<uint8_t> baseOwners = std::vector<uint8_t>(16);
  std::array<BattleBaseRouteSpec, 20> baseRoutes{};
  std::array<BattleBaseRowSpec, 20> baseRows{};
  std::array<BattleBasePathSpec, 20> basePaths{};
  std::vector<StageObjectEntrySpec> stageObjects = std::vector<StageObjectEntrySpec>(200);
  // Per battle and map: the edit army's sub-file in the map's edit-army
  // container (-1 none), and that container's XL tables (each one row of
  // 378 bytes, all `fill`).
  std::map<int32_t, int32_t> editArmyIndex;  // (battle - 40) * 33 + map -> entry
  uint8_t editArmyFill = 0x5A;
  int32_t editArmyTables = 1;

  // The grid cell (x, z) as 12 bytes.
  void SetGridCell(int32_t x, int32_t z, const std::array<uint8_t, 12>& cell);

  // Sub-file builders; each sub-file can be resized after (a truncated or
  // oversized sub-file) through `resize` (container and sub-file -> size).
  std::vector<uint8_t> CommonTexts() const;
  std::vector<uint8_t> MessageFile() const;
  std::vector<uint8_t> CommonTables() const;
  std::vector<uint8_t> Parameters() const;
  std::vector<uint8_t> BattleContainer() const;
  std::vector<uint8_t> MapContainer() const;
  std::vector<uint8_t> BaseTable() const;
  std::vector<uint8_t> StageObjectTable() const;
  std::vector<uint8_t> EditArmyIndex() const;
  std::vector<uint8_t> EditArmies() const;

  // Sub-file sizes forced: key (file id kind, sub-file), value size.
  enum class File { kCommonTables, kBattleContainer, kMapContainer, kBaseTable, kStageObjects, kParameters };
  std::map<std::pair<File, uint32_t>, uint32_t> resize;

  // The sub-files one by one (before any resize).
  std::vector<std::vector<uint8_t>> CommonTableSubFiles() const;
  std::vector<std::vector<uint8_t>> BattleContainerSubFiles() const;
  std::vector<std::vector<uint8_t>> MapContainerSubFiles() const;
  std::vector<std::vector<uint8_t>> BaseTableSubFiles() const;
  std::vector<uint8_t> StageObjectEntries() const;

  // Every file of battle `battle` on map `map` (stage object table of
  // `battle`) into `archive` under IdsOf's ids; the edit-army files too.
  void AddTo(LinkDataArchiveWriter* archive, int32_t map, int32_t battle) const;

 private:
  std::vector<uint8_t> Container(File file, std::vector<std::vector<uint8_t>> subFiles) const;
};

}  // namespace datawriters
