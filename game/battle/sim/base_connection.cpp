/*
 * Answers connection by a fresh breadth-first walk each time, with no result kept between calls.
 * Adjacency is worked out from the route nodes and their links, not from the bases' neighbour
 * lists. A call writes only the base it is given, so after a base changes owner the bytes of
 * others can be stale until UpdateBaseConnection is called for them too.
 */
#include "game/battle/sim/base_connection.h"

namespace {

// The node list a walk may read: the count cut into the list's room and
// entries naming a node.
int32_t NodeCount(const BattleBaseRecord& base) {
  return base.routeNodeCount < 0 ? 0 : (base.routeNodeCount > kBaseRouteNodes ? kBaseRouteNodes : base.routeNodeCount);
}

bool NodeTouches(const BattleDataBlock& block, int32_t from, int32_t to) {
  if (from == to) return true;
  for (const auto& link : block.routeNodes[from].links) {
    // The first slot without a node ends the list; later slots are not read.
    if (link[0] >= kBattleNoRouteNode) break;
    if (link[0] == to) return true;
  }
  return false;
}

}  // namespace

bool AreBasesNeighbours(const BattleDataBlock& block, int32_t a, int32_t b) {
  const BattleBaseRecord& first = block.bases[a];
  const BattleBaseRecord& second = block.bases[b];
  for (int32_t i = 0; i < NodeCount(first); ++i) {
    const int32_t from = first.routeNodes[i];
    if (from >= kBattleRouteNodes) continue;
    for (int32_t j = 0; j < NodeCount(second); ++j) {
      const int32_t to = second.routeNodes[j];
      if (to >= kBattleRouteNodes) continue;
      // NodeTouches reads the links of its first node alone, so a link stored on just one end
      // needs both calls.
      if (NodeTouches(block, from, to) || NodeTouches(block, to, from)) return true;
    }
  }
  return false;
}

void UpdateBaseConnection(BattleDataBlock* block, int32_t base) {
  if (block == nullptr || base < 0 || base >= kBattleBases) return;
  BattleBaseRecord& record = block->bases[base];
  // Cleared first so that each early return below leaves the base unconnected.
  record.connected = 0;
  const int32_t owner = record.owner;
  if (owner != 0 && owner != 1) return;
  const int32_t home = block->sides[owner].homeBase;
  if (home < 0 || home >= kBattleBases) return;
  const BattleBaseRecord& homeRecord = block->bases[home];
  if (!IsBaseValid(homeRecord) || homeRecord.owner != owner) return;
  // A breadth-first walk from the base over valid bases of its owner.
  bool seen[kBattleBases] = {};
  int32_t queue[kBattleBases];
  int32_t head = 0;
  int32_t tail = 0;
  seen[base] = true;
  queue[tail++] = base;
  while (head < tail) {
    const int32_t current = queue[head++];
    if (current == home) {
      record.connected = 1;
      return;
    }
    for (int32_t next = 0; next < kBattleBases; ++next) {
      if (seen[next]) continue;
      const BattleBaseRecord& candidate = block->bases[next];
      if (candidate.owner != owner || !IsBaseValid(candidate)) continue;
      if (!AreBasesNeighbours(*block, current, next)) continue;
      // Marked when queued, not when taken out, so a base enters at most once and the queue cannot
      // outgrow its kBattleBases entries.
      seen[next] = true;
      queue[tail++] = next;
    }
  }
}
