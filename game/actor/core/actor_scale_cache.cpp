#include "game/actor/core/actor_scale_cache.h"

namespace {
constexpr hxgl::S_VECTOR4 kUnit{1.0f, 1.0f, 1.0f, 1.0f};
constexpr hxgl::S_VECTOR4 kZero{0.0f, 0.0f, 0.0f, 0.0f};
// Modes 1 and 2 always write six entries.
constexpr int32_t kFixedModeEntries = 6;

int32_t EntriesFor(int32_t mode, int32_t nodeCount) {
  return (mode == 1 || mode == 2) && nodeCount < kFixedModeEntries ? kFixedModeEntries : nodeCount;
}
}  // namespace

void ResetScaleCache(ActorScaleCache* cache) {
  cache->tableCount = 0;
  cache->used = 0;
}

void BuildScaleTable(int32_t mode, hxgl::S_VECTOR4* entries, int32_t nodeCount, float scale) {
  const hxgl::S_VECTOR4 scaled{scale, scale, scale, 1.0f};
  switch (mode) {
    case 0:
      for (int32_t i = 0; i < nodeCount; ++i) entries[i] = scaled;
      if (nodeCount > 0) entries[0] = kUnit;
      if (nodeCount > 1) entries[1] = kUnit;
      break;
    case 1:
    case 2:
      // Nodes past the six stay unscaled: the hierarchy reads a scale for
      // every node of the model.
      for (int32_t i = 0; i < EntriesFor(mode, nodeCount); ++i) entries[i] = kUnit;
      entries[3] = kZero;
      if (mode == 2) entries[4] = kZero;
      break;
    case 3:
      for (int32_t i = 0; i < nodeCount; ++i) entries[i] = scaled;
      break;
    default:
      break;
  }
}

const hxgl::S_VECTOR4* GetHierarchyScaleTable(ActorScaleCache* cache, int32_t percent, int32_t nodeCount,
                                              int32_t mode) {
  if (nodeCount <= 0 || nodeCount > 255) return nullptr;
  // Only modes 0..3 write a table: any other would hand out stale entries.
  if (mode < 0 || mode > 3) return nullptr;
  for (int32_t i = 0; i < cache->tableCount; ++i) {
    const ActorScaleTable& table = cache->tables[i];
    if (table.percent == percent && table.mode == mode && table.nodeCount >= nodeCount) {
      return &cache->storage[table.firstEntry];
    }
  }
  if (cache->tableCount >= kScaleCacheTables) return nullptr;
  // The whole run of entries the table's mode writes must fit; a table
  // whose storage is refused is not kept, so no later request can be
  // handed entries that were never written.
  const int32_t entries = EntriesFor(mode, nodeCount);
  if (cache->used + entries >= kScaleCacheEntries) return nullptr;
  ActorScaleTable& table = cache->tables[cache->tableCount++];
  table = ActorScaleTable{cache->used, percent, mode, static_cast<uint8_t>(nodeCount), 0};
  BuildScaleTable(mode, &cache->storage[cache->used], nodeCount, static_cast<float>(percent) * 0.01f);
  cache->used += entries;
  return &cache->storage[table.firstEntry];
}
