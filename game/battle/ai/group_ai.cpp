/*
 * Steers one battle group at a time. UpdateGroupAi refreshes the group's formation goal, route
 * flags and targets, picks a state, runs that state's handler, then records contact and a goal
 * cell. A handler tests whether its state still holds and calls an EnterGroup function, which sets
 * the state and usually writes a move target; several also place the next cell step toward it. All
 * of this lives in the GroupAiRecord, except the shared per-cell goal counts in the simulation
 * block. The formation goal and route flags must be fresh before the state choice, because the
 * rejoin test reads both.
 */
#include "game/battle/ai/group_ai.h"

// Sections: shared queries; the movement operations; the state actions;
// the state conditions; the handlers; the upkeep; the driver.

#include <algorithm>
#include <cmath>

#include "engine/core/shared_random.h"
#include "game/battle/ai/ai_messages.h"
#include "game/battle/ai/group_ai_targets.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_target_queries.h"
#include "engine/core/frame_timer.h"

namespace {

// Garrison armies run from kFirstGarrisonArmy through this index, both ends included.
constexpr int32_t kGarrisonLastArmy = 181;
// Last army index that owns an escort record; the first is kSimEscortFirstArmy, which is also the
// base for indexing the escort table.
constexpr int32_t kEscortLastArmy = 139;
constexpr int32_t kOrderRetreat = 9;
constexpr int32_t kOrderEscortHold = 17;
// Tested on the flags of ArmyAiRecord, not on those of the battle army record. Groups of such an
// army count as stationary and stop instead of marching.
constexpr uint32_t kArmyStationary = 0x1000u;
// Tested on flagsB of the battle army record. While it is set, the idle handler puts following the
// target army ahead of its other choices.
constexpr uint32_t kArmyFollowFlagB = 0x8u;
// Second flag word of the army record: the army's goals are stored as
// given, never routed onto a free standing point.
constexpr uint32_t kArmyGoalsUnroutedB = 0x2u;
// A retreat slot below this value is looked up in the retreat table; this value or more means the
// army has no slot.
constexpr int32_t kNoRetreatSlot = 24;
// A group standing on a stage surface of this kind (a moving platform)
// waits there instead of walking off it.
constexpr int32_t kGroupWaitSurfaceKind = 2;
// Side of a grid cell in world units: a coordinate divided by this gives the cell index, and a
// cell's centre lies 500 past its edge.
constexpr float kCellSize = 1000.0f;
constexpr float kArrivedDistance = 200.0f;
// Used both to start and to end a rejoin, so the two tests must keep agreeing on it.
constexpr float kRejoinReach = 8000.0f;
constexpr float kSpawnSpotNear = 2000.0f;
constexpr float kRejoinStateGoalFar = 2500.0f;
constexpr float kHostilePlayerNear = 500.0f;
// The per-cell goal count is one byte; counting stops here instead of wrapping to 0.
constexpr int32_t kGroupCountMost = 255;
// At 64 or more on the count word an army's groups keep to its formation.
constexpr int32_t kArmyFormationCount = 64;
// A zero in this word of the type row makes the group stationary.
constexpr int32_t kGroupTypeMarchSpeedWord = kGroupTypeValueD;
// Reach is stored in units of kReachUnit, so a word of 15 means 1500 world units.
constexpr int32_t kGroupTypeReachWord = kGroupTypeValueC;
constexpr float kReachUnit = 100.0f;

bool IsNode(int32_t node) { return node >= 0 && node < kBattleRouteNodes; }

hxgl::S_VECTOR4 GroupPoint(float x, float y, float z) { return hxgl::S_VECTOR4{x, y, z, 1.0f}; }

// Coordinates below 0 or at the world extent and beyond give cell 0, not the nearest edge cell.
// The negated comparison sends NaN there too. A value of 2500 gives cell 2.
int32_t CellIndexOf(float value) {
  if (!(value >= 0.0f) || value >= kBattleRecordWorldExtent) return 0;
  return static_cast<int32_t>(value / kCellSize);
}

void CellOf(const hxgl::S_VECTOR4& point, int32_t cell[2]) { GroupCellOf(point, cell); }

// The battle grid is stored by rows of z, so the index is z * side + x. The group count grid uses
// the opposite order; do not share an index between them. Null means off the grid or no data
// block.
const BattleGridCell* GridCellOf(int32_t x, int32_t z) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || x < 0 || z < 0 || x >= kBattleGridSide || z >= kBattleGridSide) return nullptr;
  return &block->grid[z * kBattleGridSide + x];
}

bool CellListsNode(const BattleGridCell& cell, int32_t node) {
  return cell.routeNodes[0] == node || cell.routeNodes[1] == node;
}

// A cell is open when neither cell set of the simulation block marks it.
bool IsCellOpen(int32_t x, int32_t z) {
  // Without a simulation block, or outside the grid, a cell counts as closed, so searches skip it.
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr || x < 0 || z < 0 || x >= kSimGridSide || z >= kSimGridSide) return false;
  // The bit test takes z before x, unlike the parameters of this function.
  return !TestVisibilityBit(z, x, *sim);
}

// Gives a pointer into the simulation block so that callers can change the count in place; null
// off the grid or without a block.
uint8_t* GroupCountAt(int32_t x, int32_t z) {
  BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr || x < 0 || z < 0 || x >= kSimGridSide || z >= kSimGridSide) return nullptr;
  // This grid is stored by columns of x: x * side + z.
  return &sim->groupCountGrid[x * kSimGridSide + z];
}

int32_t GroupCountOf(int32_t x, int32_t z) {
  const uint8_t* count = GroupCountAt(x, z);
  return count != nullptr ? *count : 0;
}

// Moves one group's goal from its old cell to its new one. Taking away comes first, so a goal that
// stays in its cell leaves a count of 2 at 2. The guards stop the byte from passing below 0 or
// above its maximum.
void MoveGroupGoalCount(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) {
  int32_t old[2];
  int32_t now[2];
  CellOf(from, old);
  CellOf(to, now);
  if (uint8_t* count = GroupCountAt(old[0], old[1]); count != nullptr && *count > 0) --*count;
  if (uint8_t* count = GroupCountAt(now[0], now[1]); count != nullptr && *count < kGroupCountMost) ++*count;
}

// The bounds check for node access: a bad index or a missing data block gives null, and callers
// treat that as a node that cannot be used.
const BattleRouteNodeRecord* NodeRecord(int32_t node) {
  const BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr && IsNode(node) ? &block->routeNodes[node] : nullptr;
}

// IsRouteNodeUsable, but node 0 may be stood on.
bool IsNodeUsable(int32_t node) {
  const BattleRouteNodeRecord* record = NodeRecord(node);
  return record != nullptr && record->state < kRouteNodeUnusableState && record->barrier != kRouteNodeClosed;
}

// The destination comes first. Heading 0 points along +z and a quarter turn (pi/2) along +x,
// because atan2 gets dx before dz. Two points at the same place give 0.
float HeadingToward(const hxgl::S_VECTOR4& to, const hxgl::S_VECTOR4& from) {
  const float dx = to.x - from.x;
  const float dz = to.z - from.z;
  if (dx == 0.0f && dz == 0.0f) return 0.0f;
  return std::atan2(dx, dz);
}

// The no-surface value is ruled out first, so the service is asked only about a real surface
// index.
bool IsGroupOnWaitSurface(const GroupAiRecord& record) {
  return record.surface != kGroupAiNoSurface &&
         GetBattleSimServices().surfaceKind(record.surface) == kGroupWaitSurfaceKind;
}

// The group AI record of army `army`'s current group; null when none.
GroupAiRecord* CurrentGroupOfArmy(int32_t army) {
  // An army whose record has flag 0x4 set is treated as having no current group.
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || (record->flags & 0x4u) != 0) return nullptr;
  return GetGroupAiRecord(GetArmyCurrentGroup(*record));
}

}  // namespace

// The orders under which an army's current group may rejoin its formation, and which let
// UpdateGroupRouteFlags mark a group as held back.
bool IsGroupHoldOrder(int32_t order) { return order == 5 || order == 6 || order == 15 || order == 23; }

void GroupCellOf(const hxgl::S_VECTOR4& point, int32_t cell[2]) {
  cell[0] = CellIndexOf(point.x);
  cell[1] = CellIndexOf(point.z);
}

// ------------------------------------------------------------ shared queries

BattleGroupRecord* GroupBattleRecord(const GroupAiRecord& record) { return GetGroupRecord(record.group); }

// The AI army record only carries the army's index; side, formation and flagsB sit in the battle
// record fetched here. Null for a group without an army.
BattleArmyRecord* GroupArmyRecord(const GroupAiRecord& record) {
  return record.army != nullptr ? GetArmyRecord(record.army->army) : nullptr;
}

bool GetGroupBattleObject(int32_t object, hxgl::S_VECTOR4* point, int32_t* node, int32_t* side) {
  const BattleAiServices& services = GetBattleAiServices();
  hxgl::S_VECTOR4 at{};
  // On failure the three outputs keep what the caller put in them, so callers preset them with
  // "none" values.
  if (object < 0 || object >= kGroupAiNoBattleObject || !services.battleObjectPoint(object, &at)) return false;
  *point = at;
  *node = GetGridCellInfluence(at);
  *side = services.battleObjectSide(object);
  return true;
}

// The type row is picked by the group's weapon class. An index outside the table gives null, which
// callers read as stationary and as having no reach.
const GroupTypeRow* GroupTypeOf(const GroupAiRecord& record) {
  const BattleGroupRecord* group = GroupBattleRecord(record);
  if (group == nullptr || group->weaponClass < 0 || group->weaponClass >= kGroupTypeRows) return nullptr;
  return &GetBattleTables().groupTypes[group->weaponClass];
}

bool IsGroupStationary(const GroupAiRecord& record) {
  if (record.army != nullptr && (record.army->flags & kArmyStationary) != 0) return true;
  const GroupTypeRow* type = GroupTypeOf(record);
  // A group without a type row has no march speed to go by, so it counts as stationary.
  return type == nullptr || type->words[kGroupTypeMarchSpeedWord] == 0;
}

bool IsGroupTypeFlagged(const GroupAiRecord& record) {
  const GroupTypeRow* type = GroupTypeOf(record);
  // Byte 9 of the row: the second byte of its flag word.
  return type != nullptr && ((static_cast<uint32_t>(type->words[kGroupTypeFlags]) >> 8) & 0xFFu) != 0;
}

float GroupReach(const GroupAiRecord& record) {
  const GroupTypeRow* type = GroupTypeOf(record);
  return type != nullptr ? static_cast<float>(type->words[kGroupTypeReachWord]) * kReachUnit : 0.0f;
}

// Compares addresses, so `record` must be the stored group record itself; a copy of it would give
// false.
bool IsArmysCurrentGroup(const GroupAiRecord& record) {
  return record.army != nullptr && CurrentGroupOfArmy(record.army->army) == &record;
}

bool IsGarrisonArmy(int32_t army) { return army >= kFirstGarrisonArmy && army <= kGarrisonLastArmy; }

bool IsPlayerGroupRecord(const GroupAiRecord& record) { return GetBattleSimServices().isPlayerGroup(record.group); }

// A side other than 0 or 1, or a missing army, becomes kBattleNoSide, so callers need to test for
// one value only.
int32_t GroupSide(const GroupAiRecord& record) {
  const BattleArmyRecord* army = GroupArmyRecord(record);
  return army != nullptr && (army->side == 0 || army->side == 1) ? army->side : kBattleNoSide;
}

// An unknown node reports the unusable state, so a state comparison rejects it without a separate
// check.
int32_t RouteNodeState(int32_t node) {
  const BattleRouteNodeRecord* record = NodeRecord(node);
  return record != nullptr ? record->state : kRouteNodeUnusableState;
}

uint16_t GroupRouteCost(const RouteBuildState* routes, int32_t table, int32_t from, int32_t to) {
  // A bad node costs the same as an unreachable one, so cost comparisons drop it.
  if (!IsNode(from) || !IsNode(to)) return kRouteUnreachable;
  return GetRouteNodeTableEntryIn(GetBattleDataBlock(), routes, table, from, to);
}

// Returns a pointer into the node's own link array, or null when there is no link. The caller
// reads the link's open and kind bytes from it.
const uint8_t* FindGroupRouteLink(int32_t from, int32_t to) {
  const BattleRouteNodeRecord* record = NodeRecord(from);
  if (record == nullptr || !IsNode(to)) return nullptr;
  for (const auto& link : record->links) {
    // The first entry holding no node ends the list; entries after it are not looked at.
    if (link[0] >= kBattleNoRouteNode) break;
    if (link[0] == to) return link;
  }
  return nullptr;
}

// A node is joined to itself. For two different nodes only the links of `a` are searched, so the
// order of the arguments matters where a link is stored on one side.
bool AreNodesJoined(int32_t a, int32_t b) {
  if (!IsNode(a) || !IsNode(b)) return false;
  return a == b || FindGroupRouteLink(a, b) != nullptr;
}

// Finds one hop, not a route: callers ask again from each node they reach. kBattleNoRouteNode
// means that no passable link leads nearer the goal.
int32_t NextGroupRouteHop(const RouteBuildState* routes, int32_t from, int32_t to) {
  if (!IsNode(from) || !IsNode(to)) return kBattleNoRouteNode;
  // Already there, the answer is the goal itself, so a caller's "is there a hop" test passes.
  if (from == to) return to;
  const BattleRouteNodeRecord* record = NodeRecord(from);
  // Only a link a group may march over counts: its open byte and its kind
  // byte both set. The table's own cost may run over other links.
  const auto passable = [](const uint8_t* link) { return link[2] != 0 && link[3] != 0; };
  // A passable direct link wins at once, even if the cost table holds a cheaper way round.
  for (const auto& link : record->links) {
    if (link[0] == to && passable(link)) return to;
  }
  // A neighbour counts only when it lies nearer the goal than this node;
  // the first of equal costs stays.
  int32_t best = kBattleNoRouteNode;
  // Starting from this node's own cost keeps a group from being sent backwards. With 300 here and
  // neighbours at 320, 250, 200 and 200, the first neighbour at 200 is taken; with a single
  // neighbour at 320 there is no hop.
  uint16_t bestCost = GroupRouteCost(routes, kRouteTableA, from, to);
  for (const auto& link : record->links) {
    if (link[0] >= kBattleNoRouteNode || !passable(link)) continue;
    const uint16_t cost = GroupRouteCost(routes, kRouteTableA, link[0], to);
    if (cost < bestCost) {
      bestCost = cost;
      best = link[0];
    }
  }
  return best;
}

bool IsInNarrowCell(const hxgl::S_VECTOR4& point, int32_t node) {
  int32_t cell[2];
  CellOf(point, cell);
  const BattleGridCell* grid = GridCellOf(cell[0], cell[1]);
  // The match is against the second node the cell lists; matching the first is not enough.
  return grid != nullptr && grid->value < kGroupAiNarrowWidth && grid->routeNodes[1] == node;
}

// ------------------------------------------------------ movement operations

void SetGroupState(GroupAiRecord* record, int32_t state) {
  if (record == nullptr) return;
  // Entering the state the group is already in keeps its step count and flags. A real change
  // starts the count again, puts the step point on the group and clears the moving mark, so a
  // caller that wants movement must set kGroupAiMoving after this call.
  if (record->state != state) {
    record->stepsInState = 0;
    record->stepPoint = record->position;
    record->stepNode = record->node;
    record->flags &= ~(kGroupAiMoving | kGroupAiHeadingForCell);
  }
  record->state = state;
}

// Makes the present place the move target and the step, so nothing is left to walk to. Position
// and target become exactly equal, which the arrival test in EnterGroupIdle relies on.
void StopGroup(GroupAiRecord* record) {
  if (record == nullptr) return;
  record->moveTarget = record->position;
  record->moveTargetNode = record->node;
  record->moveTargetHeading = record->heading;
  record->stepPoint = record->moveTarget;
  record->stepNode = record->moveTargetNode;
  record->flags &= ~kGroupAiMoving;
}

namespace {

// Unless the army retreats, a node of little room (counter byte below 24)
// gives way to the nearest roomy area and its point, when there is one.
void ReplaceCrowdedNode(const GroupAiRecord& record, hxgl::S_VECTOR4* point, int32_t* node) {
  // Retreat targets are left alone here; EnterGroupRetreat has its own replacement for a goal on a
  // node of little room.
  if (record.army != nullptr && record.army->order == kOrderRetreat) return;
  const BattleRouteNodeRecord* current = NodeRecord(*node);
  if (current == nullptr || current->area >= kGroupAiNarrowWidth) return;
  int32_t area = kBattleNoRouteNode;
  hxgl::S_VECTOR4 roomy{};
  // Point and node are replaced together or not at all, so they keep describing the same place.
  if (FindCrowdedAreaNearest(*node, &area, &roomy)) {
    *point = roomy;
    *node = area;
  }
}

// A stationary group, one that keeps its points unrouted and the groups
// of an army whose goals are not routed store their points as given.
bool KeepsPointsAsGiven(const GroupAiRecord& record) {
  if (IsGroupStationary(record) || (record.flags & kGroupAiUnrouted) != 0) return true;
  const BattleArmyRecord* army = GroupArmyRecord(record);
  return army != nullptr && (army->flagsB & kArmyGoalsUnroutedB) != 0;
}

// The crowd rule, then the point moved onto a free standing point of its
// node (the given point and node when none is found).
void RouteGroupPoint(const GroupAiRecord& record, hxgl::S_VECTOR4* point, int32_t* node) {
  ReplaceCrowdedNode(record, point, node);
  // The crowd rule has already run, so a group that keeps its points skips only the free point
  // search.
  if (KeepsPointsAsGiven(record) || !IsNode(*node)) return;
  hxgl::S_VECTOR4 routed{};
  int32_t routedNode = kBattleNoRouteNode;
  if (GetBattleSimServices().findFreePointFrom(*point, *node, &routed, &routedNode)) {
    *point = routed;
    *node = routedNode;
  }
}

}  // namespace

// Stores where the group is to go and which way it faces there. It neither sets the moving mark
// nor places a step; marching states call PlaceGroupStep afterwards.
void SetGroupMoveTarget(GroupAiContext& context, const hxgl::S_VECTOR4& point, int32_t node, float heading) {
  GroupAiRecord* record = context.record;
  if (record == nullptr) return;
  // Works on a copy: callers pass fields of this same record, such as its position, and those must
  // not change.
  hxgl::S_VECTOR4 target = point;
  int32_t targetNode = node;
  RouteGroupPoint(*record, &target, &targetNode);
  record->moveTarget = target;
  record->moveTarget.w = 1.0f;
  // The range is tested before narrowing to a byte; otherwise an index of 256 would turn into the
  // valid node 0.
  record->moveTargetNode = static_cast<uint8_t>(IsNode(targetNode) ? targetNode : kBattleNoRouteNode);
  record->moveTargetHeading = heading;
}

// Routes the point as SetGroupMoveTarget does, but stores it as the group's place in its army.
// Hold marches to it, and the rejoin and approach tests measure distance from it.
void SetGroupFormationGoal(GroupAiContext& context, const hxgl::S_VECTOR4& point, int32_t node) {
  GroupAiRecord* record = context.record;
  if (record == nullptr) return;
  hxgl::S_VECTOR4 goal = point;
  int32_t goalNode = node;
  RouteGroupPoint(*record, &goal, &goalNode);
  record->formationGoal = goal;
  record->formationGoal.w = 1.0f;
  record->formationNode = static_cast<uint8_t>(IsNode(goalNode) ? goalNode : kBattleNoRouteNode);
}

// Cell steps in x and z, tried in order: the cell itself, then neighbours by growing distance, out
// to 3 cells along an axis. The order decides which free cell wins, so keep nearer steps first.
const int8_t kGroupGoalSearchOffsetTable[kGroupGoalSearchOffsets][2] = {
    {0, 0},   {0, 1},   {-1, 0},  {0, -1}, {1, 0},  {-1, 1},  {-1, -1}, {1, -1}, {1, 1},  {0, 2},
    {-2, 0},  {0, -2},  {2, 0},   {-1, 2}, {-2, 1}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {2, 1},
    {1, 2},   {-2, 2},  {-2, -2}, {2, -2}, {2, 2},  {0, 3},   {-3, 0},  {0, -3}, {3, 0},  {-1, 3},
    {-3, 1},  {-3, -1}, {-1, -3}, {1, -3}, {3, -1}, {3, 1},   {1, 3}};

// Looks for an open cell with fewer than two group goals, nearest first. The outputs start as the
// given point and node, and still hold them when the result is false.
bool FindGroupGoalCell(const hxgl::S_VECTOR4& point, int32_t node, bool garrison, hxgl::S_VECTOR4* goal,
                       int32_t* goalNode) {
  *goal = point;
  *goalNode = node;
  const bool barred = IsRouteNodeClosed(node);
  // A garrison group may only take cells of its own node, so a closed node leaves it nothing to
  // search.
  if (barred && garrison) return false;
  int32_t cell[2];
  CellOf(point, cell);
  if (!barred) {
    const BattleGridCell* grid = GridCellOf(cell[0], cell[1]);
    if (grid != nullptr && IsCellOpen(cell[0], cell[1]) && !CellListsNode(*grid, node) &&
        GroupCountOf(cell[0], cell[1]) < 2) {
      return true;
    }
  }
  // The first step is {0, 0}, so the given cell can still be chosen here, but then the goal is its
  // centre and not the exact point.
  for (const auto& offset : kGroupGoalSearchOffsetTable) {
    const int32_t x = cell[0] + offset[0];
    const int32_t z = cell[1] + offset[1];
    const BattleGridCell* grid = GridCellOf(x, z);
    if (grid == nullptr || !IsCellOpen(x, z)) continue;
    // The unit behaviours' column test of a cell is not built: every
    // column passes it.
    int32_t area = kBattleNoRouteNode;
    if (garrison) {
      // A garrison group stays on its node: cells that do not list the node are passed over.
      if (!CellListsNode(*grid, node)) continue;
      area = node;
    } else {
      // Other groups may also take a cell of a neighbouring node: the first listed node that is
      // the wanted one or has a link to it.
      for (uint8_t candidate : grid->routeNodes) {
        if (AreNodesJoined(candidate, node)) {
          area = candidate;
          break;
        }
      }
      // Drops cells with no joined node, and cells whose chosen node is closed.
      if (!IsNode(area) || IsRouteNodeClosed(area)) continue;
    }
    // Two goals fill a cell. An accepted cell gives its centre at the given height: cell (12, 7)
    // becomes x 12500, z 7500.
    if (GroupCountOf(x, z) > 1) continue;
    *goal = GroupPoint(static_cast<float>(x) * kCellSize + 500.0f, point.y, static_cast<float>(z) * kCellSize + 500.0f);
    *goalNode = area;
    return true;
  }
  return false;
}

// Picks the goal cell for the group and moves its count there. SetGroupGoal and the count grid
// belong together: writing goalPoint elsewhere would leave the old cell counted.
void SetGroupGoal(GroupAiContext& context, const hxgl::S_VECTOR4& point, int32_t node, float heading) {
  GroupAiRecord* record = context.record;
  if (record == nullptr) return;
  // Saved now because goalPoint is overwritten below, and the old cell must lose its count.
  const hxgl::S_VECTOR4 old = record->goalPoint;
  hxgl::S_VECTOR4 given = point;
  int32_t givenNode = node;
  ReplaceCrowdedNode(*record, &given, &givenNode);
  hxgl::S_VECTOR4 goal = given;
  int32_t goalNode = givenNode;
  if (!KeepsPointsAsGiven(*record)) {
    const bool garrison = record->army != nullptr && IsGarrisonArmy(record->army->army);
    if (!FindGroupGoalCell(given, givenNode, garrison, &goal, &goalNode)) {
      // With no free cell the given point is used anyway if its node is usable, even when the cell
      // is crowded; failing that, the group's goal is where it stands.
      if (IsNodeUsable(givenNode)) {
        goal = given;
        goalNode = givenNode;
      } else {
        goal = record->position;
        goalNode = record->node;
      }
    }
  }
  record->goalPoint = goal;
  record->goalPoint.w = 1.0f;
  record->goalNode = static_cast<uint8_t>(IsNode(goalNode) ? goalNode : kBattleNoRouteNode);
  record->goalHeading = heading;
  // Counting comes after the search, so during the search the group's previous goal still takes a
  // place in its cell.
  MoveGroupGoalCount(old, record->goalPoint);
}

namespace {

// The area of a cell a group of node `node` steps into: the node itself
// when the cell lists it, else the first of the cell's areas joined to it,
// else the cell's first area.
int32_t StepAreaOf(const BattleGridCell& cell, int32_t node) {
  if (CellListsNode(cell, node)) return node;
  for (uint8_t area : cell.routeNodes) {
    if (AreNodesJoined(area, node)) return area;
  }
  // This node need not be joined to the group's, and may be none; PlaceGroupStep tests for both
  // before stepping into it.
  return cell.routeNodes[0];
}

// Moves one index toward the goal, or stays when equal. Used on x and z separately, so a step can
// be diagonal.
int32_t StepToward(int32_t from, int32_t to) { return from < to ? from + 1 : (from > to ? from - 1 : from); }

}  // namespace

// Chooses the cell for the next step and the node it would be entered on. The record must not be
// null. False means the cell is off the grid, and `node` is then left unset.
bool ChooseGroupStepCell(GroupAiContext& context, int32_t cell[2], int32_t* node) {
  GroupAiRecord* record = context.record;
  // While heading for a fixed cell, that cell itself is the answer, however far away, and the move
  // target is ignored until the mark is cleared.
  if ((record->flags & kGroupAiHeadingForCell) != 0) {
    cell[0] = record->destinationCell[0];
    cell[1] = record->destinationCell[1];
  } else {
    // One cell toward the move target's cell; the route cache's detours
    // around closed cells are not built.
    int32_t own[2];
    int32_t target[2];
    CellOf(record->position, own);
    CellOf(record->moveTarget, target);
    // From cell (4, 4) toward (7, 2) the step cell is (5, 3).
    cell[0] = StepToward(own[0], target[0]);
    cell[1] = StepToward(own[1], target[1]);
  }
  const BattleGridCell* grid = GridCellOf(cell[0], cell[1]);
  if (grid == nullptr) return false;
  *node = StepAreaOf(*grid, record->node);
  return true;
}

// Turns the move target into the next step point, so the target must be written first. It tries in
// turn the next node, the target itself, a cell of the same node, and finally a detour by the
// node's centre.
void PlaceGroupStep(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  if (record == nullptr) return;
  int32_t cell[2];
  int32_t node = kBattleNoRouteNode;
  // The step starts as standing still; the cases below replace it where they can.
  record->stepPoint = record->position;
  record->stepNode = record->node;
  // Off the grid the group stands still, and its placement flags stay as they were.
  if (!ChooseGroupStepCell(context, cell, &node)) return;
  int32_t own[2];
  int32_t target[2];
  CellOf(record->position, own);
  CellOf(record->moveTarget, target);
  const hxgl::S_VECTOR4 centre =
      GroupPoint(static_cast<float>(cell[0]) * kCellSize + 500.0f, record->position.y,
                 static_cast<float>(cell[1]) * kCellSize + 500.0f);
  const BattleGridCell* grid = GridCellOf(cell[0], cell[1]);
  bool placed = false;
  // A change of node needs a link from the present one; without it the later cases are tried.
  if (IsNode(node) && node != record->node && AreNodesJoined(record->node, node)) {
    // Into the next node.
    record->stepPoint = centre;
    // The node is stored with the point so that the step is judged on the node it enters, not on
    // the one it leaves.
    record->stepNode = static_cast<uint8_t>(node);
    placed = true;
  } else if (node == record->moveTargetNode && cell[0] == target[0] && cell[1] == target[1] &&
             std::abs(own[0] - target[0]) + std::abs(own[1] - target[1]) <= 1) {
    // The move target itself, next door. The straight cell path test for
    // farther targets belongs to the battle scene and is not built.
    record->stepPoint = record->moveTarget;
    record->stepNode = record->moveTargetNode;
    placed = true;
  } else if (grid != nullptr && IsNode(record->node) && CellListsNode(*grid, record->node)) {
    // Same node, but not yet beside the target: walk by cell centres.
    record->stepPoint = centre;
    record->stepNode = record->node;
    placed = true;
  } else if (const BattleRouteNodeRecord* current = NodeRecord(record->node); current != nullptr) {
    // Head for the node centre's cell first.
    const hxgl::S_VECTOR4 middle = GroupPoint(current->position[0], current->position[1], current->position[2]);
    int32_t middleCell[2];
    CellOf(middle, middleCell);
    const bool ownCell = middleCell[0] == own[0] && middleCell[1] == own[1];
    const bool destination = middleCell[0] == cell[0] && middleCell[1] == cell[1];
    // A detour helps only if the centre's cell is neither where the group stands nor the cell that
    // has just been turned down.
    if (!ownCell && !destination) {
      record->destinationCell[0] = middleCell[0];
      record->destinationCell[1] = middleCell[1];
      // This call leaves the step point on the group; the next ChooseGroupStepCell returns the
      // stored cell.
      record->flags |= kGroupAiHeadingForCell;
      placed = true;
    }
  }
  if (placed) {
    record->flags &= ~kGroupAiNoPlacement;
  } else {
    // Dropping the detour lets the next call start again from the move target.
    record->flags &= ~kGroupAiHeadingForCell;
    record->flags |= kGroupAiNoPlacement;
  }
}

// -------------------------------------------------------------- state actions

void EnterGroupIdle(GroupAiContext& context) {
  // Idle means moving with the army: the army's current group takes a target from the army's
  // state, and the other groups stop where they are.
  GroupAiRecord* record = context.record;
  SetGroupState(record, kGroupStateIdle);
  const ArmyAiRecord* army = record->army;
  if (IsGroupStationary(*record) || army == nullptr || !IsArmysCurrentGroup(*record)) {
    StopGroup(record);
  } else {
    switch (army->state) {
      // In these army states the target is the state's own goal rather than the army's next move
      // goal.
      case 4:
      case 5:
      case 13:
        SetGroupMoveTarget(context, army->stateGoal, army->stateGoalNode, army->moveGoalHeading);
        break;
      // In these army states the group is given its own place as target and marked due.
      case 6:
      case 7:
        SetGroupMoveTarget(context, record->position, record->node, record->heading);
        record->flags |= kGroupAiDue;
        break;
      default:
        SetGroupMoveTarget(context, army->moveGoal, army->moveGoalNode, army->moveGoalHeading);
        break;
    }
    PlaceGroupStep(context);
  }
  // The exact comparison works because StopGroup copies the position. A target shifted by the
  // routing differs from the position, so the group counts as moving.
  const bool atTarget = record->node == record->moveTargetNode && record->position.x == record->moveTarget.x &&
                        record->position.z == record->moveTarget.z;
  // The mark is only ever set here; it is taken away by StopGroup or by a change of state.
  if (!atTarget) record->flags |= kGroupAiMoving;
}

void EnterGroupHold(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  SetGroupState(record, kGroupStateHold);
  // Set before the checks below, which take it back for a group that must not walk.
  record->flags |= kGroupAiMoving;
  const ArmyAiRecord* army = record->army;
  if (IsGroupStationary(*record) || army == nullptr || (army->flags & kArmyStationary) != 0) {
    StopGroup(record);
    return;
  }
  // On a moving platform the group rides along: the moving mark goes, and the last move target
  // stays stored for later.
  if (IsGroupOnWaitSurface(*record)) {
    record->flags &= ~kGroupAiMoving;
    return;
  }
  // A garrison group's own spot at its base belongs to the unit behaviours
  // and is not built: such a group holds its formation goal like the
  // others.
  const float heading = IsArmysCurrentGroup(*record) ? army->moveGoalHeading : army->heading;
  // The army's current group turns to the heading of the army's goal, the others to the heading
  // the army has now.
  SetGroupMoveTarget(context, record->formationGoal, record->formationNode, heading);
  PlaceGroupStep(context);
}

void EnterGroupRetreat(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  SetGroupState(record, kGroupStateRetreat);
  record->flags |= kGroupAiMoving;
  const ArmyAiRecord* army = record->army;
  if (army == nullptr) return;
  // The army's move goal is the normal place to fall back to; the replacement below applies only
  // when its node has little room.
  hxgl::S_VECTOR4 target = army->moveGoal;
  int32_t node = army->moveGoalNode;
  // A goal on a node of little room is no place to fall back to: the
  // army's own retreat slot when it retreats by the table, else the
  // side's retreat node nearest the goal.
  const BattleRouteNodeRecord* goal = NodeRecord(node);
  if (goal != nullptr && goal->area < kGroupAiNarrowWidth) {
    // The slot counts only with both the table flag and a slot number below 24.
    const BattleAreaEntry* entry = (army->flags & kArmyAiRetreatFromTable) != 0 && army->retreatSlot < kNoRetreatSlot
                                       ? GetRetreatNodeEntry(army->retreatSlot)
                                       : nullptr;
    const BattleRouteNodeRecord* slot = entry != nullptr ? NodeRecord(entry->code) : nullptr;
    // The entry's code is a node index. If it names no node, the search by side is tried instead,
    // and a group without a side keeps the army's goal.
    if (slot != nullptr) {
      target = GroupPoint(slot->position[0], slot->position[1], slot->position[2]);
      node = entry->code;
    } else if (const int32_t side = GroupSide(*record); side != kBattleNoSide) {
      ChooseRetreatNode(GetBattleDataBlock(), context.routes, side, army->moveGoal, army->moveGoalNode, &target,
                        &node);
    }
  }
  // GroupRetreatHandler comes here only while the order is retreat, so the crowd rule leaves this
  // target as chosen.
  SetGroupMoveTarget(context, target, node, record->heading);
  PlaceGroupStep(context);
}

void EnterGroupRejoin(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  SetGroupState(record, kGroupStateRejoin);
  record->flags |= kGroupAiMoving;
  const ArmyAiRecord* army = record->army;
  if (army == nullptr) return;
  if (IsGroupOnWaitSurface(*record)) {
    // As in Hold, a group on a moving platform waits; its earlier move target is kept.
    record->flags &= ~kGroupAiMoving;
    return;
  }
  // The marching column and the garrison spot are not built (see
  // EnterGroupHold).
  if (IsRouteNodeState3Or4(army->node)) {
    // When the army stands on a node of state 3 or 4 the group goes to the army itself, otherwise
    // to where the army is heading.
    SetGroupMoveTarget(context, army->position, army->node, army->heading);
  } else {
    SetGroupMoveTarget(context, army->moveGoal, army->moveGoalNode, army->moveGoalHeading);
  }
  PlaceGroupStep(context);
}

void EnterGroupSpawnSpot(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  SetGroupState(record, kGroupStateSpawnSpot);
  record->flags |= kGroupAiMoving;
  // Cleared on each call, so the mark reflects the distance measured at the end of this one.
  record->flags &= ~kGroupAiAtSpawnSpot;
  // With no spot to go to, the group's own place is the target. The test below then finds distance
  // 0 and marks it as arrived, so the next GroupSpawnSpotHandler returns it to idle.
  hxgl::S_VECTOR4 target = record->position;
  int32_t node = record->node;
  const int32_t spot = FindNearestSpawnSpot(context, record->node, *record);
  if (const BattleSimBlock* sim = GetBattleSimBlock(); sim != nullptr && spot < kSimSpawnSpots) {
    target = sim->spawnSpots[spot].position;
    node = sim->spawnSpots[spot].area;
  }
  SetGroupMoveTarget(context, target, node, record->heading);
  PlaceGroupStep(context);
  // Arrival is measured to the spot itself, not to the move target, which routing may have
  // shifted. Being within 200 on another node does not count.
  if (record->node == node && HorizontalDistance(record->position, target) <= kArrivedDistance) {
    record->flags |= kGroupAiAtSpawnSpot;
  }
}

namespace {

// Whether `target`'s group may be approached: its army in play and not
// retreating, the group not rejoining, this group routed and its army
// free to move, and the target within reach.
bool CanApproachGroup(GroupAiContext& context, const GroupAiRecord* target) {
  const GroupAiRecord* record = context.record;
  if (target == nullptr || (target->flags & kGroupAiActive) == 0 || target->army == nullptr) return false;
  const ArmyAiRecord* army = target->army;
  if (army->order == kOrderRetreat || (army->flags & 0x2000000u) != 0) return false;
  // An army in state 4 is left alone while its group still has a way to the army's goal;
  // UpdateGroupRouteFlags sets the flag when there is none.
  if (army->state == 4 && (target->flags & kGroupAiNoStateGoalRoute) == 0) return false;
  if (target->state == kGroupStateRejoin || (record->flags & kGroupAiUnrouted) != 0) return false;
  if (record->army == nullptr || (record->army->flags & kArmyStationary) != 0) return false;
  const BattleGroupRecord* battle = GroupBattleRecord(*target);
  // Within 2000, a target whose battle record has flag 0x20 needs no route and no check against
  // the formation goal.
  if (battle != nullptr && (battle->flags & 0x20u) != 0 && HorizontalDistance(record->position, target->position) <= 2000.0f) {
    return true;
  }
  // The 8000 limit runs from the target to this group's formation goal, not to the group, so a
  // chase cannot lead it step by step away from its place.
  return NextGroupRouteHop(context.routes, record->node, target->node) < kBattleNoRouteNode &&
         HorizontalDistance(target->position, record->formationGoal) <= 8000.0f;
}

void ApproachGroup(GroupAiContext& context, const GroupAiRecord* target) {
  GroupAiRecord* record = context.record;
  // The state is set even if the target cannot be approached; the group then stands still in
  // Engage until its handler ends it.
  SetGroupState(record, kGroupStateEngage);
  // A group its battle record holds in formation is not told apart yet
  // (the group record keeps no such mark).
  if (CanApproachGroup(context, target)) {
    SetGroupMoveTarget(context, target->position, target->node, HeadingToward(target->position, record->position));
  } else {
    StopGroup(record);
  }
}

}  // namespace

void EnterGroupEngage(GroupAiContext& context) { ApproachGroup(context, context.record->engagedGroup); }

// Pursuit has no state of its own: it enters Engage. On the next step GroupEngageHandler decides,
// and it goes back to idle unless the group has a valid engaged target by then.
void EnterGroupPursue(GroupAiContext& context) {
  const ArmyAiRecord* army = context.record->army;
  ApproachGroup(context, army != nullptr ? CurrentGroupOfArmy(army->stateTargetArmy) : nullptr);
}

void EnterGroupStand(GroupAiContext& context) {
  SetGroupState(context.record, kGroupStateStand);
  StopGroup(context.record);
}

void EnterGroupFollowTarget(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  SetGroupState(record, kGroupStateFollowTarget);
  record->flags |= kGroupAiMoving;
  const GroupAiRecord* leader = record->army != nullptr ? CurrentGroupOfArmy(record->army->stateTargetArmy) : nullptr;
  // The leader is looked up afresh on each call, so a new current group in the target army is
  // followed at once. Without one the group stops but stays in this state.
  if (leader != nullptr && (leader->flags & kGroupAiActive) != 0 && CanFollowGroup(context, *record, leader)) {
    SetGroupMoveTarget(context, leader->position, leader->node, HeadingToward(leader->position, record->position));
    PlaceGroupStep(context);
  } else {
    StopGroup(record);
  }
}

void EnterGroupAttackObject(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  SetGroupState(record, kGroupStateAttackObject);
  hxgl::S_VECTOR4 point{};
  int32_t node = kBattleNoRouteNode;
  int32_t side = kBattleNoSide;
  // For a dead object the node stays "none", which also makes the route test below fail.
  const bool live = GetGroupBattleObject(record->targetBattleObject, &point, &node, &side);
  // The object is approached as an engaged group is: by a group that
  // routes its points, of an army free to move, over a way that leads to
  // the object's node and not too far from the formation goal.
  const bool mayMove = (record->flags & kGroupAiUnrouted) == 0 && record->army != nullptr &&
                       (record->army->flags & kArmyStationary) == 0;
  const bool reachable = NextGroupRouteHop(context.routes, record->node, node) < kBattleNoRouteNode &&
                         HorizontalDistance(point, record->formationGoal) <= kRejoinReach;
  // If one of these tests fails, the group is put in Rejoin without a new move target;
  // GroupRejoinHandler writes one, or returns to idle, on the next step.
  if (live && mayMove && side != GroupSide(*record) && reachable) {
    SetGroupMoveTarget(context, point, node, HeadingToward(point, record->position));
    return;
  }
  // Out of reach: back to the army.
  SetGroupState(record, kGroupStateRejoin);
}

// ----------------------------------------------------------- state conditions

bool IsEscortWaiting(const GroupAiRecord& record) {
  const ArmyAiRecord* army = record.army;
  if (army == nullptr || army->army < kSimEscortFirstArmy || army->army > kEscortLastArmy) return false;
  // The hold order is enough by itself; the escort record is not consulted.
  if (army->order == kOrderEscortHold) return true;
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr) return false;
  // The range check above is what keeps this index inside the escort table.
  const EscortRecord& escort = sim->escorts.records[army->army - kSimEscortFirstArmy];
  // An escort of kind 0 does not wait. Otherwise the wait lasts until progress reaches 100: at 99
  // the group still waits.
  return escort.kind != 0 && escort.progress < 100;
}

int32_t FindNearestSpawnSpot(GroupAiContext& context, int32_t node, const GroupAiRecord& record) {
  return FindNearestSpawnSpotFrom(context.routes, node, record.position);
}

// Takes a plain node and point, so it can be asked without a group record. The result is an index
// into the spawn spots, or kSimSpawnSpots when none can be reached.
int32_t FindNearestSpawnSpotFrom(const RouteBuildState* routes, int32_t node, const hxgl::S_VECTOR4& point) {
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr) return kSimSpawnSpots;
  int32_t best = kSimSpawnSpots;
  uint16_t bestCost = kRouteUnreachable;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < kSimSpawnSpots; ++i) {
    const SpawnSpot& spot = sim->spawnSpots[i];
    // A spot stands while its stage object exists and is neither broken
    // nor gone (states 2 and 3).
    if (spot.area >= kBattleNoRouteNode || !GetBattleSimServices().isStageObjectLive(spot.stageObject)) continue;
    const uint16_t cost = GroupRouteCost(routes, kRouteTableB, node, spot.area);
    if (cost == kRouteUnreachable || cost > bestCost) continue;
    const float distance = HorizontalDistance(spot.position, point);
    // A later spot wins only if its cost is no higher and it is nearer. Against a best of cost 40
    // at distance 900, one of cost 40 at 700 wins, while cost 30 at 1200 and cost 50 at 100 do
    // not.
    if (best == kSimSpawnSpots || distance < bestDistance) {
      best = i;
      bestCost = cost;
      bestDistance = distance;
    }
  }
  return best;
}

bool ShouldSeekSpawnSpot(GroupAiContext& context) {
  // The roll comes before the other tests, so each call uses up one number of the shared random
  // sequence; moving it below them would change later rolls elsewhere.
  const uint32_t roll = NextRandom() % 100u;
  // Rolls 80 to 99 go on, one call in five.
  if (roll < 80u) return false;
  const GroupAiRecord* record = context.record;
  const ArmyAiRecord* army = record->army;
  // Groups held in formation by their battle record are not told apart yet.
  if (army == nullptr || IsGroupStationary(*record) || !IsRouteNodeState3Or4(record->node)) return false;
  const int32_t goal = army->stateGoalNode;
  // The cost to the goal is used only once the goal's column, or the whole table, has been built.
  const bool goalDone = IsNode(goal) && context.routes != nullptr &&
                        (IsRouteTableBuildComplete(context.routes) || context.routes->columns[goal] != 0);
  // The way to the army's goal costs more than the cap: any live spot that can be reached will do.
  // Otherwise a spot must lie within 2000 of the group.
  if (goalDone && GroupRouteCost(context.routes, kRouteTableB, record->node, goal) > kRouteCostCap) {
    return FindNearestSpawnSpot(context, record->node, *record) < kSimSpawnSpots;
  }
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr) return false;
  for (const SpawnSpot& spot : sim->spawnSpots) {
    if (spot.area < kBattleNoRouteNode && HorizontalDistance(spot.position, record->position) <= kSpawnSpotNear) {
      return true;
    }
  }
  return false;
}

// Decides whether a group has strayed too far from its formation goal. Garrison groups, groups of
// armies below the formation count and the rest each have their own rule.
bool ShouldGroupRejoin(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  const ArmyAiRecord* army = record->army;
  if (army == nullptr || IsGroupStationary(*record)) return false;
  if (IsGarrisonArmy(army->army)) {
    // A garrison group rejoins only while its army is in state 9, and then only if no node of the
    // formation goal's cell is joined to the group's node.
    if (army->state != 9) return false;
    int32_t cell[2];
    CellOf(record->formationGoal, cell);
    const BattleGridCell* grid = GridCellOf(cell[0], cell[1]);
    if (grid == nullptr) return true;
    for (uint8_t area : grid->routeNodes) {
      if (AreNodesJoined(area, record->node)) return false;
    }
    return true;
  }
  const BattleArmyRecord* battle = GroupArmyRecord(*record);
  // Below a count of 64 the formation does not bind the groups; only army state 11 calls back
  // those 2500 or more from the state goal.
  if (battle == nullptr || battle->countWord < kArmyFormationCount) {
    return army->state == 11 && HorizontalDistance(army->stateGoal, record->position) >= kRejoinStateGoalFar;
  }
  const bool engaged = record->engagedGroup != nullptr;
  // A held back group that is already fighting finishes its fight first.
  if ((record->flags & kGroupAiHeldBack) != 0 && engaged) return false;
  if (IsArmysCurrentGroup(*record)) {
    if (army->order == 19 && engaged) return false;
    // The army's current group leads the others, so it goes back to the formation goal only under
    // a hold order.
    if (!IsGroupHoldOrder(army->order)) return false;
  }
  const int32_t next = NextGroupRouteHop(context.routes, record->node, record->formationNode);
  const uint8_t* link = IsNode(next) ? FindGroupRouteLink(record->node, next) : nullptr;
  // No way on, or an open byte of 1 on the next link: the group is marked as blocked instead of
  // being sent off. A missing link alone is no obstacle, since the hop is the formation node
  // itself when the group already stands there.
  if (!IsNode(next) || (link != nullptr && link[2] == 1)) {
    record->flags |= kGroupAiRejoinBlocked;
    return false;
  }
  // Judged from the next hop rather than the present node, so a group about to step close enough
  // is left to do so.
  if (IsNodeNear(GetBattleDataBlock(), context.routes, record->formationNode, next) &&
      HorizontalDistance(record->formationGoal, record->position) <= kRejoinReach) {
    return false;
  }
  return true;
}

bool IsRejoinDone(GroupAiContext& context) {
  // Ends with the same distance that starts a rejoin, but judged from the node the group stands
  // on. A stationary group is done at once, as it cannot walk back.
  const GroupAiRecord* record = context.record;
  return IsGroupStationary(*record) ||
         (IsNodeNear(GetBattleDataBlock(), context.routes, record->formationNode, record->node) &&
          HorizontalDistance(record->formationGoal, record->position) <= kRejoinReach);
}

// The arrival mark stays after the group has left the spot: it counts only
// for the visit under way.
bool IsSpawnSpotDone(const GroupAiRecord& record) {
  return record.state == kGroupStateSpawnSpot && (record.flags & kGroupAiAtSpawnSpot) != 0;
}

// The flag and the pointer are not trusted alone: the target is tested again on each step, since
// it may have become unfit to engage since it was chosen.
bool IsEngageTargetValid(GroupAiContext& context) {
  const GroupAiRecord* record = context.record;
  return (record->flags & kGroupAiEngaged) != 0 && record->engagedGroup != nullptr &&
         CanGroupEngage(context, record->engagedGroup, *record);
}

bool IsObjectTargetValid(const GroupAiRecord& record) {
  if ((record.flags & kGroupAiAttackingObject) == 0) return false;
  hxgl::S_VECTOR4 point{};
  int32_t node = kBattleNoRouteNode;
  int32_t side = kBattleNoSide;
  // An object freed in the meantime fails here, which ends the attack.
  if (!GetGroupBattleObject(record.targetBattleObject, &point, &node, &side)) return false;
  return side != kBattleNoSide && side != GroupSide(record);
}

bool IsPursuitTargetGroup(GroupAiContext& context) {
  const GroupAiRecord* record = context.record;
  // Army state 12 lets a group chase the target army's current group without having engaged it
  // itself.
  if (record->army == nullptr || record->army->state != 12) return false;
  const GroupAiRecord* target = CurrentGroupOfArmy(record->army->stateTargetArmy);
  return target != nullptr && CanGroupEngage(context, target, *record);
}

bool HasNoTarget(const GroupAiRecord& record) { return (record.flags & kGroupAiNothingToFight) != 0; }

// ------------------------------------------------------------------ handlers

namespace {

bool HasFollowFlag(const GroupAiRecord& record) {
  const BattleArmyRecord* army = GroupArmyRecord(record);
  return army != nullptr && (army->flagsB & kArmyFollowFlagB) != 0;
}

bool CanStandAgainstTarget(GroupAiContext& context) {
  const GroupAiRecord* record = context.record;
  // For groups that cannot walk to a target: they stand and fight. It does not ask for the engaged
  // flag, unlike IsEngageTargetValid.
  return CanGroupEngage(context, record->engagedGroup, *record) && IsGroupStationary(*record);
}

}  // namespace

// The first condition that holds decides, so the order is a ranking: following, engaging,
// standing, attacking an object, pursuing, holding, idling. Most handlers end by entering idle,
// and the group then gets its new task here on its next step.
void GroupIdleHandler(GroupAiContext& context) {
  const GroupAiRecord* record = context.record;
  if (HasFollowFlag(*record)) {
    EnterGroupFollowTarget(context);
  } else if (IsEngageTargetValid(context)) {
    EnterGroupEngage(context);
  } else if (CanStandAgainstTarget(context)) {
    EnterGroupStand(context);
  } else if (IsObjectTargetValid(*record)) {
    EnterGroupAttackObject(context);
  } else if (IsPursuitTargetGroup(context)) {
    EnterGroupPursue(context);
  } else if (HasNoTarget(*record)) {
    EnterGroupHold(context);
  } else {
    EnterGroupIdle(context);
  }
}

void GroupHoldHandler(GroupAiContext& context) {
  const GroupAiRecord* record = context.record;
  // A possible fight ends the hold by way of idle, whose handler picks the kind of fight on the
  // next step.
  if (CanGroupEngage(context, record->engagedGroup, *record) || (record->flags & kGroupAiAttackingObject) != 0) {
    EnterGroupIdle(context);
  } else {
    EnterGroupHold(context);
  }
}

// The retreat lasts exactly as long as the army's order; ChooseGroupState does not end it.
void GroupRetreatHandler(GroupAiContext& context) {
  const ArmyAiRecord* army = context.record->army;
  if (army != nullptr && army->order == kOrderRetreat) {
    EnterGroupRetreat(context);
  } else {
    EnterGroupIdle(context);
  }
}

void GroupRejoinHandler(GroupAiContext& context) {
  if (IsRejoinDone(context)) {
    EnterGroupIdle(context);
  } else {
    EnterGroupRejoin(context);
  }
}

void GroupSpawnSpotHandler(GroupAiContext& context) {
  // Reads the arrival mark left by the previous EnterGroupSpawnSpot, so the group spends at least
  // one step at the spot.
  if (IsSpawnSpotDone(*context.record)) {
    EnterGroupIdle(context);
  } else {
    EnterGroupSpawnSpot(context);
  }
}

void GroupEngageHandler(GroupAiContext& context) {
  if (IsEngageTargetValid(context)) {
    EnterGroupEngage(context);
  } else {
    EnterGroupIdle(context);
  }
}

void GroupStandHandler(GroupAiContext& context) {
  if (CanStandAgainstTarget(context)) {
    EnterGroupStand(context);
  } else {
    EnterGroupIdle(context);
  }
}

void GroupEscortWaitHandler(GroupAiContext& context) {
  // The wait is kept as the group's state so that the next steps keep it.
  if (IsEscortWaiting(*context.record)) {
    // On entering, the state change drops the moving mark and puts the step on the group, so a
    // waiting group has nothing to walk to.
    SetGroupState(context.record, kGroupStateEscortWait);
  } else {
    EnterGroupIdle(context);
  }
}

void GroupFollowTargetHandler(GroupAiContext& context) {
  if (HasFollowFlag(*context.record)) {
    EnterGroupFollowTarget(context);
  } else {
    EnterGroupIdle(context);
  }
}

// Reset lasts one step: ChooseGroupState lets it stand, this handler runs and the group is idle.
void GroupResetHandler(GroupAiContext& context) { EnterGroupIdle(context); }

void GroupAttackObjectHandler(GroupAiContext& context) {
  if (IsObjectTargetValid(*context.record)) {
    EnterGroupAttackObject(context);
  } else {
    EnterGroupIdle(context);
  }
}

// -------------------------------------------------------------------- upkeep

void UpdateGroupFormationGoal(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  const ArmyAiRecord* army = record->army;
  // Without an army the previous formation goal stays.
  if (army == nullptr) return;
  if (!IsGarrisonArmy(army->army)) {
    // The marching column is not told apart yet: every group takes its
    // formation slot around its army.
    const BattleArmyRecord* battle = GroupArmyRecord(*record);
    const BattleGroupRecord* group = GroupBattleRecord(*record);
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // If either battle record is missing the offset stays zero, and the goal is the army's own
    // position.
    if (battle != nullptr && group != nullptr) GetArmyFormationOffset(battle->formation, group->slot, army->heading, offset);
    // Kept one unit inside the world, because CellIndexOf would put a coordinate at the extent
    // into cell 0, on the far side of the map.
    const float limit = kBattleRecordWorldExtent - 1.0f;
    hxgl::S_VECTOR4 point = GroupPoint(std::clamp(army->position.x + offset[0], 0.0f, limit), army->position.y,
                                       std::clamp(army->position.z + offset[2], 0.0f, limit));
    const float raw[4] = {point.x, point.y, point.z, 1.0f};
    const int32_t under = RouteNodeAtPoint(raw);
    // The node under the slot is used only if the army's node is joined to it; otherwise a slot
    // across a wall would send the group to a node it cannot step to from the army.
    const int32_t node = AreNodesJoined(army->node, under) ? under : army->node;
    SetGroupFormationGoal(context, point, node);
    return;
  }
  const BattleBaseRecord* record2 = GetBaseRecord(BaseIndexFromArmy(army->army));
  if (record2 == nullptr || !IsBaseValid(*record2)) {
    // A garrison whose base is missing or invalid gathers at its army's position.
    SetGroupFormationGoal(context, army->position, army->node);
  } else if (army->state == 0 || army->state == 9) {
    // The base's nine garrison places are not kept yet: the base itself.
    SetGroupFormationGoal(context, GroupPoint(record2->position[0], record2->position[1], record2->position[2]),
                          record2->routeNode);
  } else {
    // In other states the garrison has left its post, so its groups gather at the army's move
    // goal.
    SetGroupFormationGoal(context, army->moveGoal, army->moveGoalNode);
  }
}

namespace {

bool IsHostilePlayerNear(const GroupAiRecord& record) {
  const int32_t side = GroupSide(record);
  if (side == kBattleNoSide) return false;
  // One bit per side: a mask of 0x2 makes side 1 hostile.
  const uint32_t hostile = GetSideHostileMask(side);
  for (int32_t player = 0; player < 2; ++player) {
    const UnitRuntimeRecord* unit = GetUnitRuntimeRecord(GetBattleSimServices().playerUnit(player));
    const BattleUnitRecord* battle = unit != nullptr ? GetUnitRecord(unit->unit) : nullptr;
    if (unit == nullptr || battle == nullptr || (unit->flags & kUnitRuntimeActive) == 0) continue;
    // The side is checked before the shift, since shifting by a negative or too large amount is
    // undefined.
    if (battle->side < 0 || battle->side >= kBattleDataSides || (hostile & (1u << battle->side)) == 0) continue;
    if (HorizontalDistance(unit->position, record.position) <= kHostilePlayerNear) return true;
  }
  return false;
}

}  // namespace

void UpdateGroupRouteFlags(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  const ArmyAiRecord* army = record->army;
  if (army == nullptr) return;
  // Cut routes between two nodes are not kept apart from the links yet.
  if (!IsNodeNear(GetBattleDataBlock(), context.routes, army->node, record->node)) {
    record->flags |= kGroupAiSeparated;
  } else {
    record->flags &= ~kGroupAiSeparated;
  }
  // Other groups read this mark through CanApproachGroup, where it decides whether a group of an
  // army in state 4 may be approached.
  if (army->state == 4 && NextGroupRouteHop(context.routes, record->node, army->stateGoalNode) >= kBattleNoRouteNode) {
    record->flags |= kGroupAiNoStateGoalRoute;
  } else {
    record->flags &= ~kGroupAiNoStateGoalRoute;
  }
  // Army state 3 counts as holding whatever the order is.
  const bool holding = IsGroupHoldOrder(army->order) || army->state == 3;
  // Held back means away from the formation node or with a hostile player within 500; together
  // with an engaged target it stops ShouldGroupRejoin.
  if (holding && (!IsNodeNear(GetBattleDataBlock(), context.routes, record->formationNode, record->node) || IsHostilePlayerNear(*record))) {
    record->flags |= kGroupAiHeldBack;
  } else {
    record->flags &= ~kGroupAiHeldBack;
  }
}

// Ends a detour set up by PlaceGroupStep: on reaching the cell, or when the cell is off the grid
// or no longer lists the group's node. The next step then aims at the move target again.
void UpdateGroupDestinationFlag(GroupAiRecord* record) {
  if (record == nullptr || (record->flags & kGroupAiHeadingForCell) == 0) return;
  int32_t cell[2];
  CellOf(record->position, cell);
  const BattleGridCell* grid = GridCellOf(record->destinationCell[0], record->destinationCell[1]);
  if ((cell[0] == record->destinationCell[0] && cell[1] == record->destinationCell[1]) || grid == nullptr ||
      !CellListsNode(*grid, record->node)) {
    record->flags &= ~kGroupAiHeadingForCell;
  }
}

void UpdateGroupContact(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  // Starts from none on each call, so a contact that no longer holds disappears by itself.
  uint8_t contact = kGroupContactNone;
  switch (record->state) {
    case kGroupStateEngage:
    case kGroupStateStand:
      // The target must still be fit to engage and within this group's own reach; a group type
      // with reach word 3 makes contact at 300 or less.
      if (CanGroupEngage(context, record->engagedGroup, *record) &&
          HorizontalDistance(record->engagedGroup->position, record->position) <= GroupReach(*record)) {
        contact = kGroupContactEngaged;
      }
      break;
    case kGroupStateFollowTarget:
      // Arrival needs the right node as well as the distance of 200.
      if (record->node == record->moveTargetNode && HorizontalDistance(record->moveTarget, record->position) <= kArrivedDistance) {
        contact = kGroupContactArrived;
      }
      break;
    case kGroupStateAttackObject: {
      hxgl::S_VECTOR4 point{};
      int32_t node = kBattleNoRouteNode;
      int32_t side = kBattleNoSide;
      if (GetGroupBattleObject(record->targetBattleObject, &point, &node, &side) && side != kBattleNoSide &&
          side != GroupSide(*record) && HorizontalDistance(point, record->position) <= GroupReach(*record)) {
        contact = kGroupContactObject;
      }
      break;
    }
    default:
      break;
  }
  record->contactCode = contact;
}

namespace {

// Armies below this index tell of their own engagement with a player.
constexpr int32_t kEngagedReportArmies = 100;

// A garrison army with an allied army in play on its node leaves the
// engagement report to that army.
bool IsGarrisonBesideAlly(const ArmyAiRecord& record) {
  // Other armies do their own reporting, so the rule is for garrisons only.
  if (!IsGarrisonArmy(record.army)) return false;
  const BattleArmyRecord* own = GetArmyRecord(record.army);
  if (own == nullptr) return false;
  const uint32_t hostile = GetSideHostileMask(own->side);
  for (int32_t army = 0; army < kEngagedReportArmies; ++army) {
    const ArmyAiRecord* other = GetArmyAiRecord(army);
    const BattleArmyRecord* battle = GetArmyRecord(army);
    if (other == nullptr || battle == nullptr || (other->flags & kArmyAiActive) == 0) continue;
    if (other->node != record.node) continue;
    // An army counts as allied when its side is valid and its bit in the hostile mask is clear.
    if (battle->side < 0 || battle->side >= kBattleDataSides || (hostile & (1u << battle->side)) != 0) continue;
    return true;
  }
  return false;
}

}  // namespace

// Starts the engagement of an army with a player's army. The timer set at the end keeps
// StepGroupEngagement from calling again until it has run out.
void StartGroupEngagement(ArmyAiRecord* record, int32_t target) {
  if (record == nullptr) return;
  bool playerArmy = false;
  for (int32_t player = 0; player < 2; ++player) {
    const BattleGroupRecord* group = GetGroupRecord(GetBattleSimServices().playerGroup(player));
    // The range check on `target` keeps two armies with the "none" index from matching each other.
    if (group != nullptr && group->army == target && target < kBattleNoArmy) playerArmy = true;
  }
  // Fights between two armies without a player in them send no message and start no timer.
  if (!playerArmy) return;
  // The engagement count of the army record waits for its field.
  if ((record->flags & 0x10u) == 0) {
    record->flags |= 0x8u;
    // The engagement flag is set and the timer started even when the message is left to the ally.
    if (!IsGarrisonBesideAlly(*record)) {
      AddArmyRequest(record->army, GetAiMessageQueue(), kAiMessageEngagement, target);
    }
  } else if (record->army >= 0 && record->army < kEngagedReportArmies) {
    AddArmyRequest(record->army, GetAiMessageQueue(), kAiMessagePlayerEngagement, target);
  }
  // The engagement timer: no new engagement before it has run out (the
  // main thread's record sync lowers it once every 60 ticks).
  record->minuteCountdown = 60;
  if (BattleArmyRecord* army = GetArmyRecord(record->army); army != nullptr) army->flags |= 0x200u;
}

void StepGroupEngagement(GroupAiContext& context, GroupAiRecord* record) {
  if (record == nullptr || (record->flags & kGroupAiActive) == 0 || record->army == nullptr) return;
  ArmyAiRecord* army = record->army;
  // An army led by a player takes its place and heading from the player's group. This is done
  // before the suspend test, so it goes on while the simulation is suspended.
  if (IsPlayerGroupRecord(*record)) {
    army->node = record->node;
    army->position = record->position;
    army->heading = record->heading;
  }
  if (TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB)) return;
  const GroupAiRecord* engaged = record->engagedGroup;
  // Needs an elapsed timer, the combat lock and an engaged group with an army, and only the army's
  // current group may start the engagement.
  if (army->minuteCountdown != 0 || (record->flags & kGroupAiCombatLock) == 0 || engaged == nullptr ||
      engaged->army == nullptr || !IsArmysCurrentGroup(*record)) {
    return;
  }
  // CanGroupEngage wants a context for the group in question, while the caller's context may hold
  // another group, so a local one is made.
  GroupAiContext local{record, context.routes};
  // Both sides must be led by the groups that meet: the engaged group has to be its army's current
  // one too.
  if (CanGroupEngage(local, engaged, *record) && IsArmysCurrentGroup(*engaged)) {
    StartGroupEngagement(army, engaged->army->army);
  }
}

// -------------------------------------------------------------------- driver

bool IsGroupPhase(uint32_t tick, int32_t group, int32_t ticksPerFrame) {
  const uint32_t t = tick % kGroupAiPhasePeriod;
  // Tested before the remainder is used, since a negative group would give a negative one.
  if (group < 0) return false;
  if (t == static_cast<uint32_t>(group % kGroupAiPhasePeriod)) return true;
  // At two ticks per frame a group also takes the turn of its partner, whose index differs in the
  // lowest bit: 6 answers on 7's turn and 7 on 6's.
  return ticksPerFrame == 2 && t == static_cast<uint32_t>((group ^ 1) % kGroupAiPhasePeriod);
}

int32_t ChooseGroupState(GroupAiContext& context) {
  GroupAiRecord* record = context.record;
  const int32_t state = record->state;
  // Only their own handlers end these states, so no other wish can cut them short.
  if (state == kGroupStateSpawnSpot || state == kGroupStateEscortWait || state == kGroupStateReset) {
    return kGroupStateKeep;
  }
  // From here on the order is a ranking: waiting for the escort comes before seeking a spot, a
  // spot before retreating, and retreating before rejoining.
  if (IsEscortWaiting(*record)) return kGroupStateEscortWait;
  if (ShouldSeekSpawnSpot(context)) return kGroupStateSpawnSpot;
  // Kept even if the order has changed; GroupRetreatHandler notices that and returns to idle.
  if (state == kGroupStateRetreat) return kGroupStateKeep;
  if (record->army != nullptr && record->army->order == kOrderRetreat) return kGroupStateRetreat;
  if (state == kGroupStateRejoin) return kGroupStateKeep;
  return ShouldGroupRejoin(context) ? kGroupStateRejoin : kGroupStateKeep;
}

void UpdateGroupAi(GroupAiContext& context, GroupAiRecord* record) {
  // Set before the early returns, so after the call the context names this group even if nothing
  // was done.
  context.record = record;
  if (record == nullptr || (record->flags & kGroupAiActive) == 0 || record->army == nullptr) return;
  // A player's group gets its goals, flags and target refreshed, but runs no state and no move
  // target is chosen for it, unless mode flag 0x2 is set.
  if (!TestGameModeFlags(0x2u, 0) && IsPlayerGroupRecord(*record)) {
    UpdateGroupFormationGoal(context);
    UpdateGroupRouteFlags(context);
    UpdateGroupDestinationFlag(record);
    UpdatePlayerGroupTarget(context);
    return;
  }
  const BattleSimBlock* sim = GetBattleSimBlock();
  const uint32_t tick = sim != nullptr ? sim->tick : 0;
  const bool phase = IsGroupPhase(tick, record->group, GetCurrentTicksPerFrame());
  if (phase) record->flags |= kGroupAiDue;
  // Cleared for the groups on a shared tick, not on each group's own turn, so a blocked rejoin is
  // marked anew when it is next tested.
  if (tick % kGroupAiPhasePeriod == 0) record->flags &= ~kGroupAiRejoinBlocked;
  // The lock is counted in the group's own turns, not in ticks. With a counter of 3, two turns
  // pass without action and the third brings it to 0, lifts the lock and goes on.
  if ((record->flags & kGroupAiCombatLock) != 0) {
    if (!phase) return;
    if (record->combatLockCounter > 0) --record->combatLockCounter;
    if (record->combatLockCounter != 0) return;
    record->flags &= ~kGroupAiCombatLock;
  }
  if (record->stepCountdown > 0) --record->stepCountdown;
  // The counter is lowered first, so after being set to N the full step runs on the Nth call from
  // then.
  if (record->stepCountdown > 0) return;
  UpdateGroupFormationGoal(context);
  UpdateGroupRouteFlags(context);
  UpdateGroupDestinationFlag(record);
  UpdateGroupTargets(context);
  int32_t state = ChooseGroupState(context);
  // Keep is a request, not a state: the handler of the present state runs again and may still
  // change it.
  if (state == kGroupStateKeep) state = record->state;
  // A state outside the table (a damaged save) reads as Idle.
  if (state < 0 || state >= kGroupStates) state = kGroupStateIdle;
  GetGroupStateHandler(state)(context);
  // Must follow the handler, because contact is judged by the state the handler has just set.
  UpdateGroupContact(context);
  // Claims a cell around where the group stands now, so other groups' searches find that cell
  // partly taken.
  SetGroupGoal(context, record->position, record->node, record->heading);
  record->stepCountdown = kGroupAiStepPeriod;
}
