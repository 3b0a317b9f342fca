/*
 * Answers whether one unit may take another as its target, through a chain of tests in which the
 * first one that decides ends the check. The chain opens with the general attack test, which also
 * rejects null records, then narrows by claim, role, escort duty and the place an army holds. It
 * ends either in the aim test for units with the long reach or in the route test for the rest. The
 * remaining functions work out stand points, hold places and approach areas from the battle
 * records, and refill a player's gauge.
 */
#include "game/battle/behaviour/target_validity.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"

namespace {

constexpr int32_t kEventBusy = 0;
constexpr int32_t kRoleNone = 0;
constexpr int32_t kRoleGuardA = 11;
constexpr int32_t kRoleGuardB = 12;
constexpr int32_t kRolePlayer = 24;
constexpr int32_t kRoleGone = 23;
constexpr int32_t kArmyStateEscort = 7;
// A mask of two bits; the test is for a nonzero result, so either bit alone is enough to refuse
// the candidate.
constexpr uint32_t kArmyAiKeepsOff = 0x300u;
constexpr uint32_t kArmyAiShortEscort = 1u << 19;
constexpr uint32_t kArmyAiUnboundEscort = 1u << 24;
constexpr uint32_t kArmyGarrison = 0x10u;
constexpr float kEscortShortReach = 5000.0f;
constexpr float kEscortReach = 20000.0f;
constexpr float kMapSlotReach = 2500.0f;
constexpr float kLooseHeight = 180.0f;
constexpr float kLooseReach = 1000.0f;
constexpr float kAboveCandidate = 500.0f;
constexpr float kAimSpread = hxgl::kPi / 4.0f;
constexpr float kStandPointDistance = 300.0f;
// About 27 degrees, in radians like the elevation it is compared with.
constexpr float kMaxAimHigh = 0.4712389f;
constexpr float kMinAimLow = -hxgl::kPi / 4.0f;
constexpr float kMinShot = 2000.0f;
constexpr int32_t kGarrisonFacesBack = 6;
// The largest 16-bit value, so in an unsigned comparison it loses to every real cost.
constexpr uint16_t kUnreachable = 0xFFFF;

// Must hold before a node number is used to index a cost row; the "none" value 128 fails it.
bool IsNodeIndex(int32_t node) { return node >= 0 && node < kBattleRouteNodes; }

// Whether `area` is the main area (route node) of base `base`. A missing
// base or one without a main area has none, so an area of 128 (none) is
// never taken for it.
bool IsBaseMainArea(int32_t area, int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr && IsNodeIndex(record->routeNode) && record->routeNode == area;
}

// The army index of a unit's battle army record: the one its battle unit's
// group belongs to; 250 none.
int32_t BattleArmyOfUnit(const UnitRuntimeRecord* unit) { return GetUnitArmyIndex(unit); }

bool HoldsMapSlot(const BattleArmyRecord* army) {
  return army != nullptr && army->mapSlot >= 0 && army->mapSlot < kBattleMapSlots;
}

// The player whose unit `unit` is: player 0 when player 0's unit is it,
// else player 1.
int32_t PlayerOfUnit(int32_t unit) { return GetBattleSimServices().playerUnit(0) == unit ? 0 : 1; }

// Casts a ray from the first unit toward the second, as long as their x/z distance; a height
// difference does not lengthen it.
bool IsLinePassable(const UnitRuntimeRecord& from, const UnitRuntimeRecord& to) {
  const float distance = HorizontalDistance(from.position, to.position);
  return !IsRayBlocked(from.position, HorizontalAngleTo(to.position, from.position), distance);
}

// Rule 4: a unit of an army escorting another (state 7) takes candidates
// only near the escorted army while that army is on a side and in play.
bool PassesEscortBound(const UnitRuntimeRecord& unit, const UnitRuntimeRecord& candidate) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(&unit);
  if (army == nullptr || army->state != kArmyStateEscort) return true;
  const int32_t escorted = army->stateTargetArmy;
  // Candidates belonging to the escorted army itself pass here without any distance test.
  if (escorted < 0 || escorted >= kBattleArmies || escorted == BattleArmyOfUnit(&candidate)) return true;
  // A candidate whose army holds a map slot is exempt from the bound, however far it stands from
  // the escorted army.
  if (HoldsMapSlot(GetUnitBattleArmy(&candidate))) return true;
  const BattleArmyRecord* record = GetArmyRecord(escorted);
  if (record == nullptr || !IsArmyOnField(*record)) return true;
  // This comes before the unbound-escort flag, so even an escort with that flag refuses a
  // candidate that is not bound to an actor.
  if ((candidate.flags & kUnitRuntimeActorBound) == 0) return false;
  if ((army->flags & kArmyAiUnboundEscort) != 0) return true;
  // The distance runs from the escorted army, not from the escorting unit. A candidate 6000 away
  // from it is refused under the short reach of 5000 and accepted under 20000.
  const float reach = (army->flags & kArmyAiShortEscort) != 0 ? kEscortShortReach : kEscortReach;
  const hxgl::S_VECTOR4 escortedAt{record->position[0], record->position[1], record->position[2], 1.0f};
  return HorizontalDistance(candidate.position, escortedAt) <= reach;
}

// Rule 6: a height-limited unit answers by its aim alone.
bool IsWithinAim(const UnitRuntimeRecord& unit, const UnitRuntimeRecord& candidate) {
  // The candidate may lie up to pi/4 to either side of the group's goal heading. A unit without a
  // group skips this test.
  if ((unit.flags2 & kUnitAimsAlongGroup) != 0 && unit.group != nullptr) {
    const float angle = HorizontalAngleTo(candidate.position, unit.position);
    if (AngleDifference(angle, unit.group->goalHeading) > kAimSpread) return false;
  }
  const float elevation = GetElevationAngle(candidate.position, unit.position);
  const float highest = GetMaxAimElevation(&unit);
  if (highest != hxgl::kTwoPi && elevation > highest) return false;
  // The 2 pi check is essential here: taken as a real lower limit, 2 pi would lie above any
  // elevation and refuse every candidate.
  const float lowest = GetMinAimElevation(&unit);
  if (lowest != hxgl::kTwoPi && elevation < lowest) return false;
  // A negative reach or nearest distance means no limit, hence the >= 0 checks below. With a
  // nearest distance of 2000, a candidate at 1500 is refused and one at exactly 2000 passes.
  const float reach = GetHeightReachMargin(&unit, candidate.position.y);
  const float nearest = GetMinShotDistance(&unit);
  const float distance = HorizontalDistance(unit.position, candidate.position);
  if (reach >= 0.0f && distance > reach) return false;
  if (nearest >= 0.0f && distance < nearest) return false;
  return true;
}

uint16_t TableACost(const BattleRouteNodeRecord& node, int32_t from) {
  return IsNodeIndex(from) ? static_cast<uint16_t>(node.rows[kRouteTableA][from]) : kUnreachable;
}

}  // namespace

// ------------------------------------------------------------- the target test

bool IsValidUnitTarget(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* candidate) {
  // Must stay first: it rejects null records, and the lines below dereference both units.
  if (!CanAttackUnit(unit, candidate)) return false;
  // An army lock below 250 is a claim. An elite of army 7 refuses a candidate claimed by army 12,
  // but takes one claimed by army 7 or by none.
  if (IsActiveWithFlag2(unit, kUnitElite) && (unit->flags2 & kUnitKeepMarkedTarget) == 0 &&
      candidate->armyLock < kBattleNoArmy && !IsTargetActorBound(candidate) &&
      candidate->armyLock != GetUnitArmyIndex(unit)) {
    return false;
  }
  if (unit->role == kRoleNone) {
    const int32_t role = candidate->role;
    if (role == kRolePlayer) {
      // The unit's present target is exempt from the limit; otherwise a unit testing its target
      // again would lose it once the count reached 50.
      if (unit->target != candidate &&
          GetBattleSimServices().playerAttackerCount(PlayerOfUnit(candidate->unit)) >= kPlayerAttackerLimit) {
        return false;
      }
    } else if (role != kRoleGuardA && role != kRoleGuardB) {
      // The engaging unit blocks others only while it still targets the candidate; an engagement
      // whose unit has turned to another target does not count.
      const UnitRuntimeRecord* engaged = candidate->engaged;
      if (engaged != nullptr && engaged != unit && engaged->target == candidate) return false;
    }
  }
  if (!PassesEscortBound(*unit, *candidate)) return false;
  const BattleArmyRecord* army = GetUnitBattleArmy(unit);
  // A garrison army is bound to its base's main area and never reaches the map slot rule below,
  // even if it also holds a slot.
  if (army != nullptr && (army->flags & kArmyGarrison) != 0) {
    const int32_t base = BaseIndexFromArmy(army->index);
    if (!IsBaseMainArea(candidate->destinationArea, base)) return false;
  } else if (HoldsMapSlot(army)) {
    const BattleMapSlotRecord* slot = GetMapSlotRecord(army->mapSlot);
    if (slot != nullptr && IsBaseMainArea(candidate->destinationArea, slot->base)) return false;
    hxgl::S_VECTOR4 stand{};
    GetMapSlotStandPoint(army->mapSlot, &stand, nullptr, nullptr);
    // Measured from the candidate to the stand point, wherever the unit itself is. Written as a
    // negated "less than", it refuses a distance of exactly 2500 and also one that is not a
    // number.
    if (!(HorizontalDistance(candidate->position, stand) < kMapSlotReach)) return false;
  }
  // Ends the check for units with the long reach, so neither the candidate's actor event nor the
  // route between the areas matters to them.
  if (IsActiveWithFlag2(unit, kUnitLongReach)) return IsWithinAim(*unit, *candidate);
  if (UnitAccepts(candidate, kEventBusy)) return false;
  const int32_t from = unit->destinationArea;
  const int32_t to = candidate->destinationArea;
  const int32_t next = NextAreaToward(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), from, to,
                                      kRouteTableA, false);
  if (!IsNodeIndex(next)) return false;
  // An area in state 3 or 4 bars the way only when it has to be crossed. Going from 5 to 9 by way
  // of 7, such a state on 7 refuses the candidate; if the next area is 9 itself, it does not.
  if (IsRouteNodeState3Or4(next) && next != to) return false;
  if (IsNodeNear(to, from)) return true;
  // The && chain stops at the first failure, so the ray is cast only for candidates that already
  // pass the height and distance limits.
  return (candidate->flags & kUnitRuntimeActorBound) != 0 &&
         std::fabs(candidate->position.y - unit->position.y) <= kLooseHeight &&
         HorizontalDistance(unit->position, candidate->position) <= kLooseReach && IsLinePassable(*unit, *candidate);
}

// ------------------------------------------------------------------- its parts

bool CanAttackUnit(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* candidate) {
  if (unit == nullptr || candidate == nullptr || !IsActiveUnit(candidate)) return false;
  if (!IsUnitTargetable(candidate)) return false;
  if (GetUnitRecordSide(unit->unit) == GetUnitRecordSide(candidate->unit)) return false;
  // Two units in the same area pass without a lookup; otherwise a link or nearness between their
  // areas is enough.
  if (!IgnoresRouteTo(unit, candidate)) {
    const int32_t a = unit->destinationArea;
    const int32_t b = candidate->destinationArea;
    if (a != b && !FindRouteNodeLink(a, b) && !IsNodeNear(b, a)) return false;
  }
  return !IsPlayerPartnerTarget(candidate, unit);
}

bool IsUnitTargetable(const UnitRuntimeRecord* candidate) {
  if (!IsActiveUnit(candidate)) return false;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(candidate);
  // A unit without an army AI record skips both army tests and is judged by its role and grid cell
  // alone.
  if (army != nullptr) {
    if ((army->flags & kArmyAiKeepsOff) != 0) return false;
    if (army->order == kArmyOrderRetreat && (candidate->flags & kUnitNoNextArea) == 0) return false;
  }
  if (candidate->role == kRoleGone) return false;
  return !IsUnitCellUncrowded(candidate);
}

bool IgnoresRouteTo(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* candidate) {
  if (unit == nullptr || candidate == nullptr || !IsActiveUnit(unit)) return false;
  if ((unit->flags2 & kUnitIgnoresRoutes) != 0) return true;
  if ((unit->flags2 & kUnitLongReach) == 0) return false;
  // The height difference must exceed 500: a unit at 900 over a candidate at 300 qualifies, while
  // one at 800 does so only when near the ground.
  return unit->position.y - candidate->position.y > kAboveCandidate || IsUnitNearGround(unit);
}

// ------------------------------------------------------------------ aim limits

float GetMaxAimElevation(const UnitRuntimeRecord* unit) {
  if (unit == nullptr) return hxgl::kTwoPi;
  const int32_t c = GetUnitClassByte(*unit);
  // Class 20 has this upper limit but no lower one; see GetMinAimElevation.
  return c == 1 || c == 7 || c == 8 || c == 20 ? kMaxAimHigh : hxgl::kTwoPi;
}

float GetMinAimElevation(const UnitRuntimeRecord* unit) {
  if (unit == nullptr) return hxgl::kTwoPi;
  const int32_t c = GetUnitClassByte(*unit);
  return c == 1 || c == 7 || c == 8 ? kMinAimLow : hxgl::kTwoPi;
}

float GetMinShotDistance(const UnitRuntimeRecord* unit) {
  return unit != nullptr && GetUnitClassByte(*unit) == 5 ? kMinShot : -1.0f;
}

// ---------------------------------------------------------------------- places

int32_t GetMapSlotStandPoint(int32_t slot, hxgl::S_VECTOR4* outPoint, float* outAngle, int32_t* outArea) {
  const BattleMapSlotRecord* record = GetMapSlotRecord(slot);
  // On this path only the area is written. The caller's point and angle keep their previous
  // values, so they need to be initialised beforehand.
  if (record == nullptr) {
    if (outArea != nullptr) *outArea = kBattleNoRouteNode;
    return kBattleNoRouteNode;
  }
  const hxgl::S_VECTOR4 origin{record->position[0], record->position[1], record->position[2], 1.0f};
  float angle = record->heading;
  hxgl::S_VECTOR4 point = PointAtAngle(origin, angle, kStandPointDistance);
  int32_t area = FindRouteNodeAt(point);
  if (IsBaseMainArea(area, record->base)) {
    // Standing inside the base: the other side of the slot, once.
    angle = WrapAngleOnce(angle + hxgl::kPi);
    point = PointAtAngle(origin, angle, kStandPointDistance);
    area = FindRouteNodeAt(point);
  }
  if (outPoint != nullptr) *outPoint = point;
  if (outAngle != nullptr) *outAngle = angle;
  if (outArea != nullptr) *outArea = area;
  return area;
}

void GetGroupHoldPlace(const GroupAiRecord* group, hxgl::S_VECTOR4* outPoint, int32_t* outArea, float* outAngle) {
  if (group == nullptr) return;
  if (outPoint != nullptr) *outPoint = group->formationGoal;
  if (outArea != nullptr) *outArea = group->formationNode;
  // The garrison lookup below affects only the heading, so it is skipped when no heading is
  // wanted.
  if (outAngle == nullptr) return;
  *outAngle = group->heading;
  const int32_t army = group->army != nullptr ? group->army->army : kBattleNoArmy;
  const BattleBaseRecord* base = GetBaseRecord(BaseIndexFromArmy(army));
  const BattleGroupRecord* record = GetGroupRecord(group->group);
  // Returning here leaves the group's own heading, already written above, as the result. The check
  // for a negative slot also keeps the remainder below from becoming a negative index.
  if (base == nullptr || record == nullptr || record->slot < 0) return;
  // Slots beyond the last place wrap around: with nine places, slot 11 shares place 2.
  const BattleGarrisonPlace& place = base->garrisonPlaces[record->slot % kBaseGarrisonPlaces];
  *outAngle = place.kind == kGarrisonFacesBack ? hxgl::kPi : place.facing;
}

int32_t ChooseApproachArea(const hxgl::S_VECTOR4& point, const BattleRouteNodeRecord* node) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || node == nullptr) return kBattleNoRouteNode;
  if (!IsInBattleWorldBounds(point)) return kBattleNoRouteNode;
  const CellAreas areas = GetCellAreasAt(point);
  RouteBuildState* routes = GetBattleSimServices().routeTableState();
  const bool building = !IsRouteTableBuildComplete(routes);
  // While the build runs the node's row is read only once the columns of
  // the areas compared are done.
  const auto cost = [&](int32_t area) -> uint16_t {
    // The index check comes before the column is prepared, since the area selects that column. An
    // area outside the table costs 0xFFFF and loses to any reachable one.
    if (!IsNodeIndex(area)) return kUnreachable;
    if (building) ResetRouteNodeColumn(block, routes, area);
    return TableACost(*node, area);
  };
  int32_t chosen = areas.main;
  if (areas.part >= 1 && areas.part < kBattleRouteNodes) {
    // Strictly less, so a tie keeps the main area: costs 3 for the part and 5 for the main choose
    // the part, 4 and 4 the main.
    if (cost(areas.part) < cost(areas.main)) chosen = areas.part;
  } else if (chosen == 0 || !IsNodeIndex(chosen)) {
    return kBattleNoRouteNode;
  }
  if (!IsNodeIndex(chosen)) return kBattleNoRouteNode;
  const uint16_t chosenCost = cost(chosen);
  if (chosenCost == kUnreachable || !IsRouteNodeUsable(chosen)) return kBattleNoRouteNode;
  // FindPairedSlot returns the link count when it finds no slot. An area that reaches the node
  // only through other areas has a finite cost but still gives 128.
  if (chosenCost == 0 || FindPairedSlot(*node, chosen) != kRouteNodeLinks) return chosen;
  return kBattleNoRouteNode;
}

// ------------------------------------------------------------------- the gauge

void AddPlayerGauge(PlayerGauge* gauge, float amount, bool noRate) {
  if (gauge == nullptr || gauge->locked) return;
  float value = amount * 100.0f;
  constexpr uint32_t kModeNoGaugeRate = 0x400u;
  // Losses are never scaled. With a rate of 50000, an amount of 2 becomes 200, then 50 x 0.01 x
  // 200 = 100.
  if (!TestGameModeFlags(0, kModeNoGaugeRate) && amount > 0.0f && !noRate) {
    int32_t rate = 0;
    if (GetBattleAiServices().tuningParameter(kGaugeRateParameter, &rate)) {
      value = static_cast<float>(rate) / 1000.0f * 0.01f * value;
    }
  }
  // A gain beyond any gauge's room only fills it; a value that is not a
  // number adds nothing.
  constexpr float kMostStep = 2.0e9f;
  // Only a NaN differs from itself. It must be replaced before the clamp, whose comparisons would
  // let it through to an integer conversion with undefined behaviour.
  if (!(value == value)) value = 0.0f;
  value = value < -kMostStep ? -kMostStep : (value > kMostStep ? kMostStep : value);
  // The sum is taken in 64 bits because a full gauge plus the largest step can exceed 32 bits.
  // Truncation drops the fraction toward zero, so 3.7 adds 3 and -3.7 takes 3.
  int64_t next = static_cast<int64_t>(gauge->value) + static_cast<int64_t>(std::trunc(value));
  if (next < 0) next = 0;
  // A maximum of zero or less empties the gauge. After both limits the value fits the 32-bit field
  // again.
  if (next > gauge->maximum) next = gauge->maximum > 0 ? gauge->maximum : 0;
  gauge->value = static_cast<int32_t>(next);
}
