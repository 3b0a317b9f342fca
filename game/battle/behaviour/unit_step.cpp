/*
 * Runs one battle unit's behaviour for a frame: count down its wait, refresh what it knows about
 * itself, choose an action kind, run that kind and send the pad words to its actor.
 * StepUnitRuntime picks the leader or the troop path, and both work through context->current,
 * which must be set before the other functions are called. Role and upkeep come before the choice,
 * because the choosers read the role and flags they leave behind. The kind and its done flag then
 * decide how long the unit waits before it chooses again. Game actions are reached through
 * UnitStepOps, whose entries may be null.
 */
#include "game/battle/behaviour/unit_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/group_follow_actions.h"
#include "game/battle/behaviour/kind_choice.h"
#include "game/battle/behaviour/leader_action_choice.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/unit_actions_orders.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "game/data/state/character_record.h"

namespace {

// Kinds 1, 2, 6 and 135 are results of the troop chooser; 5 and 32 matter here only for the length
// of the wait that follows them.
constexpr int32_t kUnitKindHeldArms = 1;
constexpr int32_t kUnitKindAttachedStrike = 2;
constexpr int32_t kUnitKindWait = 5;
constexpr int32_t kUnitKindAttachedFollow = 6;
constexpr int32_t kUnitKindStrike = 32;
constexpr int32_t kUnitKindAttachedIdle = 135;
constexpr int32_t kUnitMostMasterRow = 2359;
constexpr int32_t kUnitClassBytes = 50;
constexpr float kUnitNearPlayer = 2000.0f;
constexpr float kUnitRivalReach = 3000.0f;
constexpr float kUnitEscortReach = 2000.0f;
constexpr uint32_t kUnitHoldsGroupTarget = 0x1u;
constexpr uint32_t kUnitReevaluating2 = 0x4u;
constexpr uint32_t kUnitNearPlayerFast = 0x100u;
constexpr uint32_t kUnitRivalFar = 0x400u;
constexpr uint32_t kUnitDirectionCount = 14400;

UnitRuntimeRecord* Current(BehaviourContext* context) { return context != nullptr ? context->current : nullptr; }

bool IsPlayerUnit(int32_t unit) {
  const BattleSimServices& services = GetBattleSimServices();
  for (int32_t player = 0; player < 2; ++player) {
    if (services.playerUnit(player) == unit && unit < kSimUnits) return true;
  }
  return false;
}

// Whether route node `area` is one of the two of grid cell (x, z); false
// outside the grid.
bool CellHasArea(int32_t x, int32_t z, uint8_t area) {
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || x < 0 || z < 0 || x >= kBattleGridSide || z >= kBattleGridSide) return false;
  const BattleGridCell& cell = data->grid[z * kBattleGridSide + x];
  return cell.routeNodes[0] == area || cell.routeNodes[1] == area;
}

// The negated test also catches NaN, which would otherwise reach the integer cast. Negative
// positions land in cell 0 along with the first real cell.
int32_t Truncated(float value, float size) {
  if (!(value >= 0.0f)) return 0;
  return static_cast<int32_t>(value / size);
}

}  // namespace

// ------------------------------------------------------------------- the step

namespace {

// A record the step may work on: its index names a unit (and so the
// unit's actor); another would hand the pad to a free actor and release a
// unit that does not exist.
bool IsSteppableRecord(const BehaviourContext* context, const UnitRuntimeRecord* record) {
  return context != nullptr && record != nullptr && record->unit >= 0 && record->unit < kSimUnits;
}

// The opening both classes share: the unit becomes the context's current
// record; a unit without an active group AI record is released and one
// of an army whose units are removed leaves the battle. False when the
// step stops there.
bool EnterUnitStep(BehaviourContext* context, UnitRuntimeRecord* record, const UnitStepOps& ops) {
  // Set before any check, since the functions called later take no record and read the current one
  // from the context.
  context->current = record;
  const GroupAiRecord* group = record->group;
  if (group == nullptr || (group->flags & kGroupAiActive) == 0) {
    GetBattleSimServices().releaseUnit(record->unit);
    return false;
  }
  if (group->army != nullptr && (group->army->flags & kArmyAiRemoveUnits) != 0) {
    if (ops.removeUnitFromBattle != nullptr) ops.removeUnitFromBattle(record->unit);
    return false;
  }
  return true;
}

// The wait runs down by the frame's ticks, the pad reset while it does;
// true once it has run out.
bool RunDownUnitWait(UnitRuntimeRecord* record, int32_t frameTicks) {
  // The comparison keeps the unsigned timer from wrapping below zero, and negative frame ticks
  // count as 0 so that the wait cannot grow. A wait of 12 at 5 ticks a frame goes 7, 2, 0, and the
  // unit acts in that third frame.
  if (record->waitTimer > 0) {
    const uint32_t ticks = static_cast<uint32_t>(std::max(frameTicks, 0));
    record->waitTimer = record->waitTimer > ticks ? record->waitTimer - ticks : 0;
    EndBehaviourStep(record);
  }
  return record->waitTimer == 0;
}

// Either block flag is enough to stop a new choice. The kind stays as it was and is not dispatched
// in that step.
bool IsUnitChoiceHeld(const UnitRuntimeRecord& record) {
  return (record.flags & (kUnitChoiceBlockedA | kUnitChoiceBlockedB)) != 0;
}

// The chosen kind stored and stepped by its action.
void TakeUnitKind(BehaviourContext* context, int32_t kind, const UnitStepOps& ops) {
  // The kind must be stored first, so that the action starts with its entry tick, counter and
  // flags already reset.
  SetUnitActionKind(context, kind);
  if (ops.dispatchBehaviour != nullptr) ops.dispatchBehaviour(context);
}

}  // namespace

// Returns false only for a record that cannot be stepped. A unit that was released or removed on
// entry still counts as handled and returns true, without a pad push.
bool StepLeaderUnitBehaviour(BehaviourContext* context, UnitRuntimeRecord* record, int32_t frameTicks,
                             const UnitStepOps& ops) {
  if (!IsSteppableRecord(context, record)) return false;
  if (!EnterUnitStep(context, record, ops)) return true;
  // This branch ignores the wait timer and makes no choice here: after role, category and upkeep
  // are refreshed, stepActorBoundUnit has the whole step. It also returns before the pad push
  // below.
  if (!TestGameModeFlags(2, 0) && IsTargetActorBound(record)) {
    UpdateUnitOfficerCategory(context);
    UpdateUnitRole(context, ops);
    UpkeepUnitController1(context);
    if (ops.stepActorBoundUnit != nullptr) ops.stepActorBoundUnit(context);
    return true;
  }
  if (RunDownUnitWait(record, frameTicks)) {
    if (!IsUnitChoiceHeld(*record)) {
      UpdateUnitOfficerCategory(context);
      UpdateUnitRole(context, ops);
      // Follows UpdateUnitRole and comes before the choice, so the level and reaction interval are
      // current when a kind is picked.
      UpdateUnitLevelAndInterval(context);
      UpkeepUnitController1(context);
      if (ops.preChooseStep != nullptr) ops.preChooseStep(context);
      int32_t kind = kUnitNoBehaviourKind;
      if (ops.chooseLeaderActionKind != nullptr) kind = ops.chooseLeaderActionKind(context);
      // No chosen kind means the current one goes through the transition handler; without a
      // handler the unit simply carries on with the kind it has.
      if (kind == kUnitNoBehaviourKind) {
        kind = ops.transitionHandler != nullptr ? ops.transitionHandler(context, record->kind) : record->kind;
      }
      TakeUnitKind(context, kind, ops);
    }
    // Outside the hold test on purpose of timing: a held unit gets a new wait too, otherwise its
    // timer would stay at 0 and it would come back here every frame.
    SetUnitWaitAfterAction(context);
  }
  // Reached during the wait as well, so the actor also receives the pad state that RunDownUnitWait
  // has just reset.
  PushUnitPadState(context);
  return true;
}

// The troop path is shorter than the leader's: it has no actor-bound branch, officer category or
// level update, and it uses the second controller's upkeep and chooser.
bool StepTroopUnitBehaviour(BehaviourContext* context, UnitRuntimeRecord* record, int32_t frameTicks,
                            const UnitStepOps& ops) {
  if (!IsSteppableRecord(context, record)) return false;
  if (!EnterUnitStep(context, record, ops)) return true;
  if (RunDownUnitWait(record, frameTicks)) {
    if (!IsUnitChoiceHeld(*record)) {
      UpdateUnitRole(context, ops);
      UpkeepUnitController2(context);
      if (ops.preChooseStep != nullptr) ops.preChooseStep(context);
      int32_t kind = ChooseActionController2(context);
      if (kind == kUnitNoBehaviourKind) kind = ChooseFallbackActionController2(context, ops);
      TakeUnitKind(context, kind, ops);
    }
    SetUnitWaitAfterAction(context);
  }
  PushUnitPadState(context);
  return true;
}

bool StepUnitRuntime(BehaviourContext* context, UnitRuntimeRecord* record, int32_t frameTicks,
                     const UnitStepOps& ops) {
  // A null record falls through to the troop path, whose record check turns it away with false.
  if (record != nullptr && record->controller == kUnitControllerComputer) {
    return StepLeaderUnitBehaviour(context, record, frameTicks, ops);
  }
  return StepTroopUnitBehaviour(context, record, frameTicks, ops);
}

// ----------------------------------------------------------- kinds and waits

void SetUnitActionKind(BehaviourContext* context, int32_t kind) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  // Choosing the running kind again must not restart it, so the entry tick, counter and parameter
  // survive. Once the kind is marked done, the same number counts as a new start and everything
  // below is reset.
  if (kind == record->kind && (record->flags & kUnitKindDone) == 0) {
    record->kind = kind;
    return;
  }
  const BattleSimBlock* block = GetBattleSimBlock();
  record->kindEnteredAt = block != nullptr ? block->tick : 0;
  record->kindCounter = 0;
  // The keep flag works once: it saves the parameter through this change and is cleared, so the
  // next change resets the parameter to -1.
  if ((record->flags & kUnitKeepKindParameter) != 0) {
    record->flags &= ~kUnitKeepKindParameter;
  } else {
    record->kindParameter = -1;
  }
  record->pendingKind = kUnitNoBehaviourKind;
  record->flags &= ~(kUnitKindDone | kUnitKindBits | kUnitKindDestinationFine | kUnitKindDestinationCoarse);
  // Kinds 11 and 12 keep the scratch value they are entered with, so it carries over between the
  // two; entering another kind clears it.
  if (kind != 11 && kind != 12) record->kindScratch = 0;
  record->kind = kind;
}

// Sets the timer that RunDownUnitWait counts down in frame ticks. The tests run from special kinds
// to target state to distance from the players, and the first match wins, so their order is part
// of the result.
void SetUnitWaitAfterAction(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  if (record->kind == kUnitKindWait) {
    record->waitTimer = 12;
    return;
  }
  if (record->kind == kUnitKindStrike && (record->flags & kUnitKindDone) != 0) {
    record->waitTimer = 2;
    return;
  }
  // A unit with the group target flag skips these target tests and goes straight to the distance
  // rule. Others wait 36 without an active target, or 24 when the target is not actor bound.
  if (!IsActiveWithFlag2(record, kUnitHoldsGroupTarget)) {
    const UnitRuntimeRecord* target = record->target;
    if (target == nullptr || !IsActiveUnit(target)) {
      record->waitTimer = 36;
      return;
    }
    if ((target->flags & kUnitRuntimeActorBound) == 0) {
      record->waitTimer = 24;
      return;
    }
  }
  float distance = 0.0f;
  FindNearestPlayerUnit(*record, &distance);
  const bool reevaluating = IsActiveWithFlag2(record, kUnitReevaluating2);
  // With no player unit found the distance is the largest float, so the unit takes this far
  // branch. At 2500 it waits 24, or 12 while reevaluating.
  if (distance > kUnitNearPlayer) {
    record->waitTimer = reevaluating ? 12 : 24;
    return;
  }
  // Role 14 is excluded only from the near-player flag; a reevaluating unit of role 14 is still
  // fast.
  const bool fast = reevaluating || record->role == 25 || record->role == 26 ||
                    (IsActiveWithFlag2(record, kUnitNearPlayerFast) && record->role != 14);
  uint32_t wait = fast ? 6 : 12;
  // Only a wait already cut to 6 can drop to 2, and only for a master row whose person number is
  // below 100.
  if (wait == 6 && GetGameModeValue12() == 5) {
    const CharacterRecord* row = GetUnitMasterRow(*record);
    if (row != nullptr && row->person < 100) wait = 2;
  }
  record->waitTimer = wait;
}

// ---------------------------------------------------------------- the pad

void PushUnitPadState(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  CActDataBase* actor = ActorAt(record->unit);
  if (actor != nullptr && !IsActorStatusBit8Set(record->unit)) {
    actor->GetInput()->SetDirection(record->turnLimit, kUnitDirectionCount);
    // The direction may have changed the actor's state: it is asked again.
    if (!IsActorStatusBit8Set(record->unit)) {
      // Word 0 fills the low 32 bits and word 1 the high 32. The first word is widened before the
      // OR and the second before the shift, as a 32-bit value cannot be shifted by 32.
      actor->GetInput()->SetInputWord(static_cast<uint64_t>(record->padWords[0]) |
                                      static_cast<uint64_t>(record->padWords[1]) << 32);
    }
  }
  if ((record->flags & kUnitFacingResetPending) == 0) return;
  // Cleared before the army is looked at, so a request that fails the checks below is dropped and
  // not retried on a later frame.
  record->flags &= ~kUnitFacingResetPending;
  const BattleArmyRecord* army = GetUnitBattleArmy(record);
  if (army == nullptr || !IsArmyOnField(*army) ||
      (army->flagsB & 0x2u) != 0 || army->side != GetUnitRecordSide(record->unit)) {
    return;
  }
  // Runs after the pad direction was sent, so the heading of 0 set here is the last one written in
  // this step.
  if (actor != nullptr) SetActorDirection(GetActorManager(), record->unit, 0.0f, GetActorPosition(record->unit));
}

// ------------------------------------------------ the choice of attached units

int32_t ChooseActionController2(BehaviourContext* context) {
  // The tests are in order of priority and the first that holds decides. Returning no kind is a
  // normal result: the caller then asks ChooseFallbackActionController2.
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return kUnitNoBehaviourKind;
  // UpdateUnitRole gives role 23 to a unit without strength or battle record, so such a unit idles
  // before anything else is considered.
  if (record->role == 23) return kUnitKindAttachedIdle;
  if (record->kind == kUnitKindHeldArms) return kUnitKindHeldArms;
  // The army's order, not its AI state: kinds 1 and 6 last only while the
  // army holds (order 17) or retreats (order 9).
  const int32_t order = GetUnitArmyOrder(record);
  if (record->role == 22 && order == kArmyOrderHalt && IsActorStatusFlagged(record)) return kUnitKindHeldArms;
  if (UnitAccepts(record, 9)) return kUnitKindAttachedStrike;
  if (IsUnitHeldBack(context)) return kUnitKindAttachedIdle;
  // Tested after the hold, so a stop request stays pending while the unit is held back and is used
  // up only when this line is reached.
  if (ConsumeUnitStopRequest(context)) return kUnitKindAttachedIdle;
  // A unit already following is not given the kind afresh; the fallback passes kind 6 to the
  // transition handler, which can end it.
  if (record->kind == kUnitKindAttachedFollow) return kUnitNoBehaviourKind;
  if (IsArmyKind9Engage(record)) return kUnitKindAttachedFollow;
  return kUnitNoBehaviourKind;
}

// Needs both an arms kind and bit 0x1000 in the actor's first status flags; a missing actor counts
// as not flagged.
bool IsActorStatusFlagged(const UnitRuntimeRecord* record) {
  if (record == nullptr) return false;
  CActDataBase* actor = ActorAt(record->unit);
  return actor != nullptr && IsArmsKind(actor->GetStatus()->kind) && (actor->GetStatus()->FirstFlags() & 0x1000u) != 0;
}

bool IsUnitHeldBack(BehaviourContext* context) {
  const UnitRuntimeRecord* record = Current(context);
  // The suspend test precedes the null check, so a suspended battle holds back even a context
  // without a current unit.
  if (TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB)) return true;
  if (record == nullptr) return false;
  const ArmyAiRecord* ai = GetUnitArmyAiRecord(record);
  if (ai != nullptr && (ai->flags & 0x100000u) != 0 && TestGameModeFlags(0x2000000u | 4u, 0)) return true;
  const BattleArmyRecord* army = GetUnitBattleArmy(record);
  // Both bits of 0x40002 must be set, and only for side 0; one of them alone does not hold the
  // unit.
  return GetUnitRecordSide(record->unit) == 0 && army != nullptr && (army->flagsB & 0x40002u) == 0x40002u;
}

bool ConsumeUnitStopRequest(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || (record->flags & kUnitStopRequest) == 0) return false;
  // The flag goes even when mode flag 4 makes the result false, so a request made in that mode is
  // discarded and does not fire later.
  record->flags &= ~kUnitStopRequest;
  return !TestGameModeFlags(4, 0);
}

// The listed kinds belong to attached units and may continue through their own transition handler.
// A unit arriving with another kind has its behaviour state released first and then starts at
// idle, kind 135.
int32_t ChooseFallbackActionController2(BehaviourContext* context, const UnitStepOps& ops) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return kUnitKindAttachedIdle;
  switch (record->kind) {
    case 1:
    case 2:
    case 6:
    case 36:
    case 135:
    case 136:
      return ops.attachedTransitionHandler != nullptr ? ops.attachedTransitionHandler(context, record->kind)
                                                      : record->kind;
    default:
      if (ops.releaseBehaviourState != nullptr) ops.releaseBehaviourState(context);
      return kUnitKindAttachedIdle;
  }
}

void ClearUnitTargetForPoint(BehaviourContext* context, int32_t point, const UnitStepOps& ops) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  if (record->target != nullptr && ops.releaseBehaviourState != nullptr) ops.releaseBehaviourState(context);
  // The range is checked before the narrowing cast, so -1 or a number that is too large becomes
  // the no-point value and does not wrap to a valid point.
  record->targetPoint = static_cast<uint8_t>(point >= 0 && point < kUnitNoTargetPoint ? point : kUnitNoTargetPoint);
}

// ------------------------------------------------------------------ the upkeep

const CharacterRecord* GetUnitMasterRow(const UnitRuntimeRecord& record) {
  const BattleUnitRecord* battleUnit = GetUnitRecord(record.unit);
  // Checks the row against 0..2359 before the table is read; callers must handle null for a unit
  // without a usable row.
  if (battleUnit == nullptr || battleUnit->masterRow < 0 || battleUnit->masterRow > kUnitMostMasterRow) return nullptr;
  return GetCharacterRecord(GetCharacterTable(), battleUnit->masterRow);
}

// Limits the byte to 0..49 and folds a missing row into the same no-class value, so callers have
// one failure case to test.
int32_t GetUnitClassByte(const UnitRuntimeRecord& record) {
  const CharacterRecord* row = GetUnitMasterRow(record);
  if (row == nullptr || row->byte32 < 0 || row->byte32 >= kUnitClassBytes) return kUnitNoClassByte;
  return row->byte32;
}

bool IsShooterRowUnit(const UnitRuntimeRecord& record) {
  constexpr int16_t kShooterRowType = 189;
  const CharacterRecord* row = GetUnitMasterRow(record);
  return row != nullptr && row->typeCode == kShooterRowType;
}

void UpdateUnitOfficerCategory(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  const int32_t c = GetUnitClassByte(*record);
  if (c == kUnitNoClassByte) {
    record->officerCategory = 0;
    return;
  }
  // Class 2 skips this test and keeps its own number. For the rest, a unit that accepts event 15
  // gets 13 when its class is 4 and 12 otherwise.
  if (c != 2 && UnitAccepts(record, 15)) {
    record->officerCategory = c == 4 ? 13 : 12;
    return;
  }
  // Classes 1 and 14 write nothing, so the category from an earlier step stays in force.
  if (c != 1 && c != 14) record->officerCategory = static_cast<uint8_t>(c);
}

// Earlier tests override later ones: player control, then lost strength, then event 15, and only
// then the class byte. The choosers, waits, escort and rival code all compare these role numbers,
// so a changed number must be changed there too.
void UpdateUnitRole(BehaviourContext* context, const UnitStepOps& ops) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  if (IsPlayerUnit(record->unit) && !TestGameModeFlags(2, 0)) {
    record->role = 24;
    return;
  }
  const BattleUnitRecord* battleUnit = GetUnitRecord(record->unit);
  // Written as a negated comparison so that a NaN strength also counts as none left.
  if (battleUnit == nullptr || !(battleUnit->strength > 0.0f)) {
    if (ops.releaseBehaviourState != nullptr) ops.releaseBehaviourState(context);
    record->role = 23;
    return;
  }
  if (UnitAccepts(record, 15)) {
    record->role = IsActiveWithFlag2(record, kUnitReevaluating2) ? 12 : 7;
    return;
  }
  const CharacterRecord* row = GetUnitMasterRow(*record);
  int32_t role = 0;
  switch (GetUnitClassByte(*record)) {
    case 1: {
      const bool status = ops.queryActorStatus != nullptr && ops.queryActorStatus(record->unit);
      role = status ? 1 : 0;
      break;
    }
    case 5: role = 15; break;
    case 6: role = 13; break;
    case 7: role = 16; break;
    case 8: role = 14; break;
    case 9: role = 17; break;
    case 10: role = 3; break;
    case 11: role = row->weaponType == 22 ? 9 : 2; break;
    case 16:
    case 21:
    case 22: role = 10; break;
    case 17: role = 18; break;
    case 18: role = 19; break;
    case 19: role = 20; break;
    case 20:
    case 30: role = 4; break;
    case 23: role = 5; break;
    case 24:
    case 25: role = 21; break;
    case 26:
    case 27: role = 8; break;
    case 28:
    case 29: role = 22; break;
    case 31: role = 25; break;
    case 32: role = 26; break;
    // Covers both unlisted classes and units without a class byte.
    default: role = IsActiveWithFlag2(record, kUnitReevaluating2) ? 11 : 0; break;
  }
  record->role = static_cast<uint8_t>(role);
}

bool IsRivalInReach(int32_t candidate, const UnitRuntimeRecord& unit) {
  const UnitRuntimeRecord* other = GetUnitRuntimeRecord(candidate);
  if (other == nullptr || !IsActiveUnit(other)) return false;
  if (GetUnitRecordSide(candidate) == GetUnitRecordSide(unit.unit)) return false;
  // The flag is read from the candidate, not from the searching unit: a flagged candidate is in
  // reach up to 6000, another up to 3000, both limits included.
  const float reach = (other->flags2 & kUnitRivalFar) != 0 ? 2.0f * kUnitRivalReach : kUnitRivalReach;
  return HorizontalDistance(other->position, unit.position) <= reach;
}

bool PickUnitRival(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return false;
  // Nine calls in ten give up here, which spreads the full search over many steps. The draw comes
  // from the shared generator, so adding or removing one shifts the later numbers for its other
  // users.
  if (NextRandom() % 100u < 90u) return false;
  const int32_t start = static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(kSimUnits));
  // Counting from 1 to kSimUnits visits each unit once and ends on the start itself. A start of 5
  // tries 6 first, wraps to 0 after the last unit and finishes with 5.
  for (int32_t i = 1; i <= kSimUnits; ++i) {
    const int32_t candidate = (start + i) % kSimUnits;
    if (!IsRivalInReach(candidate, *record)) continue;
    record->rivalUnit = candidate;
    return true;
  }
  return false;
}

// Works out the AI level, 0 to 15, and the reaction interval. The two early exits set level 15 and
// leave the interval as it was.
void UpdateUnitLevelAndInterval(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  constexpr int32_t kMostLevel = 15;
  if (TestGameModeFlags(2, 0) && IsTargetActorBound(record)) {
    record->aiLevel = kMostLevel;
    return;
  }
  const BattleUnitRecord* battleUnit = GetUnitRecord(record->unit);
  const BattleArmyRecord* army = GetUnitBattleArmy(record);
  if (battleUnit != nullptr && (battleUnit->flags & kUnitFlagCapped) != 0 && army != nullptr &&
      (army->flags & 0x1000u) != 0) {
    record->aiLevel = kMostLevel;
    return;
  }
  static constexpr float kSelectorBase[] = {1.0f, 1.0f, 3.0f, 5.0f, 7.0f, 7.0f};
  static constexpr float kGradeBias[] = {-3.0f, -1.0f, 0.0f, 1.0f, 3.0f};
  const GameModeState* mode = GetGameModeState();
  const int32_t selector = std::clamp(mode->modeNumber.load(std::memory_order_relaxed), 0, 5);
  const uint32_t modeLevel = static_cast<uint32_t>(mode->modeLevel.load(std::memory_order_relaxed));
  const int32_t grade = army != nullptr ? army->grade : -1;
  // Mode number 3, mode level 4 and grade 4 give 5 + 2 + 3 = 10. A missing army or a grade outside
  // 0..4 adds no bias.
  float level = kSelectorBase[selector] + 0.5f * static_cast<float>(modeLevel) +
                (grade >= 0 && grade <= 4 ? kGradeBias[grade] : 0.0f);
  const int32_t side = army != nullptr ? army->side : kBattleNoSide;
  if (mode->effectiveMode.load(std::memory_order_relaxed) >= 5) {
    bool playerSide = false;
    const BattleSimServices& services = GetBattleSimServices();
    for (int32_t player = 0; player < 2; ++player) {
      const BattleArmyRecord* playerArmy = GetArmyRecord(services.playerArmy(player));
      if (playerArmy != nullptr && playerArmy->side == side && side >= 0 && side < kBattleDataSides) playerSide = true;
    }
    // From effective mode 5 on, 7 divides the sides: a 4 on a player's side rises to 7, while a 10
    // on another side falls to 7. The side value is added afterwards and can still move the level
    // past 7.
    level = playerSide ? std::max(level, 7.0f) : std::min(level, 7.0f);
  }
  const float sideValue =
      side >= 0 && side < kBattleDataSides ? static_cast<float>(GetBattleSimServices().sideValue(side)) : 0.0f;
  if (IsActiveWithFlag2(record, 0x8u)) {
    record->aiLevel = kMostLevel;
  } else {
    // A side value of 2000 adds one level, so 10 becomes 11. Limiting the sum before the cast
    // keeps it within the byte, and fractions are dropped.
    const float raised = level + sideValue / 2000.0f;
    record->aiLevel = static_cast<uint8_t>(raised > 0.0f ? std::min(raised, static_cast<float>(kMostLevel)) : 0.0f);
  }
  // Mode level 4 and side value 2000 give 1200 - 40 - 30 = 1130. The result never goes below 100,
  // and one too large for 16 bits leaves the old interval in place.
  const float interval = 1200.0f - 10.0f * static_cast<float>(modeLevel) - 3.0f * sideValue / 200.0f;
  const float kept = std::max(std::trunc(interval), 100.0f);
  if (kept < 65535.0f) record->reactionInterval = static_cast<uint16_t>(kept);
}

void UpdateUnitRival(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  if (record->role == 26) {
    record->rivalUnit = kBattleNoUnit;
    return;
  }
  // The current rival is checked again each time, so one that became inactive or moved out of
  // reach is dropped, and the search below may replace it in the same call.
  if (record->rivalUnit != kBattleNoUnit && !IsRivalInReach(record->rivalUnit, *record)) {
    record->rivalUnit = kBattleNoUnit;
    record->rivalFlag = 0;
  }
  // The search, with its random draws, runs only while there is no rival; the flag marks a newly
  // found one.
  if (record->rivalUnit == kBattleNoUnit && PickUnitRival(context)) record->rivalFlag = 1;
}

void CheckUnitEscort(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr || record->escortedUnit < 0 || record->escortedUnit >= kSimUnits) return;
  const UnitRuntimeRecord* escorted = GetUnitRuntimeRecord(record->escortedUnit);
  if (escorted == nullptr || !IsActiveUnit(escorted)) {
    record->escortedUnit = kBattleNoUnit;
    return;
  }
  // An inactive escorted unit was dropped above for any role. The side, engagement and distance
  // rules apply to role 2 alone.
  if (record->role != 2) return;
  if (GetUnitRecordSide(record->escortedUnit) != GetUnitRecordSide(record->unit) || !CanEngageNow(escorted) ||
      HorizontalDistance(escorted->position, record->position) > kUnitEscortReach) {
    record->escortedUnit = kBattleNoUnit;
  }
}

// Clears a destination flag once the unit has arrived or its target cell no longer holds the
// destination area. The same stored cell pair is read in 1000-unit cells for one flag and in
// 250-unit cells for the other, and nothing is set here.
void UpdateUnitDestinationFlags(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  const int32_t destX = record->destinationCell[0];
  const int32_t destZ = record->destinationCell[1];
  const uint8_t area = record->destinationArea;
  const int32_t cellX = Truncated(record->position.x, 1000.0f);
  const int32_t cellZ = Truncated(record->position.z, 1000.0f);
  if ((cellX == destX && cellZ == destZ) || !CellHasArea(destX, destZ, area)) {
    record->flags &= ~kUnitKindDestinationFine;
  }
  // At x 2600 the unit is in cell 2 above and in coarse cell 10 here; 10 / 4 leads back to grid
  // cell 2.
  const int32_t coarseX = Truncated(record->position.x, 250.0f);
  const int32_t coarseZ = Truncated(record->position.z, 250.0f);
  // A coarse cell is a quarter of a grid cell on each axis; a grid index
  // outside the grid reads 0.
  auto gridOf = [](int32_t coarse) {
    // The unsigned conversion turns a negative index into a very large one, so a single comparison
    // rejects both ends.
    const uint32_t cell = static_cast<uint32_t>(coarse) / 4u;
    return cell < static_cast<uint32_t>(kBattleGridSide) ? static_cast<int32_t>(cell) : 0;
  };
  if ((coarseX == destX && coarseZ == destZ) || !CellHasArea(gridOf(destX), gridOf(destZ), area)) {
    record->flags &= ~kUnitKindDestinationCoarse;
  }
}

void CheckUnitMountLink(BehaviourContext* context) {
  constexpr int32_t kRidingEvent = 15;
  UnitRuntimeRecord* record = Current(context);
  // A unit that accepts the riding event keeps its link untouched; only the others have theirs
  // checked.
  if (record == nullptr || UnitAccepts(record, kRidingEvent)) return;
  MountRecord* mount = record->mount < kUnitNoMount ? GetMountRecord(record->mount) : nullptr;
  if (mount != nullptr && (mount->flags & kMountMayTakeOwner) != 0) {
    // An ownerless mount is claimed by the first unit that gets here. A later unit linked to it
    // fails the next test and loses its link, so a mount keeps one owner.
    if (mount->ownerUnit == kBattleNoUnit) mount->ownerUnit = record->unit;
    if (mount->ownerUnit == record->unit) return;
  }
  record->mount = kUnitNoMount;
}

void UpdateUnitSurfaceFlag(BehaviourContext* context) {
  constexpr uint32_t kStageSurfaces = 0x4000u;
  constexpr float kProbeHeight = 30000.0f;
  constexpr float kStepUp = 200.0f;
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  // Cleared first, so the flag cannot outlive a mode without stage surfaces or a probe that
  // misses.
  record->flags &= ~kUnitOnSurface;
  if (!TestGameModeFlags(kStageSurfaces, 0)) return;
  const hxgl::S_VECTOR4 probe{record->position.x, kProbeHeight, record->position.z, 1.0f};
  // Below 0: the probe met no deployment surface.
  const float height = GetActorServices().deployHeightAt(&probe);
  // At y 100 a surface at 250 counts, being within the 200 step, and one at 350 does not. There is
  // no upper limit: a unit high above the surface is flagged too.
  if (height >= 0.0f && record->position.y + kStepUp >= height) record->flags |= kUnitOnSurface;
}

bool HasWayTowardArea(int32_t area, int32_t next) {
  BattleDataBlock* data = GetBattleDataBlock();
  RouteBuildState* routes = GetBattleSimServices().routeTableState();
  // The next area over open links (table B, its column made ready first):
  // the area itself, `next` when linked to it, else a neighbour nearer to
  // it; 128 when there is none.
  const int32_t step = NextAreaToward(data, routes, area, next, kRouteTableB, true);
  if (step < 0 || step >= kBattleRouteNodes) return false;
  if (step == next) return true;
  // A neighbour nearer over a one-way link is still no way to an area the
  // unit's own area cannot reach.
  return ReadSecondRouteTableEntry(data, routes, next, GetRouteNodeRecord(area), true) != kRouteUnreachable;
}

void UpdateUnitRouteFlags(BehaviourContext* context) {
  constexpr uint32_t kKeepRetreatFlags = 4u;
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  const GroupAiRecord* group = record->group;
  if (group != nullptr && !IsNodeNear(group->node, record->destinationArea)) {
    record->flags |= kChoiceOffGroupRoute;
  } else {
    record->flags &= ~kChoiceOffGroupRoute;
  }
  // Both flags are rebuilt from nothing on each call, so a no-next-area mark disappears as soon as
  // the army's order is no longer retreat.
  record->flags &= ~(kUnitNoNextArea | kUnitEngageAnyway);
  if (TestGameModeFlags(kKeepRetreatFlags, 0) || GetUnitArmyOrder(record) != kArmyOrderRetreat) return;
  // Only a unit that follows its group's route retreats with it (kind 6),
  // and only while it has a way on toward the group's next node.
  if ((record->flags2 & kUnitFollowsRoute) == 0 || group == nullptr ||
      !HasWayTowardArea(record->destinationArea, group->stepNode)) {
    record->flags |= kUnitNoNextArea;
  }
}

// Compares the actors' positions of the two players with the record's own. Without a usable player
// it returns kBattleNoUnit and the largest float as distance; on a tie the first player wins.
int32_t FindNearestPlayerUnit(const UnitRuntimeRecord& record, float* distance) {
  const BattleSimServices& services = GetBattleSimServices();
  int32_t nearest = kBattleNoUnit;
  float best = std::numeric_limits<float>::max();
  for (int32_t player = 0; player < 2; ++player) {
    const int32_t unit = services.playerUnit(player);
    if (unit < 0 || unit >= kSimUnits) continue;
    const hxgl::S_VECTOR4* at = GetActorPosition(unit);
    if (at == nullptr) continue;
    const float d = HorizontalDistance(*at, record.position);
    if (d < best) {
      best = d;
      nearest = unit;
    }
  }
  if (distance != nullptr) *distance = best;
  return nearest;
}

// Needs the role to be up to date, because the escort and rival checks read it; the step function
// therefore calls UpdateUnitRole first.
void UpkeepUnitController1(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  CheckUnitMountLink(context);
  UpdateUnitSurfaceFlag(context);
  UpdateUnitRouteFlags(context);
  UpdateUnitDestinationFlags(context);
  CheckUnitEscort(context);
  UpdateUnitRival(context);
  record->nearestPlayerUnit = FindNearestPlayerUnit(*record);
}

// Leaves out mount, route, destination and escort checks, so those flags and links are not
// refreshed for units stepped on the troop path.
void UpkeepUnitController2(BehaviourContext* context) {
  UnitRuntimeRecord* record = Current(context);
  if (record == nullptr) return;
  UpdateUnitSurfaceFlag(context);
  UpdateUnitRival(context);
  record->nearestPlayerUnit = FindNearestPlayerUnit(*record);
}
