/*
 * Turns a gain or loss x into whole gauge points and writes the clamped sum back to the player's
 * record.
 */
#include "game/battle/sim/awake_points.h"

#include <algorithm>
#include <cmath>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/player_gauges.h"
#include "game/battle/sim/battle_sim_services.h"

namespace {

constexpr uint32_t kModeUnscaledAwakening = 1024;

}  // namespace

void AddAwakePoints(PlayerGaugeRecord* record, float x, bool noScale) {
  if (record == nullptr || (record->gaugeLock & kAwakeGaugeLocked) != 0) return;
  float change = x * 100.0f;
  if (!TestGameModeFlags(kModeUnscaledAwakening, 0) && x > 0.0f && !noScale) {
    const float rate = static_cast<float>(GetBattleSimServices().awakeningRate());
    // At rate 1000 the factor is 0.01, so a gain of 5 goes from 500 to 5 points.
    change *= rate / 1000.0f * 0.01f;
  }
  // A NaN would pass through std::clamp, and casting it to int32_t is undefined.
  if (std::isnan(change)) return;
  // Summed wide and clamped as the gauge's range: no amount wraps it.
  const int64_t maximum = std::max(record->awakeMaximum, 0);
  const double sum = static_cast<double>(record->awakePoints) + std::trunc(static_cast<double>(change));
  record->awakePoints = static_cast<int32_t>(std::clamp(sum, 0.0, static_cast<double>(maximum)));
}
