/*
 * Answers read-only questions about route nodes and grid cells by looking up records in the shared
 * battle data block and testing their bytes. Two policies for a bad node index sit side by side:
 * link, cell and gate lookups go through a helper that substitutes node 0, while the state, closed
 * and usable tests reject the index outright. The cell queries build on the gate test, so they
 * filter a cell's node bytes before asking it.
 */
#include "game/battle/mode/route_node_queries.h"

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_grid_queries.h"

namespace {

const BattleRouteNodeRecord* NodeRecord(int32_t node) {
  return GetRouteNodeRecord(node >= 0 && node < kBattleRouteNodes ? node : 0);
}

// The state of a node below 128; -1 (no state tested here) otherwise.
int32_t StateOf(int32_t node) {
  if (node < 0 || node >= kBattleRouteNodes) return -1;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return record != nullptr ? record->state : -1;
}

}  // namespace

static_assert(kRouteNoLinkSlot == kRouteNodeLinks, "none is the slot after the last");

// The link byte widens to int, so an area outside 0..255 matches nothing, while 128 or more can
// match an empty slot, whose byte has bit 7 set.
int32_t FindSlotByKindByte(const BattleRouteNodeRecord* record, int32_t area) {
  if (record == nullptr) return kRouteNoLinkSlot;
  for (int32_t slot = 0; slot < kRouteNoLinkSlot; ++slot) {
    if (record->links[slot][kRouteLinkNodeByte] == area) return slot;
  }
  return kRouteNoLinkSlot;
}

bool FindRouteNodeLink(int32_t a, int32_t b) {
  const BattleRouteNodeRecord* record = NodeRecord(a);
  const int32_t slot = FindSlotByKindByte(record, b);
  // A null record yields the no-slot value, so the slot test must come first to guard the
  // dereference.
  return slot < kRouteNoLinkSlot && record->links[slot][kRouteLinkOpenByte] == kRouteLinkTypeShared;
}

bool IsRouteNodeState5(int32_t node) { return StateOf(node) == kRouteNodeState5; }

bool IsRouteNodeState3Or4(int32_t node) {
  const int32_t state = StateOf(node);
  return state == kRouteNodeGateState || state == kRouteNodeWallState;
}

bool IsRouteNodeClosed(int32_t node) {
  if (node < 0 || node >= kBattleRouteNodes) return false;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return record != nullptr && record->barrier == kRouteNodeClosed;
}

bool IsRouteNodeUsable(int32_t node) {
  if (node < 1 || node >= kBattleRouteNodes) return false;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return record != nullptr && record->state < kRouteNodeUnusableState && record->barrier != kRouteNodeClosed;
}

void GetRouteNodeCell(int32_t node, int32_t* outX, int32_t* outZ) {
  const BattleRouteNodeRecord* record = NodeRecord(node);
  int32_t cell = 0;
  if (record != nullptr) {
    const hxgl::S_VECTOR4 position{record->position[0], record->position[1], record->position[2], 1.0f};
    cell = GridCellNumberAt(position);
  }
  // Cells are numbered row by row: with a side of 128, cell 650 gives x 10 and z 5.
  if (outX != nullptr) *outX = cell % kBattleGridSide;
  if (outZ != nullptr) *outZ = cell / kBattleGridSide;
}

bool IsRouteNodeGateClosed(int32_t node) {
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleRouteNodeRecord* record = NodeRecord(node);
  // Zone 255, the value before layout, stops here instead of indexing past the zone records.
  if (block == nullptr || record == nullptr || record->zone >= kBattleRouteZones) return false;
  const RouteZoneList& gate = block->routeZones[record->zone];
  return gate.active == 1 && gate.value < kRouteNodeNoAttrition;
}

namespace {

// The range test must precede the gate query, which would read 128 (no node) as node 0.
bool IsClosedGateOf(int32_t candidate, int32_t node) {
  return candidate >= 1 && candidate < kBattleRouteNodes && candidate != node && IsRouteNodeGateClosed(candidate);
}

int32_t GridAxisIndex(int32_t v) { return v >= 0 && v < kBattleGridSide ? v : 0; }

}  // namespace

bool IsGridCellRegionBlocked(int32_t x, int32_t z, int32_t node) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return false;
  const BattleGridCell& cell = block->grid[GridAxisIndex(z) * kBattleGridSide + GridAxisIndex(x)];
  if (IsClosedGateOf(cell.routeNodes[1], node)) return true;
  // Equal bytes name one node, already tested above.
  return cell.routeNodes[0] != cell.routeNodes[1] && IsClosedGateOf(cell.routeNodes[0], node);
}

uint8_t GetCellNodeByte(int32_t x, int32_t z, bool useSharedKind) {
  // This lookup takes z before x.
  const BattleGridCell* cell = GetGridCell(GridAxisIndex(z), GridAxisIndex(x));
  if (cell == nullptr) return kBattleNoRouteNode;
  return useSharedKind && cell->kind == kRouteCellKindShared ? cell->routeNodes[0] : cell->routeNodes[1];
}

bool IsNodeBalanceAbove84(const BattleRouteNodeRecord* record, int32_t side) {
  if (record == nullptr) return false;
  const int32_t balance = record->front;
  // For side 1 a front of -90 becomes 90 and passes; for another side it stays -90 and fails.
  return (side == 1 ? -balance : balance) > kRouteNodeFirmBalance;
}
