// The strategy command menu's drawing: how a row flies in and eases back,
// what a funds column shows, the name's colours, and what the menu queues
// (at most ten rows, the header on top, the explanation only with the
// details byte, nothing for the categories without a list).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/realm/strategy_ctrl/strategy_command_menu.h"
#include "game/ui/draw_list_2d.h"

namespace strategy_command_menu_draw_test {

TEST(StrategyCommandRow, FliesInFromTheLeftAndEasesBackAfterLosingTheCursor) {
  struct Case {
    int32_t appearance;
    int32_t leave;
    bool highlighted;
    float fade;
    float scale;
    float offsetX;
  } const cases[] = {
      {0, 0, false, 0.0f, 1.2f, -200.0f},   // not yet started
      {-9, 0, false, 0.0f, 1.2f, -200.0f},  // a later row still waiting
      {3, 0, false, 0.5f, 1.1f, -100.0f},   // half way: A = 1/2
      {6, 0, false, 1.0f, 1.0f, 0.0f},      // in place
      {60, 0, false, 1.0f, 1.0f, 0.0f},     // a cursor move: every row in place
      {60, 0, true, 1.0f, 1.0f, -25.0f},    // the highlighted row stands out
      {60, 4, false, 1.0f, 1.0f, -25.0f},   // just left by the cursor
      {60, 2, false, 1.0f, 1.0f, -12.5f},   // half way back
      {60, 9, false, 1.0f, 1.0f, -25.0f},   // a counter past 4 counts as 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.appearance << " " << c.leave << " " << c.highlighted);
    const StrategyRowMotion motion = GetStrategyRowMotion(c.appearance, c.leave, c.highlighted);
    EXPECT_NEAR(motion.fade, c.fade, 1e-5f);
    EXPECT_NEAR(motion.scale, c.scale, 1e-5f);
    EXPECT_NEAR(motion.offsetX, c.offsetX, 1e-3f);
  }
}

TEST(StrategyCommandRow, AFundsColumnShowsACostOrAYieldAloneAndNothingForBoth) {
  struct Case {
    int32_t cost;
    int32_t yield;
    const char* text;
    int32_t colour;
  } const cases[] = {
      {30, 0, "-30", kStrategyCostColour},
      {0, 20, "20", kStrategyYieldColour},
      {0, 0, "", kStrategyPlainColour},
      {5, 5, "", kStrategyPlainColour},
      {-4, 0, "--4", kStrategyCostColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cost << " " << c.yield);
    char text[16];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(FormatStrategyFundsCell(c.cost, c.yield, text, sizeof text), c.colour);
    EXPECT_STREQ(text, c.text);
  }
  char tiny[3];
  EXPECT_EQ(FormatStrategyFundsCell(123456, 0, tiny, sizeof tiny), kStrategyCostColour);
  EXPECT_STREQ(tiny, "-1") << "cut to the buffer";
}

TEST(StrategyCommandRow, TheNameIsDimmedWhenRefusedWhetherHighlightedOrNot) {
  EXPECT_EQ(GetStrategyNameColour(true, false), 0);
  EXPECT_EQ(GetStrategyNameColour(false, false), 4);
  EXPECT_EQ(GetStrategyNameColour(true, true), 5);
  EXPECT_EQ(GetStrategyNameColour(false, true), 5);
}

// Commands 0..11 of category 1, every one available; command 3 has a
// positive sign, command 4 a negative one.
constexpr int32_t kCategory = 1;
constexpr int32_t kCommands = 12;

class StrategyCommandMenuDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    rules_.getCommand = [](int32_t k, StrategyCommandInfo* out) {
      if (k < 0 || k >= kCommands) return false;
      *out = StrategyCommandInfo{};
      out->category = kCategory;
      out->displayOrder = k;
      out->sign = k == 3 ? 1 : k == 4 ? -1 : 0;
      out->yields[1] = k == 3 ? 7 : 0;
      return true;
    };
    rules_.isCommandAvailable = [](int32_t) { return true; };
    InstallStrategyCommandRules(&rules_);
    ASSERT_TRUE(Create2DDrawList());
    menu_.category = kCategory;
    menu_.SetUp();
    menu_.slideIn = kStrategyMenuSlideInDone;
  }
  void TearDown() override {
    DestroyDrawList();
    InstallStrategyCommandRules(nullptr);
  }

  StrategyCommandRules rules_;
  CStrategyCommandMenu menu_;
};

TEST_F(StrategyCommandMenuDrawTest, OnlyTheFirstTenRowsAndTheHeaderAreQueued) {
  ASSERT_EQ(menu_.listedCount, kCommands);
  menu_.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), kStrategyMenuVisibleRows + 1) << "ten rows and the header, no explanation";
  Reset2DDrawList();
  menu_.details = 1;
  menu_.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), kStrategyMenuVisibleRows + 2);
  // Each block goes in as primitives, or a flush drops it undrawn.
  for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Get2DDrawEntry(i)->prims);
  }
  EXPECT_EQ(Get2DDrawEntry(0)->first, &menu_.explanation.transform);
  EXPECT_EQ(Get2DDrawEntry(kStrategyMenuVisibleRows + 1)->first, &menu_.header.transform);
}

// A flush walks a block from its transform primitive by primitive: each
// set must be one run of primitives that ends exactly at the set's end.
template <typename Set>
int32_t WalkBlock(Set* set) {
  int32_t steps = 0;
  IOverlayPrim* prim = &set->transform;
  while (reinterpret_cast<const uint8_t*>(prim) < reinterpret_cast<const uint8_t*>(set + 1)) {
    prim = prim->Next();
    ++steps;
  }
  EXPECT_EQ(static_cast<void*>(prim), static_cast<void*>(set + 1));
  return steps;
}

TEST_F(StrategyCommandMenuDrawTest, EachBlockIsOneRunOfPrimitives) {
  EXPECT_EQ(WalkBlock(&menu_.rows[0]), 14);
  EXPECT_EQ(WalkBlock(&menu_.header), 11);
  EXPECT_EQ(WalkBlock(&menu_.explanation), 4);
}

TEST_F(StrategyCommandMenuDrawTest, TheCursorPastTheTenthRowStillShowsItsExplanation) {
  menu_.details = 1;
  menu_.cursor = 11;
  menu_.DrawContents();
  EXPECT_FALSE(menu_.explanation.frame.IsHidden());
  EXPECT_FALSE(menu_.explanation.text.IsHidden());
  // The row of the eleventh command is set up, but never queued.
  EXPECT_FALSE(menu_.rows[10].name.IsHidden());
  EXPECT_EQ(Get2DDrawListCount(), kStrategyMenuVisibleRows + 2);
}

TEST_F(StrategyCommandMenuDrawTest, TheSignIconFollowsTheSignAndEmptyRowsShowOnlyTheirFrame) {
  menu_.category = kCategory;
  menu_.DrawContents();
  EXPECT_FALSE(menu_.rows[3].sign.IsHidden());
  EXPECT_FALSE(menu_.rows[4].sign.IsHidden());
  EXPECT_TRUE(menu_.rows[0].sign.IsHidden());

  // A category with two commands: rows 2..9 are empty frames.
  rules_.getCommand = [](int32_t k, StrategyCommandInfo* out) {
    if (k < 0 || k >= 2) return false;
    *out = StrategyCommandInfo{};
    out->category = kCategory;
    out->sign = 1;
    return true;
  };
  menu_.RebuildCommandList();
  Reset2DDrawList();
  menu_.DrawContents();
  EXPECT_FALSE(menu_.rows[1].name.IsHidden());
  for (int32_t i = 2; i < kStrategyMenuVisibleRows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(menu_.rows[i].frames[0].IsHidden());
    EXPECT_TRUE(menu_.rows[i].name.IsHidden());
    EXPECT_TRUE(menu_.rows[i].sign.IsHidden());
    for (const CPrimFont& column : menu_.rows[i].funds) EXPECT_TRUE(column.IsHidden());
  }
  EXPECT_EQ(Get2DDrawListCount(), kStrategyMenuVisibleRows + 1);
}

TEST_F(StrategyCommandMenuDrawTest, TheCategoriesWithoutAListDrawNothing) {
  for (const int32_t category : {7, 8}) {
    SCOPED_TRACE(category);
    menu_.category = category;
    menu_.details = 1;
    menu_.DrawContents();
    EXPECT_EQ(Get2DDrawListCount(), 0);
  }
}

TEST_F(StrategyCommandMenuDrawTest, AnEmptyListDrawsTenEmptyRowsAndNoExplanation) {
  menu_.category = 5;
  menu_.RebuildCommandList();
  ASSERT_EQ(menu_.listedCount, 0);
  menu_.details = 1;
  menu_.DrawContents();
  EXPECT_TRUE(menu_.explanation.frame.IsHidden());
  EXPECT_TRUE(menu_.explanation.text.IsHidden());
  EXPECT_TRUE(menu_.rows[0].name.IsHidden());
}

}  // namespace strategy_command_menu_draw_test
