/*
 * Ties points of the battle world to route nodes and ground heights, and places armies on them.
 * Grid cells supply up to two candidate nodes for a point; ValidateSpawnPoint chooses one that can
 * be reached from a given node, then lets SnapToGround move the point and set its height.
 * SetArmyTargetPosition writes an army's position to its battle and AI records and gives its
 * groups their places in formation. QueueUnitIndices fills the index queues. The ground tests go
 * through the actor services, while records come from the battle data and simulation blocks.
 */
#include "game/battle/sim/battle_point_queries.h"

#include <algorithm>

#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_record_defaults.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"

// The outputs come in the order second, first: `second` takes routeNodes[1] and `first` takes
// routeNodes[0], the latter only inside the cell's half. Off the grid both are kBattleNoRouteNode.
void GetPointRouteNodes(const float point[4], int32_t* second, int32_t* first) {
  int32_t a = kBattleNoRouteNode;
  int32_t b = kBattleNoRouteNode;
  if (const BattleGridCell* cell = GetGridCellAt(point)) {
    a = cell->routeNodes[1];
    if (IsPointInCellHalf(point, *cell)) b = cell->routeNodes[0];
  }
  if (second != nullptr) *second = a;
  if (first != nullptr) *first = b;
}

hxgl::S_VECTOR4 GetActorPositionOf(const BattleUnitRecord* unit) {
  // A record that names no unit (150) has no actor: actor 150 is the first
  // mount's, never the unit's.
  if (unit == nullptr || unit->index < 0 || unit->index >= kBattleUnits) return *ActorZeroPoint();
  return *GetActorPosition(unit->index);
}

hxgl::S_VECTOR4 GetUnitActorPosition(int32_t unit) { return GetActorPositionOf(GetUnitRecord(unit)); }

uint8_t TestGridCellAtActor(const BattleUnitRecord* unit) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || unit == nullptr) return kBattleNoRouteNode;
  const hxgl::S_VECTOR4 position = GetActorPositionOf(unit);
  return TestGridCellAt(position, block->grid[GridCellNumberAt(position)]);
}

bool TestPointPlacement(const float point[4], int32_t* node, float adjusted[4]) {
  const BattleGridCell* cell = GetGridCellAt(point);
  if (cell == nullptr || cell->kind == 6) return false;
  int32_t second = kBattleNoRouteNode;
  int32_t first = kBattleNoRouteNode;
  GetPointRouteNodes(point, &second, &first);
  // The half's own node wins where the point lies in the half; otherwise the cell's second node is
  // used. The outputs are written only once a node is found.
  const int32_t at = first < kBattleNoRouteNode ? first : second;
  if (at < 0 || at >= kBattleNoRouteNode) return false;
  if (node != nullptr) *node = at;
  if (adjusted != nullptr) {
    adjusted[0] = point[0];
    // The height is set to 0, not measured, so a caller that needs the ground must snap the point
    // itself.
    adjusted[1] = 0.0f;
    adjusted[2] = point[2];
    adjusted[3] = 1.0f;
  }
  return true;
}

namespace {

// The cell kind whose half is the whole cell.
constexpr uint8_t kCellKindWhole = 5;
constexpr float kSpawnCellSize = 100.0f;
constexpr float kSpawnProbeHeight = 30000.0f;
constexpr uint32_t kModeSpecialSpawnNodes = 0x4000u;
constexpr int32_t kSpawnSpecialNodeState = 5;
// The zone byte is the index of the node's zone (gate) record; the nodes of
// zone 3 never take a spawn, whatever that record's state.
constexpr uint8_t kClosedZone = 3;
constexpr uint8_t kOpenLinkState = 2;
constexpr int32_t kWalkMapCollision = 0;
constexpr int32_t kWalkMapRefuse = 1;

// Whether x and z lie on the walk maps (which cover the battle world);
// written so that a coordinate that is not a number fails too.
bool HasWalkCell(const float point[4]) {
  // WalkCell relies on this test: converting a float that is not a number to an integer is
  // undefined, and -50 would truncate to cell 0.
  return point[0] >= 0.0f && point[0] < kBattleRecordWorldExtent && point[2] >= 0.0f &&
         point[2] < kBattleRecordWorldExtent;
}

bool IsClosedCellClass(int32_t kind) {
  return kind == 3 || kind == 7 || kind == 13 || kind == 14 || kind == 15;
}

// The point's 100-unit walk-map cell (whole cells, so truncated).
int32_t WalkCell(float coordinate) { return static_cast<int32_t>(coordinate / kSpawnCellSize); }
float WalkCellCentre(float coordinate) {
  // For example 1234 lies in cell 12, whose centre is 1250.
  return static_cast<float>(WalkCell(coordinate)) * kSpawnCellSize + kSpawnCellSize * 0.5f;
}

bool WalkMapMarked(int32_t map, const float point[4]) {
  return GetActorServices().stageWalkMapMarked(map, WalkCell(point[0]), WalkCell(point[2]));
}

// The collision height under x, z searched from high above the stage;
// 0 when nothing was hit.
float CollisionHeightFromAbove(const float point[4]) {
  const hxgl::S_VECTOR4 probe{point[0], kSpawnProbeHeight, point[2], 1.0f};
  return GetActorServices().collisionHeightAt(&probe);
}

// On false the point is left as it was; on true only its height changes.
bool SnapToTerrain(float point[4], bool noTerrain) {
  if (noTerrain) return false;
  const hxgl::S_VECTOR4 at{point[0], point[1], point[2], point[3]};
  point[1] = GetActorServices().terrainHeightAt(&at);
  return true;
}

// The defaults suit an ordinary cell; ValidateSpawnPoint changes them by cell kind and node state
// before it passes them to SnapToGround.
struct SnapOptions {
  bool useCollision = true;
  bool refuseMarked = true;
  bool noTerrain = false;
  bool deploy = false;
};

}  // namespace

int32_t FindPairedSlot(const BattleRouteNodeRecord& record, int32_t node) {
  for (int32_t slot = 0; slot < kRouteNodeLinks; ++slot) {
    const uint8_t* link = record.links[slot];
    if (link[0] != node) continue;
    // The first slot that names the node decides, and both state bytes must be 2: states 2 and 1
    // give kRouteNodeLinks, the value for no open link, and later slots are not read.
    return link[2] == kOpenLinkState && link[3] == kOpenLinkState ? slot : kRouteNodeLinks;
  }
  return kRouteNodeLinks;
}

// Takes one of three ways: the deploy height alone, a move to the cell centre, or the point as
// given. A false result may come after x and z have moved, so a caller that wants to try again
// needs its own copy of the point.
bool SnapToGround(bool useCollision, float point[4], bool refuseMarked, bool noTerrain, bool keepPosition,
                  bool deploy, bool acceptUnmarked) {
  if (point == nullptr) return false;
  if (deploy) {
    const hxgl::S_VECTOR4 at{point[0], point[1], point[2], point[3]};
    const float height = GetActorServices().deployHeightAt(&at);
    // Written so that a height that is not a number is refused along with negative ones.
    if (!(height >= 0.0f)) return false;
    point[1] = height;
    return true;
  }
  if (!keepPosition) {
    // A point off the walk maps has no cell to move onto.
    if (!HasWalkCell(point)) return false;
    point[0] = WalkCellCentre(point[0]);
    point[2] = WalkCellCentre(point[2]);
    // Tested before the refusing map, so a cell marked on both is accepted at its collision
    // height, which is measured at the centre.
    if (useCollision && WalkMapMarked(kWalkMapCollision, point)) {
      point[1] = CollisionHeightFromAbove(point);
      return true;
    }
    if (refuseMarked && WalkMapMarked(kWalkMapRefuse, point)) return false;
    return SnapToTerrain(point, noTerrain);
  }
  if (!useCollision) return SnapToTerrain(point, noTerrain);
  // The height is measured at the point as given; only a found surface
  // moves it onto its cell's centre.
  const float height = CollisionHeightFromAbove(point);
  // Zero is what the search gives when nothing was hit, so only a height above 0 counts as a
  // surface; otherwise the terrain height is taken and x and z stay as given.
  if (!(height > 0.0f)) return SnapToTerrain(point, noTerrain);
  if (!HasWalkCell(point)) return false;
  point[0] = WalkCellCentre(point[0]);
  point[2] = WalkCellCentre(point[2]);
  // Refusing here leaves x and z on the centre with the old height.
  if (!WalkMapMarked(kWalkMapCollision, point) && !acceptUnmarked) return false;
  point[1] = height;
  return true;
}

// Works in three steps: turn away closed places, pick the cell node within reach of `node`, then
// snap to the ground by the rules of that node and cell. The point is changed in place.
bool ValidateSpawnPoint(float point[4], int32_t node, bool keepPosition, int32_t* chosen, bool force) {
  if (point == nullptr || !IsInsideBattleWorld(point)) return false;
  // The closed coarse cells (4,000 units) of the simulation are not kept
  // yet; with none recorded no cell is closed, and `force` only opens them.
  const hxgl::S_VECTOR4 at{point[0], point[1], point[2], point[3]};
  if (IsClosedCellClass(GetActorServices().stageCellClass(&at))) return false;
  // An invalid node is replaced by node 0, so reach is then measured from node 0.
  if (node < 0 || node >= kBattleNoRouteNode) node = 0;
  const BattleRouteNodeRecord* own = GetRouteNodeRecord(node);
  const BattleGridCell* cell = GetGridCellAt(point);
  if (own == nullptr || cell == nullptr || own->zone == kClosedZone) return false;
  const int32_t second = cell->routeNodes[1];
  const bool inHalf = IsPointInCellHalf(point, *cell);
  const int32_t first = inHalf ? cell->routeNodes[0] : kBattleNoRouteNode;
  // In reach means the node itself or one open link away. The bound comes first because `first` is
  // kBattleNoRouteNode when the point lies outside the half.
  const auto inReach = [&](int32_t n) {
    return n < kBattleNoRouteNode && (n == node || FindPairedSlot(*own, n) < kRouteNodeLinks);
  };
  enum class Snap { kNone, kFirst, kSecond } snap = Snap::kNone;
  if (cell->kind == 0) {
    if (inReach(second)) snap = Snap::kSecond;
  } else if (cell->kind == kCellKindWhole) {
    // In a whole cell an exact match on the second node goes before the first. From node 12, cell
    // nodes {4, 12} give the second; {12, 4} give the first if the point is in the half.
    if (second == node && second < kBattleNoRouteNode) {
      snap = Snap::kSecond;
    } else if (inReach(first)) {
      snap = Snap::kFirst;
    } else if (inReach(second)) {
      snap = Snap::kSecond;
    }
  } else if (inHalf) {
    // There is no fall back to the second node: a point in the half of such a cell is refused when
    // its first node is out of reach.
    if (inReach(first)) snap = Snap::kFirst;
  } else if (inReach(second)) {
    snap = Snap::kSecond;
  }
  if (snap == Snap::kNone) return false;

  SnapOptions options;
  int32_t picked = kBattleNoRouteNode;
  if (snap == Snap::kSecond) {
    picked = second;
    options.useCollision = cell->kind != kCellKindWhole;
    const BattleRouteNodeRecord* record = GetRouteNodeRecord(second);
    if (record != nullptr && TestGameModeFlags(kModeSpecialSpawnNodes, 0) &&
        record->state == kSpawnSpecialNodeState) {
      // With deploy set, the deploy height alone decides whether the point is accepted.
      options.deploy = true;
      options.useCollision = false;
      options.refuseMarked = false;
    }
    // In an ordinary battle no unit spawns in the cell of the node's own base.
    if (record != nullptr && IsBattleTypeBelow12(GetBattleSetup()) && record->base < kBattleNoBase) {
      const BattleBaseRecord* base = GetBaseRecord(record->base);
      // The unequal starting values, and the reset to -2 when the base lies in no cell, keep a
      // missing base from matching the point's cell.
      int32_t pointCell = -1;
      int32_t baseCell = -2;
      GetGridCellAt(point, &pointCell);
      if (base != nullptr) {
        const float basePoint[4] = {base->position[0], base->position[1], base->position[2], 1.0f};
        if (GetGridCellAt(basePoint, &baseCell) == nullptr) baseCell = -2;
      }
      if (pointCell == baseCell) return false;
    }
  } else {
    picked = first;
    // For the first node of a whole cell there is no terrain to fall back on, so SnapToGround can
    // succeed only on a collision surface.
    options.noTerrain = cell->kind == kCellKindWhole;
  }
  // Written before the snap, so the caller may find a node here even when the result is false.
  if (chosen != nullptr) *chosen = picked;
  if (picked >= kBattleNoRouteNode) return false;
  // `force` arrives as acceptUnmarked, which is read only when the position is kept and a
  // collision surface was found.
  return SnapToGround(options.useCollision, point, options.refuseMarked, options.noTerrain, keepPosition,
                      options.deploy, force);
}

void QueueUnitIndices(BattleUnitIndexQueues* queues, int32_t count) {
  if (queues == nullptr) return;
  // The unit queue full (the other rings emptied first).
  ConstructEntryBlock(queues, count);
  // The army rings, each full in index order.
  constexpr int32_t kArmyRings[3][2] = {
      {kFirstArmyRing, 120}, {kSideZeroDetachmentRing, 182}, {kSideOneDetachmentRing, 202}};
  // Must follow ConstructEntryBlock, which empties these rings. Entries are single bytes, so a
  // ring's first index plus its capacity must not pass 256.
  for (const auto& [index, first] : kArmyRings) {
    BattleUnitIndexQueues::Ring& armies = queues->rings[index];
    for (int32_t i = 0; i < kArmyRingCapacity; ++i) armies.entries[i] = static_cast<uint8_t>(first + i);
    armies.head = 0;
    armies.count = kArmyRingCapacity;
    armies.capacity = kArmyRingCapacity;
  }
}

void SetArmyTargetPosition(const float position[4], int32_t army, float angle) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || position == nullptr) return;
  if (record->side != 0 && record->side != 1) return;
  // Bit 0 or bit 2 stops the move; the held-back bit 0x2 and the retreating bit 0x8 do not.
  if ((record->flags & 0x5u) != 0) return;
  // A point outside the battle (or not a number) moves nothing.
  if (!IsInsideBattleWorld(position)) return;
  const float point[4] = {position[0], position[1], position[2], 1.0f};
  for (int32_t i = 0; i < 4; ++i) record->position[i] = point[i];
  record->angle = angle;
  const int32_t node = RouteNodeAtPoint(point);
  // The AI record holds its own copy of position, heading and node, which the range tests read, so
  // it has to change together with the battle record.
  if (ArmyAiRecord* ai = GetArmyAiRecord(army)) {
    ai->position = {point[0], point[1], point[2], point[3]};
    ai->heading = angle;
    ai->node = static_cast<uint8_t>(node);
  }
  // On moving ground the formation is dropped and the groups share the army's own point.
  const bool movingGround = IsMovingGroundNode(node);
  for (int32_t i = 0; i < std::clamp(record->groupCount, 0, kArmyGroupListCapacity); ++i) {
    const int32_t group = record->groupList[i];
    const BattleGroupRecord* target = GetGroupRecord(group);
    // A skipped group still uses up its place: with the second of three groups unmovable, the
    // third keeps the offset of index 2.
    if (target == nullptr || (target->flags & kGroupUnmovable) != 0) continue;
    float at[4] = {point[0], point[1], point[2], 1.0f};
    if (!movingGround) {
      float offset[4];
      GetArmyFormationOffset(record->formation, i, angle, offset);
      for (int32_t k = 0; k < 3; ++k) at[k] += offset[k];
    }
    int32_t chosen = ChooseRouteNodeAt(at, node);
    // A formation place without a route node falls back to the army's point and node, which were
    // worked out before the loop.
    if (chosen >= kBattleNoRouteNode) {
      for (int32_t k = 0; k < 3; ++k) at[k] = point[k];
      chosen = node;
    }
    SetGroupTarget(at, group, chosen, angle);
  }
}
