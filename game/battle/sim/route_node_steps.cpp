/*
 * Walks routes one node at a time over the cost tables that the route build fills. NextAreaToward
 * picks each hop; RouteCrossesOpenLink, IsRouteBlocked and RouteEntersEnemyBase call it in a loop
 * and inspect the link or node they enter, and ChooseRetreatNode ranks its candidates with
 * IsRouteBlocked. A table column holds the costs from one goal out to the nodes, so a walk runs
 * downhill toward 0 at the goal. These walks never build a column themselves: a goal whose column
 * is unfinished reads as having no next node, unless a direct link leads to it.
 */
#include "game/battle/sim/route_node_steps.h"

#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/mode/side_base_queries.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

constexpr int32_t kNodes = kBattleRouteNodes;
constexpr uint8_t kLinkClosedByte = 1;
// Under this game-mode flag the stage's walkable surfaces decide split
// cells, so a gate or wall node standing on ground of a state-5 node is
// only a second choice.
constexpr uint32_t kModeStageSurfaces = 0x4000;
// Each hop goes to a node of strictly lower cost or straight to the goal, so a walk cannot return
// to a node it has left, and one hop per node is enough.
constexpr int32_t kMostHops = 128;

bool IsNode(int32_t node) { return node >= 0 && node < kNodes; }

// The first of the node's link slots naming `to`; null when none does.
const uint8_t* FirstLinkTo(const BattleRouteNodeRecord& node, int32_t to) {
  const int32_t slot = FindSlotByKindByte(&node, to);
  return slot < kRouteNoLinkSlot ? node.links[slot] : nullptr;
}

bool LinkUsable(const uint8_t* link, int32_t table) {
  // Table A asks for both bytes: a link with open byte 1 and kind byte 0 carries a table B walk
  // but not a table A walk.
  if (link[kRouteLinkOpenByte] == 0) return false;
  return table != kRouteTableA || link[kRouteLinkKindByte] != 0;
}

uint16_t Cost(const BattleRouteNodeRecord& node, int32_t table, int32_t source) {
  // The rows are signed 16-bit but hold unsigned costs: an entry of 40000 is stored as -25536 and
  // would win every comparison without this cast.
  return static_cast<uint16_t>(node.rows[table][source]);
}

bool IsColumnDone(const RouteBuildState* state, int32_t table, int32_t column) {
  // Without a build state there is nothing to wait for, so the table is read as it stands.
  if (state == nullptr) return true;
  return (table == kRouteTableA ? state->rows : state->columns)[column] != 0;
}

// A gate or wall node whose reference point stands on a cell whose first
// node is in state 5.
bool IsSecondChoice(const BattleDataBlock& block, int32_t node) {
  if (!IsRouteNodeState3Or4(node)) return false;
  const BattleRouteNodeRecord& record = block.routeNodes[node];
  const hxgl::S_VECTOR4 position{record.position[0], record.position[1], record.position[2], 1.0f};
  return IsRouteNodeState5(block.grid[GridCellNumberAt(position)].routeNodes[1]);
}

}  // namespace

bool IsTargetRouteNodeState3Or4(const GroupAiRecord* record) {
  return record != nullptr && IsRouteNodeState3Or4(record->node);
}

bool IsUnitRouteNodeState3Or4(const UnitRuntimeRecord* record) {
  return record != nullptr && IsRouteNodeState3Or4(record->node);
}

bool AreAreasLinked(int32_t a, int32_t b) {
  if (!IsNode(a) || !IsNode(b)) return false;
  // A node is joined to itself without needing a link or a block.
  if (a == b) return true;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(a);
  if (record == nullptr) return false;
  const uint8_t* link = FirstLinkTo(*record, b);
  return link != nullptr && link[kRouteLinkOpenByte] == kRouteLinkTypeShared &&
         link[kRouteLinkKindByte] == kRouteLinkTypeShared;
}

bool IsNodeNear(const BattleDataBlock* data, const RouteBuildState* routes, int32_t n, int32_t m) {
  // Indices outside the nodes skip the identity and link tests and go
  // straight to the distance test.
  if (IsNode(m) && IsNode(n)) {
    if (m == n) return true;
    if (data != nullptr) {
      // Every slot is tried, whereas AreAreasLinked judges by the first slot naming the node; here
      // non-zero bytes are enough.
      for (const uint8_t* link : data->routeNodes[m].links) {
        if (link[kRouteLinkNodeByte] == n && link[kRouteLinkOpenByte] != 0 && link[kRouteLinkKindByte] != 0) {
          return true;
        }
      }
    }
  }
  return GetRouteNodeTableEntry(data, routes, m, n) < kNodeNearRouteCost;
}

int32_t NextAreaToward(BattleDataBlock* block, RouteBuildState* state, int32_t a, int32_t g, int32_t table,
                       bool noBuild) {
  if (a == g) return a;
  if (block == nullptr || !IsNode(a) || !IsNode(g)) return kBattleNoRouteNode;
  if (table != kRouteTableA && table != kRouteTableB) return kBattleNoRouteNode;
  const BattleRouteNodeRecord& from = block->routeNodes[a];
  // The direct link is tested before any cost is read, so a step to an adjacent goal works while
  // the column is still unbuilt, and it is taken even if a detour would cost less.
  const uint8_t* direct = FirstLinkTo(from, g);
  if (direct != nullptr && LinkUsable(direct, table)) return g;
  // With `noBuild` set this exit is skipped and the calls below search the goal's column to its
  // end on the spot. With it clear, those calls find the column done or the build complete and
  // change nothing.
  if (!noBuild && !IsRouteTableBuildComplete(state) && !IsColumnDone(state, table, g)) return kBattleNoRouteNode;
  if (table == kRouteTableA) {
    ResetRouteNodeColumn(block, state, g);
  } else {
    ResetRouteNodeColumnB(block, state, g);
  }
  const uint16_t own = Cost(from, table, g);
  const bool surfaces = TestGameModeFlags(kModeStageSurfaces, 0);
  int32_t first = kBattleNoRouteNode;
  int32_t second = kBattleNoRouteNode;
  uint16_t firstCost = 0;
  uint16_t secondCost = 0;
  for (const uint8_t* link : from.links) {
    const int32_t n = link[kRouteLinkNodeByte];
    if (!IsNode(n) || !LinkUsable(link, table)) continue;
    const uint16_t cost = Cost(block->routeNodes[n], table, g);
    // Only a strictly lower cost counts as progress; accepting an equal one could send a walk back
    // and forth between two nodes.
    if (cost >= own) continue;
    if (surfaces && IsSecondChoice(*block, n)) {
      // The test for no node yet lets the first candidate in at whatever cost; after that the
      // strict comparison keeps the earlier slot on ties. With own cost 900, a second-choice
      // neighbour at 700 and an ordinary one at 850, the step goes to 850 under the mode flag and
      // to 700 without it.
      if (second == kBattleNoRouteNode || cost < secondCost) {
        second = n;
        secondCost = cost;
      }
    } else if (first == kBattleNoRouteNode || cost < firstCost) {
      first = n;
      firstCost = cost;
    }
  }
  return first != kBattleNoRouteNode ? first : second;
}

bool RouteCrossesOpenLink(BattleDataBlock* block, RouteBuildState* state, int32_t a, int32_t b, int32_t table) {
  if (block == nullptr || a == 0 || b == 0 || a == b || !IsNode(a) || !IsNode(b)) return false;
  int32_t current = a;
  for (int32_t hop = 0; hop < kMostHops; ++hop) {
    const int32_t next = NextAreaToward(block, state, current, b, table, false);
    // An unfinished column also ends here, so this walk answers false where IsRouteBlocked answers
    // true.
    if (!IsNode(next)) return false;
    const uint8_t* link = FirstLinkTo(block->routeNodes[current], next);
    if (link != nullptr && link[kRouteLinkOpenByte] == kLinkClosedByte) return true;
    if (next == b) return false;
    current = next;
  }
  return false;
}

bool IsRouteBlocked(BattleDataBlock* block, RouteBuildState* state, int32_t side, int32_t a, int32_t b,
                    int32_t mode) {
  // This comes before the range check, so node 0 and equal nodes are never barred, even when the
  // other index is out of range.
  if (block == nullptr || a == 0 || b == 0 || a == b) return false;
  if (!IsNode(a) || !IsNode(b)) return true;
  const uint32_t hostile = GetSideHostileMask(side);
  const int32_t table = mode == 0 ? kRouteTableA : kRouteTableB;
  int32_t current = a;
  for (int32_t hop = 0; hop < kMostHops; ++hop) {
    const int32_t next = NextAreaToward(block, state, current, b, table, false);
    if (!IsNode(next)) return true;
    const BattleRouteNodeRecord& node = block->routeNodes[next];
    // A node with a base is judged by its owner alone: a closed link into a base held by a side
    // that is not hostile does not bar the way. The goal is tested like the nodes before it, while
    // the start is not.
    if (node.base < kBattleBases) {
      // The range check keeps the shift valid. With mask 6 (binary 110), owner 2 gives 6 >> 2 & 1
      // = 1 and is barred, owner 0 gives 0 and passes.
      if (node.owner < kBattleDataSides && (hostile >> node.owner & 1u) != 0) return true;
    } else if (current != next) {
      const uint8_t* link = FirstLinkTo(block->routeNodes[current], next);
      if (link != nullptr && link[kRouteLinkOpenByte] == kLinkClosedByte) return true;
    }
    if (next == b) return false;
    current = next;
  }
  return false;
}

bool RouteEntersEnemyBase(BattleDataBlock* block, RouteBuildState* state, int32_t a, int32_t b, int32_t side) {
  if (block == nullptr || a == 0 || b == 0 || a == b || !IsNode(a) || !IsNode(b)) return false;
  const uint32_t hostile = GetSideHostileMask(side);
  int32_t current = a;
  for (int32_t hop = 0; hop < kMostHops; ++hop) {
    const int32_t next = NextAreaToward(block, state, current, b, kRouteTableA, false);
    if (!IsNode(next)) return false;
    const uint8_t* link = FirstLinkTo(block->routeNodes[current], next);
    if (link == nullptr) return false;
    if (link[kRouteLinkOpenByte] == kLinkClosedByte && block->routeNodes[next].base < kBattleBases) {
      const int32_t slot = link[kRouteLinkSlotByte];
      // The owner comes from the base of the map slot that the link names, not from the owner byte
      // of the node entered.
      const int32_t base = slot < kBattleMapSlots ? block->mapSlots[slot].base : kBattleNoBase;
      if (base >= 0 && base < kBattleBases) {
        const int32_t owner = block->bases[base].owner;
        if (owner >= 0 && owner < kBattleDataSides && (hostile >> owner & 1u) != 0) return true;
      }
    }
    if (next == b) return false;
    current = next;
  }
  return false;
}

namespace {

// IsRouteBlocked's mode of table B.
constexpr int32_t kRouteBlockedTableB = 1;

}  // namespace

bool ChooseRetreatNode(BattleDataBlock* block, RouteBuildState* state, int32_t side,
                       const hxgl::S_VECTOR4& fallback, int32_t node, hxgl::S_VECTOR4* outPoint,
                       int32_t* outNode) {
  *outPoint = fallback;
  *outNode = node;
  if (block == nullptr || !IsNode(node)) return false;
  const BattleRouteNodeRecord& from = block->routeNodes[node];
  const bool complete = IsRouteTableBuildComplete(state);
  // Nodes reached over a barred way are kept as a second choice.
  int32_t choice[2] = {kBattleNoRouteNode, kBattleNoRouteNode};
  uint16_t best[2] = {kRouteUnreachable, kRouteUnreachable};
  for (int32_t entry = 0; entry < kBattleAreas; ++entry) {
    // The retreat-node table's open entries: the side may fall back there.
    if (!IsByteEntryOpenForSideIn(*block, entry, side)) continue;
    const int32_t n = block->areas[entry].code;
    // While a build runs, the live column may be half written, so the copy from the last finished
    // build is read instead.
    const int16_t entryCost = complete ? from.rows[kRouteTableB][n] : from.backupRows[kRouteTableB][n];
    const uint16_t cost = static_cast<uint16_t>(entryCost);
    // During a build, an entry whose column is not finished and which `node` does not link to
    // directly counts as barred, because the walk finds no next node.
    const int32_t rank = IsRouteBlocked(block, state, side, node, n, kRouteBlockedTableB) ? 1 : 0;
    // Starting from kRouteUnreachable with a strict comparison leaves out entries that cannot be
    // reached and keeps the earlier entry on ties.
    if (cost < best[rank]) {
      best[rank] = cost;
      choice[rank] = n;
    }
  }
  // An unbarred entry wins at any cost: 1400 with a free way is taken over 900 with a barred one.
  const int32_t chosen = choice[0] != kBattleNoRouteNode ? choice[0] : choice[1];
  if (chosen == kBattleNoRouteNode) return false;
  const float* p = block->routeNodes[chosen].position;
  *outPoint = hxgl::S_VECTOR4{p[0], p[1], p[2], 1.0f};
  *outNode = chosen;
  return true;
}

bool FindCrowdedAreaNearest(int32_t from, int32_t* outArea, hxgl::S_VECTOR4* outPoint) {
  // A counter byte of 24 or more leaves room to stand.
  constexpr uint8_t kRoomyArea = 24;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || outArea == nullptr || outPoint == nullptr) return false;
  const RouteBuildState* routes = GetBattleSimServices().routeTableState();
  int32_t best = kNodes;
  uint32_t bestCost = 0;
  for (int32_t n = 1; n < kNodes; ++n) {
    const BattleRouteNodeRecord& node = block->routeNodes[n];
    if (node.state >= kRouteNodeUnusableState || node.area < kRoomyArea) continue;
    const uint32_t cost = GetRouteNodeTableEntry(block, routes, n, from);
    // The first roomy area is accepted whatever its cost, so an area can be returned even if no
    // route reaches it. `from` itself may be the answer when it qualifies.
    if (best == kNodes || cost < bestCost) {
      best = n;
      bestCost = cost;
    }
  }
  if (best == kNodes) return false;
  const float* p = block->routeNodes[best].position;
  *outArea = best;
  *outPoint = hxgl::S_VECTOR4{p[0], p[1], p[2], p[3]};
  return true;
}
