/*
 * Answers whether a unit can stand at or walk toward a place, picks a heading round an obstacle,
 * drops a target and measures upward reach. AvoidObstacleHeading combines most of it: each
 * candidate angle goes through the closed-cell test, the ray test and the step test, which
 * compares route nodes, link masks and ground heights. The place tests only read the battle data
 * block and the actor services. Changes are confined to target release and the turn functions,
 * which touch the unit, its target's attacker list and the shared random sequence.
 */
#include "game/battle/behaviour/heading_place_services.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/collision/collision_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/sim/unit_runtime_setup.h"
#include "game/data/state/animal_record.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

constexpr uint8_t kPlaceSharedCellShape = 5;
constexpr int32_t kPlaceNoSlot = -1;

}  // namespace

int32_t LinkSlotToward(int32_t from, int32_t to) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(from < kBattleRouteNodes ? from : 0);
  if (record == nullptr || to < 0 || to >= kBattleRouteNodes) return kPlaceNoSlot;
  const int32_t slot = FindSlotByKindByte(record, to);
  // Slot numbers from kRouteNoLinkSlot up mean that no link was found; they become -1 here so that
  // callers never shift a mask by them.
  return slot < kRouteNoLinkSlot ? slot : kPlaceNoSlot;
}

// An area that is in neither part of the cell still gets the second mask, so pass an area taken
// from this same cell.
uint8_t CellLinkMask(const BattleGridCell& cell, int32_t area) {
  return cell.routeNodes[0] == area ? cell.baseBytes[0] : cell.baseBytes[1];
}

bool IsPointCellBlocked(const hxgl::S_VECTOR4& point) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block != nullptr) {
    // The coarse lookup below uses x and z alone and cannot tell the two parts of a shared cell
    // apart, so the first part has to be let through before it. Without a data block the coarse
    // answer stands alone.
    const BattleGridCell& cell = block->grid[GridCellNumberAt(point)];
    // TestGridCellAt names the first area byte when the point lies there.
    if (cell.kind == kPlaceSharedCellShape && TestGridCellAt(point, cell) == cell.routeNodes[0]) return false;
  }
  const CoarseCell coarse = CoarseCellAt(point);
  return IsCoarseCellBlocked(coarse.x, coarse.z);
}

int32_t FindRouteNodeAt(const hxgl::S_VECTOR4& point) { return GetGridCellInfluence(point); }

bool IsSameCoarseCell(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const CoarseCell ca = CoarseCellAt(a);
  const CoarseCell cb = CoarseCellAt(b);
  // This compares cells, not distance: two points one unit apart give false when a cell border
  // runs between them. Height plays no part.
  return ca.x == cb.x && ca.z == cb.z;
}

void ReleaseRuntimeTargets(UnitRuntimeRecord* unit) {
  if (unit == nullptr) return;
  UnitRuntimeRecord* target = unit->target;
  // The list entry and the player's count must go while the target pointer is still set. Clearing
  // the pointer afterwards means a second call skips this block and cannot lower the count twice.
  if (target != nullptr && (target->flags & kUnitRuntimeActive) != 0 &&
      (target->flags2 & kUnitRuntimeKeepsAttackers) != 0) {
    RemoveFromAttackerList(&target->list, unit->unit);
    if (IsTargetActorBound(target) && unit->role == 0) CountPlayerAttacker(*target, -1);
  }
  unit->flags &= ~kUnitRuntimeHasTarget;
  unit->target = nullptr;
  unit->coolDown = 0;
}

// ---------------------------------------------------------- the step ahead

float GetBattleGroundHeight(const hxgl::S_VECTOR4& point) {
  if (!IsInBattleWorldBounds(point)) return 0.0f;
  const ActorServices& services = GetActorServices();
  float h = 0.0f;
  const float collision = services.collisionHeightAt(&point);
  // Starting from 0 and replacing only on a greater value gives the maximum: collision 0, terrain
  // 120 and stage 90 give 120, and three negative heights give 0.
  if (collision > 0.0f) h = collision;
  const float terrain = services.terrainHeightAt(&point);
  if (terrain > h) h = terrain;
  const float stage = services.stageGridHeightAt(&point);
  if (stage > h) h = stage;
  return h;
}

bool TestCrossingAhead(const hxgl::S_VECTOR4& point, float angle, float distance) {
  const BattleDataBlock* block = GetBattleDataBlock();
  hxgl::S_VECTOR4 ahead = PointAtAngle(point, angle, distance);
  // From above, so that the upper part of a shared cell is taken.
  ahead.y = 30000.0f;
  const int32_t here = FindRouteNodeAt(point);
  const int32_t there = FindRouteNodeAt(ahead);
  if (block != nullptr && here != there) {
    const int32_t out = LinkSlotToward(here, there);
    // With no link toward the area ahead, or with its bit clear in this cell's mask, the answer is
    // already "not barred" and the drop test at the end is skipped.
    if (out == kPlaceNoSlot) return false;
    const BattleGridCell& cell = block->grid[GridCellNumberAt(point)];
    if (((CellLinkMask(cell, here) >> out) & 1u) == 0) return false;
    const int32_t back = LinkSlotToward(there, here);
    if (back == kPlaceNoSlot) return true;
    const BattleGridCell& aheadCell = block->grid[GridCellNumberAt(ahead)];
    // The missing way back bars the step only when `here` is the cell's second part; from the
    // first part the drop test still decides.
    if (((CellLinkMask(aheadCell, there) >> back) & 1u) == 0 && cell.routeNodes[0] != here) return true;
  }
  // For a distance of 200 and a point at height 500, ground ahead at 250 bars the step (500 >
  // 450), while ground at 300 does not (500 > 500 fails).
  return point.y > GetBattleGroundHeight(ahead) + distance;
}

bool TestStepAhead(const hxgl::S_VECTOR4& point, float angle, bool leadIn) {
  // With the lead-in, the stretch tested runs from 100 to 300 ahead, and the first 100 is left
  // out.
  const hxgl::S_VECTOR4 from = leadIn ? PointAtAngle(point, angle, 100.0f) : point;
  return TestCrossingAhead(from, angle, 200.0f);
}

bool IsRayBlocked(const hxgl::S_VECTOR4& point, float angle, float distance) {
  // The stage wall trace's width and mask (lower-level walls) and the
  // shortest segment it traces.
  constexpr int32_t kRayTraceWidth = 8;
  constexpr int32_t kRayTraceMode = 2;
  constexpr float kRayTraceShortest = 1.1920929e-5f;
  // Angle 0 points along +z and pi/2 along +x. The end keeps the point's height, so the ray is
  // level and does not follow slopes.
  const hxgl::S_VECTOR4 end{point.x + distance * std::sin(angle), point.y, point.z + distance * std::cos(angle),
                            1.0f};
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{};
  if (IsCollisionHit(CastRayBetween(&end, &point, &hit, &normal, 0, nullptr))) return true;
  return GetActorServices().stageGridSegmentBlocked(&point, &end, kRayTraceWidth, kRayTraceMode, kRayTraceShortest);
}

// ------------------------------------------------------------------ turns

bool IsWayBlocked(const hxgl::S_VECTOR4& position, float angle, bool fromAhead) {
  return TestStepAhead(position, angle, fromAhead);
}

float AvoidObstacleHeading(UnitRuntimeRecord* unit, float wanted) {
  if (unit == nullptr) return wanted;
  // A mounted unit looks further ahead and steps from 100 ahead.
  const bool mounted = QueryActorActionState(unit->unit, kActorEventMounted);
  const float distance = mounted ? 300.0f : 100.0f;
  auto passes = [unit, distance, mounted](float angle) {
    if (IsPointCellBlocked(PointAtAngle(unit->position, angle, distance))) return false;
    if (IsRayBlocked(unit->position, angle, distance)) return false;
    return !IsWayBlocked(unit->position, angle, mounted);
  };
  if (passes(wanted)) return wanted;
  const BattleDataBlock* data = GetBattleDataBlock();
  // The range test guards the index into the units table; a unit number outside it turns the
  // negative way.
  const bool turnLeft = data != nullptr && unit->unit >= 0 && unit->unit < kBattleUnits &&
                        (data->units[unit->unit].side & 1) != 0;
  constexpr float kQuarterTurn = 0.7853982f;
  const float step = turnLeft ? kQuarterTurn : -kQuarterTurn;
  // Set before the search, so the random fallback carries the mark too.
  unit->flags |= kUnitHeadingAvoided;
  float angle = wanted;
  // Seven turns of pi/4 cover the other headings of the circle; an eighth would return to
  // `wanted`. The wrap keeps angles within -pi..pi: 3.0 plus 0.785 is 3.785, which becomes -2.498.
  for (int32_t i = 1; i <= 7; ++i) {
    angle += step;
    if (angle > hxgl::kPi) {
      angle -= 2.0f * hxgl::kPi;
    } else if (angle <= -hxgl::kPi) {
      angle += 2.0f * hxgl::kPi;
    }
    if (passes(angle)) return angle;
  }
  // Boxed in: any way at all.
  const uint32_t v = NextRandom();
  // This angle is not probed, so it may be blocked as well. A draw of 32768 gives 0.
  return static_cast<float>(v) * 2.0f * hxgl::kPi / 65536.0f - hxgl::kPi;
}

bool MaybeTurnInPlace(UnitRuntimeRecord* unit, float angle) {
  if (unit == nullptr) return false;
  // Drawn before the angle is looked at, so the shared sequence advances equally whether or not
  // the unit turns. Values 80..99 pass, 20 in 100.
  const uint32_t r = NextRandom() % 100u;
  if (r > 79u && AngleDifference(unit->heading, angle) > hxgl::kPi / 4.0f) {
    SetHoldTurn(unit, angle);
    return true;
  }
  return false;
}

bool IsMountHoldWanted(const UnitRuntimeRecord* unit) {
  constexpr int32_t kRidingEvent = 16;
  if (unit == nullptr || (unit->flags & kUnitRuntimeActive) == 0 || (unit->flags2 & kUnitElite) == 0) return false;
  if (!QueryActorActionState(unit->unit, kActorEventMounted) || !QueryActorActionState(unit->unit, kRidingEvent)) {
    return false;
  }
  const int32_t ridden = GetActorType6Partner(unit->unit);
  // The range must hold before the subtraction below turns the actor number into a mount index.
  if (ridden < kFirstMountActor || ridden > kLastMountActor) return false;
  const MountRecord* mount = GetMountRecord(ridden - kFirstMountActor);
  if (mount == nullptr || (mount->flags & kMountMayTakeOwner) == 0) return false;
  // The mount type table is the animal table; bytes 12..13 of a row are
  // its third stat word.
  const AnimalRecord* row = GetAnimalRecord(static_cast<const AnimalTable*>(GetAnimalTable()), mount->mountType);
  return row != nullptr && row->stats[2] == 0;
}


// ------------------------------------------------------------------ reach

float GetHeightReachMargin(const UnitRuntimeRecord* unit, float height) {
  if (unit == nullptr || (unit->flags & kUnitRuntimeActive) == 0 || (unit->flags2 & kUnitLongReach) == 0) {
    // -1 keeps "has no long reach" apart from 0, which means the height is out of reach.
    return -1.0f;
  }
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || unit->officerCategory >= kUnitCategories) return 0.0f;
  const float reach = static_cast<float>(block->categories.categories[unit->officerCategory].words[UNIT_CATEGORY_WORD0]);
  // With a reach of 3000 and the unit at 200, a height of 700 leaves 2500. A height below the unit
  // adds to the margin: 0 gives 3200.
  const float margin = reach - (height - unit->position.y);
  // Written as a negated comparison, so a NaN margin also ends as 0.
  if (!(margin > 0.0f)) return 0.0f;
  return margin < 10000.0f ? margin : 10000.0f;
}
