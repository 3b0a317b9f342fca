/*
 * Moves armies, groups, units and mounts out of a route node or a grid cell when a request slot in
 * the battle data block asks for it. A node request gathers one free cell from each usable linked
 * node and sends what stands in the node to the nearest of them; a cell request rates the four
 * neighbouring cells and moves what stands in the cell to the best one. Both paths work on the
 * shared battle block, the actors and the simulation's mount records. In a node move the armies
 * are handled before the leaders and mounts, because those steps read their new place from the
 * army records.
 */
#include "game/battle/scene/unit_relocation.h"

// Sections: helpers, the requests, the route node, the cell, the moves.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_spawn.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/mount_record.h"

namespace {

// ------------------------------------------------------------------ helpers ---

constexpr int32_t kClosedNode = 5;
// A link slot's two state bytes, both 2 on an open link.
constexpr int32_t kLinkOpenByte = 2;
constexpr int32_t kLinkKindByte = 3;
constexpr uint8_t kOpenLink = 2;
// Two separate bits, 0x1 and 0x4, of an army's flags; either one set is enough to leave the army
// where it is.
constexpr uint32_t kArmyOutOrWithdrawn = 0x5;
// Tested in flagsB, not in flags.
constexpr uint32_t kArmyExcluded = 0x100;
// Both the starting best and the cutoff of the nearest search, so a candidate this far away or
// farther is never chosen.
constexpr float kFarthest = 128000.0f;
// Must be at least the number of links in a node record, since each link can add one candidate,
// and at least 1 for the fallback cell.
constexpr int32_t kMaxCandidates = 8;
// Mount actors follow the 150 unit actors, so mount 3 is actor 153.
constexpr int32_t kFirstMount = 150;
// A mount record in use: it may take an owner (bit 15) and is not ridden
// (bit 16).
constexpr uint32_t kMountRidden = 0x10000u;
// The mask for reading both bits at once: a masked value of 0x8000 is a mount in use without a
// rider, while 0x18000 is a ridden one.
constexpr uint32_t kMountInUseBits = kMountMayTakeOwner | kMountRidden;

// Accepts node 0, which RelocateFromRouteNode refuses as the node to leave but may still reach
// through a link.
bool ValidNode(int32_t node) { return node >= 0 && node < kBattleNoRouteNode; }

// A node without a record counts as closed, so callers never pick it as a destination.
bool NodeClosed(int32_t node) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return record == nullptr || record->state == kClosedNode;
}

// Cells are numbered row by row along x and are 1000 units wide: column 3 of row 2 gives x 3500
// and z 2500. The height is left at 0, so a caller that places actors must supply the ground
// height itself.
void CellCentre(int32_t cell, float out[4]) {
  out[0] = static_cast<float>(cell % kBattleGridSide) * 1000.0f + 500.0f;
  out[1] = 0.0f;
  out[2] = static_cast<float>(cell / kBattleGridSide) * 1000.0f + 500.0f;
  out[3] = 1.0f;
}

// Element 1, the height, is left out, so candidates at height 0 compare fairly with positions on
// raised ground.
float HorizontalDistance(const float a[4], const float b[4]) {
  const float dx = a[0] - b[0];
  const float dz = a[2] - b[2];
  return std::sqrt(dx * dx + dz * dz);
}

// Whether the point stands in the node: either of its route nodes.
bool PointInNode(const float point[4], int32_t node) {
  // Both start as no node, so if the lookup leaves them unset the point matches no valid node.
  int32_t second = kBattleNoRouteNode;
  int32_t first = kBattleNoRouteNode;
  GetPointRouteNodes(point, &second, &first);
  return second == node || first == node;
}

CActDataBase* Actor(int32_t index) { return ActorAtIndex(GetActorManager(), index); }

void ActorPoint(CActDataBase* actor, float out[4]) {
  const hxgl::S_VECTOR4& at = actor->GetPosition()->Position;
  out[0] = at.x;
  out[1] = at.y;
  out[2] = at.z;
  out[3] = 1.0f;
}

// The actor placed at (x, y, z); its angle stays.
void PlaceActor(CActDataBase* actor, float x, float y, float z) {
  hxgl::S_VECTOR4& at = actor->GetPosition()->Position;
  at.x = x;
  at.y = y;
  at.z = z;
  at.w = 1.0f;
}

// The nearest candidate centre to `from` by horizontal distance, searched
// from 128,000 units out, the first of equal distances winning; false when
// none is nearer than that.
bool NearestCandidate(const int32_t* cells, int32_t count, const float from[4], float out[4]) {
  // The output is written only when a candidate wins; on false the caller's point still holds its
  // earlier contents and must not be used.
  float best = kFarthest;
  bool found = false;
  for (int32_t i = 0; i < count; ++i) {
    float centre[4];
    CellCentre(cells[i], centre);
    const float d = HorizontalDistance(centre, from);
    // Written as a negated less-than so that a distance that is not a number is skipped as well.
    if (!(d < best)) continue;
    best = d;
    for (int32_t k = 0; k < 4; ++k) out[k] = centre[k];
    found = true;
  }
  return found;
}

// The army's current group stands in the node.
bool ArmyInNode(const BattleArmyRecord& army, int32_t node) {
  // Reads the node stored in the group record, not the army's position, so an army counts by its
  // group even when its own point lies elsewhere.
  const BattleGroupRecord* group = GetGroupRecord(army.group);
  return group != nullptr && group->node == node;
}

bool IsPlayerArmy(const BattlePlayerBlock* players, int32_t army) {
  if (players == nullptr) return false;
  // The count is clamped so that a bad value in the block cannot run past the player array.
  for (int32_t p = 0; p < std::clamp(players->playerCount, 0, kBattlePlayerCount); ++p) {
    if (players->players[p].army == army) return true;
  }
  return false;
}

// A unit qualifies when it has a real group, belongs to side 0 or 1 and is not fixed in place;
// others are left alone by both kinds of move.
bool IsFieldUnit(const BattleUnitRecord& unit) {
  return unit.group >= 0 && unit.group < kBattleNoGroup && (unit.side == 0 || unit.side == 1) &&
         (unit.flags & kUnitFlagFixed) == 0;
}

// The player's mount actor's record in the simulation block, which takes
// the mount's new place with it.
void PlaceMountRecord(const BattlePlayerRecord& player, const float at[3]) {
  // The record index is the bare mount index, whereas the actor index has 150 added.
  BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr || player.mount < 0 || player.mount >= kSimMounts) return;
  MountRecord& record = sim->mounts[player.mount];
  record.position.x = at[0];
  record.position.y = at[1];
  record.position.z = at[2];
  record.position.w = 1.0f;
}

// A player's mount actor (150 + its mount index, none from 150 on) that
// carries no rider; null otherwise.
CActDataBase* FreePlayerMount(const BattlePlayerRecord& player) {
  if (player.mount < 0 || player.mount >= kBattleUnits) return nullptr;
  CActDataBase* mount = Actor(kFirstMount + player.mount);
  // A mount with a rider is left out, so these moves do not pull it from under whoever sits on it.
  if (mount == nullptr || mount->GetStatus()->GetRider() != nullptr) return nullptr;
  return mount;
}

}  // namespace

// -------------------------------------------------------------- the requests ---

void ProcessRelocationRequests() {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return;
  for (auto& slot : block->map.relocations) {
    if (slot[0] == kRelocateNone) continue;
    if (slot[0] == kRelocateRouteNode) {
      RelocateFromRouteNode(slot[1]);
    } else if (slot[0] == kRelocateCell) {
      // The slot holds z in word 2 and x in word 3, hence the swapped order of the arguments.
      RelocateFromCell(slot[3], slot[2]);
    }
    // The slot is emptied whatever the outcome, so a request refused by the hold flags or left
    // without a destination is not tried again next time.
    slot[0] = kRelocateNone;
    slot[1] = slot[2] = slot[3] = kBattleNoRouteNode;
  }
}

// ------------------------------------------------------------ the route node ---

int32_t FindFreeCellNear(int32_t node, int32_t from) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || record == nullptr || !ValidNode(node) || record->cells == nullptr) return -1;
  // Splits the cell index into column and row, so that distances are counted in grid steps rather
  // than by the difference of indices.
  const int32_t fx = from % kBattleGridSide;
  const int32_t fz = from / kBattleGridSide;
  int32_t best = -1;
  int32_t bestDistance = 0;
  // Limits the count to the list's capacity, so the loop stays within the cell array.
  const int32_t count = std::clamp(record->cellCount, 0, record->cellCapacity);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t cell = record->cells[i];
    // Only cells of kind 0 count as free.
    if (cell < 0 || cell >= kBattleGridCells || block->grid[cell].kind != 0) continue;
    // Steps along x plus steps along z: from column 4, row 4, a cell at (6, 5) is 3 away and one
    // at (4, 6) is 2 away, so the latter wins. Equal distances keep the earlier cell in the node's
    // list.
    const int32_t d = std::abs(cell % kBattleGridSide - fx) + std::abs(cell / kBattleGridSide - fz);
    if (best < 0 || d < bestDistance) {
      best = cell;
      bestDistance = d;
    }
  }
  return best;
}

// Offers MovePlayersToCells at most one cell per link, each the free cell of an open neighbour
// closest to this node's first cell. It does nothing while a hold flag is set.
void RelocateFromRouteNode(int32_t node) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || TestGameModeFlags(kRelocationHoldFlags, 0)) return;
  if (node < 1 || node >= kBattleNoRouteNode) return;
  const BattleRouteNodeRecord& record = block->routeNodes[node];
  // The cells are searched near the closed node's first cell.
  const int32_t from = record.cells != nullptr && record.cellCount > 0 ? record.cells[0] : 0;
  int32_t candidates[kMaxCandidates];
  int32_t count = 0;
  for (const auto& link : record.links) {
    const int32_t other = link[0];
    if (!ValidNode(other) || NodeClosed(other)) continue;
    const int32_t cell = FindFreeCellNear(other, from);
    if (cell < 0) continue;
    const BattleGridCell& found = block->grid[cell];
    // A cell can belong to two nodes; one that also lists the node being left is refused, since
    // whatever moved there could still count as standing in it.
    if (found.routeNodes[0] == node || found.routeNodes[1] == node) continue;
    candidates[count++] = cell;
  }
  // With no usable neighbour, the cell under the first player's army becomes the sole destination;
  // if that army or its cell cannot be found, nothing moves.
  if (count == 0) {
    const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
    const BattleArmyRecord* army = players != nullptr ? GetArmyRecord(players->players[0].army) : nullptr;
    int32_t cell = -1;
    if (army == nullptr || GetGridCellAt(army->position, &cell) == nullptr) return;
    candidates[count++] = cell;
  }
  MovePlayersToCells(candidates, count, node);
}

// ------------------------------------------------------------------ the cell ---

int32_t RateRelocationCell(int32_t node, int32_t other, int32_t cell, const float position[4]) {
  (void)cell;
  (void)position;
  // Ratings order the choice in RelocateFromCell: 2 for a cell of the same open node, 1 for an
  // open node reached over an open link, 0 for no move. The cell and the position do not affect
  // the result.
  if (!ValidNode(node) || !ValidNode(other)) return 0;
  if (other == node) {
    // A closed node's own cell rates 3 when the stage allows the point;
    // the stage test joins here with the stage root.
    return NodeClosed(node) ? 0 : 2;
  }
  if (NodeClosed(other)) return 0;
  for (const auto& link : GetRouteNodeRecord(node)->links) {
    // The first link naming the other node decides, and both state bytes must be open. Only this
    // node's own links are searched, so a link recorded just on the other side does not count.
    if (link[0] == other) return link[kLinkOpenByte] == kOpenLink && link[kLinkKindByte] == kOpenLink ? 1 : 0;
  }
  return 0;
}

namespace {

// The cell's route node at its test point (500, 999 inside the cell): the
// first node when that point lies in the cell's half, else the second.
int32_t CellTestNode(int32_t x, int32_t z, float point[4]) {
  // Column 3 and row 2 give the test point x 3500, z 2999, close to the far z edge of the cell.
  point[0] = static_cast<float>(x) * 1000.0f + 500.0f;
  point[1] = 0.0f;
  point[2] = static_cast<float>(z) * 1000.0f + 999.0f;
  point[3] = 1.0f;
  return RouteNodeAtPoint(point);
}

}  // namespace

// Compares the node at the cell's test point with those of its four direct neighbours and moves
// the contents to the highest rated one, if any rates above 0.
void RelocateFromCell(int32_t x, int32_t z) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || TestGameModeFlags(kRelocationHoldFlags, 0)) return;
  if (x < 0 || x >= kBattleGridSide || z < 0 || z >= kBattleGridSide) return;
  const int32_t cell = z * kBattleGridSide + x;
  const BattleGridCell& here = block->grid[cell];
  if (here.kind != 0 || here.value >= kBattleAreas) return;
  float point[4];
  const int32_t node = CellTestNode(x, z, point);
  constexpr int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  int32_t best = -1;
  int32_t bestRating = 0;
  for (const auto& step : kSteps) {
    const int32_t nx = x + step[0];
    const int32_t nz = z + step[1];
    // Checked on column and row before an index is formed; otherwise a step past the right edge
    // would land on the first cell of the next row.
    if (nx < 0 || nx >= kBattleGridSide || nz < 0 || nz >= kBattleGridSide) continue;
    float neighbourPoint[4];
    const int32_t other = CellTestNode(nx, nz, neighbourPoint);
    const int32_t rating = RateRelocationCell(node, other, nz * kBattleGridSide + nx, neighbourPoint);
    // Strictly greater, so equal ratings keep the earlier step in the order -x, +x, -z, +z. If the
    // -x neighbour rates 1 and the +z one rates 2, +z is taken; if both rate 1, -x stays.
    if (rating > bestRating) {
      bestRating = rating;
      best = nz * kBattleGridSide + nx;
    }
  }
  if (best >= 0) MoveUnitsToCell(cell, best);
}

// ----------------------------------------------------------------- the moves ---

void MovePlayersToCells(const int32_t* cells, int32_t count, int32_t node) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || cells == nullptr || count <= 0 || !ValidNode(node)) return;
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  // Zero without a player block, which skips both player loops and leaves the first army null
  // below.
  const int32_t playerCount = players != nullptr ? std::clamp(players->playerCount, 0, kBattlePlayerCount) : 0;
  float target[4];
  for (int32_t p = 0; p < playerCount; ++p) {
    const BattleArmyRecord* army = GetArmyRecord(players->players[p].army);
    // Player armies are chosen by node alone; the side and flag tests of the next loop do not
    // apply to them.
    if (army == nullptr || !ArmyInNode(*army, node)) continue;
    if (NearestCandidate(cells, count, army->position, target)) SetArmyTargetPosition(target, army->index, army->angle);
  }
  for (BattleArmyRecord& army : block->armies) {
    if (army.side != 0 && army.side != 1) continue;
    if ((army.flags & kArmyOutOrWithdrawn) != 0 || (army.flagsB & kArmyExcluded) != 0) continue;
    // Player armies had their turn in the loop above and are skipped here so that none is given a
    // target twice.
    if (IsPlayerArmy(players, army.index) || !ArmyInNode(army, node)) continue;
    if (NearestCandidate(cells, count, army.position, target)) SetArmyTargetPosition(target, army.index, army.angle);
  }
  // Looked up after the army loops, and its position is read further down as the place for the
  // leaders.
  const BattleArmyRecord* firstArmy = playerCount > 0 ? GetArmyRecord(players->players[0].army) : nullptr;
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    const BattleUnitRecord& unit = block->units[u];
    CActDataBase* actor = Actor(u);
    if (!IsFieldUnit(unit) || actor == nullptr) continue;
    float at[4];
    ActorPoint(actor, at);
    if (!PointInNode(at, node)) continue;
    // Only leaders standing in the node are placed, at the first player's army position including
    // its height; without that army no unit actor is moved here.
    if ((unit.flags & kUnitFlagLeader) != 0 && firstArmy != nullptr) {
      PlaceActor(actor, firstArmy->position[0], firstArmy->position[1], firstArmy->position[2]);
    }
  }
  for (int32_t p = 0; p < playerCount; ++p) {
    CActDataBase* mount = FreePlayerMount(players->players[p]);
    const BattleArmyRecord* army = GetArmyRecord(players->players[p].army);
    if (mount == nullptr || army == nullptr) continue;
    float at[4];
    ActorPoint(mount, at);
    if (!PointInNode(at, node)) continue;
    // Takes x and z from the player's own army but keeps the mount's present height.
    const float to[3] = {army->position[0], at[1], army->position[2]};
    PlaceActor(mount, to[0], to[1], to[2]);
    PlaceMountRecord(players->players[p], to);
  }
  // The simulation's mounts in use (may take an owner, not ridden) that
  // stand in the node start over.
  if (BattleSimBlock* sim = GetBattleSimBlock()) {
    for (int32_t m = 0; m < kSimMounts; ++m) {
      MountRecord& record = sim->mounts[m];
      if ((record.flags & kMountInUseBits) != kMountMayTakeOwner) continue;
      // Runs after the players' mounts were placed, so a record moved above is tested at its new
      // position and is not reset for having stood in the node before.
      const float at[4] = {record.position.x, record.position.y, record.position.z, 1.0f};
      if (PointInNode(at, node)) InitMountRecord(m, &record);
    }
  }
}

// Shifts groups, unit actors and free player mounts from one cell to the centre of another. Unlike
// the node move it writes group positions and nodes directly, without going through
// SetArmyTargetPosition.
void MoveUnitsToCell(int32_t cell, int32_t target) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || cell < 0 || cell >= kBattleGridCells || target < 0 || target >= kBattleGridCells) return;
  const BattleGridCell& from = block->grid[cell];
  // Groups and units are matched against the cell's second route node, so those in the cell that
  // belong to another node stay put.
  const int32_t node = from.routeNodes[1];
  float point[4];
  CellCentre(target, point);
  // Actors and mounts are set down at ground height, while the group records below keep height 0.
  point[1] = StageGroundHeightAt(point[0], point[2]);
  const int32_t targetNode = std::min<int32_t>(block->grid[target].routeNodes[1], kBattleNoRouteNode - 1);
  for (BattleGroupRecord& group : block->groups) {
    if ((group.flags & (kGroupOut | kGroupEmpty)) != 0 || group.node != node) continue;
    int32_t at = -1;
    // The node test alone is too wide, since a node can span many cells; the group's position must
    // also fall in this very cell.
    if (GetGridCellAt(group.position, &at) == nullptr || at != cell) continue;
    group.position[0] = point[0];
    group.position[1] = 0.0f;
    group.position[2] = point[2];
    group.position[3] = 1.0f;
    group.node = targetNode;
    BattleArmyRecord* army = GetArmyRecord(group.army);
    // The army record follows only when this group is its current one, which keeps the two
    // positions equal; moving another of its groups leaves the army's point alone.
    if (army != nullptr && army->group == group.index) {
      for (int32_t i = 0; i < 4; ++i) army->position[i] = group.position[i];
    }
  }
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    CActDataBase* actor = Actor(u);
    if (!IsFieldUnit(block->units[u]) || actor == nullptr) continue;
    float at[4];
    int32_t atCell = -1;
    ActorPoint(actor, at);
    int32_t second = kBattleNoRouteNode;
    // Asks for the second node alone, to compare like with like against the cell's second node.
    GetPointRouteNodes(at, &second, nullptr);
    if (GetGridCellAt(at, &atCell) == nullptr || atCell != cell || second != node) continue;
    PlaceActor(actor, point[0], point[1], point[2]);
  }
  if (BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) {
    for (int32_t p = 0; p < std::clamp(players->playerCount, 0, kBattlePlayerCount); ++p) {
      CActDataBase* mount = FreePlayerMount(players->players[p]);
      if (mount == nullptr) continue;
      float at[4];
      int32_t atCell = -1;
      ActorPoint(mount, at);
      // Mounts are matched by cell only, with no node test, so a free mount anywhere in the cell
      // is moved.
      if (GetGridCellAt(at, &atCell) == nullptr || atCell != cell) continue;
      PlaceActor(mount, point[0], point[1], point[2]);
      // The simulation record gets the same point as the actor, ground height included, so the two
      // do not drift apart.
      PlaceMountRecord(players->players[p], point);
    }
  }
}
