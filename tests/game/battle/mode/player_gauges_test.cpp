// The stock gauges of the player records: carry and borrow across stocks,
// and what becomes of a gauge pushed past either end.

#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/mode/player_gauges.h"

namespace {

TEST(PlayerGaugesTest, AddCarriesAndBorrowsWholeStocks) {
  struct Case {
    const char* name;
    PlayerStockGauge start;
    float x;
    int32_t points;
    int32_t stocks;
  };
  // The gauges list points, points per stock, stocks and maximum stocks; one unit of x is 100
  // points. Points and stocks count as one total: 900 + 250 = 1150 leaves 150 points and 1 stock,
  // and 100 + 2 x 1000 - 500 = 1600 leaves 600 and 1.
  const Case cases[] = {
      {"fills", {100, 1000, 0, 3}, 2.5f, 350, 0},
      {"carries one", {900, 1000, 0, 3}, 2.5f, 150, 1},
      {"carries several at once", {0, 1000, 0, 5}, 35.0f, 500, 3},
      {"borrows one", {100, 1000, 2, 3}, -5.0f, 600, 1},
      {"borrows several at once", {0, 1000, 3, 3}, -25.0f, 500, 0},
      {"a full gauge stays full with no points", {0, 1000, 3, 3}, 1.0f, 0, 3},
      {"reaching the maximum leaves no points", {900, 1000, 2, 3}, 2.5f, 0, 3},
      {"below empty is empty", {100, 1000, 0, 3}, -2.0f, 0, 0},
      {"fractions are cut toward zero", {0, 1000, 0, 3}, 0.019f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerStockGauge gauge = c.start;
    EXPECT_EQ(AddGaugePoints(&gauge, c.x), c.stocks);
    EXPECT_EQ(gauge.points, c.points);
    EXPECT_EQ(gauge.stocks, c.stocks);
    EXPECT_EQ(gauge.pointsPerStock, c.start.pointsPerStock);
    EXPECT_EQ(gauge.maxStocks, c.start.maxStocks);
  }
}

TEST(PlayerGaugesTest, BadGaugesAndAmountsLeaveTheGaugeSound) {
  EXPECT_EQ(AddGaugePoints(nullptr, 1.0f), 0);
  // No stock size: no carry could end, so nothing changes.
  PlayerStockGauge sizeless{250, 0, 2, 3};
  EXPECT_EQ(AddGaugePoints(&sizeless, 5.0f), 2);
  EXPECT_EQ(sizeless.points, 250);
  // The amounts lie far outside int32_t, where a plain float conversion is undefined, so they have
  // to be bounded first. The calls follow on from each other: the gauge fills to 3 stocks, then
  // empties from there.
  PlayerStockGauge huge{0, 1000, 1, 3};
  EXPECT_EQ(AddGaugePoints(&huge, 1e30f), 3);
  EXPECT_EQ(huge.points, 0);
  EXPECT_EQ(AddGaugePoints(&huge, -1e30f), 0);
  EXPECT_EQ(huge.points, 0);
  // Ordered comparisons with NaN are false, so a check such as "x above the limit" lets it
  // through; it needs its own handling to change nothing.
  PlayerStockGauge nan{400, 1000, 1, 3};
  EXPECT_EQ(AddGaugePoints(&nan, std::nanf("")), 1);
  EXPECT_EQ(nan.points, 400);
}

TEST(PlayerGaugesTest, EmptyMeansNoStockAndNoPoints) {
  EXPECT_TRUE(IsGaugeEmpty(PlayerStockGauge{0, 1000, 0, 3}));
  EXPECT_FALSE(IsGaugeEmpty(PlayerStockGauge{1, 1000, 0, 3}));
  EXPECT_FALSE(IsGaugeEmpty(PlayerStockGauge{0, 1000, 1, 3}));
}

}  // namespace
