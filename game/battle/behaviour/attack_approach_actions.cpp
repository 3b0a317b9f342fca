/*
 * Steps a unit through its strike, duel, squad-heading and return-to-group behaviours and picks
 * the kind that follows a chase. Each handler takes its unit from the range, ends the kind when
 * its conditions fail, and otherwise moves, turns or leaves a request on the pad. A mover or
 * turner that returns true is still busy, so the handler returns and a later call goes on from the
 * state kept in the unit record. Decisions that belong elsewhere come through the optional hooks
 * of one shared AttackApproachOps table. ChasePursuit reads the done flag and pendingKind to
 * choose what comes next.
 */
#include "game/battle/behaviour/attack_approach_actions.h"

#include <algorithm>
#include <bit>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/status/unit_status_queries.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_behaviours.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/turn_hold_actions.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/unit_movers.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_group_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"

namespace {

using K = BehaviourKind;

constexpr float kStrikeMargin = 50.0f;
constexpr float kForcedMargin = 400.0f;
constexpr float kLargeForcedMargin = 200.0f;
constexpr float kGroupLeash = 500.0f;
constexpr float kGroupStop = 120.0f;
constexpr float kDuelReach = 200.0f;
constexpr float kMinPursuit = 600.0f;
constexpr uint32_t kAttackTicks = 120;
constexpr uint32_t kDuelTicks = 180;
constexpr uint32_t kSquadTicks = 240;
constexpr int32_t kLastDuelOfficer = 99;
constexpr int32_t kSquadSlotKind = 1;

// The limit itself still counts as in time: with 120, a kind goes on at 120 ticks and is over at
// 121.
bool Elapsed(const UnitRuntimeRecord* unit, uint32_t limit) { return GetKindElapsedTicks(unit) > limit; }

// The approach is direct unless the unit is active with second flag bit 3.
bool DirectApproach(const UnitRuntimeRecord* unit) { return !IsActiveWithFlag2(unit, kUnitTeamCheck); }

// A live target the unit may attack now; null otherwise.
UnitRuntimeRecord* AttackableTarget(const UnitRuntimeRecord* unit) {
  // No live target, one that does not resolve and one that may not be engaged all give null, so a
  // caller needs a single test.
  if (!HasLiveTarget(unit)) return nullptr;
  UnitRuntimeRecord* target = ResolveTargetRecord(unit);
  return target != nullptr && CanEngageTarget(unit, target) ? target : nullptr;
}

// Turns toward the target within pi/8; true while it turns.
bool FaceTarget(UnitRuntimeRecord* unit, float angle) { return TurnUnitToward(unit, angle, kUnitFacingTolerance); }

// Hands the heading to the actor's input, leaves `request` on the pad and
// ends the kind.
void StrikeAndFinish(UnitRuntimeRecord* unit, float angle, uint32_t request) {
  SetActorInputParam(unit->unit, angle);
  ResetBehaviourState(unit, request);
  MarkBehaviourDone(unit);
}

// The charging actor keeps its turn (bit 13) or starts one toward `angle`
// with `start`; true while it charges.
template <typename Start>
bool KeepChargeTurn(UnitRuntimeRecord* unit, float angle, Start start) {
  // Leaving the charge clears the bit, so the next charge starts a turn of its own.
  if (!UnitAccepts(unit, kActorStateCharging)) {
    unit->flags &= ~kUnitChargeTurning;
    return false;
  }
  // `start` runs only on the first call of a charge. Later calls pass a fresh angle, but it is not
  // used, so the turn is not restarted while the target moves.
  if ((unit->flags & kUnitChargeTurning) == 0) start(unit, angle);
  unit->flags |= kUnitChargeTurning;
  return true;
}

// Kinds 75..77: approach within the attack range with reach + 50, face,
// strike with `request`; a back-off distance first walks the unit away.
void ApproachAndStrike(UnitRuntimeRecord* unit, uint32_t request, bool backOff) {
  // Running out of time is folded into the null target, so both cases leave through the same exit.
  UnitRuntimeRecord* target = Elapsed(unit, kAttackTicks) ? nullptr : AttackableTarget(unit);
  if (target == nullptr) return FinishBehaviourKind(unit);
  const float angle = AngleToUnitTarget(unit);
  if (backOff) {
    const int32_t type = unit->officerCategory;
    float keep = 100.0f;
    if (type == 14) keep = GetLargeTypeMargin(unit, GetTargetBehaviourOps()) + 100.0f;
    // Tested last, so a large type gets 300 whatever was set above; type 14, when not large, gets
    // its margin plus 100, and the others keep 100.
    if (IsLargeUnitType(type)) keep = 300.0f;
    // Adding half a turn to the target's bearing points the unit away from it. The range and
    // facing steps below wait until the distance is at least `keep`.
    if (DistanceToTarget(*unit) < keep) return GuardStanceFacing(unit, WrapAngleOnce(angle + hxgl::kPi));
  }
  const float reach = GetAttackRangeToTarget(unit, true) + kStrikeMargin;
  // Order matters: the strike is reached only when the mover has nothing left to walk and the turn
  // is finished, because either one returns early while it is busy.
  if (MoveUnitToward(unit, target->position, target->node, reach, DirectApproach(unit))) return;
  if (FaceTarget(unit, angle)) return;
  StrikeAndFinish(unit, angle, request);
}

// The forced target point's range: the type's attack range + 400 (+200
// for the large types).
float ForcedRange(const UnitRuntimeRecord* unit) {
  // A type range of 150 gives 550, or 750 for a large type.
  const float margin = IsLargeUnitType(unit->officerCategory) ? kLargeForcedMargin : 0.0f;
  return GetTypeAttackRange(unit) + kForcedMargin + margin;
}

bool HasForcedTarget(const UnitRuntimeRecord* unit) { return unit->targetPoint < kUnitNoTargetPoint; }

bool IsAmbushGroup(const UnitRuntimeRecord* unit) {
  const BattleArmyRecord* army = GetUnitBattleArmy(unit);
  // The group link is tested here before it is followed; CheckAmbush relies on that when it later
  // reads unit->group->group without a test of its own.
  if (army == nullptr || (army->flags & kArmyOutOfPlay) != 0 || unit->group == nullptr) return false;
  const BattleGroupRecord* group = GetGroupRecord(unit->group->group);
  return group != nullptr && (group->weaponClass == 9 || group->weaponClass == 28);
}

}  // namespace

int32_t GetUnitGroupLostCount(const UnitRuntimeRecord* unit) {
  if (unit == nullptr || unit->group == nullptr) return 0;
  return GroupLostCountAdjusted(GetGroupRecord(unit->group->group));
}

// One table for the whole process, created on the first call. Hooks may be null, so each use tests
// first: a missing yes-or-no hook counts as no, and a missing officerStrikeChoice leaves the
// choice to chance.
AttackApproachOps& GetAttackApproachOps() {
  static AttackApproachOps ops;
  return ops;
}

// `withReach` switches the large-type margin, not the target's weapon reach, which is added
// whenever there is a target. With a type range of 180, a weapon reach of 40 and a margin of 25
// the result is 220 without it and 245 with it.
float GetAttackRangeToTarget(const UnitRuntimeRecord* unit, bool withReach) {
  if (unit == nullptr) return 0.0f;
  float range = GetTypeAttackRange(unit);
  if (unit->target != nullptr) range += static_cast<float>(GetUnitWeaponReach(unit->target));
  if (withReach) range += GetLargeTypeMargin(unit, GetTargetBehaviourOps());
  return range;
}

// The A, B and C entries share one routine and differ in two arguments: A never backs off, B does,
// and C backs off and asks for the turn strike instead of strike A.
void AttackTargetA(UnitRuntimeRecord* const* range) {
  if (UnitRuntimeRecord* unit = RangeRecord(range)) ApproachAndStrike(unit, kRequestStrikeA, false);
}

void AttackTargetB(UnitRuntimeRecord* const* range) {
  if (UnitRuntimeRecord* unit = RangeRecord(range)) ApproachAndStrike(unit, kRequestStrikeA, true);
}

void AttackTargetC(UnitRuntimeRecord* const* range) {
  if (UnitRuntimeRecord* unit = RangeRecord(range)) ApproachAndStrike(unit, kRequestTurnStrike, true);
}

void StrikeTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  const AttackApproachOps& ops = GetAttackApproachOps();
  const float angle = AngleToUnitTarget(unit);
  const auto startTurn = [](UnitRuntimeRecord* u, float a) { StartBehaviourTurn(u, a); };
  // Handled before the ready test, since a charging actor that does not accept the ready state
  // would otherwise have its kind ended there.
  if (KeepChargeTurn(unit, angle, startTurn)) return;
  if (!UnitAccepts(unit, kActorStateReady)) return FinishBehaviourKind(unit);
  // An army with this flag never gets to the strike code below: the unit either turns toward the
  // target or goes over to BeginBehaviour5, and this branch does not mark the kind done itself.
  if ((GetUnitArmyAiFlags(unit) & kArmyAiNoCharge) != 0) {
    if (ops.officerReady != nullptr && ops.officerReady(unit)) {
      StartBehaviourTurn(unit, angle);
    } else {
      BeginBehaviour5(unit);
    }
    return;
  }
  bool acted = false;
  const bool allowed = ops.strikeAllowed != nullptr && ops.strikeAllowed(unit);
  if (allowed && AttackableTarget(unit) != nullptr &&
      DistanceToTarget(*unit) <= GetAttackRangeToTarget(unit, true) + kStrikeMargin) {
    // Asked only once the unit could strike from where it stands; the kind then ends with
    // OfficerCharge named as its successor, and no strike is performed here.
    if (ops.switchesToOfficerAttack != nullptr && ops.switchesToOfficerAttack(unit)) {
      return MarkBehaviourDone(unit, ToKind(K::OfficerCharge));
    }
    // A roll below 50 only turns the unit and still counts as acting. Any other roll tries
    // performStrike, whose false result, like a missing hook, leads to the hold below.
    if (RandomInt(100) < 50) {
      StartBehaviourTurn(unit, angle);
      acted = true;
    } else {
      acted = ops.performStrike != nullptr && ops.performStrike(unit, angle);
    }
  }
  // Also reached when striking is not allowed, the target may not be engaged or it is out of
  // reach. The unit then holds while turning toward it, and the kind ends either way.
  if (!acted) SetHoldTurn(unit, angle);
  MarkBehaviourDone(unit);
}

void OfficerAttack(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  // Checked ahead of the phase test, so the time limit and the loss of the target also end a
  // strike that is already being repeated.
  if (!IsOfficerUnitRow(unit) || Elapsed(unit, kAttackTicks) || !HasLiveTarget(unit)) {
    return FinishBehaviourKind(unit);
  }
  // The kind has two phases. Until the phase bit is set, calls approach, face and choose a strike;
  // after that, calls only repeat the request remembered in kindScratch.
  if (IsKindPhaseSet(unit)) {
    // The chosen strike plays on; the striking actor marks it running.
    ResetBehaviourState(unit, unit->kindScratch != 0 ? kRequestTurnStrike : kRequestStrikeA);
    if (UnitAccepts(unit, kActorStateStriking)) unit->flags |= kUnitOfficerStriking;
    return;
  }
  UnitRuntimeRecord* target = AttackableTarget(unit);
  if (target == nullptr) return FinishBehaviourKind(unit);
  const AttackApproachOps& ops = GetAttackApproachOps();
  const bool walks = ops.walks != nullptr && ops.walks(unit);
  // The last argument asks for a direct approach, hence the negation: without a `walks` hook the
  // unit approaches directly.
  if (MoveUnitToward(unit, target->position, target->node, GetAttackRangeToTarget(unit, false), !walks)) return;
  int32_t choice = 0;
  // A busy actor skips both the facing and the choice, so it gets strike A from choice 0.
  if (!UnitAccepts(unit, kActorStateBusy)) {
    const float angle = AngleToUnitTarget(unit);
    if (FaceTarget(unit, angle)) return;
    SetActorInputParam(unit->unit, angle);
    choice = ops.officerStrikeChoice != nullptr ? ops.officerStrikeChoice(unit) : -1;
    // A negative answer means no preference, and the lowest random bit decides: 7 gives the turn
    // strike, 8 gives strike A.
    if (choice < 0) choice = static_cast<int32_t>(NextRandom() & 1u);
  }
  // Stored as 0 or 1, so a hook answer of 3 is kept as 1 and the repeating phase asks for the same
  // strike as this call.
  unit->kindScratch = static_cast<uint8_t>(choice != 0 ? 1 : 0);
  ResetBehaviourState(unit, choice != 0 ? kRequestTurnStrike : kRequestStrikeA);
  unit->flags |= kBehaviourPhase;
}

void AttackOrGuard(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  UnitRuntimeRecord* target = Elapsed(unit, kAttackTicks) ? nullptr : AttackableTarget(unit);
  if (target == nullptr) return FinishBehaviourKind(unit);
  // An engaged actor decides at once, without walking or turning. A missing canStrike hook makes
  // it guard.
  if (UnitAccepts(unit, kActorStateEngaged)) {
    const AttackApproachOps& ops = GetAttackApproachOps();
    const bool strikes = ops.canStrike != nullptr && ops.canStrike(unit->aiLevel, unit->officerCategory);
    ResetBehaviourState(unit, strikes ? kRequestStrikeA : kRequestGuard);
    return MarkBehaviourDone(unit);
  }
  if (MoveUnitToward(unit, target->position, target->node, GetAttackRangeToTarget(unit, true),
                     DirectApproach(unit))) {
    return;
  }
  const float angle = AngleToUnitTarget(unit);
  if (FaceTarget(unit, angle)) return;
  SetActorInputParam(unit->unit, angle);
  // Reached only in range and facing the target; this path passes on to BeginBehaviour2 and leaves
  // no strike request itself.
  BeginBehaviour2(unit);
}

void ReturnToGroup(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const GroupAiRecord* group = unit->group;
  // At 500 or nearer, or without a group, no walk is asked for. The unit then only finishes
  // turning toward a live target before the kind ends, and no time limit applies.
  if (group != nullptr && HorizontalDistance(unit->position, group->position) > kGroupLeash &&
      MoveUnitToward(unit, group->position, group->node, kGroupStop, DirectApproach(unit))) {
    return;
  }
  if (HasLiveTarget(unit) && FaceTarget(unit, AngleToUnitTarget(unit))) return;
  FinishBehaviourKind(unit);
}

void Duel(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  const CharacterRecord* row = GetUnitMasterRow(*unit);
  // The bound is inclusive: officer 99 may duel, officer 100 may not. A unit without a master row
  // never does.
  const bool duellist = row != nullptr && row->officer <= kLastDuelOfficer && UnitAccepts(unit, kActorStateDuel);
  if (!duellist || Elapsed(unit, kDuelTicks) || !HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  if (AttackableTarget(unit) == nullptr) return FinishBehaviourKind(unit);
  if (DistanceToTarget(*unit) > kDuelReach) {
    // A duel mode already on the pad is kept; the advance request is used only when none of those
    // bits is set, so a mode in progress is not overwritten on each call.
    const uint32_t request = (unit->padWords[0] & kRequestDuelModes) != 0 ? unit->padWords[0] : kRequestDuelAdvance;
    unit->turnLimit = AngleToUnitTarget(unit);
    unit->turnStep = 0;
    unit->flags |= kBehaviourTurning;
    unit->padWords[0] = request;
    return;
  }
  // Within 200 the unit holds. The kind is not marked done here, so later calls choose between
  // advance and hold again until 180 ticks have passed or the target is lost.
  ResetBehaviourState(unit, kRequestDuelHold);
}

void KeepSquadHeading(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (Elapsed(unit, kSquadTicks) || !HasLiveTarget(unit)) return FinishBehaviourKind(unit);
  // The slot's spareWord carries the bits of a float, not a number to convert: 0x3F800000 is read
  // as the angle 1.0. A numeric cast would give about 1.07 billion.
  const GatherSlot* slot = FindUnitSquadSlot(unit, kSquadSlotKind);
  if (slot == nullptr) return FinishBehaviourKind(unit);
  // The slot keeps the heading from its meeting point to its anchor.
  SteerUnitToward(unit, std::bit_cast<float>(slot->spareWord));
}

void ApproachAndFace(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  UnitRuntimeRecord* target = Elapsed(unit, kAttackTicks) ? nullptr : AttackableTarget(unit);
  if (target == nullptr) return FinishBehaviourKind(unit);
  const float reach = GetAttackRangeToTarget(unit, false);
  // Being near is not enough: the unit must also stand on the target's route node, or it keeps
  // walking even within reach.
  const bool there = unit->node == target->node && DistanceToTarget(*unit) <= reach;
  if (!there && MoveUnitToward(unit, target->position, target->node, reach, false)) return;
  // This kind does not turn the unit; it only judges the heading it arrived with. With a tolerance
  // of pi/8, about 0.39, a difference of 0.3 strikes and one of 0.5 guards.
  const bool facing = AngleDifference(unit->heading, AngleToUnitTarget(unit)) <= kUnitFacingTolerance;
  ResetBehaviourState(unit, facing ? kRequestStrikeA : kRequestGuard);
  MarkBehaviourDone(unit);
}

void ForcedAttack(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (Elapsed(unit, kAttackTicks) || !HasForcedTarget(unit)) return FinishBehaviourKind(unit);
  hxgl::S_VECTOR4 point{};
  // The point has to be filled in before its route node is looked up, which the order of the tests
  // ensures. If there is no position the walk is skipped, and the unit turns and strikes from
  // where it is.
  if (GetTargetPointPosition(unit, &point) &&
      MoveUnitToward(unit, point, FindRouteNodeAt(point), ForcedRange(unit), DirectApproach(unit))) {
    return;
  }
  const float angle = AngleToTargetPoint(unit);
  if (FaceTarget(unit, angle)) return;
  StrikeAndFinish(unit, angle, kRequestStrikeA);
}

void ForcedTurn(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (!HasForcedTarget(unit)) return FinishBehaviourKind(unit);
  const float angle = AngleToTargetPoint(unit);
  if (KeepChargeTurn(unit, angle, SteerUnitToward)) return;
  if (!UnitAccepts(unit, kActorStateReady)) return FinishBehaviourKind(unit);
  const AttackApproachOps& ops = GetAttackApproachOps();
  // performStrike stands last because it acts: it runs only after permission and range have
  // passed. When it succeeds, the function returns without marking the kind done; otherwise the
  // unit steers toward the point and the kind ends.
  if (ops.strikeAllowed != nullptr && ops.strikeAllowed(unit) && DistanceToEntryTarget(unit) <= ForcedRange(unit) &&
      ops.performStrike != nullptr && ops.performStrike(unit, angle)) {
    return;
  }
  SteerUnitToward(unit, angle);
  MarkBehaviourDone(unit);
}

// True means the unit now belongs to a gather slot, one it joined or one it opened. An existing
// slot of its group settles the matter, so a second one is not opened while the first is found.
bool CheckAmbush(UnitRuntimeRecord* unit) {
  if (unit == nullptr || unit->officerCategory != 1 || !IsAmbushGroup(unit)) return false;
  // CanFormationAttack takes a range, so the single unit is passed through the address of a local
  // pointer.
  UnitRuntimeRecord* const view = unit;
  if (!CanFormationAttack(&view)) return false;
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return false;
  GatherSlot* slot = FindGroupSlotByKey(&block->behaviour, unit->group->group, kSquadSlotKind);
  if (slot != nullptr) {
    // Only a slot that has not started can be joined, and only from within 2400 of its meeting
    // point.
    if (slot->started != 0 || HorizontalDistance(slot->meetingPoint, unit->position) > 2400.0f) return false;
    if (!JoinGatherSlot(slot, unit->unit)) return false;
    // Through SetUnitTarget, so the old target's attacker list lets the
    // unit go and the has-target bit says what the link says.
    if (slot->anchorUnit >= 0 && slot->anchorUnit < kBattleNoUnit) SetUnitTarget(unit, &block->units[slot->anchorUnit]);
    return true;
  }
  // Opening a new slot needs a target from 2000 to 8000 away, both ends included, and at least 5
  // losses in the group. The roll and the search for a free slot come after these, the
  // line-of-fire test last.
  const float distance = DistanceToTarget(*unit);
  if (distance < 2000.0f || distance > 8000.0f) return false;
  const AttackApproachOps& ops = GetAttackApproachOps();
  if (ops.groupLosses == nullptr || ops.groupLosses(unit) <= 4) return false;
  if (!RandomPercent(5)) return false;
  GatherSlot* free = FindFreeGatherSlot();
  if (free == nullptr) return false;
  hxgl::S_VECTOR4 eye = unit->position;
  // The line of fire starts 130 above the unit's position, while the target end uses its position
  // unchanged. unit->target is read without a test here, so the caller must have made sure of a
  // target, as ChasePursuit does.
  eye.y += 130.0f;
  if (!CanShootBetween(eye, unit->target->position)) return false;
  return OpenGatherSlot(free, unit->unit, unit->target->unit, kSquadSlotKind);
}

int32_t ChasePursuit(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return kBehaviourNoKind;
  if (!HasLiveTarget(unit)) return ToKind(K::Idle);
  // This call may join a slot and change the unit's target, so it is more than a query and its
  // place among these tests matters.
  if (CheckAmbush(unit)) return ToKind(K::FormationStep);
  // The larger value decides: a type spacing of 450 is raised to 600, while one of 900 stays.
  // Beyond it the unit goes back to engaging.
  if (DistanceToTarget(*unit) > std::max(GetTypeSpacing(unit), kMinPursuit)) return ToKind(K::EngageTarget);
  if ((unit->flags & kBehaviourDone) == 0) return ToKind(K::StandAndStrike);
  // The current kind is done, so the successor it named is used when it lies from 0 to below
  // kBehaviourNoKind; any other value falls back to EngageTarget.
  return unit->pendingKind >= 0 && unit->pendingKind < kBehaviourNoKind ? unit->pendingKind
                                                                           : ToKind(K::EngageTarget);
}
