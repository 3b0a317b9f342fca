/*
 * Moves a unit in relation to its target, a squad place, a site or a player's unit: closing in,
 * circling, flanking, retreating, charging or holding a ring around it. The parts that depend on
 * other systems are reached through the TargetBehaviourOps table, where an empty entry counts as a
 * rule that does not hold or a move that cannot be made. A handler tests its time limit and
 * target, then tries to move, then turns, and takes a small step or ends the kind when neither is
 * needed. Kinds with a second stage remember it with kUnitSpotChosen, and some keep their spot in
 * points[0] and kindParameter. The squad kinds also share the gather slots and must take a unit
 * out of its slot when it drops out.
 */
#include "game/battle/behaviour/target_behaviours.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_actions.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/unit_movers.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/data/state/character_record.h"

namespace {

using K = BehaviourKind;

constexpr float kEighthPi = hxgl::kPi / 8.0f;
constexpr float kSixteenthPi = hxgl::kPi / 16.0f;
constexpr float kQuarterPi = hxgl::kPi / 4.0f;
constexpr float kThirdPi = hxgl::kPi / 3.0f;
constexpr float kSixthPi = hxgl::kPi / 6.0f;
// Marks the absence of a route node; real nodes are 0 to 127, so callers test for a value below
// this.
constexpr int32_t kNoNode = 128;
// Kinds of gather slot, as passed to FindUnitSquadSlot: 1 for the squad attack, 0 for the squad
// line.
constexpr int32_t kSquadAttackState = 1;
constexpr int32_t kSquadLineState = 0;
constexpr int32_t kSquadRole = 1;
constexpr uint32_t kArmyAiNoChargeHold = 1u << 26;
constexpr uint32_t kGroupAiClockwise = 0x1u;

// The battle's heading range (-pi, pi].
float Wrap(float angle) { return WrapAngleOnce(angle); }

void Release(UnitRuntimeRecord* unit) { ResetBehaviourState(unit); }
void ReleaseAndFinish(UnitRuntimeRecord* unit) { FinishBehaviourKind(unit); }
// Turns toward `angle` within pi/8; true while it turns.
bool Turn(UnitRuntimeRecord* unit, float angle) { return TurnUnitToward(unit, angle, kEighthPi); }

// The mover; a unit without one cannot move.
bool Move(const TargetBehaviourOps& ops, UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point, int32_t node,
          float stop, bool direct) {
  // True means the unit is still on its way, so callers return and try again on the next step.
  // False covers both arrival and a unit that cannot move, and the code after a failed move has to
  // suit either case.
  return ops.moveUnitToward != nullptr && ops.moveUnitToward(unit, point, node, stop, direct);
}
// An unset rule counts as not holding. There are two overloads because some rules take a record
// they may change.
bool Holds(bool (*rule)(const UnitRuntimeRecord*), const UnitRuntimeRecord* unit) {
  return rule != nullptr && rule(unit);
}
bool Holds(bool (*rule)(UnitRuntimeRecord*), UnitRuntimeRecord* unit) { return rule != nullptr && rule(unit); }
int32_t FollowUp(const TargetBehaviourOps& ops, UnitRuntimeRecord* unit) {
  return ops.followUpRule != nullptr ? ops.followUpRule(unit) : kBehaviourNoKind;
}

// The actor is busy: it takes the mounted action event, the state in
// which the approach radius shrinks to 100.
bool IsActorBusy(const UnitRuntimeRecord* unit) { return UnitAccepts(unit, kActorEventMounted); }

int32_t TypeOf(const UnitRuntimeRecord* unit) { return unit->officerCategory; }

float CategoryWord(const UnitRuntimeRecord* unit, UNIT_CATEGORY_WORD_ID word) {
  const BattleSimBlock* block = GetBattleSimBlock();
  // Gives 0 without a unit, without a battle block or for a type outside the table, so the ranges
  // built on it shrink to nothing instead of reading past the table.
  if (unit == nullptr || block == nullptr || TypeOf(unit) >= kUnitCategories) return 0.0f;
  return static_cast<float>(block->categories.categories[TypeOf(unit)].words[word]);
}

// A route node a unit may stand on: in play (state below 6, not closed off
// by its barrier) and not in the closed area state.
bool IsStandableNode(int32_t node) { return IsRouteNodeUsable(node) && !IsAreaClosed(node); }

// A route node of the grid cell under `point` that a unit may use, with
// the point's coarse cell free for it; 128 when there is none. With
// `only` below 128 that node alone is accepted.
int32_t UsableFreeNodeAt(const hxgl::S_VECTOR4& point, int32_t only = kNoNode) {
  const CellAreas areas = GetCellAreasAt(point);
  // The cell's main area is tried before its part area, so the main one wins when both are usable.
  for (const int32_t area : {areas.main, areas.part}) {
    if (area < 0 || area >= kNoNode) continue;
    if (only < kNoNode && area != only) continue;
    if (!IsStandableNode(area)) continue;
    if (IsCoarseCellUnavailable(point, area)) continue;
    return area;
  }
  return kNoNode;
}


// The time limit of a kind has passed.
bool PastTime(const UnitRuntimeRecord* unit, uint32_t limit) { return GetKindElapsedTicks(unit) > limit; }

// Stores the kind's chosen spot.
void ChooseSpot(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& spot, int32_t node) {
  // The three belong together: later steps see the flag and move to points[0] by way of the node
  // in kindParameter, without choosing again.
  unit->points[0] = spot;
  unit->kindParameter = node;
  unit->flags |= kUnitSpotChosen;
}

// Kinds 71 and 126: close on `place` (the target's position, or the
// site's) and keep within `r` of it, turning to it.
void CloseOnPlace(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& place, int32_t node, float r, bool site) {
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  const float h = HorizontalAngleTo(place, unit->position);
  const float d = HorizontalDistance(unit->position, place);
  // These two roles go for a point beside the target instead of the target itself. For a site
  // there is no such point, so the place and node are used as they are.
  if (unit->role == 7 || unit->role == 12) {
    hxgl::S_VECTOR4 side = place;
    int32_t sideNode = node;
    if (!site) SidePointOfTarget(unit, &sideNode, &side);
    if (d > r && Move(ops, unit, side, sideNode, 120.0f, false)) return;
    // Farther than 1000 the unit still turns to the place; nearer it just resets its pad and
    // stays.
    if (d > 1000.0f && Turn(unit, h)) return;
    return Release(unit);
  }
  const bool direct = unit->role == 0 && !Holds(ops.roleRule, unit);
  // The walk starts 100 beyond the radius, while the small steps further down use the radius
  // itself. With r at 500 a unit at 650 walks, one at 550 steers inward and one at 450 steps
  // sideways, which keeps it from starting and stopping at the edge.
  if (d > r + 100.0f && Move(ops, unit, place, node, 120.0f, direct)) return;
  if (Turn(unit, h)) return;
  // In this mode a unit that meets the player rule closes up fully to r and then stands still,
  // without the random side steps.
  if (TestGameModeFlags(kModeUnitsBound, 0) && Holds(ops.playerRule, unit)) {
    if (!(d > r && Move(ops, unit, place, node, 120.0f, direct))) Release(unit);
    return;
  }
  // A busy actor gets no small step, and its counter is left alone, so the next step comes through
  // here again.
  if (IsActorBusy(unit)) return;
  if (d > r) {
    SteerUnitToward(unit, h);
  } else {
    StepUnitRandomly(unit, h, 0, 0, 50, 50);
  }
  // The 30 frame pause is honoured by the handlers, which return early while the counter runs.
  unit->kindCounter = 30;
}

// Kinds 74 and 95: stand off at the target's distance, a sixth of a turn
// to the side the actor index's parity picks.
void StandOff(UnitRuntimeRecord* unit, bool ownNode) {
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  const UnitRuntimeRecord* target = unit->target;
  const float h = AngleToUnitTarget(unit);
  // After 180 ticks the unit stops moving but still completes its turn to the target before the
  // kind ends.
  if (PastTime(unit, 180)) {
    if (!Turn(unit, h)) ReleaseAndFinish(unit);
    return;
  }
  const float d = DistanceToTarget(*unit);
  // The kind works just in the band from 850 to 1500; a target that comes nearer or moves away
  // ends it.
  if (d < 850.0f || d > 1500.0f) return ReleaseAndFinish(unit);
  const float side = (unit->unit % 2) != 0 ? -kSixthPi : kSixthPi;
  // The angle runs from the target to the unit, so adding 30 degrees gives a spot on the same
  // circle to one side. A unit due at 90 degrees aims for 120 or 60, by the parity of its index,
  // which sends neighbours to different sides.
  const float heading = Wrap(HorizontalAngleTo(unit->position, target->position) + side);
  const hxgl::S_VECTOR4 point = PointAtAngle(target->position, heading, d);
  // With ownNode set the spot must lie in the unit's present node, so the wide variant does not
  // leave its area.
  const int32_t node = UsableFreeNodeAt(point, ownNode ? unit->node : kNoNode);
  if (node < kNoNode && Move(ops, unit, point, node, 120.0f, !Holds(ops.roleRule, unit))) return;
  if (!Turn(unit, h)) ReleaseAndFinish(unit);
}

// Kinds 104 and 105 up to their end: true when the unit stands ready at
// the target's flank (the turn done), false when the kind ended or goes on.
bool StrafeUntilReady(UnitRuntimeRecord* unit) {
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  // The attack rule is needed throughout; if it is unset or stops holding, the kind ends on the
  // next step.
  if (PastTime(unit, 240) || !HasLiveTarget(unit) || !Holds(ops.attackRule, unit)) {
    ReleaseAndFinish(unit);
    return false;
  }
  // The range adds the target's weapon reach to the unit's own attack range, so the approach ends
  // farther out against a long weapon.
  const float range = GetTypeAttackRange(unit) + static_cast<float>(GetUnitWeaponReach(unit->target));
  if (DistanceToTarget(*unit) > range) {
    hxgl::S_VECTOR4 side{};
    int32_t node = kNoNode;
    // If there is no side point or the move fails, the unit goes on to the turn from where it
    // stands, although it is still out of range.
    if (SidePointOfTarget(unit, &node, &side) && Move(ops, unit, side, node, 120.0f, false)) return false;
  }
  // The heading is a quarter turn off the direction to the target, so the unit ends up with the
  // target at its side.
  return !Turn(unit, Wrap(AngleToUnitTarget(unit) + hxgl::kHalfPi));
}

// The unit's site: its place, node and heading; false without one.
struct SitePlace {
  hxgl::S_VECTOR4 point;
  int32_t node;
  float heading;
};
// Without a sitePlace entry there is no site, and the site kinds finish at once. The output fields
// are for use only when this returns true.
bool GetSite(const UnitRuntimeRecord* unit, SitePlace* site) {
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  return ops.sitePlace != nullptr && ops.sitePlace(unit, &site->point, &site->node, &site->heading);
}

}  // namespace

TargetBehaviourOps JoinedTargetBehaviourOps() {
  // The shared mover and its avoiding steer are joined; the rules, places
  // and actor states wait for their owners.
  TargetBehaviourOps joined;
  joined.moveUnitToward = &MoveUnitToward;
  joined.steerUnitAvoiding = &SteerUnitAvoiding;
  return joined;
}

// The table is built on the first call and shared by all handlers. It is returned by reference, so
// an entry set later takes effect from the next step on.
TargetBehaviourOps& GetTargetBehaviourOps() {
  static TargetBehaviourOps ops = JoinedTargetBehaviourOps();
  return ops;
}

// ------------------------------------------------------------- shared steps

void StepUnitRandomly(UnitRuntimeRecord* unit, float heading, uint32_t forward, uint32_t back, uint32_t left,
                      uint32_t right) {
  if (unit == nullptr) return;
  const uint32_t r = NextRandom() % 100u;
  if (r < forward) return SteerUnitToward(unit, heading);
  if (r < forward + back) return SteerUnitToward(unit, Wrap(heading + hxgl::kPi));
  if (r < forward + back + left) return SteerUnitToward(unit, Wrap(heading + hxgl::kHalfPi));
  if (r < forward + back + left + right) return SteerUnitToward(unit, Wrap(heading - hxgl::kHalfPi));
  HoldPosition(unit);
}

float GetTypeSpacing(const UnitRuntimeRecord* unit) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (unit == nullptr || block == nullptr || TypeOf(unit) >= kUnitCategories) return 0.0f;
  return static_cast<float>(GetEngageRange(block->categories, TypeOf(unit)));
}
float GetTypeRetreatDistance(const UnitRuntimeRecord* unit) { return CategoryWord(unit, UNIT_CATEGORY_HOLD_RANGE); }
float GetTypeAttackRange(const UnitRuntimeRecord* unit) { return CategoryWord(unit, UNIT_CATEGORY_CLOSE_RANGE); }

// A slot matches by kind, by group and by membership, and the first match wins. Null without a
// block, a unit or a group. The slot belongs to the battle block, so callers change it in place
// and must not keep it beyond the step.
GatherSlot* FindUnitSquadSlot(const UnitRuntimeRecord* unit, int32_t state) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || unit == nullptr || unit->group == nullptr) return nullptr;
  for (GatherSlot& slot : block->behaviour.gatherSlots) {
    if (slot.kind != state || slot.group != unit->group->group) continue;
    if (std::find(std::begin(slot.members), std::end(slot.members), unit->unit) != std::end(slot.members)) {
      return &slot;
    }
  }
  return nullptr;
}

bool IsLargeUnitType(int32_t type) { return type == 15 || type == 16 || (type >= 21 && type <= 23); }

// Extra distance for large bodies, added to rings and steps. Type 14 takes its margin from the
// table and gets 0 when that entry is unset; the types in IsLargeUnitType get 200.
float GetLargeTypeMargin(const UnitRuntimeRecord* unit, const TargetBehaviourOps& ops) {
  if (unit == nullptr) return 0.0f;
  if (TypeOf(unit) == 14) return ops.largeTypeMargin != nullptr ? ops.largeTypeMargin() : 0.0f;
  return IsLargeUnitType(TypeOf(unit)) ? 200.0f : 0.0f;
}

// ------------------------------------------------------------------ handlers

void CloseOnTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  // Returns without touching the pad, so a unit that holds still keeps its last requests.
  if (IsActiveWithFlag2(unit, kUnitHoldsStill)) return;
  // Units barred from side steps just face the target, because CloseOnPlace would end in a random
  // step aside.
  if ((unit->flags2 & (kUnitGroundCheck | kUnitNoSideStep)) != 0) {
    if (!Turn(unit, AngleToUnitTarget(unit))) Release(unit);
    return;
  }
  if (unit->kindCounter != 0) return;
  float r = GetTypeSpacing(unit);
  if (!Holds(GetTargetBehaviourOps().targetRule, unit) && r <= 800.0f) {
    // Spreads units over the gap up to 800 by their index, so that a crowd does not share one
    // ring. With r at 500, unit 75 gets 75 * 300 / 150 = 150 more and keeps 650; unit 0 stays at
    // 500.
    r += static_cast<float>(unit->unit * static_cast<int32_t>(800.0f - r) / 150);
  }
  CloseOnPlace(unit, unit->target->position, unit->target->node, r, false);
}

void HoldTargetRing(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  UnitRuntimeRecord* target = unit->target;
  const float m = GetLargeTypeMargin(unit, ops);
  // A steady unit may press close: it is elite, its target is inactive or lacks the team check
  // flag, or the target is already fighting this very unit. The others wait farther out, at their
  // type's spacing.
  const bool steady = IsActiveWithFlag2(unit, kUnitElite) || !IsActiveUnit(target) ||
                      (target->flags2 & kUnitTeamCheck) == 0 || target->target == unit;
  // The target's weapon reach is part of the ring. A steady unit with no margin facing a reach of
  // 100 walks until it is within 320.
  const float ring = (steady ? 220.0f : GetTypeSpacing(unit) + 100.0f) + m +
                     static_cast<float>(GetUnitWeaponReach(target));
  const float d = DistanceToTarget(*unit);
  if (d > ring && Move(ops, unit, target->position, target->node, ring, (unit->flags2 & kUnitTeamCheck) == 0)) return;
  const float h = AngleToUnitTarget(unit);
  if (Turn(unit, h)) {
    // As soon as the turn is done the unit may strike, without waiting out a counter left from
    // before.
    unit->kindCounter = 0;
    return;
  }
  if (unit->kindCounter != 0) return;
  // The follow-up is asked for only when the attack rule holds. Its answer must lie from 0 to
  // below kBehaviourNoKind, because it is passed on as the next kind.
  if (Holds(ops.attackRule, unit)) {
    const int32_t next = FollowUp(ops, unit);
    if (next >= 0 && next < kBehaviourNoKind) return MarkBehaviourDone(unit, next);
  }
  // The inner limit of a waiting unit grows with its index, by 75 * 100 / 150 = 50 for unit 75, so
  // that they do not all step back at the same distance.
  const float inner = steady ? m + 100.0f : m + 350.0f + static_cast<float>(unit->unit * 100 / 150);
  const float outer = m + 350.0f;
  if (d < inner) {
    StepUnitRandomly(unit, h, 0, 100, 0, 0);
  } else if (d > outer) {
    if (steady) {
      StepUnitRandomly(unit, h, 100, 0, 0, 0);
    } else {
      StepUnitRandomly(unit, h, 60, 0, 20, 20);
    }
  } else if (steady) {
    StepUnitRandomly(unit, h, 0, 0, 50, 50);
  } else {
    StepUnitRandomly(unit, h, 10, 10, 40, 40);
  }
  // A steady unit reconsiders three times as often as a waiting one.
  unit->kindCounter = steady ? 10 : 30;
}

void CircleTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  if (IsActiveWithFlag2(unit, kUnitElite)) return;
  if (PastTime(unit, 120)) return ReleaseAndFinish(unit);
  if (unit->kindCounter != 0) return;
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  const float h = AngleToUnitTarget(unit);
  // A target bound to an actor is circled with small steps; from others the unit backs off by up
  // to 800, as below.
  if (IsTargetActorBound(unit->target)) {
    if (Turn(unit, h)) return;
    const float d = DistanceToTarget(*unit);
    // The near limit runs from 350 for unit 0 to 449 for unit 149, plus the margin for large
    // types. Inside it the unit backs away, up to its spacing it mostly steps sideways, and beyond
    // that it moves in.
    const float near = static_cast<float>(unit->unit * 100 / 150 + 350) + GetLargeTypeMargin(unit, ops);
    if (d < near) {
      SteerUnitToward(unit, Wrap(h + hxgl::kPi));
    } else if (d <= GetTypeSpacing(unit)) {
      StepUnitRandomly(unit, h, 10, 10, 40, 40);
    } else {
      SteerUnitToward(unit, h);
    }
    unit->kindCounter = 30;
    return;
  }
  // The point lies straight behind the unit as seen from the target. It is used only if its node
  // is usable and its cell free; otherwise the unit turns to the target or resets its pad.
  const hxgl::S_VECTOR4 point = PointAtAngle(unit->position, Wrap(h + hxgl::kPi), 800.0f);
  const int32_t node = UsableFreeNodeAt(point);
  if (node < kNoNode && Move(ops, unit, point, node, 120.0f, !Holds(ops.roleRule, unit))) return;
  if (!Turn(unit, h)) Release(unit);
}

void StandOffTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  StandOff(unit, false);
}

void StandOffTargetWide(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  StandOff(unit, true);
}

void BackOffOrAssist(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  // Within 750 there is a 20 percent chance to leave without doing anything. The kind lasts one
  // step in any case, so the roll is made once per run.
  if (DistanceToTarget(*unit) <= 750.0f && RandomPercent(20)) return ReleaseAndFinish(unit);
  UnitRuntimeRecord* resolved = ResolveTargetRecord(unit);
  const float stop = (TypeOf(unit) == 14 || TypeOf(unit) == 15) ? 600.0f : 400.0f;
  Move(ops, unit, resolved->position, resolved->node, stop, false);
  if (IsTargetActorBound(resolved)) {
    const bool facing = AngleDifference(unit->heading, HorizontalAngleTo(resolved->position, unit->position)) <= kQuarterPi;
    // An unset state test counts as free, while an unset modeChance rules the strike out. The
    // chance is asked last, so it is not drawn for a unit that could not strike anyway.
    const bool free = ops.inFiveActionStates == nullptr || !ops.inFiveActionStates(resolved->unit);
    if (facing && free && ops.modeChance != nullptr && ops.modeChance()) {
      ResetBehaviourStateB(unit);
    } else {
      Release(unit);
    }
  }
  MarkBehaviourDone(unit);
}

void ApproachTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  UnitRuntimeRecord* resolved = ResolveTargetRecord(unit);
  if (ops.inThreeActionStates != nullptr && ops.inThreeActionStates(resolved->unit)) return ReleaseAndFinish(unit);
  // Without a mover the unit never arrives: it must not strike from afar.
  if (ops.moveUnitToward == nullptr) return ReleaseAndFinish(unit);
  // Types 14 and 15 stop 200 farther out than the rest.
  const float stop = (TypeOf(unit) == 14 || TypeOf(unit) == 15) ? 600.0f : 400.0f;
  if (Move(ops, unit, resolved->position, resolved->node, stop, false)) return;
  // Reached when the move returns false, which is taken as arrival: the strike is requested and
  // the kind ends in the same step.
  ResetBehaviourStateB(unit);
  MarkBehaviourDone(unit);
}

void SupportTargetUnit(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  // The ally the kind's choice named (its escorted unit).
  const UnitRuntimeRecord* supported =
      unit->escortedUnit < kBattleNoUnit ? GetUnitRuntimeRecord(unit->escortedUnit) : nullptr;
  // The ally must exist and share the unit's group. Otherwise the stored index is cleared as well,
  // so that a later kind does not pick up a stale ally.
  if (supported == nullptr || supported->group != unit->group || unit->group == nullptr) {
    unit->escortedUnit = kBattleNoUnit;
    return ReleaseAndFinish(unit);
  }
  if (supported->target != unit->target) return ReleaseAndFinish(unit);
  const UnitRuntimeRecord* target = unit->target;
  const float m = HorizontalDistance(target->position, supported->position);
  // Support means standing behind the ally, so the kind ends when the ally is farther from the
  // target than the unit is.
  if (m > DistanceToTarget(*unit)) return ReleaseAndFinish(unit);
  if (IsActorBusy(unit)) return;
  // The spot lies on the line from the target through the ally, 300 beyond it. With the ally 400
  // from the target, the unit heads for a point 700 out.
  const hxgl::S_VECTOR4 point =
      PointAtAngle(target->position, HorizontalAngleTo(supported->position, target->position), m + 300.0f);
  const float face = HorizontalAngleTo(target->position, supported->position);
  const float toPoint = HorizontalDistance(unit->position, point);
  // Beyond 500 the unit walks by route node. Nearer it steers by hand, after turning the way the
  // ally faces the target, and inside 120 it stays put so that it does not shuffle around the
  // point.
  if (toPoint > 500.0f) {
    if (!Move(ops, unit, point, FindRouteNodeAt(point), 200.0f, true)) TurnUnitToward(unit, face, kSixteenthPi);
    return;
  }
  if (!TurnUnitToward(unit, face, kSixteenthPi) && toPoint > 120.0f) {
    SteerUnitToward(unit, HorizontalAngleTo(point, unit->position));
  }
}

void FlankTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  // The formation leader the kind's choice named (its escorted unit).
  const UnitRuntimeRecord* partner =
      unit->escortedUnit < kBattleNoUnit ? GetUnitRuntimeRecord(unit->escortedUnit) : nullptr;
  UnitRuntimeRecord* target = unit->target;
  // The partner must be in the same group, fight the same target and not be protecting an ally,
  // and the target must be bound to an actor. Otherwise the partner is dropped and the kind ends.
  if (partner == nullptr || unit->group == nullptr || partner->group != unit->group ||
      partner->kind == ToKind(K::ProtectAlly) || !IsTargetActorBound(target) || partner->target != target) {
    unit->escortedUnit = kBattleNoUnit;
    return MarkBehaviourDone(unit);
  }
  const float h = AngleToUnitTarget(unit);
  if (IsActorBusy(unit)) {
    Turn(unit, h);
  } else if (IsActorBusy(target)) {
    Move(ops, unit, target->position, target->node, 500.0f, true);
  } else if (Holds(ops.flankRule, unit)) {
    const float radius = GetLargeTypeMargin(unit, ops) + 200.0f;
    const int32_t slot = ops.flankSlot != nullptr ? ops.flankSlot(unit) : 0;
    // The first angle depends on the index and the flank slot, so partners start at different
    // places. Unit 50 in slot 2 starts at 50 % 45 + 90 = 95 degrees and then tries 140, 185 and so
    // on around the circle, until one spot is accepted.
    const int32_t start = unit->unit % 45 + 45 * slot;
    for (int32_t i = 0; i < 8; ++i) {
      const float angle = Wrap(static_cast<float>((start + 45 * i) % 360) * hxgl::kDegToRad);
      // The spot must lie off the target's facing by at least half a turn
      // as the two headings stand (not folded into one half turn).
      if (std::fabs(angle - target->heading) < hxgl::kPi) continue;
      const hxgl::S_VECTOR4 spot = PointAtAngle(target->position, angle, radius);
      const int32_t node = UsableFreeNodeAt(spot);
      if (node >= kNoNode) continue;
      Move(ops, unit, spot, node, radius, false);
      break;
    }
  } else {
    // Without the flank rule the unit just closes half the distance, at most 300: from 400 away it
    // aims 200 ahead.
    const float half = std::min(DistanceToTarget(*unit) / 2.0f, 300.0f);
    const hxgl::S_VECTOR4 point = PointAtAngle(unit->position, h, half);
    Move(ops, unit, point, FindRouteNodeAt(point), 300.0f, true);
  }
  // The partner is cleared and the kind finished after one step whichever branch ran, so the
  // choice of partner has to be made afresh for the next flank.
  unit->escortedUnit = kBattleNoUnit;
  ReleaseAndFinish(unit);
}

void RetreatFromTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  const float h = AngleToUnitTarget(unit);
  if (PastTime(unit, 180)) {
    if (!Turn(unit, h)) ReleaseAndFinish(unit);
    return;
  }
  // Once a spot is chosen the retreat distance is no longer tested; the unit walks there, turns to
  // its target and ends the kind. The 180 tick limit above still applies.
  if ((unit->flags & kUnitSpotChosen) != 0) {
    if (Move(ops, unit, unit->points[0], unit->kindParameter, 120.0f, false)) return;
    if (!Turn(unit, h)) MarkBehaviourDone(unit);
    return;
  }
  const float d = DistanceToTarget(*unit);
  if (d > GetTypeRetreatDistance(unit)) return ReleaseAndFinish(unit);
  // For the first 60 ticks the unit simply backs away. After that it looks for a proper spot,
  // provided that it is nearer to its home point than the target is, so the way home does not lead
  // past the target, and that more than 300 lie between them.
  if (GetKindElapsedTicks(unit) >= 60) {
    hxgl::S_VECTOR4 home{};
    hxgl::S_VECTOR4 spot{};
    int32_t node = kNoNode;
    if (ops.homePoint != nullptr && ops.homePoint(unit, &home) &&
        HorizontalDistance(unit->target->position, home) > HorizontalDistance(unit->position, home) && d > 300.0f &&
        ops.findRetreatSpot != nullptr && ops.findRetreatSpot(unit, &spot, &node)) {
      ChooseSpot(unit, spot, node);
      Move(ops, unit, spot, node, 120.0f, false);
      return;
    }
  }
  // The unit faces its target first and then steers backward, so the retreat starts one or more
  // steps late if it was turned away.
  if (!Turn(unit, h)) SteerUnitToward(unit, Wrap(h + hxgl::kPi));
}

void JoinSquadAttack(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  GatherSlot* slot = FindUnitSquadSlot(unit, kSquadAttackState);
  if (slot == nullptr) return ReleaseAndFinish(unit);
  hxgl::S_VECTOR4 place{};
  int32_t node = kNoNode;
  float heading = 0.0f;
  // The place is asked for last, after the slot and target have been checked, and a failure to get
  // one counts as having left the squad. A slot that has already started takes no more arrivals.
  const bool inSquad = unit->role == kSquadRole && HasLiveTarget(unit) && unit->target->unit == slot->anchorUnit &&
                       slot->started == 0 && ops.squadPlace != nullptr &&
                       ops.squadPlace(unit, *slot, &place, &node, &heading);
  if (!inSquad) {
    RemoveFromGatherSlot(slot, unit->unit);
    return ReleaseAndFinish(unit);
  }
  // First stage: walk to the place and take up its heading. The flag is set when both are done,
  // and from then on the unit does not walk again, even if the place moves.
  if ((unit->flags & kUnitSpotChosen) == 0) {
    if (Move(ops, unit, place, node, 200.0f, false)) return;
    if (!Turn(unit, heading)) unit->flags |= kUnitSpotChosen;
    return;
  }
  if (IsActorBusy(unit)) {
    RemoveFromGatherSlot(slot, unit->unit);
    return MarkBehaviourDone(unit, ToKind(K::HoldFormationSlot));
  }
  Turn(unit, heading);
}

void SurroundTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  if (PastTime(unit, 180)) return ReleaseAndFinish(unit);
  if ((unit->flags & kUnitSpotChosen) != 0) {
    if (!Move(ops, unit, unit->points[0], unit->kindParameter, 120.0f, false)) ReleaseAndFinish(unit);
    return;
  }
  const UnitRuntimeRecord* target = unit->target;
  if (!IsTargetActorBound(target)) return ReleaseAndFinish(unit);
  float radius = DistanceToTarget(*unit);
  // A unit that is too near goes out to a ring between 800 and 990, set by its index: unit 27 gets
  // 800 + 7 * 10 = 870. From 800 on it keeps its present distance.
  if (radius < 800.0f) radius = 800.0f + static_cast<float>((unit->unit % 20) * 10);
  const float base = HorizontalAngleTo(unit->position, target->position);
  // The direction around the target comes from a flag of the group, so members go round the same
  // way. A unit without a group subtracts.
  const bool adding = unit->group != nullptr && (unit->group->flags & kGroupAiClockwise) != 0;
  bool haveFirst = false;
  hxgl::S_VECTOR4 first{};
  int32_t firstNode = kNoNode;
  // Seven steps of 45 degrees leave out the unit's own bearing, since that would be step 0 or 8.
  // With a base of 0 and adding, the first spot tried is at 45 degrees and the last at 315.
  for (int32_t i = 1; i <= 7; ++i) {
    const float step = static_cast<float>(45 * i) * hxgl::kDegToRad;
    const hxgl::S_VECTOR4 ring = PointAtAngle(target->position, Wrap(adding ? base + step : base - step), radius);
    hxgl::S_VECTOR4 spot{};
    int32_t node = kNoNode;
    if (!FindFreePointFrom(&spot, &node, FindRouteNodeAt(ring), false, ring)) continue;
    if (!IsStandableNode(node)) continue;
    // The first spot that also passes the spacing test is taken at once. Without such a test, or
    // if none passes, the first usable spot found is used after the loop.
    if (ops.passesSpacingTest != nullptr && ops.passesSpacingTest(unit, spot)) {
      ChooseSpot(unit, spot, node);
      return;
    }
    if (!haveFirst) {
      haveFirst = true;
      first = spot;
      firstNode = node;
    }
  }
  if (!haveFirst) return ReleaseAndFinish(unit);
  // Choosing takes one step; the walk to the spot starts on the next one, through the branch at
  // the top.
  ChooseSpot(unit, first, firstNode);
}

void KeepAttackRange(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  const float h = AngleToUnitTarget(unit);
  if (PastTime(unit, 120)) {
    if (!Turn(unit, h)) ReleaseAndFinish(unit);
    return;
  }
  const float d = DistanceToTarget(*unit);
  // Works between the type's attack range and 1000; a unit already in range or too far off ends
  // the kind.
  if (d > 1000.0f || d <= GetTypeAttackRange(unit)) return ReleaseAndFinish(unit);
  hxgl::S_VECTOR4 point{};
  int32_t node = kNoNode;
  if (ops.findAttackRangePoint != nullptr && ops.findAttackRangePoint(unit, &point, &node) &&
      Move(ops, unit, point, node, 120.0f, false)) {
    return;
  }
  if (Turn(unit, h)) return;
  // No point could be reached and the unit faces its target: it takes one step back and the kind
  // ends, so the next choice starts with more room.
  SteerUnitToward(unit, Wrap(h + hxgl::kPi));
  MarkBehaviourDone(unit);
}

void TurnToTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  if (PastTime(unit, 240) || !HasLiveTarget(unit) || !Holds(ops.attackRule, unit)) return ReleaseAndFinish(unit);
  // Here the flag means that the strike was requested, not that a spot is stored. The unit then
  // keeps running along its heading until the time runs out, the target is lost or the attack rule
  // fails.
  if ((unit->flags & kUnitSpotChosen) != 0) {
    if (ops.steerUnitAvoiding != nullptr) ops.steerUnitAvoiding(unit, unit->heading);
    return;
  }
  hxgl::S_VECTOR4 side{};
  int32_t node = kNoNode;
  SidePointOfTarget(unit, &node, &side);
  // The strike is requested within 1000 when the side point lies in the front half of the unit;
  // otherwise it goes on toward that point.
  if (DistanceToTarget(*unit) <= 1000.0f &&
      AngleDifference(unit->heading, HorizontalAngleTo(side, unit->position)) <= hxgl::kHalfPi) {
    ResetBehaviourStateB(unit);
    unit->flags |= kUnitSpotChosen;
    return;
  }
  if (!Move(ops, unit, side, node, 120.0f, false)) Release(unit);
}

void StrafeTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!StrafeUntilReady(unit)) return;
  StartBehaviourTurn(unit, AngleToUnitTarget(unit));
  MarkBehaviourDone(unit);
}

void StrafeOfficer(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const CharacterRecord* row = GetUnitMasterRow(*unit);
  // Limited to units whose master row names an officer from 0 to 99. This comes before the shared
  // strafing, so other units finish without moving.
  if (row == nullptr || row->officer < 0 || row->officer >= 100) return ReleaseAndFinish(unit);
  if (!StrafeUntilReady(unit)) return;
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  // Beyond 200 the unit needs a run to reach its target; nearer, the strike is requested from
  // where it stands. The kind ends either way, also when no run is joined.
  if (DistanceToTarget(*unit) > 200.0f) {
    if (ops.startTurningRun != nullptr) ops.startTurningRun(unit, AngleToUnitTarget(unit));
  } else {
    ResetBehaviourStateB(unit);
  }
  MarkBehaviourDone(unit);
}

void ChargeTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (PastTime(unit, 240) || !HasLiveTarget(unit)) return ReleaseAndFinish(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  if ((unit->flags & kUnitSpotChosen) != 0) {
    // Second stage: the unit runs along its heading while the counter lasts and does not correct
    // toward the target, so a target that steps aside is passed.
    if (unit->kindCounter != 0) {
      if (ops.steerUnitAvoiding != nullptr) ops.steerUnitAvoiding(unit, unit->heading);
      return;
    }
    // An active unit with the team check flag goes into HoldAction15 after the charge, unless its
    // army has the flag that rules this out.
    const bool guard = IsActiveWithFlag2(unit, kUnitTeamCheck) && (GetUnitArmyAiFlags(unit) & kArmyAiNoChargeHold) == 0;
    return FinishBehaviourKind(unit, guard ? ToKind(K::HoldAction15) : kBehaviourNoKind);
  }
  // Without a mover the unit never arrives: it must not charge from afar.
  if (ops.moveUnitToward == nullptr) return ReleaseAndFinish(unit);
  const UnitRuntimeRecord* resolved = ResolveTargetRecord(unit);
  if (Move(ops, unit, resolved->position, resolved->node, 500.0f, false)) return;
  if (ops.steerUnitAvoiding != nullptr) ops.steerUnitAvoiding(unit, unit->heading);
  unit->flags |= kUnitSpotChosen;
  const int32_t speed = ops.actorSpeedFactor != nullptr ? ops.actorSpeedFactor(unit->unit) : 0;
  // The run covers about 700 at the actor's speed: a factor of 7 gives 100 frames. A missing, zero
  // or negative factor counts as 1, which avoids dividing by zero and gives 700, cut short by the
  // 240 tick limit.
  unit->kindCounter = static_cast<uint32_t>(700 / (speed > 0 ? speed : 1));
}

void HoldSquadLine(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return Release(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  GatherSlot* slot = FindUnitSquadSlot(unit, kSquadLineState);
  hxgl::S_VECTOR4 place{};
  int32_t node = kNoNode;
  float heading = 0.0f;
  // A unit whose slot gives it no place must leave the slot before finishing, or the others would
  // still count it as a member.
  if (slot == nullptr || ops.squadPlace == nullptr || !ops.squadPlace(unit, *slot, &place, &node, &heading)) {
    if (slot != nullptr) RemoveFromGatherSlot(slot, unit->unit);
    return ReleaseAndFinish(unit);
  }
  if (slot->started != 0) {
    Turn(unit, heading);
    // When the line starts, a unit within 60 degrees of the slot's heading goes along with it; one
    // that is turned farther away leaves the slot and ends the kind.
    if (AngleDifference(unit->heading, heading) <= kThirdPi) return MarkBehaviourDone(unit, ToKind(K::FormationMemberFace));
    RemoveFromGatherSlot(slot, unit->unit);
    return MarkBehaviourDone(unit);
  }
  if (Move(ops, unit, place, node, 500.0f, false)) return;
  if (Turn(unit, heading)) return;
  Release(unit);
  for (int32_t i = 0; i < kSimGatherMembers; ++i) {
    // Reported just after the unit stands on its place and faces the right way. The arrived
    // entries run parallel to the members, so the same index must be used. The kind is not ended
    // here: the unit waits for the slot to start.
    if (slot->members[i] == unit->unit) slot->arrived[i] = 1;
  }
}

void KeepSiteRange(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  SitePlace site{};
  // The site rule ends the kind when it holds, the reverse of the attack rules, and so does a unit
  // without a site.
  if (Holds(ops.siteRule, unit) || !GetSite(unit, &site)) return ReleaseAndFinish(unit);
  if (IsActiveWithFlag2(unit, kUnitHoldsStill)) return;
  if ((unit->flags2 & (kUnitGroundCheck | kUnitNoSideStep)) != 0) {
    if (!Turn(unit, HorizontalAngleTo(site.point, unit->position))) Release(unit);
    return;
  }
  if (unit->kindCounter != 0) return;
  // The site gets 350 more room than a target would, and no spread by unit index.
  CloseOnPlace(unit, site.point, site.node, GetTypeSpacing(unit) + 350.0f, true);
}

void GuardSite(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  SitePlace site{};
  if (Holds(ops.siteRule, unit) || !GetSite(unit, &site)) return ReleaseAndFinish(unit);
  // The reach is 570, or 770 for the large types, and serves both as the limit for walking and as
  // the stopping distance.
  const float reach = 570.0f + (IsLargeUnitType(TypeOf(unit)) ? 200.0f : 0.0f);
  const float d = HorizontalDistance(unit->position, site.point);
  if (d > reach && Move(ops, unit, site.point, site.node, reach, (unit->flags2 & kUnitTeamCheck) == 0)) return;
  if (Turn(unit, site.heading)) {
    unit->kindCounter = 0;
    return;
  }
  if (unit->kindCounter != 0) return;
  const int32_t next = FollowUp(ops, unit);
  // The follow-up is used just as a sign that an attack is possible; the next kind is the attack
  // on the point whichever number was returned.
  if (next >= 0 && next < kBehaviourNoKind) return MarkBehaviourDone(unit, ToKind(K::AttackTowardPoint));
  const float m = GetLargeTypeMargin(unit, ops);
  // Steps back inside 450, forward beyond 700 and sideways in between, with the large type margin
  // added to both limits. The site's heading is the reference, so back means against that heading
  // and not away from the site.
  if (d < 450.0f + m) {
    StepUnitRandomly(unit, site.heading, 0, 100, 0, 0);
  } else if (d > 700.0f + m) {
    StepUnitRandomly(unit, site.heading, 100, 0, 0, 0);
  } else {
    StepUnitRandomly(unit, site.heading, 0, 0, 50, 50);
  }
  unit->kindCounter = 10;
}

void FollowPlayer(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return Release(unit);
  if (IsActiveWithFlag2(unit, kUnitHoldsStill)) return Release(unit);
  // The nearest player's unit is looked up once and kept in escortedUnit, so the unit does not
  // switch between two players while it follows. The result is tested again below, since the
  // search may give no unit.
  if (unit->escortedUnit < 0 || unit->escortedUnit >= kBattleNoUnit) unit->escortedUnit = FindNearestPlayerUnit(*unit);
  const UnitRuntimeRecord* followed = unit->escortedUnit < kBattleNoUnit ? GetUnitRuntimeRecord(unit->escortedUnit) : nullptr;
  if (followed == nullptr || !IsTargetActorBound(followed)) return Release(unit);
  const TargetBehaviourOps& ops = GetTargetBehaviourOps();
  const float d = HorizontalDistance(unit->position, followed->position);
  if (d < 3120.0f) return ReleaseAndFinish(unit);
  if (d < 6000.0f) {
    // Between 3120 and 6000 the chance to stop following falls with distance. At 4560, halfway,
    // past is 1440 and the chance is 100 - 50 = 50 percent; near 6000 it is about 1. It is rolled
    // on each step, so a unit in this band soon stops.
    const int32_t past = static_cast<int32_t>(d - 3120.0f);
    if (RandomPercent(static_cast<uint32_t>(100 - past * 100 / 2880))) return ReleaseAndFinish(unit);
  }
  Move(ops, unit, followed->position, followed->node, 3120.0f, false);
}
