#pragma once
// Where a stage's files lie in the archive, and which variant of the
// variant containers a set load picks.
//
// Every per-stage file has three bases: stages 0..139 count from the first,
// 140..169 from the second and 170..179 from the third (the stages added
// after the first release). A stage number outside 0..179 reads the file
// of stage 0, so a damaged request still finds a stage to show.

#include <cstdint>

// The three bases of one per-stage file.
struct StageFileBases {
  int32_t base;
  int32_t firstAdditionalBase;
  int32_t secondAdditionalBase;
};

// The layout file: a container of three sub-files (header and cells, the
// occluders, the grids).
inline constexpr StageFileBases kStageLayoutFiles = {95, 71445, 73490};
// The object file (object list and gimmick placements).
inline constexpr StageFileBases kStageObjectFiles = {515, 71625, 73450};
// The stage settings file: a container of the light-set sub-file 0 and its
// variants 1..4.
inline constexpr StageFileBases kStageSettingsFiles = {235, 71475, 73480};

// The archive id of stage `stageNumber`'s file by the three bases.
int32_t StageFileId(int32_t base, int32_t stageNumber, int32_t firstAdditionalBase, int32_t secondAdditionalBase);
int32_t StageFileId(const StageFileBases& bases, int32_t stageNumber);

// Variants 0..3 select sub-file variant + 1 of a variant container.
inline constexpr int32_t kStageVariantCount = 4;

// The variant of the stage being loaded: 3 when set 0 holds stage 10 and
// the active stage is 111, 1 when set 0 holds stage 21 and the active stage
// is 114 (menu scenes that show one stage inside another), otherwise the
// battle request's season. The answer may lie outside 0..3 (an unknown
// season); the variant containers then use sub-file 0.
int32_t GetStageVariant();
