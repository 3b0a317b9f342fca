/*
 * Checks how an actor type picks a prompt set, how a set's three text rows become boxes on screen,
 * and when those boxes reach the 2D draw list. The prompts come from the HUD fixture's table, one
 * per view. Layout and drawing tests pass their rows in directly, so the expected positions don't
 * depend on text tables.
 */
#include "game/battle/hud/action_prompt.h"

#include <gtest/gtest.h>

#include "tests/support/hud_fixture.h"

namespace {

using ActionPromptTest = HudFixture;

TEST_F(ActionPromptTest, ActorTypesPickTheirSetAndOthersHide) {
  // Set 5 is the hiding set, and also the answer for types with no set of their own, such as 0 and
  // -1.
  struct Case {
    int32_t type, set;
  } const cases[] = {{123, 0}, {126, 1}, {127, 2}, {128, 3}, {130, 4}, {125, 5}, {124, 5}, {0, 5}, {-1, 5}};
  for (const Case& c : cases) EXPECT_EQ(ActionPromptSet(c.type), c.set) << c.type;
  ActionPrompt& p = *Table().actionPrompts[0];
  // Set beforehand so that the 0 below can only come from the call.
  p.shown = 1;
  ShowActionPrompt(&p, 125);
  EXPECT_EQ(p.shown, 0);
  // Without text tables every row is empty: shown, no box.
  ShowActionPrompt(&p, 126);
  EXPECT_EQ(p.shown, 1);
  EXPECT_EQ(p.boxCount, 0);
}

// Positions belong to the box slot, not the row: with rows "", "b", "c", b takes slot 0 at (82,
// 621) and c slot 1 at (200, 569).
TEST_F(ActionPromptTest, NonEmptyRowsTakeTheNextSlotWithTheirLinesIcon) {
  struct Box {
    float x, y;
    const char* text;
  };
  struct Case {
    const char* name;
    uint8_t split;
    int32_t view;
    const char* rows[3];
    int32_t boxes;
    Box expected[3];
  } const cases[] = {
      {"three lines, one view", 0, 0, {"a", "b", "c"}, 3, {{82, 621, "a"}, {200, 569, "b"}, {282, 621, "c"}}},
      {"an empty first row leaves no gap", 0, 0, {"", "b", "c"}, 2, {{82, 621, "b"}, {200, 569, "c"}}},
      {"all empty", 0, 0, {"", nullptr, ""}, 0, {}},
      {"two views, view 0", 1, 0, {"a", "b", ""}, 2, {{82, 301, "a"}, {200, 249, "b"}}},
      {"two views, view 1", 1, 1, {"", "", "c"}, 1, {{82, 621, "c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActionPrompt& p = *Table().actionPrompts[c.view];
    // Must be set before the layout: view 0 of a split screen sits 320 units higher (621 becomes
    // 301), while view 1 keeps the one-view heights.
    p.splitView = c.split;
    ShowActionPromptLines(&p, c.rows);
    EXPECT_EQ(p.shown, 1);
    ASSERT_EQ(p.boxCount, c.boxes);
    for (int32_t i = 0; i < c.boxes; ++i) {
      EXPECT_FLOAT_EQ(p.boxes[i].frame.x0, c.expected[i].x);
      EXPECT_FLOAT_EQ(p.boxes[i].frame.y0, c.expected[i].y);
      EXPECT_STREQ(p.texts[i], c.expected[i].text);
      EXPECT_FLOAT_EQ(p.textX[i], c.expected[i].x + 55.0f);
      EXPECT_FLOAT_EQ(p.textY[i], c.expected[i].y + 17.0f);
      EXPECT_FLOAT_EQ(p.boxes[i].icon.x0, c.expected[i].x + 12.0f);
    }
  }
}

TEST_F(ActionPromptTest, BoxWidthFollowsTheTextAndNeverFallsBelowItsEnds) {
  ActionPrompt& p = *Table().actionPrompts[0];
  LayPromptLine(&p, 0, 10.0f, 20.0f, 3, "");
  // Empty text gives the minimum width, 104.
  EXPECT_FLOAT_EQ(p.boxes[0].frame.x1 - p.boxes[0].frame.x0, 104.0f);
  LayPromptLine(&p, 1, 10.0f, 20.0f, 3, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_GT(p.boxes[1].frame.x1 - p.boxes[1].frame.x0, 104.0f);
  // A box index outside the three is ignored.
  LayPromptLine(&p, 3, 0.0f, 0.0f, 0, "x");
  LayPromptLine(&p, -1, 0.0f, 0.0f, 0, "x");
}

TEST_F(ActionPromptTest, DrawPushesEachBoxUnlessHiddenOrDemo) {
  ActionPrompt& p = *Table().actionPrompts[0];
  const char* rows[3] = {"a", "", "c"};
  ShowActionPromptLines(&p, rows);
  DrawActionPrompt(&p);
  ASSERT_EQ(Get2DDrawListCount(), 2);
  // The empty middle row takes no box, so "c" is boxes[1].
  EXPECT_EQ(Get2DDrawEntry(1)->first, &p.boxes[1].frame);
  SetFlags(kHudModeDemoBattle, 0);
  DrawActionPrompt(&p);
  // Cleared so that set 5 alone must keep the count at 2.
  SetFlags(0, 0);
  ShowActionPromptSet(&p, 5);
  DrawActionPrompt(&p);
  EXPECT_EQ(Get2DDrawListCount(), 2);
}

}  // namespace
