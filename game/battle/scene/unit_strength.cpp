#include "game/battle/scene/unit_strength.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math/scalar_math.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_record_accessors.h"

namespace {

// The highest strength a capped unit may reach: its army's percentage
// below the maximum, never under 1. A unit that is not capped, or whose
// group or army is not in play, has no cap.
float UnitStrengthCap(const BattleUnitRecord& record) {
  constexpr float kNoCap = std::numeric_limits<float>::infinity();
  if ((record.flags & kUnitFlagCapped) == 0) return kNoCap;
  const BattleGroupRecord* group = GetGroupRecord(record.group);
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  if (army == nullptr) return kNoCap;
  const float maximum = record.maximumStrength;
  return std::max(maximum - maximum * static_cast<float>(army->capPercent) / 100.0f, 1.0f);
}

// The strength before a change, as the same bounds read it.
void KeepPreviousStrength(BattleUnitRecord* record) { SetUnitPreviousStrengthClamped(record, record->strength); }

// A strength in whole men. A value that is not a number or not above 0
// counts none, and one past the 32-bit range the most, so the reduction's
// arithmetic never meets an undefined conversion.
int64_t WholeStrength(float value) { return hxgl::TruncateToCount(value); }

}  // namespace

float AddUnitStrength(int32_t unit, float amount) {
  BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr) return 0.0f;
  KeepPreviousStrength(record);
  const float value = std::min(record->strength + amount, UnitStrengthCap(*record));
  SetUnitStrengthClamped(record, value);
  return record->strength;
}

void SetUnitStrength(int32_t unit, float value) {
  BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr) return;
  KeepPreviousStrength(record);
  SetUnitStrengthClamped(record, std::min(value, UnitStrengthCap(*record)));
}

void ReduceUnitStrengthByPercent(int32_t unit, int32_t percent) {
  BattleUnitRecord* record = GetLiveUnitRecord(unit);
  if (record == nullptr) return;
  const int64_t current = WholeStrength(record->strength);
  const int64_t maximum = WholeStrength(record->maximumStrength);
  const bool leader = record->word30 == 0;
  const int64_t floor = leader ? maximum / 2 : 1;
  const int64_t target = std::max(current - int64_t{percent} * maximum / 100, floor);
  if (target >= current) return;
  // Bounded by the maximum only: the army's cap of a capped unit would
  // take it below the floor just kept.
  KeepPreviousStrength(record);
  SetUnitStrengthClamped(record, static_cast<float>(target));
  if (leader && record->group >= 0 && record->group < kBattleGroups) StepGroupAfterLoss(record->group);
}
