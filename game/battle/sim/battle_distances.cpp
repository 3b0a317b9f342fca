/*
 * Answers distance, range and relation questions from the battle records and the AI records. The
 * distance functions feed the range tests through Within, and the relation tests go from an AI
 * record to its army's battle record to find the side whose mask is read. The army scans take one
 * army per call and gather their result in the caller's query, so the caller sets up the query
 * first and then passes the armies in turn. FindGroupNear instead walks the simulation block's
 * group records itself.
 */
#include "game/battle/sim/battle_distances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_geometry.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"

namespace {

// As a result it fails a test against a finite range, and as a starting best it loses to the first
// finite distance.
constexpr float kNoDistance = std::numeric_limits<float>::infinity();
constexpr uint32_t kArmyHeldBack = 0x2u;
constexpr uint32_t kArmyRetreatingFlag = 0x8u;
constexpr uint32_t kArmyFocusSilenced = 0x10u;

// Within d, with a distance that is not a number counting as within.
bool Within(float distance, float d) { return !(distance > d); }

// A missing record gives kBattleNoSide, which callers must reject before they use the result as a
// side.
int32_t SideOfArmy(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr ? record->side : kBattleNoSide;
}

bool CurrentGroupInNode(const BattleArmyRecord& army, int32_t node) {
  const BattleGroupRecord* group = GetGroupRecord(GetArmyActiveGroupId(army));
  return group != nullptr && group->node == node;
}

// A full list drops the army silently, so count == capacity does not tell the caller whether more
// armies matched.
void Append(ArmyIndexList* list, int32_t army) {
  if (list->entries == nullptr || list->count < 0 || list->count >= list->capacity) return;
  list->entries[list->count++] = army;
}

}  // namespace

// ----------------------------------------------------------------- distances

float AngleDifference(float a, float b) { return std::fabs(WrappedAngleDifference(a, b)); }

float HorizontalDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return PlanarDistance(a.x, a.z, b.x, b.z);
}

float HorizontalDistance(const float a[4], const float b[4]) { return PlanarDistance(a[0], a[2], b[0], b[2]); }

float ArmyDistance(int32_t a, int32_t b) {
  const BattleArmyRecord* first = GetArmyRecord(a);
  const BattleArmyRecord* second = GetArmyRecord(b);
  if (first == nullptr || second == nullptr) return kNoDistance;
  return HorizontalDistance(first->position, second->position);
}

float DistanceToTarget(const UnitRuntimeRecord& unit) {
  if (unit.target == nullptr) return kNoDistance;
  return HorizontalDistance(unit.position, unit.target->position);
}

float DistanceFromFocusArmyToPlayer(int32_t which, bool* outValid) {
  // Cleared first, so each early return below leaves it false.
  if (outValid != nullptr) *outValid = false;
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* focus = block != nullptr ? GetArmyRecord(block->focusArmy) : nullptr;
  if (focus == nullptr || focus->side < 0 || focus->side >= kBattleDataSides) return kFocusDistanceNone;
  if ((focus->flags & (kArmyOutOfPlay | kArmyFocusSilenced)) != 0) return kFocusDistanceNone;
  // Valid speaks of the focus army alone: with one player, `which` 1 returns 128000 and still
  // leaves *outValid true.
  if (outValid != nullptr) *outValid = true;
  const BattleSimServices& services = GetBattleSimServices();
  auto distanceTo = [&](int32_t player) {
    const BattleArmyRecord* army = GetArmyRecord(services.playerArmy(player));
    return army != nullptr ? HorizontalDistance(army->position, focus->position) : kFocusDistanceNone;
  };
  if (which == 0 || which == 1) return which < services.playerCount() ? distanceTo(which) : kFocusDistanceNone;
  if (which < 0) return kFocusDistanceNone;
  float nearest = kFocusDistanceNone;
  for (int32_t player = 0; player < services.playerCount() && player < kBattleDataSides; ++player) {
    // The search starts at kFocusDistanceNone, so an army farther away than 128000 is reported as
    // 128000, and a distance that is not a number is passed over.
    const float distance = distanceTo(player);
    if (distance < nearest) nearest = distance;
  }
  return nearest;
}

// --------------------------------------------------------------- range tests

bool IsWithinGroundRange(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, float d) {
  return Within(HorizontalDistance(a, b), d);
}

bool IsWithinEngageRadius(const ArmyAiRecord& a, const ArmyAiRecord& b) {
  // Only b's engagement widens the radius, so swapping the arguments can change the answer: at
  // 7000 apart the test holds when b is engaged with a, and fails when only a is engaged with b.
  const float radius = b.engagedArmy == &a ? kEngageRadiusTargeted : kEngageRadius;
  return IsWithinGroundRange(a.position, b.position, radius);
}

bool IsWithinEngageRadius(const GroupAiRecord& a, const GroupAiRecord& b) {
  const float radius = b.engagedGroup == &a ? kEngageRadiusTargeted : kEngageRadius;
  return IsWithinGroundRange(a.position, b.position, radius);
}

bool IsWithinRangeOfAiRecord(const ArmyAiRecord& r, const hxgl::S_VECTOR4& point, int32_t node, float d) {
  return r.node == node && IsWithinGroundRange(point, r.position, d);
}

bool IsTargetUnitFarAway(const UnitRuntimeRecord& unit) {
  if (unit.controller != kUnitControllerAttached) return false;
  // A target record whose unit index is out of range counts as far, the same as no target.
  if (unit.target == nullptr || unit.target->unit < 0 || unit.target->unit >= kSimUnits) return true;
  return HorizontalDistance(unit.position, unit.target->position) >= kTargetUnitFarDistance;
}

bool HasArrivedAtDestination(const ArmyAiRecord& record) {
  // The node must match as well: a goal 100 units away in a neighbouring node is not yet reached.
  return record.node == record.moveGoalNode && IsWithinGroundRange(record.moveGoal, record.position, kArrivalDistance);
}

// ----------------------------------------------------------------- relations

bool SideSeesArmy(const ArmyAiRecord& a, const ArmyAiRecord& b) {
  const BattleSideRecord* side = GetSideRecord(SideOfArmy(a.army));
  if (side == nullptr) return false;
  // A side of 2 or more reads the bit of that number; one past the mask's
  // bits holds nothing.
  const int32_t other = SideOfArmy(b.army);
  // Shifting a 32-bit value by a negative count or by 32 or more is undefined, so those sides are
  // turned away before the shift. Side 1 reads mask bit 0x2.
  if (other < 0 || other >= 32) return false;
  return (side->relationMask & (1u << other)) != 0;
}

bool IsArmyAiTargetable(const ArmyAiRecord& record) {
  if ((record.flags & kArmyAiUntargetableFlags) != 0) return false;
  const BattleArmyRecord* army = GetArmyRecord(record.army);
  // Without a battle record the AI flags alone decide.
  return army == nullptr || (army->flagsB & kArmyNotTargetableB) == 0;
}

bool IsHiddenFrom(const ArmyAiRecord* a, const ArmyAiRecord& b) {
  if (a == nullptr || (a->flags & kArmyAiActive) == 0) return false;
  // The arguments change places because b is the viewer: the mask read is that of b's side.
  return !SideSeesArmy(b, *a);
}

bool IsTargetInRelation(const ArmyAiRecord& q) {
  if (q.stateTargetArmy == kBattleNoArmy) return true;
  const ArmyAiRecord* target = GetArmyAiRecord(q.stateTargetArmy);
  // A missing or inactive target counts as in relation, so false is left for an active target that
  // SideSeesArmy does not find in the mask.
  if (target == nullptr || (target->flags & kArmyAiActive) == 0) return true;
  return SideSeesArmy(q, *target);
}

// ---------------------------------------------------------------- army scans

void CollectArmiesInRadius(const BattleArmyRecord& army, ArmyRadiusQuery* query) {
  if (query == nullptr || (army.flags & (kArmyOutOfPlay | kArmyRetreatingFlag)) != 0) return;
  if (!Within(PlanarDistance(army.position[0], army.position[2], query->x, query->z), query->radius)) return;
  Append(&query->list, army.index);
}

// The caller sets best and bestDistance before the first army. The starting bestDistance also
// limits the search: with 5000, an army at 5000 or beyond is never chosen. Among equals the first
// army passed in stays.
void FindNearestArmy(const BattleArmyRecord& army, NearestArmyQuery* query) {
  if (query == nullptr || army.index == query->excluded || (army.flags & kArmyRetreatingFlag) != 0) return;
  const float distance = PlanarDistance(army.position[0], army.position[2], query->x, query->z);
  if (distance < query->bestDistance) {
    query->best = army.index;
    query->bestDistance = distance;
  }
}

// No army flag is tested here, unlike in CollectArmiesInRadius, so a retreating army is listed
// too.
void CollectArmiesInRouteNode(const BattleArmyRecord& army, ArmyNodeQuery* query) {
  if (query == nullptr || !CurrentGroupInNode(army, query->node)) return;
  Append(&query->list, army.index);
}

void FlagArmyInRouteNode(const BattleArmyRecord& army, ArmyNodeFlagQuery* query) {
  if (query == nullptr) return;
  bool holds = (army.flags & kArmyHeldBack) == 0 && CurrentGroupInNode(army, query->node);
  // The inversion covers the held-back test as well: in mode 1 a held-back army sets found even
  // when its group stands in the node, and so does an army without a current group.
  if (query->mode == 1) holds = !holds;
  if (holds) query->found = 1;
}

int32_t FindGroupNear(const hxgl::S_VECTOR4& point, int32_t ownSide, int32_t sideFilter) {
  const BattleSimBlock* block = GetBattleSimBlock();
  int32_t best = kBattleNoGroup;
  if (block == nullptr) return best;
  float bestDistance = kNoDistance;
  for (int32_t group = 0; group < kSimGroups; ++group) {
    const GroupAiRecord& record = block->groups[group];
    if ((record.flags & kGroupAiActive) == 0 || record.army == nullptr) continue;
    const int32_t side = SideOfArmy(record.army->army);
    // This also drops groups whose army has no battle record, since SideOfArmy gives them
    // kBattleNoSide.
    if (side < 0 || side >= kBattleNoSide || side == ownSide) continue;
    // Other filter values switch this test off. A filter equal to ownSide leaves no group to find,
    // as the line above has already skipped that side.
    if ((sideFilter == 0 || sideFilter == 1) && side != sideFilter) continue;
    const float distance = HorizontalDistance(point, record.position);
    if (distance < bestDistance) {
      best = group;
      bestDistance = distance;
    }
  }
  return best;
}
