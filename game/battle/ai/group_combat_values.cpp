#include "game/battle/ai/group_combat_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/core/shared_random.h"
#include "game/battle/ai/army_reactions.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"

namespace {

// The stratagem of each of an army's 25 timers, in timer order.
constexpr int32_t kStratagemOfTimer[kArmyStratagemTimers] = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 25,
                                                             41, 42, 43, 44, 45, 48, 50, 52, 61, 73, 74, 75};
constexpr int32_t kStratagemEffects = 3;

constexpr float kAttackerLevelFactor[5] = {0.0f, 0.5f, 1.0f, 2.0f, 8.0f};
constexpr float kDefenderLevelFactor[5] = {4.0f, 2.0f, 1.0f, 0.25f, 0.0f};
constexpr int32_t kBonusLevelTable[21] = {100, 150, 180, 200, 230, 250, 270, 290, 300, 310, 320,
                                          330, 340, 350, 360, 370, 380, 390, 400, 400, 400};

// Officer ids below this name an officer.
constexpr int32_t kNamedOfficers = 2103;
constexpr float kMostLevelProduct = 32.0f;
// Effect kinds read here.
constexpr int32_t kEffectImmune = 3;
constexpr int32_t kEffectAttackA = 6;
constexpr int32_t kEffectDefence = 7;
constexpr int32_t kEffectAttackDefence = 8;
constexpr int32_t kEffectDestroy = 41;
// The army flags and the army AI flags the matchup reads.
constexpr uint32_t kArmyFlagBRegular = 0x2u;
constexpr uint32_t kArmyFlagBGradedLeader = 1u << 23;
constexpr uint32_t kArmyAiMatchupImmune = 0x200u | 0x400u;
constexpr uint32_t kArmyAiSoftDefender = 0x80u;
// The object damage ratio's battle parameters (thousandths).
constexpr int32_t kObjectRatioNumerator = 81;
constexpr int32_t kObjectRatioDenominator = 82;
// The campaign battles' damage scale (thousandths).
constexpr int32_t kDamageScaleEntry = 12;

// The share (percent) of the damage an attacking army's officer lets
// through, by the band (0..3) of its band byte: the higher the band, the
// smaller the share.
constexpr int32_t kOfficerMatchupPercent[4] = {100, 90, 80, 70};
constexpr int32_t kOfficerObjectPercent[4] = {100, 85, 70, 50};

int32_t LevelIndex(int32_t level) { return std::clamp(level, 0, 4); }

const CharacterRecord* CharacterRow(int32_t row) {
  return GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), row);
}

bool NamesOfficer(const CharacterRecord* row) {
  return row != nullptr && row->officer >= 0 && row->officer < kNamedOfficers;
}

bool IsPikeClass(const CharacterRecord* row) { return row != nullptr && (row->byte32 == 26 || row->byte32 == 27); }

// The grade band (0..3) of the officer leading `army`; -1 when its row
// names no officer or the officer records are missing.
int32_t ArmyOfficerBand(const BattleArmyRecord& army) {
  const CharacterRecord* row = CharacterRow(army.masterRow);
  if (!NamesOfficer(row)) return -1;
  const OfficerRecord* officer = GetOfficerRecord(static_cast<const OfficerTable*>(GetOfficerTable()), row->officer);
  if (officer == nullptr) return -1;
  return std::clamp(GetLevelBand(officer->live.band), 0, 3);
}

// The damages are whole numbers formed in double: the scale, the type rows'
// words and the stratagem parameters come from files and can take them past
// 64 bits, where they only need to saturate; below 2^53 the integer
// divisions come out exact.
double ByOfficerGrade(double value, const BattleArmyRecord& army, const int32_t (&percent)[4]) {
  const int32_t band = ArmyOfficerBand(army);
  return band < 0 ? value : std::trunc(value * percent[band] / 100.0);
}

// A damage at least 1 (a NaN too), at most the largest 32-bit value.
uint32_t SaturatedDamage(double damage) {
  if (!(damage >= 1.0)) return 1;
  return damage >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(damage);
}

const GroupTypeRow* TypeRowOf(const BattleGroupRecord& group) {
  if (group.weaponClass < 0 || group.weaponClass >= kGroupTypeRows) return nullptr;
  return &GetBattleTables().groupTypes[group.weaponClass];
}

// The group's army's current group is this group.
bool IsCurrentGroup(int32_t group) {
  const GroupAiRecord* record = GetGroupAiRecord(group);
  return record != nullptr && IsArmysCurrentGroup(*record);
}

float BaseFactor(const BattleGroupRecord& group, const BattleArmyRecord& army) {
  const CharacterRecord* row = CharacterRow(group.masterRow);
  if (NamesOfficer(row)) return 100.0f;
  if ((army.flagsB & kArmyFlagBRegular) != 0) return 200.0f;
  if (row != nullptr && (row->typeCode == 1 || IsPikeClass(row))) return 100.0f;
  return 20.0f;
}

float TroopTerm(const BattleGroupRecord& group) {
  float term = 0.0f;
  if (const GroupTypeRow* type = TypeRowOf(group)) {
    const int32_t most = type->words[kGroupTypeLevel];
    if (most >= 2) {
      const float share = static_cast<float>(group.reserveCount) / static_cast<float>(most - 1);
      term = static_cast<float>(type->words[kGroupTypeValueB]) * share / 100.0f;
    }
  }
  return IsMemberUnfielded(group, 0) ? term + 1.0f : term;
}

bool StratagemEffectAt(int32_t stratagem, int32_t entry, AiStratagemEffect* out) {
  return GetBattleAiServices().stratagemEffect(stratagem, entry, out);
}

// The attack bonus of the attacker's timer-0 stratagem; `destroys` tells
// whether that stratagem has an effect of kind 41.
int32_t AttackStratagemBonus(int32_t group, const BattleArmyRecord& army, bool* destroys) {
  *destroys = false;
  if (!IsCurrentGroup(group) || !IsArmyStratagemTimerRunning(army.index, 0)) return 0;
  int32_t bonus = 0;
  for (int32_t entry = 0; entry < kStratagemEffects; ++entry) {
    AiStratagemEffect effect{};
    if (!StratagemEffectAt(kStratagemOfTimer[0], entry, &effect)) continue;
    if (effect.kind == kEffectAttackA || effect.kind == kEffectAttackDefence) {
      bonus = std::max(bonus, effect.parameters[0]);
    }
    if (effect.kind == kEffectDestroy) *destroys = true;
  }
  return bonus;
}

// Campaign battles scale every abstract fight by their battle parameter;
// other battles, or a campaign battle without its parameter table, fight
// at 1.
float DamageScale() {
  int32_t word = 0;
  if (!IsCampaignBattle() || !GetBattleAiServices().tuningParameter(kDamageScaleEntry, &word)) return 1.0f;
  return static_cast<float>(word) / 1000.0f;
}

float StrengthFactorOf(const BattleSideRecord* attacker, const BattleSideRecord* defender) {
  const int64_t a = attacker != nullptr ? static_cast<int64_t>(attacker->troops) : 0;
  const int64_t d = defender != nullptr ? static_cast<int64_t>(defender->troops) : 0;
  return SideStrengthFactor(a - d);
}

float DefenderFactor(const BattleGroupRecord& attacker, int32_t defenderIndex, const BattleGroupRecord& defender,
                     const BattleArmyRecord& army, const BattleSideRecord* side) {
  const int32_t d = army.index;
  const bool leader = side != nullptr && std::find(std::begin(side->keyArmies), std::end(side->keyArmies), d) !=
                                             std::end(side->keyArmies);
  if (IsCurrentGroup(defenderIndex) && d < 100 && leader) {
    if ((army.flagsB & kArmyFlagBGradedLeader) == 0) return 0.5f;
    // Graded by how much of the leader is left, in percent.
    const float left = static_cast<float>(defender.leaderFactor) / 10.0f;
    if (left <= 25.0f) return 0.125f;
    if (left <= 50.0f) return 0.25f;
    return 0.5f;
  }
  const CharacterRecord* row = CharacterRow(defender.masterRow);
  if (!NamesOfficer(row) && (army.flagsB & kArmyFlagBRegular) == 0) {
    const ArmyAiRecord* ai = GetArmyAiRecord(d);
    const bool soft = (row != nullptr && row->typeCode == 1) || IsPikeClass(CharacterRow(attacker.masterRow)) ||
                      (ai != nullptr && (ai->flags & kArmyAiSoftDefender) != 0) || InRange(d, 142, 181);
    return soft ? 2.0f : 10.0f;
  }
  return 1.0f;
}

// The defence bonus of the defender; false when it is immune.
bool DefenceBonus(int32_t defender, const BattleArmyRecord& army, const BattleSideRecord* side, int32_t* bonus) {
  int32_t g = 0;
  if (IsCurrentGroup(defender)) {
    if (IsArmyStratagemTimerRunning(army.index, 0)) {
      for (int32_t entry = 0; entry < kStratagemEffects; ++entry) {
        AiStratagemEffect effect{};
        if (!StratagemEffectAt(kStratagemOfTimer[0], entry, &effect)) continue;
        if (effect.kind == kEffectImmune) return false;
        if (effect.kind == kEffectDefence) g = std::max(g, effect.parameters[0]);
        if (effect.kind == kEffectAttackDefence) g = std::max(g, effect.parameters[1]);
      }
    }
    // The bases' own defence bonus joins here once the base records keep
    // it.
  }
  if (side != nullptr && side->defenceBonusLevel != 0) g += BonusLevelValue(side->defenceBonusLevel) / 2 - 50;
  *bonus = g;
  return true;
}

}  // namespace

int32_t StratagemOfArmyTimer(int32_t timer) {
  return timer >= 0 && timer < kArmyStratagemTimers ? kStratagemOfTimer[timer] : -1;
}

bool IsArmyStratagemTimerRunning(int32_t army, int32_t timer) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || timer < 0 || timer >= kArmyStratagemTimers) return false;
  return GetGameModeState()->frameCounter.load(std::memory_order_relaxed) < record->stratagemTimers[timer];
}

bool CanArmyAssist(int32_t army, int32_t kind) {
  if (army < 0 || army >= kBattleNoArmy) return false;
  for (int32_t timer = 0; timer < kArmyStratagemTimers; ++timer) {
    if (!IsArmyStratagemTimerRunning(army, timer)) continue;
    for (int32_t entry = 0; entry < kStratagemEffects; ++entry) {
      AiStratagemEffect effect{};
      if (StratagemEffectAt(kStratagemOfTimer[timer], entry, &effect) && effect.kind == kind) return true;
    }
  }
  return false;
}

float SideStrengthFactor(int64_t difference) {
  if (difference >= 400) return 5.0f;
  if (difference >= 0) return static_cast<float>(difference) / 100.0f + 1.0f;
  if (difference >= -300) return static_cast<float>(difference) / 400.0f + 1.0f;
  return 0.25f;
}

int32_t BonusLevelValue(int32_t level) { return kBonusLevelTable[std::clamp(level, 0, 20)]; }

uint32_t EvaluateGroupMatchup(int32_t attacker, int32_t defender) {
  const BattleGroupRecord* a = GetGroupRecord(attacker);
  const BattleGroupRecord* b = GetGroupRecord(defender);
  if (a == nullptr || b == nullptr) return 0;
  const BattleArmyRecord* armyA = GetArmyRecord(a->army);
  const BattleArmyRecord* armyD = GetArmyRecord(b->army);
  if (armyA == nullptr || armyD == nullptr) return 0;
  const ArmyAiRecord* aiD = GetArmyAiRecord(b->army);
  if (aiD != nullptr && (aiD->flags & kArmyAiMatchupImmune) != 0) return 0;
  const BattleSideRecord* sideA = GetSideRecord(armyA->side);
  const BattleSideRecord* sideD = GetSideRecord(armyD->side);

  const float w = std::min(kAttackerLevelFactor[LevelIndex(armyA->fightLevel)] *
                               kDefenderLevelFactor[LevelIndex(armyD->fightLevel)] * StrengthFactorOf(sideA, sideD),
                           kMostLevelProduct);
  const float r = DefenderFactor(*a, defender, *b, *armyD, sideD);
  const float scale = DamageScale();
  const float y = std::trunc(scale * w * (BaseFactor(*a, *armyA) * 0.125f * TroopTerm(*a)) * r * 2.0f);

  bool destroys = false;
  int64_t bonus = AttackStratagemBonus(attacker, *armyA, &destroys);
  if (destroys && (InRange(armyD->index, 142, 181) || InRange(armyD->index, 242, 249))) return kGroupMatchupDestroyed;
  if (sideA != nullptr && sideA->attackBonusLevel != 0) {
    bonus += std::max(0, BonusLevelValue(sideA->attackBonusLevel) - 100);
  }
  const double graded = ByOfficerGrade(y, *armyA, kOfficerMatchupPercent);
  int32_t defence = 0;
  if (!DefenceBonus(defender, *armyD, sideD, &defence)) return 0;
  const int64_t divisor = std::max<int64_t>(1, static_cast<int64_t>(defence) + 100);
  return SaturatedDamage(std::trunc(graded * static_cast<double>(bonus + 100) / static_cast<double>(divisor)));
}

uint32_t EvaluateObjectDamage(int32_t attacker, int32_t object) {
  const BattleGroupRecord* a = GetGroupRecord(attacker);
  if (a == nullptr || object < 0 || object >= kGroupAiNoBattleObject) return 0;
  const BattleArmyRecord* armyA = GetArmyRecord(a->army);
  if (armyA == nullptr) return 0;
  const BattleAiServices& services = GetBattleAiServices();
  float most = 0.0f;
  // Without a gimmick bound to the object there is nothing to damage.
  if (!services.battleObjectMaxHitPoints(object, &most) || !(most > 0.0f)) return 0;
  const float e = StrengthFactorOf(GetSideRecord(armyA->side), GetSideRecord(services.battleObjectSide(object)));
  const float j = std::min(e * kAttackerLevelFactor[LevelIndex(armyA->fightLevel)], kMostLevelProduct);
  const float x = DamageScale() * (BaseFactor(*a, *armyA) * 0.125f * TroopTerm(*a) * j * 2.0f);
  // The object's share: hit points taken per point of damage, as the
  // battle parameters set it; 1 while they are missing.
  int32_t numerator = 1000;
  int32_t denominator = 1000;
  if (!services.tuningParameter(kObjectRatioNumerator, &numerator) ||
      !services.tuningParameter(kObjectRatioDenominator, &denominator) || numerator <= 0 || denominator <= 0) {
    numerator = denominator = 1000;
  }
  const double ratio = (static_cast<double>(most) * denominator / 1000.0) / (numerator / 1000.0);
  const double d0 = static_cast<double>(most) * (x / ratio);
  double o = std::trunc(d0);
  const uint32_t roll = NextRandom() % 1000u;
  if (std::fmod(std::trunc(d0 * 1000.0), 1000.0) > static_cast<double>(roll)) o += 1.0;
  bool destroys = false;
  const int64_t bonus = AttackStratagemBonus(attacker, *armyA, &destroys);
  if (destroys) return static_cast<uint32_t>(most);
  const double v = std::trunc(o * static_cast<double>(bonus + 100) / 100.0);
  return SaturatedDamage(ByOfficerGrade(v, *armyA, kOfficerObjectPercent));
}
