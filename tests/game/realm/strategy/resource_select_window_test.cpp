// The resource amount window: its rows, its confirm row and the amounts
// that left and right choose, alone and linked.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/realm/strategy/resource_select_window.h"

namespace {

// Purse indices 0, 1, 2 hold resource kinds 0, 2, 1.
CResourceSelectWindow Window(std::vector<int32_t> available, std::vector<int32_t> prices = {0, 0, 0}) {
  CResourceSelectWindow w;
  for (int32_t i = 0; i < kResourceKinds; ++i) {
    // Both vectors are read without a size check, so a caller must pass at least three values.
    w.available[i] = available[i];
    w.prices[i] = prices[i];
  }
  w.BuildResourceRows();
  return w;
}

std::vector<int32_t> Rows(const CResourceSelectWindow& w) {
  return std::vector<int32_t>(w.selectable, w.selectable + w.selectableCount);
}

TEST(ResourceSelectWindow, RowsRunInKindOrderOverTheEnabledResources) {
  struct Case {
    uint8_t enabled[3];
    std::vector<int32_t> rows;
  };
  for (const Case& c : {Case{{1, 1, 1}, {0, 2, 1}}, Case{{0, 1, 1}, {2, 1}}, Case{{1, 1, 0}, {0, 1}},
                        Case{{0, 0, 0}, {}}}) {
    CResourceSelectWindow w;
    // A leftover 7 in the last slot shows that building the rows also overwrites the slots past
    // the count.
    w.selectable[2] = 7;
    for (int32_t i = 0; i < 3; ++i) w.enabled[i] = c.enabled[i];
    w.BuildResourceRows();
    EXPECT_EQ(Rows(w), c.rows);
    for (int32_t i = w.selectableCount; i < 3; ++i) EXPECT_EQ(w.selectable[i], -1) << "no stale row past the count";
  }
}

TEST(ResourceSelectWindow, AloneEachPressMovesTheCursorRowByOneWithinWhatIsHeld) {
  // Kind 0 holds 10, kind 1 (purse index 2) nothing.
  CResourceSelectWindow w = Window({10, 5, 0});
  ASSERT_EQ(Rows(w), (std::vector<int32_t>{0, 2, 1}));
  // Row 1 is purse index 2, so the amount at stake is amounts[2], not amounts[1].
  w.cursor = 1;
  EXPECT_FALSE(w.OnRight(true)) << "kind 1 has a maximum of 0";
  EXPECT_EQ(w.amounts[2], 0);
  w.cursor = 0;
  EXPECT_TRUE(w.OnRight(true));
  EXPECT_EQ(w.amounts[0], 1) << "one at a time, not by the price";
  EXPECT_TRUE(w.OnLeft(false));
  EXPECT_FALSE(w.OnLeft(false)) << "never below 0";
  EXPECT_EQ(w.amounts[0], 0);
  // Twelve presses against 10 held: the last two must change nothing.
  for (int32_t i = 0; i < 12; ++i) w.OnRight(false);
  EXPECT_EQ(w.amounts[0], 10);

  // A purse below nothing still keeps the amount at 0.
  CResourceSelectWindow owing = Window({-5, 0, 0});
  EXPECT_FALSE(owing.OnRight(true));
  EXPECT_FALSE(owing.OnLeft(true));
  EXPECT_EQ(owing.amounts[0], 0);
}

TEST(ResourceSelectWindow, LinkedEveryRowMovesByItsStepUpToWholeStepsOfWhatIsHeld) {
  CResourceSelectWindow w = Window({250, 1000, 1000}, {100, 10, 1});
  w.linked = 1;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 4; ++i) {
    w.OnRight(false);
    seen.push_back(w.amounts[0]);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{100, 200, 200, 200})) << "maximum 250, step 100: stops at 200";
  // A third step would take row 0 to 300, above its 250. The others stop with it after two steps,
  // at 2 * 10 = 20 and 2 * 1 = 2, although they hold 1000 each.
  EXPECT_EQ(w.amounts[1], 20) << "a row that cannot move holds the others";
  EXPECT_EQ(w.amounts[2], 2);
  EXPECT_FALSE(w.OnRight(false));
  EXPECT_TRUE(w.OnLeft(false));
  EXPECT_EQ(w.amounts[0], 100);
  EXPECT_EQ(w.amounts[1], 10);
  EXPECT_EQ(w.amounts[2], 1);
}

TEST(ResourceSelectWindow, LinkedARowWithoutAStepMovesNothing) {
  // Index 1 has a price of 0 and so no step. Linked rows move together or not at all, so the other
  // two stay at 0 despite the 500 held.
  CResourceSelectWindow w = Window({500, 500, 500}, {100, 0, 10});
  w.linked = 1;
  EXPECT_FALSE(w.OnRight(true));
  EXPECT_EQ(w.amounts[0], 0);
  EXPECT_EQ(w.amounts[2], 0);
}

TEST(ResourceSelectWindow, TheConfirmRowFollowsTheRowsAndAloneTakesDecide) {
  CResourceSelectWindow w = Window({10, 10, 10});
  w.enabled[1] = 0;
  // The rows must be built again, because a change to enabled does not alter them by itself. Two
  // rows remain, which puts the confirm row at index 2.
  w.BuildResourceRows();
  ASSERT_EQ(w.selectableCount, 2);
  EXPECT_FALSE(w.OnDecide()) << "decide on a resource row is not handled";
  EXPECT_FALSE(w.OnUp(false)) << "held, the cursor stays on row 0";
  EXPECT_EQ(w.cursor, 0);
  EXPECT_TRUE(w.OnUp(true)) << "a fresh press wraps to the confirm row";
  EXPECT_EQ(w.cursor, 2);
  // On the confirm row there is no resource, and the -1 must not be used as an index into the
  // amounts.
  EXPECT_EQ(w.CursorResource(), -1);
  EXPECT_TRUE(w.OnDecide());
  EXPECT_FALSE(w.OnRight(true)) << "left and right do nothing on the confirm row";
  EXPECT_FALSE(w.OnDown(false));
  EXPECT_TRUE(w.OnDown(true));
  EXPECT_EQ(w.cursor, 0);
  EXPECT_TRUE(w.OnCancel());

  CResourceSelectWindow none = Window({0, 0, 0});
  // With no rows the confirm row has index 0, where the cursor already stands, so even a fresh
  // press has nowhere to move it.
  none.enabled[0] = none.enabled[1] = none.enabled[2] = 0;
  none.BuildResourceRows();
  EXPECT_TRUE(none.OnDecide()) << "without rows the cursor is on the confirm row";
  EXPECT_FALSE(none.OnUp(true));
}

}  // namespace
