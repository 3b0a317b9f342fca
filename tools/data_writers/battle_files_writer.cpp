/*
 * Serialises the writer's public fields into the little-endian files of one battle. The sub-file
 * builders lay out raw bytes, Container applies the sizes forced through resize and wraps the
 * result, and AddTo stores the finished files under the ids that IdsOf picks. Texts and edit
 * armies go through XL tables instead and are wrapped without the resize step. The build methods
 * are const and read the fields afresh on each call, so fields have to be set before building. A
 * sub-file's position in its returned list is also its number in resize keys.
 */
#include "tools/data_writers/battle_files_writer.h"

#include <algorithm>
#include <stdexcept>

#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace datawriters {

namespace {

using Bytes = std::vector<uint8_t>;

// Taking int64_t lets int32_t and uint32_t values through unchanged; only the low 32 bits are
// written, so -1 becomes FF FF FF FF.
void Put32(Bytes* out, int64_t value) { AppendLe(out, static_cast<uint64_t>(value), 4); }

Bytes BuildContainer(const std::vector<Bytes>& subFiles) {
  LinkDataContainerWriter writer(0);
  for (const Bytes& sub : subFiles) writer.Add(sub);
  return writer.Build();
}

// An (int32, offset) pair table of `rows.size()` rows, the rows behind it.
Bytes PairTable(const std::vector<Bytes>& rows) {
  // Offsets count from the start of the table, so row 0 sits right behind the 8-byte pairs. With
  // 39 rows of 384 bytes, row 0 is at 312 and row 1 at 696. Rows may differ in length.
  Bytes out;
  uint32_t at = static_cast<uint32_t>(rows.size() * 8);
  for (size_t r = 0; r < rows.size(); ++r) {
    Put32(&out, static_cast<int64_t>(r));
    Put32(&out, at);
    at += static_cast<uint32_t>(rows[r].size());
  }
  for (const Bytes& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

constexpr int32_t kGridCells = 128 * 128;

}  // namespace

// Offsets are absolute within the script and are computed before the bytes they point to are
// appended. For a single event in group 0 with two condition words, the table is at 48, the event
// at 52, its conditions at 100, and the script ends at 108.
std::vector<uint8_t> BuildEventScript(const std::array<std::vector<EventScriptEventSpec>, 6>& groups) {
  size_t eventCount = 0;
  for (const auto& group : groups) eventCount += group.size();
  const uint32_t tablesAt = 48;
  uint32_t eventAt = tablesAt + static_cast<uint32_t>(eventCount * 4);
  Bytes out;
  for (const auto& group : groups) Put32(&out, static_cast<int64_t>(group.size()));
  uint32_t table = tablesAt;
  for (const auto& group : groups) {
    // An empty group stores offset 0 and takes no table space, so the following group's table
    // starts at the same position.
    Put32(&out, group.empty() ? 0 : table);
    table += static_cast<uint32_t>(group.size() * 4);
  }
  // The tables, then the events in the same order.
  std::vector<Bytes> events;
  for (const auto& group : groups) {
    for (const EventScriptEventSpec& spec : group) {
      Put32(&out, eventAt);
      Bytes event;
      // 48 is the size of the twelve header words put below; adding or dropping one there without
      // changing this number would shift every offset inside the event.
      uint32_t records0 = eventAt + 48;
      uint32_t bytes0 = 0;
      // Records may differ in length, so their bytes are summed one by one rather than derived
      // from the record count.
      for (const auto& record : spec.list0) bytes0 += static_cast<uint32_t>(record.size() * 4);
      uint32_t records1 = records0 + bytes0;
      uint32_t bytes1 = 0;
      for (const auto& record : spec.list1) bytes1 += static_cast<uint32_t>(record.size() * 4);
      const uint32_t conditionsAt = records1 + bytes1;
      const uint32_t conditionsBAt = conditionsAt + static_cast<uint32_t>(spec.conditions.size() * 4);
      Put32(&event, spec.flagWord);
      Put32(&event, spec.phaseOwner);
      Put32(&event, spec.eventId);
      Put32(&event, spec.neverStarts);
      Put32(&event, 0);
      Put32(&event, 0);
      Put32(&event, spec.conditions.empty() ? 0 : conditionsAt);
      Put32(&event, spec.conditionsB.empty() ? 0 : conditionsBAt);
      // Counts are in records, not words. The condition lists above get an offset but no count.
      Put32(&event, static_cast<int64_t>(spec.list0.size()));
      Put32(&event, spec.list0.empty() ? 0 : records0);
      Put32(&event, static_cast<int64_t>(spec.list1.size()));
      Put32(&event, spec.list1.empty() ? 0 : records1);
      for (const auto& record : spec.list0) {
        for (int32_t word : record) Put32(&event, word);
      }
      for (const auto& record : spec.list1) {
        for (int32_t word : record) Put32(&event, word);
      }
      for (int32_t word : spec.conditions) Put32(&event, word);
      for (int32_t word : spec.conditionsB) Put32(&event, word);
      // Advancing by the built size makes the next table entry point right behind this event.
      eventAt += static_cast<uint32_t>(event.size());
      events.push_back(std::move(event));
    }
  }
  // Events are held back until here because the tables of all six groups have to come before the
  // first event.
  for (const Bytes& event : events) out.insert(out.end(), event.begin(), event.end());
  return out;
}

std::vector<uint8_t> BuildBattleMessageFile(const std::vector<std::string>& texts) {
  XLTableWriter table({1, 1, 1, 0});
  for (const std::string& text : texts) table.AddRow({0, 0, 0, text});
  return BuildContainer({BuildContainer({table.Build()})});
}

BattleFilesWriter::BattleFilesWriter() {
  grid.resize(size_t{kGridCells} * 12);
  for (int32_t c = 0; c < kGridCells; ++c) {
    const uint8_t cell[12] = {128, 128, 0, 0, 6, 24, 20, 20, 20, 20, 20, 20};
    for (int32_t i = 0; i < 12; ++i) grid[size_t(c) * 12 + size_t(i)] = cell[i];
  }
  // The initialisers in the class leave these arrays at zero, so their -1 defaults have to be set
  // here.
  for (auto& row : sideRows) row.fill(-1);
  music.fill(-1);
  // Six empty groups give 48 zero bytes: six counts and six offsets, with no tables behind them.
  eventScript = BuildEventScript({});
}

void BattleFilesWriter::SetGridCell(int32_t x, int32_t z, const std::array<uint8_t, 12>& cell) {
  // Without this check x = 128 would silently overwrite the first cell of the next row.
  if (x < 0 || x >= 128 || z < 0 || z >= 128) throw std::invalid_argument("grid cell outside 128 x 128");
  // Cells run along x first: cell (1, 2) starts at (2 * 128 + 1) * 12 = 3084.
  for (int32_t i = 0; i < 12; ++i) grid[(size_t(z) * 128 + size_t(x)) * 12 + size_t(i)] = cell[size_t(i)];
}

// Works on its own copy of the sub-files, so a forced size changes only the container and not the
// fields. A size for {kMapContainer, 2}, for example, cuts or extends the grid.
std::vector<uint8_t> BattleFilesWriter::Container(File file, std::vector<std::vector<uint8_t>> subFiles) const {
  for (const auto& [key, size] : resize) {
    if (key.first != file) continue;
    if (key.second >= subFiles.size()) throw std::invalid_argument("resize of a sub-file that does not exist");
    // Shrinking drops the tail; growing keeps the content and pads with 0xEE.
    subFiles[key.second].resize(size, 0xEE);
  }
  return BuildContainer(subFiles);
}

std::vector<uint8_t> BattleFilesWriter::CommonTexts() const { return BuildBattleMessageFile(commonTexts); }
std::vector<uint8_t> BattleFilesWriter::MessageFile() const { return BuildBattleMessageFile(messages); }

// Sub-file order is fixed by the return statement: group types 0, modifiers 3, palettes 4, points
// 5, music 6. Changing it would also change what existing resize keys refer to.
std::vector<std::vector<uint8_t>> BattleFilesWriter::CommonTableSubFiles() const {
  std::vector<Bytes> rows;
  for (const BattleGroupTypeSpec& type : groupTypes) {
    Bytes row;
    // Seven words here, 60 small and 29 officers make 96 words, or 384 bytes a row.
    for (int32_t v : {type.level, type.valueA, type.flagA, type.flagB, type.valueB, type.valueC, type.valueD}) {
      Put32(&row, v);
    }
    for (int32_t v : type.small) Put32(&row, v);
    for (int32_t v : type.officers) Put32(&row, v);
    rows.push_back(std::move(row));
  }
  const Bytes groupTable = PairTable(rows);
  // The same vector collects the rows of each pair table, so it has to be emptied in between.
  rows.clear();
  for (const auto& modifier : modifiers) {
    Bytes row;
    for (int32_t v : modifier) Put32(&row, v);
    rows.push_back(std::move(row));
  }
  const Bytes modifierTable = PairTable(rows);
  rows.clear();
  for (const auto& palette : palettes) rows.emplace_back(palette.begin(), palette.end());
  // The short palette becomes row 3, half the length of the others: the four rows start at 32,
  // 288, 544 and 800.
  rows.emplace_back(shortPalette.begin(), shortPalette.end());
  const Bytes paletteTable = PairTable(rows);
  Bytes pointTable;
  Put32(&pointTable, pointLead);
  for (const auto& set : points) {
    for (const BattlePointSpec& point : set) {
      Put32(&pointTable, point.x);
      Put32(&pointTable, point.z);
      AppendLe(&pointTable, static_cast<uint16_t>(point.id), 2);
      pointTable.push_back(point.group);
      pointTable.push_back(point.flag);
    }
    // Three 12-byte points and these 32 zero bytes make 68 bytes a set; with the lead word, 16
    // sets give 1092 bytes.
    pointTable.resize(pointTable.size() + 32, 0);
  }
  Bytes musicTable;
  for (int32_t track : music) Put32(&musicTable, track);
  return {groupTable, Bytes(32, 1), Bytes(32, 2), modifierTable, paletteTable, pointTable, musicTable};
}

std::vector<uint8_t> BattleFilesWriter::CommonTables() const {
  return Container(File::kCommonTables, CommonTableSubFiles());
}

std::vector<uint8_t> BattleFilesWriter::Parameters() const {
  // Value i of table t is parameterBase + t x 1000 + i, in the stored
  // widths: 16-bit values in tables 0..5, 32-bit words in table 6.
  static constexpr uint32_t kCounts[7] = {21 * 6, 42, 21 * 25, 21, 24, 24, 6 * 9};
  std::vector<Bytes> tables;
  for (uint32_t t = 0; t < 7; ++t) {
    Bytes table;
    for (uint32_t i = 0; i < kCounts[t]; ++i) {
      const int32_t v = parameterBase + static_cast<int32_t>(t * 1000 + i);
      if (t == 6) {
        Put32(&table, v);
      } else {
        // Only the low 16 bits are stored, so a large parameterBase wraps here but not in table 6.
        // With base 0, value 5 of table 2 is 2005, stored as D5 07.
        table.push_back(static_cast<uint8_t>(v));
        table.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    tables.push_back(std::move(table));
  }
  return Container(File::kParameters, tables);
}

// Only the side rows and deployment records are built from specs; the other six sub-files are raw
// byte vectors passed on at whatever length they have.
std::vector<std::vector<uint8_t>> BattleFilesWriter::BattleContainerSubFiles() const {
  Bytes sides;
  for (const auto& row : sideRows) {
    for (int32_t v : row) Put32(&sides, v);
  }
  Bytes records;
  for (const BattleDeploymentSpec& record : deployment) {
    for (int32_t v : record.words) Put32(&records, v);
  }
  return {sides, records, slotRecords, pairRecords, deploymentBlock, mapNames, eventScript, extraDeployment};
}

std::vector<uint8_t> BattleFilesWriter::BattleContainer() const {
  return Container(File::kBattleContainer, BattleContainerSubFiles());
}

std::vector<std::vector<uint8_t>> BattleFilesWriter::MapContainerSubFiles() const {
  Bytes routes;
  for (const BattleBaseRouteSpec& entry : baseRoutes) {
    // Each entry is 28 bytes: the base, a zero, 24 nodes and two zeros.
    routes.push_back(entry.base);
    routes.push_back(0);
    routes.insert(routes.end(), entry.nodes.begin(), entry.nodes.end());
    routes.push_back(0);
    routes.push_back(0);
  }
  return {routeNodesA, routeNodesB, grid, baseOwners, routes};
}

std::vector<uint8_t> BattleFilesWriter::MapContainer() const {
  return Container(File::kMapContainer, MapContainerSubFiles());
}

std::vector<std::vector<uint8_t>> BattleFilesWriter::BaseTableSubFiles() const {
  Bytes rows;
  for (const BattleBaseRowSpec& row : baseRows) {
    // A row is 18 bytes, with two zero bytes between value and direction.
    rows.push_back(row.kind);
    rows.push_back(row.flag);
    AppendLe(&rows, row.x, 2);
    AppendLe(&rows, row.z, 2);
    rows.insert(rows.end(), row.neighbours.begin(), row.neighbours.end());
    rows.push_back(row.value);
    rows.push_back(0);
    rows.push_back(0);
    rows.push_back(row.direction);
  }
  Bytes paths;
  for (const BattleBasePathSpec& path : basePaths) {
    AppendLe(&paths, static_cast<uint16_t>(path.value), 2);
    // The count is written as given and does not limit the points: all ten follow, so a path is
    // always 44 bytes.
    AppendLe(&paths, static_cast<uint16_t>(path.count), 2);
    for (const auto& point : path.points) {
      AppendLe(&paths, point[0], 2);
      AppendLe(&paths, point[1], 2);
    }
  }
  return {rows, paths};
}

std::vector<uint8_t> BattleFilesWriter::BaseTable() const { return Container(File::kBaseTable, BaseTableSubFiles()); }

std::vector<uint8_t> BattleFilesWriter::StageObjectEntries() const {
  Bytes out;
  for (const StageObjectEntrySpec& entry : stageObjects) {
    // Four single bytes and 40 links make 44 bytes an entry.
    out.push_back(entry.object);
    out.push_back(entry.byte1);
    out.push_back(entry.eventBit);
    out.push_back(entry.on);
    out.insert(out.end(), entry.links.begin(), entry.links.end());
  }
  return out;
}

std::vector<uint8_t> BattleFilesWriter::StageObjectTable() const {
  return Container(File::kStageObjects, {StageObjectEntries()});
}

// Turns the sparse map into a dense array indexed by position, with -1 in the gaps: a lone entry 2
// -> 5 gives -1, -1, 5. Negative positions are not written.
std::vector<uint8_t> BattleFilesWriter::EditArmyIndex() const {
  int32_t last = -1;
  for (const auto& [position, entry] : editArmyIndex) last = std::max(last, position);
  Bytes out;
  for (int32_t p = 0; p <= last; ++p) {
    const auto found = editArmyIndex.find(p);
    Put32(&out, found != editArmyIndex.end() ? found->second : -1);
  }
  // With no entries the file still holds one -1 word rather than being empty.
  if (out.empty()) Put32(&out, -1);
  return out;
}

std::vector<uint8_t> BattleFilesWriter::EditArmies() const {
  std::vector<Bytes> tables;
  for (int32_t t = 0; t < editArmyTables; ++t) {
    // 378 bytes of row: 94 int32 columns and one int16.
    std::vector<uint8_t> kinds(94, 1);
    kinds.push_back(2);
    XLTableWriter table(kinds);
    const int32_t fill = editArmyFill * 0x01010101;
    std::vector<XLCell> row(94, XLCell(fill));
    row.emplace_back(static_cast<int>(editArmyFill * 0x0101));
    table.AddRow(row);
    tables.push_back(table.Build());
  }
  return BuildContainer(tables);
}

BattleFilesWriter::FileIds BattleFilesWriter::IdsOf(int32_t map, int32_t battle) {
  // The three ranges differ, so one battle can mix both kinds of id: battle 130 gets container
  // 73962 but stage object table 25436.
  const bool dlcBattle = battle >= 120;
  const bool dlcMap = map >= 140 && map <= 179;
  const bool dlcStage = battle >= 140 && battle <= 179;
  FileIds ids;
  ids.battleContainer = dlcBattle ? kDlcBattleContainerFile + battle : kBattleContainerFile + battle;
  ids.messages = dlcBattle ? kDlcMessageFile + battle : kMessageFile + battle;
  ids.mapContainer = map >= 140 && map <= 149 ? kDlcMapContainerFile + map
                     : dlcMap                 ? kMapContainerFile
                                              : kMapContainerFile + map;
  ids.baseTable = dlcMap ? kDlcBaseTableFile + map : kBaseTableFile + map;
  ids.stageObjects = dlcStage ? kDlcStageObjectTableFile + battle : kStageObjectTableFile + battle;
  return ids;
}

void BattleFilesWriter::AddTo(LinkDataArchiveWriter* archive, int32_t map, int32_t battle) const {
  const FileIds ids = IdsOf(map, battle);
  archive->AddStored(kCommonTextsFile, CommonTexts());
  archive->AddStored(kCommonTablesFile, CommonTables());
  archive->AddStored(kParametersFile, Parameters());
  archive->AddStored(ids.battleContainer, BattleContainer());
  archive->AddStored(ids.messages, MessageFile());
  archive->AddStored(ids.mapContainer, MapContainer());
  archive->AddStored(ids.baseTable, BaseTable());
  archive->AddStored(ids.stageObjects, StageObjectTable());
  archive->AddStored(kEditArmyIndexFile, EditArmyIndex());
  // The edit-army container depends on the map alone and is not part of IdsOf: map 3 gives 25276.
  archive->AddStored(kEditArmyFile + map, EditArmies());
}

}  // namespace datawriters
