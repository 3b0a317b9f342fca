/*
 * Keeps units in a stance, a facing or a wait, and provides the small tests and pad operations
 * that other action handlers share. A handler is called again on each step of its kind: it asks
 * which events the actor accepts and how long the kind has run, then renews a pad request or ends
 * the kind. The phase bit separates the step that posts an event or takes a stance from the steps
 * that follow it. Ending normally resets the pad first; handlers whose last request must survive
 * mark the kind done without that reset.
 */
#include "game/battle/behaviour/unit_actions_stance.h"

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/target_actions.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_actions_orders.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/mount_record.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"

// Sections: shared tests, pad stances, the idle kind, event holds, facing
// kinds, stops and pauses, role and item kinds.

namespace {

constexpr uint32_t kGuardTaken = 0x10000000u;
constexpr uint32_t kStrikeRequest = 0x2000004u;
constexpr uint32_t kRoleChangeRequest = 0x8000010u;

// Unit runtime flag bits only these kinds touch.
constexpr uint32_t kUnitFacedFocus = 1u << 19;
// A mount record called by its owner.
constexpr uint32_t kMountCalled = 1u << 9;

// Game-mode flags: the battle paused for a scene (first word 0x180000,
// second word 0x1000), the players' units steered by the AI (2) and no
// army retirement (4).
constexpr uint32_t kModeSceneA = 0x180000u;
constexpr uint32_t kModeSceneB = 0x1000u;
constexpr uint32_t kModeAiPlayers = 0x2u;
constexpr uint32_t kModeNoRetirement = 0x4u;

// The engaged group's position is what a group faces while it fights.
const hxgl::S_VECTOR4* GroupFocusPoint(const UnitRuntimeRecord* record) {
  // Points into the engaged group's record, so callers read its current position; null when there
  // is no group or no engagement.
  const GroupAiRecord* group = record->group;
  if (group == nullptr || group->engagedGroup == nullptr) return nullptr;
  return &group->engagedGroup->position;
}

}  // namespace

// ---------------------------------------------------------------- shared tests

bool IsKindPhaseSet(const UnitRuntimeRecord* record) {
  return record != nullptr && (record->flags & kBehaviourPhase) != 0;
}

// Measures from the unit to the point. Handlers that need the opposite direction call AngleToPoint
// themselves with the arguments exchanged.
float AngleFromUnitTo(const UnitRuntimeRecord* record, const hxgl::S_VECTOR4& point) {
  return AngleToPoint(&record->position, &point);
}

// Resets the pad before marking the end, so use MarkBehaviourDone alone when a request just made
// has to stay. Null is accepted, which ActionStop relies on when its range holds no record.
void FinishBehaviourKind(UnitRuntimeRecord* record, int32_t pending) {
  if (record == nullptr) return;
  ResetBehaviourState(record);
  MarkBehaviourDone(record, pending);
}

// ----------------------------------------------------------------- pad stances

void HoldGuardStance(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  if (record->padWords[0] == kGuardTaken && record->padWords[1] == 0) {
    KeepBehaviourTurning(record, angle);
    return;
  }
  KeepBehaviour5(record);
}

void HoldBlockStance(UnitRuntimeRecord* record) {
  if (record == nullptr) return;
  KeepBehaviour17(record);
}

void HoldBlockFacing(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  TurnKeepBehaviour17(record, angle);
}

// Uses the guard stance only when the mode lets the AI steer the players' units and this unit is
// active and bound to an actor; otherwise behaviour 13 is kept.
void GuardStanceFacing(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  if (TestGameModeFlags(kModeAiPlayers, 0) && (record->flags & kUnitRuntimeActive) != 0 &&
      (record->flags & kUnitRuntimeActorBound) != 0) {
    HoldGuardStance(record, angle);
    return;
  }
  KeepBehaviour13UnlessHeld(record, angle);
}

// Behaviour 15 is kept only for a unit whose group has nothing to fight. A unit without a group
// just gets its pad reset.
void HoldInputIdle(UnitRuntimeRecord* record) {
  if (record == nullptr) return;
  if (record->group == nullptr || (record->group->flags & kGroupAiNothingToFight) == 0) {
    ResetBehaviourState(record);
    return;
  }
  KeepBehaviour15(record);
}

// ------------------------------------------------------------- the idle kind

void ActionIdle(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (record->role == 23 || TestGameModeFlags(kModeSceneA, kModeSceneB)) {
    ResetBehaviourState(record);
    return;
  }
  if (IsActiveWithFlag2(record, kBehaviourHoldsTurn) || record->role == 21) return;
  record->gimmickIndex = -1;
  record->timedEntryIndex = -1;
  if (const UnitRuntimeRecord* player = GetUnitRuntimeRecord(record->nearestPlayerUnit)) {
    if (!TurnUnitToward(record, AngleFromUnitTo(record, player->position), kUnitFacingTolerance)) {
      FinishBehaviourKind(record);
    }
  } else if (record->role == 26) {
    const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
    const int32_t player = army != nullptr ? army->army - kFirstPlayerArmy : -1;
    const int32_t unit = player == 0 || player == 1 ? GetBattleSimServices().playerUnit(player) : kBattleNoUnit;
    if (unit < 0 || unit >= kSimUnits) {
      HoldInputIdle(record);
      return;
    }
    if (TurnUnitToward(record, AngleFromUnitTo(record, *GetActorPosition(unit)), kUnitFacingTolerance)) return;
  }
  constexpr uint32_t kIdleHoldAfter = 180;
  if (GetKindElapsedTicks(record) > kIdleHoldAfter) {
    HoldInputIdle(record);
  } else {
    ResetBehaviourState(record);
  }
}

// ------------------------------------------------------------- event holds

void ActionHoldAction9(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (!UnitAccepts(record, 9)) {
    FinishBehaviourKind(record);
    return;
  }
  constexpr uint32_t kQuietTicks = 60;
  // For the first 60 ticks the request is empty; from then on the strike request is renewed on
  // each step until event 9 is no longer accepted.
  ResetBehaviourState(record, GetKindElapsedTicks(record) < kQuietTicks ? 0 : kStrikeRequest, 0);
}

void ActionHoldAction25(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (UnitAccepts(record, 25)) {
    TakeEvasionStep(record);
    return;
  }
  // The next kind is chosen while evaluating the argument, so ChooseKindAfterEvasion sees the
  // record before the pad reset.
  FinishBehaviourKind(record, ChooseKindAfterEvasion(record));
}

void ActionHoldAction7Facing(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (!UnitAccepts(record, 7)) {
    FinishBehaviourKind(record);
    return;
  }
  // The turn value is the unit's own heading, so it is held where it already faces.
  SetBehaviourTurnValue(record, record->heading);
}

void ActionHoldAction37(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (UnitAccepts(record, 37)) {
    ResetBehaviourStateB(record);
  } else {
    FinishBehaviourKind(record);
  }
}

// Resets the pad for 60 ticks, then tries on each step up to tick 180 to post the events. Once
// that succeeds the phase is set, and the kind ends when event 38 is no longer accepted. Passing
// tick 180 ends it in either phase.
void ActionTimedAction5Or41(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const uint32_t elapsed = GetKindElapsedTicks(record);
  if (elapsed > 180) {
    FinishBehaviourKind(record);
    return;
  }
  if (IsKindPhaseSet(record)) {
    if (!UnitAccepts(record, 38)) FinishBehaviourKind(record);
    return;
  }
  if (elapsed >= 60 && PostUnitEvents5Or41(record)) {
    ResetBehaviourStateC(record);
    record->flags |= kBehaviourPhase;
    return;
  }
  ResetBehaviourState(record);
}

// Renews behaviour 2 while event 15 is accepted. Afterwards the unit's mount record is marked as
// called and given this unit as owner, unless the AI steers the unit's actor; a unit without a
// mount record just finishes.
void ActionHoldAction15(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  if (UnitAccepts(record, 15)) {
    BeginBehaviour2(record);
    return;
  }
  const bool aiSteersActor = TestGameModeFlags(kModeAiPlayers, 0) && (record->flags & kUnitRuntimeActive) != 0 &&
                             (record->flags & kUnitRuntimeActorBound) != 0;
  if (!aiSteersActor) {
    if (MountRecord* mount = GetMountRecord(record->mount)) {
      mount->flags |= kMountCalled;
      mount->ownerUnit = record->unit;
    }
  }
  FinishBehaviourKind(record);
}

// ------------------------------------------------------------- facing kinds

void ActionFaceFocusStaggered(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  record->flags &= ~kUnitFacedFocus;
  // Units start facing one after another, not all in one frame.
  const uint32_t stagger = static_cast<uint32_t>(record->unit >= 0 ? record->unit % 120 : 0);
  if (GetKindElapsedTicks(record) < stagger) {
    ResetBehaviourState(record);
    return;
  }
  // A live target comes before the group's focus. With neither, no turn is needed and the kind
  // finishes at once.
  bool turning = false;
  if (HasLiveTarget(record)) {
    turning = TurnUnitTowardTarget(record, kUnitFacingTolerance);
  } else if (const hxgl::S_VECTOR4* focus = GroupFocusPoint(record)) {
    turning = TurnUnitToward(record, AngleFromUnitTo(record, *focus), kUnitFacingTolerance);
  }
  if (!turning) FinishBehaviourKind(record);
}

// Faces the target, or else the group's focus, for as long as the scratch byte allows in steps of
// 60 ticks. Elite units and those accepting event 15 go on to a guard stance; the others take the
// block stance once they face the focus, and the phase bit marks that it has been taken.
void ActionFaceFocusTimed(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  record->flags &= ~kUnitFacedFocus;
  // The limit is reached on its tick: a scratch byte of 0 ends the kind in
  // the frame it is entered, unless the group extends it.
  if (GetKindElapsedTicks(record) >= static_cast<uint32_t>(record->kindScratch) * 60u) {
    const GroupAiRecord* group = record->group;
    if (group == nullptr || (group->flags & kGroupAiCombatLock) == 0) {
      FinishBehaviourKind(record);
      return;
    }
    // The group's lock counter is added to the limit: a scratch of 2 is reached at tick 120, and a
    // counter of 3 makes it 5, which lasts to tick 300.
    record->kindScratch = static_cast<uint8_t>(record->kindScratch + group->combatLockCounter);
  }
  float angle = record->heading;
  if (HasLiveTarget(record)) {
    angle = AngleFromUnitTo(record, record->target->position);
  } else if (const hxgl::S_VECTOR4* focus = GroupFocusPoint(record)) {
    angle = AngleFromUnitTo(record, *focus);
  }
  const bool event15 = UnitAccepts(record, 15);
  if (IsActiveWithFlag2(record, kUnitElite) || event15) {
    if (TurnUnitToward(record, angle, kUnitFacingTolerance)) return;
    // The stance gets the reverse of the present heading: pi/2 becomes 3pi/2 and wraps to -pi/2.
    const float away = WrapAngleOnce(record->heading + hxgl::kPi);
    if (event15) {
      HoldGuardStance(record, away);
    } else {
      GuardStanceFacing(record, away);
    }
    return;
  }
  if (!UnitAccepts(record, 5) && !UnitAccepts(record, 39)) ResetBehaviourState(record);
  // Once the stance is taken, later steps only keep it turned toward the current angle, so a
  // moving target is followed.
  if (IsKindPhaseSet(record)) {
    HoldBlockFacing(record, angle);
    return;
  }
  if (TurnUnitToward(record, angle, kUnitFacingTolerance)) return;
  HoldBlockStance(record);
  record->flags |= kBehaviourPhase;
}

void ActionTurnAwayFromPlayer(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  constexpr uint32_t kTurnTicks = 30;
  // An index of kSimUnits or above means no player was found. This is tested before the index is
  // used for a position.
  const int32_t player = FindNearestPlayerUnit(*record);
  if (GetKindElapsedTicks(record) > kTurnTicks || !UnitAccepts(record, 15) || player >= kSimUnits) {
    FinishBehaviourKind(record);
    return;
  }
  // Measured from the player to the unit and then reversed, so the angle passed on is the bearing
  // from the unit to the player: 0 becomes pi.
  const float fromPlayer = AngleToPoint(GetActorPosition(player), &record->position);
  HoldGuardStance(record, WrapAngleOnce(fromPlayer + hxgl::kPi));
}

void ActionDodgeRival(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  // The stance is renewed before the time test, so on the last step the finishing reset has the
  // final word on the pad.
  KeepBehaviour5(record);
  constexpr uint32_t kDodgeTicks = 90;
  if (GetKindElapsedTicks(record) > kDodgeTicks) FinishBehaviourKind(record);
}

void ActionFaceCloseTarget(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  constexpr float kCloseRange = 500.0f;
  if (HasLiveTarget(record) && !(HorizontalDistance(record->position, record->target->position) > kCloseRange)) {
    // A kind of one step. The turn just started has to stay on the pad, so the end is marked
    // without a reset; a missing or distant target takes the resetting end below.
    StartBehaviourTurn(record, AngleFromUnitTo(record, record->target->position));
    MarkBehaviourDone(record);
    return;
  }
  FinishBehaviourKind(record);
}

// The application's state byte and the voice of the challenge (voice 9,
// unless one is playing) join here once the battle reaches them.
void ActionChallengeUnit(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const uint32_t elapsed = GetKindElapsedTicks(record);
  if (TestGameModeFlags(kModeNoRetirement, 0) || elapsed > 180) {
    FinishBehaviourKind(record);
    return;
  }
  if (IsKindPhaseSet(record)) {
    if (!UnitAccepts(record, 38)) FinishBehaviourKind(record);
    return;
  }
  if (elapsed < 60) {
    const UnitRuntimeRecord* challenged = GetUnitRuntimeRecord(record->challengedUnit);
    if (challenged == nullptr) {
      FinishBehaviourKind(record);
      return;
    }
    // The challenger turns its back to where the challenged unit stands.
    const float angle = AngleToPoint(&challenged->position, &record->position);
    if (!TurnUnitToward(record, angle, kUnitFacingTolerance)) ResetBehaviourState(record);
    return;
  }
  if (PostUnitEvents5Or41(record)) {
    ResetBehaviourStateC(record);
    record->flags |= kBehaviourPhase;
    return;
  }
  ResetBehaviourState(record);
}

// ---------------------------------------------------------- stops and pauses

void ActionStop(UnitRuntimeRecord* const* range) { FinishBehaviourKind(RangeRecord(range)); }

// Keeps the pad reset until event 5 is accepted. ActionHoldAction2 and ActionChangeRoleByActor
// name this kind as their successor.
void ActionStrikePause(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  ResetBehaviourState(record);
  if (UnitAccepts(record, 5)) MarkBehaviourDone(record);
}

// Lasts as long as the army is under the halt that ActionHaltArmy writes. Any other order, or a
// missing army record, ends it; the pad is reset in both cases.
void ActionWaitArmyHalted(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (army == nullptr || army->order != kArmyOrderHalt) MarkBehaviourDone(record);
  ResetBehaviourState(record);
}

// Follows ActionTakeOrderPosition and leaves the pad alone until the army's order changes.
void ActionHoldOrderPosition(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (army == nullptr || army->order != kArmyOrderTakePosition) FinishBehaviourKind(record);
}

// Ends in the step it starts, without a reset, so that the request from BeginBehaviour5 stays on
// the pad.
void ActionHoldRequest(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  BeginBehaviour5(record);
  MarkBehaviourDone(record);
}

// Keeps behaviour 2 up until event 2 is accepted, then hands over to StrikePause. If the event has
// not come after 180 ticks, the kind ends with no such successor.
void ActionHoldAction2(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  constexpr uint32_t kHoldTicks = 180;
  if (GetKindElapsedTicks(record) > kHoldTicks) {
    FinishBehaviourKind(record);
    return;
  }
  if (UnitAccepts(record, 2)) {
    FinishBehaviourKind(record);
    record->pendingKind = ToKind(BehaviourKind::StrikePause);
    return;
  }
  KeepBehaviour2(record);
}

// ------------------------------------------------------ role and item kinds

void ApplyCarriedItem(UnitRuntimeRecord* record, int32_t item, uint32_t itemFlags) {
  if (record == nullptr) return;
  constexpr int32_t kLastUsableItem = 34;
  constexpr uint32_t kItemNotNow = 0x2u | 0x4u;
  if (item > kLastUsableItem || (itemFlags & kItemNotNow) != 0) return;
  int32_t pending = kBehaviourNoKind;
  if (item >= 8 && item <= 11) {
    pending = ToKind(BehaviourKind::UseItemKind49);
  } else if (item == 12 || item == 13) {
    pending = ToKind(BehaviourKind::UseItemKind50);
  } else if (item >= 17 && item <= 19) {
    pending = ToKind(BehaviourKind::UseItemKind51);
  }
  FinishBehaviourKind(record);
  if (pending != kBehaviourNoKind) {
    record->pendingKind = pending;
    // The item kind keeps the parameter this kind leaves.
    record->flags |= kUnitKeepKindParameter;
  }
}

// The carried value of the unit's slot (GetUnitLinkedValue of the player
// records) and the battle item table's flags join here; until then a
// marked unit carries nothing (-1) and the kind ends like an unmarked one.
void ActionUseCarriedItem(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  constexpr uint8_t kCarrierFlags = 0x04 | 0x20;
  const BattleUnitRecord* unit = GetUnitRecord(record->unit);
  // Either of the two flag bits is enough to mark a carrier.
  if (unit == nullptr || (unit->flags & kCarrierFlags) == 0) {
    FinishBehaviourKind(record);
    return;
  }
  constexpr int32_t kNothingCarried = -1;
  ApplyCarriedItem(record, kNothingCarried, 0);
}

// Only for weapon type 1. The actor's answer decides one value that becomes both the role and the
// officer category; 0 also takes the unit out of its gather slot. All of it happens in one step,
// after which StrikePause follows.
void ActionChangeRoleByActor(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  constexpr uint32_t kChangeTicks = 180;
  if (GetUnitWeaponType(record) != 1 || GetKindElapsedTicks(record) > kChangeTicks) {
    FinishBehaviourKind(record);
    return;
  }
  // An absent actor answers yes, so f is 1 only for a present actor that
  // answers no.
  const uint8_t f = IsActorStatus65OrGone(record->unit) ? 0 : 1;
  if (f == 0 && record->group != nullptr) {
    // A unit that stays an ordinary soldier leaves the formation it was
    // gathered into.
    BattleSimBlock* block = GetBattleSimBlock();
    if (block != nullptr) {
      RemoveFromGatherSlot(FindGroupSlotByKey(&block->behaviour, record->group->group, 0), record->unit);
    }
  }
  constexpr uint32_t kRoleChangeBit = 1u << 27;
  // Bit 27 is part of kRoleChangeRequest, so finding it set means a role change is already on the
  // pad and the words are left as they are.
  if ((record->padWords[0] & kRoleChangeBit) == 0) {
    record->padWords[0] = kRoleChangeRequest;
    record->padWords[1] = 0;
  }
  DropBehaviourTurn(record);
  record->flags |= kBehaviourKeepRequest;
  record->role = f;
  record->officerCategory = f;
  record->pendingKind = ToKind(BehaviourKind::StrikePause);
  // The request just pressed is the kind's last word: done without a reset.
  MarkBehaviourDone(record);
}

void ActionPromoteCategory14(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = RangeRecord(range);
  if (record == nullptr) return;
  constexpr int32_t kPromotedClass = 14;
  constexpr uint8_t kPromotedCategory = 15;
  // Only weapon type 14 changes category; the kind ends after this one step for every unit.
  if (GetUnitWeaponType(record) == kPromotedClass) record->officerCategory = kPromotedCategory;
  FinishBehaviourKind(record);
}
