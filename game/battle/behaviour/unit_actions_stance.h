#pragma once
// The units' gestures, stances and pauses: the action handlers of the own
// kinds that hold one action event of the leader actor for a while, press
// a fixed request on the virtual pad or turn the unit toward something
// (kinds 0, 2..5, 10..13, 23, 26..29, 31, 32, 35, 36, 48, 55, 56, 64, 65,
// 69), and the small pad operations they and the other handler families
// share.
//
// Sections: shared tests, pad stances, action handlers.
//
// Every pad operation resets the turn step byte. While the wait timer runs
// the unit step keeps a turning pad's turn limit and, with the keep-request
// bit, masks the request to 0xff800000 and the parameter to 0x3ff; so a
// guard request 0x10000020 reads 0x10000000 on the next step, which is how
// HoldGuardStance sees that the stance was taken.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase, one unit at a time.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/behaviour/target_services.h"

struct UnitRuntimeRecord;

// ---------------------------------------------------------------- shared tests

// The tolerance of the handlers' facing tests: pi/8.
inline constexpr float kUnitFacingTolerance = 0.39269909262657166f;
// The players' armies are 140 (player 0) and 141 (player 1).
inline constexpr int32_t kFirstPlayerArmy = 140;

// The unit a handler steps: the record the range pointer holds; null for a
// null pointer.
inline UnitRuntimeRecord* RangeRecord(UnitRuntimeRecord* const* range) { return range != nullptr ? *range : nullptr; }
// The kind's phase bit (flag bit 12) is set.
bool IsKindPhaseSet(const UnitRuntimeRecord* record);
// The heading from the unit's position to `point` on the ground plane.
float AngleFromUnitTo(const UnitRuntimeRecord* record, const hxgl::S_VECTOR4& point);

// The pad reset, then MarkBehaviourDone (the done flag, and `pending` as
// the pending kind when it is below 137): what the gestures and the army
// orders mean by a kind that has run its course. The target handlers,
// which often leave their last request on the pad, call MarkBehaviourDone
// alone.
void FinishBehaviourKind(UnitRuntimeRecord* record, int32_t pending = 137);

// ----------------------------------------------------------------- pad stances

// The guard stance: once the pad reads exactly 0x10000000 / 0 the stance
// was taken and the unit turns to `angle` (turning bit); otherwise the turn
// is dropped and, unless the request already has bit 28, the guard request
// 0x10000020 / 0 is pressed with the keep-request bit.
void HoldGuardStance(UnitRuntimeRecord* record, float angle);
// The block stance: unless the parameter already has 0x100, request
// 0x20000 / 0x100 with the keep-request bit. HoldBlockStance drops the
// turn; HoldBlockFacing turns to `angle`.
void HoldBlockStance(UnitRuntimeRecord* record);
void HoldBlockFacing(UnitRuntimeRecord* record, float angle);
// With game-mode flag 2 on an active unit bound to an actor, the guard
// stance; otherwise the second stance: once the pad reads 0 / exactly 0x10
// the unit turns to `angle`, else the turn is dropped and, unless the
// parameter already has 0x10, request 0x2000 / 0x10 with the keep-request
// bit.
void GuardStanceFacing(UnitRuntimeRecord* record, float angle);
// Holds the pad idle: no turn; with the group's flag bit 12 the
// turning bit is cleared and, unless the parameter already has 0x40,
// request 0x8000 / 0x40 with the keep-request bit; otherwise the pad reset.
void HoldInputIdle(UnitRuntimeRecord* record);

// The use of carried item `item` whose item table flags are `itemFlags`:
// an item above 34, or one whose flags have bit 1 or 2, cannot be used now
// and the kind stays; items 8..11 propose kind 49, 12 and 13 kind 50, 17..19
// kind 51 (each keeping the kind parameter, flag bit 28); the kind ends,
// for any other item without a proposal.
void ApplyCarriedItem(UnitRuntimeRecord* record, int32_t item, uint32_t itemFlags);

// ------------------------------------------------------------- action handlers
//
// Each takes the range pointer of the behaviour context; the record it
// points at is the unit being stepped.

void ActionIdle(UnitRuntimeRecord* const* range);                // 0
void ActionHoldAction9(UnitRuntimeRecord* const* range);         // 2
void ActionHoldAction25(UnitRuntimeRecord* const* range);        // 3
void ActionHoldAction7Facing(UnitRuntimeRecord* const* range);   // 4
void ActionHoldAction37(UnitRuntimeRecord* const* range);        // 5
void ActionTimedAction5Or41(UnitRuntimeRecord* const* range);    // 10
void ActionFaceFocusStaggered(UnitRuntimeRecord* const* range);  // 11
void ActionFaceFocusTimed(UnitRuntimeRecord* const* range);      // 12
void ActionHoldAction15(UnitRuntimeRecord* const* range);        // 13
void ActionStop(UnitRuntimeRecord* const* range);                // 23, 27, 28
void ActionTurnAwayFromPlayer(UnitRuntimeRecord* const* range);  // 26
void ActionDodgeRival(UnitRuntimeRecord* const* range);          // 29
void ActionFaceCloseTarget(UnitRuntimeRecord* const* range);     // 31
void ActionStrikePause(UnitRuntimeRecord* const* range);         // 32
void ActionChallengeUnit(UnitRuntimeRecord* const* range);       // 35
void ActionWaitArmyHalted(UnitRuntimeRecord* const* range);      // 36
void ActionUseCarriedItem(UnitRuntimeRecord* const* range);      // 48
void ActionHoldOrderPosition(UnitRuntimeRecord* const* range);   // 55
void ActionHoldRequest(UnitRuntimeRecord* const* range);         // 56
void ActionChangeRoleByActor(UnitRuntimeRecord* const* range);   // 64
void ActionPromoteCategory14(UnitRuntimeRecord* const* range);   // 65
void ActionHoldAction2(UnitRuntimeRecord* const* range);         // 69
