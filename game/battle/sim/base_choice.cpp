/*
 * Scans the bases in index order and keeps the one with the highest score. Route distances come
 * from the route table through Distance, which answers unreachable for a start outside the node
 * range. Each scored base takes one draw from the shared random generator, so adding a filter
 * ahead of the draw, or moving one past it, shifts the numbers later callers get.
 */
#include "game/battle/sim/base_choice.h"

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/sim/route_table_build.h"

namespace {

// Whether one of the base's neighbours is owned by a side other than
// `side` (and, when asked, is in play).
bool HasOtherSideNeighbour(const BattleDataBlock& block, const BattleBaseRecord& base, int32_t side,
                           bool inPlay) {
  for (const uint8_t n : base.neighbours) {
    if (n >= kBattleBases) continue;
    const BattleBaseRecord& neighbour = block.bases[n];
    if (!IsSide(neighbour.owner) || neighbour.owner == side) continue;
    if (!inPlay || neighbour.connected != 0) return true;
  }
  return false;
}

uint16_t Distance(BattleDataBlock* block, RouteBuildState* routes, int32_t from, int32_t to) {
  if (from < 0 || from >= kBattleRouteNodes) return kRouteUnreachable;
  return ReadFirstRouteTableEntry(block, routes, &block->routeNodes[from], to, true);
}

}  // namespace

int32_t ChooseBaseNearPosition(RouteBuildState* routes, const BaseChoiceQuery& query, uint16_t* outDistance) {
  if (outDistance != nullptr) *outDistance = kRouteUnreachable;
  BattleDataBlock* block = GetBattleDataBlock();
  const int32_t side = query.side;
  if (block == nullptr || !IsSide(side)) return kBattleNoBase;
  const int32_t from = GetGridCellInfluence(query.point);
  const int32_t mainBase = block->sides[side].homeBase;
  const bool hasMain = mainBase >= 0 && mainBase < kBattleBases;

  // The lost main base is returned before any draw and without the checks of the loop, so it may
  // be closed, or unreachable with outDistance 0xFFFF.
  if (query.headquarters && hasMain && block->bases[mainBase].owner != side) {
    if (outDistance != nullptr) *outDistance = Distance(block, routes, from, block->bases[mainBase].routeNode);
    return mainBase;
  }
  const BattleBaseRecord* reference =
      query.referenceBase >= 0 && query.referenceBase < kBattleBases ? &block->bases[query.referenceBase] : nullptr;

  int32_t chosen = kBattleNoBase;
  int32_t bestScore = 0;
  uint16_t chosenDistance = kRouteUnreachable;
  for (int32_t g = 0; g < kBattleBases; ++g) {
    const BattleBaseRecord& base = block->bases[g];
    if (!IsBaseValid(base) || base.owner != side || (base.baseFlags & kBaseFlagClosed) != 0) continue;
    if (!query.allowNotInPlay && base.connected == 0) continue;
    if (query.linkTest && !HasOtherSideNeighbour(*block, base, side, query.linkedInPlay)) continue;
    const uint16_t distance = Distance(block, routes, from, base.routeNode);
    if (distance == kRouteUnreachable) continue;
    // A separate copy, so that the halving below affects the score alone and chosenDistance keeps
    // the full route length.
    int32_t h = distance;
    // A main base at the front draws its side's armies closer.
    if (query.headquarters && g == mainBase && HasOtherSideNeighbour(*block, base, side, true)) h /= 2;
    const int32_t l = reference != nullptr ? Distance(block, routes, reference->routeNode, base.routeNode) : 0;
    const int32_t r = static_cast<int32_t>(NextRandom() % 50u);
    // With l 40, h 30 and r 10 the score is 20 - 30 * 60 / 100 = 2; closeness to the point and
    // distance from the reference both raise it.
    const int32_t score = l / 2 - h * (50 + r) / 100;
    // Without a reference no score is above 0, so the first candidate is taken because nothing is
    // chosen yet, not by beating bestScore.
    if (chosen == kBattleNoBase || score > bestScore) {
      chosen = g;
      bestScore = score;
      chosenDistance = distance;
    }
  }
  if (outDistance != nullptr) *outDistance = chosenDistance;
  return chosen;
}
