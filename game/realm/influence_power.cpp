/*
 * Turns the need of an influence's officers and its land count into one bounded figure per
 * influence. Officers are summed into a local table first, then each sum is divided and written to
 * the index.
 */
#include "game/realm/influence_power.h"

#include <algorithm>

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/weapon_index.h"

void ComputeInfluencePower(WeaponIndexBlock* index) {
  if (index == nullptr) return;
  // One walk over the officers sums every influence's need; 64 bits keep
  // 2,103 officers of need up to 65,535 exact.
  int64_t need[kWeaponIndexInfluences] = {};
  const OfficerTable* table = GetOfficerTable();
  // Without an officer table the sums stay 0, and every influence still gets the least power.
  for (int32_t officer = 0; table != nullptr && officer <= kLastOfficer; ++officer) {
    const OfficerRecord* record = GetOfficerRecord(table, officer);
    if (!OfficerHasPerson(record)) continue;
    const int32_t influence = record->live.influence;
    if (influence >= 0 && influence < kWeaponIndexInfluences) need[influence] += record->live.statW4;
  }
  for (int32_t influence = 0; influence < kWeaponIndexInfluences; ++influence) {
    const int32_t lands = CountInfluenceLands(influence);
    int64_t power = kInfluencePowerLeast;
    // Both divisions drop the remainder: a need of 50 over 3 lands gives 16, then 1, and 20 gives
    // 6, then 0, which the clamp lifts to 1.
    if (lands > 0) power = need[influence] / lands / 10;
    index->influencePower[influence] =
        static_cast<int32_t>(std::clamp<int64_t>(power, kInfluencePowerLeast, kInfluencePowerMost));
  }
}
