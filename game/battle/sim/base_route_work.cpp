/*
 * Finds the route with the fewest links between two bases by a best-first search over their
 * neighbour lists. FindBaseRoute resets the search fields, then moves bases from the open list to
 * the closed one while RelaxBaseNeighbour records estimates and predecessors; CountHops follows
 * the predecessors back from the goal. BuildBaseHopTables runs this for each ordered pair of valid
 * bases in one shared work record, whose hops and distance tables the searches leave alone.
 */
#include "game/battle/sim/base_route_work.h"

#include "game/battle/sim/key_list.h"

namespace {

constexpr uint32_t kNoEstimate = 0xFFFFFFFFu;
constexpr uint32_t kRestEstimate = 0xFFFF;
constexpr uint32_t kLinkCost = 1;

bool IsListed(const BaseKeyList& list, int32_t key) {
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.keys[i] == key) return true;
  }
  return false;
}

void Append(BaseKeyList* list, int32_t key) {
  if (list->count < kBattleBases) list->keys[list->count++] = key;
}

// The path's links from `goal` back to `start`; -1 when the chain ends
// without reaching the start (the goal was not reached). The chain is
// bounded by the number of bases, so a damaged chain cannot loop.
int32_t CountHops(const BaseRouteWork& work, int32_t start, int32_t goal) {
  // With a route 3, 7, 9 the goal 9 steps back to 7 and then to 3, which gives 2; a start equal to
  // the goal gives 0.
  int32_t at = goal;
  for (int32_t steps = 0; steps < kBattleBases; ++steps) {
    if (at == start) return steps;
    at = work.previous[at];
    if (at < 0 || at >= kBattleBases) return -1;
  }
  return -1;
}

int32_t OwnRouteNode(const BattleBaseRecord& base) {
  return base.routeNodeCount > 0 ? base.routeNodes[0] : kBattleNoRouteNode;
}

}  // namespace

bool RemoveKey(BaseKeyList* list, int32_t key) {
  if (list == nullptr || list->count > kBattleBases) return false;
  return RemoveFirstKey(list->keys, &list->count, key);
}

int32_t PickOpenBase(const BaseRouteWork& work) {
  int32_t chosen = kBattleNoBase;
  uint32_t best = 0;
  for (int32_t i = 0; i < work.open.count; ++i) {
    const int32_t base = work.open.keys[i];
    if (chosen == kBattleNoBase || work.estimate[base] < best) {
      chosen = base;
      best = work.estimate[base];
    }
  }
  return chosen;
}

void RelaxBaseNeighbour(int32_t slot, const BattleBaseRecord& base, BaseRouteWork* work, int32_t current) {
  if (slot < 0 || slot >= kBaseNeighbours || current < 0 || current >= kBattleBases) return;
  const int32_t next = base.neighbours[slot];
  // Owner and validity are not looked at, so a route can lead through bases of either side.
  if (next >= kBattleBases) return;
  // The cost is recovered from the estimate, as listing a base stores no cost for it. The start
  // has 65535 - 65535 = 0, so its neighbour gets the estimate 65535 + 0 + 1 = 65536 and later a
  // cost of 1.
  work->cost[current] = work->estimate[current] - work->rest[current];
  const uint32_t estimate = work->rest[next] + work->cost[current] + kLinkCost;
  bool changed = false;
  if (IsListed(work->open, next)) {
    changed = estimate < work->estimate[next];
  } else if (IsListed(work->closed, next)) {
    if (estimate < work->estimate[next]) {
      changed = true;
      // Opened again so that its own neighbours are relaxed with the shorter cost.
      Append(&work->open, next);
      RemoveKey(&work->closed, next);
    }
  } else {
    changed = true;
    Append(&work->open, next);
  }
  if (!changed) return;
  work->estimate[next] = estimate;
  work->previous[next] = current;
}

void FindBaseRoute(BaseRouteWork* work, const BattleDataBlock& block, int32_t start, int32_t goal) {
  if (start < 0 || start >= kBattleBases || goal < 0 || goal >= kBattleBases) return;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    work->estimate[b] = kNoEstimate;
    work->cost[b] = kNoEstimate;
    // The same remainder for each base makes the search go by links travelled alone.
    work->rest[b] = kRestEstimate;
    work->previous[b] = kBattleNoBase;
  }
  work->open.count = 0;
  work->closed.count = 0;
  Append(&work->open, start);
  work->cost[start] = 0;
  work->estimate[start] = work->rest[start];
  while (work->open.count > 0) {
    const int32_t current = PickOpenBase(*work);
    // An unreached goal is not picked: the open list runs empty and the goal keeps kBattleNoBase
    // as predecessor, which CountHops turns into -1.
    if (current == goal) return;
    RemoveKey(&work->open, current);
    Append(&work->closed, current);
    for (int32_t slot = 0; slot < kBaseNeighbours; ++slot) {
      RelaxBaseNeighbour(slot, block.bases[current], work, current);
    }
  }
}

int32_t FindBaseHops(BaseRouteWork* work, const BattleDataBlock& block, int32_t start, int32_t goal) {
  if (work == nullptr || start < 0 || start >= kBattleBases || goal < 0 || goal >= kBattleBases) return -1;
  FindBaseRoute(work, block, start, goal);
  return CountHops(*work, start, goal);
}

void BuildBaseHopTables(BaseRouteWork* work, const BattleDataBlock& block, const RouteBuildState* routes) {
  if (work == nullptr) return;
  for (int32_t i = 0; i < kBattleBases; ++i) {
    for (int32_t k = 0; k < kBattleBases; ++k) work->distance[i][k] = work->hops[i][k] = 0;
  }
  for (int32_t i = 0; i < kBattleBases; ++i) {
    if (!IsBaseValid(block.bases[i])) continue;
    for (int32_t k = 0; k < kBattleBases; ++k) {
      if (k == i || !IsBaseValid(block.bases[k])) continue;
      const int32_t hops = FindBaseHops(work, block, i, k);
      // A 0 here therefore stands for no route as well as for an invalid base or the base itself;
      // the distance below is filled whatever the hop count.
      work->hops[i][k] = hops < 0 ? 0 : hops;
      const int32_t from = OwnRouteNode(block.bases[i]);
      const int32_t to = OwnRouteNode(block.bases[k]);
      if (from < kBattleRouteNodes && to < kBattleRouteNodes) {
        work->distance[i][k] = GetRouteNodeTableEntry(&block, routes, from, to);
      }
    }
  }
}
