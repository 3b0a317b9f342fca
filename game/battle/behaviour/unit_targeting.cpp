/*
 * Picks the enemy that the context's current unit fights and writes the choice into that unit's
 * runtime record. UpdateUnitTarget decides whether the present target is dropped, kept, replaced
 * by a forced target index or searched for anew, and SelectUnitTarget does the search by running
 * the finders in a fixed order until one returns a unit. The finders return a candidate and leave
 * storing it to the caller. A search starts from the re-evaluate flag on the record, which
 * SelectUnitTarget consumes. RetargetForcedUnit is a separate route that takes the first valid
 * unit in index order and also clears out unusable units it passes. The context's current record
 * must be set before either route runs; without one they do nothing.
 */
#include "game/battle/behaviour/unit_targeting.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/engagement_decisions.h"
#include "game/battle/behaviour/gather_slots.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/heading_place_services.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/target_validity.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"

namespace {

constexpr uint32_t kModeSecondPlayer = 0x1u;
constexpr uint32_t kArmyAiShortHold = 1u << 19;
constexpr uint32_t kArmyAiUnlimitedHold = 1u << 24;
constexpr uint32_t kArmyDirectTarget = 0x2u;
constexpr int32_t kEventMounted = 15;
// Measured from a counted player's unit: IsNearCountedPlayer includes a candidate at exactly this
// distance.
constexpr float kPlayerExclusion = 500.0f;
constexpr float kGuardRadius = 2500.0f;
constexpr float kKeepTargetReach = 4000.0f;
constexpr float kForcedUnitReach = 2000.0f;
constexpr float kNearEngage = 500.0f;
constexpr float kLocalReach = 500.0f;
constexpr float kPlayerSearch = 2000.0f;
constexpr float kPlayerSearchRole1 = 10000.0f;
constexpr float kFirstTargetHeight = 500.0f;
constexpr float kHoldUnlimited = 128000.0f;
constexpr float kHoldShort = 5000.0f;
constexpr float kHoldLong = 20000.0f;
// Hold range for a target not bound to an actor, whatever the army's flags say.
constexpr float kHoldUnbound = 2500.0f;
constexpr float kPursuedArmyPenalty = 1000.0f;
// The army orders whose target army's current unit the player search also
// weighs: attacking an army (its unit counts 1000 farther) and pursuing one.
constexpr int32_t kArmyOrderAttackArmy = 3;
constexpr int32_t kArmyOrderPursueArmy = 13;
// Out of 100 draws, so a remembered target is up for forgetting in about one search in ten.
constexpr int32_t kForgetChance = 10;
constexpr int32_t kCoarseCells = kSimOccupancySide;

UnitRuntimeRecord* Current(BehaviourContext* context) { return context != nullptr ? context->current : nullptr; }

// Gives null for an index outside the unit table, so callers can pass player, group and pool
// entries through unchecked and test only the result.
UnitRuntimeRecord* UnitRecord(int32_t unit) {
  BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr && unit >= 0 && unit < kSimUnits ? &block->units[unit] : nullptr;
}

// Height plays no part in this distance; FindFirstTarget therefore makes its own test on y.
float Distance(const UnitRuntimeRecord& a, const UnitRuntimeRecord& b) {
  return HorizontalDistance(a.position, b.position);
}

// The candidate's army battle record has its direct-target bit.
bool IsDirectTargetArmy(const UnitRuntimeRecord& candidate) {
  const BattleArmyRecord* army = GetUnitBattleArmy(&candidate);
  return army != nullptr && (army->flags & kArmyDirectTarget) != 0;
}

// The guard point that applies to `candidate`: point A, else point B for a
// candidate of a direct-target army. False when none applies.
bool GuardPointFor(const UnitRuntimeRecord& unit, const UnitRuntimeRecord& candidate, const UnitTargetOps& ops,
                   hxgl::S_VECTOR4* point) {
  // Without the callback no guard point exists, and the radius tests built on this function let
  // each candidate through.
  if (ops.getGuardPoint == nullptr) return false;
  if (ops.getGuardPoint(unit, false, point)) return true;
  // Point B is asked for only when point A gave nothing, so a unit with point A is measured
  // against A even for a direct-target army.
  return IsDirectTargetArmy(candidate) && ops.getGuardPoint(unit, true, point);
}

bool IsOutsideGuardRadius(const UnitRuntimeRecord& unit, const UnitRuntimeRecord& candidate,
                          const UnitTargetOps& ops) {
  hxgl::S_VECTOR4 point{};
  // False also when no guard point applies: the answer means "ruled out by a guard point", not
  // "near one". A candidate at exactly 2,500 is already outside.
  return GuardPointFor(unit, candidate, ops, &point) && HorizontalDistance(candidate.position, point) >= kGuardRadius;
}

bool IsExcluded(const UnitRuntimeRecord& unit, const UnitRuntimeRecord& candidate) {
  // Both halves are needed: the unit must be one that leaves players' surroundings alone, and the
  // candidate must stand near a counted player.
  return ExcludesPlayers(unit) && IsNearCountedPlayer(candidate);
}

// How far from guard point A a searched target may lie.
float HoldRange(const UnitRuntimeRecord& unit, const UnitRuntimeRecord& target) {
  // The order matters: an unbound target gets 2,500 even in an army with the unlimited bit, and
  // the unlimited bit wins over the short one when both are set. With neither, a bound target gets
  // 20,000.
  if (!IsTargetActorBound(&target)) return kHoldUnbound;
  const uint32_t flags = GetUnitArmyAiFlags(&unit);
  if ((flags & kArmyAiUnlimitedHold) != 0) return kHoldUnlimited;
  return (flags & kArmyAiShortHold) != 0 ? kHoldShort : kHoldLong;
}

// The target dropped and forced target index `index` stored.
void SetForcedTargetIndex(UnitRuntimeRecord* unit, int32_t index) {
  ReleaseRuntimeTargets(unit);
  // The range test comes before the narrowing to a byte, so -1 is stored as the "none" value and
  // not as 255.
  unit->targetPoint = static_cast<uint8_t>(index >= 0 && index < kUnitNoForcedTarget ? index : kUnitNoForcedTarget);
}

int32_t PickForced(BehaviourContext* context, const UnitTargetOps& ops, bool near) {
  return ops.pickForcedTargetIndex != nullptr ? ops.pickForcedTargetIndex(context, near) : kUnitNoForcedTarget;
}

// The unit of the current group of the army the unit's army attacks or
// pursues (army order 3 or 13), while that army is in play; null otherwise.
UnitRuntimeRecord* PursuedArmyUnit(const ArmyAiRecord& army) {
  const BattleArmyRecord* target = GetArmyRecord(army.stateTargetArmy);
  if (target == nullptr || target->side < 0 || target->side >= kBattleDataSides ||
      (target->flags & kArmyOutOfPlay) != 0) {
    return nullptr;
  }
  // The position indexes the group list directly, so it has to be checked before the read.
  if (target->groupPosition < 0 || target->groupPosition >= kArmyGroupListCapacity) return nullptr;
  const BattleGroupRecord* group = GetGroupRecord(target->groupList[target->groupPosition]);
  return group != nullptr ? UnitRecord(group->unit) : nullptr;
}

int32_t FormationSlotOf(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  return record != nullptr ? record->word30 : kUnitNoSlot;
}

UnitTargetOps MakeUnitTargetOps() {
  UnitTargetOps ops;
  // The callback's first argument, the searching unit, is ignored: the answer depends on the
  // candidate alone.
  ops.isFormationCandidate = [](const UnitRuntimeRecord&, const UnitRuntimeRecord& candidate) {
    return IsFormationCandidate(candidate);
  };
  return ops;
}

}  // namespace

const UnitTargetOps& GetUnitTargetOps() {
  // Joined when their owners exist: the guard points of the army kinds,
  // the forced target (battle object) choice and the battle work record's
  // hold-range conditions.
  static const UnitTargetOps ops = MakeUnitTargetOps();
  return ops;
}

bool IsFormationCandidate(const UnitRuntimeRecord& candidate) {
  if (!IsActiveUnit(&candidate) || candidate.role == 23) return false;
  const ArmyAiRecord* army = GetUnitArmyAiRecord(&candidate);
  // A unit of a retreating army counts only once it has no next area, that is, when it cannot get
  // away along the route. A unit without an army AI record passes.
  return army == nullptr || army->order != kArmyOrderRetreat || (candidate.flags & kUnitNoNextArea) != 0;
}

// ------------------------------------------------------------------ the upkeep

void UpdateUnitTarget(BehaviourContext* context, const UnitTargetOps& ops) {
  UnitRuntimeRecord* unit = Current(context);
  if (unit == nullptr) return;
  // A unit that may not engage loses its target here and never reaches the search, so its
  // re-evaluate flag is not consumed by SelectUnitTarget on this path.
  if (!CanEngageNow(unit)) {
    unit->flags &= ~kUnitEngagedFlag;
    if ((unit->flags & kUnitHoldFacingFlag) != 0 && IsUnitFreeToEngage(unit)) unit->flags &= ~kUnitHoldFacingFlag;
    const UnitRuntimeRecord* target = unit->target;
    // The exception to the drop: a unit told to keep a marked target holds on to it while both
    // records are active.
    if (IsActiveWithFlag2(unit, kUnitKeepMarkedTarget) && IsActiveWithFlag2(target, kUnitMarkedTarget)) return;
    ReleaseRuntimeTargets(unit);
    return;
  }
  // Between searches the present target is only checked, never replaced: it must be valid and
  // within 4,000. One at 4,100 is dropped, and the unit stays without a target until a search is
  // asked for.
  if ((unit->flags & kUnitRuntimeReevaluate) == 0) {
    UnitRuntimeRecord* target = unit->target;
    if (target == nullptr) return;
    if (Distance(*unit, *target) <= kKeepTargetReach && IsValidUnitTarget(unit, target)) return;
    ReleaseRuntimeTargets(unit);
    return;
  }
  unit->flags &= ~kUnitEngagedFlag;
  // This kind swallows the request: the flag is cleared and the present target stays as it was,
  // without a validity check.
  if (unit->kind == kUnitKindRetargetOff) {
    unit->flags &= ~kUnitRuntimeReevaluate;
    return;
  }
  // A near forced target beats any unit the search could find, so it is asked for first; the far
  // one is asked for only after the search has failed.
  const int32_t forced = PickForced(context, ops, true);
  if (forced >= 0 && forced < kUnitNoForcedTarget) {
    SetForcedTargetIndex(unit, forced);
    return;
  }
  UnitRuntimeRecord* found = SelectUnitTarget(context, ops);
  if (unit->controller == kUnitControllerComputer) {
    if (found != nullptr) {
      hxgl::S_VECTOR4 guard{};
      const bool guarded = ops.getGuardPoint != nullptr && ops.getGuardPoint(*unit, false, &guard);
      // The finders do not all test guard point A, so the result is checked once more here. An
      // unbound target 2,600 from the point is refused (limit 2,500), while a bound one of an army
      // with neither hold flag passes up to 20,000.
      if (!guarded || HorizontalDistance(found->position, guard) <= HoldRange(*unit, *found)) {
        SetUnitTarget(unit, found);
        return;
      }
    }
    // Reached both when nothing was found and when the find lay beyond the hold range; the old
    // target is released in either case.
    ReleaseRuntimeTargets(unit);
    const int32_t far = PickForced(context, ops, false);
    if (far >= 0 && far < kUnitNoForcedTarget) SetForcedTargetIndex(unit, far);
    return;
  }
  if (found != nullptr) {
    // For other controllers the find is only noted as a unit index with a distance class, without
    // SetUnitTarget. At 499 it is near, at 500 far. When nothing is found, the earlier values
    // stay.
    unit->targetUnit = found->unit;
    unit->engageDistance = Distance(*unit, *found) < kNearEngage ? kUnitEngageNear : kUnitEngageFar;
  }
}

void UpdateUnitTarget(BehaviourContext* context) { UpdateUnitTarget(context, GetUnitTargetOps()); }

void RetargetForcedUnit(BehaviourContext* context) {
  UnitRuntimeRecord* unit = Current(context);
  BattleSimBlock* block = GetBattleSimBlock();
  if (unit == nullptr || block == nullptr) return;
  if ((unit->flags & kUnitRuntimeReevaluate) == 0) {
    // Only validity counts here, so a target that has moved beyond the 2,000 reach is kept until
    // the next re-evaluation.
    if (unit->target != nullptr && !IsValidUnitTarget(unit, unit->target)) ReleaseRuntimeTargets(unit);
    return;
  }
  // The lowest index wins, not the nearest unit: with unit 12 at 1,900 and unit 40 at 300, both
  // valid, unit 12 is taken. The scan stops there, so unusable units with higher indices are not
  // cleared out in this call.
  for (int32_t i = 0; i < kSimUnits; ++i) {
    UnitRuntimeRecord& record = block->units[i];
    if ((record.flags & kUnitRuntimeActive) == 0) continue;
    if (!IsUnitUsable(&record)) {
      const BattleUnitRecord* battleUnit = GetUnitRecord(i);
      // The battle removal needs a battle record with a real group and side; the bucket unlink and
      // the record reset below happen regardless.
      if (battleUnit != nullptr && battleUnit->group >= 0 && battleUnit->group < kBattleGroups &&
          battleUnit->side >= 0 && battleUnit->side < kBattleDataSides) {
        GetBattleSimServices().removeUnitFromBattle(i);
      }
      UnlinkUnitBucket(i, &block->buckets);
      ResetUnitRuntimeRecord(&record, i);
      // A unit whose own group left the battle is reset with the others
      // and takes no target afterwards.
      if (&record == unit) return;
      continue;
    }
    if (IsValidUnitTarget(unit, &record) && Distance(*unit, record) <= kForcedUnitReach) {
      SetUnitTarget(unit, &record);
      return;
    }
  }
  ReleaseRuntimeTargets(unit);
}

// -------------------------------------------------------------------- the search

UnitRuntimeRecord* SelectUnitTarget(BehaviourContext* context, const UnitTargetOps& ops) {
  UnitRuntimeRecord* unit = Current(context);
  if (unit == nullptr) return nullptr;
  // Cleared before the role test, so the roles that never search consume the request as well.
  unit->flags &= ~kUnitRuntimeReevaluate;
  switch (unit->role) {
    case 13:
    case 19:
    case 21:
    case 23:
    case 25:
    case 26:
      return nullptr;
    default:
      break;
  }
  UnitRuntimeRecord* found = nullptr;
  // Units with this flag try the players before all else. If that fails, the normal order follows
  // and the player search runs a second time in its usual place.
  if (IsActiveWithFlag2(unit, kUnitPlayerTargetsFirst) && (found = FindPlayerTarget(context, ops)) != nullptr) {
    return found;
  }
  // Makes a random draw on each call, so moving this step among the others changes when the shared
  // random sequence advances.
  if ((found = KeepRememberedTarget(context)) != nullptr) return found;
  if ((found = FindLocalTarget(context, ops)) != nullptr) return found;
  if ((found = FindPlayerTarget(context, ops)) != nullptr) return found;
  if (UnitAccepts(unit, kEventMounted) && (found = FindFirstTarget(context)) != nullptr) return found;
  // The present target is kept at any distance, as long as it is valid, before the wider formation
  // and guard searches may replace it. FindLocalTarget keeps it only within 500.
  if (unit->target != nullptr && IsValidUnitTarget(unit, unit->target)) return unit->target;
  if ((found = FindFormationTarget(context, ops)) != nullptr) return found;
  return FindGuardTarget(context, ops);
}

// ------------------------------------------------------------------- the finders

bool ExcludesPlayers(const UnitRuntimeRecord& unit) {
  // Units of any other side are never held back from candidates near players.
  if (GetUnitRecordSide(unit.unit) != 0) return false;
  return !IsActiveWithFlag2(&unit, kUnitPlayerTargetsFirst | kUnitNoPlayerExclusion);
}

bool IsNearCountedPlayer(const UnitRuntimeRecord& candidate) {
  const BattleSimServices& services = GetBattleSimServices();
  // The second player counts only with at least two players, the second-player mode bit set and
  // the shared-view bit clear.
  const bool second = services.playerCount() >= 2 && TestGameModeFlags(kModeSecondPlayer, 0) &&
                      !TestGameModeFlags(kModeSharedView, 0);
  const int32_t counted = second ? 2 : 1;
  for (int32_t player = 0; player < counted; ++player) {
    const UnitRuntimeRecord* playerUnit = UnitRecord(services.playerUnit(player));
    // A player's own unit is at distance 0 from itself, so it counts as near too.
    if (playerUnit != nullptr && Distance(*playerUnit, candidate) <= kPlayerExclusion) return true;
  }
  return false;
}

UnitRuntimeRecord* FindPlayerTarget(BehaviourContext* context, const UnitTargetOps& ops) {
  UnitRuntimeRecord* unit = Current(context);
  if (unit == nullptr) return nullptr;
  const BattleSimServices& services = GetBattleSimServices();
  // The search radius doubles as the first best distance, so a player at exactly 2,000 (10,000 for
  // role 1) is not taken. On a tie the lower player index stays.
  float best = unit->role == 1 ? kPlayerSearchRole1 : kPlayerSearch;
  UnitRuntimeRecord* found = nullptr;
  const int32_t players = std::clamp(services.playerCount(), 0, 2);
  for (int32_t player = 0; player < players; ++player) {
    UnitRuntimeRecord* candidate = UnitRecord(services.playerUnit(player));
    if (candidate == nullptr || !IsValidUnitTarget(unit, candidate)) continue;
    const float distance = Distance(*unit, *candidate);
    if (distance < best) {
      best = distance;
      found = candidate;
    }
  }
  const uint32_t armyFlags = GetUnitArmyAiFlags(unit);
  hxgl::S_VECTOR4 guard{};
  // The hold limit is applied only when a player was found and the army is not unlimited; a player
  // at or beyond it is given up.
  if (found != nullptr && (armyFlags & kArmyAiUnlimitedHold) == 0 && ops.getGuardPoint != nullptr &&
      ops.getGuardPoint(*unit, false, &guard)) {
    const float reach = (armyFlags & kArmyAiShortHold) != 0 ? kHoldShort : kHoldLong;
    if (HorizontalDistance(found->position, guard) >= reach) {
      found = nullptr;
      // The pursued unit below must not be measured against the rejected player's distance, so the
      // limit goes back to 2,000, for role 1 too.
      best = kPlayerSearch;
    }
  }
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  if (army != nullptr && (army->order == kArmyOrderAttackArmy || army->order == kArmyOrderPursueArmy)) {
    UnitRuntimeRecord* pursued = PursuedArmyUnit(*army);
    if (pursued != nullptr && IsValidUnitTarget(unit, pursued)) {
      // The penalty affects the comparison only. With a player found at 1,500 and the army's unit
      // at 900, order 3 weighs it as 1,900 and the player stays; order 13 weighs it as 900 and it
      // replaces the player.
      const float distance =
          Distance(*unit, *pursued) + (army->order == kArmyOrderAttackArmy ? kPursuedArmyPenalty : 0.0f);
      if (distance < best) found = pursued;
    }
  }
  return found;
}

UnitRuntimeRecord* KeepRememberedTarget(BehaviourContext* context) {
  UnitRuntimeRecord* unit = Current(context);
  if (unit == nullptr) return nullptr;
  UnitRuntimeRecord* remembered = unit->rememberedTarget;
  // The draw is made even when nothing is remembered.
  if (static_cast<int32_t>(RandomInt(100)) < kForgetChance) {
    // A remembered target that is bound to an actor survives the draw for units with this flag.
    const bool kept = IsActiveWithFlag2(unit, kUnitKeepsTargetOnPlayers) && remembered != nullptr &&
                      IsTargetActorBound(remembered);
    if (!kept) unit->rememberedTarget = nullptr;
  }
  // Uses the copy read before the draw, so a target forgotten just now is still returned this
  // once; the loss shows from the next search on.
  return remembered != nullptr && IsValidUnitTarget(unit, remembered) ? remembered : nullptr;
}

UnitRuntimeRecord* FindLocalTarget(BehaviourContext* context, const UnitTargetOps& ops) {
  UnitRuntimeRecord* unit = Current(context);
  BattleSimBlock* block = GetBattleSimBlock();
  if (unit == nullptr || block == nullptr) return nullptr;
  UnitRuntimeRecord* present = unit->target;
  // A valid target within 500 ends the search at once, which keeps a unit from switching between
  // close enemies of similar score.
  if (present != nullptr && IsValidUnitTarget(unit, present) && Distance(*unit, *present) <= kLocalReach) {
    return present;
  }
  const CoarseCell centre = CoarseCellAt(unit->position);
  UnitRuntimeRecord* best = nullptr;
  float bestScore = 0.0f;
  // Covers the unit's cell and its neighbours, cut off at the grid's edge: from cell 0 only cells
  // 0 and 1 are visited on that axis.
  for (int32_t z = std::max(centre.z - 1, 0); z <= std::min(centre.z + 1, kCoarseCells - 1); ++z) {
    for (int32_t x = std::max(centre.x - 1, 0); x <= std::min(centre.x + 1, kCoarseCells - 1); ++x) {
      // Cells 16 apart share a bucket: cell x 18, z 33 gives 1 * 16 + 2 = 18, and so does cell x
      // 2, z 1.
      const int32_t bucket = (z % 16) * 16 + (x % 16);
      // At most every unit once: a chain is never longer than the units.
      int32_t steps = 0;
      for (const UnitBucketNode* node = block->buckets.heads[bucket].next; node != nullptr && steps < kSimUnits;
           node = node->next, ++steps) {
        UnitRuntimeRecord* candidate = node->record;
        if (candidate == nullptr) continue;
        const CoarseCell cell = CoarseCellAt(candidate->position);
        // Drops the units of other cells that share this bucket; without it, units far across the
        // field would be scored as neighbours.
        if (cell.x != x || cell.z != z) continue;
        if (IsExcluded(*unit, *candidate) || IsOutsideGuardRadius(*unit, *candidate, ops)) continue;
        if (!IsValidUnitTarget(unit, candidate)) continue;
        float score = Distance(*unit, *candidate);
        // A busy candidate counts as twice as far, to spread attackers out, except for role 24 and
        // between two units of role 0.
        if (candidate->role != 24 && IsActiveWithFlag2(candidate, kUnitBusyCandidate) &&
            !(unit->role == 0 && candidate->role == 0)) {
          score *= 2.0f;
        }
        // The two doublings stack: a busy unit of a direct-target army at 300 scores 1,200 and
        // loses to a plain one at 1,100.
        if (IsDirectTargetArmy(*candidate)) score *= 2.0f;
        if (best == nullptr || score < bestScore) {
          best = candidate;
          bestScore = score;
        }
      }
    }
  }
  return best;
}

UnitRuntimeRecord* FindFirstTarget(BehaviourContext* context) {
  UnitRuntimeRecord* unit = Current(context);
  BattleSimBlock* block = GetBattleSimBlock();
  if (unit == nullptr || block == nullptr) return nullptr;
  for (UnitRuntimeRecord& candidate : block->units) {
    if ((candidate.flags & kUnitRuntimeActive) == 0) continue;
    // Only the upward side is limited: a unit at y 1,200 accepts candidates up to 1,700 and any
    // below it. There is no horizontal limit, and the first match by index is returned.
    if (candidate.position.y > unit->position.y + kFirstTargetHeight) continue;
    if (IsExcluded(*unit, candidate) || !IsValidUnitTarget(unit, &candidate)) continue;
    return &candidate;
  }
  return nullptr;
}

UnitRuntimeRecord* FindFormationTarget(BehaviourContext* context, const UnitTargetOps& ops) {
  UnitRuntimeRecord* unit = Current(context);
  // Needs the unit's own group to be engaged with another one; the candidates come from that
  // opposing group alone.
  if (unit == nullptr || unit->group == nullptr || unit->group->engagedGroup == nullptr) return nullptr;
  const BattleGroupRecord* opposing = GetGroupRecord(unit->group->engagedGroup->group);
  if (opposing == nullptr) return nullptr;
  const int32_t ownSlot = FormationSlotOf(unit->unit);
  UnitRuntimeRecord* best = nullptr;
  int32_t bestDifference = 0;
  const int32_t listed = std::clamp(opposing->indexCount, 0, kGroupPoolEntries);
  for (int32_t i = 0; i < listed; ++i) {
    // The index list points into the entry pool, and the first word of the pool entry is the unit.
    // Both steps are range-checked, the second by UnitRecord.
    const int32_t entry = opposing->indexEntries[i];
    if (entry < 0 || entry >= kGroupPoolEntries) continue;
    UnitRuntimeRecord* candidate = UnitRecord(opposing->entries[entry].words[0]);
    if (candidate == nullptr) continue;
    // Standing near a counted player is enough by itself; only the others must pass the formation
    // test, which fails when no callback is set.
    if (!IsNearCountedPlayer(*candidate) &&
        (ops.isFormationCandidate == nullptr || !ops.isFormationCandidate(*unit, *candidate))) {
      continue;
    }
    if (!IsValidUnitTarget(unit, candidate)) continue;
    hxgl::S_VECTOR4 guard{};
    if (GuardPointFor(*unit, *candidate, ops, &guard) && !(HorizontalDistance(candidate->position, guard) < kGuardRadius)) {
      continue;
    }
    // Pairs units by slot number, not by distance: for own slot 4, a candidate in slot 6
    // (difference 2) beats one in slot 1 (difference 3). On a tie the earlier list entry stays.
    const int32_t difference = std::abs(FormationSlotOf(candidate->unit) - ownSlot);
    if (best == nullptr || difference < bestDifference) {
      best = candidate;
      bestDifference = difference;
    }
  }
  return best;
}

UnitRuntimeRecord* FindGuardTarget(BehaviourContext* context, const UnitTargetOps& ops) {
  UnitRuntimeRecord* unit = Current(context);
  BattleSimBlock* block = GetBattleSimBlock();
  if (unit == nullptr || block == nullptr) return nullptr;
  // The last resort, taking the first match by index. Where no guard point applies, the radius
  // test passes everyone, so a valid unit at any distance can be returned.
  for (UnitRuntimeRecord& candidate : block->units) {
    if ((candidate.flags & kUnitRuntimeActive) == 0) continue;
    if (IsExcluded(*unit, candidate) || IsOutsideGuardRadius(*unit, candidate, ops)) continue;
    if (IsValidUnitTarget(unit, &candidate)) return &candidate;
  }
  return nullptr;
}
