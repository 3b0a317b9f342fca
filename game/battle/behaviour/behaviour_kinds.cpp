/*
 * Maps a behaviour kind to two functions: a transition that answers which kind follows, and an
 * action that carries out one step. The kinds fall into four ranges with their own tables, so a
 * kind is first turned into a range and an offset. Many transitions are templates built from a few
 * tests on the unit record, such as a live target, the done flag and a pending kind, and the first
 * test that applies decides. A transition that answers the record's own kind keeps the unit in it.
 * The tables are constant, so the record carries all state between steps.
 */
#include "game/battle/behaviour/behaviour_kinds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/attack_approach_actions.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/escort_behaviours.h"
#include "game/battle/behaviour/group_follow_actions.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/passage_behaviours.h"
#include "game/battle/behaviour/target_actions.h"
#include "game/battle/behaviour/target_behaviours.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/turn_hold_actions.h"
#include "game/battle/behaviour/unit_actions_orders.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"

// Sections: ranges, shared unit tests, transition patterns, transitions of
// single kinds, the not-built entries, the tables.

// --------------------------------------------------------------------- ranges

BEHAVIOUR_RANGE_ID GetBehaviourRange(int32_t kind) {
  // The comparisons rely on their order, each one taking what the earlier ones left: 70 is still
  // an own kind, 71 to 125 are target kinds, 126 to 134 point kinds, and 135 and 136 attached
  // ones.
  if (kind < 0 || kind >= kBehaviourKinds) return BEHAVIOUR_RANGE_NONE;
  if (kind < ToKind(BehaviourKind::EngageTarget)) return BEHAVIOUR_RANGE_OWN;
  if (kind < ToKind(BehaviourKind::EngagePoint)) return BEHAVIOUR_RANGE_TARGET_UNIT;
  if (kind < ToKind(BehaviourKind::StandBy)) return BEHAVIOUR_RANGE_TARGET_POINT;
  return BEHAVIOUR_RANGE_ATTACHED;
}

// These first kinds must match the limits in GetBehaviourRange, because the table lookup subtracts
// them to get an entry index; a mismatch would shift a whole range.
int32_t GetBehaviourRangeFirstKind(BEHAVIOUR_RANGE_ID range) {
  switch (range) {
    case BEHAVIOUR_RANGE_OWN:
      return ToKind(BehaviourKind::Idle);
    case BEHAVIOUR_RANGE_TARGET_UNIT:
      return ToKind(BehaviourKind::EngageTarget);
    case BEHAVIOUR_RANGE_TARGET_POINT:
      return ToKind(BehaviourKind::EngagePoint);
    case BEHAVIOUR_RANGE_ATTACHED:
      return ToKind(BehaviourKind::StandBy);
    case BEHAVIOUR_RANGE_NONE:
      break;
  }
  return kBehaviourNoKind;
}

// ----------------------------------------------------------- shared unit tests

bool HasLiveTarget(const UnitRuntimeRecord* record) {
  // A target pointer alone is not enough, since it can still point at a record that is no longer
  // active.
  return record != nullptr && record->target != nullptr && (record->target->flags & kUnitRuntimeActive) != 0;
}

// A unit reaches its army only through its group, so one without a group counts as having no army
// in all the helpers below.
ArmyAiRecord* GetUnitArmyAiRecord(const UnitRuntimeRecord* record) {
  if (record == nullptr || record->group == nullptr) return nullptr;
  return record->group->army;
}

int32_t GetUnitArmyAiState(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // -1 stands for no army, since 0 could be mistaken for a state.
  return army != nullptr ? army->state : -1;
}

int32_t GetUnitArmyOrder(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  return army != nullptr ? army->order : -1;
}

uint32_t GetUnitArmyAiFlags(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // Without an army no bit is set, so a caller can test a flag without a null check of its own.
  return army != nullptr ? army->flags : 0u;
}

const BattleArmyRecord* GetUnitBattleArmy(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // Goes from the AI record to the battle record by the army number stored in the former; the two
  // are separate records.
  return army != nullptr ? GetArmyRecord(army->army) : nullptr;
}

int32_t GetUnitRecordSide(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  return record != nullptr ? record->side : kBattleNoSide;
}

uint32_t GetKindElapsedTicks(const UnitRuntimeRecord* record) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (record == nullptr || block == nullptr) return 0;
  // The result is taken modulo 2^32, so it survives a wrap of the tick: entered at 0xFFFFFFF0 and
  // read at 0x10 gives 32.
  return block->tick - record->kindEnteredAt;
}

bool IsOfficerUnitRow(const UnitRuntimeRecord* record) {
  if (record == nullptr) return false;
  const CharacterRecord* row = GetUnitMasterRow(*record);
  if (row == nullptr) return false;
  // The officers with ids up to 99 use the officer kinds; the row's officer
  // flag lets any other row use them too. The choice rules that send a unit
  // to kind 79 and the officer kinds' actions test the same rows, so a
  // transition testing other rows would end those kinds at once.
  constexpr int32_t kLastKindOfficer = 99;
  // The id is tested first, so the flag byte matters only for ids from 100 up.
  if (row->officer <= kLastKindOfficer) return true;
  return (GetCharacterFlagByte(row, CHARACTER_HIGH_FLAGS) & 0x80u) != 0;
}

// Picks the kind after a strike by role alone. The target is tested first because all three
// engaging answers are target kinds, which need one.
int32_t ChooseStrikeFollowUp(const UnitRuntimeRecord* record) {
  if (!HasLiveTarget(record)) return ToKind(BehaviourKind::Idle);
  switch (record->role) {
    case 0:
    case 5:
    case 8:
    case 10:
    case 11:
      return ToKind(BehaviourKind::EngageWalk);
    case 1:
    case 4:
      return ToKind(BehaviourKind::StandAndStrike);
    case 7:
    case 12:
      return ToKind(BehaviourKind::FaceAndReact);
    default:
      return ToKind(BehaviourKind::Idle);
  }
}

// Undoes KeepBehaviourTurning: the limit goes back to a full turn and the flag is cleared along
// with it, so no narrow limit outlasts the turn.
void DropBehaviourTurn(UnitRuntimeRecord* record) {
  record->turnLimit = hxgl::kTwoPi;
  record->turnStep = 0;
  record->flags &= ~kBehaviourTurning;
}

// The step is zeroed here as well, so a new turn does not go on from the step of an earlier one.
void KeepBehaviourTurning(UnitRuntimeRecord* record, float angle) {
  record->turnLimit = angle;
  record->turnStep = 0;
  record->flags |= kBehaviourTurning;
}

// Both words are replaced together, so the parameter of an earlier request cannot stay behind
// beside a new one.
void PressBehaviourRequest(UnitRuntimeRecord* record, uint32_t request, uint32_t parameter) {
  record->padWords[0] = request;
  record->padWords[1] = parameter;
  record->flags |= kBehaviourKeepRequest;
}

namespace {

// ------------------------------------------------------- transition patterns
//
// Every handler below is reached through the table with a range pointer
// that the dispatch has just filled, so the record is never null there.

bool KindDone(const UnitRuntimeRecord* record) { return (record->flags & kBehaviourDone) != 0; }

// A pending kind counts only from 0 to 136: 72 is taken, while -1 or 137 gives the default.
// Reading it does not clear it.
int32_t PendingOr(const UnitRuntimeRecord* record, int32_t otherwise) {
  return record->pendingKind >= 0 && record->pendingKind < kBehaviourNoKind ? record->pendingKind : otherwise;
}

// Always the same kind: the action handler runs once per entry.
template <BehaviourKind Next>
int32_t TransitionAlways(UnitRuntimeRecord* const*) {
  return ToKind(Next);
}

// done: X
template <BehaviourKind Next>
int32_t TransitionDoneThen(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  // While the flag is clear the unit keeps its kind. A pending kind is not looked at, so one set
  // by an action has no effect under this pattern.
  return KindDone(record) ? ToKind(Next) : record->kind;
}

// done: pending or X
template <BehaviourKind Next>
int32_t TransitionDonePendingOr(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  return KindDone(record) ? PendingOr(record, ToKind(Next)) : record->kind;
}

// needs target; done: X
template <BehaviourKind Next>
int32_t TransitionTargetDoneThen(UnitRuntimeRecord* const* range) {
  // A lost target is tested before the done flag, so it ends the kind at once, even in the middle
  // of its action.
  if (!HasLiveTarget(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDoneThen<Next>(range);
}

// needs target; done: pending or X
template <BehaviourKind Next>
int32_t TransitionTargetDonePendingOr(UnitRuntimeRecord* const* range) {
  // The target test also outranks the pending kind: a finished unit whose target is gone goes idle
  // and not to the pending kind.
  if (!HasLiveTarget(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDonePendingOr<Next>(range);
}

// The guard kinds need a live target unless their army holds guard (army
// flag bit 23), which keeps them without one.
bool GuardLosesTarget(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // Tested before the target, so a unit of a guarding army leaves its kind only by the done flag.
  if (army != nullptr && (army->flags & kArmyAiHoldGuard) != 0) return false;
  return !HasLiveTarget(record);
}

template <BehaviourKind Next>
int32_t TransitionGuardDoneThen(UnitRuntimeRecord* const* range) {
  // Follows the target patterns above, with the guard rule in place of the plain target test.
  if (GuardLosesTarget(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDoneThen<Next>(range);
}

template <BehaviourKind Next>
int32_t TransitionGuardDonePendingOr(UnitRuntimeRecord* const* range) {
  if (GuardLosesTarget(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDonePendingOr<Next>(range);
}

// officer rows only [; needs target]; done: X
template <BehaviourKind Next, bool NeedsTarget>
int32_t TransitionOfficerDoneThen(UnitRuntimeRecord* const* range) {
  // The row test comes first, so a unit whose row does not qualify leaves for idle even when its
  // kind is done.
  if (!IsOfficerUnitRow(*range)) return ToKind(BehaviourKind::Idle);
  // Kind 80 is the one entry that passes false here, so it plays to its end after the target is
  // lost; 105 and 106 need the target throughout.
  if (NeedsTarget && !HasLiveTarget(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDoneThen<Next>(range);
}

// The kinds that begin with the threat re-check take its kind first.
bool RecheckGivesKind(UnitRuntimeRecord* const* range, int32_t* kind) {
  *kind = ReconsiderUnitKind(range);
  // Kind 0 is a valid answer, so a re-check can send a unit to idle; only a result outside 0 to
  // 136 lets the caller go on to its own tests.
  return *kind >= 0 && *kind < kBehaviourNoKind;
}

// re-check; done: 0
int32_t TransitionMoveWithGroup(UnitRuntimeRecord* const* range) {
  int32_t kind = kBehaviourNoKind;
  if (RecheckGivesKind(range, &kind)) return kind;
  return TransitionDoneThen<BehaviourKind::Idle>(range);
}

// re-check; live target: 0; done: 0
int32_t TransitionRejoinGroup(UnitRuntimeRecord* const* range) {
  int32_t kind = kBehaviourNoKind;
  if (RecheckGivesKind(range, &kind)) return kind;
  // A live target ends the rejoin before it is done, and the idle decision then chooses what to do
  // about it.
  if (HasLiveTarget(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDoneThen<BehaviourKind::Idle>(range);
}

// needs target; re-check; done: 71
int32_t TransitionTargetRecheckDoneEngage(UnitRuntimeRecord* const* range) {
  // Stands before the re-check, so ReconsiderUnitKind is not called for a unit without a target.
  if (!HasLiveTarget(*range)) return ToKind(BehaviourKind::Idle);
  int32_t kind = kBehaviourNoKind;
  if (RecheckGivesKind(range, &kind)) return kind;
  return TransitionDoneThen<BehaviourKind::EngageTarget>(range);
}

// ---------------------------------------------- transitions of single kinds

// Kind 6 stays while the army retreats and the unit still has a next area.
int32_t TransitionRetreatWithArmy(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // The done flag is not looked at: only a changed order, a lost army or the missing next area
  // ends this kind.
  if (army != nullptr && army->order == kArmyOrderRetreat && (record->flags & kBehaviourNoNextArea) == 0) {
    return record->kind;
  }
  return ToKind(BehaviourKind::Idle);
}

// Kind 10 takes its engaged marks (flag bits 14 and 15) away when it ends.
int32_t TransitionTimedAction5Or41(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (!KindDone(record)) return record->kind;
  record->flags &= ~((1u << 14) | (1u << 15));
  return ToKind(BehaviourKind::Idle);
}

constexpr uint32_t kNoArmyRetirementFlag = 4;

int32_t TransitionFaceFocusStaggered(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  constexpr uint32_t kStaggerLimit = 180;
  // The time limit outranks the done flag: a unit done at 179 ticks goes on to kind 12, but at 180
  // ticks it goes idle.
  if (GetKindElapsedTicks(record) >= kStaggerLimit) return ToKind(BehaviourKind::Idle);
  if (TestGameModeFlags(kNoArmyRetirementFlag, 0)) return ToKind(BehaviourKind::Idle);
  return KindDone(record) ? ToKind(BehaviourKind::FaceFocusTimed) : record->kind;
}

int32_t TransitionFaceFocusTimed(UnitRuntimeRecord* const* range) {
  // The mode flag ends the kind even when it is not done, as it does for kind 11.
  if (TestGameModeFlags(kNoArmyRetirementFlag, 0)) return ToKind(BehaviourKind::Idle);
  return TransitionDoneThen<BehaviourKind::Idle>(range);
}

int32_t TransitionStrikePause(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  // The target is judged at the end of the pause and not at its start, so a target lost meanwhile
  // gives idle.
  return KindDone(record) ? ChooseStrikeFollowUp(record) : record->kind;
}

// Kind 35 lets go of the challenged unit when it ends.
int32_t TransitionChallengeUnit(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (!KindDone(record)) return record->kind;
  // Set to kBattleNoUnit and not to 0, because numbers below kBattleNoUnit stand for units.
  record->challengedUnit = kBattleNoUnit;
  return ToKind(BehaviourKind::Idle);
}

// Kind 37 lets go of the escorted unit when it ends.
int32_t TransitionAccompanyUnit(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (!KindDone(record)) return record->kind;
  record->escortedUnit = kBattleNoUnit;
  // Goes through the pause, unlike kind 35, so the follow-up is then chosen by role and target.
  return ToKind(BehaviourKind::StrikePause);
}

int32_t TransitionArmyFlag25Hold(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // Depends on the army flag alone; a done flag set by the action does not end this kind.
  if (army != nullptr && (army->flags & kArmyAiTurnInPlace) != 0) return record->kind;
  return ToKind(BehaviourKind::Idle);
}

// Kind 88 runs its action once and goes on as kind 87 while not done.
int32_t TransitionAimedShotClass15(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (!HasLiveTarget(record)) return ToKind(BehaviourKind::Idle);
  if (KindDone(record)) return PendingOr(record, ToKind(BehaviourKind::EngageTarget));
  // Kind 87 has the same target test and the same exits as this one, so changing over alters only
  // the action that runs.
  return ToKind(BehaviourKind::FormationAttack);
}

// Kind 79: an officer's charge with its target, unless the army holds
// back from charging (army flag bit 22); once done, the special attack
// follows only while the leader's actor takes action event 20.
int32_t TransitionOfficerCharge(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (!IsOfficerUnitRow(record) || !HasLiveTarget(record)) return ToKind(BehaviourKind::Idle);
  // The army flag is read before the done flag, so setting it breaks off a charge that is already
  // running.
  if ((GetUnitArmyAiFlags(record) & kArmyAiNoCharge) != 0) return ToKind(BehaviourKind::Idle);
  if (!KindDone(record)) return record->kind;
  // Kind 80 is answered only for a unit that has just passed the officer row test, which its own
  // transition makes again.
  return UnitAccepts(record, kActorEventSpecial) ? ToKind(BehaviourKind::OfficerSpecialAttack)
                                                 : ToKind(BehaviourKind::Idle);
}

int32_t TransitionFaceTargetReact(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (!HasLiveTarget(record)) return ToKind(BehaviourKind::Idle);
  // Distance is tested before the done flag, so a target out of range drops a pending kind: at a
  // range of 300, a distance of 300 stays and 301 goes back to kind 71.
  if (DistanceToTarget(*record) > GetUnitEngageRange(record)) return ToKind(BehaviourKind::EngageTarget);
  return TransitionDonePendingOr<BehaviourKind::EngageTarget>(range);
}

int32_t TransitionPostAction5(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  // Without a target the kind still runs to its end; the target only decides where the unit goes
  // afterwards.
  if (!KindDone(record)) return record->kind;
  return HasLiveTarget(record) ? ToKind(BehaviourKind::EngageTarget) : ToKind(BehaviourKind::Idle);
}

int32_t TransitionStandBy(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  // Ends only when the controller becomes 0; the done flag plays no part.
  return record->controller != 0 ? record->kind : ToKind(BehaviourKind::Idle);
}

int32_t TransitionFollowPlayer(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  // The controller is tested first, so a unit with controller 0 goes idle even when it has just
  // finished.
  if (record->controller == 0) return ToKind(BehaviourKind::Idle);
  return KindDone(record) ? ToKind(BehaviourKind::StandBy) : record->kind;
}

// ------------------------------------------------- transitions of the point kinds
//
// Every point kind first ends (0) once its point is settled: no point, a
// point out of use, or a point of the unit's own side.

// The engage range spread over the units: an active elite unit keeps the
// range itself; any other adds its unit index's share of what the range
// lacks to 800.
float PointSpreadRange(const UnitRuntimeRecord* record, float r) {
  // For any other unit, a range of 500 leaves 300 to share out: unit 30 gets 30 * 300 / 150 = 60
  // and stands at 560, unit 150 at the full 800. A range of 800 or more gives nothing to share, so
  // all units keep it as it is.
  if (IsActiveWithFlag2(record, kUnitElite)) return r;
  const float spare = std::max(800.0f - std::trunc(r), 0.0f);
  return r + static_cast<float>(record->unit) * spare / 150.0f;
}

// How far beyond the spread range the spread roles still close in from
// kind 126, and how far kind 127 lets the point get before it falls back.
constexpr float kPointApproachMargin = 350.0f;
// Must stay larger than the approach margin. A unit enters kind 127 within the spread range plus
// 350 and leaves it beyond the spread range plus 550, and the 200 between keeps it from switching
// back and forth at one distance.
constexpr float kPointWalkSlack = 350.0f + 200.0f;

int32_t TransitionEngagePoint(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (IsTargetPointSettled(record)) return ToKind(BehaviourKind::Idle);
  const float d = DistanceToEntryTarget(record);
  const float r = GetUnitEngageRange(record);
  const int32_t stay = ToKind(BehaviourKind::EngagePoint);
  // The role alone decides how close is close enough and which kind follows; neither the done flag
  // nor a pending kind is read here.
  switch (record->role) {
    case 0:
    case 5:
    case 8:
    case 10:
    case 11: {
      // With a range of 500, unit 30 changes over at 560 + 350 = 910, while an elite unit must
      // come within 500.
      const float reach = IsActiveWithFlag2(record, kUnitElite) ? r : PointSpreadRange(record, r) + kPointApproachMargin;
      return d <= reach ? ToKind(BehaviourKind::EngagePointWalk) : stay;
    }
    case 1:
    case 4:
      // No spread and no margin for these roles: they must come within the plain engage range.
      return d <= r ? ToKind(BehaviourKind::FacePointReact) : stay;
    case 15:
    case 19:
      return d <= r ? ToKind(BehaviourKind::WaitReactionAtPoint) : stay;
    default:
      // Other roles have no kind to change to, so they stay here until the point is settled.
      return stay;
  }
}

int32_t TransitionEngagePointWalk(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (IsTargetPointSettled(record)) return ToKind(BehaviourKind::Idle);
  const float spread = PointSpreadRange(record, GetUnitEngageRange(record));
  // Falling back outranks both the done flag and a pending kind, so a unit pushed too far off
  // closes in again first.
  if (DistanceToEntryTarget(record) > spread + kPointWalkSlack) return ToKind(BehaviourKind::EngagePoint);
  return TransitionDonePendingOr<BehaviourKind::EngagePoint>(range);
}

int32_t TransitionFacePointReact(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (IsTargetPointSettled(record)) return ToKind(BehaviourKind::Idle);
  // Uses the same plain range that lets roles 1 and 4 in from kind 126, with no slack: at a range
  // of 500, a distance of 500 stays and 501 goes back.
  if (DistanceToEntryTarget(record) > GetUnitEngageRange(record)) return ToKind(BehaviourKind::EngagePoint);
  return TransitionDonePendingOr<BehaviourKind::EngagePoint>(range);
}

// needs point; done: X
template <BehaviourKind Next>
int32_t TransitionPointDoneThen(UnitRuntimeRecord* const* range) {
  // A settled point takes the place of a lost target here: it ends the kind before the done flag
  // is read.
  if (IsTargetPointSettled(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDoneThen<Next>(range);
}

// needs point; done: pending or X
template <BehaviourKind Next>
int32_t TransitionPointDonePendingOr(UnitRuntimeRecord* const* range) {
  // As with a lost target, a settled point also discards the pending kind.
  if (IsTargetPointSettled(*range)) return ToKind(BehaviourKind::Idle);
  return TransitionDonePendingOr<Next>(range);
}

}  // namespace

// ------------------------------------------------------------------ the tables

namespace {

using K = BehaviourKind;

constexpr BehaviourHandlerTables MakeBehaviourHandlerTables() {
  // Starts with all entries null. An entry left unassigned stays null, and the dispatch then keeps
  // the unit in its kind or skips its action without any message.
  BehaviourHandlerTables t{};
  // ---- transitions 0..70
  BehaviourTransitionHandler* own = t.ownTransitions;
  own[0] = DecideIdleKind;
  // The choice between the two done patterns matters: an entry with the plain one ignores a
  // pending kind, so an action that sets one needs the pending form here.
  own[1] = TransitionDonePendingOr<K::Idle>;
  own[2] = TransitionDoneThen<K::Idle>;
  own[3] = TransitionDonePendingOr<K::Idle>;
  own[4] = TransitionDoneThen<K::Idle>;
  own[5] = TransitionDoneThen<K::Idle>;
  own[6] = TransitionRetreatWithArmy;
  own[7] = TransitionDoneThen<K::Idle>;
  own[8] = TransitionDoneThen<K::Idle>;
  own[9] = TransitionMoveWithGroup;
  own[10] = TransitionTimedAction5Or41;
  own[11] = TransitionFaceFocusStaggered;
  own[12] = TransitionFaceFocusTimed;
  own[13] = TransitionDoneThen<K::Idle>;
  // One function serves all nine kinds, so the record it is given is all it has to tell them
  // apart.
  for (int32_t k = 14; k <= 22; ++k) own[k] = PassageTransition;  // the passages
  // Left at the next transition whatever the done flag says, so its action runs for a single step.
  own[23] = TransitionAlways<K::Idle>;
  own[24] = TransitionRejoinGroup;
  own[25] = TransitionDoneThen<K::Idle>;
  own[26] = TransitionDoneThen<K::Idle>;
  own[27] = TransitionDoneThen<K::Idle>;
  own[28] = TransitionDoneThen<K::Idle>;
  // Can go straight on to a pending kind, while 30 and 31 below always pass through the pause.
  own[29] = TransitionDonePendingOr<K::StrikePause>;
  own[30] = TransitionDoneThen<K::StrikePause>;
  own[31] = TransitionDoneThen<K::StrikePause>;
  own[32] = TransitionStrikePause;
  own[33] = TransitionDoneThen<K::Idle>;
  own[34] = TransitionDoneThen<K::Idle>;
  own[35] = TransitionChallengeUnit;
  own[36] = TransitionDoneThen<K::Idle>;
  own[37] = TransitionAccompanyUnit;
  own[38] = TransitionDoneThen<K::Idle>;
  own[39] = TransitionDoneThen<K::Idle>;
  for (int32_t k = 40; k <= 42; ++k) own[k] = PassageTransition;  // the flagged passages
  own[43] = TransitionDoneThen<K::Idle>;
  own[44] = TransitionDoneThen<K::Idle>;
  own[45] = TransitionDonePendingOr<K::Idle>;
  own[46] = TransitionDoneThen<K::Idle>;
  own[47] = TransitionDoneThen<K::Idle>;
  // These four end in 71, which is a target kind, although they make no target test of their own.
  for (int32_t k = 48; k <= 51; ++k) own[k] = TransitionDonePendingOr<K::EngageTarget>;
  own[52] = TransitionDoneThen<K::Idle>;
  own[53] = TransitionDonePendingOr<K::Idle>;
  own[54] = TransitionDonePendingOr<K::Idle>;
  own[55] = TransitionDoneThen<K::Idle>;
  own[56] = TransitionDoneThen<K::StrikePause>;
  own[57] = TransitionDonePendingOr<K::Idle>;
  own[58] = TransitionDonePendingOr<K::Idle>;
  own[59] = TransitionDonePendingOr<K::Idle>;
  own[60] = TransitionArmyFlag25Hold;
  own[61] = TransitionDoneThen<K::Idle>;
  own[62] = TransitionDonePendingOr<K::Idle>;
  own[63] = TransitionDonePendingOr<K::Idle>;
  own[64] = TransitionDonePendingOr<K::Idle>;
  own[65] = TransitionDoneThen<K::Idle>;
  own[66] = TransitionDoneThen<K::Idle>;
  for (int32_t k = 67; k <= 70; ++k) own[k] = TransitionDonePendingOr<K::Idle>;

  // ---- transitions 71..125, indexed from 71
  BehaviourTransitionHandler* target = t.targetTransitions;
  // Returns a reference, so assigning through it writes the table. Entry 0 is kind 71, and kind 79
  // lands in entry 8.
  auto at = [&](K kind) -> BehaviourTransitionHandler& { return target[ToKind(kind) - ToKind(K::EngageTarget)]; };
  at(K::EngageTarget) = DecideEngageKind;
  at(K::EngageWalk) = DecideCloseEngageKind;
  at(K::CloseInAndStrike) = TransitionTargetRecheckDoneEngage;
  at(K::CircleTarget) = TransitionTargetRecheckDoneEngage;
  // Kind 75 ends straight in the pause, whereas 76 and 77 go on to strike as kind 78, which then
  // takes a pending kind or the pause.
  at(K::ApproachAttack) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::ApproachAttackKeepDistance) = TransitionTargetDoneThen<K::MeleeCombo>;
  at(K::ApproachTurnAttack) = TransitionTargetDoneThen<K::MeleeCombo>;
  at(K::MeleeCombo) = TransitionTargetDonePendingOr<K::StrikePause>;
  at(K::OfficerCharge) = TransitionOfficerCharge;
  at(K::OfficerSpecialAttack) = TransitionOfficerDoneThen<K::StrikePause, false>;
  at(K::AttackRequest2000004) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::PursuePlayerAndGrab) = TransitionTargetDoneThen<K::StrikePause>;
  // The guard runs from 83 to 84 and then to a pending kind or the pause. Both use the guard
  // patterns, so an army that holds guard keeps the unit through the whole chain.
  at(K::HoldGuard) = TransitionGuardDoneThen<K::HoldGuardWatch>;
  at(K::HoldGuardWatch) = TransitionGuardDonePendingOr<K::StrikePause>;
  at(K::RushTarget) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::ProtectAlly) = TransitionTargetDoneThen<K::EngageTarget>;
  at(K::FormationAttack) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::AimedShotClass15) = TransitionAimedShotClass15;
  at(K::TeamCheckRequest) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::FacePlayerUnit) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::ReturnToGroup) = TransitionTargetDoneThen<K::EngageTarget>;
  // No target test here, so the kind goes on after its target is lost; the same holds for 98 and
  // 99 below.
  at(K::PairWithAlly) = TransitionDonePendingOr<K::EngageTarget>;
  at(K::StandAndStrike) = ChasePursuit;
  at(K::MeleeExchange) = TransitionTargetDoneThen<K::EngageTarget>;
  at(K::CircleTargetB) = TransitionTargetDoneThen<K::EngageTarget>;
  // A shot leads into the standoff, kind 97, and only from there back to 71 or to a pending kind.
  at(K::AimedShot) = TransitionTargetDoneThen<K::Standoff>;
  at(K::Standoff) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::FormationStep) = TransitionDonePendingOr<K::EngageTarget>;
  at(K::HoldFormationSlot) = TransitionDoneThen<K::StrikePause>;
  at(K::WalkAroundTarget) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::FaceAndReact) = DecideFaceReactKind;
  at(K::KeepClassRadius) = TransitionTargetDoneThen<K::EngageTarget>;
  at(K::TimedAttack) = TransitionTargetDoneThen<K::Idle>;
  at(K::SideApproach) = TransitionTargetDoneThen<K::Idle>;
  // Kind 105 leads into 106 and that into the pause; both repeat the officer row test, so a row
  // that qualifies for one qualifies for the other.
  at(K::OfficerSideAttack) = TransitionOfficerDoneThen<K::OfficerFacingAttack, true>;
  at(K::OfficerFacingAttack) = TransitionOfficerDoneThen<K::StrikePause, true>;
  // The second guard chain, 107 to 108 to the pause. Unlike the first it takes no pending kind at
  // its end.
  at(K::HoldGuardB) = TransitionGuardDoneThen<K::HoldGuardUntilAction21>;
  at(K::HoldGuardUntilAction21) = TransitionGuardDoneThen<K::StrikePause>;
  at(K::PursueTimed) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::FormationSlotApproach) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::FormationMemberFace) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::ApproachSameLayerStrike) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::FaceTargetReact) = TransitionFaceTargetReact;
  // Does not wait for the done flag or test the target, so its action runs once and 71 has to cope
  // with a missing target.
  at(K::StopTarget) = TransitionAlways<K::EngageTarget>;
  at(K::ApproachSameLayerStrikeB) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::FaceStrikeTurn) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::WaitReaction117) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::GrabHold) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::WaitReaction119) = TransitionTargetDonePendingOr<K::EngageTarget>;
  // Ends in 123, which needs no target to go on and chooses between 71 and idle when it is done.
  at(K::GrabThrow) = TransitionTargetDoneThen<K::PostAction5>;
  at(K::WaitReaction121) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::GrabCarry) = TransitionTargetDoneThen<K::StrikePause>;
  at(K::PostAction5) = TransitionPostAction5;
  at(K::WaitReaction124) = TransitionTargetDonePendingOr<K::EngageTarget>;
  at(K::UpdateTimedEntries) = TransitionTargetDoneThen<K::StrikePause>;

  // ---- transitions 126..134, indexed from 126
  BehaviourTransitionHandler* point = t.pointTransitions;
  // Same scheme with 126 as the base: kind 130 lands in entry 4.
  auto atPoint = [&](K kind) -> BehaviourTransitionHandler& {
    return point[ToKind(kind) - ToKind(K::EngagePoint)];
  };
  atPoint(K::EngagePoint) = TransitionEngagePoint;
  atPoint(K::EngagePointWalk) = TransitionEngagePointWalk;
  // An approach at 128 goes on to the strike at 129, as 76 and 77 do with 78 for a target unit.
  atPoint(K::AttackTowardPoint) = TransitionPointDoneThen<K::MeleeAtPoint>;
  atPoint(K::MeleeAtPoint) = TransitionPointDonePendingOr<K::StrikePause>;
  atPoint(K::FacePointReact) = TransitionFacePointReact;
  atPoint(K::AimedShotAtPoint) = TransitionPointDoneThen<K::StandoffAtPoint>;
  atPoint(K::StandoffAtPoint) = TransitionPointDonePendingOr<K::EngagePoint>;
  atPoint(K::WaitReactionAtPoint) = TransitionPointDonePendingOr<K::EngagePoint>;
  atPoint(K::GrabCarryAtPoint) = TransitionPointDoneThen<K::StrikePause>;

  // ---- transitions 135..136 (reached by the attached units' fallback only)
  t.attachedTransitions[0] = TransitionStandBy;
  t.attachedTransitions[1] = TransitionFollowPlayer;

  // ---- actions: their bodies belong to the gestures, army-order, target
  // and point action handlers and the upper simulation's steps.
  // Gestures, stances and pauses.
  t.ownActions[0] = ActionIdle;
  t.ownActions[2] = ActionHoldAction9;
  t.ownActions[3] = ActionHoldAction25;
  t.ownActions[4] = ActionHoldAction7Facing;
  t.ownActions[5] = ActionHoldAction37;
  t.ownActions[10] = ActionTimedAction5Or41;
  t.ownActions[11] = ActionFaceFocusStaggered;
  t.ownActions[12] = ActionFaceFocusTimed;
  t.ownActions[13] = ActionHoldAction15;
  // Kinds 23, 27 and 28 share this action and differ only in leaving: 23 ends at the next
  // transition, the other two wait for the done flag.
  t.ownActions[23] = ActionStop;
  t.ownActions[26] = ActionTurnAwayFromPlayer;
  t.ownActions[27] = ActionStop;
  t.ownActions[28] = ActionStop;
  t.ownActions[29] = ActionDodgeRival;
  t.ownActions[31] = ActionFaceCloseTarget;
  t.ownActions[32] = ActionStrikePause;
  t.ownActions[35] = ActionChallengeUnit;
  t.ownActions[36] = ActionWaitArmyHalted;
  t.ownActions[48] = ActionUseCarriedItem;
  t.ownActions[55] = ActionHoldOrderPosition;
  t.ownActions[56] = ActionHoldRequest;
  t.ownActions[64] = ActionChangeRoleByActor;
  t.ownActions[65] = ActionPromoteCategory14;
  t.ownActions[69] = ActionHoldAction2;
  // The army's orders and the shooting kinds.
  t.ownActions[1] = ActionHaltArmy;
  t.ownActions[38] = ActionWaitEscortProgress;
  t.ownActions[43] = ActionFaceOrderGoal;
  t.ownActions[44] = ActionShootAtOrderGoal;
  t.ownActions[45] = ActionArmyLeavesField;
  t.ownActions[52] = ActionWarpToPlayer;
  t.ownActions[54] = ActionTakeOrderPosition;
  t.ownActions[57] = ActionFindFormationSlot;
  t.ownActions[59] = ActionShootFromFormation;
  t.ownActions[70] = ActionShootAtEnemyGroup;
  // The passages: a ticket at the first queue, at the second, the crossing.
  for (int32_t k : {14, 17, 20, 40}) t.ownActions[k] = PassageTicketA;
  // The three lists run in step: 14, 15 and 16 form one passage, 40, 41 and 42 another. A kind
  // moved in one list must be moved in the others.
  for (int32_t k : {15, 18, 21, 41}) t.ownActions[k] = PassageTicketB;
  for (int32_t k : {16, 19, 22, 42}) t.ownActions[k] = PassageCross;
  // The players' escorts.
  t.ownActions[49] = EscortUseItemOnPlayer;
  t.ownActions[50] = EscortGrantBoost;
  t.ownActions[51] = EscortUseItemOnSelf;
  t.ownActions[62] = EscortFillGauge;
  t.ownActions[63] = EscortEncourage;
  t.ownActions[67] = EscortDropObject;
  t.ownActions[68] = EscortDropObjects;
  t.ownActions[66] = EscortKeepStation;
  // Following the group.
  t.ownActions[6] = FollowGroupRoute;
  t.ownActions[7] = LeaveRestrictedNode;
  t.ownActions[8] = LeaveBlockedCell;
  t.ownActions[9] = RejoinGroupNode;
  t.ownActions[24] = TakeFormationPlace;
  t.ownActions[61] = GoToRallyNode;
  t.ownActions[30] = KeepClearOfUnit;
  t.ownActions[47] = MakeWayForPlayers;
  t.ownActions[53] = GatherAtArmyPoint;
  t.ownActions[39] = ReturnToArmyObjective;
  t.ownActions[37] = ServeDepotArmy;
  t.ownActions[58] = HoldGuardPoint;
  // ---- actions of the target and point kinds (target_actions)
  BehaviourActionHandler* targetActions = t.targetActions;
  // Uses the same base as the transitions, since the lookup applies one offset to both tables.
  auto targetAction = [&](K kind) -> BehaviourActionHandler& {
    return targetActions[ToKind(kind) - ToKind(K::EngageTarget)];
  };
  // Kind names and handler names do not always agree; the pairing in this table decides what a
  // unit does, so look the handler up here and not by the kind's name.
  targetAction(K::PairWithAlly) = AidDownedUnit;
  targetAction(K::OfficerSpecialAttack) = OfficerSpecialAttack;
  targetAction(K::HoldGuard) = HoldGuard;
  targetAction(K::HoldGuardWatch) = HoldGuardWatch;
  targetAction(K::AimedShotClass15) = AimedShotClass15;
  targetAction(K::TeamCheckRequest) = TeamCheckRequest;
  targetAction(K::FacePlayerUnit) = FacePlayerUnit;
  targetAction(K::StandAndStrike) = StandAndStrike;
  targetAction(K::AimedShot) = AimedShot;
  targetAction(K::Standoff) = Standoff;
  targetAction(K::HoldFormationSlot) = HoldFormationSlot;
  targetAction(K::FaceAndReact) = FaceAndReact;
  targetAction(K::HoldGuardB) = HoldGuardB;
  targetAction(K::HoldGuardUntilAction21) = HoldGuardUntilAction21;
  targetAction(K::FaceTargetReact) = FaceTargetReact;
  targetAction(K::StopTarget) = StopTarget;
  targetAction(K::FaceStrikeTurn) = FaceStrikeTurn;
  targetAction(K::WaitReaction117) = WaitReaction117;
  targetAction(K::GrabHold) = GrabHold;
  targetAction(K::WaitReaction119) = WaitReaction119;
  targetAction(K::GrabThrow) = GrabThrow;
  targetAction(K::WaitReaction121) = WaitReaction121;
  targetAction(K::GrabCarry) = GrabCarry;
  targetAction(K::PostAction5) = PostAction5;
  targetAction(K::WaitReaction124) = WaitReaction124;
  targetAction(K::UpdateTimedEntries) = UpdateTimedEntries;
  BehaviourActionHandler* pointActions = t.pointActions;
  auto pointAction = [&](K kind) -> BehaviourActionHandler& {
    return pointActions[ToKind(kind) - ToKind(K::EngagePoint)];
  };
  pointAction(K::FacePointReact) = FacePointReact;
  pointAction(K::AimedShotAtPoint) = AimedShotAtPoint;
  pointAction(K::StandoffAtPoint) = StandoffAtPoint;
  pointAction(K::WaitReactionAtPoint) = WaitReactionAtPoint;
  pointAction(K::GrabCarryAtPoint) = GrabCarryAtPoint;
  t.attachedActions[0] = StandBy;
  // ---- actions around the target (target_behaviours)
  targetAction(K::EngageTarget) = CloseOnTarget;
  targetAction(K::EngageWalk) = HoldTargetRing;
  // Take care with these two: CloseInAndStrike runs the function CircleTarget, while the kind
  // CircleTarget runs StandOffTarget. Matching them by name would swap what the units do.
  targetAction(K::CloseInAndStrike) = CircleTarget;
  targetAction(K::CircleTarget) = StandOffTarget;
  targetAction(K::PursuePlayerAndGrab) = BackOffOrAssist;
  targetAction(K::RushTarget) = ApproachTarget;
  targetAction(K::ProtectAlly) = SupportTargetUnit;
  targetAction(K::FormationAttack) = FlankTarget;
  targetAction(K::MeleeExchange) = RetreatFromTarget;
  targetAction(K::CircleTargetB) = StandOffTargetWide;
  targetAction(K::FormationStep) = JoinSquadAttack;
  targetAction(K::WalkAroundTarget) = SurroundTarget;
  targetAction(K::KeepClassRadius) = KeepAttackRange;
  targetAction(K::TimedAttack) = TurnToTarget;
  targetAction(K::SideApproach) = StrafeTarget;
  targetAction(K::OfficerSideAttack) = StrafeOfficer;
  targetAction(K::PursueTimed) = ChargeTarget;
  targetAction(K::FormationSlotApproach) = HoldSquadLine;
  pointAction(K::EngagePoint) = KeepSiteRange;
  pointAction(K::EngagePointWalk) = GuardSite;
  t.attachedActions[1] = FollowPlayer;
  // ---- the turns and holds about the unit's place (turn_hold_actions)
  t.ownActions[25] = RoamOnNode;
  t.ownActions[33] = HoldHeading;
  t.ownActions[34] = TurnAside;
  t.ownActions[46] = BriefHold;
  t.ownActions[60] = LookAround;
  // ---- closing on the target and striking (attack_approach_actions)
  targetAction(K::ApproachAttack) = AttackTargetA;
  targetAction(K::ApproachAttackKeepDistance) = AttackTargetB;
  targetAction(K::ApproachTurnAttack) = AttackTargetC;
  targetAction(K::MeleeCombo) = StrikeTarget;
  targetAction(K::OfficerCharge) = OfficerAttack;
  targetAction(K::AttackRequest2000004) = AttackOrGuard;
  targetAction(K::ReturnToGroup) = ReturnToGroup;
  targetAction(K::OfficerFacingAttack) = Duel;
  targetAction(K::FormationMemberFace) = KeepSquadHeading;
  // Kinds 112 and 115 have the same action and the same transition pattern, so a change to
  // ApproachAndFace affects both.
  targetAction(K::ApproachSameLayerStrike) = ApproachAndFace;
  targetAction(K::ApproachSameLayerStrikeB) = ApproachAndFace;
  pointAction(K::AttackTowardPoint) = ForcedAttack;
  pointAction(K::MeleeAtPoint) = ForcedTurn;
  return t;
}

}  // namespace

// Built at compile time: constant data, ready before any static initialiser.
constinit const BehaviourHandlerTables kBehaviourHandlers = MakeBehaviourHandlerTables();

namespace {

// The entry of `kind` among one handler type's four range tables.
template <typename Handler>
Handler PickBehaviourEntry(int32_t kind, const Handler* own, const Handler* target, const Handler* point,
                           const Handler* attached) {
  const BEHAVIOUR_RANGE_ID range = GetBehaviourRange(kind);
  // Must come first, since the no-range value has no table and its first kind is no usable base.
  if (range == BEHAVIOUR_RANGE_NONE) return nullptr;
  // The order has to follow the values of BEHAVIOUR_RANGE_ID, because the range is used directly
  // as the index.
  const Handler* const tables[] = {own, target, point, attached};
  // For kind 130 the range is the point one and its first kind 126, so this reads entry 4 of the
  // point table.
  return tables[range][kind - GetBehaviourRangeFirstKind(range)];
}

}  // namespace

BehaviourTransitionHandler GetBehaviourTransition(int32_t kind) {
  const BehaviourHandlerTables& t = kBehaviourHandlers;
  // The four tables are passed in range order; swapping two of the same handler type would still
  // compile and call the wrong handlers.
  return PickBehaviourEntry(kind, t.ownTransitions, t.targetTransitions, t.pointTransitions, t.attachedTransitions);
}

// Answers null for a kind outside 0 to 136 as well as for an empty entry, so a caller must test
// the result before calling it.
BehaviourActionHandler GetBehaviourAction(int32_t kind) {
  const BehaviourHandlerTables& t = kBehaviourHandlers;
  return PickBehaviourEntry(kind, t.ownActions, t.targetActions, t.pointActions, t.attachedActions);
}
