/*
 * Turns one unit's situation into an attack kind, with 137 for no attack. The close choice first
 * rules out targets by their state, then compares a roll with running sums of the category's four
 * reaction rates, and last lets the high-attack test, the target's attacker list and the army
 * flags change the result. The point and ranged choices are shorter forms of the same comparison.
 * Random draws sit behind short-circuited tests, so reordering conditions changes how often the
 * shared generator steps and with it later results. The one battle record written here is the
 * target's attacker list.
 */
#include "game/battle/behaviour/attack_choice.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/grid_point_queries.h"
#include "game/battle/behaviour/idle_decision.h"
#include "game/battle/behaviour/kind_choice.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sim_list.h"

namespace {

constexpr int32_t kAttackPlain = 76;
constexpr int32_t kAttackHeavy = 77;
constexpr int32_t kAttackCharged = 79;
constexpr int32_t kAttackHigh = 81;
constexpr int32_t kShotPlain = 103;
constexpr int32_t kShotHeavy = 104;
constexpr int32_t kShotCharged = 105;
constexpr int32_t kAttackNone = 137;

constexpr uint32_t kArmyAiQuickAttacks = 1u << 21;
constexpr uint32_t kArmyAiPlainAttacksOnly = 1u << 22;
constexpr uint32_t kModeSideFear = 0x2000000u;
constexpr uint32_t kArmyLeadsCapped = 0x1000u;
constexpr int32_t kFearTally = 14;
constexpr int32_t kPointAttackLevel = 15;
constexpr int32_t kActorEventLowered = 2;
// Thirty degrees in radians.
constexpr float kHighAttackElevation = 0.5235988f;

ReactionRates WeightsOf(int32_t category, int32_t level) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return ReactionRates{};
  return GetReactionRates(block->categories, category, level);
}

// The sum is the first roll that misses: a roll equal to it already gives no attack.
int32_t SumOf(const ReactionRates& weights) {
  const int32_t* w = weights.rates;
  return w[0] + w[1] + w[2] + w[3];
}

bool IsReady(const AttackChoiceOps& ops, const UnitRuntimeRecord& unit) {
  return ops.isAttackReady != nullptr && ops.isAttackReady(unit);
}

// The target's player fears the unit's affinity class: in the mode that
// lets a side fear, a side-1 unit at the fear tally against a bound target
// whose player stands at relation 2 to the unit's class.
bool TargetFearsUnit(const UnitRuntimeRecord* unit, bool bound) {
  // The bound test also protects the use of unit->target further down: the callers set it only
  // after they have found the target active.
  if (!TestGameModeFlags(kModeSideFear, 0) || !bound) return false;
  if (GetUnitRecordSide(unit->unit) != 1) return false;
  const BattleDataBlock* data = GetBattleDataBlock();
  if (data == nullptr || data->tallies.id != kFearTally) return false;
  const int32_t unitClass = GetUnitAffinityClass(GetUnitRecord(unit->unit));
  if (unitClass < 0 || unitClass > 2) return false;
  return GetSideRelationValue(FindPlayerOfUnit(unit->target->unit), unitClass) == 2;
}

// Needs both the unit's own flag and its army's flag; a unit without a record or an army fails the
// test and gets no roll bonus from it.
bool IsCappedUnitOfLeadingArmy(const UnitRuntimeRecord* unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit->unit);
  const BattleArmyRecord* army = GetUnitBattleArmy(unit);
  return record != nullptr && (record->flags & kUnitFlagCapped) != 0 && army != nullptr &&
         (army->flags & kArmyLeadsCapped) != 0;
}

uint32_t ArmyAiFlags(const UnitRuntimeRecord* unit) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(unit);
  return army != nullptr ? army->flags : 0u;
}

bool IsEliteUnit(const UnitRuntimeRecord* unit) { return IsActiveWithFlag2(unit, kUnitElite); }

// A bound target the unit may not strike now: it is untouchable, or the
// unit is no elite and the target is down, engaged or not facing it.
bool BoundTargetRefuses(const UnitRuntimeRecord* unit, const UnitRuntimeRecord* target) {
  // Stands before the elite exit because an elite unit may ignore the other states but not this
  // one.
  if (UnitAccepts(target, kActorEventUntouchable)) return true;
  if (IsEliteUnit(unit)) return false;
  return UnitAccepts(target, kActorEventDown) || UnitAccepts(target, kActorEventEngaged) ||
         !IsInPlayerViewCone(unit, hxgl::kHalfPi, true);
}

// The rank decides who may displace whom in a full attacker list. It does not rise with the
// category number: 14 outranks 15, and all others get 0, which displaces nobody.
int32_t AttackerRank(int32_t category) {
  if (category == 15) return 1;
  if (category == 14) return 2;
  return 0;
}

}  // namespace

const AttackChoiceOps& GetAttackChoiceOps() {
  // The readiness test is the kind choice's; the second weight test of the
  // mount handlers is not built yet, so no unit takes the high attack at
  // once.
  static const AttackChoiceOps ops = [] {
    // Runs once, on the first call, so the readiness pointer is the one the kind choice held at
    // that moment; a later change there is not seen here.
    AttackChoiceOps built;
    built.isAttackReady = GetKindChoiceOps().isAttackReady;
    return built;
  }();
  return ops;
}

int32_t ChooseCloseAttack(UnitRuntimeRecord* unit) { return ChooseCloseAttack(unit, GetAttackChoiceOps()); }

int32_t ChooseCloseAttack(UnitRuntimeRecord* unit, const AttackChoiceOps& ops) {
  if (unit == nullptr || unit->unit >= kBattleNoUnit) return kAttackNone;
  // Comes before the target tests because a unit with a target point needs no live target.
  if (unit->targetPoint < kUnitNoTargetPoint) return ChoosePointAttack(unit);
  UnitRuntimeRecord* target = unit->target;
  if (!IsActiveUnit(target) || TestGameModeFlags(kModeReactionsHeld, 0)) return kAttackNone;
  const bool bound = IsTargetActorBound(target);
  // Unlike BoundTargetRefuses this leaves out the facing test, so a unit turned away from its
  // target can still choose a close attack.
  if (bound && (UnitAccepts(target, kActorEventUntouchable) ||
                (!IsEliteUnit(unit) && (UnitAccepts(target, kActorEventDown) ||
                                        UnitAccepts(target, kActorEventEngaged))))) {
    return kAttackNone;
  }
  // The 30 percent draw is made only with the army flag set. This path returns before the attacker
  // list is reached, so it takes no place there.
  if ((ArmyAiFlags(unit) & kArmyAiQuickAttacks) != 0 && RandomPercent(30)) {
    return TargetFearsUnit(unit, bound) ? kAttackHeavy : kAttackPlain;
  }
  const bool playerDuel = unit->role == 0 && (target->role == 0 || target->role == 24);
  const int32_t level = playerDuel ? 15 : unit->aiLevel;
  const int32_t category = unit->officerCategory;
  ReactionRates weights = WeightsOf(category, level);
  const int32_t bonus = IsCappedUnitOfLeadingArmy(unit) || playerDuel ? 5 : 0;
  int32_t x = RollModeTable(bonus);
  const int32_t word12 = GetGameModeValue12();
  const int32_t word13 = GetGameModeValue13();
  if (bound && ((UnitAccepts(target, kActorEventStance) && word12 > 2) || word13 > 4)) {
    const int32_t sum = SumOf(weights);
    // A redraw replaces only a miss, never a hit. If one roll hits with 20 percent, this raises
    // the chance to 36 percent, and the further redraw below to 48.8 percent.
    if (x >= sum) x = RollModeTable(bonus);
    if (word13 > 4 && x >= sum && unit->role == 0 && !IsInPlayerViewCone(unit, hxgl::kHalfPi, false) &&
        UnitAccepts(target, kActorEventHolding) && !UnitAccepts(target, kActorEventSpecial)) {
      x = RollModeTable(bonus);
    }
  }
  if (!IsEliteUnit(unit) && bound && UnitAccepts(target, kActorEventHolding) && word12 < 3) {
    // Integer division drops the remainder: a rate of 23 becomes 4, and a rate below 5 becomes 0,
    // which removes that attack altogether.
    for (int32_t& w : weights.rates) w /= 5;
  }
  const int32_t* w = weights.rates;
  int32_t kind = kAttackNone;
  // With rates 10, 5, 3 and 2, a roll of 12 is heavy, 16 is charged (plain when not ready), 19 is
  // high and 20 is no attack.
  if (x < w[0]) {
    kind = kAttackPlain;
  } else if (x < w[0] + w[1]) {
    kind = kAttackHeavy;
  } else if (x < w[0] + w[1] + w[2]) {
    kind = IsReady(ops, *unit) ? kAttackCharged : kAttackPlain;
  } else if (x < SumOf(weights)) {
    kind = kAttackHigh;
  } else {
    return kAttackNone;
  }
  // AllowsHighAttack may draw, so it stands last and runs only when the weight test passes. This
  // return precedes the attacker list and the army flag, so neither affects it.
  if (ops.passesWeightTest != nullptr && ops.passesWeightTest(level, category) && AllowsHighAttack(unit)) {
    return kAttackHigh;
  }
  // Placed after the roll so that a unit that drew no attack takes no place in the list. Units
  // that carry the flag themselves attack without entering.
  if (IsActiveWithFlag2(target, kUnitRuntimeKeepsAttackers) && !IsActiveWithFlag2(unit, kUnitRuntimeKeepsAttackers) &&
      !AddToAttackerList(&target->list, unit->unit, AttackerRank(category))) {
    return kAttackNone;
  }
  if (bound && word13 > 4 && kind == kAttackPlain && IsEliteUnit(unit) && UnitAccepts(target, kActorEventHolding)) {
    kind = kAttackHeavy;
  }
  // The order of these overrides matters: the fear rule comes last and wins, so a feared unit in
  // an army limited to plain attacks still ends with 77.
  if ((ArmyAiFlags(unit) & kArmyAiPlainAttacksOnly) != 0 && kind != kAttackNone) kind = kAttackPlain;
  if (kind != kAttackNone && TargetFearsUnit(unit, bound)) kind = kAttackHeavy;
  return kind;
}

int32_t ChoosePointAttack(UnitRuntimeRecord* unit) {
  if (unit == nullptr || TestGameModeFlags(kModeReactionsHeld, 0)) return kAttackNone;
  // All four rates lead to the same kind, so only their sum counts, and the unit's own AI level
  // plays no part.
  const int32_t sum = SumOf(WeightsOf(unit->officerCategory, kPointAttackLevel));
  int32_t x = RollModeTable(5);
  if (GetGameModeValue12() > 2 && x >= sum) x = RollModeTable(5);
  return x < sum ? kAttackPlain : kAttackNone;
}

bool AllowsHighAttack(UnitRuntimeRecord* unit) {
  if (unit == nullptr || !IsActiveUnit(unit->target)) return false;
  const UnitRuntimeRecord* target = unit->target;
  if (UnitAccepts(target, kActorEventLowered)) return false;
  const bool bound = IsTargetActorBound(target);
  // A bound target at mode value 5 or more skips the coin draw and leaves the generator where it
  // was.
  if ((!bound || GetGameModeValue13() < 5) && RandomInt(100) < 50) return false;
  if (bound && BoundTargetRefuses(unit, target)) return false;
  if (!UnitAccepts(target, kActorEventMounted)) {
    return GetElevationAngle(target->position, unit->position) >= kHighAttackElevation;
  }
  // For a mounted target the angle is replaced by a height limit: with the target at y 100 the
  // unit may stand at y 150 at most.
  return target->position.y + 50.0f >= unit->position.y;
}

int32_t ChooseRangedAttack(UnitRuntimeRecord* unit) { return ChooseRangedAttack(unit, GetAttackChoiceOps()); }

int32_t ChooseRangedAttack(UnitRuntimeRecord* unit, const AttackChoiceOps& ops) {
  if (unit == nullptr || unit->unit >= kBattleNoUnit) return kAttackNone;
  const UnitRuntimeRecord* target = unit->target;
  if (!IsActiveUnit(target) || TestGameModeFlags(kModeReactionsHeld, 0)) return kAttackNone;
  const bool bound = IsTargetActorBound(target);
  if (bound && BoundTargetRefuses(unit, target)) return kAttackNone;
  ReactionRates weights = WeightsOf(unit->officerCategory, unit->aiLevel);
  const bool fullWeights = IsEliteUnit(unit) || !bound || !UnitAccepts(target, kActorEventHolding) ||
                           GetGameModeValue12() > 2;
  if (!fullWeights) {
    // Only three rates are reduced because the fourth is not used by the ranged choice.
    for (int32_t i = 0; i < 3; ++i) weights.rates[i] /= 5;
  }
  // The interval sets how rare a shot is: rates adding up to 12 hit 12 times in 100 at an interval
  // of 100, but 4 times in 100 at 300.
  const int32_t x = static_cast<int32_t>(RandomInt(unit->reactionInterval));
  const int32_t* w = weights.rates;
  if (x < w[0]) return kShotPlain;
  if (x < w[0] + w[1]) return kShotHeavy;
  if (x < w[0] + w[1] + w[2]) return IsReady(ops, *unit) ? kShotCharged : kShotPlain;
  return kAttackNone;
}

bool AddToAttackerList(SimList* list, int32_t unit, int32_t rank) {
  if (list == nullptr || list->elements == nullptr) return false;
  const int32_t size = list->Size();
  int32_t ranks[3] = {0, 0, 0};
  int32_t firstBelow[3] = {-1, -1, -1};  // first entry of rank below 1 and below 2
  for (int32_t i = 0; i < size; ++i) {
    const int32_t entry = list->elements[i];
    // A unit already listed keeps its old entry, and its stored rank stays even if it now comes
    // with another one.
    if ((entry & 0xFFFF) == (unit & 0xFFFF)) return true;
    const int32_t entryRank = (entry >> 16) & 0xFFFF;
    if (entryRank < 3) ++ranks[entryRank];
    if (entryRank < 1 && firstBelow[1] < 0) firstBelow[1] = i;
    if (entryRank < 2 && firstBelow[2] < 0) firstBelow[2] = i;
  }
  if (rank < 0 || rank >= 3) return false;
  if (size >= list->capacity) {
    if (rank == 0 || firstBelow[rank] < 0) return false;
    // With capacity 10 the limit is 4: one rank-0 entry beside six of rank 1 is kept, as 1 is
    // below 6 / 3, while two would no longer be and the first of them gives way.
    if (rank == 1 && ranks[0] < ranks[1] / 3 && ranks[1] > (list->capacity + 2) / 3) return false;
    const int32_t victim = firstBelow[rank];
    // Closes the gap by shifting, which keeps the entries in order of arrival, so the first match
    // found above is the oldest one.
    for (int32_t j = victim; j + 1 < size; ++j) list->elements[j] = list->elements[j + 1];
    list->count = size - 1;
  }
  // The count was lowered first, so the push finds room. Unit 37 with rank 2 is stored as
  // 0x00020025.
  return PushSimList(list, static_cast<int32_t>((static_cast<uint32_t>(rank) << 16) | (static_cast<uint32_t>(unit) & 0xFFFFu)));
}
