/*
 * Builds two effect definition tables and one generated zone table, each as its own image, then
 * packs them in that order into one container.
 */
#include "tools/data_writers/stage_env_tables_writer.h"

#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace datawriters {

std::vector<uint8_t> BuildAreaEffectDefinitionTable(const std::vector<AreaEffectRowSpec>& rows) {
  // Kind 1 stands for the int32 fields and 7 for the floats, so this list and the cell order in
  // AddRow must change together.
  XLTableWriter writer({1, 7, 7, 1, 1, 7, 7, 1, 1});
  for (const AreaEffectRowSpec& r : rows) {
    writer.AddRow({r.effectId, r.baseDuration, r.durationSpread, r.lightColour, r.lightRadius, r.radiusMin,
                   r.radiusMax, r.attached, r.weight});
  }
  return writer.Build();
}

std::vector<uint8_t> BuildStageEnvTables(const StageEnvTables& tables) {
  std::vector<uint8_t> kinds(26, 7);
  kinds.push_back(1);
  XLTableWriter zones(kinds);
  for (int32_t r = 0; r < tables.zoneRows; ++r) {
    std::vector<XLCell> row;
    // With zoneMark 100, row 2 holds 26 cells of 102 and then the integer 2.
    for (int32_t c = 0; c < 26; ++c) row.emplace_back(tables.zoneMark + static_cast<float>(r));
    row.emplace_back(r);
    zones.AddRow(row);
  }
  LinkDataContainerWriter file(0);
  file.Add(BuildAreaEffectDefinitionTable(tables.definitions[0]));
  file.Add(BuildAreaEffectDefinitionTable(tables.definitions[1]));
  file.Add(zones.Build());
  return file.Build();
}

}  // namespace datawriters
