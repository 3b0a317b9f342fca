#include "game/battle/mode/route_node_setup.h"

#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/battle_record_defaults.h"
#include "game/battle/mode/route_node_queries.h"

namespace {

// Sections: start and layout; link byte 1; the link at a position;
// the cell link masks.

constexpr int32_t kClosedNodeState = 6;
constexpr uint8_t kNoRouteZone = 255;
constexpr uint8_t kUnplacedNodeType = 4;
constexpr uint8_t kLinkSlotByteAtSetup = 64;
constexpr int32_t kLinkLayoutFlagA = 1;
constexpr int32_t kLinkLayoutFlagB = 2;
constexpr int32_t kLinkLayoutTriple = 3;
constexpr int32_t kLinkLayoutFlagAKept = 4;
constexpr int32_t kLinkLayoutFlagBKept = 5;
constexpr uint8_t kCellKindPlain = 0;
constexpr uint8_t kNoCellBase = kBattleNoBase;
constexpr float kCellSize = 1000.0f;
constexpr float kCellMiddle = 500.0f;

bool InGrid(int32_t v) { return v >= 0 && v < kBattleGridSide; }

}  // namespace

// ------------------------------------------------------- start and layout

void InitRouteNode(BattleRouteNodeRecord* node) {
  if (node == nullptr) return;
  ConstructRouteNode(node);
  node->state = kClosedNodeState;
  node->zone = kNoRouteZone;
  node->barrier = kUnplacedNodeType;
}

bool InitRouteNodesFromLayout(BattleDataBlock* block, const uint8_t* layout, uint32_t size) {
  if (block == nullptr || layout == nullptr || size < kRouteNodeLayoutBytes) return false;
  for (int32_t i = 0; i < kBattleRouteNodes; ++i) {
    const uint8_t* entry = layout + static_cast<uint32_t>(i) * kRouteNodeLayoutEntryBytes;
    BattleRouteNodeRecord& node = block->routeNodes[i];
    InitRouteNode(&node);
    node.state = entry[0];
    node.position[0] = static_cast<float>(entry[1]) * kCellSize + kCellMiddle;
    node.position[1] = 0.0f;
    node.position[2] = static_cast<float>(entry[2]) * kCellSize + kCellMiddle;
    node.position[3] = 1.0f;
    node.zone = 0;
    node.barrier = 0;
  }
  return true;
}

bool InitRouteLinksFromLayout(BattleDataBlock* block, const uint8_t* layout, uint32_t size) {
  if (block == nullptr || layout == nullptr || size < kRouteLinkLayoutBytes) return false;
  for (int32_t i = 0; i < kBattleRouteNodes; ++i) {
    const uint8_t* record = layout + static_cast<uint32_t>(i) * kRouteLinkLayoutRecordBytes;
    for (int32_t slot = 0; slot < kRouteNodeLinks; ++slot) {
      const uint8_t* triple = record + slot * kLinkLayoutTriple;
      uint8_t* link = block->routeNodes[i].links[slot];
      link[kRouteLinkNodeByte] = triple[0];
      link[kRouteLinkSlotByte] = kLinkSlotByteAtSetup;
      link[kRouteLinkOpenByte] = link[kLinkLayoutFlagAKept] = triple[kLinkLayoutFlagA];
      link[kRouteLinkKindByte] = link[kLinkLayoutFlagBKept] = triple[kLinkLayoutFlagB];
    }
  }
  return true;
}

bool InitGridFromLayout(BattleDataBlock* block, const uint8_t* layout, uint32_t size) {
  if (block == nullptr || layout == nullptr || size < kGridLayoutBytes) return false;
  for (int32_t k = 0; k < kBattleGridCells; ++k) {
    const uint8_t* entry = layout + static_cast<uint32_t>(k) * kGridLayoutEntryBytes;
    BattleGridCell& cell = block->grid[k];
    cell.routeNodes[0] = entry[0];
    cell.routeNodes[1] = entry[1];
    cell.baseBytes[0] = entry[2];
    cell.baseBytes[1] = entry[3];
    cell.kind = entry[4];
    for (uint8_t& base : cell.pair) base = kNoCellBase;
    for (uint8_t& base : cell.spread) base = kNoCellBase;
  }
  return true;
}

// ------------------------------------------------------------- link byte 1

uint8_t GetLinkByte1(int32_t neighbour, const BattleRouteNodeRecord* record) {
  const int32_t slot = FindSlotByKindByte(record, neighbour);
  return slot < kRouteNoLinkSlot ? record->links[slot][kRouteLinkSlotByte] : kRouteLinkNoSlotByte;
}

// ------------------------------------------------------ link at a position

int32_t SetRouteLinkAtPosition(BattleDataBlock* block, int32_t node, const hxgl::S_VECTOR4& position,
                               uint8_t flagA, uint8_t flagB) {
  if (block == nullptr || node < 0 || node >= kBattleRouteNodes) return kBattleNoRouteNode;
  int32_t x = 0;
  int32_t z = 0;
  WorldToGridCell(position, &x, &z);
  // A point off the field reads the first cell.
  if (x < 0 || x >= kBattleGridSide) x = 0;
  if (z < 0 || z >= kBattleGridSide) z = 0;
  const BattleGridCell& cell = block->grid[z * kBattleGridSide + x];
  BattleRouteNodeRecord& record = block->routeNodes[node];
  // A cell byte is asked only when it names a node: a byte with bit 7 set
  // (no node) would match the first empty slot, set flags on it and answer
  // a neighbour past the nodes.
  int32_t neighbour = cell.routeNodes[1];
  int32_t slot = neighbour < kBattleNoRouteNode ? FindSlotByKindByte(&record, neighbour) : kRouteNoLinkSlot;
  if (slot >= kRouteNoLinkSlot && cell.routeNodes[0] < kBattleNoRouteNode) {
    neighbour = cell.routeNodes[0];
    slot = FindSlotByKindByte(&record, neighbour);
  }
  if (slot >= kRouteNoLinkSlot) return kBattleNoRouteNode;
  record.links[slot][kRouteLinkOpenByte] = flagA;
  record.links[slot][kRouteLinkKindByte] = flagB;
  return neighbour;
}

// ------------------------------------------------------- cell link masks

bool ToggleCellLinkBit(CellLinkEditRecord* edits, BattleDataBlock* block, int32_t x, int32_t z, int32_t neighbour,
                       bool on) {
  if (edits == nullptr || block == nullptr || !InGrid(x) || !InGrid(z)) return false;
  BattleGridCell& cell = block->grid[z * kBattleGridSide + x];
  CellLinkEdit* entry = nullptr;
  CellLinkEdit* firstFree = nullptr;
  for (CellLinkEdit& e : edits->entries) {
    if (IsCellLinkEditFree(e)) {
      firstFree = &e;
      break;
    }
    if (e.x == x && e.z == z) {
      entry = &e;
      break;
    }
  }
  const uint8_t second = cell.routeNodes[1];
  const BattleRouteNodeRecord& node = block->routeNodes[second < kBattleNoRouteNode ? second : 0];
  // A neighbour outside the nodes (the script names a cell without a node
  // as 128) leads through no slot: matched as a key it would find an empty
  // slot and spend one of the four entries on a meaningless bit.
  const bool isNode = neighbour >= 0 && neighbour < kBattleNoRouteNode;
  const int32_t slot = isNode ? FindSlotByKindByte(&node, neighbour) : kRouteNoLinkSlot;
  if (entry == nullptr) {
    if (firstFree == nullptr) return false;
    if (second == 0 || second >= kBattleNoRouteNode || cell.kind != kCellKindPlain) return false;
    if (slot >= kRouteNoLinkSlot || (cell.baseBytes[1] & (1u << slot)) == 0) return false;
    entry = firstFree;
    entry->x = static_cast<uint8_t>(x);
    entry->z = static_cast<uint8_t>(z);
    entry->mask = entry->firstMask = cell.baseBytes[1];
  }
  // A remembered cell whose node has no slot to the neighbour keeps its
  // mask (there is no bit 8 in a byte), but it is stored all the same.
  uint32_t mask = entry->mask;
  if (slot < kRouteNoLinkSlot) mask = on ? mask | (1u << slot) : mask & ~(1u << slot);
  entry->mask = static_cast<uint8_t>(mask);
  cell.baseBytes[1] = entry->mask;
  return true;
}

void ApplyCellLinkEdits(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (const CellLinkEdit& e : block->map.linkEdits.entries) {
    if (IsCellLinkEditFree(e)) continue;
    block->grid[e.z * kBattleGridSide + e.x].baseBytes[1] = e.mask;
  }
}
