/*
 * Steps a unit through one tick of a behaviour kind that works against a target unit, a target
 * point or a rival. A handler fetches the record with RangeRecord, leaves early when its
 * conditions no longer hold, and otherwise issues requests through the Keep, Begin, Reset and Turn
 * helpers. Progress between ticks lives in the record: kBehaviourPhase marks the second half of a
 * two-part kind, while kindCounter, kindParameter and carryPoint hold its wait, its choice and its
 * aim. A kind ends through FinishBehaviourKind or MarkBehaviourDone, which may name the next kind,
 * as when a standoff leads to an aimed shot. The handlers set and test kindCounter but do not
 * count it down themselves.
 */
#include "game/battle/behaviour/target_actions.h"

#include <algorithm>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/data/state/character_record.h"

namespace {

// The pad requests of these kinds.
constexpr uint32_t kRequestSpecial = 0x4000008u;

// Usual facing tolerance, 22.5 degrees: a unit within it counts as facing its target.
constexpr float kEighthPi = hxgl::kPi / 8.0f;
// Tighter tolerance of 11.25 degrees, used before a throw is released and before the marked turn
// of FaceStrikeTurn.
constexpr float kSixteenthPi = hxgl::kPi / 16.0f;
constexpr float kQuarterPiAction = hxgl::kPi / 4.0f;
// Wait between two tries for a reaction, so that an idle unit does not choose again on each step.
constexpr uint32_t kRecheckFrames = 30;
// Beyond this distance a shot or reaction may go ahead without the CanEngageTarget test.
constexpr float kFarReaction = 2000.0f;
constexpr int32_t kHeavyThrowWeapon = 20;
constexpr int32_t kFormationSlotKind = 1;
constexpr int32_t kFormationRole = 1;
constexpr int32_t kClass15 = 15;

using K = BehaviourKind;

// The phase flag tells the first step of a two-part kind from the later ones, so it must be clear
// when such a kind is entered.
bool HasPhase(const UnitRuntimeRecord* unit) { return (unit->flags & kBehaviourPhase) != 0; }
// A unit without an army AI record counts as not held.
bool ArmyHolds(const UnitRuntimeRecord* unit) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  return army != nullptr && (army->flags & kArmyAiHoldGuard) != 0;
}
// The unit runtime record of unit `index`; null for 150 or more.
UnitRuntimeRecord* UnitAt(int32_t index) { return GetUnitRuntimeRecord(index); }

// Second flag bit 7 over ground, or bit 14: the unit may not side-step.
bool SideStepsHeld(const UnitRuntimeRecord* unit) {
  // The ground test matters only with kUnitGroundCheck set; kUnitNoSideStep forbids the side step
  // wherever the unit is. Callers reset the pad instead of stepping aside when this is true.
  return ((unit->flags2 & kUnitGroundCheck) != 0 && IsUnitNearGround(unit)) || (unit->flags2 & kUnitNoSideStep) != 0;
}

// The guard side step to the right or left of `angle` (half and half).
void GuardSideStep(UnitRuntimeRecord* unit, float angle) { SideStep(unit, angle, 0, 0, 50, 50, nullptr); }

// The drawing phase of the aimed shots: the aim angle with a spread in
// degrees, the draw request kept up.
void KeepDrawing(UnitRuntimeRecord* unit, float angle, int32_t spreadDegrees) {
  // The spread is added in radians and the sum wrapped, because an aim near pi plus a few degrees
  // would leave the heading range. With a spread of -5 the unit aims about 0.087 radians off the
  // given angle.
  KeepBehaviour14WithAngle(unit, WrapAngleOnce(angle + static_cast<float>(spreadDegrees) * hxgl::kDegToRad));
}

// The reaction choice that the engaging kinds share: the unit may strike
// its target (or it is far), and a reaction is found.
int32_t EngagedReaction(UnitRuntimeRecord* unit, bool farIsEnough) {
  // With farIsEnough, a target beyond 2000 passes without the engage test, since the test is
  // short-circuited. The result is kBehaviourNoKind when nothing was allowed, so callers check for
  // a value below it.
  const bool may = (farIsEnough && DistanceToTarget(*unit) > kFarReaction) || CanEngageTarget(unit, ResolveTargetRecord(unit));
  return may ? ChooseReaction(unit) : kBehaviourNoKind;
}

// The standoff time: a base wait by difficulty and a random part.
uint32_t StandoffFrames(int32_t difficulty, bool shortWait) {
  // The base wait shrinks as difficulty rises, and the random part keeps units that enter together
  // from acting in the same frame. Both tables must keep six entries to match the clamp below.
  constexpr int32_t kBase[6] = {180, 120, 60, 30, 30, 0};
  constexpr int32_t kRandom[6] = {60, 60, 60, 60, 30, 30};
  // Values outside the tables use the nearest end, so a difficulty of 7 reads entry 5.
  const int32_t i = std::clamp(difficulty, 0, 5);
  // The short wait divides the base alone. At difficulty 1 it gives 120 / 3 = 40 frames plus a
  // random part drawn with 60; at difficulty 5 the base is 0 either way.
  const int32_t base = shortWait ? kBase[i] / 3 : kBase[i];
  return static_cast<uint32_t>(base) + RandomInt(static_cast<uint32_t>(kRandom[i]));
}

// The standoff's wait: it starts (phase set, its time drawn) once the
// unit's actor takes its stance; while the time runs the unit faces its
// target or point and side-steps every 60 frames. True while it waits.
bool StepStandoffWait(UnitRuntimeRecord* unit, int32_t difficulty, bool shortWait, float angle) {
  // The time is drawn once. Until the actor accepts the stance event the wait has not begun, and
  // returning true keeps the caller from choosing its next kind too early.
  if (!HasPhase(unit)) {
    if (!UnitAccepts(unit, kActorEventStance)) return true;
    unit->flags |= kBehaviourPhase;
    unit->kindCounter = StandoffFrames(difficulty, shortWait);
    ResetBehaviourState(unit);
  }
  // Also reached in the step that draws the time, so a drawn time of 0 ends the wait at once.
  if (unit->kindCounter == 0) return false;
  // The side step needs the unit to be facing already, because the turn runs first and suppresses
  // it. A wait of 150 gives side steps as the counter passes 120 and 60.
  if (!TurnUnitTowardTarget(unit, kEighthPi) && unit->kindCounter % 60u == 0) {
    if (SideStepsHeld(unit)) {
      ResetBehaviourState(unit);
    } else {
      GuardSideStep(unit, angle);
    }
  }
  return true;
}

// The grab-carry kinds toward `point` (the target's position or the
// target point's). The first phase aims the actor and stores the carry
// point; the second releases once the actor's aim is on it.
void StepGrabCarry(UnitRuntimeRecord* unit, const hxgl::S_VECTOR4& point) {
  // Units in the shooter row turn their own body toward the point; the others rely on the actor's
  // aim and must roughly face the point from the start.
  const bool carrier = IsShooterRowUnit(*unit);
  if (HasPhase(unit)) {
    const float toCarry = HorizontalAngleTo(unit->carryPoint, unit->position);
    // The aim is compared with the stored carry point, not with the target's present position, so
    // a target that walks on does not hold up the release. There is no time limit here; the
    // callers end the kind after 300 ticks.
    if (AngleDifference(GetActorAimDirection(unit->unit), toCarry) > kEighthPi) {
      if (carrier) TurnUnitToward(unit, toCarry, kEighthPi);
      return;
    }
    // Being on aim is not enough: the actor must also accept the release event, otherwise the kind
    // tries again on the next step.
    if (UnitAccepts(unit, kActorEventRelease)) {
      ResetBehaviourStateE(unit);
      MarkBehaviourDone(unit, ToKind(K::StrikePause));
    }
    return;
  }
  const float toPoint = HorizontalAngleTo(point, unit->position);
  if (carrier) {
    // No point is posted while a carrier is still turning, so the phase starts with the unit
    // facing it.
    if (TurnUnitToward(unit, toPoint, kEighthPi)) return;
  } else if (AngleDifference(GetActorDirection(unit->unit), toPoint) > kQuarterPiAction) {
    ReleaseRuntimeTargets(unit);
    MarkBehaviourDone(unit);
    return;
  }
  // The event and the stored copy must use the same point, since the second phase waits for the
  // actor's aim to reach carryPoint. Setting the phase flag last means the event is posted once
  // per entry.
  PostKind43BehaviorEvent(unit->unit, &point);
  unit->carryPoint = hxgl::S_VECTOR4{point.x, point.y, point.z, 1.0f};
  unit->flags |= kBehaviourPhase;
}

// Shared by the four numbered waits. The unit looks for a reaction whenever the counter is at 0,
// and after a failed try resets the pad and waits 30 frames before the next one. Losing the target
// ends the kind even during a wait.
void StepWaitReaction(UnitRuntimeRecord* unit) {
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  if (unit->kindCounter != 0) return;
  const int32_t kind = CanEngageTarget(unit, unit->target) ? ChooseReaction(unit) : kBehaviourNoKind;
  if (kind < kBehaviourNoKind) return FinishBehaviourKind(unit, kind);
  ResetBehaviourState(unit);
  unit->kindCounter = kRecheckFrames;
}

// A one-step guard: the hold is requested and the kind marked done in the same step, so a longer
// guard comes from the kind being chosen again.
void StepHoldGuard(UnitRuntimeRecord* unit) {
  if (unit == nullptr) return;
  KeepBehaviour5(unit);
  MarkBehaviourDone(unit);
}

}  // namespace

// ------------------------------------------------------- guards and holds

void OfficerSpecialAttack(UnitRuntimeRecord* const* range) {
  // The conditions are tested again on each step, so the attack breaks off as soon as the target
  // is lost, can no longer be engaged, or the actor stops accepting the special event. The kind is
  // not marked done while the attack runs; at the latest it ends after 180 ticks.
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!IsOfficerUnitRow(unit)) return FinishBehaviourKind(unit);
  constexpr uint32_t kMostTicks = 180;
  if (!UnitAccepts(unit, kActorEventSpecial) || GetKindElapsedTicks(unit) > kMostTicks || !HasLiveTarget(unit)) {
    return FinishBehaviourKind(unit);
  }
  if (!CanEngageTarget(unit, ResolveTargetRecord(unit))) return FinishBehaviourKind(unit);
  // The special attack (behaviour 3), charged with behaviour 4 once the
  // kind's parameter is set; kept while it runs.
  if (unit->kindParameter == 0) {
    // The angle is taken anew on each step, so the attack follows a moving target.
    TurnKeepBehaviour3(unit, AngleToUnitTarget(unit));
  } else {
    TurnKeepBehaviour3And4(unit, AngleToUnitTarget(unit));
  }
}

void HoldGuard(UnitRuntimeRecord* const* range) { StepHoldGuard(RangeRecord(range)); }
void HoldGuardB(UnitRuntimeRecord* const* range) { StepHoldGuard(RangeRecord(range)); }

void HoldGuardWatch(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  // The army's hold order comes first: it keeps the guard up even without a live target and past
  // the watch time.
  if (ArmyHolds(unit)) return KeepBehaviour5(unit);
  // An actor that accepts the stance event is no longer guarding, so the kind has nothing left to
  // hold.
  if (UnitAccepts(unit, kActorEventStance)) return FinishBehaviourKind(unit);
  if (!HasLiveTarget(unit)) return ResetBehaviourState(unit);
  if (unit->kindCounter == 0) {
    // A counter is looked for at most once per 30 frames. The guard is kept in the step that hands
    // over to the counter kind, so it does not drop in between.
    const int32_t kind = ChooseGuardCounter(unit);
    if (kind < kBehaviourNoKind) {
      KeepBehaviour5(unit);
      MarkBehaviourDone(unit, kind);
      return;
    }
    unit->kindCounter = kRecheckFrames;
  }
  // The first watch is unconditional and lasts 90 ticks, or 30 when the mode value is 5 or more.
  const uint32_t watch = GetGameModeValue13() > 4 ? 30u : 90u;
  if (GetKindElapsedTicks(unit) < watch) return KeepBehaviour5(unit);
  // After the first watch the unit holds only while its target keeps
  // holding close by; the kind stays for the transition to decide.
  const UnitRuntimeRecord* target = unit->target;
  // Close by means within the target's own close range plus 200, so the limit depends on what the
  // target can reach and not on the guarding unit.
  if (UnitAccepts(target, kActorEventHolding) && DistanceToTarget(*unit) <= GetUnitCloseRange(target) + 200.0f) {
    KeepBehaviour5(unit);
  } else {
    ResetBehaviourState(unit);
  }
}

// The guard without a watch time: it lasts just as long as the target keeps accepting the holding
// event within its close range plus 200. Unlike HoldGuardWatch it finishes the kind when that
// fails. An army hold order overrides both tests.
void HoldGuardUntilAction21(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (ArmyHolds(unit)) return KeepBehaviour5(unit);
  if (!HasLiveTarget(unit) || !UnitAccepts(unit->target, kActorEventHolding)) return FinishBehaviourKind(unit);
  if (DistanceToTarget(*unit) <= GetUnitCloseRange(unit->target) + 200.0f) return KeepBehaviour5(unit);
  FinishBehaviourKind(unit);
}

void HoldFormationSlot(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  BattleSimBlock* block = GetBattleSimBlock();
  if (unit == nullptr) return;
  GatherSlot* slot = nullptr;
  // A slot is matched by kind, by group and by the unit being among its members. The search runs
  // on each step, so a slot that was reset meanwhile is noticed and ends the kind.
  if (block != nullptr && unit->group != nullptr) {
    for (GatherSlot& candidate : block->behaviour.gatherSlots) {
      if (candidate.kind != kFormationSlotKind || candidate.group != unit->group->group) continue;
      if (std::find(std::begin(candidate.members), std::end(candidate.members), unit->unit) !=
          std::end(candidate.members)) {
        slot = &candidate;
        break;
      }
    }
  }
  if (slot == nullptr) return FinishBehaviourKind(unit);
  // The unit must keep its role, a live target that is the slot's anchor, and an actor still
  // holding its draw. If one of these fails it has to leave the slot before finishing, or its
  // entry would stay behind and the count would be too high.
  if (unit->role != kFormationRole || !HasLiveTarget(unit) || !UnitAccepts(unit, kActorEventDrawn) ||
      unit->target->unit != slot->anchorUnit) {
    RemoveFromGatherSlot(slot, unit->unit);
    return FinishBehaviourKind(unit);
  }
  // Until the slot has started, members hold their draw and guard, so that they let go together.
  if (slot->started == 0) {
    KeepBehaviour5And14(unit);
    return;
  }
  // The face request goes out before the shot begins, so the actor is directed at the target's
  // present position.
  GetBattleSimServices().requestActorFacePosition(unit->unit, unit->target->position);
  BeginBehaviour1And5And14(unit);
}

// --------------------------------------------------- facing and reacting

void TeamCheckRequest(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  // Without a live target or the active team check flag the kind still ends in this step, but
  // names no next kind.
  if (HasLiveTarget(unit) && IsActiveWithFlag2(unit, kUnitTeamCheck)) {
    const int32_t affinity = GetUnitAffinityClass(GetUnitRecord(unit->unit));
    // Affinity classes 0 to 2 get the request and a StrikePause after it; other values fall
    // through to the plain end below.
    if (affinity >= 0 && affinity <= 2) {
      KeepBehaviour4And14(unit);
      return MarkBehaviourDone(unit, ToKind(K::StrikePause));
    }
  }
  MarkBehaviourDone(unit);
}

void FacePlayerUnit(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const BattleSimServices& services = GetBattleSimServices();
  const int32_t near = unit->nearestPlayerUnit;
  const UnitRuntimeRecord* other = UnitAt(near);
  const int32_t player = FindPlayerOfUnit(near);
  const bool sharedView = TestGameModeFlags(kModeSharedView, 0);
  // The order of the tests matters: a null record is caught before it is read, and a negative
  // player index before isPlayerBusy is asked about it. In shared view just player 0 is accepted.
  if (other == nullptr || !IsTargetActorBound(other) || (sharedView && player != 0) || player < 0 ||
      services.isPlayerBusy(player)) {
    return FinishBehaviourKind(unit);
  }
  // The next kind is named once the turn is done; until then the player's unit is looked up again
  // on each step.
  if (TurnUnitToward(unit, HorizontalAngleTo(other->position, unit->position), kEighthPi)) return;
  ResetBehaviourStateH(unit);
  MarkBehaviourDone(unit, ToKind(K::StrikePause));
}

void StandAndStrike(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  const float angle = AngleToUnitTarget(unit);
  if (TurnUnitToward(unit, angle, kEighthPi)) {
    // Clearing the counter while turning lets the unit look for a reaction in the first step in
    // which it faces its target, without sitting out an old wait.
    unit->kindCounter = 0;
    return;
  }
  if (unit->kindCounter != 0) return;
  const int32_t kind = EngagedReaction(unit, true);
  if (kind < kBehaviourNoKind) return FinishBehaviourKind(unit, kind);
  // No reaction was found: the unit shuffles to one side, or stands still where side steps are
  // barred, and tries again after 30 frames.
  if (SideStepsHeld(unit)) {
    ResetBehaviourState(unit);
  } else {
    GuardSideStep(unit, angle);
  }
  unit->kindCounter = kRecheckFrames;
}

void FaceAndReact(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  const float angle = AngleToUnitTarget(unit);
  constexpr float kFacingReach = 1000.0f;
  // Within 1000 the unit may react without facing its target first; farther away it must finish
  // the turn.
  if (DistanceToTarget(*unit) > kFacingReach && TurnUnitToward(unit, angle, kEighthPi)) {
    unit->kindCounter = 0;
    return;
  }
  if (unit->kindCounter != 0) return;
  const UnitRuntimeRecord* target = ResolveTargetRecord(unit);
  const int32_t kind = CanEngageTarget(unit, target) ? ChooseReaction(unit) : kBehaviourNoKind;
  if (kind < kBehaviourNoKind) return FinishBehaviourKind(unit, kind);
  constexpr uint32_t kWalkAroundChance = 20;
  // With no reaction found, a unit without the team check flag has a 20 percent chance to walk
  // around a target bound to an actor.
  if (IsTargetActorBound(target) && !IsActiveWithFlag2(unit, kUnitTeamCheck) &&
      RandomPercent(kWalkAroundChance)) {
    return FinishBehaviourKind(unit, ToKind(K::WalkAroundTarget));
  }
  // The counter is set only when no turn was needed, so a unit that still has to turn tries for a
  // reaction again on the next step.
  if (!TurnUnitToward(unit, angle, kEighthPi)) {
    SideStepHalf(unit, angle);
    unit->kindCounter = kRecheckFrames;
  }
}

// Looks for a reaction before turning and on each step, unlike the kinds that wait 30 frames
// between tries. The kind goes on until a reaction is found or the target is lost.
void FaceTargetReact(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  const int32_t kind = CanEngageTarget(unit, unit->target) ? ChooseReaction(unit) : kBehaviourNoKind;
  if (kind < kBehaviourNoKind) return FinishBehaviourKind(unit, kind);
  if (TurnUnitToward(unit, AngleToUnitTarget(unit), kEighthPi)) {
    unit->kindCounter = 0;
  } else {
    ResetBehaviourState(unit);
  }
}

void StopTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit != nullptr) FinishBehaviourKind(unit);
}

void FaceStrikeTurn(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kMostTicks = 120;
  if (GetKindElapsedTicks(unit) > kMostTicks || !HasLiveTarget(unit) || !CanEngageTarget(unit, unit->target)) {
    return FinishBehaviourKind(unit);
  }
  const UnitRuntimeRecord* target = unit->target;
  const float angle = AngleToUnitTarget(unit);
  // The strike distance joins the unit's close range and its weapon's reach. The destination area
  // must match as well, so a near target in another area is treated as out of reach.
  const float reach = GetUnitCloseRange(unit) + static_cast<float>(GetUnitWeaponReach(unit));
  if (target->destinationArea == unit->destinationArea && DistanceToTarget(*unit) <= reach) {
    // In reach: a strike when facing, the special request when it is
    // still turned away; no turn in the same step.
    if (AngleDifference(unit->heading, angle) >= kEighthPi) {
      ResetBehaviourStateE(unit);
    } else {
      ResetBehaviourStateB(unit);
    }
    MarkBehaviourDone(unit);
    return;
  }
  // Out of reach, the unit first lines up within 11.25 degrees, because the marked turn is started
  // along this angle and the kind ends right after it.
  if (TurnUnitToward(unit, angle, kSixteenthPi)) return;
  StartBehaviourTurnMarked(unit, angle);
  MarkBehaviourDone(unit);
}

// --------------------------------------------------- shots and standoffs

void AimedShotClass15(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kMostTicks = 120;
  if (GetKindElapsedTicks(unit) > kMostTicks || !HasLiveTarget(unit) ||
      !CanEngageTarget(unit, ResolveTargetRecord(unit))) {
    return FinishBehaviourKind(unit);
  }
  // The time limit and the target are tested before this, but other officer categories finish
  // without having turned or aimed.
  if (unit->officerCategory != kClass15) return FinishBehaviourKind(unit);
  if (TurnUnitTowardTarget(unit, kEighthPi)) return;
  // The aim is refreshed on each step in which the unit faces its target, even while the target is
  // still too far for the shot.
  SetActorInputParam(unit->unit, AngleToUnitTarget(unit));
  constexpr float kShotReach = 1000.0f;
  // At 1000 or more the unit keeps aiming and waits for the target to come closer, until the 120
  // ticks run out.
  if (DistanceToTarget(*unit) < kShotReach) {
    BeginBehaviour1And14(unit);
    MarkBehaviourDone(unit, ToKind(K::StrikePause));
  }
}

void AimedShot(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  // The shot needs the phase flag, which is set further down, so it falls at the earliest one step
  // after entry even if the actor already accepts the drawn event.
  if (HasPhase(unit) && UnitAccepts(unit, kActorEventDrawn)) {
    BeginBehaviour0And14(unit);
    MarkBehaviourDone(unit);
    return;
  }
  if (!HasPhase(unit)) {
    // The spread is chosen once per entry; a standing target bound to an
    // actor is aimed at straight.
    const UnitRuntimeRecord* target = unit->target;
    const bool straight = IsTargetActorBound(target) && UnitAccepts(target, kActorEventStance);
    // The remainder 0 to 10 less 5 gives a spread of -5 to 5 whole degrees; a random value of 13
    // leaves 2 and gives -3. It is kept in kindParameter so that the aim does not jitter while
    // drawing.
    unit->kindParameter = straight ? 0 : static_cast<int32_t>(NextRandom() % 11u) - 5;
    unit->flags |= kBehaviourPhase;
  }
  KeepDrawing(unit, AngleToUnitTarget(unit), unit->kindParameter);
}

void Standoff(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  const UnitRuntimeRecord* target = unit->target;
  // The wait is cut to a third of its base for this weapon type against a target bound to an
  // actor.
  const bool shortWait = IsTargetActorBound(target) && GetUnitWeaponType(unit) == kHeavyThrowWeapon;
  if (StepStandoffWait(unit, GetGameModeValue13(), shortWait, AngleToUnitTarget(unit))) return;
  const float d = DistanceToTarget(*unit);
  int32_t next = kBehaviourNoKind;
  // After the wait the distance decides. Inside the hold range it is a melee exchange; beyond it
  // an aimed shot, if the target is far or can be engaged and the reach for its height covers the
  // distance. Otherwise no kind is named.
  if (d <= GetUnitHoldRange(unit)) {
    next = ToKind(K::MeleeExchange);
  } else if ((d > kFarReaction || CanEngageTarget(unit, ResolveTargetRecord(unit))) &&
             GetHeightReach(unit, target->position.y) >= d) {
    next = ToKind(K::AimedShot);
  }
  FinishBehaviourKind(unit, next);
}

// ------------------------------------------------------------------ waits

void WaitReaction117(UnitRuntimeRecord* const* range) { StepWaitReaction(RangeRecord(range)); }
void WaitReaction119(UnitRuntimeRecord* const* range) { StepWaitReaction(RangeRecord(range)); }
void WaitReaction121(UnitRuntimeRecord* const* range) { StepWaitReaction(RangeRecord(range)); }
void WaitReaction124(UnitRuntimeRecord* const* range) { StepWaitReaction(RangeRecord(range)); }

// Waits for the actor to accept the stance event and then ends the kind, without issuing a request
// or testing for a target.
void PostAction5(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit != nullptr && UnitAccepts(unit, kActorEventStance)) MarkBehaviourDone(unit);
}

// ------------------------------------------------------ grabs and carries

void GrabHold(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kHoldTicks = 120;
  // A lost target and a hold past 120 ticks end the same way: the request word is cleared, so
  // nothing is released as a special.
  if (HasLiveTarget(unit) && GetKindElapsedTicks(unit) <= kHoldTicks) {
    KeepBehaviour14(unit);
    // The hold lasts until the actor may release its catch.
    if (!UnitAccepts(unit, kActorEventRelease)) return;
    unit->padWords[0] = kRequestSpecial;
  } else {
    unit->padWords[0] = 0;
  }
  unit->padWords[1] = 0;
  // Both flags are cleared on either way out, so that neither the turn nor the kept request of the
  // hold carries over into the next kind.
  unit->flags &= ~(kBehaviourTurning | kBehaviourKeepRequest);
  MarkBehaviourDone(unit);
}

void GrabThrow(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kMostTicks = 120;
  if (!HasLiveTarget(unit) || GetKindElapsedTicks(unit) > kMostTicks) return FinishBehaviourKind(unit);
  // Once the point is posted the unit does not turn or post again; it waits until the actor's aim
  // is within 11.25 degrees of the stored point and the release is accepted. The 120 tick limit
  // above ends a throw that never lines up.
  if (HasPhase(unit)) {
    const float toCarry = HorizontalAngleTo(unit->carryPoint, unit->position);
    if (AngleDifference(GetActorAimDirection(unit->unit), toCarry) <= kSixteenthPi &&
        UnitAccepts(unit, kActorEventRelease)) {
      ResetBehaviourStateE(unit);
      MarkBehaviourDone(unit);
    }
    return;
  }
  const hxgl::S_VECTOR4& point = unit->target->position;
  PostKind43BehaviorEvent(unit->unit, &point);
  unit->carryPoint = hxgl::S_VECTOR4{point.x, point.y, point.z, 1.0f};
  unit->flags |= kBehaviourPhase;
}

void GrabCarry(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kMostTicks = 300;
  if (!HasLiveTarget(unit) || GetKindElapsedTicks(unit) > kMostTicks) return FinishBehaviourKind(unit);
  // The position is copied, so the step works on one fixed point even if it releases the unit's
  // targets on the way.
  const hxgl::S_VECTOR4 point = unit->target->position;
  StepGrabCarry(unit, point);
}

// ------------------------------------------------------------------ marks

void UpdateTimedEntries(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kMostTicks = 300;
  if (!HasLiveTarget(unit) || GetKindElapsedTicks(unit) > kMostTicks) return FinishBehaviourKind(unit);
  constexpr float kRaise = 400.0f;
  constexpr int32_t kFrames = 300;
  constexpr int32_t kVariant = 7;
  // The entry starts 400 above the unit and is aimed at the target's position as it is in this
  // step.
  const hxgl::S_VECTOR4 from{unit->position.x, unit->position.y + kRaise, unit->position.z, 1.0f};
  // Side 0 gives code 3, any other side gives 2.
  const int32_t sideCode = GetUnitRecordSide(unit->unit) == 0 ? 3 : 2;
  GetBattleSimServices().addTimedEntry(from, unit->target->position, kFrames, kVariant, sideCode);
  // The kind ends in the step that adds the entry, which keeps it to one entry per run.
  MarkBehaviourDone(unit, ToKind(K::StrikePause));
}

// -------------------------------------------------------------- point kinds

void FacePointReact(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (IsTargetPointSettled(unit)) return FinishBehaviourKind(unit);
  const float angle = AngleToTargetPoint(unit);
  if (TurnUnitToward(unit, angle, kEighthPi)) {
    unit->kindCounter = 0;
    return;
  }
  if (unit->kindCounter != 0) return;
  // The reaction serves just as a yes or no here: whichever kind it returns, the unit goes on to
  // the aimed shot at the point. Within 2000 no shot is chosen.
  if (DistanceToEntryTarget(unit) > kFarReaction && ChooseReaction(unit) < kBehaviourNoKind) {
    return FinishBehaviourKind(unit, ToKind(K::AimedShotAtPoint));
  }
  if (SideStepsHeld(unit)) {
    ResetBehaviourState(unit);
  } else {
    GuardSideStep(unit, angle);
  }
  unit->kindCounter = kRecheckFrames;
}

void AimedShotAtPoint(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (IsTargetPointSettled(unit)) return FinishBehaviourKind(unit);
  if (HasPhase(unit) && UnitAccepts(unit, kActorEventDrawn)) {
    BeginBehaviour0And14(unit);
    MarkBehaviourDone(unit);
    return;
  }
  if (!HasPhase(unit)) {
    // A point does not dodge: no spread.
    unit->kindParameter = 0;
    unit->flags |= kBehaviourPhase;
  }
  KeepDrawing(unit, AngleToTargetPoint(unit), unit->kindParameter);
}

void StandoffAtPoint(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (IsTargetPointSettled(unit)) return FinishBehaviourKind(unit);
  const bool shortWait = GetUnitWeaponType(unit) == kHeavyThrowWeapon;
  // Uses the same wait as Standoff, but with a different mode value as its difficulty and without
  // the test for a bound target.
  if (StepStandoffWait(unit, GetGameModeValue12(), shortWait, AngleToTargetPoint(unit))) return;
  const float d = DistanceToEntryTarget(unit);
  hxgl::S_VECTOR4 point{};
  GetTargetPointPosition(unit, &point);
  // A point offers no melee, so the choice is an aimed shot or no kind. The shot needs more than
  // 2000 of distance and a reach, at the point's height, that covers it.
  const int32_t next = d > kFarReaction && GetHeightReach(unit, point.y) >= d ? ToKind(K::AimedShotAtPoint)
                                                                              : kBehaviourNoKind;
  FinishBehaviourKind(unit, next);
}

void WaitReactionAtPoint(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (IsTargetPointSettled(unit)) return FinishBehaviourKind(unit);
  if (unit->kindCounter != 0) return;
  const int32_t kind = ChooseReaction(unit);
  // The pad is reset on both outcomes, so no old request is carried into the grab or through the
  // next wait.
  ResetBehaviourState(unit);
  if (kind < kBehaviourNoKind) {
    MarkBehaviourDone(unit, ToKind(K::GrabCarryAtPoint));
  } else {
    unit->kindCounter = kRecheckFrames;
  }
}

void GrabCarryAtPoint(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kMostTicks = 300;
  hxgl::S_VECTOR4 point{};
  // The point is fetched last, after the cheaper tests, and failing to get it ends the kind before
  // the empty point could be used.
  if (IsTargetPointSettled(unit) || GetKindElapsedTicks(unit) > kMostTicks || !GetTargetPointPosition(unit, &point)) {
    return FinishBehaviourKind(unit);
  }
  StepGrabCarry(unit, point);
}

// ---------------------------------------------------------------- stand-by

void StandBy(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const UnitRuntimeRecord* rival = UnitAt(unit->rivalUnit);
  // Without a rival the unit just stands with its pad reset. The handler never ends the kind
  // itself, so the unit stays on stand-by until something else changes it.
  if (rival == nullptr) return ResetBehaviourState(unit);
  TurnUnitToward(unit, HorizontalAngleTo(rival->position, unit->position), kEighthPi);
}

// ------------------------------------------------------------ gather slots

void RemoveFromGatherSlot(GatherSlot* slot, int32_t unit) {
  if (slot == nullptr) return;
  for (int32_t& member : slot->members) {
    if (member != unit) continue;
    member = kBattleNoUnit;
    slot->memberCount = std::max(slot->memberCount - 1, 0);
  }
  // Tested even if no entry matched, so a slot whose count was already 0 is reset too.
  if (slot->memberCount == 0) ResetGatherSlot(slot);
}
