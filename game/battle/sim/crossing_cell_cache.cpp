/*
 * Keeps recent search answers in fixed rings. A caller looks a key up with FindCrossingCellNode;
 * after a miss it either takes the cursor's node to fill, or empties that node when the search
 * failed. The three share the ring's cursor, and only taking a node advances it.
 */
#include "game/battle/sim/crossing_cell_cache.h"

namespace {

void ResetRing(CrossingCellRing* ring) {
  for (CrossingCellNode& node : ring->nodes) {
    node = CrossingCellNode{};
    // Zeroed areas would let an unused node answer a key from area 0 to area 0.
    node.resultArea = kCrossingCacheEmptyArea;
    node.fromArea = kCrossingCacheEmptyArea;
    node.toArea = kCrossingCacheEmptyArea;
  }
  ring->cursor = 0;
}

// A cursor damaged outside the ring starts over at node 0.
int32_t Cursor(CrossingCellRing* ring) {
  if (ring->cursor < 0 || ring->cursor >= kCrossingCacheNodes) ring->cursor = 0;
  return ring->cursor;
}

bool SameKeyCell(const int32_t a[2], const int32_t b[2], bool byFives) {
  // Integer division groups the cells: 10 to 14 all give 2, while 15 gives 3.
  if (byFives) return a[0] / 5 == b[0] / 5 && a[1] / 5 == b[1] / 5;
  return a[0] == b[0] && a[1] == b[1];
}

}  // namespace

void ResetCrossingCellCache(CrossingCellCache* cache) {
  if (cache == nullptr) return;
  ResetRing(&cache->first);
  for (CrossingCellRing& ring : cache->quarters) ResetRing(&ring);
  ResetRing(&cache->betweenCells);
}

CrossingCellNode* TakeCrossingCellNode(CrossingCellRing* ring) {
  CrossingCellNode* node = &ring->nodes[Cursor(ring)];
  ring->cursor = (ring->cursor + 1) % kCrossingCacheNodes;
  return node;
}

const CrossingCellNode* FindCrossingCellNode(CrossingCellRing* ring, const CrossingCellNode& key, bool byFives) {
  const int32_t cursor = Cursor(ring);
  // Starts at the node due to be overwritten next, so of two matching nodes the older one answers.
  for (int32_t k = 0; k < kCrossingCacheNodes; ++k) {
    const CrossingCellNode& node = ring->nodes[(cursor + k) % kCrossingCacheNodes];
    if (node.fromArea != key.fromArea || node.toArea != key.toArea) continue;
    if (node.flagA != key.flagA || node.flagB != key.flagB) continue;
    if (!SameKeyCell(node.firstKey, key.firstKey, byFives) || !SameKeyCell(node.secondKey, key.secondKey, byFives)) {
      continue;
    }
    if (byFives && node.thirdKey != key.thirdKey) continue;
    return &node;
  }
  return nullptr;
}

void EmptyCrossingCellNode(CrossingCellRing* ring) {
  CrossingCellNode& node = ring->nodes[Cursor(ring)];
  // The areas alone are enough, since a lookup compares them first; the old result stays behind.
  node.fromArea = kCrossingCacheEmptyArea;
  node.toArea = kCrossingCacheEmptyArea;
}
