/*
 * Writes the behaviour word, turn target and markers that a unit's runtime record carries for one
 * step. The named entries are thin wrappers: they pass a fixed behaviour set through the Begin,
 * Keep, Turn or TurnKeep helpers to SetBehaviourCode, which decides whether the word is replaced.
 * A few functions write the word directly because they need a combination of word and markers that
 * SetBehaviourCode does not give. EndBehaviourStep then reads the two markers to decide what
 * outlives the step, so a word and its markers have to be set together.
 */
#include "game/battle/sim/unit_behaviour_states.h"

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

// The group flag that makes ResetBehaviourByHost keep behaviour 15.
constexpr uint32_t kHostHoldsUnits = 0x1000u;
// The actor's answer to this action event lets it turn to its stored angle.
constexpr int32_t kActorEventTurnToStored = 7;
// The actor mode that StartBehaviourTurn marks.
constexpr int32_t kActorSpecialMode = 2;
// The active copy of behaviour 13 alone: bit 36.
constexpr uint64_t kHeldBehaviour13 = BehaviourActiveBits(0x2000u);
// What the waiting step keeps of the word: the active copy, bits 23..41.
constexpr uint32_t kActiveLowMask = 0xFF800000u;
// Together the two masks span bits 23..41, the active copies of behaviours 0..18. The highest set
// used here, 0x40000, has its active copy at bit 41; a behaviour from 19 up would be lost at the
// wait unless this mask grew.
constexpr uint32_t kActiveHighMask = 0x3FFu;

// Leaves the markers alone and does not test for null; callers do both.
void WriteWord(UnitRuntimeRecord* record, uint64_t word) {
  record->padWords[0] = static_cast<uint32_t>(word);
  record->padWords[1] = static_cast<uint32_t>(word >> 32);
}

// The turn given up (no step, no limit), then SetBehaviourCode with
// `keep`.
void SetCodeUnturned(UnitRuntimeRecord* record, uint64_t v, bool keep) {
  // The turn is given up before the keep test runs, so a Keep that leaves the word standing still
  // cancels a pending turn.
  if (record == nullptr) return;
  record->turnStep = 0;
  record->turnLimit = hxgl::kTwoPi;
  record->flags &= ~kBehaviourTurning;
  SetBehaviourCode(record, v, keep);
}

void Begin(UnitRuntimeRecord* record, uint64_t v) { SetCodeUnturned(record, v, false); }

void Keep(UnitRuntimeRecord* record, uint64_t v) { SetCodeUnturned(record, v, true); }

void KeepClearingScratch(UnitRuntimeRecord* record, uint64_t v) {
  if (record == nullptr) return;
  record->kindScratch = 0;
  Keep(record, v);
}

void Turn(UnitRuntimeRecord* record, float angle, uint64_t v) {
  if (record == nullptr) return;
  TurnPendingWithCode(record, angle, v, false);
}

// The scratch byte is cleared and the turn re-aimed even when the word stays, so repeated calls
// can steer a running behaviour without starting it again.
void TurnKeep(UnitRuntimeRecord* record, float angle, uint64_t v, bool clearScratch) {
  if (record == nullptr) return;
  if (clearScratch) record->kindScratch = 0;
  TurnPendingWithCode(record, angle, v, true);
}

}  // namespace

uint64_t ReadBehaviourWord(const UnitRuntimeRecord* record) {
  if (record == nullptr) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return uint64_t{record->padWords[0]} | (uint64_t{record->padWords[1]} << 32);
}

// --------------------------------------------------------- the general forms

void SetBehaviourCode(UnitRuntimeRecord* record, uint64_t v, bool keep) {
  if (record == nullptr) return;
  if (keep) {
    // One shared bit is enough: with behaviour 4 active (bit 27), a keep of 0x18 returns here and
    // behaviour 3 is not started. The change marker also stays as it was, so a word written
    // without keep in this step is still cleared at the step's end.
    if ((ReadBehaviourWord(record) & BehaviourActiveBits(v)) != 0) return;
    WriteWord(record, BehaviourWord(v));
    record->flags |= kBehaviourKeepRequest;
    return;
  }
  WriteWord(record, BehaviourWord(v));
  record->flags &= ~kBehaviourKeepRequest;
}

// With the turn marker clear, the target lasts only until EndBehaviourStep puts it back to 2 pi.
void TurnWithCode(UnitRuntimeRecord* record, float angle, uint64_t v, bool keep) {
  if (record == nullptr) return;
  record->flags &= ~kBehaviourTurning;
  record->turnLimit = angle;
  record->turnStep = 0;
  SetBehaviourCode(record, v, keep);
}

void TurnWithCodeB(UnitRuntimeRecord* record, float angle, uint64_t v, bool keep) {
  TurnWithCode(record, angle, v, keep);
}

void TurnPendingWithCode(UnitRuntimeRecord* record, float angle, uint64_t v, bool keep) {
  if (record == nullptr) return;
  record->flags |= kBehaviourTurning;
  record->turnLimit = angle;
  record->turnStep = 0;
  SetBehaviourCode(record, v, keep);
}

// The halves are stored as given, not run through BehaviourWord, so the caller supplies both
// copies: request 0x1000002 with parameter 0 equals Begin with 0x2.
void ResetBehaviourState(UnitRuntimeRecord* record, uint32_t request, uint32_t parameter) {
  if (record == nullptr) return;
  record->turnLimit = hxgl::kTwoPi;
  record->turnStep = 0;
  record->flags &= ~(kBehaviourTurning | kBehaviourKeepRequest);
  record->padWords[0] = request;
  record->padWords[1] = parameter;
}

void ResetBehaviourStateCopy(UnitRuntimeRecord* record) { Begin(record, 0); }

// ---------------------------------------------------- the named behaviours

void ResetBehaviourStateB(UnitRuntimeRecord* record) { Begin(record, 0x1u); }
void ResetBehaviourStateG(UnitRuntimeRecord* record) { Begin(record, 0x1u); }
void ResetBehaviourStateH(UnitRuntimeRecord* record) { Begin(record, 0x2u); }
void BeginBehaviour1(UnitRuntimeRecord* record) { Begin(record, 0x2u); }
void BeginBehaviour1Copy(UnitRuntimeRecord* record) { Begin(record, 0x2u); }
void BeginBehaviour2(UnitRuntimeRecord* record) { Begin(record, 0x4u); }
void BeginBehaviour2Copy(UnitRuntimeRecord* record) { Begin(record, 0x4u); }
void ResetBehaviourStateE(UnitRuntimeRecord* record) { Begin(record, 0x8u); }
void BeginBehaviour4(UnitRuntimeRecord* record) { Begin(record, 0x10u); }
void BeginBehaviour5(UnitRuntimeRecord* record) { Begin(record, 0x20u); }
void BeginBehaviour5Copy(UnitRuntimeRecord* record) { Begin(record, 0x20u); }
void ResetBehaviourStateC(UnitRuntimeRecord* record) { Begin(record, 0x10000u); }
void BeginBehaviour18(UnitRuntimeRecord* record) { Begin(record, 0x40000u); }
void BeginBehaviour0And14(UnitRuntimeRecord* record) { Begin(record, 0x4001u); }
void BeginBehaviour1And14(UnitRuntimeRecord* record) { Begin(record, 0x4002u); }
void BeginBehaviour1And5And14(UnitRuntimeRecord* record) { Begin(record, 0x4022u); }

void KeepBehaviour2(UnitRuntimeRecord* record) { Keep(record, 0x4u); }
void ResetBehaviourStateD(UnitRuntimeRecord* record) { KeepClearingScratch(record, 0x8u); }
void KeepBehaviour4(UnitRuntimeRecord* record) { Keep(record, 0x10u); }
void ResetBehaviourStateF(UnitRuntimeRecord* record) { Keep(record, 0x20u); }
void KeepBehaviour5(UnitRuntimeRecord* record) { Keep(record, 0x20u); }
void KeepBehaviour5Copy(UnitRuntimeRecord* record) { Keep(record, 0x20u); }

void StandDown(UnitRuntimeRecord* record) {
  if (record == nullptr || record->mount >= kUnitNoMount) return;
  // Only the mount's flags change; the rider's own word, turn and markers stay.
  if (MountRecord* mount = GetMountRecord(record->mount)) mount->flags |= kMountRequestState8;
}
void KeepBehaviour3And4(UnitRuntimeRecord* record) { KeepClearingScratch(record, 0x18u); }
void KeepBehaviour13(UnitRuntimeRecord* record) { Keep(record, 0x2000u); }
void KeepBehaviour14(UnitRuntimeRecord* record) { Keep(record, 0x4000u); }
void KeepBehaviour15(UnitRuntimeRecord* record) { Keep(record, 0x8000u); }
void KeepBehaviour17(UnitRuntimeRecord* record) { Keep(record, 0x20000u); }
void KeepBehaviour4And14(UnitRuntimeRecord* record) { Keep(record, 0x4010u); }
void KeepBehaviour5And14(UnitRuntimeRecord* record) { Keep(record, 0x4020u); }

void KeepBehaviour14WithAngle(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  Keep(record, 0x4000u);
  // Has to follow Keep, which sets the target to 2 pi.
  record->turnLimit = angle;
}

void KeepBehaviour13UnlessHeld(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  // The whole word is compared, not just bit 36. In the step that starts behaviour 13 the low copy
  // 0x2000 is still present, so the test fails and Keep runs, dropping any turn and leaving the
  // angle unused. After EndBehaviourStep only bit 36 remains and the turn is taken.
  if (ReadBehaviourWord(record) == kHeldBehaviour13) {
    record->turnLimit = angle;
    record->flags |= kBehaviourTurning;
    record->turnStep = 0;
    return;
  }
  Keep(record, 0x2000u);
}

// ---------------------------------------------------------------- the turns

void TurnKeepBehaviour3(UnitRuntimeRecord* record, float angle) { TurnKeep(record, angle, 0x8u, true); }
void TurnKeepBehaviour3And4(UnitRuntimeRecord* record, float angle) { TurnKeep(record, angle, 0x18u, true); }
void TurnKeepBehaviour3And5(UnitRuntimeRecord* record, float angle) { TurnKeep(record, angle, 0x28u, true); }
void TurnKeepBehaviour17(UnitRuntimeRecord* record, float angle) { TurnKeep(record, angle, 0x20000u, false); }

void StartBehaviourTurnB(UnitRuntimeRecord* record, float angle) { Turn(record, angle, 0x2u); }

void StartBehaviourTurn(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  Turn(record, angle, 0x2u);
  // Any other mode leaves a mark set earlier in place.
  if (GetBattleSimServices().actorMode(record->unit) == kActorSpecialMode) {
    record->flags |= kBehaviourActorSpecialMode;
  }
}

void StartBehaviourTurnMarked(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  Turn(record, angle, 0x2u);
  record->flags |= kBehaviourActorSpecialMode;
}

void SetBehaviourTurnValue(UnitRuntimeRecord* record, float angle) { Turn(record, angle, 0); }

void TurnHoldBehaviour2(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  record->turnLimit = angle;
  record->turnStep = 0;
  // Written directly because SetBehaviourCode with keep would skip an already active behaviour 2,
  // and without keep would clear the change marker. Each call therefore starts behaviour 2 again.
  WriteWord(record, BehaviourWord(0x4u));
  record->flags |= kBehaviourTurning | kBehaviourKeepRequest;
}

void TurnHoldBehaviour2B(UnitRuntimeRecord* record, float angle) { TurnHoldBehaviour2(record, angle); }
void TurnHoldBehaviour2C(UnitRuntimeRecord* record, float angle) { TurnHoldBehaviour2(record, angle); }

bool TurnToStoredAngle(UnitRuntimeRecord* record) {
  if (record == nullptr || !QueryActorActionState(record->unit, kActorEventTurnToStored)) return false;
  record->turnLimit = record->heading;
  record->turnStep = 0;
  // The empty word starts nothing; the turn marker set next is what carries the heading through
  // EndBehaviourStep.
  WriteWord(record, 0);
  record->flags = (record->flags & ~kBehaviourKeepRequest) | kBehaviourTurning;
  return true;
}

void SetHoldTurn(UnitRuntimeRecord* record, float angle) {
  if (record == nullptr) return;
  record->turnLimit = angle;
  record->turnStep = 0;
  if ((record->flags & kUnitRuntimeActive) != 0 && (record->flags2 & kBehaviourHoldsTurn) != 0) {
    record->flags |= kBehaviourTurning | kBehaviourKeepRequest;
    // Only the active copy is written, so behaviour 13 counts as running without a start, and
    // KeepBehaviour13UnlessHeld recognises this exact word.
    WriteWord(record, kHeldBehaviour13);
    return;
  }
  record->flags &= ~(kBehaviourTurning | kBehaviourKeepRequest);
  WriteWord(record, 0);
}

// Both ends count as inside; a target that is not a number fails the comparisons.
bool IsTurnWithinHalfCircle(const UnitRuntimeRecord* record) {
  return record != nullptr && (record->flags & kBehaviourFacing) != 0 && record->turnLimit >= -hxgl::kPi &&
         record->turnLimit <= hxgl::kPi;
}

// ------------------------------------------------- the step's end and host

void EndBehaviourStep(UnitRuntimeRecord* record) {
  if (record == nullptr) return;
  // A pending turn keeps its target through the wait, but the start copy
  // of the word goes either way: left in, the actor would start the
  // behaviour again on every waiting step.
  if ((record->flags & kBehaviourTurning) == 0) {
    record->turnStep = 0;
    record->turnLimit = hxgl::kTwoPi;
  }
  if ((record->flags & kBehaviourKeepRequest) != 0) {
    // For example, Keep with 0x2000 leaves low 0x2000 and high 0x10; this makes it low 0 and high
    // 0x10. The change marker is not cleared, so the active copy survives further waiting steps
    // until a write without keep.
    record->padWords[0] &= kActiveLowMask;
    record->padWords[1] &= kActiveHighMask;
  } else {
    WriteWord(record, 0);
  }
}

void ResetBehaviourByHost(UnitRuntimeRecord* record) {
  if (record == nullptr) return;
  record->turnLimit = hxgl::kTwoPi;
  record->turnStep = 0;
  if (record->group != nullptr && (record->group->flags & kHostHoldsUnits) != 0) {
    // Keep rather than Begin, so a unit already in behaviour 15 is not started again on each call.
    Keep(record, 0x8000u);
  } else {
    Begin(record, 0);
  }
}

void SetUnitHost(UnitRuntimeRecord* record, GroupAiRecord* host) {
  if (record == nullptr) return;
  // Compared before the assignment below; setting the same host again must not move the
  // standing-check point. A null host is accepted and counts as a change if the unit had a group.
  if (host != record->group) {
    record->lastPosition = record->position;
    record->flags &= ~kBehaviourHostClearedFlags;
  }
  record->group = host;
}
