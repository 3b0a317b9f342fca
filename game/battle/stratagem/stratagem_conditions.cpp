/*
 * Decides whether an army's situation lets the computer use a stratagem. StratagemConditionsHold
 * turns the row's condition mask into indices of a function table and calls the selected
 * predicates with the army and the stratagem. The predicates share small readers that go from the
 * army to its current group, its leader unit, its AI record and the army it is engaged with, and
 * that turn parameter words into float limits. Predicates that look at a whole side hand a test to
 * AnyOfSide, which walks that side's regular armies. A record that cannot be found makes a
 * predicate false.
 */
#include "game/battle/stratagem/stratagem_conditions.h"

// Sections: shared reads, the predicates, the table.

#include <cmath>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/stratagem_effect_record.h"

namespace {

// ------------------------------------------------------------ shared reads
constexpr uint32_t kArmyNotPresent = 0xFu;  // flag bits 0..3
constexpr uint32_t kRuntimeSecondBit3 = 0x8u;
constexpr int32_t kPressedState = 8;
constexpr int32_t kPointState = 36;
constexpr int32_t kBattleObjects = 40;

const BattleArmyRecord* Army(int32_t army) { return GetArmyRecord(army); }

// All four low flag bits must be clear, so flags 0x10 pass and 0x14 fail. AnyOfSide does not
// filter its armies, so the tests handed to it call this themselves.
bool IsPresent(const BattleArmyRecord& army) {
  return IsSide(army.side) && (army.flags & kArmyNotPresent) == 0 && ArmyHasOfficer(army);
}

// The army's current group: group 0 past the list's count; null for an id
// of 600 or more.
const BattleGroupRecord* CurrentGroup(const BattleArmyRecord& army) {
  // The count is clamped to the list's capacity at both ends, so a bad stored count can never lead
  // to a read outside groupList.
  const int32_t count = army.groupCount < 0 ? 0 : (army.groupCount > kArmyGroupListCapacity ? kArmyGroupListCapacity : army.groupCount);
  const int32_t id = army.groupPosition >= 0 && army.groupPosition < count ? army.groupList[army.groupPosition] : 0;
  return GetGroupRecord(id);
}

// The leader factor is in thousandths: 650 reads as 0.65. An army without a group record reads as
// 0.0, which passes a "weak" comparison against a limit of zero or more.
float GroupValue(const BattleArmyRecord& army) {
  const BattleGroupRecord* group = CurrentGroup(army);
  return group != nullptr ? static_cast<float>(group->leaderFactor) / 1000.0f : 0.0f;
}

// The base of the current group's area (an area of 128 or more reads as
// node 0); 20 none.
int32_t GroupBase(const BattleArmyRecord& army) {
  const BattleGroupRecord* group = CurrentGroup(army);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (group == nullptr || block == nullptr) return kBattleNoBase;
  const int32_t node = group->node >= 0 && group->node < kBattleRouteNodes ? group->node : 0;
  return block->routeNodes[node].base;
}

// The value starts at 0, so a lookup that writes nothing gives a limit of 0. A word of 25000 with
// scale 100000 gives 0.25.
float Threshold(int32_t word, float scale) {
  int32_t value = 0;
  GetBattleAiServices().tuningParameter(word, &value);
  return static_cast<float>(value) / scale;
}

// StratagemConditionsHold makes sure the id has a row before it calls a predicate; code that calls
// a predicate directly must do the same.
float Range(int32_t stratagem) { return static_cast<float>(StratagemRange(GetStratagemRow(stratagem))); }

// The leader unit's runtime record of the army's current group; null none.
UnitRuntimeRecord* Leader(const BattleArmyRecord& army) {
  const BattleGroupRecord* group = CurrentGroup(army);
  if (group == nullptr || group->unit < 0 || group->unit >= kBattleUnits) return nullptr;
  return GetUnitRuntimeRecord(group->unit);
}

// A maximum of 0 is replaced by 1 to avoid dividing by zero. Strength 450 of 600 gives 0.75, and a
// unit without a record gives 0.0.
float UnitRatio(const UnitRuntimeRecord& unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit.unit);
  if (record == nullptr) return 0.0f;
  const float maximum = record->maximumStrength == 0.0f ? 1.0f : record->maximumStrength;
  return record->strength / maximum;
}

// The army AI record's engaged army, when it names an army with an officer.
const BattleArmyRecord* EngagedArmy(const ArmyAiRecord& ai) {
  // engagedArmy points to another AI record, not to a battle record; its army index is what leads
  // to the position and group read by the callers.
  if (ai.engagedArmy == nullptr) return nullptr;
  const BattleArmyRecord* target = Army(ai.engagedArmy->army);
  return target != nullptr && ArmyHasOfficer(*target) ? target : nullptr;
}

// Conditions 0..2: the enemy the army fights and its strength: the leader
// unit's target's ratio, else the engaged army's group value. `byLeader`
// tells which of the two was read.
bool EnemyStrength(int32_t army, int32_t stratagem, float* out, bool* byLeader) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr) return false;
  const float range = Range(stratagem);
  const BattleGroupRecord* group = CurrentGroup(*record);
  *byLeader = group != nullptr && group->unit >= 0 && group->unit < kBattleUnits;
  // Once the current group has a unit, the choice is final: a leader without a usable target ends
  // in false and does not fall back to the engaged army. The caller's output is written only on
  // success.
  if (*byLeader) {
    const UnitRuntimeRecord* leader = GetUnitRuntimeRecord(group->unit);
    if (leader == nullptr || (leader->flags & kUnitRuntimeActive) == 0 || (leader->flags & kUnitRuntimeHasTarget) == 0) {
      return false;
    }
    const UnitRuntimeRecord* target = leader->target;
    if (target == nullptr || (target->flags & kUnitRuntimeActive) == 0 || (target->flags2 & kRuntimeSecondBit3) == 0) {
      return false;
    }
    // Written as a negated "within range" so that a distance that is not a number fails too. A
    // target exactly at the range still counts.
    if (!(HorizontalDistance(leader->position, target->position) <= range)) return false;
    *out = UnitRatio(*target);
    return true;
  }
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  // This path serves groups without a unit. The army must be active and engaged before its engaged
  // record is followed, and that record must be active as well.
  if (ai == nullptr || (ai->flags & kArmyAiActive) == 0 || (ai->flags & kArmyAiEngaged) == 0) return false;
  if (ai->engagedArmy == nullptr || (ai->engagedArmy->flags & kArmyAiActive) == 0) return false;
  const BattleArmyRecord* target = EngagedArmy(*ai);
  if (target == nullptr || !(HorizontalDistance(record->position, target->position) <= range)) return false;
  *out = GroupValue(*target);
  return true;
}

// Calls `test` for each army of side `side`'s first list; true at the
// first that passes.
template <typename Test>
bool AnyOfSide(int32_t side, Test test) {
  // A test that returns false for every army turns this into a full walk of the list;
  // EnemyBaseUnguarded uses that to count.
  const BattleSideRecord* record = GetSideRecord(side);
  if (record == nullptr) return false;
  for (int32_t i = 0; i < record->regularArmies.Size(); ++i) {
    const int32_t a = record->regularArmies.entries[i];
    const BattleArmyRecord* army = Army(a);
    if (army != nullptr && test(a, *army)) return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------ the predicates

bool HasCounterAbove(int32_t army) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr) return false;
  const uint32_t now = GetModeFrameCounter();
  for (const uint32_t timer : record->stratagemTimers) {
    // A timer must lie strictly after the current frame: at frame 3600 a timer of 3601 counts and
    // one of 3600 has run out. A cleared timer of 0 can never count.
    if (timer > now) return true;
  }
  return false;
}

bool EnemyWeakInRange(int32_t army, int32_t stratagem) {
  float value = 0.0f;
  bool byLeader = false;
  if (!EnemyStrength(army, stratagem, &value, &byLeader)) return false;
  const float t0 = Threshold(kWeakRatioWord, 100000.0f);
  // The limit itself counts as weak for a leader's target but not for a group value. With a limit
  // of 0.25, a unit ratio of 0.25 passes here, while a group value of 0.25 passes only
  // EnemyEvenInRange.
  return byLeader ? value <= t0 : value < t0;
}

bool EnemyStrongInRange(int32_t army, int32_t stratagem) {
  float value = 0.0f;
  bool byLeader = false;
  return EnemyStrength(army, stratagem, &value, &byLeader) && value >= Threshold(kStrongRatioWord, 100000.0f);
}

bool EnemyEvenInRange(int32_t army, int32_t stratagem) {
  float value = 0.0f;
  bool byLeader = false;
  // Both ends are included, so the bands touch: with limits 0.25 and 0.75, a value of 0.75 is both
  // even and strong.
  return EnemyStrength(army, stratagem, &value, &byLeader) && value >= Threshold(kWeakRatioWord, 100000.0f) &&
         value <= Threshold(kStrongRatioWord, 100000.0f);
}

bool ArmyPressedAtTarget(int32_t army, int32_t) {
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  const BattleArmyRecord* record = Army(army);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (ai == nullptr || record == nullptr || block == nullptr || ai->state != kPressedState) return false;
  const int32_t node = ai->stateGoalNode < kBattleRouteNodes ? ai->stateGoalNode : 0;
  // An army whose current node already belongs to its target base is no longer on its way there,
  // so the condition ends.
  if (block->routeNodes[node].base == ai->stateTargetBase) return false;
  // The side must be 0 or 1 before 1 - side can stand for the enemy; the other predicates that
  // look at the enemy side check this first too.
  if (!IsSide(record->side)) return false;
  const float reach = Threshold(kEngageDistanceWord, 1000.0f);
  // Being near is not enough: the enemy's own AI record must be engaged with this very army.
  // Distance is measured between the two AI records' positions, not the battle records'.
  return AnyOfSide(1 - record->side, [&](int32_t e, const BattleArmyRecord& enemy) {
    const ArmyAiRecord* other = GetArmyAiRecord(e);
    return IsPresent(enemy) && other != nullptr && (other->flags & kArmyAiEngaged) != 0 &&
           other->engagedArmy != nullptr && other->engagedArmy->army == army &&
           HorizontalDistance(other->position, ai->position) <= reach;
  });
}

bool ArmyWeakAndEngaged(int32_t army, int32_t) {
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  const BattleArmyRecord* record = Army(army);
  if (ai == nullptr || record == nullptr) return false;
  // The army's own group value must be at or below its limit and its engaged flag set before the
  // engaged army is looked up.
  if (!(GroupValue(*record) <= Threshold(kOwnWeakWord, 1000.0f)) || (ai->flags & kArmyAiEngaged) == 0) return false;
  const BattleArmyRecord* target = EngagedArmy(*ai);
  return target != nullptr &&
         HorizontalDistance(record->position, target->position) <= Threshold(kEngageDistanceWord, 1000.0f);
}

bool AllyWeakAndEngaged(int32_t army, int32_t stratagem) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr || !IsSide(record->side)) return false;
  const float reach = Threshold(kEngageDistanceWord, 1000.0f);
  // The same reach is used twice, from this army to the ally and from the ally to its opponent.
  // With a reach of 40 the opponent may therefore be up to 80 away from this army.
  return AnyOfSide(record->side, [&](int32_t a, const BattleArmyRecord& ally) {
    return IsPresent(ally) && HorizontalDistance(ally.position, record->position) <= reach &&
           ArmyWeakAndEngaged(a, stratagem);
  });
}

bool GroupInEnemyBase(int32_t army, int32_t) {
  const BattleArmyRecord* record = Army(army);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (record == nullptr || block == nullptr) return false;
  const int32_t b = GroupBase(*record);
  // Also catches the "no base" result of GroupBase, which would otherwise index past the base
  // array.
  if (b >= kBattleBases) return false;
  const BattleBaseRecord& base = block->bases[b];
  // Any owner other than the army's own side passes, not just the opposing side.
  if (base.owner == record->side) return false;
  // The base's army slot: its defending army.
  const BattleArmyRecord* guard = Army(base.guardArmy);
  // A base whose defending army is missing or out of play does not satisfy the condition.
  return guard != nullptr && (guard->flags & kArmyOutOfPlay) == 0;
}

bool ArmyPointInRange(int32_t army, int32_t stratagem) {
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  if (ai == nullptr || ai->state != kPointState || ai->stateBattleObject >= kBattleObjects) return false;
  hxgl::S_VECTOR4 point{};
  // The point is only meaningful when the service reports success, so a failure ends the test
  // before any distance is taken.
  if (!GetBattleAiServices().battleObjectPoint(ai->stateBattleObject, &point)) return false;
  return HorizontalDistance(ai->position, point) <= Range(stratagem);
}

bool EnemyPointInRange(int32_t army, int32_t stratagem) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr || !IsSide(record->side)) return false;
  const int32_t enemy = 1 - record->side;
  const float range = Range(stratagem);
  const hxgl::S_VECTOR4 at{record->position[0], record->position[1], record->position[2], 1.0f};
  const BattleAiServices& services = GetBattleAiServices();
  for (int32_t i = 0; i < kBattleObjects; ++i) {
    const int32_t object = services.sideBattleObject(enemy, i);
    // The first invalid entry ends the side's object list; objects after a gap would not be seen.
    if (object < 0 || object >= kBattleObjects) break;
    hxgl::S_VECTOR4 point{};
    // The comparison is strict here and for the special armies below: a point exactly at the range
    // does not count, unlike in ArmyPointInRange.
    if (services.battleObjectPoint(object, &point) && HorizontalDistance(point, at) < range) return true;
  }
  const BattleSideRecord* side = GetSideRecord(enemy);
  for (int32_t i = 0; side != nullptr && i < side->specialArmies.Size(); ++i) {
    const BattleArmyRecord* other = Army(side->specialArmies.entries[i]);
    if (other != nullptr && (other->flags & kArmyOutOfPlay) == 0 &&
        HorizontalDistance(other->position, record->position) < range) {
      return true;
    }
  }
  return false;
}

bool ArmyFarFromBase(int32_t army, int32_t stratagem) {
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  // In these three AI states the distance to the target base is not considered at all.
  if (ai == nullptr || ai->state == 1 || ai->state == 4 || ai->state == 14) return false;
  const BattleBaseRecord* base = GetBaseRecord(ai->stateTargetBase);
  if (base == nullptr) return false;
  // Height is ignored. Offsets of 3000 and 4000 give 5000, which passes for a range of 5000 or
  // less, since this condition asks for at least the range.
  const float dx = ai->position.x - base->position[0];
  const float dz = ai->position.z - base->position[2];
  return std::sqrt(dx * dx + dz * dz) >= Range(stratagem);
}

bool EnemyCounterAbove(int32_t army, int32_t stratagem) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr || !IsSide(record->side)) return false;
  const float range = Range(stratagem);
  return AnyOfSide(1 - record->side, [&](int32_t e, const BattleArmyRecord& enemy) {
    return IsPresent(enemy) && HasCounterAbove(e) && HorizontalDistance(enemy.position, record->position) <= range;
  });
}

bool LeaderFightingPlayer(int32_t army, int32_t) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr) return false;
  const UnitRuntimeRecord* leader = Leader(*record);
  // A leader whose actor accepts the event is ruled out; only a refusal leads on to the target
  // checks.
  if (leader == nullptr || UnitAccepts(leader, kFightingPlayerEvent)) return false;
  // The live target check must come before the return below, which reads through the leader's
  // target pointer.
  if ((leader->flags & kUnitRuntimeHasTarget) == 0 || !HasLiveTarget(leader)) return false;
  return (leader->target->flags & kUnitRuntimeActorBound) != 0;
}

bool WeakEnemyInRange(int32_t army, int32_t stratagem) {
  const BattleArmyRecord* record = Army(army);
  if (record == nullptr || !IsSide(record->side)) return false;
  const float range = Range(stratagem);
  const float t0 = Threshold(kWeakRatioWord, 100000.0f);
  // Unlike EnemyWeakInRange, this looks at every present enemy in the list, whether or not the
  // army fights it, and always compares the group value, with the limit included.
  return AnyOfSide(1 - record->side, [&](int32_t, const BattleArmyRecord& enemy) {
    return IsPresent(enemy) && GroupValue(enemy) <= t0 && HorizontalDistance(enemy.position, record->position) <= range;
  });
}

bool EnemyBaseUnguarded(int32_t army, int32_t) {
  const BattleArmyRecord* record = Army(army);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (record == nullptr || block == nullptr || !IsSide(record->side)) return false;
  const int32_t home = block->sides[record->side].homeBase;
  if (home < 0 || home >= kBattleBases) return false;
  for (const uint8_t linked : block->bases[home].neighbours) {
    // The neighbour list ends at its first value that is no valid base.
    if (linked >= kBattleBases) break;
    const BattleBaseRecord& base = block->bases[linked];
    // An unguarded base: no defending army.
    if (base.owner == record->side || base.guardArmy != kBattleNoArmy) continue;
    int32_t inside = 0;
    // Counts the present enemies whose current group stands in this side's home base. The test
    // returns false each time so that the walk does not stop early.
    AnyOfSide(1 - record->side, [&](int32_t, const BattleArmyRecord& enemy) {
      if (IsPresent(enemy) && GroupBase(enemy) == home) ++inside;
      return false;
    });
    // The count depends only on the home base, not on the linked one, so the first unguarded
    // neighbour settles the answer and no further neighbour needs checking.
    return inside >= 2;
  }
  return false;
}

// ------------------------------------------------------------------ the table

namespace {
// Fills the table's slots that have no test, so that a set bit there adds nothing to the result
// and the loop needs no null check.
bool Never(int32_t, int32_t) { return false; }
bool Always(int32_t, int32_t) { return true; }
}  // namespace

// An entry's position is its condition bit, so the order must not change and no entry may be
// dropped. Slots 7 and 16 to 18 never hold; slot 15 always does.
const StratagemCondition kStratagemConditionTable[kStratagemConditions] = {
    &EnemyWeakInRange,   &EnemyStrongInRange, &EnemyEvenInRange,   &ArmyPressedAtTarget,  &ArmyWeakAndEngaged,
    &AllyWeakAndEngaged, &GroupInEnemyBase,   &Never,              &ArmyPointInRange,     &EnemyPointInRange,
    &ArmyFarFromBase,    &EnemyCounterAbove,  &LeaderFightingPlayer, &WeakEnemyInRange,   &EnemyBaseUnguarded,
    &Always,             &Never,              &Never,              &Never,
};

bool StratagemConditionsHold(int32_t army, int32_t stratagem) {
  const StratagemEffectRecord* row = GetStratagemRow(stratagem);
  // The army index is checked here once, before the predicates receive it.
  if (row == nullptr || army < 0 || army >= kBattleArmies) return false;
  const uint32_t mask = StratagemConditionMask(row);
  for (int32_t i = 0; i < kStratagemConditions; ++i) {
    // A mask of 0x8080 selects bits 7 and 15: slot 7 returns false, then slot 15 returns true. A
    // mask with none of the table's bits set gives false.
    if ((mask & (1u << i)) != 0 && kStratagemConditionTable[i](army, stratagem)) return true;
  }
  return false;
}
