// The command window base and the life-title page: which states hold the
// pad back, the immediate close through the window's own Open, the page's
// timed states at one and two ticks per frame, its openings and closings,
// and the honour list's two callbacks.

#include "game/modes/infomenu/info_com_life_title.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/work_record28.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/window.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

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

  CInfoComLifeTitle page_;
  CDominyHonorListWindow& list_ = page_.honourList;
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
    page_.explain.title = -1;
    page_.Open(1, 0, 0);
    EXPECT_EQ(page_.explain.title, c.chosen) << c.cursorItem;
  }
  // A cursor off the list's items chooses the first title too.
  for (int32_t cursor : {-1, 130, INT32_MAX}) {
    list_.positionWords[kHonourListCursorWord] = cursor;
    page_.menuState = kSubMenuClosed;
    page_.explain.title = -1;
    page_.Open(1, 0, 0);
    EXPECT_EQ(page_.explain.title, 0) << "cursor " << cursor;
  }
  // An empty list chooses the first title.
  CInfoComLifeTitle bare;
  bare.Open(1, 0, 0);
  EXPECT_EQ(bare.explain.title, 0);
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
    page_.explain.title = -1;
    g_ownerCalls = 0;
    OnHonourListEvent(&page_, event);
    const bool follows = event == 5 || event == 6 || (event >= 13 && event <= 16);
    EXPECT_EQ(page_.explain.title, follows ? 77 : -1);
    EXPECT_EQ(g_ownerCalls, event == 2 ? 1 : 0);
  }
  // A cursor off the titles chooses title 0.
  PutCursorOn(130);
  OnHonourListEvent(&page_, 14);
  EXPECT_EQ(page_.explain.title, 0);

  // Cancel reaches the owner only when the page has user data.
  g_ownerCalls = 0;
  page_.userData = nullptr;
  OnHonourListEvent(&page_, 2);
  EXPECT_EQ(g_ownerCalls, 0);
  EXPECT_EQ(page_.menuState, kSubMenuClosed) << "cancel does not close the page itself";
  OnHonourListEvent(nullptr, 2);
}

TEST_F(LifeTitleTest, SwitchPageLeavesTheStatesThatAlreadyGoThatWay) {
  struct Case {
    int32_t state, set, immediate, after;
  };
  const Case cases[] = {
      {3, 1, 0, 5}, {3, 1, 1, 7}, {6, 1, 0, 5}, {5, 1, 1, 5}, {7, 1, 0, 7},
      {7, 0, 0, 6}, {7, 0, 1, 3}, {5, 0, 0, 6}, {3, 0, 0, 3}, {6, 0, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " set " << c.set << " immediate " << c.immediate);
    page_.menuState = c.state;
    page_.timer = 4;
    page_.SwitchPage(c.set, c.immediate);
    EXPECT_EQ(page_.menuState, c.after);
    EXPECT_EQ(page_.timer, c.after == c.state ? 4 : 0);
  }
}

TEST_F(LifeTitleTest, SetUpChainsBothWindowsOnceAndWiresTheList) {
  page_.SetUp();
  page_.SetUp();
  EXPECT_EQ(page_.next, &page_.honourList);
  EXPECT_EQ(page_.honourList.next, &page_.explain);
  EXPECT_EQ(page_.explain.next, nullptr);
  EXPECT_FLOAT_EQ(page_.honourList.x, 140.0f);
  EXPECT_FLOAT_EQ(page_.honourList.y, 111.0f);
  EXPECT_FLOAT_EQ(page_.explain.x, 390.0f);
  EXPECT_FLOAT_EQ(page_.explain.y, 470.0f);
  EXPECT_EQ(page_.honourList.visibleRows, 6);
  EXPECT_EQ(page_.explain.title, -1);

  // The list's done callback closes the page; its events reach the page.
  page_.menuState = kSubMenuOpen;
  CallWindowCallback(&page_.honourList);
  EXPECT_EQ(page_.menuState, kSubMenuClosing);
  PutCursorOn(42);
  page_.honourList.eventHandler(page_.honourList.eventTarget, 16);
  EXPECT_EQ(page_.explain.title, 42);
}

// The page over a real title table and pad: what the player does in the
// list shows in the explanation at once, and cancel goes back to the owner.
class LifeTitlePlayTest : public SingletonHeapTest {
 protected:
  void SetUp() override {
    SingletonHeapTest::SetUp();
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE));
    WorkRecord28Table* table = GetWorkRecord28Table();
    for (WorkRecord28& record : table->records) record.kind = -1;
    for (int32_t t : {10, 11, 12, 13, 14, 15, 16}) table->records[t].kind = 0;
    table->records[20].kind = 1;
    table->records[11].valueA = 300;
    table->records[11].valueB = 7;
    g_ownerCalls = 0;
    page_.SetUp();
    page_.userData = &page_;
    page_.callback = &CountOwner;
    page_.Open(1, 1, 0);
  }
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE);
    DestroyPadStateBlock();
  }
  void Press(uint32_t repeat, uint32_t trigger = 0) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].repeat = repeat | trigger;
    pads->pads[0].pressed = trigger;
    page_.honourList.Input();
  }

  CInfoComLifeTitle page_;
};

TEST_F(LifeTitlePlayTest, CursorAndTabMovesReachTheExplanationAndCancelTheOwner) {
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
  EXPECT_EQ(page_.explain.title, 10);
  Press(0x20);
  EXPECT_EQ(page_.explain.title, 11);
  Press(0x40);
  EXPECT_EQ(page_.explain.title, 16);
  Press(0x80000);  // next category: its only title
  EXPECT_EQ(page_.explain.title, 20);
  Press(0x40000);
  Press(0x40000);  // back past category 0 to the empty category 4
  EXPECT_EQ(page_.honourList.shownRank, 4);
  EXPECT_EQ(page_.explain.title, 0);
  EXPECT_EQ(g_ownerCalls, 0);
  Press(0, GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(g_ownerCalls, 1);
}

// The condition text is a table row: it gets the record's two numbers, and
// a row that asks for a text gets nothing it could follow.
TEST_F(LifeTitlePlayTest, TheConditionTakesTheRecordsTwoNumbers) {
  page_.explain.SetTitle(11);
  page_.explain.condition = "%d / %d%s";
  page_.explain.DrawContents();
  EXPECT_STREQ(page_.explain.formatted, "300 / 7");
  page_.explain.SetTitle(200);  // past the list: the first title
  EXPECT_EQ(page_.explain.title, 0);
  page_.explain.DrawContents();
  EXPECT_STREQ(page_.explain.formatted, "0 / 0");
}

}  // namespace
