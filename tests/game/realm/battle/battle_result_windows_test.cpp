// The purpose window's lines: which purpose records give a line, what each
// line carries, and the cursor moving round the lines.

#include "game/realm/battle/battle_result_windows.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/battle_setup.h"

namespace {

TEST(BattleResultPurposeWindow, RecordsWithAPurposeGiveLines) {
  BattleSetup setup{};
  // Record: purpose id, state, ..., reward at the seventh value.
  const int32_t ids[4] = {5, -1, 99, 100};
  const int32_t states[4] = {1, 1, 0, 1};
  for (int32_t r = 0; r < 4; ++r) {
    int32_t* values = GetSetupParamGroup(&setup, r);
    values[0] = ids[r];
    values[1] = states[r];
    values[6] = 300 + r;
  }
  CDominyBattleResultPurposeWindow window;
  window.SetUp();
  window.cursor = 3;
  FillPurposeLines(&window, &setup);
  ASSERT_EQ(window.lineCount, 2);
  EXPECT_EQ(window.lines[0].record, 0);
  EXPECT_EQ(window.lines[0].state, 1);
  EXPECT_EQ(window.lines[0].reward, 300);
  EXPECT_EQ(window.lines[1].record, 2);
  EXPECT_EQ(window.lines[1].reward, 0);  // not achieved: no reward
  EXPECT_EQ(window.lines[2].record, -1);
  EXPECT_EQ(window.cursor, 0);  // the cursor stays inside the lines
  FillPurposeLines(&window, nullptr);
  EXPECT_EQ(window.lineCount, 0);
  EXPECT_FALSE(window.OnButton20(true));
}

TEST(BattleResultPurposeWindow, TheCursorWrapsRoundTheLines) {
  CDominyBattleResultPurposeWindow window;
  window.SetUp();
  EXPECT_FALSE(SelectNextPurposeLine(&window));
  EXPECT_FALSE(SelectPrevPurposeLine(&window));
  EXPECT_FALSE(SelectNextPurposeLine(nullptr));
  window.lineCount = 3;
  EXPECT_TRUE(SelectPrevPurposeLine(&window));
  EXPECT_EQ(window.cursor, 2);
  EXPECT_TRUE(SelectNextPurposeLine(&window));
  EXPECT_EQ(window.cursor, 0);
  EXPECT_TRUE(SelectNextPurposeLine(&window));
  EXPECT_EQ(window.cursor, 1);
  EXPECT_TRUE(window.OnButton20(true));
}

// The cursor keys reach the controller only while there is another line
// to move to; the detail key needs a line under the cursor.
TEST(BattleResultPurposeWindow, TheCursorKeysNeedTwoLines) {
  struct Case {
    int32_t lines;
    bool moves;
    bool detail;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, true}, Case{4, true, true}}) {
    SCOPED_TRACE(c.lines);
    CDominyBattleResultPurposeWindow window;
    window.SetUp();
    window.lineCount = c.lines;
    EXPECT_EQ(window.OnUp(true), c.moves);
    EXPECT_EQ(window.OnDown(false), c.moves);
    EXPECT_EQ(window.OnButton20(true), c.detail);
    EXPECT_FALSE(window.OnCancel());
  }
}

}  // namespace
