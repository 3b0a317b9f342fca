#pragma once
// ActorScaleCache: the hierarchy scale tables of one frame, kept in the
// model frame context and emptied at the start of every hierarchy pass.
// A model whose scale percent is not 100 (or that uses a scale mode) hands
// its table to the skeleton's hierarchy command; models of one percent,
// mode and no more nodes share one table.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kScaleCacheEntries = 1150;
inline constexpr int32_t kScaleCacheTables = 20;

struct ActorScaleTable {
  int32_t firstEntry;
  int32_t percent;
  int32_t mode;
  uint8_t nodeCount;
  uint8_t flag;
};

struct ActorScaleCache {
  hxgl::S_VECTOR4 storage[kScaleCacheEntries];  // (sx, sy, sz, 1) per node
  ActorScaleTable tables[kScaleCacheTables];
  int32_t tableCount = 0;
  int32_t used = 0;  // storage entries in use
};

void ResetScaleCache(ActorScaleCache* cache);

// The table for (percent, mode) built for at least `nodeCount` nodes,
// built now when there is none; null when all 20 tables are taken or the
// storage has no room for `nodeCount` more entries (no table is then
// taken), and for a node count outside 1..255 or a mode outside 0..3.
const hxgl::S_VECTOR4* GetHierarchyScaleTable(ActorScaleCache* cache, int32_t percent, int32_t nodeCount,
                                              int32_t mode);

// Writes a table of `nodeCount` entries with scale `scale`:
// mode 0: every node (s, s, s, 1), then nodes 0 and 1 unscaled;
// mode 1: at least six entries, node 3 zero, the others unscaled;
// mode 2: at least six entries, nodes 3 and 4 zero, the others unscaled;
// mode 3: every node (s, s, s, 1). Other modes write nothing.
void BuildScaleTable(int32_t mode, hxgl::S_VECTOR4* entries, int32_t nodeCount, float scale);
