/*
 * Turns the stage's shared container of XL tables into the area effects' two definitions and the
 * three damage-zone light sets. The archive load only fetches the file; the image load does the
 * work for both entry points. It empties the destination, attaches and checks every table, and
 * only then reads rows, so a refusal never leaves half-taken data. Cells are read through two
 * helpers that accept any numeric column kind, so a definition does not depend on how its columns
 * are stored.
 */
#include "game/stage/stage_env_tables.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/math/scalar_math.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/tables/xls_binary.h"
#include "game/render/frame/light_param_set.h"
#include "game/stage/stage_area_effects.h"
#include "game/stage/stage_env_ctrl.h"

namespace {

// A number column of any kind as a float; text and cell-less columns read 0.
float NumberAt(const CXLSBinary& table, uint32_t column, uint32_t row) {
  switch (table.GetColumnKind(column)) {
    case XL_KIND_INT32:
      return static_cast<float>(table.GetInt32(column, row));
    case XL_KIND_INT16:
      return static_cast<float>(table.GetInt16(column, row));
    case XL_KIND_INT8:
      return static_cast<float>(table.GetInt8(column, row));
    case XL_KIND_UINT16:
      return static_cast<float>(table.GetUInt16(column, row));
    case XL_KIND_UINT8:
      return static_cast<float>(table.GetUInt8(column, row));
    case XL_KIND_FLOAT:
      return table.GetFloat(column, row);
    default:
      return 0.0f;
  }
}

// The same as a whole number, saturated into the 32-bit range (a float
// cell may hold anything, NaN included).
int32_t IntegerAt(const CXLSBinary& table, uint32_t column, uint32_t row) {
  // Read directly because a float keeps only 24 bits of a whole number: 16777217 would come back
  // as 16777216.
  if (table.GetColumnKind(column) == XL_KIND_INT32) return table.GetInt32(column, row);
  return hxgl::SaturateToInt(NumberAt(table, column, row));
}

}  // namespace

void ReadAreaEffectDefinition(const CXLSBinary& table, StageAreaEffectDefinition* out) {
  if (out == nullptr) return;
  *out = StageAreaEffectDefinition{};
  // Rows past the capacity are dropped, which keeps the index inside the fixed row array. A
  // shorter table leaves the remaining rows at their defaults.
  const uint32_t rows = std::min<uint32_t>(table.GetRowCount(), kAreaEffectRowCapacity);
  for (uint32_t r = 0; r < rows; ++r) {
    StageAreaEffectRow& row = out->rows[r];
    row.effectId = IntegerAt(table, 0, r);
    row.baseDuration = NumberAt(table, 1, r);
    row.durationSpread = NumberAt(table, 2, r);
    row.lightColour = IntegerAt(table, 3, r);
    row.lightRadius = IntegerAt(table, 4, r);
    row.radiusMin = NumberAt(table, 5, r);
    row.radiusMax = NumberAt(table, 6, r);
    row.attached = IntegerAt(table, 7, r) != 0 ? 1 : 0;
    // Clamped while still signed: a cell of -5 becomes 0 here, where a direct cast to unsigned
    // would make it a huge weight.
    row.weight = static_cast<uint32_t>(std::clamp<int32_t>(IntegerAt(table, 8, r), 0, kAreaEffectWeightMax));
    out->weightSum += row.weight;
  }
  out->rowCount = static_cast<int32_t>(rows);
}

bool LoadStageEnvironmentTables(StageAreaEffectTable* table) {
  // A missing file reaches the image load as no image: the table is
  // emptied there all the same.
  WholeLinkDataFile file(kStageEnvironmentTablesFile);
  return LoadStageEnvironmentTablesImage(table, file.data(), file.size());
}

bool LoadStageEnvironmentTablesImage(StageAreaEffectTable* table, const uint8_t* image, uint32_t size) {
  EmptyAreaEffectTable(table);
  if (image == nullptr) return false;
  LinkDataContainer file;
  if (!file.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  if (file.GetSubFileCount() != kStageEnvironmentTableCount) return false;
  CXLSBinary tables[kStageEnvironmentTableCount];
  for (uint32_t i = 0; i < kStageEnvironmentTableCount; ++i) {
    uint32_t at = 0;
    uint32_t bytes = 0;
    // Sub-file offsets count from the start of the image. All three tables must attach before the
    // first definition is written.
    if (!file.GetSubFileRange(i, &at, &bytes) || !tables[i].Attach(image + at, bytes)) return false;
  }
  // The zone loop below reads a fixed number of rows, so the count has to match before it runs.
  if (tables[2].GetRowCount() != kStageSysDmgZoneRows) return false;
  if (table != nullptr) {
    for (int32_t d = 0; d < kAreaEffectDefinitions; ++d) ReadAreaEffectDefinition(tables[d], &table->definitions[d]);
  }
  LightParamSet zones[kStageSysDmgZoneRows];
  for (uint32_t r = 0; r < kStageSysDmgZoneRows; ++r) LoadLightParamSetRow(&tables[2], r, &zones[r]);
  CopySysDmgZoneParamSets(zones);
  return true;
}
