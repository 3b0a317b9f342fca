/*
 * Brings a unit to a gimmick spot, draws it an entry index there and takes it across, one step per
 * call. PassageTicketA, PassageTicketB and PassageCross test for the Go, Use and End kinds in
 * turn, and timedEntryIndex carries the drawn index from one step to the next. A step that is
 * through sets kBehaviourDone, which PassageTransition reads to pick the following kind. The abort
 * tests run before that bit is read, so a lost spot gives Idle even for a finished kind.
 */
#include "game/battle/behaviour/passage_behaviours.h"

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_movers.h"
#include "game/battle/behaviour/waypoint_steering.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

using K = BehaviourKind;

// 22.5 degrees, the tolerance handed to TurnUnitToward; the final facing in FaceUnitHeading uses
// the tighter 11.25 degrees below.
constexpr float kEighthPi = hxgl::kPi / 8.0f;
constexpr float kSixteenthPi = hxgl::kPi / 16.0f;
constexpr float kStop = 120.0f;
// Both ranges are measured to the use point, not to the spot. A unit 800 away on the right node
// draws in PassageTicketA but still has to walk in PassageTicketB.
constexpr float kTicketRangeA = 1000.0f;
constexpr float kTicketRangeB = 500.0f;
constexpr float kBackOffRange = 2000.0f;
constexpr float kBackOffStep = 500.0f;
constexpr float kStandAtEntry = 200.0f;
constexpr float kSteerStraight = 350.0f;
constexpr uint32_t kSpecialTicketPercent = 20;
// An index of 50 to 59 ends PassageTicketA and one of 60 to 99 ends PassageTicketB. The special
// draw stores the first value of the range, so the next call finishes the kind.
constexpr int32_t kTicketJumpA = 50;
constexpr int32_t kTicketJumpB = 60;
constexpr int32_t kHandOverKind = 13;
// Second flag word bit 15: kind 17 does not back off from its target.
constexpr uint32_t kUnitNoPassageBackOff = 0x8000u;
// Actor events these kinds ask about.
constexpr int32_t kActorEventBusy = 15;
constexpr int32_t kActorEventCrossed = 7;

// Which of the three spot lookups a kind uses.
enum class SpotLookup { kUnflagged, kAny, kFlagged };

// Kinds outside the two listed groups fall to the flagged lookup, so the closed-area kinds share
// it with the flagged ones and PassageTransition has to tell them apart by number.
SpotLookup LookupOf(int32_t kind) {
  switch (kind) {
    case ToKind(K::GimmickUnflaggedGo):
    case ToKind(K::GimmickUnflaggedUse):
    case ToKind(K::GimmickUnflaggedEnd):
      return SpotLookup::kUnflagged;
    case ToKind(K::GimmickWithTargetGo):
    case ToKind(K::GimmickWithTargetUse):
    case ToKind(K::GimmickWithTargetEnd):
      return SpotLookup::kAny;
    default:
      return SpotLookup::kFlagged;
  }
}

// The unit's live spot of the given lookup as a writable record of the
// block; null without a block or when the lookup finds none (a gimmick
// index of -1 and a spot out of use find none).
SpawnSpot* FindSpot(const UnitRuntimeRecord* unit, SpotLookup lookup) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return nullptr;
  const SpawnSpot* found = nullptr;
  switch (lookup) {
    case SpotLookup::kUnflagged:
      found = FindLiveEntryByIndexC(block->spawnSpots, unit->gimmickIndex);
      break;
    case SpotLookup::kAny:
      found = FindLiveEntryByIndexB(block->spawnSpots, unit->gimmickIndex);
      break;
    case SpotLookup::kFlagged:
      found = FindLiveEntryByIndex(block->spawnSpots, unit->gimmickIndex);
      break;
  }
  if (found == nullptr) return nullptr;
  // The lookups return a const pointer into spawnSpots; its index addresses the same slot through
  // the writable block, so changes to workWord reach the shared spot and not a copy.
  return &block->spawnSpots[found - block->spawnSpots];
}

// The spot of the lookup the unit's kind uses.
SpawnSpot* FindUnitSpot(const UnitRuntimeRecord* unit) { return FindSpot(unit, LookupOf(unit->kind)); }

uint32_t Now() {
  const BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr ? block->tick : 0;
}

// Does not set the done bit itself. Callers use it when a move or turn fails, so that the kind is
// not reported as finished.
void Release(UnitRuntimeRecord* unit) { ResetBehaviourState(unit); }
void ReleaseAndFinish(UnitRuntimeRecord* unit) {
  ResetBehaviourState(unit);
  // Set after the reset, so the reset cannot undo it before PassageTransition looks at it.
  unit->flags |= kBehaviourDone;
}

bool IsGimmickIdle(const SpawnSpot& entry) { return GetBattleSimServices().isStageGimmickIdle(entry.stageObject); }

// Turns while the facing is more than pi/16 off `angle`; then the pad
// stands the unit facing the gimmick and presses it.
void FaceUnitHeading(UnitRuntimeRecord* unit, float angle) {
  // With 15 degrees still to go the unit holds its turn; at 10 degrees it goes on to
  // BeginBehaviour2.
  if (AngleDifference(unit->heading, angle) > kSixteenthPi) {
    SetHoldTurn(unit, angle);
  } else {
    BeginBehaviour2(unit);
  }
}

// Kind 17's back-off from a near target while the unit's actor is busy.
// True when the step is taken (nothing more this step).
bool BackOffFromTarget(UnitRuntimeRecord* unit) {
  // The caller tests the live target nowhere else, so this check must come before target is
  // dereferenced.
  if (!HasLiveTarget(unit)) {
    ReleaseAndFinish(unit);
    return true;
  }
  const UnitRuntimeRecord* target = unit->target;
  if (HorizontalDistance(unit->position, target->position) > kBackOffRange) return false;
  const float toTarget = HorizontalAngleTo(target->position, unit->position);
  // Adding pi to the bearing of the target gives the opposite direction, and the sum is wrapped
  // because it can leave the angle range. The candidate point lies 500 units that way.
  const hxgl::S_VECTOR4 away = PointAtAngle(unit->position, WrapAngleOnce(toTarget + hxgl::kPi), kBackOffStep);
  hxgl::S_VECTOR4 point = away;
  int32_t node = unit->node;
  // Without a free point the answer is false, and PassageTicketA carries on toward the spot as if
  // the target were far off.
  if (!FindFreePointFrom(&point, &node, unit->node, true, away)) return false;
  // When the unit cannot move away it turns to the target instead, and is released if that fails
  // too. The step counts as taken in all three cases.
  if (!MoveUnitToward(unit, point, node, kStop, PassageDirectFlag(unit))) {
    if (!TurnUnitToward(unit, toTarget, kEighthPi)) Release(unit);
  }
  return true;
}

}  // namespace

// The point lies kPassageUseDistance from the spot along workFloat, moved to a free place when one
// is found. If the search fails the unmoved point is returned, so callers get a point either way.
hxgl::S_VECTOR4 GetPassageUsePoint(const SpawnSpot& entry) {
  const hxgl::S_VECTOR4 ahead = PointAtAngle(entry.position, entry.workFloat, kPassageUseDistance);
  hxgl::S_VECTOR4 point = ahead;
  int32_t node = entry.area;
  if (!FindFreePointFrom(&point, &node, entry.area, true, ahead)) return ahead;
  return point;
}

// Passed as the last argument of MoveUnitToward. True for role 0 unless the unit is active with
// kUnitTeamCheck; PassageCross forces it on for the flagged End kind.
bool PassageDirectFlag(const UnitRuntimeRecord* unit) {
  if (unit == nullptr) return false;
  return unit->role == 0 && !IsActiveWithFlag2(unit, kUnitTeamCheck);
}

namespace {

// The unit's spot and the bearing from the spot to the unit once the unit
// stands within `range` of the spot's use point on its node; until then
// the unit walks there (released when it cannot). False when the step is
// over: no spot (the kind finished) or still walking.
bool ReachTicketSpot(UnitRuntimeRecord* unit, float range, SpawnSpot** entry, float* toEntry) {
  *entry = FindUnitSpot(unit);
  if (*entry == nullptr) {
    ReleaseAndFinish(unit);
    return false;
  }
  const hxgl::S_VECTOR4 use = GetPassageUsePoint(**entry);
  // GetPassageUsePoint may have shifted the point and does not hand back its node, so the node is
  // looked up again from the final position.
  const int32_t node = FindRouteNodeAt(use);
  *toEntry = HorizontalAngleTo((*entry)->position, unit->position);
  // Distance alone is not enough: a unit within range but on another node keeps walking until its
  // node matches.
  if (HorizontalDistance(unit->position, use) > range || static_cast<int32_t>(unit->node) != node) {
    if (!MoveUnitToward(unit, use, node, kStop, PassageDirectFlag(unit))) Release(unit);
    return false;
  }
  return true;
}

}  // namespace

void PassageTicketA(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = range != nullptr ? *range : nullptr;
  if (unit == nullptr) return;
  const int32_t kind = unit->kind;
  // Cleared at the start of each step of this kind, before any of the early returns below.
  if (kind == ToKind(K::GimmickFromClosedAreaGo)) unit->flags &= ~kUnitPassageFromClosedArea;
  // Runs ahead of the index test, so a unit that already holds an index still backs off from a
  // near target. The conditions short-circuit, and BackOffFromTarget, which moves the unit, is
  // called last.
  if (kind == ToKind(K::GimmickWithTargetGo) && (unit->flags2 & kUnitNoPassageBackOff) == 0 &&
      UnitAccepts(unit, kActorEventBusy) && BackOffFromTarget(unit)) {
    return;
  }
  // Tested before the spot is looked up, so a unit with its index finishes normally even when the
  // spot has since gone out of use.
  if (unit->timedEntryIndex >= kTicketJumpA && unit->timedEntryIndex <= kTicketJumpA + 9) {
    ReleaseAndFinish(unit);
    return;
  }
  SpawnSpot* entry = nullptr;
  float toEntry = 0.0f;
  if (!ReachTicketSpot(unit, kTicketRangeA, &entry, &toEntry)) return;
  const bool handsOver = kind == ToKind(K::GimmickFromClosedAreaGo) || kind == ToKind(K::GimmickFlaggedGo);
  // A busy elite draws no index here. The kind to take over is left in pendingKind, which
  // PassageTransition reads for the closed-area Go kind.
  if (handsOver && IsActiveWithFlag2(unit, kUnitElite) && UnitAccepts(unit, kActorEventBusy)) {
    unit->pendingKind = kHandOverKind;
    ReleaseAndFinish(unit);
    return;
  }
  // Standing beside the spot on the wrong side: step back round it first.
  if (AngleDifference(entry->workFloat, toEntry) > hxgl::kHalfPi &&
      HorizontalDistance(unit->position, entry->position) <= kStandAtEntry) {
    const float away = WrapAngleOnce(toEntry + hxgl::kPi);
    if (kind == ToKind(K::GimmickFlaggedGo)) {
      SteerUnitAvoiding(unit, away);
    } else {
      SteerUnitToward(unit, away);
    }
    return;
  }
  // The percentage is rolled before the elite test, so a roll is used up for ordinary units too;
  // swapping the operands would change the number of random draws. The special case stamps the
  // spot with the current tick and skips PopTimedIndexA.
  if (RandomPercent(kSpecialTicketPercent) && IsActiveWithFlag2(unit, kUnitElite)) {
    entry->workWord = static_cast<int32_t>(Now());
    unit->timedEntryIndex = kTicketJumpA;
  } else {
    // The result is stored whatever it is. Outside 50 to 59 it does not end the kind, and the unit
    // draws again on a later step.
    unit->timedEntryIndex = PopTimedIndexA(entry, Now());
  }
  if (!TurnUnitToward(unit, toEntry, kEighthPi)) Release(unit);
}

void PassageTicketB(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = range != nullptr ? *range : nullptr;
  if (unit == nullptr) return;
  const int32_t kind = unit->kind;
  // An index left by PassageTicketA, such as 50, is below this range, so the unit goes on to draw
  // again here.
  if (unit->timedEntryIndex >= kTicketJumpB && unit->timedEntryIndex <= 99) {
    ReleaseAndFinish(unit);
    return;
  }
  SpawnSpot* entry = nullptr;
  float toEntry = 0.0f;
  if (!ReachTicketSpot(unit, kTicketRangeB, &entry, &toEntry)) return;
  // Kind 15 draws first; the others draw only for an idle gimmick.
  bool special = false;
  if (kind == ToKind(K::GimmickUnflaggedUse)) {
    special = RandomPercent(kSpecialTicketPercent) && IsActiveWithFlag2(unit, kUnitElite);
  } else {
    // IsGimmickIdle stands first, so no random number is used while the gimmick is in use; the
    // unflagged kind above rolls regardless.
    special = IsGimmickIdle(*entry) && RandomPercent(kSpecialTicketPercent) && IsActiveWithFlag2(unit, kUnitElite);
  }
  if (special) {
    entry->workWord = static_cast<int32_t>(Now());
    unit->timedEntryIndex = kTicketJumpB;
  } else {
    const int32_t ticket = PopTimedIndexB(entry, Now());
    // A result of -1 leaves the earlier index in place, and with it still outside 60 to 99 the
    // unit tries again on its next step.
    if (ticket != -1) unit->timedEntryIndex = ticket;
  }
  if (!TurnUnitToward(unit, toEntry, kEighthPi)) Release(unit);
}

void PassageCross(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* unit = range != nullptr ? *range : nullptr;
  if (unit == nullptr) return;
  const int32_t kind = unit->kind;
  if (UnitAccepts(unit, kActorEventCrossed)) {
    ReleaseAndFinish(unit);
    return;
  }
  // The closed-area End kind gets three times as long. The comparison is strict, so tick 180 (or
  // 540) still runs and the one after it finishes the kind.
  const uint32_t limit = kind == ToKind(K::GimmickFromClosedAreaEnd) ? 540u : 180u;
  if (GetKindElapsedTicks(unit) > limit) {
    ReleaseAndFinish(unit);
    return;
  }
  const SpawnSpot* entry = FindUnitSpot(unit);
  if (entry == nullptr) {
    ReleaseAndFinish(unit);
    return;
  }
  const float distance = HorizontalDistance(unit->position, entry->position);
  const float toEntry = HorizontalAngleTo(entry->position, unit->position);
  const bool flagged = kind == ToKind(K::GimmickFlaggedEnd);
  // From here the distance picks the action: up to 120 the unit faces the spot, below 350 it
  // steers straight at it, and from 350 on it uses MoveUnitToward. At 300 it steers; at exactly
  // 350 it is still routed.
  if (distance <= kStop) {
    // The unflagged kind faces the gimmick whether or not it is idle; for the others a gimmick in
    // use ends the kind.
    if (kind == ToKind(K::GimmickUnflaggedEnd) || IsGimmickIdle(*entry)) {
      FaceUnitHeading(unit, toEntry);
      unit->flags |= kUnitPassageReached;
    } else {
      ReleaseAndFinish(unit);
    }
    return;
  }
  // The unit was within 120 on an earlier step and is now outside, so the kind ends instead of
  // walking it back to the spot.
  if ((unit->flags & kUnitPassageReached) != 0) {
    ReleaseAndFinish(unit);
    return;
  }
  if (distance < kSteerStraight) {
    if (flagged) {
      SteerUnitAvoiding(unit, toEntry);
    } else {
      SteerUnitToward(unit, toEntry);
    }
    return;
  }
  if (!MoveUnitToward(unit, entry->position, entry->area, kStop, flagged || PassageDirectFlag(unit))) Release(unit);
}

// ------------------------------------------------------------ the transitions

namespace {

// Measured to the spot itself, unlike kTicketRangeA, which has the same value but is measured to
// the use point.
constexpr float kSpotReach = 1000.0f;
constexpr float kTargetTooClose = 500.0f;
// Second flag word bit 7: the unit walks on the ground.
constexpr uint32_t kUnitGroundWalker = 0x80u;
constexpr int32_t kOpenAreaStateA = 3;
constexpr int32_t kOpenAreaStateB = 4;

UnitRuntimeRecord* RangeUnit(UnitRuntimeRecord* const* range) { return range != nullptr ? *range : nullptr; }

bool ActorBusy(const UnitRuntimeRecord* unit) { return UnitAccepts(unit, kActorEventBusy); }
bool BusyElite(const UnitRuntimeRecord* unit) { return IsActiveWithFlag2(unit, kUnitElite) && ActorBusy(unit); }

}  // namespace

// True means give up. The unit must be a ground walker without the no-back-off bit, not busy and
// without a live target. Beyond 1,000 units it gives up when near the ground, so a unit higher up
// keeps its kind at any distance.
bool AbortUnflaggedGimmick(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* unit = RangeUnit(range);
  if (unit == nullptr) return true;
  if ((unit->flags2 & kUnitGroundWalker) == 0 || (unit->flags2 & kUnitNoPassageBackOff) != 0 || ActorBusy(unit) ||
      HasLiveTarget(unit)) {
    return true;
  }
  const SpawnSpot* spot = FindSpot(unit, SpotLookup::kUnflagged);
  if (spot == nullptr) return true;
  return HorizontalDistance(unit->position, spot->position) > kSpotReach && IsUnitNearGround(unit);
}

bool AbortGimmickWithTarget(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* unit = RangeUnit(range);
  if (unit == nullptr) return true;
  const SpawnSpot* spot = FindSpot(unit, SpotLookup::kAny);
  if (spot == nullptr || !HasLiveTarget(unit)) return true;
  // The distance tested is that of the target from the spot; how far the unit itself is plays no
  // part.
  return !IsUnitNearGround(unit->target) || HorizontalDistance(unit->target->position, spot->position) > kSpotReach;
}

bool AbortClosedAreaGimmick(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* unit = RangeUnit(range);
  // The range check comes first, so GetRouteNodeRecord is not asked for a destination at or above
  // kSimNoNode.
  if (unit == nullptr || unit->destinationArea >= kSimNoNode) return true;
  const BattleRouteNodeRecord* area = GetRouteNodeRecord(unit->destinationArea);
  if (area == nullptr || (area->state != kOpenAreaStateA && area->state != kOpenAreaStateB)) return true;
  // A busy elite passes whatever its no-back-off bit says. Any other unit must be neither busy nor
  // carrying that bit, so an elite that has the bit and is not busy gives up.
  if (((unit->flags2 & kUnitNoPassageBackOff) != 0 || ActorBusy(unit)) && !BusyElite(unit)) return true;
  return FindSpot(unit, SpotLookup::kFlagged) == nullptr;
}

bool AbortFlaggedGimmick(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* unit = RangeUnit(range);
  if (unit == nullptr) return true;
  const SpawnSpot* spot = FindSpot(unit, SpotLookup::kFlagged);
  if (spot == nullptr) return true;
  // Distance alone does not end the kind: a far unit that is off the ground or has kUnitOnSurface
  // set goes on.
  if (HorizontalDistance(unit->position, spot->position) > kSpotReach && IsUnitNearGround(unit) &&
      (unit->flags & kUnitOnSurface) == 0) {
    return true;
  }
  // A live target nearer than 500 ends the kind; at exactly 500, or with no live target, it
  // continues.
  return HasLiveTarget(unit) && HorizontalDistance(unit->position, unit->target->position) < kTargetTooClose;
}

int32_t PassageTransition(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* unit = RangeUnit(range);
  if (unit == nullptr) return kBehaviourNoKind;
  const int32_t kind = unit->kind;
  bool abort = true;
  switch (LookupOf(kind)) {
    case SpotLookup::kUnflagged:
      abort = AbortUnflaggedGimmick(range);
      break;
    case SpotLookup::kAny:
      abort = AbortGimmickWithTarget(range);
      break;
    case SpotLookup::kFlagged:
      // Relies on the closed-area kinds being numbered below GimmickFlaggedGo, since both groups
      // share the flagged lookup.
      abort = kind >= ToKind(K::GimmickFlaggedGo) ? AbortFlaggedGimmick(range) : AbortClosedAreaGimmick(range);
      break;
  }
  if (abort) return ToKind(K::Idle);
  // Comes before the done test, so a busy elite is switched to kind 13 even in the middle of its
  // walk.
  if (kind == ToKind(K::GimmickWithTargetGo) && BusyElite(unit)) return kHandOverKind;
  if ((unit->flags & kBehaviourDone) == 0) return kind;
  switch (kind) {
    case ToKind(K::GimmickUnflaggedEnd):
    case ToKind(K::GimmickWithTargetEnd):
    case ToKind(K::GimmickFromClosedAreaEnd):
    case ToKind(K::GimmickFlaggedEnd):
      return ToKind(K::Idle);
    case ToKind(K::GimmickFromClosedAreaGo):
      // A pendingKind from 0 up to but not including kBehaviourNoKind wins, such as the 13 stored
      // by PassageTicketA; otherwise the next kind follows.
      return unit->pendingKind >= 0 && unit->pendingKind < kBehaviourNoKind ? unit->pendingKind : kind + 1;
    default:
      // Needs the Go, Use and End kinds of a group to have consecutive numbers in that order.
      return kind + 1;
  }
}
