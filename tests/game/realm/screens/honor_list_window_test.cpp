// The life-title list: which titles a rank lists, in which order, the row
// count of five titles a row, and the state set-up and a rank change leave.

#include "game/realm/screens/honor_list_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/work_record28.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

class HonourListTest : public SingletonHeapTest {
 protected:
  void SetUp() override {
    SingletonHeapTest::SetUp();
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE));
    // Every title starts outside every rank.
    for (WorkRecord28& record : GetWorkRecord28Table()->records) record.kind = -1;
  }
  void TearDown() override { ReleaseGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE); }

  static void Rank(int32_t title, int16_t rank) { GetWorkRecord28Table()->records[title].kind = rank; }

  static std::vector<int32_t> Listed(const CDominyHonorListWindow& w) {
    return std::vector<int32_t>(w.items, w.items + w.itemCount);
  }
  // Every item past the count is empty.
  static void ExpectTailEmpty(const CDominyHonorListWindow& w) {
    for (int32_t i = w.itemCount; i < kHonourListItems; ++i) EXPECT_EQ(w.items[i], -1) << i;
  }
};

TEST_F(HonourListTest, RowCountIsTheTitlesInRowsOfFive) {
  struct Case {
    int32_t titles, rows;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}, {130, 26}};
  CDominyHonorListWindow w;
  for (const Case& c : cases) {
    for (int32_t t = 0; t < kHonourListItems; ++t) Rank(t, t < c.titles ? 2 : 0);
    w.FilterHonourList(2);
    EXPECT_EQ(w.itemCount, c.titles);
    EXPECT_EQ(w.rowCount, c.rows) << c.titles << " titles";
    ExpectTailEmpty(w);
  }
}

TEST_F(HonourListTest, ListsTheTitlesOfTheRankInOrderAndNoneBeyond129) {
  Rank(3, 1);
  Rank(4, 4);
  Rank(17, 1);
  Rank(129, 1);
  Rank(130, 1);  // past the list
  Rank(255, 1);
  Rank(40, 5);   // no rank: off every list
  Rank(41, -2);
  CDominyHonorListWindow w;
  // A longer list first, so that the filter must clear what it leaves.
  for (int32_t t = 50; t < 60; ++t) Rank(t, 3);
  w.FilterHonourList(3);
  ASSERT_EQ(w.itemCount, 10);

  w.positionWords[0] = 7;
  w.positionWords[3] = 2;
  w.FilterHonourList(1);
  EXPECT_EQ(Listed(w), (std::vector<int32_t>{3, 17, 129}));
  EXPECT_EQ(w.rowCount, 1);
  ExpectTailEmpty(w);
  for (int32_t word : w.positionWords) EXPECT_EQ(word, 0);

  w.FilterHonourList(4);
  EXPECT_EQ(Listed(w), std::vector<int32_t>{4});
  w.FilterHonourList(7);
  EXPECT_EQ(w.itemCount, 0);
  EXPECT_EQ(w.rowCount, 0);
  ExpectTailEmpty(w);
}

// The item under the cursor word: the listed title, -1 for an empty item
// and for a cursor off the item array.
TEST_F(HonourListTest, CursorItemIsTheTitleAtTheCursorWord) {
  for (int32_t t : {6, 60, 129}) Rank(t, 2);
  CDominyHonorListWindow w;
  w.FilterHonourList(2);
  struct Case {
    int32_t cursor, item;
  };
  const Case cases[] = {{0, 6}, {1, 60}, {2, 129}, {3, -1}, {129, -1}, {130, -1}, {-1, -1}, {INT32_MIN, -1}};
  for (const Case& c : cases) {
    w.positionWords[kHonourListCursorWord] = c.cursor;
    EXPECT_EQ(w.CursorItem(), c.item) << "cursor " << c.cursor;
  }
}

TEST_F(HonourListTest, WithoutTheTableEveryTitleHasNoRank) {
  ReleaseGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE);
  CDominyHonorListWindow w;
  w.FilterHonourList(0);
  EXPECT_EQ(w.itemCount, 0);
  EXPECT_EQ(w.rowCount, 0);
  ExpectTailEmpty(w);
}

TEST_F(HonourListTest, SetUpRestsOnRankZeroAndShowRankTakesTheWantedOne) {
  for (int32_t t : {0, 8, 9}) Rank(t, 0);
  for (int32_t t : {1, 2}) Rank(t, 3);
  CDominyHonorListWindow w;
  w.wantedRank = 3;
  w.shownRank = 3;
  w.positionWords[1] = 15;
  w.SetUp();
  EXPECT_FLOAT_EQ(w.textSize, 16.0f);
  EXPECT_EQ(w.visibleRows, 6);
  EXPECT_EQ(w.refresh, 1);
  EXPECT_EQ(w.wantedRank, 0);
  EXPECT_EQ(w.shownRank, 0);
  for (int32_t word : w.positionWords) EXPECT_EQ(word, 0);
  EXPECT_EQ(Listed(w), (std::vector<int32_t>{0, 8, 9}));

  w.refresh = 0;
  w.wantedRank = 3;
  w.ShowRank();
  EXPECT_EQ(w.refresh, 1);
  EXPECT_EQ(w.shownRank, 3);
  EXPECT_EQ(Listed(w), (std::vector<int32_t>{1, 2}));
}


// ------------------------------------------------- pad handling and rolling ---

struct EventLog {
  std::vector<int32_t> events;
  static void Record(void* target, int32_t event) { static_cast<EventLog*>(target)->events.push_back(event); }
};

class HonourListInputTest : public HonourListTest {
 protected:
  void SetUp() override {
    HonourListTest::SetUp();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(SetFrameRate(1));
    list_.SetUp();
    list_.eventTarget = &log_;
    list_.eventHandler = &EventLog::Record;
  }
  void TearDown() override {
    DestroyPadStateBlock();
    SetFrameRate(1);
    HonourListTest::TearDown();
  }
  // Gives category `rank` `titles` titles and lists it.
  void Fill(int32_t rank, int32_t titles) {
    for (int32_t t = 0; t < titles; ++t) Rank(t, static_cast<int16_t>(rank));
    list_.wantedRank = rank;
    list_.ShowRank();
  }
  // One input step with `repeat` held (or repeating) and `trigger` newly
  // pressed on pad 0.
  bool Press(uint32_t repeat, uint32_t trigger = 0) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].repeat = repeat | trigger;
    pads->pads[0].pressed = trigger;
    return list_.Input();
  }
  void Updates(int32_t n) {
    for (int32_t i = 0; i < n; ++i) list_.OnUpdate();
  }

  CDominyHonorListWindow list_;
  EventLog log_;
};

TEST_F(HonourListInputTest, CursorMovesStayInsideTheCategory) {
  Fill(0, 7);  // two rows: 5 + 2
  ASSERT_EQ(list_.rowCount, 2);
  struct Case {
    int32_t from;
    uint32_t button;
    int32_t to;
    int32_t event;
  };
  const Case cases[] = {
      {4, 0x20, 5, 16},  // right from the fifth title onto the second row
      {5, 0x80, 4, 15},  {0, 0x80, 0, 15},  {6, 0x20, 6, 16},  // the ends hold
      {4, 0x40, 6, 14},  {6, 0x40, 6, 14},                     // down stops at the last title
      {6, 0x10, 1, 13},  {3, 0x10, 0, 13},                     // up stops at the first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " button " << c.button);
    list_.positionWords[kHonourListCursorWord] = c.from;
    log_.events.clear();
    EXPECT_TRUE(Press(c.button));
    EXPECT_EQ(list_.Cursor(), c.to);
    EXPECT_EQ(log_.events, std::vector<int32_t>{c.event});
    EXPECT_EQ(list_.rollDirection, kHonourRollIdle) << "two rows never roll";
  }
  log_.events.clear();
  EXPECT_FALSE(Press(0));
  EXPECT_TRUE(log_.events.empty());
}

// With no title in the category the cursor must stay on the first place:
// a cursor of -1 would read before the item array.
TEST_F(HonourListInputTest, AnEmptyCategoryKeepsTheCursorAtZero) {
  Fill(0, 0);
  for (uint32_t button : {0x40u, 0x20u, 0x10u, 0x80u}) {
    Press(button);
    EXPECT_EQ(list_.Cursor(), 0) << button;
  }
}

TEST_F(HonourListInputTest, TabButtonsWrapAndRefillAndCancelWins) {
  for (int32_t t = 0; t < 3; ++t) Rank(t, 0);
  for (int32_t t = 3; t < 5; ++t) Rank(t, 4);
  list_.SetUp();
  list_.positionWords[kHonourListCursorWord] = 2;
  EXPECT_TRUE(Press(0x40000));
  EXPECT_EQ(list_.shownRank, 4);
  EXPECT_EQ(static_cast<int32_t>(list_.tab.value), 4);
  EXPECT_EQ(Listed(list_), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(list_.Cursor(), 0);
  EXPECT_TRUE(Press(0x80000));
  EXPECT_EQ(list_.shownRank, 0);
  EXPECT_EQ(list_.itemCount, 3);
  EXPECT_EQ(log_.events, (std::vector<int32_t>{5, 6}));

  // Cancel in the same frame as a move reports the cancel.
  log_.events.clear();
  EXPECT_TRUE(Press(0x20, GetButtonMaskB(GetPadStateBlock())));
  EXPECT_EQ(log_.events, std::vector<int32_t>{2});
  EXPECT_EQ(list_.Cursor(), 1) << "the move still happens";
}

TEST_F(HonourListInputTest, RowsRollOneRowAtATimeAtOneAndTwoTicksPerFrame) {
  for (int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    ASSERT_TRUE(SetFrameRate(ticks));
    Fill(1, 50);  // ten rows
    ASSERT_EQ(list_.rowCount, 10);
    list_.positionWords[kHonourListCursorWord] = 27;  // row 5, the last visible one
    Press(0x40);
    EXPECT_EQ(list_.Cursor(), 32);
    ASSERT_EQ(list_.rollDirection, kHonourRollDown);
    Updates(4 / ticks - 1);
    EXPECT_EQ(list_.TopRow(), 0) << "a forward roll lands on its last step";
    Updates(1);
    EXPECT_EQ(list_.rollDirection, kHonourRollIdle);
    EXPECT_EQ(list_.TopRow(), 1);
    EXPECT_EQ(list_.positionWords[kHonourListOffsetWord], 5);
    EXPECT_FLOAT_EQ(list_.scrollBar.thumb, 1.0f);
    EXPECT_EQ(list_.scrollBar.total, 9u);
    EXPECT_EQ(list_.scrollBar.visible, 5u);

    // Back up: the cursor leaves the top row, the roll moves back one.
    list_.positionWords[kHonourListCursorWord] = 7;
    Press(0x10);
    ASSERT_EQ(list_.rollDirection, kHonourRollUp);
    Updates(4 / ticks);
    EXPECT_EQ(list_.TopRow(), 0);
    EXPECT_EQ(list_.rollDirection, kHonourRollIdle);
  }
}

TEST_F(HonourListInputTest, AForwardRollFromTheLastRowWrapsToTheFirst) {
  Fill(2, 40);  // eight rows
  list_.positionWords[kHonourListTopRowWord] = 7;
  list_.StartHonourRoll(kHonourRollDown);
  Updates(4);
  EXPECT_EQ(list_.TopRow(), 0);
}

TEST_F(HonourListInputTest, FewerRowsThanVisibleLeaveTheScrollBarAlone) {
  Fill(3, 20);  // four rows
  list_.scrollBar.total = 77;
  list_.scrollBar.thumb = 3.0f;
  Updates(3);
  EXPECT_EQ(list_.scrollBar.total, 77u);
  EXPECT_FLOAT_EQ(list_.scrollBar.thumb, 3.0f);
  // The layout was placed once: tab and bar beside the window.
  list_.x = 140.0f;
  list_.y = 111.0f;
  list_.refresh = 1;
  Updates(1);
  EXPECT_FLOAT_EQ(list_.tab.x, 494.0f);
  EXPECT_FLOAT_EQ(list_.scrollBar.y, 166.0f);
  EXPECT_EQ(list_.refresh, 0);
}

TEST_F(HonourListInputTest, TheTabPutsAnUnknownCategoryBackToTheFirst) {
  list_.tab.value = static_cast<LIFETITLE_CATEGORY_ID>(7);
  list_.tab.Update();
  EXPECT_EQ(static_cast<int32_t>(list_.tab.value), 0);
  EXPECT_NE(list_.tab.title, nullptr);
}

// The grid shows the titles from the top row on; empty places and the
// places past the list hide their plates, and only the cursor's plate has
// the highlight.
TEST_F(HonourListInputTest, TheGridHidesEmptyPlacesAndHighlightsOnlyTheCursor) {
  Fill(0, 7);
  list_.positionWords[kHonourListCursorWord] = 5;
  list_.DrawContents();
  for (int32_t k = 0; k < kHonourListVisibleRows * kHonourListColumns; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(list_.plates[k].plate.IsHidden(), k >= 7);
    EXPECT_EQ(list_.plates[k].cursor.IsHidden(), k != 5);
  }
  // A top row near the end of a full list reads no item past the array.
  Fill(1, 130);
  list_.positionWords[kHonourListOffsetWord] = 125;
  list_.DrawContents();
  EXPECT_FALSE(list_.plates[4].plate.IsHidden());
  EXPECT_TRUE(list_.plates[5].plate.IsHidden());
}

}  // namespace
