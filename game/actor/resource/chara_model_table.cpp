/*
 * Reads the first 16-bit field of a model table entry through the general table reader, once the
 * running set, the output pointer and the index have passed their checks.
 */
#include "game/actor/resource/chara_model_table.h"

#include "game/actor/resource/actor_rsc_set.h"

namespace {
static_assert(kAppearanceRowCount * kCharaModelEntryBytes == 64196, "one entry per appearance row");
constexpr int32_t kCharaModelTable = 2;
}  // namespace

bool CharaModelHeightPercent(int32_t index, int16_t* out) {
  const ActorRscTables* tables = GetActorRscTables();
  if (tables == nullptr || out == nullptr || index < 0 || index >= kAppearanceRowCount) return false;
  // Entries are 22 bytes and the reader counts 16-bit cells, so entry 3 starts at cell 3 * 22 / 2
  // = 33.
  const int32_t value = ReadActorRscTableValue(tables, kCharaModelTable, index * kCharaModelEntryBytes / 2);
  *out = static_cast<int16_t>(value);
  return true;
}
