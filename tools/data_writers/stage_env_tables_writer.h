#pragma once
// Writer of the stage environment tables (archive file 94; the layout is
// described in game/stage/stage_env_tables.h): test fixtures and fuzz
// seeds.
//
//   datawriters::StageEnvTables tables;
//   tables.definitions[0].push_back({705, 2.0f, 1.0f, 3, 4, 100.0f, 600.0f, 0, 10});
//   std::vector<uint8_t> bytes = datawriters::BuildStageEnvTables(tables);
//
// The two definitions are written with the kinds int32 / float columns as
// listed; the damage zones' table has 26 float columns and one int32
// column, row r's values marked with zoneMark + r. Broken files: the
// zone row count can be set apart from 3, and the result is a plain vector
// to shorten.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

struct AreaEffectRowSpec {
  int32_t effectId = 0;
  float baseDuration = 0.0f;
  float durationSpread = 0.0f;
  int32_t lightColour = 17;
  int32_t lightRadius = 17;
  float radiusMin = 0.0f;
  float radiusMax = 0.0f;
  int32_t attached = 0;
  int32_t weight = 1;
};

struct StageEnvTables {
  std::array<std::vector<AreaEffectRowSpec>, 2> definitions;
  int32_t zoneRows = 3;
  float zoneMark = 0.0f;
};

// One definition table alone (an XL image).
std::vector<uint8_t> BuildAreaEffectDefinitionTable(const std::vector<AreaEffectRowSpec>& rows);
// The container of the three tables.
std::vector<uint8_t> BuildStageEnvTables(const StageEnvTables& tables);

}  // namespace datawriters
