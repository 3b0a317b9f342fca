/*
 * Lowers the band byte of officers in play in one pass over the officer table. The threshold is
 * worked out once before the loop, while the amount is looked up by position for an officer found
 * above it.
 */
#include "game/realm/officer_band_recovery.h"

#include <cstdint>

#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kLeaderPosition = 1;
constexpr int32_t kFirstOfficerPosition = 2;
constexpr int32_t kLastOfficerPosition = 4;
constexpr int32_t kBandMax = 255;

}  // namespace

int32_t GetBandRecoveryThreshold() {
  // The lower entry is stored with the opposite sign; truncation towards
  // zero is the same on either side of it.
  const int32_t lower = -GetParameterAInt(kBandRecoveryLowerParam);
  const int32_t upper = GetParameterAInt(kBandRecoveryUpperParam);
  // Parameters of 60 and 20 make lower -20, so the result is (60 + 20) / 2 = 40.
  return (upper - lower) / 2;
}

int32_t GetBandRecoveryAmount(int32_t position) {
  const double step = GetParameterA(kBandRecoveryStepParam);
  // A step of 3 gives 4 here (from 4.5), and 3 for positions 2..4 (from 3.6).
  if (position == kLeaderPosition) return static_cast<int32_t>(step * 1.5);
  if (position >= kFirstOfficerPosition && position <= kLastOfficerPosition) {
    return static_cast<int32_t>(step * 1.2);
  }
  return static_cast<int32_t>(step);
}

void RecoverOfficerByte113() {
  if (GetOfficerTable() == nullptr) return;
  const int32_t threshold = GetBandRecoveryThreshold();
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    if (!IsOfficerInPlay(officer)) continue;
    OfficerRecord* record = GetRealmOfficer(officer);
    const int32_t band = record->live.band;
    if (band <= threshold) continue;
    // The drop does not stop at the threshold: at threshold 40 and amount 10, band 42 becomes 32.
    int32_t value = band - GetBandRecoveryAmount(GetOfficerPosition(officer));
    if (value < 0) value = 0;
    if (value > kBandMax) value = kBandMax;
    record->live.band = static_cast<uint8_t>(value);
  }
}
