/*
 * Steers units that turn about their own place. The handlers take their record from the range,
 * test what ends or suspends the kind, and then finish it or write a turn for the current step.
 * What must last between steps lies in the unit record: the counter that spaces out random
 * headings, and for the turn aside the phase bit and an angle in whole degrees. Angles are radians
 * everywhere else.
 */
#include "game/battle/behaviour/turn_hold_actions.h"

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_actions_stance.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

// Game-mode flag under which the units hold no heading of their own.
constexpr uint32_t kModeNoOwnTurns = 4;
constexpr uint32_t kRoamPause = 60;
constexpr uint32_t kLookPause = 300;
constexpr uint32_t kHoldHeadingTicks = 30;
constexpr uint32_t kBriefHoldTicks = 60;
constexpr uint32_t kAsideTicks = 60;
constexpr uint32_t kAsideTicksStored = 120;

// The unit stands on a coarse cell it may not stay on for its node.
bool StandsOnClosedCell(const UnitRuntimeRecord* unit) {
  return IsCoarseCellUnavailable(unit->position, unit->node);
}

// The stored aside angle (whole degrees) as a heading. The record may
// hold any count of degrees; reduced to one turn first, so a single wrap
// lands in (-pi, pi] and never on the 2*pi that means "no turn".
float StoredAsideAngle(int32_t degrees) {
  // -450 leaves -90, becomes 270, and wraps to -90 degrees in radians.
  int32_t whole = degrees % 360;
  if (whole < 0) whole += 360;
  return WrapAngleOnce(static_cast<float>(whole) * hxgl::kDegToRad);
}

}  // namespace

TurnHoldOps& GetTurnHoldOps() {
  static TurnHoldOps ops;
  return ops;
}

float DrawRandomHeading() { return WrapAngleOnce(static_cast<float>(RandomInt(360)) * hxgl::kDegToRad); }

void RoamOnNode(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (IsAreaClosed(unit->node) || !StandsOnClosedCell(unit)) return FinishBehaviourKind(unit);
  // The pause left by a random heading also holds back the next search for a free point.
  if (unit->kindCounter != 0) return;
  hxgl::S_VECTOR4 free{};
  int32_t area = unit->node;
  if (FindFreePointFrom(&free, &area, unit->node, false, unit->position)) {
    SteerUnitToward(unit, HorizontalAngleTo(free, unit->position));
    return;
  }
  // No free point was found: keep one random heading for the whole pause instead of drawing a new
  // one on each call.
  SteerUnitToward(unit, DrawRandomHeading());
  unit->kindCounter = kRoamPause;
}

void HoldHeading(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  unit->flags &= ~kUnitFacingFlag;
  if (TestGameModeFlags(kModeNoOwnTurns, 0) || UnitAccepts(unit, kActorStateBlocking)) {
    return FinishBehaviourKind(unit);
  }
  // The turn limit carries the given heading; a value outside -pi to pi means there is none to
  // hold, and the kind ends.
  const float angle = unit->turnLimit;
  if (GetKindElapsedTicks(unit) <= kHoldHeadingTicks && angle >= -hxgl::kPi && angle <= hxgl::kPi) {
    // Standing where it may stay, the unit has nothing left to turn for.
    if (!StandsOnClosedCell(unit) && IsCellAreaAt(unit->position, unit->node)) return FinishBehaviourKind(unit);
    SteerUnitToward(unit, angle);
    return;
  }
  FinishBehaviourKind(unit);
}

void TurnAside(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  unit->flags &= ~kUnitAsideFlag;
  if (TestGameModeFlags(kModeNoOwnTurns, 0)) return FinishBehaviourKind(unit);
  const bool stored = (unit->flags2 & kUnitStoresTurnDegrees) != 0;
  if (GetKindElapsedTicks(unit) > (stored ? kAsideTicksStored : kAsideTicks)) return FinishBehaviourKind(unit);
  // With the phase set the angle is already chosen: a unit that stores degrees goes on to that
  // angle, another keeps the heading it has now.
  if (IsKindPhaseSet(unit)) {
    SteerUnitToward(unit, stored ? StoredAsideAngle(unit->kindParameter) : unit->heading);
    return;
  }
  // In about one roll of five a ready unit stands down or turns at its own heading instead.
  // Neither branch sets the phase here. A ready unit that is also busy goes on to the draw below.
  if (RandomInt(100) < 20 && UnitAccepts(unit, kActorStateReady)) {
    if (IsActiveWithFlag2(unit, kUnitStandsDown)) {
      const TurnHoldOps& ops = GetTurnHoldOps();
      if (ops.standDown != nullptr) ops.standDown(unit);
      return;
    }
    if (!UnitAccepts(unit, kActorStateBusy)) {
      StartBehaviourTurn(unit, unit->heading);
      return;
    }
  }
  // Gives 90 to 134 degrees, to either side with even chance.
  const int32_t amount = 90 + static_cast<int32_t>(RandomInt(45));
  const int32_t degrees = RandomInt(100) < 50 ? -amount : amount;
  const float angle = WrapAngleOnce(unit->heading + static_cast<float>(degrees) * hxgl::kDegToRad);
  SteerUnitToward(unit, angle);
  if (stored) {
    // Truncated to whole degrees and kept non-negative: -100.5 becomes -100, then 260, which
    // StoredAsideAngle turns back into -100 degrees.
    int32_t whole = static_cast<int32_t>(angle / hxgl::kDegToRad);
    if (whole < 0) whole += 360;
    unit->kindParameter = whole;
  }
  unit->flags |= kBehaviourPhase;
}

void BriefHold(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  if (GetKindElapsedTicks(unit) > kBriefHoldTicks || UnitAccepts(unit, kActorStateReady)) {
    return FinishBehaviourKind(unit);
  }
  // Busy only resets the pad and lets the kind run on; time or the ready state ends it.
  if (UnitAccepts(unit, kActorStateBusy)) return ResetBehaviourState(unit);
  KeepBehaviourTurning(unit, unit->heading);
}

void LookAround(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = RangeRecord(range);
  if (unit == nullptr) return;
  constexpr uint32_t kHoldsStill = 0x2000u;
  if (IsActiveWithFlag2(unit, kHoldsStill)) return ResetBehaviourState(unit);
  if (unit->kindCounter != 0) return;
  SteerUnitToward(unit, DrawRandomHeading());
  // Nothing in this handler ends the kind: a new heading is drawn whenever the counter is back at
  // 0.
  unit->kindCounter = kLookPause;
}
