#pragma once
// The stage's environment tables (archive file 94, shared by every stage):
// a container of exactly three XL tables. Tables 0 and 1 are the area
// effects' two definitions, one row per effect the definition may spawn;
// table 2 holds exactly three rows, the light sets of the three system
// damage zones (sets 29..31 of the active settings).
//
// Definition columns, in order (numbers of any integer or float kind):
//   0 effect id, 1 base duration (s), 2 duration spread (s),
//   3 light colour preset, 4 light radius preset (a light only when both
//   are 0..16), 5 and 6 the two radius bounds, 7 attached (non-zero: the
//   attached variant of the effect), 8 weight.
// A definition keeps its first ten rows; a weight is taken within
// 0..65535 (the chooser draws 16-bit values), so the sum never wraps.
//
// The file is outside data: every sub-file is checked as an XL table
// before anything is taken, and a refused file leaves the definitions
// empty (the table's entries are emptied first either way).

#include <cstdint>

class CXLSBinary;
struct StageAreaEffectDefinition;
struct StageAreaEffectTable;

inline constexpr int32_t kStageEnvironmentTablesFile = 94;
inline constexpr uint32_t kStageEnvironmentTableCount = 3;
inline constexpr uint32_t kStageSysDmgZoneRows = 3;
inline constexpr uint32_t kAreaEffectDefinitionColumns = 9;
inline constexpr uint32_t kAreaEffectWeightMax = 0xFFFF;

// The set loading's step: every entry of `table` emptied and both
// definitions cleared, then file 94 read whole and taken
// (LoadStageEnvironmentTablesImage). False for a missing file or what the
// image load refuses. A null table (the heap had no room for one) still
// takes the damage-zone light sets.
bool LoadStageEnvironmentTables(StageAreaEffectTable* table);
// The same from an image in memory; the table's entries are emptied and
// its definitions cleared first. False, with the definitions left empty
// and the settings untouched, for an image that is no container of
// exactly three sub-files, a sub-file that is no XL table, or a third
// table without exactly three rows.
bool LoadStageEnvironmentTablesImage(StageAreaEffectTable* table, const uint8_t* image, uint32_t size);
// One definition from an attached table (rows past ten ignored).
void ReadAreaEffectDefinition(const CXLSBinary& table, StageAreaEffectDefinition* out);
