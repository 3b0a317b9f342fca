/*
 * Picks the next action kind for a battle unit by asking an ordered list of tests and returning at
 * the first one that holds. Small predicates read the unit's record, its army's order and flags,
 * the route node it stands on and its guard point; the chain mixes them with the kind choice
 * tests. Two sorts of answer end the chain early: a concrete kind, or kChoiceNone, which is also
 * the result at the bottom. Moving a rule changes both the priority between kinds and which later
 * tests get asked at all.
 */
#include "game/battle/behaviour/leader_action_choice.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/kind_choice.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/unit_actions_orders.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/behaviour/unit_targeting.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_behaviour_states.h"
#include "game/battle/sim/unit_target_queries.h"

namespace {

// Actor action states the chain tests.
constexpr int32_t kStateIdle = 0;
constexpr int32_t kStateKnocked = 7;
constexpr int32_t kStateCarried = 8;
constexpr int32_t kStateDown = 9;
constexpr int32_t kStateMounted = 15;
constexpr int32_t kStateThrown = 37;
// The army AI state rule 29 tests; the other army rules test the army's
// order, on which the kinds they choose (6, 36, 43..45) also end.
constexpr int32_t kArmyGuard = 10;
// Both ends belong to the range, so armies 100 and 139 are escorted and 99 and 140 are not.
constexpr int32_t kFirstEscortArmy = 100;
constexpr int32_t kLastEscortArmy = 139;
constexpr uint32_t kArmyAiShortHold = 1u << 19;
constexpr uint32_t kArmyAiUnlimitedHold = 1u << 24;
constexpr uint8_t kNodeCrowd = 24;
// Hold distances in the plane: the bound pair applies while the unit's target is bound to an
// actor, the unbound pair otherwise, and the shorter one of each pair needs its own flag bit.
constexpr float kHoldBound = 20000.0f;
constexpr float kHoldBoundShort = 5000.0f;
constexpr float kHoldUnbound = 2500.0f;
constexpr float kHoldUnboundShort = 500.0f;

UnitRuntimeRecord* Current(BehaviourContext* context) { return context != nullptr ? context->current : nullptr; }

bool IsBoundTarget(const UnitRuntimeRecord& unit) { return IsTargetActorBound(unit.target); }

// The kind of rule 30 for a marching army's special roles; 137 otherwise.
int32_t MarchingRoleKind(const UnitRuntimeRecord& unit) {
  // kChoiceNone doubles as the sign that the rule does not hold, so the chain goes on when it
  // comes back, even if the role code itself produced it.
  return IsRoleWithArmyType16(&unit) ? RoleCodeForAction(&unit) : kChoiceNone;
}

}  // namespace

// ----------------------------------------------------------------- the rules

bool IsFacingFlagged(const UnitRuntimeRecord* unit) { return IsTurnWithinHalfCircle(unit); }

bool IsArmyKind9Engage(const UnitRuntimeRecord* unit) {
  return unit != nullptr && GetUnitArmyOrder(unit) == kArmyOrderRetreat && (unit->flags & kUnitNoNextArea) == 0;
}

bool IsRole3Ready(const UnitRuntimeRecord* unit) {
  if (unit == nullptr || unit->role != 3) return false;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  // A unit without an army record counts as ready, and so does one whose army is in a state other
  // than 10. In state 10 the army number decides: 120 passes, 99 does not.
  if (army == nullptr || army->state != kArmyGuard) return true;
  return army->army >= kFirstEscortArmy && army->army <= kLastEscortArmy;
}

bool IsRouteCellOpen(const UnitRuntimeRecord* unit) {
  if (unit == nullptr) return false;
  // The counter of the route node the unit stands on (its node byte; none
  // reads node 0), not of the grid cell under it: the cell's byte of the
  // same start value counts something else.
  const BattleRouteNodeRecord* node = GetRouteNodeRecord(unit->node < kBattleRouteNodes ? unit->node : 0);
  // A count of 23 still passes and 24 does not. A unit with a bound target is turned away here
  // before the army is looked at.
  if (node == nullptr || node->area >= kNodeCrowd || IsBoundTarget(*unit)) return false;
  return GetUnitArmyOrder(unit) != kArmyOrderRetreat && (GetUnitArmyAiFlags(unit) & kArmyAiFixed) == 0;
}

bool IsTargetBeyondHoldRange(BehaviourContext* context, const UnitTargetOps& targets) {
  const UnitRuntimeRecord* unit = Current(context);
  if (unit == nullptr || targets.getGuardPoint == nullptr || targets.holdRangeConditions == nullptr) return false;
  hxgl::S_VECTOR4 guard{};
  if (!targets.getGuardPoint(*unit, false, &guard) || !targets.holdRangeConditions()) return false;
  // Starts from the distance for an unbound target; the block below replaces it when the target is
  // bound, so the unit's own short flag has no effect then.
  float range = IsActiveWithFlag2(unit, kUnitShortGuardHold) ? kHoldUnboundShort : kHoldUnbound;
  if (IsBoundTarget(*unit)) {
    const uint32_t flags = GetUnitArmyAiFlags(unit);
    // Tested before the short-hold bit, so an army with both bits has no limit. Returning here
    // also skips the base check at the end.
    if ((flags & kArmyAiUnlimitedHold) != 0) return false;
    range = (flags & kArmyAiShortHold) != 0 ? kHoldBoundShort : kHoldBound;
  }
  // The limit itself counts as beyond: with an unbound target and no short flag, 2500 holds and
  // 2499 goes on to the base check.
  if (HorizontalDistance(guard, unit->position) >= range) return true;
  // Inside the range the rule can still hold through the unit's army, the army's map slot and that
  // slot's base; a missing link leaves the base null and the answer false.
  const BattleArmyRecord* army = GetUnitBattleArmy(unit);
  const BattleMapSlotRecord* slot = army != nullptr ? GetMapSlotRecord(army->mapSlot) : nullptr;
  const BattleBaseRecord* base = slot != nullptr ? GetBaseRecord(slot->base) : nullptr;
  // A unit off the route nodes (128) never stands on a base that has none.
  return base != nullptr && base->routeNode < kBattleRouteNodes && unit->node == base->routeNode;
}

// ----------------------------------------------------------------- the chain

int32_t ChooseLeaderActionKind(BehaviourContext* context, const KindChoiceOps& kinds, const UnitTargetOps& targets) {
  UnitRuntimeRecord* unit = Current(context);
  if (unit == nullptr) return kChoiceNone;
  // Copies taken once, so the comparisons written out in the chain see the values from before the
  // first test ran. The rule functions read the record again for themselves.
  const int32_t kind = unit->kind;
  const int32_t role = unit->role;
  const int32_t order = GetUnitArmyOrder(unit);
  const uint32_t armyFlags = GetUnitArmyAiFlags(unit);
  const bool extraRules = (unit->flags2 & kUnitExtraRules) != 0;
  if (role == 23) return 0;                                                                    // 1
  if (kind == 1 || (role == 22 && order == kArmyOrderHalt && IsActorStatusFlagged(unit))) return 1;   // 2
  // This test comes before the knocked and thrown ones, so a unit that accepts both state 9 and
  // state 7 gets kind 2 and not 4.
  if (UnitAccepts(unit, kStateDown)) return 2;                                                  // 3
  if (WantsKind3(context)) return 3;                                                            // 4
  if (UnitAccepts(unit, kStateKnocked)) return 4;                                               // 5
  if (UnitAccepts(unit, kStateThrown)) return 5;                                                // 6
  if (WantsKind13(context, kinds)) return 13;                                                   // 7
  if (WantsKind38(context)) return 38;                                                          // 8
  // A hit here ends the chain with no new kind, which keeps the rules further down from
  // interrupting the unit; only the ones above can still do so.
  if (IsActionKindSetE(unit)) return kChoiceNone;                                               // 9
  if (IsUnitHeldBack(context)) return 0;                                                        // 10
  // Asked after the held-back rule, so a unit held back returns 0 before its stop request is
  // looked at.
  if (ConsumeUnitStopRequest(context)) return 56;                                               // 11
  if (WantsKind52(context)) return 52;                                                          // 12
  if (WantsKind34(context)) return 34;                                                          // 13
  if (IsFacingFlagged(unit)) return 33;                                                         // 14
  if (IsActionKindSetF(unit)) return kChoiceNone;                                   // 15
  if (UnitAccepts(unit, kStateCarried)) return 8;                                    // 16
  if (IsRoleWithArmyType17(unit)) return 36;                                         // 17
  if (order == kArmyOrderTakePosition) return 53;                                    // 18
  if (IsRoleInSetWhenFlagged(unit)) {                                                // 19
    return UnitAccepts(unit, kStateMounted) ? 107 : 83;
  }
  if (WantsKind26(context)) return 26;                                               // 20
  if (WantsKind25(context, kinds)) return 25;                                        // 21
  if (WantsKind20(context, kinds)) return 20;                                        // 22
  if (WantsKind40(context, kinds)) return 40;                                        // 23
  if ((armyFlags & kArmyAiFixed) != 0) return 60;                                    // 24
  // A unit already in kind 6 leaves here, so the retreat rule below starts that kind but does not
  // choose it again while it runs.
  if (kind == 6) return kChoiceNone;                                                 // 25
  if (IsArmyKind9Engage(unit)) return 6;                                             // 26
  if (IsActionKindSetD(unit)) return kChoiceNone;                                    // 27
  if (WantsKind14(context, kinds)) return 14;                                        // 28
  if (IsRole3Ready(unit)) return 37;                                                 // 29
  if (const int32_t marching = MarchingRoleKind(*unit); marching != kChoiceNone) {   // 30
    return marching;
  }
  if (WantsKind57(context, kinds)) return 57;                                        // 31
  if (WantsKind79A(context, kinds) || WantsKind79B(context, kinds)) return 79;       // 32
  if (WantsKind89(context, kinds)) return 89;                                        // 33
  if (IsActionKindSetC(unit)) return kChoiceNone;                                    // 34
  if (WantsKind66(context)) return 66;                                               // 35
  if (WantsKind9(context, kinds)) return 9;                                          // 36
  if (UnitAccepts(unit, kStateIdle)) return 7;                                       // 37
  // Without the extra flag the whole group is passed over, including set B, so membership of that
  // set does not end the chain then.
  if (extraRules) {
    if (IsActionKindSetB(unit)) return kChoiceNone;                                  // 38
    if (WantsKind10(context)) return 10;                                             // 39
    if (WantsKind35(context)) return 35;                                             // 40
    if (WantsKind11(context)) return 11;                                             // 41
  }
  if (IsActionKindSetA(unit)) return kChoiceNone;                                    // 42
  if (IsTargetBeyondHoldRange(context, targets)) return 39;                          // 43
  // Never chosen, but its draw is part of the battle's random sequence.
  if (WantsKind85(context, kinds)) return 85;
  if (WantsKind17(context, kinds)) return 17;                                        // 44
  if (WantsKind47(context)) return 47;                                               // 45
  if (WantsKind30(context)) return 30;                                               // 46
  if (IsRouteCellOpen(unit)) return 61;                                              // 47
  if (WantsKind64(context, kinds)) return 64;                                        // 48
  if (WantsKind65(context, kinds)) return 65;                                        // 49
  return kChoiceNone;
}

int32_t ChooseLeaderActionKind(BehaviourContext* context) {
  return ChooseLeaderActionKind(context, GetKindChoiceOps(), GetUnitTargetOps());
}
