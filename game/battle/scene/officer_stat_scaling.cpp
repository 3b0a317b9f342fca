/*
 * Scales an officer's three stats in place in the character table, so a second call scales values
 * that are already scaled.
 */
#include "game/battle/scene/officer_stat_scaling.h"

#include <cmath>

#include "game/data/state/character_record.h"

int16_t ScaleOfficerStat(int32_t stat, double factor) {
  const double scaled = factor * stat;
  // Held before rounding, so a huge factor cannot overflow the conversion.
  if (!(scaled >= kScaledStatLowest)) return kScaledStatLowest;
  if (scaled >= kScaledStatHighest) return kScaledStatHighest;
  return static_cast<int16_t>(std::lround(scaled));
}

bool ScaleOfficerStats(int32_t row, float a, float b, float c) {
  CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
  if (record == nullptr) return false;
  // With a = 1.5 the factor is 1.5 x 70 / 100 = 1.05, so a stat of 80 becomes 84.
  record->stats[0] = ScaleOfficerStat(record->stats[0], static_cast<double>(a) * kFirstStatPercent / 100.0);
  record->stats[1] = ScaleOfficerStat(record->stats[1], b);
  record->stats[2] = ScaleOfficerStat(record->stats[2], c);
  return true;
}
