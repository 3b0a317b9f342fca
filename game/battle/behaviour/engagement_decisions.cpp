/*
 * Picks the next behaviour kind for a battle unit from its role, its distance to the target, its
 * group, the army's orders and the game mode. The Decide functions return Idle without a live
 * target, then run their tests in a fixed order and return at the first that applies; a reaction
 * chooser answers kBehaviourNoKind to let the next test run. Several tests also write: they can
 * set escortedUnit, change the target, claim a gather slot in the shared battle block or add the
 * unit to its target's list. They are therefore not pure queries, and calling one twice or earlier
 * can change later results. Random draws let equal situations end in different kinds.
 */
#include "game/battle/behaviour/engagement_decisions.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/sim_list.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/stage/stage_heights.h"

// Sections: shared reads, the decisions, gates, reactions, special tests,
// gather slots, queries of the unit's ground.

namespace {

using K = BehaviourKind;

// Game-mode flags (first word).
constexpr uint32_t kModeNoReactions = 0x2;
// Tested at the top of both ChooseCloseReaction and ChooseFarReaction, so it silences the far
// reactions as well as the close ones.
constexpr uint32_t kModeNoCloseReactions = 0x2000000;

// Flag bits of the unit runtime record.
constexpr uint32_t kUnitSpreadOff = 1u << 2;
// Read on other units rather than on the deciding one: the target in ChooseCloseReaction, the
// leader in FindFormationLeader and the candidate in FindAllyPartner.
constexpr uint32_t kUnitMarked = 1u << 3;
// Second flag word bits.
constexpr uint32_t kUnitSecondEngagesAny = 1u << 4;
// Read on the target and paired with kUnitSecondEngagesAny on the attacker; DecideEngageKind needs
// both before it overrides a failed CanEngageNow.
constexpr uint32_t kUnitSecondAlwaysEngaged = 1u << 6;
constexpr uint32_t kUnitSecondFlies = 1u << 7;
constexpr uint32_t kUnitSecondNoReactions = 1u << 14;
// Army AI flag bits.
constexpr uint32_t kArmyAiHoldsFire = 1u << 7;
// Blocks the behaviours that depend on leaving or holding a spot by choice: the return to the
// group, pairing with an ally, the timed pursuit and the elite hold.
constexpr uint32_t kArmyAiHoldsPlace = 1u << 12;
// Forbids HoldAction15 on both paths that can return it, ChooseCloseReaction and
// CanEliteHoldTarget; a new path to that kind needs the same test.
constexpr uint32_t kArmyAiNoStanding = 1u << 26;

constexpr int32_t kArmyOrderHalt = 17;
constexpr int32_t kArmyStateEngaged = 4;

// The kEvent values are the numbers handed to UnitActorHolds, which asks about a unit's actor by
// unit index. They share no numbering with the behaviour kinds or the army orders.
constexpr int32_t kEventBusy = 0;
constexpr int32_t kEventAims = 2;
constexpr int32_t kEventStaggered = 6;
constexpr int32_t kEventDown = 10;
constexpr int32_t kEventGuardStance = 15;
constexpr int32_t kEventAttackCommitted = 20;
constexpr int32_t kEventAttack = 21;
constexpr int32_t kEventHeld = 9;
constexpr int32_t kEventGrabbed = 29;
constexpr int32_t kEventPursuing = 35;

// The half-angle of the player's view cone the pursuits ask for.
constexpr float kPlayerConeThird = 1.0471975803375244f;

// Start value of the nearest-candidate searches. Their comparison is a strict less-than, so a
// candidate at this distance or beyond is not picked.
constexpr float kNoDistance = 128000.0f;

// The group type of the unit's group (the row of its group's battle record
// in the group type table); -1 without a group.
int32_t UnitGroupType(const UnitRuntimeRecord* record) {
  // Callers compare the result with 6, 8 or 10, and such a match proves that record->group is not
  // null. That is why they read record->group->group afterwards without another test; accepting -1
  // there would break this.
  if (record->group == nullptr) return -1;
  const BattleGroupRecord* group = GetGroupRecord(record->group->group);
  return group != nullptr ? group->weaponClass : -1;
}

bool IsInViewCone(const UnitRuntimeRecord* record, float tolerance) {
  return IsInPlayerViewCone(record, tolerance, false);
}
bool CanStrikeTarget(const UnitRuntimeRecord* record) { return CanEngageTarget(record, ResolveTargetRecord(record)); }

// kBehaviourNoKind is both the "nothing chosen" value and the upper bound of the real kinds, so
// one range test rejects it together with negative values.
bool IsBelowNoKind(int32_t kind) { return kind >= 0 && kind < kBehaviourNoKind; }

// Used once the running behaviour has set kBehaviourDone: a valid pendingKind wins, and anything
// else falls back to EngageTarget.
int32_t PendingOrEngage(const UnitRuntimeRecord* record) {
  return IsBelowNoKind(record->pendingKind) ? record->pendingKind : ToKind(K::EngageTarget);
}

}  // namespace

// ---------------------------------------------------------------- the decisions

float GetUnitSpreadRadius(const UnitRuntimeRecord* record) {
  // Spreads units over different radii by their index, so that they do not all stop on one ring.
  // The room between the engage range and 800 is shared out in steps of 1/150: with a range of
  // 200, unit 75 gets 200 + 75 * 600 / 150 = 500, while unit 0 stays at 200. A range of 800 or
  // more leaves no room, and the radius is the range itself.
  const float r = GetUnitEngageRange(record);
  if ((record->flags & kUnitSpreadOff) != 0) return r;
  const float spare = std::max(800.0f - std::trunc(r), 0.0f);
  return r + static_cast<float>(record->unit) * spare / 150.0f;
}

// Decides for a unit that is still approaching. The live-target test has to come first, because
// the lines after it read record->target. EngageTarget is the fallback throughout, so a unit for
// which no special kind applies simply keeps approaching.
int32_t DecideEngageKind(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  const int32_t engage = ToKind(K::EngageTarget);
  if (!HasLiveTarget(record)) return ToKind(K::Idle);
  // Lets a particular pairing of unit and target flags go on to the role switch even when
  // CanEngageNow refuses.
  const bool forced = IsActiveUnit(record) && (record->flags2 & kUnitSecondEngagesAny) != 0 &&
                      (record->target->flags2 & kUnitSecondAlwaysEngaged) != 0;
  if (!CanEngageNow(record) && !forced) return engage;

  const float d = DistanceToTarget(*record);
  const float r = GetUnitEngageRange(record);
  int32_t kind = kBehaviourNoKind;
  switch (record->role) {
    case 0:
    case 5:
    case 8:
    case 10:
    case 11:
      // The order is a priority list: protecting an ally beats following the leader, which beats a
      // reconsidered kind, which beats the pursuit. The first two leave the chosen unit in
      // escortedUnit for the kind they return.
      if (FindAllyToProtect(range)) return ToKind(K::ProtectAlly);
      if (FindFormationLeader(range)) return ToKind(K::FormationAttack);
      if (kind = ReconsiderUnitKind(range); IsBelowNoKind(kind)) return kind;
      if (WantsPlayerPursuit(range)) return ToKind(K::PursuePlayerAndGrab);
      if (d > 500.0f) {
        if (kind = ChooseCloseReaction(range); IsBelowNoKind(kind)) return kind;
      }
      // Stops the approach at the unit's own spread radius rather than at its bare engage range. A
      // unit with range 200 and radius 500 starts EngageWalk at 500.
      if (d <= GetUnitSpreadRadius(record)) return ToKind(K::EngageWalk);
      if (d > 1500.0f) {
        if (kind = ChooseFarReaction(range); IsBelowNoKind(kind)) return kind;
      }
      return engage;
    case 1:
    case 4:
      // The hold range only decides whether a close reaction is tried. If none comes up, the
      // engage range still chooses between striking from the spot and approaching.
      if (d <= GetUnitHoldRange(record)) {
        if (kind = ChooseCloseReaction(range); IsBelowNoKind(kind)) return kind;
      }
      return d <= r ? ToKind(K::StandAndStrike) : engage;
    case 2:
    case 9:
      // Returning to the group comes before both group tricks, so a unit that has strayed too far
      // does not pair up or face the player first.
      if (IsRole2FarFromGroup(range)) return ToKind(K::ReturnToGroup);
      if (FindAllyPartner(range)) return ToKind(K::PairWithAlly);
      if (IsInFrontOfPlayer(range)) return ToKind(K::FacePlayerUnit);
      return engage;
    case 7:
    case 12:
      if (kind = ReconsiderUnitKind(range); IsBelowNoKind(kind)) return kind;
      if (JoinOrOpenFormationAttack(range)) return ToKind(K::FormationSlotApproach);
      return d <= r ? ToKind(K::FaceAndReact) : engage;
    // The remaining roles share one pattern: a fixed kind inside the engage range, boundary
    // included, and the approach outside it.
    case 14:
      return d <= r ? ToKind(K::WaitReaction119) : engage;
    case 15:
    case 19:
      return d <= r ? ToKind(K::WaitReaction121) : engage;
    case 16:
      return d <= r ? ToKind(K::WaitReaction117) : engage;
    case 17:
      return d <= r ? ToKind(K::FaceTargetReact) : engage;
    case 18:
      return d <= r ? ToKind(K::WaitReaction124) : engage;
    default:
      return engage;
  }
}

// Decides for a unit already close to its target. Unlike DecideEngageKind it has no role switch
// and no CanEngageNow gate; the special tests sort out the roles and officer categories
// themselves.
int32_t DecideCloseEngageKind(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (!HasLiveTarget(record)) return ToKind(K::Idle);
  if (FindAllyToProtect(range)) return ToKind(K::ProtectAlly);
  if (FindFormationLeader(range)) return ToKind(K::FormationAttack);
  if (CanAimAtHighTarget(range)) return ToKind(K::AimedShotClass15);
  int32_t kind = ReconsiderUnitKind(range);
  if (IsBelowNoKind(kind)) return kind;
  if (WantsPlayerPursuit(range)) return ToKind(K::PursuePlayerAndGrab);
  const float d = DistanceToTarget(*record);
  // The extra 200 keeps a unit from flickering between two kinds at the border. With a spread
  // radius of 500, DecideEngageKind starts EngageWalk at 500, but the unit goes back to
  // EngageTarget only beyond 700.
  if (d > GetUnitSpreadRadius(record) + 200.0f) return ToKind(K::EngageTarget);
  if (d >= 850.0f && d > 1500.0f) {
    if (kind = ChooseFarReaction(range); IsBelowNoKind(kind)) return kind;
  }
  // Until the behaviour reports itself done, the function answers EngageWalk again, so the pending
  // kind has to wait.
  if ((record->flags & kBehaviourDone) != 0) return PendingOrEngage(record);
  return ToKind(K::EngageWalk);
}

// Decides for a unit that stands facing its target. The close reaction is tried before the range
// test, so a unit whose target has just stepped out of range can still react instead of following
// at once.
int32_t DecideFaceReactKind(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (!HasLiveTarget(record)) return ToKind(K::Idle);
  if (CanEliteHoldTarget(range)) return ToKind(K::HoldAction15);
  int32_t kind = ReconsiderUnitKind(range);
  if (IsBelowNoKind(kind)) return kind;
  if (JoinOrOpenFormationAttack(range)) return ToKind(K::FormationSlotApproach);
  if (CanPursueBeyondReach(range)) return ToKind(K::PursueTimed);
  if (kind = ChooseCloseReaction(range); IsBelowNoKind(kind)) return kind;
  if (DistanceToTarget(*record) > GetUnitEngageRange(record)) return ToKind(K::EngageTarget);
  if ((record->flags & kBehaviourDone) != 0) return PendingOrEngage(record);
  return ToKind(K::FaceAndReact);
}

// ------------------------------------------------------------------------ gates

bool IsUnitFreeToEngage(const UnitRuntimeRecord* record) {
  if (record == nullptr || !IsActiveUnit(record)) return false;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  if (army != nullptr) {
    // A halt order stops everybody in the army. A retreat order spares units flagged
    // kBehaviourNoNextArea, and CanEngageNow relies on this when it lets a retreating army's unit
    // through.
    if (army->order == kArmyOrderHalt) return false;
    if (army->order == kArmyOrderRetreat && (record->flags & kBehaviourNoNextArea) == 0) return false;
  }
  if (record->role == 23) return false;
  if (UnitActorHolds(record->unit, kEventBusy)) return false;
  return !IsUnitCellUncrowded(record);
}

bool CanEngageNow(const UnitRuntimeRecord* record) {
  if (!IsUnitFreeToEngage(record)) return false;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // Without an army record there is no order or state to judge by, so only the unit's own flag can
  // permit the engagement.
  if (army == nullptr) return (record->flags & kUnitEngageAnyway) != 0;
  if ((army->flags & kArmyAiHoldsFire) != 0) return false;
  // A retreat order passes here because IsUnitFreeToEngage has already turned away the retreating
  // units that may not fight. Under other orders, army state 4 holds the unit back unless it
  // carries kUnitEngageAnyway.
  return army->order == kArmyOrderRetreat || army->state != kArmyStateEngaged ||
         (record->flags & kUnitEngageAnyway) != 0;
}

// -------------------------------------------------------------------- reactions

int32_t ChooseCloseReaction(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (TestGameModeFlags(kModeNoCloseReactions, 0)) return kBehaviourNoKind;
  // Roles 7 and 12 have their own branch, which returns in every case, so the elite, flying and
  // no-reaction flags tested below do not affect them.
  if (record->role == 7 || record->role == 12) {
    if (TestGameModeFlags(kModeNoReactions, 0) && IsActiveUnit(record) && IsUnitActorBound(record)) {
      return kBehaviourNoKind;
    }
    if (!HasLiveTarget(record)) return kBehaviourNoKind;
    const UnitRuntimeRecord* t = record->target;
    const float a = SignedAngleDifference(HorizontalAngleTo(t->position, record->position), record->heading);
    // The difference is signed, so only a target more than 45 degrees off the heading on the
    // positive side counts; the same angle on the negative side goes on to the distance tests.
    if (a > hxgl::kPi / 4.0f && a < hxgl::kPi) {
      return RandomPercent(50) ? ToKind(K::KeepClassRadius) : kBehaviourNoKind;
    }
    const float d = DistanceToTarget(*record);
    if (!IsActiveUnit(t) || !IsUnitActorBound(t) || !(d < 500.0f)) return kBehaviourNoKind;
    if (IsActiveWithFlag2(record, kUnitTeamCheck)) {
      return (GetUnitArmyAiFlags(record) & kArmyAiNoStanding) != 0 ? kBehaviourNoKind : ToKind(K::HoldAction15);
    }
    const float close = GetUnitCloseRange(record);
    return d > close && RandomPercent(5) ? ToKind(K::KeepClassRadius) : kBehaviourNoKind;
  }

  if (IsActiveWithFlag2(record, kUnitElite)) return kBehaviourNoKind;
  if ((record->flags2 & kUnitSecondFlies) != 0 && IsUnitNearGround(record)) return kBehaviourNoKind;
  if ((record->flags2 & kUnitSecondNoReactions) != 0) return kBehaviourNoKind;
  // One ten-percent draw gates all the roles below, so a role that meets its own condition still
  // reacts in only about a tenth of the decisions.
  if (!RandomPercent(10)) return kBehaviourNoKind;
  switch (record->role) {
    case 0:
    case 5:
    case 8:
    case 10: {
      UnitRuntimeRecord* t = record->target;
      if (t == nullptr || (t->flags & kUnitMarked) == 0) return kBehaviourNoKind;
      // ContainsShortKey adds the unit when it is missing, so this line also tries to register it
      // with the target. Only when that gives false and the list is at capacity is the target
      // fully taken, and the unit closes in without a place.
      const bool full = !ContainsShortKey(&t->list, record->unit) && t->list.Size() >= t->list.capacity;
      return full ? ToKind(K::CloseInAndStrike) : kBehaviourNoKind;
    }
    case 1:
    case 4:
      return ToKind(K::MeleeExchange);
    default:
      return kBehaviourNoKind;
  }
}

// Gives a kind only to roles 1 and 4; the tests before that apply to whichever role the caller
// passes.
int32_t ChooseFarReaction(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (TestGameModeFlags(kModeNoCloseReactions, 0)) return kBehaviourNoKind;
  if ((record->flags2 & kUnitSecondFlies) != 0 && IsUnitNearGround(record)) return kBehaviourNoKind;
  if ((record->flags2 & kUnitSecondNoReactions) != 0) return kBehaviourNoKind;
  const UnitRuntimeRecord* t = record->target;
  if (t != nullptr && IsUnitActorBound(t) && UnitActorHolds(t->unit, kEventStaggered)) return kBehaviourNoKind;
  uint32_t chance = 10;
  const BattleSimBlock* block = GetBattleSimBlock();
  // The index range has to be checked before the block is read, since rivalUnit may hold the
  // no-unit value. A rival on the unit's own side within 500 lifts the chance from 10 to 90
  // percent; elite units keep 10.
  if (!IsActiveWithFlag2(record, kUnitElite) && block != nullptr && record->rivalUnit >= 0 && record->rivalUnit < kBattleNoUnit) {
    const UnitRuntimeRecord& rival = block->units[record->rivalUnit];
    if (GetUnitRecordSide(rival.unit) == GetUnitRecordSide(record->unit) &&
        HorizontalDistance(rival.position, record->position) <= 500.0f) {
      chance = 90;
    }
  }
  if (!RandomPercent(chance)) return kBehaviourNoKind;
  return record->role == 1 || record->role == 4 ? ToKind(K::CircleTargetB) : kBehaviourNoKind;
}

// ---------------------------------------------------------------- special tests

bool FindAllyToProtect(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (!IsActiveWithFlag2(record, kUnitTeamCheck)) return false;
  const int32_t type = UnitGroupType(record);
  if (type != 6 && type != 8) return false;
  // Cleared before the remaining tests, so a failure from here on leaves no ally of an earlier
  // decision behind. The two returns above leave the old value in place.
  record->escortedUnit = kBattleNoUnit;
  if (!HasLiveTarget(record) || !IsUnitActorBound(record->target)) return false;
  const BattleGroupRecord* group = GetGroupRecord(record->group->group);
  const BattleSimBlock* block = GetBattleSimBlock();
  if (group == nullptr || block == nullptr || group->unitCount <= 1) return false;
  const float d = DistanceToTarget(*record);
  if (!(d >= 1000.0f)) return false;
  // The group's members are the units whose group AI record is this one.
  int32_t members = 0;
  for (const UnitRuntimeRecord& u : block->units) members += u.group == record->group ? 1 : 0;
  if (members <= 1) return false;
  float best = kNoDistance;
  int32_t chosen = kBattleNoUnit;
  // Looks for the nearest group member that shares the target and stands no farther from it than
  // this unit. At 1400 from the target, an ally at 1200 qualifies and one at 1500 does not. On
  // equal distances the earlier record wins.
  for (const UnitRuntimeRecord& u : block->units) {
    if (&u == record || u.group != record->group || u.target != record->target) continue;
    if (HorizontalDistance(u.position, record->target->position) > d) continue;
    const float near = HorizontalDistance(u.position, record->position);
    if (near < best) {
      best = near;
      chosen = u.unit;
    }
  }
  if (chosen == kBattleNoUnit) return false;
  record->escortedUnit = chosen;
  return true;
}

// Checks whether an officer of category 14 should attack along with the unit named in its group's
// record. Both must have the same target and the leader must be within 1000 of it; on success the
// leader goes into escortedUnit.
bool FindFormationLeader(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  const int32_t type = UnitGroupType(record);
  if (type != 6 && type != 8) return false;
  if (IsActiveUnit(record) && (record->flags2 & kUnitRuntimeHoldsGroupTarget) != 0) return false;
  if (record->officerCategory != 14) return false;
  if (!HasLiveTarget(record) || !IsUnitActorBound(record->target)) return false;
  const BattleGroupRecord* group = GetGroupRecord(record->group->group);
  BattleSimBlock* block = GetBattleSimBlock();
  if (group == nullptr || block == nullptr || group->unit < 0 || group->unit >= kBattleNoUnit) return false;
  const UnitRuntimeRecord& leader = block->units[group->unit];
  if ((leader.flags & kUnitMarked) == 0 || leader.kind == ToKind(K::ProtectAlly)) return false;
  if (!HasLiveTarget(&leader) || leader.target->unit != record->target->unit) return false;
  if (HorizontalDistance(leader.position, leader.target->position) > 1000.0f) return false;
  // Adds the unit to the target's list if it is not there yet, and gives up when that fails. The
  // entry stays even if the tests below then refuse the attack.
  if (!ContainsShortKey(&record->target->list, record->unit)) return false;
  bool chosen = !IsInPlayerViewCone(&leader, hxgl::kPi, false);
  float approach = 0.0f;
  // Second chance when the view test has not decided it: the unit must be more than 350 beyond the
  // shared approach distance. With 400 reported, 750 is refused and 751 accepted; with no distance
  // reported the answer stays false.
  if (!chosen && GetBattleSimServices().sharedApproachDistance(&approach)) {
    chosen = DistanceToTarget(*record) > approach + 350.0f;
  }
  if (chosen) record->escortedUnit = leader.unit;
  return chosen;
}

// Allows an aimed shot at a target whose y is at least 100 greater and which is less than 1000
// away horizontally. The target's actor must hold kEventAims and must not hold kEventDown.
bool CanAimAtHighTarget(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  const int32_t m13 = GetGameModeValue13();
  if (m13 <= 1 || record->officerCategory != 15) return false;
  if (!HasLiveTarget(record) || !IsUnitActorBound(record->target)) return false;
  const UnitRuntimeRecord* t = record->target;
  if (UnitActorHolds(t->unit, kEventDown) || !UnitActorHolds(t->unit, kEventAims)) return false;
  if (!(DistanceToTarget(*record) < 1000.0f)) return false;
  if (!(t->position.y - record->position.y >= 100.0f)) return false;
  // Values above 5 keep the highest chance.
  static constexpr uint32_t kChance[] = {0, 0, 5, 5, 10, 20};
  // The early return for values up to 1 means the two zero entries are not drawn from. Values 2
  // and 3 give 5 percent, 4 gives 10, and 5 or more gives 20.
  return RandomPercent(kChance[std::min(m13, 5)]);
}

// Starts a pursuit only from 1000 or farther, against a target that is in none of the four listed
// states. The coin toss comes last, and a failed draw is the one that starts the pursuit.
bool WantsPlayerPursuit(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (!HasLiveTarget(record) || record->officerCategory != 0) return false;
  if (!IsInViewCone(record, kPlayerConeThird)) return false;
  const UnitRuntimeRecord* t = record->target;
  if (!IsUnitActorBound(t)) return false;
  for (int32_t event : {kEventAttack, kEventDown, kEventAttackCommitted, kEventGrabbed}) {
    if (UnitActorHolds(t->unit, event)) return false;
  }
  if (!CanStrikeTarget(record) || UnitActorHolds(record->unit, kEventPursuing)) return false;
  if (!(DistanceToTarget(*record) >= 1000.0f)) return false;
  return !RandomPercent(50);
}

// Distance is measured to the position in the group AI record, not to another unit; exactly 1500
// already counts as far. FindAllyPartner needs less than 1500, so the two cannot both hold for the
// same positions.
bool IsRole2FarFromGroup(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (record->role != 2 && record->role != 9) return false;
  if ((GetUnitArmyAiFlags(record) & kArmyAiHoldsPlace) != 0 || record->group == nullptr) return false;
  return HorizontalDistance(record->group->position, record->position) >= 1500.0f;
}

bool FindAllyPartner(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (GetGameModeValue13() != 5 || record->role != 2) return false;
  if ((GetUnitArmyAiFlags(record) & kArmyAiHoldsPlace) != 0) return false;
  if (!RandomPercent(10)) return false;
  const int32_t side = GetUnitRecordSide(record->unit);
  if (side == 0 || record->group == nullptr) return false;
  if (!(HorizontalDistance(record->group->position, record->position) < 1500.0f)) return false;
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return false;
  // The scan begins after a random index and wraps round, so low-numbered units are not always
  // preferred. Steps 1 to kBattleNoUnit visit each index once: from the last index, step 1 gives 0
  // and the final step returns to the start.
  const int32_t start = static_cast<int32_t>(RandomInt(kBattleNoUnit));
  for (int32_t step = 1; step <= kBattleNoUnit; ++step) {
    const int32_t index = (start + step) % kBattleNoUnit;
    if (index == record->unit) continue;
    const UnitRuntimeRecord& u = block->units[index];
    if (!IsActiveUnit(&u) || (u.flags & kUnitMarked) == 0) continue;
    if (GetUnitRecordSide(u.unit) != side || !CanEngageNow(&u)) continue;
    if (!IsNodeNear(u.destinationArea, record->destinationArea)) continue;
    if (HorizontalDistance(u.position, record->position) > 1000.0f) continue;
    // Takes the first match, not the nearest, and stores its index for the PairWithAlly kind.
    record->escortedUnit = index;
    return true;
  }
  return false;
}

bool IsInFrontOfPlayer(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (GetGameModeValue13() != 5 || record->role != 2) return false;
  if (!RandomPercent(5)) return false;
  if (GetUnitRecordSide(record->unit) == 0) return false;
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr || record->rivalUnit < 0 || record->rivalUnit >= kBattleNoUnit) return false;
  const UnitRuntimeRecord& rival = block->units[record->rivalUnit];
  const int32_t player = FindPlayerOfUnit(record->rivalUnit);
  // With mode bit 23 set only player 0 is accepted, which agrees with the view choice below, where
  // that bit also leads to view 0.
  if (player < 0 || (IsGameModeBit23Set() && player != 0)) return false;
  if (!IsNodeNear(rival.destinationArea, record->destinationArea)) return false;
  const BattleSimServices& services = GetBattleSimServices();
  BattleSimPlayerSupport fields;
  if (!services.playerSupport(player, &fields) || fields.flagByte != 0) return false;
  if (HorizontalDistance(rival.position, record->position) > 1000.0f) return false;
  const int32_t view = player == 0 || IsGameModeBit23Set() ? 0 : 1;
  hxgl::S_VECTOR4 camera{};
  if (!services.viewPosition(view, &camera)) return false;
  camera.w = 1.0f;
  const float toRival = HorizontalAngleTo(rival.position, camera);
  const float toUnit = HorizontalAngleTo(record->position, rival.position);
  // Compares the direction from the camera to the rival with the direction from the rival to this
  // unit. A unit straight behind the rival as the camera sees it gives 0 and passes; one between
  // the camera and the rival gives a half turn and fails. A quarter turn is the limit.
  return AngleDifference(toRival, toUnit) <= hxgl::kHalfPi;
}

// Joins the group's existing gather slot or, if there is none, opens one with this unit as its
// first member. True means the unit now holds a place, so the caller must follow it up with the
// slot approach.
bool JoinOrOpenFormationAttack(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (record->officerCategory != 2 || UnitGroupType(record) != 10) return false;
  if (!CanFormationAttack(range)) return false;
  if (record->target->destinationArea != record->destinationArea) return false;
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return false;
  GatherSlot* slot = FindGroupSlotByKey(&block->behaviour, record->group->group, 0);
  if (slot != nullptr) {
    // A slot that has started or refuses the unit ends the attempt; no second slot is opened for
    // the same group.
    if (slot->started != 0 || !JoinGatherSlot(slot, record->unit)) return false;
    // A joining unit takes over the slot's anchor as its target, so that all members attack the
    // same unit. The bounds test keeps the no-unit value from being used as an index.
    if (slot->anchorUnit >= 0 && slot->anchorUnit < kBattleNoUnit && slot->anchorUnit != record->target->unit) {
      record->target = &block->units[slot->anchorUnit];
    }
    return true;
  }
  const UnitRuntimeRecord* t = record->target;
  const float d = DistanceToTarget(*record);
  // These limits apply only to opening a slot. A unit that joins an existing one may be nearer or
  // farther.
  if (d < 800.0f || d > 1200.0f) return false;
  if (!(std::fabs(t->position.y - record->position.y) < 500.0f)) return false;
  if (!GetBattleSimServices().hasFreePassage(record->position, t->position, record->destinationArea)) {
    return false;
  }
  if (d > 2400.0f) return false;
  GatherSlot* free = FindFreeGatherSlot();
  return free != nullptr && OpenGatherSlot(free, record->unit, t->unit, 0);
}

// Shared gate for joining and opening. It assures the caller of a live target, which
// JoinOrOpenFormationAttack then reads without testing again.
bool CanFormationAttack(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (!HasLiveTarget(record) || !IsInViewCone(record, kPlayerConeThird)) return false;
  const UnitRuntimeRecord* t = record->target;
  if (!IsUnitActorBound(t)) return false;
  for (int32_t event : {kEventDown, kEventAttackCommitted, kEventHeld, kEventGrabbed}) {
    if (UnitActorHolds(t->unit, event)) return false;
  }
  return CanStrikeTarget(record);
}

bool CanPursueBeyondReach(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (!UnitActorHolds(record->unit, kEventGuardStance) || !IsActiveWithFlag2(record, kUnitTeamCheck)) return false;
  if ((GetUnitArmyAiFlags(record) & kArmyAiHoldsPlace) != 0 || !IsInViewCone(record, kPlayerConeThird)) return false;
  if (!HasLiveTarget(record)) return false;
  const float reach = static_cast<float>(GetUnitWeaponReach(record));
  const float close = GetUnitCloseRange(record);
  // With a close range of 150 and a reach of 100 the pursuit needs a distance of at least 250. The
  // height test follows separately because DistanceToTarget is not relied on to rule out a large
  // difference in y.
  if (!(DistanceToTarget(*record) >= close + reach)) return false;
  return std::fabs(record->target->position.y - record->position.y) < 500.0f;
}

// Lets an elite unit in guard stance hold its ground while the target is within engage range.
// DecideFaceReactKind asks this first, so it outranks every other kind there except Idle.
bool CanEliteHoldTarget(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  if (!UnitActorHolds(record->unit, kEventGuardStance)) return false;
  const uint32_t armyFlags = GetUnitArmyAiFlags(record);
  if ((armyFlags & kArmyAiHoldsPlace) != 0 || !IsActiveWithFlag2(record, kUnitElite) || (armyFlags & kArmyAiNoStanding) != 0) {
    return false;
  }
  return HasLiveTarget(record) && DistanceToTarget(*record) <= GetUnitEngageRange(record);
}

// Supplies the shared battle data and route table to the overload of the same name. Callers here
// pass the other unit's area first and their own second.
bool IsNodeNear(int32_t b, int32_t a) {
  return IsNodeNear(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), b, a);
}

// ------------------------------------------------------------------ gather slots

GatherSlot* FindFreeGatherSlot() {
  BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr ? FindAgedFreeGroupSlot(&block->behaviour) : nullptr;
}

// Puts a unit into a slot that has not started, provided it has the same side and group as the
// opener. The opener's side is kept in spareByte.
bool JoinGatherSlot(GatherSlot* slot, int32_t unit) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (slot == nullptr || block == nullptr || unit < 0 || unit >= kBattleNoUnit) return false;
  if (slot->started != 0) return false;
  // A slot of kind 0 stops at 9 members, whatever the size of the array; other kinds may fill it.
  const int32_t capacity = slot->kind == 0 ? 9 : kSimGatherMembers;
  if (slot->memberCount >= capacity) return false;
  const UnitRuntimeRecord& u = block->units[unit];
  if (GetUnitRecordSide(unit) != slot->spareByte) return false;
  if (u.group == nullptr || u.group->group != slot->group) return false;
  for (const int32_t member : slot->members) {
    // A unit already listed succeeds without being counted twice, so memberCount stays equal to
    // the number of filled places.
    if (member == unit) return true;
  }
  // Every free entry's place is the meeting point (the places carry no
  // offsets of their own), so the nearest is the first free one.
  int32_t chosen = -1;
  float best = kNoDistance;
  for (int32_t i = 0; i < kSimGatherMembers; ++i) {
    if (slot->members[i] != kBattleNoUnit) continue;
    const float d = HorizontalDistance(slot->meetingPoint, u.position);
    if (d < best) {
      best = d;
      chosen = i;
    }
  }
  if (chosen < 0) return false;
  slot->members[chosen] = unit;
  ++slot->memberCount;
  return true;
}

bool OpenGatherSlot(GatherSlot* slot, int32_t unit, int32_t target, int32_t kind) {
  BattleSimBlock* block = GetBattleSimBlock();
  if (slot == nullptr || block == nullptr) return false;
  // A slot that still has members is emptied and the call fails, so the caller has to open a slot
  // again in a later decision.
  if (slot->memberCount > 0) {
    ResetGatherSlot(slot);
    return false;
  }
  slot->timer = 0;
  if (unit < 0 || unit >= kBattleNoUnit || target < 0 || target >= kBattleNoUnit) return false;
  const UnitRuntimeRecord& u = block->units[unit];
  const UnitRuntimeRecord& t = block->units[target];
  if (!IsActiveUnit(&t)) return false;
  slot->kind = kind;
  slot->group = u.group != nullptr ? u.group->group : kBattleNoGroup;
  slot->anchorUnit = target;
  slot->spareByte = static_cast<uint8_t>(GetUnitRecordSide(unit));
  slot->meetingPoint = u.position;
  slot->meetingPoint.w = 1.0f;
  // The word after the group keeps the angle from the meeting point to
  // the anchor (a float in its 32 bits).
  slot->spareWord = std::bit_cast<int32_t>(HorizontalAngleTo(t.position, slot->meetingPoint));
  // Only the first place is written. The others must already hold kBattleNoUnit, or JoinGatherSlot
  // would not see them as free.
  slot->members[0] = unit;
  slot->memberCount = 1;
  return true;
}

// Despite its name this is find-or-add: a missing unit is pushed, and the push's result is
// returned. Only the low 16 bits are compared and stored, so an element 0x10005 matches unit 5.
bool ContainsShortKey(SimList* list, int32_t unit) {
  if (list == nullptr) return false;
  const int32_t size = list->elements != nullptr ? list->Size() : 0;
  for (int32_t i = 0; i < size; ++i) {
    if ((list->elements[i] & 0xFFFF) == (unit & 0xFFFF)) return true;
  }
  return PushSimList(list, unit & 0xFFFF);
}

// ------------------------------------------------------ queries of the unit's ground

bool IsUnitCellUncrowded(const UnitRuntimeRecord* record) {
  // A null record or a position without a grid cell gives false. The limit is exclusive: a cell
  // value of 23 passes and 24 does not.
  if (record == nullptr) return false;
  const float point[4] = {record->position.x, record->position.y, record->position.z, record->position.w};
  const BattleGridCell* cell = GetGridCellAt(point);
  constexpr uint8_t kCrowdLimit = 24;
  // The cell's own (main) area, byte 1: a unit in the cut-off part of a
  // split cell still counts as in the cell's area.
  return cell != nullptr && cell->value < kCrowdLimit && cell->routeNodes[1] == record->destinationArea;
}
