#pragma once
// The base hop and distance tables of a battle: for each ordered pair of
// bases inside the world, the neighbour links on a shortest path over the
// bases' neighbour lists (a best-first search in which every link costs 1)
// and the route-table distance between the bases' own route nodes.
//
// Built by the battle's set-up on the thread that prepares it; the work
// record belongs to the scene, and the search allocates nothing.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/route_table_build.h"

// A list of up to 20 base indices in insertion order.
struct BaseKeyList {
  int32_t keys[kBattleBases];
  int32_t count;
};
// Removes the first entry equal to `key`, the later ones moving up; false
// when the key is not listed.
bool RemoveKey(BaseKeyList* list, int32_t key);

struct BaseRouteWork {
  // Row i, column k: from base i to base k.
  int32_t distance[kBattleBases][kBattleBases];
  int32_t hops[kBattleBases][kBattleBases];
  // The search's words, compared as unsigned: f, g and h of each base.
  uint32_t estimate[kBattleBases];
  uint32_t cost[kBattleBases];
  uint32_t rest[kBattleBases];
  // The base from which a base was reached; 20 none.
  int32_t previous[kBattleBases];
  BaseKeyList open;
  BaseKeyList closed;
};

// Both tables cleared, then filled for every ordered pair of distinct
// bases inside the world. A pair whose goal the search does not reach
// keeps 0 hops. The distances read the route table in use (`routes` may be
// null: the copies are read).
void BuildBaseHopTables(BaseRouteWork* work, const BattleDataBlock& block, const RouteBuildState* routes);
// The search from base `start` to base `goal`; leaves `previous`
// describing the tree it grew. Nothing for indices outside the bases.
void FindBaseRoute(BaseRouteWork* work, const BattleDataBlock& block, int32_t start, int32_t goal);
// FindBaseRoute, then the neighbour links on the path it found from
// `start` to `goal` (0 when they are the same base); -1 when the goal was
// not reached, and for indices outside the bases.
int32_t FindBaseHops(BaseRouteWork* work, const BattleDataBlock& block, int32_t start, int32_t goal);
// The open base with the smallest estimate (the first listed among
// equals); 20 when none is open.
int32_t PickOpenBase(const BaseRouteWork& work);
// Neighbour slot `slot` (0..7) of base `current`: the neighbour's estimate
// lowered through `current` where that is shorter, the neighbour (re)opened
// as the search needs.
void RelaxBaseNeighbour(int32_t slot, const BattleBaseRecord& base, BaseRouteWork* work, int32_t current);
