/*
 * Picks the next behaviour kind for a unit whose current kind is idle, and supplies the threat
 * re-check, the actor queries and the player relation behind that choice. DecideIdleKind asks
 * ReconsiderUnitKind first; that handles an attacking target, then hands on to a support check or
 * the rival check by role, and kBehaviourNoKind lets the remaining idle rules run. The checks draw
 * from one shared random generator, so the order and number of draws are part of the result.
 * Support checks also share each player's cooldown and a ready bit in the unit's flags, which
 * together ration the rolls.
 */
#include "game/battle/behaviour/idle_decision.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/behaviour/record_sync.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/behaviour/unit_step.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"

// Sections: shared reads, the decisions, the threat rolls, the player
// relation, the group distance.

namespace {

// Game-mode flags (first word) the decisions test.
constexpr uint32_t kModeNoReactions = 0x2;
// Ends both support checks before they touch the cooldown or the ready bit, so both stay as they
// were while the flag is set.
constexpr uint32_t kModeNoSupport = 0x4;
constexpr uint32_t kModeSecondPlayerHeld = 0x800000;
constexpr uint32_t kModeFirstPlayerEven = 0x10000000;
// Like the first player's flag, this makes GetSideRelationValue return the neutral 1 before any
// weapon class is read.
constexpr uint32_t kModeSecondPlayerEven = 0x20000000;

// Action events the re-check asks of the actors.
constexpr int32_t kEventBusy = 0;
constexpr int32_t kEventSupportCall = 14;
constexpr int32_t kEventGuardStance = 15;
constexpr int32_t kEventAttackCommitted = 20;
constexpr int32_t kEventAttack = 21;
constexpr int32_t kEventKeepDistance = 52;

constexpr int32_t kLowOfficerLimit = 100;
// Cap on the cooldown written back: a reload of 450 is stored as 300, a reload of 120 stays 120.
constexpr int32_t kSupportCooldownMost = 300;
// The thresholds that make a roll never or always hit.
constexpr int32_t kThresholdAlways = 99999;

// A roll of the unit's reaction interval against a threshold.
bool ReactionRollHits(const UnitRuntimeRecord* record, int32_t threshold) {
  // Widening to 64 bits keeps the comparison signed whatever the draw's own type. A threshold of
  // 50 hits on draws 0 to 49, and a threshold of 0 hits on none.
  return static_cast<int64_t>(RandomInt(record->reactionInterval)) < threshold;
}

}  // namespace

// ----------------------------------------------------------------- shared reads

bool UnitActorHolds(int32_t unit, int32_t event) {
  // Callers pass target and player unit numbers unchecked, so an index outside the unit range has
  // to read as "does not hold" here.
  if (unit < 0 || unit >= kBattleNoUnit) return false;
  return QueryActorActionState(unit, event);
}

bool IsUnitActorBound(const UnitRuntimeRecord* record) {
  // Reads the record's flag without querying the actor, and a null record counts as unbound.
  return record != nullptr && (record->flags & kUnitRuntimeActorBound) != 0;
}

float SignedAngleDifference(float a, float b) {
  // The remainder rounds the quotient to the nearest whole turn, so headings on both sides of the
  // wrap give the short way round: 3.0 and -3.0 differ by 6.0, which becomes about -0.28.
  float d = std::remainder(a - b, hxgl::kTwoPi);
  if (d < -hxgl::kPi) d += hxgl::kTwoPi;
  if (d > hxgl::kPi) d -= hxgl::kTwoPi;
  return d;
}

bool IsLowOfficerUnit(const UnitRuntimeRecord* record) {
  if (record == nullptr) return false;
  const CharacterRecord* row = GetUnitMasterRow(*record);
  // A unit without a master row is not a low officer, so it keeps its ordinary reaction threshold
  // in the threat rolls.
  return row != nullptr && row->officer < kLowOfficerLimit;
}

int32_t GetUnitArmyIndex(const UnitRuntimeRecord* record) {
  const ArmyAiRecord* army = GetUnitArmyAiRecord(record);
  // The fallback equals neither player army, so a unit without an army record drops out of the
  // companion rules.
  return army != nullptr ? army->army : kBattleNoArmy;
}

float GetUnitEngageRange(const UnitRuntimeRecord* record) {
  const BattleSimBlock* block = GetBattleSimBlock();
  // Without a simulation block or a record there is no category table to read, so the minimum
  // range stands in.
  if (block == nullptr || record == nullptr) return static_cast<float>(kMinimumEngageRange);
  return static_cast<float>(GetEngageRange(block->categories, record->officerCategory));
}

// ----------------------------------------------------------------- the decisions

int32_t DecideIdleKind(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  const int32_t idle = ToKind(BehaviourKind::Idle);
  // The second flag word counts only together with the active bit; an inactive unit passes on to
  // the role test even if its turning bit is set.
  if ((record->flags & kUnitRuntimeActive) != 0 && (record->flags2 & kUnitNoTurning) != 0) return idle;
  if (record->role == 3) return idle;
  if (record->controller != 1) return ToKind(BehaviourKind::StandBy);
  // This must run before the target test below. The rival check can give the unit its rival as
  // target and still return no kind, for instance when the rival is more than 1000 away, and the
  // target test then sees that new target.
  const int32_t reconsidered = ReconsiderUnitKind(range);
  if (reconsidered >= 0 && reconsidered < kBehaviourNoKind) return reconsidered;
  if (HasLiveTarget(record)) return ToKind(BehaviourKind::EngageTarget);
  if (record->targetPoint < kUnitNoTargetPoint) return ToKind(BehaviourKind::EngagePoint);
  if (record->role == 13) return ToKind(BehaviourKind::StopRole13);
  // Distance from the group is judged before the shooter row, so a shooter that has strayed
  // rejoins first and shoots later.
  if (IsUnitAwayFromGroup(range)) return ToKind(BehaviourKind::RejoinGroup);
  if (IsShooterRowUnit(*record)) return ToKind(BehaviourKind::ShootAtEnemyGroup);
  // The role is tested first, so other units reaching this point take no draw. Swapping the
  // operands would shift every later roll of the battle.
  if (record->role == 26 && NextRandom() % 100 == 0) return ToKind(BehaviourKind::HoldAction2);
  return idle;
}

int32_t ReconsiderUnitKind(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (TestGameModeFlags(kModeNoReactions, 0)) return kBehaviourNoKind;
  if ((record->flags & kUnitRuntimeActive) != 0 && (record->flags2 & kBehaviourHoldsTurn) != 0) return kBehaviourNoKind;

  if (HasLiveTarget(record)) {
    const UnitRuntimeRecord* t = record->target;
    const int32_t m12 = GetGameModeValue12();
    const int32_t m13 = GetGameModeValue13();
    const bool targetBound = IsUnitActorBound(t);
    // A committed attack counts whatever way the target faces. Otherwise its heading must lie
    // within a quarter turn of the angle taken between the two positions.
    const bool attacks =
        UnitActorHolds(t->unit, kEventAttack) &&
        (UnitActorHolds(t->unit, kEventAttackCommitted) ||
         AngleDifference(t->heading, HorizontalAngleTo(record->position, t->position)) <= hxgl::kHalfPi);
    if (attacks) {
      const float d = HorizontalDistance(record->position, t->position);
      const BattleSimBlock* block = GetBattleSimBlock();
      // Without a block the threshold is 0: the roll below still takes its draw but cannot hit.
      int32_t threshold =
          block != nullptr ? GetReactionThreshold(record->aiLevel, record->officerCategory, block->categories) : 0;
      const int32_t k = GetUnitAffinityClass(GetUnitRecord(record->unit));
      const int32_t player = FindPlayerOfUnit(t->unit);
      if (m13 >= 5 && IsLowOfficerUnit(record) && targetBound) {
        // A bound target that is no player's unit has player -1, for which the relation is 1, so
        // it takes the other branch.
        if (GetSideRelationValue(player, k) == 2) {
          threshold = 0;
        } else {
          // Returns before any draw is taken, unlike the guard outcomes below.
          if (UnitActorHolds(t->unit, kEventKeepDistance)) return ToKind(BehaviourKind::ApproachAttackKeepDistance);
          threshold = kThresholdAlways;
        }
      }
      bool hit = ReactionRollHits(record, threshold);
      // A unit whose weapon the player's beats rolls twice; a miss of the
      // first roll ends the guard.
      const bool feared = k >= 0 && k <= 2 && targetBound && GetSideRelationValue(player, k) == 2;
      // The second draw happens only after a first hit, which squares the chance: an interval of
      // 200 with a threshold of 100 falls from one in two to one in four.
      if (feared && hit) hit = ReactionRollHits(record, threshold);
      if (hit) {
        float reach = 500.0f;
        if (targetBound) {
          // Tested after the rolls, so their draws are spent even when the mode value then forbids
          // the guard.
          if (m12 <= 1) return kBehaviourNoKind;
          reach = 1000.0f;
        }
        // A target out of reach is not an early exit; control goes on to the bound test below.
        if (d <= reach) {
          return UnitActorHolds(record->unit, kEventGuardStance) ? ToKind(BehaviourKind::HoldGuardB)
                                                                 : ToKind(BehaviourKind::HoldGuard);
        }
      }
    }
    // Only a unit with no live target, or with one not bound to an actor, gets as far as the role
    // checks. A unit fighting an unbound target can therefore still dodge its rival.
    if (targetBound) return kBehaviourNoKind;
  }

  switch (record->role) {
    case 25:
      return CheckPlayerSupportRole25(range);
    case 26:
      return CheckPlayerSupportRole26(range);
    default:
      return CheckRivalThreat(range);
  }
}

// -------------------------------------------------------------- the threat rolls

int32_t CheckRivalThreat(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  if (TestGameModeFlags(kModeNoReactions, 0)) return kBehaviourNoKind;
  // The rival number indexes the unit array below, so the range test has to come first.
  if (record->rivalUnit < 0 || record->rivalUnit >= kBattleNoUnit) return kBehaviourNoKind;
  if (GetGameModeValue12() <= 1) return kBehaviourNoKind;
  BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return kBehaviourNoKind;
  const UnitRuntimeRecord* q = &block->units[record->rivalUnit];

  const int32_t rivalSide = GetUnitRecordSide(q->unit);
  const int32_t ownSide = GetUnitRecordSide(record->unit);
  // Only sides 0 and 1 are looked up. The rival side's mask must then carry the bit of the unit's
  // own side: own side 1 tests 0x2.
  const BattleSideRecord* side = rivalSide == 0 || rivalSide == 1 ? GetSideRecord(rivalSide) : nullptr;
  if (side == nullptr || ownSide < 0 || ownSide > 1 || (side->relationMask & (1u << ownSide)) == 0) {
    return kBehaviourNoKind;
  }
  // Written as a negated "less than", so a gap of exactly 500 and a height that is not a number
  // both fail.
  if (!UnitActorHolds(q->unit, kEventAttack) || !(std::fabs(record->position.y - q->position.y) < 500.0f)) {
    return kBehaviourNoKind;
  }
  if (!UnitActorHolds(q->unit, kEventAttackCommitted) &&
      AngleDifference(q->heading, HorizontalAngleTo(record->position, q->position)) > hxgl::kHalfPi) {
    return kBehaviourNoKind;
  }

  int32_t threshold = GetReactionThreshold(record->aiLevel, record->officerCategory, block->categories);
  const int32_t k = GetUnitAffinityClass(GetUnitRecord(record->unit));
  const int32_t player = FindPlayerOfUnit(q->unit);
  if (GetGameModeValue13() == 5 && IsLowOfficerUnit(record) && player >= 0) {
    if (GetSideRelationValue(player, k) == 2) {
      threshold = 0;
    } else {
      threshold = kThresholdAlways;
      // The target stays set even if the roll or the distance test below fails, so a later
      // decision can engage the rival without a dodge.
      SetUnitTarget(record, &block->units[record->rivalUnit]);
    }
  }
  bool hit = ReactionRollHits(record, threshold);
  if (k >= 0 && k <= 2 && player >= 0 && GetSideRelationValue(player, k) == 2) {
    // A first miss leaves without the second draw; only a first hit pays for another.
    if (!hit) return kBehaviourNoKind;
    hit = ReactionRollHits(record, threshold);
  }
  // Distance comes after the rolls, so a rival farther than 1000 away still costs its draws.
  if (hit && HorizontalDistance(record->position, q->position) <= 1000.0f) return ToKind(BehaviourKind::DodgeRival);
  return kBehaviourNoKind;
}

namespace {

// The steps both support checks share: the player (0 or 1) when the unit
// may roll for a support now, else -1 (with the cooldown and ready bit
// kept as the rules say). `support` receives the player's fields.
int32_t PrepareSupportRoll(UnitRuntimeRecord* record, bool role26, BattleSimPlayerSupport* support) {
  if (TestGameModeFlags(kModeNoSupport, 0)) return -1;
  const int32_t army = GetUnitArmyIndex(record);
  if (army != kPlayerArmyFirst && army != kPlayerArmySecond) return -1;
  const int32_t player = army - kPlayerArmyFirst;
  if (role26 && TestGameModeFlags(kModeSecondPlayerHeld, 0) && army == kPlayerArmySecond) {
    MarkBehaviourDone(record);
    return -1;
  }
  const BattleSimServices& services = GetBattleSimServices();
  if (!services.playerSupport(player, support)) return -1;
  // The ready bit is set while the cooldown runs and used up once it reaches 0, so a unit must
  // have been seen during a cooldown before it may roll.
  if (support->cooldown != 0) {
    record->flags |= kUnitSupportReady;
    return -1;
  }
  if ((record->flags & kUnitSupportReady) == 0) return -1;
  // A busy unit keeps its ready bit and can try again on a later call.
  if (UnitActorHolds(record->unit, kEventBusy)) return -1;
  // The player's own action restarts the cooldown, but the ready bit is kept for the next time it
  // runs out.
  if (UnitActorHolds(services.playerUnit(player), kEventSupportCall)) {
    services.setPlayerSupportCooldown(player, std::min(support->reload, kSupportCooldownMost));
    return -1;
  }
  // Cleared before the caller rolls, so one cooldown gives one set of rolls whether or not they
  // hit.
  record->flags &= ~kUnitSupportReady;
  return player;
}

int32_t RestartSupportCooldown(int32_t player, const BattleSimPlayerSupport& support) {
  // Returns the "no change" kind so that a support check can end with this call.
  GetBattleSimServices().setPlayerSupportCooldown(player, std::min(support.reload, kSupportCooldownMost));
  return kBehaviourNoKind;
}

}  // namespace

int32_t CheckPlayerSupportRole25(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  BattleSimPlayerSupport support;
  const int32_t player = PrepareSupportRoll(record, false, &support);
  if (player < 0) return kBehaviourNoKind;
  // The percent draw comes last and is skipped when the counters match or the flag byte is set.
  // With both rolls open, the first kind comes up in 20 percent of cases, the second in 30 percent
  // of the remaining 80, or 24.
  if (support.counters[0] != support.counters[1] && support.flagByte == 0 && RandomPercent(20)) {
    return ToKind(BehaviourKind::SupportRole25A);
  }
  if (RandomPercent(30)) return ToKind(BehaviourKind::SupportRole25B);
  return RestartSupportCooldown(player, support);
}

int32_t CheckPlayerSupportRole26(UnitRuntimeRecord* const* range) {
  UnitRuntimeRecord* record = *range;
  BattleSimPlayerSupport support;
  const int32_t player = PrepareSupportRoll(record, true, &support);
  if (player < 0) return kBehaviourNoKind;
  const BattleUnitRecord* playerUnit = GetUnitRecord(GetBattleSimServices().playerUnit(player));
  if (playerUnit != nullptr) {
    const float s = playerUnit->strength;
    const float m = playerUnit->maximumStrength;
    // A player at 40 of 100 strength gets this roll and, if it misses, the next one too; at 70 of
    // 100 only the next one applies. Without a player record neither is drawn and the cooldown
    // restarts.
    if (s <= 0.5f * m && RandomPercent(20)) return ToKind(BehaviourKind::SupportRole26B);
    if (s <= 0.8f * m && RandomPercent(30)) return ToKind(BehaviourKind::SupportRole26A);
  }
  return RestartSupportCooldown(player, support);
}

int32_t GetReactionThreshold(int32_t level, int32_t category, const UnitCategoryTable& table) {
  if (category < 0 || category >= kUnitCategories || level < 0) return 0;
  constexpr int32_t kLastBand = kReactionBands - 1;
  // Level 7 lies in band 1 with a fraction of 0.4. Row values 20 and 41 then give 0.6 * 20 + 0.4 *
  // 41 = 28.4, truncated to 28. From the last band on, both rows are the same and the value stays
  // level.
  const int32_t band = std::min(level / 5, kLastBand);
  const int32_t next = std::min(band + 1, kLastBand);
  const float a = table.reactions[category * kReactionBands + band].bytes[3];
  const float z = table.reactions[category * kReactionBands + next].bytes[3];
  const float f = static_cast<float>(level % 5) / 5.0f;
  return static_cast<int32_t>((1.0f - f) * a + f * z);
}

// ------------------------------------------------------------ the player relation

int32_t GetUnitAffinityClass(const BattleUnitRecord* unit) {
  if (unit == nullptr) return -1;
  // The binding's colour index is the unit's weapon-affinity class.
  const int32_t v = unit->colour;
  // Tested before the shared affinity, so a unit without a class stays without one even when the
  // battle shares player 0's.
  if (v < 0 || v > 2) return -1;
  const BattleSimServices& services = GetBattleSimServices();
  if (services.sharesPlayerAffinity()) return services.playerWeaponAffinity(0);
  return v;
}

int32_t GetSideRelationValue(int32_t player, int32_t unitClass) {
  if (player != 0 && player != 1) return 1;
  if (TestGameModeFlags(player == 0 ? kModeFirstPlayerEven : kModeSecondPlayerEven, 0)) return 1;
  if (unitClass < 0 || unitClass > 2) return 1;
  // Equal classes meet on the diagonal as 1. A player of class 0 gives 0 against unit class 1 and
  // 2 against unit class 2.
  static constexpr int32_t kRelation[3][3] = {{1, 0, 2}, {2, 1, 0}, {0, 2, 1}};
  const int32_t m = GetBattleSimServices().playerWeaponAffinity(player);
  if (m < 0 || m > 2) return 1;
  return kRelation[m][unitClass];
}

int32_t FindPlayerOfUnit(int32_t unit) {
  // Without this test, a "no unit" argument could match a player slot that holds the same value.
  if (unit < 0 || unit >= kBattleNoUnit) return -1;
  const BattleSimServices& services = GetBattleSimServices();
  for (int32_t player = 0; player < 2; ++player) {
    if (services.playerUnit(player) == unit) return player;
  }
  return -1;
}

// ------------------------------------------------------------ the group distance

bool IsUnitAwayFromGroup(UnitRuntimeRecord* const* range) {
  const UnitRuntimeRecord* record = *range;
  const GroupAiRecord* group = record->group;
  if (group == nullptr) return false;
  if ((record->flags & kUnitRuntimeActive) != 0 && (record->flags2 & kUnitRuntimeHoldsGroupTarget) != 0) {
    float limit = 500.0f;
    const int32_t army = GetUnitArmyIndex(record);
    if ((record->role == 25 || record->role == 26) && (army == kPlayerArmyFirst || army == kPlayerArmySecond)) {
      // The companions keep a wider leash, widened by their weapon's reach.
      limit = 1000.0f + static_cast<float>(GetUnitWeaponReach(record));
    }
    // Failing this near test does not yet make the unit away; the group's goal below gives it a
    // second chance. A companion whose weapon reach is 250 has a limit of 1250 here.
    if (group->node == record->destinationArea && HorizontalDistance(group->position, record->position) <= limit) {
      return false;
    }
  }
  if (AreAreasLinked(record->destinationArea, group->goalNode) &&
      HorizontalDistance(group->goalPoint, record->position) <= 1000.0f) {
    return false;
  }
  return true;
}
