// The command window base and the life-title page: which states hold the
// pad back, the immediate close through the window's own Open, the page's
// timed states at one and two ticks per frame, its openings and closings,
// and the honour list's two callbacks.

#include "game/modes/infomenu/info_com_life_title.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/modes/infomenu/im_sub_menu.h"

namespace {

// Records the Open calls that reach a command.
class RecordingSubMenu : public CIMSubMenu {
 public:
  struct Call {
    int32_t open, immediate, flag;
  };
  void Open(int32_t open, int32_t immediate, int32_t flag) override { calls.push_back({open, immediate, flag}); }
  std::vector<Call> calls;
};

int32_t g_ownerCalls = 0;
void* g_ownerData = nullptr;
void CountOwner(void* data) {
  ++g_ownerCalls;
  g_ownerData = data;
}

class LifeTitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetFrameRate(1));
    g_ownerCalls = 0;
    g_ownerData = nullptr;
    PutCursorOn(0);
    page_.honourList = &list_;
  }
  void TearDown() override { SetFrameRate(1); }

  // Frames until the state leaves `from` (at most 30).
  int32_t FramesToLeave(int32_t from) {
    for (int32_t frame = 1; frame <= 30; ++frame) {
      page_.Update();
      if (page_.menuState != from) return frame;
    }
    return -1;
  }

  // The honour list's cursor on an item holding `title`.
  void PutCursorOn(int32_t title) {
    list_.items[3] = title;
    list_.itemCount = 4;
    list_.positionWords[kHonourListCursorWord] = 3;
  }

  CDominyHonorListWindow list_;
  CInfoComLifeTitle page_;
};

TEST(SubMenuBase, StatesThatMoveHoldThePadBack) {
  RecordingSubMenu menu;
  EXPECT_EQ(menu.menuState, kSubMenuClosed);
  for (int32_t state = -1; state <= 11; ++state) {
    menu.menuState = state;
    const bool moving = state == 1 || state == 2 || state == 5 || state == 6 || state == 8 || state == 9;
    EXPECT_EQ(menu.IsInTransition(), moving) << state;
  }
}

TEST(SubMenuBase, CloseNowClosesThroughTheWindowsOwnOpenAtOnce) {
  RecordingSubMenu menu;
  CIMSubMenu& base = menu;
  base.CloseNow();
  ASSERT_EQ(menu.calls.size(), 1u);
  EXPECT_EQ(menu.calls[0].open, 0);
  EXPECT_EQ(menu.calls[0].immediate, 1);
  EXPECT_EQ(menu.calls[0].flag, 0);

  // The page's own Open is the one reached: an open page is closed, not
  // left closing.
  CInfoComLifeTitle page;
  page.Open(1, 1, 0);
  ASSERT_EQ(page.menuState, kSubMenuOpen);
  static_cast<CIMSubMenu&>(page).CloseNow();
  EXPECT_EQ(page.menuState, kSubMenuClosed);
  EXPECT_FALSE(page.IsInTransition());
}

TEST_F(LifeTitleTest, TimedStatesEndAfterTheirTicksAtOneAndTwoTicksPerFrame) {
  struct Case {
    int32_t ticks;
    int32_t from;
    int32_t frames;
    int32_t to;
  };
  const Case cases[] = {
      {1, 1, 12, 3}, {2, 1, 6, 3},  // opening
      {1, 2, 8, 0},  {2, 2, 4, 0},  // closing
      {1, 5, 12, 7}, {2, 5, 6, 7},  // switching in
      {1, 6, 8, 7},  {2, 6, 4, 7},  // switching out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks, state " << c.from);
    ASSERT_TRUE(SetFrameRate(c.ticks));
    page_.menuState = c.from;
    page_.timer = 0;
    EXPECT_TRUE(page_.IsInTransition());
    EXPECT_EQ(FramesToLeave(c.from), c.frames);
    EXPECT_EQ(page_.menuState, c.to);
    EXPECT_FALSE(page_.IsInTransition());
  }
}

TEST_F(LifeTitleTest, SettledStatesStayPut) {
  for (int32_t state : {0, 3, 4, 7, 8, 9, 10}) {
    page_.menuState = state;
    page_.timer = 3;
    for (int32_t i = 0; i < 20; ++i) page_.Update();
    EXPECT_EQ(page_.menuState, state);
    EXPECT_EQ(page_.timer, 3) << state;
  }
}

TEST_F(LifeTitleTest, OpenedAtTwoTicksPerFrameItIsOpenAfterSixFrames) {
  ASSERT_TRUE(SetFrameRate(2));
  page_.Open(1, 0, 0);
  EXPECT_EQ(page_.menuState, kSubMenuOpening);
  for (int32_t frame = 1; frame <= 5; ++frame) page_.Update();
  EXPECT_EQ(page_.menuState, kSubMenuOpening);
  page_.Update();
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
}

TEST_F(LifeTitleTest, OpenAndCloseIgnoreTheStatesThatAlreadyGoThatWay) {
  struct Case {
    int32_t state;
    int32_t open;
    int32_t immediate;
    int32_t after;
    bool timerCleared;
  };
  const Case cases[] = {
      {0, 1, 0, 1, true},  {0, 1, 1, 3, true},  {2, 1, 0, 1, true},  {7, 1, 1, 3, true},
      {1, 1, 1, 1, false}, {3, 1, 0, 3, false},  // opening or open already
      {3, 0, 0, 2, true},  {3, 0, 1, 0, true},  {1, 0, 0, 2, true},  {7, 0, 1, 0, true},
      {0, 0, 0, 0, false}, {2, 0, 1, 2, false},  // closed or closing already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " open " << c.open << " immediate " << c.immediate);
    page_.menuState = c.state;
    page_.timer = 5;
    page_.Open(c.open, c.immediate, 0);
    EXPECT_EQ(page_.menuState, c.after);
    EXPECT_EQ(page_.timer, c.timerCleared ? 0 : 5);
  }
}

TEST_F(LifeTitleTest, OpeningHandsTheExplanationTheTitleUnderTheCursor) {
  struct Case {
    int32_t cursorItem;
    int32_t chosen;
  };
  const Case cases[] = {{0, 0}, {57, 57}, {129, 129}, {130, 0}, {-1, 0}, {1000, 0}};
  for (const Case& c : cases) {
    PutCursorOn(c.cursorItem);
    page_.menuState = kSubMenuClosed;
    page_.chosenTitle = -1;
    page_.Open(1, 0, 0);
    EXPECT_EQ(page_.chosenTitle, c.chosen) << c.cursorItem;
  }
  // A cursor off the list's items chooses the first title too.
  for (int32_t cursor : {-1, 130, INT32_MAX}) {
    list_.positionWords[kHonourListCursorWord] = cursor;
    page_.menuState = kSubMenuClosed;
    page_.chosenTitle = -1;
    page_.Open(1, 0, 0);
    EXPECT_EQ(page_.chosenTitle, 0) << "cursor " << cursor;
  }
  // Without a list attached the first title is chosen.
  CInfoComLifeTitle bare;
  bare.Open(1, 0, 0);
  EXPECT_EQ(bare.chosenTitle, 0);
}

TEST_F(LifeTitleTest, TheListsDoneCallbackClosesThePageAndTellsTheOwner) {
  int32_t owner = 0;
  page_.menuState = kSubMenuOpen;
  page_.userData = &owner;
  page_.callback = &CountOwner;
  OnHonourListDone(&page_);
  EXPECT_EQ(page_.menuState, kSubMenuClosing);
  EXPECT_EQ(g_ownerCalls, 1);
  EXPECT_EQ(g_ownerData, &owner);

  // Without a callback the page still closes; a null page is ignored.
  page_.callback = nullptr;
  page_.menuState = kSubMenuOpen;
  OnHonourListDone(&page_);
  EXPECT_EQ(page_.menuState, kSubMenuClosing);
  EXPECT_EQ(g_ownerCalls, 1);
  OnHonourListDone(nullptr);
}

TEST_F(LifeTitleTest, TheListsEventCallbackCancelsToTheOwnerAndFollowsTheCursor) {
  int32_t owner = 0;
  page_.userData = &owner;
  page_.callback = &CountOwner;
  PutCursorOn(77);
  for (int32_t event = -1; event <= 18; ++event) {
    SCOPED_TRACE(event);
    page_.chosenTitle = -1;
    g_ownerCalls = 0;
    OnHonourListEvent(&page_, event);
    const bool follows = event == 5 || event == 6 || (event >= 13 && event <= 16);
    EXPECT_EQ(page_.chosenTitle, follows ? 77 : -1);
    EXPECT_EQ(g_ownerCalls, event == 2 ? 1 : 0);
  }
  // A cursor off the titles chooses title 0.
  PutCursorOn(130);
  OnHonourListEvent(&page_, 14);
  EXPECT_EQ(page_.chosenTitle, 0);

  // Cancel reaches the owner only when the page has user data.
  g_ownerCalls = 0;
  page_.userData = nullptr;
  OnHonourListEvent(&page_, 2);
  EXPECT_EQ(g_ownerCalls, 0);
  EXPECT_EQ(page_.menuState, kSubMenuClosed) << "cancel does not close the page itself";
  OnHonourListEvent(nullptr, 2);
}

}  // namespace
