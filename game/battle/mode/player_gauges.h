#pragma once
// The gauges a player's battle record carries for the player's actor and
// the HUD alike: the ranbu and stratagem stock gauges, the awakening gauge
// with its state, and the combo count with its best.

#include <cstdint>

// A fill in hundredths that turns into whole stocks: every `pointsPerStock`
// points make one stock, up to `maxStocks`.
struct PlayerStockGauge {
  int32_t points = 0;
  int32_t pointsPerStock = 0;
  uint8_t stocks = 0;
  uint8_t maxStocks = 0;
};

// While bit 5 of the lock byte is set the awakening gauge takes nothing.
inline constexpr uint8_t kAwakeGaugeLocked = 0x20;
inline constexpr int32_t kBestComboLimit = 9999;

struct PlayerGaugeRecord {
  PlayerStockGauge ranbu;
  PlayerStockGauge stratagem;
  int32_t awakePoints = 0;  // 0..awakeMaximum
  int32_t awakeMaximum = 0;
  int32_t comboCount = 0;
  int32_t bestCombo = 0;  // at most kBestComboLimit
  uint8_t awakeFlag = 0;  // 1 while awakened
  uint8_t gaugeLock = 0;
};

// Adds x gauge units (100 points each) to the gauge, carrying whole stocks
// up and borrowing them down. A result outside 0..maxStocks - 1 stocks
// leaves the gauge empty (below 0) or full at maxStocks, with 0 points.
// Answers the stock count. A gauge without a stock size (or a null one)
// is left as it is.
int32_t AddGaugePoints(PlayerStockGauge* gauge, float x);
// No stocks and no points.
bool IsGaugeEmpty(const PlayerStockGauge& gauge);
