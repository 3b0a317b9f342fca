/*
 * Copies place and route node from the battle and actor records into the AI records, then uses
 * them to age, check and relocate units. Army and group records share one path: the battle group's
 * place is read, then moved if its node is not usable. For units the actor copy has to come before
 * the standing check, which reads the position, heading and node it wrote. A unit found lost
 * passes from that check to the relocation, which rewrites its army and group before taking the
 * unit out of the battle. The target functions at the end keep attacker lists and player attacker
 * counts in step with each unit's target link.
 */
#include "game/battle/behaviour/record_sync.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/battle_world_bounds.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_group_queries.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/unit_runtime_setup.h"

namespace {

constexpr float kWorldClampHigh = 127999.0f;
// One 128th of a full turn, about 2.8 degrees.
constexpr float kSettledTolerance = 0.049087387f;
constexpr float kSettleWindow = 1.0471976f;
constexpr uint32_t kArmyDisabledFlags = 0x1u | 0x4u;
constexpr uint8_t kGroupDisabledFlags = kGroupOut | kGroupEmpty;
// FindNearestAreaPosition skips areas in this state or above, so a closed area (state 5) can still
// be chosen.
constexpr int32_t kRouteStateUnusable = 6;
// Game-mode flag: a closed area with a stage surface is no place to send a
// lost unit to.
constexpr uint32_t kModeSkipsSurfaceAreas = 0x2000u;
// The height probe uses this fixed y instead of the unit's own, so a wrong unit height cannot
// affect the answer.
constexpr float kDeployProbeHeight = 30000.0f;

// Gates the countdowns, releases and relocations; places and active bits are still brought up to
// date while it holds.
bool SimSuspended() { return TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB); }

// |a - b| folded into [0, pi].
float AngleBetween(float a, float b) {
  // The fold makes angles on both sides of the pi seam close: 3.1 and -3.1 differ by 6.2, which
  // becomes 2 pi - 6.2, about 0.083.
  float d = std::fabs(a - b);
  d = std::fmod(d, hxgl::kTwoPi);
  return d > hxgl::kPi ? hxgl::kTwoPi - d : d;
}

// Unit u's actor is actor u; a record whose unit index lies outside
// 0..149 names no actor (150 and above are the mounts').
bool NamesUnitActor(const UnitRuntimeRecord& record) { return record.unit >= 0 && record.unit < kSimUnits; }
CActDataBase* UnitActorOf(const UnitRuntimeRecord& record) {
  return NamesUnitActor(record) ? ActorAt(record.unit) : nullptr;
}

// False for a record that names no actor, so a negated test such as the one for event 29 passes
// for it.
bool ActorAccepts(const UnitRuntimeRecord& record, int32_t event) {
  return NamesUnitActor(record) && QueryActorActionState(record.unit, event);
}

// The cell number indexes the grid with no range check here, so the position must already be
// inside the world; SyncUnitFromActor clamps it first.
uint8_t NodeUnder(const hxgl::S_VECTOR4& position) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr) return kSimNoNode;
  return TestGridCellAt(position, data->grid[GridCellNumberAt(position)]);
}

// The grid cell of a world point on one axis: an index outside the grid
// (or a coordinate that is not a number) reads 0.
int32_t GridAxis(float value) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
  if (!(value >= 0.0f)) return 0;
  const float cell = value / 1000.0f;
  // The range is tested on the float because casting one too large for an int is undefined. 45300
  // gives cell 45; a value past the grid gives 0, not the edge cell.
  return cell < static_cast<float>(kBattleGridSide) ? static_cast<int32_t>(cell) : 0;
}

// A place whose route node is not usable is moved to the nearest cell or
// area that is, and takes the route node found there.
void KeepOnUsableNode(hxgl::S_VECTOR4* position, uint8_t* node) {
  if (IsRouteNodeUsable(*node)) return;
  hxgl::S_VECTOR4 moved;
  // The cell search comes first and the area search is the fallback. When both fail, place and
  // node stay as they were, still not usable.
  if (!FindCellWithAreaNear(*position, &moved) && !FindNearestAreaPosition(*position, &moved)) return;
  *position = moved;
  *node = static_cast<uint8_t>(FindRouteNodeAt(moved));
}

// The node range is tested before narrowing to a byte, since a value such as 300 would otherwise
// wrap to 44 and name another node.
void TakeGroupPlace(const BattleGroupRecord& group, hxgl::S_VECTOR4* position, uint8_t* node) {
  *position = hxgl::S_VECTOR4{group.position[0], group.position[1], group.position[2], 1.0f};
  *node = group.node >= 0 && group.node < kBattleRouteNodes ? static_cast<uint8_t>(group.node) : kSimNoNode;
  KeepOnUsableNode(position, node);
}

// The stage surface under a closed area's point, with its anchor; false
// for another area or without one.
bool SurfaceOfClosedArea(const hxgl::S_VECTOR4& point, int32_t area, int32_t* surface, hxgl::S_VECTOR4* anchor) {
  if (!IsMovingGroundNode(area)) return false;
  const BattleSimServices& services = GetBattleSimServices();
  const int32_t found = services.surfaceUnder(point);
  // The surface is stored only once its anchor is known, so on failure the caller's initial
  // surface value stands.
  if (found == kNoStageSurface || !services.surfaceAnchor(found, anchor)) return false;
  *surface = found;
  return true;
}

// A lost unit's place among the eight cells around its own; false when
// none has a main area to go to.
bool FindAreaAroundCell(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* point, int32_t* area) {
  const BattleDataBlock* data = GetBattleDataBlock();
  // A position outside the world is refused here because GridAxis would turn it into cell 0 and
  // the search would run in the wrong corner.
  if (data == nullptr || !IsInBattleWorldBounds(position)) return false;
  const int32_t x = GridAxis(position.x);
  const int32_t z = GridAxis(position.z);
  const bool skipSurfaces = TestGameModeFlags(kModeSkipsSurfaceAreas, 0);
  // The first match in row order wins, not the nearest: the diagonal cell (x-1, z-1) is taken
  // before the direct neighbour (x-1, z).
  for (int32_t dz = -1; dz <= 1; ++dz) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      const int32_t cx = x + dx;
      const int32_t cz = z + dz;
      // Both axes need their own bounds test: column -1 of row 5 would otherwise index the last
      // cell of row 4.
      if ((dx == 0 && dz == 0) || cx < 0 || cz < 0 || cx >= kBattleGridSide || cz >= kBattleGridSide) continue;
      const int32_t main = data->grid[cz * kBattleGridSide + cx].routeNodes[1];
      if (main < 1 || main >= kBattleRouteNodes) continue;
      // Cells are 1000 units wide, so cell (12, 7) has its centre at (12500, 0, 7500).
      const hxgl::S_VECTOR4 centre{cx * 1000.0f + 500.0f, 0.0f, cz * 1000.0f + 500.0f, 1.0f};
      int32_t surface = kGroupAiNoSurface;
      hxgl::S_VECTOR4 anchor{};
      if (skipSurfaces && SurfaceOfClosedArea(centre, main, &surface, &anchor)) continue;
      *point = centre;
      *area = main;
      return true;
    }
  }
  return false;
}

// Ends the standing check for a unit of no battle group that has lost its
// footing, or one off the ground of a closed area; true when it did.
bool SettleUnitWithoutFooting(UnitRuntimeRecord* record) {
  const BattleSimServices& services = GetBattleSimServices();
  // Node 0 and nodes past the table both mean no area. An actor that accepts event 29 is exempt
  // and goes on to the closed area test below.
  if ((record->node == 0 || record->node >= kBattleRouteNodes) && !ActorAccepts(*record, 29)) {
    if (InBattleGroup(*record)) {
      RelocateLostUnit(record->unit, record->position);
    } else {
      services.removeUnitFromBattle(record->unit);
    }
    return true;
  }
  // Returning false lets the caller go on to the stuck test.
  if (!IsMovingGroundNode(record->node) || (record->flags & kUnitOnSurface) != 0) return false;
  const hxgl::S_VECTOR4 probe{record->position.x, kDeployProbeHeight, record->position.z, 1.0f};
  // Below 0 (or not a number): no deployment surface under the unit; it
  // is left as it is.
  const float height = GetActorServices().deployHeightAt(&probe);
  // True still ends the caller's check, so the stuck bit, last position and settled limit keep the
  // values of the previous check.
  if (!(height >= 0.0f)) return true;
  if (!InBattleGroup(*record)) {
    services.removeUnitFromBattle(record->unit);
    return true;
  }
  if (UnitActorOf(*record) == nullptr) return true;
  // A rider is placed by moving its mount; a partner outside the mount range is ignored and the
  // unit's own actor is moved.
  const int32_t ridden = GetActorType6Partner(record->unit);
  const int32_t actor = ridden >= kFirstMountActor && ridden <= kLastMountActor ? ridden : record->unit;
  const hxgl::S_VECTOR4 place{record->position.x, height, record->position.z, 1.0f};
  // The facing is handed back unchanged and only the place is new. The record itself is not
  // written; it gets the place from a later SyncUnitFromActor.
  SetActorDirection(GetActorManager(), actor, GetActorDirection(actor), &place);
  return true;
}

}  // namespace

// ---------------------------------------------------- army and group records

bool FindCellWithAreaNear(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || out == nullptr) return false;
  // An axis outside the grid starts the spiral from cell 0 instead of failing, unlike the search
  // around a lost unit's cell.
  const int32_t x = GridAxis(position.x);
  const int32_t z = GridAxis(position.z);
  for (const auto& offset : kGridCellSpiral) {
    const int32_t cx = x + offset[0];
    const int32_t cz = z + offset[1];
    // Spiral offsets can leave the grid near its border; these cells are skipped and the search
    // goes on.
    if (cx < 0 || cz < 0 || cx >= kBattleGridSide || cz >= kBattleGridSide) continue;
    const uint8_t main = data->grid[cz * kBattleGridSide + cx].routeNodes[1];
    if (main < 1 || main >= kBattleRouteNodes) continue;
    *out = hxgl::S_VECTOR4{cx * 1000.0f + 500.0f, 0.0f, cz * 1000.0f + 500.0f, 1.0f};
    return true;
  }
  return false;
}

bool FindNearestAreaPosition(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || out == nullptr) return false;
  int32_t best = -1;
  float bestDistance = 0.0f;
  // Starts at 1 because node 0 stands for no area.
  for (int32_t node = 1; node < kBattleRouteNodes; ++node) {
    const BattleRouteNodeRecord& record = data->routeNodes[node];
    if (record.state >= kRouteStateUnusable) continue;
    const float d = std::hypot(record.position[0] - position.x, record.position[2] - position.z);
    // The strict comparison keeps the lower node number when two areas are equally far; the
    // negative index lets the first usable one in.
    if (best < 0 || d < bestDistance) {
      best = node;
      bestDistance = d;
    }
  }
  if (best < 0) return false;
  const float* at = data->routeNodes[best].position;
  *out = hxgl::S_VECTOR4{at[0], at[1], at[2], 1.0f};
  return true;
}

void SyncArmyAiRecord(ArmyAiRecord* record, uint32_t tick) {
  if (record == nullptr) return;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr || army->side < 0 || army->side >= kBattleNoSide || (army->flags & kArmyDisabledFlags) != 0) {
    // Place, node and countdown are left as they were while the army is disabled.
    record->flags &= ~kArmyAiActive;
    return;
  }
  record->flags |= kArmyAiActive;
  // Past the list's end the list answers group 0, as the army's active
  // group query does.
  int32_t group = 0;
  // The count is capped at the list's capacity so that a larger stored count cannot read past the
  // array.
  if (army->groupPosition >= 0 && army->groupPosition < std::min(army->groupCount, kArmyGroupListCapacity)) {
    group = army->groupList[army->groupPosition];
  }
  // Without a battle group the record keeps its earlier place, though it is already marked active.
  if (const BattleGroupRecord* battleGroup = GetGroupRecord(group)) {
    TakeGroupPlace(*battleGroup, &record->position, &record->node);
  }
  if (SimSuspended()) return;
  // Tick 0 counts as a multiple of both periods. A countdown of 3 stepped at ticks 60, 120 and 180
  // reaches 0 at 180 and stays there.
  if (tick % 72 == 0) record->flags &= ~kArmyAiShortFlag;
  if (record->minuteCountdown != 0 && tick % 60 == 0) --record->minuteCountdown;
}

void SyncGroupAiRecord(GroupAiRecord* record, int32_t frameTicks) {
  if (record == nullptr) return;
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  if (group == nullptr || group->army < 0 || group->army >= kBattleNoArmy || (group->flags & kGroupDisabledFlags) != 0) {
    record->flags &= ~kGroupAiActive;
    return;
  }
  record->flags |= kGroupAiActive;
  TakeGroupPlace(*group, &record->position, &record->node);
  // A group standing outside its area takes the main area of its cell, and
  // so does its battle record.
  if (!IsPointInArea(record->position, record->node)) {
    record->node = static_cast<uint8_t>(std::clamp(GetCellAreasAt(record->position).main, 0, kBattleNoRouteNode));
    // The battle record is corrected too because TakeGroupPlace reads its node on the next sync
    // and would bring the old one back. Its node is capped at the last real one, while the AI
    // record may hold the no-node value.
    BattleGroupRecord* battleGroup = GetGroupRecord(record->group);
    battleGroup->node = std::min<int32_t>(record->node, kBattleRouteNodes - 1);
  }
  if (SimSuspended()) return;
  // Negative ticks become 0 before the cast; -1 as an unsigned number would be 4294967295 and end
  // any countdown at once.
  const uint32_t ticks = static_cast<uint32_t>(std::max(frameTicks, 0));
  // Compared before subtracting so the unsigned value cannot wrap: 5 left and 8 ticks gives 0.
  record->tickCountdown = record->tickCountdown > ticks ? record->tickCountdown - ticks : 0;
}

// ------------------------------------------------------------- unit records

void AgeUnitRecord(UnitRuntimeRecord* record, int32_t frameTicks) {
  if (record == nullptr) return;
  if (!SimSuspended()) {
    if (record->age < 255) ++record->age;
    // Worked out in a signed int and then raised to 0: 3 left minus 10 ticks is -7, which in a
    // byte would wrap to 249.
    const int32_t coolDown = record->coolDown - std::max(frameTicks, 0);
    record->coolDown = static_cast<uint8_t>(std::max(coolDown, 0));
  }
  // The list is tended even while the simulation is suspended. A record without an actor answers
  // false to both events and is pruned.
  if (ActorAccepts(*record, 9) || ActorAccepts(*record, 0)) {
    EmptyAttackerList(&record->list);
    return;
  }
  PruneAttackerList(record);
}

void SyncUnitFromActor(UnitRuntimeRecord* record) {
  if (record == nullptr) return;
  // The actor queries answer the origin for a missing actor: a unit whose
  // actor is not placed yet (or gone) keeps the place it had rather than
  // jumping to (0, 0).
  if (UnitActorOf(*record) == nullptr) return;
  const hxgl::S_VECTOR4* at = GetActorPosition(record->unit);
  // NaN needs its own test because std::clamp would pass it through, and the position goes on to
  // pick a grid cell.
  auto clamp = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, kWorldClampHigh); };
  record->position = hxgl::S_VECTOR4{clamp(at->x), clamp(at->y), clamp(at->z), 1.0f};
  record->heading = GetActorDirection(record->unit);
  // Taken from the clamped position, so it has to follow the lines above.
  record->node = NodeUnder(record->position);
}

void CheckUnitStanding(UnitRuntimeRecord* record) {
  if (record == nullptr) return;
  // A unit the actor does not steer itself is released when its actor is
  // done with it and its army asked for its release.
  const uint32_t bound = kUnitRuntimeActive | kUnitRuntimeActorBound;
  if ((record->flags & bound) != bound) {
    CActDataBase* actor = UnitActorOf(*record);
    const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
    // Both bits of 0x30 must be set; one alone does not release the unit.
    if (actor != nullptr && (actor->GetStatus()->FirstFlags() & 0x30u) == 0x30u &&
        !SimSuspended() && army != nullptr && (army->flags & kArmyAiReleaseRequest) != 0) {
      GetBattleSimServices().releaseUnit(record->unit);
      return;
    }
    // Units that are active and actor-bound skip this step. While the simulation is suspended the
    // others go straight to the stuck test.
    if (!SimSuspended() && SettleUnitWithoutFooting(record)) return;
  }
  record->flags &= ~kUnitRuntimeStuck;
  const float moved = std::hypot(record->position.x - record->lastPosition.x,
                                 record->position.z - record->lastPosition.z);
  // Zero means never stuck, since a distance is never below 0.
  float threshold = 0.0f;
  const float settled = record->settledTurnLimit;
  // The range test rejects the cleared value 2 pi first; AngleBetween would fold it to 0 and
  // wrongly match a turn limit near 0.
  if (settled >= -hxgl::kPi && settled <= hxgl::kPi && AngleBetween(settled, record->turnLimit) < kSettledTolerance &&
      !ActorAccepts(*record, 21)) {
    threshold = 40.0f;
    // The first accepted event decides, so an actor that accepts both 0 and 15 gets 10, not 120.
    if (ActorAccepts(*record, 0)) {
      threshold = 10.0f;
    } else if (ActorAccepts(*record, 7)) {
      threshold = 0.0f;
    } else if (ActorAccepts(*record, 15)) {
      threshold = 120.0f;
    } else if ((record->flags & kUnitRuntimeSettledBit21) != 0 && ActorAccepts(*record, 34)) {
      threshold = 0.0f;
    }
  }
  // A unit asked to stand and wait (pad 0, 16) is never stuck.
  if (record->padWords[0] == 0 && record->padWords[1] == 16) threshold = 0.0f;
  if (InBattleGroup(*record)) {
    const int32_t speed = GetUnitArmySpeed(record->unit);
    // An army at speed 50 brings the 40 unit threshold down to 20, so slow units are not marked
    // for being slow.
    if (speed != 100) threshold = threshold * static_cast<float>(speed) / 100.0f;
  }
  if (moved < threshold) record->flags |= kUnitRuntimeStuck;

  // Cleared only after the test above has used the value of the previous check; a unit must settle
  // anew each time.
  record->settledTurnLimit = hxgl::kTwoPi;
  record->lastPosition = record->position;
  if (record->padWords[0] == 0 && record->padWords[1] == 0 && ActorAccepts(*record, 34) &&
      AngleBetween(record->turnLimit, record->heading) < kSettleWindow) {
    // Compared at the next check, so a unit can be marked stuck one check after settling at the
    // earliest.
    record->settledTurnLimit = record->turnLimit;
  }
}

// --------------------------------------------------------------- lost units

bool InBattleGroup(const UnitRuntimeRecord& record) {
  if ((record.flags & kUnitRuntimeActive) == 0 || (record.flags2 & kUnitRuntimeHoldsGroupTarget) == 0) return false;
  // The group AI record and its army link are tested before the battle group is looked up through
  // them.
  if (record.group == nullptr || record.group->army == nullptr) return false;
  const BattleGroupRecord* group = GetGroupRecord(record.group->group);
  return group != nullptr && group->army >= 0 && group->army < kBattleNoArmy;
}

void RelocateLostUnit(int32_t unit, const hxgl::S_VECTOR4& position) {
  hxgl::S_VECTOR4 point{};
  int32_t area = 0;
  // On success this fills both the point and the area, and the player's army is not consulted.
  if (!FindAreaAroundCell(position, &point, &area)) {
    // Nowhere near: the unit's army goes where the first player's army is
    // headed.
    const int32_t playerArmy = GetBattleSimServices().playerArmy(0);
    const BattleArmyRecord* army = GetArmyRecord(playerArmy >= 0 && playerArmy < kBattleNoArmy ? playerArmy : 0);
    // With no army to follow, nothing is moved and the unit stays in the battle.
    if (army == nullptr) return;
    point = hxgl::S_VECTOR4{army->position[0], army->position[1], army->position[2], army->position[3]};
    area = GetActiveGroupRouteNode(army);
  }
  MoveUnitGroupTo(point, area, unit);
}

void MoveUnitGroupTo(const hxgl::S_VECTOR4& point, int32_t area, int32_t unit) {
  const BattleUnitRecord* battleUnit = unit >= 0 && unit < kSimUnits ? GetUnitRecord(unit) : nullptr;
  BattleGroupRecord* group = battleUnit != nullptr ? GetGroupRecord(battleUnit->group) : nullptr;
  if (group == nullptr) return;
  const uint8_t node = static_cast<uint8_t>(std::clamp(area, 0, kBattleRouteNodes));
  // The AI records may hold 128, no node, while the battle group must name a real one: area 128 is
  // stored as 128 there and as 127 here.
  const uint8_t kept = std::min<uint8_t>(node, kBattleRouteNodes - 1);
  // The army, its AI record and the group AI record are each optional; a missing one skips only
  // its own part.
  if (BattleArmyRecord* army = GetArmyRecord(group->army)) {
    army->position[0] = point.x;
    army->position[1] = point.y;
    army->position[2] = point.z;
    army->position[3] = point.w;
  }
  if (ArmyAiRecord* armyAi = GetArmyAiRecord(group->army)) {
    armyAi->position = point;
    armyAi->node = node;
  }
  group->position[0] = point.x;
  group->position[1] = point.y;
  group->position[2] = point.z;
  group->position[3] = point.w;
  group->node = kept;
  if (GroupAiRecord* groupAi = GetGroupAiRecord(battleUnit->group)) {
    groupAi->position = point;
    groupAi->node = node;
    int32_t surface = kGroupAiNoSurface;
    hxgl::S_VECTOR4 anchor{};
    if (SurfaceOfClosedArea(point, area, &surface, &anchor)) {
      groupAi->surface = surface;
      // With the point at (12500, 0, 7500) and the anchor at (12000, 0, 7000) the stored offset is
      // 500 on x and on z.
      groupAi->sixthPoint = {point.x - anchor.x, point.y - anchor.y, point.z - anchor.z, point.w - anchor.w};
    } else {
      groupAi->surface = kGroupAiNoSurface;
      groupAi->sixthPoint = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    groupAi->surfaceMissCounter = 0;
  }
  // Comes last so that the group's new place is already written when the unit leaves the battle.
  GetBattleSimServices().removeUnitFromBattle(unit);
}

// ------------------------------------------------------- targets and attackers

void PruneAttackerList(UnitRuntimeRecord* record) {
  if (record == nullptr || record->list.elements == nullptr) return;
  SimList& list = record->list;
  int32_t kept = 0;
  const int32_t size = list.Size();
  for (int32_t i = 0; i < size; ++i) {
    const int32_t entry = list.elements[i];
    // The low half is the unit: 0x30005 names unit 5 with count 3. An emptied entry names 150 and
    // so fails the range test below.
    const int32_t unit = entry & 0xFFFF;
    const BattleUnitRecord* battleUnit = unit < kSimUnits ? GetUnitRecord(unit) : nullptr;
    const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
    const bool gone = battleUnit == nullptr || battleUnit->group < 0 || battleUnit->group >= kBattleNoGroup ||
                      battleUnit->side < 0 || battleUnit->side >= kBattleNoSide || runtime == nullptr ||
                      (runtime->flags & kUnitRuntimeActive) == 0 || (runtime->flags & kUnitRuntimeHasTarget) == 0;
    // Packs the list in place; the write index never passes the read index, so no unread entry is
    // lost. A, gone, B becomes A, B with count 2.
    if (!gone) list.elements[kept++] = entry;
  }
  list.count = kept;
}

bool RemoveFromAttackerList(SimList* list, int32_t unit) {
  if (list == nullptr || list->elements == nullptr) return false;
  const int32_t size = list->Size();
  for (int32_t i = 0; i < size; ++i) {
    if ((list->elements[i] & 0xFFFF) != (unit & 0xFFFF)) continue;
    // Shifting keeps the order of the remaining entries. Only one entry goes per call, so a second
    // one for the same unit would stay.
    for (int32_t j = i; j + 1 < size; ++j) list->elements[j] = list->elements[j + 1];
    list->count = size - 1;
    return true;
  }
  return false;
}

void EmptyAttackerList(SimList* list) {
  if (list == nullptr) return;
  // Fills the whole capacity, not just the used part, so slots past the count also read as empty.
  // Without storage only the count is reset.
  for (int32_t i = 0; i < list->capacity && list->elements != nullptr; ++i) list->elements[i] = kAttackerEmptyEntry;
  list->count = 0;
}

void CountPlayerAttacker(const UnitRuntimeRecord& target, int32_t delta) {
  const BattleSimServices& services = GetBattleSimServices();
  // Player 1 is only assumed when player 0 does not match; the next line confirms it, so a unit of
  // neither player changes nothing.
  const int32_t player = services.playerUnit(0) == target.unit ? 0 : 1;
  if (services.playerUnit(player) == target.unit) services.addPlayerAttackers(player, delta);
}

void SetUnitTarget(UnitRuntimeRecord* record, UnitRuntimeRecord* target) {
  if (record == nullptr) return;
  UnitRuntimeRecord* old = record->target;
  // Setting the same target again leaves lists, counts and cool-down alone. An inactive old target
  // is skipped as well, and then the cool-down keeps running.
  if (old != target && old != nullptr && (old->flags & kUnitRuntimeActive) != 0) {
    if ((old->flags2 & kUnitRuntimeKeepsAttackers) != 0) RemoveFromAttackerList(&old->list, record->unit);
    if (IsTargetActorBound(old) && record->role == 0) CountPlayerAttacker(*old, -1);
    record->coolDown = 0;
  }
  // Only the player's count is raised here; the unit is not added to the new target's attacker
  // list.
  if (old != target && IsTargetActorBound(target) && record->role == 0) {
    CountPlayerAttacker(*target, 1);
  }
  // Set even for a null target. PruneAttackerList reads this bit, so clearing it would drop the
  // unit from the lists that name it.
  record->flags |= kUnitRuntimeHasTarget;
  record->target = target;
  record->targetPoint = kUnitNoTargetPoint;
  const bool claims = (record->flags & kUnitRuntimeActive) != 0 && (record->flags2 & kUnitRuntimeClaimsTarget) != 0;
  // The mask compares both bits together, so a target with just one of them, or neither, is still
  // claimed. This also runs when the target did not change, so the latest claiming unit's army
  // holds the lock.
  if (claims && target != nullptr &&
      (target->flags & (kUnitRuntimeActive | kUnitRuntimeReevaluate)) != (kUnitRuntimeActive | kUnitRuntimeReevaluate)) {
    const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
    if (army != nullptr) target->armyLock = static_cast<uint8_t>(army->army);
  }
}
