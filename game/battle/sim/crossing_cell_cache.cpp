#include "game/battle/sim/crossing_cell_cache.h"

namespace {

void ResetRing(CrossingCellRing* ring) {
  for (CrossingCellNode& node : ring->nodes) {
    node = CrossingCellNode{};
    node.resultArea = kCrossingCacheEmptyArea;
    node.fromArea = kCrossingCacheEmptyArea;
    node.toArea = kCrossingCacheEmptyArea;
  }
  ring->cursor = 0;
}

}  // namespace

void ResetCrossingCellCache(CrossingCellCache* cache) {
  if (cache == nullptr) return;
  ResetRing(&cache->first);
  for (CrossingCellRing& ring : cache->quarters) ResetRing(&ring);
  ResetRing(&cache->betweenCells);
}

CrossingCellNode* TakeCrossingCellNode(CrossingCellRing* ring) {
  // A cursor damaged outside the ring starts over at node 0.
  if (ring->cursor < 0 || ring->cursor >= kCrossingCacheNodes) ring->cursor = 0;
  CrossingCellNode* node = &ring->nodes[ring->cursor];
  ring->cursor = (ring->cursor + 1) % kCrossingCacheNodes;
  return node;
}
