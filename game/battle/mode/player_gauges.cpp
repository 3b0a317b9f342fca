#include "game/battle/mode/player_gauges.h"

#include <cmath>

int32_t AddGaugePoints(PlayerStockGauge* gauge, float x) {
  if (gauge == nullptr) return 0;
  const int64_t size = gauge->pointsPerStock;
  // Without a stock size no carry can end: the gauge cannot hold points.
  if (size <= 0) return gauge->stocks;
  const float scaled = x * -100.0f;
  // Out-of-range amounts saturate rather than wrap; NaN adds nothing.
  constexpr float kLimit = 2147483520.0f;
  const int64_t delta = std::isnan(scaled) ? 0 : static_cast<int64_t>(std::fmax(-kLimit, std::fmin(kLimit, scaled)));
  int64_t points = static_cast<int64_t>(gauge->points) - delta;
  int64_t stocks = gauge->stocks;
  // The whole stocks in one step: the same result as carrying one at a time.
  if (points >= size) {
    stocks += points / size;
    points %= size;
  } else if (points < 0) {
    const int64_t borrowed = (-points + size - 1) / size;
    stocks -= borrowed;
    points += borrowed * size;
  }
  if (stocks >= 0 && stocks < gauge->maxStocks) {
    gauge->stocks = static_cast<uint8_t>(stocks);
    gauge->points = static_cast<int32_t>(points);
  } else {
    gauge->stocks = stocks < 0 ? 0 : gauge->maxStocks;
    gauge->points = 0;
  }
  return gauge->stocks;
}

bool IsGaugeEmpty(const PlayerStockGauge& gauge) { return gauge.stocks == 0 && gauge.points == 0; }
