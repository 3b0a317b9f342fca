/*
 * Picks grid cells that a unit can use to stand in a route node's area or to cross from one node
 * to a neighbour. Crossing searches go through the node's own cell list and ask of each cell
 * whether it opens onto the neighbour, is free and has a matching cell beside it. Area searches
 * walk a table of offsets around a start cell instead. Both rest on the same cell records and on
 * the two mark planes of the simulation block, which are only read here. Most searches write their
 * output even when they fail, so the returned bool has to be checked.
 */
#include "game/battle/sim/route_node_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_geometry.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/battle_world_bounds.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"

namespace {

constexpr int32_t kSide = kBattleGridSide;
constexpr uint8_t kShapeShared = 5;
constexpr int32_t kNoSlot = kRouteNoLinkSlot;

bool InGrid(int32_t v) { return v >= 0 && v < kSide; }

// Each axis outside the grid is replaced by 0 on its own, so (-1, 5) reads cell (0, 5). Callers
// for whom the edge matters test InGrid first.
const BattleGridCell* CellAt(int32_t x, int32_t z) { return GetGridCell(InGrid(z) ? z : 0, InGrid(x) ? x : 0); }

bool IsCutShape(uint8_t shape) { return shape >= 1 && shape <= 4; }

bool IsMarked(const BattleSimBlock& work, int32_t plane, int32_t x, int32_t z) {
  const int32_t bit = (InGrid(z) ? z : 0) * kSide + (InGrid(x) ? x : 0);
  return (work.cellSets[plane][bit / 8] >> (bit % 8) & 1u) != 0;
}

// The first of the node's link slots naming `to`; 8 when none does.
int32_t SlotToward(int32_t node, int32_t to) {
  return FindSlotByKindByte(GetRouteNodeRecord(node >= 0 && node < kBattleRouteNodes ? node : 0), to);
}

// The link mask of the cell's part that belongs to `node`: byte 2 for its
// part node (byte 0), else byte 3.
uint8_t LinkMaskFor(const BattleGridCell& cell, int32_t node) {
  // A cell that does not belong to the node at all also gets the second mask, so membership has to
  // be tested separately, as both callers do.
  return cell.routeNodes[0] == node ? cell.baseBytes[0] : cell.baseBytes[1];
}

// The value 8 for no link fails the first test, so a missing link reads as closed without an
// invalid bit being asked.
bool HasSlotBit(uint8_t mask, int32_t slot) { return slot < 8 && (mask >> slot & 1u) != 0; }

// A cut cell faces (x2, z2) with the half of node c: the half of its part
// node (byte 0) lies toward growing u + v for shape 1, u - v for shape 2,
// and the other way for shapes 3 and 4.
bool FacesWithHalf(const BattleGridCell& cell, int32_t c, int32_t x, int32_t z, int32_t x2, int32_t z2) {
  // For shape 1 and the part node, a step to (x + 1, z) passes and one to (x - 1, z) fails; the
  // other node gets the opposite answers. The comparisons include equality so that straight steps,
  // which leave one axis unchanged, can pass.
  const bool part = cell.routeNodes[0] == c;
  switch (cell.kind) {
    case 1:
      return part ? x2 >= x && z2 >= z : x2 <= x && z2 <= z;
    case 2:
      return part ? x2 >= x && z2 <= z : x2 <= x && z2 >= z;
    case 3:
      return part ? x2 <= x && z2 <= z : x2 >= x && z2 >= z;
    case 4:
      return part ? x2 <= x && z2 >= z : x2 >= x && z2 <= z;
    default:
      return true;
  }
}

}  // namespace

bool IsCellFreeForNode(int32_t x, int32_t z, const BattleSimBlock& work, int32_t area, bool strict) {
  const BattleGridCell* cell = CellAt(x, z);
  if (cell == nullptr) return false;
  if (strict) {
    // This answer comes before the mark test, so in a strict search a shared cell whose part node
    // is the area counts as free even when it is marked.
    if (cell->kind == kShapeShared && cell->routeNodes[0] == area) return true;
    // Strict searches refuse the main node's half of a cut cell; the part node's half goes on to
    // the mark test.
    if (IsCutShape(cell->kind) && cell->routeNodes[1] == area) return false;
  }
  if (IsMarked(work, 0, x, z) || IsMarked(work, 1, x, z)) return false;
  return cell->routeNodes[1] == area || cell->routeNodes[0] == area;
}

// There are three outcomes: true for a cell to take, false with the cell reported as a possible
// fallback, and plain false. The outputs are untouched unless a fallback is reported, so the
// caller must preset them to tell the last two apart.
bool TestNeighbourCell(int32_t x, int32_t z, const BattleSimBlock& work, int32_t c, int32_t x2, int32_t z2, int32_t f,
                       bool accept, bool strict, int32_t* outX, int32_t* outZ) {
  const BattleGridCell* cell = CellAt(x, z);
  if (cell == nullptr) return false;
  if (IsCutShape(cell->kind) && !FacesWithHalf(*cell, c, x, z, x2, z2)) return false;
  const int32_t slot = SlotToward(c, f);
  if (slot == kNoSlot || (cell->routeNodes[0] != c && cell->routeNodes[1] != c)) return false;
  // Once the cell itself opens toward f, only the free test decides, and a marked cell is not
  // offered as a fallback.
  if (HasSlotBit(LinkMaskFor(*cell, c), slot)) return IsCellFreeForNode(x, z, work, c, strict);
  const int32_t back = SlotToward(f, c);
  if (back == kNoSlot) return false;
  const BattleGridCell* target = CellAt(x2, z2);
  // Here neither cell opens onto the other. With accept set that is enough, and the cell is taken
  // without asking whether it is free.
  if (target != nullptr && !HasSlotBit(LinkMaskFor(*target, f), back) && accept) return true;
  if (outX != nullptr && outZ != nullptr) {
    *outX = x;
    *outZ = z;
  }
  return false;
}

bool FindSplitCellAround(const BattleSimBlock& work, int32_t x, int32_t z, int32_t* outX, int32_t* outZ, int32_t node,
                         int32_t neighbour, bool accept, bool strict) {
  const BattleGridCell* cell = CellAt(x, z);
  // A cut cell that already holds the neighbour contains the crossing itself, so no step to
  // another cell is needed.
  if (cell != nullptr && IsCutShape(cell->kind) &&
      (cell->routeNodes[1] == neighbour || cell->routeNodes[0] == neighbour)) {
    *outX = x;
    *outZ = z;
    return true;
  }
  int32_t fallbackX = -1;
  int32_t fallbackZ = -1;
  for (int32_t dz = -1; dz <= 1; ++dz) {
    const int32_t nz = z + dz;
    if (!InGrid(nz)) continue;
    for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
      const int32_t dx = nx - x;
      // A sum of 1 or -1 leaves just the four straight neighbours; the diagonals give 0, 2 or -2,
      // as does the centre with 0. The order is z - 1, x - 1, x + 1, z + 1.
      if ((dz + dx != 1 && dz + dx != -1) || !InGrid(nx)) continue;
      // Reset for each neighbour, so that a test which reports nothing fails the InGrid check
      // below.
      int32_t reportedX = -1;
      int32_t reportedZ = -1;
      // The roles are swapped on purpose of the test: the cell beside is examined as the
      // neighbour's, and the centre cell as the target on the node's side.
      if (TestNeighbourCell(nx, nz, work, neighbour, x, z, node, accept, strict, &reportedX, &reportedZ)) {
        *outX = nx;
        *outZ = nz;
        return true;
      }
      // Only the first fallback inside the grid is kept.
      if (fallbackX < 0 && InGrid(reportedX) && InGrid(reportedZ)) {
        fallbackX = reportedX;
        fallbackZ = reportedZ;
      }
    }
  }
  // The fallback waits until all four neighbours have been tried, so a full match later in the
  // order wins over it.
  if (fallbackX >= 0) {
    *outX = fallbackX;
    *outZ = fallbackZ;
    return true;
  }
  *outX = x;
  *outZ = z;
  return false;
}

bool IsRouteNodeCellUsable(int32_t x, int32_t z, const RouteNodeCellSearch& search) {
  const BattleGridCell* cell = CellAt(x, z);
  if (cell == nullptr || search.work == nullptr) return false;
  // The mask and free tests come first because they read a single cell, while the search around it
  // may test four more. The cell that search finds is dropped; only its answer counts.
  if (!HasSlotBit(LinkMaskFor(*cell, search.node), search.slot)) return false;
  if (!IsCellFreeForNode(x, z, *search.work, search.node, search.strict)) return false;
  int32_t foundX = 0;
  int32_t foundZ = 0;
  return FindSplitCellAround(*search.work, x, z, &foundX, &foundZ, search.node, search.neighbour, search.accept,
                             search.strict);
}

namespace {

// The usable cell of `node`'s cell list (opening onto `neighbour`) with the
// smallest sum of axis distances to the reference cells (the first of equal
// ones); the first reference cell itself at once when usable.
bool FindUsableCellNear(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t node, int32_t neighbour,
                        const int32_t (*refs)[2], int32_t refCount, bool accept, bool strict) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node >= 0 && node < kBattleRouteNodes ? node : 0);
  // The slot is looked up once for the whole list. When the node has no link to the neighbour it
  // is 8, and every cell is then refused.
  const RouteNodeCellSearch search{&work, node, neighbour, SlotToward(node, neighbour), accept, strict};
  float best = std::numeric_limits<float>::max();
  int32_t bestX = 0;
  int32_t bestZ = 0;
  bool found = false;
  // A count beyond the list's capacity (a damaged record) is cut to it.
  const int32_t count =
      record == nullptr || record->cells == nullptr ? 0 : std::clamp(record->cellCount, 0, record->cellCapacity);
  for (int32_t i = 0; i < count; ++i) {
    // A listed cell packs x in the low seven bits and z in the next seven: 389 is 3 x 128 + 5, so
    // x = 5 and z = 3.
    const int32_t x = record->cells[i] & (kSide - 1);
    const int32_t z = (record->cells[i] >> 7) & (kSide - 1);
    if (!IsRouteNodeCellUsable(x, z, search)) continue;
    // With two references this also settles ties: for (2, 3) and (6, 3), cell (4, 3) has the same
    // sum of 4, yet (2, 3) wins even when it is listed later.
    if (x == refs[0][0] && z == refs[0][1]) {
      *outX = x;
      *outZ = z;
      return true;
    }
    float d = 0.0f;
    for (int32_t k = 0; k < refCount; ++k) {
      d += std::fabs(static_cast<float>(refs[k][0] - x)) + std::fabs(static_cast<float>(refs[k][1] - z));
    }
    if (d < best) {
      best = d;
      bestX = x;
      bestZ = z;
      found = true;
    }
  }
  *outX = found ? bestX : refs[0][0];
  *outZ = found ? bestZ : refs[0][1];
  // On failure the output is the first reference cell, which has not been found usable.
  return found;
}

}  // namespace

bool FindRouteNodeCellNear(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t node, int32_t neighbour,
                           int32_t refX, int32_t refZ, bool accept, bool strict) {
  const int32_t refs[1][2] = {{refX, refZ}};
  return FindUsableCellNear(work, outX, outZ, node, neighbour, refs, 1, accept, strict);
}

bool FindRouteNodeCellNearPair(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t node,
                               int32_t neighbour, int32_t x, int32_t z, int32_t x2, int32_t z2, bool accept,
                               bool strict) {
  const int32_t refs[2][2] = {{x, z}, {x2, z2}};
  return FindUsableCellNear(work, outX, outZ, node, neighbour, refs, 2, accept, strict);
}

// ------------------------------------------------------------- goal cells

const int8_t kGridCellSpiral[kGridCellSpiralLength][2] = {
    {0, 0},   {0, 1},   {-1, 0},  {0, -1}, {1, 0},  {-1, 1}, {-1, -1}, {1, -1}, {1, 1},  {0, 2},
    {-2, 0},  {0, -2},  {2, 0},   {-1, 2}, {-2, 1}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {2, 1},
    {1, 2},   {-2, 2},  {-2, -2}, {2, -2}, {2, 2},  {0, 3},  {-3, 0},  {0, -3}, {3, 0},  {-1, 3},
    {-3, 1},  {-3, -1}, {-1, -3}, {1, -3}, {3, -1}, {3, 1},  {1, 3},
};

namespace {

int32_t GridIndexOf(float v) {
  // Written as a negated range so that NaN, which fails every comparison, also gives 0. A value of
  // 4999 gives cell 4.
  if (!(v >= 0.0f && v < kBattleRecordWorldExtent)) return 0;
  return static_cast<int32_t>(v) / 1000;
}

hxgl::S_VECTOR4 CellCentre(int32_t x, int32_t z) {
  return hxgl::S_VECTOR4{static_cast<float>(x) * 1000.0f + 500.0f, 0.0f, static_cast<float>(z) * 1000.0f + 500.0f,
                         1.0f};
}

}  // namespace

bool FindCellOfAreaNear(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t node, int32_t start) {
  *outX = 0;
  *outZ = 0;
  const BattleRouteNodeRecord* record = node >= 0 && node < kBattleRouteNodes ? GetRouteNodeRecord(node) : nullptr;
  if (record == nullptr) return false;
  const int32_t x = GridIndexOf(record->position[0]);
  const int32_t z = GridIndexOf(record->position[2]);
  *outX = x;
  *outZ = z;
  // The remainder of a negative start is negative in C++, so the length is added before the second
  // remainder: with 37 entries, -1 becomes 36.
  int32_t c = ((start % kGridCellSpiralLength) + kGridCellSpiralLength) % kGridCellSpiralLength;
  for (int32_t i = 0; i < kGridCellSpiralLength; ++i) {
    // The step grows by one each round, so start 0 takes entries 0, 1, 3, 6, 10 and so on, not the
    // table in order. The cell returned is therefore not always the nearest free one.
    c = (c + i) % kGridCellSpiralLength;
    const int32_t cx = x + kGridCellSpiral[c][0];
    const int32_t cz = z + kGridCellSpiral[c][1];
    if (cx < 0 || cx >= kBattleGridSide || cz < 0 || cz >= kBattleGridSide) continue;
    if (!IsCellFreeForNode(cx, cz, work, node, true)) continue;
    *outX = cx;
    *outZ = cz;
    return true;
  }
  // The output still holds the cell under the area's own position, which GetAreaCellCentre turns
  // into a point even when this answers false.
  return false;
}

bool GetAreaCellCentre(const BattleSimBlock& work, int32_t node, int32_t start, hxgl::S_VECTOR4* out) {
  *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  if (node < 0 || node >= kBattleRouteNodes || GetRouteNodeRecord(node) == nullptr) return false;
  int32_t x = 0;
  int32_t z = 0;
  const bool found = FindCellOfAreaNear(work, &x, &z, node, start);
  *out = CellCentre(x, z);
  return found;
}

namespace {

constexpr int32_t kClosedAreaState = 5;
constexpr uint8_t kUnusableArea = 3;

}  // namespace

bool IsAreaClosed(int32_t area) {
  const BattleRouteNodeRecord* record = area >= 0 && area < kBattleRouteNodes ? GetRouteNodeRecord(area) : nullptr;
  return record != nullptr && record->state == kClosedAreaState;
}

bool FindAreaCellSpiral(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t* outArea, int32_t x,
                        int32_t z, int32_t area, bool strict) {
  *outX = x;
  *outZ = z;
  *outArea = area;
  if (area < 0 || area >= kBattleRouteNodes) return false;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(area);
  if (record == nullptr) return false;
  const bool closed = record->state == kClosedAreaState;
  // A closed area accepts the start cell as it is, with no look at the marks and before the
  // barrier test can refuse it.
  if (closed && InGrid(x) && InGrid(z)) {
    const BattleGridCell* cell = CellAt(x, z);
    if (cell != nullptr && (cell->routeNodes[1] == area || cell->routeNodes[0] == area)) return true;
  }
  if (strict && record->barrier == kUnusableArea) return false;
  // The table is walked in order from {0, 0}, so the start cell is tried first and nearer rings
  // come before farther ones.
  for (const int8_t* offset : kGridCellSpiral) {
    const int32_t cx = x + offset[0];
    const int32_t cz = z + offset[1];
    if (!InGrid(cx) || !InGrid(cz)) continue;
    const BattleGridCell* cell = CellAt(cx, cz);
    if (cell == nullptr) continue;
    // The cell's main area, else its part area, must be the area or (not
    // strict) joined both ways to it.
    int32_t found = kBattleRouteNodes;
    for (const int32_t candidate : {int32_t{cell->routeNodes[1]}, int32_t{cell->routeNodes[0]}}) {
      if (candidate >= kBattleRouteNodes) continue;
      // A link in one direction is not enough, since a unit sent to the joined area must also be
      // able to come back.
      if (candidate == area || (!strict && AreAreasLinked(candidate, area) && AreAreasLinked(area, candidate))) {
        found = candidate;
        break;
      }
    }
    if (found == kBattleRouteNodes) continue;
    if (IsMarked(work, 0, cx, cz) || IsMarked(work, 1, cx, cz)) continue;
    // Cells of closed areas are skipped unless the requested area is closed itself; then they are
    // allowed, or nothing of that area could be found.
    if (!closed && IsAreaClosed(found)) continue;
    *outX = cx;
    *outZ = cz;
    *outArea = found;
    return true;
  }
  return false;
}

void GetRouteExitPosition(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out) {
  if (out == nullptr) return;
  *out = position;
  const BattleSimBlock* work = GetBattleSimBlock();
  // The output already equals the input by now, so this and the later early returns leave the
  // caller with the unchanged position.
  if (work == nullptr || !IsInBattleWorldBounds(position)) return;
  // The node under the position as the unit step finds it.
  const int32_t node = GetGridCellInfluence(position);
  // Node 0 is treated as no node here, unlike in the area searches above, which accept it.
  if (node <= 0 || node >= kBattleRouteNodes) return;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  if (record == nullptr || record->area >= kRouteExitCrowdLimit) return;
  // Only the first link is followed, and a link byte outside the node range falls back to node 0.
  const int32_t first = record->links[0][kRouteLinkNodeByte];
  const int32_t neighbour = first < kBattleRouteNodes ? first : 0;
  int32_t nodeX = 0;
  int32_t nodeZ = 0;
  int32_t neighbourX = 0;
  int32_t neighbourZ = 0;
  GetRouteNodeCell(node, &nodeX, &nodeZ);
  GetRouteNodeCell(neighbour, &neighbourX, &neighbourZ);
  const BattleSimServices& services = GetBattleSimServices();
  int32_t x = 0;
  int32_t z = 0;
  // The strict search gets the first chance; the looser one runs only if it finds nothing. If both
  // fail, the position stays as it was.
  for (const bool strict : {true, false}) {
    if (services.findAreaCellNear(*work, &x, &z, neighbour, node, nodeX, nodeZ, neighbourX, neighbourZ, strict)) {
      *out = GridCellCenter(x, z);
      return;
    }
  }
}
