#include "game/data/state/officer_stat_scaling.h"

// Sections: shared reads, level bands, scaled stats, equipment factors,
// weapon grades, weapon skills, battle units.

#include <algorithm>

#include "game/data/state/battle_data_hook.h"
#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/data/state/weapon_record.h"

namespace {

// ------------------------------------------------------------ shared reads

constexpr float kFactorA[kLevelBandCount] = {1.0f, 0.9f, 0.8f, 0.7f};
constexpr float kFactorB[kLevelBandCount] = {1.0f, 0.95f, 0.9f, 0.85f};

// The percentage step of the equipment rules is the float nearest 0.01,
// widened: the rules are worked in double and only their results rounded.
constexpr double kPercent = static_cast<double>(0.01f);

constexpr int32_t kGradeThresholdCap = 100;
constexpr int32_t kFirstGradeStep = 2;
constexpr int32_t kLastGradeStep = 7;
constexpr int32_t kVariantCount = 3;
constexpr int32_t kWeaponSkillIds = 50;
constexpr int32_t kCharacterStatOfUnits = 7;

const OfficerStateBlock* LiveBlock(int32_t officer) {
  return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer));
}

// Entry i of the parameter file as the threshold a value is compared with:
// the thousandths in single precision, truncated, then seen unsigned. The
// parameter reader divides in single precision; for entries of less than
// 2^24 in size that gives the same float as dividing in double and
// rounding, which is how the thresholds and the grade coefficient are
// defined.
uint32_t ParameterThreshold(int32_t entry) {
  return static_cast<uint32_t>(static_cast<int32_t>(GetParameterA(entry)));
}

// ------------------------------------------------------------ scaled stats

enum class Stat { kW1, kW2, kW3, kW4 };

uint32_t StatWord(const OfficerStateBlock& block, Stat stat) {
  switch (stat) {
    case Stat::kW1: return block.statW1;
    case Stat::kW2: return block.statW2;
    case Stat::kW3: return block.statW3;
    case Stat::kW4: return block.statW4;
  }
  return 0;
}

// The band value is the officer's band byte unless the caller gives one.
int32_t ScaledStat(int32_t officer, Stat stat, const float (&factors)[kLevelBandCount],
                   const uint32_t* bandValue) {
  const OfficerStateBlock* block = LiveBlock(officer);
  if (block == nullptr) return 0;
  const int32_t band = GetLevelBand(bandValue != nullptr ? *bandValue : block->band);
  const double product = static_cast<double>(StatWord(*block, stat)) * factors[band];
  return static_cast<int32_t>(static_cast<float>(product));
}

// ------------------------------------------------------- equipment factors

// The realm player's equipment as the factor rules see it: nothing is
// equipped without the player record, and nothing has a value without the
// equipment-item table.
class Equipment {
 public:
  Equipment() : player_(GetRealmPlayerRecord()), items_(GetEquipItemTable()) {}

  bool Valued(int32_t item) const { return items_ != nullptr && Equipped(item); }
  bool Equipped(int32_t item) const { return player_ != nullptr && IsInByteList(item, player_); }
  double A(int32_t item) const { return Value(item, EQUIP_ITEM_VALUE_A); }
  double B(int32_t item) const { return Value(item, EQUIP_ITEM_VALUE_B); }

 private:
  double Value(int32_t item, EQUIP_ITEM_FIELD_ID field) const {
    return static_cast<double>(GetEquipItemField(GetTable128Entry(items_, item), field));
  }
  const RealmPlayerRecord* player_;
  const EquipItemTable* items_;
};

// The three rule shapes, each rounded to single precision as it ends.
float Bonus(double value) { return static_cast<float>(1.0 + value * kPercent); }
float Raise(float f, double value) {
  return static_cast<float>((value * kPercent + 100.0) * kPercent * f);
}
float Damp(float f, double value) {
  return static_cast<float>(100.0 / (value * kPercent + 100.0) * f);
}
float Cut(float f, double value) { return static_cast<float>((1.0 - value * kPercent) * f); }

}  // namespace

// ============================================================= level bands

int32_t GetLevelBand(uint32_t value) {
  if (value >= ParameterThreshold(kLevelBandParam3)) return 3;
  if (value >= ParameterThreshold(kLevelBandParam2)) return 2;
  if (value >= ParameterThreshold(kLevelBandParam1)) return 1;
  return 0;
}

// ============================================================ scaled stats

int32_t GetOfficerScaledStatB(int32_t officer) {
  return ScaledStat(officer, Stat::kW1, kFactorB, nullptr);
}
int32_t GetOfficerScaledStatD(int32_t officer) {
  return ScaledStat(officer, Stat::kW2, kFactorA, nullptr);
}
int32_t GetOfficerScaledStatC(int32_t officer) {
  return ScaledStat(officer, Stat::kW3, kFactorB, nullptr);
}
int32_t GetOfficerScaledStat(int32_t officer) {
  return ScaledStat(officer, Stat::kW4, kFactorA, nullptr);
}
int32_t GetOfficerScaledStatBAt(int32_t officer, uint32_t bandValue) {
  return ScaledStat(officer, Stat::kW1, kFactorB, &bandValue);
}
int32_t GetOfficerScaledStatDAt(int32_t officer, uint32_t bandValue) {
  return ScaledStat(officer, Stat::kW2, kFactorA, &bandValue);
}
int32_t GetOfficerScaledStatCAt(int32_t officer, uint32_t bandValue) {
  return ScaledStat(officer, Stat::kW3, kFactorB, &bandValue);
}
int32_t GetOfficerScaledStatE(int32_t officer, uint32_t bandValue) {
  return ScaledStat(officer, Stat::kW4, kFactorA, &bandValue);
}

// ======================================================= equipment factors

float GetEquipFactor1() {
  const Equipment eq;
  float f = eq.Valued(4) ? Bonus(eq.A(4)) : 1.0f;
  if (eq.Valued(8)) f = Raise(f, eq.A(8));
  if (eq.Valued(9)) f = Raise(f, eq.A(9));
  if (eq.Valued(10)) f = Damp(f, eq.B(10));
  return f;
}

float GetEquipFactor2() {
  const Equipment eq;
  float f = eq.Valued(3) ? Bonus(eq.A(3)) : 1.0f;
  if (eq.Valued(9)) f = Damp(f, eq.B(9));
  if (eq.Valued(10)) f = Raise(f, eq.A(10));
  if (eq.Valued(26)) f = Cut(f, eq.B(26));
  if (eq.Valued(27)) f = Cut(f, eq.B(27));
  return f;
}

float GetEquipFactor3() {
  const Equipment eq;
  float f = eq.Valued(2) ? Bonus(eq.A(2)) : 1.0f;
  if (eq.Valued(8)) f = Damp(f, eq.B(8));
  if (eq.Valued(10)) f = Raise(f, eq.A(10));
  return f;
}

float GetEquipFactor4() {
  const Equipment eq;
  return eq.Valued(0) ? Bonus(eq.A(0)) : 1.0f;
}

bool HasEquipItem1() { return Equipment().Equipped(1); }

// =========================================================== weapon grades

int32_t GetOfficerRankStep(int32_t officer) {
  const OfficerStateBlock* block = LiveBlock(officer);
  if (block == nullptr) return -1;
  const double coefficient = static_cast<double>(GetParameterA(kWeaponGradeParam));
  const int32_t level = block->level;
  for (int32_t i = kFirstGradeStep; i <= kLastGradeStep; ++i) {
    const double raw = coefficient * i * i + 0.5;
    // Only the comparison with a level 0..255 matters, so the threshold is
    // clamped before it is truncated to keep the conversion defined.
    const int32_t threshold = static_cast<int32_t>(std::clamp(raw, -1.0, 1000.0));
    if (level < std::min(threshold, kGradeThresholdCap)) return i - kFirstGradeStep;
  }
  return kWeaponGradeMax;
}

int32_t AssignGradeWeapons(int32_t officer) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  if (record == nullptr) return -1;
  const int32_t grade = GetOfficerRankStep(officer);
  const int32_t type = GetWeaponTypeOf(
      GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer)));
  const int32_t variant = officer % kVariantCount;
  const int32_t first = FindWeaponId(type, grade, variant);
  const int32_t second = FindWeaponId(type, grade, (variant + 1) % kVariantCount);
  // The setter takes only weapon ids, so a -1 leaves the word as it was.
  SetOfficerStateField(&record->live, OFFICER_STATE_WEAPON, first, 0);
  SetOfficerStateField(&record->live, OFFICER_STATE_WEAPON, second, 1);
  return second;
}

// =========================================================== weapon skills

int32_t GetWeaponSkillLevel(const OfficerStateBlock* block, int32_t slot, int32_t skill) {
  if (block == nullptr || slot < 0 || slot > 1 || skill < 0 || skill >= kWeaponSkillIds) return 0;
  return FindWeaponSkillLevel(GetWeaponRecord(GetWeaponTable(), block->weapons[slot]), skill);
}

// ============================================================ battle units

float GetUnitCharacterStat(int32_t unit) {
  const CharacterRecord* character =
      GetCharacterRecord(GetCharacterTable(), GetBattleUnitCharacter(unit));
  if (character == nullptr) return 0.0f;
  const int32_t stat = std::max(GetCharacterStat(character, kCharacterStatOfUnits), 0);
  return static_cast<float>(static_cast<double>(stat) * GetEquipFactor1());
}
