#pragma once
// The rings that remember recent crossing-cell and between-cells searches
// of the main-thread movers (the unit step and the mount step share one
// set). A ring holds 16 nodes; a miss overwrites the node at the ring's
// cursor and moves the cursor on, so the oldest answer goes first. Nothing
// else invalidates a node: an answer can outlive a change of the cell
// planes it was computed from, which the movers tolerate (a stale answer
// only costs a detour until it is overwritten).

#include <cstdint>

inline constexpr int32_t kCrossingCacheNodes = 16;
// The quartered ring set: one ring per 64 x 64 quarter of the grid.
inline constexpr int32_t kCrossingCacheQuarters = 4;
// An empty node's area bytes.
inline constexpr uint8_t kCrossingCacheEmptyArea = 128;

struct CrossingCellNode {
  int32_t resultX;
  int32_t resultZ;
  uint8_t resultArea;
  // The two key cells (x, z) the search was asked with.
  int32_t firstKey[2];
  int32_t secondKey[2];
  uint8_t fromArea;  // 128: empty
  uint8_t toArea;    // 128: empty
  uint8_t flagA;
  uint8_t flagB;
  // The quartered rings key the goal's area as well.
  uint8_t thirdKey;
};

struct CrossingCellRing {
  CrossingCellNode nodes[kCrossingCacheNodes];
  int32_t cursor;  // the node the next miss overwrites
};

// The between-cells ring of the mounts' searches has the crossing rings'
// node layout.
using BetweenCellCache = CrossingCellRing;

struct CrossingCellCache {
  // Keys the cells as they are.
  CrossingCellRing first;
  // Keys the cells divided by 5, one ring per grid quarter of the first
  // key cell.
  CrossingCellRing quarters[kCrossingCacheQuarters];
  BetweenCellCache betweenCells;
};

// Every node of every ring empty (areas 128), every cursor at node 0.
void ResetCrossingCellCache(CrossingCellCache* cache);
// The node at the ring's cursor, then the cursor moved on to the next.
CrossingCellNode* TakeCrossingCellNode(CrossingCellRing* ring);
// The first node, from the ring's cursor on over all 16, that answers
// `key`: the same from- and to-area, flag bytes and key cells (the cells
// compared divided by 5 and the third key byte compared too when
// `byFives`); null when none.
const CrossingCellNode* FindCrossingCellNode(CrossingCellRing* ring, const CrossingCellNode& key, bool byFives);
// What a failed search leaves: the node at the cursor empty (areas 128),
// the cursor where it was.
void EmptyCrossingCellNode(CrossingCellRing* ring);
